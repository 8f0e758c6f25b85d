/*
 * Tests path handling that works on the text of a path, with '/' as the one separator, and the
 * creation of folders. Functions that split, join or complete a path return allocated strings,
 * which Take copies and frees. Tests that depend on the working folder use PathDirTest, which
 * moves into a fresh temporary folder and back again. Full paths are built from the working folder
 * without looking at symbolic links, and PathEqual is checked against several spellings of one
 * name. Text that is not valid UTF-8 is refused with EINVAL when a path is completed or a folder
 * is made.
 */
#include "common/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/diag.h"

namespace {

namespace fs = std::filesystem;

// Takes ownership of s. A null result is shown as "<null>", which keeps it apart from an empty
// string in the comparisons.
std::string Take(char *s) {
  std::string out = s == nullptr ? "<null>" : s;
  free(s);
  return out;
}

std::string Cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? buf : "";
}

// Runs each test in a fresh working folder and restores the old one.
class PathDirTest : public testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = Cwd();
    // Not const, because mkdtemp writes the chosen name over the X characters in place.
    std::string templ = (fs::temp_directory_path() / "orvo_path_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    ASSERT_EQ(chdir(templ.c_str()), 0);
    // Read back from the system since the temporary folder may be reached through a symbolic link,
    // and the expected full paths must begin with the name that getcwd reports.
    dir_ = Cwd();  // the system's spelling of the folder
  }
  void TearDown() override {
    // Leaves the folder before deleting it. The error_code form of remove_all does not throw on a
    // failed deletion.
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string old_cwd_;
  std::string dir_;
};

TEST(Utf8Test, StrictValidation) {
  struct Case { const char *name; const char *text; bool valid; };
  // The cases sit on both sides of each limit: ED 9F BF is U+D7FF, the last code point before the
  // surrogates, and ED A0 80 would be U+D800; F4 8F BF BF is U+10FFFF, and F4 90 80 80 lies just
  // above it. Overlong forms are refused too, such as C0 AF, a two-byte spelling of '/'.
  const Case kCases[] = {
      {"Empty", "", true},
      {"Ascii", "src/main.c", true},
      {"TwoByte", "\xC3\xA9t\xC3\xA9", true},
      {"ThreeByte", "\xE2\x82\xAC", true},
      {"FourByteLargest", "\xF4\x8F\xBF\xBF", true},
      {"LastBeforeSurrogates", "\xED\x9F\xBF", true},
      {"OverlongSlash", "\xC0\xAF", false},
      {"OverlongTwoByteLead", "\xC1\xBF", false},
      {"OverlongThreeByte", "\xE0\x80\xAF", false},
      {"OverlongFourByte", "\xF0\x8F\xBF\xBF", false},
      {"HighSurrogate", "\xED\xA0\x80", false},
      {"LowSurrogate", "\xED\xBF\xBF", false},
      {"AboveMaximum", "\xF4\x90\x80\x80", false},
      {"LeadF5", "\xF5\x80\x80\x80", false},
      {"ByteFF", "a\xFF", false},
      {"LoneContinuation", "\x80", false},
      {"TruncatedAtEnd", "ab\xC3", false},
      {"TruncatedThreeByte", "\xE2\x82", false},
      {"AsciiInsideSequence", "\xE2\x82x", false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8Valid(c.text), c.valid);
  }
  EXPECT_FALSE(Utf8Valid(nullptr));
}

TEST(PathPiecesTest, DirName) {
  struct Case { const char *path; const char *want; };
  // The cut is at the last '/', and separators left at the end are dropped too: "a//b" gives "a".
  // So "/x" gives an empty string and not "/", and "abc/" gives "abc" because the name after the
  // slash is empty.
  const Case kCases[] = {
      {"a/b/c", "a/b"}, {"a//b", "a"},   {"abc/", "abc"}, {"/x", ""},
      {"abc", ""},      {"", ""},        {"//x", ""},     {"/a/b", "/a"},
      {"a/b//", "a/b"}, {"a\\b", ""},    {"./f.c", "."},  {"../../f.c", "../.."},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Take(PathDirName(c.path)), c.want);
  }
  EXPECT_EQ(Take(PathDirName(nullptr)), "");
}

