// Lean file sets of parsed C files (header, records, specification
// derivations, closing structure, proof and check files). The corpus: every
// NAME.c of file_cases/ is run through tool_leanfiles with the options of
// NAME.args from inside the corpus folder; its output, exit status and
// fatal message must equal NAME.golden:
//
//   <standard output>
//   --- status <exit status>
//   <standard error, colour codes removed>
//
// Every set written passes the structural check.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/leanprint/lean_structure.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/leanprint/file_cases";

using testrun::ReadFile;

struct CaseRun {
  std::string out, err;
  int status;
};

CaseRun RunCase(const std::string &name) {
  std::string args = ReadFile(kCases + "/" + name + ".args");
  args.erase(std::remove(args.begin(), args.end(), '\n'), args.end());
  char dir[] = "/tmp/orvo-leanfiles-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {"mkdtemp failed", "", -1};
  std::string out = std::string(dir) + "/out.txt", err = std::string(dir) + "/err.txt";
  std::string cmd = "cd " + kCases + " && " + ORVO_TOOL_DIR + "/tool_leanfiles " + args + " " +
                    name + ".c >" + out + " 2>" + err;
  int rc = std::system(cmd.c_str());
  CaseRun run{ReadFile(out), std::regex_replace(ReadFile(err), std::regex("\x1b\\[[0-9;]*m"), ""),
          WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
  std::system((std::string("rm -rf ") + dir).c_str());
  return run;
}

// The four files of the tool's output and the modules their namespaces name.
LeanFileSet Split(const std::string &out) {
  std::vector<std::string> parts;
  size_t at = 0;
  while ((at = out.find("=== ", at)) != std::string::npos) {
    size_t body = out.find('\n', at) + 1;
    size_t next = out.find("\n=== ", body);
    parts.push_back(out.substr(body, next == std::string::npos ? std::string::npos
                                                                : next + 1 - body));
    at = next == std::string::npos ? out.size() : next + 1;
  }
  parts.resize(4);
  auto module = [](const std::string &text) {
    std::smatch m;
    std::regex_search(text, m, std::regex("\nnamespace ([^\n]+)\n"));
    return m[1].str();
  };
  return {parts[0], parts[1], parts[2], parts[3], module(parts[0]), module(parts[2]),
          module(parts[3])};
}

TEST(LeanFileSetCorpusTest, EveryCaseMatchesItsGolden) {
  std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    CaseRun run = RunCase(name);
    std::string text = run.out + "--- status " + std::to_string(run.status) + "\n" + run.err;
    std::string golden = kCases + "/" + name + ".golden";
    if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << text;
    EXPECT_EQ(text, ReadFile(golden));
    if (run.status == 0) {
      EXPECT_EQ(lean_structure::Check(Split(run.out)), std::vector<std::string>{});
    }
  }
}

}  // namespace
