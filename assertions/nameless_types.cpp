// Locally nameless traversals of type binders: PolyTypes, the type
// arguments inside terms and propositions, binder declarations, assertions
// and function specifications.
#include <cstdint>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"

namespace {

// Moves an owned pointer out of its slot. The slot is left null, so freeing the holder afterwards
// does not reach what was taken.
template <typename T>
T *TakeSlot(T **slot) {
  T *taken = *slot;
  *slot = nullptr;
  return taken;
}

// The kind is tested first because ids and indices share the value field: a free reference with
// value 3 matches id 3, a bound one with value 3 does not.
bool IsFreeTypeRefTo(const LogicTypeRef &ref, uint32_t id) {
  return ref.kind == LOGIC_REF_FREE && static_cast<uint32_t>(ref.value) == id;
}

// Matches index k exactly. Larger indices are left as they are and are not shifted down when k is
// opened.
bool IsBoundTypeRefAt(const LogicTypeRef &ref, uint64_t k) {
  return ref.kind == LOGIC_REF_BOUND && ref.value == k;
}

// A replaced bound reference: a bare one becomes the copy; an applied one
// needs a constructor application and keeps its arguments behind the copy's.
PolyType *ReplaceTypeReference(PolyType *type, const PolyType *replacement) {
  // The replacement is borrowed from the action and may be put in at several places, so each
  // occurrence gets a tree of its own.
  PolyType *copy = PolyTypeDeepCopy(replacement);
  // Opening #0 in "#0 A" with "F B" gives "F B A": the copy brings [B] and the old arguments [A]
  // are joined behind it.
  if (type->tag == POLY_TYPE_APP && !PolyTypeListIsEmpty(type->args)) {
    if (copy->tag != POLY_TYPE_APP) {
      FatalInternalError("cannot instantiate an applied type binder with a non-constructor type");
    }
    // TakeSlot nulls type->args, so the PolyTypeFree below frees the old node without the list
    // that was just handed over.
    copy->args = PolyTypeListConcat(copy->args != nullptr ? copy->args : PolyTypeListNew(),
                                    TakeSlot(&type->args));
  }
  PolyTypeFree(type);
  return copy;
}

// The new form of a CoreType held in a binder; the old reference is released.
CoreType *TraverseCoreType(CoreType *type, uint64_t k, const TypeBinderAction *action) {
  // Consumes the caller's reference and returns one to store in its place, so the field must be
  // reassigned from the result. A null type stays null.
  if (type == nullptr) return nullptr;
  // Stays null when the mode matches neither case, which the check after the switch turns into a
  // fatal error.
  CoreType *result = nullptr;
  switch (static_cast<TypeBinderMode>(action->mode)) {
    case TYPE_BINDER_CLOSE:
      result = CoreTypeClose(type, action->id, k);
      break;
    case TYPE_BINDER_OPEN: {
      // The action carries a PolyType, so each open converts it to a temporary CoreType, whose
      // reference is dropped as soon as CoreTypeOpen has returned.
      CoreType *replacement = CoreTypeFromPolyType(action->replacement);
      result = CoreTypeOpen(type, k, replacement);
      CoreTypeRelease(replacement);
      break;
    }
  }
  if (result == nullptr) FatalInternalError("unknown type binder action %u", action->mode);
  // Closing and opening both read the old type, so its reference is given up only once the result
  // exists.
  CoreTypeRelease(type);
  return result;
}

void TraverseTypeList(PolyTypeList *list, uint64_t k, const TypeBinderAction *action) {
  if (list == nullptr) return;
  for (PolyTypeListNode *n = list->head; n != nullptr; n = n->next) {
    // Opening can free the element and return another tree, so the result has to be stored back in
    // the node.
    n->type = PolyTypeBinderTraverse(n->type, k, action);
  }
}

// The return value can be ignored here, unlike in TraverseTypeList: a term is rewritten in place
// and its root pointer does not change.
void TraverseArgs(ExprValList *args, uint64_t k, const TypeBinderAction *action) {
  if (args == nullptr) return;
  for (ExprValListNode *n = args->head; n != nullptr; n = n->next) {
    ExprValTypeBinderTraverse(n->value, k, action);
  }
}

// k is the same for each binder of the list, because term binders do not count as type binders.
// Entries of another sort are skipped.
void ClosedBinderListTraverse(ClosedBinderList *list, uint64_t k, const TypeBinderAction *action) {
  size_t n = ClosedBinderListSize(list);
  for (size_t i = 0; i < n; i++) {
    ClosedBinder *binder = ClosedBinderListAt(list, i);
    if (binder->sort == BINDER_TERM) binder->type = TraverseCoreType(binder->type, k, action);
  }
}

// Each known tag returns from inside the switch, so reaching its end means an unknown tag, and the
// program stops rather than leave a type unvisited.
void SepTypeBinderTraverse(Sep *sep, uint64_t k, const TypeBinderAction *action) {
  if (sep == nullptr) return;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      ExprValTypeBinderTraverse(sep->data_at.addr, k, action);
      ExprValTypeBinderTraverse(sep->data_at.value, k, action);
      return;
    case SEP_UNDEF_DATA_AT:
      ExprValTypeBinderTraverse(sep->undef_data_at.addr, k, action);
      return;
    case SEP_ARR:
      ExprValTypeBinderTraverse(sep->arr.addr, k, action);
      ExprValTypeBinderTraverse(sep->arr.value, k, action);
      ExprValTypeBinderTraverse(sep->arr.length, k, action);
      return;
    case SEP_PRED:
      TraverseTypeList(sep->pred.type_args, k, action);
      TraverseArgs(sep->pred.args, k, action);
      return;
  }
  FatalInternalError("unknown separation in type-binder traversal");
}

