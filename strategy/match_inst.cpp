// Instantiation of rule patterns from the bindings of a match.
#include <cstring>

#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/mapping.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/match.h"
#include "strategy/pattern.h"
#include "strategy/strategy_fatal.h"

namespace {

// Folds three failures into one null: no binding, a binding of another kind such as a type, and a
// binding with a null payload. The result still belongs to the mapping or the matched term, so a
// caller that puts it into a tree has to copy it first.
const ExprVal *boundTerm(const char *name, const charMapping *bindings) {
  const MappingValue *v = charMappingFind(name, bindings);
  if (v == nullptr || v->tag != MAPPING_VALUE_EXPR_VAL || v->payload == nullptr) return nullptr;
  return static_cast<const ExprVal *>(v->payload);
}

// Patterns carry type constructors as names while the built types carry ids. An undeclared name
// ends in the fatal error, so callers use the id without a check.
int32_t atypeIdByName(const char *name, SymbolEnv *env) {
  atype *decl = EnvLookupAtype(name, env);
  if (decl == nullptr) FatalStrategyError("Value type %s is not declared", name);
  return decl->id;
}

// The head of a bound application applied to copies of its bound arguments
// (when keepArgs) followed by the new ones.
template <typename Make>
auto applyBoundHead(const ExprVal *head, int32_t keepArgs, ExprValList *args, Make make) {
  // Arguments go into a fresh list because the head belongs to the bindings and must stay
  // unchanged. With a head f(a, b) and new arguments (x), keepArgs 1 gives f(a, b, x) and keepArgs
  // 0 gives f(x).
  ExprValList *all = ExprValListNew();
  if (keepArgs && head->app.args != nullptr) {
    for (const ExprValListNode *n = head->app.args->head; n != nullptr; n = n->next) {
      ExprValListAppend(ExprValDeepCopy(n->value), all);
    }
  }
  // The new arguments are copied too, and the list they came in is freed below. The function thus
  // takes ownership of args, and a caller must not touch it afterwards.
  for (ExprValListNode *n = args->head; n != nullptr; n = n->next) {
    ExprValListAppend(ExprValDeepCopy(n->value), all);
  }
  ExprValListFree(args);
  // The type arguments come from the bound head in both modes, since a pattern that applies a
  // variable supplies only term arguments. They are copied because the head keeps its own.
  return make(head->app.ref, PolyTypeListDeepCopy(head->app.type_args), all);
}

const char *valueTypeName(int32_t id) { return builtinValueTypeName(id); }

// The default covers long double because the only caller asks after finding a floating kind.
// Another kind passed here would be misnamed in the message.
const char *floatStoreName(int32_t kind) {
  switch (kind) {
    case SCT_FLOAT:
      return "float";
    case SCT_DOUBLE:
      return "double";
    default:
      return "long double";
  }
}

// The test runs on the instantiated type, not on the pattern, because a type variable shows its
// kind only once its binding is filled in. A variable bound to a struct is therefore refused here,
// although instPatternStoreCType accepts it.
StoreCType *scalarStore(const PatternStoreCType *pattern, const charMapping *bindings,
                        SymbolEnv *env) {
  StoreCType *type = instPatternStoreCType(pattern, bindings, env);
  if (!StoreCTypeIsScalar(type)) {
    StoreCTypeFree(type);
    FatalStrategyError("Non-scalar StoreCType requires a record or array storage predicate");
  }
  return type;
}

// Zeroing means that members the caller has not filled yet read as null or 0 instead of stale heap
// bytes. Only the tag is set here; the caller fills the union member that belongs to it.
Sep *newSep(uint32_t tag) {
  Sep *sep = static_cast<Sep *>(xmalloc(sizeof(Sep)));
  memset(static_cast<void *>(sep), 0, sizeof(Sep));
  sep->tag = tag;
  return sep;
}

}  // namespace

