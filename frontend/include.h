// #include handling: the header search, the include registry (include-once
// files and whole-file guards) and the nested parse of a header.
//
// The preprocessor does not expand #include: the directive reaches the item
// callback, which calls ProcessInclude. The include registry and the include
// folders are process-wide and never cleared; a file's entry is made on the
// first lookup of its canonical path, by scanning its text once.
//
// Include nesting is bounded at kMaxIncludeDepth on every path, so a header
// that includes itself without a guard stops with one fatal message instead
// of exhausting the stack.
#pragma once

#include <cstdint>

#include "frontend/parse_driver.h"

struct StringList;

constexpr int32_t kMaxIncludeDepth = 128;

// The path of the unit being parsed, switched to the header during its nested
// parse. Owned; null until set.
extern char *CurrentInputPath;
void SetCurrentInputPath(const char *path);  // a copy; null clears it

// Folders tried after the including file's own folder, with or without a
// trailing separator. Null means "no list", which changes the not-found hint.
extern StringList *IncludeFolders;
void SetIncludeFolders(StringList *folders);  // takes ownership; frees the old list

struct IncludeRegistryEntry {
  char *path;   // canonical path, owned
  char *guard;  // guard macro name, owned, or null
  int32_t include_once;
  int32_t included;
  IncludeRegistryEntry *next;
};
// Newest first; lives for the whole process.
extern IncludeRegistryEntry *IncludeRegistry;

// Frees the registry, the input path and the folder list; depth 0, as at start.
void IncludeReset();

// Called with the canonical path for every #include met, skipped files too.
using IncludeFileCallback = void (*)(const char *canonical_path);

// Handles the #include item: special headers (verifier mode only), the
// search, the per-include callback and the nested parse unless the registry
// says the file is to be skipped. The item stays the caller's.
void ProcessInclude(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env,
                    int32_t verifier_mode, IncludeFileCallback on_include);
// Number of ProcessInclude calls now open.
int32_t IncludeDepth();

// Whether name is absolute: a leading '/' or '\', or a letter, ':' and a separator.
bool IncludeNameIsAbsolute(const char *name);
// A new string naming an existing file (an absolute name is returned as it
// is); not found is fatal with a hint naming what was searched, and so is a
// candidate that exists but is not a regular file ("path: Not a regular file").
char *ResolveIncludePath(const char *including_file, const char *name);
// base's folder part (through its last '/' or '\') followed by name. New string.
char *JoinIncludePath(const char *base, const char *name);
// The include folder followed by name, with one separator between whether or
// not the folder ends in one or more ("" or null gives name, and so does an
// absolute name). New string.
char *JoinIncludeFolder(const char *folder, const char *name);

// The entry of the canonical path, made (by scanning the file) on first use.
IncludeRegistryEntry *IncludeRegistryLookup(const char *canonical_path);

// Text helpers of the registry scan. SkipBlankAndComments returns the first
// byte at or after cursor that is not white space or inside a comment.
const char *SkipBlankAndComments(const char *cursor, const char *end);
// Reads "# word [name]" from a line: word gets at most 31 characters and name
// at most 255 (name is "" when absent). Returns 1 for a directive line, else 0.
int32_t ParseDirectiveLine(const char *line_start, const char *line_end, char *word, char *name);
