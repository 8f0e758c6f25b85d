// Interval check of a propositional model (integer and floating-point
// stages). Stand-in until the interval stages are built: it answers
// consistent (1) and reports no conflict, which can only turn a check into
// "unknown", never into a wrong "unsatisfiable".
#pragma once

#include <cstdint>

#include "smt/smt_solver_data.h"

struct TheoryConflict;

int interval_check(SmtSolverData *data, const int32_t *model, TheoryConflict *conflict);
