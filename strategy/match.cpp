// Matching of rule patterns against goal terms.
#include "strategy/match.h"

#include <cstdlib>
#include <cstring>

#include "assertions/expr_val.h"
#include "assertions/mapping.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "assertions/type_infer.h"
#include "compiler/logic_type.h"
#include "compiler/real_lit.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/pattern.h"
#include "strategy/strategy_fatal.h"

namespace {

// Pattern, exists, atom and function variables all bind alike: a bound name
// accepts only an equal term.
int32_t bindTerm(const char *name, const ExprVal *term, charMapping *bindings) {
  // With the pattern f(x, x), the first x stores its term and the second must equal it, so f(a, a)
  // matches and f(a, b) does not. A name already bound to something other than a term, such as a
  // type, is a mismatch.
  const MappingValue *bound = charMappingFind(name, bindings);
  if (bound != nullptr) {
    return bound->tag == MAPPING_VALUE_EXPR_VAL &&
                   ExprValEqual(static_cast<const ExprVal *>(bound->payload), term)
               ? 1
               : 0;
  }
  // The term itself goes into the map, with no copy made here, and the flag is 0 where bindHead
  // passes 1 for a value it built. The goal term therefore has to outlive the bindings.
  charMappingInsert(name, mappingValueOfExprVal(const_cast<ExprVal *>(term), 0), bindings);
  return 1;
}

// Binds name to an owned head: the reference with a copy of its type
// arguments and no arguments.
int32_t bindHead(const char *name, LogicVarRef ref, const PolyTypeList *typeArgs,
                 charMapping *bindings) {
  // The head is built before the lookup because ExprValEqual needs a whole term to compare with.
  // Leaving out the arguments lets a variable F that met f(a) match f(b) later; the callers match
  // the arguments separately.
  ExprVal *head = ExprValNewRefApp(ref, PolyTypeListDeepCopy(typeArgs), nullptr);
  const MappingValue *bound = charMappingFind(name, bindings);
  if (bound != nullptr) {
    int32_t same = bound->tag == MAPPING_VALUE_EXPR_VAL &&
                   ExprValEqual(static_cast<const ExprVal *>(bound->payload), head);
    // The temporary head is released only on this path, after the comparison. On the other path
    // the map receives it.
    ExprValFree(head);
    return same;
  }
  charMappingInsert(name, mappingValueOfExprVal(head, 1), bindings);
  return 1;
}

// A variable is an application of a free reference to no arguments. Constants, and applications
// such as f(x), are not plain variables.
bool isPlainVar(const ExprVal *term) {
  return term->tag == EXPR_VAL_APP && term->app.ref.kind == LOGIC_REF_FREE &&
         ExprValListLength(term->app.args) == 0;
}

// Checks the kind as well as the number, so a reference that is not free never matches even if its
// id happens to be the same.
bool sameFreeId(LogicVarRef ref, int32_t id) {
  return ref.kind == LOGIC_REF_FREE && static_cast<int32_t>(LogicVarRefId(&ref)) == id;
}

// Returns the name held by the environment's entry, which callers must not free. Null means that
// the head is not a free reference or that its id is unknown; callers take that as a mismatch.
const char *atypeName(const LogicTypeRef &head, SymbolEnv *env) {
  if (head.kind != LOGIC_REF_FREE) return nullptr;
  atype *a = EnvFindAtypeById(static_cast<int32_t>(LogicTypeRefId(&head)), env);
  return a != nullptr ? a->name : nullptr;
}

// front_end_type_value(ty): deferred while ty is an unbound variable, else
// compared with the value type ty reduces to.
int32_t matchIndexed(const PolyType *type, const PatternPolyType *pattern, charMapping *bindings,
                     SymbolEnv *env) {
  // The store type comes either from the binding of a type variable or from a concrete type in the
  // pattern. Any other argument leaves store null and fails below.
  const PatternStoreCType *arg = pattern->indexed.arg;
  const StoreCType *store = nullptr;
  if (arg != nullptr && arg->kind == PSCT_VAR) {
    const MappingValue *bound = charMappingFind(arg->var.name, bindings);
    // Success here is provisional: the pair is queued in bindings->type_pairs, and the comparison
    // is still owed once the variable has a binding.
    if (bound == nullptr) {
      auto *pair = static_cast<charMappingTypePair *>(xmalloc(sizeof(charMappingTypePair)));
      // Both sides are copied because the originals may go first: matchSepValueType frees its
      // PolyType right after matching.
      pair->type = PolyTypeDeepCopy(type);
      pair->pattern = PatternPolyTypeDeepCopy(pattern);
      pair->next = nullptr;
      // Walking to the last link appends the pair, so deferred pairs stay in the order in which
      // they were met.
      charMappingTypePair **tail = &bindings->type_pairs;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = pair;
      return 1;
    }
    if (bound->tag != MAPPING_VALUE_STORE_CTYPE) return 0;
    store = static_cast<const StoreCType *>(bound->payload);
  } else if (arg != nullptr && arg->kind == PSCT_CONCRETE) {
    store = arg->concrete;
  }
  if (store == nullptr) return 0;
  // The family and the kind of the store type together pick the name of one value type. Having no
  // such name stops the program instead of counting as a mismatch.
  const char *name = reduceIndexedTypeName(pattern->indexed.family, store->kind);
  if (name == nullptr) FatalStrategyError("Cannot reduce indexed type %s", pattern->indexed.family);
  // Only a bare type can equal the reduced name, so arrows and applications with arguments are
  // refused before head is read. An application with an empty argument list counts as bare.
  if (type->tag == POLY_TYPE_ARROW) return 0;
  if (type->tag == POLY_TYPE_APP && PolyTypeListLength(type->args) != 0) return 0;
  const char *have = atypeName(type->head, env);
  return have != nullptr && strcmp(have, name) == 0;
}

}  // namespace

