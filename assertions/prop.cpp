// Propositions and separation atoms: construction, copy, release, equality,
// substitution and the two headerless lists.
#include "assertions/prop.h"

#include <cstdlib>
#include <cstring>

#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/nimbratype.h"

namespace {

// Every Prop is allocated at the full size of the union, whatever its kind, and zeroed, so the
// pointers of the chosen variant are null until the constructor fills them in. The tag has to be
// right from here on, because copy, release, equality and substitution all choose the union member
// to read by it.
Prop *NewProp(uint32_t tag) {
  Prop *prop = static_cast<Prop *>(xmalloc(sizeof(Prop)));
  memset(static_cast<void *>(prop), 0, sizeof(Prop));
  prop->tag = tag;
  return prop;
}

// The counterpart of NewProp for atoms: zeroed storage with the tag set, leaving the variant's
// pointers null until the caller stores them.
Sep *NewSep(uint32_t tag) {
  Sep *sep = static_cast<Sep *>(xmalloc(sizeof(Sep)));
  memset(static_cast<void *>(sep), 0, sizeof(Sep));
  sep->tag = tag;
  return sep;
}

// Moves a pointer out of its slot and leaves null behind, so that while the value is handed on
// there is never a second owning pointer to it.
template <typename T>
T *TakeSlot(T **slot) {
  T *taken = *slot;
  *slot = nullptr;
  return taken;
}

// Consumes type: the storage type is built first and the Nimbratype is freed afterwards, so a
// caller must not use its argument again. The result belongs to the atom that stores it.
StoreCType *ScalarStoreOf(Nimbratype *type) {
  StoreCType *store = StoreCTypeRequireScalar(StoreCTypeFromNimbratype(type));
  NimbratypeFree(type);
  return store;
}

// Both lists are changed in place and keep their heads, which is why nothing is handed back to the
// Prop or Sep that owns them.
void SubstPredicateTypes(PolyTypeList *type_args, ExprValList *args, const PolyType *pattern,
                         const PolyType *replacement) {
  PolyTypeListSubst(type_args, pattern, replacement);
  ExprValListSubstPolyType(args, pattern, replacement);
}

// Two applications are equal when head, type arguments and term arguments all agree. Prop and Sep
// share this test, so their predicates cannot drift apart in what counts as equal.
bool PredicatesEqual(const LogicVarRef &ra, const PolyTypeList *ta, const ExprValList *aa,
                     const LogicVarRef &rb, const PolyTypeList *tb, const ExprValList *ab) {
  return LogicVarRefEqual(&ra, &rb) && PolyTypeListEqual(ta, tb) && ExprValListEqual(aa, ab);
}

// Takes over the caller's hold on next without raising its count: the new node becomes the holder
// in front of it.
PropList *NewPropNode(Prop *prop, PropList *next) {
  PropList *node = static_cast<PropList *>(xmalloc(sizeof(PropList)));
  node->prop = prop;
  node->next = next;
  // xmalloc returns raw storage, so the default initializer in the struct does not run and the
  // count has to be cleared by hand. A leftover value would make PropListFree stop early and
  // OwnedEnd copy needlessly.
  node->shared = 0;
  return node;
}

// Atom lists carry no holder count, so a SepList node has exactly one owner and next passes wholly
// to the new node.
SepList *NewSepNode(Sep *sep, SepList *next) {
  SepList *node = static_cast<SepList *>(xmalloc(sizeof(SepList)));
  node->sep = sep;
  node->next = next;
  return node;
}

}  // namespace

// ---------------------------------------------------------------------------
// Predicate applications

void PredicateSubst(LogicVarRef *ref, PolyTypeList **type_args, ExprValList **args,
                    const ExprVal *pattern, const ExprVal *replacement) {
  if (pattern == nullptr || replacement == nullptr) return;
  // Re-heading needs an application without arguments on the pattern side and an application on
  // the replacement side. A pattern P matches the head of P x, while a pattern (P y) does not and
  // falls through to the substitution in the arguments.
  if (pattern->tag == EXPR_VAL_APP && replacement->tag == EXPR_VAL_APP &&
      LogicVarRefEqual(&pattern->app.ref, ref) && ExprValListIsEmpty(pattern->app.args)) {
    *ref = replacement->app.ref;
    // A replacement without type arguments leaves those already on the predicate in place;
    // otherwise they are freed and replaced by a copy, since the replacement is only read.
    if (!PolyTypeListIsEmpty(replacement->app.type_args)) {
      PolyTypeListFree(*type_args);
      *type_args = PolyTypeListDeepCopy(replacement->app.type_args);
    }
    // The own arguments are substituted before the replacement's are put in front, so the new ones
    // are not substituted again. With P replaced by (Q P) in P P, front is [P], the own arguments
    // become [(Q P)], and the result is Q P (Q P). Joining first would also rewrite the P that
    // came from the replacement.
    ExprValList *front = ExprValListDeepCopy(replacement->app.args);
    ExprValListSubst(*args, pattern, replacement);
    *args = ExprValListConcat(front, TakeSlot(args));
    return;
  }
  ExprValListSubst(*args, pattern, replacement);
}

