// Helpers shared by the solver tests: running code under an exit guard, and
// reading fixtures written as the solver prints them.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>

#include "smt/smt_infra.h"
#include "smt/smt_term.h"
#include "tests/smt/smt_oracle.h"
#include "tests/smt/smt_reader.h"

// The status smt_throw gave, or INT_MIN when body returned normally. The
// guard stack is empty again afterwards.
inline int32_t GuardedStatus(const std::function<void()> &body) {
  SmtCheckGuard guard;
  bool ok = smt_guard_run(&guard, body);
  EXPECT_EQ(smt_guard_innermost(), nullptr);
  return ok ? INT_MIN : guard.status;
}

// Runs body under a solver guard: the status it ended with (0 when it
// returned) and what it wrote on standard output.
inline std::pair<int32_t, std::string> GuardedOutput(const std::function<void()> &body) {
  SmtCheckGuard guard;
  testing::internal::CaptureStdout();
  const bool returned = smt_guard_run(&guard, body);
  std::string out = testing::internal::GetCapturedStdout();
  return {returned ? 0 : guard.status, out};
}

inline SmtPropOwner ReadProp(const char *text) {
  std::string error;
  SmtProp *p = SmtReadProp(text, &error);
  EXPECT_NE(p, nullptr) << text << ": " << error;
  return SmtPropOwner(p);
}

inline SmtTermOwner ReadTerm(const char *text) {
  std::string error;
  SmtTerm *t = SmtReadTerm(text, &error);
  EXPECT_NE(t, nullptr) << text << ": " << error;
  return SmtTermOwner(t);
}

inline std::string Text(const SmtProp *p) {
  char *s = SmtPropToString(p);
  std::string r(s);
  free(s);
  return r;
}

inline std::string Text(const SmtTerm *t) {
  char *s = SmtTermToString(t);
  std::string r(s);
  free(s);
  return r;
}

inline std::string Owned(char *s) {
  std::string r(s != nullptr ? s : "(null)");
  free(s);
  return r;
}

// False, with a failure naming the missing one, when z3 or cvc5 is not
// installed: the differential tests fail rather than let an unsound answer
// pass unnoticed.
inline bool RequireOracles() {
  bool installed = true;
  for (const char *o : {"z3", "cvc5"}) {
    if (!OracleInstalled(o)) {
      ADD_FAILURE()
          << o
          << " is not installed: the differential solver tests need z3 and cvc5 (run make deps)";
      installed = false;
    }
  }
  return installed;
}

// The bytes the allocator holds for the program, from the sanitizer runtime
// the tests run under; -1 in a build without it (the caller then has no
// figure to compare).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
inline long long HeldBytes() {
  return __sanitizer_get_current_allocated_bytes != nullptr
             ? static_cast<long long>(__sanitizer_get_current_allocated_bytes())
             : -1;
}

// Puts the solver's process-wide state back as at start for every test.
class SmtTest : public testing::Test {
 protected:
  void SetUp() override { SmtInfraReset(); }
  void TearDown() override { SmtInfraReset(); }
};
