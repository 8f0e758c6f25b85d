// Selecting, regrouping and directing branches for invariant and Assert
// cases, on hand-built branches that carry only names.
#include "SymExec/middle_end/InvMerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/prop.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "frontend/partial_stmt.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/semantics/semantic_support.h"

namespace {

using sem_test::FatalOf;

// The static helpers build branch lists from short strings and print lists back as strings, so a
// test can compare order, names and directions in one string equality. A branch with a null name
// is written and printed as "-".
class InvMergeTest : public LogicEnvTest {
 public:
  // One branch per name ("-" for an unnamed one); the spec name rides in
  // after a colon ("a:s").
  static AssertionList *Branches(std::initializer_list<const char *> names) {
    // A null list is the empty list. Each append adds at the end and returns the head, so the list
    // keeps the order of the names, and no names at all give null.
    AssertionList *list = nullptr;
    for (const char *n : names) {
      Assertion *a = AssertionNew();
      std::string s = n;
      size_t colon = s.find(':');
      // Without a colon, find returns npos and substr takes the whole string. "a:s" gives branch a
      // and specification s; "-:s" leaves the branch name null but still sets the specification s.
      std::string branch = s.substr(0, colon);
      if (branch != "-") a->branch_name = xstrdup(branch.c_str());
      if (colon != std::string::npos) a->spec_name = xstrdup(s.substr(colon + 1).c_str());
      list = AssertionListAppend(a, list);
    }
    return list;
  }
  static std::string Names(const AssertionList *list) {
    std::string out;
    for (const AssertionList *n = list; n != nullptr; n = n->next) {
      const Assertion *a = n->assertion;
      out += std::string(out.empty() ? "" : " ") + (a->branch_name != nullptr ? a->branch_name : "-");
      // A directed branch prints its target after ">", so a going to x reads "a>x" and an unnamed
      // branch going to y reads "->y".
      if (a->next_branch_name != nullptr) out += std::string(">") + a->next_branch_name;
    }
    return out;
  }
  static StringList *Strings(std::initializer_list<const char *> names) {
    StringList *list = StringListNew();
    for (const char *n : names) StringListAppend(xstrdup(n), list);
    return list;
  }
  static IntList *Ints(std::initializer_list<int32_t> values) {
    IntList *list = IntListNew();
    for (int32_t v : values) IntListAppend(v, list);
    return list;
  }
  // The list itself must not be null, since its head is read at once. A list without values prints
  // as the empty string.
  static std::string Ints(const IntList *list) {
    std::string out;
    for (const IntListNode *n = list->head; n != nullptr; n = n->next) {
      out += std::string(out.empty() ? "" : " ") + std::to_string(n->value);
    }
    return out;
  }
};

using InvMergeDeathTest = InvMergeTest;

// Positions count from 0 in the combined order. With {1, 3}, the insert form puts both new states
// together at index 1, while the rebuild form fills index 1 with n0 and index 3 with n1 and takes
// the other indices from the rest. Position 5 lies beyond the three rest branches, so the new
// states end up last.
TEST_F(InvMergeTest, RebuildPutsNewStatesAtSelectedPositions) {
  struct Row {
    const char *name;
    std::vector<int32_t> positions;
    bool insert_at;
    const char *want;
  };
  // New states n0 n1, rest r0 r1 r2.
  const std::vector<Row> rows = {
      {"InsertAtFirstSelected", {1, 3}, true, "r0 n0 n1 r1 r2"},
      {"RebuildOneForOne", {1, 3}, false, "r0 n0 r1 n1 r2"},
      {"RebuildAtFront", {0, 1}, false, "n0 n1 r0 r1 r2"},
      // A selected position with no new state left: the walk stops, the
      // rest follows in order.
      {"RebuildRunsOut", {0, 1, 2}, false, "n0 n1 r0 r1 r2"},
      {"NoPositionsAppendsNewFirst", {}, false, "n0 n1 r0 r1 r2"},
      {"InsertAtAfterEveryRest", {5}, true, "r0 r1 r2 n0 n1"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    IntList *positions = IntListNew();
    for (int32_t p : r.positions) IntListAppend(p, positions);
    // Both functions relink the branches they are given into the result, so freeing built releases
    // them all. The positions are only read and stay with the test, which frees them separately.
    AssertionList *built =
        r.insert_at ? BranchSelectionInsertAt(positions, Branches({"n0", "n1"}), Branches({"r0", "r1", "r2"}))
                    : BranchSelectionRebuild(positions, Branches({"n0", "n1"}), Branches({"r0", "r1", "r2"}));
    EXPECT_EQ(Names(built), r.want);
    AssertionListFree(built);
    IntListFree(positions);
  }
}

TEST_F(InvMergeTest, SelectByNameAndSpecification) {
  struct Row {
    const char *name;
    std::vector<const char *> selectors;  // empty: none
    std::vector<const char *> filter;     // empty: none
    const char *want_selected, *want_rest, *want_positions;
  };
  // The branches are a, b, unnamed and a at positions 0 to 3, with specifications s, t, s and t. A
  // branch must pass both lists when both are given: in ByBoth the a at 0 fails on its
  // specification s, which leaves only position 3.
  const std::vector<Row> rows = {
      {"EverythingWithoutSelectors", {}, {}, "a b - a", "", ""},
      {"ByName", {"a"}, {}, "a a", "b -", "0 3"},
      {"Unnamed", {"unnamed"}, {}, "-", "a b a", "2"},
      {"All", {"all"}, {}, "a b - a", "", "0 1 2 3"},
      {"BySpecification", {}, {"s"}, "a -", "b a", "0 2"},
      {"ByBoth", {"a"}, {"t"}, "a", "a b -", "3"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // A row without selectors passes a null pointer, not an empty list; the same holds for the
    // filter below.
    StringList *selectors = nullptr;
    if (!r.selectors.empty()) {
      selectors = StringListNew();
      for (const char *s : r.selectors) StringListAppend(xstrdup(s), selectors);
    }
    StringList *filter = nullptr;
    if (!r.filter.empty()) {
      filter = StringListNew();
      for (const char *s : r.filter) StringListAppend(xstrdup(s), filter);
    }
    BranchSelection sel;
    BranchSelect(&sel, Branches({"a:s", "b:t", "-:s", "a:t"}), selectors, filter);
    EXPECT_EQ(Names(sel.selected), r.want_selected);
    EXPECT_EQ(Names(sel.rest), r.want_rest);
    EXPECT_EQ(Ints(sel.positions), r.want_positions);
    // Putting them back restores the order.
    if (!r.selectors.empty() || !r.filter.empty()) {
      // This is skipped when neither list is given, because then everything is selected but no
      // positions are recorded, and there is nothing to put back.
      AssertionList *back = BranchSelectionRebuild(sel.positions, sel.selected, sel.rest);
      // The rebuilt list now holds these branches. Clearing both fields keeps BranchSelectionFree
      // from releasing them a second time.
      sel.selected = nullptr;
      sel.rest = nullptr;
      EXPECT_EQ(Names(back), "a b - a");
      AssertionListFree(back);
    }
    BranchSelectionFree(&sel);
    StringListFree(selectors);
    StringListFree(filter);
  }
}

TEST_F(InvMergeTest, CaseTransitionsDirectUndirectedBranches) {
  ParsedCaseTransition *t = ParsedCaseTransitionNew(
      Strings({"a"}), xstrdup("x"), ParsedCaseTransitionNew(Strings({"unnamed"}), xstrdup("y"), nullptr));
  AssertionList *list = Branches({"a", "b", "-", "a"});
  // The second a matches the first transition too, but it already has the target z and keeps it,
  // without a fatal error. Branch b matches no transition and stays undirected.
  list->next->next->next->assertion->next_branch_name = xstrdup("z");  // already directed
  InvCaseAssign(list, t);
  EXPECT_EQ(Names(list), "a>x b ->y a>z");
  AssertionListFree(list);
  ParsedCaseTransitionListFree(t);
}

TEST_F(InvMergeDeathTest, BranchDirectedTwice) {
  std::string got = FatalOf([] {
    ParsedCaseTransition *t = ParsedCaseTransitionNew(
        Strings({"a"}), xstrdup("x"), ParsedCaseTransitionNew(Strings({"all"}), xstrdup("y"), nullptr));
    // Branch b is matched only by "all" and may go to y. Branch a is matched by both transitions,
    // and this second match within one call is what is fatal.
    InvCaseAssign(Branches({"b", "a"}), t);
  });
  EXPECT_EQ(got, "Branch a is directed to multiple invariant cases: x and y");
  got = FatalOf([] { CommonSpecNameOf(Branches({"a:s", "a:t"})); });
  EXPECT_EQ(got, "cannot merge states from different function specifications");
  // Two branches against one: the lists are paired element by element, so unequal lengths are
  // fatal.
  got = FatalOf([] { BinderCarry(Branches({"a", "b"}), Branches({"a"}), 1); });
  EXPECT_EQ(got, "Mismatched assertion list lengths between pre and inv");
}

// The first branch a selector accepts gives its name to the statement's
// matched names; it and the later branches of that name are marked.
TEST_F(InvMergeTest, BranchNamesRecordMatches) {
  struct Row {
    const char *name;
    std::vector<const char *> selectors;  // none: the statement has no selectors
    // Tells a statement whose selector list is null, which accepts the first branch, from one that
    // has a list.
    bool has_selectors;
    std::vector<const char *> branches;
    const char *recorded;  // the matched names afterwards, front first
    const char *marks;     // 1 per marked branch
  };
  // Branches are tried in list order, not selector order. In the last row c comes first and is
  // accepted, so c is recorded and positions 0 and 2 are marked; b stays unmarked although a
  // selector names it.
  const std::vector<Row> rows = {
      {"FirstAcceptedAndLaterSameName", {"b"}, true, {"a", "b", "c", "b"}, "b", "0101"},
      {"UnnamedBranches", {"unnamed"}, true, {"a", "-", "-", "c"}, "unnamed", "0110"},
      {"AllAcceptsTheFirst", {"all"}, true, {"c", "a", "c"}, "c", "101"},
      {"NoSelectorsAcceptTheFirst", {}, false, {"-", "a", "-"}, "unnamed", "101"},
      {"NothingAccepted", {"x"}, true, {"a", "b"}, "", "00"},
      {"NoBranches", {"a"}, true, {}, "", ""},
      {"TheFirstAcceptedDecides", {"b", "c"}, true, {"c", "b", "c"}, "c", "101"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    PartialStmt *stmt = PartialStmtAssert(nullptr, nullptr, nullptr);
    if (row.has_selectors) {
      StringList *selectors = StringListNew();
      for (const char *n : row.selectors) StringListAppend(xstrdup(n), selectors);
      // The statement holds the selectors from here on, and the test releases them only through
      // PartialStmtFree.
      stmt->branch_selectors = selectors;
    }
    AssertionList *list = nullptr;
    for (const char *n : row.branches) {
      Assertion *a = AssertionNew();
      if (std::string(n) != "-") a->branch_name = xstrdup(n);
      list = AssertionListAppend(a, list);
    }
    BranchNamesRecordMatches(stmt, list);
    std::string recorded;
    // The matched names can still be null when no branch was accepted, so the head is read only
    // after a check.
    for (const StringListNode *n = stmt->matched_names != nullptr ? stmt->matched_names->head : nullptr;
         n != nullptr; n = n->next) {
      recorded += std::string(recorded.empty() ? "" : " ") + n->str;
    }
    EXPECT_EQ(recorded, row.recorded);
    std::string marks;
    for (const AssertionList *n = list; n != nullptr; n = n->next) marks += n->assertion->matched ? '1' : '0';
    EXPECT_EQ(marks, row.marks);
    // A second call records the name again in front.
    if (list != nullptr && recorded != "") {
      // Names are not deduplicated: the same name recorded twice makes two entries. Rows that
      // recorded nothing are left out, since a repeat would add nothing.
      BranchNamesRecordMatches(stmt, list);
      EXPECT_EQ(StringListLength(stmt->matched_names), 2);
    }
    AssertionListFree(list);
    PartialStmtFree(stmt);
  }
  // A null statement with a null list must simply return; there is no result to compare.
  BranchNamesRecordMatches(nullptr, nullptr);
}

TEST_F(InvMergeTest, SingleFalseAndCommonNames) {
  AssertionList *one = Branches({"a"});
  EXPECT_EQ(AssertionListIsSingleFalse(one), 0);
  AssertionAddProp(one->assertion, PropNewFalse());
  EXPECT_EQ(AssertionListIsSingleFalse(one), 1);
  // Both elements are false here, yet the answer is 0 because the list has two of them. Deep
  // copies keep this list separate from the first one, so each can be freed on its own.
  AssertionList *two = AssertionListAppend(AssertionDeepCopy(one->assertion), AssertionListDeepCopy(one));
  EXPECT_EQ(AssertionListIsSingleFalse(two), 0);
  EXPECT_EQ(AssertionListIsSingleFalse(nullptr), 0);
  AssertionList *same = Branches({"a:s", "b:s"});
  EXPECT_STREQ(CommonSpecNameOf(same), "s");
  EXPECT_EQ(CommonSpecNameOf(nullptr), nullptr);
  AssertionSetBranchName(same->assertion, "c");
  // Setting a null name makes the branch unnamed again, which prints as "-".
  AssertionSetBranchName(same->next->assertion, nullptr);
  EXPECT_EQ(Names(same), "c -");
  AssertionListFree(one);
  AssertionListFree(two);
  AssertionListFree(same);
}

}  // namespace
