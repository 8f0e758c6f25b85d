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
#include "frontend/source_text.h"

char *CurrentInputPath = nullptr;
StringList *IncludeFolders = nullptr;
IncludeRegistryEntry *IncludeRegistry = nullptr;

namespace {

int32_t include_depth = 0;

constexpr int32_t kDirectiveWordMax = 31;
constexpr int32_t kDirectiveNameMax = 255;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// The last component of a header name, after its last '/' or '\'.
const char *LastComponent(const char *name) {
  const char *last = name;
  for (const char *p = name; *p != '\0'; p++) {
    if (IsSeparator(*p)) last = p + 1;
  }
  return last;
}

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

const char *LineEnd(const char *p, const char *end) {
  const char *nl = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
  return nl != nullptr ? nl : end;
}

const char *NextLine(const char *line_end, const char *end) {
  return line_end < end ? line_end + 1 : end;
}

// A directive line of the scan, split into word and name.
struct DirectiveLine {
  char word[kDirectiveWordMax + 1];
  char name[kDirectiveNameMax + 1];
  bool is_directive;
  const char *next;  // start of the following line
};

DirectiveLine ReadDirective(const char *p, const char *end) {
  DirectiveLine line;
  const char *line_end = LineEnd(p, end);
  line.is_directive = ParseDirectiveLine(p, line_end, line.word, line.name) != 0;
  line.next = NextLine(line_end, end);
  return line;
}

bool Is(const DirectiveLine &line, const char *word) {
  return line.is_directive && strcmp(line.word, word) == 0;
}

bool IsPragmaOnce(const DirectiveLine &line) {
  return Is(line, "pragma") && strcmp(line.name, "once") == 0;
}

bool OpensConditional(const DirectiveLine &line) {
  return Is(line, "if") || Is(line, "ifdef") || Is(line, "ifndef");
}

// First pass: #pragma once outside every conditional block.
void ScanPragmaOnce(IncludeRegistryEntry *entry, const char *text, const char *end) {
  int32_t level = 0;
  for (const char *p = text; p < end;) {
    DirectiveLine line = ReadDirective(p, end);
    if (OpensConditional(line)) {
      level++;
    } else if (Is(line, "endif")) {
      if (level > 0) level--;
    } else if (IsPragmaOnce(line) && level == 0) {
      entry->include_once = 1;
      return;
    }
    p = line.next;
  }
}

// Guard pass: #ifndef X / #define X ... #endif around the whole file, with
// nothing but blanks and comments outside it.
void ScanGuard(IncludeRegistryEntry *entry, const char *text, const char *end) {
  const char *p = SkipBlankAndComments(text, end);
  DirectiveLine line = ReadDirective(p, end);
  if (IsPragmaOnce(line)) {
    entry->include_once = 1;
    p = SkipBlankAndComments(line.next, end);
    line = ReadDirective(p, end);
  }
  if (!Is(line, "ifndef") || line.name[0] == '\0') return;
  char guard[kDirectiveNameMax + 1];
  memcpy(guard, line.name, sizeof guard);
  p = SkipBlankAndComments(line.next, end);
  line = ReadDirective(p, end);
  if (IsPragmaOnce(line)) {
    entry->include_once = 1;
    p = SkipBlankAndComments(line.next, end);
    line = ReadDirective(p, end);
  }
  if (!Is(line, "define") || strcmp(line.name, guard) != 0) return;
  int32_t level = 1;
  for (p = line.next; p < end;) {
    line = ReadDirective(p, end);
    if (IsPragmaOnce(line) && level == 1) {
      entry->include_once = 1;
    } else if (OpensConditional(line)) {
      level++;
    } else if ((Is(line, "elif") || Is(line, "else")) && level == 1) {
      return;
    } else if (Is(line, "endif")) {
      if (level == 1) {
        if (SkipBlankAndComments(line.next, end) == end) entry->guard = xstrdup(guard);
        return;
      }
      level--;
    }
    p = line.next;
  }
}

// The passes read the header as the scanner does: with its line ends made
// line feeds and its line splices joined.
void ScanRegistryEntry(IncludeRegistryEntry *entry) {
  size_t size = 0;
  char *raw = ReadWholeFileSized(entry->path, &size);
  if (raw == nullptr) return;
  char *text = SourceTextJoin(raw, size, &size);
  free(raw);
  ScanPragmaOnce(entry, text, text + size);
  ScanGuard(entry, text, text + size);
  free(text);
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

char *ResolveIncludePath(const char *including_file, const char *name) {
  if (name == nullptr) FatalIoError("Include path is NULL");
  if (IncludeNameIsAbsolute(name)) {
    CanOpenForReading(name);  // only to refuse what is not a regular file
    return xstrdup(name);
  }
  char *candidate = JoinIncludePath(including_file, name);
  if (CanOpenForReading(candidate)) return candidate;
  free(candidate);
  if (IncludeFolders != nullptr) {
    for (const StringListNode *n = IncludeFolders->head; n != nullptr; n = n->next) {
      candidate = JoinIncludeFolder(n->str, name);
      if (CanOpenForReading(candidate)) return candidate;
      free(candidate);
    }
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

const char *SkipBlankAndComments(const char *cursor, const char *end) {
  const char *p = cursor;
  while (p < end) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
      p++;
    } else if (*p == '/' && p + 1 < end && p[1] == '*') {
      p += 2;
      while (p < end && !(*p == '*' && p + 1 < end && p[1] == '/')) p++;
      p = p < end ? p + 2 : end;
    } else if (*p == '/' && p + 1 < end && p[1] == '/') {
      while (p < end && *p != '\n') p++;
    } else {
      break;
    }
  }
  return p;
}

int32_t ParseDirectiveLine(const char *line_start, const char *line_end, char *word, char *name) {
  word[0] = '\0';
  name[0] = '\0';
  const char *p = line_start;
  while (p < line_end && IsLineBlank(*p)) p++;
  if (p >= line_end || *p != '#') return 0;
  p++;
  while (p < line_end && IsLineBlank(*p)) p++;
  if (p >= line_end || !IsIdentStart(*p)) return 0;
  int32_t n = 0;
  while (p < line_end && IsIdentChar(*p)) {
    if (n == kDirectiveWordMax) return 0;
    word[n++] = *p++;
  }
  word[n] = '\0';
  while (p < line_end && IsLineBlank(*p)) p++;
  if (p < line_end && IsIdentStart(*p)) {
    n = 0;
    while (p < line_end && IsIdentChar(*p)) {
      if (n == kDirectiveNameMax) {
        word[0] = '\0';
        name[0] = '\0';
        return 0;
      }
      name[n++] = *p++;
    }
    name[n] = '\0';
  }
  return 1;
}

IncludeRegistryEntry *IncludeRegistryLookup(const char *canonical_path) {
  for (IncludeRegistryEntry *e = IncludeRegistry; e != nullptr; e = e->next) {
    if (strcmp(e->path, canonical_path) == 0) return e;
  }
  auto *entry = static_cast<IncludeRegistryEntry *>(xmalloc(sizeof(IncludeRegistryEntry)));
  memset(entry, 0, sizeof *entry);
  entry->path = xstrdup(canonical_path);
  ScanRegistryEntry(entry);
  entry->next = IncludeRegistry;
  IncludeRegistry = entry;
  return entry;
}

void ProcessInclude(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env,
                    int32_t verifier_mode, IncludeFileCallback on_include) {
  const ParsedDirective *directive = item->directive;
  const char *name = directive->include.path;
  if (verifier_mode && name != nullptr) {
    const char *base = LastComponent(name);
    if (strcmp(base, "stdbool.h") == 0) {
      PreprocDefineStdbool();
      return;
    }
    if (strcmp(base, "verification_stdlib.h") == 0 || strcmp(base, "verification_list.h") == 0) {
      return;
    }
  }
  const char *including =
      item->start != nullptr && item->start->file != nullptr ? item->start->file : CurrentInputPath;
  const SourceLocation *here =
      directive->include.path_loc != nullptr ? directive->include.path_loc : item->start;
  if (here != nullptr) SetCurrentLocationFrom(here);
  if (include_depth >= kMaxIncludeDepth) {
    FatalError("Include nesting exceeds %d (possible unguarded cycle)", kMaxIncludeDepth);
  }

  char *resolved = ResolveIncludePath(including, name);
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
