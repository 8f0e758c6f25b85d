// Unification of terms, types and propositions; equality under source
// equalities; occurrence tests and the checks on candidate mappings.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/logic_ref.h"
#include "assertions/mapping.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "compiler/real_lit.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/unify.h"

namespace {

// The id is widened without sign extension, so id -1 matches a stored 4294967295.
bool IsFreeId(uint64_t kind, uint64_t value, int32_t id) {
  return kind == LOGIC_REF_FREE && value == static_cast<uint64_t>(static_cast<uint32_t>(id));
}

// The id of a free, argument-free logic variable reference, else -1.
int64_t BareVarId(const ExprVal *t) {
  if (t == nullptr || t->tag != EXPR_VAL_APP || t->app.ref.kind != LOGIC_REF_FREE) return -1;
  // Type arguments are ignored, so a reference with type arguments alone is bare and can be bound
  // by unifyExprVal.
  if (!ExprValListIsEmpty(t->app.args)) return -1;
  return static_cast<int64_t>(t->app.ref.value);
}

// The id of a free type reference applied to nothing, else -1.
int64_t BareTypeVarId(const PolyType *t) {
  // An arrow has no head to read, so its tag is ruled out first. A bare reference and one applied
  // to an empty list both give the id.
  if (t == nullptr || t->tag == POLY_TYPE_ARROW || t->head.kind != LOGIC_REF_FREE) return -1;
  if (t->tag == POLY_TYPE_APP && !PolyTypeListIsEmpty(t->args)) return -1;
  return static_cast<int64_t>(t->head.value);
}

bool StringTextEqual(const char *a, const char *b) {
  // Null equals just null: a null text and an empty one differ.
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// False for a key that is present but unbound; intMappingContains is what tells whether the key
// exists.
bool HasValue(const intMapping *m, uint32_t id) { return intMappingFind(id, m) != nullptr; }

}  // namespace

// ---- Unification ---------------------------------------------------------------------

int32_t unifyExprVal(const ExprVal *t, const ExprVal *s, intMapping *mapping,
                     intMapping *scratch) {
  // On failure the mapping may already hold bindings from parts that matched, so the solver passes
  // a copy and drops it when the result is 0.
  if (t == nullptr || s == nullptr) return t == s;
  int64_t var = BareVarId(t);
  // Comes before the tag comparison, because an unbound key can match a source term of any shape.
  if (var >= 0 && intMappingContains(static_cast<uint32_t>(var), mapping)) {
    uint32_t id = static_cast<uint32_t>(var);
    MappingValue *bound = intMappingFind(id, mapping);
    // A bound key is compared, not unified again: f(x, x) against f(1, 2) binds x to 1 and then
    // fails on 2.
    if (bound != nullptr) {
      return bound->tag == MAPPING_VALUE_EXPR_VAL &&
             ExprValEqual(static_cast<const ExprVal *>(bound->payload), s);
    }
    // A term with bound references would lose its quantifier if it were stored and used elsewhere.
    if (!ExprValIsLocallyClosed(s)) return 0;
    // The mapping gets its own copy, as s stays part of the source.
    intMappingInsert(id, mappingValueOfExprVal(ExprValDeepCopy(s), 1), mapping);
    return 1;
  }
  // Scratch entries are fixed: a key without a value fails instead of being bound. The mapping is
  // consulted first, so a key held by both is treated as bindable.
  if (var >= 0 && intMappingContains(static_cast<uint32_t>(var), scratch)) {
    MappingValue *fixed = intMappingFind(static_cast<uint32_t>(var), scratch);
    return fixed != nullptr && fixed->tag == MAPPING_VALUE_EXPR_VAL &&
           ExprValEqual(static_cast<const ExprVal *>(fixed->payload), s);
  }
  // From here t is not a bare key, so the two terms have to share their shape, and existentials
  // can bind deeper inside.
  if (t->tag != s->tag) return 0;
  switch (static_cast<ExprValTag>(t->tag)) {
    case EXPR_VAL_CONST:
      return t->const_value == s->const_value;
    case EXPR_VAL_FLOAT_CONST:
      return ExprValEqual(t, s);
    case EXPR_VAL_REAL_LIT:
      return RealLitEqual(t->real, s->real);
    case EXPR_VAL_SIZEOF:
      return StoreCTypeEqual(t->size_type, s->size_type);
    case EXPR_VAL_FIELD_ADDR:
      // The field is compared before the base, so differing fields fail before anything is bound.
      return t->field_addr.field_id == s->field_addr.field_id &&
             unifyExprVal(t->field_addr.base, s->field_addr.base, mapping, scratch);
    case EXPR_VAL_PTR_OFFSET:
      return StoreCTypeEqual(t->ptr_offset.element, s->ptr_offset.element) &&
             unifyExprVal(t->ptr_offset.base, s->ptr_offset.base, mapping, scratch) &&
             unifyExprVal(t->ptr_offset.index, s->ptr_offset.index, mapping, scratch);
    case EXPR_VAL_UNOP:
      return t->unop.op == s->unop.op &&
             unifyExprVal(t->unop.operand, s->unop.operand, mapping, scratch);
    case EXPR_VAL_BINOP:
      return t->binop.op == s->binop.op &&
             unifyExprVal(t->binop.left, s->binop.left, mapping, scratch) &&
             unifyExprVal(t->binop.right, s->binop.right, mapping, scratch);
    case EXPR_VAL_APP:
      // An existential applied to arguments is not bound; its head has to be the same reference.
      // With x unbound, x(a) fails against f(a) and matches x(a).
      return LogicVarRefEqual(&t->app.ref, &s->app.ref) &&
             unifyExprValList(t->app.args, s->app.args, mapping, scratch) &&
             unifyPolyTypeList(t->app.type_args, s->app.type_args, mapping);
    case EXPR_VAL_INDEX:
      return unifyExprVal(t->index.list, s->index.list, mapping, scratch) &&
             unifyExprVal(t->index.index, s->index.index, mapping, scratch);
    case EXPR_VAL_TIME_COST:
      // Two time cost terms match without any further comparison.
      return 1;
    case EXPR_VAL_STRING_LIT:
      return StringTextEqual(t->string_text, s->string_text);
  }
  FatalSymexecError("unifyExprVal: unknown expression tag %d", static_cast<int>(t->tag));
}

int32_t unifyExprValList(const ExprValList *t, const ExprValList *s, intMapping *mapping,
                         intMapping *scratch) {
  const ExprValListNode *a = t != nullptr ? t->head : nullptr;
  const ExprValListNode *b = s != nullptr ? s->head : nullptr;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!unifyExprVal(a->value, b->value, mapping, scratch)) return 0;
  }
  // The lengths are compared after the common part has been unified: [x] against [1, 2] binds x to
  // 1 and then returns 0.
  return a == nullptr && b == nullptr;
}