// Appending keeps the pattern order, which is the argument order of the application being built. A
// null pattern list gives an empty list, not null.
ExprValList *instPatternExprList(const PatternExprList *patterns, const charMapping *bindings,
                                 SymbolEnv *env) {
  ExprValList *list = ExprValListNew();
  for (const PatternExprList *p = patterns; p != nullptr; p = p->next) {
    ExprValListAppend(instPatternExpr(p->head, bindings, env), list);
  }
  return list;
}

// Works like instPatternExprList, with one difference: a null element is fatal here, because
// instPatternPolyType rejects null where instPatternExpr passes it through.
PolyTypeList *instPatternPolyTypeList(const PatternPolyTypeList *patterns,
                                      const charMapping *bindings, SymbolEnv *env) {
  PolyTypeList *list = PolyTypeListNew();
  for (const PatternPolyTypeList *p = patterns; p != nullptr; p = p->next) {
    PolyTypeListAppend(instPatternPolyType(p->head, bindings, env), list);
  }
  return list;
}

// Walks the pattern recursively and builds the term bottom up. A null pattern gives a null term,
// unlike the store type, logic type, proposition and separation versions, which treat null as
// fatal.
ExprVal *instPatternExpr(const PatternExpr *pattern, const charMapping *bindings,
                         SymbolEnv *env) {
  if (pattern == nullptr) return nullptr;
  switch (static_cast<PatternExprKind>(pattern->kind)) {
    // The three variable kinds need no distinction at this point: each is looked up by name, and
    // the bound term replaces it whole.
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR: {
      const ExprVal *bound = boundTerm(pattern->name, bindings);
      if (bound == nullptr) {
        FatalStrategyError(
            "Pattern variable %s is not assigned an expression context in instPatternExpr()",
            pattern->name);
      }
      // The copy is needed because a binding may only borrow the matched term, and because a
      // variable used twice in a pattern, as in x + x, needs a separate tree for each place.
      return ExprValDeepCopy(bound);
    }
    case PEXPR_CONST:
      return ExprValNewConst(pattern->value);
    case PEXPR_NAME: {
      ProgVar *var = strategyGlobalProgVar(pattern->name, env);
      // An addr_id of 0 counts as no address and is refused like a missing variable. The term is
      // built from the address id, so the name stands for the variable's address and not for its
      // content.
      if (var == nullptr || var->addr_id == 0) {
        FatalStrategyError("Can't find global variable %s in environment", pattern->name);
      }
      return ExprValNewVar(var->addr_id);
    }
    case PEXPR_FIELD_ADDR: {
      if (pattern->field_addr.field == nullptr) {
        FatalStrategyError("Malformed field pattern in instPatternExpr()");
      }
      const char *recordName = pattern->field_addr.record;
      // The pattern does not say whether the record is a struct or a union, so structs are tried
      // first. When both kinds have a record of this name, the struct wins, and a field found only
      // in the union is then reported as missing.
      RecordInfo *record = findRecordByName(recordName, 0, env);
      if (record == nullptr) record = findRecordByName(recordName, 1, env);
      if (record == nullptr) {
        FatalStrategyError("Can't find %s in environment",
                           recordName != nullptr ? recordName : "anonymous");
      }
      FieldInfo *field = record->fields;
      // Unnamed fields are stepped over, since strcmp must not get a null pointer. They are not
      // searched inside, so only fields listed directly in the record can be named.
      while (field != nullptr &&
             (field->name == nullptr || strcmp(field->name, pattern->field_addr.field) != 0)) {
        field = field->next;
      }
      if (field == nullptr) {
        FatalStrategyError("Field %s not found in instPatternExpr()", pattern->field_addr.field);
      }
      return ExprValNewFieldAddr(instPatternExpr(pattern->field_addr.base, bindings, env),
                                 field->id);
    }
    case PEXPR_BINOP:
      // C++ does not fix which operand is built first. This affects only which error is reported
      // when both sides hold an unbound variable.
      return ExprValNewBinop(pattern->binop.op, instPatternExpr(pattern->binop.left, bindings, env),
                             instPatternExpr(pattern->binop.right, bindings, env));
    case PEXPR_UNOP:
      return ExprValNewUnop(pattern->unop.op,
                            instPatternExpr(pattern->unop.operand, bindings, env));
    case PEXPR_INDEX: {
      ExprVal *index = ExprValNewIndex(instPatternExpr(pattern->index.list, bindings, env),
                                       instPatternExpr(pattern->index.index, bindings, env));
      // The simplified term is a second tree, so one of the two has to be freed on each path. It
      // is used only when the indexing itself has gone away; if the result is still an index term,
      // the unsimplified form is returned as the pattern wrote it.
      ExprVal *simple = ExprValSimplify(index, env);
      if (simple != nullptr && simple->tag != EXPR_VAL_INDEX) {
        ExprValFree(index);
        return simple;
      }
      ExprValFree(simple);
      return index;
    }
    case PEXPR_APP:
      return ExprValNewApp(pattern->app.id,
                           instPatternPolyTypeList(pattern->app.types, bindings, env),
                           instPatternExprList(pattern->app.args, bindings, env));
    case PEXPR_VAR_APP: {
      // The lookup is done here instead of through boundTerm so that an unbound variable and one
      // bound to something other than an application give different messages.
      const MappingValue *v = charMappingFind(pattern->var_app.name, bindings);
      if (v == nullptr) {
        FatalStrategyError("Function pattern variable %s is not assigned a context variable",
                           pattern->var_app.name);
      }
      const auto *head = static_cast<const ExprVal *>(v->payload);
      // The order of these tests matters: the payload may be read as a term only after the tag has
      // shown that it is one, and head->tag only after the null test.
      if (v->tag != MAPPING_VALUE_EXPR_VAL || head == nullptr || head->tag != EXPR_VAL_APP) {
        FatalStrategyError("Function pattern variable %s is not assigned to a function application",
                           pattern->var_app.name);
      }
      ExprValList *args = instPatternExprList(pattern->var_app.args, bindings, env);
      // The arguments of the bound application are dropped and only its function is reused. If F
      // is bound to f(a), the pattern F(x) gives f(x). Predicate variables in propositions and
      // separation atoms keep theirs.
      return applyBoundHead(head, 0, args, ExprValNewRefApp);
    }
    case PEXPR_SIZEOF:
      return ExprValNewSizeOfStore(instPatternStoreCType(pattern->sizeof_type, bindings, env));
    case PEXPR_POINTER_OFFSET:
      return ExprValNewPtrOffsetStore(
          instPatternExpr(pattern->pointer_offset.pointer, bindings, env),
          instPatternExpr(pattern->pointer_offset.index, bindings, env),
          instPatternStoreCType(pattern->pointer_offset.type, bindings, env));
    case PEXPR_STRING:
      // For a string pattern the name member holds the text of the literal, not a variable to look
      // up.
      return ExprValNewStringLit(pattern->name);
  }
  // Each case above returns, so only a kind without a case gets here. FatalStrategyError must not
  // return: no value follows, and the null checks in these functions rely on it as well.
  FatalStrategyError("Not implemented in instPatternExprVal()");
}

