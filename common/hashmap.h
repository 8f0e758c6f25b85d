// HashMap: a chained hash table with caller-supplied callbacks.
//
// Keys and values are opaque words; whether the map owns them is decided by
// the release callbacks given at creation (null callbacks release nothing).
// Besides its buckets the map keeps every entry in one list by age, so
// iteration runs from the newest entry to the oldest whatever the hashes.
// The bucket array is a power of two that doubles as the entry count passes
// it, so chains stay short however large a scope grows; iteration and
// release orders never depend on the bucket count.
#pragma once

#include <cstddef>
#include <cstdint>

using HashMapHashFn = uint32_t (*)(const void *key);
using HashMapEqualFn = bool (*)(const void *a, const void *b);
using HashMapReleaseFn = void (*)(void *word);
using HashMapVisitFn = void (*)(void *key, void *value);

struct HashMapEntry {
  void *key;
  void *value;
  HashMapEntry *next;   // next entry of the same bucket (older)
  HashMapEntry *older;  // age list, towards the oldest entry
  HashMapEntry *newer;  // age list, towards the newest entry
  uint32_t hash;        // the key's hash, kept so growing never calls back
};

struct HashMap {
  HashMapHashFn hash;
  HashMapEqualFn equal;
  HashMapReleaseFn release_key;    // may be null
  HashMapReleaseFn release_value;  // may be null
  HashMapEntry **buckets;          // bucket_count chains; null until the first insertion
  HashMapEntry *newest;            // head of the age list
  uint32_t bucket_count;           // a power of two; 0 without buckets
  uint32_t count;                  // entries stored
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
// Releases everything, grouped by hash modulo 211 from group 0 and each group
// from its oldest entry (the order of the first fixed-size table); the map
// stays usable.
void HashMapClear(HashMap *map);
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