int32_t unifyPolyType(const PolyType *t, const PolyType *s, intMapping *mapping) {
  if (t == nullptr || s == nullptr) return t == s;
  // Arrow types are excluded before the head is read. The key test comes before the tag switch, so
  // an unbound type variable can match an arrow as well.
  if (t->tag != POLY_TYPE_ARROW && t->head.kind == LOGIC_REF_FREE &&
      intMappingContains(static_cast<uint32_t>(t->head.value), mapping)) {
    // A type existential applied to arguments would be bound to a whole
    // type of another kind: it unifies with nothing.
    if (BareTypeVarId(t) < 0) return 0;
    uint32_t id = static_cast<uint32_t>(t->head.value);
    MappingValue *bound = intMappingFind(id, mapping);
    // A key already bound to a term fails here, because its tag is not that of a type.
    if (bound != nullptr) {
      return bound->tag == MAPPING_VALUE_POLY_TYPE &&
             PolyTypeEqual(static_cast<const PolyType *>(bound->payload), s);
    }
    if (!PolyTypeIsLocallyClosed(s)) return 0;
    intMappingInsert(id, mappingValueOfPolyType(PolyTypeDeepCopy(s), 1), mapping);
    return 1;
  }
  switch (static_cast<PolyTypeTag>(t->tag)) {
    case POLY_TYPE_REF:
      // A bare reference and a constructor applied to nothing name the same type.
      return s->tag != POLY_TYPE_ARROW && LogicTypeRefEqual(&t->head, &s->head) &&
             PolyTypeListIsEmpty(s->args);
    case POLY_TYPE_APP:
      if (s->tag == POLY_TYPE_ARROW || !LogicTypeRefEqual(&t->head, &s->head)) return 0;
      // A null argument list counts as empty, so a constructor with no list matches the same one
      // applied to an empty list.
      return unifyPolyTypeList(t->args, s->args, mapping);
    case POLY_TYPE_ARROW:
      // Bindings made in the domain hold in the result: A -> A against nat -> bool binds A to nat
      // and then fails.
      return s->tag == POLY_TYPE_ARROW && unifyPolyType(t->arrow.from, s->arrow.from, mapping) &&
             unifyPolyType(t->arrow.to, s->arrow.to, mapping);
  }
  FatalSymexecError("unifyPolyType: unknown type tag %d", static_cast<int>(t->tag));
}

