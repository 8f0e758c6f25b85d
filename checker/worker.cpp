// Worker mode: one translation unit into one record file.
#include <cstdio>
#include <cstring>

#include "checker/checker.h"
#include "common/diag.h"
#include "common/file.h"

namespace {

// Parsing a unit needs the front end, which this build does not have yet:
// every unit ends with a fatal error, which the checker reports as a
// CHECK_ERROR of that unit.
void run_scan_unit(FILE *out, const char *unit, int include_count, char **include_dirs) {
  (void)out;
  (void)include_count;
  (void)include_dirs;
  FatalError("Cannot scan %s: this varnel has no C front end yet", unit);
}

}  // namespace

bool is_worker_invocation(int argc, char **argv) {
  return argc >= 4 && strcmp(argv[1], "--scan-unit") == 0;
}

int worker_main(int argc, char **argv) {
  FILE *out = PathFopen(argv[3], "wb");
  if (out == nullptr) return 2;
  run_scan_unit(out, argv[2], argc - 4, argv + 4);
  return fclose(out) == 0 ? 0 : 2;
}
