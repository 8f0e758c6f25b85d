// Parse trees of C and the small list records the annotation syntax shares with C.
//
// The grammar builds these trees; name resolution later turns a type name's
// specifier and declarator into a ParsedType and fills the checker slots.
//
// Ownership: every tree has exactly one owner. Constructors take over the
// sub-trees, strings and lists they are given; releases accept null and free
// everything a record owns. The exceptions are the checker slots: CType slots
// hold one counted reference each, logic types (Atype) and kinds (Kind) one
// reference each, and resolution slots (ProgVar, FieldInfo, ...) are borrowed
// from the symbol environment and never freed through the tree.
//
// Locations: every node type carries its own SourceLocation (may be null). A
// record allocation that fails is the fatal internal error "Failure in
// malloc."; a location allocation that fails leaves the location empty.
#pragma once

#include <cstdint>

#include "common/diag.h"

struct Atype;
struct CType;
struct EnumeratorInfo;
struct FieldInfo;
struct Kind;
struct ParsedAssertion;
struct ProgVar;
struct StringList;

struct ParsedDeclarator;
struct ParsedEnumerator;
struct ParsedExpr;
struct ParsedInitializer;
struct ParsedType;
struct ParsedTypeName;
struct ParsedVarDeclList;

// Basic-type codes, shared by ParsedTypeSpec and ParsedType.
enum ParsedBasicType : int32_t {
  PBT_VOID = 0,
  PBT_BOOL = 1,
  PBT_CHAR = 2,  // also `signed char`
  PBT_UCHAR = 3,
  PBT_SHORT = 4,
  PBT_USHORT = 5,
  PBT_INT = 6,
  PBT_UINT = 7,
  PBT_LONG = 8,
  PBT_ULONG = 9,
  PBT_LONGLONG = 10,
  PBT_ULONGLONG = 11,
  PBT_INT128 = 12,
  PBT_UINT128 = 13,
  PBT_FLOAT = 14,
  PBT_DOUBLE = 15,
  PBT_LONGDOUBLE = 16,
};

enum ParsedStorageClass : int32_t {
  PSC_NONE = 0,
  PSC_EXTERN = 1,
  PSC_STATIC = 2,
};

// Operator codes. ParsedBinOp is shared with annotations, where PBO_MUL is
// also the separating conjunction.
enum ParsedBinOp : int32_t {
  PBO_ADD = 0, PBO_SUB = 1, PBO_MUL = 2, PBO_DIV = 3, PBO_MOD = 4,
  PBO_LT = 5, PBO_GT = 6, PBO_LE = 7, PBO_GE = 8, PBO_EQ = 9, PBO_NE = 10,
  PBO_LAND = 11, PBO_LOR = 12, PBO_BAND = 13, PBO_BOR = 14, PBO_XOR = 15,
  PBO_SHL = 16, PBO_SHR = 17,
};

enum ParsedUnOp : int32_t {
  PUO_NEG = 0, PUO_PLUS = 1, PUO_NOT = 2, PUO_BNOT = 3,
  PUO_PRE_INC = 4, PUO_POST_INC = 5, PUO_PRE_DEC = 6, PUO_POST_DEC = 7,
};

enum ParsedAssignOp : int32_t {
  PAO_ASSIGN = 0, PAO_ADD = 1, PAO_SUB = 2, PAO_MUL = 3, PAO_DIV = 4, PAO_MOD = 5,
  PAO_AND = 6, PAO_OR = 7, PAO_XOR = 8, PAO_SHL = 9, PAO_SHR = 10,
};

// ---------------------------------------------------------------------------
// Specifiers, declarators, type names

enum ParsedTypeSpecKind : int32_t {
  PTS_BASIC = 0,         // basic.code
  PTS_STRUCT = 1,        // named.name (tag)
  PTS_UNION = 2,         // named.name (tag)
  PTS_ENUM = 3,          // named.name (tag)
  PTS_STRUCT_DEF = 4,    // record.tag (may be null), record.fields, record.field_strategy
  PTS_UNION_DEF = 5,     // record.tag, record.fields
  PTS_ENUM_DEF = 6,      // enum_def.tag, enum_def.enumerators
  PTS_TYPEDEF_NAME = 7,  // named.name
};

