// The reference compiler of the differential tests: every test that holds
// the front end against gcc (or clang) runs the compiler through here, in a
// folder of its own, with its standard output, error and exit status kept
// apart.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace gcc_reference {

// The language gcc reads in every comparison (gcc 12's default, named so that
// another gcc reads the same).
inline const char kStd[] = "-std=gnu17";

// The path of the program `name` on PATH, or "" when there is none.
inline std::string FindProgram(const std::string &name) {
  const char *path = getenv("PATH");
  std::string dirs = path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = end > at ? dirs.substr(at, end - at) : ".";
    std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    at = end + 1;
  }
  return "";
}

// `compiler args...` run in the folder dir (relative file names in args and
// in the compiler's output are dir's). Status 127 when the compiler is not
// on PATH.
inline testrun::Result RunCompiler(const std::string &compiler, const std::vector<std::string> &args,
                                   const std::string &dir) {
  std::string program = FindProgram(compiler);
  if (program.empty()) return testrun::Result{127, "", compiler + ": not found\n"};
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  return testrun::RunProgram(argv, dir, dir);
}

// `gcc -std=gnu17 args...` in dir.
inline testrun::Result Gcc(const std::vector<std::string> &args, const std::string &dir) {
  std::vector<std::string> all = {kStd};
  all.insert(all.end(), args.begin(), args.end());
  return RunCompiler("gcc", all, dir);
}

// gcc with options over text, written as the file `name` in a fresh folder:
// `gcc -std=gnu17 options... name`.
inline testrun::Result GccText(const std::vector<std::string> &options, const std::string &text,
                               const std::string &name = "t.c") {
  testrun::ScratchDir scratch;
  scratch.Put(name, text);
  std::vector<std::string> args = options;
  args.push_back(name);
  return Gcc(args, scratch.path);
}

}  // namespace gcc_reference
