// Lowering of whole annotations: branch drivers and branch finishing,
// statement-level annotations, which-implies steps, function
// specifications, expressions, fresh binding names.
//
// Every entry point installs the local-table callbacks first: the branches
// it builds carry local tables that only the executor's callbacks can copy
// and free.
#include "assertions/lower_spec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/nameless.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "frontend/parsed_assertion.h"
#include "semantics/env.h"

namespace {

// Null counts as "not a disjunction", so the loops below can test a node before reading its `left`
// and `right`.
bool IsOrNode(const ParsedAssertion *t) {
  return t != nullptr && t->kind == PA_BINOP && t->op == PBO_LOR;
}

// The `||` tree of an annotation tree (taken over).
ParsedAssertion *BranchTree(ParsedAssertion *tree) {
  // SplitBranches consumes the tree it is given, so a caller that must keep its annotation passes
  // a copy, and afterwards releases the result rather than the argument.
  return BranchChainToTree(SplitBranches(tree));
}

[[noreturn]] void MultiBranchPrecondition() {
  FatalSyntaxError(
      "which-implies precondition cannot be multi-branch (`||`); write a separate "
      "branch-qualified annotation for each branch");
}

// The id of a bare variable (application of a free variable without
// arguments), else 0.
int32_t BareVarId(const ExprVal *v) {
  // 0 doubles as "not a variable", so callers test the result against 0 before they look an id up.
  // An argument list that exists but is empty still counts as a bare variable.
  if (v == nullptr || v->tag != EXPR_VAL_APP || v->app.ref.kind != LOGIC_REF_FREE) return 0;
  if (v->app.args != nullptr && v->app.args->head != nullptr) return 0;
  return static_cast<int32_t>(LogicVarRefId(&v->app.ref));
}

bool IsEquality(const Prop *p) {
  return p != nullptr && p->tag == PROP_KIND_COMPARE && p->compare.op == PROP_EQ;
}

// Enters each parameter in the branch's local table under its program variable id, with the
// logical variable of the same position in `param_group` as its value. The two sequences are
// walked in step: with params [x, y] and binders [x0, y0], x maps to x0 and y to y0.
void BindParams(Assertion *a, SpecBindings *bindings) {
  PtrListNode *node = bindings->params != nullptr ? bindings->params->head : nullptr;
  size_t n = BinderGroupSize(&bindings->param_group);
  size_t i = 0;
  for (; node != nullptr && i < n; node = node->next, i++) {
    auto *var = static_cast<ProgVar *>(node->ptr);
    if (var == nullptr) FatalSyntaxError("Malformed function specification parameter binding");
    // The table keeps a copy: the value itself is only read.
    LogicVarRef ref;
    LogicVarRefOfId(&ref, static_cast<uint32_t>(BinderGroupAt(&bindings->param_group, i)->id));
    ExprValStackVar value;
    LocalInsert(var->id, ExprValStackVarInit(&value, ref), a->local_list);
  }
  // The loop stops at the shorter sequence. A node left over means too many parameters, and `i`
  // below `n` means too many binders; either would leave a parameter paired with nothing.
  if (node != nullptr || i != n) {
    FatalInternalError("function specification parameter bindings are misaligned");
  }
}

// Walks a `||` tree: the left side, then the right side; any other node is
// one branch, lowered into a new Assertion by lower_one. Products of
// disjunctions make long right spines, so the spine is walked in a loop.
template <typename LowerOne>
AssertionList *WalkBranchTree(ParsedAssertion *tree, LowerOne &&lower_one) {
  // `tail` points at the link where the next part belongs, so parts are appended in written order.
  // For `(a || b) || c` the recursive call returns [a, b], `tail` moves past b, and the loop then
  // adds c, which gives [a, b, c].
  AssertionList *head = nullptr;
  AssertionList **tail = &head;
  for (;;) {
    AssertionList *part = nullptr;
    if (IsOrNode(tree)) {
      part = WalkBranchTree(tree->left, lower_one);
    } else {
      part = AssertionListPrepend(lower_one(tree), nullptr);
    }
    *tail = part;
    while (*tail != nullptr) tail = &(*tail)->next;
    // `tree` still names the node just handled. A node that is not `||` was the last branch;
    // otherwise the loop goes on with the right side, so only left nesting costs stack depth.
    if (!IsOrNode(tree)) return head;
    tree = tree->right;
  }
}

// Releases a `||` tree without recursing along its right spine.
void FreeBranchTree(ParsedAssertion *tree) {
  while (IsOrNode(tree)) {
    ParsedAssertion *right = tree->right;
    // Detaching the right side first keeps ParsedAssertionFree from descending into it. The node
    // and its left side go now, and the loop releases the right side next.
    tree->right = nullptr;
    ParsedAssertionFree(tree);
    tree = right;
  }
  ParsedAssertionFree(tree);
}

// Any annotation tree, split into branches or not.
struct BranchTreeDeleter {
  void operator()(ParsedAssertion *tree) const { FreeBranchTree(tree); }
};
using HeldTree = std::unique_ptr<ParsedAssertion, BranchTreeDeleter>;

// Copies of the declarations of source that are not existential variables.
std::vector<int32_t> NonExistIds(BinderGroup *group, SymbolEnv *env) {
  // Ids are gathered before anything is changed because MoveNonExistBinders removes binders from
  // this same group, which would disturb a walk by index.
  std::vector<int32_t> ids;
  for (size_t i = 0; i < BinderGroupSize(group); i++) {
    BinderDecl *decl = BinderGroupAt(group, i);
    LogicVar *var = EnvFindLogicVarById(decl->id, env);
    // The test relies on the order of the category enumeration: categories from LOGIC_FORALL
    // upwards count as not existential. An id without a variable in the environment is left out,
    // so its binder stays where it is.
    if (var != nullptr && var->category >= LOGIC_FORALL) ids.push_back(decl->id);
  }
  return ids;
}

void SetSpecName(AssertionList *list, const char *name) {
  for (AssertionList *l = list; l != nullptr; l = l->next) {
    if (l->assertion == nullptr) continue;
    // The branch owns its name, so the old one is freed and each branch gets its own copy; sharing
    // one string would free it more than once.
    free(l->assertion->spec_name);
    l->assertion->spec_name = xstrdup(name);
  }
}

void FreshLocalLists(AssertionList *list) {
  for (AssertionList *l = list; l != nullptr; l = l->next) {
    if (l->assertion == nullptr) continue;
    // The table is replaced by an empty one, not by null, so a branch still has a table
    // afterwards. The bindings that BindParams entered are lost here, so this must wait until
    // lowering no longer needs them.
    LocalListFree(l->assertion->local_list);
    l->assertion->local_list = LocalListNew();
  }
}

bool IsScalarGlobalType(CType *type) {
  // Aliases are resolved first, so a typedef of a pointer or an enum qualifies. Other kinds of
  // type, and an alias that resolves to null, do not.
  type = CTypeResolveAlias(type);
  if (type == nullptr) return false;
  return type->tag == CTYPE_BASIC || type->tag == CTYPE_ENUM || type->tag == CTYPE_POINTER;
}

// The global program variable whose address variable a cell address is.
ProgVar *GlobalOfAddress(const ExprVal *addr, SymbolEnv *env) {
  int32_t id = BareVarId(addr);
  if (id == 0) return nullptr;
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr || var->owner == nullptr || var->owner->kind != PROGVAR_GLOBAL) {
    return nullptr;
  }
  // Owning the variable is not enough: it must be the very address variable of the global, since a
  // logical variable can have an owner without standing for its address.
  return var->owner->addr_var == var ? var->owner : nullptr;
}

