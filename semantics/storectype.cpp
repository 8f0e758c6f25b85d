// StoreCType and the conversions between CType, Nimbratype and StoreCType.
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"
#include "common/settings.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Builds, copies, compares and prints StoreCType trees and converts between three type forms:
// Nimbratype to StoreCType and back, StoreCType to CType by way of Nimbratype, and CType to
// Nimbratype in TransType. Nodes come zeroed from StoreCTypeNew and own their array element and
// record name, which StoreCTypeFree releases with them. A record is known by id or by name, and
// only one with an id can be converted back. The table here is indexed by kind, so its order must
// follow StoreCTypeKind.
const char *const kAtomicNames[19] = {
    "void", "BOOL", "I8",    "U8",     "I16",         "U16", "I32",    "U32",   "I64",  "U64",
    "I128", "U128", "float", "double", "long double", "PTR", "struct", "union", "enum",
};

bool IsRecordKind(int32_t kind) {
  return kind == SCT_STRUCT || kind == SCT_UNION || kind == SCT_ENUM;
}

// Relies on each unsigned integer kind directly following its signed partner in StoreCTypeKind:
// I32 has index 6 in the name table, and a nonzero is_unsigned adds one to reach U32 at index 7.
StoreCType *IntegerKind(StoreCTypeKind signed_kind, int32_t is_unsigned) {
  return StoreCTypeNew(static_cast<StoreCTypeKind>(signed_kind + (is_unsigned ? 1 : 0)));
}

}  // namespace

StoreCType *StoreCTypeNew(StoreCTypeKind kind) {
  StoreCType *type = static_cast<StoreCType *>(xmalloc(sizeof(StoreCType)));
  // Zeroing leaves the record name and the array element null, so a node whose payload is not
  // filled in can still be freed.
  memset(type, 0, sizeof(StoreCType));
  type->kind = kind;
  return type;
}

StoreCType *StoreCTypeVoid() { return StoreCTypeNew(SCT_VOID); }
StoreCType *StoreCTypeBool() { return StoreCTypeNew(SCT_BOOL); }
StoreCType *StoreCTypeInt8(int32_t is_unsigned) { return IntegerKind(SCT_I8, is_unsigned); }
StoreCType *StoreCTypeInt16(int32_t is_unsigned) { return IntegerKind(SCT_I16, is_unsigned); }
StoreCType *StoreCTypeInt32(int32_t is_unsigned) { return IntegerKind(SCT_I32, is_unsigned); }
StoreCType *StoreCTypeInt64(int32_t is_unsigned) { return IntegerKind(SCT_I64, is_unsigned); }
StoreCType *StoreCTypeInt128(int32_t is_unsigned) { return IntegerKind(SCT_I128, is_unsigned); }
StoreCType *StoreCTypeFloat() { return StoreCTypeNew(SCT_FLOAT); }
StoreCType *StoreCTypeDouble() { return StoreCTypeNew(SCT_DOUBLE); }
StoreCType *StoreCTypeLongDouble() { return StoreCTypeNew(SCT_LONGDOUBLE); }
StoreCType *StoreCTypePtr() { return StoreCTypeNew(SCT_PTR); }

// Takes over element without copying it. StoreCTypeFree on the array frees the element too, so the
// caller must not free it separately.
StoreCType *StoreCTypeArray(StoreCType *element, int32_t length) {
  StoreCType *type = StoreCTypeNew(SCT_ARRAY);
  type->array.element = element;
  type->array.length = length;
  return type;
}

StoreCType *StoreCTypeRecordById(StoreCTypeKind kind, int32_t id) {
  StoreCType *type = StoreCTypeNew(kind);
  type->record.id = id;
  return type;
}

// The node takes over name, which StoreCTypeFree passes to free, so it must be a heap string that
// nobody else releases. The id of -1 marks the record as unresolved, and StoreCTypeToNimbratype
// refuses it.
StoreCType *StoreCTypeRecordByName(StoreCTypeKind kind, char *name) {
  StoreCType *type = StoreCTypeNew(kind);
  type->record.id = -1;
  type->record.name = name;
  return type;
}

StoreCType *StoreCTypeStructByName(char *name) { return StoreCTypeRecordByName(SCT_STRUCT, name); }
StoreCType *StoreCTypeUnionByName(char *name) { return StoreCTypeRecordByName(SCT_UNION, name); }
StoreCType *StoreCTypeEnumByName(char *name) { return StoreCTypeRecordByName(SCT_ENUM, name); }