// Field strategy of a struct definition: 0 `split`, 1 `update`.
struct ParsedTypeSpec {
  SourceLocation *loc;
  int32_t storage;  // ParsedStorageClass
  int32_t kind;     // ParsedTypeSpecKind
  union {
    struct { int32_t code; } basic;
    struct { char *name; } named;
    struct { char *tag; ParsedVarDeclList *fields; int32_t field_strategy; } record;
    struct { char *tag; ParsedEnumerator *enumerators; } enum_def;
  };
};

enum ParsedDeclaratorKind : int32_t {
  PD_IDENT = 0,     // ident.name (null for an abstract declarator)
  PD_POINTER = 1,   // pointer.inner
  PD_ARRAY = 2,     // array.inner, array.size (may be null)
  PD_FUNCTION = 3,  // function.inner, function.params (null for `()`)
};

// A declarator chain, outermost first. The parser's constructors count
// `layers`, the pointer, array, function and parenthesis levels of the chain,
// and `depth`, the nesting of the type it declares over a specifier of one
// level: the type is built inside out, so a parameter list or an array size
// lies as many levels below the top as the chain has inside its suffix (see
// kDeclaratorMaxDepth).
struct ParsedDeclarator {
  SourceLocation *loc;
  int32_t kind;
  // Set on a member declared with a width (`f : 3`); the width itself is
  // dropped, so the verifier must not model the member as a whole object.
  int32_t bitfield;
  int32_t layers;
  int32_t depth;
  union {
    struct { char *name; } ident;
    struct { ParsedDeclarator *inner; } pointer;
    struct { ParsedDeclarator *inner; ParsedExpr *size; } array;
    struct { ParsedDeclarator *inner; ParsedVarDeclList *params; } function;
  };
};

// After resolution `type` holds the resolved tree and the specifier and
// declarator are only shells whose parts moved into it.
struct ParsedTypeName {
  ParsedTypeSpec *spec;
  ParsedDeclarator *declarator;
  ParsedType *type;
};

// A parameter or a field; the parser fills only the type name.
struct ParsedVarDecl {
  char *name;
  SourceLocation *loc;
  ParsedTypeName *type_name;
  int32_t bitfield;  // a member declared with a width (see ParsedDeclarator)
};

struct ParsedVarDeclList {
  ParsedVarDecl *decl;
  ParsedVarDeclList *next;
};

struct ParsedInitDeclarator {
  ParsedDeclarator *declarator;
  ParsedInitializer *init;  // may be null
  ParsedInitDeclarator *next;
};

// An explicit value is either `value` (negated when `negative`) or the earlier
// enumerator `value_name`.
struct ParsedEnumerator {
  char *name;
  SourceLocation *loc;
  int32_t has_value;
  int32_t negative;
  uint64_t value;
  char *value_name;            // may be null
  SourceLocation *value_loc;   // null unless value_name is given
  ParsedEnumerator *next;
};

enum ParsedTypeKind : int32_t {
  PTY_BASIC = 0,         // basic.code
  PTY_STRUCT = 1,        // named.name, named.resolved
  PTY_UNION = 2,         // named.name, named.resolved
  PTY_ENUM = 3,          // named.name, named.resolved
  PTY_POINTER = 4,       // pointer.pointee
  PTY_ARRAY = 5,         // array.element, array.size (may be null)
  PTY_STRUCT_DEF = 6,    // record.tag, record.fields, record.field_strategy
  PTY_UNION_DEF = 7,     // record.tag, record.fields
  PTY_ENUM_DEF = 8,      // enum_def.tag, enum_def.enumerators
  PTY_FUNCTION = 9,      // function.result, function.params
  PTY_TYPEDEF_NAME = 10, // named.name, named.resolved
};

// A C type as a tree, built by resolution. `named.resolved` is the record,
// enum or alias the name was bound to (borrowed, shared by copies).
struct ParsedType {
  SourceLocation *loc;
  int32_t kind;
  union {
    struct { int32_t code; } basic;
    struct { char *name; void *resolved; } named;
    struct { ParsedType *pointee; } pointer;
    struct { ParsedType *element; ParsedExpr *size; } array;
    struct { char *tag; ParsedVarDeclList *fields; int32_t field_strategy; } record;
    struct { char *tag; ParsedEnumerator *enumerators; } enum_def;
    struct { ParsedType *result; ParsedVarDeclList *params; } function;
  };
};

// ---------------------------------------------------------------------------
// Expressions and commands

struct ParsedArg;
struct ParsedCallAnnotation;

