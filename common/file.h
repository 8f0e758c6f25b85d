// Opening, reading and writing files by UTF-8 name.
//
// PathFopen is the one way in which the front end, the checker and the
// verifier open files by name. A name that is not valid UTF-8 cannot be
// opened (errno EINVAL), and neither can a folder (EISDIR) in any mode or,
// for reading, anything else but a regular file: a FIFO, a device or a
// socket (FileErrorText says "Not a regular file"), so no read waits on a
// FIFO. For writing, a FIFO without a reader fails at once instead of
// waiting. Bytes are read and written as they are.
#pragma once

#include <cstddef>
#include <cstdio>

FILE *PathFopen(const char *path, const char *mode);
// PathFopen refusing anything but a regular file in every mode: the files a
// verifier run creates (reports, dumps, proof files) never go into a device.
FILE *PathFopenRegular(const char *path, const char *mode);
// The reason of a failed open or write for a message: strerror, or "Not a
// regular file" for what PathFopen refuses as one (errno kFileNotRegular).
const char *FileErrorText(int err);
extern const int kFileNotRegular;
// The reason of the failure a stream call just reported: errno, or EIO when
// the call set none (a stream whose error flag an earlier call set).
int FileFailureErrno();
// Flushes standard output and error. When standard output cannot be written,
// "Cannot write standard output: REASON" goes to standard error. False when
// either stream lost output, now or earlier.
bool FileFlushStandardStreams();

enum FileOpenFlags : int {
  FILE_READ = 1,    // "rb"
  FILE_WRITE = 2,   // "wb"
  FILE_APPEND = 4,  // "ab"
  FILE_TEXT = 8,    // the same modes without 'b'
};
// The mode string of the first set bit of read, write, append (in that
// order), or null when none is set.
const char *FileOpenMode(int flags);
FILE *FileOpen(const char *path, int flags);  // null for a null path or no mode
void FileClose(FILE *stream);                 // null is fine
// fread and fwrite of n single bytes; 0 for a null stream or buffer or n of 0.
size_t FileRead(FILE *stream, void *buffer, size_t n);
size_t FileWrite(FILE *stream, const void *data, size_t n);

// The whole file as a new NUL-terminated buffer (bytes after an embedded NUL
// are there too; the size form says how many). Null when the file cannot be
// opened or sized, or holds more than 2^31-1 bytes: a file is never
// truncated to what fits. Sized stores the bytes read, 0 on failure.
char *ReadWholeFile(const char *path);
char *ReadWholeFileSized(const char *path, size_t *size);

// A scratch file named "kyt..." in the temporary folder, read-write, binary,
// owner-only, not inherited by child processes, gone when closed. Null on
// failure.
FILE *TempFileOpen();
