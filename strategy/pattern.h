// Strategy patterns: the typed patterns through which a rule names the atoms it
// looks for and the atoms it adds.
//
// Every pattern is a tree owned by its holder; constructors take ownership of
// all their arguments (names included) and release functions accept null. A
// list owns its elements. The one decision hidden in construction is the
// reduction of the indexed family front_end_type_value: over a concrete
// storage type it becomes the type constant of the stored values at once
// (PatternPolyTypeIndexed), so only indexed types over storage-type variables
// survive into rules.
//
// Kinds 2 and 3 of PatternPolyType keep their payload behind a pointer that
// may be null in a malformed tree; the encoders report such trees.
#pragma once

#include <cstdint>
#include <cstdio>

struct StoreCType;

// ---- Storage types with variables ----------------------------------------------

enum PatternStoreCTypeKind : int32_t {
  PSCT_CONCRETE = 0,  // concrete (never an array)
  PSCT_VAR = 1,       // var.name, var.bare (1 when written without '?')
  PSCT_ARRAY = 2,     // array.element, array.length, array.length_var (null: constant length)
};

struct PatternStoreCType {
  int32_t kind;
  union {
    StoreCType *concrete;
    struct {
      char *name;
      int32_t bare;
    } var;
    struct {
      PatternStoreCType *element;
      int32_t length;
      char *length_var;
    } array;
  };
};

// An array StoreCType becomes kind 2 (its node released); null is fatal.
PatternStoreCType *PatternStoreCTypeOfStoreCType(StoreCType *type);
PatternStoreCType *PatternStoreCTypeVar(char *name, int32_t bare);
PatternStoreCType *PatternStoreCTypeArray(PatternStoreCType *element, int32_t length);
PatternStoreCType *PatternStoreCTypeArrayVarLen(PatternStoreCType *element, char *length_name);
void finiPatternStoreCType(PatternStoreCType *type);
PatternStoreCType *PatternStoreCTypeDeepCopy(const PatternStoreCType *type);
int32_t PatternStoreCTypeEqual(const PatternStoreCType *a, const PatternStoreCType *b);
char *PatternStoreCTypeDebugText(const PatternStoreCType *type);  // caller frees; null is fatal
void PatternStoreCTypeDebugPrint(const PatternStoreCType *type);  // on standard output

// ---- Logic types with variables ------------------------------------------------

enum PatternPolyTypeKind : int32_t {
  PPT_VAR = 0,      // name; bound by matching
  PPT_INDEXED = 1,  // indexed.family, indexed.arg
  PPT_APP = 2,      // app (payload; may be null when malformed)
  PPT_ARROW = 3,    // arrow (payload; may be null when malformed)
  PPT_CONST = 4,    // name
  PPT_UVAR = 5,     // name; made only by rule type inference
};

struct PatternPolyType;

struct PatternPolyTypeList {
  PatternPolyType *head;
  PatternPolyTypeList *next;
};

struct PatternPolyTypeAppPayload {
  char *name;
  PatternPolyTypeList *args;
};

struct PatternPolyTypeArrowPayload {
  PatternPolyType *from;
  PatternPolyType *to;
};

struct PatternPolyType {
  int32_t kind;
  union {
    char *name;
    struct {
      char *family;
      PatternStoreCType *arg;
    } indexed;
    PatternPolyTypeAppPayload *app;
    PatternPolyTypeArrowPayload *arrow;
  };
};

PatternPolyType *PatternPolyTypeVar(char *name);
PatternPolyType *PatternPolyTypeConst(char *name);
PatternPolyType *PatternPolyTypeApp(char *name, PatternPolyTypeList *args);
PatternPolyType *PatternPolyTypeArrow(PatternPolyType *from, PatternPolyType *to);
PatternPolyType *PatternPolyTypeUVar(char *name);
// Kind 1, or the reduced type constant for front_end_type_value over a
// concrete type or an array. A variable argument is marked bare.
PatternPolyType *PatternPolyTypeIndexed(char *family, PatternStoreCType *arg);
void finiPatternPolyType(PatternPolyType *type);
PatternPolyType *PatternPolyTypeDeepCopy(const PatternPolyType *type);
int32_t PatternPolyTypeEqual(const PatternPolyType *a, const PatternPolyType *b);
int32_t PatternPolyTypeListEqual(const PatternPolyTypeList *a, const PatternPolyTypeList *b);
PatternPolyTypeList *PatternPolyTypeListCons(PatternPolyType *type, PatternPolyTypeList *list);
PatternPolyTypeList *PatternPolyTypeListDeepCopy(const PatternPolyTypeList *list);
void finiPatternPolyTypeList(PatternPolyTypeList *list);
int32_t PatternPolyTypeListLength(const PatternPolyTypeList *list);
int32_t PatternPolyTypeHasIndexed(const PatternPolyType *type);
// The value type of an indexed family over a StoreCType kind; null for other families.
const char *reduceIndexedTypeName(const char *family, int32_t store_ctype_kind);
const char *builtinValueTypeName(int32_t id);
// An identifier fragment for generated names; caller frees; null gives null.
char *PatternPolyTypeToChar(const PatternPolyType *type);
// The debug form; null prints nothing (and gives "").
void PatternPolyTypeDebugPrint(FILE *out, const PatternPolyType *type);
char *PatternPolyTypeDebugText(const PatternPolyType *type);  // caller frees
void PatternPolyTypeListDebugPrint(const PatternPolyTypeList *list);  // on standard output

