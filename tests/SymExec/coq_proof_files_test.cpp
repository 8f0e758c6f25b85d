// The Coq module helpers, the closing module type and the goal-check file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "SymExec/CoqPrint/CoqProofFiles.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/Paras.h"
#include "semantics/env.h"

namespace {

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

TEST(CoqProofFilesTest, ModuleNameOfPath) {
  struct Row {
    const char *path, *name;
  } rows[] = {{"out/prog_goal.v", "prog_goal"}, {"prog_goal", "prog_goal"},
              {"a/b.v/c.vv", "c.vv"},          {"x.v.v", "x.v"}, {nullptr, ""}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char *name = CoqModuleNameOfPath(row.path);
    EXPECT_STREQ(name, row.name);
    free(name);
  }
}

TEST(CoqProofFilesTest, VCCorrectListsEveryRecordedNameOnce) {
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

TEST(CoqProofFilesTest, CheckFile) {
  ParasGoalPath = "out/prog_goal.v";
  ParasProofAutoPath = "out/prog_proof_auto.v";
  ParasProofManualPath = "out/prog_proof_manual.v";
  EXPECT_EQ(Capture([](FILE *out) { CoqPrintCheckFile(out, 0); }),
            "Require Import prog_goal prog_proof_auto prog_proof_manual.\n\n"
            "Module VC_Correctness : VC_Correct.\n"
            "  Include prog_proof_auto.\n  Include prog_proof_manual.\n"
            "End VC_Correctness.\n");
  ParasCoqLogicPath = "My.Proofs";
  EXPECT_EQ(Capture([](FILE *out) { CoqPrintCheckFile(out, 1); }),
            "From My.Proofs Require Import prog_goal prog_proof_auto prog_proof_manual.\n\n"
            "(* Checks the emitted program VCs only. Inline asm machine and boundary soundness "
            "are pending. *)\n"
            "Module EmittedProgramVCs : VC_Correct.\n"
            "  Include prog_proof_auto.\n  Include prog_proof_manual.\n"
            "End EmittedProgramVCs.\n");
}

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

TEST(CoqProofFilesDeathTest, StrategyImportsAreNotAvailableYet) {
  ParasStrategyGen = 1;
  EXPECT_EXIT(Capture([](FILE *out) { CoqPrintVCCorrectModuleType(out); }),
              testing::ExitedWithCode(1), "StrategyLoadedFiles is not available yet");
}

}  // namespace
