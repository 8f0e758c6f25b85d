// Tagged mapping values and the name mapping charMapping.
//
// A MappingValue boxes one value of a few kinds (logic term, logic type,
// pattern type, storage type, raw pointer) with a flag saying whether the box
// owns it. charMapping binds names to boxes in 11 fixed buckets and also keeps
// its entries in one list by age, newest first. The mapping owns every box
// inserted into it; whether it owns its keys is fixed at creation.
//
// Only raw values are built here so far: the payload kinds of tags 0 to 3 and
// their release live in the assertion and strategy layers, which are not
// wired in yet, so releasing such an owned box stops with an internal error.
#pragma once

#include <cstdint>

enum MappingValueTag : int32_t {
  MAPPING_VALUE_EXPR_VAL = 0,           // ExprVal
  MAPPING_VALUE_POLY_TYPE = 1,          // PolyType
  MAPPING_VALUE_PATTERN_POLY_TYPE = 2,  // PatternPolyType
  MAPPING_VALUE_STORE_CTYPE = 3,        // StoreCType
  MAPPING_VALUE_RAW = 4,                // raw pointer: never released or copied
};

struct MappingValue {
  int32_t tag;    // MappingValueTag
  int32_t owned;  // whether freeing the box releases the payload
  void *payload;
};

// A new box with tag 4 and the owned flag set; the pointer itself is never
// released or copied by the box.
MappingValue *mappingValueOfRaw(void *pointer);
// Releases the payload by its tag when the box owns it, then the box; null is
// fine. An owned box with a tag above 4: "Unknown mapping value type".
void mappingValueFree(MappingValue *value);

struct charMappingTypePair;  // (PolyType, PatternPolyType); none are built yet

struct charMappingEntry {
  char *key;              // owned only when the mapping copies keys
  MappingValue *value;    // owned
  charMappingEntry *older;
  charMappingEntry *newer;
  charMappingEntry *next;  // next entry of the same bucket
};

constexpr int32_t kCharMappingBuckets = 11;

struct charMapping {
  charMappingTypePair *type_pairs;  // always empty so far
  int32_t copy_keys;
  charMappingEntry *newest;  // head of the age list
  charMappingEntry *buckets[kCharMappingBuckets];
};

charMapping *charMappingNew(int32_t copy_keys);
// Binds key to value, which the mapping takes over. An existing equal key
// keeps its entry and place; only its box is replaced (the old one freed, the
// key given neither stored nor freed). A null mapping or key frees the box and
// stops with "charMappingInsert: null mapping" / "charMappingInsert: null key".
void charMappingInsert(const char *key, MappingValue *value, charMapping *mapping);
// The box bound to key, or null (also for null arguments).
MappingValue *charMappingFind(const char *key, const charMapping *mapping);
// Frees every entry (its key when the mapping copies keys, its box) and the
// mapping; null is fine.
void charMappingFree(charMapping *mapping);

// The bucket of a key: each byte, sign-extended, is mixed into the hash.
uint32_t charMappingBucket(const char *key);
