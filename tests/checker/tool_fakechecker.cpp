// The checker with a stand-in worker, for tests:
//   tool_fakechecker <worker> <varnel arguments>...
// runs the checker over the varnel arguments, starting <worker> for every
// translation unit instead of itself.
#include <cstdio>

#include "SymExec/VerifyReport.h"
#include "checker/checker.h"

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  if (argc < 2) {
    fprintf(stderr, "usage: tool_fakechecker <worker> [varnel arguments]...\n");
    return 2;
  }
  // The worker takes the place of the program name.
  return checker_main(argc - 1, argv + 1, argv[1]);
}
