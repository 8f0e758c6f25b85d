// Strategy loading: the file list (add and set entries, newest setting wins,
// a malformed entry ends the list), loading once per resolved path, snapshot
// files (a genuine one stands for its text, a tampered one is refused),
// include-path files, every fatal message of the loaders, the hooks that
// hear of loaded texts and files, and the reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>
#include <string>

#include "SymExec/Paras.h"
#include "common/list.h"
#include "common/settings.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "strategy/builtin_texts.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "tests/common/printed.h"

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


std::vector<std::string> Loaded() {
  std::vector<std::string> out;
  for (const StringListNode *n = LoadedStrategyFiles != nullptr ? LoadedStrategyFiles->head : nullptr;
       n != nullptr; n = n->next) {
    out.push_back(n->str);
  }
  return out;
}

int32_t LibraryRules() {
  int32_t count = 0;
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *n = scope->buckets[level].head; n != nullptr; n = n->next) ++count;
    }
  }
  return count;
}

std::vector<std::string> IncludePaths() {
  std::vector<std::string> out;
  const StringList *paths = getStrategyIncludePaths();
  for (const StringListNode *n = paths != nullptr ? paths->head : nullptr; n != nullptr; n = n->next) {
    out.push_back(n->str);
  }
  return out;
}

TEST(StrategyLoadTest, TextLoadedFirstMakesItsSnapshotAnAlias) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const char *name = "builtin/string_literal.strategies";
  const std::string path = scratch.path + "/string_literal.strategies";
  Write(path, std::string("// orvo-builtin: ") + name + "\n// Generated from the tool; do not edit.\n\n" +
                  builtinStrategyTextOfName(name));
  SymbolEnv env;
  EnvInitBuiltin(&env);
  loadBuiltinStrategies(&env);
  const int32_t rules = LibraryRules();
  loadStrategyFile(path.c_str(), &env);
  // No rule twice; the file is recorded so that it is not read again.
  EXPECT_EQ(LibraryRules(), rules);
  EXPECT_EQ(Loaded(), (std::vector<std::string>{"builtin/common.strategies", name, path}));
  loadStrategyFile(path.c_str(), &env);
  EXPECT_EQ(Loaded().size(), 3u);
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
}

std::vector<std::string> *noted = nullptr;
void NoteName(const char *name) { noted->push_back(name); }
void NoteFile(const char *path, const char *resolved) {
  noted->push_back(std::string("check ") + path + " " + resolved);
}

// The report hears of a shipped text by its stem and of a user file by the
// path it was loaded from, so that a user common.strategies stands beside the
// shipped common; the file check sees every strategy file, user rules and
// snapshots, before it loads, and no in-memory text.
TEST(StrategyLoadTest, HooksHearOfTextsByStemAndOfFilesByPath) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string user = scratch.path + "/common.strategies";
  const std::string snapshot = scratch.path + "/snap.strategies";
  const char *name = "builtin/string_literal.strategies";
  Write(user, kRule);
  Write(snapshot, std::string("// orvo-builtin: ") + name + "\n// Generated from the tool; do not edit.\n\n" +
                      builtinStrategyTextOfName(name));
  std::vector<std::string> names;
  noted = &names;
  setLoadedStrategyNoteHook(NoteName);
  setStrategyFileCheck(NoteFile);
  SymbolEnv env;
  EnvInitBuiltin(&env);
  loadBuiltinStrategyText("builtin/common.strategies", builtinCommonStrategiesText(), &env);
  loadStrategyFile(user.c_str(), &env);
  loadStrategyFile(snapshot.c_str(), &env);
  loadStrategyFile(user.c_str(), &env);  // loaded already: neither hook
  setLoadedStrategyNoteHook(nullptr);
  setStrategyFileCheck(nullptr);
  noted = nullptr;
  EXPECT_EQ(names, (std::vector<std::string>{"common", "check " + user + " " + user, user,
                                             "check " + snapshot + " " + snapshot, "string_literal"}));
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
}

