// Type checking of resolved C expressions.
//
// TypeCheckExpr gives every node its CType and makes every implicit
// conversion of C explicit: integer promotions, usual arithmetic, assignment
// and argument conversions and null pointer constants become implicit cast
// nodes (a PE_CAST whose type name has neither specifier nor declarator), and
// arrays and function designators used as values become address-of forms.
// Later stages never convert implicitly.
//
// Type slots hold one reference each. A CType returned by the helpers below
// is borrowed from the tree, or new with count 0 when the helper says so.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"
#include "semantics/ctype.h"

struct RecordInfo;
struct FieldInfo;

// ---- Type predicates (aliases resolved; null satisfies none) -------------------

bool CTypeIsArithmetic(CType *type);
bool CTypeIsInteger(CType *type);
bool CTypeIsBasicInteger(CType *type);
bool CTypeIsScalar(CType *type);
bool CTypeIsCompleteObject(CType *type);
bool CTypePointsToIncomplete(CType *type);
bool CTypeIsIncomplete(CType *type);
bool CTypeIsAssignable(CType *type);
// The pointee of a pointer, the element of an array, a function itself.
CType *CTypeReferencedType(CType *type);
bool ParsedExprIsNullPointerConstant(const ParsedExpr *e);
int32_t ParsedExprIsLvalueKind(const ParsedExpr *e);

// ---- Integer kinds ---------------------------------------------------------------

// The kinds themselves (signedness, rank, size): semantics/ctype.h.
int32_t ArithCommonKind(int32_t a, int32_t b);
// A new basic CType (count 0) of the common kind of two arithmetic types.
CType *ArithCommonType(CType *a, CType *b);

// ---- Literal types (new, count 0) ------------------------------------------------

CType *IntLiteralType(const ParsedExpr *e);
CType *FloatLiteralType(const ParsedExpr *e);

// ---- Conversions on expression slots ------------------------------------------------

ParsedExpr *ExprImplicitCast(CType *target, ParsedExpr *e);
CType *ExprDecayArray(ParsedExpr **slot);
CType *ExprDecayFunction(ParsedExpr **slot);
CType *ExprDecay(ParsedExpr **slot);
void ExprPromote(ParsedExpr **slot);
CType *ExprUsualArithConv(ParsedExpr **left, ParsedExpr **right);
CType *BinOpResultType(int32_t op, ParsedExpr **left, ParsedExpr **right);
CType *CondCommonType(ParsedExpr **then_slot, ParsedExpr **else_slot);
int32_t ConvertForAssignment(CType *target, ParsedExpr **slot);
void CheckIncDec(ParsedExpr *operand, CType **step_type, CType **one_type,
                 CType **operand_type);

// ---- Typing ------------------------------------------------------------------------

void TypeCheckExpr(ParsedExpr *e);
// Before typing: every & has an lvalue operand.
void CheckAddressOperands(ParsedExpr *e);
// After typing: no arithmetic on, or dereference of, pointers to incomplete types.
void CheckPointerArithCompleteness(ParsedExpr *e);

// ---- Commands ---------------------------------------------------------------------

void TypeCheckCommand(ParsedCommand *command);
void CheckCommandAssignable(ParsedCommand *command);
void CheckCommandPointerArith(ParsedCommand *command);

FieldInfo *RecordFindField(RecordInfo *record, const char *name);
// Checks and converts the items against the record's fields (mode 0 a whole
// brace list, mode 1 a nested record filled without braces); returns the
// items left over.
ParsedInitItem *CompoundLiteralInitCheck(ParsedInitItem **items, CType *record_type,
                                         int32_t mode);
