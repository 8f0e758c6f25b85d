/*
 * Drives the id-to-pointer table through put, find, remove, iteration, bulk release and freeing,
 * and compares the outcome with expected ids. The cases run scripted steps on a fresh table, then
 * read it back three ways: by iteration, by its count and by single lookups. A table must go
 * through IdTableInit before its first use. The tests free it at the end, except in the death
 * test, where the put ends the process.
 */
#include "common/id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/diag.h"

namespace {

// Values are words made from ids, so a wrong slot shows as a wrong number.
void *ValueOf(int32_t id) { return reinterpret_cast<void *>(static_cast<intptr_t>(id) * 10); }

// The cursor starts at 0, which is below the smallest id a put accepts, so the walk begins at the
// first stored id. IdTableNext moves the cursor and returns null at the end. Stored values must be
// ValueOf of their own id, or the check inside the loop fails.
std::vector<int32_t> IdsInOrder(const IdTable *table) {
  std::vector<int32_t> ids;
  int32_t id = 0;
  while (void *value = IdTableNext(table, &id)) {
    EXPECT_EQ(value, ValueOf(id));
    ids.push_back(id);
  }
  return ids;
}

// One step of a case: put (value = id * 10) or remove an id.
struct Step {
  bool remove;
  int32_t id;
};

struct TableCase {
  const char *name;
  std::vector<Step> steps;
  // Must be listed in ascending order; its size is also the expected count.
  std::vector<int32_t> want;  // stored ids in iteration order
  std::vector<int32_t> absent;
};

// Steps run from left to right, and their order matters. In RemoveLastShrinksToThePreviousId, 71
// goes before 70, so both removals hit the largest id stored at that moment and only 4 is left.
const TableCase kTableCases[] = {
    {"Empty", {}, {}, {1, 0, -1, INT32_MAX}},
    {"OneId", {{false, 1}}, {1}, {0, 2, -1}},
    {"InsertedOutOfOrderIteratesById", {{false, 5}, {false, 2}, {false, 9}}, {2, 5, 9}, {3, 8, 10}},
    {"PastFirstCapacity", {{false, 63}, {false, 64}, {false, 65}, {false, 300}}, {63, 64, 65, 300},
     {66, 299, 301}},
    {"IdsFarApart", {{false, 3}, {false, 1000000}, {false, 40000}}, {3, 40000, 1000000},
     {999999, 1000001, 40001}},
    {"AcrossAPageBoundary", {{false, 1023}, {false, 1024}, {false, 1025}}, {1023, 1024, 1025},
     {1022, 1026, 2047}},
    {"RemoveLastPassesUnmadePages", {{false, 5}, {false, 5000}, {true, 5000}}, {5},
     {5000, 1024, 4096}},
    {"RemoveMiddle", {{false, 1}, {false, 2}, {false, 3}, {true, 2}}, {1, 3}, {2}},
    {"RemoveLastShrinksToThePreviousId",
     {{false, 4}, {false, 70}, {false, 71}, {true, 71}, {true, 70}}, {4}, {70, 71}},
    {"RemoveAll", {{false, 8}, {false, 9}, {true, 9}, {true, 8}}, {}, {8, 9}},
    {"RemoveAbsentChangesNothing", {{false, 2}, {true, 3}, {true, 500}, {true, 0}, {true, -4}},
     {2}, {3, 500}},
    {"PutAfterRemoval", {{false, 6}, {true, 6}, {false, 6}, {false, 7}}, {6, 7}, {5, 8}},
};

TEST(IdTableTest, PutFindRemoveAndIterate) {
  for (const TableCase &c : kTableCases) {
    SCOPED_TRACE(c.name);
    IdTable table;
    IdTableInit(&table);
    for (const Step &step : c.steps) {
      if (step.remove) {
        // Looked up before the removal, since afterwards the answer would be null either way. This
        // gives the expected result for present and absent ids alike: removing 500 from a table
        // holding only 2 must return null.
        void *stored = IdTableFind(&table, step.id);
        EXPECT_EQ(IdTableRemove(&table, step.id), stored);
      } else {
        IdTablePut(&table, step.id, ValueOf(step.id));
      }
    }
    EXPECT_EQ(IdsInOrder(&table), c.want);
    EXPECT_EQ(table.count, c.want.size());
    for (int32_t id : c.want) EXPECT_EQ(IdTableFind(&table, id), ValueOf(id)) << id;
    for (int32_t id : c.absent) EXPECT_EQ(IdTableFind(&table, id), nullptr) << id;
    IdTableFree(&table);
    // An empty want has no front(), so id 1 stands in for those cases.
    EXPECT_EQ(IdTableFind(&table, c.want.empty() ? 1 : c.want.front()), nullptr);
  }
}

TEST(IdTableTest, PutReplacesAndFreedTableIsReusable) {
  IdTable table;
  IdTableInit(&table);
  IdTablePut(&table, 3, ValueOf(3));
  // The second put overwrites 30 with 40 under the same id, so the count stays at 1.
  IdTablePut(&table, 3, ValueOf(4));
  EXPECT_EQ(table.count, 1u);
  EXPECT_EQ(IdTableFind(&table, 3), ValueOf(4));
  IdTableFree(&table);
  EXPECT_EQ(table.count, 0u);
  // No second IdTableInit: a freed table must accept a put as it is.
  IdTablePut(&table, 2, ValueOf(2));
  EXPECT_EQ(IdsInOrder(&table), std::vector<int32_t>{2});
  IdTableFree(&table);
  IdTableFree(nullptr);
}

// Iteration resumes after whatever id it is given, present or not, and a
// value removed behind the cursor does not disturb it.
TEST(IdTableTest, IterationResumesFromAnyId) {
  IdTable table;
  IdTableInit(&table);
  for (int32_t id : {2, 4, 6}) IdTablePut(&table, id, ValueOf(id));
  // A want of 0 means that no later id exists, which is unambiguous because 0 can never be stored.
  struct Case { const char *name; int32_t from; int32_t want; };
  const Case kCases[] = {
      {"FromZero", 0, 2}, {"FromNegative", -7, 2}, {"FromPresent", 2, 4},
      {"FromAbsent", 3, 4}, {"FromLast", 6, 0},   {"PastEnd", INT32_MAX, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    int32_t id = c.from;
    void *value = IdTableNext(&table, &id);
    EXPECT_EQ(value, c.want == 0 ? nullptr : ValueOf(c.want));
    // A failed step must leave the cursor alone: from 6, the largest id, the result is null and id
    // is still 6. From the absent 3 it moves to 4.
    EXPECT_EQ(id, c.want == 0 ? c.from : c.want);
  }
  std::vector<int32_t> seen;
  int32_t id = 0;
  while (IdTableNext(&table, &id) != nullptr) {
    seen.push_back(id);
    // Removes the entry the cursor stands on. The next call has only the number 2 to go by and
    // must still find 4.
    IdTableRemove(&table, id);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 4, 6}));
  EXPECT_EQ(table.count, 0u);
  IdTableFree(&table);
}

