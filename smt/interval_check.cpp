#include "smt/interval_check.h"

int interval_check(SmtSolverData *, const int32_t *, TheoryConflict *) { return 1; }
