// Helpers shared by the resolution and type-checking source files. Not for
// use outside semantics/.
#pragma once

#include "common/diag.h"
#include "frontend/parse_tree.h"
#include "semantics/ctype.h"

// Replaces a location slot by a copy of from (null empties it).
inline void LocationCopyInto(SourceLocation **slot, const SourceLocation *from) {
  if (from == nullptr) {
    SourceLocationFree(*slot);
    *slot = nullptr;
    return;
  }
  SourceLocationReplace(slot, from->file, from->line, from->column);
}

// Whether assignment conversion accepts the expression for the target type,
// without changing anything (the argument report compares this way).
bool AssignmentAccepts(CType *target, const ParsedExpr *e);

// The general hint of every "Expression is not an integer constant
// expression" error.
extern const char kNotConstantHint[];