void StoreCTypeFree(StoreCType *type) {
  if (type == nullptr) return;
  if (IsRecordKind(type->kind)) {
    free(type->record.name);
  } else if (type->kind == SCT_ARRAY) {
    StoreCTypeFree(type->array.element);
  }
  free(type);
}

// Copies the whole tree, names and elements included, so copy and original can be freed
// independently. Null gives null.
StoreCType *StoreCTypeDeepCopy(const StoreCType *type) {
  if (type == nullptr) return nullptr;
  StoreCType *copy = StoreCTypeNew(type->kind);
  if (IsRecordKind(type->kind)) {
    copy->record.id = type->record.id;
    copy->record.name = xstrdup(type->record.name);
  } else if (type->kind == SCT_ARRAY) {
    copy->array.element = StoreCTypeDeepCopy(type->array.element);
    copy->array.length = type->array.length;
  } else {
    copy->record.id = type->record.id;
  }
  return copy;
}

// Two nulls are equal; a null and a node are not. Records must agree in both id and name, so a
// struct built with id 3 differs from one built by name, whose id is -1, even if both mean the
// same definition.
bool StoreCTypeEqual(const StoreCType *a, const StoreCType *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->kind != b->kind) return false;
  if (IsRecordKind(a->kind)) {
    return a->record.id == b->record.id && StrEqual(a->record.name, b->record.name);
  }
  if (a->kind == SCT_ARRAY) {
    return a->array.length == b->array.length &&
           StoreCTypeEqual(a->array.element, b->array.element);
  }
  return true;
}

bool StoreCTypeIsFloating(const StoreCType *type) {
  return type != nullptr && type->kind >= SCT_FLOAT && type->kind <= SCT_LONGDOUBLE;
}

// The range from SCT_BOOL to SCT_PTR leaves out void, struct, union, enum and array. An enum has
// to go through StoreCTypeRequireScalar to be accepted as a scalar.
bool StoreCTypeIsScalar(const StoreCType *type) {
  return type != nullptr && type->kind >= SCT_BOOL && type->kind <= SCT_PTR;
}

// Consumes its argument: a scalar comes back as the same node, while an enum is freed and replaced
// by a new signed I32. The caller must go on with the result and drop the old pointer.
StoreCType *StoreCTypeRequireScalar(StoreCType *type) {
  if (StoreCTypeIsScalar(type)) return type;
  if (type != nullptr && type->kind == SCT_ENUM) {
    StoreCTypeFree(type);
    return StoreCTypeInt32(0);
  }
  FatalSymexecError("Non-scalar StoreCType requires a record or array storage predicate");
}

const char *StoreCTypeAtomicName(int32_t kind) {
  if (kind < 0 || kind > SCT_ENUM) FatalSymexecError("StoreCType %d has no atomic name", kind);
  return kAtomicNames[kind];
}

// Returns a heap string that the caller frees. A stored name wins; otherwise the environment, if
// given, is searched by id, and a record that still has no name is printed by number, such as
// struct #4.
char *StoreCTypeToString(const StoreCType *type, SymbolEnv *env) {
  if (type == nullptr) FatalSymexecError("Missing StoreCType");
  if (type->kind >= SCT_VOID && type->kind <= SCT_PTR) return xstrdup(kAtomicNames[type->kind]);
  if (IsRecordKind(type->kind)) {
    const char *name = type->record.name;
    if (name == nullptr && env != nullptr) {
      if (type->kind == SCT_STRUCT) {
        RecordInfo *record = EnvFindStructById(type->record.id, &env->tables);
        if (record != nullptr) name = record->name;
      } else if (type->kind == SCT_UNION) {
        RecordInfo *record = EnvFindUnionById(type->record.id, &env->tables);
        if (record != nullptr) name = record->name;
      } else {
        EnumInfo *info = EnvFindEnumById(type->record.id, &env->tables);
        if (info != nullptr) name = info->name;
      }
    }
    if (name != nullptr) return xformat("%s %s", kAtomicNames[type->kind], name);
    return xformat("%s #%d", kAtomicNames[type->kind], type->record.id);
  }
  if (type->kind == SCT_ARRAY) {
    // The element text comes first and the length after it, so an array of 2 arrays of 3 I32
    // prints as I32[3][2], with the innermost length on the left.
    char *element = StoreCTypeToString(type->array.element, env);
    char *text = xformat("%s[%d]", element, type->array.length);
    free(element);
    return text;
  }
  FatalSymexecError("StoreCType %d has no atomic name", type->kind);
}

