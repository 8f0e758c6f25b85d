// POSIX services under the file functions of common/file.h.
#pragma once

#include <cstdint>
#include <cstdio>

// fopen, except that a directory is refused (errno EISDIR) in every mode, so
// reading a folder name fails at the open instead of yielding no bytes.
FILE *PlatformFileOpen(const char *path, const char *mode);
// The size of an open file from its start, or -1 when it cannot be had.
int64_t PlatformFileSize(FILE *stream);
// A new scratch file in the system's temporary folder, named with the prefix:
// created exclusively, read-write for the owner only, not inherited by child
// processes and already unlinked, so it disappears when closed. Null on failure.
FILE *PlatformScratchFileOpen(const char *prefix);
// Replaces `to` by `from` in one step; on failure both stay as they were.
int PlatformRename(const char *from, const char *to);  // 0, or -1 with errno set
int PlatformRemoveFile(const char *path);              // 0, or -1 with errno set