ProgVar *strategyGlobalProgVar(const char *name, SymbolEnv *env) {
  // Starts at the innermost declaration and follows shadowed past the locals, so a rule naming x
  // reaches the global x even inside a function with a local x. Null means there is no such
  // global.
  ProgVar *var = EnvLookupProgVar(name, env);
  // Each variable remembers what its name denoted when it was declared.
  while (var != nullptr && var->kind == PROGVAR_LOCAL) var = var->shadowed;
  return var;
}

RecordInfo *findRecordByName(const char *name, int32_t isUnion, SymbolEnv *env) {
  // The name "anonymous" is refused at once, so it can never select a record by that text.
  if (name == nullptr || env == nullptr || strcmp(name, "anonymous") == 0) return nullptr;
  // Ids grow with declaration, so id order is environment order.
  for (uint32_t id = 1; id < env->tables.next_id; ++id) {
    RecordInfo *record = isUnion ? EnvFindUnionById(static_cast<int32_t>(id), env)
                                 : EnvFindStructById(static_cast<int32_t>(id), env);
    if (record == nullptr) continue;
    if (record->name != nullptr && strcmp(record->name, name) == 0) return record;
    // The display name is a fresh string for each record, so it is freed before either outcome. It
    // is built only when the plain name did not match.
    char *display = RecordDisplayName(record, env);
    const bool same = display != nullptr && strcmp(display, name) == 0;
    free(display);
    if (same) return record;
  }
  RecordInfo *tag = EnvLookupRecordTag(name, env);
  // Comparing both flags with 0 first makes any nonzero value count as a union. A tag of the other
  // kind is passed over, and the name is then tried as a type alias.
  if (tag != nullptr && (tag->is_union != 0) == (isUnion != 0)) return tag;
  if (TypeAliasInfo *alias = EnvLookupTypeAlias(name, env)) {
    // A name introduced by a typedef is accepted when the alias resolves to a record of the
    // requested kind.
    CType *type = CTypeResolveAlias(alias->ctype);
    if (type != nullptr && type->tag == (isUnion ? CTYPE_UNION : CTYPE_STRUCT)) return type->record;
  }
  return nullptr;
}

