// The tool_verify corpus: every NAME.c of verify_cases/ starts with
// "// expect: proved|unproved|failed|nothing verified" (a line
// "// args: ..." among the first three gives options every run of the case
// takes, such as the machine profile of inline asm) and is run from inside
// the corpus folder in two modes, plain and --full-auto, each compared with
// its golden (NAME.golden, NAME.full_auto.golden):
//
//   <standard output>
//   --- status <exit status>
//   <standard error, colour codes removed>
//
// Beside the goldens: the RESULT line is the expected one (with --full-auto an
// unproved case stops, so it fails), the JSON report's status agrees with the
// text, a run with the Auto-VC-Checking report proves exactly what a run
// without it proves, and every proved case has a false twin (a case named
// NAME_something) that is not proved. The agreement checks read the plain
// run from its golden, which the golden test holds the tool to, instead of
// running the whole corpus again under the sanitizers. A generated family of one template with
// one bound per function is proved exactly for the bounds that hold.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "tests/SymExec/case_options.h"
#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/verify_cases";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

using testrun::ReadFile;

std::string Expected(const std::string &name) {
  std::string expect = case_options::Read(kCases, name).expect;
  return expect.empty() ? "(no expect line)" : expect;
}

// The options of a case (none without an args line).
std::vector<std::string> CaseArgs(const std::string &name) {
  return case_options::Read(kCases, name).args;
}

// The case's own options, then args.
std::vector<std::string> WithCaseArgs(const std::string &name, std::vector<std::string> args) {
  std::vector<std::string> all = CaseArgs(name);
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

struct CaseRun {
  int status;
  std::string out;
  std::string err;
};

CaseRun RunIn(const std::string &dir, const std::vector<std::string> &args) {
  testrun::ScratchDir scratch;
  std::string cmd = "cd '" + dir + "' && '" + kTool + "'";
  for (const std::string &a : args) cmd += " '" + a + "'";
  cmd += " >'" + scratch / "out" + "' 2>'" + scratch / "err" + "'";
  int rc = std::system(cmd.c_str());
  CaseRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(scratch / "out"),
        std::regex_replace(ReadFile(scratch / "err"), std::regex("\x1b\\[[0-9;]*m"), "")};
  return r;
}

std::string Shown(const CaseRun &r) {
  return r.out + "--- status " + std::to_string(r.status) + "\n" + r.err;
}

// The plain run of a case as its golden records it.
CaseRun PlainRun(const std::string &name) {
  const std::string golden = ReadFile(kCases + "/" + name + ".golden");
  std::smatch m;
  if (!std::regex_search(golden, m, std::regex("(^|\n)--- status (-?[0-9]+)\n"))) {
    ADD_FAILURE() << name << ".golden has no status line";
    return CaseRun{-1, golden, ""};
  }
  const size_t out_end = static_cast<size_t>(m.position(0)) + m[1].length();
  CaseRun run{std::stoi(m[2]), golden.substr(0, out_end),
              golden.substr(static_cast<size_t>(m.position(0) + m.length(0)))};
  EXPECT_EQ(Shown(run), golden) << "the golden is read back as it was written";
  return run;
}

std::string ResultLine(const std::string &out) {
  size_t at = out.rfind("RESULT: ");
  if (at == std::string::npos) return "(none)";
  return out.substr(at + 8, out.find('\n', at) - at - 8);
}

std::string JsonStatus(const std::string &json) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"status\": \"([a-z ]+)\""))) return "(none)";
  return m[1];
}

// With --full-auto the first unproved obligation stops the run; a case
// whose only open obligations are never checked (written derivations) says
// so on its second line, "// expect --full-auto: ...".
std::string ExpectedFullAuto(const std::string &name, const std::string &expect) {
  std::string text = ReadFile(kCases + "/" + name + ".c");
  const std::string prefix = "// expect --full-auto: ";
  size_t second = text.find('\n') + 1;
  if (text.compare(second, prefix.size(), prefix) == 0) {
    return text.substr(second + prefix.size(), text.find('\n', second) - second - prefix.size());
  }
  return expect == "unproved" ? "failed" : expect;
}

// One test per case and mode, so that the corpus spreads over the program's
// shards however many cases it holds.
class VerifyCorpusTest : public testing::TestWithParam<std::tuple<const char *, std::string>> {};

