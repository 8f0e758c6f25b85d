// Assertion records: creation, copy, release, merge, search, substitution
// and AssertionList.
#include "assertions/assertion.h"

#include <cstdlib>
#include <cstring>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

const char *const kPath = "assertions/assertion";

// Process-wide and empty until the executor installs its table. AssertionFree, both copy
// functions, a merge of two distinct assertions and both substitutions each need a slot, so
// installation has to come before the first of these.
LocalListCallbacks slots{};

[[noreturn]] void Uninstalled() { FatalInternalError("local storage interface is not initialized"); }

// Hands back the callback only if it is installed; otherwise Uninstalled ends the run, so callers
// can use the result without a test of their own.
template <typename F>
F Slot(F slot) {
  if (slot == nullptr) Uninstalled();
  return slot;
}

// Moves a pointer out of a field and leaves null behind, so that releasing the old owner later
// cannot free what has been handed on.
template <typename T>
T *TakeSlot(T **slot) {
  T *taken = *slot;
  *slot = nullptr;
  return taken;
}

// Moves a group out of its slot, leaving an empty group behind.
BinderGroup TakeGroup(BinderGroup *group) {
  // A plain member copy passes the group's storage on; the init that follows is what keeps two
  // groups from owning the same storage.
  BinderGroup taken = *group;
  BinderGroupInit(group);
  return taken;
}

bool DeclaresId(Assertion *assertion, int32_t id) {
  return AssertionFindBinder(assertion, id) != nullptr;
}

// Scans the atoms in list order and changes only the first one whose address is equal, whichever
// of the two cell kinds it is. With cells p -> 1 and q -> 2, a call for q and 5 frees the 2 and
// leaves p -> 1, q -> 5. On result 1 nothing was changed or freed.
int32_t ReplaceValue(Assertion *assertion, ExprVal *addr, ExprVal *value, bool free_addr) {
  if (assertion == nullptr) return 1;
  for (SepList *node = assertion->sep_list; node != nullptr; node = node->next) {
    Sep *sep = node->sep;
    if (sep == nullptr) continue;
    if (sep->tag == SEP_DATA_AT && ExprValEqual(sep->data_at.addr, addr)) {
      // The old value is freed before the new one is stored, so value must not be the term that
      // the cell already holds.
      ExprValFree(sep->data_at.value);
      sep->data_at.value = value;
      // The cell keeps its own address term here, which leaves addr as a spare equal term that
      // either this call or the caller has to free.
      if (free_addr) ExprValFree(addr);
      return 0;
    }
    if (sep->tag == SEP_UNDEF_DATA_AT && ExprValEqual(sep->undef_data_at.addr, addr)) {
      // The cell becomes a data_at cell of the same storage type at addr.
      StoreCType *type = TakeSlot(&sep->undef_data_at.type);
      // Type and old address are taken out before the tag changes and the data_at fields are
      // written, so the conversion does not depend on how the two forms are laid out in the atom.
      // The given addr must be a separate term from the cell's own, which is freed here.
      ExprValFree(TakeSlot(&sep->undef_data_at.addr));
      sep->tag = SEP_DATA_AT;
      // Unlike the data_at case, the cell now owns addr whatever free_addr says, so it is not
      // freed here.
      sep->data_at.addr = addr;
      sep->data_at.type = type;
      sep->data_at.value = value;
      return 0;
    }
  }
  return 1;
}

// Carries the declared types of a group over to the environment's variables of the same id.
// Declarations that are not terms, types that are not locally closed and ids the environment does
// not know are passed over.
void MarkTypesMono(BinderGroup *group, SymbolEnv *env) {
  size_t n = BinderGroupSize(group);
  for (size_t i = 0; i < n; i++) {
    BinderDecl *decl = BinderGroupAt(group, i);
    if (decl->sort != BINDER_TERM || !CoreTypeIsLocallyClosed(decl->type)) continue;
    LogicVar *var = EnvFindLogicVarById(decl->id, env);
    // The variable gets a retained reference of its own, so the declaration's reference stays with
    // the declaration.
    if (var != nullptr) LogicVarTypeSetMono(var, CoreTypeRetain(decl->type));
  }
}

