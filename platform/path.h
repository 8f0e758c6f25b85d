// POSIX services under the path functions of common/path.h: the working
// folder and directory creation and status. Paths are passed to the system
// as they are; '/' is the only separator the system knows.
#pragma once

char *PlatformCurrentDirectory();              // new string; null when unavailable
int PlatformMakeDirectory(const char *path);   // 0, or -1 with errno set
bool PlatformIsDirectory(const char *path);    // follows symbolic links
bool PlatformPathExists(const char *path);     // anything by that name, a dangling link too
