// Symbolic states between statements, and the execution-state scope frames
// that the symbol environment keeps while a function body runs.
//
// A null SymState is the empty state: no path reaches the point. A state owns
// its list (an AssertionList for NORMAL, a ReturnGroup list for WITH_VAL).
// A frame remembers the locals and Given variables one block introduced; it
// shares the CVarEntry records of its locals list and owns only the cells.
#pragma once

#include <cstdint>

struct AssertionList;
struct ReturnGroupList;
struct CVarEntryList;
struct IdList;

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
bool SymStateIsEmpty(const SymState *state);
void SymStateFree(SymState *state);  // null is accepted

struct ExecStateScope {
  int32_t scope_id;
  CVarEntryList *locals;  // cells owned, entries shared
  IdList *givens;
  ExecStateScope *next;  // the enclosing frame
};

// Fills a new frame with the next scope id of the process-wide counter
// (starting at 1), no locals, no givens, no next frame; returns the givens.
IdList *ExecStateScopeInit(ExecStateScope *frame);
// Frees every frame of the chain with its locals cells and givens list.
void ExecStateScopeListFree(ExecStateScope *chain);
