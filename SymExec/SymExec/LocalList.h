// The local-variable table of an assertion, and the conversion of
// assertions between value form and addressable form.
//
// A table binds program variable ids to logic values, open-addressed with
// the id as its own hash (home slot id mod the slot count, linear probing;
// removal leaves a deleted mark that lookups step over), and kept in an
// insertion list that every walk follows newest first. It starts with 256
// slots and doubles them when an insertion finds every slot in use: C sets
// no bound on a function's locals. Only the slots ever filled take memory
// (an occupancy bitmap ranks them into a short array in slot order), so a
// small table, and a copy of one, stays small. Values and
// asm names are owned. Besides plain bindings, the inline-assembly model
// binds register operands (T_ASM_VALUE) and memory operands (T_ASM_MEM).
//
// In value form a local is bound to its current value; in addressable form
// to its address logic variable, its value lying in a data_at cell at that
// address. Locals of struct or union type are bound to their address in both.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct ExprVal;
struct PolyType;
struct SymbolEnv;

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
  int32_t home;
  uint8_t state;
  int32_t slot;          // where the probe placed it
  LocalListEntry *next;  // next older
  LocalListEntry *prev;  // next newer
};

// The slot count of a new table.
constexpr int32_t kLocalListCapacity = 256;

struct LocalList {
  int32_t count;
  LocalListEntry *head;  // newest
  int32_t slot_count;    // a power of two, kLocalListCapacity or more
  // Bit set: the slot is used or deleted; a grown table keeps its bits in
  // more_slots (owned) instead.
  uint64_t filled_slots[kLocalListCapacity / 64];
  uint64_t *more_slots;
  int32_t filled;                                    // bits set
  int32_t capacity;                                  // of by_slot
  LocalListEntry **by_slot;  // the filled slots' entries (owned), in slot order
};

LocalList *LocalListNew();
// The entry in that slot, used or deleted; null for an empty slot.
LocalListEntry *LocalListSlot(const LocalList *table, int32_t slot);
LocalListEntry *LocalFindEntry(int32_t id, LocalList *table);
ExprVal *LocalFind(int32_t id, LocalList *table);  // plain bindings only
// 1 after entering a plain binding with a copy of the value; 0, changing
// nothing, for no table or an id already present.
int32_t LocalInsert(int32_t id, const ExprVal *value, LocalList *table);
// The same, taking value over when it answers 1; on 0 value stays the caller's.
int32_t LocalInsertTake(int32_t id, ExprVal *value, LocalList *table);
int32_t LocalInsertBinding(int32_t id, int32_t kind, const char *name, const ExprVal *value,
                           LocalList *table);
// 0 unless kind is an asm kind and both name and value are given.
int32_t LocalInsertAsm(int32_t id, int32_t kind, const char *name, const ExprVal *value,
                       LocalList *table);
int32_t LocalHasAsmBinding(const LocalList *table);
int32_t LocalHasAsmValue(const LocalList *table, const ExprVal *value);
int32_t LocalRemove(int32_t id, LocalList *table);
LocalList *LocalListCopy(const LocalList *table);  // null gives null
LocalList *LocalListSubstExprVal(LocalList *table, const ExprVal *pattern,
                                 const ExprVal *replacement);
LocalList *LocalListSubstPolyType(LocalList *table, const PolyType *pattern,
                                  const PolyType *replacement);
// Consumes source. A plain binding already in the destination wins without
// comparison; asm bindings must agree.
LocalList *LocalListMerge(LocalList *destination, LocalList *source);
void LocalListFree(LocalList *table);  // null is fine
int32_t LocalListEqual(const LocalList *a, const LocalList *b);

// Fills the assertion module's local-table callback slots with the
// operations above; installing again is harmless.
void InstallLocalListCallbacks();

// In place; return the assertion.
Assertion *ToAddressable(Assertion *assertion, SymbolEnv *env);
Assertion *FromAddressable(Assertion *assertion);
// Converted deep copies.
AssertionList *AssertionListToAddressable(const AssertionList *list, SymbolEnv *env);
AssertionList *AssertionListFromAddressable(const AssertionList *list);
// Only reads list: stops with the error AssertionListToAddressable would
// stop with, else does nothing.
void AssertionListCheckAddressable(const AssertionList *list, SymbolEnv *env);
