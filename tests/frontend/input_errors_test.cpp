// Inputs that cannot be read, through the built programs that read a main
// input: the message says what is wrong with the system's reason, and a byte
// the scanner refuses is named whole, a NUL and control bytes escaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

std::string Tool(const char *name) { return std::string(ORVO_TOOL_DIR) + "/" + name; }

struct InputCase {
  const char *name;
  const char *tool;
  std::vector<std::string> options;  // before the input
  const char *input;                 // relative to the scratch folder
  int status;
  std::string err;  // "<d>" stands for the scratch folder
};

const InputCase kInputCases[] = {
    {"PreprocMissing", "tool_preproc", {"--plain"}, "missing.c", 1,
     "fatal error: cannot open file <d>/missing.c: No such file or directory\n"},
    {"PreprocFolder", "tool_preproc", {"--plain"}, "folder", 1,
     "fatal error: cannot open file <d>/folder: Is a directory\n"},
    {"DriverFolder", "tool_driver", {"--plain"}, "folder", 1,
     "fatal error: cannot open file <d>/folder: Is a directory\n"},
    {"SemcheckMissing", "tool_semcheck", {}, "missing.c", 1,
     "\033[1;31mfatal error: \033[0mcannot open file <d>/missing.c: No such file or directory\n"},
    {"SemcheckFolder", "tool_semcheck", {}, "folder", 1,
     "\033[1;31mfatal error: \033[0mcannot open file <d>/folder: Is a directory\n"},
    {"PreprocNul", "tool_preproc", {"--plain"}, "nul.c", 1,
     "fatal error: Unrecognized character: '\\x00' (value 0) in <d>/nul.c:1:7\n"},
    {"PreprocControlByte", "tool_preproc", {"--plain"}, "esc.c", 1,
     "fatal error: Unrecognized character: '\\x1b' (value 27) in <d>/esc.c:1:7\n"},
};

TEST(InputErrorsTest, MessagesSayWhatIsWrong) {
  testrun::ScratchDir dir;
  dir.Mkdir("folder");
  dir.Put("nul.c", std::string("int x; \0 int y;\n", 16));
  dir.Put("esc.c", "int x; \x1b[2J int y;\n");
  for (const InputCase &c : kInputCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {Tool(c.tool)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir / c.input);
    testrun::Result r = testrun::RunProgram(args, dir.path);
    for (size_t at; (at = r.err.find(dir.path)) != std::string::npos;) {
      r.err.replace(at, dir.path.size(), "<d>");
    }
    EXPECT_EQ(r.status, c.status);
    // The hints that follow the message are the scanner's own.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << r.err;
  }
}

}  // namespace
