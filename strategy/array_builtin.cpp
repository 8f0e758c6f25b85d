// Array element types of the built-in array strategies, and the per-environment
// record of which of them the program uses.
#include "strategy/array_builtin.h"

#include <cstdio>
#include <cstring>

#include "assertions/assertion.h"
#include "assertions/logic_ref.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/settings.h"
#include "common/trace.h"
#include "semantics/ctype.h"
#include "strategy/strategy_load.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// The names of one element type as predicates and modules spell them. A row has no index field:
// its position in kRows is the element index.
struct ArrayBuiltinRow {
  const char *name;
  const char *module;
  const char *store;
  const char *undef_store;
};

// Row order is a contract: the position is the bit in both masks, the number the classification
// functions below return as a literal, and the offset within the two predicate id ranges. Moving a
// row without changing all of these would mark the wrong type; Int has to stay at 5, for example.
const ArrayBuiltinRow kRows[ARRAY_BUILTIN_TYPE_COUNT] = {
    {"Bool", "BoolArray", "store_bool", "undef_store_bool"},
    {"Char", "CharArray", "store_char", "undef_store_char"},
    {"UChar", "UCharArray", "store_uchar", "undef_store_uchar"},
    {"Short", "ShortArray", "store_short", "undef_store_short"},
    {"UShort", "UShortArray", "store_ushort", "undef_store_ushort"},
    {"Int", "IntArray", "store_int", "undef_store_int"},
    {"UInt", "UIntArray", "store_uint", "undef_store_uint"},
    {"Int64", "Int64Array", "store_int64", "undef_store_int64"},
    {"UInt64", "UInt64Array", "store_uint64", "undef_store_uint64"},
    {"Ptr", "PtrArray", "store_ptr", "undef_store_ptr"},
};

// RowNamesPredicate joins these to a module name. A predicate with a suffix that is not listed is
// not recognised by name, so its element type would not be marked that way.
const char *const kArraySuffixes[] = {
    "full",
    "undef_full",
    "missing_i",
    "seg",
    "full_shape",
    "seg_shape",
    "missing_i_shape",
    "undef_seg",
    "undef_missing_i",
    "mixed_full",
    "mixed_seg",
    "mixed_missing_i",
};

// The string-literal predicates unfold into character arrays.
const char *const kCharStringPredicates[] = {"store_string", "store_stringLit", "GlobalStrings",
                                             "GlobalStrings_missing"};

// Has to hold before an index is used as a shift count or as a kRows subscript.
bool ValidIndex(int32_t index) { return index >= 0 && index < ARRAY_BUILTIN_TYPE_COUNT; }

bool ArrayTraceEnabled() { return TraceEnabled() && QuietOutput == 0; }

// Compares the two store names first, then builds both spellings for each suffix, so the Int row
// accepts IntArray.seg as well as IntArray::seg. The longest join, such as
// UInt64Array::undef_missing_i, has 28 characters and fits the buffer; one over 127 would be cut
// by snprintf and no longer match.
bool RowNamesPredicate(const ArrayBuiltinRow &row, const char *name) {
  if (strcmp(name, row.store) == 0 || strcmp(name, row.undef_store) == 0) return true;
  char joined[128];
  for (const char *suffix : kArraySuffixes) {
    snprintf(joined, sizeof joined, "%s.%s", row.module, suffix);
    if (strcmp(name, joined) == 0) return true;
    snprintf(joined, sizeof joined, "%s::%s", row.module, suffix);
    if (strcmp(name, joined) == 0) return true;
  }
  return false;
}

// The element type an array predicate atom uses, with the source text of the
// mark; -1 when the atom names no array predicate.
int32_t PredicateAtomIndex(const Sep *sep, SymbolEnv *env, char *source, size_t size) {
  // The value of a bound reference is not looked up as a predicate id, so such an atom marks
  // nothing.
  if (sep->pred.ref.kind == LOGIC_REF_BOUND) return -1;
  int32_t id = static_cast<int32_t>(sep->pred.ref.value);
  // An id in the built-in ranges settles the type without the environment; other ids are
  // classified by the name of their variable.
  int32_t index = arrayBuiltinIndexOfPredicateId(id);
  if (index >= 0) {
    snprintf(source, size, "%s: %s", "assertion sep core predicate", "builtin predicate id");
    return index;
  }
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) return -1;
  index = arrayBuiltinIndexOfPredicateName(var->name);
  if (index < 0) return -1;
  // A name too long for the buffer is shortened in the trace text only; the classification is
  // already done.
  snprintf(source, size, "%s: %s", "assertion sep derived predicate", var->name);
  return index;
}

