// tool_verify run as a program: skipped functions, runs that verify
// nothing, written derivations, fatal runs in text and JSON output, options,
// and the proof files and Auto-VC-Checking report written only when asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/verify_cases";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

// Every test goes through here. The tool's path comes first and the arguments follow in the order
// given, which matters for options that take the next argument as their value. Each call is a
// fresh run, so the only thing two calls in one test share is what lies in the scratch folder.
testrun::Result Verify(const std::vector<std::string> &args, const testrun::ScratchDir &scratch) {
  std::vector<std::string> all = {kTool};
  all.insert(all.end(), args.begin(), args.end());
  return testrun::RunProgram(all, scratch.path);
}

bool Exists(const std::string &path) { return std::filesystem::exists(path); }

// The members of the JSON report a test reads, as printed.
std::string StatusLine(const std::string &json) {
  // Takes the first match and keeps the rest of that line, trailing comma included, which is why
  // the expected strings end in a comma. Should no newline follow, `end` is npos and substr stops
  // at the end of the text.
  size_t at = json.find("\"status\": ");
  if (at == std::string::npos) return "(none)";
  size_t end = json.find('\n', at);
  return json.substr(at, end - at);
}

// The word after the last "RESULT: ", or "(none)".
std::string ResultOf(const std::string &out) {
  // The 8 is the length of "RESULT: ". For "RESULT: failed\n" at offset 0 the newline is at 14, so
  // 14 - 0 - 8 = 6 characters are taken, giving "failed". Searching from the back keeps earlier
  // output from being taken for the verdict.
  size_t at = out.rfind("RESULT: ");
  if (at == std::string::npos) return "(none)";
  return out.substr(at + 8, out.find('\n', at) - at - 8);
}

TEST(VerifyToolTest, FunctionsWithoutSpecificationAreSkipped) {
  testrun::ScratchDir scratch;
  // The exit statuses these tests rely on are 0 for proved, 1 for failed, 2 for unproved and 3 for
  // nothing verified. A run that only skipped functions must not end in 0, or a script would take
  // it for a proof.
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
  // Standard output must hold the report alone in this mode: a stray verdict or function line
  // would make it unreadable as JSON.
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
    // The `/` that builds the path binds tighter than `+`, so the path is joined first and the
    // literals are then added to it. The expected text is complete: it fixes the order of the
    // members and shows that members without content are printed as null or [], not left out.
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
  // Both cells hold the same symbolic value `a`: this search shows that the destination received
  // it, the next that the source still has it.
  EXPECT_NE(json.out.find("store(&(dst->x), a, I32)"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("store(&(src->x), a, I32)"), std::string::npos) << json.out;
}

// Text output builds no obligation texts unless they are listed; the JSON
// report still shows an open obligation's goal in full.
TEST(VerifyToolTest, JsonKeepsTheGoalOfAnOpenObligation) {
  testrun::ScratchDir scratch;
  testrun::Result json = Verify({"--json", kCases + "/list_witnesses_unbounded.c"}, scratch);
  EXPECT_EQ(json.status, 2) << json.err;
  // The doubled backslash matches the two characters of an escaped newline inside the JSON string.
  // The goal stays open because nothing bounds x from above: x = 2147483647 meets both
  // assumptions, yet x + 1 is 2147483648. The pattern stops after `&&`, leaving the rest of the
  // goal unchecked.
  EXPECT_NE(json.out.find("\"goal\": \"0 <= x &&\\nx == x\\n\\n|--\\nx + 1 <= 2147483647 &&"),
            std::string::npos)
      << json.out;
}

TEST(VerifyToolTest, SyntaxOnlyVerifiesNothing) {
  testrun::ScratchDir scratch;
  for (const char *file : {"arith_add.c", "call_spec.c"}) {
    SCOPED_TRACE(file);
    // No function line is expected at all, unlike the skipped functions of an ordinary run. Status
    // 3 keeps a syntax check apart from a proof.
    testrun::Result r = Verify({"--syntax-only", kCases + "/" + file}, scratch);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "RESULT: nothing verified\n");
  }
}

