/*
 * Prints function specifications as Coq terms: the Specs and FnPtrSpec modules, the specifications
 * embedded in assertions, and the derivations between named specifications. A specification is
 * first instantiated, then its variables are given names in a PrintNameMap, and only then is it
 * printed, because the term printers look names up in that map. CoqPrintHoareFun is the shared
 * core that turns an instance into quantifiers, a precondition and a postcondition. With a null
 * stream the walk still takes place, so malformed input is still reported and derivation names are
 * still recorded.
 */
#include "SymExec/CoqPrint/CoqSpecPrinter.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "SymExec/CoqPrint/CoqAssertionPrinter.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqTermPrinter.h"
#include "SymExec/CoqPrint/CoqTypePrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

void Put(FILE *out, const char *text) {
  if (out != nullptr && text != nullptr) fputs(text, out);
}

[[gnu::format(printf, 2, 3)]] void Format(FILE *out, const char *format, ...) {
  if (out == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(out, format, args);
  va_end(args);
}

BinderDecl *DeclAt(const BinderGroup *group, size_t i) {
  return BinderGroupAt(const_cast<BinderGroup *>(group), i);
}

bool HasDecl(const BinderGroup *group, int32_t id) {
  return BinderGroupFindById(const_cast<BinderGroup *>(group), id) != nullptr;
}

// The C-type printers refuse a null stream; the other writers only walk
// then, so the signature goes to a scratch stream that is thrown away.
template <typename Write>
void ThroughSink(FILE *out, Write write) {
  if (out != nullptr) {
    write(out);
    return;
  }
  char *data = nullptr;
  size_t size = 0;
  FILE *sink = open_memstream(&data, &size);
  if (sink == nullptr) FatalCoqError("cannot open a scratch stream for a function signature");
  write(sink);
  // The buffer and its size are settled only once the memory stream is flushed or closed, so the
  // close comes before the free.
  fclose(sink);
  free(data);
}

void NotationOfCType(CType *type, SymbolEnv *env, FILE *out) {
  Nimbratype *nt = TransType(type);
  CoqNimbratypeNotationPrinter(nt, env, out);
  NimbratypeFree(nt);
}

// Decided on the translated type, the same form that is printed in the signature. A translation
// that yields null counts as not void, so the caller then insists on a return variable.
bool ResultIsVoid(CType *result) {
  Nimbratype *nt = TransType(result);
  bool is_void = nt != nullptr && nt->t == NT_VOID;
  NimbratypeFree(nt);
  return is_void;
}

// CoqPrintSpecModules applies this test in both of its passes. They have to agree, since each
// FnPtrSpec definition refers to the Specs definition of the same name.
bool WrittenSpec(const FuncSpec *spec) {
  return spec->require != nullptr && spec->post.ensure != nullptr;
}

// The module of the "Spec" type: qualified unless --no-CRules is given
// without --CRules.
void PrintSpecType(FILE *out) {
  if (!(ParasNoCRules != 0 && ParasCRulesModule == nullptr)) {
    Format(out, "%s.", DefaultCRulesModuleName());
  }
  Put(out, "Spec");
}

template <typename Visit>
void ForEachFunction(SymbolEnv *env, Visit visit) {
  const HashMap *table = env->tables.funcs;
  if (table == nullptr) return;
  // Starts at the newest entry, goes back to the oldest and then visits forward, so the output
  // follows the table's age order and not its hash order. The visitor must not remove the entry it
  // is given, because the link to the next one is read afterwards.
  const HashMapEntry *oldest = table->newest;
  while (oldest != nullptr && oldest->older != nullptr) oldest = oldest->older;
  for (const HashMapEntry *e = oldest; e != nullptr; e = e->newer) {
    visit(static_cast<func_info *>(e->value));
  }
}

// Types from both sides are joined without removing duplicates; the callers filter them with
// ContainsType and free the list.
PolyTypeList *InstanceDefaultTypes(const FuncSpecInstance *instance, SymbolEnv *env) {
  PolyTypeList *types = AssertionListDefaultValueTypes(instance->require, env);
  return PolyTypeListConcat(types, AssertionListDefaultValueTypes(instance->ensure, env));
}

bool ContainsType(const PolyTypeList *list, const PolyType *type) {
  if (list == nullptr) return false;
  for (const PolyTypeListNode *n = list->head; n != nullptr; n = n->next) {
    if (PolyTypeEqual(n->type, type)) return true;
  }
  return false;
}

void PrintNameOf(int32_t id, const PrintNameMap *map, SymbolEnv *env, FILE *out) {
  CoqPrintVari(id, env, map, out);
}

void PrintCoreType(const CoreType *type, const PrintNameMap *map, SymbolEnv *env, FILE *out) {
  // Converted to a temporary PolyType so that core types go through the same printer, with the
  // same name map, as the other types here.
  PolyType *poly = PolyTypeFromCoreType(type);
  CoqPrintPolyType(poly, env, map, out);
  PolyTypeFree(poly);
}

// One specification of the Specs module or the shallow specifications.
void PrintNamedSpec(const func_info *func, const FuncSpec *spec, const char *head, SymbolEnv *env,
                    FILE *out, int expand, bool shallow) {
  PrintNameMap *map = PrintNameMapNew(env);
  FuncSpecInstance instance;
  FuncSpecInstantiate(&instance, spec, env);
  // Names have to be registered before "F" is chosen: the fresh name can avoid only identifiers
  // that the map already holds, and a clash would let the continuation capture a variable of the
  // specification.
  CoqRegisterSpecInstanceNames(&instance, map, env);
  char *f = PrintNameMapFreshIdentifier(map, "F");
  Put(out, head);
  PrintSpecType(out);
  if (shallow) {
    // The shallow form refers to the "<function>_sig" constant, which CoqPrintSpecEntailments
    // defines just before; the other form spells the signature out in place.
    Format(out, " %s_sig :=\n  fun %s =>\n", func->name, f);
  } else {
    Put(out, " ");
    CoqPrintFuncSig(func->params, func->result, env, out);
    Format(out, " :=\n  fun %s =>\n", f);
  }
  CoqPrintHoareFun(func, &instance, f, map, env, out, expand);
  Put(out, shallow ? ".\n\n" : ".\n");
  free(f);
  FuncSpecInstanceFree(&instance);
  PrintNameMapFree(map);
}

// Prints either the type binders or the other binders of a group under one "EX". The keyword waits
// for the first match, so a group without matches writes nothing instead of a quantifier with no
// variables.
void PrintBinderRun(const BinderGroup *group, bool types, const PrintNameMap *map, SymbolEnv *env,
                    FILE *out) {
  bool any = false;
  for (size_t i = 0; i < BinderGroupSize(group); ++i) {
    const BinderDecl *decl = DeclAt(group, i);
    if ((decl->sort == BINDER_TYPE) != types) continue;
    if (!any) Put(out, "EX ");
    any = true;
    CoqPrintBinderDecl(decl, env, map, out);
  }
  if (any) Put(out, ",\n");
}

// Writes one entailment: under the target's binders, the target precondition must give the source
// precondition together with "for each result, source postcondition -* target postcondition". The
// definition goes to the goal file and its admitted lemma to the manual file. With function f,
// base b and derived d, both use the name "f_b_entail_d".
void PrintDerivation(const func_info *func, const FuncSpec *derived, const FuncSpec *base,
                     SymbolEnv *env, FILE *goal, FILE *manual) {
  if (func->name == nullptr) {
    FatalCoqError("cannot name a specification entailment from null input");
  }
  char *name = xformat("%s_%s_entail_%s", func->name, base->name, derived->name);
  SpecEntailmentContext ctx;
  SpecEntailmentContextInit(&ctx, base, derived, name, env);
  bool is_void = ResultIsVoid(func->result);
  int32_t ret_id = -1;
  if (!is_void) {
    // Both sides need a return variable, since the formula below quantifies one result and uses it
    // in both postconditions.
    if (BinderGroupSize(&ctx.target.return_group) == 0 ||
        BinderGroupSize(&ctx.source.return_group) == 0) {
      FatalCoqError("non-void spec entailment has no return variable");
    }
    ret_id = DeclAt(&ctx.target.return_group, 0)->id;
    // Renamed before any text is written, so the quantifier and both postconditions show the same
    // "retval". The target's id is used for both sides, which relies on the two instances sharing
    // it.
    PrintNameMapRenameIdentifier(ctx.map, ret_id, "retval");
  } else if (BinderGroupSize(&ctx.target.return_group) > 0) {
    ret_id = DeclAt(&ctx.target.return_group, 0)->id;
  }
  // Emitting the lemma also records the name, which puts this entailment among the axioms of
  // VC_Correct.
  CoqEmitAdmittedLemma(name, manual);

  Format(goal, "Definition %s :=\n", name);
  if (BinderGroupSize(&ctx.target_binders) > 0) {
    Put(goal, "forall ");
    for (size_t i = 0; i < BinderGroupSize(&ctx.target_binders); ++i) {
      CoqPrintBinderDecl(DeclAt(&ctx.target_binders, i), env, ctx.map, goal);
    }
    Put(goal, ",\n");
  }
  PolyTypeList *all = InstanceDefaultTypes(&ctx.target, env);
  all = PolyTypeListConcat(all, InstanceDefaultTypes(&ctx.source, env));
  // The source's type variables are bound by an "EX" to the right of the turnstile, so a type that
  // mentions one of them cannot appear in the outer quantifiers. Their ids are collected here to
  // sort such types out.
  IdList *source_types = nullptr;
  for (size_t i = 0; i < BinderGroupSize(&ctx.source_binders); ++i) {
    const BinderDecl *decl = DeclAt(&ctx.source_binders, i);
    if (decl->sort == BINDER_TYPE) {
      source_types = IdListSnoc(static_cast<uint32_t>(decl->id), source_types);
    }
  }
  PolyTypeList *now = PolyTypeListNew();
  PolyTypeList *deferred = PolyTypeListNew();
  if (all != nullptr) {
    for (const PolyTypeListNode *n = all->head; n != nullptr; n = n->next) {
      // With a source type variable A, a default value of type Z goes to the outer list, while one
      // of type "list A" has to wait until A is bound. Each list keeps one copy of a type.
      PolyTypeList *into = PolyTypeMentionsIds(n->type, source_types) ? deferred : now;
      if (!ContainsType(into, n->type)) PolyTypeListAppend(PolyTypeDeepCopy(n->type), into);
    }
  }
  PolyTypeListFree(all);
  IdListFree(source_types);
  if (!PolyTypeListIsEmpty(now)) {
    CoqPrintForallHeader(nullptr, nullptr, now, nullptr, env, ctx.map, goal);
  }
  CoqPrintSpecAssertionList(ctx.target.require, -1, ctx.map, env, goal, 0);
  Put(goal, "\n|--\n");
  // With nothing deferred, the source binders fit under a single "EX" in their own order.
  // Otherwise they are split in three: type variables first, then the Inhabited assumptions that
  // mention them, then the remaining binders.
  if (PolyTypeListIsEmpty(deferred)) {
    if (BinderGroupSize(&ctx.source_binders) > 0) {
      Put(goal, "EX ");
      for (size_t i = 0; i < BinderGroupSize(&ctx.source_binders); ++i) {
        CoqPrintBinderDecl(DeclAt(&ctx.source_binders, i), env, ctx.map, goal);
      }
      Put(goal, ",\n");
    }
  } else {
    PrintBinderRun(&ctx.source_binders, true, ctx.map, env, goal);
    for (const PolyTypeListNode *n = deferred->head; n != nullptr; n = n->next) {
      Put(goal, "EX (_ : Inhabited ");
      CoqPrintPolyType(n->type, env, ctx.map, goal);
      Put(goal, "),\n");
    }
    PrintBinderRun(&ctx.source_binders, false, ctx.map, env, goal);
  }
  PolyTypeListFree(now);
  PolyTypeListFree(deferred);
  // The parenthesis opened after "**" encloses the quantifier and the whole implication, so the
  // result variable stays in scope for both postconditions.
  CoqPrintSpecAssertionList(ctx.source.require, -1, ctx.map, env, goal, 0);
  Put(goal, "\n  **\n  (");
  if (!is_void) {
    Put(goal, "ALL (");
    PrintNameOf(ret_id, ctx.map, env, goal);
    Put(goal, ": ");
    PrintCoreType(DeclAt(&ctx.target.return_group, 0)->type, ctx.map, env, goal);
    Put(goal, "),\n");
  }
  CoqPrintSpecAssertionList(ctx.source.ensure, ret_id, ctx.map, env, goal, 0);
  Put(goal, "\n  -*\n");
  CoqPrintSpecAssertionList(ctx.target.ensure, ret_id, ctx.map, env, goal, 0);
  Put(goal, ")\n.\n\n");
  SpecEntailmentContextFree(&ctx);
  free(name);
}

}  // namespace