StoreCType *instPatternStoreCType(const PatternStoreCType *pattern, const charMapping *bindings,
                                  SymbolEnv *env) {
  if (pattern == nullptr) FatalStrategyError("Missing StoreCType pattern");
  switch (static_cast<PatternStoreCTypeKind>(pattern->kind)) {
    case PSCT_ARRAY: {
      int32_t length = pattern->array.length;
      // A length variable takes precedence over the length stored in the pattern. It must be bound
      // to a constant term; a symbolic length is fatal, because the store type holds a plain
      // number.
      if (pattern->array.length_var != nullptr) {
        const ExprVal *bound = boundTerm(pattern->array.length_var, bindings);
        // The upper bound protects the cast below: 2147483647 is accepted, while 2147483648 would
        // not fit an int32_t.
        if (bound == nullptr || bound->tag != EXPR_VAL_CONST || bound->const_value > INT32_MAX) {
          FatalStrategyError("Array length variable %s is not assigned a constant integer",
                             pattern->array.length_var);
        }
        length = static_cast<int32_t>(bound->const_value);
      }
      return StoreCTypeArray(instPatternStoreCType(pattern->array.element, bindings, env), length);
    }
    case PSCT_VAR: {
      const MappingValue *v = charMappingFind(pattern->var.name, bindings);
      if (v == nullptr || v->tag != MAPPING_VALUE_STORE_CTYPE || v->payload == nullptr) {
        FatalStrategyError("StoreCType variable %s is not assigned", pattern->var.name);
      }
      return StoreCTypeDeepCopy(static_cast<const StoreCType *>(v->payload));
    }
    case PSCT_CONCRETE: {
      const StoreCType *c = pattern->concrete;
      if (c == nullptr) FatalStrategyError("Missing StoreCType pattern");
      // A rule names its record, while the built type refers to it by id, so the name is resolved
      // against the environment. A record pattern without a name skips this and is copied as it
      // is.
      if ((c->kind == SCT_STRUCT || c->kind == SCT_UNION) && c->record.name != nullptr) {
        // findRecordByName gives null for this name anyway; testing it first gives a message that
        // states the real reason.
        if (strcmp(c->record.name, "anonymous") == 0) {
          FatalStrategyError("Cannot instantiate anonymous record without a field name");
        }
        // The kind is known here, so only records of that kind are considered. There is no
        // fallback from struct to union as there is for field addresses.
        RecordInfo *record = findRecordByName(c->record.name, c->kind == SCT_UNION ? 1 : 0, env);
        if (record == nullptr) FatalStrategyError("Can't find record %s", c->record.name);
        return StoreCTypeRecordById(static_cast<StoreCTypeKind>(c->kind), record->id);
      }
      // Enums keep their tag in the same record.name member but are found through a separate
      // lookup.
      if (c->kind == SCT_ENUM && c->record.name != nullptr) {
        EnumInfo *info = EnvLookupEnumTag(c->record.name, env);
        if (info == nullptr) FatalStrategyError("Can't find enum %s", c->record.name);
        return StoreCTypeRecordById(SCT_ENUM, info->id);
      }
      return StoreCTypeDeepCopy(c);
    }
  }
  FatalStrategyError("Missing StoreCType pattern");
}