TEST(StrategyLoadTest, GeneratedTextsLoadOnceAndFixedTextsOnce) {
  SymbolEnv env;
  EnvInitBuiltin(&env);
  generateArrayStrategies("ptr", &env);
  const int32_t rules = LibraryRules();
  EXPECT_EQ(rules, 22 + 17 + 20 + 10);
  generateArrayStrategies("ptr", &env);
  loadArrayStrategiesForType(9, &env);
  loadArrayStrategiesForType(10, &env);  // no such type: nothing
  EXPECT_EQ(LibraryRules(), rules);
  EXPECT_EQ(Loaded(), (std::vector<std::string>{
                          "builtin/ptr_array.strategies", "builtin/undef_ptr_array.strategies",
                          "builtin/mixed_ptr_array.strategies", "builtin/ptr_array_shape.strategies"}));
  loadBuiltinStrategies(&env);
  loadBuiltinStrategies(&env);
  EXPECT_EQ(LibraryRules(), rules + 27 + 16);
  // loadAllArrayStrategies marks every type loaded, the ptr texts staying once.
  loadAllArrayStrategies(&env);
  EXPECT_EQ(env.loaded_array_types, 0x3ffu);
  EXPECT_EQ(LibraryRules(), 27 + 16 + 10 * (22 + 17 + 20 + 10));
  EXPECT_EQ(Loaded().size(), 2u + 40u);
  loadAllArrayStrategies(nullptr);
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
}

TEST(StrategyLoadTest, ResetClearsTheFlagIncludePathsAndSettings) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  Write(scratch.path + "/inc.strategies", "#include \"x.strategies\"\n");
  Write(scratch.path + "/list", "set:depth = 3\n");
  SymbolEnv env;
  EnvInitBuiltin(&env);
  const std::string list = scratch.path + "/list";
  ParasStrategyFilePath = list.c_str();
  loadDSLFileList(&env);
  loadStrategyIncludePathFile((scratch.path + "/inc.strategies").c_str());
  EXPECT_STREQ(findStrategySetting("depth"), "3");
  EXPECT_EQ(IncludePaths(), std::vector<std::string>{"x.strategies"});
  freeStrategyLib();
  StrategyLoadReset();
  EXPECT_EQ(LoadedStrategyFiles, nullptr);
  EXPECT_EQ(getStrategyIncludePaths(), nullptr);
  EXPECT_EQ(findStrategySettingEntry("depth"), nullptr);
  // The fixed texts load again after the reset.
  loadBuiltinStrategies(&env);
  EXPECT_EQ(Loaded().size(), 2u);
  ParasStrategyFilePath = nullptr;
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
}

TEST(StrategyLoadTest, IncludePathFiles) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  struct Row {
    const char *name;
    const char *text;
    std::vector<std::string> paths;
  };
  const Row rows[] = {
      {"IncludeLinesOnly", "// only includes\n#include \"a.strategies\"\n#include \"lib/b.strategies\"\n",
       {"a.strategies", "lib/b.strategies"}},
      {"IncludesBeforeRules", "#include \"c.strategies\"\n\nid : 1\npriority : core(1)\nleft : ?x == 0 at 0\n"
                              "action : left_erase(0);\n",
       {"c.strategies"}},
      {"RulesOnly", kRule, {}},
  };
  initStrategyIncludePaths();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = scratch.path + "/" + row.name;
    Write(path, row.text);
    loadStrategyIncludePathFile(path.c_str());
    EXPECT_EQ(IncludePaths(), row.paths);
  }
  // The whole list is replaced by each file.
  StrategyLoadReset();
}

TEST(StrategyLoadTest, AddPathTraceOnlyUnderTheTraceCondition) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string path = scratch.path + "/inc.strategies";
  Write(path, "#include \"a.strategies\"\n#include \"b.strategies\"\n");
  struct Row {
    const char *name;
    int32_t verbose, json, quiet;
    const char *want;
  };
  const Row rows[] = {
      {"Verbose", 1, 0, 0, "add path:a.strategies \nadd path:b.strategies \n"},
      {"Silent", 0, 0, 0, ""},
      {"Json", 1, 1, 0, ""},
      {"Quiet", 1, 0, 1, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ExecInfoOutput = row.verbose;
    JsonOutput = row.json;
    QuietOutput = row.quiet;
    EXPECT_EQ(PrintedStdout([&] { loadStrategyIncludePathFile(path.c_str()); }), row.want);
  }
  ExecInfoOutput = 0;
  JsonOutput = 0;
  QuietOutput = 0;
  StrategyLoadReset();
}

