// Parse trees of annotation terms, propositions and separation-logic assertions.
//
// One record shape for all 35 kinds: a head (location, C type, kind) and a
// payload by kind. A node owns its location, strings, type names, type-binder
// and type-parameter lists, RealLit, ParsedFuncSpec and sub-terms. `ctype`,
// `named_ctype`, `written_type` and a quantifier's `binder_type` are counted
// references: every node of a quantifier chain holds its own, so a chain or a
// copy can be released in any order. Resolution slots
// (prog_var, logic_var, record, projections, field, bound_var, enumerator,
// resolved_spec) are borrowed and shared by copies.
#pragma once

#include <cstdint>

#include "assertions/real_lit.h"
#include "frontend/parse_tree.h"

struct LogicVar;
struct RecordInfo;
struct TypeParamList;

enum ParsedAssertionKind : int32_t {
  PA_INT_LIT = 0,              // int_lit.value
  PA_FLOAT_LIT = 1,            // float_lit.value
  PA_REAL_LIT = 2,             // real_lit.value
  PA_VAR = 3,                  // var.name, var.prog_var, var.var_mode, var.intrinsic_id
  PA_LOGIC_VAR = 4,            // logic_var.type_args, logic_var.logic_var
  PA_BINOP = 5,                // binary.op (ParsedBinOp), binary.left, binary.right
  PA_CONNECTIVE = 6,           // binary.op (0 =>, 1 <=>), binary.left, binary.right
  PA_UNOP = 7,                 // unary.op (ParsedUnOp), unary.operand
  PA_CAST = 8,                 // typed_operand.type_name, typed_operand.operand
  PA_APPLY = 9,                // apply.function, apply.argument
  PA_TYPED = 10,               // typed.written_type, typed.operand
  PA_TYPE_APPLY = 11,          // type_apply.operand, type_apply.type_args
  PA_DEREF = 12,               // typed_operand.type_name (optional), typed_operand.operand
  PA_ADDRESS_OF = 13,          // unary.operand
  PA_INDEX = 14,               // index.operand, index.index
  PA_DOT = 15,                 // member.*
  PA_ARROW = 16,               // member.* (no projections)
  PA_QUANT = 17,               // quant.*
  PA_ENUMERATOR = 18,          // enumerator.name, enumerator.enumerator
  PA_EMP = 19,                 // none
  PA_RETURN = 20,              // none
  PA_SIZEOF = 21,              // sizeof_type.type_name, sizeof_type.named_ctype
  PA_AT_NAME = 22,             // named.name, named.operand
  PA_SHADOW = 23,              // unary.operand
  PA_TRUE = 24,                // none
  PA_FALSE = 25,               // none
  PA_STORE = 26,               // store.*
  PA_HAS_PERMISSION = 27,      // has_permission.*
  PA_FIELD_ADDRESS = 28,       // field_address.*
  PA_POINTER_OFFSET = 29,      // pointer_offset.*
  PA_ARR = 30,                 // arr.*
  PA_SATISFIES = 31,           // satisfies.*
  PA_TIME_COST = 32,           // none
  PA_STRING_LIT = 33,          // string_lit.text
  PA_BRANCH_QUALIFIED = 34,    // named.name (the branch), named.operand
};

// Quantifiers of PA_QUANT.
enum ParsedQuantifier : int32_t {
  PQ_FORALL = 0,
  PQ_EXISTS = 1,
};

// Intrinsic ids the grammar uses for suffixed floating literals.
enum : int32_t {
  PA_INTRINSIC_FP32 = 29,
  PA_INTRINSIC_FP128 = 31,
};

