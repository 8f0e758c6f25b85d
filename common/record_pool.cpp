/*
 * Hands out fixed-size records, preferring released ones and otherwise carving the newest block in
 * order. Free records and blocks are chained through their own first word, so the lists need no
 * extra memory. The pool does no locking.
 */
#include "common/record_pool.h"

#include <cstdlib>
#include <new>

#include "common/memory.h"

namespace {

constexpr size_t kAlign = alignof(max_align_t);

// A block starts with its link to the next older block, then its records.
constexpr size_t kBlockHeader = kAlign;

void *&Link(void *p) { return *static_cast<void **>(p); }

}  // namespace

void *RecordPoolTake(RecordPool *pool, void *(*allocate)(size_t)) {
  if (pool->free_list != nullptr) {
    void *record = pool->free_list;
    pool->free_list = Link(record);
    return record;
  }
  // A new or freed pool has used equal to block_records, so its first take lands here without a
  // separate test for no blocks.
  if (pool->used == pool->block_records) {
    void *block = allocate(kBlockHeader + pool->record_size * pool->block_records);
    // Nothing in the pool has changed yet, so a later take can try again.
    if (block == nullptr) return nullptr;
    Link(block) = pool->blocks;
    pool->blocks = block;
    pool->used = 0;
  }
  char *records = static_cast<char *>(pool->blocks) + kBlockHeader;
  return records + pool->record_size * pool->used++;
}

void RecordPoolGive(RecordPool *pool, void *record) {
  if (record == nullptr) return;
  // Overwrites the record's first word; giving a record twice would make the list loop.
  Link(record) = pool->free_list;
  pool->free_list = record;
}

void RecordPoolFree(RecordPool *pool) {
  while (pool->blocks != nullptr) {
    void *older = Link(pool->blocks);
    free(pool->blocks);
    pool->blocks = older;
  }
  pool->used = pool->block_records;
  pool->free_list = nullptr;
}

#if defined(__SANITIZE_ADDRESS__)

void *PooledRecordNew(RecordPool *pool, bool fatal) {
  return fatal ? ::operator new(pool->record_size) : ::operator new(pool->record_size, std::nothrow);
}

void PooledRecordFree(RecordPool *, void *record) { ::operator delete(record); }

#else

void *PooledRecordNew(RecordPool *pool, bool fatal) {
  return RecordPoolTake(pool, fatal ? xmalloc : malloc);
}

void PooledRecordFree(RecordPool *pool, void *record) { RecordPoolGive(pool, record); }

#endif
