// The proof steps of the theory combination: the function theory explains an
// equality of the congruence closure from its proof forest (REFL, SYMM, TRANS,
// CONG over assumed equations) and closes a violated disequality
// (UF_CONTRA_FALSE); the arithmetic theory replays the 64-bit
// Fourier-Motzkin check and records every substitution (ARITH_EQ_ELIM), every
// combination (ARITH_FME) and the final contradiction (ARITH_FALSE).
//
// These are proof twins: the plain procedures decide first, the twins only
// record a proof of a verdict already known. A premise that is not in the
// table is an internal error of the pipeline. Errors are solver internal
// errors: a message on standard output, then smt_throw(-1).
#pragma once

#include <cstdint>

#include "smt/congruence.h"
#include "smt/fme.h"
#include "smt/proof_term.h"

struct Hs_table;
struct SmtProp;
struct SmtSolverData;
struct SmtTerm;

// Adds a step whose id the caller has taken (step_count raised by one). When
// a step with the same conclusion text exists, the count is lowered again,
// the new step released and the existing id answered. uf_false_gen uses the
// main text table; proof_step_add the second one for selector 2, the main
// one otherwise.
int32_t uf_false_gen(ProofTable *table, ProofNode *step);
int32_t proof_step_add(ProofTable *table, ProofNode *step, int32_t selector);

// VAR(id) up to the variable count; a curried name becomes the application
// FUNCN(f, arguments); a function name alone FUNCN(f).
ProofTerm *var2ProofTerm(int32_t id, const SmtSolverData *data);
// EQ0 or LE0 over the n + 1 entries of a 64-bit row.
ProofTerm *row2ProofTerm(const int64_t *row, int32_t n, TermType kind);

// The term of a variable (VAR of its id in the variable table) or of an
// application over such terms; the EQ term of an atom of kind
// SMTAT_PROP_EQ or SMTAT_PROP_UF_EQ.
ProofTerm *UF2ProofTerm(const SmtTerm *term, Hs_table *var_table);
ProofTerm *ufeq_trans_ProofTerm(const SmtProp *atom, Hs_table *var_table);

// Function theory.
int32_t explain_proof(CongruenceClosure *cc, ProofTable *table, const SmtSolverData *data,
                      int32_t x, int32_t y);
// A proof of v = top, top an ancestor of v in the forest.
int32_t explain_path_proof(CongruenceClosure *cc, ProofTable *table, const SmtSolverData *data,
                           int32_t top, int32_t v);
// Assumes every variable equation (b == -1) of the list; variable pairs also
// get their two ARITH_TRANS rows.
void uf_proof_assume_eq(const EquationNode *list, ProofTable *table, const SmtSolverData *data);
// Assumes NOT(x = y) for every node (x, -1, y) of a disequality list.
void uf_proof_assume_neg(const EquationNode *list, ProofTable *table, const SmtSolverData *data);
// x - y = 0 over n variables from the premise x = y.
int32_t arith_trans_eq_step(ProofTable *table, int32_t n, int32_t x, int32_t y, int32_t premise);
// false from x = y (explained) and the registered NOT(x = y).
int32_t uf_contra_false(CongruenceClosure *cc, ProofTable *table, const SmtSolverData *data,
                        int32_t x, int32_t y);

// Arithmetic theory.
// Whether a row with no eliminable variable left can still hold.
bool fme_row_consistent(const int64_t *row, int32_t n, TermType kind, FmeSpecialIds special);
int32_t lia_FALSE(const int64_t *row, int32_t n, ProofTable *table, TermType kind,
                  int32_t selector);
// An ARITH_FME (both premises LE0) or ARITH_EQ_ELIM (first premise the EQ0
// row of the equality, second in result_kind) step; when the result row is a
// contradiction, the ARITH_FALSE step that follows it is answered.
int32_t lia_proof_FME(const int64_t *first, const int64_t *second, const int64_t *result, int32_t n,
                      ProofTable *table, int32_t var, TermType result_kind, int32_t rule,
                      int32_t selector, FmeSpecialIds special);
// The 64-bit check with a proof: 1 feasible, 0 infeasible with an ARITH_FALSE
// step recorded. Every input row must already have a step (its EQ0 or LE0
// term in either text table). eqs stays the caller's and is modified; ineqs
// is taken; present is modified.
int fme_check_proof(InequList *eqs, InequList *ineqs, int32_t *present, ProofTable *table,
                    int32_t n, FmeSpecialIds special, int32_t selector);

// The implied-equality test.
int32_t lia_assume_test_row(const int64_t *row, ProofTable *table, int32_t n);
int32_t lia_scope_step(int32_t premise, int32_t assumption, ProofTable *table);
int32_t lia_not_elim_step(const int64_t *row, int32_t n, int32_t premise, ProofTable *table);
