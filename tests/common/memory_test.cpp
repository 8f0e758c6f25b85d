/*
 * Tests the growable string buffer and the small string and allocation helpers. A buffer starts
 * without memory, allocates at the first real append and grows by doubling; its text is then read
 * in place, duplicated, or detached, which hands the allocation to the caller and resets the
 * buffer.
 */
#include "common/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(StrBufTest, CapacityStartsAt64AndDoubles) {
  StrBuf b = StrBufNew();
  StrBufAppendChar(&b, 'x');
  EXPECT_EQ(b.capacity, 64u);
  // The terminating NUL needs room too: 100 characters take 101 bytes, so 64 doubles to 128, and
  // 200 take 201, so it doubles again to 256.
  std::string big(100, 'y');
  StrBuf c = StrBufNew();
  StrBufAppend(&c, big.c_str());
  EXPECT_EQ(c.capacity, 128u);
  StrBufAppend(&c, big.c_str());
  EXPECT_EQ(c.capacity, 256u);
  EXPECT_EQ(c.length, 200u);
  StrBufFree(&b);
  StrBufFree(&c);
}

TEST(StrBufTest, DetachOfUnusedBufferIsNewEmptyString) {
  StrBuf b = StrBufNew();
  char *s = StrBufDetach(&b);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
  EXPECT_EQ(b.data, nullptr);
  free(s);
}

TEST(StrBufTest, DetachHandsOverTheAllocation) {
  StrBuf b = StrBufNew();
  StrBufAppend(&b, "abc");
  char *data = b.data;
  char *s = StrBufDetach(&b);
  EXPECT_EQ(s, data);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.length, 0u);
  EXPECT_EQ(b.capacity, 0u);
  free(s);
}

TEST(StrBufTest, EmptyAppendsAllocateNothing) {
  StrBuf b = StrBufNew();
  StrBufAppend(&b, nullptr);
  // Nothing was allocated, so this test has no buffer to free.
  StrBufAppendBytes(&b, "abc", 0);
  StrBufAppendBytes(nullptr, "abc", 0);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_STREQ(StrBufCStr(&b), "");
}

TEST(StrBufTest, AppendingItselfWhileGrowing) {
  StrBuf b = StrBufNew();
  StrBufAppend(&b, std::string(60, 'a').c_str());
  StrBufAppendBytes(&b, b.data, b.length);  // grows past 64 while reading itself
  EXPECT_EQ(b.length, 120u);
  EXPECT_EQ(std::string(b.data), std::string(120, 'a'));
  // 126 bytes with the NUL fit in 128, so this copies from inside the buffer without growing it.
  StrBufAppendBytes(&b, b.data + 10, 5);
  EXPECT_EQ(b.length, 125u);
  StrBufFree(&b);
}

TEST(StrBufTest, FormattedAppend) {
  StrBuf b = StrBufNew();
  StrBufAppendF(&b, "%s-%d", "x", 42);
  // The format pads 2.5 to "002.5", and the buffer takes over the allocated string, so the test
  // does not free it.
  StrBufAppendOwned(&b, xformat("%05.1f", 2.5));
  EXPECT_STREQ(StrBufCStr(&b), "x-42002.5");
  char *copy = StrBufDup(&b);
  EXPECT_STREQ(copy, "x-42002.5");
  free(copy);
  StrBufFree(&b);
}

TEST(StringsTest, Predicates) {
  EXPECT_TRUE(StrStartsWith("abc", ""));
  EXPECT_FALSE(StrStartsWith(nullptr, ""));
  EXPECT_TRUE(StrStartsWith("abc", "ab"));
  EXPECT_TRUE(StrEqual(nullptr, nullptr));
  EXPECT_FALSE(StrEqual("a", nullptr));
  EXPECT_FALSE(StrEndsWith("c", "abc"));
  EXPECT_TRUE(StrEndsWith("abc", "bc"));
}

TEST(StringsTest, NdupCopiesEmbeddedNuls) {
  char *s = xstrndup("a\0b", 3);
  // Four bytes are compared to cover the added terminator as well as the NUL inside the text.
  EXPECT_EQ(memcmp(s, "a\0b\0", 4), 0);
  free(s);
  char *e = xstrndup(nullptr, 0);
  EXPECT_STREQ(e, "");
  free(e);
  EXPECT_EQ(xrealloc(xmalloc(8), 0), nullptr);
}

}  // namespace
