// tool_operators on its corpus: --eval answers and the printed table against
// goldens (with the local solve for wrapped values), C's answers against the
// entailment service, and bad input.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_run.h"

namespace {

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ChildResult RunTool(const std::vector<std::string> &args, const std::string &input_path) {
  const std::string tool = std::string(ORVO_TOOL_DIR) + "/tool_operators";
  return RunProgramInChild(tool, args, [&] {
    int fd = open(input_path.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) _exit(126);
  });
}

std::string Data(const std::string &rel) { return std::string(ORVO_TEST_DATA) + "/SymExec/" + rel; }

TEST(ToolOperatorsTest, Goldens) {
  struct Row {
    const char *input;
    std::vector<std::string> args;
    const char *golden;
  } rows[] = {
      {"operators_eval/boundaries.in", {"--eval"}, "operators_eval/boundaries.golden"},
      {"operators_show/signed.in", {}, "operators_show/signed.golden"},
      {"operators_show/signed.in", {"--float-finite-vc"}, "operators_show/signed_finite.golden"},
      // The local solve over the fact lines removes a wrapper only where the
      // facts prove the fit: twins without facts, with undeciding facts and at
      // 128 bits (where the bound stays a power) keep theirs.
      {"operators_show/wrappers.in", {}, "operators_show/wrappers.golden"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.golden);
    ChildResult res = RunTool(r.args, Data(r.input));
    EXPECT_EQ(res.exitCode, 0) << res.err;
    EXPECT_EQ(res.out, ReadFile(Data(r.golden)));
  }
}

std::string TempFile(const std::string &text) {
  char path[] = "/tmp/tool_operators_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) path[0] = 0;
  close(fd);
  return path;
}

// --c-answers: a C answer the entailment service refutes is reported with
// status 1; a right one, an undefined one, one the service cannot decide
// (NaN) and 128-bit lines pass.
TEST(ToolOperatorsTest, CAnswersAreNeverRefuted) {
  struct Row {
    const char *line, *c_answer;
    bool refuted;
  } rows[] = {
      {"bin + int 1 2", "= 3", false},
      {"bin + int 1 2", "= 4", true},
      {"bin / int -7 2", "= -3", false},
      {"bin / int -7 2", "= -4", true},
      {"bin + uint 4294967295 1", "= 0", false},
      {"bin + uint 4294967295 1", "= 4294967296", true},
      {"bin % llong -7 2", "= -1", false},
      {"bin % llong -7 2", "= 1", true},
      {"bin << ulong 1 63", "= 9223372036854775808", false},
      {"bin << ulong 1 63", "= 0", true},
      {"cast llong uchar -1", "= 255", false},
      {"cast llong uchar -1", "= -1", true},
      {"cmp < int -1 5", "= 1", false},
      {"cmp < int -1 5", "= 0", true},
      {"cmp < int 3 5", "= 0", true},
      {"cmp < float 1.5 inf", "= 0", true},
      {"cast int bool 7", "= 0", true},
      {"bin + int 2147483647 1", "ub", false},
      // Neither case decided: nothing refuted, whatever C says.
      {"cmp < float 1.5 nan", "= 0", false},
      {"cmp < float 1.5 nan", "= 1", false},
      // Above 64 bits nothing is checked.
      {"bin + uint128 1 2", "= 4", false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.line) + " " + r.c_answer);
    std::string in = TempFile(std::string(r.line) + "\n");
    std::string answers = TempFile(std::string(r.c_answer) + "\n");
    ASSERT_FALSE(in.empty() || answers.empty());
    ChildResult res = RunTool({"--eval", "--c-answers", answers}, in);
    EXPECT_EQ(res.exitCode, r.refuted ? 1 : 0) << res.err;
    std::string msg = std::string("tool_operators: the entailment service refutes C's answer: ") + r.line + ": " +
                      r.c_answer + "\n";
    EXPECT_EQ(res.err, r.refuted ? msg : "");
    unlink(in.c_str());
    unlink(answers.c_str());
  }
  // A missing answer is bad input, not a pass.
  std::string in = TempFile("bin + int 1 2\nbin + int 1 3\n");
  std::string answers = TempFile("= 3\n");
  ChildResult res = RunTool({"--eval", "--c-answers", answers}, in);
  EXPECT_EQ(res.exitCode, 2);
  EXPECT_EQ(res.err, "tool_operators: --c-answers: no answer for: bin + int 1 3\n");
  unlink(in.c_str());
  unlink(answers.c_str());
}

TEST(ToolOperatorsTest, RefusedInput) {
  char path[] = "/tmp/tool_operators_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char text[] = "bin + quad 1 2\n";
  ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
  close(fd);
  ChildResult res = RunTool({"--eval"}, path);
  EXPECT_EQ(res.exitCode, 2);
  EXPECT_EQ(res.err, "tool_operators: unknown type quad\n");
  ChildResult arch = RunTool({"--arch", "16"}, path);
  EXPECT_EQ(arch.exitCode, 2);
  EXPECT_EQ(arch.err, "tool_operators: --arch takes 32 or 64\n");
  // A floating-to-integer cast is refused with the verifier's message.
  const char cast[] = "cast double int 1.5\n";
  fd = open(path, O_WRONLY | O_TRUNC);
  ASSERT_EQ(write(fd, cast, sizeof cast - 1), static_cast<ssize_t>(sizeof cast - 1));
  close(fd);
  ChildResult c = RunTool({"--eval"}, path);
  EXPECT_EQ(c.exitCode, 1);
  EXPECT_NE(c.err.find("Unsupported cast from floating-point type double to integer type int"), std::string::npos)
      << c.err;
  unlink(path);
  // Bad lines end with a clear message and status 2, never a crash.
  struct Row {
    const char *input, *err;
  } rows[] = {
      {"var x int\nfact (<= x\n", "tool_operators: bad fact (<= x: missing ')'\n"},
      {"bin << int 1 999999999999999999999999999999999999999999\n",
       "tool_operators: integer out of range 999999999999999999999999999999999999999999\n"},
      {"cmp < float abc 1.5\n", "tool_operators: bad floating literal abc\n"},
      {"bin + int - 1\n", "tool_operators: bad integer -\n"},
      {"bin + int 1\n", "tool_operators: bad line: bin + int 1\n"},
      {"un ? int 1\n", "tool_operators: unknown operator ?\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.input);
    std::string in = TempFile(r.input);
    ChildResult bad = RunTool({"--eval"}, in);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, r.err);
    unlink(in.c_str());
  }
  ChildResult no_eval = RunTool({"--c-answers", "/dev/null"}, "/dev/null");
  EXPECT_EQ(no_eval.exitCode, 2);
  EXPECT_EQ(no_eval.err, "tool_operators: --c-answers needs --eval\n");
}

}  // namespace
