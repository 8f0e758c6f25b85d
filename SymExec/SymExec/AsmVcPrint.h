// The proof condition of one inline-asm invocation, written into a Coq or a
// Lean goal file: the invocation's start state entails the weakest
// precondition of the asm code towards the C successors recorded at its
// exits, spelled out instruction by instruction with separation-logic
// updates (a memory read is "EX v, cell v ** (cell v -* (...))", a write
// gives the cell up and takes it back with the new value, a register output
// is copied into its C object the same way before the successors).
//
// With cutpoints (Assert, Inv or Branch join inside the template) the code is
// cut into segments: one from the entry and one from every machine state the
// machine recorded at a cutpoint, each ending at the next cutpoint (whose
// recorded assertions are its goal) or at the exits; the condition is then
// the conjunction of the segment definitions.
//
// The writer is neutral between the back ends: keywords come from the
// backend's Lean flag, terms, assertions and binder lines from its printers.
// Anything the replay cannot follow (a register without a value, an
// undefined flag at a jump, a path that outruns its budget) writes
// "“ False ”", so such a condition can never be proved.
//
// Fresh logic variables (the values of memory reads, renamed existentials of
// cutpoint goals) are made in the environment while writing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "SymExec/SymExec/InlineAsmAlu.h"

struct AsmInstr;
struct AsmInstrOperand;
struct AsmInvocationEvidence;
struct AsmVcBackend;
struct Assertion;
struct AssertionList;
struct CexprExecState;
struct EntailmentContext;
struct ExprVal;
struct PrintNameMap;
struct SymbolEnv;

// The replay state: one register value per operand group (null: the
// register holds no value) and the six flags.
struct AsmVcState {
  ExprVal **registers;  // count elements, each owned or null
  uint32_t count;
  AsmFlags flags;
};

AsmVcState *AsmVcStateNew(uint32_t count);  // no values, flags undefined
AsmVcState *AsmVcStateCopy(const AsmVcState *state);
void AsmVcStateFree(AsmVcState *state);  // null is fine

// What one segment definition writes with.
struct AsmVcSegment {
  AsmInvocationEvidence *evidence;  // read
  SymbolEnv *env;
  FILE *file;                    // never null
  const AsmVcBackend *backend;
  PrintNameMap *map;             // the segment's names (borrowed)
  const AssertionList *targets;  // the prepared C successors (borrowed)
  uint32_t fresh;                // memory reads so far: asm_old_<n>
};

// Writes the definition(s) of the invocation under name. 1 when written; 0,
// writing nothing, when file is null or the machine entry state holds
// temporary records (the caller then writes its pending note). Reads
// evidence.
int32_t AsmVcPrint(AsmInvocationEvidence *evidence, SymbolEnv *env, FILE *file, const char *name,
                   const AsmVcBackend *backend);
// One definition named name: from the entry (start null) or from a machine
// state recorded at a cutpoint, replaying from the first instruction whose
// index is at least first. Reads evidence and start.
void AsmVcSegmentPrint(AsmInvocationEvidence *evidence, SymbolEnv *env, FILE *file,
                       const char *name, const AsmVcBackend *backend, const CexprExecState *start,
                       uint32_t first);

// ---- Parts of the writing ------------------------------------------------------

// Writes the weakest precondition of the code from instr (null: the end)
// on state, which it changes, within budget steps; closes every parenthesis
// it opens.
void AsmVcReplay(AsmVcSegment *seg, const AsmInstr *instr, AsmVcState *state, uint32_t budget);
// The value an operand reads (new), or null when it has none. A memory read
// writes its "(EX asm_old_<n> : Z, cell ** (cell -* (" prefix and adds its
// three open parentheses to *open.
ExprVal *AsmVcOperandValue(AsmVcSegment *seg, const AsmInstrOperand *operand,
                           const AsmVcState *state, int32_t *open);
// The address a memory operand denotes (new), or null when a register it
// needs has no value.
ExprVal *AsmVcOperandAddress(AsmVcSegment *seg, const AsmInstrOperand *operand,
                             const AsmVcState *state);
// "((address) # Word |-> (value))", or "|->_" for a null value.
void AsmVcCellText(AsmVcSegment *seg, const ExprVal *address, const char *word,
                   const ExprVal *value);
// Changes assertion in place: takes the register cells of the invocation out
// and drops its asm LOCAL bindings. With as_goal 0 the data_at values become
// state's register values (an undef_data_at leaves none); with as_goal 1
// each data_at cell becomes the proposition register value = cell value
// (False for a register without a value).
void AsmVcRegistersFromAssertion(const AsmInvocationEvidence *evidence, Assertion *assertion,
                                 AsmVcState *state, int32_t as_goal);
// Adds to ctx's binders (and names in ctx's map) every free variable of
// assertion that is not bound yet and is no program address, declared as in
// assertion, the captured state or start, or else as the environment's
// logic variable (neither extern nor projection); then names the rest of
// assertion. Reads assertion and start.
void AsmVcCollectBinders(EntailmentContext *ctx, Assertion *assertion,
                         const AsmInvocationEvidence *evidence, const Assertion *start,
                         SymbolEnv *env);