void ScanSep(const Sep *sep, SymbolEnv *env) {
  // Without a default case, only a tag that is not listed reaches the fatal error below. The two
  // single-cell atoms return at once because they involve no array predicate.
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
    case SEP_UNDEF_DATA_AT:
      return;
    case SEP_ARR: {
      int32_t index = arrayBuiltinIndexOfStoreCType(sep->arr.element);
      // An element type outside the ten, such as a struct, gives -1 and is passed over without an
      // error.
      if (index >= 0) markArrayBuiltinTriggered(env, index, "assertion sep array predicate");
      return;
    }
    case SEP_PRED: {
      char source[256];
      int32_t index = PredicateAtomIndex(sep, env, source, sizeof source);
      // The source text is written only when an index was found, so it must not be read when the
      // result is -1.
      if (index >= 0) markArrayBuiltinTriggered(env, index, source);
      return;
    }
  }
  FatalInternalError("scanAssertionArrayBuiltins: unknown sep tag %u", sep->tag);
}

}  // namespace

const char *arrayBuiltinTypeName(int32_t index) {
  return ValidIndex(index) ? kRows[index].name : "Invalid";
}

int32_t arrayBuiltinIndexOfCType(CType *ctype) {
  CType *type = CTypeResolveAlias(ctype);
  if (type == nullptr) return -1;
  switch (type->tag) {
    case CTYPE_BASIC:
      // The long kinds are replaced according to the data model first, which is why the switch has
      // no case for them.
      switch (ArchResolveLongKind(type->basic.kind)) {
        case CTYPE_BOOL:
          return 0;
        case CTYPE_CHAR:
          return 1;
        case CTYPE_UCHAR:
          return 2;
        case CTYPE_SHORT:
          return 3;
        case CTYPE_USHORT:
          return 4;
        case CTYPE_INT:
          return 5;
        case CTYPE_UINT:
          return 6;
        case CTYPE_LONGLONG:
          return 7;
        case CTYPE_ULONGLONG:
          return 8;
        default:
          return -1;
      }
    case CTYPE_POINTER:
      return 9;
    case CTYPE_ENUM:
      return EnumCompatibleKind(type->enum_info) == CTYPE_UINT ? 6 : 5;
    case CTYPE_STRUCT:
    case CTYPE_UNION:
    case CTYPE_ARRAY:
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS:
      return -1;
  }
  return -1;
}

int32_t arrayBuiltinIndexOfNimbratype(const Nimbratype *type) {
  if (type == nullptr) return -1;
  switch (type->t) {
    case NT_BOOL:
      return 0;
    case NT_INT8:
      // The two signs of a width are neighbours, signed first: a 16-bit type gives 3 when signed
      // and 4 when unsigned.
      return type->is_unsigned ? 2 : 1;
    case NT_INT16:
      return type->is_unsigned ? 4 : 3;
    case NT_INT32:
      return type->is_unsigned ? 6 : 5;
    case NT_INT64:
      return type->is_unsigned ? 8 : 7;
    case NT_POINTER:
      return 9;
    case NT_ENUM:
      return 5;
    case NT_VOID:
    case NT_INT128:
    case NT_FLOAT:
    case NT_DOUBLE:
    case NT_LONGDOUBLE:
    case NT_ARRAY:
    case NT_FUNCTION:
    case NT_STRUCT:
    case NT_UNION:
      return -1;
  }
  FatalInternalError("arrayBuiltinIndexOfNimbratype: unknown type tag %d",
                     static_cast<int32_t>(type->t));
}

