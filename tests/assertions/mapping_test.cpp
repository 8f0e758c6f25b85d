/*
 * Checks two hash mappings, one keyed by strings and one by uint32_t ids, together with the tagged
 * boxes that hold their values. Entries are reached in two ways, through a bucket chosen from the
 * key and through an age list that runs from newest by way of older, and the tests watch that both
 * stay in step on insert, replace, remove and copy. The owned flag of a box decides whether its
 * payload is released or copied with it. Calls that should end in a fatal error run in a child
 * process, whose exit code and error text are compared.
 */
#include "assertions/mapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "semantics/nimbratype.h"
#include "tests/common/child_run.h"

namespace {

// Follows the older links from newest, so the keys come out newest first.
std::vector<std::string> AgeOrder(const charMapping *m) {
  std::vector<std::string> keys;
  for (const charMappingEntry *e = m->newest; e != nullptr; e = e->older) keys.push_back(e->key);
  return keys;
}

// Only its address matters: it serves as a raw payload that can be recognized by pointer.
int g_marker;

TEST(CharMappingTest, InsertFindAndReplaceKeepsOneEntryInPlace) {
  charMapping *m = charMappingNew(1);
  // The payloads are addresses of stack variables, so freeing a raw box must leave its payload
  // alone, even though owned is 1.
  int a = 1, b = 2, c = 3, a2 = 4;
  charMappingInsert("a", mappingValueOfRaw(&a), m);
  charMappingInsert("b", mappingValueOfRaw(&b), m);
  charMappingInsert("c", mappingValueOfRaw(&c), m);
  EXPECT_EQ(AgeOrder(m), (std::vector<std::string>{"c", "b", "a"}));
  // Replacing frees the first box (ASan watches) and keeps the age place.
  charMappingInsert("a", mappingValueOfRaw(&a2), m);
  EXPECT_EQ(AgeOrder(m), (std::vector<std::string>{"c", "b", "a"}));
  MappingValue *found = charMappingFind("a", m);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->tag, MAPPING_VALUE_RAW);
  EXPECT_EQ(found->owned, 1);
  EXPECT_EQ(found->payload, &a2);
  EXPECT_EQ(charMappingFind("b", m)->payload, &b);
  // Lookup treats an absent key, a null key and a null mapping alike and returns null, whereas
  // inserting with a null key or mapping is fatal.
  EXPECT_EQ(charMappingFind("d", m), nullptr);
  EXPECT_EQ(charMappingFind(nullptr, m), nullptr);
  EXPECT_EQ(charMappingFind("a", nullptr), nullptr);
  charMappingFree(m);
  charMappingFree(nullptr);
}

// The argument of charMappingNew chooses the key mode: 1 stores a copy of each key, 0 stores the
// caller's pointer, which must then outlive the mapping.
TEST(CharMappingTest, KeysAreCopiedOnlyWhenAsked) {
  char key[] = "name";
  charMapping *copying = charMappingNew(1);
  charMappingInsert(key, mappingValueOfRaw(&g_marker), copying);
  EXPECT_NE(copying->newest->key, key);
  key[0] = 'N';  // the copy is unaffected
  EXPECT_NE(charMappingFind("name", copying), nullptr);
  charMappingFree(copying);

  charMapping *borrowing = charMappingNew(0);
  charMappingInsert(key, mappingValueOfRaw(&g_marker), borrowing);
  EXPECT_EQ(borrowing->newest->key, key);
  // Replacing keeps the first key pointer; the one given is not stored.
  std::string other = "Name";
  // The key has the same text at another address, so the entry is matched by content. Storing this
  // pointer would leave it dangling once `other` is destroyed.
  charMappingInsert(other.c_str(), mappingValueOfRaw(nullptr), borrowing);
  EXPECT_EQ(borrowing->newest->key, key);
  EXPECT_EQ(borrowing->newest->value->payload, nullptr);
  charMappingFree(borrowing);  // leaves key alone
  EXPECT_STREQ(key, "Name");
}

