// Soundness statements of rules and their files: definition names and
// stems, the statement of every shipped rule, the failures of statement
// construction, negative ids, the switches and folders of the writers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/CoqPrint/CoqStrategyFiles.h"
#include "SymExec/Paras.h"
#include "assertions/mapping.h"
#include "common/diag.h"
#include "leanprint/LeanStrategyFiles.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "strategy/pattern.h"
#include "strategy/soundness.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"
#include "tests/strategy/rule_builder.h"

namespace {

namespace fs = std::filesystem;

std::string Own(char *text) {
  std::string s = text != nullptr ? text : "<none>";
  free(text);
  return s;
}

struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "orvo_soundness_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

TEST(SoundnessNames, RuleDefinitionNames) {
  struct Row {
    const char *file;
    int32_t id;
    const char *want;
  };
  const Row rows[] = {
      {"r.strategies", 7, "r_strategies_strategy7"},
      {"builtin/common.strategies", 0, "builtin_common_strategies_strategy0"},
      {"mine", -4, "mine_strategy_post4"},
      {"a-b c", 12, "a_b_c_strategy12"},
      {nullptr, 3, "strategy_strategy3"},
      {"x", INT32_MIN, "x_strategy_post2147483648"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want);
    StrategyLibRule *rule = newStrategyLibRule(row.id, 0, row.file != nullptr ? S(row.file) : nullptr, nullptr,
                                               nullptr, nullptr, charMappingNew(1));
    EXPECT_EQ(Own(StrategyRuleDefName(rule)), row.want);
    finiStrategyLibRule(rule);
  }
}

TEST(SoundnessNames, FileStems) {
  const std::pair<const char *, const char *> rows[] = {
      {"dir/mine.strategies", "mine"}, {"builtin/common.strategies", "common"},
      {"a\\b.c.d", "b"},               {"noext", "noext"},
      {"x.y/z", "z"},                  {"dir/", ""},
      {"", ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.first);
    EXPECT_EQ(Own(strategyFileStem(row.first)), row.second);
  }
}

// Builds both statements of every rule in the library; returns how many.
int32_t StateEveryRule(SymbolEnv *env) {
  int32_t count = 0;
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *n = scope->buckets[level].head; n != nullptr; n = n->next) {
        const StrategyLibRule *rule = n->rule;
        StrategySoundness *coq = buildStrategySoundnessCoq(rule, env);
        std::string text = PrintedText([&](FILE *out) { printStrategySoundnessCoq(out, coq, rule->varTypes, env); });
        finiStrategySoundness(coq);
        EXPECT_NE(text.find("|--"), std::string::npos) << rule->file << " " << rule->id;
        StrategySoundness *lean = buildStrategySoundness(rule, env);
        text = PrintedText([&](FILE *out) { printStrategySoundnessLean(out, lean, rule->varTypes, env); });
        finiStrategySoundness(lean);
        EXPECT_NE(text.find("|--"), std::string::npos) << rule->file << " " << rule->id;
        ++count;
      }
    }
  }
  return count;
}

// No shipped or generated rule holds an array atom or a mixed group.
TEST(SoundnessStatements, EveryShippedRuleHasAStatement) {
  LeanStrategyNamesInstall();
  SymbolEnv env;
  EnvInitBuiltin(&env);
  loadBuiltinStrategies(&env);
  loadAllArrayStrategies(&env);
  EXPECT_GT(StateEveryRule(&env), 400);
  freeStrategyLib();
  EnvFree(&env);
}

