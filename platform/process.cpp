#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/memory.h"

extern char **environ;

namespace {

// The same bound the wide module-name buffer had.
constexpr size_t kSelfPathCapacity = 32768;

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

int ProcessRunCaptured(const char *const *argv, const char *capture_path) {
  int status = 1;
  if (argv == nullptr || argv[0] == nullptr || capture_path == nullptr) return status;
  int out = open(capture_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out >= 0 && in >= 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    pid_t pid;
    // posix_spawn's argv is not const-qualified, but it does not write to it.
    int rc =
        posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
      int wstatus = 0;
      pid_t done;
      do {
        done = waitpid(pid, &wstatus, 0);
      } while (done < 0 && errno == EINTR);
      if (done == pid && WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
    }
  }
  if (out >= 0) close(out);
  if (in >= 0) close(in);
  return status;
}
