// The fatal messages of the string helpers; the rest of memory.h is tested in memory_test.cpp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "common/diag.h"
#include "common/memory.h"
#include "tests/common/child_run.h"

namespace {

TEST(MemoryDeathTest, StringCreationMisuse) {
  struct MisuseCase {
    const char *name;
    std::function<void()> misuse;
    const char *want;
  };
  const MisuseCase cases[] = {
      {"NdupNegativeLength", [] { free(xstrndup("abc", -1)); },
       "fatal error: Cannot create string with negative length -1\n"},
      {"NdupNullWithLength", [] { free(xstrndup(nullptr, 1)); },
       "fatal error: Cannot create string from NULL with length 1\n"},
      {"FormatNull", [] { free(xformat(nullptr)); },
       "fatal error: Cannot format string with NULL format\n"},
  };
  for (const MisuseCase &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] { c.misuse(); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.want);
  }
}

TEST(MemoryDeathTest, NdupMisuseIsAnInternalError) {
  ChildResult r = RunInChild([] {
    JsonOutput = 1;
    free(xstrndup(nullptr, 3));
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"kind\": \"internal\""), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Runs this test binary again on one test with flag set, under an allocator
// that returns null instead of aborting.
ChildResult RunSelfWithNullAllocations(const char *flag, const char *test) {
  return RunInChild([&] {
    setenv(flag, "1", 1);
    setenv("ASAN_OPTIONS", "allocator_may_return_null=1:detect_leaks=0", 1);
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    std::string filter = std::string("--gtest_filter=") + test;
    execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  });
}

// Running out of memory ends as every fatal error ends: its message, then
// the fatal hook (a verifier run's "RESULT: failed"), status 1.
TEST(MemoryDeathTest, OutOfMemoryEndsThroughTheFatalPath) {
  const char *child = getenv("ORVO_OOM_CHILD");
  if (child != nullptr) {
    SetFatalErrorHook([](int32_t) { fputs("RESULT: failed\n", stdout); });
    const size_t huge = size_t{1} << 62;
    if (strcmp(child, "xrealloc") == 0) free(xrealloc(xmalloc(16), huge));
    free(xmalloc(huge));
    return;
  }
  for (const char *what : {"xmalloc", "xrealloc"}) {
    SCOPED_TRACE(what);
    setenv("ORVO_OOM_CHILD", what, 1);
    ChildResult r = RunSelfWithNullAllocations(
        "ORVO_OOM_CHILD_RUN", "MemoryDeathTest.OutOfMemoryEndsThroughTheFatalPath");
    unsetenv("ORVO_OOM_CHILD");
    EXPECT_EQ(r.exitCode, 1);
    // The test program's own lines come first.
    const std::string last = "RESULT: failed\n";
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << r.out;
    const std::string want =
        std::string("Error: out of memory (") + what + " failed to allocate 4611686018427387904 bytes)\n";
    EXPECT_NE(r.err.find(want), std::string::npos) << r.err;
  }
}

}  // namespace
