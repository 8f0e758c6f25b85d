/*
 * Writes assertions and entailments as Coq text. For an entailment, an EntailmentContext is built
 * first; its binders and hypotheses become the forall header, then its source, "|--" and its
 * targets follow under its name map. An assertion is printed from a pruned deep copy as an EX
 * line, quoted propositions joined by "&&" and heap conjuncts joined by "**". The exact flag
 * decides how the heap part ends: closed, with emp if it is empty, or open with TT. A prefix
 * belongs to the first part that gets printed and a suffix to the last, so most of the care goes
 * into passing them on once.
 */
#include "SymExec/CoqPrint/CoqAssertionPrinter.h"

#include <cstdarg>
#include <cstdlib>

#include "SymExec/CoqPrint/CoqSpecPrinter.h"
#include "SymExec/CoqPrint/CoqTermPrinter.h"
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/env.h"

namespace {

// Skipping null text lets callers pass a null prefix or suffix straight through.
void Put(FILE *out, const char *text) {
  if (out != nullptr && text != nullptr) fputs(text, out);
}

// A null %s argument is not caught here, which is why callers wrap optional texts in OrEmpty.
[[gnu::format(printf, 2, 3)]] void Format(FILE *out, const char *format, ...) {
  if (out == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(out, format, args);
  va_end(args);
}

const char *OrEmpty(const char *text) { return text != nullptr ? text : ""; }

// The cast only satisfies BinderGroupAt's signature; the callers here read the declaration and do
// not change it.
BinderDecl *DeclAt(const BinderGroup *group, size_t i) {
  return BinderGroupAt(const_cast<BinderGroup *>(group), i);
}

bool HasFpSpecs(const Assertion *a) {
  return a->fp_spec_list != nullptr && a->fp_spec_list->head != nullptr;
}

// The default-value types of a statement, each once, in order of first need.
PolyTypeList *DistinctTypes(PolyTypeList *types) {
  // Consumes types, which is freed at the end, so the result holds deep copies. Types A, B, A give
  // A, B.
  PolyTypeList *distinct = PolyTypeListNew();
  if (types != nullptr) {
    for (const PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
      bool seen = false;
      for (const PolyTypeListNode *m = distinct->head; m != nullptr && !seen; m = m->next) {
        seen = PolyTypeEqual(m->type, n->type);
      }
      if (!seen) PolyTypeListAppend(PolyTypeDeepCopy(n->type), distinct);
    }
  }
  PolyTypeListFree(types);
  return distinct;
}

void PrintInhabited(const PolyTypeList *types, SymbolEnv *env, const PrintNameMap *map,
                    FILE *out) {
  if (types == nullptr) return;
  for (const PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
    // In Coq the backquote form adds an anonymous class instance, so no name has to be found for
    // it.
    Put(out, " `(Inhabited ");
    CoqPrintPolyType(n->type, env, map, out);
    Put(out, ")");
  }
}

}  // namespace

// Changes the assertion it is given, so CoqPrintAssertion hands it a copy.
void AssertionPruneExistsForPrint(Assertion *assertion, SymbolEnv *env) {
  IdList *used = AssertionCollectAllVars(assertion, env);
  // Goes backwards because a removal shifts only the positions after it, which have been visited
  // already. Testing before the decrement ends the unsigned loop at 0 without wrapping into the
  // body.
  for (size_t i = BinderGroupSize(&assertion->exist_list); i-- > 0;) {
    const BinderDecl *decl = DeclAt(&assertion->exist_list, i);
    // A binder survives if its variable is used and Not_Addr holds for it. decl must not be
    // touched after the removal.
    if (!IdListMember(static_cast<uint32_t>(decl->id), used) || !Not_Addr(decl->id, env)) {
      BinderGroupRemoveById(&assertion->exist_list, decl->id);
    }
  }
  IdListFree(used);
}

// Ends with a space so that declarations can follow one another directly, as in "(x: Z) (y: Z) ".
void CoqPrintBinderDecl(const BinderDecl *decl, SymbolEnv *env, const PrintNameMap *map,
                        FILE *out) {
  Put(out, "(");
  CoqPrintVari(decl->id, env, map, out);
  Put(out, ": ");
  if (decl->sort == BINDER_TYPE) {
    // This call writes to the stream without going through Put, so it needs its own null test.
    if (out != nullptr) CoreKindToText(decl->kind, out);
  } else {
    PolyType *type = PolyTypeFromCoreType(decl->type);
    CoqPrintPolyType(type, env, map, out);
    PolyTypeFree(type);
  }
  Put(out, ") ");
}

void CoqPrintExistsBinders(const BinderGroup *group, const char *prefix, const char *suffix,
                           SymbolEnv *env, const PrintNameMap *map, FILE *out, int typed) {
  size_t n = BinderGroupSize(group);
  // Nothing is printed for an empty group, not even the prefix, so a caller must check the size
  // before it treats the prefix as used. Two untyped binders x and y give "  EX x y,".
  if (n == 0) return;
  Format(out, "  %sEX ", OrEmpty(prefix));
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) Put(out, " ");
    const BinderDecl *decl = DeclAt(group, i);
    if (typed != 0) {
      CoqPrintBinderDecl(decl, env, map, out);
    } else {
      CoqPrintVari(decl->id, env, map, out);
    }
  }
  Format(out, ",%s", OrEmpty(suffix));
}