TEST(StrategyLoadTest, LongAddPathsAreNotCut) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  // Three folders of 200 characters: a relative add path of over 600.
  std::string relative;
  for (char c : {'a', 'b', 'c'}) {
    relative += std::string(200, c) + "/";
    ASSERT_EQ(mkdir((scratch.path + "/" + relative).c_str(), 0700), 0);
  }
  relative += "deep.strategies";
  ASSERT_GT(relative.size(), 600u);
  const std::string full = scratch.path + "/" + relative;
  Write(full, kRule);
  for (const std::string &entry : {relative, full}) {
    SCOPED_TRACE(entry.size());
    Write(scratch.path + "/list", "add:" + entry + "\n");
    const std::string list = scratch.path + "/list";
    ParasStrategyFilePath = list.c_str();
    SymbolEnv env;
    EnvInitBuiltin(&env);
    loadDSLFileList(&env);
    EXPECT_EQ(Loaded().back(), full);
    EXPECT_EQ(LibraryRules(), 27 + 16 + 1);
    ParasStrategyFilePath = nullptr;
    freeStrategyLib();
    StrategyLoadReset();
    EnvFree(&env);
  }
}

// Every fatal message of the loaders, each in a child.
TEST(StrategyLoadDeathTest, FatalMessages) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string dir = scratch.path;
  Write(dir + "/empty_include.strategies", "#include \"a.strategies\"\n#include \"\"\n");
  Write(dir + "/includes_only.strategies", "#include \"a.strategies\"\n");
  struct Row {
    const char *name;
    std::function<void(SymbolEnv *)> run;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"NullPath", [](SymbolEnv *env) { loadStrategyFile(nullptr, env); },
       "Fail to open a NULL strategies file path\\."},
      {"MissingFile", [&](SymbolEnv *env) { loadStrategyFile((dir + "/none.strategies").c_str(), env); },
       "Fail to open the file " + dir + "/none\\.strategies\\."},
      {"MissingInEveryFolder",
       [&](SymbolEnv *env) {
         ParasStrategyFolders = StringListAppend(strdup(dir.c_str()), StringListNew());
         loadStrategyFile("none", env);
       },
       "Fail to open the file none\\."},
      {"NullName", [](SymbolEnv *env) { loadStrategyText(nullptr, "", env, nullptr); },
       "Missing builtin strategy source\\."},
      {"NullText", [](SymbolEnv *env) { loadBuiltinStrategyText("builtin/x.strategies", nullptr, env); },
       "Missing builtin strategy source\\."},
      {"NullIncludeFile", [](SymbolEnv *) { loadStrategyIncludePathFile(nullptr); },
       "Fail to open a NULL include path file\\."},
      {"MissingIncludeFile", [&](SymbolEnv *) { loadStrategyIncludePathFile((dir + "/none").c_str()); },
       "Fail to open the file " + dir + "/none\\."},
      {"EmptyIncludePath",
       [&](SymbolEnv *) { loadStrategyIncludePathFile((dir + "/empty_include.strategies").c_str()); },
       "Empty include path"},
      {"UnopenableListForIncludePaths",
       [&](SymbolEnv *) {
         ParasStrategyFilePath = "/nonexistent/list";
         loadDSLFileListIncludePaths();
       },
       "Cannot Open DSLFileLists /nonexistent/list\\."},
      {"IncludeOnlyIsNoRuleText",
       [&](SymbolEnv *env) { loadStrategyFile((dir + "/includes_only.strategies").c_str(), env); },
       "strategy parser: syntax error, unexpected end of file, expecting ID near token \"\" in " + dir +
           "/includes_only\\.strategies:1:24"},
      {"UnknownStem", [](SymbolEnv *env) { generateArrayStrategies("long", env); },
       "Missing builtin array strategy metadata\\."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          SymbolEnv env;
          EnvInitBuiltin(&env);
          row.run(&env);
        },
        testing::ExitedWithCode(1), row.message);
  }
}

TEST(StrategyLoadDeathTest, StructSnapshotIsRefused) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string path = scratch.path + "/struct_node.strategies";
  Write(path, std::string("// orvo-builtin: builtin/struct_node.strategies\n") +
                  "// Generated from the tool; do not edit.\n\n" + kRule);
  EXPECT_EXIT(
      {
        SymbolEnv env;
        EnvInitBuiltin(&env);
        loadStrategyFile(path.c_str(), &env);
      },
      testing::ExitedWithCode(1),
      "Strategy file " + path + " claims to be the built-in text builtin/struct_node.strategies but differs from it\\.");
}

}  // namespace
