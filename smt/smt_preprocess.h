// Preprocessing: simplification, floating-point marking, nonlinear marking,
// purification into theory-pure atoms with definitions, currying of
// applications, and the abstraction of atoms into propositional variables.
//
// Fresh variables are "v_a%d" (applications, linear and nonlinear terms, one
// counter) and "f_e%d" (curried applications). Every inconsistency prints a
// line on standard output and ends the check with smt_throw(-1).
#pragma once

#include <gmp.h>

#include "smt/smt_solver_data.h"

SmtProp *prop_simplify(const SmtProp *prop);  // new; the input is unchanged
bool term_ground_value(const SmtTerm *term, mpz_t value);
// The value of a named integer limit (SMT_INT32_MAX, ...); false for any other name.
bool smt_limit_value(const char *name, mpz_t value);
// A conjunction of comparisons each of one integer variable with constants
// (bounds and excluded points: the facts of a chain of tests of one
// variable), or the negation of an implication or disjunction of such, is
// decided without search: 0 unsatisfiable, 1 satisfiable; -1 for any other
// formula.
int prop_unit_conjunction_verdict(const SmtProp *prop);
// The value of a ground integer term: constants, the named limits, and
// negations, sums, differences and products of such; false for any other.
bool smt_term_int_value(const SmtTerm *term, mpz_t value);
// The bounds C fixes for the operator applications of prop whose constant
// operand the rules need, as one conjunction (null when there is none):
// Omod(x, d) and Odiv(x, d) with 0 < d < 2^64, Oand(x, m) or Oand(m, x) with
// 0 <= m < 2^64 (see OperatorFacts). Reads only. The applications mean the
// assertion language's operators: / and % truncate toward zero and & is the
// and of two's complement integers, so the facts hold for every integer x,
// signed or unsigned C values alike; other divisors and masks get none.
SmtProp *prop_operator_facts(const SmtProp *prop);
void prop_fp_op_mark(SmtProp *prop);  // in place
void NiaTermIdentify(SmtTerm *term);  // in place
void NiaPropIdentify(SmtProp *prop);  // in place

SmtTerm *term_purify(const SmtTerm *term, SmtSolverData *data);
SmtProp *prop_purify(const SmtProp *prop, SmtSolverData *data);
SmtTerm *new_name_UFterm(const SmtTerm *term, SmtSolverData *data, bool curried);
SmtTerm *new_name_Liaterm(const SmtTerm *term, SmtSolverData *data);
SmtTerm *new_name_Niaterm(const SmtTerm *term, SmtSolverData *data);
// Takes term over: a foreign term is freed and its variable returned.
SmtTerm *purify_foreign_term(SmtTerm *term, SmtSolverData *data, int32_t context);
bool term_has_uf(const SmtTerm *term);

SmtTerm *term_currfy(const SmtTerm *term);
SmtTerm *term_replace(const SmtTerm *term, SmtSolverData *data);
SmtProp *prop_currfy(const SmtProp *prop, SmtSolverData *data);
SmtProp *prop_currfy_all(SmtProp *formula, SmtSolverData *data);  // consumes formula
void proplist_currfy(SmtPropList *list, SmtSolverData *data);

// Consumes prop and returns the formula over propositional variables. It is
// the two halves below run one after the other.
SmtProp *smt_preprocess(SmtProp *prop, SmtSolverData *data);
// Steps 1-3: nonlinear marking, purification (consumes prop), constant ids;
// the operator facts of prop are conjoined first.
SmtProp *smt_preprocess_purify(SmtProp *prop, SmtSolverData *data);
// Steps 4-9: variable names, abstraction (in place), split atoms, atom count.
SmtProp *smt_preprocess_abstract(SmtProp *purified, SmtSolverData *data);
