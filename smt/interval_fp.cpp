// Placeholder so the integer stage links before the floating-point stages
// are built.
#include "smt/interval_fp.h"

#include "common/diag.h"

int fp_interval_stages_run(SmtSolverData *, const int32_t *, IntIntervalStage *, uint8_t *, uint8_t *) {
  FatalInternalError("fp_interval_stages_run is not available yet");
}
