// The user format's entailment-failure lines: each atom an entailment could
// not match, rebuilt in the user format and explained in one line.
#pragma once

#include <cstdint>

struct AssertionList;
struct SymbolEnv;

// One "[Entailment Failure]" line on standard output per atom left over;
// side 1 for the right side of the entailment, 0 for the left.
void PrintEntailmentFailures(AssertionList *list, SymbolEnv *env, int32_t side);