// ---------------------------------------------------------------------------
// Prop constructors

Prop *PropNewTrue() { return NewProp(PROP_KIND_TRUE); }

Prop *PropNewFalse() { return NewProp(PROP_KIND_FALSE); }

// Takes over operand, as the other constructors do with their arguments; the op is stored
// unchecked.
Prop *PropNewUnop(int32_t op, Prop *operand) {
  Prop *prop = NewProp(PROP_KIND_UNARY);
  prop->unary.op = op;
  prop->unary.operand = operand;
  return prop;
}

Prop *PropNewBinop(int32_t op, Prop *left, Prop *right) {
  Prop *prop = NewProp(PROP_KIND_BINARY);
  prop->binary.op = op;
  prop->binary.left = left;
  prop->binary.right = right;
  return prop;
}

Prop *PropNewPtrTest(int32_t op, ExprVal *term) {
  Prop *prop = NewProp(PROP_KIND_PTR);
  prop->ptr.op = op;
  prop->ptr.term = term;
  return prop;
}

Prop *PropNewCompare(int32_t op, ExprVal *left, ExprVal *right) {
  Prop *prop = NewProp(PROP_KIND_COMPARE);
  prop->compare.op = op;
  prop->compare.left = left;
  prop->compare.right = right;
  return prop;
}

// PropClose turns the references to id in body into bound references, so the finished node no
// longer records id anywhere. Body is consumed, and only the pointer that PropClose returns is
// kept.
Prop *PropNewQuant(int32_t op, int32_t id, const char *name, CoreType *type, Prop *body) {
  Prop *prop = NewProp(PROP_KIND_QUANT);
  ClosedBinderInitTerm(&prop->quant.binder, name, type);
  prop->quant.op = op;
  prop->quant.body = PropClose(body, id);
  return prop;
}

// Goes from the annotation to a PolyType and on to a CoreType. The PolyType is a temporary freed
// here, the caller's reference to type is released once the conversion is done, and the reference
// to core passes on to PropNewQuant. An annotation that yields no PolyType stops the run before
// anything is built.
Prop *PropNewQuantAnnot(int32_t op, int32_t id, const char *name, Atype *type, Prop *body) {
  PolyType *poly = AnnotTypeToPolyType(type);
  if (poly == nullptr) FatalSymexecError("quantifier binder type is unresolved");
  CoreType *core = CoreTypeFromPolyType(poly);
  PolyTypeFree(poly);
  AtypeFree(type);
  return PropNewQuant(op, id, name, core, body);
}

Prop *PropNewPred(int32_t id, PolyTypeList *type_args, ExprValList *args) {
  Prop *prop = NewProp(PROP_KIND_PRED);
  LogicVarRefOfId(&prop->pred.ref, static_cast<uint32_t>(id));
  prop->pred.type_args = type_args;
  prop->pred.args = args;
  return prop;
}

// ---------------------------------------------------------------------------
// Prop operations

Prop *PropDeepCopy(const Prop *prop) {
  // Null is accepted at each level, so a node with a missing child is copied with that child still
  // null.
  if (prop == nullptr) return nullptr;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
      return PropNewTrue();
    case PROP_KIND_FALSE:
      return PropNewFalse();
    case PROP_KIND_UNARY:
      return PropNewUnop(prop->unary.op, PropDeepCopy(prop->unary.operand));
    case PROP_KIND_BINARY: {
      // The left side is copied in a statement of its own because C++ leaves the order of
      // evaluating call arguments open; this way left is always copied before right.
      Prop *left = PropDeepCopy(prop->binary.left);
      return PropNewBinop(prop->binary.op, left, PropDeepCopy(prop->binary.right));
    }
    case PROP_KIND_PTR:
      return PropNewPtrTest(prop->ptr.op, ExprValDeepCopy(prop->ptr.term));
    case PROP_KIND_COMPARE: {
      ExprVal *left = ExprValDeepCopy(prop->compare.left);
      return PropNewCompare(prop->compare.op, left, ExprValDeepCopy(prop->compare.right));
    }
    case PROP_KIND_QUANT: {
      // Built by hand rather than through PropNewQuant: the body is already closed, so it is
      // copied as it stands, and there is no free id left to bind.
      Prop *copy = NewProp(PROP_KIND_QUANT);
      copy->quant.op = prop->quant.op;
      ClosedBinderCopy(&copy->quant.binder, &prop->quant.binder);
      copy->quant.body = PropDeepCopy(prop->quant.body);
      return copy;
    }
    case PROP_KIND_PRED: {
      Prop *copy = NewProp(PROP_KIND_PRED);
      // The head reference is copied by plain assignment, while both argument lists are copied
      // deeply and belong to the new node.
      copy->pred.ref = prop->pred.ref;
      copy->pred.type_args = PolyTypeListDeepCopy(prop->pred.type_args);
      copy->pred.args = ExprValListDeepCopy(prop->pred.args);
      return copy;
    }
  }
  // Reached only when the tag is none of the listed kinds, since each case returns. There is no
  // value to return after it, so the function relies on the fatal call not coming back.
  FatalSymexecError("PropDeepCopy: unknown proposition type %d", static_cast<int>(prop->tag));
}