int32_t unifyPolyTypeList(const PolyTypeList *t, const PolyTypeList *s, intMapping *mapping) {
  const PolyTypeListNode *a = t != nullptr ? t->head : nullptr;
  const PolyTypeListNode *b = s != nullptr ? s->head : nullptr;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!unifyPolyType(a->type, b->type, mapping)) return 0;
  }
  return a == nullptr && b == nullptr;
}

int32_t unifyProp(const Prop *t, const Prop *s, intMapping *mapping, intMapping *scratch) {
  if (t == nullptr || s == nullptr) return t == s;
  if (t->tag != s->tag) return 0;
  // The match is by structure, with no symmetry of operators: target a == 1 does not match source
  // 1 == a, even if a is an unbound key.
  switch (static_cast<PropKind>(t->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return 1;
    case PROP_KIND_UNARY:
      return t->unary.op == s->unary.op &&
             unifyProp(t->unary.operand, s->unary.operand, mapping, scratch);
    case PROP_KIND_BINARY:
      return t->binary.op == s->binary.op &&
             unifyProp(t->binary.left, s->binary.left, mapping, scratch) &&
             unifyProp(t->binary.right, s->binary.right, mapping, scratch);
    case PROP_KIND_PTR:
      return t->ptr.op == s->ptr.op && unifyExprVal(t->ptr.term, s->ptr.term, mapping, scratch);
    case PROP_KIND_COMPARE:
      return t->compare.op == s->compare.op &&
             unifyExprVal(t->compare.left, s->compare.left, mapping, scratch) &&
             unifyExprVal(t->compare.right, s->compare.right, mapping, scratch);
    case PROP_KIND_QUANT:
      // Binder types have to be equal as they stand, so a type existential cannot be bound through
      // them. Nothing else of the binder is compared.
      return t->quant.op == s->quant.op &&
             CoreTypeEqual(t->quant.binder.type, s->quant.binder.type) &&
             unifyProp(t->quant.body, s->quant.body, mapping, scratch);
    case PROP_KIND_PRED:
      return LogicVarRefEqual(&t->pred.ref, &s->pred.ref) &&
             unifyPolyTypeList(t->pred.type_args, s->pred.type_args, mapping) &&
             unifyExprValList(t->pred.args, s->pred.args, mapping, scratch);
  }
  FatalSymexecError("unifyProp: unknown proposition tag %d", static_cast<int>(t->tag));
}

// ---- Source equalities ------------------------------------------------------------

UnifyEquality *unifyEqualityPrepend(ExprVal *left, ExprVal *right, UnifyEquality *list) {
  // Released with free in unifyEqualityListFree, so the two have to change together.
  UnifyEquality *pair = static_cast<UnifyEquality *>(xmalloc(sizeof(UnifyEquality)));
  pair->left = left;
  pair->right = right;
  pair->next = list;
  return pair;
}

void unifyEqualityListFree(UnifyEquality *list) {
  while (list != nullptr) {
    // Read before the pair is freed.
    UnifyEquality *next = list->next;
    ExprValFree(list->left);
    ExprValFree(list->right);
    free(list);
    list = next;
  }
}

int32_t exprEqualUnderEqualities(const ExprVal *t1, const ExprVal *t2,
                                 const UnifyEquality *equalities) {
  if (ExprValEqual(t1, t2)) return 1;
  // Without equalities the comparison above is the whole answer, and the null tests keep the code
  // below from reading a missing term.
  if (equalities == nullptr || t1 == nullptr || t2 == nullptr) return 0;
  // Breadth first over the terms that equalities connect to t1; each term
  // is visited once, so cycles of equalities end.
  std::vector<const ExprVal *> seen{t1};
  // Indexing instead of iterators matters, as push_back below can move the vector while it is
  // walked. With a == b and c == b, asking a against c visits a, reaches b, and from b reaches c.
  for (size_t next = 0; next < seen.size(); next++) {
    const ExprVal *current = seen[next];
    for (const UnifyEquality *e = equalities; e != nullptr; e = e->next) {
      const ExprVal *other = nullptr;
      // An equality is followed in both directions.
      if (ExprValEqual(e->left, current)) {
        other = e->right;
      } else if (ExprValEqual(e->right, current)) {
        other = e->left;
      } else {
        continue;
      }
      // Compared by structure, not by address, as the same term can stand in several equalities as
      // separate copies.
      bool visited = false;
      for (const ExprVal *v : seen) visited = visited || ExprValEqual(v, other);
      if (visited) continue;
      // t2 cannot already be in seen, since reaching it returns at once.
      if (ExprValEqual(other, t2)) return 1;
      seen.push_back(other);
    }
  }
  // With a == b, f(a) and f(b) are not linked as whole terms but agree argument by argument. Just
  // t1 and t2 are taken apart, not the terms reached on the way, so 0 means that no link was
  // found, not that the terms differ.
  if (t1->tag != t2->tag) return 0;
  switch (static_cast<ExprValTag>(t1->tag)) {
    case EXPR_VAL_FIELD_ADDR:
      return t1->field_addr.field_id == t2->field_addr.field_id &&
             exprEqualUnderEqualities(t1->field_addr.base, t2->field_addr.base, equalities);
    case EXPR_VAL_PTR_OFFSET:
      return StoreCTypeEqual(t1->ptr_offset.element, t2->ptr_offset.element) &&
             exprEqualUnderEqualities(t1->ptr_offset.base, t2->ptr_offset.base, equalities) &&
             exprEqualUnderEqualities(t1->ptr_offset.index, t2->ptr_offset.index, equalities);
    case EXPR_VAL_INDEX:
      return exprEqualUnderEqualities(t1->index.list, t2->index.list, equalities) &&
             exprEqualUnderEqualities(t1->index.index, t2->index.index, equalities);
    case EXPR_VAL_UNOP:
      return t1->unop.op == t2->unop.op &&
             exprEqualUnderEqualities(t1->unop.operand, t2->unop.operand, equalities);
    case EXPR_VAL_BINOP:
      return t1->binop.op == t2->binop.op &&
             exprEqualUnderEqualities(t1->binop.left, t2->binop.left, equalities) &&
             exprEqualUnderEqualities(t1->binop.right, t2->binop.right, equalities);
    case EXPR_VAL_APP:
      // Head and type arguments have to be equal without help from the equalities.
      return LogicVarRefEqual(&t1->app.ref, &t2->app.ref) &&
             PolyTypeListEqual(t1->app.type_args, t2->app.type_args) &&
             exprListEqualUnderEqualities(t1->app.args, t2->app.args, equalities);
    // These have no subterms to descend into, and whole-term equality has already failed above.
    case EXPR_VAL_CONST:
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_TIME_COST:
    case EXPR_VAL_STRING_LIT:
      return 0;
  }
  return 0;
}

int32_t exprListEqualUnderEqualities(const ExprValList *l1, const ExprValList *l2,
                                     const UnifyEquality *equalities) {
  const ExprValListNode *a = l1 != nullptr ? l1->head : nullptr;
  const ExprValListNode *b = l2 != nullptr ? l2->head : nullptr;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!exprEqualUnderEqualities(a->value, b->value, equalities)) return 0;
  }
  // Lists of different lengths are unequal, null counting as empty.
  return a == nullptr && b == nullptr;
}