// Gives the id of the value type of a term, or -1 when it has no constant type. Literals are
// answered directly from their tag; other terms go through type inference.
int32_t atypeIdOfExprVal(const ExprVal *term, SymbolEnv *env) {
  if (term == nullptr) return -1;
  if (term->tag == EXPR_VAL_CONST) return kAtypeIdZ;
  if (term->tag == EXPR_VAL_FLOAT_CONST) {
    switch (term->float_value.kind) {
      case FP_KIND_FP32:
        return kAtypeIdFp32;
      case FP_KIND_FP64:
        return kAtypeIdFp64;
      default:
        return kAtypeIdFp128;
    }
  }
  Atype *type = ExprValGetType(term, env);
  const Atype *t = type;
  while (t != nullptr && t->tag == ATYPE_UVAR && t->binding != nullptr) t = t->binding;
  // The loop above has followed bound type variables to what they stand for. One that is still
  // unbound, or a type that is not a plain constant, gives -1.
  int32_t id = t != nullptr && t->tag == ATYPE_CONST && t->cn.decl != nullptr ? t->cn.decl->id : -1;
  // t may point into type, so the id has to be read before this release.
  AtypeRelease(type);
  return id;
}

// Matches position by position. Two terms against three patterns fail only at the end, after the
// first two pairs have matched; bindings made by then stay in the map, and nothing here takes them
// back.
int32_t matchExprValList(const ExprValList *terms, const PatternExprList *patterns,
                         charMapping *bindings, const intMapping *existMapping, SymbolEnv *env) {
  const ExprValListNode *t = terms != nullptr ? terms->head : nullptr;
  const PatternExprList *p = patterns;
  for (; t != nullptr && p != nullptr; t = t->next, p = p->next) {
    if (!matchExprVal(t->value, p->head, bindings, existMapping, env)) return 0;
  }
  // Both lists must run out together. A null list counts as empty, so null terms match null
  // patterns.
  return t == nullptr && p == nullptr ? 1 : 0;
}

// Follows the same rules as matchExprValList: equal length, left to right, with earlier bindings
// restricting later types.
int32_t matchPolyTypeList(const PolyTypeList *types, const PatternPolyTypeList *patterns,
                          charMapping *bindings, const intMapping *existMapping, SymbolEnv *env) {
  const PolyTypeListNode *t = types != nullptr ? types->head : nullptr;
  const PatternPolyTypeList *p = patterns;
  for (; t != nullptr && p != nullptr; t = t->next, p = p->next) {
    if (!matchPolyType(t->type, p->head, bindings, existMapping, env)) return 0;
  }
  return t == nullptr && p == nullptr ? 1 : 0;
}

