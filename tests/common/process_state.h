// Process-wide state of the whole library, for tests and the fuzz target.
//
// Every test program links process_state.cpp, which resets all of it before
// and after each test, so that the tests pass in any order in one process
// (CTest also runs each program whole with --gtest_shuffle). A module that
// adds process-wide state adds its reset to ResetProcessState.
#pragma once

#include <cstdint>

// Every module's state back as at start; the diagnostics sink stays installed.
void ResetProcessState();

// In the test programs a fatal error ends the process as exit(1) does but
// without the at-exit leak check: what a fatal error leaves allocated is not
// a leak, and which of it LeakSanitizer would still find reachable depends on
// what earlier tests left on the stack. AddressSanitizer and
// UndefinedBehaviorSanitizer reports still end the process with their own
// status before the fatal error is reached, and every normal exit is checked.
void EndFatalWithoutLeakCheck(int32_t kind);

// The sanitizer options under which a report ends a process with a status of
// its own: 86 for AddressSanitizer and LeakSanitizer, 87 for
// UndefinedBehaviorSanitizer, never the 1 of a fatal diagnostic. CTest sets
// the same texts in the environment of every test (tests/CMakeLists.txt).
constexpr const char *kAsanOptions = "detect_leaks=1:exitcode=86";
constexpr const char *kLsanOptions = "exitcode=86";
constexpr const char *kUbsanOptions = "halt_on_error=1:print_stacktrace=1:exitcode=87";
