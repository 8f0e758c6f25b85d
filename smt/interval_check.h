// Interval check of a propositional model: the last theory check. Three
// bound-propagation stages run over the atoms the model assigns (false atoms
// taken negated): integers (smt/interval_int.h), then fp32 and fp64
// (smt/interval_fp.h). An interval that becomes empty refutes the model.
//
// The stages are built for one call and released before it returns. A stage
// that runs out of its work budget counts as "no conflict": the answer is
// then 1, never a wrong 0.
#pragma once

#include <cstdint>

#include "smt/smt_solver_data.h"

struct TheoryConflict;

// 1 consistent (also for a missing data record or model), 0 refuted: the
// conflict, when given, is cleared and filled with kind 3 (integers), 4
// (fp32) or 5 (fp64) and the assigned atoms the failing stage and the
// stages before it took in. On 1 the conflict is left untouched.
int interval_check(SmtSolverData *data, const int32_t *model, TheoryConflict *conflict);

// Whether an atom belongs to the integer stage (null does not).
int is_int_interval_atom(const SmtProp *atom);

// 1 for an fp32 term, 2 for an fp64 term, 0 otherwise (and for null).
int fp_term_precision(const SmtTerm *term);

// Refills conflict (when given) with kind and the ids 1..n, ascending, that
// are assigned in model and flagged in any of the used arrays (each n+1
// entries; any may be null). No ids leaves the array null.
void interval_conflict_core(const SmtSolverData *data, const int32_t *model, const uint8_t *used_int,
                            const uint8_t *used32, const uint8_t *used64, uint32_t kind, TheoryConflict *conflict);
