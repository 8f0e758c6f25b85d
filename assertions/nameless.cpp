// Locally nameless traversals: locally-closed tests and the term-binder
// walks over terms, propositions, separation atoms, function-pointer
// specifications and assertions.
#include "assertions/nameless.h"

#include <cstdint>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "semantics/env.h"

namespace {

// Empties the slot as it hands over the pointer, so that freeing the former holder afterwards
// cannot release what was taken.
template <typename T>
T *TakeSlot(T **slot) {
  T *taken = *slot;
  *slot = nullptr;
  return taken;
}

// The depth inside a quantifier body, which adds one binder; stops on overflow like every
// BinderDepthAdd.
uint64_t Deeper(uint64_t k) { return BinderDepthAdd(k, 1); }

// How far an outer binder's index rises inside the assertion. Open existentials count too,
// although they are not bound yet, because they keep their slots: 1 given variable, 2 open and 3
// closed existentials make 6.
uint64_t OwnBinderCount(const Assertion *a) {
  uint64_t count = BinderDepthAdd(BinderGroupSize(&a->given_vars), BinderGroupSize(&a->exist_list));
  return BinderDepthAdd(count, ClosedBinderListSize(&a->closed_exists));
}

// Both sides are narrowed to 32 unsigned bits because ids are signed in this interface but are
// stored through an unsigned conversion: id -1 matches a stored 4294967295.
bool IsFreeRefTo(const LogicVarRef &ref, int32_t id) {
  return ref.kind == LOGIC_REF_FREE &&
         static_cast<uint32_t>(ref.value) == static_cast<uint32_t>(id);
}

bool IsBoundRefAt(const LogicVarRef &ref, uint64_t k) {
  return ref.kind == LOGIC_REF_BOUND && ref.value == k;
}

// An application whose reference is replaced: a bare reference becomes the
// copy; an applied one needs an application and keeps its own arguments and
// type arguments behind the copy's.
ExprVal *ReplaceReference(ExprVal *term, const ExprVal *replacement) {
  // The action only lends its replacement, which may be needed at further occurrences, so each
  // occurrence gets its own copy. The term itself is consumed on both paths below.
  ExprVal *copy = ExprValDeepCopy(replacement);
  bool applied = !ExprValListIsEmpty(term->app.args) || !PolyTypeListIsEmpty(term->app.type_args);
  if (!applied) {
    ExprValFree(term);
    return copy;
  }
  // Only an application has lists that the term's own arguments can be appended to. A bare
  // reference has returned above, so it may become a term of another kind.
  if (copy->tag != EXPR_VAL_APP) {
    FatalInternalError("cannot instantiate an applied binder with a non-function expression");
  }
  // The replacement's arguments come first: f(x) put for the head of b(y) gives f(x, y). Taking
  // the lists out of the term keeps the free below from releasing arguments that the copy now
  // holds.
  copy->app.args = ExprValListConcat(copy->app.args, TakeSlot(&term->app.args));
  copy->app.type_args = PolyTypeListConcat(copy->app.type_args, TakeSlot(&term->app.type_args));
  ExprValFree(term);
  return copy;
}

// Under BINDER_OPEN_VARS: a bound reference to one of the action's binders
// becomes its variable, as replacing the application by a copy of the
// variable term would make it: the own lists stay, a missing one becomes an
// empty list.
void OpenVarInPlace(LogicVarRef *ref, PolyTypeList **type_args, ExprValList **args, uint64_t k,
                    const BinderAction *action) {
  uint64_t n = action->vars.count;
  // The value < k test must come before the subtraction, which is unsigned and would wrap.
  // Comparing the difference with n also avoids computing k + n, which could overflow.
  if (ref->kind != LOGIC_REF_BOUND || ref->value < k || ref->value - k >= n) return;
  // The last binder has the lowest index. With k = 2 and n = 3, index 4 takes ids[0], index 3
  // takes ids[1] and index 2 takes ids[2].
  int32_t id = action->vars.ids[n - 1 - (ref->value - k)];
  LogicVarRefOfId(ref, static_cast<uint32_t>(id));
  if (*type_args == nullptr) *type_args = PolyTypeListNew();
  if (*args == nullptr) *args = ExprValListNew();
}

// Walks the arguments before the head, since replacing the head may free this node and move its
// lists into the copy. In this order the replacement's own arguments are not walked either. Type
// arguments are left alone: a term binder action does not reach into types. Callers must store the
// returned pointer.
ExprVal *TraverseApplication(ExprVal *term, uint64_t k, const BinderAction *action) {
  if (term->app.args != nullptr) {
    for (ExprValListNode *node = term->app.args->head; node != nullptr; node = node->next) {
      node->value = ExprValBinderTraverse(node->value, k, action);
    }
  }
  LogicVarRef *ref = &term->app.ref;
  switch (static_cast<BinderMode>(action->mode)) {
    case BINDER_CLOSE:
      if (IsFreeRefTo(*ref, action->bind_id)) LogicVarRefOfIndex(ref, k);
      return term;
    case BINDER_OPEN:
      // Bound references to other indices stay as they are; opening one binder does not renumber
      // the rest.
      if (IsBoundRefAt(*ref, k)) return ReplaceReference(term, action->replacement);
      return term;
    case BINDER_SUBST:
      if (IsFreeRefTo(*ref, action->id)) return ReplaceReference(term, action->replacement);
      return term;
    case BINDER_OPEN_VARS:
      OpenVarInPlace(ref, &term->app.type_args, &term->app.args, k, action);
      return term;
  }
  FatalInternalError("unknown binder action %u", action->mode);
}

// A predicate is walked as a temporary application of its reference and
// lists, which are moved back afterwards.
void TraversePredicate(LogicVarRef *ref, PolyTypeList **type_args, ExprValList **args, uint64_t k,
                       const BinderAction *action) {
  if (action->mode == BINDER_CLOSE) {
    // Closing never replaces the node, so it works on the predicate itself,
    // as on an application.
    for (ExprValListNode *node = *args != nullptr ? (*args)->head : nullptr; node != nullptr;
         node = node->next) {
      // An argument may come back as a different node, so the result is written into the list.
      node->value = ExprValBinderTraverse(node->value, k, action);
    }
    if (IsFreeRefTo(*ref, action->bind_id)) LogicVarRefOfIndex(ref, k);
    return;
  }
  if (action->mode == BINDER_OPEN_VARS) {
    // The reference stays a reference: no temporary application is needed.
    if (*args != nullptr) {
      for (ExprValListNode *node = (*args)->head; node != nullptr; node = node->next) {
        node->value = ExprValBinderTraverse(node->value, k, action);
      }
    }
    OpenVarInPlace(ref, type_args, args, k, action);
    return;
  }
  // The temporary application takes over both lists and leaves the slots null, so the lists have
  // one owner while the walk may free or replace the node.
  ExprVal *app = ExprValNewRefApp(*ref, TakeSlot(type_args), TakeSlot(args));
  app = ExprValBinderTraverse(app, k, action);
  // A bare reference can be replaced by a term of any kind, which ReplaceReference accepts; a
  // predicate still needs a reference at its head, so the kind is checked here.
  if (app->tag != EXPR_VAL_APP) {
    FatalInternalError("cannot instantiate a predicate binder with a non-predicate expression");
  }
  *ref = app->app.ref;
  *type_args = TakeSlot(&app->app.type_args);
  *args = TakeSlot(&app->app.args);
  // Both lists have been moved out by now, so this frees the temporary node without the
  // predicate's arguments.
  ExprValFree(app);
}

// The replacement is copied below binders without shifting its indices. A loose bound reference in
// it would be captured by whichever binder encloses the copy, hence the check before any walk
// starts.
void RequireOpenable(const ExprVal *replacement) {
  if (replacement == nullptr || !ExprValIsLocallyClosed(replacement)) {
    FatalInternalError("opening a term binder requires a locally closed replacement");
  }
}

// The local bindings under BINDER_OPEN_VARS (inner depth k): the binders one
// after another, as opening each in turn substitutes them.
void OpenLocalVars(Assertion *a, uint64_t k, const BinderAction *action) {
  uint64_t n = action->vars.count;
  for (uint64_t i = 0; i < n; i++) {
    LogicVarRef bound;
    // Binder i sits at k + n - 1 - i: with k = 2 and n = 3 the rounds handle indices 4, 3 and 2.
    // Each round puts in a free variable, so a later round cannot match what an earlier one
    // inserted.
    LogicVarRefOfIndex(&bound, BinderDepthAdd(k, n - 1 - i));
    LogicVarRef var;
    LogicVarRefOfId(&var, static_cast<uint32_t>(action->vars.ids[i]));
    ExprValStackVar pattern;
    ExprValStackVar replacement;
    a->local_list = AssertionLocalListSubst(a->local_list, ExprValStackVarInit(&pattern, bound),
                                            ExprValStackVarInit(&replacement, var));
  }
}

// The id goes into bind_id, which shares its storage with replacement and vars; a walk may read it
// only under BINDER_CLOSE.
BinderAction CloseAction(int32_t id) {
  BinderAction action{};
  action.mode = BINDER_CLOSE;
  action.bind_id = id;
  return action;
}

// The action borrows the replacement, so the term must outlive every traversal that uses the
// action.
BinderAction OpenAction(const ExprVal *replacement) {
  RequireOpenable(replacement);
  BinderAction action{};
  action.mode = BINDER_OPEN;
  action.replacement = replacement;
  return action;
}

}  // namespace