// Finds the first data-at cell whose address is structurally equal to `addr`. The result points
// into the assertion's own list, so BindPreconditionGlobals can change the cell through it.
Sep *DataAtCell(Assertion *a, const ExprVal *addr) {
  for (SepList *s = a->sep_list; s != nullptr; s = s->next) {
    if (s->sep->tag == SEP_DATA_AT && ExprValEqual(s->sep->data_at.addr, addr)) return s->sep;
  }
  return nullptr;
}

bool MentionsExistential(const ExprVal *value, Assertion *a, SymbolEnv *env) {
  IdList *vars = ExprValFreeVars(value, env);
  bool found = false;
  for (const IdList *v = vars; v != nullptr && !found; v = v->next) {
    // Only variables declared in this branch's own `exist_list` count, so the same value can give
    // a different answer for another branch.
    found = BinderGroupFindById(&a->exist_list, static_cast<int32_t>(v->id)) != nullptr;
  }
  IdListFree(vars);
  return found;
}

// Step 4 of specification lowering: a global whose precondition cells hold
// different values, or values that name existentials, gets one With
// variable that every Require branch uses for its cell.
void BindPreconditionGlobals(AssertionList *require, SpecBindings *bindings, SymbolEnv *env) {
  if (require == nullptr || require->assertion == nullptr) return;
  // Candidates come from the first branch alone. That suffices because a global is dropped below
  // unless every branch has a cell for it.
  std::vector<ProgVar *> globals;
  for (SepList *s = require->assertion->sep_list; s != nullptr; s = s->next) {
    if (s->sep->tag != SEP_DATA_AT) continue;
    ProgVar *g = GlobalOfAddress(s->sep->data_at.addr, env);
    if (g == nullptr || !IsScalarGlobalType(g->ctype)) continue;
    if (std::find(globals.begin(), globals.end(), g) == globals.end()) globals.push_back(g);
  }
  // Sorting by id makes the order in which With variables are created independent of the order of
  // the cells in the annotation.
  std::sort(globals.begin(), globals.end(),
            [](const ProgVar *a, const ProgVar *b) { return a->id < b->id; });
  for (ProgVar *g : globals) {
    ExprVal *addr = ExprValNewVar(g->addr_var->id);
    // The first pass only reads. `everywhere` says that each branch has a cell for the global, and
    // `needs_var` that the values differ or that one mentions an existential. If each branch
    // stores the same value without existentials, the cells stay as they are.
    bool everywhere = true;
    bool needs_var = false;
    const ExprVal *first_value = nullptr;
    for (AssertionList *l = require; l != nullptr && everywhere; l = l->next) {
      Sep *cell = DataAtCell(l->assertion, addr);
      if (cell == nullptr) {
        everywhere = false;
        break;
      }
      if (first_value == nullptr) {
        first_value = cell->data_at.value;
      } else if (!ExprValEqual(first_value, cell->data_at.value)) {
        needs_var = true;
      }
      if (MentionsExistential(cell->data_at.value, l->assertion, env)) needs_var = true;
    }
    if (!everywhere || !needs_var) {
      ExprValFree(addr);
      continue;
    }
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, g->name, env);
    LogicVarTypeSetInferred(var, nullptr, EnvScalarPolyTypeOfCType(g->ctype, &env->tables));
    var->pre_state = 1;
    // The binder joins `with_group` here, so the later AddSpecContextBinders and closing steps
    // treat it like a declared With variable.
    BinderGroupAddTerm(&bindings->with_group, var->id, var->name,
                       CoreTypeRetain(LogicVarCoreType(var)));
    ExprVal *fresh = ExprValNewVar(var->id);
    for (AssertionList *l = require; l != nullptr; l = l->next) {
      Assertion *a = l->assertion;
      Sep *cell = DataAtCell(a, addr);
      // When the cell holds just an existential of this branch, that variable is replaced
      // throughout the branch and no equation is needed. For a cell `g -> v` with a condition `v >
      // 0`, the result is `g -> fresh` with `fresh > 0`.
      int32_t old = BareVarId(cell->data_at.value);
      LogicVar *old_var = old != 0 ? EnvFindLogicVarById(old, env) : nullptr;
      if (old_var != nullptr && old_var->category == LOGIC_GEN_EXISTS &&
          BinderGroupFindById(&a->exist_list, old) != nullptr) {
        l->assertion = AsrtSubstFreeVar(a, old, fresh);
        continue;
      }
      // Any other value is kept as an equation. With branches storing 1 and 2, each cell ends up
      // holding `fresh`, and the branches gain `fresh == 1` and `fresh == 2`. The old value moves
      // into the proposition, so the cell must get a new copy and must not free it.
      a->prop_list = PropListPrepend(
          PropNewCompare(PROP_EQ, ExprValDeepCopy(fresh), cell->data_at.value), a->prop_list);
      cell->data_at.value = ExprValDeepCopy(fresh);
    }
    ExprValFree(fresh);
    ExprValFree(addr);
  }
}