// Walks the pattern and the term together. A case checks the tag of the term before touching its
// fields, because those are meaningful only for that tag, and the && chains stop at the first
// mismatch. Bindings made on the left therefore restrict what the right may match.
int32_t matchExprVal(const ExprVal *term, const PatternExpr *pattern, charMapping *bindings,
                     const intMapping *existMapping, SymbolEnv *env) {
  // An absent term matches only an absent pattern, which covers optional parts.
  if (term == nullptr || pattern == nullptr) return term == nullptr && pattern == nullptr;
  switch (static_cast<PatternExprKind>(pattern->kind)) {
    case PEXPR_CONST:
      return term->tag == EXPR_VAL_CONST && term->const_value == pattern->value;
    case PEXPR_PATTERN_VAR:
      return bindTerm(pattern->name, term, bindings);
    case PEXPR_EXISTS_VAR:
      // Narrower than an atom variable: the term must be a plain variable whose id is listed in
      // existMapping. With no mapping at all, no term qualifies.
      if (!isPlainVar(term) || existMapping == nullptr ||
          !intMappingContains(LogicVarRefId(&term->app.ref), existMapping)) {
        return 0;
      }
      return bindTerm(pattern->name, term, bindings);
    case PEXPR_ATOM_VAR:
      if (!isPlainVar(term)) return 0;
      return bindTerm(pattern->name, term, bindings);
    case PEXPR_NAME: {
      // The name in the rule stands for the address of a global variable, so the term must be the
      // plain variable with that addr_id. An addr_id of 0 is refused.
      ProgVar *var = strategyGlobalProgVar(pattern->name, env);
      if (var == nullptr || var->addr_id == 0 || !isPlainVar(term)) return 0;
      return sameFreeId(term->app.ref, var->addr_id);
    }
    case PEXPR_FIELD_ADDR: {
      if (term->tag != EXPR_VAL_FIELD_ADDR) return 0;
      // The term stores a field id while the pattern stores a field name, so the id is resolved
      // before comparing.
      FieldInfo *field = EnvFindFieldById(term->field_addr.field_id, env);
      if (field == nullptr || field->owner == nullptr || field->name == nullptr ||
          strcmp(field->name, pattern->field_addr.field) != 0) {
        return 0;
      }
      // The record name is optional in the pattern; without it, a field of that name in any record
      // matches. The lookup uses the owner's own kind, so a union is not confused with a struct of
      // the same name.
      if (pattern->field_addr.record != nullptr &&
          findRecordByName(pattern->field_addr.record, field->owner->is_union, env) !=
              field->owner) {
        return 0;
      }
      return matchExprVal(term->field_addr.base, pattern->field_addr.base, bindings, existMapping,
                          env);
    }
    // Operands are matched by position and are not swapped: the pattern x + 0 matches a + 0 but
    // not 0 + a.
    case PEXPR_BINOP:
      return term->tag == EXPR_VAL_BINOP && term->binop.op == pattern->binop.op &&
             matchExprVal(term->binop.left, pattern->binop.left, bindings, existMapping, env) &&
             matchExprVal(term->binop.right, pattern->binop.right, bindings, existMapping, env);
    case PEXPR_UNOP:
      return term->tag == EXPR_VAL_UNOP && term->unop.op == pattern->unop.op &&
             matchExprVal(term->unop.operand, pattern->unop.operand, bindings, existMapping, env);
    case PEXPR_INDEX:
      return term->tag == EXPR_VAL_INDEX &&
             matchExprVal(term->index.list, pattern->index.list, bindings, existMapping, env) &&
             matchExprVal(term->index.index, pattern->index.index, bindings, existMapping, env);
    // The head must be exactly the logical name the pattern refers to. Type arguments are matched
    // before the arguments, so type variables bound there already hold for the rest.
    case PEXPR_APP:
      return term->tag == EXPR_VAL_APP && sameFreeId(term->app.ref, pattern->app.id) &&
             matchPolyTypeList(term->app.type_args, pattern->app.types, bindings, existMapping,
                               env) &&
             matchExprValList(term->app.args, pattern->app.args, bindings, existMapping, env);
    // The head binds first, then the arguments are matched. The argument counts must agree, so
    // F(x) matches f(a) but not f(a, b).
    case PEXPR_VAR_APP:
      return term->tag == EXPR_VAL_APP &&
             bindHead(pattern->var_app.name, term->app.ref, term->app.type_args, bindings) &&
             matchExprValList(term->app.args, pattern->var_app.args, bindings, existMapping, env);
    case PEXPR_SIZEOF:
      return term->tag == EXPR_VAL_SIZEOF &&
             matchPatternStoreCType(term->size_type, pattern->sizeof_type, bindings, env);
    case PEXPR_POINTER_OFFSET:
      return term->tag == EXPR_VAL_PTR_OFFSET &&
             matchExprVal(term->ptr_offset.base, pattern->pointer_offset.pointer, bindings,
                          existMapping, env) &&
             matchExprVal(term->ptr_offset.index, pattern->pointer_offset.index, bindings,
                          existMapping, env) &&
             matchPatternStoreCType(term->ptr_offset.element, pattern->pointer_offset.type,
                                    bindings, env);
    // For this kind, pattern->name holds the text of the literal, not a variable.
    case PEXPR_STRING:
      return term->tag == EXPR_VAL_STRING_LIT && term->string_text != nullptr &&
             pattern->name != nullptr && strcmp(term->string_text, pattern->name) == 0;
  }
  FatalStrategyError("Not implemented in matchExprVal()");
}

