// One translation unit: temporary files, the worker process, its records or
// its captured output.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "checker/checker.h"
#include "common/file.h"
#include "common/memory.h"
#include "common/path.h"
#include "platform/process.h"
#include "platform/tempfile.h"

char *create_temp_file() {
  unsigned char random[16];
  if (!RandomBytes(random, sizeof random)) return nullptr;
  char name[sizeof "orvo-varnel-" + 32];
  int at = snprintf(name, sizeof name, "orvo-varnel-");
  for (unsigned char byte : random)
    at += snprintf(name + at, sizeof name - static_cast<size_t>(at), "%02x", byte);
  char *dir = TempDirectory();
  char *path = PathJoin(dir, name);
  free(dir);
  if (!TempFileCreateExclusive(path)) {
    free(path);
    return nullptr;
  }
  return path;
}

char *clean_worker_output(const char *text) {
  StrBuf plain = StrBufNew();
  for (const char *p = text; *p != '\0'; p++) {
    if (p[0] == '\x1b' && p[1] == '[') {
      const char *q = p + 2;
      while ((*q >= '0' && *q <= '9') || *q == ';') q++;
      if (*q == 'm') {
        p = q;
        continue;
      }
    }
    StrBufAppendChar(&plain, *p);
  }
  // CR LF becomes LF only once the escapes are gone, so a colour reset
  // between the two does not keep the CR.
  StrBuf lf = StrBufNew();
  const char *s = StrBufCStr(&plain);
  for (const char *p = s; *p != '\0'; p++) {
    if (p[0] == '\r' && p[1] == '\n') continue;
    StrBufAppendChar(&lf, *p);
  }
  StrBufFree(&plain);
  return StrBufDetach(&lf);
}

void unit_start(CheckerRun *run, const char *worker, const char *unit, UnitJob *job) {
  *job = UnitJob{unit, nullptr, nullptr, -1, 0, run->cpu_limit_seconds, nullptr};
  job->record_path = create_temp_file();
  job->output_path = job->record_path != nullptr ? create_temp_file() : nullptr;
  if (job->record_path == nullptr || job->output_path == nullptr) return;
  std::vector<const char *> argv = {worker, "--scan-unit", unit, job->record_path};
  for (int32_t i = 0; i < run->includes.count; i++) argv.push_back(run->includes.items[i]);
  argv.push_back(nullptr);
  job->deadline_ms =
      ProcessClockMs() +
      (static_cast<int64_t>(run->wall_limit_seconds) + kWorkerWallGraceSeconds) * 1000;
  ProcessStartLimits limits;
  job->pid = ProcessStartCaptured(argv.data(), job->output_path, run->cpu_limit_seconds, &limits);
  job->cpu_seconds = limits.cpu_seconds;
  job->start_error = limits.error;
}

namespace {

void RemoveTempFiles(UnitJob *job) {
  if (job->record_path != nullptr) TempFileRemove(job->record_path);
  if (job->output_path != nullptr) TempFileRemove(job->output_path);
  free(job->record_path);
  free(job->output_path);
  free(job->start_error);
  job->record_path = nullptr;
  job->output_path = nullptr;
  job->start_error = nullptr;
}

}  // namespace

void unit_discard(UnitJob *job) {
  ProcessStop(job->pid);
  RemoveTempFiles(job);
}

void unit_finish(CheckerRun *run, UnitJob *job) {
  const char *unit = job->unit;
  if (job->record_path == nullptr || job->output_path == nullptr) {
    report_path_error(run, unit, "Cannot create temporary files");
    RemoveTempFiles(job);
    run->units_run++;
    return;
  }
  if (job->start_error != nullptr) {
    // The worker never ran: say why, not that it failed.
    report_path_error(run, unit, job->start_error);
    RemoveTempFiles(job);
    run->units_run++;
    return;
  }
  ProcessLimit limited = PROCESS_LIMIT_NONE;
  int status = ProcessWaitUntil(job->pid, job->cpu_seconds,
                                job->cpu_seconds > 0 ? job->deadline_ms : 0, &limited);

  WorkerRecordTable got = {};
  bool complete = false;
  if (status == 0) {
    FILE *in = PathFopen(job->record_path, "rb");
    if (in != nullptr) {
      complete = read_worker_records(in, &got);
      fclose(in);
    }
  }
  if (complete) {
    for (int32_t i = 0; i < got.count; i++) {
      WorkerRecord *r = got.items[i];
      if (strcmp(r->kind, "file") == 0) {
        add_unique_path(&run->reached, r->file);
        WorkerRecordFree(r);
      } else {
        r->unit = unit;
        WorkerRecordTableAppend(&run->records, r);
      }
    }
    free(got.items);
  } else if (limited != PROCESS_LIMIT_NONE) {
    WorkerRecordTableClear(&got);
    bool cpu = limited == PROCESS_LIMIT_CPU;
    char *message = xformat("Worker stopped: it used more than its %s time limit of %d seconds",
                            cpu ? "CPU" : "wall-clock",
                            cpu ? job->cpu_seconds : run->wall_limit_seconds);
    report_path_error(run, unit, message);
    free(message);
  } else {
    WorkerRecordTableClear(&got);
    char *text = ReadWholeFile(job->output_path);
    char *cleaned = text != nullptr ? clean_worker_output(text) : nullptr;
    bool said = cleaned != nullptr && cleaned[0] != '\0';
    report_path_error(run, unit, said ? cleaned : "Parser worker failed or output was incomplete");
    free(cleaned);
    free(text);
  }
  RemoveTempFiles(job);
  run->units_run++;
}

void run_unit(CheckerRun *run, const char *worker, const char *unit) {
  UnitJob job;
  unit_start(run, worker, unit, &job);
  unit_finish(run, &job);
}

namespace {

// Runs the units in order with up to window workers at once, handing each
// result over in that order. With skip_reached, a unit that an earlier one
// has reached by then is dropped: it is not started when that is already
// known, and a worker started for it before is discarded.
void RunInOrder(CheckerRun *run, const char *worker, const std::vector<const char *> &units,
                size_t window, bool skip_reached) {
  std::deque<UnitJob> running;
  size_t next = 0;
  for (;;) {
    while (running.size() < window && next < units.size()) {
      const char *unit = units[next++];
      if (skip_reached && contains_path(&run->reached, unit)) continue;
      running.emplace_back();
      unit_start(run, worker, unit, &running.back());
    }
    if (running.empty()) return;
    UnitJob job = running.front();
    running.pop_front();
    if (skip_reached && contains_path(&run->reached, job.unit)) {
      unit_discard(&job);
    } else {
      unit_finish(run, &job);
    }
  }
}

}  // namespace

void run_units(CheckerRun *run, const char *worker) {
  const size_t window = run->jobs > 1 ? static_cast<size_t>(run->jobs) : 1;
  std::vector<const char *> sources, headers;
  for (int32_t i = 0; i < run->files.count; i++) {
    if (has_extension(run->files.items[i], "c")) sources.push_back(run->files.items[i]);
  }
  RunInOrder(run, worker, sources, window, false);
  // A header is a unit of its own only when no earlier unit included it,
  // pass-2 units included: those are checked again as each result comes in.
  for (int32_t i = 0; i < run->files.count; i++) {
    const char *file = run->files.items[i];
    if (has_extension(file, "h") && !contains_path(&run->reached, file)) headers.push_back(file);
  }
  RunInOrder(run, worker, headers, window, true);
}
