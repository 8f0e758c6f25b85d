// Moving states along the control flow of a body, and evaluating conditions
// on whole states.
//
// A join point (the state after a loop, a label, a block, the function end)
// starts as the empty state and grows by one ControlFlowExec per arriving
// transfer. A transfer leaves frames of the execution-state scope stack: the
// storage those frames introduced is released in every arriving branch
// before the branches join. Returns (WITH_VAL states) meet the function end,
// which refuses a non-void body that can also fall off its end.
//
// ExprStmtExec, CondSplit and ValueSplit evaluate an expression on every
// branch of a state and split the evaluation states by their top values.
#pragma once

#include <cstdint>

struct CexprExecState;
struct CexprExecStateSet;
struct Cexpr;
struct ExecStateScope;
struct SymState;
struct SymbolEnv;
struct WitnessSet;

// Consumes source (null: nothing happens); changes *target in place (null
// is the empty state); reads frames (innermost first, may be null): merges
// the source's branches or return groups into the target after releasing
// the frames' storage in them.
void ControlFlowExec(SymState *source, SymState **target, const ExecStateScope *frames,
                     SymbolEnv *env);
// Consumes source: ControlFlowExec leaving the first n frames of the
// environment's scope stack (all of them for n < 0).
void ControlFlowExecWithScopes(SymState *source, SymState **target, int32_t n, SymbolEnv *env);

// Changes *state in place (it must be NORMAL): evaluates expr on every
// branch, checks the evaluation's witnesses and merges them in front of
// *witnesses, releases the temporary records, and leaves *state a NORMAL
// state without branches: the evaluated assertions live on in the returned
// set only. The evaluation set (values on the stacks, witnesses null: they
// went to *witnesses) is the caller's.
CexprExecStateSet *ExprStmtExec(SymState **state, const Cexpr *expr, SymbolEnv *env,
                                WitnessSet **witnesses);

// Reads states and values; consumes origin (the state they came from, freed):
// every pair of an evaluation state and a comparison state whose top values
// are equal goes to *equal, a pair that may differ to *other; a pair that is
// undecided goes to both, each branch with its new proposition. Branches
// refuted by their new proposition are dropped with a safety witness in
// *witnesses.
void ValueSplit(const CexprExecState *states, const CexprExecState *values, SymState *origin,
                SymState **equal, SymState **other, SymbolEnv *env, WitnessSet **witnesses);
// The same, but the last branch made of each state takes its assertion (no
// copy), leaving it null: for a caller done with the states.
void ValueSplitTaking(CexprExecState *states, const CexprExecState *values, SymState *origin,
                      SymState **equal, SymState **other, SymbolEnv *env,
                      WitnessSet **witnesses);
// ValueSplit against the integer 0: zero values are false, the rest true.
// The states' assertions are taken (each becomes a branch); the caller frees
// the states.
void CondSplit(CexprExecState *states, SymState *origin, SymState **when_true,
               SymState **when_false, SymbolEnv *env, WitnessSet **witnesses);

// Reads state: marks the array element types its predicates use, loads the
// triggered array strategies and exports record strategies when configured.
void ControlFlowStrategyRefresh(const SymState *state, SymbolEnv *env);

// Installs ControlFlowExec as the statement tree's goto transfer.
void ControlFlowInstallHook();