// A specification lives to the end of the run, and closing leaves the binder
// vectors of its branches with room they no longer use (the context binders
// of a function specification end empty): that room is given back.
void ShrinkSpecBinders(FuncSpec *spec) {
  for (AssertionList *l = spec->require; l != nullptr; l = l->next) {
    AssertionShrinkBinders(l->assertion);
  }
  for (AssertionList *l = spec->post.ensure; l != nullptr; l = l->next) {
    AssertionShrinkBinders(l->assertion);
  }
}

CType *ResolvedResult(CType *type) {
  // An alias that resolves to null falls back to the type itself, so a caller with a non-null type
  // can read the tag of the result without another check.
  CType *t = CTypeResolveAlias(type);
  return t != nullptr ? t : type;
}

}  // namespace

FuncSpec *NewFuncSpec(const char *name) {
  auto *spec = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
  // Zeroing makes `require` and `post.ensure` empty lists, which lets AddSpecContextBinders run on
  // a specification whose postcondition is not lowered yet.
  memset(static_cast<void *>(spec), 0, sizeof(FuncSpec));
  ClosedBinderListInit(&spec->type_binders);
  ClosedBinderListInit(&spec->with_binders);
  ClosedBinderListInit(&spec->param_binders);
  SpecReturnInitNone(&spec->post.ret);
  spec->name = xstrdup(name);
  return spec;
}