PolyType *instPatternPolyType(const PatternPolyType *pattern, const charMapping *bindings,
                              SymbolEnv *env) {
  if (pattern == nullptr) FatalStrategyError("Not implemented in instPatternPolyType()");
  switch (static_cast<PatternPolyTypeKind>(pattern->kind)) {
    case PPT_VAR: {
      const MappingValue *v = charMappingFind(pattern->name, bindings);
      if (v == nullptr || v->tag != MAPPING_VALUE_POLY_TYPE || v->payload == nullptr) {
        FatalStrategyError(
            "Pattern variable %s is not assigned a type context in instPatternPolyType()",
            pattern->name);
      }
      return PolyTypeDeepCopy(static_cast<const PolyType *>(v->payload));
    }
    case PPT_INDEXED: {
      // The store type is built only to learn its kind, which together with the family selects the
      // name of a built-in type. It can be freed before the name is used, because only the kind
      // was passed on.
      StoreCType *store = instPatternStoreCType(pattern->indexed.arg, bindings, env);
      const char *name = reduceIndexedTypeName(pattern->indexed.family, store->kind);
      StoreCTypeFree(store);
      if (name == nullptr) {
        FatalStrategyError("Cannot reduce indexed type %s", pattern->indexed.family);
      }
      // The reduced type takes no arguments and gets an empty list, the same form PPT_CONST
      // produces, so the two compare alike.
      return PolyTypeApp(static_cast<uint32_t>(atypeIdByName(name, env)), PolyTypeListNew());
    }
    case PPT_APP: {
      // An application or arrow without its payload leaves the switch and ends in the fatal error
      // below instead of being read through null.
      if (pattern->app == nullptr) break;
      LogicTypeRef ref;
      LogicTypeRefOfId(&ref, static_cast<uint32_t>(atypeIdByName(pattern->app->name, env)));
      return PolyTypeNewAppOf(ref, instPatternPolyTypeList(pattern->app->args, bindings, env));
    }
    case PPT_ARROW:
      if (pattern->arrow == nullptr) break;
      return PolyTypeNewArrow(instPatternPolyType(pattern->arrow->from, bindings, env),
                              instPatternPolyType(pattern->arrow->to, bindings, env));
    case PPT_CONST:
      // A constructor without arguments in the form the front end gives it
      // (PolyTypeFromCoreType), so that an instantiated type argument equals
      // the one of a term written in a specification.
      return PolyTypeApp(static_cast<uint32_t>(atypeIdByName(pattern->name, env)), PolyTypeListNew());
    // This kind has no binding to read here, so it is fatal like a malformed pattern.
    case PPT_UVAR:
      break;
  }
  FatalStrategyError("Not implemented in instPatternPolyType()");
}