// Visits the direct terms of one atom, address first, then value, then length for an array. An
// undef_data_at cell has only its address to offer, and a predicate's arguments come in list
// order.
void SepForEachExprVal(Sep *sep, void (*visitor)(ExprVal *, void *), void *data) {
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      visitor(sep->data_at.addr, data);
      visitor(sep->data_at.value, data);
      return;
    case SEP_UNDEF_DATA_AT:
      visitor(sep->undef_data_at.addr, data);
      return;
    case SEP_ARR:
      visitor(sep->arr.addr, data);
      visitor(sep->arr.value, data);
      visitor(sep->arr.length, data);
      return;
    case SEP_PRED:
      if (sep->pred.args == nullptr) return;
      for (ExprValListNode *n = sep->pred.args->head; n != nullptr; n = n->next) {
        visitor(n->value, data);
      }
      return;
  }
}

}  // namespace

void AssertionSetLocalListCallbacks(const LocalListCallbacks *callbacks) {
  if (callbacks == nullptr) {
    slots = LocalListCallbacks{};
    return;
  }
  // The struct is copied, so the caller's table need not outlive the call. It replaces all slots
  // at once; a member left null there counts as not installed.
  slots = *callbacks;
}

void AssertionLocalListCallbacksReset() { slots = LocalListCallbacks{}; }

LocalList *AssertionLocalListSubst(LocalList *table, const ExprVal *pattern,
                                   const ExprVal *replacement) {
  // This test comes before the slot is looked up, so a null table is accepted even while no
  // callbacks are installed.
  if (table == nullptr) return nullptr;
  return Slot(slots.subst_expr)(table, pattern, replacement);
}

// ---------------------------------------------------------------------------
// Assertion

Assertion *AssertionNew() {
  Assertion *a = static_cast<Assertion *>(xmalloc(sizeof(Assertion)));
  // Zeroing gives null lists and names and a matched flag of 0; only the members that need a
  // constructed empty value are set afterwards. The local table is made directly, so this function
  // works before the callbacks are installed.
  memset(static_cast<void *>(a), 0, sizeof(Assertion));
  a->local_list = LocalListNew();
  BinderGroupInit(&a->context_binders);
  ClosedBinderListInit(&a->closed_exists);
  BinderGroupInit(&a->exist_list);
  BinderGroupInit(&a->given_vars);
  a->fp_spec_list = FPSpecListNew();
  return a;
}

void AssertionFree(Assertion *a) {
  if (a == nullptr) return;
  // The slot is fetched before anything is released, so an empty slot stops the run while the
  // assertion is still whole. It is needed for every non-null assertion, even one whose table is
  // null.
  auto free_locals = Slot(slots.free);
  PropListFree(a->prop_list);
  free_locals(a->local_list);
  CompoundLiteralListFree(a->compound_literals);
  SepListFree(a->sep_list);
  BinderGroupFree(&a->context_binders);
  ClosedBinderListFree(&a->closed_exists);
  BinderGroupFree(&a->exist_list);
  BinderGroupFree(&a->given_vars);
  FPSpecListFree(a->fp_spec_list);
  free(a->branch_name);
  free(a->next_branch_name);
  free(a->spec_name);
  free(a);
}

void AssertionShrinkBinders(Assertion *a) {
  if (a == nullptr) return;
  BinderGroupShrink(&a->context_binders);
  ClosedBinderListShrink(&a->closed_exists);
  BinderGroupShrink(&a->exist_list);
  BinderGroupShrink(&a->given_vars);
}

