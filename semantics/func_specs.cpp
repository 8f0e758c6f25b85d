/*
 * Turns written specifications and assertion annotations into the lowered forms that execution
 * works on. Each path follows the same course: names are resolved and checked in the current
 * scope, C types are computed, and then the trees are lowered. Function specifications and
 * annotations are also scanned for array builtins, and the strategies those builtins trigger are
 * loaded last, so the marks must be set before the load. Trees are either taken over or copied
 * first, and the parsed and lowered sides are freed separately. The instance functions manage the
 * opened specifications of a defined function and tie its program variables to their parameter
 * binders.
 */
#include "semantics/func_specs.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower.h"
#include "assertions/lower_spec.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "compiler/cpatype.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "frontend/partial_stmt.h"
#include "semantics/annot_check.h"
#include "semantics/annot_ctype.h"
#include "semantics/annot_resolve.h"
#include "semantics/const_eval.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/resolve.h"
#include "strategy/array_builtin.h"

namespace {

// The four deleters free a whole list or tree, not one node. A unique_ptr calls its deleter only
// for a non-null pointer, so an absent part of a specification needs no test.
struct TypeBinderListDeleter {
  void operator()(ParsedTypeBinder *list) const { ParsedTypeBinderListFree(list); }
};
struct BinderListDeleter {
  void operator()(ParsedBinder *list) const { ParsedBinderListFree(list); }
};
struct ArrayDeclListDeleter {
  void operator()(ParsedArrayDecl *list) const { ParsedArrayDeclListFree(list); }
};
struct AssertionDeleter {
  void operator()(ParsedAssertion *a) const { ParsedAssertionFree(a); }
};
using HeldTypeBinders = std::unique_ptr<ParsedTypeBinder, TypeBinderListDeleter>;
using HeldBinders = std::unique_ptr<ParsedBinder, BinderListDeleter>;
using HeldArrayDecls = std::unique_ptr<ParsedArrayDecl, ArrayDeclListDeleter>;
using HeldAssertion = std::unique_ptr<ParsedAssertion, AssertionDeleter>;

void LoadTriggeredUnlessSyntaxOnly(SymbolEnv *env) {
  if (!ParasSyntaxOnly) loadTriggeredArrayStrategies(env);
}

// Records the declared C type and the lowered length of one array
// parameter on the parameter's logic variable.
void LowerArrayDecl(const ParsedArrayDecl *decl, SpecBindings *bindings, SymbolEnv *env) {
  // The parameters must already be declared in the current scope, because the name is found by
  // environment lookup and only then mapped to its logic variable through the bindings.
  ProgVar *var = EnvLookupProgVar(decl->name != nullptr ? decl->name : "", env);
  if (var == nullptr) FatalSyntaxError("No such parameter %s", decl->name);
  LogicVar *logic = SpecParamBindingLookup(bindings, var, env);

  ParsedTypeName *type_name = ParsedTypeNameCopy(decl->element);
  // The conversion hands back the declared name, which the type name no longer frees. The
  // parameter is already known from the declaration, so the string is dropped at once.
  free(const_cast<char *>(ParsedTypeNameConvert(type_name)));
  // These steps run in the same order as for a function head: names first, then array adjustment,
  // the object check and the bounds, since the conversion to a C type needs a settled tree.
  ResolveTypeNames(type_name->type, env);
  AdjustArrayParams(type_name->type);
  CheckObjectType(type_name->type);
  ArrayBoundsEvalInType(type_name->type);
  CType *ctype = ParsedTypeToCType(type_name->type);
  ctype->references++;  // the variable's reference
  ParsedTypeNameFree(type_name);
  // A later declaration of the same parameter replaces the type and length of an earlier one. The
  // new reference is counted first: if both types were the same object with count 1, it would go
  // to 2 and back to 1, not to 0.
  if (logic->array_ctype != nullptr) CTypeRelease(logic->array_ctype);
  logic->array_ctype = ctype;
  markArrayBuiltinTriggered(env, arrayBuiltinIndexOfCType(ctype),
                            "function spec array parameter declaration");

  // Work is done on a copy, so the declaration stays as written. With variables are declared
  // before this runs, so a length can name them.
  ParsedAssertion *length = ParsedAssertionCopy(decl->length);
  AsrtConvertTypeNames(length);
  ResolveAnnotationNames(length, env);
  TypeCheckZExpr(length, env);
  ArrayBoundsEvalInAnnotation(length);
  // Lowering needs the C type of every term; a length that reads memory
  // must reach the check below, not fail on an untyped dereference.
  AsrtComputeCTypes(length);
  ExprValFree(logic->array_length);
  logic->array_length = LowerSpecExpression(length, bindings, env);
  ParsedAssertionFree(length);
}

}  // namespace

// ---- Instances ----------------------------------------------------------------------

void SpecInstanceListFree(SpecInstance *list) {
  while (list != nullptr) {
    // The successor is read before the node that holds it is freed.
    SpecInstance *next = list->next;
    OpenedFuncSpecFree(&list->opened);
    free(list);
    list = next;
  }
}

