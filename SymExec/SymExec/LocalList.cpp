// Local-variable tables and the addressability conversion of assertions.
#include "SymExec/SymExec/LocalList.h"

#include <cstdlib>
#include <cstring>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Keeps the local-variable bindings of an assertion in a hash table keyed by variable id and
// converts assertions between value form and addressable form. Lookups probe for a slot, then turn
// it into an index into a compact pointer array by counting occupancy bits, so bitmap and array
// must change together. Insertions meet in one routine that also grows the table, while a second,
// linked view of the same entries gives walks their order. The conversions use these operations to
// move values between the bindings and the separation list, and refuse tables that hold asm
// operands.
const char *const kPath = "SymExec/SymExec/LocalList";

// Masking equals id mod slot_count only because slot_count is a power of two. With 256 slots id
// 300 has home 44, with 512 it has home 300. The unsigned casts let a negative id map to a valid
// slot too: -1 gives 255.
int32_t HomeSlot(int32_t id, const LocalList *table) {
  return static_cast<int32_t>(static_cast<uint32_t>(id) & static_cast<uint32_t>(table->slot_count - 1));
}

// A grown table no longer fits the inline bitmap, so every read of the bits has to go through this
// choice.
const uint64_t *SlotWords(const LocalList *table) {
  return table->more_slots != nullptr ? table->more_slots : table->filled_slots;
}

bool SlotFilled(const LocalList *table, int32_t slot) {
  // The word is slot / 64 and the bit is slot mod 64: slot 70 is bit 6 of word 1.
  return ((SlotWords(table)[slot >> 6] >> (slot & 63)) & 1) != 0;
}

// The position of slot among the filled slots: how many come before it.
int32_t SlotRank(const LocalList *table, int32_t slot) {
  // With slots 3, 44 and 70 filled, slot 70 has rank 2: two bits in word 0 and none below bit 6 in
  // word 1. For an empty slot the rank is the index where its entry would have to be inserted.
  const uint64_t *words = SlotWords(table);
  int32_t rank = 0;
  for (int32_t word = 0; word < (slot >> 6); word++) rank += __builtin_popcountll(words[word]);
  uint64_t below = (uint64_t{1} << (slot & 63)) - 1;
  return rank + __builtin_popcountll(words[slot >> 6] & below);
}

// Probe slots from the id's home slot; returns the slot index of the id, or
// -1. first_free receives the first empty or deleted slot seen (or -1).
int32_t Probe(int32_t id, const LocalList *table, int32_t *first_free) {
  int32_t home = HomeSlot(id, table);
  if (first_free != nullptr) *first_free = -1;
  // Visits each slot at most once, so the probe ends even when no slot is empty. If every slot is
  // in use and the id is absent, *first_free stays -1.
  for (int32_t i = 0; i < table->slot_count; i++) {
    int32_t slot = (home + i) & (table->slot_count - 1);
    if (!SlotFilled(table, slot)) {
      if (first_free != nullptr && *first_free < 0) *first_free = slot;
      // An id is placed in the first free slot of its probe path and slots never become empty
      // again, so it cannot lie beyond an empty one.
      return -1;
    }
    const LocalListEntry *entry = table->by_slot[SlotRank(table, slot)];
    if (entry->state != LOCAL_SLOT_USED) {
      if (first_free != nullptr && *first_free < 0) *first_free = slot;
      // A deleted slot can be reused, but the id may still sit further along, so the search goes
      // on.
      continue;
    }
    if (entry->id == id) return slot;
  }
  return -1;
}

// The entry of slot, made (zeroed) when the slot is empty.
LocalListEntry *ClaimSlot(LocalList *table, int32_t slot) {
  int32_t rank = SlotRank(table, slot);
  // A filled slot handed in for claiming is a deleted one: its entry is reused with its old
  // fields, and the caller must set them all again.
  if (SlotFilled(table, slot)) return table->by_slot[rank];
  if (table->filled == table->capacity) {
    // The pointer array grows 4, 8, 16 and so on, separately from the slot count.
    table->capacity = table->capacity == 0 ? 4 : table->capacity * 2;
    table->by_slot = static_cast<LocalListEntry **>(
        xrealloc(table->by_slot, static_cast<size_t>(table->capacity) * sizeof(LocalListEntry *)));
  }
  // Opens a gap at rank to keep slot order. Only pointers move, not entries, so the links of the
  // insertion list stay valid.
  memmove(&table->by_slot[rank + 1], &table->by_slot[rank],
          static_cast<size_t>(table->filled - rank) * sizeof(LocalListEntry *));
  auto *entry = static_cast<LocalListEntry *>(xmalloc(sizeof(LocalListEntry)));
  memset(static_cast<void *>(entry), 0, sizeof(LocalListEntry));
  entry->slot = slot;
  table->by_slot[rank] = entry;
  uint64_t *words = table->more_slots != nullptr ? table->more_slots : table->filled_slots;
  // From here on the ranks of all higher slots are one greater, which matches the shift made
  // above.
  words[slot >> 6] |= uint64_t{1} << (slot & 63);
  table->filled++;
  return entry;
}

