/*
 * Builds small trees in a fresh folder under /tmp and checks what a directory scan lists and how a
 * path is classified. Scratch makes the folder and removes it when the test ends, and its /
 * operator turns a relative name into a full path. A scan is opened, stepped until it gives a null
 * name, asked whether it failed, and then closed.
 */
#include "platform/dirscan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    char pattern[] = "/tmp/orvo-dirscan-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Scratch() {
    // Taking an error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const char *rel) const { return path + "/" + rel; }
};

TEST(DirScanTest, ListsEntriesAndMarksLinksToDirectories) {
  Scratch s;
  ASSERT_EQ(mkdir((s / "sub").c_str(), 0700), 0);
  std::ofstream(s / "f.c") << "x";
  ASSERT_EQ(symlink((s / "sub").c_str(), (s / "dirlink").c_str()), 0);
  ASSERT_EQ(symlink((s / "f.c").c_str(), (s / "filelink").c_str()), 0);
  ASSERT_EQ(symlink((s / "none").c_str(), (s / "dangling").c_str()), 0);
  DirScan *scan = DirScanOpen(s.path.c_str());
  ASSERT_NE(scan, nullptr);
  std::map<std::string, bool> seen;
  bool link;
  while (const char *name = DirScanNext(scan, &link)) seen[name] = link;
  // A null name ends the loop, so this separate question rules out an early stop by an error. It
  // needs the scan still open.
  EXPECT_FALSE(DirScanFailed(scan));
  DirScanClose(scan);
  std::map<std::string, bool> want = {
      {"sub", false}, {"f.c", false}, {"dirlink", true}, {"filelink", false}, {"dangling", false}};
  // Whole maps are compared, so an extra entry such as "." or ".." fails the test too.
  EXPECT_EQ(seen, want);
}

TEST(DirScanTest, FolderThatCannotBeOpened) {
  Scratch s;
  std::ofstream(s / "file") << "x";
  EXPECT_EQ(DirScanOpen((s / "missing").c_str()), nullptr);
  EXPECT_EQ(DirScanOpen((s / "file").c_str()), nullptr);
  EXPECT_EQ(DirScanOpen(nullptr), nullptr);
  DirScanClose(nullptr);
}

struct KindCase {
  const char *name;
  const char *rel;
  FsKind want;
};

TEST(DirScanTest, KindFollowsLinks) {
  Scratch s;
  ASSERT_EQ(mkdir((s / "d").c_str(), 0700), 0);
  std::ofstream(s / "f") << "x";
  ASSERT_EQ(symlink((s / "d").c_str(), (s / "ld").c_str()), 0);
  ASSERT_EQ(symlink((s / "f").c_str(), (s / "lf").c_str()), 0);
  ASSERT_EQ(symlink((s / "x").c_str(), (s / "lx").c_str()), 0);
  const KindCase cases[] = {
      {"Directory", "d", FS_DIRECTORY},        {"File", "f", FS_FILE},
      {"LinkToDirectory", "ld", FS_DIRECTORY}, {"LinkToFile", "lf", FS_FILE},
      {"DanglingLink", "lx", FS_NONE},         {"Missing", "m", FS_NONE},
      {"BelowAFile", "f/x", FS_NONE},
  };
  // "f/x" goes through a regular file, so the lookup fails with ENOTDIR rather than ENOENT; both
  // count as FS_NONE.
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FsKindOf((s / c.rel).c_str()), c.want);
  }
  EXPECT_EQ(FsKindOf(nullptr), FS_NONE);
}

}  // namespace
