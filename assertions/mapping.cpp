/*
 * Implements two hash tables, one keyed by strings and one by 32-bit ids, whose values are tagged
 * boxes that hold a payload and a flag saying whether they own it. Inserting hands the box to the
 * table, which releases it when it is replaced, removed or freed with the table. Every entry is
 * linked twice: in a bucket chain for lookup and in an age list that copying and freeing walk from
 * newest to oldest. Pattern types are handled through a function table that must be installed with
 * SetMappingPatternTypeOps before a non-null one is copied or released.
 */
#include "assertions/mapping.h"

#include <cstdlib>
#include <cstring>

#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"

// ---- Boxes ---------------------------------------------------------------------

namespace {

MappingValue *NewBox(MappingValueTag tag, int32_t owned, void *payload) {
  MappingValue *value = static_cast<MappingValue *>(xmalloc(sizeof(MappingValue)));
  value->tag = tag;
  value->owned = owned;
  value->payload = payload;
  return value;
}

// Shared by all mappings in the program. Only the pointer is kept, so the function table must stay
// alive while mappings are in use.
const MappingPatternTypeOps *g_pattern_ops = nullptr;

// Only a program without the strategy layer can get here, and it has no
// pattern types to hold.
[[noreturn]] void PatternPolyTypeMissing(const char *operation) {
  FatalInternalError("%s is not linked into this program", operation);
}

void ReleasePatternType(PatternPolyType *type) {
  // Null is accepted before the function table is consulted, so a program that never installs one
  // can still handle empty pattern types.
  if (type == nullptr) return;
  if (g_pattern_ops == nullptr) PatternPolyTypeMissing("finiPatternPolyType");
  g_pattern_ops->release(type);
}

PatternPolyType *CopyPatternType(const PatternPolyType *type) {
  if (type == nullptr) return nullptr;
  if (g_pattern_ops == nullptr) PatternPolyTypeMissing("PatternPolyTypeDeepCopy");
  return g_pattern_ops->copy(type);
}

// Expects an owning box; mappingValueFree tests the flag first. The box itself is left for the
// caller to free.
void ReleasePayload(MappingValue *value) {
  switch (static_cast<MappingValueTag>(value->tag)) {
    case MAPPING_VALUE_EXPR_VAL:
      ExprValFree(static_cast<ExprVal *>(value->payload));
      return;
    case MAPPING_VALUE_POLY_TYPE:
      PolyTypeFree(static_cast<PolyType *>(value->payload));
      return;
    case MAPPING_VALUE_PATTERN_POLY_TYPE:
      ReleasePatternType(static_cast<PatternPolyType *>(value->payload));
      return;
    case MAPPING_VALUE_STORE_CTYPE:
      StoreCTypeFree(static_cast<StoreCType *>(value->payload));
      return;
    // A raw pointer has no known type to release, so it is left alone even in a box marked as
    // owning.
    case MAPPING_VALUE_RAW:
      return;
  }
  FatalSymexecError("Unknown mapping value type");
}

}  // namespace

void SetMappingPatternTypeOps(const MappingPatternTypeOps *ops) { g_pattern_ops = ops; }

MappingValue *mappingValueOfExprVal(ExprVal *term, int32_t owned) {
  return NewBox(MAPPING_VALUE_EXPR_VAL, owned, term);
}
MappingValue *mappingValueOfPolyType(PolyType *type, int32_t owned) {
  return NewBox(MAPPING_VALUE_POLY_TYPE, owned, type);
}
MappingValue *mappingValueOfPatternPolyType(PatternPolyType *type, int32_t owned) {
  return NewBox(MAPPING_VALUE_PATTERN_POLY_TYPE, owned, type);
}
MappingValue *mappingValueOfStoreCType(StoreCType *type, int32_t owned) {
  return NewBox(MAPPING_VALUE_STORE_CTYPE, owned, type);
}
MappingValue *mappingValueOfRaw(void *pointer) { return NewBox(MAPPING_VALUE_RAW, 1, pointer); }

// The box is freed in either case; the payload goes with it only if the box owns it.
void mappingValueFree(MappingValue *value) {
  if (value == nullptr) return;
  if (value->owned) ReleasePayload(value);
  free(value);
}

