#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/memory.h"
#include "platform/tempfile.h"

namespace {

// The open flags of an fopen mode; -1 for a mode fopen refuses too.
int OpenFlags(const char *mode) {
  int flags;
  switch (mode[0]) {
    case 'r':
      flags = O_RDONLY;
      break;
    case 'w':
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      return -1;
  }
  for (const char *p = mode + 1; *p != '\0'; p++) {
    if (*p == '+') flags = (flags & ~O_WRONLY) | O_RDWR;
    if (*p == 'x') flags |= O_EXCL;
    if (*p == 'e') flags |= O_CLOEXEC;
  }
  return flags;
}

// The errno for a file of this type that is not to be opened, 0 for one that may be.
int RefusalOf(const struct stat *st, bool regular_only) {
  if (S_ISREG(st->st_mode)) return 0;
  if (S_ISDIR(st->st_mode)) return EISDIR;
  return regular_only ? kPlatformNotRegular : 0;
}

FILE *OpenChecked(const char *path, const char *mode, bool regular_only) {
  const int flags = OpenFlags(mode);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  if (mode[0] == 'r') regular_only = true;
  struct stat st;
  int refusal = stat(path, &st) == 0 ? RefusalOf(&st, regular_only) : 0;
  if (refusal != 0) {
    errno = refusal;
    return nullptr;
  }
  // Without O_NONBLOCK a FIFO that took the name since the stat would block
  // this open; truncation does nothing to a FIFO or a device.
  const int fd = open(path, flags | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  refusal = fstat(fd, &st) != 0 ? errno : RefusalOf(&st, regular_only);
  const int status = refusal == 0 ? fcntl(fd, F_GETFL) : -1;
  if (refusal == 0 && (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)) refusal = errno;
  FILE *f = refusal == 0 ? fdopen(fd, mode) : nullptr;
  if (f == nullptr) {
    if (refusal == 0) refusal = errno;
    close(fd);
    errno = refusal;
  }
  return f;
}

}  // namespace

FILE *PlatformFileOpen(const char *path, const char *mode) {
  return OpenChecked(path, mode, false);
}

FILE *PlatformFileOpenRegular(const char *path, const char *mode) {
  return OpenChecked(path, mode, true);
}

const char *PlatformErrorText(int err) {
  return err == kPlatformNotRegular ? "Not a regular file" : strerror(err);
}

int PlatformNotRegularError(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 ? RefusalOf(&st, true) : 0;
}

void PlatformHoldStandardDescriptors() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    // open takes the lowest free number, which is fd; anything else is not ours to keep.
    if (held >= 0 && held != fd) close(held);
  }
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
