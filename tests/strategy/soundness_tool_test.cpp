// Runs `tool_strategy soundness` on the rule files of soundness_cases/ and
// the shipped texts: the printed statements and the written Coq and Lean
// files against their goldens, snapshot files, and proof files that stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_strategy";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/strategy/soundness_cases";

// The tool runs in soundness_cases/ so that the rule files' stems are short.
ChildResult RunSound(const std::vector<std::string> &args) {
  std::vector<std::string> all = {"soundness"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgramInChild(kTool, all, [] {
    if (chdir(kCases.c_str()) != 0) _exit(126);
  });
}

struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "orvo_sound_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SoundnessTool, StatementsMatchGoldens) {
  struct Case {
    std::vector<std::string> args;
    const char *golden;
  };
  const Case cases[] = {
      // The edge cases: erase and add, checks, no variables, default values,
      // a rule at two priorities, right-only variables, an existential.
      {{"edge.strategies"}, "edge.out"},
      {{"--c", "record.c", "record.strategies"}, "record.out"},
      // Instantiated target existentials: the right side speaks of the
      // witness, whatever the order of the erase, add and instantiate.
      {{"instantiate.strategies"}, "instantiate.out"},
      // The shipped common rules, 6, 7 and 14 among them.
      {{"--text", "builtin/common.strategies"}, "common.out"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.golden);
    ChildResult r = RunSound(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/" + c.golden));
  }
}

TEST(SoundnessTool, BuiltinSoundnessFolderGetsTheCommonTrio) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string dir = scratch.path + "/nested/sound";
  ChildResult r = RunSound({"--builtin-dir", dir, "--text", "builtin/common.strategies"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"common_strategy_goal.v", "common_strategy_goal_check.v",
                                                    "common_strategy_proof.v"}));
  for (const std::string &name : FilesIn(dir)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testrun::ReadFile(dir + "/" + name), testrun::ReadFile(kCases + "/builtin/" + name));
  }
}

TEST(SoundnessTool, UserFileTriosInCoqAndLean) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string dir = scratch.path + "/out";
  ChildResult r = RunSound({"--files", dir, "--coq-path", "Orvo.Rules", "--lean-path", "Orvo.Rules", "edge.strategies"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/edge.out"));
  EXPECT_EQ(FilesIn(dir), FilesIn(kCases + "/files"));
  for (const std::string &name : FilesIn(dir)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testrun::ReadFile(dir + "/" + name), testrun::ReadFile(kCases + "/files/" + name));
  }
}

TEST(SoundnessTool, ExistingProofFilesStayWithoutBackup) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string dir = scratch.path;
  ASSERT_EQ(RunSound({"--files", dir, "edge.strategies"}).exitCode, 0);
  testrun::WriteFile(dir + "/edge_strategy_proof.v", "(* mine *)\n");
  testrun::WriteFile(dir + "/edge_strategy_proof.lean", "-- mine\n");
  testrun::WriteFile(dir + "/edge_strategy_goal.v", "stale\n");
  ChildResult again = RunSound({"--files", dir, "edge.strategies"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "Warning: manual proof file not updated. file open failed or file already exists.\n" +
                           testrun::ReadFile(kCases + "/edge.out"));
  EXPECT_EQ(testrun::ReadFile(dir + "/edge_strategy_proof.v"), "(* mine *)\n");
  EXPECT_EQ(testrun::ReadFile(dir + "/edge_strategy_proof.lean"), "-- mine\n");
  EXPECT_NE(testrun::ReadFile(dir + "/edge_strategy_goal.v"), "stale\n");
  // With the backup switch both proof files are rewritten, the old ones kept aside.
  ChildResult backup = RunSound({"--files", dir, "--backup", "edge.strategies"});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_EQ(backup.out, testrun::ReadFile(kCases + "/edge.out"));
  EXPECT_NE(testrun::ReadFile(dir + "/edge_strategy_proof.v"), "(* mine *)\n");
  EXPECT_NE(testrun::ReadFile(dir + "/edge_strategy_proof.lean"), "-- mine\n");
  EXPECT_GT(FilesIn(dir).size(), 6u);
}

// An exported snapshot of a shipped text stands for that text: its rules are
// found under the text's name and named after the file's stem.
TEST(SoundnessTool, SnapshotFileStandsForItsText) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string exported = scratch.path + "/export";
  ASSERT_EQ(RunSound({"--export-dir", exported, "--text", "builtin/common.strategies"}).exitCode, 0);
  ASSERT_EQ(FilesIn(exported), std::vector<std::string>{"common.strategies"});
  std::string mine = scratch.path + "/mine.strategies";
  testrun::WriteFile(mine, testrun::ReadFile(exported + "/common.strategies"));
  std::string dir = scratch.path + "/out";
  ChildResult r = RunSound({"--files", dir, mine});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string goal = testrun::ReadFile(dir + "/mine_strategy_goal.v");
  std::string common = testrun::ReadFile(kCases + "/builtin/common_strategy_goal.v");
  // The same statements, renamed.
  size_t pos = 0;
  while ((pos = common.find("common_", pos)) != std::string::npos) common.replace(pos, 7, "mine_");
  EXPECT_EQ(goal, common);
  EXPECT_NE(testrun::ReadFile(dir + "/mine_strategy_goal.lean").find("noncomputable def mine_strategy6 : Prop"),
            std::string::npos);
}

TEST(SoundnessTool, UsageErrors) {
  const std::vector<std::vector<std::string>> rows = {{}, {"--files"}, {"--bogus", "edge.strategies"}};
  for (const auto &args : rows) {
    ChildResult r = RunSound(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("tool_strategy soundness [--c FILE.c]"), std::string::npos) << r.err;
  }
  ChildResult unknown = RunSound({"--text", "builtin/none.strategies"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "tool_strategy soundness: no built-in text builtin/none.strategies\n");
}

}  // namespace
