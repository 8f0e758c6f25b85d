// What the tables that hold tool_verify to the C compiler share: a harness
// built with the C compiler (undefined behaviour traps) and run, and runs of
// tool_verify --arch 64 over generated files, read as one verdict a function.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace compiled_diff {

// Builds source as harness.c in scratch and runs it; its standard output,
// or a test failure and false.
inline bool RunHarness(const testrun::ScratchDir &scratch, const std::string &source,
                       std::string *out) {
  scratch.Put("harness.c", source);
  std::string build = std::string("'") + ORVO_C_COMPILER +
                      "' -O0 -w -fsanitize=undefined -fsanitize-undefined-trap-on-error -o '" +
                      scratch / "harness" + "' '" + scratch / "harness.c" + "' 2>'" + scratch / "cc.err" + "'";
  if (std::system(build.c_str()) != 0) {
    ADD_FAILURE() << "the harness does not build:\n" << testrun::ReadFile(scratch / "cc.err");
    return false;
  }
  std::string run = "'" + scratch / "harness" + "' >'" + scratch / "harness.out" + "'";
  if (std::system(run.c_str()) != 0) {
    ADD_FAILURE() << "the harness failed";
    return false;
  }
  *out = testrun::ReadFile(scratch / "harness.out");
  return true;
}

struct Verdicts {
  std::map<std::string, std::string> function;  // name -> proved / unproved
  std::string result;
  std::string text;
};

// Verifies code written as file in scratch; with the environment variable
// keep_env set to a folder, a copy of the file goes there.
inline Verdicts Verify(const testrun::ScratchDir &scratch, const std::string &file,
                       const std::string &code, const char *keep_env) {
  scratch.Put(file, code);
  if (const char *keep = getenv(keep_env)) testrun::WriteFile(std::string(keep) + "/" + file, code);
  const std::string tool = std::string(ORVO_TOOL_DIR) + "/tool_verify";
  testrun::Result r = testrun::RunProgram({tool, "--arch", "64", scratch / file}, scratch.path);
  Verdicts v;
  v.text = r.out + r.err;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    if (line.compare(0, 9, "function ") == 0) {
      size_t colon = line.find(':');
      v.function[line.substr(9, colon - 9)] = line.substr(colon + 2);
    } else if (line.compare(0, 8, "RESULT: ") == 0) {
      v.result = line.substr(8);
    }
  }
  return v;
}

// The verdict of every function (each with a name and its code, after
// prelude in files named stem_ROUND.c): the text after "function NAME: ", or
// "failed" for one a run stopped on; the run goes on with the ones after it.
// The output of the stopped runs goes to log.
template <typename Function>
std::map<std::string, std::string> VerifyAll(const testrun::ScratchDir &scratch, const std::string &stem,
                                             const std::string &prelude,
                                             const std::vector<Function> &functions,
                                             const char *keep_env, std::string *log) {
  std::map<std::string, std::string> verdicts;
  size_t from = 0;
  for (int round = 0; from < functions.size(); round++) {
    std::string code = prelude;
    for (size_t i = from; i < functions.size(); i++) code += functions[i].code;
    Verdicts v = Verify(scratch, stem + "_" + std::to_string(round) + ".c", code, keep_env);
    size_t next = from;
    for (; next < functions.size() && v.function.count(functions[next].name) != 0; next++) {
      verdicts[functions[next].name] = v.function[functions[next].name];
    }
    if (v.result != "failed" || next == functions.size()) break;
    verdicts[functions[next].name] = "failed";
    *log += v.text;
    from = next + 1;
  }
  return verdicts;
}

}  // namespace compiled_diff
