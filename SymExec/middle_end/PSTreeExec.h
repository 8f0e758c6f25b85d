// Running one function body: the walk of a finished statement tree from the
// function's entry state to its checked end.
//
// The walk keeps the execution-state scope stack in step with the contexts
// the tree builder counted in exit depths: the root frame for the function,
// and one frame (with a semantic scope) per block, loop pass, then or else
// chain, switch, and case or default body. Every exit from a frame, by
// falling off its end or by a jump, is a transfer that releases the storage
// of the frames it leaves.
#pragma once

struct ASTBuilder;
struct FuncSpec;
struct SymState;
struct SymbolEnv;
struct WitnessSet;

// Consumes entry; reads the builder's tree (its state slots are emptied
// again afterwards) and the specification instances (linked through next);
// *witnesses receives every checked witness of the body, the return checks
// included. Enters the function's root frame and leaves it at the end.
void PSTreeExecFunction(SymState *entry, ASTBuilder *builder, FuncSpec *instances, SymbolEnv *env,
                        WitnessSet **witnesses);
