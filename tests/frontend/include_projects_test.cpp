// The small projects of the corpus's include cases (include_projects/), each
// compiled and run by gcc and verified by tool_verify with the same -I
// folders: the contract that claims what gcc's build returns is proved, the
// one that claims anything else is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/SymExec/case_options.h"
#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/verify_cases";

std::string Joined(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args) s += " '" + a + "'";
  return s;
}

// What f() of the case returns when gcc builds it with the case's options;
// -1 when gcc cannot build it.
int GccValue(const std::string &name, const std::vector<std::string> &args,
             const testrun::ScratchDir &d) {
  d.Put("main.c",
        "#include <stdio.h>\nint f();\nint main(void) { printf(\"%d\\n\", f()); return 0; }\n");
  std::string cmd = "cd '" + kCases + "' && gcc" + Joined(args) + " -o '" + (d / "prog") + "' '" +
                    name + ".c' '" + (d / "main.c") + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return -1;
  cmd = "'" + (d / "prog") + "' > '" + (d / "value") + "'";
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::stoi(testrun::ReadFile(d / "value"));
}

// The value the case's Ensure claims for f.
int Claimed(const std::string &name) {
  std::smatch m;
  std::string text = testrun::ReadFile(kCases + "/" + name + ".c");
  if (!std::regex_search(text, m, std::regex("Ensure __return == ([0-9]+)"))) return -2;
  return std::stoi(m[1]);
}

TEST(IncludeProjects, ProvedExactlyWhenGccAgrees) {
  const char *const kNames[] = {
      "include_once_in_comment",    "include_once_in_active_if",  "include_guard_in_comments",
      "include_guarded",            "include_angle_searches_folders",
      "include_quote_after_line",   "include_quote_after_marker", "include_own_stdbool",
      "include_builtin_stdbool",    "include_stdbool_path_not_builtin"};
  for (const char *base : kNames) {
    for (const std::string &name : {std::string(base), std::string(base) + "_wrong"}) {
      if (testrun::ReadFile(kCases + "/" + name + ".c").empty()) continue;  // no false twin
      std::vector<std::string> args = case_options::Read(kCases, name).args;
      testrun::ScratchDir d;
      int gcc = GccValue(name, args, d);
      std::string cmd = "cd '" + kCases + "' && '" + std::string(ORVO_TOOL_DIR) +
                        "/tool_verify'" + Joined(args) + " '" + name + ".c' > '" + (d / "out") +
                        "' 2>/dev/null";
      std::system(cmd.c_str());
      bool proved = testrun::ReadFile(d / "out").find("RESULT: proved\n") != std::string::npos;
      if (gcc < 0) {
        EXPECT_FALSE(proved) << name << ": gcc cannot build it";
        continue;
      }
      EXPECT_EQ(proved, Claimed(name) == gcc) << name << " (gcc's build returns " << gcc << ")";
    }
  }
}

}  // namespace