int32_t matchPatternStoreCType(const StoreCType *storeType, const PatternStoreCType *pattern,
                               charMapping *bindings, SymbolEnv *env) {
  // Null on either side fails here, even when both are null, unlike in matchExprVal.
  if (storeType == nullptr || pattern == nullptr) return 0;
  switch (static_cast<PatternStoreCTypeKind>(pattern->kind)) {
    case PSCT_ARRAY: {
      if (storeType->kind != SCT_ARRAY) return 0;
      // A length variable shares the map with term variables. Matching an array of length 4 binds
      // it to the constant 4; the same variable met again with length 8 then fails.
      if (pattern->array.length_var != nullptr) {
        const MappingValue *bound = charMappingFind(pattern->array.length_var, bindings);
        if (bound != nullptr) {
          const ExprVal *len = static_cast<const ExprVal *>(bound->payload);
          // The tag is tested first, so len is read only when the payload really is a term.
          if (bound->tag != MAPPING_VALUE_EXPR_VAL || len == nullptr ||
              len->tag != EXPR_VAL_CONST ||
              len->const_value != static_cast<uint64_t>(storeType->array.length)) {
            return 0;
          }
        } else {
          // A negative length is no integer constant a term can hold.
          if (storeType->array.length < 0) return 0;
          // The constant is newly built for the map, hence the flag 1. The variable can then be
          // used like any other term variable in the rule.
          charMappingInsert(pattern->array.length_var,
                            mappingValueOfExprVal(ExprValNewConst(static_cast<uint64_t>(
                                                      storeType->array.length)),
                                                  1),
                            bindings);
        }
      } else if (pattern->array.length != storeType->array.length) {
        return 0;
      }
      // The element type is matched after the length, so arrays of arrays are handled one
      // dimension at a time.
      return matchPatternStoreCType(storeType->array.element, pattern->array.element, bindings,
                                    env);
    }
    case PSCT_VAR: {
      const MappingValue *bound = charMappingFind(pattern->var.name, bindings);
      if (bound != nullptr) {
        // A repeated type variable must meet an equal C type. A name bound to a term or to a
        // logical type fails.
        return bound->tag == MAPPING_VALUE_STORE_CTYPE &&
               StoreCTypeEqual(static_cast<const StoreCType *>(bound->payload), storeType);
      }
      // The argument of an indexed family is typed by an earlier binding.
      if (pattern->var.bare) return 0;
      // A copy is stored, so the binding does not depend on the type taken from the goal.
      charMappingInsert(pattern->var.name,
                        mappingValueOfStoreCType(StoreCTypeDeepCopy(storeType), 1), bindings);
      return 1;
    }
    case PSCT_CONCRETE: {
      const StoreCType *want = pattern->concrete;
      if (want == nullptr || want->kind != storeType->kind) return 0;
      // The pattern knows a struct or union by name only, so the name is looked up in the current
      // environment and the ids are compared. A record without a name falls through to
      // StoreCTypeEqual.
      if ((want->kind == SCT_STRUCT || want->kind == SCT_UNION) && want->record.name != nullptr) {
        RecordInfo *record =
            findRecordByName(want->record.name, want->kind == SCT_UNION ? 1 : 0, env);
        return record != nullptr && record->id == storeType->record.id;
      }
      // Enums are looked up by tag alone, without the alias and display names that
      // findRecordByName tries.
      if (want->kind == SCT_ENUM && want->record.name != nullptr) {
        EnumInfo *info = EnvLookupEnumTag(want->record.name, env);
        return info != nullptr && info->id == storeType->record.id;
      }
      return StoreCTypeEqual(want, storeType);
    }
  }
  FatalStrategyError("Not implemented in matchPatternStoreCType()");
}