// Children go before the node, since their pointers live in it. The Prop itself has no holder
// count: when it hangs on a shared list node, PropListFree decides whether it may be freed at all.
void PropFree(Prop *prop) {
  if (prop == nullptr) return;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      free(prop);
      return;
    case PROP_KIND_UNARY:
      PropFree(prop->unary.operand);
      free(prop);
      return;
    case PROP_KIND_BINARY:
      PropFree(prop->binary.left);
      PropFree(prop->binary.right);
      free(prop);
      return;
    case PROP_KIND_PTR:
      ExprValFree(prop->ptr.term);
      free(prop);
      return;
    case PROP_KIND_COMPARE:
      ExprValFree(prop->compare.left);
      ExprValFree(prop->compare.right);
      free(prop);
      return;
    case PROP_KIND_QUANT:
      ClosedBinderFree(&prop->quant.binder);
      PropFree(prop->quant.body);
      free(prop);
      return;
    case PROP_KIND_PRED:
      PolyTypeListFree(prop->pred.type_args);
      ExprValListFree(prop->pred.args);
      free(prop);
      return;
  }
  FatalSymexecError("PropFree: unknown proposition type %d", static_cast<int>(prop->tag));
}

// Recurses only into the left side of a binary proposition and loops on the right side, the
// operand or the body, so a long right-nested chain such as a -> (b -> (c -> d)) does not deepen
// the stack. Two nulls are equal: the loop is then not entered, or ends.
bool PropositionCheckEqual(const Prop *a, const Prop *b) {
  while (a != nullptr || b != nullptr) {
    if (a == b) return true;  // lists that share a tail share its Props
    if (a == nullptr || b == nullptr || a->tag != b->tag) return false;
    switch (static_cast<PropKind>(a->tag)) {
      case PROP_KIND_TRUE:
      case PROP_KIND_FALSE:
        return true;
      case PROP_KIND_UNARY:
        if (a->unary.op != b->unary.op) return false;
        a = a->unary.operand;
        b = b->unary.operand;
        continue;
      case PROP_KIND_BINARY:
        if (a->binary.op != b->binary.op) return false;
        if (!PropositionCheckEqual(a->binary.left, b->binary.left)) return false;
        a = a->binary.right;
        b = b->binary.right;
        continue;
      case PROP_KIND_PTR:
        return a->ptr.op == b->ptr.op && ExprValEqual(a->ptr.term, b->ptr.term);
      case PROP_KIND_COMPARE:
        return a->compare.op == b->compare.op &&
               ExprValEqual(a->compare.left, b->compare.left) &&
               ExprValEqual(a->compare.right, b->compare.right);
      case PROP_KIND_QUANT:
        if (a->quant.op != b->quant.op) return false;
        // Only the binder's type is compared. As bodies refer to the variable by index, "forall x,
        // x = x" and "forall y, y = y" come out equal when the types agree.
        if (!CoreTypeEqual(a->quant.binder.type, b->quant.binder.type)) return false;
        a = a->quant.body;
        b = b->quant.body;
        continue;
      case PROP_KIND_PRED:
        return PredicatesEqual(a->pred.ref, a->pred.type_args, a->pred.args, b->pred.ref,
                               b->pred.type_args, b->pred.args);
    }
    FatalSymexecError("PropositionCheckEqual: unknown proposition type %d",
                      static_cast<int>(a->tag));
  }
  return true;
}