// Ignores the ownership flag and duplicates even a borrowed payload, which the caller must then
// release. A raw payload is the exception: the same pointer comes back.
void *mappingValuePayloadCopy(const MappingValue *value) {
  if (value == nullptr) return nullptr;
  switch (static_cast<MappingValueTag>(value->tag)) {
    case MAPPING_VALUE_EXPR_VAL:
      return ExprValDeepCopy(static_cast<const ExprVal *>(value->payload));
    case MAPPING_VALUE_POLY_TYPE:
      return PolyTypeDeepCopy(static_cast<const PolyType *>(value->payload));
    case MAPPING_VALUE_PATTERN_POLY_TYPE:
      return CopyPatternType(static_cast<const PatternPolyType *>(value->payload));
    case MAPPING_VALUE_STORE_CTYPE:
      return StoreCTypeDeepCopy(static_cast<const StoreCType *>(value->payload));
    case MAPPING_VALUE_RAW:
      return value->payload;
  }
  FatalSymexecError("Unknown mapping value type");
}

// Keeps the ownership flag. An owning box gets its own duplicate, while a borrowing box yields
// another borrower of the same payload, which must outlive both.
MappingValue *mappingValueCopy(const MappingValue *value) {
  if (value == nullptr) return nullptr;
  void *payload = value->owned ? mappingValuePayloadCopy(value) : value->payload;
  return NewBox(static_cast<MappingValueTag>(value->tag), value->owned, payload);
}

// The result is marked as owning even when the source only borrowed, so it no longer depends on
// the source's payload, except for raw pointers, which stay shared.
MappingValue *mappingValueDeepCopy(const MappingValue *value) {
  if (value == nullptr) return nullptr;
  return NewBox(static_cast<MappingValueTag>(value->tag), 1, mappingValuePayloadCopy(value));
}

// ---- The table shared by both mappings -----------------------------------------
//
// Entries sit at the front of their bucket and at the newest end of the age
// list; the two mappings differ only in how a key is hashed, compared, stored
// and released.

namespace {

// Does not look for an equal key, so callers must search first. On an empty table both heads are
// null, and the entry becomes the sole member of each list.
template <typename Entry>
void LinkNewest(Entry *entry, Entry **bucket, Entry **newest) {
  entry->next = *bucket;
  *bucket = entry;
  entry->older = *newest;
  entry->newer = nullptr;
  if (*newest != nullptr) (*newest)->newer = entry;
  *newest = entry;
}

// Detaches the entry from both lists but does not free it. The bucket chain has no back links and
// must be walked; the age list is patched directly through the entry's neighbours.
template <typename Entry>
void Unlink(Entry *entry, Entry **bucket, Entry **newest) {
  // Walks the links rather than the entries, so removing the first entry of a bucket needs no
  // special case.
  for (Entry **link = bucket; *link != nullptr; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      break;
    }
  }
  // An entry without a newer neighbour is the newest one, so the list head has to move to the next
  // older entry.
  if (entry->newer != nullptr) entry->newer->older = entry->older;
  else *newest = entry->older;
  if (entry->older != nullptr) entry->older->newer = entry->newer;
}

// An equal key keeps its entry and its places; only the box changes.
template <typename Entry>
void Replace(Entry *entry, MappingValue *value) {
  // The new box must not be the one already stored, since the old box is freed once the swap is
  // done.
  MappingValue *old = entry->value;
  entry->value = value;
  mappingValueFree(old);
}

}  // namespace

// ---- charMapping -------------------------------------------------------------

uint32_t charMappingBucket(const char *key) {
  uint32_t h = 0;
  // A byte 0xE9 enters as 0xFFFFFFE9 whether or not plain char is signed, so a key's bucket does
  // not depend on the platform's char type.
  for (const char *p = key; *p != '\0'; p++) {
    // Bytes enter as signed 8-bit values widened with their sign.
    h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    h *= 0x5bd1e995u;
    // Multiplication carries changes only towards higher bits; the shift brings them back down
    // before the next byte and the final modulo.
    h ^= h >> 15;
  }
  return h % kCharMappingBuckets;
}

// With copy_keys set, the table duplicates each new key and frees it later. With zero it stores
// the caller's pointer, so that string must stay alive and unchanged as long as its entry. The
// flag must not change once entries exist.
charMapping *charMappingNew(int32_t copy_keys) {
  charMapping *mapping = static_cast<charMapping *>(xmalloc(sizeof(charMapping)));
  memset(mapping, 0, sizeof(charMapping));
  mapping->copy_keys = copy_keys;
  return mapping;
}

