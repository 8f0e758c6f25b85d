#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/memory.h"
#include "platform/tempfile.h"

FILE *PlatformFileOpen(const char *path, const char *mode) {
  FILE *f = fopen(path, mode);
  if (f == nullptr) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

int64_t PlatformFileSize(FILE *stream) {
  if (fseeko(stream, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(stream);
  if (end < 0 || fseeko(stream, 0, SEEK_SET) != 0) return -1;
  return static_cast<int64_t>(end);
}

FILE *PlatformScratchFileOpen(const char *prefix) {
  char *dir = TempDirectory();
  char *name = xformat("%s/%sXXXXXX", dir, prefix);
  free(dir);
  const int fd = mkostemp(name, O_CLOEXEC);  // exclusive, mode 0600
  if (fd < 0) {
    free(name);
    return nullptr;
  }
  unlink(name);
  free(name);
  FILE *f = fdopen(fd, "w+b");
  if (f == nullptr) close(fd);
  return f;
}

int PlatformRename(const char *from, const char *to) { return rename(from, to); }

int PlatformRemoveFile(const char *path) { return unlink(path); }
