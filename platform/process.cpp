#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/memory.h"

extern char **environ;

namespace {

// The same bound the wide module-name buffer had.
constexpr size_t kSelfPathCapacity = 32768;
// CPU seconds between the soft limit (SIGXCPU) and the hard one (SIGKILL).
constexpr rlim_t kCpuGraceSeconds = 5;

}  // namespace

char *ProcessSelfPath() {
  char *buffer = static_cast<char *>(xmalloc(kSelfPathCapacity));
  ssize_t n = readlink("/proc/self/exe", buffer, kSelfPathCapacity);
  if (n <= 0 || static_cast<size_t>(n) >= kSelfPathCapacity) {
    free(buffer);
    return nullptr;
  }
  buffer[n] = '\0';
  char *path = xstrdup(buffer);
  free(buffer);
  return path;
}

int32_t ProcessCpuCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int32_t>(online) : 1;
}

ProcessRlimit ProcessRlimitWithin(ProcessRlimit wanted, ProcessRlimit held) {
  ProcessRlimit got;
  got.hard = wanted.hard < held.hard ? wanted.hard : held.hard;
  got.soft = wanted.soft < held.soft ? wanted.soft : held.soft;
  if (got.soft > got.hard) got.soft = got.hard;
  return got;
}

namespace {

static_assert(RLIM_INFINITY == kProcessNoLimit, "rlim_t's infinity is the largest value");

std::string LimitText(uint64_t value) {
  return value == kProcessNoLimit ? std::string("unlimited") : std::to_string(value);
}

// The CPU-time limit a child gets: the one wanted, within what this process
// holds and so what the child inherits. False, with the reason in *error,
// when what is held cannot be read.
bool CpuLimitWithinHeld(int32_t cpu_seconds, struct rlimit *limit, std::string *error) {
  // SIGXCPU comes at the soft limit; the hard one a little later kills a
  // child that ignores it.
  const ProcessRlimit wanted = {static_cast<uint64_t>(cpu_seconds),
                                static_cast<uint64_t>(cpu_seconds) + kCpuGraceSeconds};
  struct rlimit held;
  if (getrlimit(RLIMIT_CPU, &held) != 0) {
    *error = std::string("Cannot read the worker's CPU time limit (RLIMIT_CPU): ") + strerror(errno);
    return false;
  }
  ProcessRlimit got = ProcessRlimitWithin(wanted, {held.rlim_cur, held.rlim_max});
  // A soft limit equal to the hard one gives SIGKILL at once, which the
  // system's accounting of the CPU time used cannot always tell from any
  // other kill: keep SIGXCPU a second before it.
  if (got.hard != kProcessNoLimit && got.hard > 1 && got.soft >= got.hard) got.soft = got.hard - 1;
  limit->rlim_cur = static_cast<rlim_t>(got.soft);
  limit->rlim_max = static_cast<rlim_t>(got.hard);
  return true;
}

// What a child that could not become the program tells its parent.
enum StartStep : int32_t { START_STEP_LIMIT, START_STEP_STREAMS, START_STEP_EXEC };
struct StartFailure {
  int32_t step;
  int32_t error;
};

// Runs in the child between fork and exec, so only calls that are safe
// there: the limit is set on the child itself before it becomes the program,
// so it binds from the program's first instruction and a set-user-ID
// program cannot have become another user (whose limits this process may not
// touch) before it is set.
[[noreturn]] void BecomeProgram(const char *const *argv, int in, int out,
                                const struct rlimit *limit, int report) {
  StartFailure failure = {START_STEP_STREAMS, 0};
  if (limit != nullptr && setrlimit(RLIMIT_CPU, limit) != 0) {
    failure = {START_STEP_LIMIT, errno};
  } else if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) {
    failure = {START_STEP_STREAMS, errno};
  } else {
    // dup2 onto the same number keeps close-on-exec; these must stay open.
    for (int fd = 0; fd <= 2; fd++) fcntl(fd, F_SETFD, 0);
    // execve's argv is not const-qualified, but it does not write to it.
    execve(argv[0], const_cast<char *const *>(argv), environ);
    failure = {START_STEP_EXEC, errno};
  }
  ssize_t ignored = write(report, &failure, sizeof failure);
  (void)ignored;
  _exit(127);
}

}  // namespace

