#include "common/path.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"
#include "platform/path.h"

bool Utf8Valid(const char *s) {
  if (s == nullptr) return false;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  while (*p != 0) {
    const unsigned char c = *p;
    if (c < 0x80) {
      p++;
      continue;
    }
    // The lead byte fixes the length and the allowed range of the second byte,
    // which excludes overlong forms, surrogates and code points past U+10FFFF.
    int extra;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (p[1] < low || p[1] > high) return false;
    for (int i = 2; i <= extra; i++) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += extra + 1;
  }
  return true;
}

bool IsPathSeparator(char c) { return c == '/'; }

char *PathFull(const char *path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  if (!Utf8Valid(path)) {
    errno = EINVAL;
    return nullptr;
  }
  StrBuf out = StrBufNew();
  if (!IsPathSeparator(path[0])) {
    char *cwd = PlatformCurrentDirectory();
    if (cwd == nullptr) return nullptr;
    StrBufAppendOwned(&out, cwd);
  }
  // Components are appended as "/name"; ".." cuts the last one off again.
  const char *p = path;
  while (*p != '\0') {
    while (IsPathSeparator(*p)) p++;
    const char *start = p;
    while (*p != '\0' && !IsPathSeparator(*p)) p++;
    const size_t n = static_cast<size_t>(p - start);
    if (n == 0 || (n == 1 && start[0] == '.')) continue;
    if (n == 2 && start[0] == '.' && start[1] == '.') {
      while (out.length > 0 && !IsPathSeparator(out.data[out.length - 1])) out.length--;
      if (out.length > 0) out.length--;  // the separator before the component
      if (out.data != nullptr) out.data[out.length] = '\0';
      continue;
    }
    // The working folder may end in a separator only when it is the root.
    if (out.length == 0 || !IsPathSeparator(out.data[out.length - 1])) StrBufAppendChar(&out, '/');
    StrBufAppendBytes(&out, start, n);
  }
  if (out.length == 0) {
    StrBufAppendChar(&out, '/');
  } else if (IsPathSeparator(path[strlen(path) - 1]) && !IsPathSeparator(out.data[out.length - 1])) {
    StrBufAppendChar(&out, '/');
  }
  return StrBufDetach(&out);
}

bool PathEqual(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  char *full_a = PathFull(a);
  char *full_b = PathFull(b);
  const bool equal = full_a != nullptr && full_b != nullptr ? strcmp(full_a, full_b) == 0
                                                            : strcmp(a, b) == 0;
  free(full_a);
  free(full_b);
  return equal;
}

bool SamePath(const char *a, const char *b) { return PathEqual(a, b); }

namespace {

const char *LastSeparator(const char *path) {
  const char *last = nullptr;
  for (const char *p = path; *p != '\0'; p++) {
    if (IsPathSeparator(*p)) last = p;
  }
  return last;
}

}  // namespace

char *PathDirName(const char *path) {
  if (path == nullptr) return xstrdup("");
  const char *last = LastSeparator(path);
  if (last == nullptr) return xstrdup("");
  while (last > path && IsPathSeparator(last[-1])) last--;
  return xstrndup(path, static_cast<int>(last - path));
}

const char *PathBaseNamePtr(const char *path) {
  if (path == nullptr) return nullptr;
  const char *last = LastSeparator(path);
  return last != nullptr ? last + 1 : path;
}

char *PathBaseName(const char *path) {
  return xstrdup(path == nullptr ? "" : PathBaseNamePtr(path));
}

char *PathStem(const char *path) {
  const char *base = path == nullptr ? "" : PathBaseNamePtr(path);
  if (strcmp(base, ".") == 0 || strcmp(base, "..") == 0) return xstrdup(base);
  const char *dot = strrchr(base, '.');
  if (dot == nullptr || dot == base) return xstrdup(base);
  return xstrndup(base, static_cast<int>(dot - base));
}

char *PathJoinSuffix(const char *dir, const char *name, const char *suffix) {
  if (dir == nullptr) dir = "";
  StrBuf out = StrBufNew();
  StrBufAppend(&out, dir);
  if (dir[0] != '\0' && !IsPathSeparator(dir[strlen(dir) - 1])) StrBufAppendChar(&out, '/');
  StrBufAppend(&out, name);
  StrBufAppend(&out, suffix);
  return StrBufDetach(&out);
}

char *PathJoin(const char *dir, const char *name) { return PathJoinSuffix(dir, name, nullptr); }

char *PathResolve(const char *base, const char *path) {
  if (path == nullptr) return nullptr;
  if (base != nullptr && !IsPathSeparator(path[0])) return PathJoin(base, path);
  return xstrdup(path);
}

namespace {

// Created now, or already a directory. Names that are not UTF-8 are refused
// as everywhere else, so no folder is made that PathFopen could not enter.
bool CreatedOrThere(const char *path) {
  if (!Utf8Valid(path)) {
    errno = EINVAL;
    return false;
  }
  if (PlatformMakeDirectory(path) == 0) return true;
  const int saved = errno;
  if (saved == EEXIST && PlatformIsDirectory(path)) return true;
  errno = saved;
  return false;
}

}  // namespace

int MakeDirectory(const char *path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return CreatedOrThere(path) ? 0 : -1;
}

void MakeDirectories(const char *path) {
  if (path == nullptr || path[0] == '\0') return;
  char *copy = xstrdup(path);
  size_t n = strlen(copy);
  while (n > 1 && IsPathSeparator(copy[n - 1])) copy[--n] = '\0';
  // The root itself is never created: the walk starts behind a leading separator.
  size_t i = IsPathSeparator(copy[0]) ? 1 : 0;
  for (; i <= n; i++) {
    if (i < n && !IsPathSeparator(copy[i])) continue;
    const char saved = copy[i];
    copy[i] = '\0';
    // A run of separators gives the same prefix more than once; creating it
    // again is harmless.
    if (!CreatedOrThere(copy)) {
      FatalSymexecError("cannot create directory %s: %s", copy, strerror(errno));
    }
    copy[i] = saved;
  }
  free(copy);
}
