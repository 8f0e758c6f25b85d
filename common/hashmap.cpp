/*
 * Finds entries through bucket chains while a second, doubly linked list holds the same entries by
 * age. An insertion hashes the key, searches its chain, and either replaces the pair in place or
 * links a new entry at the head of both lists; growth rebuilds the chains from the age list alone.
 * Equal keys must have equal hashes, since a lookup compares stored hashes before it calls equal.
 * The key callbacks at the end are hash and equality pairs that keep this rule.
 */
#include "common/hashmap.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"

namespace {

constexpr uint32_t kFirstBucketCount = 16;
// Clearing releases entries grouped as the first fixed 211-bucket table did.
constexpr uint32_t kReleaseGroups = 211;

// The mask replaces a modulo and works only while bucket_count is a power of two. Hash 53 falls in
// bucket 5 of 16 (53 & 15) and in bucket 21 of 32 (53 & 31). The buckets must exist: with a count
// of 0 the mask would be all ones.
HashMapEntry **BucketOf(const HashMap *map, uint32_t hash) {
  return &map->buckets[hash & (map->bucket_count - 1)];
}

HashMapEntry *FindEntry(const HashMap *map, const void *key, uint32_t hash) {
  if (map->buckets == nullptr) return nullptr;
  for (HashMapEntry *e = *BucketOf(map, hash); e != nullptr; e = e->next) {
    // Comparing the stored hash first spares a call to equal for most entries that merely share
    // the bucket.
    if (e->hash == hash && map->equal(e->key, key)) return e;
  }
  return nullptr;
}

HashMapEntry **NewBuckets(uint32_t count) {
  auto **buckets = static_cast<HashMapEntry **>(calloc(count, sizeof(HashMapEntry *)));
  if (buckets == nullptr) FatalInternalError("failure in malloc().");
  return buckets;
}

// Doubles the bucket array. Entries are relinked from the oldest to the
// newest, so every chain still starts with its most recent entry.
void Grow(HashMap *map) {
  // At 2^30 buckets the array stops doubling, and further insertions only lengthen the chains.
  if (map->bucket_count >= (1u << 30)) return;
  HashMapEntry *oldest = map->newest;
  while (oldest != nullptr && oldest->older != nullptr) oldest = oldest->older;
  // The old array can go before the new one exists because the age list still reaches every entry.
  // Only the next links are rewritten; the entries themselves do not move.
  free(map->buckets);
  map->bucket_count *= 2;
  map->buckets = NewBuckets(map->bucket_count);
  for (HashMapEntry *e = oldest; e != nullptr; e = e->newer) {
    HashMapEntry **bucket = BucketOf(map, e->hash);
    e->next = *bucket;
    *bucket = e;
  }
}

// The key goes before the value, so a release_value callback must not read a key that release_key
// has freed.
void ReleaseEntry(const HashMap *map, HashMapEntry *e) {
  if (map->release_key != nullptr) map->release_key(e->key);
  if (map->release_value != nullptr) map->release_value(e->value);
  free(e);
}

}  // namespace

HashMap *HashMapNew(HashMapHashFn hash, HashMapEqualFn equal, HashMapReleaseFn release_key,
                    HashMapReleaseFn release_value) {
  HashMap *map = static_cast<HashMap *>(malloc(sizeof(HashMap)));
  if (map == nullptr) FatalInternalError("failure in malloc().");
  HashMapInit(map, hash, equal, release_key, release_value);
  return map;
}

// Whatever the map held before is overwritten without being released. A map set up here in the
// caller's own storage is emptied with HashMapClear; HashMapFree also frees the struct and so
// belongs to HashMapNew.
void HashMapInit(HashMap *map, HashMapHashFn hash, HashMapEqualFn equal,
                 HashMapReleaseFn release_key, HashMapReleaseFn release_value) {
  *map = HashMap{hash, equal, release_key, release_value, nullptr, nullptr, 0, 0};
}

void HashMapInsert(HashMap *map, void *key, void *value) {
  if (map->buckets == nullptr) {
    map->bucket_count = kFirstBucketCount;
    map->buckets = NewBuckets(map->bucket_count);
  }
  const uint32_t hash = map->hash(key);
  if (HashMapEntry *e = FindEntry(map, key, hash)) {
    // The pointer comparisons keep a key or value that is being stored again from being released
    // just before it is put back. The entry's hash and its place in both lists stay as they are,
    // because the new key equals the old one.
    if (e->key != key && map->release_key != nullptr) map->release_key(e->key);
    if (e->value != value && map->release_value != nullptr) map->release_value(e->value);
    e->key = key;
    e->value = value;
    return;
  }
  HashMapEntry *e = static_cast<HashMapEntry *>(malloc(sizeof(HashMapEntry)));
  if (e == nullptr) FatalInternalError("failure in malloc().");
  HashMapEntry **bucket = BucketOf(map, hash);
  *e = HashMapEntry{key, value, *bucket, map->newest, nullptr, hash};
  *bucket = e;
  if (map->newest != nullptr) map->newest->newer = e;
  map->newest = e;
  // The check comes after the entry is linked, so Grow carries it along: the 17th entry in 16
  // buckets makes 32.
  if (++map->count > map->bucket_count) Grow(map);
}

void *HashMapFind(const HashMap *map, const void *key, int *found) {
  HashMapEntry *e = map->buckets != nullptr ? FindEntry(map, key, map->hash(key)) : nullptr;
  if (found != nullptr) *found = e != nullptr;
  return e != nullptr ? e->value : nullptr;
}