void FPSpecTypeBinderTraverse(FPSpec *spec, uint64_t k, const TypeBinderAction *action) {
  if (spec == nullptr) return;
  if (spec->kind == FP_SPEC_PRED) {
    TraverseTypeList(spec->pred.type_args, k, action);
    TraverseArgs(spec->pred.args, k, action);
    return;
  }
  ExprValTypeBinderTraverse(spec->func.addr, k, action);
  if (spec->func.info == nullptr) return;
  // Each held specification has type binders of its own, which take the lowest indices inside it.
  // With k = 0 and two such binders, the outer variable is looked for at index 2. The depth is
  // added here because FuncSpecTypeBinderTraverse does not add it.
  for (FuncSpec *held = spec->func.info->specs; held != nullptr; held = held->next) {
    FuncSpecTypeBinderTraverse(held, BinderDepthAdd(k, ClosedBinderListSize(&held->type_binders)),
                               action);
  }
}

// The replacement is copied to any depth without shifting its indices. A loose bound index in it
// would be captured by whatever binder surrounds the place where it lands.
void RequireTypeOpenable(const PolyType *replacement) {
  if (replacement == nullptr || !PolyTypeIsLocallyClosed(replacement)) {
    FatalInternalError("opening a type binder requires a locally closed replacement");
  }
}

TypeBinderAction TypeCloseAction(uint32_t id) {
  TypeBinderAction action{};
  action.mode = TYPE_BINDER_CLOSE;
  action.id = id;
  return action;
}

// The action borrows the replacement, which must stay alive and unchanged until the traversal
// ends.
TypeBinderAction TypeOpenAction(const PolyType *replacement) {
  RequireTypeOpenable(replacement);
  TypeBinderAction action{};
  action.mode = TYPE_BINDER_OPEN;
  action.replacement = replacement;
  return action;
}

}  // namespace