// ---- Terms ---------------------------------------------------------------------

enum PatternExprKind : int32_t {
  PEXPR_CONST = 0,           // value
  PEXPR_PATTERN_VAR = 1,     // name
  PEXPR_EXISTS_VAR = 2,      // name
  PEXPR_ATOM_VAR = 3,        // name
  PEXPR_NAME = 4,            // name
  PEXPR_FIELD_ADDR = 5,      // field_addr.base, .record, .field
  PEXPR_BINOP = 6,           // binop.op (ExprValBinop numbering), .left, .right
  PEXPR_UNOP = 7,            // unop.op (0 negation, 1 bitwise not), .operand
  PEXPR_INDEX = 8,           // index.list, .index
  PEXPR_APP = 9,             // app.id (-1 unresolved), .name, .types, .args
  PEXPR_VAR_APP = 10,        // var_app.name, .args
  PEXPR_SIZEOF = 11,         // sizeof_type
  PEXPR_POINTER_OFFSET = 12, // pointer_offset.pointer, .index, .type
  PEXPR_STRING = 13,         // name (the text)
};

struct PatternExpr;
struct PatternExprList {
  PatternExpr *head;
  PatternExprList *next;
};

struct PatternExpr {
  int32_t kind;
  union {
    uint64_t value;
    char *name;
    struct {
      PatternExpr *base;
      char *record;
      char *field;
    } field_addr;
    struct {
      int32_t op;
      PatternExpr *left;
      PatternExpr *right;
    } binop;
    struct {
      int32_t op;
      PatternExpr *operand;
    } unop;
    struct {
      PatternExpr *list;
      PatternExpr *index;
    } index;
    struct {
      int32_t id;
      char *name;
      PatternPolyTypeList *types;
      PatternExprList *args;
    } app;
    struct {
      char *name;
      PatternExprList *args;
    } var_app;
    PatternStoreCType *sizeof_type;
    struct {
      PatternExpr *pointer;
      PatternExpr *index;
      PatternStoreCType *type;
    } pointer_offset;
  };
};

PatternExpr *PatternExprConst(uint64_t value);
PatternExpr *PatternExprPatternVar(char *name);
PatternExpr *PatternExprExistsVar(char *name);
PatternExpr *PatternExprAtomVar(char *name);
PatternExpr *PatternExprName(char *name);
PatternExpr *PatternExprFieldAddr(PatternExpr *base, char *record, char *field);
PatternExpr *PatternExprBinop(int32_t op, PatternExpr *left, PatternExpr *right);
PatternExpr *PatternExprUnop(int32_t op, PatternExpr *operand);
PatternExpr *PatternExprIndex(PatternExpr *list, PatternExpr *index);
PatternExpr *PatternExprApp(char *name, PatternPolyTypeList *types, PatternExprList *args);
PatternExpr *PatternExprVarApp(char *name, PatternExprList *args);
PatternExpr *PatternExprSizeof(PatternStoreCType *type);
PatternExpr *PatternExprPointerOffset(PatternExpr *pointer, PatternExpr *index,
                                      PatternStoreCType *type);
PatternExpr *PatternExprString(char *text);
void finiPatternExpr(PatternExpr *expr);
PatternExpr *PatternExprDeepCopy(const PatternExpr *expr);
int32_t PatternExprEqual(const PatternExpr *a, const PatternExpr *b);

// ---- Pure propositions ---------------------------------------------------------