// The prefix goes before the first proposition only. An empty list still prints the suffix.
void CoqPrintPropList(const PropList *first, const char *prefix, const char *suffix,
                      SymbolEnv *env, const PrintNameMap *map, FILE *out) {
  for (const PropList *n = first; n != nullptr; n = n->next) {
    Put(out, "  ");
    if (n == first) Put(out, prefix);
    Put(out, "\xE2\x80\x9C ");  // U+201C
    CoqPrintPropWithNames(n->prop, env, map, out);
    Put(out, " \xE2\x80\x9D");  // U+201D
    if (n->next != nullptr) Put(out, "\n  &&");
  }
  Put(out, suffix);
}

void CoqPrintSepList(const SepList *list, int exact, const char *prefix, const char *suffix,
                     SymbolEnv *env, const PrintNameMap *map, FILE *out) {
  if (list == nullptr) {
    // An empty exact heap is written as emp. An empty inexact one prints nothing at all, suffix
    // included, and CoqPrintAssertionBody depends on that.
    if (exact != 0) Format(out, "  %semp%s", OrEmpty(prefix), OrEmpty(suffix));
    return;
  }
  for (const SepList *n = list; n != nullptr; n = n->next) {
    Put(out, "  ");
    Put(out, n == list ? prefix : "**  ");
    CoqPrintSep(n->sep, env, map, out);
    // The last conjunct gets a newline only if "** TT" follows. Conjuncts A and B print as A, then
    // "**  B"; without exact a third line "** TT" leaves room for a frame.
    if (n->next != nullptr || exact == 0) Put(out, "\n");
  }
  if (exact == 0) Put(out, "** TT");
  Put(out, suffix);
}

void CoqPrintAssertionBody(const Assertion *a, int exact, const char *prefix, const char *suffix,
                           SymbolEnv *env, const PrintNameMap *map, FILE *out, int typed) {
  // rest holds the prefix until some part prints it and is empty from then on, so the prefix
  // appears once.
  const char *rest = OrEmpty(prefix);
  if (BinderGroupSize(&a->exist_list) > 0) {
    CoqPrintExistsBinders(&a->exist_list, rest, "\n", env, map, out, typed);
    rest = "";
  }
  bool props = a->prop_list != nullptr;
  bool seps = a->sep_list != nullptr;
  if (props) {
    // The caller's suffix goes here only when no heap part follows, that is, with no conjuncts and
    // exact 0. CoqPrintSepList then prints nothing, so the suffix is not doubled. With exact set,
    // "&&  emp" still follows and a newline is enough.
    CoqPrintPropList(a->prop_list, rest, seps || exact != 0 ? "\n" : suffix, env, map, out);
    rest = "";
  }
  // Without propositions and conjuncts there is still a statement to write: "TT && emp" for the
  // empty heap, or "TT" for one of any shape.
  if (!props && !seps) {
    Format(out, "  %s%s %s", rest, exact != 0 ? "TT && emp" : "TT", OrEmpty(suffix));
    return;
  }
  char *sep_prefix = props ? xformat("&&  %s", rest) : xstrdup(rest);
  CoqPrintSepList(a->sep_list, exact, sep_prefix, suffix, env, map, out);
  free(sep_prefix);
}

