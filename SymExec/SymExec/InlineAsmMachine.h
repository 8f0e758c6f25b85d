// The symbolic machine of the inline-asm model: runs one parsed template
// (AsmProgram) for one invocation (AsmInvocation, InlineAsmEvidence.h) from
// its entry to its exits.
//
// Machine states are expression-execution states: the assertion describes
// the C memory and, as data_at / undef_data_at cells at the register
// locations, the machine registers; the value stack carries, from the top,
// the flags CF OF ZF SF PF AF (a null entry is undefined) and the two
// comparison operands of the last cmpl or testl (left, right; null when
// none). Whatever an instruction pushes sits above these eight entries.
//
// Memory is read and written on the assertion without its asm parts (the
// register cells and the asm LOCAL bindings), which are put back afterwards,
// so a C memory operation never sees a register as memory.
//
// Annotations inside the template are cutpoints, run by the statement
// executor on the state seen through the operand names; they are the only way
// a cyclic template is accepted. A cutpoint cache lives for one run: every
// invocation lowers its annotations again and frees them at its end.
#pragma once

#include <cstdint>

#include "assertions/binder.h"

struct AsmInstr;
struct AsmInstrOperand;
struct AsmInvocation;
struct AsmInvocationEvidence;
struct AsmProgram;
struct Assertion;
struct CexprExecState;
struct CexprExecStateSet;
struct ExecOutcome;
struct ExprVal;
struct LocalList;
struct PropList;
struct Sep;
struct SepList;
struct SourceLocation;
struct SymbolEnv;
struct WitnessSet;

constexpr int32_t kAsmMachineStackEntries = 8;

// What AsmPartsDetach takes out of an assertion.
struct AsmDetachedParts {
  SepList *cells;       // owned: the register cells, in order
  LocalList *operands;  // owned: the asm LOCAL bindings
  BinderGroup exists;   // copies of the existential binders
  PropList *props;      // copies of the propositions
};

// Fills result with the exit assertions (in order) and the witnesses. The
// evidence record receives the cutpoints; program and invocation are read.
void InlineAsmMachineRun(ExecOutcome *result, AsmProgram *program, AsmInvocation *invocation,
                         SymbolEnv *env, const SourceLocation *location,
                         AsmInvocationEvidence *evidence);

// ---- Steps (each consumes its set and returns the replacing one) --------------

// One instruction that is no jump, label or annotation.
CexprExecStateSet *AsmInstrExec(CexprExecStateSet *set, const AsmInstr *instr,
                                AsmInvocation *invocation, SymbolEnv *env,
                                const SourceLocation *location);
// Sorts the states of set: the taken ones into *taken, the others into
// *fallthrough (both new sets; the witnesses go into *taken's). Consumes set.
void AsmJccSplit(CexprExecStateSet *set, const AsmInstr *instr, AsmInvocation *invocation,
                 CexprExecStateSet **taken, CexprExecStateSet **fallthrough, SymbolEnv *env);
// Pushes the operand's value on every state.
CexprExecStateSet *AsmOperandRead(CexprExecStateSet *set, const AsmInstrOperand *operand,
                                  AsmInvocation *invocation, SymbolEnv *env);
// The address a memory operand denotes in state (new).
ExprVal *AsmOperandAddress(CexprExecState *state, const AsmInstrOperand *operand,
                           AsmInvocation *invocation, SymbolEnv *env);
// Pops a value from every state and writes it to the operand.
CexprExecStateSet *AsmOperandWrite(CexprExecStateSet *set, const AsmInstrOperand *operand,
                                   AsmInvocation *invocation, SymbolEnv *env,
                                   const SourceLocation *location);
// The one register cell of GNU operand `number` in assertion (borrowed), or a
// fatal error.
Sep *AsmRegisterCell(Assertion *assertion, AsmInvocation *invocation, uint32_t number);
// The comparison view of a value read from operand (new).
ExprVal *AsmCompareView(const ExprVal *value, const AsmInstrOperand *operand,
                        AsmInvocation *invocation, const PropList *facts, SymbolEnv *env);
// Replaces the eight machine entries at the stack's bottom: comparison
// operands empty, fresh "asm_flag" variables for the flags of mask.
void AsmHavocFlags(CexprExecState *state, uint32_t mask, SymbolEnv *env);
// Takes over state: null (and a false-target witness in witnesses) when its
// assertion without asm parts is contradictory, else the state.
CexprExecState *AsmDropIfInfeasible(CexprExecState *state, AsmInvocation *invocation,
                                    WitnessSet *witnesses, SymbolEnv *env);
// Takes the asm parts out of assertion (in place).
void AsmPartsDetach(Assertion *assertion, AsmInvocation *invocation, AsmDetachedParts *parts);
// Puts them back and frees the record's contents.
void AsmPartsReattach(Assertion *assertion, AsmDetachedParts *parts, SymbolEnv *env);
// The trace of one instruction phase over the states of list.
void AsmMachineTrace(const AsmInstr *instr, const char *phase, const CexprExecState *list,
                     SymbolEnv *env);