// Connectives recurse into this function, while comparisons, pointer tests and predicate arguments
// hand their terms to instPatternExpr. Operators and predicate ids are taken from the pattern
// unchanged.
Prop *instPatternProp(const PatternProp *pattern, const charMapping *bindings, SymbolEnv *env) {
  if (pattern == nullptr) FatalStrategyError("Not implemented in instPatternProp()");
  switch (static_cast<PatternPropKind>(pattern->kind)) {
    case PPROP_TRUE:
      return PropNewTrue();
    case PPROP_FALSE:
      return PropNewFalse();
    case PPROP_UNARY:
      return PropNewUnop(pattern->unary.op, instPatternProp(pattern->unary.operand, bindings, env));
    case PPROP_BINARY:
      return PropNewBinop(pattern->binary.op, instPatternProp(pattern->binary.left, bindings, env),
                          instPatternProp(pattern->binary.right, bindings, env));
    case PPROP_PTR_TEST:
      return PropNewPtrTest(pattern->ptr_test.op,
                            instPatternExpr(pattern->ptr_test.expr, bindings, env));
    case PPROP_COMPARE:
      return PropNewCompare(pattern->compare.op,
                            instPatternExpr(pattern->compare.left, bindings, env),
                            instPatternExpr(pattern->compare.right, bindings, env));
    case PPROP_PRED:
      return PropNewPred(pattern->pred.id, instPatternPolyTypeList(pattern->pred.types, bindings, env),
                         instPatternExprList(pattern->pred.args, bindings, env));
    case PPROP_VAR_PRED: {
      if (pattern->var_pred.name == nullptr) {
        FatalStrategyError("Malformed proposition pattern predicate in instPatternProp()");
      }
      const MappingValue *v = charMappingFind(pattern->var_pred.name, bindings);
      if (v == nullptr) {
        FatalStrategyError("Prop function pattern variable %s is not assigned a context",
                           pattern->var_pred.name);
      }
      const auto *head = static_cast<const ExprVal *>(v->payload);
      if (v->tag != MAPPING_VALUE_EXPR_VAL || head == nullptr || head->tag != EXPR_VAL_APP) {
        FatalStrategyError("Prop function pattern variable %s is not assigned to a function application",
                           pattern->var_pred.name);
      }
      ExprValList *args = instPatternExprList(pattern->var_pred.args, bindings, env);
      // The bound arguments are kept and the new ones follow them, so a variable may stand for a
      // partly applied predicate: with P bound to p(a), the pattern P(x) gives p(a, x). The lambda
      // reduces the head's reference to the id that PropNewPred takes.
      return applyBoundHead(head, 1, args, [](LogicVarRef ref, PolyTypeList *t, ExprValList *a) {
        return PropNewPred(static_cast<int32_t>(LogicVarRefId(&ref)), t, a);
      });
    }
  }
  FatalStrategyError("Not implemented in instPatternProp()");
}

