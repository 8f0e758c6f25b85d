// tool_coq_files over the corpus of coq_files_cases/: every NAME.c, run with
// the options of NAME.args into a fresh folder, must print NAME.golden and
// exit 0 (ORVO_UPDATE_GOLDEN=1 rewrites the goldens). The goldens are whole
// Coq file sets of programs without verified functions: specification
// modules, derivation entailments, heap-model files and their imports; the
// CTest coq_witness_sets_check.sh compiles them with coqc.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/SymExec/coq_set_check.h"
#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/coq_files_cases";

using testrun::ReadFile;

struct CaseRun {
  int status;
  std::string out, err;
};

CaseRun RunCase(const std::string &name) {
  std::string args = ReadFile(kCases + "/" + name + ".args");
  args.erase(std::remove(args.begin(), args.end(), '\n'), args.end());
  char dir[] = "/tmp/orvo-coqfiles-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {-1, "", "mkdtemp failed"};
  std::string out = std::string(dir) + "/out.txt", err = std::string(dir) + "/err.txt";
  std::string cmd = "cd " + kCases + " && " + ORVO_TOOL_DIR + "/tool_coq_files " + args +
                    " --out-dir " + dir + " " + name + ".c >" + out + " 2>" + err;
  int rc = std::system(cmd.c_str());
  CaseRun run{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out), ReadFile(err)};
  std::system((std::string("rm -rf ") + dir).c_str());
  return run;
}

TEST(CoqFilesCorpusTest, EveryCaseMatchesItsGolden) {
  std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    CaseRun run = RunCase(name);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string golden = kCases + "/" + name + ".golden";
    if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << run.out;
    EXPECT_EQ(run.out, ReadFile(golden));
    auto files = CoqSetSplit(run.out);
    ASSERT_EQ(files.count(name + "_goal_check.v"), 1u);
    CoqSetCheckAcrossFiles(files[name + "_goal.v"], files[name + "_proof_auto.v"],
                           files[name + "_proof_manual.v"]);
  }
}

}  // namespace