// ---- Signatures and patterns --------------------------------------------------------

void CoqPrintParamTypeList(const CTypeList *params, SymbolEnv *env, FILE *out) {
  // Types are separated by "; " inside brackets, so two parameters give "[a; b]" and no parameters
  // give "[]".
  ThroughSink(out, [&](FILE *o) {
    fputs("[", o);
    for (const CTypeList *n = params; n != nullptr; n = n->next) {
      if (n != params) fputs("; ", o);
      NotationOfCType(n->type, env, o);
    }
    fputs("]", o);
  });
}

void CoqPrintFuncSig(const CTypeList *params, CType *result, SymbolEnv *env, FILE *out) {
  ThroughSink(out, [&](FILE *o) {
    fputs("(", o);
    // The inner call receives the stream already chosen here, so a null output opens one scratch
    // stream for both and not a second one.
    CoqPrintParamTypeList(params, env, o);
    fputs(", ", o);
    NotationOfCType(result, env, o);
    fprintf(o, ")%%ctype");
  });
}

// Builds the binder of a "fun" for all parameters at once. No parameter gives "_" and a single one
// gives its bare name. More become nested pairs leaning to the right: a, b and c give "'((_ as a),
// ((_ as b), (_ as c)))".
void CoqPrintParamPattern(const BinderGroup *params, const PrintNameMap *map, SymbolEnv *env,
                          FILE *out) {
  size_t n = BinderGroupSize(params);
  if (n == 0) {
    Put(out, "_");
    return;
  }
  if (n == 1) {
    PrintNameOf(DeclAt(params, 0)->id, map, env, out);
    return;
  }
  Put(out, "'");
  for (size_t i = 0; i < n; ++i) {
    // Each parameter but the last opens a pair whose second half is the rest of the pattern. That
    // makes n - 1 open parentheses, which the loop at the end closes.
    if (i + 1 < n) Put(out, "(");
    Put(out, "(_ as ");
    PrintNameOf(DeclAt(params, i)->id, map, env, out);
    Put(out, ")");
    if (i + 1 < n) Put(out, ", ");
  }
  for (size_t i = 1; i < n; ++i) Put(out, ")");
}

