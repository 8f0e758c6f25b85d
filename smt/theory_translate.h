// Translation of arithmetic atoms into coefficient rows and of function atoms
// into equation nodes, with the per-check TheoryCache that makes each
// translation (and each currying of a function atom) happen once per check.
//
// Rows have n + 1 entries, n the record's variable count at translation time.
// Integer mode writes every comparison as "<= 0" and strengthens strict ones
// by one; rational mode leaves strictness to the relation the caller picks
// (kFmeLe for LE/GE, kFmeLt for LT/GT, kFmeEq for EQ). A nonlinear product
// translates to null; every malformed input is an internal error.
#pragma once

#include <gmp.h>

#include <cstdint>

#include "smt/congruence.h"
#include "smt/fme.h"
#include "smt/smt_solver_data.h"

struct TheoryCache {
  int32_t atom_cnt;  // of the record at creation
  int32_t var_cnt;
  mpz_t **int_rows;          // slots 0..atom_cnt, null until translated
  mpz_t **lra_rows;          // same, rational mode
  EquationNode **nodes;      // same, function-side atoms
  EquationNode *curried_defs;  // one node per definition added by currying, newest first
};

// The record's cache, created on first use.
TheoryCache *theory_cache_get(SmtSolverData *data);
void theory_cache_free(SmtSolverData *data);  // no cache: nothing

mpz_t *term_coef_trans_gmp(const SmtTerm *term, SmtSolverData *data);
mpz_t *prop_trans_coef_gmp(const SmtProp *atom, SmtSolverData *data);
mpz_t *prop_trans_coef_lra_gmp(const SmtProp *atom, SmtSolverData *data);
int64_t *term_coef_trans(const SmtTerm *term, SmtSolverData *data);
int64_t *prop_trans_coef(const SmtProp *atom, SmtSolverData *data);
int64_t *prop_trans_coef_lra(const SmtProp *atom, SmtSolverData *data);
// The relation of a rational-mode row by the atom's operator; 2 for an
// operator outside LE, LT, GE, GT, EQ.
int32_t lra_relation(int32_t op);

// Whole atom lists (sentinel-terminated) into *eqs and *ineqs (fronts). model
// is indexed by atom id. 0, or 1 when an atom has no row.
int proplist_trans_coef_gmp(const SmtPropList *list, SmtSolverData *data, const int32_t *model,
                            InequListGmp **eqs, InequListGmp **ineqs);
int proplist_trans_coef_lra_gmp(const SmtPropList *list, SmtSolverData *data, const int32_t *model,
                                InequListGmp **eqs, InequListGmp **ineqs);
int proplist_trans_coef(const SmtPropList *list, SmtSolverData *data, const int32_t *model, InequList **eqs,
                        InequList **ineqs);
int proplist_trans_coef_lra(const SmtPropList *list, SmtSolverData *data, const int32_t *model,
                            InequList **eqs, InequList **ineqs);

EquationNode *prop_trans_EquationNode(const SmtProp *atom, SmtSolverData *data);
// Curries a function atom with name-table growth: new names get ids above the
// name table, the variable count is kept (rows stay n + 1 long), the names
// array grows. Returns the new curried atom; the definitions it added are the
// new entries at the front of replace_list.
SmtProp *theory_currfy_atom(const SmtProp *atom, SmtSolverData *data);
void proplist_trans_EquationNode(SmtPropList *list, SmtSolverData *data, const int32_t *model,
                                 EquationNode **eqs, EquationNode **diseqs);
void print_EquationNode_list(const EquationNode *list, char *const *names);