// The same node is always returned, changed in place, which is why the recursive calls below
// ignore the result. Terms differ: ExprValSubst may hand back another pointer, so its result is
// stored into the slot it came from.
Prop *PropSubst(Prop *prop, const ExprVal *pattern, const ExprVal *replacement) {
  if (prop == nullptr) return nullptr;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return prop;
    case PROP_KIND_UNARY:
      PropSubst(prop->unary.operand, pattern, replacement);
      return prop;
    case PROP_KIND_BINARY:
      PropSubst(prop->binary.left, pattern, replacement);
      PropSubst(prop->binary.right, pattern, replacement);
      return prop;
    case PROP_KIND_QUANT:
      // NOTE: the body is matched without shifting bound indices, so a bound
      // reference in the pattern or the replacement would be captured by this
      // quantifier and the result silently wrong.
      if (!ExprValIsLocallyClosed(pattern) || !ExprValIsLocallyClosed(replacement)) {
        // The check is made at each quantifier on the way down, but not at the top, so a pattern
        // with bound references is accepted as long as no quantifier is met. The run stops before
        // this body is touched, though parts of the proposition visited earlier have already been
        // changed.
        FatalInternalError("substitution under a binder needs locally closed terms");
      }
      PropSubst(prop->quant.body, pattern, replacement);
      return prop;
    case PROP_KIND_PTR:
      prop->ptr.term = ExprValSubst(prop->ptr.term, pattern, replacement);
      return prop;
    case PROP_KIND_COMPARE:
      prop->compare.left = ExprValSubst(prop->compare.left, pattern, replacement);
      prop->compare.right = ExprValSubst(prop->compare.right, pattern, replacement);
      return prop;
    case PROP_KIND_PRED:
      PredicateSubst(&prop->pred.ref, &prop->pred.type_args, &prop->pred.args, pattern,
                     replacement);
      return prop;
  }
  FatalSymexecError("unknown proposition type %d", static_cast<int>(prop->tag));
}

// With a null proposition, pattern or replacement nothing is changed. Otherwise the types are
// replaced in place throughout the tree, binder types included.
Prop *PropSubstPolyType(Prop *prop, const PolyType *pattern, const PolyType *replacement) {
  if (prop == nullptr || pattern == nullptr || replacement == nullptr) return prop;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return prop;
    case PROP_KIND_UNARY:
      PropSubstPolyType(prop->unary.operand, pattern, replacement);
      return prop;
    case PROP_KIND_BINARY:
      PropSubstPolyType(prop->binary.left, pattern, replacement);
      PropSubstPolyType(prop->binary.right, pattern, replacement);
      return prop;
    case PROP_KIND_QUANT: {
      // A binder holds a CoreType while the arguments are PolyTypes, so both are converted for
      // this one step and released after it. The old type is kept until CoreTypeSubst has read it,
      // and the binder then owns the new reference in its place.
      CoreType *from = CoreTypeFromPolyType(pattern);
      CoreType *to = CoreTypeFromPolyType(replacement);
      CoreType *old = prop->quant.binder.type;
      prop->quant.binder.type = CoreTypeSubst(old, from, to);
      CoreTypeRelease(old);
      CoreTypeRelease(from);
      CoreTypeRelease(to);
      PropSubstPolyType(prop->quant.body, pattern, replacement);
      return prop;
    }
    case PROP_KIND_PTR:
      ExprValSubstPolyType(prop->ptr.term, pattern, replacement);
      return prop;
    case PROP_KIND_COMPARE:
      ExprValSubstPolyType(prop->compare.left, pattern, replacement);
      ExprValSubstPolyType(prop->compare.right, pattern, replacement);
      return prop;
    case PROP_KIND_PRED:
      SubstPredicateTypes(prop->pred.type_args, prop->pred.args, pattern, replacement);
      return prop;
  }
  FatalSymexecError("unknown proposition type %d", static_cast<int>(prop->tag));
}

// Stops at the first occurrence found. Bound indices are not shifted on entering a quantifier, so
// term is looked for in the body exactly as given.
bool Used_ExprVal_in_Prop(const Prop *prop, const ExprVal *term) {
  if (prop == nullptr) return false;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return false;
    case PROP_KIND_UNARY:
      return Used_ExprVal_in_Prop(prop->unary.operand, term);
    case PROP_KIND_QUANT:
      return Used_ExprVal_in_Prop(prop->quant.body, term);
    case PROP_KIND_BINARY:
      return Used_ExprVal_in_Prop(prop->binary.left, term) ||
             Used_ExprVal_in_Prop(prop->binary.right, term);
    case PROP_KIND_PTR:
      return ExprValContains(prop->ptr.term, term);
    case PROP_KIND_COMPARE:
      return ExprValContains(prop->compare.left, term) ||
             ExprValContains(prop->compare.right, term);
    case PROP_KIND_PRED:
      // The null test comes first because the search starts at the list's first node, read through
      // args. The head of the predicate is not examined: searching P x for P gives false unless P
      // also occurs in an argument, although PropSubst would re-head that predicate.
      return prop->pred.args != nullptr && ExprValListContains(prop->pred.args->head, term);
  }
  FatalSymexecError("Used_ExprVal_in_Prop: unknown proposition type %d",
                    static_cast<int>(prop->tag));
}

