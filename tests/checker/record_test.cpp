/*
 * Checks the binary form of worker records in both directions over temporary streams. For writing,
 * records made with WorkerRecordNew go through write_worker_record and the resulting bytes are
 * compared with strings assembled here. For reading, hand-made or previously written bytes go
 * through read_worker_records into a table. The byte builders do not call the writer, so a layout
 * mistake that writer and reader share still shows. The last test covers a stream that refuses the
 * data.
 */
#include "checker/record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Takes the current position as the size, so call it right after writing, before any seek. The
// final rewind lets the caller read the same stream again.
std::string Bytes(FILE *f) {
  fflush(f);
  long end = ftell(f);
  rewind(f);
  std::string s(static_cast<size_t>(end), '\0');
  EXPECT_EQ(fread(s.data(), 1, s.size(), f), s.size());
  rewind(f);
  return s;
}

// The rewind is also what permits reading after writing on the same stream. The caller closes the
// stream.
FILE *FromBytes(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

// Lowest byte first whatever the host's byte order: 0x01020304 gives 04 03 02 01.
std::string U32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string Str(const std::string &s) { return U32(static_cast<uint32_t>(s.size())) + s; }

// Seven length-prefixed strings without terminators, then three integers. For "done" that is 8
// bytes of kind, 6 * 4 for the empty strings and 3 * 4 for the integers, 44 in all.
std::string RecordBytes(const std::string &kind, const std::string &file = "", int32_t line = 0,
                        int32_t impl = 0, int32_t storage = 0) {
  return Str(kind) + Str(file) + Str("") + Str("") + Str("") + Str("") + Str("") +
         U32(static_cast<uint32_t>(line)) + U32(static_cast<uint32_t>(impl)) +
         U32(static_cast<uint32_t>(storage));
}

// Null strings are written like empty ones, as a zero length: 7 * 4 + 3 * 4 = 40 bytes.
TEST(RecordTest, AllEmptyRecordIsFortyBytes) {
  FILE *f = tmpfile();
  WorkerRecord *r =
      WorkerRecordNew(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
  write_worker_record(f, r);
  EXPECT_EQ(Bytes(f), std::string(40, '\0'));
  WorkerRecordFree(r);
  fclose(f);
}

// The line of -2 pins the two's complement form, and the storage value has four different bytes,
// so any wrong byte order shows.
TEST(RecordTest, LayoutIsLittleEndianInFieldOrder) {
  FILE *f = tmpfile();
  WorkerRecord *r = WorkerRecordNew("spec", "a.c", "f", "A", "B", "cn", "sg", -2, 1, 0x01020304);
  write_worker_record(f, r);
  std::string want = Str("spec") + Str("a.c") + Str("f") + Str("A") + Str("B") + Str("cn") +
                     Str("sg") + std::string("\xfe\xff\xff\xff", 4) + U32(1) +
                     std::string("\x04\x03\x02\x01", 4);
  EXPECT_EQ(Bytes(f), want);
  WorkerRecordFree(r);
  fclose(f);
}

TEST(RecordTest, RoundTripKeepsEveryFieldAndStopsAtDone) {
  FILE *f = tmpfile();
  WorkerRecord *a = WorkerRecordNew("function", "/x/a.c", "f", "", "", "", "sig", 7, 1, 2);
  WorkerRecord *b = WorkerRecordNew("spec", "/x/a.h", "f", "S", "D", "canon", "sig", -1, 0, 1);
  WorkerRecord *done = WorkerRecordNew("done", "", "", "", "", "", "", 0, 0, 0);
  write_worker_record(f, a);
  write_worker_record(f, b);
  write_worker_record(f, done);
  fputs("anything after done", f);
  rewind(f);
  WorkerRecordTable table = {};
  ASSERT_TRUE(read_worker_records(f, &table));
  // The "done" record ends the reading and is not stored itself, hence two records from three
  // written.
  ASSERT_EQ(table.count, 2);
  const WorkerRecord *got = table.items[1];
  EXPECT_STREQ(got->kind, "spec");
  EXPECT_STREQ(got->file, "/x/a.h");
  EXPECT_STREQ(got->function, "f");
  EXPECT_STREQ(got->spec, "S");
  EXPECT_STREQ(got->derived_from, "D");
  EXPECT_STREQ(got->canonical, "canon");
  EXPECT_STREQ(got->signature, "sig");
  EXPECT_EQ(got->line, -1);
  EXPECT_EQ(got->implementation, 0);
  EXPECT_EQ(got->storage, 1);
  EXPECT_EQ(table.items[0]->storage, 2);
  EXPECT_EQ(table.capacity, 64);
  WorkerRecordTableClear(&table);
  WorkerRecordFree(a);
  WorkerRecordFree(b);
  WorkerRecordFree(done);
  fclose(f);
}

// complete is the expected return value, true only when a "done" record was reached. records
// counts the whole records kept, which stay in the table even when reading fails.
struct ReadCase {
  const char *name;
  std::string bytes;
  bool complete;
  int records;
};

// The cut at 36 falls after 32 bytes of strings and the 4 of the line, so the last two integers
// are missing.
const ReadCase kReadCases[] = {
    {"DoneAlone", RecordBytes("done"), true, 0},
    {"DoneThenGarbage", RecordBytes("done") + "\x01\x02", true, 0},
    {"RecordsWithoutDone", RecordBytes("file", "a.c"), false, 1},
    {"Empty", "", false, 0},
    {"CutInsideALength", RecordBytes("file", "a.c") + "\x04\x00", false, 1},
    {"CutInsideAString", RecordBytes("file", "a.c") + U32(4) + "do", false, 1},
    {"CutInsideTheIntegers", RecordBytes("done").substr(0, 36), false, 0},
    {"LengthOverTheLimit", U32(67108865) + std::string(8, 'k'), false, 0},
    {"HugeLength", U32(0xFFFFFFFFu), false, 0},
};

TEST(RecordTest, Reading) {
  for (const ReadCase &c : kReadCases) {
    SCOPED_TRACE(c.name);
    FILE *f = FromBytes(c.bytes);
    WorkerRecordTable table = {};
    EXPECT_EQ(read_worker_records(f, &table), c.complete);
    EXPECT_EQ(table.count, c.records);
    WorkerRecordTableClear(&table);
    fclose(f);
  }
}

TEST(RecordTest, LengthAtTheLimitIsRead) {
  // 64 MiB of kind text and nothing behind it: read in full, then cut off.
  FILE *f = FromBytes(U32(67108864) + std::string(67108864, 'k'));
  WorkerRecordTable table = {};
  EXPECT_FALSE(read_worker_records(f, &table));
  EXPECT_EQ(ftell(f), 4 + 67108864);
  fclose(f);
}

TEST(RecordTest, LengthOverTheLimitIsNotRead) {
  // The bytes behind the length are never consumed.
  FILE *f = FromBytes(U32(67108865) + "abc");
  WorkerRecordTable table = {};
  EXPECT_FALSE(read_worker_records(f, &table));
  EXPECT_EQ(ftell(f), 4);
  fclose(f);
}

// The stream is buffered and a 44-byte record fits in the buffer, so a full device shows only on a
// flush. The test passes only if write_worker_record meets the error and exits before it returns.
// The block runs in a child process, which leaves the test program alive.
TEST(RecordDeathTest, FailedWriteEndsTheWorker) {
  EXPECT_EXIT(
      {
        FILE *f = fopen("/dev/full", "wb");
        WorkerRecord *r = WorkerRecordNew("done", "", "", "", "", "", "", 0, 0, 0);
        write_worker_record(f, r);
      },
      testing::ExitedWithCode(1), "Cannot write varnel worker output");
}

}  // namespace
