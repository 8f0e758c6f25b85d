// The check driver: smt_solver decides whether one SmtProp is satisfiable.
//
// A check silences the solver's output (unless diagnostics are on), runs
// under its own exit guard so that an internal error ends only this check,
// simplifies, preprocesses, builds the clauses, propagates at level 0 and
// then alternates propositional search and theory checks, turning every
// theory conflict into a blocking clause.
//
// Answers: -1 the formula simplifies to TT; 0 unsatisfiable; 1 unknown (a
// model passed the theories, the clause room ran out, or the round bound was
// reached); -2 an internal error ended the check. The proposition is neither
// changed nor freed.
#pragma once

#include <cstdint>

#include "smt/sat_core.h"
#include "smt/smt_solver_data.h"
#include "smt/theory_combine.h"

// The resources of one check, released by smt_check_cleanup.
struct SmtCheckContext {
  SmtProp *formula;  // the simplified formula
  SmtSolverData *data;
  SatInstance *sat;
  int32_t *model;  // slot 0 = -1, slot i = value of variable i
  TheoryConflict conflict;
  uint8_t conflict_held;  // the conflict holds ids to release
};

int smt_solver(const SmtProp *prop, int mode);
int smt_solver_mode0(const SmtProp *prop);
// Preprocesses prop (consumed), adding the time to the preprocessing total,
// and returns the initial SAT instance.
SatInstance *smt_preprocess_timed(SmtProp *prop, SmtSolverData *data);
void smt_check_cleanup(void *context);

// Every blocking clause makes the next search run over one more clause, and
// a search may need a model per round: the number of theory rounds of one
// check is bounded, and reaching the bound answers 1 (unknown).
constexpr int32_t kSmtDefaultRoundLimit = 1000;
void smt_solver_set_round_limit(int32_t limit);
int32_t smt_solver_round_limit();

// The theory check the driver calls (theory_check unless a test sets another;
// null restores it).
using SmtTheoryCheckFn = int (*)(SmtSolverData *data, const int32_t *model,
                                 TheoryConflict *conflict);
void smt_solver_set_theory_check(SmtTheoryCheckFn check);
SmtTheoryCheckFn smt_solver_theory_check();

// Restores the round limit and the theory check.
void SmtSolverReset();
