// Running work on a stack of a known size.
//
// Parsing, checking and executing a program recurse along its nesting
// (blocks, if chains, expressions, annotations), and the documented limits
// allow 10,000 levels. The main thread's stack is whatever the user's shell
// gives (ulimit -s may be 2 MB or less), so the entry points run their work
// on a thread of their own whose stack is kWorkStackBytes: then every limit
// holds on any shell, and in the sanitizer builds, whose frames are larger.
#pragma once

#include <cstddef>

// Room for the deepest nesting the limits allow in a sanitizer build (a
// sanitizer build needs some 2 KB a level of a statement chain, and
// statements, expressions and annotations may each nest 10,000 levels, one
// inside another), with a margin. Only the pages the work touches are ever
// made real.
constexpr size_t kWorkStackBytes = size_t{512} << 20;

// Runs body (argc, argv) on a new thread with a stack of kWorkStackBytes,
// waits for it and returns its result. A body that ends the process (exit)
// ends it from that thread. When the thread cannot be started, prints
// "Cannot start the work thread: REASON" on standard error and returns 2.
int RunOnWorkStack(int (*body)(int, char **), int argc, char **argv);
