#include "common/id_table.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"

namespace {

const char *const kPath = "common/id_table";
constexpr uint32_t kFirstCapacity = 64;

void Reserve(IdTable *table, uint32_t id) {
  if (id < table->capacity) return;
  uint64_t capacity = table->capacity != 0 ? table->capacity : kFirstCapacity;
  while (capacity <= id) capacity *= 2;
  table->slots =
      static_cast<void **>(xrealloc(table->slots, static_cast<size_t>(capacity) * sizeof(void *)));
  memset(static_cast<void *>(table->slots + table->capacity), 0,
         static_cast<size_t>(capacity - table->capacity) * sizeof(void *));
  table->capacity = static_cast<uint32_t>(capacity);
}

}  // namespace

void IdTableInit(IdTable *table) { memset(static_cast<void *>(table), 0, sizeof(IdTable)); }

void IdTableFree(IdTable *table) {
  if (table == nullptr) return;
  free(table->slots);
  IdTableInit(table);
}

void IdTablePut(IdTable *table, int32_t id, void *value) {
  ORVO_CHECK_AT(kPath, id > 0);
  ORVO_CHECK_AT(kPath, value != nullptr);
  uint32_t slot = static_cast<uint32_t>(id);
  Reserve(table, slot);
  if (table->slots[slot] == nullptr) table->count++;
  table->slots[slot] = value;
  if (slot >= table->end) table->end = slot + 1;
}

void *IdTableFind(const IdTable *table, int32_t id) {
  if (id <= 0 || static_cast<uint32_t>(id) >= table->end) return nullptr;
  return table->slots[id];
}

void *IdTableRemove(IdTable *table, int32_t id) {
  void *value = IdTableFind(table, id);
  if (value == nullptr) return nullptr;
  table->slots[id] = nullptr;
  table->count--;
  // Keep end tight, so that the last id and the iteration bound stay exact.
  while (table->end > 0 && table->slots[table->end - 1] == nullptr) table->end--;
  return value;
}

void *IdTableNext(const IdTable *table, int32_t *id) {
  uint32_t slot = *id < 0 ? 1 : static_cast<uint32_t>(*id) + 1;
  for (; slot < table->end; slot++) {
    if (table->slots[slot] != nullptr) {
      *id = static_cast<int32_t>(slot);
      return table->slots[slot];
    }
  }
  return nullptr;
}

int32_t IdTableLastId(const IdTable *table) {
  return table->end != 0 ? static_cast<int32_t>(table->end - 1) : 0;
}
