// Runs the loading commands of tool_strategy (builtin, load-strategy,
// file-list) in load_cases/ and compares with the goldens there; the folder's
// full path shows as $DIR. Errors end with status 1 and their exact message.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "strategy/strategy_load.h"
#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_strategy";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/strategy/load_cases";

std::string RealPath(const std::string &path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The tool run in `dir` (load_cases/ by default), its outputs with the
// folder's full path shown as $DIR.
ChildResult RunTool(const std::vector<std::string> &args, const std::string &dir = kCases) {
  ChildResult r = RunProgramInChild(kTool, args, [&] {
    if (chdir(dir.c_str()) != 0) _exit(126);
  });
  const std::string real = RealPath(dir);
  r.out = Replaced(r.out, real, "$DIR");
  r.err = Replaced(r.err, real, "$DIR");
  return r;
}

// A fresh folder for one test, removed with all it holds when the test ends.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvo_loadtool_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

void Write(const std::string &path, const std::string &text) {
  FILE *out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  fputs(text.c_str(), out);
  fclose(out);
}

TEST(StrategyLoadTool, GoldenOutputs) {
  struct Case {
    const char *golden;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      // The fixed texts and the four texts of each of the ten element types.
      {"builtin.out", {"builtin"}, ""},
      {"user.out", {"load-strategy", "user.strategies"}, ""},
      // Three paths to one file load it once.
      {"once.out",
       {"load-strategy", "--no-builtins", "user.strategies", "./user.strategies", "sub/../user.strategies"},
       ""},
      // A bare name, and a path that does not open, found in a strategy folder.
      {"slp.out",
       {"load-strategy", "--no-builtins", "-slp", "folder", "logic", "bare", "other/bare.strategies"},
       ""},
      // array2 brings the Int array texts ahead of its own rules.
      {"array2.out", {"load-strategy", "--no-builtins", "array2.strategies"}, ""},
      // Add entries relative to the list's folder, the newest setting first;
      // the include paths are those of the last add entry (bare has none).
      {"basic.out", {"file-list", "--strategy-file", "basic.list"}, ""},
      // A malformed entry ends the list with one warning.
      {"malformed.out",
       {"file-list", "--strategy-file", "malformed.list"},
       "warning: Strategy file list malformed.list, line 3: malformed entry \"set:depth\" ends the list.\n"},
      {"nolist.out", {"file-list"}, ""},
      // In JSON output standard output holds only the report, which lists
      // the shipped texts by their stems and the user file by its path;
      // the verbose trace stays silent.
      {"user.json", {"load-strategy", "--Json-output", "--verbose", "user.strategies"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    ChildResult r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/" + c.golden));
  }
}

TEST(StrategyLoadTool, VerboseTraceOfArray2) {
  ChildResult r = RunTool({"load-strategy", "--no-builtins", "--verbose", "array2.strategies"});
  ASSERT_EQ(r.exitCode, 0);
  std::string lines;
  for (size_t start = 0; start < r.out.size();) {
    size_t end = r.out.find('\n', start);
    std::string line = r.out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.rfind("[array-builtin]", 0) == 0 || line.rfind("Start to parse strategies file", 0) == 0 ||
        line.rfind("File Path:", 0) == 0) {
      lines += line + "\n";
    }
    start = end == std::string::npos ? r.out.size() : end + 1;
  }
  EXPECT_EQ(lines,
            "[array-builtin] triggered type=Int source=strategy dependency\n"
            "Start to parse strategies file int_array\nFile Path: builtin/int_array.strategies\n"
            "Start to parse strategies file undef_int_array\nFile Path: builtin/undef_int_array.strategies\n"
            "Start to parse strategies file mixed_int_array\nFile Path: builtin/mixed_int_array.strategies\n"
            "Start to parse strategies file int_array_shape\nFile Path: builtin/int_array_shape.strategies\n"
            "[array-builtin] loaded type=Int\n"
            "Start to parse strategies file array2\nFile Path: $DIR/array2.strategies\n");
}

// The include-path reader traces each add entry and each path it reads; the
// warning of the malformed entry comes once, from the loading reader.
TEST(StrategyLoadTool, VerboseTraceOfTheFileList) {
  ChildResult r = RunTool({"file-list", "--verbose", "--strategy-file", "malformed.list"});
  ASSERT_EQ(r.exitCode, 0);
  std::string lines;
  for (size_t start = 0; start < r.out.size();) {
    size_t end = r.out.find('\n', start);
    std::string line = r.out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.rfind("Add include path:", 0) == 0 || line.rfind("add path:", 0) == 0 ||
        line.rfind("Start to parse strategies file", 0) == 0) {
      lines += line + "\n";
    }
    start = end == std::string::npos ? r.out.size() : end + 1;
  }
  EXPECT_EQ(lines,
            "Add include path: user.strategies\nadd path:helpers.strategies \nadd path:more/defs.strategies \n"
            "Start to parse strategies file common\nStart to parse strategies file string_literal\n"
            "Start to parse strategies file user\n");
  EXPECT_EQ(r.err, "warning: Strategy file list malformed.list, line 3: malformed entry \"set:depth\" ends the list.\n");
}

TEST(StrategyLoadTool, ErrorsEndWithStatusOne) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"Missing", {"load-strategy", "missing.strategies"}, "fatal error: Fail to open the file missing.strategies.\n"},
      {"MissingInFolders",
       {"load-strategy", "-slp", "folder", "logic", "missing"},
       "fatal error: Fail to open the file missing.\n"},
      {"TamperedSnapshot",
       {"load-strategy", "tampered.strategies"},
       "fatal error: Strategy file tampered.strategies claims to be the built-in text "
       "builtin/common.strategies but differs from it.\n"},
      {"UnknownSnapshot",
       {"load-strategy", "unknown_snapshot.strategies"},
       "fatal error: Strategy file unknown_snapshot.strategies claims to be the built-in text "
       "builtin/mine.strategies but differs from it.\n"},
      {"StructSnapshot",
       {"load-strategy", "struct_snapshot.strategies"},
       "fatal error: Strategy file struct_snapshot.strategies claims to be the built-in text "
       "builtin/struct_node.strategies but differs from it.\n"},
      {"SyntaxErrorNamesTheFileAsGiven",
       {"load-strategy", "broken.strategies"},
       "fatal error: strategy parser: syntax error, unexpected ID, expecting SEMI near token \"id\" in "
       "broken.strategies:6:1\n"},
      {"UserFileAtABuiltinLevel",
       {"load-strategy", "high_level.strategies"},
       "fatal error: Priority value too large:199 in scope core for rule 14.\n"},
      // Include lines alone are an include-path file, not a rule text.
      {"IncludeOnlyAsRules",
       {"load-strategy", "includes_only.strategies"},
       "fatal error: strategy parser: syntax error, unexpected end of file, expecting ID near token \"\" in "
       "includes_only.strategies:3:33\n"},
      {"IncludeOnlyInTheList",
       {"file-list", "--strategy-file", "include_only.list"},
       "fatal error: strategy parser: syntax error, unexpected end of file, expecting ID near token \"\" in "
       "./includes_only.strategies:3:33\n"},
      {"EmptyIncludePath", {"file-list", "--strategy-file", "empty_include.list"}, "fatal error: Empty include path\n"},
      // A mistyped --strategy-file is an error, not an empty list.
      {"UnopenableList",
       {"file-list", "--strategy-file", "missing.list"},
       "fatal error: Cannot Open DSLFileLists missing.list.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // In JSON output the error is in the report, which is all of standard output.
  ChildResult json = RunTool({"load-strategy", "--Json-output", "missing.strategies"});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out.rfind("{", 0), 0u) << json.out;
  EXPECT_EQ(json.out.back(), '}');
  EXPECT_NE(json.out.find("\"status\": \"failed\""), std::string::npos);
  EXPECT_NE(json.out.find("\"kind\": \"dsl_syntax\""), std::string::npos);
  EXPECT_NE(json.out.find("\"message\": \"fatal error: Fail to open the file missing.strategies.\""),
            std::string::npos);
  EXPECT_NE(json.out.find("\"loaded_strategies\": [\n    \"common\",\n    \"string_literal\"\n  ]"),
            std::string::npos);
}