namespace {

// Shared body of the two copy functions, which differ only in the fact list they pass in; the copy
// takes that list over. Everything else is duplicated. A member added to Assertion needs its own
// line here, since otherwise it stays zero in the copy.
Assertion *Copy(const Assertion *a, PropList *facts) {
  auto copy_locals = Slot(slots.copy);
  Assertion *copy = static_cast<Assertion *>(xmalloc(sizeof(Assertion)));
  memset(static_cast<void *>(copy), 0, sizeof(Assertion));
  copy->prop_list = facts;
  copy->local_list = copy_locals(a->local_list);
  copy->compound_literals = CompoundLiteralListDeepCopy(a->compound_literals);
  copy->sep_list = SepListDeepCopy(a->sep_list);
  BinderGroupCopy(&copy->context_binders, &a->context_binders);
  ClosedBinderListCopy(&copy->closed_exists, &a->closed_exists);
  BinderGroupCopy(&copy->exist_list, &a->exist_list);
  BinderGroupCopy(&copy->given_vars, &a->given_vars);
  copy->fp_spec_list = FPSpecListDeepCopy(a->fp_spec_list);
  copy->branch_name = xstrdup(a->branch_name);
  copy->next_branch_name = xstrdup(a->next_branch_name);
  copy->matched = a->matched;
  copy->spec_name = xstrdup(a->spec_name);
  return copy;
}

}  // namespace

Assertion *AssertionDeepCopy(const Assertion *a) {
  return a == nullptr ? nullptr : Copy(a, PropListDeepCopy(a->prop_list));
}

Assertion *AssertionCopySharingFacts(Assertion *a) {
  // Only the facts are shared between the two assertions; table, atoms, binders and specifications
  // are separate, so those can be changed on one side of a split without touching the other.
  return a == nullptr ? nullptr : Copy(a, PropListShare(a->prop_list));
}

void AssertionOwnFacts(Assertion *a) {
  // The result has to be stored back, because owning the facts may give a different list from the
  // one held before.
  if (a != nullptr) a->prop_list = PropListOwn(a->prop_list);
}

// The search order decides which declaration counts when an id stands in several groups: with id 7
// in both exist_list and context_binders, the existential one is returned. The assertion must not
// be null, and the result points into the group that holds it.
BinderDecl *AssertionFindBinder(Assertion *a, int32_t id) {
  BinderDecl *decl = BinderGroupFindById(&a->exist_list, id);
  if (decl == nullptr) decl = BinderGroupFindById(&a->given_vars, id);
  if (decl == nullptr) decl = BinderGroupFindById(&a->context_binders, id);
  return decl;
}

// Works in three steps: an existing declaration in target is returned unchanged, then one from
// another group is copied, and only then is the environment asked. With id 7 in given_vars and
// exist_list as target, 7 is afterwards declared in both groups, as the source entry is not
// removed. Declaring twice adds nothing.
BinderDecl *AssertionDeclareBinder(Assertion *a, BinderGroup *target, int32_t id,
                                   SymbolEnv *env) {
  BinderDecl *held = BinderGroupFindById(target, id);
  if (held != nullptr) return held;
  // Target has already been searched, so a hit here lies in a different group and the copy below
  // never reads from the group it is growing. This relies on target being one of this assertion's
  // own groups.
  BinderDecl *known = AssertionFindBinder(a, id);
  if (known != nullptr) {
    BinderGroupAddCopy(target, known);
  } else {
    LogicVar *var = EnvFindLogicVarById(id, env);
    CoreType *type = var != nullptr ? LogicVarCoreType(var) : nullptr;
    // A binder without a type cannot be declared, so an id that neither the assertion nor the
    // environment can type ends the run.
    if (type == nullptr) FatalInternalError("missing assertion binder declaration %d", id);
    BinderGroupAddTerm(target, id, var->name, CoreTypeRetain(type));
  }
  // Looked up again after the add, so the caller gets target's own entry and not the one it was
  // copied from.
  return BinderGroupFindById(target, id);
}

BinderDecl *AssertionDeclareExistVar(Assertion *a, int32_t id, SymbolEnv *env) {
  return AssertionDeclareBinder(a, &a->exist_list, id, env);
}

BinderDecl *AssertionDeclareGivenVar(Assertion *a, int32_t id, SymbolEnv *env) {
  return AssertionDeclareBinder(a, &a->given_vars, id, env);
}

void AssertionAddProp(Assertion *a, Prop *prop) {
  // The assertion takes prop over. The joined list is stored back because an empty list has no
  // node to append to.
  a->prop_list = PropListConcat(a->prop_list, PropListPrepend(prop, nullptr));
}

void AssertionAddSep(Assertion *a, Sep *sep) {
  a->sep_list = SepListConcat(a->sep_list, SepListPrepend(sep, nullptr));
}

