/*
 * Describes typed memory as separation-logic storage and adds it to assertions. By type it selects
 * a record predicate, an array predicate or a single cell, in undefined, initialized or mixed
 * form, descending into nested records and arrays where no one predicate covers them. Record and
 * array shapes are found by registered name, so a record is marked as used and its definitions
 * generated before the lookup. Functions that add storage borrow the address and take over the
 * value. Two further functions look for a record held as one undefined predicate, and one of them
 * splits it so that a single field can be written.
 */
#include "SymExec/middle_end/RecordStorage.h"

#include <cstdlib>
#include <string>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/lower.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/array_builtin.h"

namespace {

constexpr const char *kDefaultReason = "typed storage predicate";

// Builds a predicate's arguments in the given order, taking them over. Null trailing arguments are
// left out, so the same helper makes (addr), (addr, length) and (addr, length, value).
ExprValList *Args(ExprVal *a, ExprVal *b = nullptr, ExprVal *c = nullptr) {
  ExprValList *args = ExprValListAppend(a, ExprValListNew());
  if (b != nullptr) args = ExprValListAppend(b, args);
  if (c != nullptr) args = ExprValListAppend(c, args);
  return args;
}

// Adds at the head, so storage added for fields a then b is listed b then a; separating
// conjunction does not depend on the order.
void PushSep(Assertion *assertion, Sep *sep) {
  assertion->sep_list = SepListPrepend(sep, assertion->sep_list);
}

// The id of a registered logic symbol, or the fatal with `format` naming it.
int32_t RegisteredSymbol(char *name, const char *format, SymbolEnv *env) {
  // The name is taken over and freed on both paths. On failure it is first copied into a string,
  // because the message still needs the text after the free.
  LogicVar *var = EnvLookupLogicVar(name, env);
  if (var == nullptr) {
    std::string text = name;
    free(name);
    FatalSymexecError(format, text.c_str());
  }
  free(name);
  return var->id;
}

// Never answers null: a type that is not a record, or an id the environment does not know, ends in
// the fatal error.
RecordInfo *RecordOfNimbratype(const Nimbratype *type, SymbolEnv *env) {
  RecordInfo *record = nullptr;
  if (type != nullptr && type->t == NT_STRUCT) record = EnvFindStructById(type->id, env);
  if (type != nullptr && type->t == NT_UNION) record = EnvFindUnionById(type->id, env);
  if (record == nullptr) FatalSymexecError("expected struct/union type");
  return record;
}

// The record predicate (undefined or initialized) of a struct or union.
Sep *RecordPredSep(RecordInfo *record, ExprVal *addr, int32_t initialized, ExprVal *value,
                   SymbolEnv *env) {
  // The lookup below is fatal for an unregistered name, so the record is marked and its
  // definitions generated first.
  RecordMarkValuesUsed(record);
  RecordGenerateDefinitions(record, env);
  char *name = initialized ? RecordPredName(record, env) : RecordUndefPredName(record, env);
  int32_t id = RegisteredSymbol(name, "storage predicate %s is not registered", env);
  return SepNewPred(id, PolyTypeListNew(), initialized ? Args(addr, value) : Args(addr));
}

// "%s.%s" over the record's array predicate name and the shape word.
int32_t RecordArrayShapeIdOf(RecordInfo *record, const char *shape, const char *format,
                             SymbolEnv *env) {
  RecordMarkArraysUsed(record);
  RecordGenerateDefinitions(record, env);
  char *base = RecordArrayPredName(record, env);
  // Base name and shape word joined by a dot: base P with shape "undef_full" gives "P.undef_full".
  // RegisteredSymbol frees the result.
  char *name = xformat("%s.%s", base, shape);
  free(base);
  return RegisteredSymbol(name, format, env);
}

// Builtin array predicates have fixed ids, two runs indexed by element type. Index 3 gives 84
// initialized and 104 undefined. The runs stay apart only while index is below 20, as 81 + 20 is
// already 101.
int32_t BuiltinArrayId(int32_t index, int32_t initialized) {
  return initialized ? 81 + index : 101 + index;
}

// The address of element i of an array at addr (addr copied).
ExprVal *ElementAddr(const ExprVal *addr, int32_t i, const Nimbratype *element) {
  // The offset counts elements, not bytes; the element type stored beside it carries the scale.
  // For int[2][3], element 1 is one row of three ints past addr.
  return ExprValNewPtrOffset(ExprValDeepCopy(addr), ExprValNewConst(static_cast<uint64_t>(i)),
                             NimbratypeDeepCopy(element));
}

// True for a bare logic variable, which is represented as a free symbol applied to no arguments.
// Field addresses and offsets are not plain.
bool IsPlainVar(const ExprVal *addr) {
  return addr != nullptr && addr->tag == EXPR_VAL_APP && addr->app.ref.kind == LOGIC_REF_FREE &&
         ExprValListIsEmpty(addr->app.args);
}

// Adds undefined storage for one field. Ownership of field_addr depends on the case: the builtin
// array predicate and the single cell take it over, whereas the record and general array cases
// only borrow it and must free it.
void FieldUndefAdd(Assertion *assertion, const ExprVal *addr, const FieldInfo *field,
                   SymbolEnv *env) {
  Nimbratype *type = TransType(field->ctype);
  ExprVal *field_addr = ExprValNewFieldAddr(ExprValDeepCopy(addr), field->id);
  switch (type->t) {
    case NT_STRUCT:
    case NT_UNION:
      // A nested record is opened into its own fields rather than held as one predicate, so
      // splitting an outer record exposes the cells of all nested structs at once.
      RecordFieldsUndefAdd(assertion, field_addr, RecordOfNimbratype(type, env),
                           type->t == NT_UNION, env);
      ExprValFree(field_addr);
      NimbratypeFree(type);
      return;
    case NT_ARRAY:
      if (type->array.element->t != NT_STRUCT && type->array.element->t != NT_UNION &&
          type->array.element->t != NT_ARRAY) {
        int32_t index = arrayBuiltinIndexOfNimbratype(type->array.element);
        if (index < 0) FatalSymexecError("unsupported array type");
        markArrayBuiltinTriggered(env, index, "runtime struct array field declaration");
        // The predicate keeps field_addr but takes only the length from type, so type is still
        // freed here.
        PushSep(assertion, SepNewPred(BuiltinArrayId(index, 0), PolyTypeListNew(),
                                      Args(field_addr, ExprValNewConst(type->array.length))));
        NimbratypeFree(type);
        return;
      }
      // Arrays of records and nested arrays get the array shapes.
      ArrayUndefStorageAdd(assertion, field_addr, type, env);
      ExprValFree(field_addr);
      NimbratypeFree(type);
      return;
    default:
      PushSep(assertion, SepNewUndefDataAt(field_addr, type));
      return;
  }
}

// Compares predicate id and address, which is the first argument; further arguments are ignored,
// and a predicate without arguments never matches.
bool SepIsPredAt(const Sep *sep, int32_t id, const ExprVal *addr) {
  if (sep == nullptr || sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) return false;
  if (sep->pred.ref.value != static_cast<uint64_t>(static_cast<uint32_t>(id))) return false;
  if (sep->pred.args == nullptr || sep->pred.args->head == nullptr) return false;
  return ExprValEqual(sep->pred.args->head->value, addr);
}

// Answers -1 when the name is not registered. Unlike RecordPredSep it neither generates
// definitions nor stops, so it suits queries where absence is a normal answer.
int32_t UndefPredIdOrMinus(RecordInfo *record, SymbolEnv *env) {
  char *name = RecordUndefPredName(record, env);
  LogicVar *var = EnvLookupLogicVar(name, env);
  free(name);
  return var != nullptr ? var->id : -1;
}

}  // namespace

