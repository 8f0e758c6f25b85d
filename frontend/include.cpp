// #include: header search, include registry and the nested parse.
#include "frontend/include.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/file.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/path.h"
#include "frontend/partial_program.h"
#include "frontend/preproc.h"

char *CurrentInputPath = nullptr;
StringList *IncludeFolders = nullptr;
IncludeRegistryEntry *IncludeRegistry = nullptr;

namespace {

int32_t include_depth = 0;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Whether path names a header to read. A name that exists but is not a
// regular file (a FIFO, a device, a folder) ends the unit before any open:
// opening a FIFO would block the parse for good.
bool CanOpenForReading(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) FatalIoError("%s: Not a regular file", path);
  FILE *f = PathFopen(path, "r");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}

// The headers the verifier stands in for, reached by their bare name when no
// file of the project has it: stdbool.h defines the boolean macros, the other
// two add nothing.
bool IsBuiltinHeader(const char *name) {
  return strcmp(name, "stdbool.h") == 0 || strcmp(name, "verification_stdlib.h") == 0 ||
         strcmp(name, "verification_list.h") == 0;
}

[[noreturn]] void HeaderNotFound(const char *name, int32_t angle) {
  if (angle) {
    AddErrorHint(IncludeFolders != nullptr && IncludeFolders->head != nullptr
                     ? "Include lookup of a <...> header checked the configured include "
                       "directories only. Add the correct -I entry, or name a file of the "
                       "project in the \"...\" form.\n"
                     : "Include lookup of a <...> header checks the configured include "
                       "directories only, and none is configured. Add one with -I or "
                       "compile_commands.json.\n");
  } else if (IncludeFolders != nullptr) {
    AddErrorHint(
        "Include lookup checked the current file directory and configured include directories. "
        "Verify the header path or add the correct -I entry.\n");
  } else {
    AddErrorHint(
        "Include lookup checked the current file directory. Add an include directory with -I or "
        "compile_commands.json if the header is external.\n");
  }
  FatalIoError("No such file %s in search path", name);
}

}  // namespace

void SetCurrentInputPath(const char *path) {
  char *copy = path != nullptr ? xstrdup(path) : nullptr;
  free(CurrentInputPath);
  CurrentInputPath = copy;
}

void SetIncludeFolders(StringList *folders) {
  if (folders == IncludeFolders) return;
  StringListFree(IncludeFolders);
  IncludeFolders = folders;
}

int32_t IncludeDepth() { return include_depth; }

bool IncludeNameIsAbsolute(const char *name) {
  if (name == nullptr) return false;
  if (IsSeparator(name[0])) return true;
  bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
  return letter && name[1] == ':' && IsSeparator(name[2]);
}

char *JoinIncludePath(const char *base, const char *name) {
  if (name == nullptr) return nullptr;
  if (base == nullptr || IncludeNameIsAbsolute(name)) return xstrdup(name);
  const char *last = nullptr;
  for (const char *p = base; *p != '\0'; p++) {
    if (IsSeparator(*p)) last = p;
  }
  if (last == nullptr) return xstrdup(name);
  const char *run = last;
  while (run > base && IsSeparator(run[-1])) run--;
  return xformat("%.*s%c%s", static_cast<int>(run - base), base, *last, name);
}

char *JoinIncludeFolder(const char *folder, const char *name) {
  if (name == nullptr) return nullptr;
  size_t length = folder != nullptr ? strlen(folder) : 0;
  if (length == 0 || IncludeNameIsAbsolute(name)) return xstrdup(name);
  if (!IsSeparator(folder[length - 1])) return xformat("%s/%s", folder, name);
  // "dir/" and "dir//" name the folder "dir": its last separator joins.
  size_t stem = length - 1;
  while (stem > 0 && IsSeparator(folder[stem - 1])) stem--;
  return xformat("%.*s%c%s", static_cast<int>(stem), folder, folder[length - 1], name);
}

