#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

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

int64_t ProcessStartCaptured(const char *const *argv, const char *capture_path,
                             int32_t cpu_seconds) {
  if (argv == nullptr || argv[0] == nullptr || capture_path == nullptr) return -1;
  int out = open(capture_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t pid = -1;
  if (out >= 0 && in >= 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    // posix_spawn's argv is not const-qualified, but it does not write to it.
    int rc =
        posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid = -1;
  }
  if (pid > 0 && cpu_seconds > 0) {
    // The limit counts all CPU time the child ever used, so setting it just
    // after the start binds the whole run. SIGXCPU comes at the soft limit;
    // the hard one a little later kills a child that ignores it.
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(cpu_seconds);
    limit.rlim_max = static_cast<rlim_t>(cpu_seconds) + kCpuGraceSeconds;
    if (prlimit(pid, RLIMIT_CPU, &limit, nullptr) != 0) {
      // An unlimited worker could hang the run: do not let it run at all.
      kill(pid, SIGKILL);
    }
  }
  if (out >= 0) close(out);
  if (in >= 0) close(in);
  return pid;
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
    // kill by the CPU time used.
    long used = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
    if (cpu_seconds > 0 && (sig == SIGXCPU || (sig == SIGKILL && used >= cpu_seconds))) {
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
