// Paths: UTF-8 validation, absolute forms, identity, pieces and directories.
//
// File names are UTF-8 strings with '/' as the separator. This is POSIX path
// syntax throughout: '\' and a leading "X:" are ordinary name bytes here, and
// two paths name the same file only when their absolute forms are equal byte
// for byte (a.c and A.c are two files). Absolute forms are lexical: nothing
// is resolved through the file system, so they exist for paths that do not.
// Every string result is new and owned by the caller.
#pragma once

// Whether the string is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). Null is not. Paths and arguments that fail this
// are rejected where they enter.
bool Utf8Valid(const char *s);

bool IsPathSeparator(char c);  // '/'

// The working folder joined with a relative path (an absolute one is taken as
// it is), with repeated separators, "." and ".." folded away; ".." at the
// root stays at the root and a trailing separator is kept. Null for a null or
// empty path, for invalid UTF-8 (errno EINVAL) and when the working folder
// cannot be had.
char *PathFull(const char *path);
// Whether two paths name the same file: their absolute forms (or, when either
// has none, the paths as given) are equal byte for byte. Two nulls are equal;
// a null and a path are not.
bool PathEqual(const char *a, const char *b);
bool SamePath(const char *a, const char *b);  // PathEqual under the verifier's name

// Pieces. A null path counts as "" unless said otherwise.
// The text before the last separator without the separators directly before
// the last component; "" when nothing but separators precedes it or there is
// no separator: a/b/c gives a/b, a//b gives a, abc/ gives abc, /x gives "".
char *PathDirName(const char *path);
char *PathBaseName(const char *path);              // after the last separator
const char *PathBaseNamePtr(const char *path);     // the same, inside path; null gives null
// The base name without its extension (from its last '.'); a leading '.' and
// the names . and .. are not extensions: dir/a.b.c gives a.b, x/.rc gives .rc.
char *PathStem(const char *path);
char *PathJoin(const char *dir, const char *name);  // one '/' between, unless dir is "" or ends in one
char *PathJoinSuffix(const char *dir, const char *name, const char *suffix);
// A relative path joined onto base; an absolute path (or a null base) gives a
// copy. A null path gives null.
char *PathResolve(const char *base, const char *path);

// Directories.
// 0 when the directory was created or already is one; -1 otherwise, and for
// a null path or a name that is not UTF-8 (errno EINVAL).
int MakeDirectory(const char *path);
// Creates the directory and every missing parent, shallowest first. A null or
// empty path does nothing; trailing separators are ignored. Any failure ends
// the run: "cannot create directory %s: %s" with the prefix and the system text.
void MakeDirectories(const char *path);