int32_t arrayBuiltinIndexOfStoreCType(const StoreCType *type) {
  if (type == nullptr) return -1;
  switch (type->kind) {
    case SCT_BOOL:
    case SCT_I8:
    case SCT_U8:
    case SCT_I16:
    case SCT_U16:
    case SCT_I32:
    case SCT_U32:
    case SCT_I64:
    case SCT_U64:
      // Relies on the kinds from SCT_BOOL to SCT_U64 being consecutive and in kRows order. SCT_I32
      // lies five after SCT_BOOL and so gives 5, Int; a kind inserted between them would shift the
      // indices after it.
      return static_cast<int32_t>(type->kind) - SCT_BOOL;
    case SCT_PTR:
      return 9;
    case SCT_VOID:
    case SCT_I128:
    case SCT_U128:
    case SCT_FLOAT:
    case SCT_DOUBLE:
    case SCT_LONGDOUBLE:
    case SCT_STRUCT:
    case SCT_UNION:
    case SCT_ENUM:
    case SCT_ARRAY:
      return -1;
  }
  FatalInternalError("arrayBuiltinIndexOfStoreCType: unknown storage kind %d",
                     static_cast<int32_t>(type->kind));
}

int32_t arrayBuiltinIndexOfPredicateId(int32_t id) {
  // Both id ranges follow kRows order, so ids 86 and 106 both give 5, the defined and undefined
  // Int arrays.
  if (id >= 81 && id <= 90) return id - 81;
  if (id >= 101 && id <= 110) return id - 101;
  return -1;
}

int32_t arrayBuiltinIndexOfPredicateName(const char *name) {
  if (name == nullptr) return -1;
  // These names match no row, so without this loop an assertion that uses only them would leave
  // Char unmarked.
  for (const char *string_predicate : kCharStringPredicates) {
    if (strcmp(name, string_predicate) == 0) return 1;
  }
  for (int32_t index = 0; index < ARRAY_BUILTIN_TYPE_COUNT; index++) {
    if (RowNamesPredicate(kRows[index], name)) return index;
  }
  return -1;
}

void markArrayBuiltinTriggered(SymbolEnv *env, int32_t index, const char *source) {
  if (env == nullptr || !ValidIndex(index)) return;
  uint32_t bit = 1u << index;
  // Tracing is tied to the bit going from 0 to 1, so repeated scans do not repeat the message. The
  // bit itself is set below whether or not tracing is on.
  if ((env->triggered_array_types & bit) == 0 && ArrayTraceEnabled()) {
    TraceWrite("[array-builtin] triggered type=%s source=%s\n", kRows[index].name,
               source != nullptr ? source : "unknown");
  }
  env->triggered_array_types |= bit;
}

void markArrayBuiltinTriggeredNoSource(SymbolEnv *env, int32_t index) {
  markArrayBuiltinTriggered(env, index, nullptr);
}

void markArrayBuiltinLoaded(SymbolEnv *env, int32_t index) {
  if (env == nullptr || !ValidIndex(index)) return;
  env->loaded_array_types |= 1u << index;
}

int32_t isArrayBuiltinTriggered(SymbolEnv *env, int32_t index) {
  if (env == nullptr || !ValidIndex(index)) return 0;
  return (env->triggered_array_types >> index) & 1u;
}

int32_t isArrayBuiltinLoaded(SymbolEnv *env, int32_t index) {
  if (env == nullptr || !ValidIndex(index)) return 0;
  return (env->loaded_array_types >> index) & 1u;
}

void scanAssertionArrayBuiltins(Assertion *assertion, SymbolEnv *env) {
  if (assertion == nullptr || env == nullptr) return;
  for (SepList *node = assertion->sep_list; node != nullptr; node = node->next) {
    if (node->sep != nullptr) ScanSep(node->sep, env);
  }
}

void scanAssertionListArrayBuiltins(AssertionList *list, SymbolEnv *env) {
  for (AssertionList *node = list; node != nullptr; node = node->next) {
    scanAssertionArrayBuiltins(node->assertion, env);
  }
}

void loadTriggeredArrayStrategies(SymbolEnv *env) {
  if (env == nullptr) return;
  for (int32_t index = 0; index < ARRAY_BUILTIN_TYPE_COUNT; index++) {
    // The loaded bit makes repeated calls cheap and keeps a type's texts from being added twice:
    // after a later scan triggers one more type, only that type is loaded. Both masks are read
    // afresh for each index.
    if (isArrayBuiltinTriggered(env, index) && !isArrayBuiltinLoaded(env, index)) {
      loadArrayStrategiesForType(index, env);
      markArrayBuiltinLoaded(env, index);
      if (ArrayTraceEnabled()) TraceWrite("[array-builtin] loaded type=%s\n", arrayBuiltinTypeName(index));
    }
  }
}
