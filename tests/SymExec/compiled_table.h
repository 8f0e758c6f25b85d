// The two runs of a generated table checked against the C compiler: the
// harness built with the compiler CMake found (undefined behaviour traps) and
// run, and tool_verify over an annotated file of the table.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace compiled_table {

// Every mark in text replaced by by.
inline std::string Replace(std::string text, const std::string &mark, const std::string &by) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
    text.replace(at, mark.size(), by);
  }
  return text;
}

// Builds harness.c in the scratch folder with the C compiler and runs it:
// its standard output. A harness that does not build, traps or fails is a
// test failure.
inline std::string HarnessOutput(const testrun::ScratchDir &scratch, const std::string &code) {
  scratch.Put("harness.c", code);
  std::string build = std::string("'") + ORVO_C_COMPILER +
                      "' -O0 -w -fsanitize=undefined -fsanitize-undefined-trap-on-error -o '" +
                      scratch / "harness" + "' '" + scratch / "harness.c" + "' 2>'" + scratch / "cc.err" + "'";
  if (std::system(build.c_str()) != 0) {
    ADD_FAILURE() << "the harness does not build:\n" << testrun::ReadFile(scratch / "cc.err");
    return "";
  }
  std::string run = "'" + scratch / "harness" + "' >'" + scratch / "harness.out" + "'";
  // A trap is undefined behaviour in a case: the table must avoid it.
  if (std::system(run.c_str()) != 0) ADD_FAILURE() << "the harness trapped or failed";
  return testrun::ReadFile(scratch / "harness.out");
}

// The harness's output read as "NAME VALUE" pairs.
inline std::map<std::string, std::string> RunHarness(const testrun::ScratchDir &scratch, const std::string &code) {
  std::map<std::string, std::string> out;
  std::istringstream lines(HarnessOutput(scratch, code));
  for (std::string name, value; lines >> name >> value;) out[name] = value;
  return out;
}

struct Run {
  std::map<std::string, std::string> verdicts;  // function -> proved | unproved | skipped
  std::string result;
  std::string text;
};

// tool_verify --arch ARCH (64 unless given) over the file, written into the
// scratch folder (and into the folder the environment variable keep names,
// when set).
inline Run Verify(const testrun::ScratchDir &scratch, const std::string &file, const std::string &code,
                  const char *keep_variable, const std::string &arch = "64") {
  scratch.Put(file, code);
  if (const char *keep = getenv(keep_variable)) testrun::WriteFile(std::string(keep) + "/" + file, code);
  const std::string tool = std::string(ORVO_TOOL_DIR) + "/tool_verify";
  std::string cmd = "cd '" + scratch.path + "' && '" + tool + "' --arch " + arch + " '" + file + "' >'" +
                    scratch / (file + ".out") + "' 2>'" + scratch / (file + ".err") + "'";
  std::system(cmd.c_str());
  Run run;
  run.text = testrun::ReadFile(scratch / (file + ".out"));
  std::istringstream lines(run.text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("function ", 0) == 0) {
      size_t colon = line.find(':');
      run.verdicts[line.substr(9, colon - 9)] = line.substr(colon + 2);
    } else if (line.rfind("RESULT: ", 0) == 0) {
      run.result = line.substr(8);
    }
  }
  run.text += testrun::ReadFile(scratch / (file + ".err"));
  return run;
}

// The verdict of every function (each with a name and its code, after
// prelude in files named stem_ROUND.c): the text after "function NAME: ", or
// "failed" for one a run stopped on; the run goes on with the ones after it.
// The output of the stopped runs goes to log.
template <typename Function>
std::map<std::string, std::string> VerifyAll(const testrun::ScratchDir &scratch, const std::string &stem,
                                             const std::string &prelude,
                                             const std::vector<Function> &functions,
                                             const char *keep_variable, std::string *log) {
  std::map<std::string, std::string> verdicts;
  size_t from = 0;
  for (int round = 0; from < functions.size(); round++) {
    std::string code = prelude;
    for (size_t i = from; i < functions.size(); i++) code += functions[i].code;
    Run run = Verify(scratch, stem + "_" + std::to_string(round) + ".c", code, keep_variable);
    size_t next = from;
    for (; next < functions.size() && run.verdicts.count(functions[next].name) != 0; next++) {
      verdicts[functions[next].name] = run.verdicts[functions[next].name];
    }
    if (run.result != "failed" || next == functions.size()) break;
    verdicts[functions[next].name] = "failed";
    *log += run.text;
    from = next + 1;
  }
  return verdicts;
}

}  // namespace compiled_table
