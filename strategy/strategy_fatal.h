// The fatal reporter of the strategy library, compiler, type inference and
// loader: "fatal error: " and the message at the current source location (not
// a position in the rule text), or, in JSON output, an error of kind symexec
// in the verification report, which is then printed. Hints added before it
// follow the message. Never returns.
#pragma once

#include "common/diag.h"

[[noreturn]] void FatalStrategyError(const char *format, ...) ORVO_PRINTF(1, 2);