// Consumes type and returns the tree to use instead, which may be a different node after an open.
// No form of PolyType binds a variable, so k stays the same all the way down.
PolyType *PolyTypeBinderTraverse(PolyType *type, uint64_t k, const TypeBinderAction *action) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      type->arrow.from = PolyTypeBinderTraverse(type->arrow.from, k, action);
      type->arrow.to = PolyTypeBinderTraverse(type->arrow.to, k, action);
      return type;
    case POLY_TYPE_APP:
      // Arguments come before the head: replacing the head frees this node and moves its arguments
      // behind the copy, so they must be finished by then. The copy itself is not walked again.
      TraverseTypeList(type->args, k, action);
      [[fallthrough]];
    case POLY_TYPE_REF:
      switch (static_cast<TypeBinderMode>(action->mode)) {
        case TYPE_BINDER_CLOSE:
          // Closing changes the head within the node, so the node and its arguments are kept.
          if (IsFreeTypeRefTo(type->head, action->id)) LogicTypeRefOfIndex(&type->head, k);
          return type;
        case TYPE_BINDER_OPEN:
          if (IsBoundTypeRefAt(type->head, k)) return ReplaceTypeReference(type, action->replacement);
          return type;
      }
      FatalInternalError("unknown type binder action %u", action->mode);
  }
  FatalInternalError("unknown polymorphic type in binder traversal");
}

// Treats the whole type as the body of one binder: with id 9, each free reference to 9 becomes
// index 0. The argument is consumed, so callers go on with the result.
PolyType *PolyTypeClose(PolyType *type, uint32_t id) {
  TypeBinderAction action = TypeCloseAction(id);
  return PolyTypeBinderTraverse(type, 0, &action);
}

// The inverse of PolyTypeClose when the replacement is a reference to the closed id. A null
// replacement, or one that is not locally closed, is fatal.
PolyType *PolyTypeOpen(PolyType *type, const PolyType *replacement) {
  TypeBinderAction action = TypeOpenAction(replacement);
  return PolyTypeBinderTraverse(type, 0, &action);
}

PolyTypeList *PolyTypeListClose(PolyTypeList *list, uint32_t id) {
  TypeBinderAction action = TypeCloseAction(id);
  TraverseTypeList(list, 0, &action);
  return list;
}

// All elements are opened at index 0, so they share a single variable. The header is kept and its
// nodes are updated; a null list comes back null.
PolyTypeList *PolyTypeListOpen(PolyTypeList *list, const PolyType *replacement) {
  TypeBinderAction action = TypeOpenAction(replacement);
  TraverseTypeList(list, 0, &action);
  return list;
}