// ---- Atom lists ------------------------------------------------------------------

PropList *AtomListReverseOnto(PropList *list, PropList *onto) {
  // Nodes are relinked in place, so the loop must work on the list PropListOwn returns, not on the
  // argument. Reversing [a, b, c] onto [x] gives [c, b, a, x]; `onto` itself is only linked to,
  // and the caller must go on with the returned head.
  list = PropListOwn(list);
  while (list != nullptr) {
    PropList *next = list->next;
    list->next = onto;
    onto = list;
    list = next;
  }
  return onto;
}

SepList *AtomListReverseOnto(SepList *list, SepList *onto) {
  while (list != nullptr) {
    SepList *next = list->next;
    list->next = onto;
    onto = list;
    list = next;
  }
  return onto;
}

PropList *AtomListReverse(PropList *list) { return AtomListReverseOnto(list, nullptr); }
SepList *AtomListReverse(SepList *list) { return AtomListReverseOnto(list, nullptr); }

void AssertionReverseAtomLists(Assertion *assertion) {
  assertion->prop_list = AtomListReverse(assertion->prop_list);
  assertion->sep_list = AtomListReverse(assertion->sep_list);
}

PropList *PropListDropTrivialEqualities(PropList *list) {
  list = PropListOwn(list);
  // `slot` is the link that leads to the current node, so removing the head needs no special case.
  // After a removal it stays put, because it already leads to the next node. Equality here is
  // structural: `x == x` goes, while `x + 0 == x` stays.
  PropList **slot = &list;
  while (*slot != nullptr) {
    PropList *node = *slot;
    if (IsEquality(node->prop) && ExprValEqual(node->prop->compare.left, node->prop->compare.right)) {
      *slot = node->next;
      PropFree(node->prop);
      free(node);
      continue;
    }
    slot = &node->next;
  }
  return list;
}

void LowerSubstCreatedExists(LoweringContext *ctx) {
  Assertion *target = ctx->target;
  // Step 1: which created existential an equality names a bare variable for.
  for (PropList *p = target->prop_list; p != nullptr; p = p->next) {
    if (!IsEquality(p->prop)) continue;
    const ExprVal *left = p->prop->compare.left;
    const ExprVal *right = p->prop->compare.right;
    int32_t l = BareVarId(left);
    int32_t r = BareVarId(right);
    // Both sides must be bare variables. An equation such as `v == x + 1` is left as a
    // proposition, and no replacement is recorded for it here.
    if (l == 0 || r == 0) continue;
    int left_created = 0;
    int right_created = 0;
    LoweringCreatedReplacement(ctx, l, &left_created);
    LoweringCreatedReplacement(ctx, r, &right_created);
    // A replacement is recorded only when exactly one side is a created existential. If both are,
    // neither is chosen, so the two can't be set to replace each other.
    if (left_created && !right_created) {
      LoweringSetCreatedReplacement(ctx, l, ExprValDeepCopy(right));
    } else if (right_created && !left_created) {
      LoweringSetCreatedReplacement(ctx, r, ExprValDeepCopy(left));
    }
  }
  // Step 2: substitute. Every created existential is declared in the
  // target's exist_list, so a snapshot of it reaches them all.
  IdList *ids = BinderGroupIdList(&target->exist_list);
  // The loop runs over a copied id list because the substitution rewrites the assertion that holds
  // the binders.
  for (const IdList *i = ids; i != nullptr; i = i->next) {
    int32_t id = static_cast<int32_t>(i->id);
    int found = 0;
    ExprVal *replacement = LoweringCreatedReplacement(ctx, id, &found);
    if (!found || replacement == nullptr) continue;
    // The substitution may return another assertion, so the context and the local pointer are
    // updated together before the next round uses them. The variable leaves the environment only
    // after its uses have been replaced.
    ctx->target = target = AsrtSubstFreeVar(target, id, replacement);
    EnvRemoveLogicVarById(id, &ctx->env->tables);
  }
  IdListFree(ids);
}

void MoveNonExistBinders(BinderGroup *target, BinderGroup *group, SymbolEnv *env) {
  for (int32_t id : NonExistIds(group, env)) {
    // `decl` points into `group`, so it has to be copied before the removal. A binder that
    // `target` already has isn't added twice, but it is still removed from `group`.
    BinderDecl *decl = BinderGroupFindById(group, id);
    if (BinderGroupFindById(target, id) == nullptr) BinderGroupAddCopy(target, decl);
    BinderGroupRemoveById(group, id);
  }
}