// Takes over addr and value and borrows type. An initialized int[4] gives a predicate over (addr,
// 4, value), the undefined one over (addr, 4), and a scalar a single cell. Aliases are resolved
// first, both for the type and for an array's element, so the switch sees the underlying kind.
Sep *StoragePredNew(ExprVal *addr, CType *type, int32_t initialized, ExprVal *value,
                    const char *reason, SymbolEnv *env) {
  CType *resolved = CTypeResolveAlias(type);
  if (addr == nullptr || resolved == nullptr) {
    ExprValFree(addr);
    ExprValFree(value);
    FatalSymexecError("storage predicate requires an address and type");
  }
  if (initialized && value == nullptr) {
    ExprValFree(addr);
    FatalSymexecError("initialized storage predicate requires a value");
  }
  // Undefined storage has no place for a value, so one passed anyway is freed here instead of
  // being lost.
  if (!initialized) {
    ExprValFree(value);
    value = nullptr;
  }
  if (reason == nullptr) reason = kDefaultReason;
  switch (resolved->tag) {
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      return RecordPredSep(resolved->record, addr, initialized, value, env);
    case CTYPE_ARRAY: {
      CType *element = CTypeResolveAlias(resolved->array.element);
      ExprVal *length = ExprValNewConst(resolved->array.length);
      // Arrays of records use a predicate belonging to the record; other elements use the builtin
      // array predicates, which exist per element type.
      if (element != nullptr && (element->tag == CTYPE_STRUCT || element->tag == CTYPE_UNION)) {
        int32_t id = RecordArrayShapeIdOf(element->record, initialized ? "full" : "undef_full",
                                          "storage predicate %s is not registered", env);
        return SepNewPred(id, PolyTypeListNew(),
                          initialized ? Args(addr, length, value) : Args(addr, length));
      }
      int32_t index = arrayBuiltinIndexOfCType(element);
      if (index < 0 || element->tag == CTYPE_ARRAY) {
        ExprValFree(addr);
        ExprValFree(value);
        ExprValFree(length);
        FatalSymexecError("unsupported storage array element type");
      }
      // Marks the builtin for this element type as triggered, with the reason, since the assertion
      // is about to mention its predicate.
      markArrayBuiltinTriggered(env, index, reason);
      int32_t id =
          initialized ? ArrayPredIdForElemType(element) : UndefArrayPredIdForElemType(element);
      return SepNewPred(id, PolyTypeListNew(),
                        initialized ? Args(addr, length, value) : Args(addr, length));
    }
    case CTYPE_BASIC:
    case CTYPE_ENUM:
    case CTYPE_POINTER:
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS: {
      Nimbratype *nt = TransType(resolved);
      return initialized ? SepNewDataAt(addr, nt, value) : SepNewUndefDataAt(addr, nt);
    }
  }
  // Each listed tag returns inside the switch, so control gets here only with a tag value outside
  // the list.
  FatalInternalError("StoragePredNew: unknown C type tag %d", static_cast<int32_t>(resolved->tag));
}