// A snapshot written as the exporter writes it stands for its text: alone it
// loads the text's rules under the text's name; after the fixed texts it adds
// no rule.
TEST(StrategyLoadTool, GenuineSnapshot) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const char *name = "builtin/common.strategies";
  Write(scratch.path + "/common.strategies", std::string("// orvo-builtin: ") + name +
                                                 "\n// Generated from the tool; do not edit.\n\n" +
                                                 builtinStrategyTextOfName(name));
  ChildResult alone = RunTool({"load-strategy", "--no-builtins", "common.strategies"}, scratch.path);
  EXPECT_EQ(alone.exitCode, 0);
  EXPECT_EQ(alone.err, "");
  EXPECT_EQ(alone.out, "loaded builtin/common.strategies\nloaded $DIR/common.strategies\nrules 27\n");
  ChildResult after = RunTool({"load-strategy", "common.strategies"}, scratch.path);
  EXPECT_EQ(after.exitCode, 0);
  EXPECT_EQ(after.out,
            "loaded builtin/common.strategies\nloaded builtin/string_literal.strategies\n"
            "loaded $DIR/common.strategies\nrules 43\n");
  // One byte more and it is refused.
  Write(scratch.path + "/common.strategies", std::string("// orvo-builtin: ") + name +
                                                 "\n// Generated from the tool; do not edit.\n\n" +
                                                 builtinStrategyTextOfName(name) + "\n");
  ChildResult changed = RunTool({"load-strategy", "--no-builtins", "common.strategies"}, scratch.path);
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_EQ(changed.err,
            "fatal error: Strategy file common.strategies claims to be the built-in text "
            "builtin/common.strategies but differs from it.\n");
}