bool IsAsmKind(int32_t kind) { return kind == T_ASM_VALUE || kind == T_ASM_MEM; }

[[noreturn]] void AsmConversionUnsupported() {
  FatalSymexecError("C addressability conversion of asm assertions is not implemented");
}

// The first data_at or undef_data_at node of the list at that address.
SepList *FindCell(SepList *list, const ExprVal *addr) {
  for (SepList *node = list; node != nullptr; node = node->next) {
    const Sep *sep = node->sep;
    if (sep == nullptr) continue;
    // Compared with ExprValEqual rather than by pointer, because a binding and its cell hold
    // separate copies of the address.
    if (sep->tag == SEP_DATA_AT && ExprValEqual(sep->data_at.addr, addr)) return node;
    if (sep->tag == SEP_UNDEF_DATA_AT && ExprValEqual(sep->undef_data_at.addr, addr)) return node;
  }
  return nullptr;
}

}  // namespace

LocalList *LocalListNew() {
  LocalList *table = static_cast<LocalList *>(xmalloc(sizeof(LocalList)));
  // Zeroing also clears the occupancy bits and leaves more_slots null, which selects the inline
  // bitmap.
  memset(static_cast<void *>(table), 0, sizeof(LocalList));
  table->slot_count = kLocalListCapacity;
  return table;
}

LocalListEntry *LocalListSlot(const LocalList *table, int32_t slot) {
  // The range tests must come before SlotFilled, which would otherwise index outside the bitmap.
  if (table == nullptr || slot < 0 || slot >= table->slot_count || !SlotFilled(table, slot)) {
    return nullptr;
  }
  return table->by_slot[SlotRank(table, slot)];
}

LocalListEntry *LocalFindEntry(int32_t id, LocalList *table) {
  if (table == nullptr) return nullptr;
  int32_t slot = Probe(id, table, nullptr);
  return slot < 0 ? nullptr : table->by_slot[SlotRank(table, slot)];
}

ExprVal *LocalFind(int32_t id, LocalList *table) {
  LocalListEntry *entry = LocalFindEntry(id, table);
  // Null therefore has three meanings: no such id, an asm binding, or a plain binding without a
  // value. LocalFindEntry tells them apart.
  if (entry == nullptr || entry->kind != T_LOCAL_PLAIN) return nullptr;
  return entry->value;
}

