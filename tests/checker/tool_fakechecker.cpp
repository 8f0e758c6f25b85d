// The checker with a stand-in worker, for tests:
//   tool_fakechecker [--jobs N] [--cpu-limit S] [--wall-limit W] <worker>
//                    <varnel arguments>...
// runs the checker over the varnel arguments, starting <worker> for every
// translation unit instead of itself, with at most N workers at once (default:
// one per processor), S seconds of CPU time for each (default: the real
// limit) and W seconds of wall-clock time (default: S). The worker may be the
// real varnel.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SymExec/VerifyReport.h"
#include "checker/checker.h"

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  int32_t jobs = 0, cpu_limit = kWorkerCpuLimitSeconds, wall_limit = -1;
  int first = 1;
  while (first + 1 < argc) {
    if (strcmp(argv[first], "--jobs") == 0) {
      jobs = atoi(argv[first + 1]);
    } else if (strcmp(argv[first], "--cpu-limit") == 0) {
      cpu_limit = atoi(argv[first + 1]);
    } else if (strcmp(argv[first], "--wall-limit") == 0) {
      wall_limit = atoi(argv[first + 1]);
    } else {
      break;
    }
    first += 2;
  }
  if (first >= argc) {
    fprintf(stderr,
            "usage: tool_fakechecker [--jobs N] [--cpu-limit S] [--wall-limit W] <worker> "
            "[varnel arguments]...\n");
    return 2;
  }
  // The worker takes the place of the program name.
  return checker_main(argc - first, argv + first, argv[first], jobs, cpu_limit, wall_limit);
}