// With initialized 0 the value is neither stored nor freed, so callers pass null then.
Sep *RecordPredNew(RecordInfo *record, ExprVal *addr, int32_t initialized, ExprVal *value,
                   SymbolEnv *env) {
  return RecordPredSep(record, addr, initialized, value, env);
}

// A struct becomes one undefined predicate, which FieldWriteSplitRecord can open later; a union is
// laid out at once through its first member.
void RecordUndefStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                           SymbolEnv *env) {
  RecordInfo *record = RecordOfNimbratype(type, env);
  // An address that is a bare variable, such as a fresh "record_return", must be bound in the
  // assertion that now mentions it. Compound addresses are left alone.
  if (IsPlainVar(addr)) {
    AssertionDeclareExistVar(assertion, static_cast<int32_t>(addr->app.ref.value), env);
  }
  if (type->t == NT_UNION) {
    RecordMarkValuesUsed(record);
    RecordGenerateDefinitions(record, env);
    RecordFieldsUndefAdd(assertion, addr, record, 1, env);
    return;
  }
  RecordMarkValuesUsed(record);
  RecordGenerateDefinitions(record, env);
  char *name = RecordUndefPredName(record, env);
  LogicVar *var = EnvLookupLogicVar(name, env);
  free(name);
  if (var == nullptr) FatalSymexecError("record logic predicate is not registered");
  PushSep(assertion, SepNewPred(var->id, PolyTypeListNew(), Args(ExprValDeepCopy(addr))));
}

