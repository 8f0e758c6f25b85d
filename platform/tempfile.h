// Temporary files and the randomness that names them.
//
// Records and captured output hold source text, so a temporary file is
// created exclusively (O_CREAT|O_EXCL), never through a symbolic link
// (O_NOFOLLOW), and readable by its owner only (mode 0600).
#pragma once

#include <cstddef>

// Fills buffer with n bytes from getrandom; false when the kernel fails.
bool RandomBytes(void *buffer, size_t n);

// New copy of $TMPDIR when it is set and not empty, else "/tmp".
char *TempDirectory();

// Creates path as a new empty file and closes it again. False when the file
// exists already (a symbolic link counts) or cannot be created.
bool TempFileCreateExclusive(const char *path);

// Deletes the file; false when that fails. A null path does nothing.
bool TempFileRemove(const char *path);