// Releasing from a mark removes exactly the ids at or above it, largest
// first, across unmade pages and after removals that left the bound above the
// largest stored id; what stays is untouched and the table stays usable.
TEST(IdTableTest, RemoveFromAMark) {
  struct Case {
    const char *name;
    std::vector<int32_t> put;
    std::vector<int32_t> removed_before;
    int32_t first_id;
    std::vector<int32_t> want_released;  // in release order
    std::vector<int32_t> want_left;
  };
  const Case kCases[] = {
      {"Empty", {}, {}, 1, {}, {}},
      {"NothingAtOrAbove", {2, 3}, {}, 4, {}, {2, 3}},
      {"AllFromOne", {2, 3}, {}, 1, {3, 2}, {}},
      {"MarkIsStored", {2, 5, 7}, {}, 5, {7, 5}, {2}},
      {"MarkBelowZero", {1, 2}, {}, -4, {2, 1}, {}},
      {"AcrossUnmadePages", {3, 2000, 90000, 90001}, {}, 1024, {90001, 90000, 2000}, {3}},
      {"AfterRemovingTheLargest", {4, 70, 5000}, {5000}, 50, {70}, {4}},
      {"OnPageBoundaries", {1023, 1024, 2047, 2048}, {}, 1024, {2048, 2047, 1024}, {1023}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    IdTable table;
    IdTableInit(&table);
    for (int32_t id : c.put) IdTablePut(&table, id, ValueOf(id));
    for (int32_t id : c.removed_before) IdTableRemove(&table, id);
    // Static because the callback below has no capture list and so can't name an ordinary local.
    // It outlives the loop pass, hence the clear before each case.
    static std::vector<int32_t> released;
    released.clear();
    // Undoes ValueOf to get the id back: the word 20000 is recorded as id 2000.
    IdTableRemoveFrom(&table, c.first_id, [](void *value) {
      released.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(value) / 10));
    });
    EXPECT_EQ(released, c.want_released);
    EXPECT_EQ(IdsInOrder(&table), c.want_left);
    EXPECT_EQ(table.count, c.want_left.size());
    for (int32_t id : c.want_released) EXPECT_EQ(IdTableFind(&table, id), nullptr) << id;
    // 9999 is above every id left in any case, the highest being 1023, so appending it to
    // want_left keeps the expected order ascending.
    IdTablePut(&table, 9999, ValueOf(9999));
    std::vector<int32_t> again = c.want_left;
    again.push_back(9999);
    EXPECT_EQ(IdsInOrder(&table), again);
    IdTableFree(&table);
  }
}

TEST(IdTableDeathTest, PutChecksIdAndValue) {
  struct Case { const char *name; int32_t id; bool null_value; const char *message; };
  const Case kCases[] = {
      {"ZeroId", 0, false, "id > 0 (common/id_table:51)"},
      {"NegativeId", -3, false, "id > 0 (common/id_table:51)"},
      {"NullValue", 5, true, "value != nullptr (common/id_table:52)"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process, so PlainOutput stays unchanged in the parent. Eq
    // compares the whole error output, including the ":51" and ":52" endings, so these strings
    // must change whenever the reported text does. NullValue uses the valid id 5 so that only the
    // value check can fail.
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          IdTable table;
          IdTableInit(&table);
          IdTablePut(&table, c.id, c.null_value ? nullptr : ValueOf(1));
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("fatal error: Internal check failed: ") + c.message + "\n"));
  }
}

}  // namespace