enum PatternPropKind : int32_t {
  PPROP_TRUE = 0,
  PPROP_FALSE = 1,
  PPROP_UNARY = 2,    // unary.op (PROP_NOT), .operand
  PPROP_BINARY = 3,   // binary.op (PROP_AND ...), .left, .right
  PPROP_PTR_TEST = 4, // ptr_test.op (PROP_NOT_NULL ...), .expr
  PPROP_COMPARE = 5,  // compare.op (PROP_LE ...), .left, .right
  PPROP_PRED = 6,     // pred.id (-1 unresolved), .name, .types, .args
  PPROP_VAR_PRED = 7, // var_pred.name, .args
};

struct PatternProp {
  int32_t kind;
  union {
    struct {
      int32_t op;
      PatternProp *operand;
    } unary;
    struct {
      int32_t op;
      PatternProp *left;
      PatternProp *right;
    } binary;
    struct {
      int32_t op;
      PatternExpr *expr;
    } ptr_test;
    struct {
      int32_t op;
      PatternExpr *left;
      PatternExpr *right;
    } compare;
    struct {
      int32_t id;
      char *name;
      PatternPolyTypeList *types;
      PatternExprList *args;
    } pred;
    struct {
      char *name;
      PatternExprList *args;
    } var_pred;
  };
};

PatternProp *PatternPropTrue();
PatternProp *PatternPropFalse();
PatternProp *PatternPropUnary(int32_t op, PatternProp *operand);
PatternProp *PatternPropBinary(int32_t op, PatternProp *left, PatternProp *right);
PatternProp *PatternPropPointerTest(int32_t op, PatternExpr *expr);
PatternProp *PatternPropCompare(int32_t op, PatternExpr *left, PatternExpr *right);
PatternProp *PatternPropPred(char *name, PatternPolyTypeList *types, PatternExprList *args);
PatternProp *PatternPropVarPred(char *name, PatternExprList *args);
void finiPatternProp(PatternProp *prop);
PatternProp *PatternPropDeepCopy(const PatternProp *prop);
int32_t PatternPropEqual(const PatternProp *a, const PatternProp *b);

// ---- Separation atoms ----------------------------------------------------------

enum PatternSepKind : int32_t {
  PSEP_DATA_AT = 0,        // data_at.addr, .type, .value
  PSEP_UNDEF_DATA_AT = 1,  // undef_data_at.addr, .type
  PSEP_ARR = 2,            // arr.addr, .element, .length, .value
  PSEP_PRED = 3,           // pred.id (-1 unresolved), .name, .types, .args
  PSEP_VAR_PRED = 4,       // var_pred.name, .args
};

struct PatternSep {
  int32_t kind;
  union {
    struct {
      PatternExpr *addr;
      PatternStoreCType *type;
      PatternExpr *value;
    } data_at;
    struct {
      PatternExpr *addr;
      PatternStoreCType *type;
    } undef_data_at;
    struct {
      PatternExpr *addr;
      PatternStoreCType *element;
      PatternExpr *length;
      PatternExpr *value;
    } arr;
    struct {
      int32_t id;
      char *name;
      PatternPolyTypeList *types;
      PatternExprList *args;
    } pred;
    struct {
      char *name;
      PatternExprList *args;
    } var_pred;
  };
};

PatternSep *PatternSepDataAt(PatternExpr *addr, PatternStoreCType *type, PatternExpr *value);
PatternSep *PatternSepUndefDataAt(PatternExpr *addr, PatternStoreCType *type);
PatternSep *PatternSepArr(PatternExpr *addr, PatternStoreCType *element, PatternExpr *length,
                          PatternExpr *value);
PatternSep *PatternSepPred(char *name, PatternPolyTypeList *types, PatternExprList *args);
PatternSep *PatternSepVarPred(char *name, PatternExprList *args);
void finiPatternSep(PatternSep *sep);
PatternSep *PatternSepDeepCopy(const PatternSep *sep);
int32_t PatternSepEqual(const PatternSep *a, const PatternSep *b);

// ---- Lists and group lists -----------------------------------------------------

struct PatternPropList {
  PatternProp *head;
  PatternPropList *next;
};
struct PatternSepList {
  PatternSep *head;
  PatternSepList *next;
};

PatternExprList *PatternExprListCons(PatternExpr *expr, PatternExprList *list);
void finiPatternExprList(PatternExprList *list);
PatternExprList *PatternExprListDeepCopy(const PatternExprList *list);
int32_t PatternExprListEqual(const PatternExprList *a, const PatternExprList *b);

