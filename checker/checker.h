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
int checker_main(int argc, char **argv, const char *worker);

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

// Runs one translation unit through the worker and keeps its records.
void run_unit(CheckerRun *run, const char *worker, const char *unit);