void AssertionAddCompoundLiteral(Assertion *a, const ExprVal *addr, const Nimbratype *type,
                                 int32_t scope_id) {
  if (a == nullptr || addr == nullptr || type == nullptr) return;
  CompoundLiteralStorage *node =
      static_cast<CompoundLiteralStorage *>(xmalloc(sizeof(CompoundLiteralStorage)));
  node->addr = ExprValDeepCopy(addr);
  node->type = NimbratypeDeepCopy(type);
  node->scope_id = scope_id;
  // Linked in at the head, which keeps the list ordered from newest to oldest.
  node->next = a->compound_literals;
  a->compound_literals = node;
}

// Only data_at cells match. An undef_data_at cell at the same address also gives null, so null
// does not prove that the address has no cell.
Sep *AssertionFindDataAt(Assertion *a, const ExprVal *addr) {
  if (a == nullptr) return nullptr;
  for (SepList *node = a->sep_list; node != nullptr; node = node->next) {
    Sep *sep = node->sep;
    if (sep != nullptr && sep->tag == SEP_DATA_AT && ExprValEqual(sep->data_at.addr, addr)) {
      return sep;
    }
  }
  return nullptr;
}

ExprVal *AssertionFindDataAtValue(Assertion *a, const ExprVal *addr) {
  Sep *sep = AssertionFindDataAt(a, addr);
  return sep != nullptr ? sep->data_at.value : nullptr;
}

int32_t ReplaceDataAtValue(Assertion *a, ExprVal *addr, ExprVal *value) {
  return ReplaceValue(a, addr, value, false);
}

int32_t ReplaceDataAtValueFreeAddr(Assertion *a, ExprVal *addr, ExprVal *value) {
  // After a result of 0 the caller no longer owns addr in either case: a data_at update has freed
  // it, and a converted undef_data_at cell keeps it. After 1 it still belongs to the caller.
  return ReplaceValue(a, addr, value, true);
}

// Builds the joined binder groups inside b, moves them to a, then moves b's lists over and frees
// the emptied b. When one side is null the other is returned as it is. Passing the same assertion
// twice returns it unchanged, as going on would free the result.
Assertion *AssertionMerge(Assertion *a, Assertion *b) {
  if (a == nullptr) return b;
  if (b == nullptr || b == a) return a;
  auto merge_locals = Slot(slots.merge);
  // NOTE: the second's closed existentials are dropped below while its terms
  // could still refer to them by index; callers merge opened states.
  ORVO_CHECK_AT(kPath, ClosedBinderListSize(&b->closed_exists) == 0);
  size_t n = BinderGroupSize(&a->context_binders);
  for (size_t i = 0; i < n; i++) {
    const BinderDecl *decl = BinderGroupAt(&a->context_binders, i);
    // A context variable of a is added only if b does not declare it in any group, so b's
    // declaration wins. With context ids 3 and 5 in a and an existential 5 in b, only 3 is copied
    // and 5 stays existential. This must run before the given and existential groups are merged
    // into b, since the test is about b's own declarations.
    if (!DeclaresId(b, decl->id)) BinderGroupAddCopy(&b->context_binders, decl);
  }
  BinderGroupMerge(&b->given_vars, &a->given_vars);
  BinderGroupMerge(&b->exist_list, &a->exist_list);
  // The merges above leave a's groups in place, so their storage is released before the fields are
  // overwritten with the groups taken from b.
  BinderGroupFree(&a->context_binders);
  BinderGroupFree(&a->given_vars);
  BinderGroupFree(&a->exist_list);
  a->context_binders = TakeGroup(&b->context_binders);
  a->given_vars = TakeGroup(&b->given_vars);
  a->exist_list = TakeGroup(&b->exist_list);

  a->prop_list = PropListConcat(a->prop_list, TakeSlot(&b->prop_list));
  a->sep_list = SepListConcat(a->sep_list, TakeSlot(&b->sep_list));
  // The merge callback consumes the second table, so b's field is emptied at the same time.
  // AssertionFree(b) below then passes null to the free callback, which therefore has to accept
  // null.
  a->local_list = merge_locals(a->local_list, TakeSlot(&b->local_list));
  // Finds the null link at the end of a's literals and hangs b's there, so no node is copied and
  // a's entries stay in front. With an empty list the link is the member itself.
  CompoundLiteralStorage **tail = &a->compound_literals;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = TakeSlot(&b->compound_literals);
  a->fp_spec_list = FPSpecListConcat(a->fp_spec_list, TakeSlot(&b->fp_spec_list));
  // Every list and group moved above has been replaced by null or an empty group, so this releases
  // only b's names, its empty closed list and the record itself.
  AssertionFree(b);
  return a;
}

