// The folder scan: every .c and .h file below the folder, without following
// symbolic links to directories.
#include <cstdlib>
#include <cstring>

#include "checker/checker.h"
#include "common/memory.h"
#include "common/path.h"
#include "platform/dirscan.h"

namespace {

// The extension is what follows the last '.' of the whole path.
bool HasExtension(const char *path, const char *ext) {
  const char *dot = strrchr(path, '.');
  return dot != nullptr && strcmp(dot + 1, ext) == 0;
}

}  // namespace

void scan_folder(CheckerRun *run, const char *folder) {
  char *full = PathFull(folder);
  bool seen = string_vec_contains(&run->visited, full != nullptr ? full : folder);
  free(full);
  if (seen) return;
  add_unique_path(&run->visited, folder);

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
    switch (FsKindOf(path)) {
      case FS_NONE:
        report_path_error(run, path, "Cannot access path");
        break;
      case FS_DIRECTORY:
        scan_folder(run, path);
        break;
      case FS_FILE:
        if (HasExtension(path, "c") || HasExtension(path, "h")) add_unique_path(&run->files, path);
        break;
    }
    free(path);
  }
  if (DirScanFailed(scan)) report_path_error(run, folder, "Directory enumeration failed");
  DirScanClose(scan);
}
