// #include handling: the header search, the include registry (include-once
// files and whole-file guards) and the nested parse of a header.
//
// The preprocessor does not expand #include: the directive reaches the item
// callback, which calls ProcessInclude. The include registry and the include
// folders are process-wide and never cleared. Whether a header is read again
// is decided as the compiler decides it, from the header's directives as the
// preprocessor met them on its last reading: a #pragma once of an active
// group, or a guard (the file's first token an #ifndef X whose #endif is its
// last token, with no #else or #elif of its own) while X is defined.
//
// The "..." form searches the folder of the file being read, then the include
// folders; the <...> form the include folders only. In verifier mode a bare
// stdbool.h, verification_stdlib.h or verification_list.h that no folder
// holds is built in: stdbool.h defines bool, true, false and
// __bool_true_false_are_defined, the others add nothing.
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
  // The file as the system named it when it was last entered: a #pragma once
  // file is the same as another (a link, a copy) by these, as the compiler
  // compares them.
  uint64_t device;
  uint64_t inode;
  int64_t mtime;
  int64_t size;
  IncludeRegistryEntry *next;
};
// Newest first; lives for the whole process.
extern IncludeRegistryEntry *IncludeRegistry;

// Frees the registry, the input path and the folder list; depth 0, as at start.
void IncludeReset();

// Called with the canonical path for every #include met, skipped files too.
using IncludeFileCallback = void (*)(const char *canonical_path);

// Handles the #include item: the search, the built-in headers (verifier mode
// only), the per-include callback and the nested parse unless the registry
// says the file is to be skipped. The item stays the caller's.
void ProcessInclude(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env,
                    int32_t verifier_mode, IncludeFileCallback on_include);
// Number of ProcessInclude calls now open.
int32_t IncludeDepth();

// Whether name is absolute: a leading '/' or '\', or a letter, ':' and a separator.
bool IncludeNameIsAbsolute(const char *name);
// A new string naming an existing file (an absolute name is returned as it
// is), or null when the search finds none; angle selects the <...> form. A
// candidate that exists but is not a regular file is fatal ("path: Not a
// regular file").
char *FindIncludePath(const char *including_file, const char *name, int32_t angle);
// The same; *written gets the path as the compiler writes it (its __FILE__):
// the folder of written_including as written, or the include folder, joined
// with the name (a new string, or null when nothing is found).
char *FindIncludePathWritten(const char *including_file, const char *written_including,
                             const char *name, int32_t angle, char **written);
// FindIncludePath of the "..." form; not found is fatal with a hint naming
// what was searched.
char *ResolveIncludePath(const char *including_file, const char *name);
// base's folder part (through its last '/' or '\') followed by name. New string.
char *JoinIncludePath(const char *base, const char *name);
// The include folder followed by name, with one separator between whether or
// not the folder ends in one or more ("" or null gives name, and so does an
// absolute name). New string.
char *JoinIncludeFolder(const char *folder, const char *name);

// The entry of the canonical path, made on first use (neither include-once
// nor guarded until a reading of the file says so).
IncludeRegistryEntry *IncludeRegistryLookup(const char *canonical_path);
// What the preprocessor found in the header being read (ParseCurrentPath)
// while an #include reads it: a #pragma once of an active group, and at its
// end its guard macro or none. Outside an included header they do nothing.
void IncludeNotePragmaOnce();
void IncludeNoteGuard(const char *guard);
