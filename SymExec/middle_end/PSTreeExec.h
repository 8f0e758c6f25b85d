// Running a function body: the entry state a function starts from and the
// function verification context that statement annotations read while the
// body runs.
//
// The entry state is the Require branches of every specification instance of
// the function, in addressable form (parameters held in cells), concatenated
// in instance order; each branch carries its specification's name, its
// branch name, the parameter bindings and, as context binders, the With and
// parameter variables of its instance. A function without instances is not
// run. The same states are recorded as "pre" in the function's
// named-assertion table, so that `x@pre` in a statement annotation is the
// entry value.
//
// The context lives on the function's level of the environment (the level
// whose current function is the function): the named-assertion table
// (created when the run starts, freed when it ends) and, per instance, the
// specification's name with its With and parameter binder groups. The groups
// are borrowed from the function's instances, which outlive the run.
//
// The walk keeps the execution-state scope stack in step with the contexts
// the tree builder counted in exit depths: the root frame for the function,
// and one frame (with a semantic scope) per block, loop pass, then or else
// chain, switch, and case or default body. Every exit from a frame, by
// falling off its end or by a jump, is a transfer that releases the storage
// of the frames it leaves.
#pragma once

struct ASTBuilder;
struct AssertionList;
struct EphemeralEnv;
struct FuncSpec;
struct SymState;
struct SymbolEnv;
struct WitnessSet;
struct func_info;

// Reads func. The entry state as a new list, null when the function has no
// specification instance.
AssertionList *FuncEntryState(const func_info *func, SymbolEnv *env);
// Reads func. One specification per instance, linked in instance order: the
// instance's name and binders with its postcondition opened over the same
// variables as the entry state, as the return checks read them. Null without
// instances.
FuncSpec *FuncRunSpecs(const func_info *func);

// One run of a function.
struct FuncRun {
  func_info *func;       // borrowed
  EphemeralEnv *level;   // the function's level, which holds the context
  AssertionList *entry;  // owned: the entry state, as recorded under "pre"
  FuncSpec *specs;       // owned chain (FuncRunSpecs)
};

// Enters the function verification context on the environment's current
// level, which must be the function's (fatal internal otherwise, and when a
// context is already there), builds the entry state and records it as "pre".
// Null, with nothing entered, when the function has no instance.
FuncRun *FuncRunEnter(func_info *func, SymbolEnv *env);
// Reads end: its return groups (or its branches, returns without value) are
// checked against the postconditions of the run's instances; the return
// witnesses, checked, go to the end of set's return list. Null end: nothing.
void FuncRunReturnCheck(const FuncRun *run, SymState *end, WitnessSet *set, SymbolEnv *env);
// Leaves the context (the table and the per-instance entries are freed) and
// frees the run. Null is ignored.
void FuncRunLeave(FuncRun *run, SymbolEnv *env);

// Consumes entry; reads the builder's tree (its state slots and runtime
// records are emptied again afterwards) and the specification instances
// (linked through next, as FuncRunSpecs makes them); *witnesses receives
// every checked witness of the body, the return checks included. Enters the
// function's root frame and leaves it at the end.
void PSTreeExecFunction(SymState *entry, ASTBuilder *builder, FuncSpec *instances, SymbolEnv *env,
                        WitnessSet **witnesses);