// Members of a union share memory, so storage is added for the first only; adding more would claim
// the same bytes repeatedly. A record without fields adds nothing.
void RecordFieldsUndefAdd(Assertion *assertion, const ExprVal *addr, RecordInfo *record,
                          int32_t is_union, SymbolEnv *env) {
  for (FieldInfo *field = record->fields; field != nullptr; field = field->next) {
    FieldUndefAdd(assertion, addr, field, env);
    if (is_union) return;
  }
}

// Record and builtin elements are covered by one predicate with a length. Nested arrays have no
// predicate of their own and are unrolled by the outer dimension.
void ArrayUndefStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                          SymbolEnv *env) {
  if (type == nullptr || type->t != NT_ARRAY) FatalSymexecError("expected array type");
  const Nimbratype *element = type->array.element;
  switch (element->t) {
    case NT_STRUCT:
    case NT_UNION: {
      int32_t id = RecordArrayShapeIdOf(RecordOfNimbratype(element, env), "undef_full",
                                        "storage predicate %s is not registered", env);
      PushSep(assertion,
              SepNewPred(id, PolyTypeListNew(),
                         Args(ExprValDeepCopy(addr), ExprValNewConst(type->array.length))));
      return;
    }
    case NT_ARRAY:
      // int[2][3] therefore yields two predicates of length 3, at rows 0 and 1. Each row address
      // is temporary, because the recursive call copies it.
      for (int32_t i = 0; i < type->array.length; i++) {
        ExprVal *at = ElementAddr(addr, i, element);
        ArrayUndefStorageAdd(assertion, at, element, env);
        ExprValFree(at);
      }
      return;
    default: {
      int32_t index = arrayBuiltinIndexOfNimbratype(element);
      if (index < 0) FatalSymexecError("unsupported array type");
      markArrayBuiltinTriggered(env, index, "runtime local array declaration");
      PushSep(assertion,
              SepNewPred(BuiltinArrayId(index, 0), PolyTypeListNew(),
                         Args(ExprValDeepCopy(addr), ExprValNewConst(type->array.length))));
      return;
    }
  }
}

// Only computes the id; unlike ArrayUndefStorageAdd it does not mark the builtin as triggered.
int32_t UndefArrayPredIdOfNimbratype(const Nimbratype *element) {
  int32_t index = arrayBuiltinIndexOfNimbratype(element);
  if (index < 0) FatalSymexecError("unsupported array type");
  return BuiltinArrayId(index, 0);
}

// Searches nested structs by value for an array. Unions and unknown struct ids answer 0, and
// pointers are not followed, so self-referential records end the recursion. RecordFieldStorageAdd
// uses this to decide whether a nested struct must be opened.
int32_t NimbratypeHasArray(const Nimbratype *type, SymbolEnv *env) {
  if (type == nullptr) return 0;
  if (type->t == NT_ARRAY) return 1;
  if (type->t != NT_STRUCT) return 0;
  RecordInfo *record = EnvFindStructById(type->id, env);
  if (record == nullptr) return 0;
  for (FieldInfo *field = record->fields; field != nullptr; field = field->next) {
    Nimbratype *field_type = TransType(field->ctype);
    int32_t has = NimbratypeHasArray(field_type, env);
    NimbratypeFree(field_type);
    if (has) return 1;
  }
  return 0;
}

FieldInfo *NimbratypeBitFieldMember(const Nimbratype *type, SymbolEnv *env) {
  while (type != nullptr && type->t == NT_ARRAY) type = type->array.element;
  // Array layers have been stripped by now, so an array of records is judged by its innermost
  // element. The answer is the member noted on the record itself, or null.
  if (type == nullptr) return nullptr;
  RecordInfo *record = type->t == NT_STRUCT  ? EnvFindStructById(type->id, env)
                       : type->t == NT_UNION ? EnvFindUnionById(type->id, env)
                                             : nullptr;
  return record != nullptr ? record->bitfield_member : nullptr;
}

// Returns quietly for types without such a member; callers run it before they build any storage.
void StopAtBitFieldMember(const Nimbratype *type, const char *use, SymbolEnv *env) {
  FieldInfo *member = NimbratypeBitFieldMember(type, env);
  if (member != nullptr) FatalBitFieldMember(member, use);
}

