// Checks of whole C expressions: the pass driver, full expressions,
// controlling, switch, case-label and return checks, the translation into
// InternalExpr, and the unsequenced-access checker.
//
// The only updates inside expressions are ++ and --; a call is a read that
// no root can be named for (for the verifier, see UnsequencedCallEffects). Two marks on each ProgVar (work[0]
// address-taken, work[1] assumed-unaliased) outlive the expression that set
// them: once a check relied on a local's address never being taken, taking
// it later in the translation unit is an error.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"

struct SymbolEnv;
struct InternalExpr;

// Conversion, resolution, call-annotation binding types, adjustment,
// completeness, type categories, array bounds, address operands, typing,
// top-level decay, prepared call annotations and pointer-arithmetic
// completeness, in this order.
void CheckExprPasses(ParsedExpr **slot, SymbolEnv *env);
// CheckExprPasses, then the unsequenced-access check.
void CheckFullExpr(ParsedExpr **slot, SymbolEnv *env);
// Only when the expression contains ++ or --: the passes, the access check
// and the constant-mode walk.
void CheckConstExprIfUpdates(ParsedExpr **slot, SymbolEnv *env);

// Statement checks; each returns the checked expression as a new InternalExpr.
InternalExpr *CheckControllingExpr(ParsedExpr **slot, SymbolEnv *env);
InternalExpr *CheckSwitchExpr(ParsedExpr **slot, SymbolEnv *env);
InternalExpr *CheckCaseLabel(ParsedExpr **slot, SymbolEnv *env);
InternalExpr *CheckReturnExpr(ParsedExpr **slot, SymbolEnv *env);

InternalExpr *ParsedExprToInternalExpr(ParsedExpr *e);
// The type-name passes; returns the declared identifier (see
// ParsedTypeNameConvert for who owns it).
const char *CheckDeclaratorType(ParsedTypeName *type_name, SymbolEnv *env);

// ---- Unsequenced accesses -----------------------------------------------------------

enum AccessConflictMessage : int32_t {
  ACCESS_CONFLICT_UPDATE = 1,        // within one expression or command
  ACCESS_CONFLICT_INITIALIZER = 2,   // between the elements of a brace list
};

// With an increment or decrement anywhere, && and || are also rewritten
// into conditionals.
void CheckUnsequencedAccesses(ParsedExpr *e);
void CheckCommandAccesses(ParsedCommand *command);
void CheckInitializerListAccesses(ParsedInitializer *init);
// The constant-mode walk: every ++ or -- that would be evaluated is fatal.
void CheckConstantUpdates(ParsedExpr *e);
// The aliasing decision for two access nodes; reports a conflict or returns.
void ReportConflictingAccesses(ParsedExpr *p, ParsedExpr *q, int32_t message);

// Set by the verifier (0 elsewhere). A call whose callee has a specification
// with a memory cell (or whose specifications are unknown) then counts as an
// update of shared memory: where C leaves the order open (the operands of one
// operator, the arguments of a call, the elements of an initializer list,
// a target's address and the assigned value) such a call beside another
// access to shared memory or another such call is fatal, since the orders
// could give different results. The read of a compound assignment's target
// is not among them: C orders it after every call of the right operand.
extern int32_t UnsequencedCallEffects;