char *FindIncludePath(const char *including_file, const char *name, int32_t angle) {
  if (name == nullptr) FatalIoError("Include path is NULL");
  if (IncludeNameIsAbsolute(name)) {
    CanOpenForReading(name);  // only to refuse what is not a regular file
    return xstrdup(name);
  }
  if (!angle) {
    char *candidate = JoinIncludePath(including_file, name);
    if (CanOpenForReading(candidate)) return candidate;
    free(candidate);
  }
  if (IncludeFolders != nullptr) {
    for (const StringListNode *n = IncludeFolders->head; n != nullptr; n = n->next) {
      char *candidate = JoinIncludeFolder(n->str, name);
      if (CanOpenForReading(candidate)) return candidate;
      free(candidate);
    }
  }
  return nullptr;
}

char *ResolveIncludePath(const char *including_file, const char *name) {
  char *found = FindIncludePath(including_file, name, 0);
  if (found == nullptr) HeaderNotFound(name, 0);
  return found;
}


IncludeRegistryEntry *IncludeRegistryLookup(const char *canonical_path) {
  for (IncludeRegistryEntry *e = IncludeRegistry; e != nullptr; e = e->next) {
    if (strcmp(e->path, canonical_path) == 0) return e;
  }
  auto *entry = static_cast<IncludeRegistryEntry *>(xmalloc(sizeof(IncludeRegistryEntry)));
  memset(entry, 0, sizeof *entry);
  entry->path = xstrdup(canonical_path);
  entry->next = IncludeRegistry;
  IncludeRegistry = entry;
  return entry;
}

void IncludeNotePragmaOnce() {
  const char *path = ParseCurrentPath();
  if (include_depth == 0 || path == nullptr) return;
  IncludeRegistryLookup(path)->include_once = 1;
}

void IncludeNoteGuard(const char *guard) {
  const char *path = ParseCurrentPath();
  if (include_depth == 0 || path == nullptr) return;
  IncludeRegistryEntry *entry = IncludeRegistryLookup(path);
  free(entry->guard);
  entry->guard = guard != nullptr ? xstrdup(guard) : nullptr;
}

void ProcessInclude(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env,
                    int32_t verifier_mode, IncludeFileCallback on_include) {
  const ParsedDirective *directive = item->directive;
  const char *name = directive->include.path;
  int32_t angle = directive->include.angle;
  // The quote form starts in the folder of the file being read, not the one
  // a #line or line marker names.
  const char *including = ParseCurrentPath();
  if (including == nullptr)
    including = item->start != nullptr && item->start->file != nullptr ? item->start->file
                                                                        : CurrentInputPath;
  const SourceLocation *here =
      directive->include.path_loc != nullptr ? directive->include.path_loc : item->start;
  if (here != nullptr) SetCurrentLocationFrom(here);
  if (include_depth >= kMaxIncludeDepth) {
    FatalError("Include nesting exceeds %d (possible unguarded cycle)", kMaxIncludeDepth);
  }

  char *resolved = FindIncludePath(including, name, angle);
  if (resolved == nullptr) {
    if (verifier_mode && IsBuiltinHeader(name)) {
      if (strcmp(name, "stdbool.h") == 0) PreprocDefineStdbool();
      return;
    }
    HeaderNotFound(name, angle);
  }
  char *canonical = PathFull(resolved);
  if (canonical == nullptr) {
    canonical = resolved;
  } else {
    free(resolved);
  }
  if (on_include != nullptr) on_include(canonical);

  IncludeRegistryEntry *entry = IncludeRegistryLookup(canonical);
  bool skip = (entry->include_once && entry->included) ||
              (entry->guard != nullptr && PreprocMacroIsDefined(entry->guard));
  if (!skip) {
    entry->included = 1;
    char *saved_input = CurrentInputPath;
    CurrentInputPath = xstrdup(canonical);
    include_depth++;
    ParseFile(canonical, callback, env);
    include_depth--;
    free(CurrentInputPath);
    CurrentInputPath = saved_input;
  }
  free(canonical);
}

void IncludeReset() {
  while (IncludeRegistry != nullptr) {
    IncludeRegistryEntry *next = IncludeRegistry->next;
    free(IncludeRegistry->path);
    free(IncludeRegistry->guard);
    free(IncludeRegistry);
    IncludeRegistry = next;
  }
  SetIncludeFolders(nullptr);
  SetCurrentInputPath(nullptr);
  include_depth = 0;
}
