// Clause conversion: the preprocessed formula (connectives over
// propositional variables) becomes the initial SatInstance, with one gate
// variable per connective and its Tseitin clauses, a unit clause asserting
// the root and a unit clause per purification definition. During the
// driver's level-0 passes, equalities found false get their split clause
// {x = y, x > y, x < y} (integer equalities only: no split atoms exist for
// floating point).
#pragma once

#include "smt/sat_core.h"
#include "smt/smt_solver_data.h"

// Queues the clauses defining gate c as a op b (b alone for SMT_NOT, a = 0).
void clause_gen(int32_t a, int32_t b, int32_t c, int32_t op, SmtSolverData *data);
int32_t prop2cnf(const SmtProp *prop, SmtSolverData *data);
// Fails the check when a literal names a variable beyond width (0 is no literal).
void cnf_check_lits(const int32_t *lits, int32_t count, int32_t width);
// The initial clauses; sets data->clause_cnt. The store has 8 x clauses slots.
SatClauseStore *cnf_trans(const SmtProp *formula, SmtSolverData *data);
SatInstance *sat_instance_new(const SmtProp *formula, SmtSolverData *data);
// Adds the split clauses of equalities false in copy to copy and main (mode 1
// only, once per equality); returns whether it added any.
bool diseq_split_clauses(SatInstance *copy, SatInstance *main, SmtSolverData *data);