// ---------------------------------------------------------------------------
// PropList

PropList *PropListEmpty() { return nullptr; }

// The hold on list moves to the new node. A caller that wants to go on using list as well has to
// pass PropListShare(list) instead.
PropList *PropListPrepend(Prop *prop, PropList *list) { return NewPropNode(prop, list); }

// Only the first node's count goes up; the nodes behind it are still held once, by the node in
// front of them. A later node with count 0 can therefore be reachable from several lists, and only
// a walk from the head shows whether it is shared. The empty list has no node to count on.
PropList *PropListShare(PropList *list) {
  if (list != nullptr) list->shared++;
  return list;
}

namespace {

// Makes the list at *link its holder's own, as PropListOwn does, and gives
// the link at its end: one walk serves both an append and an own.
PropList **OwnedEnd(PropList **link) {
  // Works on the link rather than the node, so that a shared node can be replaced in whatever
  // points to it, be it the head or the next field in front.
  for (; *link != nullptr; link = &(*link)->next) {
    PropList *node = *link;
    // Take A -> B -> C with B's count at 1 because another list also starts at B. A is kept, B and
    // C are copied, and B's count drops to 0, leaving the old B -> C to the other holder. The
    // copies start with count 0, so at most one copy is made per walk.
    if (node->shared == 0) continue;
    *link = PropListDeepCopy(node);  // the rest is walked in the copy
    node->shared--;                  // this list no longer holds it
  }
  return link;
}

}  // namespace

// The head can change when the first node is shared, so the caller must go on with the returned
// pointer and drop the old one.
PropList *PropListOwn(PropList *list) {
  OwnedEnd(&list);
  return list;
}

// One shared node anywhere is enough to say no, since everything from it on is visible to another
// holder too. The empty list counts as own.
bool PropListIsOwn(const PropList *list) {
  for (; list != nullptr; list = list->next) {
    if (list->shared != 0) return false;
  }
  return true;
}

// Both holds go into the result. Making first its own before linking matters even when second is
// its shared tail: with A -> B, B's count at 1 and second being B, the result is A -> B' -> B,
// where B' is the copy. Linking without the copy would point B at itself.
PropList *PropListConcat(PropList *first, PropList *second) {
  if (first == nullptr) return second;
  // Appending a list to itself would close it into a cycle, on which each later walk would run
  // forever.
  if (second == nullptr || first == second) return first;
  *OwnedEnd(&first) = second;
  return first;
}

PropList *PropListRemoveEqual(PropList *list, const Prop *prop) {
  if (list == nullptr || prop == nullptr) return list;
  // Unlinking and freeing would otherwise reach nodes that another list still uses. This happens
  // even when no element turns out to be equal, so the returned list is own either way.
  list = PropListOwn(list);
  PropList **link = &list;
  for (PropList *node = list; node != nullptr; link = &node->next, node = node->next) {
    if (!PropositionCheckEqual(node->prop, prop)) continue;
    *link = node->next;
    // The break below must follow: the loop's step reads node->next, and node is freed here. The
    // caller's prop may also be the very one freed, and it is not read again.
    PropFree(node->prop);
    free(node);
    break;
  }
  return list;
}

// Each element of second takes out at most one equal element, so duplicates are counted: [p, p, q]
// without [p] leaves [p, q]. Second is only read and stays whole even when it shares nodes with
// list, as the removal works on copies of those.
PropList *PropListRemoveAll(PropList *list, const PropList *second) {
  for (const PropList *node = second; node != nullptr && list != nullptr; node = node->next) {
    list = PropListRemoveEqual(list, node->prop);
  }
  return list;
}

// Elements repeated within first or within second survive: [p, p, q] with [p] gives [p, q, p]. The
// copy of an equal fact that stays is the one from second, so its place in the order moves to the
// end. Both arguments are used up.
PropList *PropListConcatDedup(PropList *first, PropList *second) {
  if (first == second) return first;
  first = PropListRemoveAll(first, second);
  return PropListConcat(first, second);
}

PropList *PropListUnlink(PropList *node, PropList *list) {
  // Checked rather than repaired: making the list own here could replace its nodes with copies,
  // and the caller's node would then no longer be found in it.
  if (!PropListIsOwn(list)) FatalInternalError("a shared fact list edited by node");
  PropList **link = &list;
  for (PropList *cur = list; cur != nullptr; link = &cur->next, cur = cur->next) {
    if (cur != node) continue;
    *link = cur->next;
    // Cuts the node off from the rest, so that the caller can free it as a list of one or insert
    // it elsewhere. A node that is not in the list leaves everything as it was.
    cur->next = nullptr;
    break;
  }
  return list;
}

