// libFuzzer target: one input is one translation unit for the worker
// (`varnel --scan-unit`), run in this process.
//
// A fatal error would end the process; here the fatal hook throws instead,
// and every process-wide state is reset after each input, so the next input
// starts as a fresh worker would. What a stopped unit still held is dropped
// (a few kilobytes per rejected input; leak checks are off), and descriptors
// it left open are closed.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "SymExec/VerifyReport.h"
#include "checker/checker.h"
#include "common/diag.h"
#include "tests/common/process_state.h"

namespace {

struct FatalStop {};

[[noreturn]] void ThrowOnFatal(int32_t) { throw FatalStop{}; }

std::string unit_path;
std::string record_path;
std::set<int> baseline_fds;

std::set<int> OpenFds() {
  std::set<int> fds;
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  for (dirent *e; (e = readdir(dir)) != nullptr;) {
    if (e->d_name[0] != '.') fds.insert(atoi(e->d_name));
  }
  fds.erase(dirfd(dir));
  closedir(dir);
  return fds;
}

// Closes what the stopped unit opened (its input files); their FILE records
// are dropped with the rest of the unit's memory.
void CloseStrayFds() {
  for (int fd : OpenFds()) {
    if (baseline_fds.count(fd) == 0) close(fd);
  }
}

void Prepare() {
  ResetProcessState();
  VerifyReportInstallSink();
  SetFatalErrorHook(ThrowOnFatal);
}

}  // namespace

// A stopped unit's memory is dropped on purpose, so neither libFuzzer's
// per-input check (-detect_leaks=0) nor the one at exit may count it.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/orvo-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) abort();
  unit_path = pattern + "/unit.c";
  record_path = pattern + "/records.bin";
  Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Taken at the first input: libFuzzer opens its own descriptors after
  // LLVMFuzzerInitialize (for -close_fd_mask).
  static bool have_baseline = false;
  if (!have_baseline) {
    baseline_fds = OpenFds();
    have_baseline = true;
  }
  FILE *unit = fopen(unit_path.c_str(), "wb");
  if (unit == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, unit) != size) abort();
  if (fclose(unit) != 0) abort();

  char *argv[] = {const_cast<char *>("varnel"), const_cast<char *>("--scan-unit"),
                  unit_path.data(), record_path.data()};
  try {
    worker_main(4, argv);
  } catch (const FatalStop &) {
    // The unit was rejected with a diagnostic, as a worker exiting with 1.
  }
  Prepare();  // closes the record stream of a stopped unit
  CloseStrayFds();
  return 0;
}
