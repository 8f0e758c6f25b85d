// Opening, reading and writing files by UTF-8 name.
//
// PathFopen is the one way in which the front end and the checker open files
// by name. A name that is not valid UTF-8 cannot be opened (errno EINVAL),
// and neither can a directory. Bytes are read and written as they are.
#pragma once

#include <cstddef>
#include <cstdio>

FILE *PathFopen(const char *path, const char *mode);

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
