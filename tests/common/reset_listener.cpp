// The shared fixture of every test program (linked into each by
// tests/CMakeLists.txt): process-wide state reset around each test, and the
// sanitizer options of tests/common/process_state.h.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SymExec/VerifyReport.h"
#include "common/diag.h"
#include "tests/common/process_state.h"

// The options apply to this process (and its forked children) even when the
// program is run by hand rather than by CTest.
extern "C" const char *__asan_default_options() { return kAsanOptions; }
extern "C" const char *__lsan_default_options() { return kLsanOptions; }
extern "C" const char *__ubsan_default_options() { return kUbsanOptions; }

namespace {

// The shared fixture of every test: a clean process before each test, and
// nothing of one test left for the next.
class ResetAroundEachTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo &) override {
    ResetProcessState();
    SetFatalErrorHook(EndFatalWithoutLeakCheck);
  }
  void OnTestEnd(const testing::TestInfo &) override { ResetProcessState(); }
};

[[maybe_unused]] const bool kInstalled = [] {
  // Programs the tests start inherit the options; values already set win.
  setenv("ASAN_OPTIONS", kAsanOptions, 0);
  setenv("LSAN_OPTIONS", kLsanOptions, 0);
  setenv("UBSAN_OPTIONS", kUbsanOptions, 0);
  VerifyReportInstallSink();
  testing::UnitTest::GetInstance()->listeners().Append(new ResetAroundEachTest);
  return true;
}();

}  // namespace
