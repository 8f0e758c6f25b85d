// Floating-point stages (fp32, then fp64) of the interval check.
#pragma once

#include <cstdint>

#include "smt/smt_solver_data.h"

struct IntIntervalStage;

// Runs the fp32 stage over the model's floating-point atoms and, when it
// finds no conflict, the fp64 stage. Marks every atom a stage takes in in
// used32/used64 (n+1 entries each). Returns 0 without conflict, 4 for an
// fp32 conflict (also one raised while the fp64 stage builds a conversion
// term), 5 for an fp64 conflict. The integer stage may be absent.
int fp_interval_stages_run(SmtSolverData *data, const int32_t *model, IntIntervalStage *ints,
                           uint8_t *used32, uint8_t *used64);