int32_t RecordUndefPredAt(const Assertion *assertion, const ExprVal *addr, RecordInfo *record,
                          SymbolEnv *env) {
  // An unregistered predicate gives -1 and the answer 0, which keeps -1 from being compared with
  // real ids.
  int32_t id = UndefPredIdOrMinus(record, env);
  if (id < 0) return 0;
  for (SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    if (SepIsPredAt(n->sep, id, addr)) return 1;
  }
  return 0;
}

// Makes a field writable on its own by replacing the undefined predicate of an enclosing struct
// with storage per field. Writing s.in.x first looks for a predicate at s.in, then at s. If s is
// the one held, one split is enough, because nested structs are opened along with it. Answers 1
// after a split and 0 when no enclosing record is held that way.
int32_t FieldWriteSplitRecord(Assertion *assertion, const ExprVal *addr, SymbolEnv *env) {
  // Walk outwards: the field may sit in a record nested in another.
  for (const ExprVal *e = addr; e != nullptr && e->tag == EXPR_VAL_FIELD_ADDR;
       e = e->field_addr.base) {
    const ExprVal *base = e->field_addr.base;
    FieldInfo *field = EnvFindFieldById(e->field_addr.field_id, env);
    if (field == nullptr || field->owner == nullptr) continue;
    RecordInfo *record = field->owner;
    // A union is passed over instead of split, and the search goes on with the record around it.
    if (record->is_union) continue;
    int32_t id = UndefPredIdOrMinus(record, env);
    if (id < 0) continue;
    // Walking by the address of each link lets the node be unhooked without tracking its
    // predecessor, including at the head. The loop is left right after a split, so the changed
    // list is not walked further.
    for (SepList **link = &assertion->sep_list; *link != nullptr; link = &(*link)->next) {
      if (!SepIsPredAt((*link)->sep, id, base)) continue;
      SepList *node = *link;
      *link = node->next;
      // Copied before the predicate is freed, so the address stays usable even if it belongs to
      // that predicate.
      ExprVal *base_copy = ExprValDeepCopy(base);
      SepFree(node->sep);
      free(node);
      RecordFieldsUndefAdd(assertion, base_copy, record, 0, env);
      ExprValFree(base_copy);
      return 1;
    }
  }
  return 0;
}

// ---- Initialized storage ------------------------------------------------------

