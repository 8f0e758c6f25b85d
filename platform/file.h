// POSIX services under the file functions of common/file.h.
#pragma once

#include <cstdint>
#include <cstdio>

// fopen, except that what it would wait on or read nothing from is refused
// before it is opened. A folder is refused with errno EISDIR in every mode,
// so reading one fails at the open instead of yielding no bytes. For reading
// ("r" modes), anything else that is not a regular file (a FIFO, a device, a
// socket) is refused with kPlatformNotRegular: opening a FIFO waits for a
// writer for good. For writing, a FIFO without a reader fails at once
// (ENXIO) instead of waiting for one; a device or a FIFO with a reader is
// written, as a report sent to /dev/stdout is. The name is looked at first
// and the opened file again, so a FIFO put in its place in between is
// opened without waiting and refused.
FILE *PlatformFileOpen(const char *path, const char *mode);
// PlatformFileOpen refusing anything but a regular file in every mode: for
// the files a run creates and replaces, which must never go into a device.
FILE *PlatformFileOpenRegular(const char *path, const char *mode);
// The errno of a name that is neither a regular file nor a folder; no system
// error has this number.
constexpr int kPlatformNotRegular = 0x4e52;
// strerror, and "Not a regular file" for kPlatformNotRegular.
const char *PlatformErrorText(int err);
// Why path may not be replaced by or opened as a file: EISDIR for a folder,
// kPlatformNotRegular for anything else that is not a regular file, 0 for a
// regular file or a name that names nothing (symbolic links are followed; a
// dangling one names nothing).
int PlatformNotRegularError(const char *path);
// Opens /dev/null read-only onto each of descriptors 0, 1 and 2 that is
// closed. A program started with standard output closed would otherwise
// give number 1 to the first file it opens and print its output into that
// file; now writing standard output fails (EBADF) as it should.
void PlatformHoldStandardDescriptors();
// The size of an open file from its start, or -1 when it cannot be had.
int64_t PlatformFileSize(FILE *stream);
// A new scratch file in the system's temporary folder, named with the prefix:
// created exclusively, read-write for the owner only, not inherited by child
// processes and already unlinked, so it disappears when closed. Null on failure.
FILE *PlatformScratchFileOpen(const char *prefix);
// Replaces `to` by `from` in one step; on failure both stay as they were.
int PlatformRename(const char *from, const char *to);  // 0, or -1 with errno set
int PlatformRemoveFile(const char *path);              // 0, or -1 with errno set