// ---------------------------------------------------------------------------
// Locally-closed tests

OpenVarsAction::OpenVarsAction(size_t n) : ids_(inline_ids_) {
  // Up to 16 ids stay inside the object, so ids_ may point into the object itself; a memberwise
  // copy would point into the source. The inline ids start unset and must be filled in before the
  // action is applied.
  if (n > kInlineIds) {
    more_ids_.resize(n);
    // The pointer is taken after the resize, which may move the storage; the vector must not grow
    // later.
    ids_ = more_ids_.data();
  }
  action_.mode = BINDER_OPEN_VARS;
  action_.vars.ids = ids_;
  action_.vars.count = n;
}

uint64_t BinderDepthAdd(uint64_t depth, uint64_t count) {
  // Tested before adding, since the unsigned sum would wrap silently. UINT64_MAX - count cannot
  // wrap itself; depth UINT64_MAX - 1 with count 1 still passes, depth UINT64_MAX does not.
  if (depth > UINT64_MAX - count) FatalInternalError("binder depth overflow");
  return depth + count;
}

// Looks for a bound reference of whatever index. That is enough because no type form handled here
// introduces a binder, so a bound reference always points outside the type.
bool PolyTypeIsLocallyClosed(const PolyType *type) {
  if (type == nullptr) return true;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_REF:
      return type->head.kind != LOGIC_REF_BOUND;
    case POLY_TYPE_APP:
      if (type->head.kind == LOGIC_REF_BOUND) return false;
      if (type->args != nullptr) {
        for (const PolyTypeListNode *node = type->args->head; node != nullptr; node = node->next) {
          if (!PolyTypeIsLocallyClosed(node->type)) return false;
        }
      }
      return true;
    case POLY_TYPE_ARROW:
      return PolyTypeIsLocallyClosed(type->arrow.from) && PolyTypeIsLocallyClosed(type->arrow.to);
  }
  FatalInternalError("unknown polymorphic type in binder traversal");
}

