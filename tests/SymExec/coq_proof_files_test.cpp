// The Coq module helpers, the closing module type and the goal-check file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <unistd.h>

#include "SymExec/CoqPrint/CoqProofFiles.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/Witness.h"
#include "common/hashmap.h"
#include "SymExec/Paras.h"
#include "assertions/expr_val.h"
#include "assertions/mapping.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/renaming.h"
#include "strategy/strategy_load.h"

namespace {

// Runs a printer against an in-memory stream and returns what it wrote. The buffer and its size
// are valid only after a flush or close, so the stream is closed before the text is copied, and
// the buffer has to be freed by hand.
std::string Capture(const std::function<void(FILE *)> &print) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  print(out);
  fclose(out);
  std::string s = text;
  free(text);
  return s;
}

// Drops the folders and then one final ".v". Thus "x.v.v" keeps its first suffix and becomes
// "x.v", while "c.vv" does not end in ".v" and stays whole. A null path gives an empty string, not
// null.
TEST(CoqProofFilesTest, ModuleNameOfPath) {
  struct Row {
    const char *path, *name;
  } rows[] = {{"out/prog_goal.v", "prog_goal"}, {"prog_goal", "prog_goal"},
              {"a/b.v/c.vv", "c.vv"},          {"x.v.v", "x.v"}, {nullptr, ""}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char *name = CoqModuleNameOfPath(row.path);
    EXPECT_STREQ(name, row.name);
    // The name is a heap string even for the null path, and the caller has to free it.
    free(name);
  }
}

// There are two ways for a name to reach the module type: CoqEmitAdmittedLemma writes the lemma
// and records its name, whereas CoqRecordProofName records without writing. The captured text
// therefore holds one lemma, but two axioms follow.
TEST(CoqProofFilesTest, VCCorrectListsEveryRecordedNameOnce) {
  // The recorded names are shared by the whole process, so the list is started afresh before the
  // test records its own.
  CoqProofNameListNew();
  std::string auto_file = Capture([](FILE *out) {
    CoqEmitAdmittedLemma("f_return_wit_1", out);
    CoqRecordProofName("f_safety_wit_1");
  });
  EXPECT_EQ(auto_file, "Lemma proof_of_f_return_wit_1 : f_return_wit_1.\nProof. Admitted.\n\n");
  EXPECT_EQ(Capture([](FILE *out) { CoqPrintVCCorrectModuleType(out); }),
            "Module Type VC_Correct.\n\n"
            "Axiom proof_of_f_return_wit_1 : f_return_wit_1.\n"
            "Axiom proof_of_f_safety_wit_1 : f_safety_wit_1.\n"
            "\nEnd VC_Correct.\n");
}

// The check module includes both proof files under the type VC_Correct, so Coq accepts it only if
// each axiom finds a lemma of the same name and statement. The last argument tells whether the
// program has asm units: 1 changes the module name and adds the note about pending soundness.
TEST(CoqProofFilesTest, CheckFile) {
  ParasGoalPath = "out/prog_goal.v";
  ParasProofAutoPath = "out/prog_proof_auto.v";
  ParasProofManualPath = "out/prog_proof_manual.v";
  EXPECT_EQ(Capture([](FILE *out) { CoqPrintCheckFile(out, 0); }),
            "Require Import prog_goal prog_proof_auto prog_proof_manual.\n\n"
            "Module VC_Correctness : VC_Correct.\n"
            "  Include prog_proof_auto.\n  Include prog_proof_manual.\n"
            "End VC_Correctness.\n");
  // A logical path turns the plain Require into the From form; the module names themselves stay
  // the same.
  ParasCoqLogicPath = "My.Proofs";
  EXPECT_EQ(Capture([](FILE *out) { CoqPrintCheckFile(out, 1); }),
            "From My.Proofs Require Import prog_goal prog_proof_auto prog_proof_manual.\n\n"
            "(* Checks the emitted program VCs only. Inline asm machine and boundary soundness "
            "are pending. *)\n"
            "Module EmittedProgramVCs : VC_Correct.\n"
            "  Include prog_proof_auto.\n  Include prog_proof_manual.\n"
            "End EmittedProgramVCs.\n");
}

// The helpers print single lines and do not track nesting, so T and M may be left open here. A
// null type leaves out the ascription: M is opened bare, N with ": T".
TEST(CoqProofFilesTest, ModuleHelpers) {
  EXPECT_EQ(Capture([](FILE *out) {
              CoqPrintModuleTypeOpen(out, "T");
              CoqPrintModuleOpen(out, "M", nullptr);
              CoqPrintModuleOpen(out, "N", "T");
              CoqPrintModuleEnd(out, "N");
              CoqPrintImplicationDefinition("w", "w_pure", "w_aux", out);
            }),
            "Module Type T.\n\nModule M.\n\nModule N : T.\n\nEnd N.\n"
            "Definition w := w_pure -> w_aux.\n\n");
}

