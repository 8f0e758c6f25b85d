// The statement dispatcher: one statement piece (PartialStmt) executed on a
// NORMAL symbolic state, producing the next state and adding the statement's
// proof obligations to the function's WitnessSet.
//
// PSExec consumes its pre state: the post state is either the same record or
// a new one, and the pre record is freed when it is not reused. The
// obligations a statement raises are checked at once (WitnessSetCheck) and
// only then merged into the caller's set, so no obligation joins a
// function's set unchecked.
//
// A statement keeps what its first execution learnt in its `exec_record`
// (a StmtRuntimeRecord). The front end never frees it; after a function's run
// StmtRuntimeRecordsRelease walks the finished tree and frees them all.
#pragma once

#include <cstdint>

struct AsmUnit;
struct AssertionList;
struct CVarEntry;
struct CVarEntryList;
struct ExecOutcome;
struct IdList;
struct InvCase;
struct PSTreeNode;
struct PartialStmt;
struct ProgVar;
struct SourceLocation;
struct StringList;
struct SymState;
struct SymbolEnv;
struct WitnessSet;

// ---- Runtime records --------------------------------------------------------

enum StmtRuntimeKind : int32_t {
  STMT_RUNTIME_DECL = 0,       // decl.*
  STMT_RUNTIME_INVARIANT = 1,  // invariant.*
  STMT_RUNTIME_ASSERT = 2,     // assert_cases
};

struct StmtRuntimeRecord {
  int32_t kind;  // StmtRuntimeKind
  union {
    struct {
      int32_t executed;       // set after the first execution
      CVarEntryList *locals;  // owns cells and entries; the declarators in reverse order
    } decl;
    struct {
      int32_t count;             // incremented by every execution
      InvCase *cases;            // owned
      AssertionList *unmatched;  // owned: states that reached no case
    } invariant;
    InvCase *assert_cases;  // owned
  };
};

StmtRuntimeRecord *DeclRuntimeNew();
StmtRuntimeRecord *InvariantRuntimeNew(InvCase *cases);  // takes over cases
StmtRuntimeRecord *AssertRuntimeNew(InvCase *cases);     // takes over cases
void StmtRuntimeRecordFree(StmtRuntimeRecord *record);   // null is fine
// The unmatched states of a loop-invariant statement as a NORMAL state (the
// record's list is left empty), or SymStateEmpty for any other statement or
// none.
SymState *InvariantTakeUnmatched(PartialStmt *stmt);
// Frees the runtime record of every piece of the tree (per-specification
// copies, for initialisations and steps, loop invariants and case labels
// included) and clears the slots. Null is fine.
void StmtRuntimeRecordsRelease(PSTreeNode *tree);
void PartialStmtRuntimeRecordsRelease(PartialStmt *stmt);

// The entries and the cells of a CVarEntry list (each entry's value slot
// must be empty).
void CVarEntryListFree(CVarEntryList *list);
// A CVarEntry per resolved local (id, no value, its Nimbratype), same order.
// vars: an array of count variables.
CVarEntryList *CVarEntryListFromDecls(ProgVar *const *vars, int32_t count);

// ---- The dispatcher ---------------------------------------------------------

// Consumes pre; *post receives the post state. Adds the statement's checked
// witnesses to *witnesses. 1 when execution continues with the next
// statement, 0 when it does not (no pre state, a return, or a loop invariant
// that consumed every state).
int32_t PSExec(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
               WitnessSet **witnesses);

// Reads only. 1 when some state mentions one of the ids without declaring it
// in its GIVEN group.
int32_t GivenOwnershipViolated(const AssertionList *states, const IdList *ids, SymbolEnv *env);
// The names joined by single blanks (new text; "" for none).
char *NameListJoin(const StringList *names);
// The statement text of the trace heading (new text).
char *PSExecStmtText(const PartialStmt *stmt);

// ---- Handlers of the annotation kinds ---------------------------------------
// Each consumes pre, fills *post and adds the annotation's new witnesses to w
// (PSExec checks them, merges them into the caller's set and, for the kinds
// that need it, runs the given check). The answer is PSExec's.
//
// Loop invariants, Asserts and case transitions.
int32_t PSExecInvariant(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                        WitnessSet *w);
int32_t PSExecAssert(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                     WitnessSet *w);
int32_t PSExecCaseTransition(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                             WitnessSet *w);
// Branch annotations.
int32_t PSExecWhichImplies(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                           WitnessSet *w);
int32_t PSExecDoStrategy(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                         WitnessSet *w);
int32_t PSExecGiven(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                    WitnessSet *w);
int32_t PSExecBranchName(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                         WitnessSet *w);
int32_t PSExecBranchClear(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                          WitnessSet *w);
int32_t PSExecBranchJoin(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                         WitnessSet *w);
int32_t PSExecDestruct(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
                       WitnessSet *w);
// Inline assembly bound to its analysis (an AsmUnit): consumes states; fills
// result with the C successor states and their witnesses.
void InlineAsmInvocationExec(ExecOutcome *result, AssertionList *states, AsmUnit *unit,
                             SymbolEnv *env, const SourceLocation *loc);