enum ParsedExprKind : int32_t {
  PE_INT_LIT = 0,         // int_lit
  PE_FLOAT_LIT = 1,       // text.text (as written)
  PE_STRING_LIT = 2,      // text.text (contents)
  PE_VAR = 3,             // var.name, var.prog_var (resolution slot)
  PE_BINOP = 4,           // binop.op, binop.left, binop.right
  PE_UNOP = 5,            // unop.op, unop.operand, three CType slots
  PE_CAST = 6,            // cast.type_name, cast.operand
  PE_CALL = 7,            // call.callee, call.args, call.annot
  PE_DEREF = 8,           // operand.operand
  PE_ADDRESS_OF = 9,      // operand.operand
  PE_SIZEOF_TYPE = 10,    // sizeof_type.type_name
  PE_SIZEOF_EXPR = 11,    // operand.operand
  PE_INDEX = 12,          // index.array, index.index
  PE_DOT = 13,            // member.operand, member.member, member.field (slot)
  PE_ARROW = 14,          // member.operand, member.member, member.field (slot)
  PE_ENUMERATOR = 15,     // enumerator.name, enumerator.info (slot)
  PE_CONDITIONAL = 16,    // conditional.cond, conditional.then_expr, conditional.else_expr
  PE_COMPOUND_LIT = 17,   // compound.type_name, compound.init
};

// depth: the nesting of the tree as written, 1 for a leaf; the constructors
// compute it from the sub-trees (see kParseMaxDepth).
struct ParsedExpr {
  SourceLocation *loc;
  int32_t kind;
  int32_t depth;
  CType *type;  // one reference; filled by type checking
  union {
    struct { uint64_t value; int32_t hex; int32_t long_count; int32_t is_unsigned; } int_lit;
    struct { char *text; } text;
    struct { char *name; ProgVar *prog_var; } var;
    struct { int32_t op; ParsedExpr *left; ParsedExpr *right; } binop;
    // For ++/--: the type the step is computed in, the type of the constant
    // one, and the operand's own type.
    struct {
      int32_t op;
      ParsedExpr *operand;
      CType *step_type;
      CType *one_type;
      CType *operand_type;
    } unop;
    struct { ParsedTypeName *type_name; ParsedExpr *operand; } cast;
    struct { ParsedExpr *callee; ParsedArg *args; ParsedCallAnnotation *annot; } call;
    struct { ParsedExpr *operand; } operand;
    struct { ParsedTypeName *type_name; } sizeof_type;
    struct { ParsedExpr *array; ParsedExpr *index; } index;
    struct { ParsedExpr *operand; char *member; FieldInfo *field; } member;
    struct { char *name; EnumeratorInfo *info; } enumerator;
    struct { ParsedExpr *cond; ParsedExpr *then_expr; ParsedExpr *else_expr; } conditional;
    struct { ParsedTypeName *type_name; ParsedInitializer *init; } compound;
  };
};

// One call argument; where_name is the `/*@ where (x) */` written after it.
struct ParsedArg {
  char *where_name;
  ParsedExpr *expr;
  ParsedArg *next;
};

enum ParsedCommandKind : int32_t {
  PC_EXPR = 0,    // expr.expr
  PC_ASSIGN = 1,  // assign.op, assign.left, assign.right, two CType slots
  PC_INCDEC = 2,  // incdec.code, incdec.operand, three CType slots
};

// Increment/decrement command codes: 0 `++x`, 1 `x++`, 2 `--x`, 3 `x--`.
struct ParsedCommand {
  int32_t kind;
  union {
    struct { ParsedExpr *expr; } expr;
    // op_type: the type a compound assignment computes in; target_type: the
    // target's own type. Both filled by the statement checks.
    struct {
      int32_t op;
      ParsedExpr *left;
      ParsedExpr *right;
      CType *op_type;
      CType *target_type;
    } assign;
    // The same three slots as a PE_UNOP increment or decrement.
    struct {
      int32_t code;
      ParsedExpr *operand;
      CType *step_type;
      CType *one_type;
      CType *operand_type;
    } incdec;
  };
};

// ---------------------------------------------------------------------------
// Initializers and for-initializations (no locations of their own)

struct ParsedInitItem;
struct ParsedDesignator;

enum ParsedInitializerKind : int32_t {
  PI_EXPR = 0,  // expr
  PI_LIST = 1,  // items
};

struct ParsedInitializer {
  int32_t kind;
  union {
    ParsedExpr *expr;
    ParsedInitItem *items;
  };
};

