/*
 * Checks how the checker cleans worker output, creates temporary files and reports units when it
 * cannot create any. The temporary file tests choose the folder through TMPDIR, which is
 * process-wide state. Each one unsets it straight after the calls under test, so that later tests
 * do not inherit the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "checker/checker.h"
#include "run_helper.h"

namespace {

struct CleanCase {
  const char *name;
  const char *text;
  const char *want;
};

// Colour sequences go only when complete, from ESC [ to m; other escapes stay byte for byte. Just
// the CR directly before a line feed is dropped, so CR CR LF keeps its first CR.
const CleanCase kCleanCases[] = {
    {"Plain", "fatal error: x\n", "fatal error: x\n"},
    {"ColourSequences", "\x1b[1;31mred\x1b[0m \x1b[m.", "red ."},
    {"EscapeWithoutM", "\x1b[12x\x1b(B", "\x1b[12x\x1b(B"},
    {"EscapeAtTheEnd", "a\x1b", "a\x1b"},
    {"UnfinishedSequence", "a\x1b[1;2", "a\x1b[1;2"},
    {"CrLf", "a\r\nb\r\n", "a\nb\n"},
    {"LoneCr", "a\rb\r", "a\rb\r"},
    {"CrCrLf", "a\r\r\n", "a\r\n"},
    {"OnlyEscapes", "\x1b[0m\x1b[1m", ""},
};

TEST(CleanWorkerOutputTest, Cases) {
  for (const CleanCase &c : kCleanCases) {
    SCOPED_TRACE(c.name);
    char *got = clean_worker_output(c.text);
    EXPECT_STREQ(got, c.want);
    free(got);
  }
}

TEST(CheckerTempFileTest, NameLocationAndMode) {
  testrun::ScratchDir tmp;
  setenv("TMPDIR", tmp.path.c_str(), 1);
  char *a = create_temp_file();
  char *b = create_temp_file();
  unsetenv("TMPDIR");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STRNE(a, b);
  std::regex name(tmp.path + "/orvo-varnel-[0-9a-f]{32}");
  EXPECT_TRUE(std::regex_match(a, name)) << a;
  struct stat st;
  ASSERT_EQ(stat(a, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  unlink(a);
  unlink(b);
  free(a);
  free(b);
}

TEST(CheckerTempFileTest, UnusableFolderGivesNull) {
  setenv("TMPDIR", "/nonexistent-varnel-folder", 1);
  char *path = create_temp_file();
  unsetenv("TMPDIR");
  EXPECT_EQ(path, nullptr);
}

TEST(CheckerTempFileTest, UnusableFolderMakesEveryUnitACheckError) {
  testrun::ScratchDir dir;
  dir.Put("src/a.c", "");
  dir.Put("src/b.h", "");
  setenv("TMPDIR", "/nonexistent-varnel-folder", 1);
  testrun::Result r = testrun::Check({dir / "src"}, dir.path);
  unsetenv("TMPDIR");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "CHECK_ERROR: " + dir / "src/a.c" + ": Cannot create temporary files\n" +
                       "CHECK_ERROR: " + dir / "src/b.h" + ": Cannot create temporary files\n");
  // The header counts as a translation unit too, giving 2 units and 2 issues, but neither reaches
  // the count of files.
  EXPECT_EQ(r.out,
            "FAIL: 0/0 specs verified by declaration coverage; 0 files, 2 translation units, 2 "
            "issues.\nProof scripts were not checked.\n");
}

}  // namespace