// The hoisting of instance binders: one over a universal type variable
// becomes a backquote binder; the Lean statement keeps the name.
TEST(SoundnessStatements, DefaultValueBinders) {
  LeanStrategyNamesInstall();
  PatternPolyType *listA = PatternPolyTypeApp(S("list"), PatternPolyTypeListCons(PatternPolyTypeVar(S("A")), nullptr));
  StrategyLibRule *rule = RuleBuilder()
                              .Type("l", listA)
                              .Type("i", PatternPolyTypeConst(S("Z")))
                              .Type("v", PatternPolyTypeVar(S("A")))
                              .Group(1, 0, {Eq(PV("v"), PatternExprIndex(PV("l"), PV("i")))})
                              .Action(Erase(1, 0))
                              .Build(9);
  SymbolEnv env;
  EnvInitBuiltin(&env);
  StrategySoundness *coq = buildStrategySoundnessCoq(rule, &env);
  EXPECT_EQ(PrintedText([&](FILE *out) { printStrategySoundnessCoq(out, coq, rule->varTypes, &env); }),
            "  forall (A : Type) (v : A) (l : (@list A)) (i : Z) `((@Inhabited A)),\n"
            "    TT &&\n    (“ (v = (Znth i l inhabitant)) ”) &&\n    emp\n    |--\n"
            "    (\n    TT &&\n    emp\n    ) ** (\n    TT &&\n    emp -*\n    TT &&\n    emp\n    )");
  finiStrategySoundness(coq);
  StrategySoundness *lean = buildStrategySoundness(rule, &env);
  EXPECT_EQ(PrintedText([&](FILE *out) { printStrategySoundnessLean(out, lean, rule->varTypes, &env); }),
            "  forall (A : Type) (v : A) (l : (@List A)) (i : Int) (__default_A : A),\n"
            "    TT &&\n    (“ (v = (Znth i l __default_A)) ”) &&\n    emp\n    |--\n"
            "    (\n    TT &&\n    emp\n    ) ** (\n(\n    TT &&\n    emp) -* (\n    TT &&\n    emp)\n    )");
  finiStrategySoundness(lean);
  finiStrategyLibRule(rule);
  EnvFree(&env);
}

