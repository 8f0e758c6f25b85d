// The inline-asm corpus: every NAME.c of asm_cases/ is run through tool_asm
// with the options and mode of NAME.args, from inside the corpus folder, and
// its output, exit status and fatal message with hints must equal
// NAME.golden:
//
//   <standard output>
//   --- status <exit status>
//   <standard error, colour codes removed>
//
// Unit ids depend on how many entities the prelude makes, so they are shown
// as "ID".
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/asm_cases";

using testrun::ReadFile;

std::string RunCase(const std::string &name) {
  std::string args = ReadFile(kCases + "/" + name + ".args");
  args.erase(std::remove(args.begin(), args.end(), '\n'), args.end());
  char dir[] = "/tmp/orvo-asm-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "mkdtemp failed";
  std::string out = std::string(dir) + "/out.txt", err = std::string(dir) + "/err.txt";
  std::string cmd = "cd " + kCases + " && " + ORVO_TOOL_DIR + "/tool_asm " + args + " " + name +
                    ".c >" + out + " 2>" + err;
  int rc = std::system(cmd.c_str());
  int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::string text = ReadFile(out) + "--- status " + std::to_string(status) + "\n" +
                     std::regex_replace(ReadFile(err), std::regex("\x1b\\[[0-9;]*m"), "");
  std::system((std::string("rm -rf ") + dir).c_str());
  return std::regex_replace(text, std::regex("^(unit|program) [0-9]+", std::regex::multiline),
                            "$1 ID");
}

TEST(AsmCorpusTest, EveryCaseMatchesItsGolden) {
  std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::ifstream(kCases + "/" + name + ".golden").good());
    EXPECT_EQ(RunCase(name), ReadFile(kCases + "/" + name + ".golden"));
  }
}

// The ALU and jump tables run in one process each, one case per line.
TEST(AsmCorpusTest, AluAndJumpTablesMatchTheirGoldens) {
  const std::string dir = std::string(ORVO_TEST_DATA) + "/SymExec/asm_alu";
  for (const char *mode : {"alu", "jcc"}) {
    SCOPED_TRACE(mode);
    char tmp[] = "/tmp/orvo-asm-alu-XXXXXX";
    ASSERT_NE(mkdtemp(tmp), nullptr);
    std::string out = std::string(tmp) + "/out.txt";
    std::string cmd = std::string(ORVO_TOOL_DIR) + "/tool_asm " + mode + " - <" + dir + "/" +
                      mode + ".txt >" + out;
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);
    EXPECT_EQ(ReadFile(out), ReadFile(dir + "/" + mode + ".golden"));
    std::system((std::string("rm -rf ") + tmp).c_str());
  }
}

}  // namespace
