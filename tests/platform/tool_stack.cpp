// Runs a deep recursion through RunOnWorkStack and reports where it ran: on
// the main thread or not, under which soft stack limit, and whether the mark
// of a restart was left in the environment.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/stack.h"

namespace {

// Some 64 MB of stack: far beyond a shell's usual 8 MB.
constexpr int kLevels = 4096;
constexpr size_t kFrameBytes = 16 * 1024;

int Descend(int level) {
  volatile char frame[kFrameBytes];
  memset(const_cast<char *>(frame), level & 0x7f, kFrameBytes);
  if (level == 0) return frame[kFrameBytes - 1];
  // Not a tail call: the frame must stay while the deeper ones run.
  return Descend(level - 1) + frame[level % kFrameBytes] - (level & 0x7f);
}

int Body(int, char **) {
  const bool main_thread = getpid() == static_cast<pid_t>(syscall(SYS_gettid));
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return 3;
  printf("main thread: %s\n", main_thread ? "yes" : "no");
  if (limit.rlim_cur == RLIM_INFINITY) {
    printf("stack limit: unlimited\n");
  } else {
    printf("stack limit: %llu MiB\n", static_cast<unsigned long long>(limit.rlim_cur >> 20));
  }
  printf("restart mark: %s\n", getenv("ORVO_WORK_STACK_RESTARTED") != nullptr ? "set" : "none");
  printf("descent: %s\n", Descend(kLevels) == 0 ? "done" : "wrong");
  return 0;
}

}  // namespace

int main(int argc, char **argv) { return RunOnWorkStack(Body, argc, argv); }