namespace {

// Needs a non-null key and mapping; the public functions check both. Keys match by content, not by
// address.
charMappingEntry *FindEntry(const char *key, const charMapping *mapping) {
  for (charMappingEntry *e = mapping->buckets[charMappingBucket(key)]; e != nullptr; e = e->next) {
    if (strcmp(e->key, key) == 0) return e;
  }
  return nullptr;
}

// Leaves the links alone, so the entry must already be unlinked, or the whole table must be going
// away.
void FreeEntry(charMappingEntry *entry, const charMapping *mapping) {
  if (mapping->copy_keys) free(entry->key);
  mappingValueFree(entry->value);
  free(entry);
}

void FreeTypePairs(charMappingTypePair *pairs) {
  while (pairs != nullptr) {
    charMappingTypePair *next = pairs->next;
    ReleasePatternType(pairs->pattern);
    PolyTypeFree(pairs->type);
    free(pairs);
    pairs = next;
  }
}

// The caller chooses how boxes are copied, but the type pairs are always copied deeply.
charMapping *CopyCharMapping(const charMapping *mapping, int32_t copy_keys,
                             MappingValue *(*copy_box)(const MappingValue *)) {
  if (mapping == nullptr) return nullptr;
  charMapping *copy = charMappingNew(copy_keys);
  copy->type_pairs = charMappingTypePairsCopy(mapping->type_pairs);
  // Walking from newest to oldest while inserting reverses the age order: if A, B, C were inserted
  // in that order, the copy receives C, B, A and its newest entry is A.
  for (const charMappingEntry *e = mapping->newest; e != nullptr; e = e->older) {
    charMappingInsert(e->key, copy_box(e->value), copy);
  }
  return copy;
}

}  // namespace

// Takes over the box on every path, including the fatal ones, where it is freed before the error
// is raised.
void charMappingInsert(const char *key, MappingValue *value, charMapping *mapping) {
  if (mapping == nullptr) {
    mappingValueFree(value);
    FatalSymexecError("charMappingInsert: null mapping");
  }
  if (key == nullptr) {
    mappingValueFree(value);
    FatalSymexecError("charMappingInsert: null key");
  }
  // The entry keeps its first key pointer. With copy_keys zero, the string from the first insert
  // must therefore stay alive even after a later insert with equal text.
  if (charMappingEntry *existing = FindEntry(key, mapping)) {
    Replace(existing, value);
    return;
  }
  charMappingEntry *entry = static_cast<charMappingEntry *>(xmalloc(sizeof(charMappingEntry)));
  entry->key = mapping->copy_keys ? xstrdup(key) : const_cast<char *>(key);
  entry->value = value;
  LinkNewest(entry, &mapping->buckets[charMappingBucket(key)], &mapping->newest);
}

void charMappingRemove(const char *key, charMapping *mapping) {
  if (key == nullptr || mapping == nullptr) return;
  charMappingEntry *entry = FindEntry(key, mapping);
  if (entry == nullptr) return;
  // The bucket is computed before the entry is freed, which matters when the caller passes the
  // entry's own key string.
  Unlink(entry, &mapping->buckets[charMappingBucket(key)], &mapping->newest);
  FreeEntry(entry, mapping);
}

// The box still belongs to the mapping and is valid only until its key is replaced or removed or
// the mapping is freed. Null can also mean that a null box was stored; charMappingContains tells
// the two apart.
MappingValue *charMappingFind(const char *key, const charMapping *mapping) {
  if (key == nullptr || mapping == nullptr) return nullptr;
  charMappingEntry *entry = FindEntry(key, mapping);
  return entry != nullptr ? entry->value : nullptr;
}

bool charMappingContains(const char *key, const charMapping *mapping) {
  return key != nullptr && mapping != nullptr && FindEntry(key, mapping) != nullptr;
}

