// The printed form of a witness set's printable lists, shared by the tools
// that show witnesses: per record "KIND FILE:LINE:COL result R" (or
// "KIND ? result R" without a location), then "source:" and "target:" each
// followed by its text, which ends in a newline.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SymExec/SymExec/Witness.h"
#include "common/diag.h"
#include "common/memory.h"

namespace witness_print {

// A section's text as the dispatch gives it, ending in a newline; text is freed.
inline void PrintSection(const char *title, char *text) {
  printf("%s:\n", title);
  if (text == nullptr) return;
  size_t length = std::strlen(text);
  fputs(text, stdout);
  if (length == 0 || text[length - 1] != '\n') printf("\n");
  free(text);
}

// Each record of one printable list: kind, location, result, then both texts.
inline void PrintWitnessRecords(const char *kind, const PrintableWitness *list) {
  for (const PrintableWitness *r = list; r != nullptr; r = r->next) {
    const SourceLocation *loc = r->location;
    if (loc != nullptr) {
      printf("%s %s:%d:%d result %d\n", kind, loc->file != nullptr ? loc->file : "?", loc->line,
             loc->column, r->result);
    } else {
      printf("%s ? result %d\n", kind, r->result);
    }
    PrintSection("source", xstrdup(r->source != nullptr ? r->source : ""));
    PrintSection("target", xstrdup(r->target != nullptr ? r->target : ""));
  }
}

// The five printable lists in the order the tools show them.
inline void PrintWitnessSet(const PrintableWitnessSet *set) {
  PrintWitnessRecords("entailment", set->entail);
  PrintWitnessRecords("safety", set->safety);
  PrintWitnessRecords("return-check", set->return_check);
  PrintWitnessRecords("which-implies", set->which_implies);
  PrintWitnessRecords("partial-solve", set->partial_solve);
}

}  // namespace witness_print
