// Runs tool_strategy on the rule texts of lang/ and compares its output with
// the goldens next to them (NAME.tokens, NAME.parse), and its messages on
// broken texts with the exact fatal lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

// Runs the strategy tool as a child process and compares its exit status, standard output and
// standard error with expected text. Successful runs of the tokens, parse and load commands are
// compared with golden files read from the data directories; failing runs are compared with
// strings written in the tables. The statuses divide the tests: 0 for success, 1 for a fatal error
// in the input, 2 for a wrong command line. A change in output format or message wording therefore
// needs the goldens or these strings changed with it.
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_strategy";
const std::string kLang = std::string(ORVO_TEST_DATA) + "/strategy/lang";

// The tool runs in lang/ so that the file names in messages are short.
ChildResult RunTool(const std::vector<std::string> &args) {
  // Status 126 differs from the 0, 1 and 2 the tests expect, so a failed directory change cannot
  // pass for a result of the tool.
  return RunProgramInChild(kTool, args, [] {
    if (chdir(kLang.c_str()) != 0) _exit(126);
  });
}

TEST(StrategyTool, GoldenOutputs) {
  struct Case {
    const char *command;
    const char *fixture;
  };
  const Case cases[] = {
      {"tokens", "tokens"},
      {"tokens", "kinds"},
      {"parse", "builtin_rules"},
      {"parse", "kinds"},
  };
  for (const Case &c : cases) {
    // The command doubles as the golden's extension: fixture "kinds" with command "tokens" reads
    // kinds.strategies and is compared with kinds.tokens.
    std::string golden = std::string(c.fixture) + "." + c.command;
    SCOPED_TRACE(golden);
    ChildResult r = RunTool({c.command, std::string(c.fixture) + ".strategies"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, testrun::ReadFile(kLang + "/" + golden));
  }
}

TEST(StrategyTool, ErrorsEndWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  // The parse rows expect empty output because the tool prints only after the whole file has
  // parsed. The tokens row expects every token scanned before the '@' and no closing "end" line,
  // since tokens are printed as they are read.
  const std::vector<Case> cases = {
      {{"parse", "include_only.strategies"},
       "",
       "fatal error: strategy parser: syntax error, unexpected end of file, expecting ID near token "
       "\"\" in include_only.strategies:1:27\n"},
      {{"parse", "check_after_action.strategies"},
       "",
       "fatal error: strategy parser: syntax error, unexpected CHECK, expecting end of file near "
       "token \"check\" in check_after_action.strategies:5:1\n"},
      {{"parse", "stray_character.strategies"},
       "",
       "fatal error: strategy lexer: unrecognized character '@' (value 64) in "
       "stray_character.strategies:4:3\n"},
      {{"tokens", "stray_character.strategies"},
       "ID 1:1-1:2\nCOLON 1:4-1:4\nNAT 1:6-1:6 1\nPRIO 2:1-2:8\nCOLON 2:10-2:10\nIDENT 2:12-2:15 core\n"
       "LPAREN 2:16-2:16\nNAT 2:17-2:17 0\nRPAREN 2:18-2:18\nLEFT 3:1-3:4\nCOLON 3:6-3:6\n"
       "DATA_AT 3:8-3:14\nLPAREN 3:15-3:15\nQUEST 3:16-3:16\nIDENT 3:17-3:17 p\nCOMMA 3:18-3:18\n"
       "I32 3:20-3:22\nCOMMA 3:23-3:23\nQUEST 3:25-3:25\nIDENT 3:26-3:26 v\nRPAREN 3:27-3:27\n"
       "AT 3:29-3:30\nNAT 3:32-3:32 0\n",
       "fatal error: strategy lexer: unrecognized character '@' (value 64) in "
       "stray_character.strategies:4:3\n"},
      {{"parse", "missing.strategies"}, "", "fatal error: cannot open missing.strategies\n"},
  };
  for (const Case &c : cases) {
    // Each row needs at least two arguments, because the trace reads both by index.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ChildResult r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Compiled records in library order: built-in rules against the built-in
// environment, and rules about the records of a C file.
TEST(StrategyTool, LoadGoldens) {
  const std::string dir = std::string(ORVO_TEST_DATA) + "/strategy/load";
  struct Case {
    std::vector<std::string> args;
    const char *golden;
  };
  // Without --c the tool compiles against the built-in environment; with it, against the
  // declarations of records.c.
  const std::vector<Case> cases = {
      {{"load", "--builtin", "common_rules.strategies", "string_rules.strategies"}, "builtin.load"},
      {{"load", "--c", "records.c", "records.strategies"}, "records.load"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    ChildResult r = RunProgramInChild(kTool, c.args, [&] {
      if (chdir(dir.c_str()) != 0) _exit(126);
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, testrun::ReadFile(dir + "/" + c.golden));
  }
  // A user file may not use the built-in levels; JSON output reports the
  // error in the printed report instead.
  ChildResult user = RunProgramInChild(kTool, {"load", "common_rules.strategies"}, [&] {
    if (chdir(dir.c_str()) != 0) _exit(126);
  });
  // The same rule file loads in the first golden row, where --builtin is given. Output is empty
  // here because records are printed only after every rule has compiled.
  EXPECT_EQ(user.exitCode, 1);
  EXPECT_EQ(user.out, "");
  EXPECT_EQ(user.err, "fatal error: Priority value too large:199 in scope core for rule 14.\n");
  ChildResult json = RunProgramInChild(kTool, {"load", "--json", "common_rules.strategies"}, [&] {
    if (chdir(dir.c_str()) != 0) _exit(126);
  });
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.err, "");
  // Only two fragments are searched for, so other fields of the report may change without breaking
  // this test.
  EXPECT_NE(json.out.find("\"status\": \"failed\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("Priority value too large:199 in scope core for rule 14."), std::string::npos);
}

TEST(StrategyTool, UsageErrors) {
  // Must match the rows of kCommands in tool_strategy.cpp, in their order; a new command or option
  // changes this text too.
  const std::string usage =
      "usage:\n  tool_strategy tokens FILE\n  tool_strategy parse FILE\n"
      "  tool_strategy load [--c FILE.c] [--builtin] [--json] [--verbose] RULEFILE...\n"
      "  tool_strategy unify [--trace] [--arch 32|64] --c FILE.c [FUNC]...\n"
      "  tool_strategy match --c FILE.c FUNC RULEFILE\n"
      "  tool_strategy solve --c FILE.c [--rules RULEFILE]... [--text NAME]... [--scope NAME]... [--no-core] [--unify] [--trace] [--builtin] [FUNC]...\n"
      "  tool_strategy soundness [--c FILE.c] [--text NAME]... [OPTION]... [FILE]...\n"
      "  tool_strategy builtin [--export DIR]\n"
      "  tool_strategy load-strategy [--no-builtins] [OPTION]... PATH...\n"
      "  tool_strategy file-list [OPTION]...\n"
      "  tool_strategy record --c FILE.c [--arch 32|64] [--verbose] [--export-record-strategy-dir DIR] [STRUCT]...\n";
  // The rows cover no command, too few arguments, too many, and an unknown command. Argument
  // counts are checked before a file is opened, so "a" and "b" need not exist.
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {}, {"tokens"}, {"parse", "a", "b"}, {"bogus", "a"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    ChildResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage);
  }
}

}  // namespace