TEST(CoqProofFilesTest, ProofHeaders) {
  SymbolEnv env{};
  EnvInit(&env);
  ParasGoalPath = "out/prog_goal.v";
  ParasProofAutoPath = "out/prog_proof_auto.v";
  // The last argument selects the manual file. The automatic file needs just the goal module,
  // while the manual one also imports the automatic proofs.
  EXPECT_EQ(Capture([&](FILE *out) { CoqPrintProofHeader(&env, out, 0); }),
            "From Nimbra.Verification Require Import VCPrelude.\n"
            "Require Import prog_goal.\nLocal Open Scope kyt.\n\n");
  ParasCoqLogicPath = "P";
  EXPECT_EQ(Capture([&](FILE *out) { CoqPrintProofHeader(&env, out, 1); }),
            "From Nimbra.Verification Require Import VCPrelude.\n"
            "From P Require Import prog_goal.\nFrom P Require Import prog_proof_auto.\n"
            "Local Open Scope kyt.\n\n");
  EnvFree(&env);
}

// Which Extern Coq items a proof file repeats: those that import, open a
// scope or change a setting; an item that defines a name stays in the goal
// file (the check module includes both proof files).
TEST(CoqProofFilesTest, ExternItemsThatDefineNothing) {
  struct Row {
    const char *text;
    int32_t repeated;
  };
  // The verdict follows the command word, after leading blanks and prefixes such as Local or
  // #[local] have been passed over. So "Local Open Scope" is repeated but "Local Definition" is
  // not. A lone "Local" counts as defining something, and an empty text does not.
  const Row rows[] = {
      {"Require Import Coq.Bool.Bool", 1},
      {"From Stdlib Require Import Reals", 1},
      {"Import naive_C_Rules", 1},
      {"Export M", 1},
      {"Local Open Scope Z_scope", 1},
      {"Open Scope list_scope", 1},
      {"#[local] Set Printing All", 1},
      {"Unset Printing Notations", 1},
      {" Definition orvo_limit := 100 ", 0},
      {"Local Definition hidden := 1", 0},
      {"Notation \"'twice' x\" := (x + x) (at level 10)", 0},
      {"Ltac done := auto", 0},
      {"Parameter f : Z -> Z", 0},
      {"Hint Resolve f : core", 0},
      {"Local", 0},
      {"", 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CoqExternItemDefinesNothing(row.text), row.repeated);
  }
  SymbolEnv env{};
  EnvInit(&env);
  // The defining item sits between two harmless ones, so the headers below must drop an item from
  // the middle of the list and keep both neighbours.
  for (const char *text : {"Require Import Coq.Bool.Bool", " Definition lim := 100 ",
                           "Local Open Scope Z_scope"}) {
    EnvAddExternCoqItem(EXTERN_IMPORT_COQ, xstrdup(text), &env.extern_items);
  }
  ParasGoalPath = "out/prog_goal.v";
  ParasProofAutoPath = "out/prog_proof_auto.v";
  std::string goal = Capture([&](FILE *out) { CoqPrintGoalHeader(&env, out); });
  // The goal file takes the item's text as it stands, blanks included, and adds only the period;
  // hence the space before it.
  EXPECT_NE(goal.find(" Definition lim := 100 .\n"), std::string::npos) << goal;
  for (int32_t manual : {0, 1}) {
    SCOPED_TRACE(manual);
    std::string header = Capture([&](FILE *out) { CoqPrintProofHeader(&env, out, manual); });
    EXPECT_EQ(header.find("Definition"), std::string::npos) << header;
    // The kept items come out with the last added first, and they are adjacent because the
    // definition between them is gone.
    EXPECT_NE(header.find("Local Open Scope Z_scope.\nRequire Import Coq.Bool.Bool.\n"),
              std::string::npos)
        << header;
  }
  // The environment's list is left as it was.
  int32_t count = 0;
  for (const ExternCoqItem *item = env.extern_items; item != nullptr; item = item->next) count++;
  EXPECT_EQ(count, 3);
  EnvFree(&env);
}