// ---- Names of instances ---------------------------------------------------------------

void CoqRegisterParamName(int32_t id, const char *binder_name, PrintNameMap *map,
                          SymbolEnv *env) {
  // The first name registered for an id wins, so callers can register in order of preference and
  // repeat a call without harm.
  if (PrintNameMapFind(map, id) != nullptr) return;
  const LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) {
    FatalCoqError("cannot find parameter variable %u while printing a function spec",
                  static_cast<unsigned>(id));
  }
  // A binder named x becomes "x_pre" when its logic variable is marked as pre-state and stays "x"
  // otherwise; without a binder name, id 7 becomes "_7". The text is freshly allocated in each
  // case and is not freed here.
  char *text = binder_name == nullptr ? xformat("_%d", id)
               : var->pre_state == 1  ? xformat("%s_pre", binder_name)
                                      : xstrdup(binder_name);
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, text, id);
}

void CoqRegisterVarName(int32_t id, const FuncSpecInstance *instance, PrintNameMap *map,
                        SymbolEnv *env) {
  if (PrintNameMapFind(map, id) != nullptr) return;
  // Parameters are checked first so that they get the same name, with its "_pre" suffix where due,
  // whether they are met through the binder or inside an assertion.
  const BinderDecl *param = BinderGroupFindById(const_cast<BinderGroup *>(&instance->param_group), id);
  if (param != nullptr) {
    CoqRegisterParamName(id, param->name, map, env);
    return;
  }
  const LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) {
    FatalCoqError("cannot find logic variable %d while printing a function spec", id);
  }
  const ProgVar *owner = var->owner;
  // True when the variable stands for the address of a program variable and not for a value held
  // in it. Such an address is registered under its own name kind.
  if (owner != nullptr && owner->addr_var == var) {
    // A local's address has no binder in a specification, so printing it would leave a free name
    // in the Coq term; the run stops instead.
    if (owner->kind == PROGVAR_LOCAL) {
      FatalCoqError("function spec contains an unbound local address for %s",
                    owner->name != nullptr ? owner->name : "<anonymous>");
    }
    PrintNameMapAdd(map, PRINT_NAME_PROGRAM_ADDRESS,
                    owner->name != nullptr ? EnvProgVarAddressName(owner) : xformat("_%d", id), id);
    return;
  }
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER,
                  var->name != nullptr ? xstrdup(var->name) : xformat("_%d", id), id);
}

