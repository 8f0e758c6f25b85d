#include "common/hashmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/memory.h"

namespace {

std::vector<intptr_t> g_visited;
void RecordKey(void *key, void *) { g_visited.push_back(HashKeyToInt(key)); }

std::vector<intptr_t> IterationOrder(const HashMap *map) {
  g_visited.clear();
  HashMapForEach(map, RecordKey);
  return g_visited;
}

// Counts releases so tests can tell what the map freed.
int g_released_values;
void CountValue(void *) { g_released_values++; }

TEST(HashMapTest, IteratesNewestFirstAndReplacesInPlace) {
  HashMap map;
  HashMapInit(&map, IntKeyHash, IntKeyEqual, IntKeyNoFree, nullptr);
  for (int k : {1, 2, 3}) HashMapInsert(&map, IntToHashKey(k), IntToHashKey(10 * k));
  EXPECT_EQ(IterationOrder(&map), (std::vector<intptr_t>{3, 2, 1}));
  HashMapInsert(&map, IntToHashKey(2), IntToHashKey(99));
  EXPECT_EQ(IterationOrder(&map), (std::vector<intptr_t>{3, 2, 1}));
  int found = -1;
  EXPECT_EQ(HashKeyToInt(HashMapFind(&map, IntToHashKey(2), &found)), 99);
  EXPECT_EQ(found, 1);
  HashMapClear(&map);
}

TEST(HashMapTest, RemovalKeepsTheAgeListLinked) {
  struct Case { const char *name; int remove; std::vector<intptr_t> want; };
  const Case kCases[] = {
      {"Newest", 4, {3, 2, 1}},
      {"Oldest", 1, {4, 3, 2}},
      {"Middle", 3, {4, 2, 1}},
      {"Missing", 7, {4, 3, 2, 1}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    HashMap *map = HashMapNew(IntKeyHash, IntKeyEqual, nullptr, nullptr);
    for (int k : {1, 2, 3, 4}) HashMapInsert(map, IntToHashKey(k), IntToHashKey(-k));
    int found = -1;
    void *value = HashMapRemove(map, IntToHashKey(c.remove), &found);
    EXPECT_EQ(found, c.remove <= 4);
    EXPECT_EQ(HashKeyToInt(value), c.remove <= 4 ? -c.remove : 0);
    EXPECT_EQ(IterationOrder(map), c.want);
    // A new insertion after the removal is the newest.
    HashMapInsert(map, IntToHashKey(5), nullptr);
    EXPECT_EQ(IterationOrder(map).front(), 5);
    HashMapFree(map);
  }
}

TEST(HashMapTest, EmptyMapAndNullValues) {
  HashMap map;
  HashMapInit(&map, IntKeyHash, IntKeyEqual, nullptr, nullptr);
  int found = -1;
  EXPECT_EQ(HashMapRemove(&map, IntToHashKey(1), &found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(map.buckets, nullptr);  // no buckets before the first insertion
  EXPECT_EQ(HashMapFind(&map, IntToHashKey(1), &found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(HashMapFindSlot(&map, IntToHashKey(1)), nullptr);
  HashMapInsert(&map, IntToHashKey(1), nullptr);
  EXPECT_EQ(HashMapFind(&map, IntToHashKey(1), &found), nullptr);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(HashMapFind(&map, IntToHashKey(1), nullptr), nullptr);
  // The slot writes through to the stored value.
  *HashMapFindSlot(&map, IntToHashKey(1)) = IntToHashKey(5);
  EXPECT_EQ(HashKeyToInt(HashMapFind(&map, IntToHashKey(1), nullptr)), 5);
  HashMapClear(&map);
  EXPECT_EQ(map.buckets, nullptr);
  EXPECT_EQ(map.newest, nullptr);
  HashMapInsert(&map, IntToHashKey(2), nullptr);  // usable after clearing
  EXPECT_EQ(IterationOrder(&map), (std::vector<intptr_t>{2}));
  HashMapClear(&map);
}

TEST(HashMapTest, StringKeysOwnedByTheMap) {
  // The map owns keys and values; ASan reports a double free or a leak if a
  // replacement releases the wrong words.
  HashMap *map = HashMapNew(StrKeyHash, StrKeyEqual, StrKeyFree, free);
  HashMapInsert(map, xstrdup("alpha"), xstrdup("1"));
  HashMapInsert(map, xstrdup("beta"), xstrdup("2"));
  HashMapInsert(map, xstrdup("alpha"), xstrdup("3"));  // new key and value pointers
  EXPECT_STREQ(static_cast<char *>(HashMapFind(map, "alpha", nullptr)), "3");
  char *value = static_cast<char *>(HashMapFind(map, "beta", nullptr));
  char *key_again = xstrdup("beta");
  HashMapInsert(map, key_again, value);  // same value pointer: not released
  EXPECT_STREQ(static_cast<char *>(HashMapFind(map, "beta", nullptr)), "2");
  int found = 0;
  char *removed = static_cast<char *>(HashMapRemove(map, "alpha", &found));
  EXPECT_EQ(found, 1);
  EXPECT_STREQ(removed, "3");  // the value is handed back, not released
  free(removed);
  HashMapFree(map);
}

TEST(HashMapTest, SameValuePointerIsNotReleased) {
  g_released_values = 0;
  HashMap map;
  HashMapInit(&map, IntKeyHash, IntKeyEqual, nullptr, CountValue);
  int a = 0, b = 0;
  HashMapInsert(&map, IntToHashKey(1), &a);
  HashMapInsert(&map, IntToHashKey(1), &a);
  EXPECT_EQ(g_released_values, 0);
  HashMapInsert(&map, IntToHashKey(1), &b);
  EXPECT_EQ(g_released_values, 1);
  HashMapClear(&map);
  EXPECT_EQ(g_released_values, 2);
}

TEST(HashMapTest, ManyKeysShareBuckets) {
  // More keys than buckets, so chains are walked and unlinked in the middle.
  HashMap map;
  HashMapInit(&map, IntKeyHash, IntKeyEqual, nullptr, nullptr);
  const int n = 2000;
  for (int k = -n / 2; k < n / 2; k++) HashMapInsert(&map, IntToHashKey(k), IntToHashKey(k * 3));
  for (int k = -n / 2; k < n / 2; k += 2) HashMapRemove(&map, IntToHashKey(k), nullptr);
  for (int k = -n / 2; k < n / 2; k++) {
    int found = -1;
    void *v = HashMapFind(&map, IntToHashKey(k), &found);
    ASSERT_EQ(found, (k - -n / 2) % 2 == 1) << k;
    if (found) {
      ASSERT_EQ(HashKeyToInt(v), k * 3);
    }
  }
  std::vector<intptr_t> order = IterationOrder(&map);
  ASSERT_EQ(order.size(), size_t(n / 2));
  for (size_t i = 0; i + 1 < order.size(); i++) ASSERT_GT(order[i], order[i + 1]);
  HashMapClear(&map);
}

// Visitors may remove the entry they are given: the next one is fetched first.
HashMap *g_map_for_visit;
void RemoveVisited(void *key, void *) { HashMapRemove(g_map_for_visit, key, nullptr); }

TEST(HashMapTest, VisitorMayRemoveItsEntry) {
  HashMap map;
  HashMapInit(&map, IntKeyHash, IntKeyEqual, nullptr, nullptr);
  for (int k : {1, 2, 3}) HashMapInsert(&map, IntToHashKey(k), nullptr);
  g_map_for_visit = &map;
  HashMapForEach(&map, RemoveVisited);
  EXPECT_EQ(map.newest, nullptr);
  HashMapClear(&map);
}

// Clearing releases bucket by bucket from bucket 0, each from its oldest entry.
std::vector<intptr_t> g_release_order;
void RecordRelease(void *key) { g_release_order.push_back(HashKeyToInt(key)); }
uint32_t ModTwoBucketHash(const void *key) { return uint32_t(HashKeyToInt(key) % 2); }

TEST(HashMapTest, ClearReleasesBucketsInOrderOldestFirst) {
  g_release_order.clear();
  HashMap map;
  HashMapInit(&map, ModTwoBucketHash, IntKeyEqual, RecordRelease, nullptr);
  for (int k : {1, 2, 3, 4, 5, 6}) HashMapInsert(&map, IntToHashKey(k), nullptr);
  HashMapClear(&map);
  EXPECT_EQ(g_release_order, (std::vector<intptr_t>{2, 4, 6, 1, 3, 5}));
}

TEST(HashMapTest, MurmurKnownAnswers) {
  struct Case { const char *name; std::string bytes; uint32_t seed; uint32_t want; };
  const Case kCases[] = {
      {"EmptySeed0", "", 0, 0},
      {"EmptySeed1", "", 1, 0x514e28b7},
      {"EmptySeedAllOnes", "", 0xffffffff, 0x81f16f39},
      {"FourZeroBytes", std::string(4, '\0'), 0, 0x2362f9de},
      {"HelloWorld", "Hello, world!", 0x9747b28c, 0x24884cba},
      {"QuickBrownFox", "The quick brown fox jumps over the lazy dog", 0x9747b28c, 0x2fa826cd},
      {"Abc", "abc", 0, 0xb3dd93fa},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Murmur3X86_32(c.bytes.data(), c.bytes.size(), c.seed), c.want);
  }
}

TEST(HashMapTest, StringKeyHashUsesTheFixedSeed) {
  struct Case { const char *key; uint32_t want; };
  const Case kCases[] = {
      {"", 0x64c78376},        {"a", 0x0f0c336a},     {"ab", 0x7ffd4e34},
      {"abc", 0x1e87dcdc},     {"abcd", 0x494e93ec},  {"main", 0xe67a5db1},
      {"int_value", 0x499d4c97}, {"\xc3\xa9t\xc3\xa9", 0xe5821a99},
      {"The quick brown fox jumps over the lazy dog", 0x1707a453},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(StrKeyHash(c.key), c.want);
  }
  EXPECT_EQ(StrKeyHash(nullptr), 0u);
  EXPECT_TRUE(StrKeyEqual(nullptr, nullptr));
  EXPECT_FALSE(StrKeyEqual(nullptr, "a"));
  EXPECT_FALSE(StrKeyEqual("a", nullptr));
  EXPECT_TRUE(StrKeyEqual("ab", std::string("ab").c_str()));
}

TEST(HashMapTest, IntegerKeyHashIsLowHalfOfFmix64) {
  struct Case { int64_t key; uint64_t fmix; };
  const Case kCases[] = {
      {0, 0},
      {1, 0xb456bcfc34c2cb2cULL},
      {2, 0x3abf2a20650683e7ULL},
      {42, 0x810879608e4259ccULL},
      {-1, 0x64b5720b4b825f21ULL},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(MurmurFmix64(uint64_t(c.key)), c.fmix);
    void *key = IntToHashKey(int32_t(c.key));  // sign-extended, so -1 is all ones
    EXPECT_EQ(IntKeyHash(key), uint32_t(c.fmix));
    EXPECT_EQ(IdKeyHash(key), uint32_t(c.fmix));
    EXPECT_EQ(PtrKeyHash(key), uint32_t(c.fmix));
    EXPECT_EQ(HashKeyToInt(key), c.key);
  }
}

}  // namespace

namespace {

// Keys that all land in one bucket whatever its count, so growing has to
// keep chains in order even when every entry shares one.
uint32_t ConstantHash(const void *) { return 7; }

TEST(HashMapTest, GrowingKeepsNewestFirstOrderAndLookups) {
  struct Case { const char *name; HashMapHashFn hash; int n; };
  const Case kCases[] = {
      {"SpreadHash", IntKeyHash, 100000},
      {"OneChain", ConstantHash, 300},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    HashMap map;
    HashMapInit(&map, c.hash, IntKeyEqual, nullptr, nullptr);
    // Keys inserted in a scrambled order, so the age order differs from the
    // key order and from any bucket order.
    std::vector<intptr_t> inserted;
    for (int i = 0; i < c.n; i++) {
      intptr_t k = (static_cast<int64_t>(i) * 7919) % c.n;
      HashMapInsert(&map, IntToHashKey(int32_t(k)), IntToHashKey(int32_t(-k)));
      inserted.push_back(k);
    }
    EXPECT_GE(map.bucket_count, uint32_t(c.n));
    EXPECT_EQ(map.bucket_count & (map.bucket_count - 1), 0u);  // a power of two
    EXPECT_EQ(map.count, uint32_t(c.n));
    std::vector<intptr_t> want(inserted.rbegin(), inserted.rend());
    EXPECT_EQ(IterationOrder(&map), want);
    // Re-inserting an old key keeps its place; removal and lookups still work.
    HashMapInsert(&map, IntToHashKey(int32_t(inserted[0])), IntToHashKey(1));
    EXPECT_EQ(IterationOrder(&map), want);
    for (int i = 0; i < c.n; i += 3) {
      HashMapRemove(&map, IntToHashKey(int32_t(inserted[size_t(i)])), nullptr);
    }
    std::vector<intptr_t> left;
    for (int i = c.n - 1; i >= 0; i--) {
      if (i % 3 != 0) left.push_back(inserted[size_t(i)]);
    }
    EXPECT_EQ(IterationOrder(&map), left);
    for (int i = 0; i < c.n; i++) {
      int found = -1;
      void *v = HashMapFind(&map, IntToHashKey(int32_t(inserted[size_t(i)])), &found);
      ASSERT_EQ(found, i % 3 != 0) << i;
      if (found) {
        ASSERT_EQ(HashKeyToInt(v), -inserted[size_t(i)]);
      }
    }
    HashMapClear(&map);
  }
}

// Chains of one bucket start with the most recent entry, before and after
// the bucket array grows.
TEST(HashMapTest, ChainsStayNewestFirstAcrossGrowth) {
  HashMap map;
  HashMapInit(&map, ConstantHash, IntKeyEqual, nullptr, nullptr);
  for (int k = 1; k <= 40; k++) HashMapInsert(&map, IntToHashKey(k), nullptr);
  ASSERT_GT(map.bucket_count, 16u);
  int want = 40;
  for (HashMapEntry *e = map.buckets[7 & (map.bucket_count - 1)]; e != nullptr; e = e->next) {
    EXPECT_EQ(HashKeyToInt(e->key), want--);
  }
  EXPECT_EQ(want, 0);
  HashMapClear(&map);
}

// Clearing a grown map releases in the same order as the fixed 211-bucket
// table: by hash modulo 211, then oldest first.
uint32_t IdentityHash(const void *key) { return uint32_t(HashKeyToInt(key)); }

TEST(HashMapTest, ClearOfAnySizeKeepsTheReleaseOrder) {
  for (int n : {1, 5, 32, 33, 1000}) {
    SCOPED_TRACE(n);
    g_release_order.clear();
    HashMap map;
    HashMapInit(&map, IdentityHash, IntKeyEqual, RecordRelease, nullptr);
    // Keys spread over the groups and repeating groups out of age order.
    std::vector<int> keys;
    for (int i = 0; i < n; i++) keys.push_back((i * 389 + 7) % 1000 + (i % 3) * 211 * 5);
    for (int k : keys) HashMapInsert(&map, IntToHashKey(k), nullptr);
    if (n == 1000) {
      ASSERT_GT(map.bucket_count, 211u);
    }
    std::vector<intptr_t> want;
    for (int g = 0; g < 211; g++) {
      for (int k : keys) {
        if (k % 211 == g) want.push_back(k);
      }
    }
    HashMapClear(&map);
    EXPECT_EQ(g_release_order, want);
    EXPECT_EQ(map.count, 0u);
    EXPECT_EQ(map.bucket_count, 0u);
  }
}

}  // namespace