// Keeps the order of the pairs, unlike the copying of entries.
charMappingTypePair *charMappingTypePairsCopy(const charMappingTypePair *pairs) {
  charMappingTypePair *head = nullptr;
  charMappingTypePair **tail = &head;
  for (const charMappingTypePair *p = pairs; p != nullptr; p = p->next) {
    charMappingTypePair *copy = static_cast<charMappingTypePair *>(xmalloc(sizeof(charMappingTypePair)));
    copy->type = PolyTypeDeepCopy(p->type);
    copy->pattern = CopyPatternType(p->pattern);
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

charMapping *charMappingCopy(const charMapping *mapping) {
  // The null test is needed here because copy_keys is read before CopyCharMapping can make its own
  // check.
  return mapping == nullptr ? nullptr : CopyCharMapping(mapping, mapping->copy_keys, mappingValueCopy);
}

// Forces key copying on, so the result does not rely on the source's key strings even if the
// source borrowed them.
charMapping *charMappingDeepCopy(const charMapping *mapping) {
  return CopyCharMapping(mapping, 1, mappingValueDeepCopy);
}

void charMappingFree(charMapping *mapping) {
  if (mapping == nullptr) return;
  FreeTypePairs(mapping->type_pairs);
  // Each entry is on the age list exactly once, so following it reaches everything without
  // scanning the buckets.
  charMappingEntry *e = mapping->newest;
  while (e != nullptr) {
    charMappingEntry *older = e->older;
    FreeEntry(e, mapping);
    e = older;
  }
  free(mapping);
}

// ---- intMapping ----------------------------------------------------------------

intMapping *intMappingNew() {
  intMapping *mapping = static_cast<intMapping *>(xmalloc(sizeof(intMapping)));
  // Zeroing leaves every bucket and the age list empty.
  memset(mapping, 0, sizeof(intMapping));
  return mapping;
}

namespace {

// Ids that differ by a multiple of kIntMappingBuckets share a bucket, so lookups must still
// compare the full id.
intMappingEntry **IntBucket(uint32_t id, intMapping *mapping) { return &mapping->buckets[id % kIntMappingBuckets]; }

intMappingEntry *FindEntry(uint32_t id, const intMapping *mapping) {
  for (intMappingEntry *e = mapping->buckets[id % kIntMappingBuckets]; e != nullptr; e = e->next) {
    if (e->id == id) return e;
  }
  return nullptr;
}

// Reverses the age order in the same way as CopyCharMapping; ids are stored by value, so there is
// no key ownership to settle.
intMapping *CopyIntMapping(const intMapping *mapping, MappingValue *(*copy_box)(const MappingValue *)) {
  if (mapping == nullptr) return nullptr;
  intMapping *copy = intMappingNew();
  for (const intMappingEntry *e = mapping->newest; e != nullptr; e = e->older) {
    intMappingInsert(e->id, copy_box(e->value), copy);
  }
  return copy;
}

}  // namespace

// Any id is a valid key, zero included. The box is taken over even when the mapping is null.
void intMappingInsert(uint32_t id, MappingValue *value, intMapping *mapping) {
  if (mapping == nullptr) {
    mappingValueFree(value);
    FatalSymexecError("intMappingInsert: null mapping");
  }
  if (intMappingEntry *existing = FindEntry(id, mapping)) {
    Replace(existing, value);
    return;
  }
  intMappingEntry *entry = static_cast<intMappingEntry *>(xmalloc(sizeof(intMappingEntry)));
  entry->id = id;
  entry->value = value;
  LinkNewest(entry, IntBucket(id, mapping), &mapping->newest);
}

void intMappingRemove(uint32_t id, intMapping *mapping) {
  if (mapping == nullptr) return;
  intMappingEntry *entry = FindEntry(id, mapping);
  if (entry == nullptr) return;
  Unlink(entry, IntBucket(id, mapping), &mapping->newest);
  mappingValueFree(entry->value);
  free(entry);
}

// Returns the stored box, not a copy; the caller must not free it.
MappingValue *intMappingFind(uint32_t id, const intMapping *mapping) {
  if (mapping == nullptr) return nullptr;
  intMappingEntry *entry = FindEntry(id, mapping);
  return entry != nullptr ? entry->value : nullptr;
}

bool intMappingContains(uint32_t id, const intMapping *mapping) {
  return mapping != nullptr && FindEntry(id, mapping) != nullptr;
}

intMapping *intMappingCopy(const intMapping *mapping) { return CopyIntMapping(mapping, mappingValueCopy); }
intMapping *intMappingDeepCopy(const intMapping *mapping) {
  return CopyIntMapping(mapping, mappingValueDeepCopy);
}

// Reads the older link before freeing each entry, since the link lives inside the entry.
void intMappingFree(intMapping *mapping) {
  if (mapping == nullptr) return;
  intMappingEntry *e = mapping->newest;
  while (e != nullptr) {
    intMappingEntry *older = e->older;
    mappingValueFree(e->value);
    free(e);
    e = older;
  }
  free(mapping);
}
