// tool_verify run as a program: skipped functions, runs that verify
// nothing, written derivations, fatal runs in text and JSON output, options,
// and the proof files and Auto-VC-Checking report written only when asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/verify_cases";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

testrun::Result Verify(const std::vector<std::string> &args, const testrun::ScratchDir &scratch) {
  std::vector<std::string> all = {kTool};
  all.insert(all.end(), args.begin(), args.end());
  return testrun::RunProgram(all, scratch.path);
}

bool Exists(const std::string &path) { return std::filesystem::exists(path); }

// The members of the JSON report a test reads, as printed.
std::string StatusLine(const std::string &json) {
  size_t at = json.find("\"status\": ");
  if (at == std::string::npos) return "(none)";
  size_t end = json.find('\n', at);
  return json.substr(at, end - at);
}

TEST(VerifyToolTest, FunctionsWithoutSpecificationAreSkipped) {
  testrun::ScratchDir scratch;
  testrun::Result text = Verify({kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(text.status, 3);
  EXPECT_EQ(text.out,
            "function plain: skipped\n"
            "function nothing: skipped\n"
            "RESULT: nothing verified\n");
  EXPECT_EQ(text.err, "");

  testrun::Result json = Verify({"--json", kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(json.status, 3);
  ASSERT_FALSE(json.out.empty());
  EXPECT_EQ(json.out[0], '{');
  EXPECT_EQ(json.out.find("RESULT"), std::string::npos);
  EXPECT_EQ(json.out.find("function plain"), std::string::npos);
  EXPECT_EQ(StatusLine(json.out), "\"status\": \"nothing verified\",");
  // No function entry: nothing was run.
  EXPECT_NE(json.out.find("\"verification_conditions\": []"), std::string::npos) << json.out;
}

// A file with nothing in it proves nothing, in either output mode.
TEST(VerifyToolTest, AnEmptyFileVerifiesNothing) {
  testrun::ScratchDir scratch;
  scratch.Put("empty.c", "");
  testrun::Result text = Verify({scratch / "empty.c"}, scratch);
  EXPECT_EQ(text.status, 3);
  EXPECT_EQ(text.out, "RESULT: nothing verified\n");
  EXPECT_EQ(text.err, "");
  for (const char *flag : {"--json", "--Json-output"}) {
    SCOPED_TRACE(flag);
    testrun::Result json = Verify({flag, scratch / "empty.c"}, scratch);
    EXPECT_EQ(json.status, 3);
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.out,
              "{\n"
              "  \"schema_version\": 1,\n"
              "  \"file\": \"" + scratch / "empty.c" + "\",\n"
              "  \"function\": null,\n"
              "  \"loaded_strategies\": [],\n"
              "  \"status\": \"nothing verified\",\n"
              "  \"diagnostics\": [],\n"
              "  \"assertions\": null,\n"
              "  \"verification_conditions\": []\n"
              "}\n");
  }
}

// The JSON report shows the state a verified function ended in: the
// copied struct's cells, both holding the source's values.
TEST(VerifyToolTest, JsonShowsTheEndState) {
  testrun::ScratchDir scratch;
  testrun::Result json = Verify({"--json", kCases + "/struct_copy.c"}, scratch);
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.find("\"assertions\": null"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("store(&(dst->x), a, I32)"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("store(&(src->x), a, I32)"), std::string::npos) << json.out;
}

TEST(VerifyToolTest, SyntaxOnlyVerifiesNothing) {
  testrun::ScratchDir scratch;
  for (const char *file : {"arith_add.c", "call_spec.c"}) {
    SCOPED_TRACE(file);
    testrun::Result r = Verify({"--syntax-only", kCases + "/" + file}, scratch);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "RESULT: nothing verified\n");
  }
}

// A written derivation is never solved: a file whose only obligation is one
// comes out unproved in both output modes, with the derivation named.
TEST(VerifyToolTest, WrittenDerivationCountsUnproved) {
  testrun::ScratchDir scratch;
  scratch.Put("derived.c",
              "int clamp(int x, int lo, int hi)\n"
              "  /*@ exact\n"
              "      Require lo <= hi\n"
              "      Ensure lo <= __return && __return <= hi */\n"
              "  /*@ lower <= exact\n"
              "      Require lo <= hi\n"
              "      Ensure lo <= __return */\n"
              "  ;\n");
  testrun::Result text = Verify({scratch / "derived.c"}, scratch);
  EXPECT_EQ(text.status, 2) << text.err;
  EXPECT_EQ(text.out,
            "derivation clamp: lower <= exact: manual spec_entailment line 1: Cannot "
            "automatically prove a function spec entailment.\n"
            "RESULT: unproved\n");
  testrun::Result json = Verify({"--Json-output", scratch / "derived.c"}, scratch);
  EXPECT_EQ(json.status, 2) << json.err;
  EXPECT_EQ(StatusLine(json.out), "\"status\": \"unproved\",");
  EXPECT_NE(json.out.find("\"kind\": \"spec_entailment\""), std::string::npos) << json.out;
}

TEST(VerifyToolTest, FatalRunsInBothOutputModes) {
  testrun::ScratchDir scratch;
  testrun::Result text = Verify({kCases + "/syntax_error.c"}, scratch);
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "RESULT: failed\n");
  EXPECT_NE(text.err.find("fatal error: Syntax error: unexpected token ';' in "),
            std::string::npos)
      << text.err;
  EXPECT_NE(text.err.find("syntax_error.c:7:12"), std::string::npos) << text.err;

  testrun::Result json = Verify({"--json", kCases + "/syntax_error.c"}, scratch);
  EXPECT_EQ(json.status, 1);
  ASSERT_FALSE(json.out.empty());
  EXPECT_EQ(json.out[0], '{');
  EXPECT_EQ(json.out.find("RESULT"), std::string::npos);
  EXPECT_EQ(StatusLine(json.out), "\"status\": \"failed\",");
  EXPECT_NE(json.out.find("\"severity\": \"error\""), std::string::npos) << json.out;
}

TEST(VerifyToolTest, CommandLineErrors) {
  testrun::ScratchDir scratch;
  struct Row {
    std::vector<std::string> args;
    const char *message;
  };
  const std::vector<Row> rows = {
      {{"--no-such-option", kCases + "/no_spec.c"}, "--no-such-option"},
      {{}, "no input file"},
      {{kCases + "/does_not_exist.c"}, "does_not_exist.c"},
      {{"--auto-vc-report", scratch / "no/such/folder/report.c", kCases + "/no_spec.c"},
       "cannot open file"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.message);
    testrun::Result r = Verify(row.args, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "RESULT: failed\n");
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
  }
  testrun::Result help = Verify({"--help"}, scratch);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("tool_verify"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("RESULT"), std::string::npos);
}

// Proof files are opened and printed only when an output folder asks for
// them; the Auto-VC-Checking report only with its option.
TEST(VerifyToolTest, ProofFilesOnlyWhenAsked) {
  testrun::ScratchDir scratch;
  testrun::Result none = Verify({kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(none.status, 3);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path));

  testrun::Result coq = Verify({"--coq-output-dir", scratch / "coq", kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(coq.status, 3) << coq.err;
  EXPECT_TRUE(Exists(scratch / "coq/no_spec_goal.v"));
  EXPECT_TRUE(Exists(scratch / "coq/no_spec_proof_auto.v"));
  EXPECT_TRUE(Exists(scratch / "coq/no_spec_proof_manual.v"));
  EXPECT_TRUE(Exists(scratch / "coq/no_spec_goal_check.v"));
  EXPECT_EQ(coq.out, "function plain: skipped\nfunction nothing: skipped\nRESULT: nothing verified\n");

  testrun::Result lean =
      Verify({"--lean-output-dir", scratch / "lean", kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(lean.status, 3) << lean.err;
  EXPECT_TRUE(Exists(scratch / "lean/no_spec_goal.lean"));
  EXPECT_FALSE(Exists(scratch / "lean/no_spec_goal.v"));

  testrun::Result report =
      Verify({"--auto-vc-report", scratch / "report.c", kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(report.status, 3) << report.err;
  std::string copy = testrun::ReadFile(scratch / "report.c");
  EXPECT_NE(copy.find("int plain(int x)"), std::string::npos) << copy;
}

TEST(VerifyToolTest, TimingNamesOnlyVerifiedFunctions) {
  testrun::ScratchDir scratch;
  testrun::Result r = Verify({"--timing", kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err.find("time "), std::string::npos) << r.err;
}

// A call reads its callee's specification chain: a callee whose body was
// finished (and its opened instances released) before the caller is still
// applied at each call, and a caller that breaks its precondition or its
// postcondition is not proved.
TEST(VerifyToolTest, CallsOfFunctionsDefinedEarlier) {
  const char kInc[] =
      "int inc(int x)\n"
      "  /*@ Require 0 <= x && x < 100 Ensure __return == x + 1 */\n"
      "{\n"
      "  return x + 1;\n"
      "}\n";
  const char kDeclaredInc[] =
      "int inc(int x) /*@ Require 0 <= x && x < 100 Ensure __return == x + 1 */;\n"
      "int inc(int x)\n"
      "{\n"
      "  return x + 1;\n"
      "}\n";
  // The caller; the %s are its precondition's bound and its result. At
  // 100 the second call may pass 100, one past the callee's bound.
  const char kTwice[] =
      "int twice(int x)\n"
      "  /*@ Require 0 <= x && x < %s Ensure __return == x + %s */\n"
      "{\n"
      "  int y = inc(x);\n"
      "  return inc(y);\n"
      "}\n";
  struct Row {
    const char *name;
    const char *callee;
    const char *bound;
    const char *result;
    int status;
    const char *want;
  };
  const Row rows[] = {
      {"SpecifiedAtTheDefinition", kInc, "50", "2", 0, "function twice: proved\n"},
      {"SpecifiedAtADeclaration", kDeclaredInc, "50", "2", 0, "function twice: proved\n"},
      {"PreconditionBroken", kInc, "100", "2", 2, "function twice: unproved\n"},
      // A return that contradicts the postcondition stops the run.
      {"PostconditionBroken", kInc, "50", "3", 1, "RESULT: failed\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    testrun::ScratchDir scratch;
    char caller[sizeof(kTwice) + 16];
    snprintf(caller, sizeof(caller), kTwice, r.bound, r.result);
    scratch.Put("calls.c", std::string(r.callee) + caller);
    testrun::Result out = Verify({scratch / "calls.c"}, scratch);
    EXPECT_EQ(out.status, r.status) << out.out << out.err;
    EXPECT_EQ(out.out.rfind("function inc: proved\n", 0), 0u) << out.out;
    EXPECT_NE(out.out.find(r.want), std::string::npos) << out.out;
    if (r.status != 0) { EXPECT_EQ(out.out.find("function twice: proved"), std::string::npos); }
  }
}

}  // namespace
