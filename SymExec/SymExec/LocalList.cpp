// Local-variable tables: insertion and lookup.
#include "SymExec/SymExec/LocalList.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"

namespace {

// Probe slots from the id's home slot; returns the slot index of the id, or
// -1. first_free receives the first empty or deleted slot seen (or -1).
int32_t Probe(int32_t id, const LocalList *table, int32_t *first_free) {
  int32_t home = static_cast<int32_t>(static_cast<uint32_t>(id) & 0xFF);
  if (first_free != nullptr) *first_free = -1;
  for (int32_t i = 0; i < kLocalListCapacity; i++) {
    int32_t slot = (home + i) % kLocalListCapacity;
    const LocalListEntry *entry = &table->slots[slot];
    if (entry->state != LOCAL_SLOT_USED) {
      if (first_free != nullptr && *first_free < 0) *first_free = slot;
      if (entry->state == LOCAL_SLOT_EMPTY) return -1;
      continue;
    }
    if (entry->id == id) return slot;
  }
  return -1;
}

}  // namespace

LocalList *LocalListNew() {
  LocalList *table = static_cast<LocalList *>(xmalloc(sizeof(LocalList)));
  memset(static_cast<void *>(table), 0, sizeof(LocalList));
  return table;
}

LocalListEntry *LocalFindEntry(int32_t id, LocalList *table) {
  if (table == nullptr) return nullptr;
  int32_t slot = Probe(id, table, nullptr);
  return slot < 0 ? nullptr : &table->slots[slot];
}

ExprVal *LocalFind(int32_t id, LocalList *table) {
  LocalListEntry *entry = LocalFindEntry(id, table);
  if (entry == nullptr || entry->kind != T_LOCAL_PLAIN) return nullptr;
  return entry->value;
}

int32_t LocalInsertBinding(int32_t id, int32_t kind, const char *name, ExprVal *value,
                           LocalList *table) {
  if (table == nullptr || table->count >= kLocalListCapacity) return 0;
  int32_t free_slot = -1;
  if (Probe(id, table, &free_slot) >= 0 || free_slot < 0) return 0;
  if (value != nullptr) {
    FatalInternalError("LocalInsert: copying term values (ExprValDeepCopy) is not available yet");
  }
  LocalListEntry *entry = &table->slots[free_slot];
  entry->id = id;
  entry->kind = kind;
  entry->asm_name = xstrdup(name);
  entry->value = nullptr;
  entry->home = static_cast<uint8_t>(static_cast<uint32_t>(id) & 0xFF);
  entry->state = LOCAL_SLOT_USED;
  entry->prev = nullptr;
  entry->next = table->head;
  if (table->head != nullptr) table->head->prev = entry;
  table->head = entry;
  table->count++;
  return 1;
}

int32_t LocalInsert(int32_t id, ExprVal *value, LocalList *table) {
  return LocalInsertBinding(id, T_LOCAL_PLAIN, nullptr, value, table);
}

void LocalListFree(LocalList *table) {
  if (table == nullptr) return;
  for (LocalListEntry *entry = table->head; entry != nullptr; entry = entry->next) {
    if (entry->value != nullptr) {
      FatalInternalError("LocalListFree: releasing term values (ExprValFree) is not available yet");
    }
    free(entry->asm_name);
  }
  free(table);
}