void ExpectFatalKind(const std::function<void()> &body, const std::string &message, int32_t kind) {
  ChildResult r = RunPlainInChild([&] {
    SetFatalErrorHook([](int32_t k) { fprintf(stderr, "kind %d\n", k); });
    body();
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: " + message + "\nkind " + std::to_string(kind) + "\n");
}

TEST(SoundnessStatementsDeathTest, Failures) {
  struct Fail {
    const char *message;
    std::function<StrategyLibRule *()> build;
  };
  const std::vector<Fail> fails = {
      {"Deleting a pattern that is not in the list",
       [] { return RuleBuilder().Group(1, 0, {Eq(PV("x"), PV("x"))}).Action(Erase(1, 5)).Build(1); }},
      {"Currently not supporting mixed sep & prop pattern types in || when generating soundness.",
       [] {
         return RuleBuilder().Group(1, 0, {Eq(PV("x"), PV("x")), Pred("P", PV("x"))}).Build(2);
       }},
      {"getVarListPatternSep: array type not supported",
       [] {
         return RuleBuilder()
             .Group(1, 0, {SepPat(PatternSepArr(PV("p"), StoreVar("ty", 1), PV("n"), PV("l")))})
             .Build(3);
       }},
      {"getVarListPatternProp: unknown prop type",
       [] { return RuleBuilder().Group(1, 0, {PropPat(PatternPropPointerTest(0, PV("p")))}).Build(4); }},
      {"Type of n[i] is Z.\n Expected type of form list_?A",
       [] {
         return RuleBuilder()
             .Type("n", PatternPolyTypeConst(S("Z")))
             .Group(1, 0, {Eq(PatternExprIndex(PV("n"), PV("i")), PV("x"))})
             .Build(5);
       }},
      {"getVarListPatternPolyType: unknown poly type",
       [] {
         return RuleBuilder().Type("x", PatternPolyTypeUVar(S("u"))).Group(1, 0, {Eq(PV("x"), PV("x"))}).Build(6);
       }},
  };
  for (const Fail &f : fails) {
    SCOPED_TRACE(f.message);
    ExpectFatalKind(
        [&] {
          SymbolEnv env;
          EnvInitBuiltin(&env);
          StrategyLibRule *rule = f.build();
          finiStrategySoundness(buildStrategySoundness(rule, &env));
        },
        f.message, DIAG_SYMEXEC);
  }
  ExpectFatalKind(
      [] {
        PatternExpr *bad = PatternExprConst(0);
        bad->kind = 14;
        getVarListPatternExpr(bad, nullptr, nullptr);
      },
      "Not implemented in getVarListPatternExpr()", DIAG_SYMEXEC);
}

// A rule of a negative id: a definition and a lemma, no axiom in Coq; a
// field of the structure like every other rule in Lean.
TEST(SoundnessFiles, NegativeIds) {
  LeanStrategyNamesInstall();
  SymbolEnv env;
  EnvInitBuiltin(&env);
  StrategyLibRuleList *set = newStrategyLibBuckets();
  addStrategyLibRule(set, RuleBuilder().Group(1, 0, {Eq(PV("x"), PV("x"))}).Action(Erase(1, 0)).Build(2));
  addStrategyLibRule(set, RuleBuilder().Group(0, 0, {Eq(PV("y"), PV("y"))}).Action(Erase(0, 0)).Build(-2));
  std::string goal, proof, check, leanGoal, leanCheck;
  goal = PrintedText([&](FILE *g) {
    proof = PrintedText([&](FILE *p) {
      check = PrintedText([&](FILE *c) { CoqPrintStrategyCorrectnessFiles(set, g, p, c, "r", &env); });
    });
  });
  leanGoal = PrintedText([&](FILE *g) {
    leanCheck = PrintedText([&](FILE *c) { LeanPrintStrategyCorrectnessFiles(set, g, nullptr, c, "r", &env); });
  });
  EXPECT_NE(goal.find("\nDefinition r_strategies_strategy_post2 :=\n"), std::string::npos) << goal;
  EXPECT_NE(goal.find("  Axiom r_strategies_strategy2_correctness : r_strategies_strategy2.\n"), std::string::npos);
  EXPECT_EQ(goal.find("Axiom r_strategies_strategy_post2"), std::string::npos);
  EXPECT_NE(proof.find("\nLemma r_strategies_strategy_post2_correctness : r_strategies_strategy_post2.\n"
                       "  pre_process_default.\nAdmitted.\n"),
            std::string::npos);
  EXPECT_EQ(check,
            "Require Import r_strategy_goal r_strategy_proof.\n\nModule r_Strategy_Correctness : r_Strategy_Correct.\n"
            "  Include r_strategy_proof.\nEnd r_Strategy_Correctness.\n");
  EXPECT_NE(leanGoal.find("  r_strategies_strategy_post2_correctness : r_strategies_strategy_post2\n"),
            std::string::npos);
  EXPECT_NE(leanCheck.find("  r_strategies_strategy_post2_correctness := r_strategy_proof.r_strategies_strategy_post2_correctness\n"),
            std::string::npos);
  finiStrategyLibBuckets(set);
  EnvFree(&env);
}

const char kRules[] = "id : 1\npriority : core(1)\nleft : ?x : Z == 0 at 0\naction : left_erase(0);\n";

TEST(SoundnessFiles, SwitchOffAndBuiltinPaths) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string file = scratch.path + "/a.strategies";
  testrun::WriteFile(file, kRules);
  SymbolEnv env;
  EnvInitBuiltin(&env);
  loadStrategyFile(file.c_str(), &env);
  std::string out = scratch.path + "/out";
  strategy_folder_path = out.c_str();
  ParasStrategyGen = 0;
  CoqEmitStrategyFileSoundness(file.c_str(), &env);
  EXPECT_EQ(PrintedStdout([&] { LeanEmitStrategyFileSoundness(file.c_str(), &env); }),
            "strategy soundness not generated\n");
  EXPECT_FALSE(fs::exists(out));
  ParasStrategyGen = 1;
  EXPECT_EQ(PrintedStdout([&] {
              CoqEmitStrategyFileSoundness("builtin/common.strategies", &env);
              LeanEmitStrategyFileSoundness("builtin\\common.strategies", &env);
            }),
            "");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(PrintedStdout([&] {
              CoqEmitStrategyFileSoundness(file.c_str(), &env);
              LeanEmitStrategyFileSoundness(file.c_str(), &env);
            }),
            "");
  EXPECT_NE(testrun::ReadFile(out + "/a_strategy_goal.v").find("Definition a_strategy1 :="), std::string::npos);
  EXPECT_NE(testrun::ReadFile(out + "/a_strategy_goal.lean").find("noncomputable def a_strategy1 : Prop :="),
            std::string::npos);
  freeStrategyLib();
  EnvFree(&env);
}

TEST(SoundnessFilesDeathTest, FolderNotSetIsACoqError) {
  ExpectFatalKind(
      [] {
        ParasStrategyGen = 1;
        CoqEmitStrategyFileSoundness("a.strategies", nullptr);
      },
      "strategy_folder_path is not set", DIAG_COQ);
  ExpectFatalKind(
      [] {
        ParasStrategyGen = 1;
        LeanEmitStrategyFileSoundness("a.strategies", nullptr);
      },
      "strategy_folder_path is not set", DIAG_COQ);
}

TEST(SoundnessFiles, AllRulesWriters) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  testrun::WriteFile(scratch.path + "/a.strategies", kRules);
  testrun::WriteFile(scratch.path + "/b.strategies", kRules);
  SymbolEnv env;
  EnvInitBuiltin(&env);
  loadStrategyFile((scratch.path + "/a.strategies").c_str(), &env);
  loadStrategyFile((scratch.path + "/b.strategies").c_str(), &env);
  CoqEmitAllStrategySoundness(scratch.path.c_str(), "all", &env);
  LeanEmitAllStrategySoundness((scratch.path + "/").c_str(), "all", &env);
  std::string goal = testrun::ReadFile(scratch.path + "/all_strategy_goal.v");
  EXPECT_NE(goal.find("Definition a_strategy1 :="), std::string::npos);
  EXPECT_NE(goal.find("Definition b_strategy1 :="), std::string::npos);
  EXPECT_NE(goal.find("Module Type all_Strategy_Correct."), std::string::npos);
  EXPECT_NE(testrun::ReadFile(scratch.path + "/all_strategy_proof.v").find("Lemma b_strategy1_correctness"),
            std::string::npos);
  EXPECT_NE(testrun::ReadFile(scratch.path + "/all_strategy_goal_check.lean")
                .find("def all_Strategy_Correctness : all_strategy_goal.all_Strategy_Correct where\n"
                      "  a_strategy1_correctness := all_strategy_proof.a_strategy1_correctness\n"
                      "  b_strategy1_correctness := all_strategy_proof.b_strategy1_correctness\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(scratch.path + "/all_strategy_proof.lean"));
  freeStrategyLib();
  EnvFree(&env);
}

TEST(SoundnessFiles, LoadingExportsSnapshots) {
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  SymbolEnv env;
  EnvInitBuiltin(&env);
  setStrategyExportFolders((scratch.path + "/x/y").c_str(), nullptr);
  loadStrategyText("builtin/mine.strategies", kRules, &env, nullptr);
  EXPECT_EQ(testrun::ReadFile(scratch.path + "/x/y/mine.strategies"),
            std::string("// orvo-builtin: builtin/mine.strategies\n// Generated from the tool; do not edit.\n\n") +
                kRules);
  freeStrategyLib();
  EnvFree(&env);
}

TEST(SoundnessFilesDeathTest, SoundnessFolderWithoutWriter) {
  ChildResult r = RunPlainInChild([] {
    setBuiltinStrategySoundnessWriter(nullptr);
    setStrategyExportFolders(nullptr, "/nonexistent/sound");
    SymbolEnv env;
    EnvInitBuiltin(&env);
    loadStrategyText("builtin/mine.strategies", kRules, &env, nullptr);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("CoqEmitBuiltinStrategySoundness is not installed"), std::string::npos) << r.err;
}

}  // namespace
