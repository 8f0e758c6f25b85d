// IdTable: values indexed by the ids a counter hands out.
//
// The slots, indexed by the id itself (null = absent), lie in pages of a
// fixed size under a directory, so insertion, lookup and removal are two
// array accesses and cost no allocation of their own beyond a page's first
// use. A page is made when an id of its range is first stored: the table
// pays a word for every id of the pages it uses, never for a range it holds
// nothing in, and growing never copies slots. It suits a table that holds
// most of the ids of its range. Iteration runs in increasing id order, which
// for ids from a counter is the order they were handed out.
// Removal leaves the bound where it is: walking it down over empty slots
// would cost, per removal, the ids other tables took since the last stored
// one, and a scope released after each function would pay that again and
// again. Releasing everything from a mark walks only the ids handed out since.
// The table never owns its values; a null value cannot be stored.
#pragma once

#include <cstdint>

struct IdTable {
  void ***pages;        // page_count pages (null until used) of kIdTablePageSlots slots
  uint32_t page_count;  // 0 until the first insertion
  uint32_t count;       // values stored
  uint32_t end;         // every stored id is below it; removal never lowers it
};

constexpr uint32_t kIdTablePageBits = 10;
constexpr uint32_t kIdTablePageSlots = 1u << kIdTablePageBits;

void IdTableInit(IdTable *table);
// Releases the pages (never the values); the table is empty and usable.
void IdTableFree(IdTable *table);
// id must be positive and value non-null; a stored value of the id is replaced.
void IdTablePut(IdTable *table, int32_t id, void *value);
void *IdTableFind(const IdTable *table, int32_t id);  // null when absent; any id is fine
// Returns the stored value, null when the id is absent.
void *IdTableRemove(IdTable *table, int32_t id);
// Removes every value of an id at or above first_id, the largest id first,
// handing each to release. Costs the ids from first_id to the bound.
void IdTableRemoveFrom(IdTable *table, int32_t first_id, void (*release)(void *value));
// Advances *id to the next stored id above it and returns that value; null
// (leaving *id alone) past the last. Start from 0 to visit all in id order.
void *IdTableNext(const IdTable *table, int32_t *id);
