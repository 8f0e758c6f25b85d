// Declaration coverage: the Given Functions manifest, the grouping of
// specification records, VERIFIED and ASSUMED propagation, and the report.
//
// Coverage is decided from the records alone: fingerprint texts are compared
// as exact byte strings, and no proof is run. Every inconsistency becomes an
// issue of the run; nothing here stops the run early.
#pragma once

#include <cstdint>

#include "checker/run.h"

struct JsonValue;

// Reads the manifest named by run->manifest_path into run->given. Entries
// from the lines before a broken line are kept.
void read_given_manifest(CheckerRun *run, const char *path);

// The scope key of a record, computed once and cached in it.
const char *scope_key_of(CheckerRun *run, WorkerRecord *record);

// The key as the report and the manifest write it: "." for the whole folder,
// the part below the folder for a key inside it, else the key itself. New
// string.
char *relative_scope_key(const CheckerRun *run, const char *key);

// Whether one of the first limit records is a spec record with content of
// the same unit and function as record, named exactly spec.
bool has_earlier_full_spec(const WorkerRecordTable *records, int32_t limit,
                           const WorkerRecord *record, const char *spec);

// Runs the check over run->records and returns the JSON array of
// specifications (null when build_report is false: the issues, counts and
// exit status are the same either way); stores the verified and total
// counts.
JsonValue *check_coverage(CheckerRun *run, int32_t *verified_count, int32_t *spec_count,
                          bool build_report = true);

// After the last unit: reads the manifest (when given), checks coverage,
// writes the JSON report (with "--json") and the summary. Returns the exit
// status: 2 with any CHECK_ERROR, a failed report or a failed write of
// standard error, else 1 with any issue, else 0.
int finish_run(CheckerRun *run);

// The last step of every checker run: flushes standard output and returns
// 2 in place of status when standard output or standard error could not be
// written ("Cannot write standard output: <reason>" on standard error), so
// output that was lost never reads as a result.
int finish_output(int status);