enum ParsedInitItemKind : int32_t {
  PII_PLAIN = 0,
  PII_DESIGNATED = 1,
};

struct ParsedInitItem {
  int32_t kind;
  ParsedDesignator *designators;  // designated items only
  ParsedInitializer *init;
  ParsedInitItem *next;
};

enum ParsedDesignatorKind : int32_t {
  PDS_INDEX = 0,  // index
  PDS_FIELD = 1,  // field
};

struct ParsedDesignator {
  int32_t kind;
  union {
    ParsedExpr *index;
    char *field;
  };
  ParsedDesignator *next;  // the following designator of the same item
};

enum ParsedForInitKind : int32_t {
  PFI_COMMAND = 0,      // command
  PFI_DECLARATION = 1,  // decl.spec, decl.declarators
};

struct ParsedForInit {
  int32_t kind;
  union {
    ParsedCommand *command;
    struct { ParsedTypeSpec *spec; ParsedInitDeclarator *declarators; } decl;
  };
};

// ---------------------------------------------------------------------------
// Records shared with the annotation syntax

struct ParsedTypeBinder {
  char *name;
  Kind *kind;  // one reference; may be null
  ParsedTypeBinder *next;
};

struct ParsedBinder {
  char *name;
  Atype *type;  // one reference; null for an untyped binder
  ParsedBinder *next;
};

struct ParsedExternTerm {
  char *name;
  ParsedTypeBinder *binders;
  Atype *type;  // one reference
  ParsedExternTerm *next;
};

struct ParsedArrayDecl {
  char *name;
  ParsedTypeName *element;
  ParsedAssertion *length;
  ParsedArrayDecl *next;
};

// One specification after a function declarator. The source range runs
// from the `/*@` token to the `*/` token.
struct ParsedFuncSpec {
  ParsedTypeBinder *type_binders;
  ParsedBinder *binders;
  ParsedAssertion *require;  // null for a name-only specification
  ParsedAssertion *ensure;
  ParsedArrayDecl *arrays;
  int32_t first_line;
  int32_t first_column;
  int32_t last_line;
  int32_t last_column;
  char *name;          // may be null
  char *derived_from;  // the name after `<=`, may be null
};

struct ParsedFuncSpecList {
  ParsedFuncSpec *spec;
  ParsedFuncSpecList *next;
};

struct ParsedTypeArg {
  char *name;
  Atype *type;  // one reference
  ParsedTypeArg *next;
};

struct ParsedTermBinding {
  char *name;
  Atype *type;  // inferred by the checker; one reference
  ParsedAssertion *value;
  ParsedTermBinding *next;
};

// One `where` clause of a call annotation. `checked` is the prepared form the
// expression passes attach: it belongs to this annotation, which releases it
// through `checked_free` (set together with it, so the front end needs no
// knowledge of the record); a copy of the annotation starts without one.
struct ParsedCallAnnotation {
  char *name;  // slot for later stages, owned
  StringList *spec_selectors;
  char *spec_name;
  char *mark_name;
  StringList *by_names;
  void *checked;
  void (*checked_free)(void *checked);
  ParsedTypeArg *type_args;
  ParsedTermBinding *bindings;
  StringList *branch_selectors;
  ParsedCallAnnotation *next;
};

// One assertion of an assertion block, a loop invariant or a Branch join.
// `plain` is 1 when written without the `Assert` keyword.
struct ParsedAssertItem {
  StringList *spec_selectors;
  StringList *branch_selectors;
  char *spec_name;  // slot filled by later stages, owned
  StringList *case_names;
  ParsedAssertion *assertion;
  int32_t plain;
  StringList *by_names;
  ParsedAssertItem *next;
};

struct ParsedBranchCase {
  StringList *names;
  ParsedAssertion *assertion;  // may be null
  ParsedBranchCase *next;
};

struct ParsedGiven {
  char *name;
  char *source;  // the name after `from`, may be null
  ParsedGiven *next;
};

// `a b ==> c`: the source case names and the target.
struct ParsedCaseTransition {
  StringList *sources;
  char *target;
  ParsedCaseTransition *next;
};

// A plain {value, next} chain: the name lists the grammar gathers before the
// binder builders fan them out.
struct PtrCell {
  void *value;
  PtrCell *next;
};

PtrCell *PtrCellNew(void *value, PtrCell *next);

// ---------------------------------------------------------------------------
// Nesting depth