// builtin --export writes each loaded text as a snapshot into the folder; a
// snapshot loads back as the text it stands for and adds no rule after it.
TEST(StrategyLoadTool, BuiltinExport) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string folder = scratch.path + "/snap";
  ChildResult plain = RunTool({"builtin"});
  ChildResult exported = RunTool({"builtin", "--export", folder});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(exported.out, plain.out);  // the same texts, rules and order
  std::vector<std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files.size(), 42u);  // two fixed texts and four per array element type
  const char *name = "builtin/common.strategies";
  std::ifstream in(folder + "/common.strategies", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), std::string("// orvo-builtin: ") + name +
                            "\n// Generated from the tool; do not edit.\n\n" +
                            builtinStrategyTextOfName(name));
  ChildResult after = RunTool({"load-strategy", folder + "/common.strategies"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_NE(after.out.find("rules 43\n"), std::string::npos) << after.out;
}

// Add paths longer than any fixed buffer, relative and absolute, load the
// file they name.
TEST(StrategyLoadTool, LongAddPaths) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string relative;
  for (char c : {'a', 'b', 'c'}) {
    relative += std::string(200, c) + "/";
    ASSERT_EQ(mkdir((scratch.path + "/" + relative).c_str(), 0700), 0);
  }
  relative += "deep.strategies";
  Write(scratch.path + "/" + relative,
        "id : 1\npriority : core(1)\nleft : ?x == 0 at 0\naction : left_erase(0);\n");
  const std::string real = RealPath(scratch.path);
  for (const std::string &entry : {relative, real + "/" + relative}) {
    SCOPED_TRACE(entry.size());
    Write(scratch.path + "/long.list", "add:" + entry + "\nset:depth = 2\n");
    ChildResult r = RunTool({"file-list", "--strategy-file", "long.list"}, scratch.path);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "loaded builtin/common.strategies\nloaded builtin/string_literal.strategies\n"
                     "loaded $DIR/" + relative + "\nsetting depth = 2\nrules 44\n");
  }
}

TEST(StrategyLoadTool, UsageErrors) {
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"builtin", "x"}, {"load-strategy"}, {"load-strategy", "--no-builtins"}, {"file-list", "x.list"}}) {
    SCOPED_TRACE(args.size() > 1 ? args[0] + " " + args[1] : args[0]);
    ChildResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("  tool_strategy load-strategy [--no-builtins] [OPTION]... PATH...\n"),
              std::string::npos);
  }
  // file-list takes no --no-builtins.
  ChildResult r = RunTool({"file-list", "--no-builtins"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: unknown option: --no-builtins\n");
}

}  // namespace