namespace {

bool IsRecordTag(NimbratypeTag t) { return t == NT_STRUCT || t == NT_UNION; }

// Descends through arrays and record fields to each builtin element type and marks it. Scalars and
// pointers end the descent, so a record pointing to itself does not loop. All members of a union
// are visited, not just the first.
void MarkTriggered(const Nimbratype *type, const char *reason, SymbolEnv *env) {
  if (type == nullptr) return;
  if (type->t == NT_ARRAY) {
    const Nimbratype *element = type->array.element;
    if (element->t == NT_ARRAY || IsRecordTag(element->t)) {
      MarkTriggered(element, reason, env);
      return;
    }
    markArrayBuiltinTriggered(env, arrayBuiltinIndexOfNimbratype(element), reason);
    return;
  }
  if (!IsRecordTag(type->t)) return;
  RecordInfo *record = RecordOfNimbratype(type, env);
  for (FieldInfo *field = record->fields; field != nullptr; field = field->next) {
    Nimbratype *field_type = TransType(field->ctype);
    MarkTriggered(field_type, reason, env);
    NimbratypeFree(field_type);
  }
}

// The field's argument when value applies the record's constructor (an
// initializer's own value, which later reads can index), else null.
ExprVal *ConstructorArgument(const FieldInfo *field, const ExprVal *value, SymbolEnv *env) {
  if (value == nullptr || value->tag != EXPR_VAL_APP || value->app.ref.kind != LOGIC_REF_FREE) return nullptr;
  // The value counts as a construction only if its head symbol is the constructor registered for
  // the record that owns the field.
  char *make_name = RecordMakeFuncName(field->owner, env);
  LogicVar *make = EnvLookupLogicVar(make_name, env);
  free(make_name);
  if (make == nullptr || value->app.ref.value != static_cast<uint64_t>(make->id)) return nullptr;
  int32_t position = 0;
  // Constructor arguments follow field order. For fields a, b, c and a value built from (1, 2, 3),
  // field b has position 1 and the answer is a copy of 2. With too few arguments the result is
  // null and Projection applies the projection function instead.
  for (FieldInfo *f = field->owner->fields; f != nullptr && f != field; f = f->next) position++;
  int32_t at = 0;
  for (ExprValListNode *n = value->app.args != nullptr ? value->app.args->head : nullptr; n != nullptr;
       n = n->next, at++) {
    if (at == position) return ExprValDeepCopy(n->value);
  }
  return nullptr;
}

// The field's projection applied to the value (the value is copied).
ExprVal *Projection(const FieldInfo *field, const ExprVal *value, SymbolEnv *env) {
  // Taking the argument directly keeps the known value visible instead of wrapping it in a
  // projection of a constructor.
  if (ExprVal *argument = ConstructorArgument(field, value, env)) return argument;
  char *name = RecordUniqueFieldName(field, env);
  LogicVar *var = nullptr;
  // Projections of one name may be shadowed by other records' fields.
  for (ProjectionInfo *p = EnvLookupProjection(name, env); p != nullptr; p = p->shadowed) {
    // The name alone does not settle the match; the projection must belong to the record that owns
    // this field.
    if (p->var != nullptr && p->var->record == field->owner) {
      var = p->var;
      break;
    }
  }
  free(name);
  if (var == nullptr) FatalSymexecError("record field projection is not registered");
  return ExprValNewApp(var->id, PolyTypeListNew(), Args(ExprValDeepCopy(value)));
}

}  // namespace

// Adds one predicate over (addr, length, value), where value describes the whole array. It is
// taken over, and so freed before each fatal error raised here. Nested arrays are refused, in
// contrast to ArrayUndefStorageAdd, which unrolls them.
void FullArrayStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                         ExprVal *value, SymbolEnv *env) {
  if (type == nullptr || type->t != NT_ARRAY) {
    ExprValFree(value);
    FatalSymexecError("expected array type");
  }
  const Nimbratype *element = type->array.element;
  int32_t id = 0;
  if (IsRecordTag(element->t)) {
    // The record branch needs no builtin mark; the shape lookup marks the record's own array
    // definitions.
    id = RecordArrayShapePredId(element, env, "full");
  } else if (element->t == NT_ARRAY) {
    ExprValFree(value);
    FatalSymexecError("nested array full initializer is not supported yet");
  } else {
    int32_t index = arrayBuiltinIndexOfNimbratype(element);
    if (index < 0) {
      ExprValFree(value);
      FatalSymexecError("Unsupported array initializer element type");
    }
    markArrayBuiltinTriggered(env, index, "runtime local array initialization");
    id = BuiltinArrayId(index, 1);
  }
  PushSep(assertion,
          SepNewPred(id, PolyTypeListNew(),
                     Args(ExprValDeepCopy(addr), ExprValNewConst(type->array.length), value)));
}

// For arrays with some elements undefined; the value is a list of options rather than of plain
// elements. Nested arrays are refused.
void MixedArrayStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                          ExprVal *value, SymbolEnv *env) {
  if (type == nullptr || type->t != NT_ARRAY) {
    ExprValFree(value);
    FatalSymexecError("expected array type");
  }
  const Nimbratype *element = type->array.element;
  if (element->t == NT_ARRAY) {
    ExprValFree(value);
    FatalSymexecError("nested mixed array storage is not supported yet");
  }
  if (!IsRecordTag(element->t)) {
    markArrayBuiltinTriggered(env, arrayBuiltinIndexOfNimbratype(element),
                              "record copy with partially initialized array");
  }
  // The mixed shape has no fixed id in BuiltinArrayId, so it is found by name even for builtin
  // element types.
  int32_t id = ArrayShapePredId(element, env, "mixed_full");
  PushSep(assertion,
          SepNewPred(id, PolyTypeListNew(),
                     Args(ExprValDeepCopy(addr), ExprValNewConst(type->array.length), value)));
}