// The deepest expression or annotation tree the parser builds. Every pass
// over parse trees may recurse once per level, so the parser stops a deeper
// one with a syntax error while it builds it. A parenthesised expression
// counts one level more than what it holds.
constexpr int32_t kParseMaxDepth = 10000;

// The most levels a declarator may nest: stars, parentheses, array and
// function suffixes, and the levels of an array size or a parameter below
// their suffix. Its `depth` counts the specifier under them as one level
// more, so the deepest declarator the parser builds has kDeclaratorMaxDepth.
// Every pass over parsed and C types may recurse once per level, and the type
// of a declaration is no deeper than its declarator: resolution stops a type
// that typedef names make deeper with the same message. A level of a type
// costs the passes several frames (a parameter's type goes through its list
// and declaration) and a type may sit deep inside an expression, so the bound
// is far below kParseMaxDepth; no written C comes near it.
constexpr int32_t kDeclaratorMaxLevels = 1000;
constexpr int32_t kDeclaratorMaxDepth = kDeclaratorMaxLevels + 1;

// The depth an expression or annotation holding this part adds to: the depth
// of its declarator (whose array sizes and parameters it counts), 1 when it
// has none; 0 for null.
int32_t ParsedTypeNameDepth(const ParsedTypeName *type_name);
// A declarator's `depth`; 0 for null.
inline int32_t ParsedDeclaratorDepth(const ParsedDeclarator *d) {
  return d != nullptr ? d->depth : 0;
}
// The deepest value of a call annotation chain; 0 for null.
int32_t ParsedCallAnnotationDepth(const ParsedCallAnnotation *chain);
inline int32_t ParsedExprDepth(const ParsedExpr *e) { return e != nullptr ? e->depth : 0; }

// ---------------------------------------------------------------------------
// Constructors: they take over their arguments.

ParsedTypeSpec *ParsedTypeSpecBasic(int32_t code);
ParsedTypeSpec *ParsedTypeSpecStruct(char *tag);
ParsedTypeSpec *ParsedTypeSpecUnion(char *tag);
ParsedTypeSpec *ParsedTypeSpecEnum(char *tag);
ParsedTypeSpec *ParsedTypeSpecStructDef(char *tag, ParsedVarDeclList *fields, int32_t strategy);
ParsedTypeSpec *ParsedTypeSpecUnionDef(char *tag, ParsedVarDeclList *fields);
ParsedTypeSpec *ParsedTypeSpecEnumDef(char *tag, ParsedEnumerator *enumerators);
ParsedTypeSpec *ParsedTypeSpecTypedefName(char *name);
ParsedTypeSpec *ParsedTypeSpecSetExtern(ParsedTypeSpec *spec);
void ParsedTypeSpecSetLocation(ParsedTypeSpec *spec, const char *file, int32_t line,
                               int32_t column);

ParsedDeclarator *ParsedDeclaratorIdent(char *name);
ParsedDeclarator *ParsedDeclaratorPointer(ParsedDeclarator *inner);
ParsedDeclarator *ParsedDeclaratorArray(ParsedDeclarator *inner, ParsedExpr *size);
ParsedDeclarator *ParsedDeclaratorFunction(ParsedDeclarator *inner, ParsedVarDeclList *params);
void ParsedDeclaratorSetLocation(ParsedDeclarator *d, const char *file, int32_t line,
                                 int32_t column);
// The next level of a pointer, array or function declarator; null for an
// identifier (or an unknown kind), which ends the chain.
const ParsedDeclarator *ParsedDeclaratorInner(const ParsedDeclarator *d);
// The location of the identifier at the end of the chain (borrowed); null for
// an abstract declarator.
const SourceLocation *ParsedDeclaratorNameLocation(const ParsedDeclarator *d);
// The identifier's name (borrowed, not a copy); null for an abstract one.
const char *ParsedDeclaratorName(const ParsedDeclarator *d);

ParsedTypeName *ParsedTypeNameNew(ParsedTypeSpec *spec, ParsedDeclarator *declarator);
ParsedVarDecl *ParsedVarDeclNew(ParsedTypeName *type_name);
ParsedVarDeclList *ParsedVarDeclListNil();
ParsedVarDeclList *ParsedVarDeclListCons(ParsedVarDecl *decl, ParsedVarDeclList *rest);
// One declaration per declarator; every declarator but the last gets a copy
// of the specifier. The declarator cells are released.
ParsedVarDeclList *ParsedVarDeclListFromDeclarators(ParsedTypeSpec *spec,
                                                    ParsedInitDeclarator *declarators);