void FuncDefInstancesFree(FuncDefInstances *record) {
  if (record == nullptr) return;
  // After FuncDefInstancesRelease this list is null, so only the parameter list and the record are
  // left to free.
  SpecInstanceListFree(static_cast<SpecInstance *>(record->instances));
  PtrListFree(record->params);
  free(record);
}

void FuncDefInstancesRelease(FuncDefInstances *record) {
  if (record == nullptr) return;
  SpecInstanceListFree(static_cast<SpecInstance *>(record->instances));
  // Clearing the pointer keeps a later FuncDefInstancesFree from freeing the instances twice; the
  // flag tells this null from that of a definition that had none.
  record->instances = nullptr;
  record->released = 1;
}

SpecInstance *FuncDefInstanceList(const func_info *func) {
  const FuncDefInstances *record = func != nullptr ? func->instances : nullptr;
  if (record == nullptr) return nullptr;
  if (record->released) {
    FatalInternalError("specification instances of `%s' were released with its body",
                       func->name != nullptr ? func->name : "?");
  }
  return static_cast<SpecInstance *>(record->instances);
}

// Pairs binders and parameters by position, then enters each pair into the local table of every
// precondition branch.
void BindSpecInstanceParams(SpecInstance *instance, PtrList *params) {
  Vec *binders = &instance->opened.param_group.decls;
  size_t count = vec_length(binders);
  PtrListNode *node = params != nullptr ? params->head : nullptr;
  size_t i = 0;
  for (; i < count && node != nullptr; i++, node = node->next) {
    auto *var = static_cast<ProgVar *>(node->ptr);
    if (var == nullptr) FatalSyntaxError("Malformed definition parameter binding");
    const BinderDecl *decl = static_cast<const BinderDecl *>(vec_at(binders, i));
    for (AssertionList *b = instance->opened.require; b != nullptr; b = b->next) {
      // Each branch gets a term of its own, because a successful insertion hands the term over to
      // that branch's table.
      ExprVal *term = ExprValNewVar(decl->id);
      LocalList *table = b->assertion->local_list;
      int32_t done = LocalInsertTake(var->id, term, table);
      // A refused insertion leaves the term with this function, so it is freed before the error is
      // raised.
      if (!done) ExprValFree(term);
      if (!done) FatalSyntaxError("Duplicate definition parameter in a function specification");
    }
  }
  // The walk stops at the shorter side. With 2 binders and 3 parameters, i is 2 and node still
  // points at the third; with 3 and 2, node is null but i is below count. Either leftover is an
  // error.
  if (i < count || node != nullptr) {
    FatalSyntaxError("Function specification parameter count does not match its function signature");
  }
}

// ---- Specifications -------------------------------------------------------------------

FuncSpec *LowerParsedSpec(ParsedFuncSpec *spec, PtrList *params, CType *result,
                          SymbolEnv *env) {
  // Held here, so that a check that unwinds releases what it was given.
  HeldTypeBinders type_binders(std::exchange(spec->type_binders, nullptr));
  HeldBinders binders(std::exchange(spec->binders, nullptr));
  HeldArrayDecls arrays(std::exchange(spec->arrays, nullptr));
  HeldAssertion require(std::exchange(spec->require, nullptr));
  HeldAssertion ensure(std::exchange(spec->ensure, nullptr));

  // Type names come first because binder types may mention them, and With variables come next
  // because both assertions may.
  IdList *type_ids = DeclareQuantifiedTypeNames(type_binders.get(), env);
  ResolveBinderTypes(binders.get(), env);
  IdList *with_ids = DeclareFreeVars(binders.get(), env);
  CheckSpecAssertion(require.get(), result, env);
  CheckSpecAssertion(ensure.get(), result, env);
  // Kinds and types are tested only after both assertions were checked, so whatever those checks
  // settle about a binder is in place by then.
  for (ParsedTypeBinder *b = type_binders.get(); b != nullptr; b = b->next) {
    KindCheckResolved(b->kind);
  }
  for (ParsedBinder *b = binders.get(); b != nullptr; b = b->next) AtypeCheckResolved(b->type);

  // One set of bindings serves the whole specification: the array types and lengths stored on its
  // logic variables must be there before the assertions are lowered with it.
  SpecBindings *bindings = SpecBindingsNew(params, env);
  for (ParsedArrayDecl *d = arrays.get(); d != nullptr; d = d->next) {
    LowerArrayDecl(d, bindings, env);
  }
  // Both assertions leave their holders here and pass to the lowering, so the holders free nothing
  // at the end.
  FuncSpec *f = LowerFuncSpecOwned(type_ids, with_ids, require.release(), ensure.release(),
                                   bindings, spec->name != nullptr ? spec->name : "default",
                                   result, env);
  f->derived_by = spec->derived_from != nullptr ? xstrdup(spec->derived_from) : nullptr;
  // An unset or negative line becomes 0; a plain cast of -1 would give 4294967295.
  f->end_line = spec->last_line > 0 ? static_cast<uint32_t>(spec->last_line) : 0;

  type_binders.reset();
  binders.reset();
  arrays.reset();
  // Builtins are looked for in the lowered branches of both sides. Together with the marks left by
  // the array declarations, a single load then covers the whole specification.
  scanAssertionListArrayBuiltins(f->require, env);
  scanAssertionListArrayBuiltins(f->post.ensure, env);
  LoadTriggeredUnlessSyntaxOnly(env);
  return f;
}