// ---- Occurrence tests -----------------------------------------------------------------

int32_t polyTypeMentionsVar(const PolyType *type, int32_t id) {
  if (type == nullptr) return 0;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_REF:
      return IsFreeId(type->head.kind, type->head.value, id);
    case POLY_TYPE_APP:
      // A head counts even when it is applied to arguments, although unifyPolyType does not bind
      // such a variable.
      if (IsFreeId(type->head.kind, type->head.value, id)) return 1;
      if (type->args == nullptr) return 0;
      for (const PolyTypeListNode *n = type->args->head; n != nullptr; n = n->next) {
        if (polyTypeMentionsVar(n->type, id)) return 1;
      }
      return 0;
    case POLY_TYPE_ARROW:
      return polyTypeMentionsVar(type->arrow.from, id) || polyTypeMentionsVar(type->arrow.to, id);
  }
  FatalSymexecError("polyTypeMentionsVar: unknown type tag %d", static_cast<int>(type->tag));
}

namespace {

int32_t TypeListMentions(const PolyTypeList *list, int32_t id) {
  if (list == nullptr) return 0;
  for (const PolyTypeListNode *n = list->head; n != nullptr; n = n->next) {
    if (polyTypeMentionsVar(n->type, id)) return 1;
  }
  return 0;
}

int32_t TermListMentions(const ExprValList *list, int32_t id) {
  if (list == nullptr) return 0;
  for (const ExprValListNode *n = list->head; n != nullptr; n = n->next) {
    if (exprValMentionsVar(n->value, id)) return 1;
  }
  return 0;
}

// The id is looked for in the head, the type arguments and the terms alike, so one call answers
// for term and type variables.
int32_t ApplicationMentions(const LogicVarRef &ref, const PolyTypeList *types,
                            const ExprValList *args, int32_t id) {
  return IsFreeId(ref.kind, ref.value, id) || TypeListMentions(types, id) ||
         TermListMentions(args, id);
}

int32_t LocalValuesMention(const LocalList *table, int32_t id) {
  if (table == nullptr) return 0;
  for (const LocalListEntry *e = table->head; e != nullptr; e = e->next) {
    if (exprValMentionsVar(e->value, id)) return 1;
  }
  return 0;
}

// Covers the whole chain of specifications, with the require and ensure assertions of each. It
// recurses into assertionListMentionsVar, which can come back here through the function
// specifications of those assertions.
int32_t FuncSpecMentions(const FuncSpec *spec, int32_t id) {
  for (; spec != nullptr; spec = spec->next) {
    if (assertionListMentionsVar(spec->require, id)) return 1;
    if (assertionListMentionsVar(spec->post.ensure, id)) return 1;
  }
  return 0;
}

}  // namespace