void StoreCTypePrint(const StoreCType *type) {
  char *text = StoreCTypeToString(type, nullptr);
  fputs(text, stdout);
  free(text);
}

StoreCType *StoreCTypeFromNimbratype(const Nimbratype *type) {
  if (type == nullptr) FatalSymexecError("Missing C type for StoreCType");
  switch (type->t) {
    case NT_VOID:
      return StoreCTypeVoid();
    case NT_BOOL:
      return StoreCTypeBool();
    case NT_INT8:
      return StoreCTypeInt8(type->is_unsigned);
    case NT_INT16:
      return StoreCTypeInt16(type->is_unsigned);
    case NT_INT32:
      return StoreCTypeInt32(type->is_unsigned);
    case NT_INT64:
      return StoreCTypeInt64(type->is_unsigned);
    case NT_INT128:
      return StoreCTypeInt128(type->is_unsigned);
    case NT_FLOAT:
      return StoreCTypeFloat();
    case NT_DOUBLE:
      return StoreCTypeDouble();
    case NT_LONGDOUBLE:
      return StoreCTypeLongDouble();
    case NT_POINTER:
      // The pointee is dropped, so converting back yields a pointer to void whatever the original
      // pointed to.
      return StoreCTypePtr();
    case NT_ARRAY:
      return StoreCTypeArray(StoreCTypeFromNimbratype(type->array.element), type->array.length);
    case NT_FUNCTION:
      FatalSymexecError("A function has no StoreCType; use its pointer type");
    case NT_STRUCT:
      return StoreCTypeRecordById(SCT_STRUCT, type->id);
    case NT_UNION:
      return StoreCTypeRecordById(SCT_UNION, type->id);
    case NT_ENUM:
      return StoreCTypeRecordById(SCT_ENUM, type->id);
  }
  FatalSymexecError("Unknown C type %d", type->t);
}

// Builds a new tree. Signed and unsigned kinds share a case, and the comparison inside it supplies
// the unsigned flag: SCT_U8 passes 1, SCT_I8 passes 0.
Nimbratype *StoreCTypeToNimbratype(const StoreCType *type) {
  if (type == nullptr) FatalSymexecError("Missing StoreCType");
  switch (type->kind) {
    case SCT_VOID:
      return NimbratypeVoid();
    case SCT_BOOL:
      return NimbratypeBool();
    case SCT_I8:
    case SCT_U8:
      return NimbratypeInt8(type->kind == SCT_U8);
    case SCT_I16:
    case SCT_U16:
      return NimbratypeInt16(type->kind == SCT_U16);
    case SCT_I32:
    case SCT_U32:
      return NimbratypeInt(type->kind == SCT_U32);
    case SCT_I64:
    case SCT_U64:
      return NimbratypeInt64(type->kind == SCT_U64);
    case SCT_I128:
    case SCT_U128:
      return NimbratypeInt128(type->kind == SCT_U128);
    case SCT_FLOAT:
      return NimbratypeFloat();
    case SCT_DOUBLE:
      return NimbratypeDouble();
    case SCT_LONGDOUBLE:
      return NimbratypeLongDouble();
    case SCT_PTR:
      return NimbratypePointer(NimbratypeVoid());
    case SCT_STRUCT:
    case SCT_UNION:
    case SCT_ENUM:
      // A record known only by name has id -1 and leaves the switch for the fatal error below,
      // since a Nimbratype is built from the id alone.
      if (type->record.id < 0) break;
      if (type->kind == SCT_STRUCT) return NimbratypeStruct(type->record.id);
      if (type->kind == SCT_UNION) return NimbratypeUnion(type->record.id);
      return NimbratypeEnum(type->record.id);
    case SCT_ARRAY:
      return NimbratypeArray(StoreCTypeToNimbratype(type->array.element), type->array.length);
  }
  FatalSymexecError("Cannot convert an unresolved StoreCType to a C type");
}