void PropForEachExprVal(Prop *prop, void (*visitor)(ExprVal *, void *), void *data) {
  // Recursion happens only for the left side of a binary proposition; operands, quantifier bodies
  // and right sides are followed by the loop. A long chain nested to the right, such as A and (B
  // and (C and D)), thus needs no deeper stack.
  while (prop != nullptr) {
    switch (static_cast<PropKind>(prop->tag)) {
      case PROP_KIND_TRUE:
      case PROP_KIND_FALSE:
        return;
      case PROP_KIND_UNARY:
        prop = prop->unary.operand;
        continue;
      case PROP_KIND_BINARY:
        PropForEachExprVal(prop->binary.left, visitor, data);
        prop = prop->binary.right;
        continue;
      case PROP_KIND_PTR:
        visitor(prop->ptr.term, data);
        return;
      case PROP_KIND_COMPARE:
        visitor(prop->compare.left, data);
        visitor(prop->compare.right, data);
        return;
      case PROP_KIND_QUANT:
        prop = prop->quant.body;
        continue;
      case PROP_KIND_PRED:
        if (prop->pred.args == nullptr) return;
        for (ExprValListNode *n = prop->pred.args->head; n != nullptr; n = n->next) {
          visitor(n->value, data);
        }
        return;
    }
    // Reached only by a tag that no case handles; without this return the loop would look at the
    // same proposition forever.
    return;
  }
}

// Goes through facts, locals, compound literals, memory atoms and function specifications in that
// order. The visitor gets the term and not the field that holds it, so it can edit a term in place
// but cannot replace it. As facts may be shared with another assertion, a visitor that edits needs
// AssertionOwnFacts called first.
void AssertionForEachExprVal(Assertion *a, void (*visitor)(ExprVal *, void *), void *data) {
  if (a == nullptr || visitor == nullptr) return;
  for (PropList *node = a->prop_list; node != nullptr; node = node->next) {
    if (node->prop != nullptr) PropForEachExprVal(node->prop, visitor, data);
  }
  if (a->local_list != nullptr) {
    // Insertion order: from the oldest entry to the newest.
    LocalListEntry *oldest = a->local_list->head;
    while (oldest != nullptr && oldest->next != nullptr) oldest = oldest->next;
    // The head is the newest entry, so the walk goes to the far end and returns along prev: a
    // table linked c, b, a is visited as a, b, c.
    for (LocalListEntry *e = oldest; e != nullptr; e = e->prev) {
      if (e->value != nullptr) visitor(e->value, data);
    }
  }
  for (CompoundLiteralStorage *c = a->compound_literals; c != nullptr; c = c->next) {
    if (c->addr != nullptr) visitor(c->addr, data);
  }
  for (SepList *node = a->sep_list; node != nullptr; node = node->next) {
    if (node->sep != nullptr) SepForEachExprVal(node->sep, visitor, data);
  }
  if (a->fp_spec_list != nullptr) {
    for (FPSpecListNode *node = a->fp_spec_list->head; node != nullptr; node = node->next) {
      FPSpecForEachTerm(node->spec, visitor, data);
    }
  }
}

void AssertionListForEachExprVal(AssertionList *list, void (*visitor)(ExprVal *, void *),
                                 void *data) {
  for (; list != nullptr; list = list->next) AssertionForEachExprVal(list->assertion, visitor, data);
}

