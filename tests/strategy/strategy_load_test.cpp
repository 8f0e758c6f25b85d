// Strategy loading: the file list (add and set entries, newest setting wins,
// a malformed entry ends the list), loading once per resolved path, and
// snapshot files (a genuine one stands for its text, a tampered one is refused).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SymExec/Paras.h"
#include "common/list.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"

namespace {

// A fresh folder for one test, removed with all it holds when the test ends.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvo_load_XXXXXX").string();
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

const char kRule[] = "id : 1\npriority : core(1)\nleft : ?x == 0 at 0\naction : left_erase(0);\n";

TEST(StrategyLoadTest, FileListLoadsFilesAndKeepsTheNewestSetting) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string &dir = scratch.path;
  Write(dir + "/a.strategies", kRule);
  Write(dir + "/list", "add:a.strategies\n\nset:depth = 3\nset:depth = 4\nadd:./a.strategies\nbogus\nadd:x\n");
  SymbolEnv env;
  EnvInitBuiltin(&env);
  ParasStrategyFilePath = strdup((dir + "/list").c_str());
  loadDSLFileList(&env);
  EXPECT_STREQ(findStrategySetting("depth"), "4");
  // Fixed texts, then a.strategies once; the malformed line ends the list.
  ASSERT_EQ(StringListLength(LoadedStrategyFiles), 3);
  EXPECT_NE(std::string(LoadedStrategyFiles->tail->str).find("a.strategies"), std::string::npos);
  free(const_cast<char *>(ParasStrategyFilePath));
  ParasStrategyFilePath = nullptr;
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
}

TEST(StrategyLoadDeathTest, UnopenableListIsFatal) {
  EXPECT_EXIT(
      {
        SymbolEnv env;
        EnvInitBuiltin(&env);
        ParasStrategyFilePath = "/nonexistent/list";
        loadDSLFileList(&env);
      },
      testing::ExitedWithCode(1), "Cannot Open DSLFileLists /nonexistent/list\\.");
}

TEST(StrategyLoadTest, GenuineSnapshotStandsForItsText) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string &dir = scratch.path;
  const char *name = "builtin/common.strategies";
  Write(dir + "/common.strategies", std::string("// orvo-builtin: ") + name +
                                        "\n// Generated from the tool; do not edit.\n\n" +
                                        builtinStrategyTextOfName(name));
  SymbolEnv env;
  EnvInitBuiltin(&env);
  loadStrategyFile((dir + "/common.strategies").c_str(), &env);
  ASSERT_EQ(StringListLength(LoadedStrategyFiles), 2);
  EXPECT_STREQ(LoadedStrategyFiles->head->str, name);
  loadBuiltinStrategies(&env);  // common is skipped as loaded
  EXPECT_EQ(StringListLength(LoadedStrategyFiles), 3);
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
}

TEST(StrategyLoadDeathTest, TamperedOrUnknownSnapshotIsRefused) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string &dir = scratch.path;
  const char *name = "builtin/common.strategies";
  Write(dir + "/t.strategies", std::string("// orvo-builtin: ") + name +
                                   "\n// Generated from the tool; do not edit.\n\n" + kRule);
  Write(dir + "/u.strategies", std::string("// orvo-builtin: builtin/mine.strategies\n") +
                                   "// Generated from the tool; do not edit.\n\n" + kRule);
  for (const char *file : {"/t.strategies", "/u.strategies"}) {
    std::string path = dir + file;
    std::string claimed = file[1] == 't' ? name : "builtin/mine.strategies";
    EXPECT_EXIT(
        {
          SymbolEnv env;
          EnvInitBuiltin(&env);
          loadStrategyFile(path.c_str(), &env);
        },
        testing::ExitedWithCode(1),
        "Strategy file " + path + " claims to be the built-in text " + claimed + " but differs from it\\.");
  }
}

}  // namespace
