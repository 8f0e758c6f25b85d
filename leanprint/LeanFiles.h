// Pieces of the Lean goal, proof and check files: the names of the
// conditions and the array abbreviations of the goal file header.
#pragma once

#include <cstdint>
#include <cstdio>

// New string: the name of a condition of function `function` of witness
// kind `kind` ("entail", "return", "which_implies"), witness number `index`.
// With `count` 1 "f_kind_wit_i" ("_branch" appended when `branch` is set);
// otherwise *counter is increased first and carried as a sub-index.
char *LeanWitnessName(const char *function, const char *kind, int32_t index, int32_t count,
                      int32_t *counter, const char *branch);
// The abbreviations of the array modules and of the two string stores for
// the CRules module `rules`; nothing without a stream.
void LeanPrintArrayAbbrevs(FILE *file, const char *rules);