// A written derivation is never solved: a file whose only obligation is one
// comes out unproved in both output modes, with the derivation named.
TEST(VerifyToolTest, WrittenDerivationCountsUnproved) {
  testrun::ScratchDir scratch;
  // The prototype ends in `;`, so there is no body to verify. The derivation does hold on paper,
  // as `lower` requires the same and promises half as much, so the unproved verdict comes from the
  // kind of obligation and not from its difficulty.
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

// The report lists the shipped texts by their stems and every user rule file
// by the path it was loaded from, as the text output names it: a user file
// named as a shipped text, and two user files of one stem, are each listed.
TEST(VerifyToolTest, JsonListsEveryUserRuleFileByItsPath) {
  const std::string cases = std::string(ORVO_TEST_DATA) + "/SymExec/rule_file_cases";
  struct Row {
    const char *program;
    std::vector<std::string> users;
  };
  const std::vector<Row> rows = {
      {"common_shadow.c", {"common.strategies"}},
      {"same_stem.c", {"a/r.strategies", "b/r.strategies"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    testrun::ScratchDir scratch;
    testrun::Result json = Verify({"--json", cases + "/" + row.program}, scratch);
    EXPECT_EQ(json.status, 0) << json.err;
    // The expected array is built piece by piece: the two shipped stems first, then each user file
    // with its full path. For common_shadow.c this yields `common`, `string_literal` and the path
    // ending in `common.strategies`, so the shared stem must not merge the first and the last.
    std::string loaded = "\"loaded_strategies\": [\n    \"common\",\n    \"string_literal\"";
    std::string line = "user strategy files: ";
    for (size_t i = 0; i < row.users.size(); ++i) {
      loaded += ",\n    \"" + cases + "/" + row.users[i] + "\"";
      line += (i == 0 ? "" : ", ") + cases + "/" + row.users[i];
    }
    // Closing the array and going straight on to the status line pins the end of the list: one
    // entry too many would break the match.
    loaded += "\n  ],\n  \"status\": \"proved\",";
    EXPECT_NE(json.out.find(loaded), std::string::npos) << json.out;
    testrun::Result text = Verify({cases + "/" + row.program}, scratch);
    EXPECT_NE(text.out.find(line + " (their rules are trusted"), std::string::npos) << text.out;
  }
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
  // The rows cover an unknown option, no file, a missing file, and a report path in a missing
  // folder. The last uses no_spec.c, which alone would give status 3, so the failed report must
  // outweigh that verdict.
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
  // Help verifies nothing, yet it ends in 0 and not in 3, and it prints no verdict.
  testrun::Result help = Verify({"--help"}, scratch);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("tool_verify"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("RESULT"), std::string::npos);
}

// Proof files are opened and printed only when an output folder asks for
// them; the Auto-VC-Checking report only with its option.
TEST(VerifyToolTest, ProofFilesOnlyWhenAsked) {
  testrun::ScratchDir scratch;
  // This run has to come first: the later ones fill the scratch folder, and the check that nothing
  // was written works only while it is still empty.
  testrun::Result none = Verify({kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(none.status, 3);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path));

  // The `coq` folder does not exist yet, as the check above has just shown, so the tool must
  // create it. All four files are expected even though both functions are skipped, and asking for
  // them changes neither the status nor the text output.
  testrun::Result coq = Verify({"--coq-output-dir", scratch / "coq", kCases + "/no_spec.c"}, scratch);
  EXPECT_EQ(coq.status, 3) << coq.err;
  EXPECT_TRUE(Exists(scratch / "coq/no_spec_goal.v"));
  EXPECT_TRUE(Exists(scratch / "coq/no_spec_proof_auto.v"));
  EXPECT_TRUE(Exists(scratch / "coq/no_spec_proof_manual.v"));
  EXPECT_TRUE(Exists(scratch / "coq/no_spec_goal_check.v"));
  EXPECT_EQ(coq.out, "function plain: skipped\nfunction nothing: skipped\nRESULT: nothing verified\n");

  // A folder of its own keeps this run apart from the Coq run, so the absence of a `.v` file in it
  // shows that the Lean option does not bring Coq output with it.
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

// Nothing writes Isabelle theories: an Isabelle option stops the run before
// the file is read, as every fatal option error does (the message on standard
// error, or in the JSON report's diagnostics), and leaves no folder behind.
TEST(VerifyToolTest, IsabelleOptionsStopBeforeAnythingIsVerified) {
  testrun::ScratchDir scratch;
  struct Row {
    std::vector<std::string> args;
    const char *option;
  };
  // The rows cover an option with its value as the next argument, one joined to its value by `=`,
  // and options without a value. The second row adds a supported output folder, which must neither
  // rescue the run nor be created.
  const std::vector<Row> rows = {
      {{"--isabelle-output-dir", scratch / "iso"}, "--isabelle-output-dir"},
      {{"--isabelle-output-dir=" + (scratch / "iso"), "--coq-output-dir", scratch / "coq"},
       "--isabelle-output-dir"},
      {{"--isabelle-session", "S"}, "--isabelle-session"},
      {{"--no-isabelle-gen"}, "--no-isabelle-gen"},
      {{"--isabelle-explicit-types"}, "--isabelle-explicit-types"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.option);
    for (bool json : {false, true}) {
      std::vector<std::string> args = row.args;
      // The flag goes in front and the file is pushed last, so an option and its separate value,
      // such as `--isabelle-session S`, stay next to each other.
      if (json) args.insert(args.begin(), "--json");
      args.push_back(kCases + "/arith_add.c");
      testrun::Result r = Verify(args, scratch);
      // The message names the bare option even when it was given joined to a value by `=`, which
      // is why the rows carry the name separately.
      const std::string message = std::string("fatal error: ") + row.option +
                                  ": Isabelle theories are not supported; use --coq-output-dir or "
                                  "--lean-output-dir";
      EXPECT_EQ(r.status, 1);
      if (json) {
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(StatusLine(r.out), "\"status\": \"failed\",");
        EXPECT_NE(r.out.find("\"message\": \"" + message + "\","), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"verification_conditions\": []"), std::string::npos) << r.out;
      } else {
        EXPECT_EQ(r.err, message + "\n");
        EXPECT_EQ(r.out, "RESULT: failed\n");
      }
    }
  }
  // Checked once, after both modes of every row have used this folder: a directory left by any of
  // them would show here.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path));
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
  // The callee accepts 0 to 99 and returns one more, so its result can be 100, a value it would
  // not accept itself.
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
  // With bound 50, x is at most 49, so the second call gets at most 50, which is below 100, and
  // the result is x + 2. Asking for x + 3 contradicts that result for every x, and the run then
  // ends with status 1 instead of being merely unproved.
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
    // The two `%s` take four characters and the longest row, `100` and `2`, also needs four, so 16
    // spare bytes are ample. kTwice is used as a format: a percent sign added to its C code would
    // have to be doubled.
    char caller[sizeof(kTwice) + 16];
    snprintf(caller, sizeof(caller), kTwice, r.bound, r.result);
    scratch.Put("calls.c", std::string(r.callee) + caller);
    testrun::Result out = Verify({scratch / "calls.c"}, scratch);
    EXPECT_EQ(out.status, r.status) << out.out << out.err;
    // With position 0, rfind can match only at the start, so this tests a prefix. The callee's
    // line must come first in every row, including those where the caller fails.
    EXPECT_EQ(out.out.rfind("function inc: proved\n", 0), 0u) << out.out;
    EXPECT_NE(out.out.find(r.want), std::string::npos) << out.out;
    if (r.status != 0) { EXPECT_EQ(out.out.find("function twice: proved"), std::string::npos); }
  }
}

// A file that ends early stops the run whatever the mode: the functions
// completed before the cut are reported, then the fatal error, "RESULT:
// failed" and status 1 (JSON "failed"); a function cut short is never left
// out quietly. Each row cuts kEarlyEndFile right after its marker; the whole
// file is proved. "<d>" stands for the scratch folder in the messages.
const char kEarlyEndFile[] =
    "#define ID(a) a\n"
    "int f(int x) /*@ Require x > 0 Ensure __return == x */ { return x; }\n"
    "struct pair { int a; int b; };\n"
    "const char *name = \"pair\";\n"
    "int g(int x)\n"
    "  /*@ Require 0 < x && x < 100\n"
    "      Ensure __return == x + 1 */\n"
    "{\n"
    "  /* one more than x */\n"
    "  char c = 'a';\n"
    "  if (x > 0) {\n"
    "    return ID((x + 1));\n"
    "  }\n"
    "  return x + 1;\n"
    "}\n"
    "#ifndef NO_H\n"
    "int h(int x) /*@ Require x > 0 Ensure __return == x */ { return x; }\n"
    "#endif\n"
    "#define ADD(a, b) a + b\n";

// Used as a format by EofAt, so `%s` must stay its only conversion. `<d>` is left as it is; the
// test puts the same mark into the tool's output in place of the scratch path.
const char kEofInBlock[] =
    "fatal error: Unexpected end of file: expected '}' to close the current function or block "
    "in <d>/cut.c:%s\n"
    "The file ended while the parser was still inside a function or block. Add a closing `}` for "
    "the most recent unmatched `{`, usually after the last statement in that block.\n";

struct EarlyEnd {
  const char *name;
  const char *marker;  // the file ends right after its first occurrence
  const char *proved;  // the functions reported before the error
  std::string err;
};

// The array's size already counts the terminator and the two characters of `%s`, so 16 more bytes
// hold the positions used here, at most five characters such as `11:13`. The returned string is a
// copy, made before the buffer goes away.
std::string EofAt(const char *position) {
  char text[sizeof kEofInBlock + 16];
  snprintf(text, sizeof text, kEofInBlock, position);
  return text;
}

// Four cuts share this text because the position is that of the opening parenthesis, not of the
// cut: `#define ADD` fills columns 0 to 10 of the 19th line, so `(` is at column 11. Columns count
// from 0 and lines from 1.
const char kUnclosedDefine[] =
    "fatal error: Unterminated parameter list in #define `ADD`; missing ')' in <d>/cut.c:19:11\n"
    "A function-like macro lists its parameters between parentheses on the #define line; close "
    "the list with `)` before the end of the line.\n";

// Positions for an unclosed block name the innermost brace still open. After `return x + 1;` the
// `if` block is closed, so it is the function's own brace at 8:0; after `return ID((x + 1));` it
// is the `if` brace at 11:13. Rows cut in or before `g` report `f` alone, those cut after `h` all
// three. The table is filled at start-up by calls to EofAt, which work because its format is a
// constant array.
const std::vector<EarlyEnd> kEarlyEnds = {
    {"InFunctionBody", "  return x + 1;\n", "f", EofAt("8:0")},
    {"InNestedBlock", "    return ID((x + 1));\n", "f", EofAt("11:13")},
    {"InStructBody", "struct pair { int a;", "f", EofAt("3:12")},
    // The macro's arguments run to the end of the file.
    {"InMacroArguments", "    return ID((x + 1)", "f",
     "fatal error: macro `ID` failed to parse arguments in <d>/cut.c:12:20\n"},
    {"InParameterList", "int g(int x", "f",
     "fatal error: Syntax error: unexpected token end of file; expected ')' in <d>/cut.c:5:11\n"},
    {"AfterSpecificationWithoutBody", "      Ensure __return == x + 1 */\n", "f",
     "fatal error: Syntax error: unexpected token end of file; expected '{' or ';' in "
     "<d>/cut.c:8:0\n"},
    {"InAnnotation", "  /*@ Require 0 < x && x < 100\n", "f",
     "fatal error: Unterminated assertion comment in <d>/cut.c:6:2\n"
     "Context: annotation block.\n"
     "An annotation comment opened with `/*@` here and the annotation parser stays in that block "
     "until `*/`.\n"
     "Expected: add the matching `*/`, or use `//@` for a single-line annotation.\n"},
    {"InComment", "  /* one more", "f",
     "fatal error: Unterminated block comment in <d>/cut.c:9:2\n"
     "Context: C code.\n"
     "A block comment opened with `/*` here and must be closed before end of file.\n"
     "Expected: add the matching `*/`; if this was meant to be an annotation, start it with `/*@` "
     "and still close it with `*/`.\n"},
    {"InString", "const char *name = \"pa", "f",
     "fatal error: Unterminated string literal in <d>/cut.c:4:19\n"
     "Context: C code.\n"
     "A string literal started here but the lexer reached end of file before a closing double "
     "quote.\n"
     "Expected: close the literal with `\"`; use escapes such as `\\n` for newlines inside "
     "strings.\n"},
    {"InCharacterConstant", "  char c = 'a", "f",
     "fatal error: Unterminated character constant in <d>/cut.c:10:11\n"
     "Context: C code.\n"
     "A character constant started here but the lexer reached end of file before the closing "
     "single quote.\n"
     "Expected: close it with `'` after exactly one character or one valid escape such as `\\n`, "
     "`\\0`, or `\\x41`.\n"},
    {"InConditional", "int h(int x) /*@ Require x > 0 Ensure __return == x */ { return x; }\n",
     "f g h",
     "fatal error: Unterminated #if block opened at line 16; missing #endif in <d>/cut.c:16:0\n"
     "Context: preprocessor directive.\n"
     "A preprocessor conditional opened by `#if`, `#ifdef`, or `#ifndef` reached end of file "
     "without a matching `#endif`.\n"
     "Expected: add an `#endif` after the guarded C code or annotation block that belongs to this "
     "conditional.\n"},
    {"InDefineParameterList", "#define ADD(", "f g h", kUnclosedDefine},
    {"InDefineParameterName", "#define ADD(a", "f g h", kUnclosedDefine},
    {"AfterDefineParameterComma", "#define ADD(a, ", "f g h", kUnclosedDefine},
    {"BeforeDefineParameterListCloses", "#define ADD(a, b", "f g h", kUnclosedDefine},
};

// The names of the "function NAME: VERDICT" lines, each followed by its verdict.
std::string FunctionLines(const std::string &out) {
  std::string names;
  size_t at = 0;
  while ((at = out.find("function ", at)) != std::string::npos) {
    // Only a match at the start of a line counts. One in the middle of a message is stepped over
    // by a single character, so that the next search moves on.
    if (at != 0 && out[at - 1] != '\n') {
      at++;
      continue;
    }
    size_t end = out.find('\n', at);
    names += (names.empty() ? "" : " ") + out.substr(at + 9, end - at - 9);
    // Without a final newline `end` is npos; substr has then taken the rest, and the next find
    // returns npos, which ends the loop.
    at = end;
  }
  return names;
}

// Builds the text FunctionLines gives when every name was proved: `f g h` becomes `f: proved g:
// proved h: proved`, and an empty list gives an empty string.
std::string ProvedLines(const char *names) {
  std::string lines;
  std::string list = names;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(' ', at);
    if (end == std::string::npos) end = list.size();
    lines += (lines.empty() ? "" : " ") + list.substr(at, end - at) + ": proved";
    at = end + 1;
  }
  return lines;
}

// The search resumes behind the inserted text, so `to` may contain `from`, as when a quote is
// replaced by a backslash and a quote. `from` must not be empty: it would match at every position
// and the loop would not end.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(VerifyToolTest, FilesEndingEarlyStopTheRun) {
  const std::string full = kEarlyEndFile;
  for (const char *mode : {"", "--full-auto"}) {
    SCOPED_TRACE(mode);
    testrun::ScratchDir scratch;
    // The uncut file serves as the control: it is proved in both modes without any message, so
    // whatever the rows below report is due to the cut.
    scratch.Put("cut.c", full);
    std::vector<std::string> args;
    if (mode[0] != '\0') args.push_back(mode);
    args.push_back(scratch / "cut.c");
    testrun::Result whole = Verify(args, scratch);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(FunctionLines(whole.out), "f: proved g: proved h: proved");
    EXPECT_EQ(whole.err, "");
  }
  for (const EarlyEnd &row : kEarlyEnds) {
    SCOPED_TRACE(row.name);
    size_t at = full.find(row.marker);
    // A marker that does not occur must end the test here: npos plus the marker's length would
    // wrap around to a small number and cut the file at an arbitrary place.
    ASSERT_NE(at, std::string::npos);
    testrun::ScratchDir scratch;
    scratch.Put("cut.c", full.substr(0, at + strlen(row.marker)));
    for (const char *mode : {"", "--full-auto"}) {
      SCOPED_TRACE(mode);
      std::vector<std::string> args;
      if (mode[0] != '\0') args.push_back(mode);
      args.push_back(scratch / "cut.c");
      testrun::Result text = Verify(args, scratch);
      EXPECT_EQ(text.status, 1);
      EXPECT_EQ(FunctionLines(text.out), ProvedLines(row.proved));
      EXPECT_EQ(ResultOf(text.out), "failed") << text.out;
      EXPECT_EQ(Replace(text.err, scratch.path, "<d>"), row.err);

      args.insert(args.begin(), "--json");
      testrun::Result json = Verify(args, scratch);
      EXPECT_EQ(json.status, 1);
      EXPECT_EQ(StatusLine(json.out), "\"status\": \"failed\",");
      // The JSON message is compared only up to the position: the first line of the error is kept
      // as far as ` in <d>`, and the help text after it is dropped. No closing quote is searched
      // for, so what follows in the report stays unchecked.
      std::string first = row.err.substr(row.err.find("fatal error: "));
      first = first.substr(0, first.find(" in <d>"));
      EXPECT_NE(json.out.find("\"message\": \"" + Replace(first, "\"", "\\\"")), std::string::npos)
          << json.out;
    }
  }
}

