/*
 * Thin wrappers over getrandom, open and unlink that report kernel errors as false and keep no
 * state between calls.
 */
#include "platform/tempfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/memory.h"

bool RandomBytes(void *buffer, size_t n) {
  auto *out = static_cast<unsigned char *>(buffer);
  size_t got = 0;
  while (got < n) {
    // One call may deliver fewer bytes than asked for: if 300 are wanted and 256 come, the next
    // round asks for 44 at out + 256.
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

char *TempDirectory() {
  const char *dir = getenv("TMPDIR");
  if (dir == nullptr || dir[0] == '\0') dir = "/tmp";
  return xstrdup(dir);
}

bool TempFileCreateExclusive(const char *path) {
  if (path == nullptr) return false;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  return close(fd) == 0;
}

bool TempFileRemove(const char *path) {
  if (path == nullptr) return true;
  return unlink(path) == 0;
}
