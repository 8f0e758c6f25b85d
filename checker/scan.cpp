// The folder scan: every .c and .h file below the folder, without following
// symbolic links to directories.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "checker/checker.h"
#include "common/diag.h"
#include "common/memory.h"
#include "common/path.h"
#include "platform/dirscan.h"

namespace {

// Whether path (links followed) is a regular file.
bool IsRegularFile(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// One entry of a folder that is not a link to a directory.
void ScanEntry(CheckerRun *run, const char *path) {
  FsKind kind = FsKindOf(path);
  switch (kind) {
    case FS_NONE:
      report_path_error(run, path, "Cannot access path");
      return;
    case FS_DIRECTORY:
      scan_folder(run, path);
      return;
    case FS_FILE:
      if (!has_extension(path, "c") && !has_extension(path, "h")) return;
      // A FIFO or device would block or mislead the worker that opens it.
      if (!IsRegularFile(path)) {
        report_path_error(run, path, "Not a regular file");
        return;
      }
      add_unique_path(&run->files, path);
      return;
  }
  FatalInternalError("scan_folder: unknown path kind %d", static_cast<int>(kind));
}

}  // namespace

bool has_extension(const char *path, const char *ext) {
  const char *dot = strrchr(path, '.');
  return dot != nullptr && strcmp(dot + 1, ext) == 0;
}

void scan_folder(CheckerRun *run, const char *folder) {
  if (!add_unique_path(&run->visited, folder)) return;  // entered before

  DirScan *scan = DirScanOpen(folder);
  if (scan == nullptr) {
    report_path_error(run, folder, "Cannot enumerate directory");
    return;
  }
  bool is_dir_link;
  while (const char *name = DirScanNext(scan, &is_dir_link)) {
    if (is_dir_link) {
      report_path_error(run, folder,
                        "Directory junction/symlink encountered; scan its target explicitly");
      continue;
    }
    if (!Utf8Valid(name)) {
      report_path_error(run, folder, "Filename is not valid Unicode");
      continue;
    }
    char *path = PathJoin(folder, name);
    ScanEntry(run, path);
    free(path);
  }
  if (DirScanFailed(scan)) report_path_error(run, folder, "Directory enumeration failed");
  DirScanClose(scan);
}
