#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/temp_dir.h"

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

class ProcessTest : public TempDirTest {
 protected:
  ProcessTest() : TempDirTest("orvo_process") {}
};

TEST_F(ProcessTest, RunCaptured) {
  std::string capture = Path("out");
  for (const ProcessCase &c : kProcessCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(capture) << "stale text that must go";
    const char *argv[] = {"/bin/sh", "-c", c.script, nullptr};
    EXPECT_EQ(ProcessRunCaptured(argv, capture.c_str()), c.status);
    EXPECT_EQ(Slurp(capture), c.captured);
  }
}

TEST_F(ProcessTest, ArgumentsArriveUnchanged) {
  std::string capture = Path("out");
  const char *argv[] = {"/bin/sh",  "-c",  "for a; do printf '<%s>' \"$a\"; done",
                        "zero",     "a b", "\"q\"",
                        "back\\\\", "",    nullptr};
  EXPECT_EQ(ProcessRunCaptured(argv, capture.c_str()), 0);
  EXPECT_EQ(Slurp(capture), "<a b><\"q\"><back\\\\><>");
}

TEST_F(ProcessTest, FailuresToStartCountAsStatusOne) {
  const char *missing[] = {"/nonexistent/program", nullptr};
  EXPECT_EQ(ProcessRunCaptured(missing, Path("never-written").c_str()), 1);
  const char *ok[] = {"/bin/true", nullptr};
  EXPECT_EQ(ProcessRunCaptured(ok, "/nonexistent/dir/capture"), 1);
  EXPECT_EQ(ProcessRunCaptured(nullptr, Path("x").c_str()), 1);
}

TEST_F(ProcessTest, SelfPathIsThisTestProgram) {
  char *self = ProcessSelfPath();
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self[0], '/');
  std::string s = self;
  EXPECT_EQ(s.substr(s.rfind('/') + 1), "platform_tests");
  free(self);
}

}  // namespace

namespace {

class ProcessLimitTest : public TempDirTest {
 protected:
  ProcessLimitTest() : TempDirTest("orvo_process_limit") {}
};

TEST_F(ProcessLimitTest, CpuTimeLimitStopsTheChildAndIsToldApart) {
  struct Case { const char *name; const char *script; int32_t limit; int status; bool limited; };
  const Case kCases[] = {
      {"Spinning", "while :; do :; done", 1, 1, true},
      {"ExitsInTime", "exit 3", 1, 3, false},
      {"KilledOtherwise", "kill -KILL $$", 1, 1, false},
      {"NoLimitGiven", "exit 0", 0, 0, false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const char *argv[] = {"/bin/sh", "-c", c.script, nullptr};
    int64_t pid = ProcessStartCaptured(argv, Path("out").c_str(), c.limit);
    ASSERT_GT(pid, 0);
    bool limited = !c.limited;
    EXPECT_EQ(ProcessWait(pid, c.limit, &limited), c.status);
    EXPECT_EQ(limited, c.limited);
  }
  bool limited = true;
  EXPECT_EQ(ProcessWait(-1, 1, &limited), 1);  // never started
  EXPECT_FALSE(limited);
}

// A child that waits without using CPU time is stopped at its wall-clock
// deadline; one that spins still meets its CPU limit first. The deadlines a
// child must not reach are ten minutes away, so that a busy machine, which
// stretches the wall-clock time a child takes to use a second of CPU time or
// to start and exit, cannot change an answer.
TEST_F(ProcessLimitTest, WallClockDeadlineStopsAWaitingChild) {
  struct Case {
    const char *name;
    const char *script;
    int32_t cpu_limit;
    int64_t deadline_after_ms;
    int status;
    ProcessLimit limited;
  };
  const Case kCases[] = {
      {"Waiting", "exec sleep 600", 600, 300, 1, PROCESS_LIMIT_WALL},
      {"BlockedOnAFifo", "mkfifo p && exec cat p", 600, 300, 1, PROCESS_LIMIT_WALL},
      {"Spinning", "while :; do :; done", 1, 600000, 1, PROCESS_LIMIT_CPU},
      {"ExitsInTime", "exit 3", 600, 600000, 3, PROCESS_LIMIT_NONE},
      {"NoDeadline", "exit 0", 0, 0, 0, PROCESS_LIMIT_NONE},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    std::string script = "cd '" + Path("") + "' && " + c.script;
    const char *argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    int64_t start = ProcessClockMs();
    int64_t pid = ProcessStartCaptured(argv, Path("out").c_str(), c.cpu_limit);
    ASSERT_GT(pid, 0);
    ProcessLimit limited = PROCESS_LIMIT_CPU;
    int64_t deadline = c.deadline_after_ms > 0 ? start + c.deadline_after_ms : 0;
    EXPECT_EQ(ProcessWaitUntil(pid, c.cpu_limit, deadline, &limited), c.status);
    EXPECT_EQ(limited, c.limited);
    EXPECT_NE(kill(static_cast<pid_t>(pid), 0), 0);  // reaped
    unlink(Path("p").c_str());
  }
  ProcessLimit limited = PROCESS_LIMIT_CPU;
  EXPECT_EQ(ProcessWaitUntil(-1, 1, ProcessClockMs() + 1000, &limited), 1);  // never started
  EXPECT_EQ(limited, PROCESS_LIMIT_NONE);
}

TEST_F(ProcessLimitTest, StopEndsAChildAtOnce) {
  const char *argv[] = {"/bin/sh", "-c", "sleep 600", nullptr};
  int64_t pid = ProcessStartCaptured(argv, Path("out").c_str(), 0);
  ASSERT_GT(pid, 0);
  ProcessStop(pid);
  EXPECT_NE(kill(static_cast<pid_t>(pid), 0), 0);  // reaped: the id is gone
  ProcessStop(-1);
}

TEST(ProcessCpuCountTest, AtLeastOne) { EXPECT_GE(ProcessCpuCount(), 1); }

}  // namespace