// Order matters here, unlike in SepListEqualUnordered. Reaching the same node on both sides
// settles the rest at once, which makes lists with a shared tail cheap to compare.
bool PropListEqual(const PropList *a, const PropList *b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a == b) return true;
    if (!PropositionCheckEqual(a->prop, b->prop)) return false;
  }
  // At least one side has run out here, so this holds only when both have, that is, when the
  // lengths are the same.
  return a == b;
}

// Nothing in the result is shared, and the counts of the source stay as they are; OwnedEnd
// therefore gives up its hold on the source itself. Appending through link keeps the order without
// a special case for the first node.
PropList *PropListDeepCopy(const PropList *list) {
  PropList *head = nullptr;
  PropList **link = &head;
  for (; list != nullptr; list = list->next) {
    *link = NewPropNode(PropDeepCopy(list->prop), nullptr);
    link = &(*link)->next;
  }
  return head;
}

// Gives back one hold. With a count of 1, the first call only lowers it to 0 and stops, and the
// second call frees the nodes. Stopping at the first shared node is right because the nodes behind
// it are held through that node.
void PropListFree(PropList *list) {
  while (list != nullptr) {
    if (list->shared > 0) {  // the rest is another holder's too
      list->shared--;
      return;
    }
    PropList *next = list->next;
    PropFree(list->prop);
    free(list);
    list = next;
  }
}

// The Props themselves are changed in place, so a shared node has to be copied first or the other
// holders would see the substitution. The head may be new, and the result has to replace the
// caller's pointer.
PropList *PropListSubst(PropList *list, const ExprVal *pattern, const ExprVal *replacement) {
  list = PropListOwn(list);
  for (PropList *node = list; node != nullptr; node = node->next) {
    node->prop = PropSubst(node->prop, pattern, replacement);
  }
  return list;
}

PropList *PropListSubstPolyType(PropList *list, const PolyType *pattern,
                                const PolyType *replacement) {
  list = PropListOwn(list);
  for (PropList *node = list; node != nullptr; node = node->next) {
    node->prop = PropSubstPolyType(node->prop, pattern, replacement);
  }
  return list;
}

// ---------------------------------------------------------------------------
// Sep constructors

Sep *SepNewDataAt(ExprVal *addr, Nimbratype *type, ExprVal *value) {
  // The three memory constructors run type through ScalarStoreOf, which frees it; the terms are
  // stored as they are.
  Sep *sep = NewSep(SEP_DATA_AT);
  sep->data_at.type = ScalarStoreOf(type);
  sep->data_at.addr = addr;
  sep->data_at.value = value;
  return sep;
}

Sep *SepNewUndefDataAt(ExprVal *addr, Nimbratype *type) {
  Sep *sep = NewSep(SEP_UNDEF_DATA_AT);
  sep->undef_data_at.type = ScalarStoreOf(type);
  sep->undef_data_at.addr = addr;
  return sep;
}

Sep *SepNewArr(ExprVal *addr, Nimbratype *element, ExprVal *value, ExprVal *length) {
  Sep *sep = NewSep(SEP_ARR);
  sep->arr.element = ScalarStoreOf(element);
  sep->arr.addr = addr;
  sep->arr.value = value;
  sep->arr.length = length;
  return sep;
}

Sep *SepNewPred(int32_t id, PolyTypeList *type_args, ExprValList *args) {
  Sep *sep = NewSep(SEP_PRED);
  LogicVarRefOfId(&sep->pred.ref, static_cast<uint32_t>(id));
  sep->pred.type_args = type_args;
  sep->pred.args = args;
  return sep;
}

// ---------------------------------------------------------------------------
// Sep operations

Sep *SepDeepCopy(const Sep *sep) {
  // The same scheme as PropDeepCopy: terms, storage types and argument lists are all copied, so
  // original and copy can be changed or freed independently.
  if (sep == nullptr) return nullptr;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT: {
      Sep *copy = NewSep(SEP_DATA_AT);
      copy->data_at.addr = ExprValDeepCopy(sep->data_at.addr);
      copy->data_at.type = StoreCTypeDeepCopy(sep->data_at.type);
      copy->data_at.value = ExprValDeepCopy(sep->data_at.value);
      return copy;
    }
    case SEP_UNDEF_DATA_AT: {
      Sep *copy = NewSep(SEP_UNDEF_DATA_AT);
      copy->undef_data_at.addr = ExprValDeepCopy(sep->undef_data_at.addr);
      copy->undef_data_at.type = StoreCTypeDeepCopy(sep->undef_data_at.type);
      return copy;
    }
    case SEP_ARR: {
      Sep *copy = NewSep(SEP_ARR);
      copy->arr.addr = ExprValDeepCopy(sep->arr.addr);
      copy->arr.element = StoreCTypeDeepCopy(sep->arr.element);
      copy->arr.value = ExprValDeepCopy(sep->arr.value);
      copy->arr.length = ExprValDeepCopy(sep->arr.length);
      return copy;
    }
    case SEP_PRED: {
      Sep *copy = NewSep(SEP_PRED);
      copy->pred.ref = sep->pred.ref;
      copy->pred.type_args = PolyTypeListDeepCopy(sep->pred.type_args);
      copy->pred.args = ExprValListDeepCopy(sep->pred.args);
      return copy;
    }
  }
  FatalSymexecError("SepDeepCopy: unknown separation tag %d", static_cast<int>(sep->tag));
}