ParsedInitDeclarator *ParsedInitDeclaratorNew(ParsedDeclarator *declarator,
                                              ParsedInitializer *init,
                                              ParsedInitDeclarator *next);
ParsedEnumerator *ParsedEnumeratorNew(char *name, int32_t has_value, int32_t negative,
                                      uint64_t value, char *value_name, ParsedEnumerator *next);
void ParsedEnumeratorSetLocation(ParsedEnumerator *e, const char *file, int32_t line,
                                 int32_t column);
void ParsedEnumeratorSetValueLocation(ParsedEnumerator *e, const char *file, int32_t line,
                                      int32_t column);

ParsedType *ParsedTypeBasic(int32_t code);
ParsedType *ParsedTypeStruct(char *tag);
ParsedType *ParsedTypeUnion(char *tag);
ParsedType *ParsedTypeEnum(char *tag);
ParsedType *ParsedTypeStructDef(char *tag, ParsedVarDeclList *fields, int32_t strategy);
ParsedType *ParsedTypeUnionDef(char *tag, ParsedVarDeclList *fields);
ParsedType *ParsedTypeEnumDef(char *tag, ParsedEnumerator *enumerators);
ParsedType *ParsedTypeTypedefName(char *name);
ParsedType *ParsedTypePointer(ParsedType *pointee);
ParsedType *ParsedTypeArray(ParsedType *element, ParsedExpr *size);
ParsedType *ParsedTypeFunction(ParsedType *result, ParsedVarDeclList *params);
void ParsedTypeSetLocationFrom(ParsedType *type, const SourceLocation *loc);

ParsedExpr *ParsedExprIntLiteral(uint64_t value, int32_t hex, int32_t long_count,
                                 int32_t is_unsigned);
ParsedExpr *ParsedExprFloatLiteral(char *text);
ParsedExpr *ParsedExprStringLiteral(char *text);
ParsedExpr *ParsedExprVar(char *name);
ParsedExpr *ParsedExprBinary(int32_t op, ParsedExpr *left, ParsedExpr *right);
ParsedExpr *ParsedExprUnary(int32_t op, ParsedExpr *operand);
ParsedExpr *ParsedExprCast(ParsedTypeName *type_name, ParsedExpr *operand);
ParsedExpr *ParsedExprCall(ParsedExpr *callee, ParsedArg *args, ParsedCallAnnotation *annot);
ParsedExpr *ParsedExprDeref(ParsedExpr *operand);
ParsedExpr *ParsedExprAddressOf(ParsedExpr *operand);
ParsedExpr *ParsedExprSizeofType(ParsedTypeName *type_name);
ParsedExpr *ParsedExprSizeofExpr(ParsedExpr *operand);
ParsedExpr *ParsedExprIndex(ParsedExpr *array, ParsedExpr *index);
ParsedExpr *ParsedExprDot(ParsedExpr *operand, char *member);
ParsedExpr *ParsedExprArrow(ParsedExpr *operand, char *member);
ParsedExpr *ParsedExprEnumerator(char *name);
ParsedExpr *ParsedExprConditional(ParsedExpr *cond, ParsedExpr *then_expr,
                                  ParsedExpr *else_expr);
ParsedExpr *ParsedExprCompoundLiteral(ParsedTypeName *type_name, ParsedInitializer *init);
void ParsedExprSetLocation(ParsedExpr *e, const char *file, int32_t line, int32_t column);
// Replaces a bare location slot; a null slot pointer is ignored.
void SourceLocationReplace(SourceLocation **slot, const char *file, int32_t line,
                           int32_t column);

ParsedArg *ParsedArgListNil();
ParsedArg *ParsedArgCons(ParsedExpr *expr, ParsedArg *rest);

// An increment or decrement whose operand has no side effects becomes an
// increment/decrement command (and the PE_UNOP node is released); any other
// expression becomes an expression command.
ParsedCommand *ParsedCommandFromExpr(ParsedExpr *e);
ParsedCommand *ParsedCommandAssign(int32_t op, ParsedExpr *left, ParsedExpr *right);
ParsedCommand *ParsedCommandIncDec(int32_t code, ParsedExpr *operand);