// Loaded strategy files: two of a folder -slp maps, one of another folder
// and the built-in texts (never imported).
class StrategyImportsTest : public testing::Test {
 protected:
  // Prepares the loaded files and the folder map that the header printer reads from global
  // settings. Only names are registered: the strategy files themselves are not created.
  void SetUp() override {
    char dir[] = "/tmp/orvo-coqimports-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    std::string list = dir_ + "/list.strategies";
    // The built-in names appear with both a slash and a backslash, so that either separator must
    // be recognised. The local string list may go out of scope after the loop because each name is
    // duplicated.
    for (const char *name : {"builtin/core.strategies", "builtin\\int_array.strategies",
                             list.c_str(), "other/tree.strategies"}) {
      LoadedStrategyFiles = StringListAppend(xstrdup(name), LoadedStrategyFiles);
    }
    ParasStrategyFolderLogicPaths = charMappingNew(1);
    // The key is the folder part of the list file's name, so only that file gets the path
    // My.Rules; the folder "other" has no entry.
    charMappingInsert(dir_.c_str(), mappingValueOfRaw(const_cast<char *>("My.Rules")),
                      ParasStrategyFolderLogicPaths);
    ParasGoalPath = "out/prog_goal.v";
    ParasProofAutoPath = "out/prog_proof_auto.v";
    ParasProofManualPath = "out/prog_proof_manual.v";
  }
  // rmdir removes empty folders only, which is enough because the fixture puts nothing into this
  // one.
  void TearDown() override { rmdir(dir_.c_str()); }
  std::string dir_;
};

// Without ParasStrategyGen the loaded files leave no trace in the header or the module type, yet
// the header call still consumes the folder map.
TEST_F(StrategyImportsTest, OnlyUnderSoundnessGeneration) {
  SymbolEnv env{};
  EnvInit(&env);
  std::string header = Capture([&](FILE *out) { CoqPrintGoalHeader(&env, out); });
  EXPECT_EQ(header,
            "From Nimbra.Verification Require Import VCPrelude.\nLocal Open Scope kyt.\n\n");
  EXPECT_EQ(ParasStrategyFolderLogicPaths, nullptr);  // released after the header
  CoqProofNameListNew();
  EXPECT_EQ(Capture([](FILE *out) { CoqPrintVCCorrectModuleType(out); }),
            "Module Type VC_Correct.\n\n\nEnd VC_Correct.\n");
  EnvFree(&env);
}

TEST_F(StrategyImportsTest, GoalHeaderVCCorrectAndCheckFile) {
  SymbolEnv env{};
  EnvInit(&env);
  // Each file that is not built in now adds two imports, its goal and its proof module. The name
  // is the base name without its extension plus a suffix: list.strategies gives list_strategy_goal
  // and list_strategy_proof.
  ParasStrategyGen = 1;
  EXPECT_EQ(Capture([&](FILE *out) { CoqPrintGoalHeader(&env, out); }),
            "From Nimbra.Verification Require Import VCPrelude.\nLocal Open Scope kyt.\n"
            "From My.Rules Require Import list_strategy_goal.\n"
            "From My.Rules Require Import list_strategy_proof.\n"
            "Require Import tree_strategy_goal.\nRequire Import tree_strategy_proof.\n\n");
  EXPECT_EQ(ParasStrategyFolderLogicPaths, nullptr);
  // Without the map, every file is imported without a logical path.
  EXPECT_EQ(Capture([&](FILE *out) { CoqPrintGoalHeader(&env, out); }),
            "From Nimbra.Verification Require Import VCPrelude.\nLocal Open Scope kyt.\n"
            "Require Import list_strategy_goal.\nRequire Import list_strategy_proof.\n"
            "Require Import tree_strategy_goal.\nRequire Import tree_strategy_proof.\n\n");
  // Needed before recording: the list holds program conditions only, while the strategy includes
  // are derived from the loaded files.
  CoqProofNameListNew();
  CoqRecordProofName("f_return_wit_1");
  // The module type includes the strategies' own module types, and the check file below includes
  // the matching proof modules to supply their lemmas. In both, the strategies come before the
  // program's own part.
  EXPECT_EQ(Capture([](FILE *out) { CoqPrintVCCorrectModuleType(out); }),
            "Module Type VC_Correct.\n\n"
            "Include list_Strategy_Correct.\nInclude tree_Strategy_Correct.\n\n"
            "Axiom proof_of_f_return_wit_1 : f_return_wit_1.\n\nEnd VC_Correct.\n");
  EXPECT_EQ(Capture([](FILE *out) { CoqPrintCheckFile(out, 0); }),
            "Require Import prog_goal prog_proof_auto prog_proof_manual.\n\n"
            "Module VC_Correctness : VC_Correct.\n"
            "  Include list_strategy_proof.\n  Include tree_strategy_proof.\n"
            "  Include prog_proof_auto.\n  Include prog_proof_manual.\n"
            "End VC_Correctness.\n");
  EnvFree(&env);
}

