// Running tool_driver from the parse driver and include tests.
#pragma once

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace driver_test {

inline std::string Tool() { return std::string(ORVO_TOOL_DIR) + "/tool_driver"; }

// Runs tool_driver with args in dir and replaces dir's path by "<d>".
inline testrun::Result Drive(const testrun::ScratchDir &dir, std::vector<std::string> args) {
  args.insert(args.begin(), Tool());
  testrun::Result r = testrun::RunProgram(args, dir.path);
  for (std::string *text : {&r.out, &r.err}) {
    for (size_t at; (at = text->find(dir.path)) != std::string::npos;) {
      text->replace(at, dir.path.size(), "<d>");
    }
  }
  return r;
}

}  // namespace driver_test