void CoqPrintAssertion(const Assertion *assertion, int exact, const char *prefix,
                       const char *suffix, SymbolEnv *env, const PrintNameMap *map, FILE *out,
                       int typed, int expand) {
  // Pruning and the detaching below alter the assertion, so both work on a copy and the caller's
  // stays as it was.
  Assertion *copy = AssertionDeepCopy(assertion);
  AssertionPruneExistsForPrint(copy, env);
  if (!HasFpSpecs(copy)) {
    CoqPrintAssertionBody(copy, exact, prefix, suffix, env, map, out, typed);
    AssertionFree(copy);
    return;
  }
  FPSpecList *specs = copy->fp_spec_list;
  copy->fp_spec_list = nullptr;
  const FPSpec *first = specs->head->spec;
  // Stays null when the first entry is not of kind FP_SPEC_FUNC; the printer of embedded specs is
  // then called without a current spec.
  const FuncSpec *current = nullptr;
  if (first != nullptr && first->kind == FP_SPEC_FUNC) {
    if (first->func.info == nullptr || first->func.info->specs == nullptr) {
      FatalCoqError("cannot print a malformed embedded function spec");
    }
    current = first->func.info->specs;
  }
  // The EX line goes before the opening parenthesis, so its variables also scope over the function
  // specs after the body.
  bool ex_line = BinderGroupSize(&copy->exist_list) > 0;
  if (ex_line) CoqPrintExistsBinders(&copy->exist_list, prefix, "\n", env, map, out, typed);
  // The prefix was used up by the EX line if there was one; otherwise it is printed here.
  Format(out, "%s(", !ex_line && prefix != nullptr ? prefix : "");
  // Emptied so that CoqPrintAssertionBody does not print the same binders a second time inside the
  // parentheses.
  BinderGroupFree(&copy->exist_list);
  BinderGroupInit(&copy->exist_list);
  CoqPrintAssertionBody(copy, exact, "", "\n", env, map, out, typed);
  Put(out, "&&\n");
  CoqPrintEmbeddedFnSpecs(specs->head, current, map, env, out, expand);
  Format(out, ")%s", OrEmpty(suffix));
  // Put back so that the copy is whole again when it is freed; specs was in use until the line
  // above.
  copy->fp_spec_list = specs;
  AssertionFree(copy);
}

void CoqPrintAssertionPlain(const Assertion *assertion, int exact, const char *prefix,
                            const char *suffix, SymbolEnv *env, const PrintNameMap *map,
                            FILE *out, int typed) {
  CoqPrintAssertion(assertion, exact, prefix, suffix, env, map, out, typed, 0);
}

void CoqPrintAssertionDisjunction(const AssertionList *list, int exact, const char *prefix,
                                  const char *suffix, SymbolEnv *env, const PrintNameMap *map,
                                  FILE *out, int typed) {
  // A single branch needs no parentheses. Two branches print as "(A)", "||" and "(B)" on separate
  // lines. A null list takes the other path, where the loop does not run and only the suffix
  // appears.
  if (list != nullptr && list->next == nullptr) {
    CoqPrintAssertion(list->assertion, exact, prefix, "", env, map, out, typed, 0);
  } else {
    for (const AssertionList *n = list; n != nullptr; n = n->next) {
      // The opening parenthesis travels in the branch prefix and the closing one in its suffix, so
      // they enclose the branch's EX line too.
      char *branch_prefix = n == list ? xformat("%s(", OrEmpty(prefix)) : xstrdup("(");
      CoqPrintAssertion(n->assertion, exact, branch_prefix, n->next != nullptr ? ")\n" : ")", env,
                        map, out, typed, 0);
      free(branch_prefix);
      if (n->next != nullptr) Put(out, "  ||\n");
    }
  }
  Put(out, suffix);
}

// Names count from 1 by position, PreH1, PreH2 and so on, and each passes through the map, which
// may propose another identifier. The name and its base are separate allocations.
void CoqPrintPreHypotheses(const PropList *props, SymbolEnv *env, const PrintNameMap *map,
                           FILE *out) {
  int i = 1;
  for (const PropList *n = props; n != nullptr; n = n->next, ++i) {
    char *base = xformat("PreH%d", i);
    char *name = PrintNameMapProposeIdentifier(map, base);
    Format(out, " (%s : ", name);
    CoqPrintPropWithNames(n->prop, env, map, out);
    Put(out, ")");
    free(name);
    free(base);
  }
}

void CoqPrintEntailmentBinders(const EntailmentContext *ctx, const PrintNameMap *map,
                               SymbolEnv *env, FILE *out) {
  // Without content the header is left out entirely, because a forall with no binders is not valid
  // Coq.
  if (!EntailmentContextHasContent(ctx)) return;
  Put(out, "forall ");
  for (size_t i = 0; i < BinderGroupSize(&ctx->binders); ++i) {
    CoqPrintBinderDecl(DeclAt(&ctx->binders, i), env, map, out);
  }
  // Source types come before target types, and DistinctTypes takes over the joined list. The
  // instances are printed after the binders because Coq scopes from left to right and a type may
  // mention a variable bound just before; the hypotheses come last for the same reason.
  PolyTypeList *types = AssertionDefaultValueTypes(ctx->source, env);
  types = PolyTypeListConcat(types, AssertionListDefaultValueTypes(ctx->targets, env));
  PolyTypeList *distinct = DistinctTypes(types);
  PrintInhabited(distinct, env, map, out);
  PolyTypeListFree(distinct);
  CoqPrintPreHypotheses(ctx->props, env, map, out);
  Put(out, ",\n");
}

