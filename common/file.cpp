#include "common/file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "common/memory.h"
#include "common/path.h"
#include "platform/file.h"

FILE *PathFopen(const char *path, const char *mode) {
  if (path == nullptr || mode == nullptr || !Utf8Valid(path)) {
    errno = EINVAL;
    return nullptr;
  }
  return PlatformFileOpen(path, mode);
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
  data[got] = '\0';
  if (size != nullptr) *size = got;
  return data;
}

char *ReadWholeFile(const char *path) { return ReadWholeFileSized(path, nullptr); }

FILE *TempFileOpen() { return PlatformScratchFileOpen("kyt"); }
