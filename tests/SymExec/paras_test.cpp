/*
 * Exercises the process-wide settings of a run: their starting values, the data model derived from
 * them, their change through options and their reset, plus the JSON field search and the
 * include-folder list. Because the settings are globals, each test that changes them in its own
 * process has to put them back, or later tests see the change. DataModel saves and restores three
 * of them by hand, while ParasOptionsTest resets them in TearDown. Checks that end the process or
 * do their work at exit run in a child, and the parent looks at the status, the error text and the
 * files left behind.
 */
#include "SymExec/Paras.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/Cli.h"
#include "assertions/mapping.h"
#include "common/list.h"
#include "frontend/include.h"
#include "frontend/preproc.h"
#include "tests/common/child_run.h"
#include "tests/common/temp_dir.h"

namespace {

// Sets nothing itself, so it holds only while no earlier test in the same process has left a
// setting changed.
TEST(ParasTest, InitialSettings) {
  EXPECT_EQ(ParasInputStream, nullptr);
  EXPECT_EQ(ParasInputFileName, nullptr);
  EXPECT_EQ(ParasArch, 32);
  EXPECT_STREQ(ParasEndian, "big");
  EXPECT_EQ(ParasCRulesModule, nullptr);
  EXPECT_EQ(ParasNoCRules, 0);
  EXPECT_EQ(ParasSyntaxOnly, 0);
  EXPECT_EQ(JsonOutput, 0);
  EXPECT_EQ(PlainOutput, 0);
  EXPECT_EQ(ExecInfoOutput, 0);
  EXPECT_EQ(CoqOutput, 1);
  EXPECT_EQ(LeanOutput, 0);
  EXPECT_EQ(QuietOutput, 0);
  EXPECT_EQ(ParasStrategyApplicationLimit, 4096);
  EXPECT_EQ(ParasStrategyGen, 0);
  EXPECT_EQ(AssertionFormat, 1);
  EXPECT_STREQ(ParasInputFolder, "");
  EXPECT_EQ(ParasStrategyFolderLogicPaths, nullptr);
  EXPECT_EQ(ParasStrategyFolders, nullptr);
  EXPECT_EQ(coq_prog_path, nullptr);
}

// The first three fields after the name are the settings to apply, the rest the expected results.
// A null crules means that no module was named, so the name chosen from architecture and
// endianness applies.
struct DataModelCase {
  const char *name;
  int32_t arch;
  const char *endian;
  const char *crules;
  int32_t pointerSize;
  int32_t longKind, ulongKind;
  int32_t sizeTKind, ptrdiffTKind;
  const char *byArch;
  const char *module;
};

// Only the exact value 64 selects the 64-bit model and only "little" the names with a leading S;
// 48, "middle" and a null endian fall back to 32 bits and big. On 64 bits ArchResolveLongKind
// turns LONG into LONGLONG, whereas ptrdiff_t keeps the kind LONG. A named module changes the last
// column but not byArch.
const DataModelCase kDataModelCases[] = {
    {"Initial", 32, "big", nullptr, 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT, ARCH_KIND_INT,
     "naive_C_Rules", "naive_C_Rules"},
    {"Lp64Little", 64, "little", nullptr, 8, ARCH_KIND_LONGLONG, ARCH_KIND_ULONGLONG,
     ARCH_KIND_ULONG, ARCH_KIND_LONG, "Snaive_C_Rules64", "Snaive_C_Rules64"},
    {"Lp64Big", 64, "big", nullptr, 8, ARCH_KIND_LONGLONG, ARCH_KIND_ULONGLONG, ARCH_KIND_ULONG,
     ARCH_KIND_LONG, "naive_C_Rules64", "naive_C_Rules64"},
    {"Ilp32Little", 32, "little", nullptr, 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT,
     ARCH_KIND_INT, "Snaive_C_Rules", "Snaive_C_Rules"},
    {"CRulesWinsOverArchAndEndian", 64, "little", "MyRules", 8, ARCH_KIND_LONGLONG,
     ARCH_KIND_ULONGLONG, ARCH_KIND_ULONG, ARCH_KIND_LONG, "Snaive_C_Rules64", "MyRules"},
    {"CRulesUnder32", 32, "big", "MyRules", 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT,
     ARCH_KIND_INT, "naive_C_Rules", "MyRules"},
    {"OtherArchCountsAs32", 48, "little", nullptr, 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT,
     ARCH_KIND_INT, "Snaive_C_Rules", "Snaive_C_Rules"},
    {"OtherEndianCountsAsBig", 64, "middle", nullptr, 8, ARCH_KIND_LONGLONG, ARCH_KIND_ULONGLONG,
     ARCH_KIND_ULONG, ARCH_KIND_LONG, "naive_C_Rules64", "naive_C_Rules64"},
    {"NoEndian", 32, nullptr, nullptr, 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT,
     ARCH_KIND_INT, "naive_C_Rules", "naive_C_Rules"},
};

TEST(ParasTest, DataModel) {
  // The loop overwrites these globals without the fixture's cleanup, so the old values are kept
  // and written back after it. The checks are all EXPECT, which do not leave the function early,
  // so the restoring lines are reached after a failure too.
  const int32_t savedArch = ParasArch;
  const char *savedEndian = ParasEndian;
  const char *savedCRules = ParasCRulesModule;
  for (const DataModelCase &c : kDataModelCases) {
    SCOPED_TRACE(c.name);
    ParasArch = c.arch;
    ParasEndian = c.endian;
    ParasCRulesModule = c.crules;
    EXPECT_EQ(ArchPointerSize(), c.pointerSize);
    EXPECT_EQ(ArchResolveLongKind(ARCH_KIND_LONG), c.longKind);
    EXPECT_EQ(ArchResolveLongKind(ARCH_KIND_ULONG), c.ulongKind);
    EXPECT_EQ(ArchSizeTKind(), c.sizeTKind);
    EXPECT_EQ(ArchPtrdiffTKind(), c.ptrdiffTKind);
    EXPECT_STREQ(DefaultCRulesModuleNameByArch(), c.byArch);
    EXPECT_STREQ(DefaultCRulesModuleName(), c.module);
    // Every other kind passes through unchanged.
    for (int32_t kind :
         std::initializer_list<int32_t>{0, 5, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_LONGLONG,
                                        ARCH_KIND_ULONGLONG, 12, -1}) {
      EXPECT_EQ(ArchResolveLongKind(kind), kind) << kind;
    }
  }
  ParasArch = savedArch;
  ParasEndian = savedEndian;
  ParasCRulesModule = savedCRules;
}

// Parses args with every option group, as a driver would.
void ParseWithGroups(std::vector<std::string> args) {
  CliOptionTable table;
  CliOptionTableInit(&table);
  ParasAddInputOptions(&table);
  ParasAddOutputOptions(&table);
  ParasAddLogicOptions(&table);
  ParasAddStrategyOptions(&table);
  ParasAddExecutionOptions(&table);
  ParasAddDiagnosticsOptions(&table);
  ParasAddAssertionFormatOptions(&table);
  // The program name goes in before any pointer is taken, because the insertion moves the strings
  // and would leave earlier pointers dangling.
  args.insert(args.begin(), "prog");
  std::vector<char *> argv;
  // argv points into the by-value copy args, which is gone when the function returns. Callers read
  // settings such as ParasCoqLogicPath after that, so an option must not keep a pointer into argv.
  for (std::string &a : args) argv.push_back(a.data());
  CliParse(static_cast<int>(argv.size()), argv.data(), nullptr, &table);
  CliOptionTableFree(&table);
}

// Gives each test a temporary folder and leaves the globals at their starting values.
class ParasOptionsTest : public TempDirTest {
 protected:
  ParasOptionsTest() : TempDirTest("orvo_paras") {}
  void TearDown() override {
    // ParasReset does not stand alone here: the include folders, the current input path and the
    // preprocessor's debug flag have their own setters. The base class comes last, once the
    // settings that may refer to paths in dir_ are cleared.
    ParasReset();
    SetIncludeFolders(nullptr);
    SetCurrentInputPath(nullptr);
    SetPreprocessorDebug(0);
    TempDirTest::TearDown();
  }
};

TEST_F(ParasOptionsTest, ResetPutsEverySettingBack) {
  Write("a.c", "int x;");
  // The map is made before parsing, ahead of the -slp option with its folder and logic path.
  // ParasReset has to take it away again, as the null check further down shows.
  ParasStrategyFolderLogicPaths = charMappingNew(1);
  ParseWithGroups({"--arch", "64", "--endian", "little", "--CRules", "M", "--coq-output-dir",
                   Path("out"), "--coq-logic-path", "A", "--coq-logic-path", "B", "-slp", dir_,
                   "L", "--no-coq-gen", "--strategy-application-limit", "7", "--user-assertion",
                   "--full-auto", "--debug-preprocessor", Path("a.c")});
  // Has to follow the parsing. The expectations after it cover plain and derived values: the
  // second --coq-logic-path wins, and the goal path joins the output folder with the input's base
  // name, so a.c gives a_goal.v.
  ParasCheckOptions();
  EXPECT_EQ(ParasArch, 64);
  EXPECT_STREQ(ParasCoqLogicPath, "B");
  EXPECT_NE(ParasInputStream, nullptr);
  EXPECT_EQ(std::string(ParasGoalPath), Path("out") + "/a_goal.v");
  EXPECT_EQ(std::string(ParasInputFolder), dir_);
  EXPECT_EQ(PreprocessorDebug, 1);
  EXPECT_EQ(AssertionFormat, 0);
  // Everything the options and checks made is released (LeakSanitizer watches).
  ParasReset();
  EXPECT_EQ(ParasInputStream, nullptr);
  EXPECT_EQ(ParasArch, 32);
  EXPECT_STREQ(ParasEndian, "big");
  EXPECT_EQ(ParasCRulesModule, nullptr);
  EXPECT_EQ(ParasCoqOutputDir, nullptr);
  EXPECT_EQ(ParasCoqLogicPath, nullptr);
  EXPECT_EQ(ParasStrategyFolderLogicPaths, nullptr);
  EXPECT_EQ(ParasStrategyFolders, nullptr);
  EXPECT_EQ(CoqOutput, 1);
  EXPECT_EQ(ParasStrategyApplicationLimit, 4096);
  EXPECT_EQ(AssertionFormat, 1);
  EXPECT_EQ(ParasFullAuto, 0);
  EXPECT_EQ(ParasDebugPreprocessor, 0);
  EXPECT_EQ(ParasGoalPath, nullptr);
  EXPECT_EQ(coq_prog_path, nullptr);
  EXPECT_EQ(ParasFieldDefModuleName, nullptr);
  EXPECT_STREQ(ParasInputFolder, "");
  // The name depends on architecture, endianness and the named module together, so it returns to
  // the initial one only if all three were reset.
  EXPECT_STREQ(DefaultCRulesModuleName(), "naive_C_Rules");
}

TEST_F(ParasOptionsTest, ReportFileIsTruncatedAndTheCopyWrittenAtExit) {
  // The file is opened with "w" at once (old contents go), and the handler
  // registered there writes the copy of the input when the child exits.
  const std::string target = Path("report.txt");
  // The input has no newline at its end, while the expected copy below has one: the writer
  // completes the last line.
  const std::string input = Path("prog.c");
  Write("report.txt", "old contents\n");
  Write("prog.c", "int main() {\n  return 0;\n}");
  ChildResult r = RunPlainInChild([&] {
    SetCurrentInputPath(input.c_str());
    ParasAutoVCCheckingReportPath = target.c_str();
    ParasCheckOptions();
    // Looks at the file while the child is still running. The parent could not tell truncation at
    // opening from a rewrite at exit, since it sees only the final contents.
    if (Read("report.txt") != "") FatalInternalError("report not truncated");
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read("report.txt"), "int main() {\n  return 0;\n}\n");
  // A path that cannot be opened stops with the system's reason before any
  // file is read.
  const std::string missing = Path("no-such-folder/report.txt");
  ChildResult bad = RunPlainInChild([&] {
    SetCurrentInputPath(input.c_str());
    ParasAutoVCCheckingReportPath = missing.c_str();
    ParasCheckOptions();
  });
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "fatal error: cannot open file " + missing + ": No such file or directory\n");
  // Without an open report stream the exit handler has nothing to do.
  AutoVCCheckingReportAtExit();
}

TEST_F(ParasOptionsTest, UndecidedCheckDumpIsOpenedOnceAndWrittenAtExit) {
  // A writable path is created empty by the check and rewritten by the
  // at-exit writer, which the check registered (nothing queued: empty file).
  const std::string target = Path("dump.txt");
  {
    std::ofstream seed(target);
    seed << "old contents\n";
  }
  ChildResult r = RunPlainInChild([&] {
    ParasSmtUnknownDumpPath = target.c_str();
    ParasCheckOptions();
    ParasSmtUnknownDumpPath = target.c_str();
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(target);
  std::stringstream contents;
  contents << in.rdbuf();
  // A missing file would also read as an empty text, so its existence is checked separately.
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(contents.str(), "");
  // A path that cannot be opened stops the run with the system's reason.
  const std::string missing = Path("no-such-folder/dump.txt");
  ChildResult bad = RunPlainInChild([&] {
    ParasSmtUnknownDumpPath = missing.c_str();
    ParasCheckOptions();
  });
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "fatal error: cannot open file " + missing + ": No such file or directory\n");
}

// The cases pin down a plain text search, not a full JSON parser: a cut-off string runs to the end
// of the text, and a backslash just yields the character after it, so \n gives the letter n and no
// line break.
TEST(ParasJsonTest, FindStringField) {
  struct Case {
    const char *name;
    const char *object;
    const char *key;
    const char *want;  // null: none
  };
  const Case cases[] = {
      {"Plain", "{\"file\": \"a.c\"}", "file", "a.c"},
      {"NoBlank", "{\"file\":\"a.c\"}", "file", "a.c"},
      {"BlanksAroundColon", "{\"file\"  \n:\t \"a.c\"}", "file", "a.c"},
      {"Missing", "{\"dir\": \"x\"}", "file", nullptr},
      {"NotAString", "{\"file\": 3}", "file", nullptr},
      {"NoColon", "{\"file\"", "file", nullptr},
      {"EscapesTakeTheNextCharacter", "{\"c\": \"a\\\"b\\\\c\\nd\"}", "c", "a\"b\\cnd"},
      {"FinalBackslashStays", "{\"c\": \"ab\\", "c", "ab\\"},
      {"UnterminatedRunsToTheEnd", "{\"c\": \"abc", "c", "abc"},
      {"Empty", "{\"c\": \"\"}", "c", ""},
      // The first occurrence may be a value: the next colon then belongs to another key.
      {"FirstOccurrenceEvenAsAValue", "{\"x\": \"file\", \"y\": \"z\"}", "file", "z"},
      {"FirstOccurrenceWins", "{\"file\": \"a.c\", \"file\": \"b.c\"}", "file", "a.c"},
      {"KeyNeedsItsQuotes", "{file: \"a.c\", \"xfile\": \"b.c\"}", "file", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char *got = JsonFindStringField(c.object, c.key);
    if (c.want == nullptr) {
      // The message is streamed only when the check fails, and got is not null then.
      EXPECT_EQ(got, nullptr) << got;
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.want);
    }
    // The caller owns the returned string. free accepts null, so the cases without a result need
    // no branch.
    free(got);
  }
}

// Copies the linked list into a vector, so that order and contents can be compared at once. A null
// list gives an empty vector.
std::vector<std::string> IncludeList() {
  std::vector<std::string> v;
  for (const StringListNode *n = IncludeFolders != nullptr ? IncludeFolders->head : nullptr; n;
       n = n->next) {
    v.push_back(n->str);
  }
  return v;
}

TEST(ParasIncludeTest, ArgumentsAddFoldersOnce) {
  SetIncludeFolders(nullptr);  // a missing list counts as empty
  // Carries state from one call to the next: after a bare "-I", "-isystem" or "-iquote" the next
  // argument is taken as a folder, whatever it looks like.
  int32_t expecting = 0;
  for (const char *arg : {"cc", "-I", "inc", "-Isrc", "-isystem", "/usr/x", "-DX", "-iquote", "q/",
                          "-Iwin\\", "-I", "-Isrc", "-I", "", "-iquote"}) {
    CompileCommandsArgument("dir", &expecting, arg);
  }
  EXPECT_EQ(expecting, 1);  // the last "-iquote" waits for its folder
  // "-I" takes "-Isrc" as its folder; the empty folder resolves to dir itself.
  EXPECT_EQ(IncludeList(), (std::vector<std::string>{"dir/inc/", "dir/src/", "/usr/x/", "dir/q/",
                                                     "dir/win\\", "dir/-Isrc/", "dir/"}));
  // Both calls name folders already in the list: /usr/x is absolute, so the other base does not
  // matter, and inc/ resolves to dir/inc/ like inc did. The count therefore stays at 7.
  IncludeDirAdd("other", "/usr/x");
  IncludeDirAdd("dir", "inc/");
  EXPECT_EQ(IncludeList().size(), 7u);
  // Clears the global list so that later tests do not start with these folders.
  SetIncludeFolders(nullptr);
}

}  // namespace
