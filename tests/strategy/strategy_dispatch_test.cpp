// Strategy loading as the pipeline does it, with the syntax-only switch off:
// the fixed texts at the first function declaration with specifications or
// definition (and before the file of an include-strategies directive), the
// array texts of the element types the specifications use, the file list at
// the first definition, and the loaded list in load order.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "common/list.h"
#include "common/trace.h"
#include "frontend/partial_program.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "strategy/strategy_load.h"
#include "tests/common/printed.h"
#include "tests/common/process_state.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/strategy/load_cases";

// Falls back to the unresolved path when realpath fails, so a missing folder shows up as
// mismatched entries instead of ending the test here.
std::string RealCases() {
  char buffer[PATH_MAX];
  return realpath(kCases.c_str(), buffer) != nullptr ? buffer : kCases;
}

// "KIND:N" per item: its kind and the length of the loaded list after it.
std::vector<std::string> &Steps() {
  // CountingCallback is handed over as a plain function and can capture nothing, so its record
  // lives in this static. RunPipeline clears it first, which means it holds the steps of the
  // latest run until the next one starts.
  static std::vector<std::string> steps;
  return steps;
}

void CountingCallback(PartialProgram *item, SymbolEnv *env) {
  // The kind is read before the real callback gets the item, so the record does not depend on what
  // that call does with it. The length is taken afterwards: "41:2" means two files were loaded
  // once an item of kind 41 had been handled.
  int32_t kind = item->kind;
  SemanticItemCallback(item, env);
  Steps().push_back(std::to_string(kind) + ":" + std::to_string(StringListLength(LoadedStrategyFiles)));
}

struct PipelineRun {
  std::vector<std::string> loaded;  // the folder of the cases shows as $DIR
  std::string trace;                // the loading lines of the verbose trace
};

PipelineRun RunPipeline(const char *file, const char *list) {
  // The switches, the list path and the loaded list are globals. The reset therefore comes before
  // the assignments, and a second one at the end keeps this run from leaking into the next test.
  ResetProcessState();
  Steps().clear();
  InstallLocalListCallbacks();
  ParasSyntaxOnly = 0;
  ExecInfoOutput = 1;
  ParasStrategyFilePath = list;
  SymbolEnv env;
  const std::string path = kCases + "/" + file;
  std::string out = PrintedStdout([&] { SemanticCheckFile(path.c_str(), &env, CountingCallback); });
  PipelineRun run;
  const std::string dir = RealCases();
  // This walk has to precede the closing reset, because the result is copied from the global list.
  // A list that is still null yields no entries.
  for (const StringListNode *n = LoadedStrategyFiles != nullptr ? LoadedStrategyFiles->head : nullptr;
       n != nullptr; n = n->next) {
    std::string entry = n->str;
    // Replacing the folder makes the expectation independent of where the test data lives: the
    // folder followed by /user.strategies becomes $DIR/user.strategies, and
    // builtin/common.strategies stays as it is. An entry shorter than the folder compares unequal.
    if (entry.compare(0, dir.size(), dir) == 0) entry = "$DIR" + entry.substr(dir.size());
    run.loaded.push_back(entry);
  }
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. Other verbose lines are dropped and the kept ones stay in print order.
    if (line.rfind("[array-builtin]", 0) == 0 || line.rfind("Start to parse strategies file", 0) == 0) {
      run.trace += line + "\n";
    }
  }
  EnvFree(&env);
  ResetProcessState();
  return run;
}

const std::vector<std::string> kFixed = {"builtin/common.strategies", "builtin/string_literal.strategies"};

