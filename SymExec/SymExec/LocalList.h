// The local-variable table of an assertion: up to 256 bindings from program
// variable ids to logic values, open-addressed with the id as its own hash
// and kept in an insertion list that walks newest first.
//
// Values are owned ExprVal terms. Until the term module lands, only absent
// values (null) can be stored; a term value stops with an internal error
// naming the operation.
#pragma once

#include <cstdint>

struct ExprVal;

enum LocalBindingKind : int32_t {
  T_LOCAL_PLAIN = 0,
  T_ASM_VALUE = 1,
  T_ASM_MEM = 2,
};

enum LocalSlotState : uint8_t {
  LOCAL_SLOT_EMPTY = 0,
  LOCAL_SLOT_USED = 1,
  LOCAL_SLOT_DELETED = 2,
};

struct LocalListEntry {
  int32_t id;
  int32_t kind;
  char *asm_name;  // owned; null for plain bindings
  ExprVal *value;  // owned; may be null
  uint8_t home;
  uint8_t state;
  LocalListEntry *next;  // next older
  LocalListEntry *prev;  // next newer
};

constexpr int32_t kLocalListCapacity = 256;

struct LocalList {
  int32_t count;
  LocalListEntry *head;  // newest
  LocalListEntry slots[kLocalListCapacity];
};

LocalList *LocalListNew();
LocalListEntry *LocalFindEntry(int32_t id, LocalList *table);
ExprVal *LocalFind(int32_t id, LocalList *table);
// 1 after entering a plain binding with a copy of the value; 0, changing
// nothing, for no table, a full table or an id already present.
int32_t LocalInsert(int32_t id, ExprVal *value, LocalList *table);
int32_t LocalInsertBinding(int32_t id, int32_t kind, const char *name, ExprVal *value,
                           LocalList *table);
void LocalListFree(LocalList *table);