ParsedInitializer *ParsedInitializerExpr(ParsedExpr *e);
ParsedInitializer *ParsedInitializerList(ParsedInitItem *items);
ParsedInitItem *ParsedInitItemNew(ParsedInitializer *init, ParsedInitItem *next);
ParsedInitItem *ParsedInitItemDesignated(ParsedDesignator *designators, ParsedInitializer *init,
                                         ParsedInitItem *next);
ParsedDesignator *ParsedDesignatorIndex(ParsedExpr *index, ParsedDesignator *next);
ParsedDesignator *ParsedDesignatorField(char *name, ParsedDesignator *next);
ParsedForInit *ParsedForInitCommand(ParsedCommand *command);
ParsedForInit *ParsedForInitDeclaration(ParsedTypeSpec *spec, ParsedInitDeclarator *declarators);

ParsedFuncSpec *ParsedFuncSpecNew(char *name, char *derived_from, ParsedTypeBinder *type_binders,
                                  ParsedBinder *binders, ParsedAssertion *require,
                                  ParsedAssertion *ensure, ParsedArrayDecl *arrays);
ParsedFuncSpecList *ParsedFuncSpecListNil();
ParsedFuncSpecList *ParsedFuncSpecCons(ParsedFuncSpec *spec, ParsedFuncSpecList *next);
ParsedCallAnnotation *ParsedCallAnnotationNew(char *spec_name, char *mark_name,
                                              StringList *by_names, ParsedTypeArg *type_args,
                                              ParsedTermBinding *bindings);
ParsedTypeArg *ParsedTypeArgCons(char *name, Atype *type, ParsedTypeArg *next);
ParsedTermBinding *ParsedTermBindingCons(char *name, ParsedAssertion *value,
                                         ParsedTermBinding *next);
// Takes over the kind reference.
ParsedTypeBinder *ParsedTypeBinderCons(char *name, Kind *kind, ParsedTypeBinder *next);
// These two take a new reference on the type; the caller keeps its own.
ParsedBinder *ParsedBinderCons(char *name, Atype *type, ParsedBinder *next);
ParsedExternTerm *ParsedExternTermNew(char *name, ParsedTypeBinder *binders, Atype *type,
                                      ParsedExternTerm *next);
ParsedArrayDecl *ParsedArrayDeclNew(char *name, ParsedTypeName *element, ParsedAssertion *length,
                                    ParsedArrayDecl *next);
ParsedAssertItem *ParsedAssertItemNew(StringList *case_names, ParsedAssertion *assertion,
                                      int32_t plain, StringList *by_names,
                                      ParsedAssertItem *next);
ParsedBranchCase *ParsedBranchCaseNew(StringList *names, ParsedAssertion *assertion,
                                      ParsedBranchCase *next);
ParsedGiven *ParsedGivenNew(char *name, char *source, ParsedGiven *next);
ParsedCaseTransition *ParsedCaseTransitionNew(StringList *sources, char *target,
                                              ParsedCaseTransition *next);

// Fan-out builders: one record per name of a PtrCell name list (names taken
// over, cells released), in name order, in front of rest.
// The first cell takes over the kind reference, every further cell a new one.
ParsedTypeBinder *ParsedTypeBindersFromNames(PtrCell *names, Kind *kind, ParsedTypeBinder *rest);
// Each cell takes a new reference on type; the caller keeps its own.
ParsedBinder *ParsedBindersFromNames(PtrCell *names, Atype *type, ParsedBinder *rest);
// Each term gets its own copy of binders and a new reference on type; binders
// is released at the end.
ParsedExternTerm *ParsedExternTermsFromNames(PtrCell *names, ParsedTypeBinder *binders,
                                             Atype *type, ParsedExternTerm *rest);

// ---------------------------------------------------------------------------
// Release. All accept null.