// Replaces the term in all parts that hold terms, storing each returned list or term back because
// the old pointer may no longer be the right one. Binder declarations are not touched, so a
// variable that disappears through the substitution stays declared.
Assertion *AssertionSubstExprVal(Assertion *a, const ExprVal *pattern, const ExprVal *replacement,
                                 SymbolEnv *env) {
  if (a == nullptr) return nullptr;
  auto subst_locals = Slot(slots.subst_expr);
  a->prop_list = PropListSubst(a->prop_list, pattern, replacement);
  a->sep_list = SepListSubst(a->sep_list, pattern, replacement);
  a->local_list = subst_locals(a->local_list, pattern, replacement);
  for (CompoundLiteralStorage *c = a->compound_literals; c != nullptr; c = c->next) {
    c->addr = ExprValSubst(c->addr, pattern, replacement);
  }
  FPSpecListSubst(a->fp_spec_list, pattern, replacement, env);
  return a;
}

// Rewrites the types in the lists first, then in the binder declarations, and last brings the
// environment's variables in line with them. The types of compound literals are left alone.
Assertion *AssertionSubstPolyType(Assertion *a, const PolyType *pattern,
                                  const PolyType *replacement, SymbolEnv *env) {
  if (a == nullptr) return nullptr;
  auto subst_locals = Slot(slots.subst_type);
  a->local_list = subst_locals(a->local_list, pattern, replacement);
  a->prop_list = PropListSubstPolyType(a->prop_list, pattern, replacement);
  a->sep_list = SepListSubstPolyType(a->sep_list, pattern, replacement);
  FPSpecListSubstPolyType(a->fp_spec_list, pattern, replacement, env);
  // The declarations need both types in core form, so with either one missing the call ends after
  // the lists.
  if (pattern == nullptr || replacement == nullptr) return a;
  CoreType *from = CoreTypeFromPolyType(pattern);
  CoreType *to = CoreTypeFromPolyType(replacement);
  BinderGroupSubstType(&a->context_binders, from, to);
  BinderGroupSubstType(&a->given_vars, from, to);
  for (size_t i = 0; i < ClosedBinderListSize(&a->closed_exists); i++) {
    ClosedBinderSubstType(ClosedBinderListAt(&a->closed_exists, i), from, to);
  }
  BinderGroupSubstType(&a->exist_list, from, to);
  // The two converted types belong to this function; they are dropped once the last group has been
  // rewritten.
  CoreTypeRelease(from);
  CoreTypeRelease(to);
  if (env == nullptr) return a;  // specifications held by value have no variables to retype
  // Has to follow the substitution, because it reads the new types from the declarations. Closed
  // existentials are left out, since they are bound by index and have no id to look up.
  MarkTypesMono(&a->context_binders, env);
  MarkTypesMono(&a->given_vars, env);
  MarkTypesMono(&a->exist_list, env);
  return a;
}

AssertionList *AssertionListSubstExprVal(AssertionList *list, const ExprVal *pattern,
                                         const ExprVal *replacement, SymbolEnv *env) {
  for (AssertionList *node = list; node != nullptr; node = node->next) {
    if (node->assertion != nullptr) AssertionSubstExprVal(node->assertion, pattern, replacement, env);
  }
  return list;
}

AssertionList *AssertionListSubstPolyType(AssertionList *list, const PolyType *pattern,
                                          const PolyType *replacement, SymbolEnv *env) {
  for (AssertionList *node = list; node != nullptr; node = node->next) {
    if (node->assertion != nullptr) {
      AssertionSubstPolyType(node->assertion, pattern, replacement, env);
    }
  }
  return list;
}

void AssertionSetMatched(Assertion *a, int32_t matched) {
  if (a != nullptr) a->matched = matched;
}

void AssertionListSetMatched(AssertionList *list, int32_t matched) {
  for (; list != nullptr; list = list->next) AssertionSetMatched(list->assertion, matched);
}

int32_t AssertionListAllMatched(const AssertionList *list) {
  for (; list != nullptr; list = list->next) {
    // A node without an assertion counts as unmatched, whereas an empty list counts as matched
    // throughout.
    if (list->assertion == nullptr || list->assertion->matched == 0) return 0;
  }
  return 1;
}

void AssertionListFoldGivenIntoContext(AssertionList *list) {
  for (; list != nullptr; list = list->next) {
    Assertion *a = list->assertion;
    if (a == nullptr) continue;
    BinderGroupMerge(&a->context_binders, &a->given_vars);
    // The merge leaves the given group in place, so it is freed here and then set up again as an
    // empty group that can take new declarations.
    BinderGroupFree(&a->given_vars);
    BinderGroupInit(&a->given_vars);
  }
}