// Holds the struct as one initialized predicate, taking value over as its second argument.
void RecordWholeStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                           ExprVal *value, SymbolEnv *env) {
  if (type == nullptr || type->t != NT_STRUCT) {
    ExprValFree(value);
    FatalSymexecError("whole record storage currently supports struct only");
  }
  RecordInfo *record = RecordOfNimbratype(type, env);
  // The single predicate hides the fields, so builtin arrays inside them are marked here; no
  // per-field call will do it.
  MarkTriggered(type, "record field array initializer", env);
  PushSep(assertion, RecordPredSep(record, ExprValDeepCopy(addr), 1, value, env));
}

// Spreads an initialized struct over its fields. With fields int n, int v[4] and a struct p
// without arrays, it adds a cell for n, a full array of length 4 for v and one whole predicate for
// p. If p held an array, p would be opened in the same way, so arrays always end up as array
// predicates of their own.
void RecordFieldStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                           ExprVal *value, SymbolEnv *env) {
  if (type == nullptr || type->t != NT_STRUCT) {
    ExprValFree(value);
    FatalSymexecError("record field storage currently supports struct only");
  }
  RecordInfo *record = RecordOfNimbratype(type, env);
  RecordMarkValuesUsed(record);
  RecordGenerateDefinitions(record, env);
  for (FieldInfo *field = record->fields; field != nullptr; field = field->next) {
    // The projection works on a copy, so value stays usable for the next field and is freed once
    // after the loop.
    ExprVal *part = Projection(field, value, env);
    ExprVal *field_addr = ExprValNewFieldAddr(ExprValDeepCopy(addr), field->id);
    Nimbratype *field_type = TransType(field->ctype);
    if (field_type->t == NT_ARRAY) {
      FullArrayStorageAdd(assertion, field_addr, field_type, part, env);
    } else if (field_type->t == NT_STRUCT && NimbratypeHasArray(field_type, env)) {
      RecordFieldStorageAdd(assertion, field_addr, field_type, part, env);
    } else if (IsRecordTag(field_type->t)) {
      RecordWholeStorageAdd(assertion, field_addr, field_type, part, env);
    } else {
      PushSep(assertion, SepNewDataAt(ExprValDeepCopy(field_addr), field_type, part));
      // The cell took the type over, and clearing the pointer keeps the shared NimbratypeFree
      // below from freeing it a second time.
      field_type = nullptr;
    }
    NimbratypeFree(field_type);
    ExprValFree(field_addr);
  }
  ExprValFree(value);
}

// Finds the predicate id for a shape word such as "full", "undef_full" or "mixed_full". Records go
// through their own array predicate; for a builtin element type named T, the shape "full" looks up
// "TArray.full". An element with neither is fatal, which is why callers exclude nested arrays
// beforehand.
int32_t ArrayShapePredId(const Nimbratype *element, SymbolEnv *env, const char *shape) {
  if (element != nullptr && IsRecordTag(element->t))
    return RecordArrayShapePredId(element, env, shape);
  int32_t index = arrayBuiltinIndexOfNimbratype(element);
  if (index < 0) FatalSymexecError("Unsupported array predicate element type");
  char *name = xformat("%sArray.%s", arrayBuiltinTypeName(index), shape);
  return RegisteredSymbol(name, "array predicate %s is not registered", env);
}

// Accepts struct and union elements alike and also marks the record's array definitions as used,
// so even a mere lookup can cause definitions to be generated.
int32_t RecordArrayShapePredId(const Nimbratype *record, SymbolEnv *env, const char *shape) {
  if (record == nullptr || !IsRecordTag(record->t)) FatalSymexecError("expected struct/union type");
  return RecordArrayShapeIdOf(RecordOfNimbratype(record, env), shape,
                              "record array predicate %s is not registered", env);
}

// Performs the marking of RecordWholeStorageAdd without adding storage, for callers that only need
// the builtins of a type's array fields triggered.
void RecordMarkArrayFieldsTriggered(const Nimbratype *type, SymbolEnv *env) {
  MarkTriggered(type, "record field array initializer", env);
}