bool ExprValIsLocallyClosed(const ExprVal *term) {
  if (term == nullptr) return true;
  bool closed = true;
  // Once one child has failed, the short circuit skips the recursion into the remaining children.
  auto check = [&](ExprVal *const &child) { closed = closed && ExprValIsLocallyClosed(child); };
  switch (ExprValVisitChildren(term, check)) {
    case EXPR_VAL_WALK_DONE:
      return closed;
    // Applications are examined here because their head and type arguments can hold bound
    // references as well as their arguments.
    case EXPR_VAL_WALK_APP:
      if (term->app.ref.kind == LOGIC_REF_BOUND) return false;
      if (term->app.type_args != nullptr) {
        for (const PolyTypeListNode *node = term->app.type_args->head; node != nullptr;
             node = node->next) {
          if (!PolyTypeIsLocallyClosed(node->type)) return false;
        }
      }
      if (term->app.args != nullptr) {
        for (const ExprValListNode *node = term->app.args->head; node != nullptr;
             node = node->next) {
          if (!ExprValIsLocallyClosed(node->value)) return false;
        }
      }
      return true;
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalInternalError("unknown expression in binder traversal");
}

// ---------------------------------------------------------------------------
// General traversals

ExprVal *ExprValBinderTraverse(ExprVal *term, uint64_t k, const BinderAction *action) {
  if (term == nullptr) return nullptr;
  // The child is taken by reference so that a replaced subterm is stored back in its parent. The
  // depth is passed on unchanged: no term form adds a binder.
  auto traverse = [&](ExprVal *&child) { child = ExprValBinderTraverse(child, k, action); };
  switch (ExprValVisitChildren(term, traverse)) {
    case EXPR_VAL_WALK_DONE:
      return term;
    case EXPR_VAL_WALK_APP:
      return TraverseApplication(term, k, action);
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalInternalError("unknown expression in binder traversal");
}

// Edits the nodes in place, so the root returned is always the one given. The walk loops along the
// last child and recurses only into the left side of a binary node, so a long right-nested chain
// does not deepen the stack.
Prop *PropBinderTraverse(Prop *prop, uint64_t k, const BinderAction *action) {
  Prop *root = prop;
  while (prop != nullptr) {
    switch (static_cast<PropKind>(prop->tag)) {
      case PROP_KIND_TRUE:
      case PROP_KIND_FALSE:
        return root;
      case PROP_KIND_UNARY:
        prop = prop->unary.operand;
        continue;
      case PROP_KIND_QUANT:
        // The loop never climbs back out of a quantifier body, so the raised depth may simply
        // replace k. Under two nested quantifiers, a walk started at 0 handles index 2.
        k = Deeper(k);
        prop = prop->quant.body;
        continue;
      case PROP_KIND_BINARY:
        // The result can be dropped because the root stays the same. The depth is passed by value,
        // so quantifiers on the left do not affect the right side.
        PropBinderTraverse(prop->binary.left, k, action);
        prop = prop->binary.right;
        continue;
      case PROP_KIND_PTR:
        prop->ptr.term = ExprValBinderTraverse(prop->ptr.term, k, action);
        return root;
      case PROP_KIND_COMPARE:
        prop->compare.left = ExprValBinderTraverse(prop->compare.left, k, action);
        prop->compare.right = ExprValBinderTraverse(prop->compare.right, k, action);
        return root;
      case PROP_KIND_PRED:
        TraversePredicate(&prop->pred.ref, &prop->pred.type_args, &prop->pred.args, k, action);
        return root;
    }
    FatalInternalError("unknown proposition in binder traversal");
  }
  return root;
}

// Atoms bind nothing, so each part is walked at the same depth. The atom node itself is kept; only
// the terms and predicate lists it holds may be replaced.
Sep *SepBinderTraverse(Sep *sep, uint64_t k, const BinderAction *action) {
  if (sep == nullptr) return nullptr;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      sep->data_at.addr = ExprValBinderTraverse(sep->data_at.addr, k, action);
      sep->data_at.value = ExprValBinderTraverse(sep->data_at.value, k, action);
      return sep;
    case SEP_UNDEF_DATA_AT:
      sep->undef_data_at.addr = ExprValBinderTraverse(sep->undef_data_at.addr, k, action);
      return sep;
    case SEP_ARR:
      sep->arr.addr = ExprValBinderTraverse(sep->arr.addr, k, action);
      sep->arr.value = ExprValBinderTraverse(sep->arr.value, k, action);
      sep->arr.length = ExprValBinderTraverse(sep->arr.length, k, action);
      return sep;
    case SEP_PRED:
      TraversePredicate(&sep->pred.ref, &sep->pred.type_args, &sep->pred.args, k, action);
      return sep;
  }
  return sep;
}

// ---------------------------------------------------------------------------
// Entry points

ExprVal *ExprValClose(ExprVal *term, int32_t id) {
  // Index 0 at the root stands for the new binder. Existing indices are not shifted, so the term
  // must not already hold a loose reference to that binder's index, or the two would merge.
  BinderAction action = CloseAction(id);
  return ExprValBinderTraverse(term, 0, &action);
}

// Undoes ExprValClose when given the variable's term. The term passed in may be freed, so only the
// returned root may be used; the replacement stays with the caller.
ExprVal *ExprValOpen(ExprVal *term, const ExprVal *replacement) {
  BinderAction action = OpenAction(replacement);
  return ExprValBinderTraverse(term, 0, &action);
}

// A reference to id directly in the proposition becomes index 0, and one below a quantifier
// becomes index 1.
Prop *PropClose(Prop *prop, int32_t id) {
  BinderAction action = CloseAction(id);
  return PropBinderTraverse(prop, 0, &action);
}

Prop *PropOpen(Prop *prop, const ExprVal *replacement) {
  BinderAction action = OpenAction(replacement);
  return PropBinderTraverse(prop, 0, &action);
}

Sep *SepClose(Sep *sep, int32_t id) {
  BinderAction action = CloseAction(id);
  return SepBinderTraverse(sep, 0, &action);
}

Sep *SepOpen(Sep *sep, const ExprVal *replacement) {
  BinderAction action = OpenAction(replacement);
  return SepBinderTraverse(sep, 0, &action);
}

// ---------------------------------------------------------------------------
// Function-pointer specifications and assertions

FPSpec *FPSpecBinderTraverse(FPSpec *spec, uint64_t k, const BinderAction *action) {
  if (spec == nullptr) return nullptr;
  switch (static_cast<FPSpecKind>(spec->kind)) {
    case FP_SPEC_PRED:
      TraversePredicate(&spec->pred.ref, &spec->pred.type_args, &spec->pred.args, k, action);
      return spec;
    case FP_SPEC_FUNC:
      spec->func.addr = ExprValBinderTraverse(spec->func.addr, k, action);
      if (spec->func.info == nullptr) return spec;
      for (FuncSpec *held = spec->func.info->specs; held != nullptr; held = held->next) {
        // The With and parameter binders lie between the handled binder and the contents. With k =
        // 1, two With binders and one parameter, d is 4; ensure is walked at 5 if a value is
        // returned, otherwise also at 4.
        uint64_t d = BinderDepthAdd(k, ClosedBinderListSize(&held->with_binders));
        d = BinderDepthAdd(d, ClosedBinderListSize(&held->param_binders));
        uint64_t e = held->post.ret.kind == SPEC_RETURN_VALUE ? BinderDepthAdd(d, 1) : d;
        for (AssertionList *n = held->require; n != nullptr; n = n->next) {
          // Each assertion adds its own binders on top of d. It is edited in place, so the result
          // need not be stored.
          AsrtTermBinderTraverse(n->assertion, d, action);
        }
        // A return expression lies outside the extra binder for the returned value, so it uses d
        // rather than e.
        if (held->post.ret.kind == SPEC_RETURN_EXPR) {
          held->post.ret.expr = ExprValBinderTraverse(held->post.ret.expr, d, action);
        }
        for (AssertionList *n = held->post.ensure; n != nullptr; n = n->next) {
          AsrtTermBinderTraverse(n->assertion, e, action);
        }
      }
      return spec;
  }
  FatalInternalError("unknown function pointer specification in binder traversal");
}

FPSpec *FPSpecClose(FPSpec *spec, int32_t id) {
  BinderAction action = CloseAction(id);
  return FPSpecBinderTraverse(spec, 0, &action);
}

FPSpec *FPSpecOpen(FPSpec *spec, const ExprVal *replacement) {
  BinderAction action = OpenAction(replacement);
  return FPSpecBinderTraverse(spec, 0, &action);
}

// With outer 0, one given variable and two closed existentials, the contents are walked at depth
// 3, since indices 0 to 2 belong to the assertion itself.
Assertion *AsrtTermBinderTraverse(Assertion *a, uint64_t outer, const BinderAction *action) {
  if (a == nullptr) return nullptr;
  return AsrtTermBinderApply(a, BinderDepthAdd(outer, OwnBinderCount(a)), action);
}

Assertion *AsrtTermBinderApply(Assertion *a, uint64_t k, const BinderAction *action) {
  if (a == nullptr) return nullptr;
  AssertionOwnFacts(a);  // its facts are rewritten in place
  // Closing binds the variable: it stops being declared outside the branch.
  if (action->mode == BINDER_CLOSE) BinderGroupRemoveById(&a->context_binders, action->bind_id);
  for (CompoundLiteralStorage *c = a->compound_literals; c != nullptr; c = c->next) {
    c->addr = ExprValBinderTraverse(c->addr, k, action);
  }
  // Dropping declarations can lower the assertion's own binder count after k was computed. That
  // does no harm here, because substitution matches references by id and does not compare them
  // with k.
  if (action->mode == BINDER_SUBST) {
    BinderGroupRemoveById(&a->context_binders, action->id);
    BinderGroupRemoveById(&a->given_vars, action->id);
    BinderGroupRemoveById(&a->exist_list, action->id);
  }
  for (PropList *n = a->prop_list; n != nullptr; n = n->next) {
    PropBinderTraverse(n->prop, k, action);
  }
  for (SepList *n = a->sep_list; n != nullptr; n = n->next) {
    // Stored back like a term's root, while propositions above and specifications below are edited
    // in place and their results dropped.
    n->sep = SepBinderTraverse(n->sep, k, action);
  }
  if (a->fp_spec_list != nullptr) {
    for (FPSpecListNode *n = a->fp_spec_list->head; n != nullptr; n = n->next) {
      // The assertion's depth becomes the outer depth for the assertions nested in the
      // specification, which add their own binders again.
      FPSpecBinderTraverse(n->spec, k, action);
    }
  }
  // Everything else has been rewritten by this point; only the local bindings remain.
  if (a->local_list == nullptr) return a;
  // The local bindings are rewritten as a substitution of one reference. The
  // substitution only reads its pattern and replacement, so both live here:
  // closing a specification does this for every binder of every branch.
  LogicVarRef bound;
  ExprValStackVar bound_var;
  // The reference to index k is the replacement when closing and the pattern when opening. The
  // stack terms are declared outside the switch so that they outlive the substitution calls that
  // read them.
  const ExprVal *bound_ref = ExprValStackVarInit(&bound_var, *LogicVarRefOfIndex(&bound, k));
  LogicVarRef by_id;
  ExprValStackVar free_var;
  switch (static_cast<BinderMode>(action->mode)) {
    case BINDER_CLOSE: {
      LogicVarRefOfId(&by_id, static_cast<uint32_t>(action->bind_id));
      const ExprVal *free_ref = ExprValStackVarInit(&free_var, by_id);
      a->local_list = AssertionLocalListSubst(a->local_list, free_ref, bound_ref);
      return a;
    }
    case BINDER_OPEN:
      a->local_list = AssertionLocalListSubst(a->local_list, bound_ref, action->replacement);
      return a;
    case BINDER_SUBST: {
      LogicVarRefOfId(&by_id, static_cast<uint32_t>(action->id));
      const ExprVal *free_ref = ExprValStackVarInit(&free_var, by_id);
      a->local_list = AssertionLocalListSubst(a->local_list, free_ref, action->replacement);
      return a;
    }
    case BINDER_OPEN_VARS:
      // Several indices are handled here, so the single reference to k built above is not used.
      OpenLocalVars(a, k, action);
      return a;
  }
  FatalInternalError("unknown binder action %u", action->mode);
}

// The variable becomes the index just past the assertion's own binders: with two of them,
// references directly in its contents become index 2. Its declaration leaves context_binders in
// the same pass.
Assertion *AsrtCloseVar(Assertion *a, int32_t id) {
  BinderAction action = CloseAction(id);
  return AsrtTermBinderTraverse(a, 0, &action);
}

// The reverse of AsrtCloseVar for references, but it adds no declaration: a variable brought in by
// the replacement is not entered in context_binders.
Assertion *AsrtOpenOuter(Assertion *a, const ExprVal *replacement) {
  BinderAction action = OpenAction(replacement);
  return AsrtTermBinderTraverse(a, 0, &action);
}

// Needs the same closed replacement as opening, because the copies also land below binders
// unshifted. The id has a field of its own since the union is taken by the replacement. The id's
// declarations in the assertion are dropped as well.
Assertion *AsrtSubstFreeVar(Assertion *a, int32_t id, const ExprVal *replacement) {
  RequireOpenable(replacement);
  BinderAction action{};
  action.mode = BINDER_SUBST;
  action.id = id;
  action.replacement = replacement;
  return AsrtTermBinderTraverse(a, 0, &action);
}