namespace {

// Declared ahead because Grow and InsertEntry call each other. The recursion stops at once, since
// the new table has twice the slots needed by the bindings entered into it.
int32_t InsertEntry(int32_t id, int32_t kind, const char *name, const ExprVal *copied,
                    ExprVal *owned, LocalList *table);

// An empty table of slot_count slots (a power of two, kLocalListCapacity or more).
LocalList *NewWithSlots(int32_t slot_count) {
  LocalList *table = LocalListNew();
  if (slot_count == kLocalListCapacity) return table;
  table->slot_count = slot_count;
  // Exact, as slot_count is a multiple of 64 here: 512 slots take 8 words.
  size_t words = static_cast<size_t>(slot_count / 64);
  table->more_slots = static_cast<uint64_t *>(xmalloc(words * sizeof(uint64_t)));
  memset(table->more_slots, 0, words * sizeof(uint64_t));
  return table;
}

// Doubles the slots of a table whose every slot is in use: the bindings are
// entered again, oldest first, so the insertion list keeps its order, and
// the deleted marks go.
void Grow(LocalList *table) {
  // Homes depend on the slot count, so the bindings cannot be moved over slot by slot; each is
  // probed for again in the larger table.
  LocalList *grown = NewWithSlots(table->slot_count * 2);
  LocalListEntry *oldest = table->head;
  while (oldest != nullptr && oldest->next != nullptr) oldest = oldest->next;
  for (LocalListEntry *e = oldest; e != nullptr; e = e->prev) {
    InsertEntry(e->id, e->kind, e->asm_name, nullptr, e->value, grown);
    // The value now belongs to the new table.
    e->value = nullptr;
  }
  // Frees the old entries but not their values, which have moved. Any LocalListEntry pointer
  // obtained before an insertion may therefore dangle after it, while the LocalList pointer itself
  // stays valid.
  for (int32_t i = 0; i < table->filled; i++) {
    free(table->by_slot[i]->asm_name);
    free(table->by_slot[i]);
  }
  free(table->by_slot);
  free(table->more_slots);
  *table = *grown;
  // Only the shell goes: its arrays now belong to table.
  free(grown);
}

// Enters id under kind with a copy of name and the value: owned is taken
// over, else copied is copied. 0, changing nothing, for no table or an id
// already present.
int32_t InsertEntry(int32_t id, int32_t kind, const char *name, const ExprVal *copied,
                    ExprVal *owned, LocalList *table) {
  if (table == nullptr) return 0;
  int32_t free_slot = -1;
  if (Probe(id, table, &free_slot) >= 0) return 0;
  // count leaves out deleted slots, so below this limit the probe has found a free or deleted slot
  // and free_slot is not -1.
  if (table->count >= table->slot_count) {
    Grow(table);
    // The first probe's result belongs to the old layout, so the slot has to be looked up again.
    Probe(id, table, &free_slot);
  }
  LocalListEntry *entry = ClaimSlot(table, free_slot);
  entry->id = id;
  entry->kind = kind;
  entry->asm_name = xstrdup(name);
  entry->value = owned != nullptr ? owned : ExprValDeepCopy(copied);
  entry->home = HomeSlot(id, table);
  entry->state = LOCAL_SLOT_USED;
  entry->prev = nullptr;
  // New bindings go to the front, which makes head the newest.
  entry->next = table->head;
  if (table->head != nullptr) table->head->prev = entry;
  table->head = entry;
  table->count++;
  return 1;
}

}  // namespace

int32_t LocalInsertBinding(int32_t id, int32_t kind, const char *name, const ExprVal *value,
                           LocalList *table) {
  return InsertEntry(id, kind, name, value, nullptr, table);
}

int32_t LocalInsert(int32_t id, const ExprVal *value, LocalList *table) {
  return LocalInsertBinding(id, T_LOCAL_PLAIN, nullptr, value, table);
}

int32_t LocalInsertTake(int32_t id, ExprVal *value, LocalList *table) {
  return InsertEntry(id, T_LOCAL_PLAIN, nullptr, nullptr, value, table);
}

int32_t LocalInsertAsm(int32_t id, int32_t kind, const char *name, const ExprVal *value,
                       LocalList *table) {
  if (!IsAsmKind(kind) || name == nullptr || value == nullptr) return 0;
  return LocalInsertBinding(id, kind, name, value, table);
}

int32_t LocalHasAsmBinding(const LocalList *table) {
  if (table == nullptr) return 0;
  for (const LocalListEntry *e = table->head; e != nullptr; e = e->next) {
    if (e->kind != T_LOCAL_PLAIN) return 1;
  }
  return 0;
}

int32_t LocalHasAsmValue(const LocalList *table, const ExprVal *value) {
  if (table == nullptr) return 0;
  for (const LocalListEntry *e = table->head; e != nullptr; e = e->next) {
    // Memory operands are passed over, even when their expression equals value.
    if (e->kind == T_ASM_VALUE && ExprValEqual(e->value, value)) return 1;
  }
  return 0;
}

int32_t LocalRemove(int32_t id, LocalList *table) {
  LocalListEntry *entry = LocalFindEntry(id, table);
  if (entry == nullptr) return 0;
  if (entry->prev != nullptr) {
    entry->prev->next = entry->next;
  } else {
    // An entry with no newer neighbour is the head.
    table->head = entry->next;
  }
  if (entry->next != nullptr) entry->next->prev = entry->prev;
  ExprValFree(entry->value);
  free(entry->asm_name);
  entry->value = nullptr;
  entry->asm_name = nullptr;
  entry->next = nullptr;
  entry->prev = nullptr;
  // The occupancy bit and the entry stay. With 256 slots ids 5 and 261 share home 5, so 261 may
  // sit in slot 6; if removing 5 emptied its slot, a lookup of 261 would stop there.
  entry->state = LOCAL_SLOT_DELETED;
  table->count--;
  return 1;
}

