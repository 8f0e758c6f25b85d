// The state of one checker run and the small containers it is made of.
//
// A run is a straight sequence: options, folder checks, scan, one worker per
// translation unit, then the coverage check and the report. Everything the
// sequence builds lives in one CheckerRun, released by CheckerRunFree, so the
// steps can be driven and inspected one by one.
//
// Paths are compared byte for byte: on this system file names are case
// sensitive, so two spellings that differ in case are two files.
#pragma once

#include <cstdint>

#include "checker/record.h"

struct JsonValue;

struct HashMap;

// A growable array of owned strings: capacity 16 on the first push, then
// doubled. Once it holds enough strings for a scan to cost, membership tests
// go through a hash index of them (the strings themselves are the keys).
struct StringVec {
  char **items;
  int32_t count;
  int32_t capacity;
  HashMap *index;  // null until the first test that would scan many strings
};

void string_vec_push(StringVec *vec, char *string);  // takes ownership, no test
bool string_vec_contains(const StringVec *vec, const char *string);
void string_vec_sort(StringVec *vec);               // strcmp order
void string_vec_free(StringVec *vec);               // frees the strings, empties the vector
int compare_strings(const void *a, const void *b);  // qsort comparator of char * elements

// Appends the absolute form of path (or a copy of path when it has none)
// unless the vector already holds exactly that string; returns whether it
// was appended.
bool add_unique_path(StringVec *vec, const char *path);
// Whether the vector holds the absolute form of path (or path itself when it
// has none).
bool contains_path(const StringVec *vec, const char *path);

// Whether path is prefix itself or lies below it: prefix matches the start of
// path and either ends with '/' or is followed by '/' or the end of path.
bool path_within(const char *prefix, const char *path);

enum ScopeMode : int32_t {
  SCOPE_PROJECT = 0,           // all units share one scope, unless roots divide them
  SCOPE_TRANSLATION_UNIT = 1,  // every unit is a scope of its own
};

// One entry of the Given Functions manifest.
struct GivenContract {
  char *scope_key;
  char *function;
  char *spec;  // may be empty
  char *signature;
  char *canonical;
  char *reason;
  int32_t line;  // 1-based line in the manifest
};

// A worker is stopped after ten minutes of CPU time: no unit needs that
// much, and a hostile one must not hold up the run for ever.
constexpr int32_t kWorkerCpuLimitSeconds = 600;
// The same number of seconds of wall-clock time stop a worker that waits
// instead (in open() of a FIFO, say). The deadline comes this much later, so
// that a worker that spins meets its CPU limit first and is told as such.
constexpr int32_t kWorkerWallGraceSeconds = 5;

struct CheckerRun {
  ScopeMode scope_mode;
  StringVec project_roots;    // absolute, sorted once the options are read
  const char *manifest_path;  // borrowed from the arguments; null without one
  const char *json_path;      // borrowed from the arguments; null without one
  char *folder;               // absolute, owned
  StringVec includes;         // in the order given, the folder last
  StringVec visited;          // folders entered by the scan
  StringVec files;            // the .c and .h files found
  StringVec reached;          // every file a worker read
  WorkerRecordTable records;  // function and spec records of the successful units
  int32_t units_run;
  int32_t jobs;               // workers that may run at once (at least 1)
  int32_t cpu_limit_seconds;  // CPU time each worker may use
  int32_t wall_limit_seconds; // wall-clock time each worker may take (before the grace)

  // Issues, as JSON objects in the order added; kept only while
  // keep_issue_json is set (a run without "--json" prints them and counts
  // them, but has no report to put them in).
  JsonValue *issues;
  bool keep_issue_json;
  int32_t issue_count;
  int32_t check_error_count;
  int32_t assumed_count;

  GivenContract *given;
  int32_t given_count;
  int32_t given_capacity;
};

void CheckerRunInit(CheckerRun *run);
void CheckerRunFree(CheckerRun *run);
// The issue array, which the caller now owns; the run is left without one.
JsonValue *CheckerRunTakeIssues(CheckerRun *run);

// Adds an issue: counts it, appends {"code", "message", "location",
// "otherLocation"} to the issue array and prints it on standard error.
// Either location may be null.
void add_issue(CheckerRun *run, const char *code, const char *message, const WorkerRecord *location,
               const WorkerRecord *other);

// CHECK_ERROR "<path>: <text>" without a location.
void report_path_error(CheckerRun *run, const char *path, const char *text);