std::vector<std::string> FixedThen(const std::vector<std::string> &more) {
  std::vector<std::string> all = kFixed;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

const std::vector<std::string> kIntTexts = {
    "builtin/int_array.strategies", "builtin/undef_int_array.strategies",
    "builtin/mixed_int_array.strategies", "builtin/int_array_shape.strategies"};

TEST(StrategyDispatchTest, LoadsWhatTheProgramUses) {
  struct Row {
    const char *name;
    const char *file;
    std::vector<std::string> loaded;
    std::string trace;
  };
  // Array2BringsIntFirst shows the order of a dependency: two fixed texts, the four Int texts,
  // then the user file, seven entries in all, with the Int texts loaded before the file that needs
  // them.
  const Row rows[] = {
      {"NoArrays", "no_arrays.c", kFixed,
       "Start to parse strategies file common\nStart to parse strategies file string_literal\n"},
      {"IntSegMarksIntOnce", "int_seg.c", FixedThen(kIntTexts),
       "Start to parse strategies file common\nStart to parse strategies file string_literal\n"
       "[array-builtin] triggered type=Int source=assertion sep derived predicate: IntArray.seg\n"
       "Start to parse strategies file int_array\nStart to parse strategies file undef_int_array\n"
       "Start to parse strategies file mixed_int_array\nStart to parse strategies file int_array_shape\n"
       "[array-builtin] loaded type=Int\n"},
      {"DirectiveBeforeAnyFunction", "directive_first.c", FixedThen({"$DIR/user.strategies"}),
       "Start to parse strategies file common\nStart to parse strategies file string_literal\n"
       "Start to parse strategies file user\n"},
      {"Array2BringsIntFirst", "array2_directive.c", FixedThen({
           "builtin/int_array.strategies", "builtin/undef_int_array.strategies",
           "builtin/mixed_int_array.strategies", "builtin/int_array_shape.strategies",
           "$DIR/array2.strategies"}),
       "Start to parse strategies file common\nStart to parse strategies file string_literal\n"
       "[array-builtin] triggered type=Int source=strategy dependency\n"
       "Start to parse strategies file int_array\nStart to parse strategies file undef_int_array\n"
       "Start to parse strategies file mixed_int_array\nStart to parse strategies file int_array_shape\n"
       "[array-builtin] loaded type=Int\nStart to parse strategies file array2\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PipelineRun run = RunPipeline(row.file, nullptr);
    EXPECT_EQ(run.loaded, row.loaded);
    EXPECT_EQ(run.trace, row.trace);
  }
}

TEST(StrategyDispatchTest, FileListLoadsAtTheFirstDefinition) {
  const std::string list = kCases + "/basic.list";
  PipelineRun run = RunPipeline("list_at_definition.c", list.c_str());
  EXPECT_EQ(run.loaded, FixedThen({"$DIR/user.strategies", "$DIR/folder/bare.strategies"}));
  // The declaration (41) loads the fixed texts only; the first definition
  // head (40) the list; the second definition nothing more.
  std::vector<std::string> heads;
  for (const std::string &step : Steps()) {
    if (step.rfind("40:", 0) == 0 || step.rfind("41:", 0) == 0) heads.push_back(step);
  }
  // Two fixed texts are in the list after the declaration; the first definition adds the two files
  // of basic.list, 2 + 2 = 4, and the second leaves it at 4.
  EXPECT_EQ(heads, (std::vector<std::string>{"41:2", "40:4", "40:4"}));
}

TEST(StrategyDispatchTest, SyntaxOnlyLoadsNothing) {
  ResetProcessState();
  InstallLocalListCallbacks();
  ParasSyntaxOnly = 1;
  const std::string list = kCases + "/basic.list";
  ParasStrategyFilePath = list.c_str();
  // There is no reset between the three files, so the list would keep anything an earlier file had
  // loaded.
  for (const char *file : {"int_seg.c", "directive_first.c", "list_at_definition.c"}) {
    SCOPED_TRACE(file);
    SymbolEnv env;
    SemanticCheckFile((kCases + "/" + file).c_str(), &env);
    EXPECT_EQ(StringListLength(LoadedStrategyFiles), 0);
    EnvFree(&env);
  }
  ResetProcessState();
}

}  // namespace
