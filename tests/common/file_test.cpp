/*
 * Checks the C file helpers against real files: how flag bits become an fopen mode, how reads,
 * writes and opens answer bad arguments, and how a whole file is loaded into one buffer. Tests on
 * FileTest prepare files with Write, call the helper on Path, and check the bytes left behind with
 * Read. Mode selection and the scratch file need no folder, so they are plain tests. Tests share
 * no state, but the steps inside one may build on the file the previous step left.
 */
#include "common/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public TempDirTest {
 protected:
  FileTest() : TempDirTest("orvo_file") {}
};

// Bits are tried in the order 1, 2, 4, and bit 8 only drops the "b". So 6 (2|4) gives "wb", and 14
// (2|4|8) gives "w". Bits 8 and 16 pick no mode alone, hence nullptr.
TEST(FileOpenModeTest, FirstSetBitChoosesTheMode) {
  struct Case { int flags; const char *want; };
  const Case kCases[] = {
      {1, "rb"}, {2, "wb"}, {4, "ab"}, {3, "rb"}, {6, "wb"}, {5, "rb"}, {7, "rb"},
      {9, "r"},  {10, "w"}, {12, "a"}, {11, "r"}, {14, "w"},
      {0, nullptr}, {8, nullptr}, {16, nullptr}, {16 | 2, "wb"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.flags);
    const char *mode = FileOpenMode(c.flags);
    if (c.want == nullptr) {
      EXPECT_EQ(mode, nullptr);
    } else {
      ASSERT_NE(mode, nullptr);
      EXPECT_STREQ(mode, c.want);
    }
  }
}

TEST_F(FileTest, OpenFollowsTheMode) {
  Write("f", "old");
  // 3: read wins over write, so the file is not truncated.
  FILE *f = FileOpen(Path("f").c_str(), FILE_READ | FILE_WRITE);
  ASSERT_NE(f, nullptr);
  // Zero-filled, so the 3 bytes read are followed by a terminator for the string comparison.
  char buf[8] = {};
  EXPECT_EQ(FileRead(f, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "old");
  FileClose(f);
  EXPECT_EQ(Read("f"), "old");
  // 4: append.
  f = FileOpen(Path("f").c_str(), FILE_APPEND);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileWrite(f, "+new", 4), 4u);
  // Closing flushes the stdio buffer; reading the file back before this could miss the new bytes.
  FileClose(f);
  EXPECT_EQ(Read("f"), "old+new");
  // 10: text write truncates.
  f = FileOpen(Path("f").c_str(), FILE_WRITE | FILE_TEXT);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileWrite(f, "w", 1), 1u);
  FileClose(f);
  EXPECT_EQ(Read("f"), "w");
  // No mode, a null path, a missing file for reading, a directory.
  EXPECT_EQ(FileOpen(Path("f").c_str(), FILE_TEXT), nullptr);
  EXPECT_EQ(FileOpen(nullptr, FILE_READ), nullptr);
  EXPECT_EQ(FileOpen(Path("missing").c_str(), FILE_READ), nullptr);
  // Cleared first so that EISDIR can only come from this call. On Linux a plain fopen of a
  // directory for reading succeeds, so the helper has to refuse it itself.
  errno = 0;
  EXPECT_EQ(FileOpen(dir_.c_str(), FILE_READ), nullptr);
  EXPECT_EQ(errno, EISDIR);
  FileClose(nullptr);
}

TEST_F(FileTest, ReadAndWriteOfNothing) {
  FILE *f = FileOpen(Path("f").c_str(), FILE_WRITE);
  ASSERT_NE(f, nullptr);
  char buf[4];
  EXPECT_EQ(FileWrite(nullptr, "x", 1), 0u);
  EXPECT_EQ(FileWrite(f, nullptr, 1), 0u);
  EXPECT_EQ(FileWrite(f, "x", 0), 0u);
  EXPECT_EQ(FileRead(nullptr, buf, 1), 0u);
  EXPECT_EQ(FileRead(f, nullptr, 1), 0u);
  EXPECT_EQ(FileRead(f, buf, 0), 0u);
  FileClose(f);
  // Still empty: none of the rejected writes left a byte.
  EXPECT_EQ(Read("f"), "");
}

TEST_F(FileTest, PathFopenRejectsInvalidUtf8) {
  // The byte 0xFF never occurs in valid UTF-8, while the two-byte sequence C3 A9 used below is
  // well formed.
  const std::string bad = Path("bad\xFF");
  Write("bad\xFF", "x");  // the system accepts any bytes; we do not
  errno = 0;
  EXPECT_EQ(PathFopen(bad.c_str(), "rb"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  const std::string good = Path("\xC3\xA9t\xC3\xA9");
  FILE *f = PathFopen(good.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(fs::exists(good));
}

TEST_F(FileTest, ReadWholeFile) {
  struct Case { const char *name; std::string bytes; };
  // The binary case passes its length, 6, because construction from a bare literal would stop at
  // the embedded NUL. Its CR LF pair must come back untranslated.
  const Case kCases[] = {
      {"empty", ""},
      {"text", "int main(void) { return 0; }\n"},
      {"binary", std::string("a\0b\xFF\r\n", 6)},
      {"large", std::string(100000, 'z')},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    // A nonzero start value shows that the size is really stored, even for the empty file.
    size_t size = 12345;
    char *data = ReadWholeFileSized(Path(c.name).c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, c.bytes.size());
    EXPECT_EQ(std::string(data, size), c.bytes);
    // The terminator sits one past the reported size, so an empty file still yields a non-null
    // buffer holding one NUL.
    EXPECT_EQ(data[size], '\0');
    free(data);
    data = ReadWholeFile(Path(c.name).c_str());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(memcmp(data, c.bytes.data(), c.bytes.size()), 0);
    free(data);
  }
  size_t size = 12345;
  EXPECT_EQ(ReadWholeFileSized(Path("missing").c_str(), &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ReadWholeFile(Path("missing").c_str()), nullptr);
  EXPECT_EQ(ReadWholeFile(dir_.c_str()), nullptr);
  EXPECT_EQ(ReadWholeFile(nullptr), nullptr);
}

TEST_F(FileTest, ReadWholeFileRefusesWhatDoesNotFit) {
  // Sparse files: nothing is read, so the sizes cost no disk or memory. A
  // 32-bit position would wrap 2^32 + 5 to 5 bytes; the file must fail instead.
  struct Case { const char *name; off_t size; };
  // The first size, 2147483648, is one more than a signed 32-bit integer can hold.
  const Case kCases[] = {
      {"TwoGiB", off_t{1} << 31},
      {"WrapsToFive", (off_t{1} << 32) + 5},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    if (ftruncate(fd, c.size) != 0) {
      // GTEST_SKIP returns from the test, so the descriptor is closed first.
      close(fd);
      GTEST_SKIP() << "the temporary folder cannot hold sparse files";
    }
    close(fd);
    size_t size = 7;
    EXPECT_EQ(ReadWholeFileSized(path.c_str(), &size), nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST(TempFileTest, ScratchFileIsPrivateAndUnnamed) {
  FILE *f = TempFileOpen();
  ASSERT_NE(f, nullptr);
  struct stat st;
  ASSERT_EQ(fstat(fileno(f), &st), 0);
  EXPECT_EQ(st.st_nlink, 0u);  // already unlinked: gone when closed
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);  // not inherited
  ASSERT_GE(fputs("scratch", f), 0);
  // C requires repositioning or a flush between writing and reading the same stream.
  rewind(f);
  char buf[16] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 7u);
  EXPECT_STREQ(buf, "scratch");
  fclose(f);
}

}  // namespace
