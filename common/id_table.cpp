/*
 * Splits an id into a page number and a position within the page, and makes pages only when a
 * value is put there. Storing raises the bound end after the slot has been reserved, so an id
 * below end always has a directory entry, though its page may be null. Lookups, removals and walks
 * test against end first and rely on that.
 */
#include "common/id_table.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"

namespace {

const char *const kPath = "common/id_table";
constexpr uint32_t kFirstPageCount = 16;

// The slot of an id below end, or null when its page is not made.
void **SlotOf(const IdTable *table, uint32_t slot) {
  // With 10 page bits, id 2500 is in page 2 (2500 >> 10) at position 452 (2500 & 1023).
  void **page = table->pages[slot >> kIdTablePageBits];
  return page != nullptr ? &page[slot & (kIdTablePageSlots - 1)] : nullptr;
}

void **ReserveSlot(IdTable *table, uint32_t slot) {
  uint32_t index = slot >> kIdTablePageBits;
  if (index >= table->page_count) {
    // Doubling starts from the current count: index 40 takes 16 to 32 and then 64. The largest
    // positive id has page index 2^21 - 1, so count cannot overflow.
    uint32_t count = table->page_count != 0 ? table->page_count : kFirstPageCount;
    while (count <= index) count *= 2;
    table->pages = static_cast<void ***>(
        xrealloc(static_cast<void *>(table->pages), static_cast<size_t>(count) * sizeof(void **)));
    // Only the added part of the directory is cleared, since null marks a page not yet made and
    // the older entries are in use.
    memset(static_cast<void *>(table->pages + table->page_count), 0,
           static_cast<size_t>(count - table->page_count) * sizeof(void **));
    table->page_count = count;
  }
  if (table->pages[index] == nullptr) {
    size_t bytes = kIdTablePageSlots * sizeof(void *);
    table->pages[index] = static_cast<void **>(xmalloc(bytes));
    memset(static_cast<void *>(table->pages[index]), 0, bytes);
  }
  return &table->pages[index][slot & (kIdTablePageSlots - 1)];
}

}  // namespace

void IdTableInit(IdTable *table) { memset(static_cast<void *>(table), 0, sizeof(IdTable)); }

void IdTableFree(IdTable *table) {
  if (table == nullptr) return;
  for (uint32_t i = 0; i < table->page_count; i++) free(table->pages[i]);
  free(static_cast<void *>(table->pages));
  // Zeroing the fields drops the freed pointers, so a second call finds nothing to free.
  IdTableInit(table);
}

void IdTablePut(IdTable *table, int32_t id, void *value) {
  ORVO_CHECK_AT(kPath, id > 0);
  ORVO_CHECK_AT(kPath, value != nullptr);
  uint32_t slot = static_cast<uint32_t>(id);
  void **cell = ReserveSlot(table, slot);
  // A replacement leaves count unchanged, and the old value is not released.
  if (*cell == nullptr) table->count++;
  *cell = value;
  if (slot >= table->end) table->end = slot + 1;
}

void *IdTableFind(const IdTable *table, int32_t id) {
  if (id <= 0 || static_cast<uint32_t>(id) >= table->end) return nullptr;
  void **cell = SlotOf(table, static_cast<uint32_t>(id));
  return cell != nullptr ? *cell : nullptr;
}

void *IdTableRemove(IdTable *table, int32_t id) {
  if (id <= 0 || static_cast<uint32_t>(id) >= table->end) return nullptr;
  void **cell = SlotOf(table, static_cast<uint32_t>(id));
  if (cell == nullptr || *cell == nullptr) return nullptr;
  void *value = *cell;
  *cell = nullptr;
  table->count--;
  return value;
}

void IdTableRemoveFrom(IdTable *table, int32_t first_id, void (*release)(void *value)) {
  // Ids below 1 are never stored, so a smaller first_id means the whole table.
  uint32_t first = first_id > 0 ? static_cast<uint32_t>(first_id) : 1;
  for (uint32_t slot = table->end; slot > first;) {
    slot--;
    void **page = table->pages[slot >> kIdTablePageBits];
    if (page == nullptr) {
      // If slot is 2500 and page 2 is unmade, slot becomes 2048 and the next pass steps down to
      // 2047.
      slot &= ~(kIdTablePageSlots - 1);  // the whole unmade page at once
      continue;
    }
    void **cell = &page[slot & (kIdTablePageSlots - 1)];
    if (*cell == nullptr) continue;
    void *value = *cell;
    *cell = nullptr;
    // The cell is already null and the count lowered before release runs, so a callback that looks
    // up this id finds it absent.
    table->count--;
    release(value);
  }
  // Lowering the bound lets later walks skip the emptied range; its pages stay allocated for
  // reuse.
  if (table->end > first) table->end = first;
}

void *IdTableNext(const IdTable *table, int32_t *id) {
  // The walk resumes from the number in *id, not from a pointer, so the value just returned may be
  // removed between calls.
  uint32_t slot = *id < 0 ? 1 : static_cast<uint32_t>(*id) + 1;
  while (slot < table->end) {
    void **page = table->pages[slot >> kIdTablePageBits];
    if (page == nullptr) {
      // Jumps to the first id of the next page: from 1030 in an unmade page 1 to 2048.
      slot = ((slot >> kIdTablePageBits) + 1) << kIdTablePageBits;
      continue;
    }
    if (void *value = page[slot & (kIdTablePageSlots - 1)]) {
      *id = static_cast<int32_t>(slot);
      return value;
    }
    slot++;
  }
  return nullptr;
}
