#include "common/hashmap.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/list_scheme.h"

namespace {

HashMapEntry **BucketOf(const HashMap *map, const void *key) {
  return &map->buckets[map->hash(key) % kHashMapBuckets];
}

HashMapEntry *FindEntry(const HashMap *map, const void *key) {
  if (map->buckets == nullptr) return nullptr;
  for (HashMapEntry *e = *BucketOf(map, key); e != nullptr; e = e->next) {
    if (map->equal(e->key, key)) return e;
  }
  return nullptr;
}

void ReleaseEntry(const HashMap *map, HashMapEntry *e) {
  if (map->release_key != nullptr) map->release_key(e->key);
  if (map->release_value != nullptr) map->release_value(e->value);
  free(e);
}

// Frees a bucket chain from its oldest entry (its tail) to its newest.
void ReleaseChainOldestFirst(const HashMap *map, HashMapEntry *e) {
  HashMapEntry *reversed = list_scheme::ReverseNodes(e);
  while (reversed != nullptr) {
    HashMapEntry *next = reversed->next;
    ReleaseEntry(map, reversed);
    reversed = next;
  }
}

}  // namespace

HashMap *HashMapNew(HashMapHashFn hash, HashMapEqualFn equal, HashMapReleaseFn release_key,
                    HashMapReleaseFn release_value) {
  HashMap *map = static_cast<HashMap *>(malloc(sizeof(HashMap)));
  if (map == nullptr) FatalInternalError("failure in malloc().");
  HashMapInit(map, hash, equal, release_key, release_value);
  return map;
}

void HashMapInit(HashMap *map, HashMapHashFn hash, HashMapEqualFn equal,
                 HashMapReleaseFn release_key, HashMapReleaseFn release_value) {
  *map = HashMap{hash, equal, release_key, release_value, nullptr, nullptr};
}

void HashMapInsert(HashMap *map, void *key, void *value) {
  if (map->buckets == nullptr) {
    map->buckets = static_cast<HashMapEntry **>(calloc(kHashMapBuckets, sizeof(HashMapEntry *)));
    if (map->buckets == nullptr) FatalInternalError("failure in malloc().");
  }
  if (HashMapEntry *e = FindEntry(map, key)) {
    if (e->key != key && map->release_key != nullptr) map->release_key(e->key);
    if (e->value != value && map->release_value != nullptr) map->release_value(e->value);
    e->key = key;
    e->value = value;
    return;
  }
  HashMapEntry *e = static_cast<HashMapEntry *>(malloc(sizeof(HashMapEntry)));
  if (e == nullptr) FatalInternalError("failure in malloc().");
  HashMapEntry **bucket = BucketOf(map, key);
  *e = HashMapEntry{key, value, *bucket, map->newest, nullptr};
  *bucket = e;
  if (map->newest != nullptr) map->newest->newer = e;
  map->newest = e;
}

void *HashMapFind(const HashMap *map, const void *key, int *found) {
  HashMapEntry *e = FindEntry(map, key);
  if (found != nullptr) *found = e != nullptr;
  return e != nullptr ? e->value : nullptr;
}

void **HashMapFindSlot(const HashMap *map, const void *key) {
  HashMapEntry *e = FindEntry(map, key);
  return e != nullptr ? &e->value : nullptr;
}

void *HashMapRemove(HashMap *map, const void *key, int *found) {
  if (found != nullptr) *found = 0;
  if (map->buckets == nullptr) return nullptr;
  for (HashMapEntry **link = BucketOf(map, key); *link != nullptr; link = &(*link)->next) {
    HashMapEntry *e = *link;
    if (!map->equal(e->key, key)) continue;
    *link = e->next;
    if (e->newer != nullptr) e->newer->older = e->older;
    if (e->older != nullptr) e->older->newer = e->newer;
    if (map->newest == e) map->newest = e->older;
    void *value = e->value;
    if (map->release_key != nullptr) map->release_key(e->key);
    free(e);
    if (found != nullptr) *found = 1;
    return value;
  }
  return nullptr;
}

void HashMapForEach(const HashMap *map, HashMapVisitFn visit) {
  HashMapEntry *e = map->newest;
  while (e != nullptr) {
    HashMapEntry *older = e->older;  // the visitor may remove the entry it is given
    visit(e->key, e->value);
    e = older;
  }
}

void HashMapClear(HashMap *map) {
  if (map->buckets != nullptr) {
    for (uint32_t i = 0; i < kHashMapBuckets; i++) ReleaseChainOldestFirst(map, map->buckets[i]);
    free(map->buckets);
  }
  map->buckets = nullptr;
  map->newest = nullptr;
}

void HashMapFree(HashMap *map) {
  if (map == nullptr) return;
  HashMapClear(map);
  free(map);
}

uint64_t MurmurFmix64(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

uint32_t Murmur3X86_32(const void *bytes, size_t length, uint32_t seed) {
  const uint8_t *data = static_cast<const uint8_t *>(bytes);
  const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  const size_t nblocks = length / 4;
  uint32_t h = seed;
  for (size_t i = 0; i < nblocks; i++) {
    // Little-endian blocks whatever the host order.
    const uint8_t *p = data + 4 * i;
    uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    k *= c1;
    k = (k << 15) | (k >> 17);
    k *= c2;
    h ^= k;
    h = (h << 13) | (h >> 19);
    h = h * 5 + 0xe6546b64;
  }
  const uint8_t *tail = data + 4 * nblocks;
  uint32_t k = 0;
  switch (length & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = (k << 15) | (k >> 17);
      k *= c2;
      h ^= k;
  }
  h ^= static_cast<uint32_t>(length);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

uint32_t IntKeyHash(const void *key) {
  return static_cast<uint32_t>(MurmurFmix64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key))));
}
bool IntKeyEqual(const void *a, const void *b) { return a == b; }
void IntKeyNoFree(void *) {}

uint32_t IdKeyHash(const void *key) { return IntKeyHash(key); }
bool IdKeyEqual(const void *a, const void *b) { return a == b; }
void IdKeyNoFree(void *) {}

uint32_t PtrKeyHash(const void *key) { return IntKeyHash(key); }
bool PtrKeyEqual(const void *a, const void *b) { return a == b; }

constexpr uint32_t kStrKeySeed = 0xc4675a42;

uint32_t StrKeyHash(const void *key) {
  if (key == nullptr) return 0;
  const char *s = static_cast<const char *>(key);
  return Murmur3X86_32(s, strlen(s), kStrKeySeed);
}

bool StrKeyEqual(const void *a, const void *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}

void StrKeyFree(void *key) { free(key); }

void *IntToHashKey(int32_t id) { return reinterpret_cast<void *>(static_cast<intptr_t>(id)); }
intptr_t HashKeyToInt(const void *key) { return reinterpret_cast<intptr_t>(key); }