void AddSpecContextBinders(FuncSpec *spec, const BinderGroup *types, const BinderGroup *with,
                           const BinderGroup *params) {
  // The three groups are joined once, in the order types, With, parameters, and that result is
  // merged into each branch. An Ensure list that is still null is simply passed over.
  BinderGroup all;
  BinderGroupInit(&all);
  BinderGroupMerge(&all, types);
  BinderGroupMerge(&all, with);
  BinderGroupMerge(&all, params);
  for (AssertionList *l = spec->require; l != nullptr; l = l->next) {
    if (l->assertion != nullptr) BinderGroupMerge(&l->assertion->context_binders, &all);
  }
  for (AssertionList *l = spec->post.ensure; l != nullptr; l = l->next) {
    if (l->assertion != nullptr) BinderGroupMerge(&l->assertion->context_binders, &all);
  }
  BinderGroupFree(&all);
}

void ContractBindersFromIds(BinderGroup *group, IdList *ids, SymbolEnv *env) {
  // The group is initialised without being freed, so a caller reusing a filled one must free it
  // first, as LowerFuncSpecOwned does. `ids` is consumed. An id without a known type is an
  // internal error, since no binder can be made without one.
  BinderGroupInit(group);
  for (const IdList *i = ids; i != nullptr; i = i->next) {
    int32_t id = static_cast<int32_t>(i->id);
    LogicVar *var = EnvFindLogicVarById(id, env);
    CoreType *type = var != nullptr ? LogicVarCoreType(var) : nullptr;
    if (type == nullptr) FatalInternalError("missing declaration for contract binder %d", id);
    BinderGroupAddTerm(group, id, var->name, CoreTypeRetain(type));
  }
  IdListFree(ids);
}

// ---- Branches ------------------------------------------------------------------------

void LowerBranch(ParsedAssertion *tree, Assertion *source, Assertion *target, ReturnBinding *ret,
                 int32_t postcondition, AssertionList *states, SpecBindings *bindings,
                 int32_t mode, SymbolEnv *env) {
  // The target takes over the context and given variables of every current state before any atom
  // is lowered. Null states are skipped.
  for (AssertionList *s = states; s != nullptr; s = s->next) {
    if (s->assertion == nullptr) continue;
    BinderGroupMerge(&target->context_binders, &s->assertion->context_binders);
    BinderGroupMerge(&target->given_vars, &s->assertion->given_vars);
  }
  LoweringContext ctx;
  LoweringContextInit(&ctx, ret, source, target, states, env, bindings, mode, postcondition);
  LowerAtom(tree, &ctx);
  // The return variable is declared as an existential of the branch while it is being finished.
  // LowerFuncSpecOwned removes that declaration again, because the closed specification binds the
  // return value itself.
  if (ret != nullptr) AssertionDeclareExistVar(target, BareVarId(ret->value), env);
  CheckMemoryUnrelatedSeps(target, env);
  AssertionReverseAtomLists(target);
  // The order of the next steps matters. With a created existential `v` and `v == x`, the
  // substitution turns the equation into `x == x`, the following line drops it, and pruning then
  // sees which existentials are still used.
  LowerSubstCreatedExists(&ctx);
  target->prop_list = PropListDropTrivialEqualities(target->prop_list);
  // The walk that finds the used variables allocates; with no existential
  // there is nothing for it to prune.
  if (BinderGroupSize(&target->exist_list) != 0) AssertionPruneUnusedExists(target, env);
  LoweringContextDispose(&ctx);
}

AssertionList *LowerBranchesWithParams(ParsedAssertion *tree, SpecBindings *bindings,
                                       ReturnBinding *ret, int32_t postcondition,
                                       AssertionList *states, int32_t mode, SymbolEnv *env) {
  // Each branch starts from a new assertion that serves as both source and target.
  return WalkBranchTree(tree, [&](ParsedAssertion *branch) {
    Assertion *a = AssertionNew();
    if (bindings != nullptr) BindParams(a, bindings);
    // One ReturnBinding serves all the branches, so its flag is cleared for each; otherwise use of
    // the return value in one branch would carry over to the next.
    if (ret != nullptr) ret->used = 0;
    LowerBranch(branch, a, a, ret, postcondition, states, bindings, mode, env);
    return a;
  });
}

AssertionList *LowerBranchesFrom(ParsedAssertion *tree, Assertion *source, AssertionList *states,
                                 SpecBindings *bindings, int32_t mode, SymbolEnv *env) {
  return WalkBranchTree(tree, [&](ParsedAssertion *branch) {
    Assertion *a = AssertionNew();
    // Unlike LowerBranchesWithParams, the source is an existing assertion shared by all branches,
    // while each result goes into a new target. No parameters are entered in its local table, and
    // no return value is passed.
    LowerBranch(branch, source, a, nullptr, 0, states, bindings, mode, env);
    return a;
  });
}

