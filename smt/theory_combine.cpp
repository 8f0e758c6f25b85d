#include "smt/theory_combine.h"

#include <cstdlib>

#include "common/diag.h"

void TheoryConflict_reset(TheoryConflict *conflict) {
  if (conflict == nullptr) return;
  conflict->kind = THEORY_CONFLICT_NONE;
  conflict->count = 0;
  conflict->ids = nullptr;
}

void TheoryConflict_clear(TheoryConflict *conflict) {
  if (conflict == nullptr) return;
  free(conflict->ids);
  TheoryConflict_reset(conflict);
}

// Stand-in: no combination record, so no level-0 theory check runs.
CombineData *initCombineData(SmtSolverData *, const int32_t *) { return nullptr; }

void CombineData_free(CombineData *combination) {
  if (combination != nullptr) FatalInternalError("CombineData_free is not available yet");
}

int theory_combine_plain(CombineData *, SmtSolverData *) {
  FatalInternalError("theory_combine_plain is not available yet");
}

// Stand-in: "consistent" commits to nothing; the check answers unknown.
int theory_check(SmtSolverData *, const int32_t *, TheoryConflict *conflict) {
  TheoryConflict_clear(conflict);
  return 1;
}

// Stand-in: the conflict stays as it is.
void conflict_core_minimize(SmtSolverData *, const int32_t *, TheoryConflict *) {}
