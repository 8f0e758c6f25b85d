// Record strategies: the generated texts (goldens through `tool_strategy
// record`), the shapes whose texts load and those skipped with a warning, the
// field terms' edge cases, the loaded mark, the export of the texts and the
// snapshot of a struct text loaded back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "strategy/record_strategy.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"
#include "tests/common/temp_dir.h"
#include "tests/strategy/tool_strategy_unify.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_strategy";
const std::string kCases = std::string(ORVO_TEST_DATA) + "/strategy/record_cases";
const std::string kShapes = kCases + "/shapes.c";

ChildResult Record(std::vector<std::string> args) {
  args.insert(args.begin(), {"record", "--c", kShapes});
  return RunProgramInChild(kTool, args);
}

// The whole text of three structs: two int fields (split), the same with the
// update flag, and an int with a char array (one array-field rule, I8).
TEST(RecordStrategyTool, WholeTextsMatchTheGoldens) {
  for (const char *name : {"point", "upoint", "buf"}) {
    SCOPED_TRACE(name);
    ChildResult r = Record({name});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, testrun::ReadFile(kCases + "/" + name + ".out"));
  }
}

int CountOf(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(RecordStrategyTool, SectionsFollowTheFieldStrategyAndFieldTypes) {
  ChildResult split = Record({"point"});
  ChildResult update = Record({"upoint"});
  ChildResult buf = Record({"buf"});
  ChildResult pts = Record({"pts"});
  EXPECT_EQ(CountOf(split.out, "id : 19\n"), 1);
  EXPECT_EQ(CountOf(split.out, "id : 20\n"), 1);
  EXPECT_EQ(CountOf(split.out, "remainder"), 0);
  EXPECT_EQ(CountOf(update.out, "id : 19\n"), 0);
  EXPECT_EQ(CountOf(update.out, "id : 20\n"), 0);
  EXPECT_EQ(CountOf(update.out, "// left struct predicate remainder rules\n"), 1);
  EXPECT_EQ(CountOf(update.out, "// struct predicate remainder pack rules\n"), 1);
  EXPECT_EQ(CountOf(buf.out, "id : 2000000\n"), 1);
  EXPECT_EQ(CountOf(buf.out, "id : 2000001\n"), 0);
  EXPECT_EQ(CountOf(buf.out, "pointer_offset(field_addr(p, buf, data), ?i, I8), I8)"), 1);
  EXPECT_EQ(CountOf(buf.out, "CharArray::undef_missing_i(field_addr(p, buf, data), i, 0, 8)"), 1);
  // An array of structs as a field gets no array-field rule.
  EXPECT_EQ(CountOf(pts.out, "// array field undef element rules"), 0);
  EXPECT_GT(CountOf(pts.out, "StructpointArray::full(field_addr(p, pts, ps), 3, "), 0);
  // Rule 12 puts no struct back on the source.
  EXPECT_EQ(CountOf(split.out, "left_add(StructPredpoint(p, zero_record_point()))"), 0);
}

// Shapes whose texts load, type and validate, with what their text shows.
TEST(RecordStrategyTool, ShapesLoad) {
  struct Row {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> shows;
    std::vector<std::string> lacks;
  };
  const Row rows[] = {
      {"nested struct", {"outer"}, {"StructPredinner(field_addr(p, outer, in), _in)", "?_in_a_value"}, {}},
      {"union field", {"tagged"}, {"UnionPrednum(field_addr(p, tagged, val), _val)"}, {"// zero record rules"}},
      {"pointer and enum", {"misc"}, {"field_addr(p, misc, ptr), PTR, _ptr", "field_addr(p, misc, c), U32, _c"}, {}},
      {"enums by their compatible types", {"moves"},
       {"field_addr(p, moves, s), I32, _s", "IntArray::full(field_addr(p, moves, ss), 2",
        "UIntArray::full(field_addr(p, moves, cs), 2"}, {}},
      {"long, arch 32", {"--arch", "32", "longs"}, {"field_addr(p, longs, l), I32, 0", "field_addr(p, longs, ul), U32"}, {}},
      {"long, arch 64", {"--arch", "64", "longs"}, {"field_addr(p, longs, l), I64, 0", "field_addr(p, longs, ul), U64"}, {}},
      {"double field", {"real"}, {"field_addr(p, real, d), double, _d"}, {"// zero record rules", "id : 11\n"}},
      {"double array field", {"reals"}, {"DoubleArray::full(field_addr(p, reals, ds), 4", "FloatArray::full"}, {}},
      {"double array field of a nested struct", {"holds_reals"}, {"DoubleArray::full(field_addr(field_addr(p, holds_reals, r), reals, ds), 4"}, {}},
      {"array of structs", {"pts"}, {"StructpointArray::full"}, {}},
      {"anonymous struct through a typedef", {"AnonymousS1"}, {"field_addr(p, AnonymousS1, u)"}, {}},
      {"keyword fields", {"keywords"}, {"field_addr(p, keywords, at)", "field_addr(p, keywords, store)",
                                        "field_addr(p, keywords, PTR)"}, {}},
      {"struct named store", {"store"}, {"StructPredstore(?p, ?v)", "field_addr(p, store, at)"}, {}},
      {"one field", {"one"}, {"right : (data_at(field_addr(p, one, only), I32, ?_only_value)) at 1\n"}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChildResult r = Record(row.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\ntext builtin/struct_"), std::string::npos);
    EXPECT_NE(r.out.find("\nscope core "), std::string::npos);
    for (const std::string &s : row.shows) EXPECT_NE(r.out.find(s), std::string::npos) << s;
    for (const std::string &s : row.lacks) EXPECT_EQ(r.out.find(s), std::string::npos) << s;
  }
}

// Shapes whose texts cannot type load nothing and say why; the run goes on.
TEST(RecordStrategyTool, ShapesSkippedWithAWarning) {
  struct Row {
    const char *name;
    const char *reason;
  };
  const Row rows[] = {
      {"empty", "it has no fields"},
      {"grid", "field cells is an array of arrays"},
      {"wide", "field ws is an array of long double"},
      {"holds_grid", "field g.cells is an array of arrays"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChildResult r = Record({row.name, "point"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind(std::string("struct ") + row.name + "\nskipped: " + row.reason + "\nstruct point\n", 0),
              0u);
    EXPECT_EQ(r.err, std::string("warning: record strategy: no rules for struct ") + row.name + ": " +
                         row.reason + "\n");
    EXPECT_NE(r.out.find("text builtin/struct_point.strategies\n"), std::string::npos);
  }
}

TEST(RecordStrategyTool, UsageErrors) {
  ChildResult noFile = RunProgramInChild(kTool, {"record", "point"});
  EXPECT_EQ(noFile.exitCode, 2);
  EXPECT_EQ(noFile.out, "");
  ChildResult unknown = Record({"nowhere"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.err, "tool_strategy record: no defined struct nowhere\n");
  ChildResult aUnion = Record({"num"});  // unions have no text
  EXPECT_EQ(aUnion.exitCode, 2);
}

TEST(RecordStrategyTool, ExportWritesEachUsedStructOnce) {
  std::string dir = (std::filesystem::temp_directory_path() / "rec59_export_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  ChildResult r = Record({"--verbose", "--export-record-strategy-dir", dir + "/out", "point", "empty", "buf"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("[record-strategy-export] struct=point\n"), std::string::npos);
  EXPECT_NE(r.out.find("[record-strategy-export] struct=buf\n"), std::string::npos);
  EXPECT_EQ(r.out.find("[record-strategy-export] struct=empty"), std::string::npos);
  EXPECT_NE(r.out.find("Successfully exported record strategies to " + dir + "/out\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir + "/out/struct_point.strategies"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/out/struct_buf.strategies"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/out/struct_empty.strategies"));
  // Nothing to write: no message.
  ChildResult none = RunProgramInChild(
      kTool, {"record", "--c", kCases + "/lone.c", "--export-record-strategy-dir", dir + "/none", "lone"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, "struct lone\nskipped: it has no fields\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/none/struct_lone.strategies"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/none/struct_solo.strategies"));
  std::filesystem::remove_all(dir);
}

// ---- In-process: the environment of shapes.c ------------------------------------

class RecordStrategyTest : public TempDirTest {
 public:
  RecordStrategyTest() : TempDirTest("rec59") {}
  SymbolEnv env{};

  void SetUp() override {
    TempDirTest::SetUp();
    ParasSyntaxOnly = 1;
    InstallLocalListCallbacks();
    SemanticCheckFile(kShapes.c_str(), &env, strategy_tool_unify::OnItem);
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
  }
  void TearDown() override {
    strategy_tool_unify::SpecifiedFunctions().clear();
    freeStrategyLib();
    EnvFree(&env);
    TempDirTest::TearDown();
  }
  RecordInfo *Struct(const char *tag) {
    RecordInfo *record = EnvLookupRecordTag(tag, &env);
    EXPECT_NE(record, nullptr) << tag;
    return record;
  }
  std::string Text(RecordInfo *record) {
    char *text = generateRecordStrategyText(record, &env);
    std::string out = text;
    free(text);
    return out;
  }
  static int RulesWithOrigin(const RecordInfo *record) {
    int n = 0;
    for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
      for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
        for (const StrategyLibRuleNode *r = scope->buckets[level].head; r != nullptr; r = r->next) {
          n += r->rule->recordOrigin == record;
        }
      }
    }
    return n;
  }
};

using RecordStrategyDeathTest = RecordStrategyTest;

std::string Taken(char *text) {
  std::string out = text != nullptr ? text : "(null)";
  free(text);
  return out;
}

TEST_F(RecordStrategyTest, AnyFieldPatternParenthesesFollowTheFieldCount) {
  EXPECT_EQ(Taken(recordAnyFieldPattern(Struct("one"), "p", "", 0, &env)),
            "(data_at(field_addr(p, one, only), I32, ?_only_value))");
  EXPECT_EQ(Taken(recordAnyFieldPattern(Struct("empty"), "p", "", 0, &env)), "");
  EXPECT_EQ(Taken(recordAnyFieldPattern(Struct("point"), "?p", "", 1, &env)),
            "((undef_data_at(field_addr(?p, point, x), I32)) || (undef_data_at(field_addr(?p, point, y), I32)))");
  // A nested struct's cells follow it, under its path name.
  EXPECT_EQ(Taken(recordAnyFieldPattern(Struct("outer"), "p", "", 0, &env)),
            "((StructPredinner(field_addr(p, outer, in), ?_in_value)) || "
            "(((data_at(field_addr(field_addr(p, outer, in), inner, a), I32, ?_in_a_value)) || "
            "(data_at(field_addr(field_addr(p, outer, in), inner, b), U8, ?_in_b_value)))) || "
            "(data_at(field_addr(p, outer, tail), I32, ?_tail_value)))");
}

TEST_F(RecordStrategyTest, FieldTerms) {
  RecordInfo *buf = Struct("buf");
  RecordInfo *reals = Struct("reals");
  RecordInfo *outer = Struct("outer");
  FieldInfo *data = buf->fields->next;
  EXPECT_EQ(Taken(recordFieldCellText(buf, data, "p", "v", &env)), "CharArray::full(field_addr(p, buf, data), 8, v)");
  EXPECT_EQ(Taken(recordFieldUndefCellText(buf, data, "p", &env)), "CharArray::undef_full(field_addr(p, buf, data), 8)");
  EXPECT_EQ(Taken(recordFieldZeroTerm(data->ctype, &env)), "repeat_Z{Z}(0, 8)");
  EXPECT_EQ(Taken(recordFieldLogicTypeArg(data->ctype, &env)), "list{Z}");
  EXPECT_EQ(Taken(recordFieldLogicTypeArg(reals->fields->ctype, &env)), "list{<fp64>}");
  EXPECT_FALSE(recordFieldHasZero(reals->fields->ctype));
  EXPECT_TRUE(recordFieldHasZero(outer->fields->ctype));
  EXPECT_EQ(Taken(recordFieldZeroTerm(outer->fields->ctype, &env)), "zero_record_inner()");
  EXPECT_EQ(Taken(recordFieldArrayModule(outer->fields->ctype, &env)), "StructinnerArray");
  EXPECT_EQ(Taken(recordConstructorTerm(Struct("point"), true, &env)), "make_record_point(?_x, ?_y)");
  EXPECT_EQ(Taken(recordConstructorTerm(Struct("point"), false, &env)), "make_record_point(_x, _y)");
  EXPECT_FALSE(recordFieldHasZero(Struct("tagged")->fields->next->ctype));  // a union
}

TEST_F(RecordStrategyTest, LoadsOnceAndNeverForAUnion) {
  RecordInfo *point = Struct("point");
  loadRecordStrategies(point, &env);
  const int rules = RulesWithOrigin(point);
  EXPECT_GT(rules, 0);
  loadRecordStrategies(point, &env);
  EXPECT_EQ(RulesWithOrigin(point), rules);
  RecordInfo *num = EnvLookupRecordTag("num", &env);
  ASSERT_NE(num, nullptr);
  ASSERT_TRUE(num->is_union);
  loadRecordStrategies(num, &env);
  EXPECT_EQ(RulesWithOrigin(num), 0);
  EXPECT_EQ(num->state[RECORD_MARK_STRATEGIES_LOADED], 0);
  loadRecordStrategies(nullptr, &env);
}

TEST_F(RecordStrategyTest, FloatArrayFamiliesComeFirst) {
  EXPECT_EQ(EnvLookupLogicVar("FloatArray::full", &env), nullptr);
  EXPECT_EQ(EnvLookupLogicVar("DoubleArray::full", &env), nullptr);
  loadRecordStrategies(Struct("reals"), &env);
  EXPECT_NE(EnvLookupLogicVar("FloatArray::full", &env), nullptr);
  EXPECT_NE(EnvLookupLogicVar("DoubleArray::full", &env), nullptr);
  EXPECT_GT(RulesWithOrigin(Struct("reals")), 0);
}

TEST_F(RecordStrategyTest, ExportJoinsTheFolderWithOneSeparator) {
  RecordInfo *point = Struct("point");
  const std::string header =
      "// Generated record strategies for struct point.\n"
      "// Load this file explicitly from a strategy-file if needed.\n\n";
  for (const std::string &folder : {Path("slash/"), Path("plain"), Path("back\\")}) {
    SCOPED_TRACE(folder);
    exportRecordStrategyFile(point, folder.c_str(), &env);
    std::string file = folder + (folder.back() == '/' || folder.back() == '\\' ? "" : "/") + "struct_point.strategies";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, header + Text(point));
  }
  // A union, a skipped struct and a missing folder write nothing.
  exportRecordStrategyFile(EnvLookupRecordTag("num", &env), Path("unions").c_str(), &env);
  EXPECT_FALSE(std::filesystem::exists(Path("unions")));
  exportRecordStrategyFile(Struct("grid"), Path("skipped").c_str(), &env);
  EXPECT_FALSE(std::filesystem::exists(Path("skipped")));
  exportRecordStrategyFile(point, nullptr, &env);
}

TEST_F(RecordStrategyTest, ExportRecordStrategiesTakesUsedStructsOnce) {
  EXPECT_FALSE(exportRecordStrategies(&env));  // no folder
  EXPECT_FALSE(exportRecordStrategies(nullptr));
  const std::string folder = Path("records");
  ParasExportRecordStrategyDir = folder.c_str();
  RecordMarkUsed(Struct("point"));
  RecordMarkUsed(Struct("empty"));
  RecordMarkUsed(EnvLookupRecordTag("num", &env));
  EXPECT_TRUE(exportRecordStrategies(&env));
  EXPECT_TRUE(std::filesystem::exists(folder + "/struct_point.strategies"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/struct_empty.strategies"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/union_num.strategies"));
  EXPECT_EQ(Struct("point")->state[RECORD_MARK_STRATEGIES_EXPORTED], 1);
  EXPECT_FALSE(exportRecordStrategies(&env));  // exported already
  ParasExportRecordStrategyDir = nullptr;
}

std::string Snapshot(const std::string &name, const std::string &text) {
  return "// orvo-builtin: " + name + "\n// Generated from the tool; do not edit.\n\n" + text;
}

TEST_F(RecordStrategyTest, AStructSnapshotLoadsBackOnce) {
  RecordInfo *point = Struct("point");
  Write("point.strategies", Snapshot("builtin/struct_point.strategies", Text(point)));
  loadStrategyFile(Path("point.strategies").c_str(), &env);
  const int rules = RulesWithOrigin(point);
  EXPECT_GT(rules, 0);  // the struct's rules, with the struct as origin
  EXPECT_EQ(point->state[RECORD_MARK_STRATEGIES_LOADED], 1);
  loadStrategyFile(Path("point.strategies").c_str(), &env);
  loadRecordStrategies(point, &env);
  EXPECT_EQ(RulesWithOrigin(point), rules);
}

TEST_F(RecordStrategyDeathTest, AForgedStructSnapshotIsRefused) {
  RecordInfo *point = Struct("point");
  std::string forged = Text(point);
  forged.replace(forged.find("I32, 0"), 6, "I32, 1");
  Write("forged.strategies", Snapshot("builtin/struct_point.strategies", forged));
  Write("nostruct.strategies", Snapshot("builtin/struct_nowhere.strategies", Text(point)));
  Write("skipped.strategies", Snapshot("builtin/struct_empty.strategies", ""));
  for (const char *file : {"forged.strategies", "nostruct.strategies", "skipped.strategies"}) {
    SCOPED_TRACE(file);
    EXPECT_EXIT(loadStrategyFile(Path(file).c_str(), &env), testing::ExitedWithCode(1),
                "claims to be the built-in text builtin/struct_[a-z]+.strategies but differs from it");
  }
}

TEST_F(RecordStrategyDeathTest, FatalErrors) {
  const char *values[5] = {"M", "P", "U", "T", "C"};
  const char *partial[5] = {"M", nullptr, "U", "T", "C"};
  char *text = nullptr;
  EXPECT_EXIT(expandRecordArrayTemplate(&text, "a @MODULE", values), testing::ExitedWithCode(1),
              "unterminated record array template placeholder");
  EXPECT_EXIT(expandRecordArrayTemplate(&text, "a @OTHER@ b", values), testing::ExitedWithCode(1),
              "unknown record array template placeholder: OTHER");
  EXPECT_EXIT(expandRecordArrayTemplate(&text, "@PRED@", partial), testing::ExitedWithCode(1),
              "unknown record array template placeholder: PRED");
  EXPECT_EXIT(recordFieldStoreCType(nullptr, &env), testing::ExitedWithCode(1),
              "record strategy: missing field CType");
  // The file's place is taken by a folder.
  std::filesystem::create_directories(Path("taken/struct_point.strategies"));
  EXPECT_EXIT(exportRecordStrategyFile(Struct("point"), Path("taken").c_str(), &env), testing::ExitedWithCode(1),
              "cannot open record strategy export file: " + Path("taken/struct_point.strategies"));
}

TEST_F(RecordStrategyTest, TemplateExpansion) {
  const char *values[5] = {"M", "P", "U", "T", "C"};
  char *text = xstrdup("x:");
  expandRecordArrayTemplate(&text, "@MODULE@::full(@PRED@, @UNDEF@, @TYPE@, @CTYPE@)", values);
  EXPECT_STREQ(text, "x:M::full(P, U, T, C)");
  free(text);
}

}  // namespace
