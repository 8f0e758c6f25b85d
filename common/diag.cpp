// Placeholder until the diagnostics module lands: prints and exits.
#include "common/diag.h"

#include <cstdio>
#include <cstdlib>

int32_t JsonOutput = 0;
int32_t PlainOutput = 0;

void FatalSyntaxError(const char *format, ...) {
  va_list args;
  va_start(args, format);
  fputs("fatal error: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  exit(1);
}

void FatalInternalError(const char *format, ...) {
  va_list args;
  va_start(args, format);
  fputs("fatal error: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  exit(1);
}