int32_t matchPolyType(const PolyType *type, const PatternPolyType *pattern, charMapping *bindings,
                      const intMapping *existMapping, SymbolEnv *env) {
  // A missing type or pattern is a mismatch here, as in matchPatternStoreCType.
  if (type == nullptr || pattern == nullptr) return 0;
  switch (static_cast<PatternPolyTypeKind>(pattern->kind)) {
    case PPT_VAR: {
      const MappingValue *bound = charMappingFind(pattern->name, bindings);
      // Type variables share one map with term variables, so the tag is checked before the payload
      // is compared as a type.
      if (bound != nullptr) {
        return bound->tag == MAPPING_VALUE_POLY_TYPE &&
               PolyTypeEqual(static_cast<const PolyType *>(bound->payload), type);
      }
      charMappingInsert(pattern->name, mappingValueOfPolyType(PolyTypeDeepCopy(type), 1),
                        bindings);
      return 1;
    }
    case PPT_INDEXED:
      return matchIndexed(type, pattern, bindings, env);
    case PPT_APP: {
      // Applied types are compared by the name of their head, not by id, and then argument by
      // argument.
      if (pattern->app == nullptr || type->tag != POLY_TYPE_APP) return 0;
      const char *name = atypeName(type->head, env);
      return name != nullptr && strcmp(name, pattern->app->name) == 0 &&
             matchPolyTypeList(type->args, pattern->app->args, bindings, existMapping, env);
    }
    case PPT_ARROW:
      return pattern->arrow != nullptr && type->tag == POLY_TYPE_ARROW &&
             matchPolyType(type->arrow.from, pattern->arrow->from, bindings, existMapping, env) &&
             matchPolyType(type->arrow.to, pattern->arrow->to, bindings, existMapping, env);
    case PPT_CONST: {
      // An application without arguments is taken as the bare constant. One with arguments needs a
      // PPT_APP pattern.
      if (type->tag == POLY_TYPE_APP && PolyTypeListLength(type->args) != 0) return 0;
      if (type->tag != POLY_TYPE_REF && type->tag != POLY_TYPE_APP) return 0;
      const char *name = atypeName(type->head, env);
      return name != nullptr && strcmp(name, pattern->name) == 0;
    }
    // This kind is not expected in a rule pattern. It leaves the switch and stops the program.
    case PPT_UVAR:
      break;
  }
  FatalStrategyError("Not implemented in matchPolyType()");
}