TEST_P(VerifyCorpusTest, MatchesItsGolden) {
  const std::string mode = std::get<0>(GetParam());
  const std::string &name = std::get<1>(GetParam());
  std::vector<std::string> args;
  if (!mode.empty()) args.push_back(mode);
  args.push_back(name + ".c");
  CaseRun r = RunIn(kCases, WithCaseArgs(name, args));
  const std::string golden = kCases + "/" + name + (mode.empty() ? "" : ".full_auto") + ".golden";
  EXPECT_EQ(Shown(r), ReadFile(golden));
  const std::string expect = Expected(name);
  EXPECT_EQ(ResultLine(r.out), mode.empty() ? expect : ExpectedFullAuto(name, expect));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyCorpusTest,
    testing::Combine(testing::Values("", "--full-auto"),
                     testing::ValuesIn(testrun::CaseNames(kCases, ".c"))),
    [](const testing::TestParamInfo<std::tuple<const char *, std::string>> &info) {
      return std::string(std::get<0>(info.param)[0] == '\0' ? "Plain_" : "FullAuto_") +
             std::get<1>(info.param);
    });

class VerifyCorpusAgreementTest : public testing::TestWithParam<std::string> {};

TEST_P(VerifyCorpusAgreementTest, JsonStatusAgreesWithText) {
  const std::string &name = GetParam();
  CaseRun text = PlainRun(name);
  CaseRun json = RunIn(kCases, WithCaseArgs(name, {"--json", name + ".c"}));
  EXPECT_EQ(json.status, text.status);
  EXPECT_EQ(JsonStatus(json.out), ResultLine(text.out));
  EXPECT_EQ(json.out.find("RESULT"), std::string::npos);
}

TEST_P(VerifyCorpusAgreementTest, AutoVcReportChangesNoVerdict) {
  const std::string &name = GetParam();
  testrun::ScratchDir scratch;
  CaseRun plain = PlainRun(name);
  CaseRun reported =
      RunIn(kCases, WithCaseArgs(name, {"--auto-vc-report", scratch / "report.c", name + ".c"}));
  EXPECT_EQ(reported.status, plain.status);
  EXPECT_EQ(reported.out, plain.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyCorpusAgreementTest,
                         testing::ValuesIn(testrun::CaseNames(kCases, ".c")),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

// Soundness: every proved case has a false twin that is not proved.
TEST(VerifyCorpusTwinTest, EveryProvedCaseHasAFalseTwin) {
  const std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  for (const std::string &name : names) {
    if (Expected(name) != "proved") continue;
    SCOPED_TRACE(name);
    int twins = 0;
    for (const std::string &other : names) {
      if (other.compare(0, name.size() + 1, name + "_") == 0 && Expected(other) != "proved") twins++;
    }
    EXPECT_GT(twins, 0) << "no false twin";
  }
}

// One template, one function per candidate bound: x + 1 < K holds for every
// 0 <= x < 10 exactly when K >= 11.
TEST(VerifyCorpusBoundTest, BoundFamilyIsProvedExactlyWhereTheBoundHolds) {
  testrun::ScratchDir scratch;
  for (int k = 8; k <= 14; k++) {
    SCOPED_TRACE(k);
    std::string file = "bound_" + std::to_string(k) + ".c";
    scratch.Put(file, "int bound(int x)\n"
                      "  /*@ Require 0 <= x && x < 10\n"
                      "      Ensure __return < " + std::to_string(k) + " */\n"
                      "{\n"
                      "  return x + 1;\n"
                      "}\n");
    const bool holds = k >= 11;
    for (const char *mode : {"", "--full-auto"}) {
      SCOPED_TRACE(mode);
      std::vector<std::string> args;
      if (mode[0] != '\0') args.push_back(mode);
      args.push_back(file);
      CaseRun r = RunIn(scratch.path, args);
      EXPECT_EQ(ResultLine(r.out), holds ? "proved" : (mode[0] != '\0' ? "failed" : "unproved"))
          << r.out << r.err;
      EXPECT_EQ(r.status, holds ? 0 : (mode[0] != '\0' ? 1 : 2));
    }
  }
}

}  // namespace
