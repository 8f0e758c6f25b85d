/*
 * Tests the growable array of fixed-size elements: how its capacity grows and shrinks, how
 * elements move on insertion and removal, and what happens when an element passed in lies in the
 * vector's own storage. Expected contents are compared through an ordinary std::vector copy. The
 * last part runs deliberate misuses in child processes and compares the whole error message,
 * including the source position of the failed check.
 */
#include "common/vec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/diag.h"

namespace {

struct Wide {  // 24 bytes
  uint64_t a, b, c;
};

// Works for vectors of int alone, since the element pointer is cast without looking at
// element_size.
std::vector<int> Contents(Vec *v) {
  std::vector<int> out;
  for (size_t i = 0; i < vec_length(v); i++) out.push_back(*static_cast<int *>(vec_at(v, i)));
  return out;
}

TEST(VecTest, GrowsByDoublingFromOne) {
  Vec v;
  vec_init(&v, sizeof(Wide));
  std::vector<size_t> capacities;
  for (uint64_t i = 0; i < 9; i++) {
    Wide w{i, i + 1, i + 2};
    vec_push(&v, &w);
    capacities.push_back(v.capacity);
  }
  // The capacity changes when a push finds the vector full: the third push goes from 2 to 4, the
  // fifth from 4 to 8 and the ninth from 8 to 16.
  EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
  // Reading back the first and last field shows that whole elements survived the reallocations.
  for (uint64_t i = 0; i < 9; i++) {
    const Wide *w = static_cast<Wide *>(vec_element_at(&v, i));
    EXPECT_EQ(w->a, i);
    EXPECT_EQ(w->c, i + 2);
  }
  vec_free(&v);
  EXPECT_EQ(v.data, nullptr);
  EXPECT_EQ(v.length, 0u);
  EXPECT_EQ(v.capacity, 0u);
  EXPECT_EQ(v.element_size, sizeof(Wide));  // reusable after free
  Wide w{7, 8, 9};
  vec_push(&v, &w);
  EXPECT_EQ(static_cast<Wide *>(vec_at(&v, 0))->b, 8u);
  vec_free(&v);
}

TEST(VecTest, ReserveDoublesUntilItCoversTheRequest) {
  struct Case { const char *name; size_t first; size_t second; size_t want_first; size_t want; };
  // Doubling starts at 1 for an empty vector, so a request for 5 passes 1, 2 and 4 and ends at 8.
  // A first request for 3 gives 4, and then 9 needs two more doublings to reach 16. Reserving 0
  // allocates nothing.
  const Case kCases[] = {
      {"FromEmpty", 0, 5, 0, 8},
      {"AlreadyEnough", 4, 3, 4, 4},
      {"ExactPower", 2, 8, 2, 8},
      {"RoundsUpThenDoubles", 3, 9, 4, 16},
      {"Zero", 0, 0, 0, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Vec v;
    vec_init(&v, 8);
    vec_reserve(&v, c.first);
    EXPECT_EQ(v.capacity, c.want_first);
    vec_reserve(&v, c.second);
    EXPECT_EQ(v.capacity, c.want);
    EXPECT_EQ(v.length, 0u);
    vec_free(&v);
  }
}

TEST(VecTest, ExactReserveAndShrinkLeaveNoSlack) {
  struct Case {
    const char *name;
    size_t pushed;     // elements pushed before
    size_t exact;      // then reserved exactly
    size_t removed;    // then removed from the front
    size_t want_reserved;
    size_t want_shrunk;
  };
  // Three pushes leave capacity 4. An exact request for 2 keeps that, while one for 5 gives
  // exactly 5 where doubling would give 8. Shrinking then brings the capacity down to the
  // remaining length, 3.
  const Case kCases[] = {
      {"FromEmpty", 0, 3, 0, 3, 0},
      {"AlreadyEnough", 3, 2, 0, 4, 3},
      {"GrowsToTheRequest", 3, 5, 0, 5, 3},
      {"ShrinksAfterRemoval", 4, 0, 3, 4, 1},
      {"EmptyAfterRemovalFreesStorage", 2, 0, 2, 2, 0},
      {"NothingAtAll", 0, 0, 0, 0, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Vec v;
    vec_init(&v, sizeof(int));
    for (size_t i = 0; i < c.pushed; i++) {
      int value = static_cast<int>(i);
      vec_push(&v, &value);
    }
    vec_reserve_exact(&v, c.exact);
    // Removal leaves the capacity alone, so want_reserved still holds after this loop.
    for (size_t i = 0; i < c.removed; i++) vec_remove(&v, 0);
    EXPECT_EQ(v.capacity, c.want_reserved);
    std::vector<int> before = Contents(&v);
    vec_shrink(&v);
    EXPECT_EQ(v.capacity, c.want_shrunk);
    EXPECT_EQ(Contents(&v), before);
    // Shrinking an empty vector gives its storage back and leaves no pointer behind.
    if (c.want_shrunk == 0) {
      EXPECT_EQ(v.data, nullptr);
    }
    // Length equals capacity after shrinking, so this push has to allocate again, from zero in the
    // empty cases.
    int value = 42;
    vec_push(&v, &value);  // still usable
    EXPECT_EQ(*static_cast<int *>(vec_at(&v, vec_length(&v) - 1)), 42);
    vec_free(&v);
  }
}

TEST(VecTest, InsertAndRemoveShiftTheRest) {
  struct Case { const char *name; std::vector<int> start; size_t index; int value; std::vector<int> want; };
  // An index equal to the length is valid and appends. Three pushed elements leave one free slot
  // of four, so the first three rows shift in place, and the last one allocates.
  const Case kInsert[] = {
      {"Front", {1, 2, 3}, 0, 9, {9, 1, 2, 3}},
      {"Middle", {1, 2, 3}, 1, 9, {1, 9, 2, 3}},
      {"AtLengthAppends", {1, 2, 3}, 3, 9, {1, 2, 3, 9}},
      {"IntoEmpty", {}, 0, 9, {9}},
  };
  for (const Case &c : kInsert) {
    SCOPED_TRACE(c.name);
    Vec v;
    vec_init(&v, sizeof(int));
    for (int x : c.start) vec_push(&v, &x);
    vec_insert(&v, c.index, &c.value);
    EXPECT_EQ(Contents(&v), c.want);
    vec_free(&v);
  }
  struct RemoveCase { const char *name; size_t index; std::vector<int> want; };
  const RemoveCase kRemove[] = {
      {"First", 0, {2, 3, 4}}, {"Middle", 2, {1, 2, 4}}, {"Last", 3, {1, 2, 3}}};
  for (const RemoveCase &c : kRemove) {
    SCOPED_TRACE(c.name);
    Vec v;
    vec_init(&v, sizeof(int));
    for (int x : {1, 2, 3, 4}) vec_push(&v, &x);
    vec_remove(&v, c.index);
    EXPECT_EQ(Contents(&v), c.want);
    EXPECT_EQ(v.capacity, 4u);  // removal keeps the capacity
    vec_free(&v);
  }
}

TEST(VecTest, PushOfOwnElementWhileGrowing) {
  // Pushes of the vector's own elements, checked against a model; the pushes
  // at lengths 4, 8, 16 and 32 reallocate while the element is being read.
  Vec v;
  vec_init(&v, sizeof(Wide));
  // The model owns separate copies, so a wrong read in the vector cannot spread to the expected
  // values.
  std::vector<Wide> model;
  for (uint64_t i = 0; i < 3; i++) {
    Wide w{i, i * 10, i * 100};
    vec_push(&v, &w);
    model.push_back(w);
  }
  int grew = 0;
  for (size_t round = 0; round < 30; round++) {
    // Multiplying by 7 scatters the source positions. Round 1 has length 4 and picks 7 % 4 = 3,
    // the last element, in a push that also reallocates.
    const size_t from = (round * 7) % v.length;
    // Counted before the push, because a full vector at this point means the push must grow. The
    // length runs from 3 to 33.
    grew += v.length == v.capacity;
    model.push_back(model[from]);
    vec_push(&v, vec_at(&v, from));
  }
  EXPECT_EQ(grew, 4);  // at lengths 4, 8, 16 and 32
  ASSERT_EQ(vec_length(&v), model.size());
  for (size_t i = 0; i < model.size(); i++) {
    SCOPED_TRACE(i);
    // Comparing raw bytes works because three uint64_t fields leave no padding in Wide.
    EXPECT_EQ(memcmp(vec_at(&v, i), &model[i], sizeof(Wide)), 0);
  }
  vec_free(&v);
}

TEST(VecTest, InsertOfOwnElementReadsItsMovedPlace) {
  struct Case { const char *name; size_t from; size_t index; std::vector<int> want; };
  // In the first row, opening a gap at index 1 moves 30 from place 2 to place 3, and place 2 then
  // holds 20. The insert must therefore follow the element to its new place to store 30.
  const Case kCases[] = {
      // Full vectors (capacity 4) so every insert also reallocates.
      {"ElementAfterInsertionPoint", 2, 1, {10, 30, 20, 30, 40}},
      {"ElementBeforeInsertionPoint", 0, 2, {10, 20, 10, 30, 40}},
      {"ElementAtInsertionPoint", 1, 1, {10, 20, 20, 30, 40}},
      {"LastElementAppended", 3, 4, {10, 20, 30, 40, 40}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Vec v;
    vec_init(&v, sizeof(int));
    for (int x : {10, 20, 30, 40}) vec_push(&v, &x);
    ASSERT_EQ(v.capacity, 4u);
    vec_insert(&v, c.index, vec_at(&v, c.from));
    EXPECT_EQ(Contents(&v), c.want);
    vec_free(&v);
  }
  // The same without reallocation.
  Vec v;
  vec_init(&v, sizeof(int));
  // Room for 16 keeps the storage where it is, so only the shift can disturb the source: 30 moves
  // from place 2 to place 3 before it is copied to the front.
  vec_reserve(&v, 16);
  for (int x : {10, 20, 30}) vec_push(&v, &x);
  vec_insert(&v, 0, vec_at(&v, 2));
  EXPECT_EQ(Contents(&v), (std::vector<int>{30, 10, 20, 30}));
  vec_free(&v);
}

// The message is the text of the failed condition followed by its file and line.
struct CheckCase {
  const char *name;
  void (*run)();
  const char *message;
};

void InitZero() {
  Vec v;
  vec_init(&v, 0);
}
// Value initialisation zeroes the fields, so element_size is 0 as if vec_init had not been called.
void ReserveUninitialised() {
  Vec v{};
  vec_reserve(&v, 1);
}
void ReserveTooMuch() {
  Vec v;
  vec_init(&v, 16);
  // One more than the largest count whose byte size fits in size_t. With a 64-bit size_t this is
  // 2^60, and 2^60 * 16 would wrap to 0.
  vec_reserve(&v, SIZE_MAX / 16 + 1);
}
// Returning the struct copies the data pointer, so the caller's copy takes over the storage. The
// callers below don't free it, as their process is expected to exit.
Vec ThreeInts() {
  Vec v;
  vec_init(&v, sizeof(int));
  for (int x : {1, 2, 3}) vec_push(&v, &x);
  return v;
}
void ElementAtPastEnd() {
  // Index 3 is the first one past the length, although the capacity of 4 still has a slot there.
  Vec v = ThreeInts();
  vec_element_at(&v, 3);
}
void RemovePastEnd() {
  Vec v = ThreeInts();
  vec_remove(&v, 3);
}
void AtPastEnd() {
  Vec v = ThreeInts();
  vec_at(&v, 3);
}
void PushNull() {
  Vec v = ThreeInts();
  vec_push(&v, nullptr);
}
void PushMisaligned() {
  Vec v = ThreeInts();
  // One byte into the first int lies inside the storage but not on an element boundary: 1 % 4 is
  // not 0.
  vec_push(&v, static_cast<char *>(v.data) + 1);
}
void InsertPastLength() {
  Vec v = ThreeInts();
  int x = 0;
  // Index 3 would append, so 4 is the smallest index that fails. The element pointer is valid,
  // which leaves the index as the sole reason.
  vec_insert(&v, 4, &x);
}
void InsertMisaligned() {
  Vec v = ThreeInts();
  vec_insert(&v, 0, static_cast<char *>(v.data) + 2);
}

// The numbers are line positions in common/vec, so moving code there means updating this table.
// Removal past the end reports the same position as vec_element_at.
const CheckCase kCheckCases[] = {
    {"InitZeroSize", InitZero, "element_size != 0 (common/vec:9)"},
    {"GrowUninitialised", ReserveUninitialised, "vec->element_size != 0 (common/vec:16)"},
    {"GrowPastMaximum", ReserveTooMuch, "capacity <= maximum (common/vec:20)"},
    {"ElementAtPastEnd", ElementAtPastEnd, "index < vec->length (common/vec:34)"},
    {"RemovePastEnd", RemovePastEnd, "index < vec->length (common/vec:34)"},
    {"AtPastEnd", AtPastEnd, "index < vec->length (common/vec:39)"},
    {"PushNull", PushNull, "element != NULL && vec->length != SIZE_MAX (common/vec:44)"},
    {"PushMisaligned", PushMisaligned, "offset % vec->element_size == 0 (common/vec:53)"},
    {"InsertPastLength", InsertPastLength,
     "index <= vec->length && element != NULL && vec->length != SIZE_MAX (common/vec:63)"},
    {"InsertMisaligned", InsertMisaligned, "offset % vec->element_size == 0 (common/vec:70)"},
};

TEST(VecDeathTest, InternalChecksNameFileAndLine) {
  for (const CheckCase &c : kCheckCases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process, so setting PlainOutput does not reach the other
    // tests. Eq compares the complete error output, so extra text fails the case as well.
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          c.run();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("fatal error: Internal check failed: ") + c.message + "\n"));
  }
}

}  // namespace
