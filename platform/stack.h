// Running work on a stack of a known size.
//
// Parsing, checking and executing a program recurse along its nesting
// (blocks, if chains, expressions, annotations), and the documented limits
// allow 10,000 levels. The main thread's stack is whatever the user's shell
// gives (ulimit -s may be 2 MB or less), so the entry points run their work
// where kWorkStackBytes of stack are there for it: then every limit holds on
// any shell, and in the sanitizer builds, whose frames are larger.
#pragma once

#include <cstddef>

// Room for the deepest nesting the limits allow in a sanitizer build (a
// sanitizer build needs some 2 KB a level of a statement chain, and
// statements, expressions and annotations may each nest 10,000 levels, one
// inside another), with a margin. Only the pages the work touches are ever
// made real.
constexpr size_t kWorkStackBytes = size_t{512} << 20;

// Runs body (argc, argv) with kWorkStackBytes of stack and returns its
// result; argv is main's own (null-terminated), and this is the first thing
// main does. Where the work runs:
//  - on the main thread, when its stack limit (RLIMIT_STACK) is at least
//    kWorkStackBytes or unlimited;
//  - else, when the hard limit allows it, the program starts again (the same
//    file, arguments and environment, by execv) with the soft limit raised to
//    kWorkStackBytes, and runs on its main thread: the kernel keeps room for
//    the main stack only as the program starts, and a program of one thread
//    spares the locks the C library takes once a second thread exists (a few
//    percent of a run). Programs it starts inherit the raised limit;
//  - else (or when starting again fails) on a new thread with a stack of
//    kWorkStackBytes. When the thread cannot be started, prints
//    "Cannot start the work thread: REASON" on standard error and returns 2.
// A body that ends the process (exit) ends it from where it runs.
int RunOnWorkStack(int (*body)(int, char **), int argc, char **argv);