int32_t exprValMentionsVar(const ExprVal *term, int32_t id) {
  if (term == nullptr) return 0;
  int32_t found = 0;
  // Once found is set, further children handed to the lambda are not searched.
  auto look = [&](const ExprVal *child) { found = found || exprValMentionsVar(child, id); };
  switch (ExprValVisitChildren(term, look)) {
    case EXPR_VAL_WALK_DONE:
      return found;
    case EXPR_VAL_WALK_APP:
      // The visitor leaves applications to this code, so found plays no part here.
      return ApplicationMentions(term->app.ref, term->app.type_args, term->app.args, id);
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalSymexecError("exprValMentionsVar: unknown expression tag %d", static_cast<int>(term->tag));
}

int32_t propMentionsVar(const Prop *prop, int32_t id) {
  if (prop == nullptr) return 0;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return 0;
    case PROP_KIND_UNARY:
      return propMentionsVar(prop->unary.operand, id);
    case PROP_KIND_BINARY:
      return propMentionsVar(prop->binary.left, id) || propMentionsVar(prop->binary.right, id);
    case PROP_KIND_PTR:
      return exprValMentionsVar(prop->ptr.term, id);
    case PROP_KIND_COMPARE:
      return exprValMentionsVar(prop->compare.left, id) ||
             exprValMentionsVar(prop->compare.right, id);
    case PROP_KIND_QUANT:
      // No index needs shifting under the binder, as just free references are compared with id.
      return propMentionsVar(prop->quant.body, id);
    case PROP_KIND_PRED:
      return ApplicationMentions(prop->pred.ref, prop->pred.type_args, prop->pred.args, id);
  }
  FatalSymexecError("propMentionsVar: unknown proposition tag %d", static_cast<int>(prop->tag));
}

