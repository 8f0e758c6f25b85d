// The semantic-check corpus: every NAME.h of semcheck_cases/ is run through
// tool_semcheck (with the options of NAME.args when present) from inside the
// corpus folder, and its output, exit status and fatal message with hints
// must equal NAME.golden:
//
//   <standard output>
//   --- status <exit status>
//   <standard error, colour codes removed>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/semantics/semcheck_cases";

using testrun::ReadFile;

bool Exists(const std::string &path) { return std::ifstream(path).good(); }


std::string RunCase(const std::string &name) {
  std::string args;
  if (Exists(kCases + "/" + name + ".args")) {
    args = ReadFile(kCases + "/" + name + ".args");
    args.erase(std::remove(args.begin(), args.end(), '\n'), args.end());
  }
  char dir[] = "/tmp/orvo-semcheck-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "mkdtemp failed";
  std::string out = std::string(dir) + "/out.txt", err = std::string(dir) + "/err.txt";
  std::string cmd = "cd " + kCases + " && " + ORVO_TOOL_DIR + "/tool_semcheck " + args + " " +
                    name + ".h >" + out + " 2>" + err;
  int rc = std::system(cmd.c_str());
  int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::string text = ReadFile(out) + "--- status " + std::to_string(status) + "\n" +
                     std::regex_replace(ReadFile(err), std::regex("\x1b\\[[0-9;]*m"), "");
  std::system((std::string("rm -rf ") + dir).c_str());
  return text;
}

TEST(SemcheckCorpusTest, EveryCaseMatchesItsGolden) {
  std::vector<std::string> names = testrun::CaseNames(kCases, ".h");
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Exists(kCases + "/" + name + ".golden"));
    EXPECT_EQ(RunCase(name), ReadFile(kCases + "/" + name + ".golden"));
  }
}

}  // namespace
