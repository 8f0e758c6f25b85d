// Nimbratype and StoreCType: the C types behind semantic analysis.
//
// A Nimbratype is a plain tree owned by its holder and deep-copied where it is
// shared; it has fixed-width integers instead of C names (there is no `long`:
// TransType resolves it by the data model) and refers to records and enums by
// id. A StoreCType is the storage type named by memory predicates; records
// are known by id, or (in strategy rule texts) only by name with id -1.
// Every failure here is a fatal symexec error.
#pragma once

#include <cstdint>
#include <cstdio>

struct CType;
struct CTypeList;
struct SymbolEnv;
struct NimbratypeList;

enum NimbratypeTag : int32_t {
  NT_VOID = 0,
  NT_BOOL = 1,
  NT_INT8 = 2,    // is_unsigned
  NT_INT16 = 3,   // is_unsigned
  NT_INT32 = 4,   // is_unsigned
  NT_INT64 = 5,   // is_unsigned
  NT_INT128 = 6,  // is_unsigned
  NT_FLOAT = 7,
  NT_DOUBLE = 8,
  NT_LONGDOUBLE = 9,
  NT_POINTER = 10,   // pointee (never null)
  NT_ARRAY = 11,     // array.element, array.length (never negative)
  NT_FUNCTION = 12,  // function.result, function.params (may be null)
  NT_STRUCT = 13,    // id
  NT_UNION = 14,     // id
  NT_ENUM = 15,      // id
};

struct Nimbratype {
  NimbratypeTag t;
  union {
    int32_t is_unsigned;
    Nimbratype *pointee;
    struct {
      Nimbratype *element;
      int32_t length;
    } array;
    struct {
      Nimbratype *result;
      NimbratypeList *params;
    } function;
    int32_t id;
  };
};

Nimbratype *NimbratypeVoid();
Nimbratype *NimbratypeBool();
Nimbratype *NimbratypeInt8(int32_t is_unsigned);
Nimbratype *NimbratypeInt16(int32_t is_unsigned);
Nimbratype *NimbratypeInt(int32_t is_unsigned);  // 32-bit
Nimbratype *NimbratypeInt64(int32_t is_unsigned);
Nimbratype *NimbratypeInt128(int32_t is_unsigned);
Nimbratype *NimbratypeFloat();
Nimbratype *NimbratypeDouble();
Nimbratype *NimbratypeLongDouble();
Nimbratype *NimbratypePointer(Nimbratype *pointee);                          // takes it over
Nimbratype *NimbratypeArray(Nimbratype *element, int32_t length);            // takes it over
Nimbratype *NimbratypeFunction(Nimbratype *result, NimbratypeList *params);  // takes both
Nimbratype *NimbratypeStruct(int32_t id);
Nimbratype *NimbratypeUnion(int32_t id);
Nimbratype *NimbratypeEnum(int32_t id);

Nimbratype *NimbratypeDeepCopy(const Nimbratype *type);
void NimbratypeFree(Nimbratype *type);
bool NimbratypeEqual(const Nimbratype *a, const Nimbratype *b);
bool NimbratypeCompatible(const Nimbratype *a, const Nimbratype *b);
bool NimbratypeIsPointer(const Nimbratype *type);
bool NimbratypeIsIntegral(const Nimbratype *type);
bool NimbratypeIsRecord(const Nimbratype *type);
Nimbratype *GetPointedType(Nimbratype *type);  // not copied
int32_t GetInnerTypeSize(const Nimbratype *type);

