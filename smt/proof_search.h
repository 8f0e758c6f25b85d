// The second half of the proof-producing pipeline: propositional search with
// recorded propagation and learning, the assumption steps of a model, and the
// theory combination with recorded refutations. The plain procedures decide;
// the proof twins record why. A twin that disagrees with its plain procedure
// is an internal error.
//
// Errors are solver internal errors: a message on standard output, then
// smt_throw(-1).
#pragma once

#include <cstdint>

#include "smt/proof_term.h"
#include "smt/sat_core.h"
#include "smt/smt_solver_data.h"
#include "smt/theory_combine.h"

// ---- Search --------------------------------------------------------------------

// The steps of level-0 propagation, kept apart until a level-0 conflict needs
// them. A step here refers to another one of the vector by the negated
// position of that step (-1 the first); the table's ids are positive. Storing
// gives each step its table id, so no premise can name an id that was never
// stored.
struct Level0Steps {
  int32_t count;
  int32_t capacity;
  Hs_table *texts;    // conclusion text -> negated position
  ProofNode **steps;  // slots 1..count
};

Level0Steps *level0_steps_new(int32_t capacity);
// Deduplicates by conclusion text within the vector; answers the step's
// reference (a negated position).
int32_t level0_step_add(Level0Steps *vec, ProofNode *step);
// Stores every step in the table, in order, rewriting premises to table ids.
void level0_steps_flush(Level0Steps *vec, ProofTable *table);
void level0_steps_free(Level0Steps *vec);  // null is fine

// 1 model, 0 unsatisfiable with the refutation recorded, -2 out of clause room.
int sat_search_proof(SatInstance *inst, ProofTable *table);
int32_t bcp_proof(SatInstance *inst, Level0Steps *vec, ProofTable *table);
// The derivation of the literal over variable index j from row, whose other
// literals are all false at level 0; answers its reference.
int32_t unit_literal_steps(int32_t j, const int32_t *row, int32_t n, Level0Steps *vec,
                           ProofTable *table);
int32_t *sat_learn_clause_proof(int32_t conflict, SatInstance *inst, ProofTable *table);
// The resolvent of current and antecedent, with its RESOLUTION step; *step
// receives the step's id.
int32_t *sat_resolve_proof(const int32_t *current, int32_t current_step, const int32_t *antecedent,
                           int32_t n, ProofTable *table, int32_t *step);

// model: slot i holds the value of variable i. ASSUME and EQUALITY_RESOLUTION
// or FUNC_REWRITE steps for the atoms 1..n, in the model table.
void assign_assum_proof(const int32_t *model, int32_t n, SmtSolverData *data, ProofTable *table);
int32_t *int_array_copy(const int32_t *array, int32_t count);

// ---- Theories ----------------------------------------------------------------------

// Null (after "err re_code number: %d\n") when a side cannot be built.
CombineData *initCombineData_proof(SmtSolverData *data, const int32_t *model, ProofTable *table);
// 0, or the error code 1 when an atom has no row.
int proplist_trans_coef_proof(const SmtPropList *list, SmtSolverData *data, const int32_t *model,
                              TheoryLists *lists, ProofTable *table);
int theory_deduction_lia_proof(TheorySide *side, SmtSolverData *data, ProofTable *table);
int lia_infer_proof(int32_t i, int32_t j, TheorySide *side, SmtSolverData *data,
                    ProofTable *table);
int uf_check_proof(TheorySide *side, SmtSolverData *data, ProofTable *table);
int uf_implies_eq_proof(int32_t i, int32_t j, TheorySide *side, SmtSolverData *data,
                        ProofTable *table);
// 1 consistent, 0 refuted with the refutation recorded.
int theory_combine_proof(CombineData *combination, SmtSolverData *data, ProofTable *table);
void uf_assume_steps_of(TheorySide *side, SmtSolverData *data, ProofTable *table);
int32_t lia_trans_step(int32_t premise, const int64_t *row, int32_t n, TermType kind,
                       ProofTable *table);

// ---- Blocking clauses and the end of a proof -------------------------------------------

// SCOPE over the model's literals and NOT_AND; answers the NOT_AND step.
int32_t proof_add_block_clause(ProofTable *table, const int32_t *values, int32_t n);
// A fresh copy of the first instance with the blocking rows (newest first)
// appended as clauses; null when they do not fit its clause room.
SatInstance *proof_rebuild_instance(const SatInstance *first, int32_t *const *blocking,
                                    int32_t count);
// SCOPE discharging step 1, and NOT_ELIM when step 1 is a negation; answers
// the last step.
int32_t proof_add_final_scope(ProofTable *table);
