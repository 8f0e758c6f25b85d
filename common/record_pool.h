// RecordPool: records of one size, carved from large blocks and recycled
// through a free list, for records made and dropped by the million, where
// the general allocator's bookkeeping costs more than the record.
//
// A record handed out is uninitialised storage of record_size bytes, aligned
// for any scalar. Blocks go back only with RecordPoolFree, when no record of
// the pool is in use any more.
#pragma once

#include <cstddef>

struct RecordPool {
  size_t record_size;    // rounded up to a multiple of alignof(max_align_t)
  size_t block_records;  // records per block
  void *blocks;          // newest first, chained through their first word
  size_t used;           // records handed out of the newest block
  void *free_list;       // released records, chained through their first word
};

// An empty pool; no block is made before the first record is taken.
// Constant, so that a process-wide pool is ready before any static
// initialiser could take a record from it.
constexpr RecordPool RecordPoolMake(size_t record_size, size_t block_records) {
  constexpr size_t align = alignof(max_align_t);
  size_t size = record_size < sizeof(void *) ? sizeof(void *) : record_size;
  size = (size + align - 1) / align * align;
  size_t count = block_records > 0 ? block_records : 1;
  return RecordPool{size, count, nullptr, count, nullptr};
}

// A record, or null when allocate (malloc, or xmalloc, which never returns
// null) fails to give a new block.
void *RecordPoolTake(RecordPool *pool, void *(*allocate)(size_t));
void RecordPoolGive(RecordPool *pool, void *record);  // null is fine
// Releases every block; the pool is empty and usable again.
void RecordPoolFree(RecordPool *pool);

// A record of the pool's size, for a process-wide pool of tree nodes or the
// like. Release builds take it from the pool. The address sanitizer build
// gives each record its own allocation, so that a leaked or stale record
// still shows there, and makes it with operator new, so that a record
// released with free() instead of PooledRecordFree is reported as a
// mismatch. A failed allocation is fatal when asked, null otherwise.
void *PooledRecordNew(RecordPool *pool, bool fatal);
void PooledRecordFree(RecordPool *pool, void *record);  // null is fine
