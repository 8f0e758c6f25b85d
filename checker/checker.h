// The two roles of the varnel executable.
//
// As the checker it scans a folder and starts one worker per translation
// unit; as a worker ("--scan-unit") it parses one unit and writes its record
// file. The checker starts its workers from the executable given to it, which
// in production is varnel itself; tests hand it a stand-in worker.
#pragma once

#include <cstdint>

#include "checker/run.h"

// Whether the arguments select worker mode: at least four, the second
// exactly "--scan-unit".
bool is_worker_invocation(int argc, char **argv);

// Worker mode: opens the record file, scans the unit, closes the file.
// Returns 0, or 2 when the record file cannot be opened or closed; fatal
// errors end the process with status 1.
int worker_main(int argc, char **argv);

// The worker's own process-wide state back as at start: the record stream of
// a stopped unit closed, depths 0, the symbol environment freed. A unit that a fatal error stopped
// may leave the rest of its parse behind; only what the worker owns is freed.
void worker_reset();

// Checker mode over argv[1] .. argv[argc - 1]. worker is the executable
// started for each unit; null means this executable itself. Returns the exit
// status 0, 1 or 2.
// jobs is the most workers that run at once, 0 meaning one per processor;
// every worker may use cpu_limit_seconds of CPU time and wall_limit_seconds
// of wall-clock time (negative: as many as of CPU time). They change only how
// fast a run goes, never what it prints or writes.
int checker_main(int argc, char **argv, const char *worker, int32_t jobs = 0,
                 int32_t cpu_limit_seconds = kWorkerCpuLimitSeconds,
                 int32_t wall_limit_seconds = -1);

// Whether the text after the last '.' of the whole path is exactly ext.
bool has_extension(const char *path, const char *ext);

// Scans folder recursively into run->visited and run->files, reporting what
// cannot be read as CHECK_ERROR issues.
void scan_folder(CheckerRun *run, const char *folder);

// A new empty file "orvo-varnel-" + 32 hex digits in the temporary folder;
// returns its path, or null on failure. The caller deletes it.
char *create_temp_file();

// The captured text of a failed worker with colour escapes (ESC '[' digits
// and ';' then 'm') removed and CR LF turned into LF. New string.
char *clean_worker_output(const char *text);

// One translation unit on its way through a worker: started, then finished
// (or discarded) in unit order, so that several may run at once while every
// issue, record and count comes out as if they had run one after another.
struct UnitJob {
  const char *unit;   // borrowed from the file list
  char *record_path;  // null when the temporary file could not be made
  char *output_path;
  int64_t pid;        // -1 when no worker runs
  int64_t deadline_ms;  // ProcessClockMs past which the worker is stopped
  int32_t cpu_seconds;  // the CPU-time limit the worker got (the run's, or lower)
  char *start_error;    // why the worker's limit could not be set, else null
};

// Makes the temporary files and starts the worker; nothing is reported yet.
void unit_start(CheckerRun *run, const char *worker, const char *unit, UnitJob *job);
// Waits for the worker and does everything a unit's run adds: its records,
// its reached files or its CHECK_ERROR issue, and the unit count.
void unit_finish(CheckerRun *run, UnitJob *job);
// Stops the worker and drops what it did, as if it had never run.
void unit_discard(UnitJob *job);

// Runs one translation unit through the worker and keeps its records.
void run_unit(CheckerRun *run, const char *worker, const char *unit);

// Runs the units of the two passes, up to run->jobs workers at once.
void run_units(CheckerRun *run, const char *worker);