// Every way of reaching a bit-field member stops the run with the message
// naming the member and its declaration, at the use; "<f>" stands for the
// file. A use of another member, or of a pointer to the struct, does not.
TEST(VerifyToolTest, BitFieldMembersStopTheRun) {
  const std::string head =
      "struct B { int a; unsigned int f : 3; };\n"
      "struct O { int x; struct B b; };\n"
      "union U { int i; unsigned int u : 5; };\n";
  struct Row {
    const char *name;
    const char *function;  // on line 4
    const char *use;
    const char *member;  // and the line of its declaration
  };
  // A bit-field can be reached without being named: by copying a `struct B`, by taking the size of
  // `struct O`, which contains one, or by initialising a compound literal. The message still names
  // the bit-field and the line that declares it, not the outer record.
  const Row kStops[] = {
      {"AddressInAnnotation",
       "void f(struct B *p) /*@ Require data_at(&p->f, unsigned int, 0) Ensure emp */ {}",
       "this annotation", "f' (declared at <f>:1)"},
      {"NestedMemberInAnnotation",
       "int f(struct O *o) /*@ Require o->b.f == 1 Ensure __return == 1 */ { return 1; }",
       "this annotation", "f' (declared at <f>:1)"},
      {"SizeofInAnnotation",
       "int f(int x) /*@ Require x == sizeof(union U) Ensure __return == 4 */ { return x; }",
       "this sizeof", "u' (declared at <f>:3)"},
      {"SizeofInArrayBound",
       "int f(void) /*@ Require emp Ensure __return == 1 */ { char c[sizeof(struct O)]; return 1; }",
       "this sizeof", "f' (declared at <f>:1)"},
      {"UnionMember",
       "void f(union U *p) /*@ Require p->i == 0 Ensure emp */ { p->u = 1; }",
       "this member access", "u' (declared at <f>:3)"},
      {"NestedMemberIncrement",
       "void f(struct O *o) /*@ Require o->x == 0 Ensure o->x == 0 */ { o->b.f++; }",
       "this member access", "f' (declared at <f>:1)"},
      {"RecordArgument",
       "int g(struct B b) /*@ Require emp Ensure __return == 0 */;\n"
       "int f(struct B *p) /*@ With v Require store(p, struct B, v) Ensure __return == 0 */ "
       "{ return g(*p); }",
       "this copy of a record", "f' (declared at <f>:1)"},
      {"RecordReturned",
       "struct B f(struct B *p) /*@ With v Require store(p, struct B, v) Ensure emp */ "
       "{ return *p; }",
       "this copy of a record", "f' (declared at <f>:1)"},
      {"RecordMember",
       "void f(struct O *d, struct O *s) /*@ With v w Require store(s, struct O, v) && "
       "store(d, struct O, w) Ensure emp */ { d->b = s->b; }",
       "this copy of a record", "f' (declared at <f>:1)"},
      {"CompoundLiteral",
       "int f(void) /*@ Require emp Ensure __return == 1 */ "
       "{ struct B *q = &(struct B){1, 9}; return 1; }",
       "this initialisation", "f' (declared at <f>:1)"},
      {"PrototypeSpecification",
       "void f(struct B *p) /*@ Require p->f == 1 Ensure p->f == 1 */;",
       "this annotation", "f' (declared at <f>:1)"},
  };
  for (const Row &row : kStops) {
    SCOPED_TRACE(row.name);
    testrun::ScratchDir scratch;
    scratch.Put("b.c", head + row.function + "\n");
    testrun::Result r = Verify({scratch / "b.c"}, scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ResultOf(r.out), "failed") << r.out;
    std::string err = Replace(r.err, scratch / "b.c", "<f>");
    std::string want = std::string("fatal error: Cannot verify ") + row.use + ": member `" +
                       row.member + " is a bit-field, and the verifier ignores bit-field widths";
    EXPECT_NE(err.find(want + " in <f>:"), std::string::npos) << err;
  }
  // All of these share the header with the bit-fields, so declaring one is not enough to stop a
  // run. The size of `struct B *` is that of a pointer and does not depend on the members.
  const char *kKept[] = {
      "int f(struct B *p) /*@ Require p->a == 1 Ensure __return == 1 && p->a == 1 */ "
      "{ return p->a; }",
      "int f(void) /*@ Require emp Ensure __return == 1 */ { struct B s; s.a = 1; return s.a; }",
      "int f(struct O *o) /*@ Require o->b.a == 1 Ensure __return == 1 && o->b.a == 1 */ "
      "{ struct B *q = &o->b; return q->a; }",
      "int f(int x) /*@ Require x == sizeof(struct B *) Ensure __return == x */ { return x; }",
  };
  for (const char *function : kKept) {
    SCOPED_TRACE(function);
    testrun::ScratchDir scratch;
    scratch.Put("b.c", head + function + "\n");
    testrun::Result r = Verify({scratch / "b.c"}, scratch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FunctionLines(r.out), "f: proved");
  }
}

// A header that ends inside a function body stops the run at the header,
// even when the including file closes the brace.
TEST(VerifyToolTest, HeaderEndingInABodyStopsTheRun) {
  testrun::ScratchDir scratch;
  // The text of `h` ends after `return x;`, and the `}` that main.c has after the include would
  // balance its brace. Counting braces over the joined text would therefore find nothing wrong;
  // the check has to be made where the header ends.
  scratch.Put("cut.h", "int h(int x) /*@ Require x > 0 Ensure __return == x + 1 */ { return x;\n");
  scratch.Put("main.c",
              "int f(int x) /*@ Require x > 0 Ensure __return == x */ { return x; }\n"
              "#include \"cut.h\"\n"
              "}\n");
  testrun::Result r = Verify({scratch / "main.c"}, scratch);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(FunctionLines(r.out), "f: proved");
  EXPECT_EQ(ResultOf(r.out), "failed");
  // EofAt writes cut.c, so the name is changed to the header's. 1:59 is the `{` in cut.h, counted
  // from column 0: the position is that of the open brace, not of the include.
  EXPECT_EQ(Replace(r.err, scratch.path, "<d>"),
            Replace(EofAt("1:59"), "<d>/cut.c", "<d>/cut.h"));
}

}  // namespace