int64_t ProcessStartCaptured(const char *const *argv, const char *capture_path,
                             int32_t cpu_seconds, ProcessStartLimits *limits) {
  if (limits != nullptr) *limits = ProcessStartLimits{cpu_seconds > 0 ? cpu_seconds : 0, nullptr};
  if (argv == nullptr || argv[0] == nullptr || capture_path == nullptr) return -1;
  struct rlimit limit;
  std::string error;
  if (cpu_seconds > 0 && !CpuLimitWithinHeld(cpu_seconds, &limit, &error)) {
    // An unlimited worker could hang the run: do not let it run at all.
    if (limits != nullptr) limits->error = xstrdup(error.c_str());
    return -1;
  }
  int out = open(capture_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int report[2] = {-1, -1};
  pid_t pid = -1;
  if (out >= 0 && in >= 0 && pipe2(report, O_CLOEXEC) == 0) {
    pid = fork();
    if (pid == 0) BecomeProgram(argv, in, out, cpu_seconds > 0 ? &limit : nullptr, report[1]);
    close(report[1]);
    if (pid > 0) {
      // The report end closes at the exec: nothing read means the program runs.
      StartFailure failure;
      ssize_t n;
      do {
        n = read(report[0], &failure, sizeof failure);
      } while (n < 0 && errno == EINTR);
      if (n != 0) {
        ProcessStop(pid);
        pid = -1;
        if (n == static_cast<ssize_t>(sizeof failure) && failure.step == START_STEP_LIMIT) {
          error = "Cannot set the worker's CPU time limit (RLIMIT_CPU soft " +
                  LimitText(limit.rlim_cur) + " s, hard " + LimitText(limit.rlim_max) +
                  " s): " + strerror(failure.error);
          if (limits != nullptr) limits->error = xstrdup(error.c_str());
        }
      }
    }
    close(report[0]);
  }
  if (out >= 0) close(out);
  if (in >= 0) close(in);
  if (pid > 0 && cpu_seconds > 0 && limits != nullptr) {
    // The system reads a soft limit of 0 as 1 second.
    limits->cpu_seconds = limit.rlim_cur > 0 ? static_cast<int32_t>(limit.rlim_cur) : 1;
  }
  return pid > 0 ? pid : -1;
}

int64_t ProcessClockMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

namespace {

// Waits until the child has ended or the deadline has passed; false at the
// deadline. A process descriptor wakes the wait at the child's end; where
// the system has none, the child is polled a few times a second.
bool WaitForEndUntil(pid_t pid, int64_t deadline_ms) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    int64_t left = deadline_ms - ProcessClockMs();
    if (fd < 0) {
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid == pid) {
        return true;  // ended (or cannot be waited for: the wait below says so)
      }
      if (left <= 0) return false;
      struct timespec pause = {0, 50 * 1000 * 1000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (left <= 0) {
      close(fd);
      return false;
    }
    struct pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
    if (ready > 0 || (ready < 0 && errno != EINTR)) {
      close(fd);
      return true;
    }
  }
}

}  // namespace

int ProcessWaitUntil(int64_t pid, int32_t cpu_seconds, int64_t deadline_ms,
                     ProcessLimit *limited) {
  if (limited != nullptr) *limited = PROCESS_LIMIT_NONE;
  if (pid <= 0) return 1;
  bool past_deadline =
      deadline_ms > 0 && !WaitForEndUntil(static_cast<pid_t>(pid), deadline_ms);
  if (past_deadline) kill(static_cast<pid_t>(pid), SIGKILL);
  int wstatus = 0;
  struct rusage usage;
  pid_t done;
  do {
    done = wait4(static_cast<pid_t>(pid), &wstatus, 0, &usage);
  } while (done < 0 && errno == EINTR);
  if (done != pid) return 1;
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus) && limited != nullptr) {
    int sig = WTERMSIG(wstatus);
    // Past the hard limit the kernel sends SIGKILL; tell it from any other
    // kill by the CPU time used (both parts whole, not each cut to seconds).
    const int64_t used_us =
        (static_cast<int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
        usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    const bool used_up = used_us >= static_cast<int64_t>(cpu_seconds) * 1000000;
    if (cpu_seconds > 0 && (sig == SIGXCPU || (sig == SIGKILL && used_up))) {
      *limited = PROCESS_LIMIT_CPU;
    } else if (past_deadline && sig == SIGKILL) {
      *limited = PROCESS_LIMIT_WALL;
    }
  }
  return 1;
}

int ProcessWait(int64_t pid, int32_t cpu_seconds, bool *cpu_limited) {
  ProcessLimit limited = PROCESS_LIMIT_NONE;
  int status = ProcessWaitUntil(pid, cpu_seconds, 0, &limited);
  if (cpu_limited != nullptr) *cpu_limited = limited == PROCESS_LIMIT_CPU;
  return status;
}

void ProcessStop(int64_t pid) {
  if (pid <= 0) return;
  kill(static_cast<pid_t>(pid), SIGKILL);
  ProcessWait(pid, 0, nullptr);
}

int ProcessRunCaptured(const char *const *argv, const char *capture_path) {
  return ProcessWait(ProcessStartCaptured(argv, capture_path, 0), 0, nullptr);
}

void ProcessOnStopSignal(void (*handler)(int)) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

void ProcessStopBySignal(int signal_number) {
  signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}