LocalList *LocalListCopy(const LocalList *table) {
  if (table == nullptr) return nullptr;
  // Sized by live bindings, not by the source's slots: 300 bindings give 512 slots, while a grown
  // table reduced to 100 copies into 256. Deleted marks are not carried over.
  int32_t slots = kLocalListCapacity;
  while (slots < table->count) slots *= 2;
  LocalList *copy = NewWithSlots(slots);
  const LocalListEntry *oldest = table->head;
  while (oldest != nullptr && oldest->next != nullptr) oldest = oldest->next;
  // Oldest first, so that the copy's insertion list runs like the source's.
  for (const LocalListEntry *e = oldest; e != nullptr; e = e->prev) {
    LocalInsertBinding(e->id, e->kind, e->asm_name, e->value, copy);
  }
  return copy;
}

LocalList *LocalListSubstExprVal(LocalList *table, const ExprVal *pattern,
                                 const ExprVal *replacement) {
  if (table == nullptr) return nullptr;
  for (LocalListEntry *e = table->head; e != nullptr; e = e->next) {
    // Slots depend on ids alone, so replacing a value needs no rehashing.
    e->value = ExprValSubst(e->value, pattern, replacement);
  }
  return table;
}

LocalList *LocalListSubstPolyType(LocalList *table, const PolyType *pattern,
                                  const PolyType *replacement) {
  if (table == nullptr) return nullptr;
  for (LocalListEntry *e = table->head; e != nullptr; e = e->next) {
    e->value = ExprValSubstPolyType(e->value, pattern, replacement);
  }
  return table;
}

LocalList *LocalListMerge(LocalList *destination, LocalList *source) {
  if (destination == nullptr) return source;
  // Merging a table with itself must stop here, or the call below would free the table being
  // returned.
  if (source == nullptr || source == destination) return destination;
  for (const LocalListEntry *e = source->head; e != nullptr; e = e->next) {
    LocalListEntry *held = LocalFindEntry(e->id, destination);
    if (held == nullptr) {
      // Enters a copy, since source is freed with its own values at the end.
      LocalInsertBinding(e->id, e->kind, e->asm_name, e->value, destination);
      continue;
    }
    if (e->kind == T_LOCAL_PLAIN && held->kind == T_LOCAL_PLAIN) continue;
    if (e->kind != held->kind || e->asm_name == nullptr || held->asm_name == nullptr ||
        strcmp(e->asm_name, held->asm_name) != 0 || !ExprValEqual(e->value, held->value)) {
      FatalSymexecError("Conflicting asm LOCAL bindings during merge");
    }
  }
  LocalListFree(source);
  return destination;
}

void LocalListFree(LocalList *table) {
  if (table == nullptr) return;
  // Walks the slot array, not the insertion list, because deleted entries are no longer linked but
  // still need freeing.
  for (int32_t i = 0; i < table->filled; i++) {
    LocalListEntry *e = table->by_slot[i];
    ExprValFree(e->value);  // null in a deleted entry
    free(e->asm_name);
    free(e);
  }
  free(table->by_slot);
  free(table->more_slots);
  free(table);
}

int32_t LocalListEqual(const LocalList *a, const LocalList *b) {
  int32_t count_a = a != nullptr ? a->count : 0;
  int32_t count_b = b != nullptr ? b->count : 0;
  // Ids are unique within a table, so equal counts and finding each id of a in b prove the same
  // set of ids. Insertion order plays no part, and a null table equals an empty one.
  if (count_a != count_b) return 0;
  if (a == nullptr) return 1;
  for (const LocalListEntry *e = a->head; e != nullptr; e = e->next) {
    const LocalListEntry *other = LocalFindEntry(e->id, const_cast<LocalList *>(b));
    if (other == nullptr) return 0;
    if (e->kind != T_LOCAL_PLAIN) {
      if (other->kind != e->kind || !StrEqual(other->asm_name, e->asm_name) ||
          !ExprValEqual(other->value, e->value)) {
        return 0;
      }
      continue;
    }
    // A plain binding without a value in b makes the tables unequal, even if the one in a has none
    // either.
    if (other->kind != T_LOCAL_PLAIN || other->value == nullptr ||
        !ExprValEqual(other->value, e->value)) {
      return 0;
    }
  }
  return 1;
}

void InstallLocalListCallbacks() {
  LocalListCallbacks callbacks{};
  callbacks.copy = LocalListCopy;
  callbacks.free = LocalListFree;
  callbacks.subst_expr = LocalListSubstExprVal;
  callbacks.subst_type = LocalListSubstPolyType;
  callbacks.merge = LocalListMerge;
  AssertionSetLocalListCallbacks(&callbacks);
}

