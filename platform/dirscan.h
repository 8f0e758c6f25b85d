// Directory enumeration and the kind of a path.
//
// Enumeration returns the entries as the system lists them, without "." and
// "..", and tells which entries are symbolic links to directories: the
// checker never follows those (they could lead outside the folder or into a
// cycle), it only reports them.
#pragma once

enum FsKind : int {
  FS_NONE,       // cannot be queried (missing, no permission, dangling link)
  FS_DIRECTORY,  // a directory, or a symbolic link to one
  FS_FILE,       // anything else that exists
};

// The kind of path, following symbolic links.
FsKind FsKindOf(const char *path);

struct DirScan;

// Opens dir for enumeration; null when it cannot be enumerated.
DirScan *DirScanOpen(const char *dir);

// The next entry: its name (borrowed, valid until the next call) and whether
// it is a symbolic link to a directory. Null at the end of the listing or on
// an error; DirScanFailed tells the two apart.
const char *DirScanNext(DirScan *scan, bool *is_dir_link);
bool DirScanFailed(const DirScan *scan);
void DirScanClose(DirScan *scan);  // null is fine