ExprVal *ExprValTypeBinderTraverse(ExprVal *term, uint64_t k, const TypeBinderAction *action) {
  if (term == nullptr) return nullptr;
  auto traverse = [&](ExprVal *child) { ExprValTypeBinderTraverse(child, k, action); };
  // ExprValVisitChildren reports what is left to do. For an application the type arguments and the
  // argument list are still to be walked here, since the callback takes terms only.
  switch (ExprValVisitChildren(term, traverse)) {
    case EXPR_VAL_WALK_DONE:
      return term;
    case EXPR_VAL_WALK_APP:
      TraverseTypeList(term->app.type_args, k, action);
      TraverseArgs(term->app.args, k, action);
      return term;
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalInternalError("unknown expression in type-binder traversal");
}

Prop *PropTypeBinderTraverse(Prop *prop, uint64_t k, const TypeBinderAction *action) {
  // prop moves down the tree in the loop, so the root is kept aside for the return value.
  Prop *root = prop;
  while (prop != nullptr) {
    switch (static_cast<PropKind>(prop->tag)) {
      case PROP_KIND_TRUE:
      case PROP_KIND_FALSE:
        return root;
      case PROP_KIND_UNARY:
        prop = prop->unary.operand;
        continue;
      case PROP_KIND_BINARY:
        // The left side recurses while the right side continues the loop, so a long right-nested
        // chain such as p and (q and (r and s)) does not deepen the stack.
        PropTypeBinderTraverse(prop->binary.left, k, action);
        prop = prop->binary.right;
        continue;
      case PROP_KIND_PTR:
        ExprValTypeBinderTraverse(prop->ptr.term, k, action);
        return root;
      case PROP_KIND_COMPARE:
        ExprValTypeBinderTraverse(prop->compare.left, k, action);
        ExprValTypeBinderTraverse(prop->compare.right, k, action);
        return root;
      case PROP_KIND_QUANT:
        // The quantifier binds a term variable, so its body is visited at the same k.
        prop->quant.binder.type = TraverseCoreType(prop->quant.binder.type, k, action);
        prop = prop->quant.body;
        continue;
      case PROP_KIND_PRED:
        TraverseTypeList(prop->pred.type_args, k, action);
        TraverseArgs(prop->pred.args, k, action);
        return root;
    }
    FatalInternalError("unknown proposition in type-binder traversal");
  }
  return root;
}

void BinderGroupTypeBinderTraverse(BinderGroup *group, uint64_t k, const TypeBinderAction *action) {
  if (group == nullptr) return;
  // A type variable that becomes bound loses its free declaration. This has to happen before the
  // size is read below, because removal shrinks the group.
  if (action->mode == TYPE_BINDER_CLOSE) {
    BinderDecl *decl = BinderGroupFindById(group, static_cast<int32_t>(action->id));
    // The sort is checked so that a term declaration carrying the same number is not removed.
    if (decl != nullptr && decl->sort == BINDER_TYPE) BinderGroupRemoveById(group, decl->id);
  }
  size_t n = BinderGroupSize(group);
  for (size_t i = 0; i < n; i++) {
    BinderDecl *decl = BinderGroupAt(group, i);
    if (decl->sort == BINDER_TERM) decl->type = TraverseCoreType(decl->type, k, action);
  }
}

Assertion *AsrtTypeBinderTraverse(Assertion *a, uint64_t k, const TypeBinderAction *action) {
  if (a == nullptr) return nullptr;
  AssertionOwnFacts(a);  // its facts are rewritten in place
  // k counts type binders only, so the given variables and existentials of the assertion do not
  // raise it for the parts that follow.
  BinderGroupTypeBinderTraverse(&a->context_binders, k, action);
  BinderGroupTypeBinderTraverse(&a->given_vars, k, action);
  ClosedBinderListTraverse(&a->closed_exists, k, action);
  BinderGroupTypeBinderTraverse(&a->exist_list, k, action);
  for (CompoundLiteralStorage *c = a->compound_literals; c != nullptr; c = c->next) {
    ExprValTypeBinderTraverse(c->addr, k, action);
  }
  for (PropList *n = a->prop_list; n != nullptr; n = n->next) {
    PropTypeBinderTraverse(n->prop, k, action);
  }
  for (SepList *n = a->sep_list; n != nullptr; n = n->next) {
    SepTypeBinderTraverse(n->sep, k, action);
  }
  if (a->fp_spec_list != nullptr) {
    for (FPSpecListNode *n = a->fp_spec_list->head; n != nullptr; n = n->next) {
      FPSpecTypeBinderTraverse(n->spec, k, action);
    }
  }
  return a;
}

// k must already include the type binders of this specification, as FPSpecTypeBinderTraverse
// arranges. The type_binders list itself is not changed.
FuncSpec *FuncSpecTypeBinderTraverse(FuncSpec *spec, uint64_t k, const TypeBinderAction *action) {
  if (spec == nullptr) return nullptr;
  ClosedBinderListTraverse(&spec->with_binders, k, action);
  ClosedBinderListTraverse(&spec->param_binders, k, action);
  // Only these two return kinds have something to rewrite: a binder's type or a term. Any other
  // kind is passed over.
  if (spec->post.ret.kind == SPEC_RETURN_VALUE) {
    spec->post.ret.binder.type = TraverseCoreType(spec->post.ret.binder.type, k, action);
  } else if (spec->post.ret.kind == SPEC_RETURN_EXPR) {
    ExprValTypeBinderTraverse(spec->post.ret.expr, k, action);
  }
  for (AssertionList *n = spec->require; n != nullptr; n = n->next) {
    AsrtTypeBinderTraverse(n->assertion, k, action);
  }
  for (AssertionList *n = spec->post.ensure; n != nullptr; n = n->next) {
    AsrtTypeBinderTraverse(n->assertion, k, action);
  }
  return spec;
}

// The caller picks the index, so several variables can be closed by one call each, for example id
// 7 at 1 and id 8 at 0. Their declarations leave the assertion's binder groups too.
Assertion *AsrtCloseTypeVar(Assertion *a, uint32_t id, uint64_t k) {
  TypeBinderAction action = TypeCloseAction(id);
  return AsrtTypeBinderTraverse(a, k, &action);
}
