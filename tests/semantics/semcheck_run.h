// tool_semcheck run by the built binary from a scratch folder, for tests of
// hostile input. A bound that failed to stop a reproducer must not hang the
// test: the run may use at most kSemcheckCpuSeconds of CPU time, far beyond
// what any passing run takes. A CPU-time limit, not a wall-clock one, so that
// a slow or busy machine cannot end a correct run.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/checker/run_helper.h"

namespace semcheck_run {

constexpr int kSemcheckCpuSeconds = 300;

struct Outcome {
  int status;  // exit status; 128 + signal when the run was killed
  std::string out;
  std::string err;  // colour codes removed
};

// Runs tool_semcheck with args from inside dir; runner, when given, is a
// command that runs it (as another user).
inline Outcome Semcheck(const testrun::ScratchDir &dir, const std::string &args,
                        const std::string &runner = "") {
  std::string out = dir / "out.txt", err = dir / "err.txt";
  std::string cmd = "cd '" + dir.path + "' && ulimit -t " + std::to_string(kSemcheckCpuSeconds) +
                    " && " + runner + (runner.empty() ? "" : " ") + ORVO_TOOL_DIR +
                    "/tool_semcheck " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
  int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc), testrun::ReadFile(out),
          std::regex_replace(testrun::ReadFile(err), std::regex("\x1b\\[[0-9;]*m"), "")};
}

}  // namespace semcheck_run
