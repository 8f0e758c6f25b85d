// Proof-file streams: the openers, the closing warnings and the handling of
// the field-definition file, in temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/ProofOutput.h"
#include "common/trace.h"
#include "frontend/include.h"
#include "semantics/env.h"

namespace {

// The fixture points the global path settings at a fresh temporary folder; the tests then open the
// proof streams, write a little, close them and check what is on disk. Paths, streams and switches
// are globals shared with the openers and the closer, so the order matters: paths first, then
// opening, then settling the field definitions where needed, and closing before a file is read
// back. Closing may print a warning, so standard output is captured around it. The two driver
// tests let the driver write and close everything.
class ProofOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/orvo-proofout-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    goal_ = dir_ + "/prog_goal.v";
    auto_ = dir_ + "/prog_proof_auto.v";
    manual_ = dir_ + "/prog_proof_manual.v";
    // The globals get the buffers of the member strings, not copies, so those members must stay
    // alive and unchanged while the code under test uses the paths.
    ParasGoalPath = goal_.c_str();
    ParasProofAutoPath = auto_.c_str();
    ParasProofManualPath = manual_.c_str();
    SetCurrentInputPath("src/prog.c");
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  static bool Exists(const std::string &path) { return std::ifstream(path).good(); }
  // A file that cannot be opened reads as empty text, the same as an empty file, so a test that
  // cares about the difference also needs Exists.
  static std::string Read(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Write(const std::string &path, const std::string &text) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the code under test opens it.
    std::ofstream(path) << text;
  }
  std::string dir_, goal_, auto_, manual_;
};

TEST_F(ProofOutputTest, ExistingManualFileIsKeptWithItsWarning) {
  Write(manual_, "user proofs\n");
  CoqOpenOutputFiles(0);
  EXPECT_EQ(ProofManualStream, nullptr);
  fputs("goal\n", ProofGoalStream);
  testing::internal::CaptureStdout();
  CloseProofOutputFiles();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Warning: manual proof file not updated. file open failed or file already exists.\n");
  EXPECT_EQ(Read(manual_), "user proofs\n");
  EXPECT_EQ(Read(goal_), "goal\n");
  EXPECT_TRUE(Exists(dir_ + "/prog_goal_check.v"));  // "%s_check.v" from the goal stem
  EXPECT_TRUE(Exists(dir_ + "/prog_def.v"));          // opened, not settled: written empty
}

TEST_F(ProofOutputTest, TemplateAndBackupSwitches) {
  Write(manual_, "old\n");
  ParasProofManualAsTemplate = 1;
  // With the template switch on, the existing file stays untouched and the stream writes to the
  // same path with .in added.
  FILE *templ = OpenManualProofStream(manual_.c_str(), 0);
  ASSERT_NE(templ, nullptr);
  fputs("template\n", templ);
  ProofManualStream = templ;
  testing::internal::CaptureStdout();
  CloseProofOutputFiles();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Read(manual_ + ".in"), "template\n");
  EXPECT_EQ(Read(manual_), "old\n");
  ParasProofManualAsTemplate = 0;
  // With the template switch off and a second argument of 1, the existing file is replaced after
  // its content has gone into a backup.
  ProofManualStream = OpenManualProofStream(manual_.c_str(), 1);
  ASSERT_NE(ProofManualStream, nullptr);
  fputs("new\n", ProofManualStream);
  testing::internal::CaptureStdout();
  CloseProofOutputFiles();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Read(manual_), "new\n");
  // The first grep lists files holding a line that is exactly old, the second drops the .in
  // template, and the pipeline returns the status of the second: 0 if a name is left. The manual
  // file now holds new, so that name must belong to another file.
  EXPECT_EQ(std::system(("grep -rlx old " + dir_ + " | grep -v '\\.in$' >/dev/null").c_str()), 0)
      << "a numbered backup keeps the old content";
}

TEST_F(ProofOutputTest, FieldDefinitionFile) {
  SymbolEnv env{};
  EnvInit(&env);
  // An existing one is kept without warning.
  Write(dir_ + "/prog_def.v", "mine\n");
  CoqOpenOutputFiles(0);
  EXPECT_EQ(ProofFieldDefStream, nullptr);
  CoqSettleFieldDefinitions(&env);
  testing::internal::CaptureStdout();
  CloseProofOutputFiles();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Read(dir_ + "/prog_def.v"), "mine\n");
  // One opened this run and not needed leaves none.
  std::remove((dir_ + "/prog_def.v").c_str());
  CoqOpenOutputFiles(0);
  EXPECT_NE(ProofFieldDefStream, nullptr);
  // The environment holds no record that needs the file, so settling drops the open stream, sets
  // it to null and notes the skip. Closing afterwards must not bring back the file or its
  // temporary copy.
  CoqSettleFieldDefinitions(&env);
  EXPECT_EQ(ProofFieldDefStream, nullptr);
  EXPECT_EQ(ParasFieldDefSkipped, 1);
  testing::internal::CaptureStdout();
  CloseProofOutputFiles();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(Exists(dir_ + "/prog_def.v"));
  EXPECT_FALSE(Exists(dir_ + "/prog_def.v.kytgen.tmp"));
  EnvFree(&env);
}

