// Stand-ins for the few path and file functions the checker needs, used
// until the shared path module is in this tree. Same names and contracts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/memory.h"

// New absolute form of path with "." and ".." folded and '/' separators;
// symbolic links are not resolved. Null for null or "".
static inline char *PathFull(const char *path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  std::string whole;
  if (path[0] != '/') {
    char *cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return nullptr;
    whole = cwd;
    free(cwd);
    whole += '/';
  }
  whole += path;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= whole.size()) {
    size_t j = whole.find('/', i);
    if (j == std::string::npos) j = whole.size();
    std::string part = whole.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string &p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  return xstrdup(out.c_str());
}

static inline char *PathJoin(const char *dir, const char *name) {
  if (dir == nullptr) dir = "";
  if (name == nullptr) name = "";
  size_t n = strlen(dir);
  bool sep = n > 0 && dir[n - 1] != '/';
  return xformat("%s%s%s", dir, sep ? "/" : "", name);
}

static inline FILE *PathFopen(const char *path, const char *mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return fopen(path, mode);
}

static inline char *ReadWholeFile(const char *path) {
  FILE *in = PathFopen(path, "rb");
  if (in == nullptr) return nullptr;
  StrBuf buf = StrBufNew();
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) StrBufAppendBytes(&buf, chunk, n);
  fclose(in);
  return StrBufDetach(&buf);
}