PatternPropList *PatternPropListCons(PatternProp *prop, PatternPropList *list);
void finiPatternPropList(PatternPropList *list);
PatternPropList *PatternPropListDeepCopy(const PatternPropList *list);
int32_t PatternPropListEqual(const PatternPropList *a, const PatternPropList *b);
int32_t PatternPropListContains(const PatternPropList *list, const PatternProp *prop);
// Unlinks and releases the first element equal to prop; returns the new head.
PatternPropList *PatternPropListRemove(PatternPropList *list, const PatternProp *prop);
PatternPropList *PatternPropListAppend(PatternPropList *a, PatternPropList *b);

PatternSepList *PatternSepListCons(PatternSep *sep, PatternSepList *list);
void finiPatternSepList(PatternSepList *list);
PatternSepList *PatternSepListDeepCopy(const PatternSepList *list);
int32_t PatternSepListEqual(const PatternSepList *a, const PatternSepList *b);
int32_t PatternSepListContains(const PatternSepList *list, const PatternSep *sep);
PatternSepList *PatternSepListRemove(PatternSepList *list, const PatternSep *sep);

// Groups of the soundness statements: connective 1 reads the group's list as
// alternatives, 0 as a conjunction.
struct PatternPropGroupList {
  int32_t connective;
  PatternPropList *list;
  PatternPropGroupList *next;
};
struct PatternSepGroupList {
  int32_t connective;
  PatternSepList *list;
  PatternSepGroupList *next;
};

PatternPropGroupList *PatternPropGroupListCons(int32_t connective, PatternPropList *list,
                                               PatternPropGroupList *groups);
void finiPatternPropGroupList(PatternPropGroupList *groups);
PatternPropGroupList *PatternPropGroupListDeepCopy(const PatternPropGroupList *groups);
int32_t PatternPropGroupListEqual(const PatternPropGroupList *a, const PatternPropGroupList *b);
int32_t PatternPropGroupListContains(const PatternPropGroupList *groups,
                                     const PatternPropList *list);
PatternPropGroupList *PatternPropGroupListRemove(PatternPropGroupList *groups,
                                                 const PatternPropList *list);
PatternPropGroupList *PatternPropGroupListAppend(PatternPropGroupList *a, PatternPropGroupList *b);

PatternSepGroupList *PatternSepGroupListCons(int32_t connective, PatternSepList *list,
                                             PatternSepGroupList *groups);
void finiPatternSepGroupList(PatternSepGroupList *groups);
PatternSepGroupList *PatternSepGroupListDeepCopy(const PatternSepGroupList *groups);
int32_t PatternSepGroupListEqual(const PatternSepGroupList *a, const PatternSepGroupList *b);
int32_t PatternSepGroupListContains(const PatternSepGroupList *groups, const PatternSepList *list);
PatternSepGroupList *PatternSepGroupListRemove(PatternSepGroupList *groups,
                                               const PatternSepList *list);

// ---- Pattern variables ---------------------------------------------------------

// instance 0: a declaration, identified by its name; instance 1: an instance
// requirement, identified by its type.
struct PatternVarDecl {
  char *name;
  PatternPolyType *type;  // may be null
  int32_t instance;
};

// Entries may be null.
struct PatternVarList {
  PatternVarDecl *head;
  PatternVarList *next;
};

PatternVarDecl *PatternVarDeclNew(char *name, PatternPolyType *type);
void finiPatternVarDecl(PatternVarDecl *decl);
PatternVarDecl *PatternVarDeclDeepCopy(const PatternVarDecl *decl);
int32_t PatternVarDeclSame(const PatternVarDecl *a, const PatternVarDecl *b);
PatternVarList *PatternVarListCons(PatternVarDecl *decl, PatternVarList *list);
void finiPatternVarList(PatternVarList *list);
PatternVarList *PatternVarListDeepCopy(const PatternVarList *list);
PatternVarList *PatternVarListAppend(PatternVarList *a, PatternVarList *b);
int32_t PatternVarListContains(const PatternVarDecl *decl, const PatternVarList *list);
// Reads decl only: a copy goes in front unless decl is null or already present.
PatternVarList *PatternVarListAdd(const PatternVarDecl *decl, PatternVarList *list);
// Adds each entry of other in order, then releases other.
PatternVarList *PatternVarListUnion(PatternVarList *list, PatternVarList *other);
// Reads both: copies of the entries of list not present in other, in order.
PatternVarList *PatternVarListMinus(const PatternVarList *list, const PatternVarList *other);
