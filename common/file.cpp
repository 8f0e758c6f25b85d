/*
 * Checks names and modes before handing opens to the platform layer, and guards stdio calls
 * against null streams and buffers. The flag-based open and the whole-file readers both go through
 * PathFopen, so the name check covers them too. The reason of a failed open travels in errno,
 * which has to be read before another library call changes it.
 */
#include "common/file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "common/memory.h"
#include "common/path.h"
#include "platform/file.h"

namespace {

// Null is ruled out before Utf8Valid runs. EINVAL is set here because no system call has been made
// that could have set errno.
bool NameUsable(const char *path, const char *mode) {
  if (path != nullptr && mode != nullptr && Utf8Valid(path)) return true;
  errno = EINVAL;
  return false;
}

}  // namespace

FILE *PathFopen(const char *path, const char *mode) {
  return NameUsable(path, mode) ? PlatformFileOpen(path, mode) : nullptr;
}

FILE *PathFopenRegular(const char *path, const char *mode) {
  return NameUsable(path, mode) ? PlatformFileOpenRegular(path, mode) : nullptr;
}

const int kFileNotRegular = kPlatformNotRegular;

const char *FileErrorText(int err) { return PlatformErrorText(err); }

int FileFailureErrno() { return errno != 0 ? errno : EIO; }

bool FileFlushStandardStreams() {
  bool ok = true;
  // ferror can report a flag left by an earlier call without setting errno, so a stale value is
  // cleared first and FileFailureErrno then falls back to EIO.
  errno = 0;
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "Cannot write standard output: %s\n", FileErrorText(FileFailureErrno()));
    ok = false;
  }
  if (fflush(stderr) != 0 || ferror(stderr)) ok = false;
  return ok;
}

const char *FileOpenMode(int flags) {
  const bool text = (flags & FILE_TEXT) != 0;
  if (flags & FILE_READ) return text ? "r" : "rb";
  if (flags & FILE_WRITE) return text ? "w" : "wb";
  if (flags & FILE_APPEND) return text ? "a" : "ab";
  return nullptr;
}

FILE *FileOpen(const char *path, int flags) {
  const char *mode = FileOpenMode(flags);
  if (path == nullptr || mode == nullptr) return nullptr;
  return PathFopen(path, mode);
}

void FileClose(FILE *stream) {
  if (stream != nullptr) fclose(stream);
}

size_t FileRead(FILE *stream, void *buffer, size_t n) {
  if (stream == nullptr || buffer == nullptr || n == 0) return 0;
  return fread(buffer, 1, n, stream);
}

size_t FileWrite(FILE *stream, const void *data, size_t n) {
  if (stream == nullptr || data == nullptr || n == 0) return 0;
  return fwrite(data, 1, n, stream);
}

char *ReadWholeFileSized(const char *path, size_t *size) {
  if (size != nullptr) *size = 0;
  FILE *f = PathFopen(path, "rb");
  if (f == nullptr) return nullptr;
  const int64_t length = PlatformFileSize(f);
  if (length < 0 || length > INT32_MAX) {
    fclose(f);
    return nullptr;
  }
  char *data = static_cast<char *>(xmalloc(static_cast<size_t>(length) + 1));
  const size_t got = fread(data, 1, static_cast<size_t>(length), f);
  fclose(f);
  // The terminator follows the bytes read, not the size asked for: if a file sized at 10 bytes
  // yields 7, data[7] is the NUL and *size is 7.
  data[got] = '\0';
  if (size != nullptr) *size = got;
  return data;
}

char *ReadWholeFile(const char *path) { return ReadWholeFileSized(path, nullptr); }

FILE *TempFileOpen() { return PlatformScratchFileOpen("kyt"); }