// Compares each name with the last one seen: "f", "f" gives 1 and "f", while "f", "g" gives 0 and
// null. Nodes without an assertion are skipped, so a list of only such nodes gives 1 with null.
// The name belongs to an assertion in the list and lasts no longer than that.
int32_t AssertionListCommonSpecName(const AssertionList *list, const char **name) {
  *name = nullptr;
  for (; list != nullptr; list = list->next) {
    const Assertion *a = list->assertion;
    if (a == nullptr) continue;
    if (a->spec_name == nullptr) {
      // A state without a name is an internal error and not a mismatch, but it is noticed only if
      // no difference was found earlier in the list.
      FatalInternalError("symbolic state has no function specification name");
    }
    if (*name != nullptr && strcmp(*name, a->spec_name) != 0) {
      *name = nullptr;
      return 0;
    }
    *name = a->spec_name;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// AssertionList

AssertionList *AssertionListEmpty() { return nullptr; }

AssertionList *AssertionListPrepend(Assertion *a, AssertionList *list) {
  AssertionList *node = static_cast<AssertionList *>(xmalloc(sizeof(AssertionList)));
  node->assertion = a;
  node->next = list;
  return node;
}

// Walks the whole list to reach its end. For building a long list it is cheaper to prepend and
// call AssertionListReverse once.
AssertionList *AssertionListAppend(Assertion *a, AssertionList *list) {
  return AssertionListConcat(list, AssertionListPrepend(a, nullptr));
}

AssertionList *AssertionListConcat(AssertionList *first, AssertionList *second) {
  if (first == nullptr) return second;
  // Joining a list to itself would link its last node to its first and make a cycle, so it is
  // returned as it is. For the same reason second must not be a later part of first.
  if (second == nullptr || first == second) return first;
  AssertionList *last = first;
  while (last->next != nullptr) last = last->next;
  last->next = second;
  return first;
}

// Turns the links round in place without allocating; the old head becomes the last node, so
// callers must go on with the returned one.
AssertionList *AssertionListReverse(AssertionList *list) {
  AssertionList *prev = nullptr;
  while (list != nullptr) {
    AssertionList *next = list->next;
    list->next = prev;
    prev = list;
    list = next;
  }
  return prev;
}

AssertionList *AssertionListDeepCopy(const AssertionList *list) {
  AssertionList *head = nullptr;
  // Points at the field where the next node belongs, first the head and then each node's next, so
  // order is kept without a special case for the first node. A node with a null assertion is
  // copied as such a node.
  AssertionList **link = &head;
  for (; list != nullptr; list = list->next) {
    *link = AssertionListPrepend(AssertionDeepCopy(list->assertion), nullptr);
    link = &(*link)->next;
  }
  return head;
}

void AssertionListFree(AssertionList *list) {
  while (list != nullptr) {
    // Read before the node is freed, as next is part of it.
    AssertionList *next = list->next;
    AssertionFree(list->assertion);
    free(list);
    list = next;
  }
}

CompoundLiteralStorage *CompoundLiteralListDeepCopy(const CompoundLiteralStorage *list) {
  CompoundLiteralStorage *head = nullptr;
  CompoundLiteralStorage **link = &head;
  for (; list != nullptr; list = list->next) {
    CompoundLiteralStorage *node =
        static_cast<CompoundLiteralStorage *>(xmalloc(sizeof(CompoundLiteralStorage)));
    node->addr = ExprValDeepCopy(list->addr);
    node->type = NimbratypeDeepCopy(list->type);
    node->scope_id = list->scope_id;
    node->next = nullptr;
    *link = node;
    // Adding at the end keeps the newest-first order of the original; pushing at the head would
    // reverse it.
    link = &node->next;
  }
  return head;
}

void CompoundLiteralListFree(CompoundLiteralStorage *list) {
  while (list != nullptr) {
    CompoundLiteralStorage *next = list->next;
    ExprValFree(list->addr);
    NimbratypeFree(list->type);
    free(list);
    list = next;
  }
}