CType *StoreCTypeToCType(const StoreCType *type, SymbolEnv *env) {
  Nimbratype *nimbra = StoreCTypeToNimbratype(type);
  CType *ctype = CTypeFromNimbratype(nimbra, env);
  NimbratypeFree(nimbra);
  return ctype;
}

int32_t StoreCTypeSizeOf(const StoreCType *type, SymbolEnv *env) {
  CType *ctype = StoreCTypeToCType(type, env);
  ctype->references++;  // held here until released below
  int32_t size = CTypeSizeOf(ctype);
  CTypeRelease(ctype);
  return size;
}

// ---- TransType ------------------------------------------------------------

Nimbratype *NimbratypeOfBasicKind(int32_t kind) {
  // The long kinds are first resolved to what they are on the target architecture, because the
  // switch has no case for them; a kind still unmatched is fatal.
  switch (ArchResolveLongKind(kind)) {
    case CTYPE_VOID:
      return NimbratypeVoid();
    case CTYPE_BOOL:
      return NimbratypeBool();
    case CTYPE_CHAR:
      return NimbratypeInt8(0);
    case CTYPE_UCHAR:
      return NimbratypeInt8(1);
    case CTYPE_SHORT:
      return NimbratypeInt16(0);
    case CTYPE_USHORT:
      return NimbratypeInt16(1);
    case CTYPE_INT:
      return NimbratypeInt(0);
    case CTYPE_UINT:
      return NimbratypeInt(1);
    case CTYPE_LONGLONG:
      return NimbratypeInt64(0);
    case CTYPE_ULONGLONG:
      return NimbratypeInt64(1);
    case CTYPE_INT128:
      return NimbratypeInt128(0);
    case CTYPE_UINT128:
      return NimbratypeInt128(1);
    case CTYPE_FLOAT:
      return NimbratypeFloat();
    case CTYPE_DOUBLE:
      return NimbratypeDouble();
    case CTYPE_LONGDOUBLE:
      return NimbratypeLongDouble();
    default:
      break;
  }
  FatalSymexecError("NimbratypeOfBasicKind: unknown basic kind %d", kind);
}

// Builds a new Nimbratype recursively. Typedefs are followed by the loop, not by recursion, until
// the underlying type is reached; an alias without a type becomes null and is caught at the top of
// the next round.
Nimbratype *TransType(CType *type) {
  for (;;) {
    if (type == nullptr) FatalSymexecError("TransType: null source type");
    switch (type->tag) {
      case CTYPE_BASIC:
        return NimbratypeOfBasicKind(type->basic.kind);
      case CTYPE_STRUCT:
        if (type->record == nullptr) FatalSymexecError("TransType: unresolved struct type");
        return NimbratypeStruct(type->record->id);
      case CTYPE_UNION:
        if (type->record == nullptr) FatalSymexecError("TransType: unresolved union type");
        return NimbratypeUnion(type->record->id);
      case CTYPE_ENUM:
        // An enum is translated to its compatible integer type and loses its identity: unsigned
        // int when EnumCompatibleKind says so, int otherwise.
        return NimbratypeInt(EnumCompatibleKind(type->enum_info) == CTYPE_UINT);
      case CTYPE_POINTER:
        return NimbratypePointer(TransType(type->pointer.pointee));
      case CTYPE_ARRAY:
        // Checked before the cast below, which could not represent a length such as 2147483648 as
        // a positive int32_t.
        if (type->array.length > INT32_MAX) {
          FatalSymexecError("TransType: array length %u exceeds the 32-bit range",
                            type->array.length);
        }
        return NimbratypeArray(TransType(type->array.element),
                               static_cast<int32_t>(type->array.length));
      case CTYPE_FUNCTION:
        return NimbratypeFunction(TransType(type->function.result),
                                  TransTypeList(type->function.params));
      case CTYPE_ALIAS:
        type = type->alias != nullptr ? type->alias->ctype : nullptr;
        continue;
    }
    return nullptr;
  }
}

Nimbratype *TransTypeOrNull(CType *type) { return type == nullptr ? nullptr : TransType(type); }

NimbratypeList *TransTypeList(const CTypeList *list) {
  // A null parameter list still gives a list object, just an empty one.
  NimbratypeList *out = NimbratypeListNew();
  for (; list != nullptr; list = list->next) NimbratypeListAppend(TransType(list->type), out);
  return out;
}