// Gives a name to each variable the assertion uses, including those of its function-pointer part.
// For an embedded specification only the address expression counts here, because PrintFuncItem
// names the inner variables in a map of its own.
void CoqRegisterAssertionNames(Assertion *assertion, const FuncSpecInstance *instance,
                               PrintNameMap *map, SymbolEnv *env) {
  IdList *vars = AssertionCollectAllVars(assertion, env);
  if (assertion->fp_spec_list != nullptr) {
    for (const FPSpecListNode *n = assertion->fp_spec_list->head; n != nullptr; n = n->next) {
      const FPSpec *spec = n->spec;
      if (spec == nullptr) continue;
      if (spec->kind == FP_SPEC_PRED) {
        vars = IdListConcat(vars, ExprValListFreeVars(spec->pred.args, env));
      } else {
        // The address, the function record and at least one contract are needed later by
        // CoqPrintEmbeddedFnSpecs, so a missing one is reported before the address is used.
        if (spec->func.addr == nullptr || spec->func.info == nullptr ||
            spec->func.info->specs == nullptr) {
          FatalCoqError("cannot print a malformed embedded function spec");
        }
        vars = IdListConcat(vars, ExprValFreeVars(spec->func.addr, env));
      }
    }
  }
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    CoqRegisterVarName(static_cast<int32_t>(n->id), instance, map, env);
  }
  IdListFree(vars);
}