// Builds one separation atom. Store types pass through scalarStore in each case that has one, so a
// struct or array must be described by a predicate or by PSEP_ARR with a scalar element.
Sep *instPatternSep(const PatternSep *pattern, const charMapping *bindings, SymbolEnv *env) {
  if (pattern == nullptr) FatalStrategyError("Not implemented in instPatternSep()");
  switch (static_cast<PatternSepKind>(pattern->kind)) {
    case PSEP_DATA_AT: {
      ExprVal *addr = instPatternExpr(pattern->data_at.addr, bindings, env);
      StoreCType *type = scalarStore(pattern->data_at.type, bindings, env);
      ExprVal *value = instPatternExpr(pattern->data_at.value, bindings, env);
      // Only floating stores restrict the logic type of their value; -1 means that there is
      // nothing to check. The value has to be instantiated first, because its type depends on the
      // bindings.
      int32_t want = type->kind == SCT_FLOAT    ? kAtypeIdFp32
                     : type->kind == SCT_DOUBLE ? kAtypeIdFp64
                     : type->kind == SCT_LONGDOUBLE ? kAtypeIdFp128
                                                    : -1;
      if (want != -1) {
        int32_t have = atypeIdOfExprVal(value, env);
        // A double store wants id 11, so an integer value of type Z, id 1, is fatal. A value whose
        // type is not a plain constructor has id -1 and is refused as well.
        if (have != want) {
          FatalStrategyError("A %s strategy store must contain %s, but the value has type %s.",
                             floatStoreName(type->kind), valueTypeName(want),
                             valueTypeName(have));
        }
      }
      Sep *sep = newSep(SEP_DATA_AT);
      sep->data_at.addr = addr;
      sep->data_at.type = type;
      sep->data_at.value = value;
      return sep;
    }
    case PSEP_UNDEF_DATA_AT: {
      // There is no value to build for uninitialised storage, and so no value type to compare with
      // the store type.
      StoreCType *type = scalarStore(pattern->undef_data_at.type, bindings, env);
      Sep *sep = newSep(SEP_UNDEF_DATA_AT);
      sep->undef_data_at.type = type;
      sep->undef_data_at.addr = instPatternExpr(pattern->undef_data_at.addr, bindings, env);
      return sep;
    }
    case PSEP_ARR: {
      Sep *sep = newSep(SEP_ARR);
      sep->arr.addr = instPatternExpr(pattern->arr.addr, bindings, env);
      // The element type must be scalar, while length and value are ordinary terms and may stay
      // symbolic, unlike the fixed length of an array store type.
      sep->arr.element = scalarStore(pattern->arr.element, bindings, env);
      sep->arr.length = instPatternExpr(pattern->arr.length, bindings, env);
      sep->arr.value = instPatternExpr(pattern->arr.value, bindings, env);
      return sep;
    }
    case PSEP_PRED:
      return SepNewPred(pattern->pred.id, instPatternPolyTypeList(pattern->pred.types, bindings, env),
                        instPatternExprList(pattern->pred.args, bindings, env));
    case PSEP_VAR_PRED: {
      if (pattern->var_pred.name == nullptr) {
        FatalStrategyError("Malformed separation pattern predicate in instPatternSep()");
      }
      const MappingValue *v = charMappingFind(pattern->var_pred.name, bindings);
      if (v == nullptr) {
        FatalStrategyError("Sep function pattern variable %s is not assigned a context",
                           pattern->var_pred.name);
      }
      const auto *head = static_cast<const ExprVal *>(v->payload);
      if (v->tag != MAPPING_VALUE_EXPR_VAL || head == nullptr || head->tag != EXPR_VAL_APP) {
        FatalStrategyError("Sep function pattern variable %s is not assigned to a function application",
                           pattern->var_pred.name);
      }
      ExprValList *args = instPatternExprList(pattern->var_pred.args, bindings, env);
      // Follows the same rule as predicate variables in propositions: with Q bound to q(a, b), the
      // pattern Q(x) gives q(a, b, x), and the type arguments are those of the bound head.
      return applyBoundHead(head, 1, args, [](LogicVarRef ref, PolyTypeList *t, ExprValList *a) {
        return SepNewPred(static_cast<int32_t>(LogicVarRefId(&ref)), t, a);
      });
    }
  }
  FatalStrategyError("Not implemented in instPatternSep()");
}
