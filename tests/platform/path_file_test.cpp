/*
 * Exercises the file and path helpers on real files: renaming, removing, opening, existence
 * queries, the working folder and scratch files. Most tests work inside the fixture's temporary
 * folder, where Path gives a full name and Write and Read handle whole contents. Two tests change
 * state of the whole process, the working folder and TMPDIR, and put it back before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/file.h"
#include "platform/path.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class PlatformTest : public TempDirTest {
 protected:
  PlatformTest() : TempDirTest("orvo_platform") {}
};

TEST_F(PlatformTest, RenameReplacesOrLeavesBothAlone) {
  Write("new", "new");
  Write("target", "old");
  ASSERT_EQ(PlatformRename(Path("new").c_str(), Path("target").c_str()), 0);
  EXPECT_EQ(Read("target"), "new");
  EXPECT_FALSE(fs::exists(Path("new")));
  // Failures: a missing folder, a folder in the target's place.
  Write("new", "newer");
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  EXPECT_EQ(PlatformRename(Path("new").c_str(), Path("missing/target").c_str()), -1);
  // A plain file cannot be renamed over a directory, so the folder must survive and "new" must
  // keep its text.
  EXPECT_EQ(PlatformRename(Path("new").c_str(), Path("folder").c_str()), -1);
  EXPECT_EQ(Read("new"), "newer");
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_EQ(PlatformRemoveFile(Path("new").c_str()), 0);
  EXPECT_EQ(PlatformRemoveFile(Path("new").c_str()), -1);
}

TEST_F(PlatformTest, OpenRefusesDirectoriesInEveryMode) {
  // The read modes matter most: on Linux a plain fopen of a directory for reading succeeds and
  // only the first read fails.
  for (const char *mode : {"rb", "r", "ab", "wb", "r+b"}) {
    SCOPED_TRACE(mode);
    // Cleared on each round so that EISDIR cannot be left over from the mode before.
    errno = 0;
    EXPECT_EQ(PlatformFileOpen(dir_.c_str(), mode), nullptr);
    EXPECT_EQ(errno, EISDIR);
  }
  FILE *f = PlatformFileOpen(Path("f").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("12345", f);
  // Moves the five bytes out of the stdio buffer into the file before its size is asked.
  fflush(f);
  EXPECT_EQ(PlatformFileSize(f), 5);
  fclose(f);
}

TEST_F(PlatformTest, ExistenceAndDirectoryQueries) {
  Write("file", "x");
  ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
  ASSERT_EQ(symlink(Path("dir").c_str(), Path("dirlink").c_str()), 0);
  ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
  struct Case { const char *name; bool exists; bool is_dir; };
  // The two queries treat links differently: a dangling link exists, since the link itself counts,
  // while "dirlink" is a directory because its target is one.
  const Case kCases[] = {
      {"file", true, false},    {"dir", true, true},        {"dirlink", true, true},
      {"dangling", true, false}, {"nowhere", false, false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlatformPathExists(Path(c.name).c_str()), c.exists);
    EXPECT_EQ(PlatformIsDirectory(Path(c.name).c_str()), c.is_dir);
  }
  EXPECT_EQ(PlatformMakeDirectory(Path("made").c_str()), 0);
  EXPECT_EQ(PlatformMakeDirectory(Path("made").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
}

TEST_F(PlatformTest, WorkingFolderLongerThanPathMax) {
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const std::string name(200, 'd');
  // With a PATH_MAX of 4096 this gives 20 + 5 = 25 levels of 201 characters each, slash included:
  // 5025 in all, past the limit.
  const int depth = PATH_MAX / 200 + 5;
  for (int i = 0; i < depth; i++) {
    ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    ASSERT_EQ(chdir(name.c_str()), 0);
  }
  char *cwd = PlatformCurrentDirectory();
  ASSERT_NE(cwd, nullptr);
  EXPECT_GT(strlen(cwd), size_t{PATH_MAX});
  EXPECT_TRUE(std::string(cwd).ends_with("/" + name));
  free(cwd);
  // Climb out removing each level: the full path is too long for one call.
  for (int i = 0; i < depth; i++) {
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(name.c_str()), 0);
  }
  ASSERT_EQ(chdir(old), 0);
}

TEST(PlatformScratchTest, ScratchFileUsesTheTemporaryFolder) {
  const char *saved = getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string keep = saved != nullptr ? saved : "";
  setenv("TMPDIR", "/nonexistent-orvo-dir", 1);
  EXPECT_EQ(PlatformScratchFileOpen("kyt"), nullptr);
  // A variable that was unset is removed again rather than set to an empty string.
  if (saved != nullptr) {
    setenv("TMPDIR", keep.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  FILE *f = PlatformScratchFileOpen("kyt");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

}  // namespace