// ---- Statement-level annotations ---------------------------------------------------------

AssertionList *LowerAssertionAnnotation(const ParsedAssertion *annotation, AssertionList *states,
                                        SymbolEnv *env) {
  InstallLocalListCallbacks();
  // BranchTree consumes its argument and the annotation still belongs to the caller, so a copy is
  // split.
  ParsedAssertion *tree = BranchTree(ParsedAssertionCopy(annotation));
  AssertionList *list = LowerBranchesWithParams(tree, nullptr, nullptr, 0, states, 0, env);
  FreeBranchTree(tree);
  return list;
}

AssertionList *LowerAssertionAnnotationNoStates(const ParsedAssertion *annotation,
                                                SymbolEnv *env) {
  return LowerAssertionAnnotation(annotation, nullptr, env);
}

AssertionList *LowerPropAgainstState(const ParsedAssertion *annotation, Assertion *state,
                                     SymbolEnv *env) {
  InstallLocalListCallbacks();
  // A one-element list on the stack lets the single state be passed where a list is expected. It
  // only borrows `state` and must not be freed as a list.
  AssertionList one{state, nullptr};
  ParsedAssertion *tree = BranchTree(ParsedAssertionCopy(annotation));
  AssertionList *list = LowerBranchesFrom(tree, state, &one, nullptr, 0, env);
  FreeBranchTree(tree);
  return list;
}

// ---- Which-implies ---------------------------------------------------------------------

void CheckWhichImpliesPrecondition(const ParsedAssertion *annotation) {
  ParsedAssertion *tree = BranchTree(ParsedAssertionCopy(annotation));
  // The test is made on the split tree, not on the tree as written. The answer is saved so that
  // the copy can be freed before the error, which does not return.
  bool multi = IsOrNode(tree);
  FreeBranchTree(tree);
  if (multi) MultiBranchPrecondition();
}

FuncSpec *LowerWhichImplies(IdList *contract_ids, ParsedAssertion *pre, ParsedAssertion *post,
                            AssertionList *states, SymbolEnv *env) {
  InstallLocalListCallbacks();
  ParsedAssertion *pre_tree = BranchTree(pre);
  if (IsOrNode(pre_tree)) MultiBranchPrecondition();
  Assertion *p = AssertionNew();
  // The precondition is lowered completely before the postcondition because `p` is the source for
  // each postcondition branch below. Its binders are moved out only after that.
  LowerBranch(pre_tree, p, p, nullptr, 0, states, nullptr, 0, env);
  FreeBranchTree(pre_tree);
  ParsedAssertion *post_tree = BranchTree(post);
  AssertionList *ensure = LowerBranchesFrom(post_tree, p, states, nullptr, 0, env);
  FreeBranchTree(post_tree);

  FuncSpec *spec = NewFuncSpec("default");
  spec->require = AssertionListPrepend(p, nullptr);
  spec->post.ensure = ensure;
  BinderGroup types;
  BinderGroup with;
  BinderGroup params;
  BinderGroupInit(&types);
  BinderGroupInit(&params);
  // `with` has no BinderGroupInit of its own because this call does it; `types` and `params` stay
  // empty for a which-implies step.
  ContractBindersFromIds(&with, contract_ids, env);
  MoveNonExistBinders(&with, &p->exist_list, env);
  // The count is taken after the move, so it includes the variables introduced by the
  // precondition. LowerFuncSpecOwned counts earlier and leaves them out.
  spec->with_count = BinderGroupSize(&with);
  ClosedBinderListFromGroup(&spec->with_binders, &with);
  AddSpecContextBinders(spec, &types, &with, &params);
  AssertionListFoldGivenIntoContext(spec->require);
  AssertionListFoldGivenIntoContext(spec->post.ensure);
  // The groups are still read here, although `with_binders` was already built from one of them, so
  // they are freed only afterwards. The final 0 means that there is no return variable.
  spec = FuncSpecCloseBinders(spec, &types, &with, &params, 0);
  ShrinkSpecBinders(spec);
  BinderGroupFree(&types);
  BinderGroupFree(&with);
  BinderGroupFree(&params);
  return spec;
}

// ---- Function specifications -----------------------------------------------------------

FuncSpec *LowerFuncSpec(IdList *type_ids, IdList *contract_ids, const ParsedAssertion *require,
                        const ParsedAssertion *ensure, SpecBindings *bindings, const char *name,
                        CType *result, SymbolEnv *env) {
  // Only the two trees are copied. The id lists and the bindings are passed on and consumed, so
  // the caller must not use them again.
  return LowerFuncSpecOwned(type_ids, contract_ids, ParsedAssertionCopy(require),
                            ParsedAssertionCopy(ensure), bindings, name, result, env);
}