int32_t sepMentionsVar(const Sep *sep, int32_t id) {
  if (sep == nullptr) return 0;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      // The C type of the atom is not searched, here or in the other cases.
      return exprValMentionsVar(sep->data_at.addr, id) ||
             exprValMentionsVar(sep->data_at.value, id);
    case SEP_UNDEF_DATA_AT:
      return exprValMentionsVar(sep->undef_data_at.addr, id);
    case SEP_ARR:
      return exprValMentionsVar(sep->arr.addr, id) || exprValMentionsVar(sep->arr.length, id) ||
             exprValMentionsVar(sep->arr.value, id);
    case SEP_PRED:
      return ApplicationMentions(sep->pred.ref, sep->pred.type_args, sep->pred.args, id);
  }
  FatalSymexecError("sepMentionsVar: unknown atom tag %d", static_cast<int>(sep->tag));
}

int32_t fpSpecMentionsVar(const FPSpec *spec, int32_t id) {
  if (spec == nullptr) return 0;
  switch (static_cast<FPSpecKind>(spec->kind)) {
    case FP_SPEC_FUNC:
      // A specification without function information is searched by its address alone.
      return exprValMentionsVar(spec->func.addr, id) ||
             (spec->func.info != nullptr && FuncSpecMentions(spec->func.info->specs, id));
    case FP_SPEC_PRED:
      return TypeListMentions(spec->pred.type_args, id) || TermListMentions(spec->pred.args, id);
  }
  FatalSymexecError("fpSpecMentionsVar: unknown specification kind %d",
                    static_cast<int>(spec->kind));
}

int32_t assertionListMentionsVar(const AssertionList *list, int32_t id) {
  for (; list != nullptr; list = list->next) {
    const Assertion *a = list->assertion;
    if (a == nullptr) continue;
    for (const PropList *p = a->prop_list; p != nullptr; p = p->next) {
      if (propMentionsVar(p->prop, id)) return 1;
    }
    if (LocalValuesMention(a->local_list, id)) return 1;
    for (const SepList *s = a->sep_list; s != nullptr; s = s->next) {
      if (sepMentionsVar(s->sep, id)) return 1;
    }
    if (a->fp_spec_list != nullptr) {
      for (const FPSpecListNode *n = a->fp_spec_list->head; n != nullptr; n = n->next) {
        if (fpSpecMentionsVar(n->spec, id)) return 1;
      }
    }
  }
  return 0;
}

// ---- Checks over candidate mappings ---------------------------------------------------

