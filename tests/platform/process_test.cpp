#include "platform/process.h"

#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/child_run.h"
#include "tests/common/raise_limits.h"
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

// A child's limit is the one wanted, lowered soft and hard alike to what the
// parent holds: no unprivileged parent may raise it above its own.
TEST(ProcessRlimitTest, WantedLimitIsLoweredToWhatTheParentHolds) {
  constexpr uint64_t kNone = kProcessNoLimit;
  struct Row {
    ProcessRlimit held, wanted, got;
  };
  const Row rows[] = {
      {{kNone, kNone}, {600, 605}, {600, 605}},  // no limit held: as wanted
      {{604, 604}, {600, 605}, {600, 604}},      // hard below the wanted hard
      {{605, 605}, {600, 605}, {600, 605}},      // exactly enough
      {{60, 60}, {600, 605}, {60, 60}},          // both below
      {{30, kNone}, {600, 605}, {30, 605}},      // a soft limit alone
      {{kNone, 100}, {600, 605}, {100, 100}},    // a hard limit alone: soft follows it
      {{700, 800}, {600, 605}, {600, 605}},      // more than enough
      {{0, 0}, {600, 605}, {0, 0}},
      {{60, 60}, {kNone, kNone}, {60, 60}},      // nothing wanted: what is held
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "held " << row.held.soft << "/" << row.held.hard
                                    << " wanted " << row.wanted.soft << "/" << row.wanted.hard);
    ProcessRlimit got = ProcessRlimitWithin(row.wanted, row.held);
    EXPECT_EQ(got.soft, row.got.soft);
    EXPECT_EQ(got.hard, row.got.hard);
  }
}

// Under a CPU limit of its own lower than the one asked for, the parent
// starts its child within its own limit (the soft one a second below the
// hard one, so that SIGXCPU tells that the limit stopped it), which the
// child meets; a child that exits in time is not limited.
TEST_F(ProcessLimitTest, ChildGetsNoMoreThanTheParentHolds) {
  ChildResult r = RunInChild([&] {
    DropRaisingLimits();
    struct rlimit own = {2, 2};
    if (setrlimit(RLIMIT_CPU, &own) != 0) _exit(10);
    struct Case {
      const char *script;
      int status;
      bool limited;
    };
    const Case cases[] = {{"exit 4", 4, false}, {"while :; do :; done", 1, true}};
    for (const Case &c : cases) {
      const char *argv[] = {"/bin/sh", "-c", c.script, nullptr};
      ProcessStartLimits limits = {-1, nullptr};
      int64_t pid = ProcessStartCaptured(argv, Path("out").c_str(), 600, &limits);
      if (pid <= 0) {
        printf("not started: %s\n", limits.error != nullptr ? limits.error : "(no reason)");
        continue;
      }
      bool limited = !c.limited;
      int status = ProcessWait(pid, limits.cpu_seconds, &limited);
      printf("%s: limit %d, status %d%s\n", c.script, limits.cpu_seconds, status,
             limited ? ", stopped by it" : "");
    }
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "exit 4: limit 1, status 4\n"
            "while :; do :; done: limit 1, status 1, stopped by it\n");
}

// The limit is set in the child before it becomes the program, so the
// program runs under it from its first instruction: what a shell reads at
// once is the limit asked for (soft as asked, hard five seconds above), or
// the lower one the parent holds.
TEST_F(ProcessLimitTest, LimitIsInForceWhenTheProgramStarts) {
  struct Case {
    const char *name;
    rlim_t held;  // the parent's own limit, soft and hard
    int32_t wanted;
    const char *read;
  };
  const Case kCases[] = {
      {"AsAsked", 1000, 600, "600\n605\n"},
      {"WithinTheParents", 60, 600, "59\n60\n"},
      {"NoneAsked", 1000, 0, "1000\n1000\n"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      DropRaisingLimits();
      struct rlimit own = {c.held, c.held};
      if (setrlimit(RLIMIT_CPU, &own) != 0) _exit(10);
      const char *argv[] = {"/bin/sh", "-c", "ulimit -St; ulimit -Ht", nullptr};
      int64_t pid = ProcessStartCaptured(argv, Path("out").c_str(), c.wanted);
      _exit(pid > 0 && ProcessWait(pid, c.wanted, nullptr) == 0 ? 0 : 11);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Slurp(Path("out")), c.read);
  }
}

// A set-user-ID program becomes another user, whose limits an unprivileged
// parent may not touch; as the limit is set before the program starts, the
// program still gets it, whenever the parent looks.
TEST_F(ProcessLimitTest, SetUserIdProgramStartsUnderItsLimit) {
  const char *program = "/bin/su";
  struct stat st;
  if (stat(program, &st) != 0 || (st.st_mode & S_ISUID) == 0 || st.st_uid != 0) {
    GTEST_SKIP() << program << " is not set-user-ID root";
  }
  ChildResult r = RunInChild([&] {
    DropRaisingLimits();
    if (getuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) {
      _exit(10);
    }
    const char *argv[] = {program, nullptr};
    ProcessStartLimits limits = {-1, nullptr};
    int64_t pid = ProcessStartCaptured(argv, "/dev/null", 600, &limits);
    printf("pid %s, limit %d, %s\n", pid > 0 ? "given" : "-1", limits.cpu_seconds,
           limits.error != nullptr ? limits.error : "(no error)");
    ProcessStop(pid);
    free(limits.error);
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "pid given, limit 600, (no error)\n");
}

#if defined(__x86_64__)
// Makes every call that sets a resource limit fail with EPERM in this process
// and the ones it starts; reading one still works.
bool ForbidSettingLimits() {
  constexpr uint32_t kNewLimitLow = offsetof(struct seccomp_data, args) + 2 * sizeof(uint64_t);
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 8),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_setrlimit, 5, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prlimit64, 0, 5),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNewLimitLow),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNewLimitLow + 4),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                               filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A limit that cannot be set is said as such, and the program does not run.
TEST_F(ProcessLimitTest, LimitThatCannotBeSetIsReported) {
  ChildResult r = RunInChild([&] {
    if (!ForbidSettingLimits()) _exit(10);
    const char *argv[] = {"/bin/sh", "-c", "echo ran", nullptr};
    ProcessStartLimits limits = {-1, nullptr};
    int64_t pid = ProcessStartCaptured(argv, Path("out").c_str(), 600, &limits);
    printf("pid %s, limit %d, %s\n", pid > 0 ? "given" : "-1", limits.cpu_seconds,
           limits.error != nullptr ? limits.error : "(no error)");
    free(limits.error);
  });
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "pid -1, limit 600, Cannot set the worker's CPU time limit (RLIMIT_CPU soft 600 s, "
            "hard 605 s): Operation not permitted\n");
  EXPECT_EQ(Slurp(Path("out")), "");
}
#endif

TEST(ProcessCpuCountTest, AtLeastOne) { EXPECT_GE(ProcessCpuCount(), 1); }

}  // namespace
