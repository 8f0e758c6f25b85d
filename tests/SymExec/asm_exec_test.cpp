// Asm statements executed on a C state: every NAME.c of asm_exec/ is run with
// "tool_asm exec" (the executor's trace, the C successors and the pending
// warning with its notes), and the output, exit status and standard error
// must equal NAME.golden. Ids that change with the prelude are replaced:
// "_123" suffixes, unit and invocation numbers. ORVO_UPDATE_GOLDEN=1 writes
// the goldens instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/asm_exec";

using testrun::ReadFile;

std::string Normalise(std::string text) {
  text = std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
  text = std::regex_replace(text, std::regex("Asm unit [0-9]+ invocation [0-9]+"), "Asm unit U invocation I");
  text = std::regex_replace(text, std::regex("_asm_u[0-9]+_call[0-9]+"), "_asm_uU_callI");
  return std::regex_replace(text, std::regex("_[0-9]+"), "_N");
}

std::string RunExec(const std::string &name) {
  char dir[] = "/tmp/orvo-asm-exec-XXXXXX";
  std::string tmp = mkdtemp(dir) != nullptr ? dir : "/tmp";
  std::string out = tmp + "/out.txt", err = tmp + "/err.txt";
  int rc = std::system(("cd " + kCases + " && " + ORVO_TOOL_DIR + "/tool_asm exec " + name + ".c >" +
                        out + " 2>" + err)
                           .c_str());
  int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::string text = ReadFile(out) + "--- status " + std::to_string(status) + "\n" + ReadFile(err);
  std::system(("rm -rf " + tmp).c_str());
  return Normalise(text);
}

class AsmExecCorpus : public testing::TestWithParam<const char *> {};

TEST_P(AsmExecCorpus, MatchesGolden) {
  std::string name = GetParam();
  std::string text = RunExec(name);
  std::string path = kCases + "/" + name + ".golden";
  if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << text;
  EXPECT_EQ(text, ReadFile(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, AsmExecCorpus,
                         testing::Values("cmp_jl_moves", "add_memory", "pointer_write", "pointer_read",
                                         "leaq_movq", "tied_input", "testl_unsigned", "refuse_loop",
                                         "write_only_memory", "refuse_write_only_memory_read"));

}  // namespace
