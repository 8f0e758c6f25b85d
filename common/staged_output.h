// Staged output: generated files that replace their target only when changed.
//
// A staged file is written to "<target>.kytgen.tmp" beside its target. Closing
// it compares the new content with the target: identical content leaves the
// target untouched (its timestamp too); changed content replaces the target
// in one atomic rename, optionally after copying the old content to a
// numbered backup. The target is never half-written. Only a regular file is
// ever replaced: a target that is anything else (a device, a FIFO, a socket,
// a folder) stops the run at the open, before anything is written, and again
// at the close if one took its place since. A staging file never outlives
// the run: those not yet renamed are removed on every way out, a fatal error,
// a failed rename and an interrupt (SIGINT, SIGTERM, SIGHUP) included.
#pragma once

#include <cstdint>
#include <cstdio>

enum StagedOutputMode : int32_t {
  STAGED_KEEP = 0,     // neither bit: an existing target is left alone
  STAGED_BACKUP = 1,   // copy a changed target to a numbered backup, then replace it
  STAGED_REPLACE = 2,  // replace a changed target
};

// One open staged file; all of them form one process-wide list, newest first.
struct StagedOutput {
  FILE *stream;   // the open staging file; null once closing has begun
  char *target;   // owned
  char *staging;  // owned
  int32_t mode;
  StagedOutput *next;
};

// The stream to write the target's new content into. Null for a null path and,
// when mode has neither bit, for a target that already exists. A target that
// is not a regular file ends the run with kind "coq" ("cannot write file
// TARGET: Not a regular file", a folder: "Is a directory").
FILE *StagedOutputOpen(const char *target, int32_t mode);
// Finishes a staged file; a stream that is not staged is just closed, null
// is ignored. Failures end the run with kind "coq".
void StagedOutputClose(FILE *stream);
// Closes a staged file and removes its staging file: the target stays as it
// was. A stream that is not staged is just closed; null is ignored.
void StagedOutputDiscard(FILE *stream);
// The exit handler: closes every staged file still open and removes its
// staging file (also of a file whose close ended the run); the targets stay
// as they were.
void StagedOutputCleanup();
