// Child processes and the running executable's own path.
//
// The checker starts its worker from an argument array (never a command-line
// string, so no quoting is involved), with standard input from /dev/null and
// standard output and error both written into one capture file, and waits
// for it. Only a normal exit reports the child's status: a failed start, a
// failed wait or a death by signal all come back as status 1.
#pragma once

// New absolute path of this executable (from /proc/self/exe); null when it
// cannot be read.
char *ProcessSelfPath();

// Runs argv[0] with the null-terminated argv and the caller's environment,
// capturing both output streams into capture_path (truncated first). Returns
// the exit status, or 1 when the child did not exit normally or never ran.
int ProcessRunCaptured(const char *const *argv, const char *capture_path);