// Looks the type up in env, unlike CoqPrintBinderDecl, which reads it from the declaration, and
// leaves no space after the closing parenthesis.
void CoqPrintTypedVar(int32_t id, SymbolEnv *env, const PrintNameMap *map, FILE *out) {
  LogicVar *var = EnvLogicVarOrFail(id, env, "CoqPrintTypedVar");
  Put(out, "(");
  CoqPrintVari(id, env, map, out);
  Put(out, ": ");
  PolyType *type = PolyTypeFromCoreType(LogicVarCoreType(var));
  if (type == nullptr) FatalCoqError("cannot print the type of logic variable %d", id);
  CoqPrintPolyType(type, env, map, out);
  PolyTypeFree(type);
  Put(out, ")");
}

void CoqPrintForallHeader(const IdList *type_vars, const IdList *value_vars,
                          const PolyTypeList *default_types, const PropList *hypotheses,
                          SymbolEnv *env, const PrintNameMap *map, FILE *out) {
  // Variables that fail Not_Addr are skipped below, so a non-empty list may still print nothing.
  // This scan finds out beforehand; otherwise a bare "forall," could be written.
  bool values = false;
  for (const IdList *n = value_vars; n != nullptr && !values; n = n->next) {
    values = Not_Addr(static_cast<int32_t>(n->id), env);
  }
  if (type_vars == nullptr && PolyTypeListIsEmpty(default_types) && hypotheses == nullptr &&
      !values) {
    return;
  }
  Put(out, "forall");
  // Type variables come first, as the types of the value variables may refer to them.
  for (const IdList *n = type_vars; n != nullptr; n = n->next) {
    Put(out, " (");
    CoqPrintVari(static_cast<int32_t>(n->id), env, map, out);
    Put(out, ": Type)");
  }
  for (const IdList *n = value_vars; n != nullptr; n = n->next) {
    if (!Not_Addr(static_cast<int32_t>(n->id), env)) continue;
    Put(out, " ");
    CoqPrintTypedVar(static_cast<int32_t>(n->id), env, map, out);
  }
  PrintInhabited(default_types, env, map, out);
  CoqPrintPreHypotheses(hypotheses, env, map, out);
  Put(out, ",\n");
}

void CoqPrintEntailment(const Assertion *source, const AssertionList *targets, int eliminate,
                        int target_exact, const PrintNameMap *outer, SymbolEnv *env, FILE *out) {
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source, targets, eliminate, outer, env);
  CoqPrintEntailmentBinders(&ctx, ctx.map, env, out);
  // Has to come after the binders, which print ctx.props as hypotheses.
  EntailmentContextDetachProps(&ctx);
  // The source is printed with exact 1; only the target side follows target_exact.
  CoqPrintAssertion(ctx.source, 1, "", "\n", env, ctx.map, out, 1, 0);
  Put(out, "|--\n");
  CoqPrintAssertionDisjunction(ctx.targets, target_exact, "", "\n", env, ctx.map, out, 1);
  EntailmentContextFree(&ctx);
}

void CoqPrintEntailmentDefinition(const char *name, const Assertion *source,
                                  const AssertionList *targets, int eliminate, int target_exact,
                                  const PrintNameMap *outer, SymbolEnv *env, FILE *out) {
  Format(out, "Definition %s :=\n", name);
  CoqPrintEntailment(source, targets, eliminate, target_exact, outer, env, out);
  // The entailment ends with a newline, so the closing period stands on a line of its own.
  Put(out, ".\n\n");
}

void CoqPrintPureSplitGoal(const Assertion *source, const Prop *target, const PrintNameMap *outer,
                           SymbolEnv *env, FILE *out) {
  Assertion *branch = AssertionNew();
  // The branch is freed together with targets, so it gets its own copy and the caller keeps
  // target.
  AssertionAddProp(branch, PropDeepCopy(target));
  AssertionList *targets = AssertionListPrepend(branch, nullptr);
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source, targets, 0, outer, env);
  // The local list is released as soon as the context is built; the binder printer reads
  // ctx.targets instead.
  AssertionListFree(targets);
  // The source shows up only through the forall header; no "|--" line and no heap part is printed,
  // since the goal is the bare proposition. It is printed under ctx.map so that its names agree
  // with the binders.
  CoqPrintEntailmentBinders(&ctx, ctx.map, env, out);
  Put(out, "  ");
  CoqPrintPropWithNames(target, env, ctx.map, out);
  Put(out, "\n");
  EntailmentContextFree(&ctx);
}
