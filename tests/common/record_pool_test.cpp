#include "common/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Counts the blocks asked for and can be told to fail.
int BlocksAsked = 0;
bool FailNext = false;

void *CountingMalloc(size_t size) {
  BlocksAsked++;
  if (FailNext) {
    FailNext = false;
    return nullptr;
  }
  return malloc(size);
}

class RecordPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BlocksAsked = 0;
    FailNext = false;
  }
};

TEST_F(RecordPoolTest, RecordsAreDistinctAlignedAndWritableAcrossBlocks) {
  // Three records a block: ten records span four blocks.
  RecordPool pool = RecordPoolMake(12, 3);
  EXPECT_GE(pool.record_size, 12u);
  EXPECT_EQ(pool.record_size % alignof(max_align_t), 0u);
  std::vector<char *> records;
  for (int i = 0; i < 10; i++) {
    auto *r = static_cast<char *>(RecordPoolTake(&pool, CountingMalloc));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(max_align_t), 0u);
    memset(r, 'a' + i, 12);
    records.push_back(r);
  }
  EXPECT_EQ(BlocksAsked, 4);
  // No record overlaps another: each still holds what was written to it.
  for (int i = 0; i < 10; i++) {
    for (int k = 0; k < 12; k++) ASSERT_EQ(records[i][k], 'a' + i) << i;
  }
  RecordPoolFree(&pool);
}

TEST_F(RecordPoolTest, GivenRecordsAreTakenAgainBeforeANewBlock) {
  RecordPool pool = RecordPoolMake(sizeof(void *), 2);
  void *a = RecordPoolTake(&pool, CountingMalloc);
  void *b = RecordPoolTake(&pool, CountingMalloc);
  RecordPoolGive(&pool, a);
  RecordPoolGive(&pool, nullptr);  // ignored
  RecordPoolGive(&pool, b);
  std::set<void *> again = {RecordPoolTake(&pool, CountingMalloc),
                            RecordPoolTake(&pool, CountingMalloc)};
  EXPECT_EQ(again, (std::set<void *>{a, b}));
  EXPECT_EQ(BlocksAsked, 1);
  void *c = RecordPoolTake(&pool, CountingMalloc);  // free list empty: a new block
  EXPECT_EQ(BlocksAsked, 2);
  EXPECT_EQ(again.count(c), 0u);
  RecordPoolFree(&pool);
}

TEST_F(RecordPoolTest, AFailedBlockGivesNullAndThePoolStaysUsable) {
  RecordPool pool = RecordPoolMake(16, 1);
  void *a = RecordPoolTake(&pool, CountingMalloc);
  ASSERT_NE(a, nullptr);
  FailNext = true;
  EXPECT_EQ(RecordPoolTake(&pool, CountingMalloc), nullptr);
  RecordPoolGive(&pool, a);
  EXPECT_EQ(RecordPoolTake(&pool, CountingMalloc), a);
  EXPECT_NE(RecordPoolTake(&pool, CountingMalloc), nullptr);
  RecordPoolFree(&pool);
  // Freed: the pool starts over with a new block.
  BlocksAsked = 0;
  EXPECT_NE(RecordPoolTake(&pool, CountingMalloc), nullptr);
  EXPECT_EQ(BlocksAsked, 1);
  RecordPoolFree(&pool);
}

TEST(PooledRecordTest, RecordsAreUsableAndGoBackForReuse) {
  RecordPool pool = RecordPoolMake(40, 4);
  std::vector<char *> records;
  for (bool fatal : {true, false, true, false, true}) {
    auto *r = static_cast<char *>(PooledRecordNew(&pool, fatal));
    ASSERT_NE(r, nullptr);
    memset(r, 'a' + static_cast<int>(records.size()), pool.record_size);
    records.push_back(r);
  }
  for (size_t i = 0; i < records.size(); i++) {
    for (size_t k = 0; k < pool.record_size; k++) ASSERT_EQ(records[i][k], 'a' + static_cast<int>(i));
  }
  for (char *r : records) PooledRecordFree(&pool, r);
  PooledRecordFree(&pool, nullptr);  // ignored
  RecordPoolFree(&pool);
}

#if defined(__SANITIZE_ADDRESS__)
// The checked build is what catches a pooled record released the wrong way:
// in a release build that free() would corrupt the heap.
TEST(PooledRecordDeathTest, ARecordReleasedWithFreeIsReported) {
  EXPECT_DEATH(
      {
        RecordPool pool = RecordPoolMake(32, 8);
        free(PooledRecordNew(&pool, true));
      },
      "alloc-dealloc-mismatch");
}
#endif

}  // namespace