TEST(CharMappingTest, BucketsMixSignExtendedBytes) {
  // Worked by hand from h ^= c; h *= 0x5bd1e995; h ^= h >> 15.
  auto reference = [](const char *key, bool signExtend) {
    // Starting from 0 is why the empty key falls into bucket 0.
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; p++) {
      // As a signed char, 0xC3 is -61, which widens to 0xFFFFFFC3 instead of 0x000000C3, so the
      // upper bits of the hash differ as well.
      uint32_t c = signExtend ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)))
                              : *p;
      h ^= c;
      h *= 0x5bd1e995u;
      h ^= h >> 15;
    }
    return h % 11;
  };
  EXPECT_EQ(charMappingBucket(""), 0u);
  // With h at 0, the first xor just gives 0x61. The product wraps to 3398009205, the shift and xor
  // turn it into 3397915750, and the remainder by 11 is bucket 9.
  EXPECT_EQ(charMappingBucket("a"), (0x61u * 0x5bd1e995u ^ ((0x61u * 0x5bd1e995u) >> 15)) % 11);
  const char *high = "\xC3\xA9t\xC3";
  EXPECT_EQ(charMappingBucket(high), reference(high, true));
  // The byte 0xC3 alone lands elsewhere than it would as 0xC3 unsigned.
  EXPECT_EQ(charMappingBucket("\xC3"), reference("\xC3", true));
  // Without this, the line above would prove nothing, because both readings of the byte could
  // share a bucket.
  EXPECT_NE(reference("\xC3", true), reference("\xC3", false));
  // Many keys in few buckets still find their own boxes.
  charMapping *m = charMappingNew(1);
  // Sized once up front, because the mapping stores addresses of the elements. Fifty keys in 11
  // buckets put at least five into some bucket.
  std::vector<int> values(50);
  for (int i = 0; i < 50; i++) {
    // The key belongs to a temporary string that dies at the end of the statement, so this needs a
    // mapping that copies its keys.
    charMappingInsert(("k" + std::to_string(i)).c_str(), mappingValueOfRaw(&values[i]), m);
  }
  for (int i = 0; i < 50; i++) {
    EXPECT_EQ(charMappingFind(("k" + std::to_string(i)).c_str(), m)->payload, &values[i]);
  }
  charMappingFree(m);
}