// Registers names from the most specific source to the least: type variables, "with" variables,
// parameters, the result, and last whatever else the assertions mention. The order matters because
// a later step leaves an id alone once it has a name.
void CoqRegisterSpecInstanceNames(const FuncSpecInstance *instance, PrintNameMap *map,
                                  SymbolEnv *env) {
  auto add = [&](const BinderDecl *decl) {
    if (PrintNameMapFind(map, decl->id) != nullptr) return;
    char *text = decl->name != nullptr ? xstrdup(decl->name) : xformat("_%d", decl->id);
    PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, text, decl->id);
  };
  for (size_t i = 0; i < BinderGroupSize(&instance->type_group); ++i) {
    add(DeclAt(&instance->type_group, i));
  }
  for (size_t i = 0; i < BinderGroupSize(&instance->with_group); ++i) {
    const BinderDecl *decl = DeclAt(&instance->with_group, i);
    // A "with" variable that is also a parameter is left to the next loop, since registering its
    // plain name here would block the "_pre" form.
    if (!HasDecl(&instance->param_group, decl->id)) add(decl);
  }
  for (size_t i = 0; i < BinderGroupSize(&instance->param_group); ++i) {
    const BinderDecl *decl = DeclAt(&instance->param_group, i);
    CoqRegisterParamName(decl->id, decl->name, map, env);
  }
  for (size_t i = 0; i < BinderGroupSize(&instance->return_group); ++i) {
    int32_t id = DeclAt(&instance->return_group, i)->id;
    if (PrintNameMapFind(map, id) == nullptr) {
      PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup("retval"), id);
    }
  }
  // By now the binders have their names, so this pass adds only variables that no binder
  // introduced, such as the addresses of globals.
  for (const AssertionList *l : {instance->require, instance->ensure}) {
    for (const AssertionList *n = l; n != nullptr; n = n->next) {
      if (n->assertion != nullptr) CoqRegisterAssertionNames(n->assertion, instance, map, env);
    }
  }
}

// ---- HoareFun terms -----------------------------------------------------------------------

void CoqPrintSpecAssertionList(const AssertionList *list, int32_t ret_id, const PrintNameMap *map,
                               SymbolEnv *env, FILE *out, int expand) {
  // An empty list has no Coq term here, so it is an error and not a silent "false". Several
  // assertions nest to the right: a, b and c print as "orp a (orp b c)".
  if (list == nullptr) FatalCoqError("function spec has an empty assertion list");
  Assertion *copy = AssertionDeepCopy(list->assertion);
  // The result is bound outside, by the "fun" or the "ALL"; an existential for the same id would
  // shadow it and cut the postcondition off from the actual result. The binder is removed from a
  // copy, so the instance stays intact. An id of -1 means there is no result to remove.
  if (ret_id != -1) BinderGroupRemoveById(&copy->exist_list, ret_id);
  if (list->next == nullptr) {
    CoqPrintAssertion(copy, 1, "(", ")", env, map, out, 1, expand);
    AssertionFree(copy);
    return;
  }
  Put(out, "(orp\n");
  CoqPrintAssertion(copy, 1, "(", ")", env, map, out, 1, expand);
  AssertionFree(copy);
  Put(out, "\n");
  CoqPrintSpecAssertionList(list->next, ret_id, map, env, out, expand);
  Put(out, ")");
}