int32_t matchProposition(const Prop *prop, const PatternProp *pattern, charMapping *bindings,
                         const intMapping *existMapping, SymbolEnv *env) {
  // Nothing is normalised here: the proposition must have the shape and operators of the pattern,
  // so a conjunction matches only with its sides in the written order.
  if (prop == nullptr || pattern == nullptr) return 0;
  switch (static_cast<PatternPropKind>(pattern->kind)) {
    case PPROP_TRUE:
      return prop->tag == PROP_KIND_TRUE;
    case PPROP_FALSE:
      return prop->tag == PROP_KIND_FALSE;
    case PPROP_UNARY:
      return prop->tag == PROP_KIND_UNARY && prop->unary.op == pattern->unary.op &&
             matchProposition(prop->unary.operand, pattern->unary.operand, bindings, existMapping,
                              env);
    case PPROP_BINARY:
      return prop->tag == PROP_KIND_BINARY && prop->binary.op == pattern->binary.op &&
             matchProposition(prop->binary.left, pattern->binary.left, bindings, existMapping,
                              env) &&
             matchProposition(prop->binary.right, pattern->binary.right, bindings, existMapping,
                              env);
    case PPROP_PTR_TEST:
      return prop->tag == PROP_KIND_PTR && prop->ptr.op == pattern->ptr_test.op &&
             matchExprVal(prop->ptr.term, pattern->ptr_test.expr, bindings, existMapping, env);
    case PPROP_COMPARE:
      return prop->tag == PROP_KIND_COMPARE && prop->compare.op == pattern->compare.op &&
             matchExprVal(prop->compare.left, pattern->compare.left, bindings, existMapping,
                          env) &&
             matchExprVal(prop->compare.right, pattern->compare.right, bindings, existMapping,
                          env);
    case PPROP_PRED:
      return prop->tag == PROP_KIND_PRED && sameFreeId(prop->pred.ref, pattern->pred.id) &&
             matchPolyTypeList(prop->pred.type_args, pattern->pred.types, bindings, existMapping,
                               env) &&
             matchExprValList(prop->pred.args, pattern->pred.args, bindings, existMapping, env);
    case PPROP_VAR_PRED:
      // bindHead is shared with matchExprVal, so one name used for both a predicate and a function
      // must have the same head in both places.
      return prop->tag == PROP_KIND_PRED &&
             bindHead(pattern->var_pred.name, prop->pred.ref, prop->pred.type_args, bindings) &&
             matchExprValList(prop->pred.args, pattern->var_pred.args, bindings, existMapping,
                              env);
  }
  FatalStrategyError("Not implemented in matchProposition()");
}

namespace {

// Translates the C float types to the ids that atypeIdOfExprVal returns, so the two can be
// compared. The -1 marks a type that is not a float.
int32_t floatAtypeId(const StoreCType *type) {
  switch (type->kind) {
    case SCT_FLOAT:
      return kAtypeIdFp32;
    case SCT_DOUBLE:
      return kAtypeIdFp64;
    case SCT_LONGDOUBLE:
      return kAtypeIdFp128;
    default:
      return -1;
  }
}

// Depends on the float ids lying together, with kAtypeIdFp32 lowest and kAtypeIdFp128 highest. A
// new id placed between them would count as a float too.
bool isFloatId(int32_t id) { return id >= kAtypeIdFp32 && id <= kAtypeIdFp128; }

// The declared type of a data_at value variable must agree with the stored
// value's type; values without a declared type are accepted.
int32_t matchSepValueType(const ExprVal *value, const PatternExpr *pattern, charMapping *bindings,
                          const intMapping *existMapping, const charMapping *varTypes,
                          SymbolEnv *env) {
  // Only a variable can carry a declared type. Other patterns, and a call without varTypes, pass
  // at once and are left to matchExprVal.
  if (varTypes == nullptr || pattern == nullptr ||
      (pattern->kind != PEXPR_PATTERN_VAR && pattern->kind != PEXPR_EXISTS_VAR &&
       pattern->kind != PEXPR_ATOM_VAR)) {
    return 1;
  }
  const MappingValue *declared = charMappingFind(pattern->name, varTypes);
  if (declared == nullptr || declared->tag != MAPPING_VALUE_PATTERN_POLY_TYPE ||
      declared->payload == nullptr) {
    return 1;
  }
  const auto *type = static_cast<const PatternPolyType *>(declared->payload);
  if (type->kind == PPT_CONST) {
    atype *decl = EnvLookupAtype(type->name, env);
    int32_t b = decl != nullptr ? decl->id : -1;
    int32_t a = atypeIdOfExprVal(value, env);
    // The ids need to agree only when a float is involved: a declared fp32 refuses an fp64 value
    // or an integer, while two different types that are not floats are let through. An undeclared
    // type name gives b = -1 and so accepts values that are not floats.
    return a == b || (!isFloatId(a) && !isFloatId(b));
  }
  if (type->kind == PPT_INDEXED) {
    Atype *valueType = ExprValGetType(value, env);
    if (valueType == nullptr) return 0;
    // The inferred type is converted because matchPolyType works on PolyType. The annotation type
    // is released right after the conversion, and poly after the match, which is possible because
    // matchPolyType stores copies of what it keeps.
    PolyType *poly = AnnotTypeToPolyType(valueType);
    AtypeRelease(valueType);
    if (poly == nullptr) return 0;
    int32_t ok = matchPolyType(poly, type, bindings, existMapping, env);
    PolyTypeFree(poly);
    return ok;
  }
  return 1;
}

}  // namespace