// The returned address stays good while the entry is stored, even across growth. A write through
// it replaces the value without calling release_value.
void **HashMapFindSlot(const HashMap *map, const void *key) {
  HashMapEntry *e = map->buckets != nullptr ? FindEntry(map, key, map->hash(key)) : nullptr;
  return e != nullptr ? &e->value : nullptr;
}

void *HashMapRemove(HashMap *map, const void *key, int *found) {
  if (found != nullptr) *found = 0;
  if (map->buckets == nullptr) return nullptr;
  const uint32_t hash = map->hash(key);
  // link points at the pointer that leads to the current entry, either the bucket head or a next
  // field, so unlinking needs no special case for the first entry of a chain.
  for (HashMapEntry **link = BucketOf(map, hash); *link != nullptr; link = &(*link)->next) {
    HashMapEntry *e = *link;
    if (e->hash != hash || !map->equal(e->key, key)) continue;
    *link = e->next;
    if (e->newer != nullptr) e->newer->older = e->older;
    if (e->older != nullptr) e->older->newer = e->newer;
    if (map->newest == e) map->newest = e->older;
    map->count--;
    void *value = e->value;
    // The key is released only after the last comparison and after unlinking, so the caller may
    // pass the stored key itself.
    if (map->release_key != nullptr) map->release_key(e->key);
    free(e);
    if (found != nullptr) *found = 1;
    return value;
  }
  return nullptr;
}

// The visitor must not remove the next older entry, whose address is already held. Entries it
// newly inserts become the newest and are not visited.
void HashMapForEach(const HashMap *map, HashMapVisitFn visit) {
  HashMapEntry *e = map->newest;
  while (e != nullptr) {
    HashMapEntry *older = e->older;  // the visitor may remove the entry it is given
    visit(e->key, e->value);
    e = older;
  }
}

void HashMapClear(HashMap *map) {
  // Release by hash modulo 211, each group oldest first. Entries are taken
  // oldest first and put in group order by a stable sort: an insertion sort
  // for the few entries of most scopes, a pass through 211 lists otherwise.
  HashMapEntry *oldest = map->newest;
  while (oldest != nullptr && oldest->older != nullptr) oldest = oldest->older;
  const uint32_t count = map->count;
  // The map is made empty before a release callback runs, so a callback that looks into it finds
  // no half-freed entries. From here on the entries are reachable only through oldest.
  free(map->buckets);
  map->buckets = nullptr;
  map->newest = nullptr;
  map->bucket_count = 0;
  map->count = 0;
  if (oldest == nullptr) return;

  constexpr uint32_t kFew = 32;
  if (count <= kFew) {
    HashMapEntry *few[kFew];
    uint32_t n = 0;
    for (HashMapEntry *e = oldest; e != nullptr && n < kFew; e = e->newer) {
      HashMapEntry *moving = e;
      uint32_t at = n++;
      // The strict comparison leaves entries of one group in age order. Hashes 212, 5 and 1,
      // oldest first, are in groups 1, 5 and 1, so they are released as 212, 1, 5.
      while (at > 0 && few[at - 1]->hash % kReleaseGroups > moving->hash % kReleaseGroups) {
        few[at] = few[at - 1];
        at--;
      }
      few[at] = moving;
    }
    for (uint32_t i = 0; i < n; i++) ReleaseEntry(map, few[i]);
    return;
  }

  HashMapEntry *heads[kReleaseGroups] = {};
  HashMapEntry *tails[kReleaseGroups] = {};
  for (HashMapEntry *e = oldest; e != nullptr; e = e->newer) {
    uint32_t g = e->hash % kReleaseGroups;
    // The bucket chains are gone, so next is free to serve as the link of the group list.
    // Appending at the tail keeps each group oldest first.
    e->next = nullptr;
    if (tails[g] != nullptr) {
      tails[g]->next = e;
    } else {
      heads[g] = e;
    }
    tails[g] = e;
  }
  for (HashMapEntry *e : heads) {
    while (e != nullptr) {
      HashMapEntry *next = e->next;
      ReleaseEntry(map, e);
      e = next;
    }
  }
}

void HashMapFree(HashMap *map) {
  if (map == nullptr) return;
  HashMapClear(map);
  free(map);
}

// Each step can be undone (a shift-xor or a multiplication by an odd number), so distinct inputs
// give distinct results. Zero maps to zero.
uint64_t MurmurFmix64(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

// Whole four-byte blocks are mixed first, then the one to three bytes left over: a length of 7
// gives one block and a tail of 3.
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
  // The cases fall through so that a tail of n bytes gathers them all in k before the mixing in
  // case 1. With no tail, h is left alone.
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
  // Tail bytes of zero do not change k, so the length is what tells "a" from "a" followed by a
  // zero byte.
  h ^= static_cast<uint32_t>(length);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

uint32_t IntKeyHash(const void *key) {
  // The result keeps the low 32 bits of the mix. Without mixing, pointers aligned to 16 bytes
  // would all share bucket 0 of the first 16.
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
  // Null equals only null, which agrees with StrKeyHash giving null a fixed hash. A real string
  // that hashes to 0 is still told apart here.
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
}

void StrKeyFree(void *key) { free(key); }

// Going through intptr_t keeps the sign, so -1 becomes a word of all ones and HashKeyToInt gives
// back -1.
void *IntToHashKey(int32_t id) { return reinterpret_cast<void *>(static_cast<intptr_t>(id)); }
intptr_t HashKeyToInt(const void *key) { return reinterpret_cast<intptr_t>(key); }
