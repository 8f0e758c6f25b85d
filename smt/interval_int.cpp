// Placeholder definitions so the floating-point stages link before the
// integer stage is built.
#include "smt/interval_int.h"

#include "common/diag.h"

void int_interval_clear(IntInterval *) { FatalInternalError("int_interval_clear is not available yet"); }
int int_interval_is_empty(const IntInterval *) {
  FatalInternalError("int_interval_is_empty is not available yet");
}
double int_interval_lower_double(const IntInterval *) {
  FatalInternalError("int_interval_lower_double is not available yet");
}
double int_interval_upper_double(const IntInterval *) {
  FatalInternalError("int_interval_upper_double is not available yet");
}
IntInterval int_stage_eval_term(IntIntervalStage *, const SmtTerm *) {
  FatalInternalError("int_stage_eval_term is not available yet");
}