int32_t matchSeparation(const Sep *sep, const PatternSep *pattern, charMapping *bindings,
                        const intMapping *existMapping, const charMapping *varTypes,
                        SymbolEnv *env) {
  if (sep == nullptr || pattern == nullptr) return 0;
  switch (static_cast<PatternSepKind>(pattern->kind)) {
    case PSEP_DATA_AT: {
      // Address and type are matched before the value. By the time matchSepValueType meets an
      // indexed type, a variable bound by the cell type is already known and can be compared at
      // once.
      if (sep->tag != SEP_DATA_AT ||
          !matchExprVal(sep->data_at.addr, pattern->data_at.addr, bindings, existMapping, env) ||
          !matchPatternStoreCType(sep->data_at.type, pattern->data_at.type, bindings, env)) {
        return 0;
      }
      // A float cell holds only values of its own precision.
      int32_t fp = floatAtypeId(sep->data_at.type);
      // A double cell therefore needs a value of type kAtypeIdFp64. When fp is -1 the cell is not
      // a float and this check does not apply.
      if (fp != -1 && atypeIdOfExprVal(sep->data_at.value, env) != fp) return 0;
      const PatternExpr *value = pattern->data_at.value;
      // The declared type is tested before the value is bound, so a value of the wrong type never
      // enters the map through this pattern.
      if (!matchSepValueType(sep->data_at.value, value, bindings, existMapping, varTypes, env)) {
        return 0;
      }
      return matchExprVal(sep->data_at.value, value, bindings, existMapping, env);
    }
    // There is no value to compare, so address and type decide alone, and varTypes is not
    // consulted.
    case PSEP_UNDEF_DATA_AT:
      return sep->tag == SEP_UNDEF_DATA_AT &&
             matchExprVal(sep->undef_data_at.addr, pattern->undef_data_at.addr, bindings,
                          existMapping, env) &&
             matchPatternStoreCType(sep->undef_data_at.type, pattern->undef_data_at.type,
                                    bindings, env);
    // The length is matched as a term, not as a number as in PSCT_ARRAY, so it may be symbolic.
    case PSEP_ARR:
      return sep->tag == SEP_ARR &&
             matchExprVal(sep->arr.addr, pattern->arr.addr, bindings, existMapping, env) &&
             matchPatternStoreCType(sep->arr.element, pattern->arr.element, bindings, env) &&
             matchExprVal(sep->arr.length, pattern->arr.length, bindings, existMapping, env) &&
             matchExprVal(sep->arr.value, pattern->arr.value, bindings, existMapping, env);
    case PSEP_PRED:
      return sep->tag == SEP_PRED && sameFreeId(sep->pred.ref, pattern->pred.id) &&
             matchPolyTypeList(sep->pred.type_args, pattern->pred.types, bindings, existMapping,
                               env) &&
             matchExprValList(sep->pred.args, pattern->pred.args, bindings, existMapping, env);
    // The variable takes the predicate's head with its type arguments; the arguments must then
    // agree in number and in position.
    case PSEP_VAR_PRED:
      return sep->tag == SEP_PRED &&
             bindHead(pattern->var_pred.name, sep->pred.ref, sep->pred.type_args, bindings) &&
             matchExprValList(sep->pred.args, pattern->var_pred.args, bindings, existMapping, env);
  }
  // Reached only for a kind without a case above. A mismatch returns 0, whereas an unknown pattern
  // kind stops the program.
  FatalStrategyError("Not implemented in matchSeparation()");
}
