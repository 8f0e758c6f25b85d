// One translation unit: temporary files, the worker process, its records or
// its captured output.
#include <cstdlib>
#include <cstring>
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

void run_unit(CheckerRun *run, const char *worker, const char *unit) {
  char *record_path = create_temp_file();
  char *output_path = record_path != nullptr ? create_temp_file() : nullptr;
  if (record_path == nullptr || output_path == nullptr) {
    report_path_error(run, unit, "Cannot create temporary files");
    if (record_path != nullptr) TempFileRemove(record_path);
    free(record_path);
    run->units_run++;
    return;
  }

  std::vector<const char *> argv = {worker, "--scan-unit", unit, record_path};
  for (int32_t i = 0; i < run->includes.count; i++) argv.push_back(run->includes.items[i]);
  argv.push_back(nullptr);
  int status = ProcessRunCaptured(argv.data(), output_path);

  WorkerRecordTable got = {};
  bool complete = false;
  if (status == 0) {
    FILE *in = PathFopen(record_path, "rb");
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
  } else {
    WorkerRecordTableClear(&got);
    char *text = ReadWholeFile(output_path);
    char *cleaned = text != nullptr ? clean_worker_output(text) : nullptr;
    bool said = cleaned != nullptr && cleaned[0] != '\0';
    report_path_error(run, unit, said ? cleaned : "Parser worker failed or output was incomplete");
    free(cleaned);
    free(text);
  }
  TempFileRemove(record_path);
  TempFileRemove(output_path);
  free(record_path);
  free(output_path);
  run->units_run++;
}