// Produces the quantifiers followed by "HoareFun signature (fun params => pre) (fun params result
// => post) F". Names have to be registered in the map beforehand. Type variables come first, since
// the Inhabited assumptions and the "with" types after them may mention them.
void CoqPrintHoareFun(const func_info *func, const FuncSpecInstance *instance, const char *f_name,
                      const PrintNameMap *map, SymbolEnv *env, FILE *out, int expand) {
  for (size_t i = 0; i < BinderGroupSize(&instance->type_group); ++i) {
    const BinderDecl *decl = DeclAt(&instance->type_group, i);
    Put(out, "ALL ");
    PrintNameOf(decl->id, map, env, out);
    Put(out, " : ");
    if (out != nullptr) CoreKindToText(decl->kind, out);
    Put(out, ",\n");
  }
  PolyTypeList *types = InstanceDefaultTypes(instance, env);
  // Keeps its own copies of the types already written, so that each type gets a single Inhabited
  // assumption even when several assertions need its default value.
  PolyTypeList *seen = PolyTypeListNew();
  if (types != nullptr) {
    for (const PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
      if (ContainsType(seen, n->type)) continue;
      PolyTypeListAppend(PolyTypeDeepCopy(n->type), seen);
      Put(out, "ALL (_ : Inhabited ");
      CoqPrintPolyType(n->type, env, map, out);
      Put(out, "),\n");
    }
  }
  PolyTypeListFree(types);
  PolyTypeListFree(seen);
  for (size_t i = 0; i < BinderGroupSize(&instance->with_group); ++i) {
    const BinderDecl *decl = DeclAt(&instance->with_group, i);
    // Parameters are bound by the two "fun" patterns below; quantifying them here as well would
    // add an outer variable that the patterns shadow.
    if (HasDecl(&instance->param_group, decl->id)) continue;
    Put(out, "ALL (");
    PrintNameOf(decl->id, map, env, out);
    Put(out, ": ");
    PrintCoreType(decl->type, map, env, out);
    Put(out, "),\n");
  }
  if (func->result == nullptr) {
    FatalCoqError("cannot print a function spec without a function signature");
  }
  Put(out, "HoareFun ");
  CoqPrintFuncSig(func->params, func->result, env, out);
  Put(out, "\n  (fun ");
  CoqPrintParamPattern(&instance->param_group, map, env, out);
  Put(out, " =>\n");
  CoqPrintSpecAssertionList(instance->require, -1, map, env, out, expand);
  Put(out, ")\n  (fun ");
  // The pattern is written again because the postcondition is a separate function and does not see
  // the names bound by the first one.
  CoqPrintParamPattern(&instance->param_group, map, env, out);
  int32_t ret_id = BinderGroupSize(&instance->return_group) > 0
                       ? DeclAt(&instance->return_group, 0)->id
                       : -1;
  if (!ResultIsVoid(func->result)) {
    if (ret_id == -1) FatalCoqError("non-void function spec has no return variable");
    Put(out, " ");
    PrintNameOf(ret_id, map, env, out);
    Put(out, " =>\n");
  } else {
    // A void function still passes a result in Coq, the unit value, so the postcondition takes an
    // argument and ignores it.
    Put(out, " (_ : unit) =>\n");
  }
  CoqPrintSpecAssertionList(instance->ensure, ret_id, map, env, out, expand);
  Format(out, ")\n  %s", f_name);
}

// ---- Embedded function-pointer specifications --------------------------------------------