// The head/tail list of owned Nimbratypes (the typed-list scheme).
struct NimbratypeListNode {
  Nimbratype *data;
  NimbratypeListNode *next;
};
struct NimbratypeList {
  NimbratypeListNode *head;
  NimbratypeListNode *tail;
};
bool NimbratypeListIsEmpty(const NimbratypeList *list);
int32_t NimbratypeListLength(const NimbratypeList *list);
NimbratypeList *NimbratypeListNew();
NimbratypeList *NimbratypeListPrepend(Nimbratype *type, NimbratypeList *list);
NimbratypeList *NimbratypeListPrependNode(NimbratypeListNode *node, NimbratypeList *list);
NimbratypeList *NimbratypeListAppend(Nimbratype *type, NimbratypeList *list);
NimbratypeList *NimbratypeListAppendNode(NimbratypeListNode *node, NimbratypeList *list);
void NimbratypeListRemoveNode(NimbratypeList *list, NimbratypeListNode *node);
void NimbratypeListNodeFree(NimbratypeListNode *node);
NimbratypeList *NimbratypeListConcat(NimbratypeList *first, NimbratypeList *second);
NimbratypeList *NimbratypeListReverse(NimbratypeList *list);
NimbratypeList *NimbratypeListCopy(const NimbratypeList *list);
NimbratypeListNode *NimbratypeListNodeCopy(const NimbratypeListNode *node);
void NimbratypeListFree(NimbratypeList *list);

enum StoreCTypeKind : int32_t {
  SCT_VOID = 0,
  SCT_BOOL = 1,
  SCT_I8 = 2,
  SCT_U8 = 3,
  SCT_I16 = 4,
  SCT_U16 = 5,
  SCT_I32 = 6,
  SCT_U32 = 7,
  SCT_I64 = 8,
  SCT_U64 = 9,
  SCT_I128 = 10,
  SCT_U128 = 11,
  SCT_FLOAT = 12,
  SCT_DOUBLE = 13,
  SCT_LONGDOUBLE = 14,
  SCT_PTR = 15,
  SCT_STRUCT = 16,  // record.id, or id -1 with record.name
  SCT_UNION = 17,
  SCT_ENUM = 18,
  SCT_ARRAY = 19,  // array.element, array.length
};

struct StoreCType {
  StoreCTypeKind kind;
  union {
    struct {
      int32_t id;
      char *name;
    } record;  // name owned, null when known by id
    struct {
      StoreCType *element;
      int32_t length;
    } array;
  };
};

StoreCType *StoreCTypeNew(StoreCTypeKind kind);
StoreCType *StoreCTypeVoid();
StoreCType *StoreCTypeBool();
StoreCType *StoreCTypeInt8(int32_t is_unsigned);
StoreCType *StoreCTypeInt16(int32_t is_unsigned);
StoreCType *StoreCTypeInt32(int32_t is_unsigned);
StoreCType *StoreCTypeInt64(int32_t is_unsigned);
StoreCType *StoreCTypeInt128(int32_t is_unsigned);
StoreCType *StoreCTypeFloat();
StoreCType *StoreCTypeDouble();
StoreCType *StoreCTypeLongDouble();
StoreCType *StoreCTypePtr();
StoreCType *StoreCTypeArray(StoreCType *element, int32_t length);  // takes the element
StoreCType *StoreCTypeRecordById(StoreCTypeKind kind, int32_t id);
StoreCType *StoreCTypeRecordByName(StoreCTypeKind kind, char *name);  // takes the name
StoreCType *StoreCTypeStructByName(char *name);
StoreCType *StoreCTypeUnionByName(char *name);
StoreCType *StoreCTypeEnumByName(char *name);

void StoreCTypeFree(StoreCType *type);
StoreCType *StoreCTypeDeepCopy(const StoreCType *type);
bool StoreCTypeEqual(const StoreCType *a, const StoreCType *b);
bool StoreCTypeIsFloating(const StoreCType *type);
bool StoreCTypeIsScalar(const StoreCType *type);
StoreCType *StoreCTypeRequireScalar(StoreCType *type);
const char *StoreCTypeAtomicName(int32_t kind);
char *StoreCTypeToString(const StoreCType *type, SymbolEnv *env);  // env may be null
void StoreCTypePrint(const StoreCType *type);
StoreCType *StoreCTypeFromNimbratype(const Nimbratype *type);
Nimbratype *StoreCTypeToNimbratype(const StoreCType *type);
CType *StoreCTypeToCType(const StoreCType *type, SymbolEnv *env);
int32_t StoreCTypeSizeOf(const StoreCType *type, SymbolEnv *env);

// CType into Nimbratype.
Nimbratype *TransType(CType *type);
Nimbratype *TransTypeOrNull(CType *type);
NimbratypeList *TransTypeList(const CTypeList *list);
Nimbratype *NimbratypeOfBasicKind(int32_t kind);
