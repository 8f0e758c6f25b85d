// Functions with inline asm through tool_verify: the report of the pending
// asm proofs (JSON warning with one note per invocation, the status, the asm
// count, --full-auto) and the --exec-info trace of one invocation. Inputs are
// the asm cases of verify_cases/; goldens in asm_verify/. Unit and invocation
// ids and "_123" suffixes are replaced, since they move with the prelude.
// ORVO_UPDATE_GOLDEN=1 writes the goldens instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/verify_cases";
const std::string kGoldens = std::string(ORVO_TEST_DATA) + "/SymExec/asm_verify";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

using testrun::ReadFile;

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

ToolRun Verify(const std::vector<std::string> &args) {
  testrun::ScratchDir scratch;
  std::string cmd = "cd '" + kCases + "' && '" + kTool + "' --arch 64 --endian little";
  for (const std::string &a : args) cmd += " '" + a + "'";
  cmd += " >'" + scratch / "out" + "' 2>'" + scratch / "err" + "'";
  int rc = std::system(cmd.c_str());
  return ToolRun{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(scratch / "out"),
             std::regex_replace(ReadFile(scratch / "err"), std::regex("\x1b\\[[0-9;]*m"), "")};
}

std::string Normalise(std::string text) {
  text = std::regex_replace(text, std::regex("Asm unit [0-9]+ invocation [0-9]+"), "Asm unit U invocation I");
  text = std::regex_replace(text, std::regex("_asm_u[0-9]+_call[0-9]+"), "_asm_uU_callI");
  text = std::regex_replace(text, std::regex("unit=[0-9]+"), "unit=U");
  return std::regex_replace(text, std::regex("_[0-9]+"), "_N");
}

void CompareWithGolden(const std::string &text, const std::string &name) {
  const std::string path = kGoldens + "/" + name;
  if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << text;
  EXPECT_EQ(text, ReadFile(path));
}

int Count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(AsmVerifyReportTest, JsonWarnsOnceWithOneNotePerInvocation) {
  // One statement met in two C states: two invocations.
  ToolRun r = Verify({"--json", "asm_two_states.c"});
  EXPECT_EQ(r.status, 2) << r.err;
  std::string json = Normalise(r.out);
  EXPECT_EQ(Count(json, "\"message\": \"Inline assembly symbolic execution; machine/boundary proof "
                        "dependencies pending\""),
            1);
  EXPECT_EQ(Count(json, "\"twice_asm_uU_callI: 1 correlated exit(s), machine/boundary proof "
                        "dependencies pending.\""),
            2);
  EXPECT_EQ(Count(json, "\"status\": \"unproved\""), 1);
  CompareWithGolden(json, "two_states.json.golden");
}

TEST(AsmVerifyReportTest, TextCountsTwoObligationsPerInvocation) {
  struct Row {
    const char *file;
    const char *count;
  };
  const Row rows[] = {{"asm_cmp_jl.c", " asm 2\n"}, {"asm_loop_inv.c", " asm 2\n"},
                      {"asm_two_states.c", " asm 4\n"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.file);
    ToolRun r = Verify({row.file});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(Count(r.out, row.count), 1) << r.out;
    EXPECT_NE(r.out.find("RESULT: unproved\n"), std::string::npos) << r.out;
  }
}

TEST(AsmVerifyReportTest, FullAutoStopsOnThePendingProofs) {
  // Every other obligation of the loop case is proved.
  ToolRun r = Verify({"--full-auto", "asm_loop_inv.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "RESULT: failed\n");
  EXPECT_EQ(Count(r.err, "fatal error: Inline assembly machine/boundary proof dependencies are pending"), 1)
      << r.err;
}

TEST(AsmVerifyTraceTest, ExecInfoShowsTheMachineRun) {
  // cmpl, jl and two moves: both jump paths, their flags, two exits and
  // their C successors.
  ToolRun r = Verify({"--exec-info", "asm_cmp_jl.c"});
  EXPECT_EQ(r.status, 2) << r.err;
  const size_t from = r.out.find("### Stmt `asm_call");
  ASSERT_NE(from, std::string::npos) << r.out;
  const size_t to = r.out.find("### Stmt", from + 1);
  std::string trace = Normalise(r.out.substr(from, to == std::string::npos ? std::string::npos : to - from));
  for (const char *heading : {"### Asm unit U invocation I: captured C state",
                              "### Asm unit U invocation I: machine entry", "#### Asm instruction 1: cmpl (before)",
                              "#### Asm instruction 2: jl (branch taken)", "#### Asm instruction 2: jl (fallthrough)",
                              "### Asm unit U invocation I: machine exit 2",
                              "### Asm unit U invocation I: C successor 2"}) {
    EXPECT_EQ(Count(trace, heading), 1) << heading;
  }
  EXPECT_GT(Count(trace, "\nFlags: "), 0);
  CompareWithGolden(trace, "cmp_jl.exec_info.golden");
}

}  // namespace