void ParsedTypeSpecFree(ParsedTypeSpec *spec);
void ParsedDeclaratorFree(ParsedDeclarator *d);
// Frees only the pointer, array and function links with their locations;
// names, sizes and parameter lists stay with whoever took them.
void ParsedDeclaratorShellFree(ParsedDeclarator *d);
void ParsedTypeNameFree(ParsedTypeName *type_name);
void ParsedVarDeclFree(ParsedVarDecl *decl);
void ParsedVarDeclListFree(ParsedVarDeclList *list);
void ParsedEnumeratorListFree(ParsedEnumerator *list);
void ParsedTypeFree(ParsedType *type);
// Frees the pointer, array (with its size) and function (with its parameters)
// layers from the outside in and stops at the first layer of another kind.
void ParsedTypeShellFree(ParsedType *type);
void ParsedInitDeclaratorListFree(ParsedInitDeclarator *list);
void ParsedExprFree(ParsedExpr *e);
void ParsedArgListFree(ParsedArg *list);
void ParsedCommandFree(ParsedCommand *command);
void ParsedInitializerFree(ParsedInitializer *init);
void ParsedInitItemListFree(ParsedInitItem *list);
void ParsedDesignatorListFree(ParsedDesignator *list);
void ParsedForInitFree(ParsedForInit *init);
void ParsedFuncSpecFree(ParsedFuncSpec *spec);
void ParsedFuncSpecListFree(ParsedFuncSpecList *list);
void ParsedCallAnnotationListFree(ParsedCallAnnotation *chain);
void ParsedTypeArgListFree(ParsedTypeArg *list);
void ParsedTermBindingListFree(ParsedTermBinding *list);
void ParsedTypeBinderListFree(ParsedTypeBinder *list);
void ParsedBinderListFree(ParsedBinder *list);
void ParsedExternTermListFree(ParsedExternTerm *list);
void ParsedArrayDeclListFree(ParsedArrayDecl *list);
void ParsedAssertItemListFree(ParsedAssertItem *list);
// Takers: each returns a slot's pointer and nulls the slot, so that the
// release of the rest that follows leaves what was taken alone.
ParsedExpr *ParsedExprTakeOperand(ParsedExpr *e);  // unop.operand of a PE_UNOP
ParsedAssertion *ParsedAssertItemTakeAssertion(ParsedAssertItem *item);
StringList *ParsedAssertItemTakeByNames(ParsedAssertItem *item);
void ParsedBranchCaseListFree(ParsedBranchCase *list);
void ParsedGivenListFree(ParsedGiven *list);
void ParsedCaseTransitionListFree(ParsedCaseTransition *list);
// Shell releases for lists whose contents a consumer took over.
void ParsedTypeBinderListShellFree(ParsedTypeBinder *list);  // cells only
void ParsedBinderListShellFree(ParsedBinder *list);          // cells and type references
void ParsedExternTermListShellFree(ParsedExternTerm *list);  // term and binder cells
void ParsedBranchCaseListShellFree(ParsedBranchCase *list);  // cells only

// ---------------------------------------------------------------------------
// Deep copies. Null gives null. Checker slots start empty unless noted;
// counted logic types and kinds gain one reference.

ParsedTypeSpec *ParsedTypeSpecCopy(const ParsedTypeSpec *spec);
ParsedDeclarator *ParsedDeclaratorCopy(const ParsedDeclarator *d);
// With a resolved type, the copy holds only a copy of that type.
ParsedTypeName *ParsedTypeNameCopy(const ParsedTypeName *type_name);
ParsedVarDecl *ParsedVarDeclCopy(const ParsedVarDecl *decl);
ParsedVarDeclList *ParsedVarDeclListCopy(const ParsedVarDeclList *list);
ParsedEnumerator *ParsedEnumeratorListCopy(const ParsedEnumerator *list);
ParsedType *ParsedTypeCopy(const ParsedType *type);  // shares named.resolved
ParsedExpr *ParsedExprCopy(const ParsedExpr *e);
ParsedArg *ParsedArgListCopy(const ParsedArg *list);
ParsedInitializer *ParsedInitializerCopy(const ParsedInitializer *init);
ParsedInitItem *ParsedInitItemListCopy(const ParsedInitItem *list);
ParsedDesignator *ParsedDesignatorListCopy(const ParsedDesignator *list);
ParsedCallAnnotation *ParsedCallAnnotationCopy(const ParsedCallAnnotation *chain);
ParsedTypeArg *ParsedTypeArgListCopy(const ParsedTypeArg *list);          // AtypeClone
ParsedTermBinding *ParsedTermBindingListCopy(const ParsedTermBinding *list);  // AtypeClone
ParsedTypeBinder *ParsedTypeBinderListCopy(const ParsedTypeBinder *list);  // one more kind reference
ParsedBinder *ParsedBinderListCopy(const ParsedBinder *list);              // one more type reference
ParsedArrayDecl *ParsedArrayDeclListCopy(const ParsedArrayDecl *list);
ParsedFuncSpec *ParsedFuncSpecCopy(const ParsedFuncSpec *spec);
