// SmtSolverData: the bookkeeping of one check, and the key texts of terms and
// atoms under which its tables name every theory variable and every atom.
//
// Key texts identify their term: two different terms never share a text, or
// they would become one variable or one atom. Application arguments that are
// neither applications nor variables (floating-point terms after
// purification) are written with FpTerm_str; nested products and quotients
// are parenthesised; names holding the texts' own punctuation are escaped
// with a backslash before each such character.
//
// The solver's lists (definitions, Tseitin clauses) take new entries at the
// front and end in an empty sentinel node.
#pragma once

#include <cstdint>

#include "smt/smt_infra.h"
#include "smt/smt_term.h"

struct TheoryCache;  // per-atom theory translations, built by the theory stage

// One Tseitin clause: up to three literals, 0 marks an empty slot.
struct SmtClauseNode {
  int32_t count;
  int32_t *lits;  // three slots
  SmtClauseNode *next;
};

struct SmtSolverData {
  Hs_table *var_table;      // variable name -> SmtIdRecord (name, variable id)
  Hs_table *curried_table;  // "f_e" name -> int32_t[2] argument variable ids
  Hs_table *proof_table;    // proof-producing pipeline only
  Hs_table *lia_table;      // linear term text -> SmtIdRecord (v_a name, id)
  Hs_table *nia_table;      // nonlinear term text -> SmtIdRecord
  Hs_table *uf_table;       // application text -> SmtIdRecord
  Hs_table *atom_table;     // atom text -> SmtIdRecord (no name, atom id)
  SmtPropList *replace_list;
  SmtPropList *uf_purify_list;
  SmtPropList *lia_purify_list;
  SmtPropList *nia_purify_list;
  SmtClauseNode *tseitin_list;
  char **var_names;      // slots 1..name_table_size
  SmtProp **atoms;       // slots 1..atom_cnt
  int32_t atom_slots;    // slots allocated in atoms and the per-atom arrays
  uint8_t *hidden;       // per atom: split atom no clause mentions yet
  uint8_t *fp_flag;      // per atom: floating-point atom
  int32_t *greater;      // per atom: id of lhs > rhs, 0 when none
  int32_t *less;         // per atom: id of lhs < rhs, 0 when none
  uint8_t *split_done;   // per atom: split clause added
  int32_t int8_max_id;   // variable ids of SMT_INT8_MAX .. SMT_INT64_MAX, -1 when absent
  int32_t int16_max_id;
  int32_t int32_max_id;
  int32_t int64_max_id;
  int32_t prop_cnt;
  int32_t atom_cnt;
  int32_t var_cnt;
  int32_t name_table_size;
  int32_t fe_cnt;
  int32_t va_cnt;
  int32_t clause_cnt;
  int32_t mode;
  TheoryCache *theory_cache;
};

SmtSolverData *smt_solver_data_new();
void smt_solver_data_free(SmtSolverData *data);  // null is fine
void smt_solver_data_set_mode(SmtSolverData *data, int32_t mode);
void clause_list_free(SmtClauseNode *list);

// A list holding only its sentinel.
SmtPropList *smt_prop_list_new();
// Pushes prop at the front (takes it over); returns the new head.
SmtPropList *smt_prop_list_push(SmtPropList *list, SmtProp *prop);

// --- Texts (each new, caller frees) -------------------------------------------

char *LiaTerm_str(const SmtTerm *term);
char *FpTerm_str(const SmtTerm *term);
char *UFterm_str(const SmtUFApp *uf);
char *AtomicProp_str(const SmtProp *atom);
int term_fp_class(const SmtTerm *term);  // 0 integer, 2 fp32, 3 fp64
// An EQ or LIA atom with an fp operator or a side of class 2 or 3.
bool smt_atom_is_fp(const SmtProp *atom);

// Looks up a text key (its bytes without the NUL).
SmtIdRecord *smt_table_find(Hs_table *table, const char *text);
void smt_table_insert(Hs_table *table, const char *text, SmtIdRecord *record);

// --- Tables and propositional variables -----------------------------------------

void term_var_names(const SmtTerm *term, SmtSolverData *data);
void prop_var_names(const SmtProp *prop, SmtSolverData *data);
void proplist_var_names(const SmtPropList *list, SmtSolverData *data);
void var_name_table_build(const SmtProp *formula, SmtSolverData *data);
void add_prop2HashTable(const SmtProp *prop, SmtSolverData *data);
void add_proplist2HashTable(const SmtPropList *list, SmtSolverData *data);
void init_propvar(SmtProp *prop, SmtSolverData *data);
void proplist_init_propvar(SmtPropList *list, SmtSolverData *data);
void prop_abstract(SmtProp *formula, SmtSolverData *data);
// Gives every per-atom array at least slots slots; new slots are cleared.
void smt_atom_arrays_ensure(SmtSolverData *data, int32_t slots);
int32_t atom_register(const SmtProp *atom, SmtSolverData *data);
void diseq_split_atoms_add(const SmtProp *prop, SmtSolverData *data, int32_t count_before);
void diseq_split_atoms_all(SmtSolverData *data);

void print_var_table(const SmtSolverData *data);
void print_var_name_table(const SmtSolverData *data);
void print_prop_list(const SmtPropList *list);
