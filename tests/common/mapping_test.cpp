/*
 * Tests a map from C strings to boxed values that finds entries through hash buckets and also
 * links them by age, from the newest to the oldest. An insert hands the box over to the map, which
 * frees it on replacement or with the map, while the payload behind a raw box stays with the
 * caller. The flag given to charMappingNew decides whether keys are copied or borrowed. Misuse
 * that ends the process is run in a child, whose exit status and error text are compared.
 */
#include "common/mapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/child_run.h"

namespace {

std::vector<std::string> AgeOrder(const charMapping *m) {
  std::vector<std::string> keys;
  for (const charMappingEntry *e = m->newest; e != nullptr; e = e->older) keys.push_back(e->key);
  return keys;
}

// Just its address is used, as a payload that is valid for the whole run; the value is not read.
int g_marker;

TEST(CharMappingTest, InsertFindAndReplaceKeepsOneEntryInPlace) {
  charMapping *m = charMappingNew(1);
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
  // The raw payload points at a local variable, so freeing a box must leave what it points to
  // alone.
  EXPECT_EQ(found->payload, &a2);
  EXPECT_EQ(charMappingFind("b", m)->payload, &b);
  EXPECT_EQ(charMappingFind("d", m), nullptr);
  EXPECT_EQ(charMappingFind(nullptr, m), nullptr);
  EXPECT_EQ(charMappingFind("a", nullptr), nullptr);
  charMappingFree(m);
  charMappingFree(nullptr);
}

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
  // The text equals the stored key but sits at another address, so a match by content replaces the
  // value. Had the map taken this pointer, it would dangle once other is destroyed.
  charMappingInsert(other.c_str(), mappingValueOfRaw(nullptr), borrowing);
  EXPECT_EQ(borrowing->newest->key, key);
  // A null payload is a stored value like any other: the entry and its box are still there.
  EXPECT_EQ(borrowing->newest->value->payload, nullptr);
  charMappingFree(borrowing);  // leaves key alone
  EXPECT_STREQ(key, "Name");
}

TEST(CharMappingTest, BucketsMixSignExtendedBytes) {
  // Worked by hand from h ^= c; h *= 0x5bd1e995; h ^= h >> 15.
  auto reference = [](const char *key, bool signExtend) {
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; p++) {
      // On this path the byte 0xC3 becomes 0xFFFFFFC3 before it is mixed in, while the other keeps
      // 0xC3. ASCII bytes are the same either way.
      uint32_t c = signExtend ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)))
                              : *p;
      h ^= c;
      h *= 0x5bd1e995u;
      h ^= h >> 15;
    }
    return h % 11;
  };
  EXPECT_EQ(charMappingBucket(""), 0u);
  // One step of the hash written out: h starts at 0, so the xor with 'a' gives 0x61 itself.
  EXPECT_EQ(charMappingBucket("a"), (0x61u * 0x5bd1e995u ^ ((0x61u * 0x5bd1e995u) >> 15)) % 11);
  const char *high = "\xC3\xA9t\xC3";
  EXPECT_EQ(charMappingBucket(high), reference(high, true));
  // The byte 0xC3 alone lands elsewhere than it would as 0xC3 unsigned.
  EXPECT_EQ(charMappingBucket("\xC3"), reference("\xC3", true));
  EXPECT_NE(reference("\xC3", true), reference("\xC3", false));
  // Many keys in few buckets still find their own boxes.
  charMapping *m = charMappingNew(1);
  // Sized up front, so the addresses stored as payloads stay valid. With 50 keys in 11 buckets, at
  // least one bucket holds five or more.
  std::vector<int> values(50);
  for (int i = 0; i < 50; i++) {
    // The key is a temporary string that is gone after this statement, so this works only because
    // the map copies its keys.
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
      // Exactly one argument is null in each case, so the message tells which check stopped the
      // call.
      charMappingInsert(c.nullMapping ? "k" : nullptr, mappingValueOfRaw(&g_marker), m);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
  }
}

TEST(CharMappingTest, OwnedBoxOfUnknownTagIsFatal) {
  ChildResult r = RunPlainInChild([] {
    MappingValue *v = mappingValueOfRaw(nullptr);
    // No value type has this tag, and the box is still marked as owned, so freeing it has to look
    // at the tag and ends the process.
    v->tag = 9;
    mappingValueFree(v);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: Unknown mapping value type\n");
  // A borrowed box of any tag is just freed.
  MappingValue *v = mappingValueOfRaw(nullptr);
  v->tag = 9;
  // With owned cleared the tag no longer matters, so this can run in the test process itself.
  v->owned = 0;
  mappingValueFree(v);
  mappingValueFree(nullptr);
}

}  // namespace
