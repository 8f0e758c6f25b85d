#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ProcessCase {
  const char *name;
  const char *script;  // run by /bin/sh -c
  int status;
  const char *captured;
};

const ProcessCase kProcessCases[] = {
    {"ExitStatus", "exit 7", 7, ""},
    {"BothStreamsIntoOneFile", "printf out; printf err >&2; printf more", 0, "outerrmore"},
    {"InputIsEmpty", "wc -c; exit 0", 0, "0\n"},
    {"DeathBySignalIsAFailure", "kill -KILL $$", 1, ""},
    {"SignalAfterStatusWordIsStillAFailure", "printf x; kill -SEGV $$", 1, "x"},
};

TEST(ProcessTest, RunCaptured) {
  char dir_pattern[] = "/tmp/orvo-process-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir_pattern), nullptr);
  std::string capture = std::string(dir_pattern) + "/out";
  for (const ProcessCase &c : kProcessCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(capture) << "stale text that must go";
    const char *argv[] = {"/bin/sh", "-c", c.script, nullptr};
    EXPECT_EQ(ProcessRunCaptured(argv, capture.c_str()), c.status);
    EXPECT_EQ(Slurp(capture), c.captured);
  }
  unlink(capture.c_str());
  rmdir(dir_pattern);
}

TEST(ProcessTest, ArgumentsArriveUnchanged) {
  char dir_pattern[] = "/tmp/orvo-process-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir_pattern), nullptr);
  std::string capture = std::string(dir_pattern) + "/out";
  const char *argv[] = {"/bin/sh",  "-c",  "for a; do printf '<%s>' \"$a\"; done",
                        "zero",     "a b", "\"q\"",
                        "back\\\\", "",    nullptr};
  EXPECT_EQ(ProcessRunCaptured(argv, capture.c_str()), 0);
  EXPECT_EQ(Slurp(capture), "<a b><\"q\"><back\\\\><>");
  unlink(capture.c_str());
  rmdir(dir_pattern);
}

TEST(ProcessTest, FailuresToStartCountAsStatusOne) {
  const char *missing[] = {"/nonexistent/program", nullptr};
  EXPECT_EQ(ProcessRunCaptured(missing, "/tmp/orvo-never-written"), 1);
  unlink("/tmp/orvo-never-written");
  const char *ok[] = {"/bin/true", nullptr};
  EXPECT_EQ(ProcessRunCaptured(ok, "/nonexistent/dir/capture"), 1);
  EXPECT_EQ(ProcessRunCaptured(nullptr, "/tmp/x"), 1);
}

TEST(ProcessTest, SelfPathIsThisTestProgram) {
  char *self = ProcessSelfPath();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self[0], '/');
  std::string s = self;
  EXPECT_EQ(s.substr(s.rfind('/') + 1), "platform_tests");
  free(self);
}

}  // namespace
