/*
 * Wraps opendir, readdir and closedir in a heap-allocated scan, and classifies single paths with
 * stat. A scan runs from DirScanOpen through repeated DirScanNext calls to DirScanClose, which
 * frees it, so DirScanFailed has to be asked before the close.
 */
#include "platform/dirscan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/memory.h"

struct DirScan {
  DIR *dir;
  bool failed;
};

FsKind FsKindOf(const char *path) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0) return FS_NONE;
  return S_ISDIR(st.st_mode) ? FS_DIRECTORY : FS_FILE;
}

DirScan *DirScanOpen(const char *dir) {
  if (dir == nullptr) return nullptr;
  DIR *d = opendir(dir);
  if (d == nullptr) return nullptr;
  auto *scan = static_cast<DirScan *>(xmalloc(sizeof(DirScan)));
  scan->dir = d;
  scan->failed = false;
  return scan;
}

const char *DirScanNext(DirScan *scan, bool *is_dir_link) {
  *is_dir_link = false;
  // An error is sticky: once failed is set, readdir is not tried again.
  if (scan == nullptr || scan->failed) return nullptr;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno unchanged at the end,
    // so a stale value would pass for a failure.
    errno = 0;
    struct dirent *entry = readdir(scan->dir);
    if (entry == nullptr) {
      if (errno != 0) scan->failed = true;
      return nullptr;
    }
    const char *name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    // Most file systems tell the entry's type in the listing itself; only
    // when they do not is a stat needed to find out whether it is a link.
    struct stat st;
    const bool is_link =
        entry->d_type == DT_LNK ||
        (entry->d_type == DT_UNKNOWN &&
         fstatat(dirfd(scan->dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode));
    // This second stat follows the link; for a dangling one it fails, and the name is still
    // returned with *is_dir_link false.
    if (is_link) {
      struct stat target;
      *is_dir_link = fstatat(dirfd(scan->dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    }
    return name;
  }
}

bool DirScanFailed(const DirScan *scan) { return scan != nullptr && scan->failed; }

void DirScanClose(DirScan *scan) {
  if (scan == nullptr) return;
  closedir(scan->dir);
  free(scan);
}
