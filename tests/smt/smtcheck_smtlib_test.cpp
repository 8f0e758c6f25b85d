// The check program on SMT-LIB input: .smt2 files are read with the SMT-LIB
// reader, and --smtlib prints the translation of a formula instead of
// checking it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/common/child_run.h"

namespace {

// ORVO_TOOL_DIR and ORVO_TEST_DATA have to be string constants supplied by the build.
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_smtcheck";
const std::string kRegress = std::string(ORVO_TEST_DATA) + "/smt/regress";

ChildResult RunTool(const std::vector<std::string> &args) {
  // The callback unsets the three SMT_SOLVER variables because the cases compare stderr exactly,
  // and the result must not depend on how the shell sets them.
  return RunProgramInChild(kTool, args, [] {
    unsetenv("SMT_SOLVER_DIAGNOSTICS");
    unsetenv("SMT_SOLVER_VERBOSE");
    unsetenv("SMT_SOLVER_DEBUG");
  });
}

TEST(SmtCheckToolSmtLib, FilesAndTranslation) {
  // mkstemps overwrites the XXXXXX in place, so this has to be a writable array; the 5 passed
  // below is the length of ".smt2".
  char bad[] = "/tmp/orvo_smtcheck_XXXXXX.smt2";
  int fd = mkstemps(bad, 5);
  ASSERT_GE(fd, 0);
  const char text[] = "(declare-const x Int)\n(push 1)\n";
  // sizeof counts the terminating NUL, so one is subtracted to keep it out of the file.
  ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
  close(fd);
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int exit;
    std::string out;
    std::string err;
  };
  // The table copies the path held in bad, so it has to be built after mkstemps has filled in the
  // name. Declarations in the expected scripts follow first use: x, then SMT_INT8_MAX, then y@f32.
  const Case cases[] = {
      {"UnsatFile", {"--file", kRegress + "/propositional_pigeons.smt2"}, 0, "0 unsat\n", ""},
      {"PropositionalFileMode0", {"--mode", "0", "--file", kRegress + "/propositional_pigeons.smt2"}, 0, "0 unsat\n", ""},
      {"ValidFile", {"--file", kRegress + "/constants_only.smt2"}, 0, "-1 valid\n", ""},
      {"TranslationOfPrintedText",
       {"--smtlib", "(x <= SMT_INT8_MAX /\\ y <[fp32] real2float32(0.5))"},
       0,
       "(set-logic ALL)\n(declare-const x Int)\n(define-fun SMT_INT8_MAX () Int 127)\n(declare-const y@f32 Float32)\n"
       "(assert (and (<= x SMT_INT8_MAX) (fp.lt y@f32 ((_ to_fp 8 24) RNE 0.5))))\n(check-sat)\n",
       ""},
      {"TranslationOfAFile",
       {"--smtlib", "--file", kRegress + "/lia_both_signs.smt2"},
       0,
       "(set-logic ALL)\n(declare-const x Int)\n(assert (and (< x 0) (> x 0)))\n(check-sat)\n",
       ""},
      {"NoTranslation", {"--smtlib", "(x / 2) = 1"}, 2, "", "tool_smtcheck: SMT_DIV is not printed\n"},
      {"RefusedFile", {"--file", bad}, 2, "", "tool_smtcheck: push and pop are not supported\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunTool(c.args);
    // EXPECT instead of ASSERT lets the remaining cases run and the unlink below be reached.
    EXPECT_EQ(r.exitCode, c.exit);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  unlink(bad);
}

}  // namespace
