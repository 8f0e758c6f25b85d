// The strategy layer's fatal errors print exactly as the common fatal path of
// kind symexec at the current location, so they take that path.
#include "strategy/strategy_fatal.h"

#include <cstdarg>

void FatalStrategyError(const char *format, ...) {
  va_list args;
  va_start(args, format);
  FatalErrorKindAtV(DIAG_SYMEXEC, nullptr, 0, -1, format, args);
}