namespace {

void PrintFuncItem(const func_info *func, const FuncSpec *spec, const ExprVal *addr,
                   const char *addr_name, const PrintNameMap *map, SymbolEnv *env, FILE *out,
                   int expand) {
  // The embedded specification registers its names in a copy of the map, so its parameters and
  // "retval" do not leak into the enclosing term. The address belongs to the enclosing term and is
  // therefore printed with the original map.
  PrintNameMap *names = PrintNameMapDeepCopy(map);
  FuncSpecInstance instance;
  FuncSpecInstantiate(&instance, spec, env);
  CoqRegisterSpecInstanceNames(&instance, names, env);
  char *f = PrintNameMapFreshIdentifier(names, "F");
  if (addr != nullptr) {
    Put(out, "(func_ptr_spec ");
    CoqPrintExprValWithNames(addr, env, map, out);
  } else {
    Format(out, "(func_ptr_spec ( &( \"%s\" ) )", addr_name);
  }
  Format(out, " (fun %s =>\n", f);
  CoqPrintHoareFun(func, &instance, f, names, env, out, expand);
  Put(out, "))");
  free(f);
  FuncSpecInstanceFree(&instance);
  PrintNameMapFree(names);
}

// A predicate entry has no contract list, so null is the expected answer for it. For a function
// entry, null makes CoqPrintEmbeddedFnSpecs stop with an error.
const FuncSpec *FirstSpecOf(const FPSpecListNode *node) {
  const FPSpec *spec = node->spec;
  if (spec == nullptr || spec->kind != FP_SPEC_FUNC || spec->func.info == nullptr) return nullptr;
  return spec->func.info->specs;
}

}  // namespace

// Prints a conjunction by recursion over a pair: the list node and, for a function, the contract
// currently due. A function with contracts s1 and s2 followed by a predicate p gives "(s1 && (s2
// && p))", with line breaks around "&&". The first call has to pass the function's first contract
// in current; for a predicate it is not read.
void CoqPrintEmbeddedFnSpecs(const FPSpecListNode *node, const FuncSpec *current,
                             const PrintNameMap *map, SymbolEnv *env, FILE *out, int expand) {
  if (node == nullptr) FatalCoqError("cannot print an empty embedded function spec list");
  const FPSpec *entry = node->spec;
  if (entry == nullptr) FatalCoqError("cannot print a malformed embedded function spec");
  bool func_form = entry->kind == FP_SPEC_FUNC;
  if (func_form) {
    if (current == nullptr) FatalCoqError("embedded function spec has no contract");
    if (entry->func.addr == nullptr || entry->func.info == nullptr ||
        entry->func.info->specs == nullptr) {
      FatalCoqError("cannot print a malformed embedded function spec");
    }
  }
  const FPSpecListNode *next_node = node;
  const FuncSpec *next_spec = nullptr;
  // Remaining contracts of the same function come first; only after the last one does the walk
  // move to the next node and start with that node's first contract.
  if (func_form && current->next != nullptr) {
    next_spec = current->next;
  } else {
    next_node = node->next;
    if (next_node != nullptr) next_spec = FirstSpecOf(next_node);
  }
  bool more = next_node != nullptr;
  if (more) Put(out, "(");
  if (func_form) {
    PrintFuncItem(entry->func.info, current, entry->func.addr, nullptr, map, env, out, expand);
  } else {
    // Only a free reference can name a logic variable, so other kinds skip the lookup and are
    // printed as applications.
    const LogicVar *var = entry->pred.ref.kind == LOGIC_REF_FREE
                              ? EnvFindLogicVarById(static_cast<int32_t>(entry->pred.ref.value), env)
                              : nullptr;
    // With expansion on, a variable tied to a function and a specification is written out in full,
    // addressed by the function's name. In other cases the predicate is printed as its head
    // applied to its arguments, each in parentheses.
    if (expand != 0 && var != nullptr && var->func != nullptr && var->spec != nullptr) {
      PrintFuncItem(var->func, var->spec, nullptr, var->func->name, map, env, out, expand);
    } else {
      PrintNameContext ctx;
      PrintNameContextInit(&ctx, const_cast<PrintNameMap *>(map), nullptr);
      Put(out, "(");
      CoqPrintAppHead(entry->pred.ref, entry->pred.type_args, env, out, &ctx);
      if (entry->pred.args != nullptr) {
        for (const ExprValListNode *n = entry->pred.args->head; n != nullptr; n = n->next) {
          Put(out, " (");
          CoqPrintExprVal(n->value, env, out, &ctx);
          Put(out, ")");
        }
      }
      Put(out, ")");
    }
  }
  if (more) {
    Put(out, "\n&&\n");
    CoqPrintEmbeddedFnSpecs(next_node, next_spec, map, env, out, expand);
    Put(out, ")");
  }
}

// ---- Modules and derivations ------------------------------------------------------------

