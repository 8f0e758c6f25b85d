// IdTable: values indexed by the ids a counter hands out.
//
// The table is a slot array indexed by the id itself (null = absent), so
// insertion, lookup and removal are one array access and cost no allocation
// of their own. It pays a word for every id below its largest, stored or not:
// it suits a table that holds most of the ids of its range, not one kind among
// many drawing on a shared counter. Iteration runs in increasing id order,
// which for ids from a counter is the order they were handed out.
// The table never owns its values; a null value cannot be stored.
#pragma once

#include <cstdint>

struct IdTable {
  void **slots;       // capacity words
  uint32_t capacity;  // 0 until the first insertion
  uint32_t count;     // values stored
  uint32_t end;       // one past the largest stored id; 0 when empty
};

void IdTableInit(IdTable *table);
// Releases the slot array (never the values); the table is empty and usable.
void IdTableFree(IdTable *table);
// id must be positive and value non-null; a stored value of the id is replaced.
void IdTablePut(IdTable *table, int32_t id, void *value);
void *IdTableFind(const IdTable *table, int32_t id);  // null when absent; any id is fine
// Returns the stored value, null when the id is absent.
void *IdTableRemove(IdTable *table, int32_t id);
// Advances *id to the next stored id above it and returns that value; null
// (leaving *id alone) past the last. Start from 0 to visit all in id order.
void *IdTableNext(const IdTable *table, int32_t *id);
int32_t IdTableLastId(const IdTable *table);  // the largest stored id; 0 when empty
