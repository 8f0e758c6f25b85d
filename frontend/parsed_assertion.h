// Parse trees of annotation terms, propositions and separation-logic assertions.
//
// One record shape for all 35 kinds: a head (location, C type, kind) and
// the named fields that each kind uses. A node owns its location, strings, type names, type-binder
// and type-parameter lists, RealLit, ParsedFuncSpec and sub-terms. `ctype`,
// `named_ctype`, `written_type` and a quantifier's `binder_type` are counted
// references: every node of a quantifier chain holds its own, so a chain or a
// copy can be released in any order. Resolution slots
// (prog_var, logic_var, record, projections, field, bound_var, enumerator,
// resolved_spec) are borrowed and shared by copies.
#pragma once

#include <cstdint>

#include "compiler/real_lit.h"
#include "frontend/parse_tree.h"

struct LogicVar;
struct RecordInfo;
struct TypeParamList;

enum ParsedAssertionKind : int32_t {
  PA_INT_LIT = 0,            // int_value
  PA_FLOAT_LIT = 1,          // float_value
  PA_REAL_LIT = 2,           // real_value
  PA_VAR = 3,                // name, prog_var, var_mode, intrinsic_id
  PA_LOGIC_VAR = 4,          // type_args, logic_var
  PA_BINOP = 5,              // op (ParsedBinOp), left, right
  PA_CONNECTIVE = 6,         // op (0 =>, 1 <=>), left, right
  PA_UNOP = 7,               // op (ParsedUnOp), operand
  PA_CAST = 8,               // type_name, operand
  PA_APPLY = 9,              // function, argument
  PA_TYPED = 10,             // written_type, operand
  PA_TYPE_APPLY = 11,        // operand, type_args
  PA_DEREF = 12,             // type_name (optional), operand
  PA_ADDRESS_OF = 13,        // operand
  PA_INDEX = 14,             // operand, index
  PA_DOT = 15,               // operand, field_name, type_name, record, projections, field
  PA_ARROW = 16,             // operand, field_name, type_name, record, field
  PA_QUANT = 17,             // bracketed, quantifier, name, type_binders, binder_type,
                             //   bound_var, body
  PA_ENUMERATOR = 18,        // name, enumerator
  PA_EMP = 19,               // none
  PA_RETURN = 20,            // none
  PA_SIZEOF = 21,            // type_name, named_ctype
  PA_AT_NAME = 22,           // name, operand
  PA_SHADOW = 23,            // operand
  PA_TRUE = 24,              // none
  PA_FALSE = 25,             // none
  PA_STORE = 26,             // type_name, named_ctype, pointer, value
  PA_HAS_PERMISSION = 27,    // type_name, named_ctype, pointer
  PA_FIELD_ADDRESS = 28,     // pointer, type_name, field_name, record, field
  PA_POINTER_OFFSET = 29,    // pointer, index, type_name, named_ctype
  PA_ARR = 30,               // pointer, type_name, named_ctype, length, contents
  PA_SATISFIES = 31,         // operand, type_name, spec, resolved_spec
  PA_TIME_COST = 32,         // none
  PA_STRING_LIT = 33,        // text
  PA_BRANCH_QUALIFIED = 34,  // branch, operand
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

// Fields by kind (see ParsedAssertionKind); a field a kind does not use
// stays empty.
struct ParsedAssertion {
  SourceLocation *loc;  // may be null
  CType *ctype;         // one reference, filled by annotation typing
  int32_t kind;
  int32_t depth;        // nesting as written, 1 for a leaf (see kParseMaxDepth)

  uint64_t int_value;       // PA_INT_LIT
  FloatValue float_value;   // PA_FLOAT_LIT
  RealLit *real_value;      // PA_REAL_LIT
  char *name;               // PA_VAR, PA_QUANT, PA_ENUMERATOR (may be null), PA_AT_NAME
  ProgVar *prog_var;        // PA_VAR: resolution slot
  int32_t var_mode;         // PA_VAR: written by the assertion type checker
  int32_t intrinsic_id;     // PA_VAR: 0, or the fixed id of a built-in logic variable
  TypeParamList *type_args; // PA_LOGIC_VAR, PA_TYPE_APPLY
  LogicVar *logic_var;      // PA_LOGIC_VAR
  int32_t op;               // PA_BINOP (ParsedBinOp), PA_CONNECTIVE (0 =>, 1 <=>), PA_UNOP
  ParsedAssertion *left;    // PA_BINOP, PA_CONNECTIVE
  ParsedAssertion *right;
  ParsedAssertion *operand;  // PA_UNOP, PA_CAST, PA_TYPED, PA_TYPE_APPLY, PA_DEREF,
                             // PA_ADDRESS_OF, PA_INDEX, PA_DOT, PA_ARROW, PA_AT_NAME,
                             // PA_SHADOW, PA_SATISFIES, PA_BRANCH_QUALIFIED
  ParsedTypeName *type_name;  // PA_CAST, PA_SIZEOF, PA_POINTER_OFFSET, PA_SATISFIES; optional
                              // in PA_DEREF, PA_DOT, PA_ARROW, PA_STORE, PA_HAS_PERMISSION,
                              // PA_FIELD_ADDRESS, PA_ARR
  ParsedAssertion *function;  // PA_APPLY: one argument per node
  ParsedAssertion *argument;
  Atype *written_type;        // PA_TYPED
  ParsedAssertion *index;     // PA_INDEX, PA_POINTER_OFFSET
  char *field_name;           // PA_DOT, PA_ARROW, PA_FIELD_ADDRESS
  RecordInfo *record;         // PA_DOT, PA_ARROW, PA_FIELD_ADDRESS: resolution slot
  void *projections;          // PA_DOT: resolution slot
  FieldInfo *field;           // PA_DOT, PA_ARROW, PA_FIELD_ADDRESS: resolution slot
  int32_t bracketed;          // PA_QUANT: 1 for the bracketed binder form
  int32_t quantifier;         // PA_QUANT: ParsedQuantifier
  ParsedTypeBinder *type_binders;  // PA_QUANT
  Atype *binder_type;         // PA_QUANT, optional
  LogicVar *bound_var;        // PA_QUANT: resolution slot
  ParsedAssertion *body;      // PA_QUANT
  EnumeratorInfo *enumerator;  // PA_ENUMERATOR: resolution slot
  CType *named_ctype;         // PA_SIZEOF, PA_STORE, PA_HAS_PERMISSION, PA_POINTER_OFFSET, PA_ARR
  ParsedAssertion *pointer;   // PA_STORE, PA_HAS_PERMISSION, PA_FIELD_ADDRESS,
                              // PA_POINTER_OFFSET, PA_ARR
  ParsedAssertion *value;     // PA_STORE
  ParsedAssertion *length;    // PA_ARR
  ParsedAssertion *contents;  // PA_ARR
  ParsedFuncSpec *spec;       // PA_SATISFIES
  void *resolved_spec;        // PA_SATISFIES: elaboration slot
  char *text;                 // PA_STRING_LIT
  char *branch;               // PA_BRANCH_QUALIFIED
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