TEST(PathPiecesTest, BaseNameAndStem) {
  struct Case { const char *path; const char *base; const char *stem; };
  // The stem loses just the last extension, so "a.b.c" gives "a.b". A dot at the start of the name
  // does not begin an extension, which keeps ".rc" and ".." whole.
  const Case kCases[] = {
      {"dir/a.b.c", "a.b.c", "a.b"},
      {"x/.rc", ".rc", ".rc"},
      {"..", "..", ".."},
      {".", ".", "."},
      {"a/..", "..", ".."},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar"},
      {"main.c", "main.c", "main"},
      {"noext", "noext", "noext"},
      {"a.", "a.", "a"},
      {"d.x/file", "file", "file"},  // a dot in a folder name is not an extension
      {"abc/", "", ""},
      {"", "", ""},
      {"a\\b.c", "a\\b.c", "a\\b"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Take(PathBaseName(c.path)), c.base);
    EXPECT_EQ(Take(PathStem(c.path)), c.stem);
  }
  EXPECT_EQ(Take(PathBaseName(nullptr)), "");
  EXPECT_EQ(Take(PathStem(nullptr)), "");
  const char *path = "src/lib/x.c";
  // The result points into the argument, past the eight characters of "src/lib/", so it is not
  // freed and lives as long as the path does.
  EXPECT_EQ(PathBaseNamePtr(path), path + 8);
  EXPECT_EQ(PathBaseNamePtr("x.c"), std::string("x.c"));
  EXPECT_EQ(PathBaseNamePtr(nullptr), nullptr);
}

TEST(PathPiecesTest, JoinAndResolve) {
  struct JoinCase { const char *dir; const char *name; const char *suffix; const char *want; };
  // A '/' is added when the folder is not empty and does not end in one already. Nothing is
  // cleaned up, so "a//" keeps both of its separators.
  const JoinCase kJoin[] = {
      {"a", "b.c", nullptr, "a/b.c"},
      {"a/", "b.c", nullptr, "a/b.c"},
      {"", "b.c", nullptr, "b.c"},
      {nullptr, "b.c", nullptr, "b.c"},
      {"/", "b", nullptr, "/b"},
      {"a//", "b", nullptr, "a//b"},
      {"out", "f", ".v", "out/f.v"},
      {"out/", "f", ".strategies", "out/f.strategies"},
      {"a\\", "b", nullptr, "a\\/b"},  // '\' is a name byte here
  };
  for (const JoinCase &c : kJoin) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Take(PathJoinSuffix(c.dir, c.name, c.suffix)), c.want);
    if (c.suffix == nullptr) {
      EXPECT_EQ(Take(PathJoin(c.dir, c.name)), c.want);
    }
  }
  struct ResolveCase { const char *base; const char *path; const char *want; };
  // An absolute path ignores the base, and the rest is a plain join: "base" with "../x.h" stays
  // "base/../x.h". An empty path still gets the separator, while a null path gives null.
  const ResolveCase kResolve[] = {
      {"/inc", "sys/x.h", "/inc/sys/x.h"},
      {"/inc/", "x.h", "/inc/x.h"},
      {"/inc", "/abs/x.h", "/abs/x.h"},
      {nullptr, "x.h", "x.h"},
      {"base", "../x.h", "base/../x.h"},
      {"base", "C:/x.h", "base/C:/x.h"},  // no drive letters on this system
      {"base", "", "base/"},
      {"base", nullptr, "<null>"},
  };
  for (const ResolveCase &c : kResolve) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Take(PathResolve(c.base, c.path)), c.want);
  }
}

