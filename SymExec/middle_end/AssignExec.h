// Command statements: assignments (plain, compound, record-typed),
// increments and decrements as statements and as operands, expression
// statements, and the write of a value into the symbolic heap.
//
// A write replaces the value of a data_at cell at the address only when the
// cell's storage type is the storage type being written; any other write
// must obtain an undefined cell of that type through an internal
// specification, so a store through a punned pointer can never silently
// change the value of a cell of another type.
//
// Every step consumes the states it is given; the outcome owns its states
// and witnesses.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct CSimpleCommand;
struct Cexpr;
struct CexprExecStateSet;
struct ExecOutcome;
struct ExprVal;
struct Nimbratype;
struct SourceLocation;
struct SymbolEnv;
struct WitnessSet;

// What CompoundAssignCore leaves on each state's stack.
enum AssignWriteMode : int32_t {
  ASSIGN_MODE_STATEMENT = 0,  // nothing; temporary records released
  ASSIGN_MODE_NEW_VALUE = 1,  // the value written
  ASSIGN_MODE_OLD_VALUE = 2,  // the value before the write
};

// Consumes branches; reads command. Fills out with the states in order and
// the merged witnesses.
void AssignExec(ExecOutcome *out, const CSimpleCommand *command, AssertionList *branches,
                SymbolEnv *env);
// Consumes set; reads command. The states after the write.
CexprExecStateSet *CompoundAssignCore(const CSimpleCommand *command, CexprExecStateSet *set,
                                      int32_t mode, SymbolEnv *env);
// Consumes branches; reads command (a C_IncDec).
void IncDecExec(ExecOutcome *out, const CSimpleCommand *command, AssertionList *branches,
                SymbolEnv *env);
// A new C_Assign of operator += (increment) or -= over a copy of operand
// with the int constant 1 (cast to one_type when given); the three types are
// copied (null stays null).
CSimpleCommand *IncDecCommandNew(int32_t increment, const Cexpr *operand,
                                 const Nimbratype *op_type, const Nimbratype *one_type,
                                 const Nimbratype *result_type);
// Consumes branches; reads expr. The evaluation's states in order, their
// temporary records released.
void ExprCmdExec(ExecOutcome *out, const Cexpr *expr, AssertionList *branches, SymbolEnv *env);
// Consumes assertion, addr and value; reads type and loc (null: the current
// location). Fills out with exactly one state.
void StoreToAddress(ExecOutcome *out, Assertion *assertion, ExprVal *addr, const Nimbratype *type,
                    ExprVal *value, SymbolEnv *env, const SourceLocation *loc);

// Consumes set: the states' assertions in order, each with its evaluation's
// fresh binders added as existentials; the set's witnesses are merged into
// *witnesses.
AssertionList *ExecStatesToAssertions(CexprExecStateSet *set, WitnessSet **witnesses);
