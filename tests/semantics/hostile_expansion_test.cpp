// Macro expansion on hostile input through tool_semcheck: the bounds on the
// tokens and on the bytes of token text one unit's expansion inserts stop a
// generated reproducer with its message before the parse's memory runs out.
// The peak memory of both reproducers in the release build is a figure of
// `make bench`.
#include <gtest/gtest.h>

#include <string>

#include "tests/semantics/semcheck_run.h"

namespace {

using testrun::ScratchDir;

// Ten levels of tenfold macros over the statement stmt, used in a function.
std::string Tenfold(const std::string &decl, const std::string &stmt) {
  std::string text = "#define M0 " + stmt + "\n";
  for (int i = 1; i < 10; i++) {
    text += "#define M" + std::to_string(i);
    for (int k = 0; k < 10; k++) text += " M" + std::to_string(i - 1);
    text += "\n";
  }
  return text + "int f(void) { " + decl + " M9 return 0; }\n";
}

// Statements that copy one 60,000-byte string literal: a few hundred
// thousand tokens, but 60 KB of text each; before the text bound they took
// 2 GB in the release build.
TEST(HostileExpansionTest, LongLiteralsStopAtTheTextBound) {
  ScratchDir dir;
  dir.Put("f.c", Tenfold("char *p;", "p = \"" + std::string(60000, 'a') + "\";"));
  semcheck_run::Outcome r = semcheck_run::Semcheck(dir, "--specs f.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "fatal error: Macro expansion produces more than 50000000 bytes of token text in "
            "this unit (expanding `M0`) in f.c:11:23\n");
}

}  // namespace