TEST(CharMappingTest, NullArgumentsAreFatalAfterFreeingTheBox) {
  struct Case {
    const char *name;
    // Picks which of the two arguments is null, so each message is provoked by one cause alone.
    bool nullMapping;
    const char *message;
  };
  const Case cases[] = {
      {"NullMapping", true, "fatal error: charMappingInsert: null mapping\n"},
      {"NullKey", false, "fatal error: charMappingInsert: null key\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      charMapping *m = c.nullMapping ? nullptr : charMappingNew(1);
      charMappingInsert(c.nullMapping ? "k" : nullptr, mappingValueOfRaw(&g_marker), m);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
  }
}

TEST(CharMappingTest, OwnedBoxOfUnknownTagIsFatal) {
  ChildResult r = RunPlainInChild([] {
    MappingValue *v = mappingValueOfRaw(nullptr);
    // An owned box has to know how to release its payload, which depends on the tag, so an unknown
    // tag cannot be passed over.
    v->tag = 9;
    mappingValueFree(v);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: Unknown mapping value type\n");
  // A borrowed box of any tag is just freed.
  MappingValue *v = mappingValueOfRaw(nullptr);
  v->tag = 9;
  v->owned = 0;
  mappingValueFree(v);
  mappingValueFree(nullptr);
}

std::vector<uint32_t> AgeOrder(const intMapping *m) {
  std::vector<uint32_t> ids;
  for (const intMappingEntry *e = m->newest; e != nullptr; e = e->older) ids.push_back(e->id);
  return ids;
}

// The age order starts as d, c, b, a. Removing c joins d to b, removing d makes b the newest, and
// removing a leaves b alone. The payloads are owned, so removal has to release them too.
TEST(CharMappingTest, RemoveUnlinksFromBucketAndAgeList) {
  charMapping *m = charMappingNew(1);
  for (const char *k : {"a", "b", "c", "d"}) charMappingInsert(k, mappingValueOfPolyType(PolyTypeNewProp(), 1), m);
  charMappingRemove("c", m);  // a middle entry
  charMappingRemove("d", m);  // the newest
  charMappingRemove("a", m);  // the oldest
  // An absent key, a null key and a null mapping are ignored.
  charMappingRemove("zz", m);
  charMappingRemove(nullptr, m);
  charMappingRemove("b", nullptr);
  EXPECT_EQ(AgeOrder(m), (std::vector<std::string>{"b"}));
  EXPECT_FALSE(charMappingContains("c", m));
  EXPECT_TRUE(charMappingContains("b", m));
  EXPECT_FALSE(charMappingContains(nullptr, m));
  // A key that was removed comes back as a new entry at the newest end, not in its old place.
  charMappingInsert("c", mappingValueOfRaw(&g_marker), m);
  EXPECT_EQ(AgeOrder(m), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(charMappingFind("c", m)->payload, &g_marker);
  charMappingFree(m);
}

// The order turns from c, b, a into a, b, c, which is what inserting while walking from newest to
// oldest gives. Copying a copy would turn it back.
TEST(CharMappingTest, CopiesReverseTheAgeOrderAndCopyPayloadsByOwnership) {
  charMapping *m = charMappingNew(1);
  // Inserted with owned 0, so the test keeps it and frees it once, after all three mappings are
  // gone.
  ExprVal *borrowed = ExprValNewConst(7);
  charMappingInsert("a", mappingValueOfExprVal(ExprValNewConst(1), 1), m);
  charMappingInsert("b", mappingValueOfExprVal(borrowed, 0), m);
  charMappingInsert("c", mappingValueOfStoreCType(StoreCTypeInt32(1), 1), m);
  // calloc leaves the other fields of the pair zero, so only the type has to be set.
  m->type_pairs = static_cast<charMappingTypePair *>(calloc(1, sizeof(charMappingTypePair)));
  m->type_pairs->type = PolyTypeNewList(PolyTypeNewProp());
  EXPECT_EQ(AgeOrder(m), (std::vector<std::string>{"c", "b", "a"}));

  charMapping *copy = charMappingCopy(m);
  EXPECT_EQ(AgeOrder(copy), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(copy->copy_keys, 1);
  ASSERT_NE(copy->type_pairs, nullptr);
  EXPECT_NE(copy->type_pairs->type, m->type_pairs->type);
  // Owned payloads are copied; the borrowed one is shared and stays borrowed.
  EXPECT_NE(charMappingFind("a", copy)->payload, charMappingFind("a", m)->payload);
  EXPECT_EQ(charMappingFind("b", copy)->payload, borrowed);
  EXPECT_EQ(charMappingFind("b", copy)->owned, 0);

  // A deep copy also clones what was borrowed and marks it as owned, so it no longer depends on
  // the lifetime of the original payload.
  charMapping *deep = charMappingDeepCopy(m);
  EXPECT_NE(charMappingFind("b", deep)->payload, borrowed);
  EXPECT_EQ(charMappingFind("b", deep)->owned, 1);
  EXPECT_NE(charMappingFind("c", deep)->payload, charMappingFind("c", m)->payload);

  charMappingFree(copy);  // leaves the borrowed term alone
  charMappingFree(deep);
  charMappingFree(m);
  ExprValFree(borrowed);
  EXPECT_EQ(charMappingCopy(nullptr), nullptr);
  EXPECT_EQ(charMappingDeepCopy(nullptr), nullptr);
}

// A plain copy keeps the borrowing mode and so depends on `key` staying alive; a deep copy stores
// its own keys.
TEST(CharMappingTest, BorrowingMappingDeepCopiesIntoACopyingOne) {
  std::string key = "k";
  charMapping *m = charMappingNew(0);
  charMappingInsert(key.c_str(), mappingValueOfRaw(&g_marker), m);
  charMapping *copy = charMappingCopy(m);
  EXPECT_EQ(copy->newest->key, key.c_str());  // still the caller's string
  charMapping *deep = charMappingDeepCopy(m);
  EXPECT_NE(deep->newest->key, key.c_str());
  EXPECT_EQ(deep->newest->value->payload, &g_marker);  // raw pointers are shared
  charMappingFree(deep);
  charMappingFree(copy);
  charMappingFree(m);
}

TEST(MappingValueTest, CopiesByTagAndOwnership) {
  PolyType *type = PolyTypeNewProp();
  MappingValue *borrowed = mappingValueOfPolyType(type, 0);
  MappingValue *shallow = mappingValueCopy(borrowed);
  EXPECT_EQ(shallow->payload, type);
  EXPECT_EQ(shallow->owned, 0);
  mappingValueFree(shallow);  // does not release the type
  MappingValue *deep = mappingValueDeepCopy(borrowed);
  EXPECT_NE(deep->payload, type);
  EXPECT_EQ(deep->owned, 1);
  EXPECT_EQ(deep->tag, MAPPING_VALUE_POLY_TYPE);
  mappingValueFree(deep);
  // Returns a bare payload without a box, cloned even though the source only borrows it, so the
  // caller must release it with the function for its type.
  void *payload = mappingValuePayloadCopy(borrowed);
  EXPECT_NE(payload, type);
  PolyTypeFree(static_cast<PolyType *>(payload));
  // The box goes first and leaves the borrowed type alone, which is then freed separately.
  mappingValueFree(borrowed);
  PolyTypeFree(type);

  MappingValue *raw = mappingValueOfRaw(&g_marker);
  EXPECT_EQ(mappingValuePayloadCopy(raw), &g_marker);
  MappingValue *rawCopy = mappingValueDeepCopy(raw);
  EXPECT_EQ(rawCopy->payload, &g_marker);
  mappingValueFree(rawCopy);
  mappingValueFree(raw);
  EXPECT_EQ(mappingValueCopy(nullptr), nullptr);
  EXPECT_EQ(mappingValueDeepCopy(nullptr), nullptr);
  EXPECT_EQ(mappingValuePayloadCopy(nullptr), nullptr);
}

TEST(MappingValueTest, PatternTypesAndUnknownTagsAreFatal) {
  struct Case {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*body)();
    const char *message;
  };
  // The pattern payloads are null and the calls are still fatal, so the outcome rests on the tag
  // and the owned flag and not on the payload.
  const Case cases[] = {
      {"FreeOwnedPattern", [] { mappingValueFree(mappingValueOfPatternPolyType(nullptr, 1)); },
       "fatal error: finiPatternPolyType is not available yet\n"},
      {"CopyOwnedPattern", [] { mappingValueCopy(mappingValueOfPatternPolyType(nullptr, 1)); },
       "fatal error: PatternPolyTypeDeepCopy is not available yet\n"},
      {"CopyUnknownTag",
       [] {
         MappingValue *v = mappingValueOfRaw(nullptr);
         v->tag = 5;
         mappingValuePayloadCopy(v);
       },
       "fatal error: Unknown mapping value type\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
  }
  // A borrowed pattern box is just freed.
  mappingValueFree(mappingValueOfPatternPolyType(nullptr, 0));
}

TEST(IntMappingTest, InsertRemoveCopyAndFree) {
  intMapping *m = intMappingNew();
  // 1, 12 and 23 share a bucket.
  for (uint32_t id : {1u, 12u, 23u, 5u}) intMappingInsert(id, mappingValueOfExprVal(ExprValNewConst(id), 1), m);
  // Id 12 keeps its place between 23 and 1 in the age order, and only its value changes.
  intMappingInsert(12, mappingValueOfExprVal(ExprValNewConst(99), 1), m);  // replaced in place
  EXPECT_EQ(AgeOrder(m), (std::vector<uint32_t>{5, 23, 12, 1}));
  EXPECT_TRUE(intMappingContains(23, m));
  // 34 leaves remainder 1 on division by 11, as 1, 12 and 23 do, so the search has to walk their
  // chain to the end before it fails.
  EXPECT_FALSE(intMappingContains(34, m));
  // Takes an entry out of a shared bucket; 1 and 23 must both stay reachable, as the lookups below
  // confirm.
  intMappingRemove(12, m);
  intMappingRemove(34, m);
  intMappingRemove(1, nullptr);
  EXPECT_EQ(AgeOrder(m), (std::vector<uint32_t>{5, 23, 1}));
  EXPECT_NE(intMappingFind(1, m), nullptr);
  EXPECT_NE(intMappingFind(23, m), nullptr);
  EXPECT_EQ(intMappingFind(12, m), nullptr);
  EXPECT_EQ(intMappingFind(1, nullptr), nullptr);

  intMapping *copy = intMappingCopy(m);
  EXPECT_EQ(AgeOrder(copy), (std::vector<uint32_t>{1, 23, 5}));
  // The payloads are owned, so the plain copy clones them and each mapping can be freed on its
  // own.
  EXPECT_NE(intMappingFind(5, copy)->payload, intMappingFind(5, m)->payload);
  intMapping *deep = intMappingDeepCopy(m);
  EXPECT_EQ(AgeOrder(deep), (std::vector<uint32_t>{1, 23, 5}));
  intMappingFree(copy);
  intMappingFree(deep);
  intMappingFree(m);
  intMappingFree(nullptr);
  EXPECT_EQ(intMappingCopy(nullptr), nullptr);

  ChildResult r = RunPlainInChild([] { intMappingInsert(1, mappingValueOfRaw(&g_marker), nullptr); });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: intMappingInsert: null mapping\n");
}

}  // namespace
