// Logic types as written: PolyType, PolyTypeList and their conversions.
//
// A PolyType is an owned tree, deep-copied wherever it is stored twice. It
// names type constructors through a LogicTypeRef (a free atype id or a bound
// de Bruijn index), like CoreType, but application is not curried: all
// arguments of one head sit in one list. A constructor without arguments is
// normally an application with an empty list; POLY_TYPE_REF is a bare
// reference. Unknown tags and inexpressible heads end the process with the
// message on standard error and status 1, without a diagnostic record.
#pragma once

#include <cstdint>
#include <cstdio>

#include "assertions/logic_ref.h"
#include "compiler/logic_type.h"

struct SymbolEnv;
struct PolyTypeList;

enum PolyTypeTag : uint32_t {
  POLY_TYPE_REF = 0,    // head
  POLY_TYPE_APP = 1,    // head, args (owned; absent in a few hand-built values)
  POLY_TYPE_ARROW = 2,  // arrow.from, arrow.to (owned)
};

struct PolyType {
  uint32_t tag;
  union {
    LogicTypeRef head;
    struct { PolyType *from; PolyType *to; } arrow;
  };
  PolyTypeList *args;
};

struct PolyTypeListNode {
  PolyType *type;  // owned
  PolyTypeListNode *next;
};

// A null list counts as empty everywhere.
struct PolyTypeList {
  PolyTypeListNode *head;
  PolyTypeListNode *tail;
};

// Numbers of PolyTypePrimitive: 0 nat, 1 Z, 2 bool, 3 Prop, 4 Assertion.
enum PolyTypePrimitiveNumber : int32_t {
  POLY_PRIM_NAT = 0,
  POLY_PRIM_Z = 1,
  POLY_PRIM_BOOL = 2,
  POLY_PRIM_PROP = 3,
  POLY_PRIM_ASSERTION = 4,
};

[[noreturn]] void PolyTypeFatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

PolyType *PolyTypeApp(uint32_t id, PolyTypeList *args);  // takes over args
PolyType *PolyTypeNewAppOf(LogicTypeRef ref, PolyTypeList *args);
PolyType *PolyTypeNewRef(uint32_t id);
PolyType *PolyTypeNewRefOf(LogicTypeRef ref);
PolyType *PolyTypeNewArrow(PolyType *from, PolyType *to);  // takes over both
PolyType *PolyTypeNewList(PolyType *element);              // list T; takes over element
PolyType *PolyTypePrimitive(int32_t number);
PolyType *PolyTypeNewProp();
PolyType *PolyTypeNewAssertion();

PolyType *PolyTypeDeepCopy(const PolyType *type);
void PolyTypeFree(PolyType *type);
bool PolyTypeEqual(const PolyType *a, const PolyType *b);
// In place: subtrees equal to pattern are freed and replaced by copies of
// replacement. Returns the root to use instead of type.
PolyType *PolyTypeSubst(PolyType *type, const PolyType *pattern, const PolyType *replacement);
CoreType *CoreTypeFromPolyType(const PolyType *type);
PolyType *PolyTypeFromCoreType(const CoreType *type);
Atype *PolyTypeToAtype(const PolyType *type, SymbolEnv *env);
// The same conversion under the name the annotation printers use: a logic
// type as annotations write it, one reference for the caller.
Atype *PolyTypeToAnnotType(const PolyType *type, SymbolEnv *env);
// The type an annotation was checked at, frozen without quantified variables:
// null when it does not freeze (an unbound unification variable); a
// quantified type variable in it is a syntax error.
PolyType *AnnotTypeToPolyType(Atype *type);

PolyTypeList *PolyTypeListNew();
PolyTypeList *PolyTypeListAppend(PolyType *type, PolyTypeList *list);
PolyTypeList *PolyTypeListPrepend(PolyType *type, PolyTypeList *list);
PolyTypeList *PolyTypeListConcat(PolyTypeList *a, PolyTypeList *b);
PolyTypeList *PolyTypeListDeepCopy(const PolyTypeList *list);
void PolyTypeListFree(PolyTypeList *list);
bool PolyTypeListEqual(const PolyTypeList *a, const PolyTypeList *b);
void PolyTypeListSubst(PolyTypeList *list, const PolyType *pattern, const PolyType *replacement);
bool PolyTypeListIsEmpty(const PolyTypeList *list);
int32_t PolyTypeListLength(const PolyTypeList *list);
void PolyTypeListRemoveNode(PolyTypeList *list, PolyTypeListNode *node);
PolyTypeList *PolyTypeListPushNodeFront(PolyTypeListNode *node, PolyTypeList *list);
PolyTypeList *PolyTypeListPushNodeBack(PolyTypeListNode *node, PolyTypeList *list);
PolyTypeList *PolyTypeListReverse(PolyTypeList *list);
PolyTypeListNode *PolyTypeListNodeCopy(const PolyTypeListNode *node);
void PolyTypeListNodeFree(PolyTypeListNode *node);

// Renderings of an inference type.
char *AtypeMangledName(const Atype *type);  // null for a null type or an unknown tag
void AtypePrintUnicode(FILE *out, const Atype *type);
void AtypePrintUnicodeStdout(const Atype *type);