TEST_F(ProofOutputTest, UnchangedContentKeepsTheModificationTime) {
  Write(auto_, "same\n");
  struct stat before {};
  ASSERT_EQ(stat(auto_.c_str(), &before), 0);
  CoqOpenOutputFiles(0);
  fputs("same\n", ProofAutoStream);
  testing::internal::CaptureStdout();
  CloseProofOutputFiles();
  testing::internal::GetCapturedStdout();
  struct stat after {};
  ASSERT_EQ(stat(auto_.c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  // Nanoseconds are compared too, since a rewrite within the same second would leave tv_sec equal.
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// EXPECT_EXIT runs the opener in a child process, so its exit does not end the test run. Each path
// is restored before the next one is spoiled, which ties each message to a single bad path.
TEST_F(ProofOutputTest, MissingPathsAreFatal) {
  ParasGoalPath = nullptr;
  EXPECT_EXIT(CoqOpenOutputFiles(0), testing::ExitedWithCode(1), "goal file not specified");
  ParasGoalPath = goal_.c_str();
  ParasProofAutoPath = "";
  EXPECT_EXIT(CoqOpenOutputFiles(0), testing::ExitedWithCode(1), "auto proof file not specified");
  ParasProofAutoPath = auto_.c_str();
  ParasProofManualPath = nullptr;
  EXPECT_EXIT(LeanOpenOutputFiles(), testing::ExitedWithCode(1),
              "manual proof file not specified");
  ParasProofManualPath = manual_.c_str();
  ParasSoundnessProof = 1;
  coq_prog_path = "";
  // The expected text is a regular expression, so the parentheses of the message are escaped.
  EXPECT_EXIT(CoqOpenOutputFiles(0), testing::ExitedWithCode(1),
              "Internal check failed: !IsEmptyString\\(coq_prog_path\\) \\(SymExec/Paras:692\\)");
}

TEST_F(ProofOutputTest, CoqDriverWritesEveryFileOfAProgramWithoutFunctions) {
  SymbolEnv env{};
  EnvInit(&env);
  ExecInfoOutput = 1;
  CoqOpenOutputFiles(0);
  testing::internal::CaptureStdout();
  // No close call follows: the driver closes the streams itself, and the files are read straight
  // afterwards.
  CoqPrintProgramFiles(nullptr, &env);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Start to print Coq files for the program src/prog.c\n");
  EXPECT_EQ(ProofGoalStream, nullptr);  // closed
  EXPECT_EQ(Read(goal_),
            "From Nimbra.Verification Require Import VCPrelude.\nLocal Open Scope kyt.\n\n"
            "Module Specs.\nEnd Specs.\n\nModule FnPtrSpec.\nEnd FnPtrSpec.\n\n"
            "Module Type VC_Correct.\n\n\nEnd VC_Correct.\n");
  EXPECT_EQ(Read(auto_),
            "From Nimbra.Verification Require Import VCPrelude.\nRequire Import prog_goal.\n"
            "Local Open Scope kyt.\n\n");
  EXPECT_EQ(Read(manual_),
            "From Nimbra.Verification Require Import VCPrelude.\nRequire Import prog_goal.\n"
            "Require Import prog_proof_auto.\nLocal Open Scope kyt.\n\n");
  // The check module includes both proof files, so together they must supply what VC_Correct in
  // the goal file asks for.
  EXPECT_EQ(Read(dir_ + "/prog_goal_check.v"),
            "Require Import prog_goal prog_proof_auto prog_proof_manual.\n\n"
            "Module VC_Correctness : VC_Correct.\n  Include prog_proof_auto.\n"
            "  Include prog_proof_manual.\nEnd VC_Correctness.\n");
  EXPECT_FALSE(Exists(dir_ + "/prog_def.v"));  // no record used by value
  EnvFree(&env);
}

// The Lean driver writes the four files of an empty program in one run and
// nothing else into their folder.
TEST_F(ProofOutputTest, LeanDriverWritesTheFourFiles) {
  SymbolEnv env{};
  EnvInit(&env);
  std::string goal = dir_ + "/prog_goal.lean", autos = dir_ + "/prog_proof_auto.lean",
              manual = dir_ + "/prog_proof_manual.lean";
  ParasGoalPath = goal.c_str();
  ParasProofAutoPath = autos.c_str();
  ParasProofManualPath = manual.c_str();
  ExecInfoOutput = 1;
  testing::internal::CaptureStdout();
  LeanOpenOutputFiles();
  LeanPrintProgramFiles(nullptr, &env);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Start to print Lean files for the program src/prog.c\n");
  ExecInfoOutput = 0;
  std::string listing;
  // The -A option lists hidden names too, so a forgotten temporary file would make the comparison
  // fail.
  FILE *ls = popen(("ls -A " + dir_).c_str(), "r");
  for (int c; (c = fgetc(ls)) != EOF;) listing += static_cast<char>(c);
  pclose(ls);
  EXPECT_EQ(listing,
            "prog_goal.lean\nprog_goal_check.lean\nprog_proof_auto.lean\nprog_proof_manual.lean\n");
  EXPECT_EQ(Read(autos),
            "import prog_goal\n\nset_option linter.unusedVariables false\n\n"
            "namespace prog_proof_auto\n\n\nend prog_proof_auto\n");
  EXPECT_NE(Read(goal).find("structure VC_Correct : Type where\n\nend prog_goal\n"),
            std::string::npos);
  EXPECT_NE(Read(dir_ + "/prog_goal_check.lean").find("def VC_Correctness : prog_goal.VC_Correct"),
            std::string::npos);
  EnvFree(&env);
}

}  // namespace
