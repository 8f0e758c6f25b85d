/*
 * Boxes pointers with a tag and an ownership flag, and maps string keys to such boxes. Each entry
 * sits in two structures at once: a bucket chain used for lookup and an age list used for
 * teardown. Insertion must link both, and entries leave only when the whole mapping is freed.
 */
#include "common/mapping.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"

MappingValue *mappingValueOfRaw(void *pointer) {
  MappingValue *value = static_cast<MappingValue *>(xmalloc(sizeof(MappingValue)));
  value->tag = MAPPING_VALUE_RAW;
  value->owned = 1;
  value->payload = pointer;
  return value;
}

namespace {

void ReleasePayload(MappingValue *value) {
  switch (static_cast<MappingValueTag>(value->tag)) {
    case MAPPING_VALUE_EXPR_VAL:
      FatalInternalError("ExprValFree is not available yet");
    case MAPPING_VALUE_POLY_TYPE:
      FatalInternalError("PolyTypeFree is not available yet");
    case MAPPING_VALUE_PATTERN_POLY_TYPE:
      FatalInternalError("finiPatternPolyType is not available yet");
    case MAPPING_VALUE_STORE_CTYPE:
      FatalInternalError("StoreCTypeFree is not available yet");
    case MAPPING_VALUE_RAW:
      return;
  }
  // A tag outside 0 to 4, such as -1 or 5, matches no case and ends up here.
  FatalSymexecError("Unknown mapping value type");
}

}  // namespace

// The tag is consulted only for owned boxes; an unowned box is freed whatever its tag.
void mappingValueFree(MappingValue *value) {
  if (value == nullptr) return;
  if (value->owned) ReleasePayload(value);
  free(value);
}

// Arithmetic wraps at 32 bits. "a" enters as 0x61, becomes 0xCA898175 after the multiply and
// 0xCA881466 after the shift, and lands in bucket 9; an empty key gives bucket 0.
uint32_t charMappingBucket(const char *key) {
  uint32_t h = 0;
  for (const char *p = key; *p != '\0'; p++) {
    // Bytes enter as signed 8-bit values widened with their sign.
    h ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    h *= 0x5bd1e995u;
    h ^= h >> 15;
  }
  return h % kCharMappingBuckets;
}

charMapping *charMappingNew(int32_t copy_keys) {
  charMapping *mapping = static_cast<charMapping *>(xmalloc(sizeof(charMapping)));
  // Zeroing empties all buckets and the age list, and leaves type_pairs null as charMappingFree
  // expects.
  memset(mapping, 0, sizeof(charMapping));
  mapping->copy_keys = copy_keys;
  return mapping;
}

namespace {

// Both arguments must be non-null, which the callers check first. At most one entry can match,
// because insertion replaces the box of an equal key.
charMappingEntry *FindEntry(const char *key, const charMapping *mapping) {
  for (charMappingEntry *e = mapping->buckets[charMappingBucket(key)]; e != nullptr; e = e->next) {
    if (strcmp(e->key, key) == 0) return e;
  }
  return nullptr;
}

}  // namespace

void charMappingInsert(const char *key, MappingValue *value, charMapping *mapping) {
  if (mapping == nullptr) {
    mappingValueFree(value);
    FatalSymexecError("charMappingInsert: null mapping");
  }
  if (key == nullptr) {
    mappingValueFree(value);
    FatalSymexecError("charMappingInsert: null key");
  }
  charMappingEntry *existing = FindEntry(key, mapping);
  if (existing != nullptr) {
    MappingValue *old = existing->value;
    existing->value = value;
    mappingValueFree(old);
    return;
  }
  charMappingEntry *entry = static_cast<charMappingEntry *>(xmalloc(sizeof(charMappingEntry)));
  // Without copying, the caller's key must outlive the mapping and stay unchanged, since later
  // lookups compare against it.
  entry->key = mapping->copy_keys ? xstrdup(key) : const_cast<char *>(key);
  entry->value = value;
  const uint32_t bucket = charMappingBucket(key);
  entry->next = mapping->buckets[bucket];
  mapping->buckets[bucket] = entry;
  entry->older = mapping->newest;
  entry->newer = nullptr;
  // The previous newest entry needs its back link set before newest moves on; the first entry has
  // no predecessor.
  if (mapping->newest != nullptr) mapping->newest->newer = entry;
  mapping->newest = entry;
}

// The mapping still owns the returned box, which becomes invalid once its key is rebound or the
// mapping is freed.
MappingValue *charMappingFind(const char *key, const charMapping *mapping) {
  if (key == nullptr || mapping == nullptr) return nullptr;
  charMappingEntry *entry = FindEntry(key, mapping);
  return entry != nullptr ? entry->value : nullptr;
}

void charMappingFree(charMapping *mapping) {
  if (mapping == nullptr) return;
  if (mapping->type_pairs != nullptr) FatalInternalError("PolyTypeFree is not available yet");
  // The age list reaches every entry, so the buckets need no visit.
  charMappingEntry *e = mapping->newest;
  while (e != nullptr) {
    charMappingEntry *older = e->older;
    if (mapping->copy_keys) free(e->key);
    mappingValueFree(e->value);
    free(e);
    e = older;
  }
  free(mapping);
}
