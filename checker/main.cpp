// varnel: the declaration-coverage checker, and its own worker.
#include "SymExec/VerifyReport.h"
#include "checker/checker.h"
#include "platform/args.h"
#include "platform/file.h"
#include "platform/stack.h"

namespace {

int Varnel(int argc, char **argv) {
  VerifyReportInstallSink();
  // An argument that is not UTF-8 cannot name anything the checker handles.
  if (!ArgsAreUtf8(argc, argv)) return 2;
  if (is_worker_invocation(argc, argv)) return worker_main(argc, argv);
  return checker_main(argc, argv, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  PlatformHoldStandardDescriptors();
  return RunOnWorkStack(Varnel, argc, argv);
}
