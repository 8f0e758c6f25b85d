/*
 * Checks exclusive creation and removal of temporary files, the choice of the temporary folder,
 * and the random bytes source. The file test works in its own mkdtemp folder and empties it step
 * by step, so that the last rmdir can succeed.
 */
#include "platform/tempfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

TEST(TempFileTest, CreateIsExclusiveAndOwnerOnly) {
  char pattern[] = "/tmp/orvo-tempfile-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  std::string path = dir + "/f";
  ASSERT_TRUE(TempFileCreateExclusive(path.c_str()));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(TempFileCreateExclusive(path.c_str()));  // exists already
  // A planted link is refused, and its target is left alone.
  std::string target = dir + "/target", link = dir + "/link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(TempFileCreateExclusive(link.c_str()));
  // access follows the link, so a failure here shows that no file was created through it.
  EXPECT_NE(access(target.c_str(), F_OK), 0);
  EXPECT_FALSE(TempFileCreateExclusive(nullptr));
  EXPECT_TRUE(TempFileRemove(path.c_str()));
  EXPECT_FALSE(TempFileRemove(path.c_str()));
  // A null path counts as removed, unlike a missing file.
  EXPECT_TRUE(TempFileRemove(nullptr));
  unlink(link.c_str());
  rmdir(dir.c_str());
}

TEST(TempFileTest, DirectoryFromTheEnvironment) {
  setenv("TMPDIR", "/some/where", 1);
  char *a = TempDirectory();
  // An empty TMPDIR is treated like an unset one.
  setenv("TMPDIR", "", 1);
  char *b = TempDirectory();
  unsetenv("TMPDIR");
  char *c = TempDirectory();
  EXPECT_STREQ(a, "/some/where");
  EXPECT_STREQ(b, "/tmp");
  EXPECT_STREQ(c, "/tmp");
  free(a);
  free(b);
  free(c);
}

TEST(TempFileTest, RandomBytesDiffer) {
  unsigned char a[16] = {}, b[16] = {};
  ASSERT_TRUE(RandomBytes(a, sizeof a));
  ASSERT_TRUE(RandomBytes(b, sizeof b));
  // Two equal draws of 16 random bytes have a chance of 1 in 2^128.
  EXPECT_NE(memcmp(a, b, sizeof a), 0);
  EXPECT_TRUE(RandomBytes(a, 0));
}

}  // namespace