FuncSpec *LowerFuncSpecOwned(IdList *type_ids, IdList *contract_ids, ParsedAssertion *require,
                             ParsedAssertion *ensure, SpecBindings *bindings, const char *name,
                             CType *result, SymbolEnv *env) {
  // Held until lowered, so that a check that unwinds releases them.
  HeldTree held_require(require);
  HeldTree held_ensure(ensure);
  if (name == nullptr) FatalInternalError("function specification has no name");
  if (result == nullptr) FatalInternalError("function specification has no return type");
  if (bindings == nullptr) {
    FatalInternalError("function specification lowering requires parameter bindings");
  }
  InstallLocalListCallbacks();
  FuncSpec *spec = NewFuncSpec(name);
  // The bindings hold the specification while it is being built. SpecBindingsTakeSpec takes it
  // back out before the bindings are freed at the end.
  bindings->spec = spec;

  for (const IdList *i = type_ids; i != nullptr; i = i->next) {
    atype *decl = EnvFindAtypeById(static_cast<int32_t>(i->id), env);
    if (decl == nullptr) {
      FatalInternalError("missing declaration for type binder %d", static_cast<int32_t>(i->id));
    }
    BinderGroupAddType(&bindings->type_group, decl->id, decl->name, KindFreeze(decl->kind));
  }
  IdListFree(type_ids);
  // ContractBindersFromIds initialises the group from scratch, so whatever it held must be
  // released first.
  BinderGroupFree(&bindings->with_group);
  ContractBindersFromIds(&bindings->with_group, contract_ids, env);
  // Counted before the next steps extend the group, so `with_count` covers the declared contract
  // ids but not the variables added for globals or moved out of the precondition.
  spec->with_count = BinderGroupSize(&bindings->with_group);

  HeldTree require_tree(BranchTree(held_require.release()));
  spec->require =
      LowerBranchesWithParams(require_tree.get(), bindings, nullptr, 0, nullptr, 1, env);
  require_tree.reset();

  // This needs all Require branches, because it compares their values. It has to come before the
  // context binders are added and before the postcondition is lowered, so that both see the new
  // With variables.
  BindPreconditionGlobals(spec->require, bindings, env);

  for (AssertionList *l = spec->require; l != nullptr; l = l->next) {
    // Only the first branch passes its non-existential binders on to `with_group`; the others go
    // through BinderGroupDropFreeVars and add nothing to it.
    if (l == spec->require) {
      MoveNonExistBinders(&bindings->with_group, &l->assertion->exist_list, env);
    } else {
      BinderGroupDropFreeVars(&l->assertion->exist_list, env);
    }
  }
  SetSpecName(spec->require, name);

  // The Ensure list is still null, so this reaches just the Require branches, which serve as the
  // entry state while the postcondition is lowered. The second call further down covers the Ensure
  // branches.
  AddSpecContextBinders(spec, &bindings->type_group, &bindings->with_group,
                        &bindings->param_group);
  // The conversion's failures are reported here, where they always were,
  // even when no reference ever makes the copies.
  AssertionListCheckAddressable(spec->require, env);
  // From here until it is reset to null, SpecBindingsPrepareEntryState can build the "pre" state
  // on demand. The Require branches must keep their local tables for that time, which is why those
  // are emptied only after the reset.
  bindings->require = spec->require;

  ReturnBinding ret{nullptr, 0};
  int32_t ret_id = 0;
  CType *rt = ResolvedResult(result);
  // The test uses the resolved type, so an alias of void counts as void. Then `ret_id` stays 0, no
  // return variable is created, and the postcondition is lowered without a ReturnBinding.
  bool is_void = rt->tag == CTYPE_BASIC && rt->basic.kind == CTYPE_VOID;
  if (!is_void) {
    LogicVar *var = EnvNewLogicVar(LOGIC_GEN_EXISTS, "retval", env);
    LogicVarTypeSetInferred(var, nullptr, LowerCellValueType(result, env));
    ret_id = var->id;
    ret.value = ExprValNewVar(ret_id);
    ClosedBinder binder;
    ClosedBinderInitTerm(&binder, "retval", CoreTypeRetain(LogicVarCoreType(var)));
    SpecReturnInitValue(&spec->post.ret, binder);
  }

  HeldTree ensure_tree(BranchTree(held_ensure.release()));
  spec->post.ensure = LowerBranchesWithParams(ensure_tree.get(), bindings,
                                              is_void ? nullptr : &ret, 1, nullptr, 1, env);
  ensure_tree.reset();
  bindings->require = nullptr;

  FreshLocalLists(spec->require);
  FreshLocalLists(spec->post.ensure);
  AddSpecContextBinders(spec, &bindings->type_group, &bindings->with_group,
                        &bindings->param_group);
  ClosedBinderListFromGroup(&spec->type_binders, &bindings->type_group);
  ClosedBinderListFromGroup(&spec->with_binders, &bindings->with_group);
  ClosedBinderListFromGroup(&spec->param_binders, &bindings->param_group);
  // LowerBranch declared the return variable in each Ensure branch. It has to leave those lists
  // before closing, since `post.ret` is its binder; otherwise it would be bound twice.
  if (ret_id != 0) {
    for (AssertionList *l = spec->post.ensure; l != nullptr; l = l->next) {
      BinderGroupRemoveById(&l->assertion->exist_list, ret_id);
    }
  }
  spec = FuncSpecCloseBinders(SpecBindingsTakeSpec(bindings), &bindings->type_group,
                              &bindings->with_group, &bindings->param_group, ret_id);
  ShrinkSpecBinders(spec);
  ExprValFree(ret.value);
  SpecBindingsFree(bindings);
  return spec;
}

