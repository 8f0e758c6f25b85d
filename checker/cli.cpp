// The checker's command line and the order of a run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/checker.h"
#include "checker/coverage.h"
#include "common/memory.h"
#include "common/path.h"
#include "platform/dirscan.h"
#include "platform/process.h"

namespace {

// Takes one checker run from the command line to its exit status. ParseOptions fills the
// CheckerRun, CheckFolder resolves the folder and tests the project roots against it, and Run then
// scans the folder, sends the units through the workers and finishes the results. The first two
// steps return kContinue or an exit status, and Run stops at the first status it gets.
// checker_main owns the CheckerRun and frees it however Run ended.
const char *const kVarnelUsage =
    "Usage: varnel <folder> [-I <include-dir>] [--json <report.json>]\n"
    "       [--scope project|translation-unit] [--project-root <dir>]...\n"
    "       [--given-contracts <manifest.tsv>]\n"
    "Default scope: one project. Explicit project roots isolate other units.\n"
    "Recursively inspect .c/.h files and their included headers.\n"
    "VERIFIED means declaration coverage: selected by an implementation or\n"
    "reachable through declared spec derivations. No Rocq/Lean proof is run.\n"
    "Explicit Given contracts remain ASSUMED, distinct from VERIFIED.\n"
    "Exit codes: 0 all covered or explicitly assumed, consistent; 1 check failed; 2 "
    "input/parse/I/O error.";

// What the options left to do: go on with the run, or stop with a status.
constexpr int kContinue = -1;

int Usage(int status) {
  puts(kVarnelUsage);
  return status;
}

int InvalidArgument(const char *arg) {
  fprintf(stderr, "Invalid argument: %s\n", arg);
  return Usage(2);
}

// Reads the options into run; returns kContinue or the exit status.
int ParseOptions(CheckerRun *run, int argc, char **argv, const char **folder) {
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    // An option that needs a value but stands last matches none of the value branches and falls
    // through to the '-' test, so "varnel src --json" is an invalid argument. A value is taken
    // whatever it looks like, even with a leading dash.
    bool has_value = i + 1 < argc;
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) return Usage(0);
    if (strcmp(arg, "--json") == 0 && has_value) {
      run->json_path = argv[++i];
    } else if (strcmp(arg, "--given-contracts") == 0 && has_value) {
      // A second manifest is refused, whereas a repeated --json or --scope simply replaces the
      // earlier value.
      if (run->manifest_path != nullptr) return InvalidArgument(arg);
      run->manifest_path = argv[++i];
    } else if (strcmp(arg, "--scope") == 0 && has_value) {
      const char *value = argv[++i];
      if (strcmp(value, "project") == 0) {
        run->scope_mode = SCOPE_PROJECT;
      } else if (strcmp(value, "translation-unit") == 0) {
        run->scope_mode = SCOPE_TRANSLATION_UNIT;
      } else {
        fprintf(stderr, "Invalid scope: %s\n", value);
        return 2;
      }
    } else if (strcmp(arg, "--project-root") == 0 && has_value) {
      const char *value = argv[++i];
      // The resolved path belongs to this branch until it is pushed, so the error path frees it.
      // The message shows the text as typed, because root may be null there.
      char *root = PathFull(value);
      if (root == nullptr || FsKindOf(root) != FS_DIRECTORY) {
        free(root);
        fprintf(stderr, "Invalid project root: %s\n", value);
        return 2;
      }
      string_vec_push(&run->project_roots, root);
    } else if (strcmp(arg, "-I") == 0 && has_value) {
      string_vec_push(&run->includes, xstrdup(argv[++i]));
    } else if (strncmp(arg, "-I", 2) == 0 && arg[2] != '\0') {
      // The joined form: "-Iinc" adds "inc". A bare "-I" at the end has nothing after it and is
      // rejected below.
      string_vec_push(&run->includes, xstrdup(arg + 2));
    } else if (arg[0] == '-') {
      return InvalidArgument(arg);
    } else if (*folder != nullptr) {
      return InvalidArgument(arg);
    } else {
      *folder = arg;
    }
  }
  return kContinue;
}

// Resolves the folder and checks the project roots against it.
int CheckFolder(CheckerRun *run, const char *folder) {
  if (folder == nullptr) return Usage(2);
  // A missing folder passes here and is reported by the scan.
  if (FsKindOf(folder) == FS_FILE) {
    fprintf(stderr, "Not a directory: %s\n", folder);
    return 2;
  }
  run->folder = PathFull(folder);
  if (run->folder == nullptr) {
    fprintf(stderr, "Cannot resolve folder: %s\n", folder);
    return 2;
  }
  if (run->scope_mode == SCOPE_TRANSLATION_UNIT && run->project_roots.count > 0) {
    fprintf(stderr, "--project-root cannot be combined with --scope translation-unit\n");
    return 2;
  }
  // Both sides are full paths by now, which the containment test needs.
  for (int32_t i = 0; i < run->project_roots.count; i++) {
    if (!path_within(run->folder, run->project_roots.items[i])) {
      fprintf(stderr, "Project root is outside scan folder: %s\n", run->project_roots.items[i]);
      return 2;
    }
  }
  // Choosing a unit's root depends on this order, so sorting makes the result independent of the
  // order of the options.
  string_vec_sort(&run->project_roots);
  return kContinue;
}

int Run(CheckerRun *run, int argc, char **argv, const char *worker) {
  const char *folder = nullptr;
  int status = ParseOptions(run, argc, argv, &folder);
  if (status != kContinue) return status;
  status = CheckFolder(run, folder);
  if (status != kContinue) return status;
  // Without "--json" there is no report to hold the issues' JSON form.
  run->keep_issue_json = run->json_path != nullptr;

  scan_folder(run, run->folder);
  // Sorted, so that the order of units does not depend on how the file system lists them.
  string_vec_sort(&run->files);
  // Only records an issue; the run still goes on to finish_run.
  if (run->files.count == 0) report_path_error(run, run->folder, "No .c or .h files found");
  // Added last, so directories given with -I come before the scanned folder in the list.
  string_vec_push(&run->includes, xstrdup(run->folder));

  char *self = nullptr;
  if (worker == nullptr) {
    self = ProcessSelfPath();
    if (self == nullptr) {
      fprintf(stderr, "Cannot locate varnel executable\n");
      return 2;
    }
    if (!Utf8Valid(self)) {
      free(self);
      return 2;
    }
    worker = self;
  }
  run_units(run, worker);
  // Null when the caller supplied the worker, whose path stays the caller's.
  free(self);
  return finish_run(run);
}

}  // namespace

int checker_main(int argc, char **argv, const char *worker, int32_t jobs,
                 int32_t cpu_limit_seconds, int32_t wall_limit_seconds) {
  CheckerRun run;
  CheckerRunInit(&run);
  run.jobs = jobs > 0 ? jobs : ProcessCpuCount();
  run.cpu_limit_seconds = cpu_limit_seconds;
  // Zero is kept as a real limit; only a negative value falls back to the CPU limit.
  run.wall_limit_seconds = wall_limit_seconds >= 0 ? wall_limit_seconds : cpu_limit_seconds;
  int status = Run(&run, argc, argv, worker);
  CheckerRunFree(&run);
  return finish_output(status);
}
