// The first half of the proof-producing pipeline: from the input formula to
// the SAT instance, recording every derivation in the check's ProofTable.
// The input formula is assumed as step 1; purification (SET_VAR, SUB_VAR),
// atom abstraction (SET_PROP, EQUALITY_RESOLUTION, SUB_PROP) and clause
// conversion (SET_PROP_IFF, CNF_TRANS, AND_ELIM, SUB_PROP_IFF) follow, so that
// every clause of the instance is the conclusion of a step.
//
// Proof mode handles integer arithmetic and functions only. Its trace lines
// go to standard output unconditionally; its errors are solver internal
// errors (a message on standard output, then smt_throw(-1)).
#pragma once

#include <cstdint>

#include "smt/proof_term.h"
#include "smt/sat_core.h"
#include "smt/smt_solver_data.h"

// ---- Conversion --------------------------------------------------------------

// A constant becomes its low 32 bits read as a signed value.
ProofTerm *SmtTerm2ProofTerm(const SmtTerm *term, Hs_table *var_table);
ProofTerm *SmtProp2ProofTerm(const SmtProp *prop, Hs_table *var_table);
// The literals of a row in variable order: one literal alone, none False.
ProofTerm *clause2ProofTerm(const int32_t *row, int32_t n);

// ---- Step bookkeeping ----------------------------------------------------------

// Store a step whose id the caller took (step count raised by one), unless a
// step with the same conclusion text is registered (in the conclusion table,
// or the model table): then the count is lowered, the step released and the
// registered id answered.
int32_t proof_table_add_step(ProofTable *table, ProofNode *step);
int32_t proof_model_step_add(ProofTable *table, ProofNode *step);
// A new step, not stored yet (id 0); premises copied, conclusion and
// argument taken. The table is not touched: ids are given when stored.
ProofNode *proof_step_new(ProofTable *table, int32_t rule, const int32_t *premises,
                          int32_t premise_count, ProofTerm *conclusion, ProofArg *argument);
// Stores a step under the next id and enters its conclusion text in texts;
// when texts already has that conclusion the step is released and the id
// found is the answer. Every deduplicating store of the proof goes here.
int32_t proof_step_store(ProofTable *table, ProofNode *step, Hs_table *texts);

// The id of the step concluding the proposition ("cannot search prop1") or
// the term ("cannot search prop2"), as internal errors when missing; the
// lookup answers -1 instead.
int32_t proof_step_find(const SmtProp *prop, const SmtSolverData *data, Hs_table *texts);
int32_t proof_step_find_term(const ProofTerm *term, Hs_table *texts);
int32_t proof_step_lookup(const ProofTerm *term, Hs_table *texts);
// The step of a clause, through a reordering step when it was recorded with
// its first two literals the other way round. Takes the term.
int32_t search_prop2_reorder(ProofTerm *clause, ProofTable *table);
int32_t SET_VAR_gen(const ProofTerm *term, int32_t id, ProofTable *table);

// ---- Preprocessing ---------------------------------------------------------------

SmtTerm *new_name_UFterm_proof(const SmtTerm *term, SmtSolverData *data, ProofTable *table);
SmtTerm *new_name_Liaterm_proof(const SmtTerm *term, SmtSolverData *data, ProofTable *table);
SmtTerm *new_name_Niaterm_proof(const SmtTerm *term, SmtSolverData *data, ProofTable *table);
// Takes term over.
SmtTerm *purify_foreign_term_proof(SmtTerm *term, SmtSolverData *data, int32_t context,
                                   ProofTable *table);
SmtTerm *term_purify_proof(const SmtTerm *term, SmtSolverData *data, ProofTable *table);
SmtProp *prop_purify_proof(const SmtProp *prop, SmtSolverData *data, ProofTable *table);

// Records the formula as step 1; answers 1. Takes the term.
int32_t preprocess_assume(ProofTerm *formula, ProofTable *table);
// Consumes prop; answers the formula over propositional variables. The id of
// its SUB_PROP step goes to *sub_prop when given.
SmtProp *smt_preprocess_proof(SmtProp *prop, SmtSolverData *data, ProofTable *table,
                              int32_t *sub_prop = nullptr);
// The SET_PROP step of prop when it is itself a new atom, else 0.
int32_t add_prop2HashTable_proof(const SmtProp *prop, SmtSolverData *data, ProofTable *table);
void add_proplist2HashTable_proof(const SmtPropList *list, SmtSolverData *data, ProofTable *table);
// Abstracts the formula in place; answers its SUB_PROP step.
int32_t prop_abstract_proof(SmtProp *formula, SmtSolverData *data, ProofTable *table);

// ---- Clauses and instance ----------------------------------------------------------

int32_t SET_PROP_gen(int32_t a, int32_t b, int32_t c, int32_t op, ProofTable *table);
void clause_gen_proof(int32_t a, int32_t b, int32_t c, int32_t op, SmtSolverData *data,
                      ProofTable *table);
// Takes the conjunction; answers the id of the last AND_ELIM step.
int32_t AND_ELIM_gen(int32_t cnf_step, const ProofTerm *conjunction, ProofTable *table);
int32_t CNF_TRANS_gen(int32_t premise, ProofTerm *conclusion, ProofTable *table);
int32_t prop2cnf_proof(const SmtProp *prop, SmtSolverData *data, ProofTable *table);
// The initial instance; its clause room is twice its clause count. The root
// variable goes to *root when given.
SatInstance *cnf_trans_proof(const SmtProp *formula, SmtSolverData *data, ProofTable *table,
                             int32_t *root = nullptr);
// Consumes prop.
SatInstance *sat_instance_new_proof(SmtProp *prop, SmtSolverData *data, ProofTable *table);
SatInstance *sat_instance_new_bare(const SmtProp *prop, SmtSolverData *data, ProofTable *table);
