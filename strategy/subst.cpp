/*
 * Replaces a free variable by id throughout a term, type, proposition or list of separation atoms.
 * The walkers for propositions and atoms find the terms they hold and pass the slots to
 * substExprVal; that one works bottom up and swaps a matching reference through ReplaceReference,
 * while types have a walker of their own. Working on slots lets a root be replaced under its
 * owner. A null value or type makes the term and type walkers do nothing, and a tag outside the
 * handled cases is fatal.
 */
#include "strategy/subst.h"

#include "assertions/expr_val.h"
#include "assertions/logic_ref.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"

namespace {

// Widening goes through uint32_t so a negative id is zero-extended: id -1 is compared as
// 4294967295, not as a sign-extended 64-bit number.
bool IsFreeVar(const LogicVarRef &ref, int32_t id) {
  return ref.kind == LOGIC_REF_FREE && ref.value == static_cast<uint64_t>(static_cast<uint32_t>(id));
}

bool IsFreeType(const LogicTypeRef &ref, int32_t id) {
  return ref.kind == LOGIC_REF_FREE && ref.value == static_cast<uint64_t>(static_cast<uint32_t>(id));
}

void SubstList(ExprValList *list, int32_t id, const ExprVal *value) {
  if (list == nullptr) return;
  for (ExprValListNode *n = list->head; n != nullptr; n = n->next) substExprVal(&n->value, id, value);
}

// The reference to id at *slot is replaced; its own arguments (already
// substituted) follow the value's when the value is an application.
void ReplaceReference(ExprVal **slot, const ExprVal *value) {
  ExprVal *term = *slot;
  bool applied = !ExprValListIsEmpty(term->app.args);
  if (value->tag != EXPR_VAL_APP) {
    if (applied) FatalSymexecError("Complex function");
    // value is copied after this, so it must not point into the term being freed.
    ExprValFree(term);
    *slot = ExprValDeepCopy(value);
    return;
  }
  ExprVal *copy = ExprValDeepCopy(value);
  if (copy->app.args == nullptr) copy->app.args = ExprValListNew();
  if (applied) {
    copy->app.args = ExprValListConcat(copy->app.args, term->app.args);
    // The argument nodes now belong to the copy; clearing the field keeps the ExprValFree below
    // from releasing them.
    term->app.args = nullptr;
  }
  ExprValFree(term);
  *slot = copy;
}

}  // namespace

void substExprVal(ExprVal **slot, int32_t id, const ExprVal *value) {
  ExprVal *term = *slot;
  if (term == nullptr || value == nullptr) return;
  auto visit = [&](ExprVal *&child) { substExprVal(&child, id, value); };
  switch (ExprValVisitChildren(term, visit)) {
    case EXPR_VAL_WALK_DONE:
      return;
    case EXPR_VAL_WALK_APP:
      // Arguments go first, so the inserted copy is not walked again: x := f(x) turns x into f(x)
      // and stops there.
      SubstList(term->app.args, id, value);
      if (IsFreeVar(term->app.ref, id)) ReplaceReference(slot, value);
      return;
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalSymexecError("Not implemented in substExprVal()");
}

void substPolyType(PolyType **slot, int32_t id, const PolyType *type) {
  PolyType *t = *slot;
  if (t == nullptr || type == nullptr) return;
  switch (static_cast<PolyTypeTag>(t->tag)) {
    case POLY_TYPE_REF:
      if (IsFreeType(t->head, id)) {
        PolyTypeFree(t);
        *slot = PolyTypeDeepCopy(type);
      }
      return;
    case POLY_TYPE_APP:
      if (IsFreeType(t->head, id) && PolyTypeListIsEmpty(t->args)) {
        PolyTypeFree(t);
        *slot = PolyTypeDeepCopy(type);
        return;
      }
      // A matching head that has arguments stays: for id 5, 5 applied to [5] becomes 5 applied to
      // [type].
      if (t->args != nullptr) {
        for (PolyTypeListNode *n = t->args->head; n != nullptr; n = n->next) {
          substPolyType(&n->type, id, type);
        }
      }
      return;
    case POLY_TYPE_ARROW:
      substPolyType(&t->arrow.from, id, type);
      substPolyType(&t->arrow.to, id, type);
      return;
  }
  FatalSymexecError("Not implemented in substPolyType()");
}

void substProp(Prop *prop, int32_t id, const ExprVal *value) {
  if (prop == nullptr) return;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return;
    case PROP_KIND_UNARY:
      substProp(prop->unary.operand, id, value);
      return;
    case PROP_KIND_BINARY:
      substProp(prop->binary.left, id, value);
      substProp(prop->binary.right, id, value);
      return;
    case PROP_KIND_PTR:
      substExprVal(&prop->ptr.term, id, value);
      return;
    case PROP_KIND_COMPARE:
      substExprVal(&prop->compare.left, id, value);
      substExprVal(&prop->compare.right, id, value);
      return;
    case PROP_KIND_QUANT:
      substProp(prop->quant.body, id, value);
      return;
    case PROP_KIND_PRED:
      // Just the arguments change; the predicate's own reference stays even when it is free and
      // carries this id.
      SubstList(prop->pred.args, id, value);
      return;
  }
  FatalSymexecError("Not implemented in substProp()");
}

void substSep(SepList *list, int32_t id, const ExprVal *value) {
  for (SepList *n = list; n != nullptr; n = n->next) {
    Sep *sep = n->sep;
    if (sep == nullptr) continue;
    // Each handled case ends in continue, which goes on to the next atom, so only an unhandled tag
    // falls out of the switch to the fatal error.
    switch (static_cast<SepKind>(sep->tag)) {
      case SEP_DATA_AT:
        substExprVal(&sep->data_at.addr, id, value);
        substExprVal(&sep->data_at.value, id, value);
        continue;
      case SEP_UNDEF_DATA_AT:
        substExprVal(&sep->undef_data_at.addr, id, value);
        continue;
      case SEP_ARR:
        substExprVal(&sep->arr.addr, id, value);
        substExprVal(&sep->arr.length, id, value);
        substExprVal(&sep->arr.value, id, value);
        continue;
      case SEP_PRED:
        SubstList(sep->pred.args, id, value);
        continue;
    }
    FatalSymexecError("Not implemented in substSep()");
  }
}
