// The test driver tool_preproc, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The status is the exit code of the tool's command line, or -1 when no folder could be made or
// the shell did not exit normally.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing out.txt looks the same here
// as an empty one.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs tool_preproc with args over a file holding src, from a fresh folder.
ToolRun RunTool(const std::string &args, const std::string &src) {
  // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char dir[] = "/tmp/orvo-preproc-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {-1, "", "mkdtemp failed"};
  std::string d = dir;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes in.c
  // before the tool opens it.
  std::ofstream(d + "/in.c") << src;
  // The tool is started inside the folder and given the bare name in.c, which keeps the random
  // folder name out of its messages. The shell splits args at spaces, so one string can carry
  // several options. A relative ORVO_TOOL_DIR would be looked up from the new folder.
  std::string cmd = "cd " + d + " && " + ORVO_TOOL_DIR + "/tool_preproc " + args +
                    " in.c >out.txt 2>err.txt";
  int rc = std::system(cmd.c_str());
  // Both outputs must be in memory before the folder is removed below.
  ToolRun run{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(d + "/out.txt"),
              ReadFile(d + "/err.txt")};
  std::system(("rm -rf " + d).c_str());
  return run;
}

TEST(PreprocToolTest, PrintsTheStreamWithTrace) {
  // Without --plain the trace shares stdout with the tokens, so this text also fixes their order.
  // In the expansion, 10u and y keep the columns of the arguments, 12 and 15, while the plus sign
  // takes column 8, where ADD starts.
  ToolRun run = RunTool("--debug-preprocessor",
                        "#define N 10u\n"
                        "#define ADD(a, b) a + b\n"
                        "#ifdef N\n"
                        "int x = ADD(N, y);\n"
                        "#endif\n"
                        "#line 40 \"gen.c\"\n"
                        "char *s = \"t\";\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "[preprocessor] define: N 10\n"
            "[preprocessor] define: ADD(a,b) => a + b\n"
            "4:0 PT_INT\n"
            "4:4 PT_IDENT x\n"
            "4:6 PT_EQ\n"
            "[preprocessor] expand: ADD(10, y) => 10 + y\n"
            "4:12 PT_NATLIT 10u\n"
            "4:8 PT_PLUS\n"
            "4:15 PT_IDENT y\n"
            "4:17 PT_SEMI\n"
            "file gen.c\n"
            "40:0 PT_CHAR\n"
            "40:5 PT_STAR\n"
            "40:6 PT_IDENT s\n"
            "40:8 PT_EQ\n"
            "40:12 PT_STRINGLIT t\n"
            "40:13 PT_SEMI\n");
}

TEST(PreprocToolTest, MutualRecursionEnds) {
  // A becomes B and B becomes A again, which is then left alone because A is already being
  // expanded. The result keeps the place of the first A, 3:0.
  ToolRun run = RunTool("", "#define A B\n#define B A\nA;\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "3:0 PT_IDENT A\n3:1 PT_SEMI\n");
}

TEST(PreprocToolTest, PragmaOnceIsLeftToTheIncludeDriver) {
  // The line is dropped without a message; the #include goes on to the parser.
  ToolRun run = RunTool("--plain", "#pragma once\n#include \"in.c\"\nx\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "2:0 PT_INCLUDE\n2:9 PT_STRINGLIT in.c\n3:0 PT_IDENT x\n");
}

TEST(PreprocToolTest, FatalErrorEndsWithStatusOne) {
  ToolRun run = RunTool("--plain", "a\n#if 0\n#else\n#endif\n#endif\n");
  EXPECT_EQ(run.status, 1);
  // Tokens written before the fatal error stay in stdout.
  EXPECT_EQ(run.out, "1:0 PT_IDENT a\n");
  EXPECT_EQ(run.err,
            "fatal error: Unexpected #endif without a matching #if/#ifdef/#ifndef in in.c:5:0\n");
}

TEST(PreprocToolTest, CallErrorAndPlainTrace) {
  // With --plain the trace goes to stderr, ahead of the error. Column 6 is the closing parenthesis
  // of F(1, 2), where the arguments can be counted.
  ToolRun run = RunTool("--plain --debug-preprocessor", "a\n#define F(x) x\nF(1, 2)\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "1:0 PT_IDENT a\n");
  EXPECT_EQ(run.err,
            "[preprocessor] define: F(x) => x\n"
            "fatal error: macro `F` arg mismatch: got 2, expected 1 in in.c:3:6\n");
}

}  // namespace
