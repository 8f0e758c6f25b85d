// Process-wide state of the whole library, for tests and the fuzz target.
//
// Every test program links process_state.cpp, which resets all of it before
// and after each test, so that the tests pass in any order in one process
// (CTest also runs each program whole with --gtest_shuffle). A module that
// adds process-wide state adds its reset to ResetProcessState.
#pragma once

// Every module's state back as at start; the diagnostics sink stays installed.
void ResetProcessState();

// Keeps p reachable from a static list until the process ends. A death-test
// child that a fatal error ends while it still holds objects it built would
// otherwise end on a leak report instead of the status under test.
void HoldAtExit(const void *p);
template <typename T>
T *HeldAtExit(T *p) {
  HoldAtExit(static_cast<const void *>(p));
  return p;
}

// The sanitizer options under which a report ends a process with a status of
// its own: 86 for AddressSanitizer and LeakSanitizer, 87 for
// UndefinedBehaviorSanitizer, never the 1 of a fatal diagnostic. CTest sets
// the same texts in the environment of every test (tests/CMakeLists.txt).
constexpr const char *kAsanOptions = "detect_leaks=1:exitcode=86";
constexpr const char *kLsanOptions = "exitcode=86";
constexpr const char *kUbsanOptions = "halt_on_error=1:print_stacktrace=1:exitcode=87";