void CoqPrintSpecModules(SymbolEnv *env, FILE *goal) {
  // Specs has to be complete before FnPtrSpec starts, because the second module refers to the
  // first by qualified name. Both passes use the same filter and the same reserved-name prefixes,
  // so each reference finds its definition.
  Put(goal, "Module Specs.\n");
  ForEachFunction(env, [&](func_info *func) {
    if (func->progvar == nullptr || func->specs == nullptr) return;
    Format(goal, "Module %s%s.\n", CoqReservedNamePrefix(func->name), func->name);
    for (const FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
      // The check comes inside the function's module, so a function whose specifications all lack
      // a pre- or postcondition still gets an empty module.
      if (!WrittenSpec(spec)) continue;
      char *head = xformat("Definition %s%s : ", CoqReservedNamePrefix(spec->name), spec->name);
      PrintNamedSpec(func, spec, head, env, goal, 1, false);
      free(head);
    }
    Format(goal, "End %s%s.\n", CoqReservedNamePrefix(func->name), func->name);
  });
  Put(goal, "End Specs.\n\n");

  Put(goal, "Module FnPtrSpec.\n");
  ForEachFunction(env, [&](func_info *func) {
    if (func->progvar == nullptr || func->specs == nullptr) return;
    const char *fp = CoqReservedNamePrefix(func->name);
    Format(goal, "Module %s%s.\n", fp, func->name);
    PrintNameMap *map = PrintNameMapNew(env);
    const LogicVar *addr = EnvAddressVar(func->progvar, env);
    if (addr != nullptr) {
      // The fresh map holds just this address, under the function's own name, which is all the
      // definitions below need to print.
      PrintNameMapAdd(map, PRINT_NAME_PROGRAM_ADDRESS,
                      func->name != nullptr ? xstrdup(func->name) : xformat("_%d", addr->id),
                      addr->id);
    }
    for (const FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
      if (!WrittenSpec(spec)) continue;
      const char *sp = CoqReservedNamePrefix(spec->name);
      Format(goal, "Definition %s%s : Assertion :=\n  func_ptr_spec ", sp, spec->name);
      // Reported only when there is a definition to write, so a function without written
      // specifications may lack an address variable.
      if (addr == nullptr) FatalCoqError("function %s has no address variable", func->name);
      CoqPrintVari(addr->id, env, map, goal);
      Format(goal, " Specs.%s%s.%s%s.\n", fp, func->name, sp, spec->name);
    }
    PrintNameMapFree(map);
    Format(goal, "End %s%s.\n", fp, func->name);
  });
  Put(goal, "End FnPtrSpec.\n\n");
}

// Handles only functions with at least one named specification derived from another. For these it
// writes the signature constant, then the shallow specifications, then one entailment per
// derivation.
void CoqPrintSpecEntailments(SymbolEnv *env, FILE *goal, FILE *manual) {
  ForEachFunction(env, [&](func_info *func) {
    bool derived = false;
    for (const FuncSpec *s = func->specs; s != nullptr && !derived; s = s->next) {
      derived = s->name != nullptr && s->derived_by != nullptr;
    }
    if (!derived) return;
    Format(goal, "(* Shallow FunAssertion specs for %s. *)\n", func->name);
    if (func->result == nullptr) {
      FatalCoqError("cannot print spec entailment without a function signature");
    }
    Format(goal, "Definition %s_sig : FuncSig := ", func->name);
    // Defined ahead of the specifications, because the shallow form names this constant as its
    // type argument.
    CoqPrintFuncSig(func->params, func->result, env, goal);
    Put(goal, ".\n\n");
    for (const FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
      if (spec->name == nullptr || !WrittenSpec(spec)) continue;
      if (func->result == nullptr) {
        FatalCoqError("cannot print a named spec without a function signature");
      }
      char *head = xformat("Definition %s_%s : ", func->name, spec->name);
      // Expansion is off here, so a predicate tied to a function stays an application, unlike in
      // the Specs module.
      PrintNamedSpec(func, spec, head, env, goal, 0, true);
      free(head);
    }
    for (const FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
      if (spec->name == nullptr || spec->derived_by == nullptr) continue;
      // The base is looked up by name among the same function's specifications. A missing one is
      // fatal, since the entailment would have no source side.
      const FuncSpec *base = FuncInfoFindSpecByName(func, spec->derived_by);
      if (base == nullptr) {
        FatalCoqError("function spec %s is derived by missing spec %s", spec->name,
                      spec->derived_by);
      }
      PrintDerivation(func, spec, base, env, goal, manual);
    }
  });
}
