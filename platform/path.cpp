/*
 * Asks the system about the working folder and single paths, keeping no state between calls.
 */
#include "platform/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/memory.h"

char *PlatformCurrentDirectory() {
  // getcwd with a growing buffer: the working folder may be longer than PATH_MAX.
  size_t size = PATH_MAX;
  for (;;) {
    char *buf = static_cast<char *>(xmalloc(size));
    if (getcwd(buf, size) != nullptr) return buf;
    free(buf);
    // ERANGE means the buffer was too small. Starting from 4096, the size doubles up to 32 MiB,
    // the last one tried.
    if (errno != ERANGE || size > (size_t{1} << 24)) return nullptr;
    size *= 2;
  }
}

// The process's umask still clears bits from 0777.
int PlatformMakeDirectory(const char *path) { return mkdir(path, 0777); }

bool PlatformIsDirectory(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool PlatformPathExists(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0;
}