TEST_F(PathDirTest, FullIsLexical) {
  const std::string parent = fs::path(dir_).parent_path().string();
  ASSERT_EQ(mkdir("real", 0755), 0);
  ASSERT_EQ(mkdir("real/deep", 0755), 0);
  // Followed on disk, "link/.." would lead to real, the parent of real/deep. Taken as text it
  // cancels out to the working folder.
  ASSERT_EQ(symlink("real/deep", "link"), 0);
  struct Case { const char *name; const char *path; std::string want; };
  // "." and ".." are resolved as text, so missing folders do not matter, and ".." at the root
  // stays there. AboveRootRelative holds as long as the working folder is no deeper than its
  // number of "..".
  const Case kCases[] = {
      {"Relative", "a.c", dir_ + "/a.c"},
      {"NonExistent", "missing/dir/f.c", dir_ + "/missing/dir/f.c"},
      {"DotDot", "../x.c", parent + "/x.c"},
      {"DotsAndRepeats", "a/./b//c", dir_ + "/a/b/c"},
      {"DotDotTwice", "a/b/../../c", dir_ + "/c"},
      {"Dot", ".", dir_},
      {"TrailingSeparatorKept", "a/", dir_ + "/a/"},
      {"TrailingDotDot", "a/..", dir_},
      // "link/.." is the working folder, not the physical parent real/.
      {"SymlinkNotResolved", "link/..", dir_},
      {"Absolute", "/abs/../x", "/x"},
      {"Root", "/", "/"},
      {"AboveRoot", "/../..", "/"},
      {"AboveRootRelative", "../../../../../../../../../../../../../../../..", "/"},
      {"RepeatedLeadingSeparators", "//a//b", "/a/b"},
      {"BackslashIsAName", "a\\..\\b", dir_ + "/a\\..\\b"},
      {"DriveLetterIsAName", "C:/x", dir_ + "/C:/x"},
      {"Utf8Name", "\xC3\xA9t\xC3\xA9.c", dir_ + "/\xC3\xA9t\xC3\xA9.c"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Take(PathFull(c.path)), c.want);
  }
  EXPECT_EQ(PathFull(nullptr), nullptr);
  EXPECT_EQ(PathFull(""), nullptr);
  // Cleared first, so that an older EINVAL cannot make the check below pass.
  errno = 0;
  EXPECT_EQ(PathFull("bad\xFFname"), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(PathDirTest, FullAtRootWorkingFolder) {
  // The working folder is itself "/" here, so joining must not produce "//a".
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(Take(PathFull("a")), "/a");
  EXPECT_EQ(Take(PathFull("..")), "/");
  EXPECT_EQ(Take(PathFull("./")), "/");
}

TEST_F(PathDirTest, FullWithoutWorkingFolder) {
  // A removed working folder has no name: relative paths fail, absolute ones work.
  ASSERT_EQ(mkdir("gone", 0755), 0);
  ASSERT_EQ(chdir("gone"), 0);
  // Removed by its absolute name while it is still the working folder. TearDown can still leave
  // and clean up, since it uses absolute paths as well.
  ASSERT_EQ(rmdir((dir_ + "/gone").c_str()), 0);
  EXPECT_EQ(PathFull("a.c"), nullptr);
  EXPECT_EQ(Take(PathFull("/tmp/../a.c")), "/a.c");
}

TEST_F(PathDirTest, EqualIsExactIdentity) {
  struct Case { const char *name; const char *a; const char *b; bool want; };
  // The files are not created, so equality comes from the completed names. A name that is not
  // valid UTF-8 cannot be completed and is compared as given: the same bytes match, but adding
  // "./" makes them differ.
  const Case kCases[] = {
      {"CaseDiffers", "a.c", "A.c", false},
      {"SameFileTwoSpellings", "a.c", "./a.c", true},
      {"ThroughDotDot", "x/../a.c", "a.c", true},
      {"RelativeAndAbsolute", "a.c", nullptr, true},  // b filled in below
      {"DifferentFiles", "a.c", "b.c", false},
      {"BothNull", nullptr, nullptr, true},
      {"NullAndPath", nullptr, "a.c", false},
      {"PathAndNull", "a.c", nullptr, false},
      {"InvalidComparedAsGiven", "\xFF.c", "\xFF.c", true},
      {"InvalidAndDifferent", "\xFF.c", "./\xFF.c", false},
      {"BackslashIsNotASeparator", "x\\a.c", "x/a.c", false},
  };
  const std::string abs = dir_ + "/a.c";
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // The absolute path is known only at run time, so it is put in by case name. A null b would
    // not do as the marker, since other cases use null as a real argument.
    const char *b = std::string(c.name) == "RelativeAndAbsolute" ? abs.c_str() : c.b;
    EXPECT_EQ(PathEqual(c.a, b), c.want);
    // The order of the arguments must not matter.
    EXPECT_EQ(PathEqual(b, c.a), c.want);
    EXPECT_EQ(SamePath(c.a, b), c.want);
  }
}

TEST_F(PathDirTest, MakeDirectory) {
  std::ofstream("file") << "x";
  errno = 0;
  EXPECT_EQ(MakeDirectory(nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(MakeDirectory("d"), 0);
  EXPECT_TRUE(fs::is_directory("d"));
  EXPECT_EQ(MakeDirectory("d"), 0);  // already a directory
  // An existing entry counts as success only if it is a folder.
  EXPECT_EQ(MakeDirectory("file"), -1);
  // A missing parent is an error here; creating parents is left to MakeDirectories.
  EXPECT_EQ(MakeDirectory("no/parent"), -1);
  errno = 0;
  EXPECT_EQ(MakeDirectory("bad\xFF"), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(fs::exists("bad\xFF"));
}

TEST_F(PathDirTest, MakeDirectoriesCreatesEveryParent) {
  struct Case { const char *path; const char *check; };
  // The cases run in order in one folder, so the second finds a/b/c already made by the first. The
  // empty path creates nothing, and its check is just the working folder.
  const Case kCases[] = {
      {"a/b/c/", "a/b/c"},
      {"a/b/c", "a/b/c"},  // again: everything exists
      {"x//y///", "x/y"},
      {"p/./q/../r", "p/r"},
      {"", "."},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.path);
    MakeDirectories(c.path);
    EXPECT_TRUE(fs::is_directory(c.check));
  }
  // The path is walked piece by piece, so q is created before the ".." steps back out of it.
  EXPECT_TRUE(fs::is_directory("p/q"));
  // Neither null nor the root has anything to create, and both must return instead of ending the
  // process.
  MakeDirectories(nullptr);
  MakeDirectories("/");
  const std::string abs = dir_ + "/abs/one/two//";
  MakeDirectories(abs.c_str());
  EXPECT_TRUE(fs::is_directory(dir_ + "/abs/one/two"));
}

TEST_F(PathDirTest, MakeDirectoriesFailsOnAFileInTheWay) {
  ASSERT_EQ(mkdir("a", 0755), 0);
  std::ofstream("a/b") << "not a folder";
  struct Case { const char *name; std::string path; std::string failing; };
  // The message names the first piece that could not be made, not the whole path: a/b/c stops at
  // a/b, since b is a file. The call ends the process, so it runs in a child, and PlainOutput is
  // set there without touching this one.
  const Case kCases[] = {
      {"FileInTheMiddle", dir_ + "/a/b/c/", dir_ + "/a/b"},
      {"FileAtTheEnd", dir_ + "/a/b", dir_ + "/a/b"},
      {"Relative", "a/b/c", "a/b"},
      {"InvalidUtf8", "a/x\xFF/c", "a/x\xFF"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // The system's own error text follows; only its presence is checked.
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          MakeDirectories(c.path.c_str());
        },
        testing::ExitedWithCode(1),
        testing::MatchesRegex("fatal error: cannot create directory " + c.failing + ": [^\n]+\n"));
  }
  // The file in the way must still be there, not replaced by a folder.
  EXPECT_TRUE(fs::is_regular_file("a/b"));
}

}  // namespace