// ---- Assertion annotations -----------------------------------------------------------

AssertionList *CheckAssertionAnnot(const ParsedAssertion *a, AssertionList *states,
                                   SymbolEnv *env) {
  // Expects an annotation that has been checked and whose terms have their C types, as
  // CheckAssertionAnnotFull prepares it.
  AssertionList *list = LowerAssertionAnnotation(a, states, env);
  scanAssertionListArrayBuiltins(list, env);
  LoadTriggeredUnlessSyntaxOnly(env);
  return list;
}

AssertionList *CheckAssertionAnnotFull(ParsedAssertion *a, AssertionList *states,
                                       SymbolEnv *env) {
  // Checking and typing work on the caller's tree itself, so it comes back changed; no copy is
  // made here.
  CheckAnnotationAssertion(a, env);
  AsrtComputeCTypes(a);
  return CheckAssertionAnnot(a, states, env);
}

AssertionList *CheckAssertionAnnotFullNoStates(ParsedAssertion *a, SymbolEnv *env) {
  CheckAnnotationAssertion(a, env);
  AsrtComputeCTypes(a);
  AssertionList *list = LowerAssertionAnnotationNoStates(a, env);
  scanAssertionListArrayBuiltins(list, env);
  LoadTriggeredUnlessSyntaxOnly(env);
  return list;
}

// ---- Which implies ----------------------------------------------------------------------

WhichImpliesAnnot *CheckWhichImplies(const ParsedAssertion *premise,
                                     const ParsedAssertion *conclusion, SymbolEnv *env) {
  // The walk below takes the premise apart and the checks annotate both trees, so copies are used.
  // They end up in the record.
  ParsedAssertion *pre = ParsedAssertionCopy(premise);
  ParsedAssertion *post = ParsedAssertionCopy(conclusion);
  // The binders are visible to premise and conclusion but must not outlast this step; their ids
  // live on in the record.
  EnvPushScope(env);
  // Unbracketed leading existentials become the binders; a bracketed one
  // stays in the premise and the walk goes on into its body.
  ParsedBinder *binders = nullptr;
  // tail is where the next binder is linked, and slot is the link that holds the current premise
  // node. For exists x, [exists y], exists z, P, the binders become x and z, and the premise
  // becomes [exists y], P.
  ParsedBinder **tail = &binders;
  ParsedAssertion **slot = &pre;
  while (*slot != nullptr && (*slot)->kind == PA_QUANT && (*slot)->quantifier == PQ_EXISTS) {
    ParsedAssertion *q = *slot;
    if (q->bracketed) {
      slot = &q->body;
      continue;
    }
    *tail = ParsedBinderCons(q->name, q->binder_type, nullptr);
    tail = &(*tail)->next;
    // Name and type now belong to the binder, and the body to the premise, so all three are
    // cleared before the emptied quantifier node is freed.
    q->name = nullptr;
    q->binder_type = nullptr;
    *slot = q->body;
    q->body = nullptr;
    ParsedAssertionFree(q);
  }
  ResolveBinderTypes(binders, env);
  IdList *ids = DeclareFreeVars(binders, env);
  CheckAnnotationAssertion(pre, env);
  CheckAnnotationAssertion(post, env);
  AsrtComputeCTypes(pre);
  AsrtComputeCTypes(post);
  // Runs on the premise without its leading binders and with C types computed.
  CheckWhichImpliesPrecondition(pre);
  for (ParsedBinder *b = binders; b != nullptr; b = b->next) AtypeCheckResolved(b->type);
  ParsedBinderListFree(binders);
  WhichImpliesAnnot *record = WhichImpliesAnnotNew(ids, pre, post);
  EnvPopScope(env);
  return record;
}

FuncSpec *LowerWhichImpliesStmt(const WhichImpliesAnnot *record, AssertionList *states,
                                SymbolEnv *env) {
  // The lowering gets copies, so the record stays whole and can be lowered again against other
  // states.
  return LowerWhichImplies(IdListCopy(record->binder_ids), ParsedAssertionCopy(record->premise),
                           ParsedAssertionCopy(record->conclusion), states, env);
}

AssertionList *FilterBranchesByName(const AssertionList *list, const StringList *names) {
  if (list == nullptr || names == nullptr) return nullptr;
  AssertionList *out = nullptr;
  for (const AssertionList *b = list; b != nullptr; b = b->next) {
    const Assertion *a = b->assertion;
    // The next-branch name takes precedence; the branch's own name counts only when there is none.
    const char *name = a->next_branch_name != nullptr ? a->next_branch_name : a->branch_name;
    // Index 0 means that no listed name selects the branch.
    if (InvCaseSelectorIndex(name, names) == 0) continue;
    out = AssertionListAppend(AssertionDeepCopy(a), out);
  }
  return out;
}