TEST(CoqProofFilesTest, GoalHeaderAndPreludeImports) {
  struct Case {
    const char *name;
    bool reals;
    const char *logic_path;
    const char *extern_item;
    std::string header;
  };
  // The order of the expected lines matters in Coq, where the scope opened last is tried first.
  // Opening kyt at the end lets it take precedence over R_scope and over scopes opened by extern
  // items.
  const Case cases[] = {
      {"plain", false, nullptr, nullptr,
       "From Nimbra.Verification Require Import VCPrelude.\nLocal Open Scope kyt.\n\n"},
      {"reals and an extern item", true, nullptr, "Require Import Coq.Lists.List",
       "From Stdlib Require Import Reals.\nLocal Open Scope R_scope.\n"
       "From Nimbra.Verification Require Import VCPrelude.\n"
       "Require Import Coq.Lists.List.\nLocal Open Scope kyt.\n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SymbolEnv env{};
    EnvInit(&env);
    // Whether reals are used is a global mark, not part of the environment, so a fresh environment
    // alone would not clear it.
    ExprValRealsUsedReset();
    if (c.reals) ExprValFree(ExprValNewRealLit(RealLitNew("1.5")));
    if (c.extern_item != nullptr) {
      EnvAddExternCoqItem(EXTERN_IMPORT_COQ, xstrdup(c.extern_item), &env.extern_items);
    }
    EXPECT_EQ(Capture([&](FILE *out) { CoqPrintGoalHeader(&env, out); }), c.header);
    // A null goal stream must be accepted. The captured stream is left unused on purpose, and the
    // cast only silences the warning about it.
    EXPECT_EQ(Capture([&](FILE *out) { CoqPrintGoalHeader(&env, nullptr); (void)out; }), "");
    // This variant gets no environment, so it prints neither the extern item nor the kyt scope;
    // the reals lines still appear because the mark is global.
    EXPECT_EQ(Capture([](FILE *out) { CoqPrintVCPreludeImports(out); }),
              std::string(c.reals ? "From Stdlib Require Import Reals.\nLocal Open Scope "
                                    "R_scope.\n"
                                  : "") +
                  "From Nimbra.Verification Require Import VCPrelude.\n\n");
    EnvFree(&env);
    // Clears the mark again so that the next test does not inherit the reals import.
    ExprValRealsUsedReset();
  }
}

}  // namespace

namespace {

TEST(CoqProofFilesTest, AsmLayoutCheckOnlyWithAsmUnits) {
  SymbolEnv env{};
  EnvInit(&env);
  // Without asm units nothing is printed, and a null program list is accepted.
  EXPECT_EQ(Capture([&](FILE *out) { CoqPrintAsmLayoutCheck(nullptr, &env, out); }), "");
  EXPECT_EQ(CoqEnvHasAsmUnits(&env), 0);
  // An array is used because the call takes a non-const char pointer; static storage keeps the
  // name alive longer than the environment.
  static char name[] = "spin";
  func_info *func = EnvNewFuncInfo(name, CTypeBasic(CTYPE_VOID), nullptr, nullptr, &env);
  // Units 2 and 0 of spin, inserted out of order: written by unit number.
  for (uint32_t id : {2u, 0u}) {
    AsmUnit *unit = static_cast<AsmUnit *>(xmalloc(sizeof(AsmUnit)));
    // Zeroing matters because only two fields are set below; the printer must find the others
    // empty, not filled with whatever the allocation held.
    memset(unit, 0, sizeof(AsmUnit));
    unit->id = id;
    // Ties the unit to spin by number, which lets the printer list it under the program entry of
    // that function.
    unit->function_id = static_cast<uint32_t>(func->id);
    HashMapInsert(env.tables.asm_units, IntToHashKey(static_cast<int32_t>(id)), unit);
  }
  EXPECT_EQ(CoqEnvHasAsmUnits(&env), 1);
  VerifiedProgram entry = {const_cast<char *>("spin"), nullptr, nullptr};
  // The example pins 64-bit pointers and little-endian byte order: the bytes 1 and 2 read as 1 + 2
  // * 256 = 513, whereas the opposite order would give 258. Neither unit has a recorded
  // invocation, so each gets a pending line.
  EXPECT_EQ(Capture([&](FILE *out) { CoqPrintAsmLayoutCheck(&entry, &env, out); }),
            "(* Check the layout selected by the imported C heap model. *)\n"
            "Example orvo_asm_target_layout : ptr_width_Z = 64 /\\\n"
            "  n_bytes_to_Z (Vector.of_list [1; 2]) = 513 := conj eq_refl eq_refl.\n\n"
            "(* spin: asm unit 0 has no recorded invocation; dependencies pending. *)\n"
            "(* spin: asm unit 2 has no recorded invocation; dependencies pending. *)\n");
  // With units present, a null goal stream must still be accepted and print nothing.
  EXPECT_EQ(Capture([&](FILE *) { CoqPrintAsmLayoutCheck(&entry, &env, nullptr); }), "");
  EnvFree(&env);
}

}  // namespace