void SpecBindingsPrepareEntryState(SpecBindings *bindings, SymbolEnv *env) {
  // Does nothing if the states already exist, so repeated references prepare them once. It also
  // does nothing while `require` is null, that is, outside the lowering of a postcondition.
  if (bindings->require_states != nullptr || bindings->require == nullptr) return;
  bindings->require_states = AssertionListToAddressable(bindings->require, env);
  // The record takes its own copies, so it must come before the local tables are replaced: the
  // copies keep the parameter bindings, while `require_states` goes on with empty tables.
  NamedAssertionRecord(&bindings->named_assertions, "pre", bindings->require_states, env);
  FreshLocalLists(bindings->require_states);
}

// ---- Expressions ------------------------------------------------------------------------

ExprVal *LowerCallAnnotationExpr(const ParsedAssertion *term, Assertion *target, Assertion *state,
                                 SymbolEnv *env) {
  if (term == nullptr || target == nullptr || state == nullptr) {
    FatalInternalError("call annotation lowering requires a current symbolic state");
  }
  InstallLocalListCallbacks();
  AssertionList one{state, nullptr};
  ParsedAssertion *copy = ParsedAssertionCopy(term);
  LoweringContext ctx;
  // `target` is both source and target, and `state` is the only current state. No branch finishing
  // follows, so nothing here replaces or prunes existentials that lowering the term may add to
  // `target`.
  LoweringContextInit(&ctx, nullptr, target, target, &one, env, nullptr, 0, 0);
  ExprVal *value = LowerValue(copy, &ctx);
  LoweringContextDispose(&ctx);
  ParsedAssertionFree(copy);
  return value;
}

ExprVal *LowerSpecExpression(ParsedAssertion *term, SpecBindings *bindings, SymbolEnv *env) {
  InstallLocalListCallbacks();
  Assertion *a = AssertionNew();
  LoweringContext ctx;
  LoweringContextInit(&ctx, nullptr, a, a, nullptr, env, bindings, 1, 0);
  ExprVal *value = LowerValue(term, &ctx);
  LoweringContextDispose(&ctx);
  // The term is lowered into a scratch assertion. If that left an existential, a proposition or a
  // separation atom behind, the value would depend on facts that are about to be thrown away, so
  // the term is rejected.
  if (BinderGroupSize(&a->exist_list) != 0 || a->prop_list != nullptr || a->sep_list != nullptr) {
    FatalSyntaxError("Expected expression");
  }
  AssertionFree(a);
  return value;
}

// ---- Fresh names ---------------------------------------------------------------------------

char *FreshBindingNameNumbered(const char *format, int32_t *counter, SymbolEnv *env) {
  for (;;) {
    char *name = xformat(format, *counter);
    if (EnvLookupValueBinding(name, env) == nullptr) return name;
    free(name);
    (*counter)++;
  }
}

char *FreshBindingName(const char *name, SymbolEnv *env) {
  // A name that is still free is returned unchanged, as a new string. Otherwise suffixes are tried
  // from 0: with `x` and `x_0` bound, the result is `x_1`. The name is not bound here, so a second
  // call before the caller binds it returns the same one.
  if (EnvLookupValueBinding(name, env) == nullptr) return xstrdup(name);
  for (int32_t i = 0;; i++) {
    char *candidate = xformat("%s_%d", name, i);
    if (EnvLookupValueBinding(candidate, env) == nullptr) return candidate;
    free(candidate);
  }
}