// Frees the terms and the storage type along with the atom; an unknown tag stops the run, as there
// is no telling which pointers it owns.
void SepFree(Sep *sep) {
  if (sep == nullptr) return;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      ExprValFree(sep->data_at.addr);
      StoreCTypeFree(sep->data_at.type);
      ExprValFree(sep->data_at.value);
      free(sep);
      return;
    case SEP_UNDEF_DATA_AT:
      ExprValFree(sep->undef_data_at.addr);
      StoreCTypeFree(sep->undef_data_at.type);
      free(sep);
      return;
    case SEP_ARR:
      ExprValFree(sep->arr.addr);
      StoreCTypeFree(sep->arr.element);
      ExprValFree(sep->arr.value);
      ExprValFree(sep->arr.length);
      free(sep);
      return;
    case SEP_PRED:
      PolyTypeListFree(sep->pred.type_args);
      ExprValListFree(sep->pred.args);
      free(sep);
      return;
  }
  FatalSymexecError("SepFree: unknown separation tag %d", static_cast<int>(sep->tag));
}

bool SepEqual(const Sep *a, const Sep *b) {
  // Also settles the case of two nulls, so the next line only has to reject a single one.
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->tag != b->tag) return false;
  switch (static_cast<SepKind>(a->tag)) {
    case SEP_DATA_AT:
      return ExprValEqual(a->data_at.addr, b->data_at.addr) &&
             ExprValEqual(a->data_at.value, b->data_at.value) &&
             StoreCTypeEqual(a->data_at.type, b->data_at.type);
    case SEP_UNDEF_DATA_AT:
      return ExprValEqual(a->undef_data_at.addr, b->undef_data_at.addr) &&
             StoreCTypeEqual(a->undef_data_at.type, b->undef_data_at.type);
    case SEP_ARR:
      return ExprValEqual(a->arr.addr, b->arr.addr) &&
             ExprValEqual(a->arr.length, b->arr.length) &&
             ExprValEqual(a->arr.value, b->arr.value) &&
             StoreCTypeEqual(a->arr.element, b->arr.element);
    case SEP_PRED:
      return PredicatesEqual(a->pred.ref, a->pred.type_args, a->pred.args, b->pred.ref,
                             b->pred.type_args, b->pred.args);
  }
  // A tag outside SepKind compares as unequal unless both pointers are the same, whereas the other
  // atom operations stop the run on it.
  return false;
}

// Changes the atom in place and returns it. Storage types contain no terms and are left alone.
Sep *SepSubst(Sep *sep, const ExprVal *pattern, const ExprVal *replacement) {
  if (sep == nullptr) return nullptr;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      sep->data_at.addr = ExprValSubst(sep->data_at.addr, pattern, replacement);
      sep->data_at.value = ExprValSubst(sep->data_at.value, pattern, replacement);
      return sep;
    case SEP_UNDEF_DATA_AT:
      sep->undef_data_at.addr = ExprValSubst(sep->undef_data_at.addr, pattern, replacement);
      return sep;
    case SEP_ARR:
      sep->arr.addr = ExprValSubst(sep->arr.addr, pattern, replacement);
      sep->arr.value = ExprValSubst(sep->arr.value, pattern, replacement);
      sep->arr.length = ExprValSubst(sep->arr.length, pattern, replacement);
      return sep;
    case SEP_PRED:
      PredicateSubst(&sep->pred.ref, &sep->pred.type_args, &sep->pred.args, pattern, replacement);
      return sep;
  }
  FatalSymexecError("SepSubst: unknown separation tag %d", static_cast<int>(sep->tag));
}