// ---------------------------------------------------------------------------
// Addressability

namespace {

// The program variable of a binding that the conversion moves into a cell;
// null for a record, which stays bound to its address.
ProgVar *AddressableCellVar(const LocalListEntry *e, SymbolEnv *env) {
  ProgVar *var = EnvFindProgVarById(e->id, env);
  if (var == nullptr || var->ctype == nullptr) {
    FatalSymexecError("ToAddressable: unknown local variable %d", e->id);
  }
  if (CTypeIsRecord(var->ctype)) return nullptr;
  // The address variable is built from addr_id, so it must have been assigned.
  ORVO_CHECK_AT(kPath, var->addr_id != 0);
  return var;
}

}  // namespace

Assertion *ToAddressable(Assertion *assertion, SymbolEnv *env) {
  LocalList *old = assertion->local_list;
  if (LocalHasAsmBinding(old)) AsmConversionUnsupported();
  // Builds a second table because the old one is still being walked. A local x holding 5 with
  // address variable p becomes the binding x to p plus a data_at cell at p holding 5.
  LocalList *table = LocalListNew();
  for (const LocalListEntry *e = old != nullptr ? old->head : nullptr; e != nullptr; e = e->next) {
    ProgVar *var = AddressableCellVar(e, env);
    if (var == nullptr) {
      LocalInsert(e->id, e->value, table);
      continue;
    }
    ExprVal *addr = ExprValNewVar(var->addr_id);
    // The table gets a copy of addr; the original goes into the cell below.
    LocalInsert(e->id, addr, table);
    // NOTE: a local that holds no value yet gets an undef_data_at cell, not a
    // data_at cell without a value.
    Sep *cell = e->value != nullptr
                    ? SepNewDataAt(addr, TransType(var->ctype), ExprValDeepCopy(e->value))
                    : SepNewUndefDataAt(addr, TransType(var->ctype));
    assertion->sep_list = SepListPrepend(cell, assertion->sep_list);
  }
  LocalListFree(old);
  assertion->local_list = table;
  return assertion;
}

Assertion *FromAddressable(Assertion *assertion) {
  LocalList *table = assertion->local_list;
  if (LocalHasAsmBinding(table)) AsmConversionUnsupported();
  for (LocalListEntry *e = table != nullptr ? table->head : nullptr; e != nullptr; e = e->next) {
    // Takes the address out of the binding, so this loop must free it once the cell has been
    // looked up.
    ExprVal *addr = e->value;
    e->value = nullptr;
    SepList *cell = FindCell(assertion->sep_list, addr);
    if (cell != nullptr) {
      // The value is copied before its cell is removed. An undef_data_at cell leaves the binding
      // without a value, reversing what ToAddressable does for such a local.
      if (cell->sep->tag == SEP_DATA_AT) e->value = ExprValDeepCopy(cell->sep->data_at.value);
      assertion->sep_list = SepListRemove(cell, assertion->sep_list);
    }
    ExprValFree(addr);
  }
  return assertion;
}

AssertionList *AssertionListToAddressable(const AssertionList *list, SymbolEnv *env) {
  // The conversion works in place, so it runs on a copy and the caller's list stays as it was.
  AssertionList *copy = AssertionListDeepCopy(list);
  for (AssertionList *node = copy; node != nullptr; node = node->next) {
    if (node->assertion != nullptr) ToAddressable(node->assertion, env);
  }
  return copy;
}

void AssertionListCheckAddressable(const AssertionList *list, SymbolEnv *env) {
  for (const AssertionList *node = list; node != nullptr; node = node->next) {
    const LocalList *table = node->assertion != nullptr ? node->assertion->local_list : nullptr;
    // Repeats the checks in ToAddressable's order, asm bindings first and then the locals newest
    // first, so that the same error comes up first. The two must be kept in step.
    if (LocalHasAsmBinding(table)) AsmConversionUnsupported();
    for (const LocalListEntry *e = table != nullptr ? table->head : nullptr; e != nullptr;
         e = e->next) {
      ProgVar *var = AddressableCellVar(e, env);
      // The type is translated only so that an error in doing so shows here too; the result is
      // released.
      if (var != nullptr) NimbratypeFree(TransType(var->ctype));
    }
  }
}

AssertionList *AssertionListFromAddressable(const AssertionList *list) {
  AssertionList *copy = AssertionListDeepCopy(list);
  for (AssertionList *node = copy; node != nullptr; node = node->next) {
    if (node->assertion != nullptr) FromAddressable(node->assertion);
  }
  return copy;
}