struct ParsedAssertion {
  SourceLocation *loc;  // may be null
  CType *ctype;         // one reference, filled by annotation typing
  int32_t kind;
  union {
    struct { uint64_t value; } int_lit;
    struct { FloatValue value; } float_lit;
    struct { RealLit *value; } real_lit;
    struct { char *name; ProgVar *prog_var; int32_t var_mode; int32_t intrinsic_id; } var;
    struct { TypeParamList *type_args; LogicVar *logic_var; } logic_var;
    struct { int32_t op; ParsedAssertion *left; ParsedAssertion *right; } binary;
    struct { int32_t op; ParsedAssertion *operand; } unary;
    struct { ParsedTypeName *type_name; ParsedAssertion *operand; } typed_operand;
    struct { ParsedAssertion *function; ParsedAssertion *argument; } apply;
    struct { Atype *written_type; ParsedAssertion *operand; } typed;
    struct { ParsedAssertion *operand; TypeParamList *type_args; } type_apply;
    struct { ParsedAssertion *operand; ParsedAssertion *index; } index;
    struct {
      ParsedAssertion *operand;
      char *field_name;
      ParsedTypeName *type_name;  // optional: the record type
      RecordInfo *record;
      void *projections;
      FieldInfo *field;
    } member;
    struct {
      int32_t bracketed;
      int32_t quantifier;
      char *name;
      ParsedTypeBinder *type_binders;
      Atype *binder_type;
      LogicVar *bound_var;
      ParsedAssertion *body;
    } quant;
    struct { char *name; EnumeratorInfo *enumerator; } enumerator;
    struct { ParsedTypeName *type_name; CType *named_ctype; } sizeof_type;
    struct { char *name; ParsedAssertion *operand; } named;
    struct {
      ParsedTypeName *type_name;  // optional
      CType *named_ctype;
      ParsedAssertion *pointer;
      ParsedAssertion *value;
    } store;
    struct {
      ParsedTypeName *type_name;  // optional
      CType *named_ctype;
      ParsedAssertion *pointer;
    } has_permission;
    struct {
      ParsedAssertion *pointer;
      ParsedTypeName *type_name;  // optional
      char *field_name;
      RecordInfo *record;
      FieldInfo *field;
    } field_address;
    struct {
      ParsedAssertion *pointer;
      ParsedAssertion *index;
      ParsedTypeName *type_name;
      CType *named_ctype;
    } pointer_offset;
    struct {
      ParsedAssertion *pointer;
      ParsedTypeName *type_name;  // optional: the element type
      CType *named_ctype;
      ParsedAssertion *length;
      ParsedAssertion *contents;
    } arr;
    struct {
      ParsedAssertion *operand;
      ParsedTypeName *type_name;
      ParsedFuncSpec *spec;
      void *resolved_spec;
    } satisfies;
    struct { char *text; } string_lit;
  };
};

// Constructors take over their arguments. Nodes built from an operand start
// at that operand's location, the others at the current location.
ParsedAssertion *ParsedAssertionIntLiteral(uint64_t value);
ParsedAssertion *ParsedAssertionFloatLiteral(FloatValue value);
ParsedAssertion *ParsedAssertionRealLiteral(RealLit *value);
ParsedAssertion *ParsedAssertionVar(char *name);
ParsedAssertion *ParsedAssertionIntrinsicVar(int32_t intrinsic_id, char *name);
ParsedAssertion *ParsedAssertionLogicVar(LogicVar *logic_var);
ParsedAssertion *ParsedAssertionBinary(int32_t op, ParsedAssertion *left, ParsedAssertion *right);
ParsedAssertion *ParsedAssertionConnective(int32_t op, ParsedAssertion *left,
                                           ParsedAssertion *right);
