// HashMap: a chained hash table of 211 buckets with caller-supplied callbacks.
//
// Keys and values are opaque words; whether the map owns them is decided by
// the release callbacks given at creation (null callbacks release nothing).
// Besides its buckets the map keeps every entry in one list by age, so
// iteration runs from the newest entry to the oldest whatever the hashes.
// The table never rehashes: it serves tables of a few thousand entries.
#pragma once

#include <cstddef>
#include <cstdint>

using HashMapHashFn = uint32_t (*)(const void *key);
using HashMapEqualFn = bool (*)(const void *a, const void *b);
using HashMapReleaseFn = void (*)(void *word);
using HashMapVisitFn = void (*)(void *key, void *value);

constexpr uint32_t kHashMapBuckets = 211;

struct HashMapEntry {
  void *key;
  void *value;
  HashMapEntry *next;   // next entry of the same bucket (older)
  HashMapEntry *older;  // age list, towards the oldest entry
  HashMapEntry *newer;  // age list, towards the newest entry
};

struct HashMap {
  HashMapHashFn hash;
  HashMapEqualFn equal;
  HashMapReleaseFn release_key;    // may be null
  HashMapReleaseFn release_value;  // may be null
  HashMapEntry **buckets;          // kHashMapBuckets chains; null until the first insertion
  HashMapEntry *newest;            // head of the age list
};

HashMap *HashMapNew(HashMapHashFn hash, HashMapEqualFn equal, HashMapReleaseFn release_key,
                    HashMapReleaseFn release_value);
void HashMapInit(HashMap *map, HashMapHashFn hash, HashMapEqualFn equal,
                 HashMapReleaseFn release_key, HashMapReleaseFn release_value);
// An existing equal key keeps its place; the stored key and value are
// released (when they are different pointers) and replaced by the given ones.
void HashMapInsert(HashMap *map, void *key, void *value);
// found (may be null) tells a stored null value from a missing key.
void *HashMapFind(const HashMap *map, const void *key, int *found);
void **HashMapFindSlot(const HashMap *map, const void *key);  // null when missing
// Releases the stored key and returns the value, which is not released.
void *HashMapRemove(HashMap *map, const void *key, int *found);
void HashMapForEach(const HashMap *map, HashMapVisitFn visit);  // newest first
void HashMapClear(HashMap *map);  // releases everything; the map stays usable
void HashMapFree(HashMap *map);   // null is fine

// Ready-made key callbacks. Integer and id keys are words made by IntToHashKey.
uint32_t IntKeyHash(const void *key);
bool IntKeyEqual(const void *a, const void *b);
void IntKeyNoFree(void *key);
uint32_t IdKeyHash(const void *key);
bool IdKeyEqual(const void *a, const void *b);
void IdKeyNoFree(void *key);
uint32_t PtrKeyHash(const void *key);
bool PtrKeyEqual(const void *a, const void *b);
uint32_t StrKeyHash(const void *key);  // a null string hashes to 0
bool StrKeyEqual(const void *a, const void *b);
void StrKeyFree(void *key);

void *IntToHashKey(int32_t id);  // sign-extended
intptr_t HashKeyToInt(const void *key);

// The hash functions under the key callbacks, exposed for known-answer tests.
uint64_t MurmurFmix64(uint64_t k);
uint32_t Murmur3X86_32(const void *bytes, size_t length, uint32_t seed);