// Reaches the types inside the terms and a predicate's type arguments; the atom's storage type is
// not changed.
Sep *SepSubstPolyType(Sep *sep, const PolyType *pattern, const PolyType *replacement) {
  if (sep == nullptr || pattern == nullptr || replacement == nullptr) return sep;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      ExprValSubstPolyType(sep->data_at.addr, pattern, replacement);
      ExprValSubstPolyType(sep->data_at.value, pattern, replacement);
      return sep;
    case SEP_UNDEF_DATA_AT:
      ExprValSubstPolyType(sep->undef_data_at.addr, pattern, replacement);
      return sep;
    case SEP_ARR:
      ExprValSubstPolyType(sep->arr.addr, pattern, replacement);
      ExprValSubstPolyType(sep->arr.value, pattern, replacement);
      ExprValSubstPolyType(sep->arr.length, pattern, replacement);
      return sep;
    case SEP_PRED:
      SubstPredicateTypes(sep->pred.type_args, sep->pred.args, pattern, replacement);
      return sep;
  }
  FatalSymexecError("SepSubstPolyType: unknown separation tag %d", static_cast<int>(sep->tag));
}

// ---------------------------------------------------------------------------
// SepList

SepList *SepListEmpty() { return nullptr; }

SepList *SepListPrepend(Sep *sep, SepList *list) { return NewSepNode(sep, list); }

// Relinks the last node of first, so both lists become part of the result and must not be freed
// separately. The test for equal heads prevents a cycle.
SepList *SepListConcat(SepList *first, SepList *second) {
  if (first == nullptr) return second;
  if (second == nullptr || first == second) return first;
  SepList *last = first;
  while (last->next != nullptr) last = last->next;
  last->next = second;
  return first;
}

// The node is found by its address, not by equality of atoms; if it is not in the list, nothing is
// freed and the list comes back unchanged.
SepList *SepListRemove(SepList *node, SepList *list) {
  SepList **link = &list;
  for (SepList *cur = list; cur != nullptr; link = &cur->next, cur = cur->next) {
    if (cur != node) continue;
    *link = cur->next;
    SepFree(cur->sep);
    free(cur);
    // Needed for safety of the walk, since the loop's step would read the next field of the freed
    // node.
    break;
  }
  return list;
}

// Addresses are compared by ExprValEqual, so a separately built but equal term finds the node. The
// result points into list and stays owned by it.
SepList *SepListFindByAddr(SepList *list, const ExprVal *addr) {
  for (SepList *node = list; node != nullptr; node = node->next) {
    const Sep *sep = node->sep;
    if (sep == nullptr) continue;
    const ExprVal *at = nullptr;
    switch (static_cast<SepKind>(sep->tag)) {
      case SEP_DATA_AT:
        at = sep->data_at.addr;
        break;
      case SEP_UNDEF_DATA_AT:
        at = sep->undef_data_at.addr;
        break;
      case SEP_ARR:
        at = sep->arr.addr;
        break;
      case SEP_PRED:
        // Continues the for loop, not the switch: a predicate has no address field to compare.
        continue;
    }
    if (at != nullptr && ExprValEqual(at, addr)) return node;
  }
  return nullptr;
}

SepList *SepListDeepCopy(const SepList *list) {
  SepList *head = nullptr;
  SepList **link = &head;
  for (; list != nullptr; list = list->next) {
    *link = NewSepNode(SepDeepCopy(list->sep), nullptr);
    link = &(*link)->next;
  }
  return head;
}

void SepListFree(SepList *list) {
  while (list != nullptr) {
    SepList *next = list->next;
    SepFree(list->sep);
    free(list);
    list = next;
  }
}

// Edits directly, without the owning step of PropListSubst, because an atom list has no shared
// nodes.
SepList *SepListSubst(SepList *list, const ExprVal *pattern, const ExprVal *replacement) {
  for (SepList *node = list; node != nullptr; node = node->next) {
    node->sep = SepSubst(node->sep, pattern, replacement);
  }
  return list;
}

SepList *SepListSubstPolyType(SepList *list, const PolyType *pattern,
                              const PolyType *replacement) {
  for (SepList *node = list; node != nullptr; node = node->next) {
    node->sep = SepSubstPolyType(node->sep, pattern, replacement);
  }
  return list;
}

bool SepListEqualUnordered(const SepList *a, const SepList *b) {
  // Matched atoms are removed from a copy, which leaves b untouched and lets each of its atoms be
  // used once. For [p, p, q] against [p, q, q], the first p takes the only p, the second finds
  // none, and the answer is false. The cost grows with the product of the lengths.
  SepList *rest = SepListDeepCopy(b);
  for (; a != nullptr; a = a->next) {
    SepList *match = rest;
    while (match != nullptr && !SepEqual(a->sep, match->sep)) match = match->next;
    if (match == nullptr) {
      SepListFree(rest);
      return false;
    }
    rest = SepListRemove(match, rest);
  }
  // Atoms left over mean that b has more than a: [p] against [p, q] ends with [q] and gives false.
  // The answer is taken before the leftovers are freed.
  bool equal = rest == nullptr;
  SepListFree(rest);
  return equal;
}
