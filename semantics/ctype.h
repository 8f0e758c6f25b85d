// C types of semantic analysis (the "internal type").
//
// A CType is shared by reference counting, never copied. A new CType starts
// with count 0; whoever stores it somewhere longer-lived (a pointer, array or
// function type, a CTypeList cell, an environment record, a checked
// expression) adds one to `references` in place. CTypeRelease drops one and
// frees the record when the count reaches zero; releasing a type whose count
// is already zero is a failed internal check (it would be a double release).
//
// Struct, union, enum and alias types borrow their records (RecordInfo,
// EnumInfo, TypeAliasInfo) from the symbol environment and never free them.
#pragma once

#include <cstdint>

struct RecordInfo;
struct EnumInfo;
struct TypeAliasInfo;
struct SymbolEnv;
struct Nimbratype;
struct NimbratypeList;
struct Atype;

enum CTypeTag : int32_t {
  CTYPE_BASIC = 0,     // basic.kind
  CTYPE_STRUCT = 1,    // record (null while unresolved)
  CTYPE_UNION = 2,     // record (null while unresolved)
  CTYPE_ENUM = 3,      // enum_info (null while unresolved)
  CTYPE_POINTER = 4,   // pointer.pointee (one reference)
  CTYPE_ARRAY = 5,     // array.element (one reference), array.length
  CTYPE_FUNCTION = 6,  // function.result (one reference), function.params (owned)
  CTYPE_ALIAS = 7,     // alias
};

enum CTypeBasicKind : int32_t {
  CTYPE_VOID = 0,
  CTYPE_BOOL = 1,
  CTYPE_CHAR = 2,  // signed 8-bit
  CTYPE_UCHAR = 3,
  CTYPE_SHORT = 4,
  CTYPE_USHORT = 5,
  CTYPE_INT = 6,
  CTYPE_UINT = 7,
  CTYPE_LONG = 8,   // width by the data model
  CTYPE_ULONG = 9,  // width by the data model
  CTYPE_LONGLONG = 10,
  CTYPE_ULONGLONG = 11,
  CTYPE_INT128 = 12,
  CTYPE_UINT128 = 13,
  CTYPE_FLOAT = 14,
  CTYPE_DOUBLE = 15,
  CTYPE_LONGDOUBLE = 16,
};

struct CType;

// A singly linked list of CType references; each cell holds one reference.
// Null is the empty list.
struct CTypeList {
  CType *type;
  CTypeList *next;
};

struct CType {
  int32_t references;
  CTypeTag tag;
  union {
    struct {
      CTypeBasicKind kind;
    } basic;
    RecordInfo *record;   // struct, union
    EnumInfo *enum_info;  // enum
    struct {
      CType *pointee;
    } pointer;
    struct {
      CType *element;
      uint32_t length;
    } array;
    struct {
      CType *result;
      CTypeList *params;
    } function;
    TypeAliasInfo *alias;
  };
  // The deepest nesting of the type with what its aliases name: 1 for a
  // basic, record or enum type, one more for each pointer, array or function
  // level; an alias counts as the type it names. The recursive passes go
  // this deep; resolution keeps declared types within kDeclaratorMaxDepth.
  int32_t depth;
};

// Constructors: count 0, children take one reference.
CType *CTypeBasic(CTypeBasicKind kind);
CType *CTypeStruct(RecordInfo *record);
CType *CTypeUnion(RecordInfo *record);
CType *CTypeEnum(EnumInfo *enum_info);
CType *CTypePointer(CType *pointee);
CType *CTypeArray(CType *element, uint32_t length);
CType *CTypeFunction(CType *result, CTypeList *params);  // takes the list over
CType *CTypeAlias(TypeAliasInfo *alias);

CTypeList *CTypeListCons(CType *type, CTypeList *rest);  // the type's count + 1
CTypeList *CTypeListCopy(const CTypeList *list);

void CTypeRelease(CType *type);  // null is ignored
void CTypeListFree(CTypeList *list);

// Queries accept null.
CType *CTypeResolveAlias(CType *type);
bool CTypeIsVoid(CType *type);
bool CTypeIsRecord(CType *type);
bool CTypeEqual(CType *a, CType *b);
bool CTypeListEqual(const CTypeList *a, const CTypeList *b);
// Bytes under the data model. Incomplete types, and sizes beyond the signed
// 32-bit range, are fatal syntax errors.
int32_t CTypeSizeOf(CType *type);
int32_t CTypeAlignOf(CType *type);

// Texts (callers free). CTypeToDeclString gives null for a null type.
char *CTypeToDeclString(CType *type, const char *name);
char *CTypeToString(CType *type);
char *CTypeListToString(const CTypeList *list);
void CTypePrintDecl(CType *type, const char *name);
void CTypeListPrint(const CTypeList *list);

// The word that CTypeToDeclString writes for a basic kind.
const char *CTypeBasicKindWord(int32_t kind);

// Integer kinds: signedness, conversion rank, size in bytes under the data
// model, and the unsigned kind of the same rank.
bool BasicKindIsSigned(int32_t kind);
// The integer type an enum type is compatible with, as the x86-64 and i386
// ABIs choose it: unsigned int when no enumerator is negative, int otherwise
// (enumerators outside int are refused, so nothing wider arises). An enum
// that is unresolved or not yet defined counts as int.
CTypeBasicKind EnumCompatibleKind(const EnumInfo *info);
// The basic kind of a basic or enum type: long resolved by the data model, an
// enum its compatible kind.
int32_t CTypeBasicOrEnumKind(const CType *type);
int32_t BasicKindRank(int32_t kind);
int32_t BasicKindSize(int32_t kind);
int32_t BasicKindUnsigned(int32_t kind);

// Nimbratype back into a CType (count 0); the environment resolves record and
// enum ids, an unknown id leaves the record null.
CType *CTypeFromNimbratype(const Nimbratype *type, SymbolEnv *env);
CTypeList *CTypeListFromNimbratypeList(const NimbratypeList *list, SymbolEnv *env);

// Type-parameter lists of logic declarations: cells of counted Atypes.
struct TypeParamList {
  Atype *type;
  TypeParamList *next;
};
TypeParamList *TypeParamListCons(Atype *type, TypeParamList *rest);  // takes the reference over
void TypeParamListFree(TypeParamList *list);
TypeParamList *TypeParamListDeepCopy(const TypeParamList *list);  // shares the elements
