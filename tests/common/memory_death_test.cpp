// The fatal messages of the string helpers; the rest of memory.h is tested in memory_test.cpp.
#include <gtest/gtest.h>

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
