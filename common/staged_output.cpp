#include "common/staged_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/file.h"
#include "common/memory.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"

namespace {

// Read by the signal handler: a record is whole before it is linked, and it
// is unlinked (one store) before it is freed.
StagedOutput *volatile g_open_files = nullptr;
bool g_cleanup_registered = false;

constexpr int kMaxBackupNumber = 999999;

void StagedOutputFree(StagedOutput *s) {
  free(s->target);
  free(s->staging);
  free(s);
}

StagedOutput *Find(FILE *stream) {
  for (StagedOutput *s = g_open_files; s != nullptr; s = s->next) {
    if (s->stream == stream) return s;
  }
  return nullptr;
}

void Unlink(StagedOutput *gone) {
  StagedOutput *volatile *link = &g_open_files;
  while (*link != gone) link = &(*link)->next;
  *link = gone->next;
  gone->next = nullptr;
}

// An interrupt ends the run where it stands: the staging files go, the
// targets stay as they were.
void RemoveStagingFilesAndStop(int signal_number) {
  for (StagedOutput *s = g_open_files; s != nullptr; s = s->next) PlatformRemoveFile(s->staging);
  ProcessStopBySignal(signal_number);
}

// A target that is not a regular file is never replaced: renaming over a
// device or a FIFO would destroy it, and its content cannot be compared.
void RefuseNotRegular(const char *target) {
  const int error = PlatformNotRegularError(target);
  if (error != 0) FatalCoqError("cannot write file %s: %s", target, FileErrorText(error));
}

// "%s_backup%d%s" with the first free number. Only proof and strategy targets
// lose their extension to the number; any other target keeps its whole name,
// so that the backup of notes.txt never lands on notes_backup1.v.
char *FreeBackupPath(const char *target) {
  const char *ext = "";
  if (StrEndsWith(target, ".v.in")) {
    ext = ".v.in";
  } else if (StrEndsWith(target, ".lean")) {
    ext = ".lean";
  } else if (StrEndsWith(target, ".v")) {
    ext = ".v";
  }
  const int stem_length = static_cast<int>(strlen(target) - strlen(ext));
  for (int n = 1; n <= kMaxBackupNumber; n++) {
    char *path = xformat("%.*s_backup%d%s", stem_length, target, n, ext);
    if (!PlatformPathExists(path)) return path;
    free(path);
  }
  FatalCoqError("too many backup files for %s", target);
}

void WriteBackup(const char *target, const char *content, size_t length) {
  char *backup = FreeBackupPath(target);
  FILE *f = PathFopenRegular(backup, "wb");
  if (f == nullptr) FatalCoqError("cannot open file %s: %s", backup, FileErrorText(errno));
  const size_t written = FileWrite(f, content, length);
  // A backup that did not reach the disk whole is no backup.
  if (fclose(f) != 0 || written < length) FatalCoqError("cannot write backup file %s", backup);
  free(backup);
}

}  // namespace

FILE *StagedOutputOpen(const char *target, int32_t mode) {
  if (target == nullptr) return nullptr;
  if (!g_cleanup_registered) {
    atexit(StagedOutputCleanup);
    ProcessOnStopSignal(RemoveStagingFilesAndStop);
    g_cleanup_registered = true;
  }
  RefuseNotRegular(target);
  if ((mode & (STAGED_BACKUP | STAGED_REPLACE)) == 0 && PlatformPathExists(target)) return nullptr;
  char *staging = xformat("%s.kytgen.tmp", target);
  FILE *stream = PathFopenRegular(staging, "wb");
  if (stream == nullptr) FatalCoqError("cannot open file %s: %s", staging, FileErrorText(errno));
  StagedOutput *s = static_cast<StagedOutput *>(xmalloc(sizeof(StagedOutput)));
  *s = StagedOutput{stream, xstrdup(target), staging, mode, g_open_files};
  g_open_files = s;
  return stream;
}

void StagedOutputClose(FILE *stream) {
  if (stream == nullptr) return;
  StagedOutput *s = Find(stream);
  if (s == nullptr) {
    fclose(stream);
    return;
  }
  // From here on every fatal error leaves s on the list, and the exit handler
  // removes its staging file.
  s->stream = nullptr;
  // A failed write or close means the staging file is incomplete: it must not
  // replace anything.
  const bool write_failed = ferror(stream) != 0;
  errno = 0;
  if (fclose(stream) != 0 || write_failed) {
    // The reason of a write that failed before the close is gone by now.
    if (errno == 0) FatalCoqError("cannot write file %s", s->target);
    FatalCoqError("cannot write file %s: %s", s->target, FileErrorText(errno));
  }
  RefuseNotRegular(s->target);
  size_t new_length = 0;
  char *new_content = ReadWholeFileSized(s->staging, &new_length);
  if (new_content == nullptr) FatalCoqError("cannot read back staged output %s", s->staging);
  size_t old_length = 0;
  char *old_content = ReadWholeFileSized(s->target, &old_length);
  if (old_content != nullptr && old_length == new_length &&
      memcmp(old_content, new_content, new_length) == 0) {
    PlatformRemoveFile(s->staging);
  } else {
    if (s->mode & STAGED_BACKUP) {
      // An existing target that cannot be read cannot be backed up either.
      if (old_content == nullptr && PlatformPathExists(s->target)) {
        FatalCoqError("cannot open file %s", s->target);
      }
      if (old_content != nullptr) WriteBackup(s->target, old_content, old_length);
    }
    // rename replaces the target in one step; when it fails the old target is
    // still there.
    if (PlatformRename(s->staging, s->target) != 0) {
      FatalCoqError("cannot write file %s: %s", s->target, FileErrorText(errno));
    }
  }
  free(old_content);
  free(new_content);
  Unlink(s);
  StagedOutputFree(s);
}

void StagedOutputDiscard(FILE *stream) {
  if (stream == nullptr) return;
  StagedOutput *s = Find(stream);
  fclose(stream);
  if (s == nullptr) return;
  s->stream = nullptr;
  PlatformRemoveFile(s->staging);
  Unlink(s);
  StagedOutputFree(s);
}

void StagedOutputCleanup() {
  while (g_open_files != nullptr) {
    StagedOutput *s = g_open_files;
    if (s->stream != nullptr) fclose(s->stream);
    PlatformRemoveFile(s->staging);
    g_open_files = s->next;
    StagedOutputFree(s);
  }
}
