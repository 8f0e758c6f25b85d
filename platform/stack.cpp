#include "platform/stack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set in the environment of the program started again, so that it never
// starts itself a second time; taken out before the work runs.
constexpr const char *kRestartedMark = "ORVO_WORK_STACK_RESTARTED";

struct WorkCall {
  int (*body)(int, char **);
  int argc;
  char **argv;
  int result;
};

void *RunWork(void *arg) {
  WorkCall *call = static_cast<WorkCall *>(arg);
  call->result = call->body(call->argc, call->argv);
  return nullptr;
}

bool MainStackHolds(const struct rlimit &limit) {
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kWorkStackBytes;
}

// Starts this program again with the soft stack limit raised; returns only
// when that cannot be done, with the limit as it was.
void StartAgainWithRoom(const struct rlimit &limit, char **argv) {
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kWorkStackBytes) return;
  const struct rlimit raised = {kWorkStackBytes, limit.rlim_max};
  if (setrlimit(RLIMIT_STACK, &raised) != 0) return;
  if (setenv(kRestartedMark, "1", 1) == 0) {
    execv("/proc/self/exe", argv);
    unsetenv(kRestartedMark);
  }
  setrlimit(RLIMIT_STACK, &limit);
}

int RunOnThread(int (*body)(int, char **), int argc, char **argv) {
  WorkCall call{body, argc, argv, 0};
#ifdef __GLIBC__
  // Only the work thread allocates while the main one waits: from the main
  // arena, as a single-threaded program would, and not from a thread arena,
  // whose allocations cost more.
  mallopt(M_ARENA_MAX, 1);
#endif
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attr, kWorkStackBytes);
    pthread_t thread;
    if (error == 0) error = pthread_create(&thread, &attr, RunWork, &call);
    if (error == 0) error = pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  }
  if (error != 0) {
    fprintf(stderr, "Cannot start the work thread: %s\n", strerror(error));
    return 2;
  }
  return call.result;
}

}  // namespace

int RunOnWorkStack(int (*body)(int, char **), int argc, char **argv) {
  const bool restarted = getenv(kRestartedMark) != nullptr;
  if (restarted) unsetenv(kRestartedMark);
  struct rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) == 0) {
    if (MainStackHolds(limit)) return body(argc, argv);
    if (!restarted) StartAgainWithRoom(limit, argv);
  }
  return RunOnThread(body, argc, argv);
}
