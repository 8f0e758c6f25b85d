// tool_operators on its corpus: --eval answers and the printed table against
// goldens, the lines that need the local solve, and bad input.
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
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.golden);
    ChildResult res = RunTool(r.args, Data(r.input));
    EXPECT_EQ(res.exitCode, 0) << res.err;
    EXPECT_EQ(res.out, ReadFile(Data(r.golden)));
  }
}

// The local solve runs: facts bounding x and y remove the wrappers they make
// redundant, and only those.
TEST(ToolOperatorsTest, WrappedValuesUseTheLocalFacts) {
  ChildResult res = RunTool({}, Data("operators_pending/wrappers.in"));
  EXPECT_EQ(res.exitCode, 0) << res.err;
  EXPECT_EQ(res.out, ReadFile(Data("operators_pending/wrappers.golden")));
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
}

}  // namespace
