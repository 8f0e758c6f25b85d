// Child processes and the running executable's own path.
//
// The checker starts its worker from an argument array (never a command-line
// string, so no quoting is involved), with standard input from /dev/null and
// standard output and error both written into one capture file, and waits
// for it. Only a normal exit reports the child's status: a failed start, a
// failed wait or a death by signal all come back as status 1. Several
// children may run at once; each is waited for by its own id.
#pragma once

#include <cstdint>

// New absolute path of this executable (from /proc/self/exe); null when it
// cannot be read.
char *ProcessSelfPath();

// The number of processors this process may run on (at least 1).
int32_t ProcessCpuCount();

// A resource limit: the soft value the system enforces and the hard
// ceiling it may be raised to; kProcessNoLimit is no limit.
struct ProcessRlimit {
  uint64_t soft;
  uint64_t hard;
};
constexpr uint64_t kProcessNoLimit = UINT64_MAX;

// The limit a child gets when wanted is asked for and this process holds
// held: each of soft and hard is the lower of the two, since no process
// without privilege may raise a child's limit above its own, and the soft
// value never exceeds the hard one.
ProcessRlimit ProcessRlimitWithin(ProcessRlimit wanted, ProcessRlimit held);

// What ProcessStartCaptured did about the child's CPU-time limit.
struct ProcessStartLimits {
  int32_t cpu_seconds;  // the soft limit the child runs under (0: none asked for)
  char *error;          // new text when the limit could not be set (the child
                        // was stopped and -1 returned), else null
};

// Starts argv[0] with the null-terminated argv and the caller's environment,
// capturing both output streams into capture_path (truncated first). A
// positive cpu_seconds limits the child's CPU time, lowered to what this
// process holds: past it the system stops the child. The limit is set in the
// child before it becomes the program, so it binds from the program's start,
// a set-user-ID program's too. Returns the child's
// id, or -1 when it did not start or its limit could not be set; limits
// (may be null) tells which limit it got, or why none could be set.
int64_t ProcessStartCaptured(const char *const *argv, const char *capture_path,
                             int32_t cpu_seconds, ProcessStartLimits *limits = nullptr);

// Waits for a child of ProcessStartCaptured (-1 is fine: status 1) started
// with the limit cpu_seconds. Returns its exit status, or 1 when it did not
// exit normally or never ran; cpu_limited (may be null) tells whether its
// CPU-time limit stopped it.
int ProcessWait(int64_t pid, int32_t cpu_seconds, bool *cpu_limited);

// Why a child was stopped by a limit of its run.
enum ProcessLimit : int {
  PROCESS_LIMIT_NONE,  // not stopped by a limit
  PROCESS_LIMIT_CPU,   // its CPU-time limit
  PROCESS_LIMIT_WALL,  // its wall-clock deadline
};

// Milliseconds of a clock that only moves forward, for deadlines.
int64_t ProcessClockMs();

// ProcessWait with a wall-clock deadline besides the CPU-time limit: a child
// still running at deadline_ms (a ProcessClockMs value; 0 means none) is
// killed and reaped, so a child blocked without using CPU time (in open() of
// a FIFO, say) cannot hold its parent for ever. limited (may be null) tells
// which limit stopped it.
int ProcessWaitUntil(int64_t pid, int32_t cpu_seconds, int64_t deadline_ms,
                     ProcessLimit *limited);

// Stops a child of ProcessStartCaptured whose result is not wanted and
// waits for it (-1 is fine: nothing happens).
void ProcessStop(int64_t pid);

// ProcessStartCaptured without a CPU-time limit, then ProcessWait.
int ProcessRunCaptured(const char *const *argv, const char *capture_path);

// Runs handler when the process is asked to stop (SIGINT, SIGTERM, SIGHUP),
// for each of them whose action is still the default one: a signal the user
// chose to ignore stays ignored. The handler runs as a signal handler does
// (only async-signal-safe calls) and ends with ProcessStopBySignal.
void ProcessOnStopSignal(void (*handler)(int));
// Puts the signal's default action back and raises it, so the process ends
// as the signal would have ended it (its parent sees the signal).
[[noreturn]] void ProcessStopBySignal(int signal_number);
