// Tagged mapping values and the name and id mappings.
//
// A MappingValue boxes one value of a few kinds (logic term, logic type,
// pattern type, storage type, raw pointer) with a flag saying whether the box
// owns it. charMapping binds names and intMapping binds ids to boxes, each in
// 11 fixed buckets, and both keep their entries in one list by age, newest
// first. A mapping owns every box inserted into it; whether a charMapping owns
// its keys is fixed at creation.
//
// The mappings serve the handful of pattern variables or ids of one rule
// application or substitution and are copied and freed often, hence the small
// fixed tables without resizing.
#pragma once

#include <cstdint>

struct ExprVal;
struct PolyType;
struct PatternPolyType;
struct StoreCType;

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

MappingValue *mappingValueOfExprVal(ExprVal *term, int32_t owned);
MappingValue *mappingValueOfPolyType(PolyType *type, int32_t owned);
MappingValue *mappingValueOfPatternPolyType(PatternPolyType *type, int32_t owned);
MappingValue *mappingValueOfStoreCType(StoreCType *type, int32_t owned);
// A new box with tag 4 and the owned flag set; the pointer itself is never
// released or copied by the box.
MappingValue *mappingValueOfRaw(void *pointer);
// Releases the payload by its tag when the box owns it, then the box; null is
// fine. An owned box with a tag above 4: "Unknown mapping value type".
void mappingValueFree(MappingValue *value);
// A deep copy of the payload by its tag whatever the owned flag (tag 4: the
// same pointer); null gives null.
void *mappingValuePayloadCopy(const MappingValue *value);
// Same tag and flag; an owned payload is deep-copied, a borrowed one shared.
MappingValue *mappingValueCopy(const MappingValue *value);
// Same tag, owned, payload deep-copied (tag 4 shared).
MappingValue *mappingValueDeepCopy(const MappingValue *value);

// ---- charMapping -------------------------------------------------------------

// One (logic type, pattern type) pair carried along with a name mapping.
struct charMappingTypePair {
  PolyType *type;             // owned
  PatternPolyType *pattern;   // owned
  charMappingTypePair *next;
};

struct charMappingEntry {
  char *key;              // owned only when the mapping copies keys
  MappingValue *value;    // owned
  charMappingEntry *older;
  charMappingEntry *newer;
  charMappingEntry *next;  // next entry of the same bucket
};

constexpr int32_t kCharMappingBuckets = 11;

struct charMapping {
  charMappingTypePair *type_pairs;  // owned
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
// Unbinds key (its box freed); null arguments or a missing key do nothing.
void charMappingRemove(const char *key, charMapping *mapping);
// The box bound to key, or null (also for null arguments).
MappingValue *charMappingFind(const char *key, const charMapping *mapping);
bool charMappingContains(const char *key, const charMapping *mapping);
// Copies re-insert the entries from the newest to the oldest, so the copy's
// age order is the source's reversed. charMappingCopy keeps the copy-keys flag
// and copies boxes with mappingValueCopy; charMappingDeepCopy always copies
// keys and copies boxes with mappingValueDeepCopy. Null gives null.
charMapping *charMappingCopy(const charMapping *mapping);
charMapping *charMappingDeepCopy(const charMapping *mapping);
charMappingTypePair *charMappingTypePairsCopy(const charMappingTypePair *pairs);
// Frees the type pairs, every entry (its key when the mapping copies keys, its
// box) and the mapping; null is fine.
void charMappingFree(charMapping *mapping);

// The bucket of a key: each byte, sign-extended, is mixed into the hash.
uint32_t charMappingBucket(const char *key);

// ---- intMapping ----------------------------------------------------------------

struct intMappingEntry {
  uint32_t id;
  MappingValue *value;  // owned
  intMappingEntry *older;
  intMappingEntry *newer;
  intMappingEntry *next;  // next entry of the same bucket
};

constexpr int32_t kIntMappingBuckets = 11;

struct intMapping {
  intMappingEntry *newest;
  intMappingEntry *buckets[kIntMappingBuckets];
};

intMapping *intMappingNew();
// As charMappingInsert; a null mapping frees the box and stops with
// "intMappingInsert: null mapping".
void intMappingInsert(uint32_t id, MappingValue *value, intMapping *mapping);
void intMappingRemove(uint32_t id, intMapping *mapping);
MappingValue *intMappingFind(uint32_t id, const intMapping *mapping);
bool intMappingContains(uint32_t id, const intMapping *mapping);
intMapping *intMappingCopy(const intMapping *mapping);
intMapping *intMappingDeepCopy(const intMapping *mapping);
void intMappingFree(intMapping *mapping);
