// Symbolic states between statements, and the execution-state scope frames
// that the symbol environment keeps while a function body runs.
//
// A null SymState is the empty state: no path reaches the point. A state owns
// its list (an AssertionList for NORMAL, a ReturnGroup list for WITH_VAL).
// A frame remembers the locals and Given variables one block introduced; it
// shares the CVarEntry records of its locals list and owns only the cells.
#pragma once

#include <cstdint>

struct AsrtTuple;
struct AssertionList;
struct CexprExecStateSet;
struct CVarEntryList;
struct IdList;
struct ReturnGroupList;
struct SymbolEnv;
struct WitnessSet;

enum SymStateKind : uint32_t {
  NORMAL = 0,
  WITH_VAL = 1,
};

struct SymState {
  SymStateKind t;
  union {
    AssertionList *normal;      // NORMAL
    ReturnGroupList *with_val;  // WITH_VAL
    void *list;
  };
};

// Scope ids start again at 1.
void SymStateReset();

SymState *SymStateEmpty();
// Also true for a state whose list is empty (which is still a state).
bool SymStateIsEmpty(const SymState *state);
SymState *SymStateNewNormal(AssertionList *list);       // taken over
SymState *SymStateNewWithVal(ReturnGroupList *groups);  // taken over
// The old list must have been moved out by the caller.
void SymStateSetWithVal(SymState *state, ReturnGroupList *groups);
SymState *SymStateCopy(const SymState *state);  // deep; null gives null
void SymStateFree(SymState *state);             // null is accepted
// In the selected assertion format; a WITH_VAL state shows the returned
// states of its first group only, each once.
char *SymStateToString(const SymState *state, SymbolEnv *env);
void SymStatePrint(const SymState *state, SymbolEnv *env);
// The basic or the inner format when one of them is selected, else nothing.
void AsrtTuplePrint(const AsrtTuple *tuple, SymbolEnv *env);
void CexprExecStateSetRelease(CexprExecStateSet *set);  // null is accepted

struct ExecStateScope {
  int32_t scope_id;
  CVarEntryList *locals;  // cells owned, entries shared
  IdList *givens;
  ExecStateScope *next;  // the enclosing frame
};

// Fills a new frame with the next scope id of the process-wide counter
// (starting at 1), no locals, no givens, no next frame; returns the givens.
IdList *ExecStateScopeInit(ExecStateScope *frame);
// Copies of the first n frames (all for n < 0, none for 0), keeping the scope
// ids; each copy has its own locals cells over the same entries and givens.
ExecStateScope *ExecStateScopeListCopy(const ExecStateScope *chain, int32_t n);
// Frees every frame of the chain with its locals cells and givens list.
void ExecStateScopeListFree(ExecStateScope *chain);
CVarEntryList *CVarEntryListCopy(const CVarEntryList *list);  // new cells, same entries

// Opens a block: pushes a frame on the environment's stack, stores p in
// *out and returns the frame that was on top before.
ExecStateScope *ExecScopeEnter(void *p, void **out, SymbolEnv *env);
// Closes a block; under JSON output the function's witnesses first go to the
// report's current function entry.
void ExecScopeLeave(SymbolEnv *env, WitnessSet **witnesses);