namespace {

int32_t AtomMentions(const UnifyAtom *atom, int32_t id) {
  // kind tells which member of the union is valid, so the two have to be set together.
  switch (static_cast<UnifyAtomKind>(atom->kind)) {
    case UNIFY_ATOM_PROP:
      return propMentionsVar(atom->prop, id);
    case UNIFY_ATOM_SEP:
      return sepMentionsVar(atom->sep, id);
    case UNIFY_ATOM_FP_SPEC:
      return fpSpecMentionsVar(atom->fp_spec, id);
  }
  FatalSymexecError("instantiationIsLocal: unknown atom kind %d", static_cast<int>(atom->kind));
}

// Whether id occurs in target outside the atom.
int32_t MentionedElsewhere(const Assertion *target, const UnifyAtom *atom, int32_t id) {
  for (const PropList *p = target->prop_list; p != nullptr; p = p->next) {
    // Skipped by address, so a second proposition with the same content still counts as elsewhere.
    // The kind is tested first because the union holds a different pointer for other kinds.
    if (atom->kind == UNIFY_ATOM_PROP && p->prop == atom->prop) continue;
    if (propMentionsVar(p->prop, id)) return 1;
  }
  if (LocalValuesMention(target->local_list, id)) return 1;
  for (const SepList *s = target->sep_list; s != nullptr; s = s->next) {
    if (atom->kind == UNIFY_ATOM_SEP && s->sep == atom->sep) continue;
    if (sepMentionsVar(s->sep, id)) return 1;
  }
  if (target->fp_spec_list != nullptr) {
    for (const FPSpecListNode *n = target->fp_spec_list->head; n != nullptr; n = n->next) {
      if (atom->kind == UNIFY_ATOM_FP_SPEC && n->spec == atom->fp_spec) continue;
      if (fpSpecMentionsVar(n->spec, id)) return 1;
    }
  }
  return 0;
}

// A key bound to its own variable fixes nothing, so instantiationIsLocal lets it pass.
bool IsOwnReference(const MappingValue *value, uint32_t id) {
  if (value->tag == MAPPING_VALUE_EXPR_VAL) {
    return BareVarId(static_cast<const ExprVal *>(value->payload)) == static_cast<int64_t>(id);
  }
  if (value->tag == MAPPING_VALUE_POLY_TYPE) {
    return BareTypeVarId(static_cast<const PolyType *>(value->payload)) == static_cast<int64_t>(id);
  }
  return false;
}

bool SameValue(const MappingValue *a, const MappingValue *b) {
  // Unbound matches just unbound.
  if (a == nullptr || b == nullptr) return a == b;
  if (a->tag != b->tag) return false;
  if (a->tag == MAPPING_VALUE_EXPR_VAL) {
    return ExprValEqual(static_cast<const ExprVal *>(a->payload),
                        static_cast<const ExprVal *>(b->payload));
  }
  if (a->tag == MAPPING_VALUE_POLY_TYPE) {
    return PolyTypeEqual(static_cast<const PolyType *>(a->payload),
                         static_cast<const PolyType *>(b->payload));
  }
  // Values of other tags are equal when they share the same payload pointer.
  return a->payload == b->payload;
}

}  // namespace

int32_t instantiationIsLocal(const intMapping *before, const intMapping *after,
                             const UnifyAtom *atom, const Assertion *target) {
  if (after == nullptr) return 1;
  for (const intMappingEntry *e = after->newest; e != nullptr; e = e->older) {
    // Passes over keys still unbound, keys that had a value before, and keys bound to themselves;
    // what is left is what this candidate newly fixes.
    if (e->value == nullptr || HasValue(before, e->id) || IsOwnReference(e->value, e->id)) continue;
    int32_t id = static_cast<int32_t>(e->id);
    if (!AtomMentions(atom, id)) return 0;
    // If the target is x == 1 and x < y, a candidate for the first that binds x is rejected,
    // because the second uses x too. Without the second it passes.
    if (MentionedElsewhere(target, atom, id)) return 0;
  }
  return 1;
}

int32_t mappingsAgree(const intMapping *m1, const intMapping *m2) {
  if (m1 == nullptr || m2 == nullptr) return m1 == m2;
  for (const intMappingEntry *e = m1->newest; e != nullptr; e = e->older) {
    if (!intMappingContains(e->id, m2)) return 0;
    if (!SameValue(e->value, intMappingFind(e->id, m2))) return 0;
  }
  // The first loop compared the values of shared keys, so this one needs just the keys: it catches
  // a key that m2 has and m1 lacks.
  for (const intMappingEntry *e = m2->newest; e != nullptr; e = e->older) {
    if (!intMappingContains(e->id, m1)) return 0;
  }
  return 1;
}
