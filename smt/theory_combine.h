// Theory check of a propositional model and the conflict it reports.
//
// TheoryConflict is complete. The theory operations are stand-ins under
// their final names until the arithmetic, function and combination stages
// are built: initCombineData gives no combination record (so the driver runs
// no level-0 theory check), theory_check answers consistent (1) and
// conflict_core_minimize leaves the conflict alone. These answers can only
// turn a check into "unknown", never into a wrong "unsatisfiable".
#pragma once

#include <cstdint>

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

struct CombineData;

// model: slot i holds the value of propositional variable i (-1, 0, 1).
CombineData *initCombineData(SmtSolverData *data, const int32_t *model);
void CombineData_free(CombineData *combination);
int theory_combine_plain(CombineData *combination, SmtSolverData *data);
int theory_check(SmtSolverData *data, const int32_t *model, TheoryConflict *conflict);
void conflict_core_minimize(SmtSolverData *data, const int32_t *model, TheoryConflict *conflict);
