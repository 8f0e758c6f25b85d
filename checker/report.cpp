// The end of a run: manifest, coverage, JSON report, summary and status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/coverage.h"
#include "common/file.h"
#include "common/json.h"

namespace {

// Keeps the order of the vector; an empty one gives an empty array rather than null.
JsonValue *StringVecJson(const StringVec *vec) {
  JsonValue *a = JsonEmptyArray();
  for (int32_t i = 0; i < vec->count; i++) JsonArrayAppend(a, JsonString(vec->items[i]));
  return a;
}

// Prints the report; false when the file cannot be written in full, with
// the reason in *reason (0 when it could not be opened).
bool WriteReport(const char *path, const JsonValue *report, int *reason) {
  *reason = 0;
  FILE *out = PathFopen(path, "wb");
  if (out == nullptr) return false;
  JsonPrint(out, report);
  fputc('\n', out);
  // errno is cleared before each step so that a stale value from an earlier call is not taken for
  // the cause of this failure.
  errno = 0;
  // JsonPrint and fputc are not checked one by one; ferror picks up an error that either left on
  // the stream.
  if (fflush(out) != 0 || ferror(out)) *reason = FileFailureErrno();
  errno = 0;
  // The file is closed even after a failed flush, but the first reason found is the one kept.
  if (fclose(out) != 0 && *reason == 0) *reason = FileFailureErrno();
  return *reason == 0;
}

}  // namespace

// The steps depend on each other: manifest, coverage, status, report, summary. Coverage uses the
// manifest entries, the status needs the final issue counts, and the summary comes last so that a
// failed report turns PASS into FAIL.
int finish_run(CheckerRun *run) {
  if (run->manifest_path != nullptr) read_given_manifest(run, run->manifest_path);
  int32_t verified = 0, spec_count = 0;
  // The report is built only when it is written.
  const bool report_wanted = run->json_path != nullptr;
  JsonValue *specs = check_coverage(run, &verified, &spec_count, report_wanted);

  // Check errors outrank issues: one check error with three issues gives 2, three issues alone
  // give 1. This is computed before the report is built because the report carries it as exitCode.
  int status = run->check_error_count > 0 ? 2 : run->issue_count > 0 ? 1 : 0;
  // Sorting makes the "files" list independent of the order in which the files were reached.
  string_vec_sort(&run->reached);

  if (report_wanted) {
    JsonValue *report = JsonEmptyObject();
    JsonObjectSet(report, "schemaVersion", JsonInt(1));
    JsonObjectSet(report, "folder", JsonString(run->folder));
    JsonObjectSet(report, "verificationMode", JsonString("declaration-coverage"));
    JsonObjectSet(report, "proofsChecked", JsonBool(0));
    JsonObjectSet(report, "exitCode", JsonInt(status));
    JsonObjectSet(report, "translationUnits", JsonInt(run->units_run));
    JsonObjectSet(report, "files", StringVecJson(&run->reached));
    JsonObjectSet(report, "specCount", JsonInt(spec_count));
    JsonObjectSet(report, "verifiedCount", JsonInt(verified));
    // specs is non-null here because check_coverage was asked to build it under the same
    // report_wanted condition.
    JsonObjectSet(report, "specs", specs);
    JsonObjectSet(report, "issues", CheckerRunTakeIssues(run));
    JsonObjectSet(
        report, "scopeMode",
        JsonString(run->scope_mode == SCOPE_TRANSLATION_UNIT ? "translation-unit" : "project"));
    JsonObjectSet(report, "projectRoots", StringVecJson(&run->project_roots));
    JsonObjectSet(report, "assumedCount", JsonInt(run->assumed_count));
    JsonObjectSet(report, "givenContracts", JsonStringOrNull(run->manifest_path));

    int reason;
    if (!WriteReport(run->json_path, report, &reason)) {
      // A zero reason means that the file could not be opened, so there is no error text to add.
      if (reason == 0) {
        fprintf(stderr, "Cannot write report: %s\n", run->json_path);
      } else {
        fprintf(stderr, "Cannot write report: %s: %s\n", run->json_path, strerror(reason));
      }
      status = 2;
    }
    JsonFree(report);
  }
  // Issues that could not be shown were not reported.
  if (ferror(stderr)) status = 2;

  printf(
      "%s: %d/%d specs verified by declaration coverage; %d files, %d translation units, %d "
      "issues.\n",
      status == 0 ? "PASS" : "FAIL", verified, spec_count, run->reached.count, run->units_run,
      run->issue_count);
  printf("Proof scripts were not checked.\n");
  // Assumed specifications get their own line, so they are not mistaken for part of the verified
  // count above.
  if (run->manifest_path != nullptr) {
    printf("%d specs accepted through explicit external assumptions (not VERIFIED).\n",
           run->assumed_count);
  }
  return status;
}

// A successful flush passes status through unchanged; a failed one replaces even 0 or 1 with 2.
int finish_output(int status) { return FileFlushStandardStreams() ? status : 2; }
