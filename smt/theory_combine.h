// Theory check of a propositional model: the true and false atoms are split
// into an arithmetic side (Fourier-Motzkin) and a function side (congruence
// closure); equalities between shared variables pass between the sides
// (Nelson-Oppen) and the interval check runs last. A refuted model answers 0
// with a TheoryConflict whose ids together cannot hold.
//
// Everything here is rebuilt for every model; only the atom translations
// survive, in the record's TheoryCache. A budget or failure of a stage never
// answers 0: the row budget of Fourier-Motzkin reads as consistent, a side
// that cannot be built leaves the answer to the interval check.
#pragma once

#include <memory>
#include <cstdint>

#include "smt/congruence.h"
#include "smt/fme.h"
#include "smt/smt_solver_data.h"

enum TheoryConflictKind : uint32_t {
  THEORY_CONFLICT_NONE = 0,
  THEORY_CONFLICT_LIA = 1,
  THEORY_CONFLICT_UF = 2,
  THEORY_CONFLICT_INT_INTERVAL = 3,
  THEORY_CONFLICT_FP32 = 4,
  THEORY_CONFLICT_FP64 = 5,
  THEORY_CONFLICT_COMBINATION = 6,  // carries no ids
};

struct TheoryConflict {
  uint32_t kind;
  int32_t count;
  int32_t *ids;  // count atom ids; null when count is 0
};

void TheoryConflict_reset(TheoryConflict *conflict);  // forgets the ids without releasing
void TheoryConflict_clear(TheoryConflict *conflict);  // releases the ids, then resets

struct TheoryLists {
  InequListGmp *eqs, *ineqs;  // arithmetic side, GMP rows
  InequList *eqs64, *ineqs64;  // arithmetic side, 64-bit rows
  int32_t n;
  EquationNode *equations, *diseqs;  // function side
};

enum TheorySideKind : int32_t { THEORY_SIDE_LIA = 0, THEORY_SIDE_UF = 1 };

struct TheorySide {
  int32_t kind;        // TheorySideKind
  int32_t *used;       // n + 1 used-variable flags
  int32_t atom_count;  // positions 1..atom_count of ids
  int32_t *ids;        // atom-count + 1 slots
  SmtPropList *atoms;  // owned copies, newest first, sentinel-terminated
  uint8_t gmp;         // arithmetic side: 1 GMP rows, 0 64-bit rows
  TheoryLists lists;
};

struct CombineData {
  TheorySide *lia;
  TheorySide *uf;
  int32_t n;
  // Cells (i, j), 1 <= i < j <= n: 0 not shared, 1 shared and not passed yet,
  // 2 passed.
  int32_t **matrix;
};

// model: slot i holds the value of propositional variable i (-1, 0, 1).
// Null (after "err re_code number: %d\n") when a side cannot be built.
CombineData *initCombineData(SmtSolverData *data, const int32_t *model);
// What both modes' combinations share: the two sides of the atoms the model
// assigns and the matrix of shared variable pairs, without rows. who names
// the caller in the error messages; gmp chooses the sides' row form.
CombineData *combine_data_sides(SmtSolverData *data, const int32_t *model, const char *who,
                                int32_t gmp);
void theory_side_free(TheorySide *side);
void var_in_term(TheorySide *side, SmtSolverData *data, const SmtTerm *term);
void var_in_prop(TheorySide *side, SmtSolverData *data, const SmtProp *atom);
void proplist_var_in_prop(TheorySide *side, SmtSolverData *data, const SmtPropList *list);
TheoryLists *lia_add_eq(int32_t i, int32_t j, TheorySide *side, SmtSolverData *data);
EquationNode *uf_add_eq(int32_t i, int32_t j, TheorySide *side);
int lia_check(TheorySide *side, SmtSolverData *data, TheoryConflict *conflict);
int uf_check(CombineData *combination, SmtSolverData *data, TheoryConflict *conflict);
int lia_implies_eq(int32_t i, int32_t j, TheorySide *side, SmtSolverData *data);
int uf_eq_to_lia(CombineData *combination, SmtSolverData *data);
int theory_combine(CombineData *combination, SmtSolverData *data, TheoryConflict *conflict);
void CombineData_free(CombineData *combination);
// Holds a combination record while the theories run: an internal error
// unwinds through them, and the record must not outlive the check.
struct CombineDataDeleter {
  void operator()(CombineData *combination) const { CombineData_free(combination); }
};
using CombineDataOwner = std::unique_ptr<CombineData, CombineDataDeleter>;
int theory_combine_plain(CombineData *combination, SmtSolverData *data);
int theory_check(SmtSolverData *data, const int32_t *model, TheoryConflict *conflict);
void conflict_core_minimize(SmtSolverData *data, const int32_t *model, TheoryConflict *conflict);