ParsedAssertion *ParsedAssertionUnary(int32_t op, ParsedAssertion *operand);
ParsedAssertion *ParsedAssertionCast(ParsedTypeName *type_name, ParsedAssertion *operand);
ParsedAssertion *ParsedAssertionApply(ParsedAssertion *function, ParsedAssertion *argument);
// Takes one reference of its own on written_type.
ParsedAssertion *ParsedAssertionTyped(Atype *written_type, ParsedAssertion *operand);
ParsedAssertion *ParsedAssertionTypeApply(ParsedAssertion *operand, TypeParamList *type_args);
ParsedAssertion *ParsedAssertionDeref(ParsedTypeName *type_name, ParsedAssertion *operand);
ParsedAssertion *ParsedAssertionAddressOf(ParsedAssertion *operand);
ParsedAssertion *ParsedAssertionIndex(ParsedAssertion *operand, ParsedAssertion *index);
ParsedAssertion *ParsedAssertionDot(ParsedAssertion *operand, char *field_name,
                                    ParsedTypeName *type_name);
ParsedAssertion *ParsedAssertionArrow(ParsedAssertion *operand, char *field_name,
                                      ParsedTypeName *type_name);
// Takes over the caller's reference on binder_type (may be null).
ParsedAssertion *ParsedAssertionQuantifier(int32_t quantifier, int32_t bracketed, char *name,
                                           ParsedTypeBinder *type_binders, Atype *binder_type,
                                           ParsedAssertion *body);
ParsedAssertion *ParsedAssertionEnumerator(char *name);
ParsedAssertion *ParsedAssertionEmp();
ParsedAssertion *ParsedAssertionReturn();
ParsedAssertion *ParsedAssertionSizeof(ParsedTypeName *type_name);
ParsedAssertion *ParsedAssertionAtName(char *name, ParsedAssertion *operand);
ParsedAssertion *ParsedAssertionShadow(ParsedAssertion *operand);
ParsedAssertion *ParsedAssertionTrue();
ParsedAssertion *ParsedAssertionFalse();
ParsedAssertion *ParsedAssertionStore(ParsedTypeName *type_name, ParsedAssertion *pointer,
                                      ParsedAssertion *value);
ParsedAssertion *ParsedAssertionHasPermission(ParsedTypeName *type_name,
                                              ParsedAssertion *pointer);
ParsedAssertion *ParsedAssertionFieldAddress(ParsedAssertion *pointer, ParsedTypeName *type_name,
                                             char *field_name);
ParsedAssertion *ParsedAssertionPointerOffset(ParsedAssertion *pointer, ParsedAssertion *index,
                                              ParsedTypeName *type_name);
ParsedAssertion *ParsedAssertionArr(ParsedAssertion *pointer, ParsedTypeName *type_name,
                                    ParsedAssertion *length, ParsedAssertion *contents);
ParsedAssertion *ParsedAssertionSatisfies(ParsedAssertion *operand, ParsedTypeName *type_name,
                                          ParsedFuncSpec *spec);
ParsedAssertion *ParsedAssertionTimeCost();
ParsedAssertion *ParsedAssertionStringLiteral(char *text);
ParsedAssertion *ParsedAssertionBranchQualified(char *branch, ParsedAssertion *operand);

// One PA_QUANT node per name of a PtrCell name list (names taken over, cells
// released), outermost first; every node gets its own copy of the binders
// and its own reference on binder_type (the outermost takes over the caller's).
// An empty list releases the binders and the type and returns body.
ParsedAssertion *ParsedAssertionQuantifierChain(int32_t quantifier, int32_t bracketed,
                                                PtrCell *names, ParsedTypeBinder *type_binders,
                                                Atype *binder_type, ParsedAssertion *body);

ParsedAssertion *ParsedAssertionCopy(const ParsedAssertion *node);  // null gives null
void ParsedAssertionFree(ParsedAssertion *node);                    // null is ignored

// Both replace the node's location; a null node is ignored, an absent location
// leaves the node without one.
void ParsedAssertionSetLocationFrom(ParsedAssertion *node, const SourceLocation *loc);
void ParsedAssertionSetLocation(ParsedAssertion *node, const char *file, int32_t line,
                                int32_t column);

// One more reference on a logic type shared by a parse tree; null stays null.
Atype *ParserLogicTypeRetain(Atype *type);
