/*
 * Exercises two families of singly linked lists through their C-style functions. IntList, PtrList,
 * StringList and StringPairList have a header with head and tail, and a stale tail is a main thing
 * the tests look for. IdList is just a pointer to its first node, with null as the empty list, so
 * callers must keep the pointer a call returns. Small helpers build lists from literals and
 * flatten them into vectors for comparison. Ownership is tested as well: concat and union take
 * over their arguments, so a test frees just the result, and a wrong free shows up as a memory
 * error.
 */
#include "common/list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/child_run.h"

namespace {

// A null list gives an empty vector, so null and an empty header look the same here; tests that
// care about the difference check the pointer too.
std::vector<int> Ints(const IntList *list) {
  std::vector<int> v;
  if (list != nullptr)
    for (const IntListNode *n = list->head; n != nullptr; n = n->next) v.push_back(n->value);
  return v;
}

// Strings of a list, "<null>" for null, checking that the tail is the last node.
std::vector<std::string> Strings(const StringList *list) {
  std::vector<std::string> v;
  // Stays null when the list has no nodes, so the check at the end then demands a null tail. The
  // list itself must not be null.
  const StringListNode *last = nullptr;
  for (const StringListNode *n = list->head; n != nullptr; n = n->next) {
    v.push_back(n->str != nullptr ? n->str : "<null>");
    last = n;
  }
  EXPECT_EQ(list->tail, last);
  return v;
}

IntList *IntsOf(std::initializer_list<int> values) {
  // The header is made first, so an empty brace list still gives a real, empty list, unlike
  // StringsOf.
  IntList *list = IntListNew();
  for (int v : values) IntListAppend(v, list);
  return list;
}

StringList *StringsOf(std::initializer_list<const char *> values) {
  // The header comes from the first append on null, so with no values the result is null. Strings
  // are duplicated because the list frees them, and a literal must not reach free.
  StringList *list = nullptr;
  for (const char *s : values) list = StringListAppend(s != nullptr ? strdup(s) : nullptr, list);
  return list;
}

IdList *IdsOf(std::initializer_list<uint32_t> ids) {
  IdList *list = IdListNil();
  // Snoc on null returns the new first node, so the result has to be assigned back.
  for (uint32_t id : ids) list = IdListSnoc(id, list);
  return list;
}

std::vector<uint32_t> Ids(const IdList *list) {
  std::vector<uint32_t> v;
  for (; list != nullptr; list = list->next) v.push_back(list->id);
  return v;
}

TEST(TypedListTest, EmptyAndLength) {
  EXPECT_TRUE(IntListIsEmpty(nullptr));
  EXPECT_EQ(IntListLength(nullptr), 0);
  IntList *list = IntListNew();
  EXPECT_TRUE(IntListIsEmpty(list));
  IntListAppend(1, list);
  EXPECT_FALSE(IntListIsEmpty(list));
  EXPECT_EQ(IntListLength(list), 1);
  IntListFree(list);
  IntListFree(nullptr);
}

TEST(TypedListTest, PrependAndAppendCreateTheHeaderAndKeepTheTail) {
  IntList *list = IntListPrepend(2, nullptr);
  ASSERT_NE(list, nullptr);
  // A single node has to be both head and tail; the append of 3 below relies on that tail.
  EXPECT_EQ(list->tail, list->head);
  IntListPrepend(1, list);
  IntListAppend(3, list);
  EXPECT_EQ(Ints(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list->tail->value, 3);
  IntList *other = IntListAppend(7, nullptr);
  EXPECT_EQ(Ints(other), (std::vector<int>{7}));
  IntListFree(list);
  IntListFree(other);
}

TEST(TypedListTest, NodeLinking) {
  IntList *list = IntListNew();
  // Linking a null node is a no-op at either end, so the list is still empty afterwards.
  IntListAppendNode(nullptr, list);
  IntListPrependNode(nullptr, list);
  EXPECT_TRUE(IntListIsEmpty(list));
  IntList *source = IntsOf({5});
  // The copy is a separate allocation, so it outlives the source list freed next and can be linked
  // into another one.
  IntListNode *a = IntListNodeCopy(source->head);
  IntListFree(source);
  // The list takes this node over when it is linked, so IntListFree below releases it and the test
  // does not.
  IntListNode *b = static_cast<IntListNode *>(malloc(sizeof(IntListNode)));
  b->value = 6;
  b->next = nullptr;
  IntListAppendNode(a, list);
  IntListPrependNode(b, list);
  EXPECT_EQ(Ints(list), (std::vector<int>{6, 5}));
  EXPECT_EQ(list->tail, a);
  IntListFree(list);
  EXPECT_EQ(IntListNodeCopy(nullptr), nullptr);
  IntListNodeFree(nullptr);
}

TEST(TypedListTest, RemoveNode) {
  struct RemoveCase {
    const char *name;
    std::initializer_list<int> start;
    int removeIndex;  // -1 removes a node of another list
    std::vector<int> want;
    int wantTail;  // -1 for an empty list
  };
  // The tail is the delicate part: taking 3 out of 1, 2, 3 must move it back to the node of 2, and
  // taking out the only node must clear both head and tail. Removing at the head or in the middle
  // leaves the tail where it was.
  const RemoveCase cases[] = {
      {"Head", {1, 2, 3}, 0, {2, 3}, 3},
      {"Middle", {1, 2, 3}, 1, {1, 3}, 3},
      {"LastMovesTail", {1, 2, 3}, 2, {1, 2}, 2},
      {"OnlyNodeLeavesEmptyHeader", {1}, 0, {}, -1},
      {"ForeignNodeChangesNothing", {1, 2}, -1, {1, 2}, 2},
  };
  for (const RemoveCase &c : cases) {
    SCOPED_TRACE(c.name);
    IntList *list = IntsOf(c.start);
    IntList *foreign = IntsOf({9});
    // With index -1 the walk below does not run and the node of 9 is used. With index 2 the walk
    // takes two steps, from the node of 1 to the node of 3.
    IntListNode *node = c.removeIndex < 0 ? foreign->head : list->head;
    for (int i = 0; i < c.removeIndex; i++) node = node->next;
    IntListRemoveNode(list, node);
    EXPECT_EQ(Ints(list), c.want);
    if (c.wantTail < 0) {
      EXPECT_EQ(list->head, nullptr);
      EXPECT_EQ(list->tail, nullptr);
    } else {
      EXPECT_EQ(list->tail->value, c.wantTail);
    }
    IntListAppend(42, list);  // the tail is usable
    EXPECT_EQ(Ints(list).back(), 42);
    IntListFree(list);
    IntListFree(foreign);
  }
  IntListRemoveNode(nullptr, nullptr);
}

TEST(TypedListTest, Concat) {
  IntList *a = IntsOf({1, 2});
  IntList *b = IntsOf({3, 4});
  // b must not be used after this call, since its nodes now belong to a.
  IntList *ab = IntListConcat(a, b);  // b's header is freed
  EXPECT_EQ(ab, a);
  EXPECT_EQ(Ints(ab), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ab->tail->value, 4);
  EXPECT_EQ(IntListConcat(ab, ab), ab);  // with itself: unchanged, nothing freed
  EXPECT_EQ(Ints(ab), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(IntListConcat(nullptr, ab), ab);
  EXPECT_EQ(IntListConcat(ab, nullptr), ab);
  IntList *empty = IntListNew();
  EXPECT_EQ(IntListConcat(empty, ab), ab);  // the empty first header is freed
  // The new empty header is used up by the call, which is why no pointer to it is kept.
  EXPECT_EQ(IntListConcat(ab, IntListNew()), ab);
  EXPECT_EQ(ab->tail->value, 4);
  IntListFree(ab);
}

TEST(TypedListTest, ReverseAndCopy) {
  EXPECT_EQ(IntListReverse(nullptr), nullptr);
  IntList *list = IntsOf({1, 2, 3});
  IntListNode *oldHead = list->head;
  // The header stays the same, so the result can be ignored. The nodes are relinked, and the old
  // head, 1, becomes the tail.
  IntListReverse(list);
  EXPECT_EQ(Ints(list), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(list->tail, oldHead);
  IntList *copy = IntListCopy(list);
  EXPECT_EQ(Ints(copy), Ints(list));
  EXPECT_NE(copy->head, list->head);
  // The original is freed first to show that the copy has its own nodes; a shared one would be
  // read after its release just below.
  IntListFree(list);
  EXPECT_EQ(Ints(copy), (std::vector<int>{3, 2, 1}));
  IntListFree(copy);
  // Copying null gives a new empty header instead of null, and the caller has to free it.
  IntList *fromNull = IntListCopy(nullptr);
  ASSERT_NE(fromNull, nullptr);
  EXPECT_TRUE(IntListIsEmpty(fromNull));
  IntListFree(fromNull);
}

TEST(TypedListTest, PtrListBorrows) {
  // The pointees live on the stack, so a list function that freed them would release memory that
  // malloc never handed out.
  int x = 1, y = 2;
  PtrList *list = PtrListAppend(&x, nullptr);
  PtrListPrepend(&y, list);
  PtrList *copy = PtrListCopy(list);
  EXPECT_EQ(copy->head->ptr, &y);
  EXPECT_EQ(copy->tail->ptr, &x);
  PtrListRemoveNode(list, list->head);  // frees the node, never the pointee
  EXPECT_EQ(PtrListLength(list), 1);
  PtrListFree(list);
  PtrListFree(copy);
  EXPECT_EQ(x + y, 3);
}

TEST(TypedListTest, StringListOwnsAndCopiesStrings) {
  StringList *list = StringsOf({"a", nullptr, "c"});
  StringList *copy = StringListCopy(list);
  // The strings are duplicated along with the nodes, while a null string stays null in the copy.
  EXPECT_NE(copy->head->str, list->head->str);
  EXPECT_EQ(copy->head->next->str, nullptr);
  StringListRemoveNode(list, list->head->next);
  EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "c"}));
  StringListFree(list);
  EXPECT_EQ(Strings(copy), (std::vector<std::string>{"a", "<null>", "c"}));
  // The copied node is cut loose: its next is null and it has its own string, so it is freed
  // separately from the list.
  StringListNode *node = StringListNodeCopy(copy->tail);
  EXPECT_STREQ(node->str, "c");
  EXPECT_EQ(node->next, nullptr);
  StringListNodeFree(node);
  // The temporary list is absorbed here, so freeing joined releases "d" as well.
  StringList *joined = StringListConcat(copy, StringsOf({"d"}));
  EXPECT_EQ(Strings(joined), (std::vector<std::string>{"a", "<null>", "c", "d"}));
  StringListReverse(joined);
  EXPECT_EQ(Strings(joined), (std::vector<std::string>{"d", "c", "<null>", "a"}));
  StringListFree(joined);
}

TEST(TypedListTest, StringPairList) {
  // The list takes over both strings of a pair, hence the strdup calls; the value may be null, as
  // for "a" below.
  StringPairList *list = StringPairListPrepend(strdup("b"), strdup("2"), nullptr);
  StringPairListPrepend(strdup("a"), nullptr, list);
  StringPairListAppend(strdup("c"), strdup("3"), list);
  EXPECT_EQ(StringPairListLength(list), 3);
  StringPairList *copy = StringPairListCopy(list);
  // The list is a, b, c at this point. Removing the head and then the tail leaves b alone, which
  // must then be both head and tail, while the earlier copy still holds three pairs.
  StringPairListRemoveNode(list, list->head);
  StringPairListRemoveNode(list, list->tail);
  EXPECT_STREQ(list->head->name, "b");
  EXPECT_EQ(list->head, list->tail);
  EXPECT_STREQ(copy->head->name, "a");
  EXPECT_EQ(copy->head->value, nullptr);
  EXPECT_STREQ(copy->tail->value, "3");
  StringPairListNode *n = StringPairListNodeCopy(copy->tail);
  // Appending a node to null creates the header. The concat below then absorbs it, so other is not
  // freed by the test.
  StringPairList *other = StringPairListAppendNode(n, nullptr);
  EXPECT_EQ(StringPairListConcat(list, other), list);
  EXPECT_STREQ(list->tail->name, "c");
  StringPairListFree(list);
  StringPairListFree(copy);
}

TEST(TypedListTest, StringSorts) {
  struct SortCase {
    const char *name;
    std::initializer_list<const char *> start;
    bool unique;
    std::vector<std::string> want;
  };
  // Null sorts before any text, and two nulls count as duplicates. In UniqueRemovesTheTail the
  // last two nodes go away, so the tail must move back to the first "b"; Strings checks that.
  const SortCase cases[] = {
      {"NullFirst", {"b", "a", "b", nullptr}, false, {"<null>", "a", "b", "b"}},
      {"UniqueKeepsOneOfEach", {"b", "a", "b", nullptr}, true, {"<null>", "a", "b"}},
      {"TwoNullsAreEqual", {nullptr, "x", nullptr}, true, {"<null>", "x"}},
      {"UniqueRemovesTheTail", {"a", "b", "b", "b"}, true, {"a", "b"}},
      {"Single", {"z"}, true, {"z"}},
      {"Empty", {}, true, {}},
  };
  for (const SortCase &c : cases) {
    SCOPED_TRACE(c.name);
    StringList *list = StringsOf(c.start);
    // StringsOf gives null for the Empty case, and both list->head and Strings need a real header.
    if (list == nullptr) list = StringListNew();
    StringListNode *head = list->head;
    if (c.unique) {
      StringListSortUnique(list);
    } else {
      StringListSort(list);
    }
    EXPECT_EQ(Strings(list), c.want);
    EXPECT_EQ(list->head, head);  // nodes stay, strings move
    StringListFree(list);
  }
  StringListSort(nullptr);
  StringListSortUnique(nullptr);
  StringListSortNodes(nullptr);
}

TEST(TypedListTest, StringListPrint) {
  // Printing goes to standard output, so it runs in a child whose output is captured. The exact
  // match shows a space after each string, one newline, and nothing printed for the null list.
  ChildResult r = RunInChild([] {
    StringList *list = StringsOf({"a", nullptr, "b"});
    StringListPrint(list);
    StringListPrint(nullptr);
    StringListFree(list);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "a <null> b \n");
}

TEST(IdListTest, ConsShareAndSnocInPlace) {
  EXPECT_EQ(IdListNil(), nullptr);
  IdList *tail = IdsOf({2, 3});
  IdList *list = IdListCons(1, tail);
  EXPECT_EQ(list->next, tail);
  // Snoc writes to the last node, which list shares with tail, so tail now reads 2, 3, 4 as well.
  // Freeing list releases those shared nodes, so tail must not be freed separately.
  EXPECT_EQ(IdListSnoc(4, list), list);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 2, 3, 4}));
  IdList *single = IdListSnoc(7, nullptr);
  EXPECT_EQ(Ids(single), (std::vector<uint32_t>{7}));
  IdListFree(list);
  IdListFree(single);
}

TEST(IdListTest, ConcatGuardsSharedTails) {
  IdList *first = IdsOf({1, 2, 3});
  IdList *second = IdListCons(9, first->next);  // [9] linked to the node of 2
  // Plain linking would give 3 -> 9 -> 2 -> 3, a cycle. Concat cuts second off where it meets a
  // node of first, so 9 becomes the last node.
  EXPECT_EQ(IdListConcat(first, second), first);
  EXPECT_EQ(Ids(first), (std::vector<uint32_t>{1, 2, 3, 9}));
  EXPECT_EQ(Ids(second), (std::vector<uint32_t>{9}));
  IdListFree(first);  // frees the node of 9 too: no cycle, no double free

  IdList *a = IdsOf({1, 2});
  EXPECT_EQ(IdListConcat(a, a->next), a);  // the very first node is shared: nothing linked
  EXPECT_EQ(Ids(a), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(IdListConcat(a, a), a);
  EXPECT_EQ(IdListConcat(a, nullptr), a);
  EXPECT_EQ(IdListConcat(nullptr, a), a);
  // No nodes are shared here, so b is linked whole behind a and is released with it.
  IdList *b = IdsOf({3, 4});
  IdListConcat(a, b);
  EXPECT_EQ(Ids(a), (std::vector<uint32_t>{1, 2, 3, 4}));
  IdListFree(a);
}

TEST(IdListTest, ReverseMemberRemove) {
  IdList *list = IdListReverse(IdsOf({1, 2, 3}));
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_TRUE(IdListMember(2, list));
  EXPECT_FALSE(IdListMember(5, list));
  EXPECT_FALSE(IdListMember(0, nullptr));
  // The list becomes 3, 2, 1, 3, so the removal below has to drop both the first and the last
  // node. The head can change, or end up null, so the result is assigned back each time.
  list = IdListSnoc(3, list);
  list = IdListRemove(3, list);  // every occurrence, the head included
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{2, 1}));
  list = IdListRemove(1, list);
  list = IdListRemove(2, list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(IdListReverse(nullptr), nullptr);
}

TEST(IdListTest, SortsAndDedupe) {
  struct IdCase {
    const char *name;
    std::initializer_list<uint32_t> start;
    IdList *(*op)(IdList *);
    std::vector<uint32_t> want;
  };
  // SortLargeIds needs an unsigned comparison: as signed 32-bit values the two large ids would be
  // negative and sort before 1. Dedupe, unlike SortUnique, keeps the order of first appearance, so
  // 5, 5, 4, 5, 3 becomes 5, 4, 3.
  const IdCase cases[] = {
      {"Sort", {3, 1, 2, 1}, IdListSort, {1, 1, 2, 3}},
      {"SortLargeIds", {4000000000u, 1, 2147483648u}, IdListSort, {1, 2147483648u, 4000000000u}},
      {"SortUnique", {3, 1, 3, 2, 1}, IdListSortUnique, {1, 2, 3}},
      {"Dedupe", {2, 1, 2, 1}, IdListDedupe, {2, 1}},
      {"DedupeKeepsFirstOrder", {5, 5, 4, 5, 3}, IdListDedupe, {5, 4, 3}},
      {"EmptySort", {}, IdListSort, {}},
      {"EmptyUnique", {}, IdListSortUnique, {}},
      {"EmptyDedupe", {}, IdListDedupe, {}},
  };
  for (const IdCase &c : cases) {
    SCOPED_TRACE(c.name);
    IdList *list = c.op(IdsOf(c.start));
    EXPECT_EQ(Ids(list), c.want);
    IdListFree(list);
  }
}

// Short and long lists take different roads: both keep each id's first place.
TEST(IdListTest, DedupeAtEveryLength) {
  for (uint32_t n : {1u, 16u, 32u, 33u, 200u}) {
    SCOPED_TRACE(n);
    IdList *list = nullptr;
    std::vector<uint32_t> want;
    // For n = 33 this makes 32 .. 0, and the second loop adds 17 even ids, 50 nodes in all. Since
    // those are repeats, dedupe must give back exactly the first 33.
    for (uint32_t i = 0; i < n; i++) {  // ids n-1 .. 0, then every even one again
      list = IdListCons(i, list);
      want.insert(want.begin(), i);
    }
    for (uint32_t i = 0; i < n; i += 2) list = IdListSnoc(i, list);
    list = IdListDedupe(list);
    EXPECT_EQ(Ids(list), want);
    IdListFree(list);
  }
}

TEST(IdListTest, Union) {
  struct UnionCase {
    const char *name;
    std::initializer_list<uint32_t> first, second;
    std::vector<uint32_t> want;
  };
  // With one side empty the other is sorted and made unique. Otherwise first is left as it is, its
  // own duplicates included, and ids it lacks are added in the order of second: 3, 1, 3 with 2, 3
  // gives 3, 1, 3, 2.
  const UnionCase cases[] = {
      {"SecondEmptySortsUnique", {3, 1, 3}, {}, {1, 3}},
      {"FirstEmptySortsUnique", {}, {3, 1, 3}, {1, 3}},
      {"NewIdsInSecondOrder", {3, 1, 3}, {2, 3}, {3, 1, 3, 2}},
      {"DuplicatesInSecondAddedOnce", {1}, {4, 4, 2}, {1, 4, 2}},
  };
  for (const UnionCase &c : cases) {
    SCOPED_TRACE(c.name);
    IdList *u = IdListUnion(IdsOf(c.first), IdsOf(c.second));
    EXPECT_EQ(Ids(u), c.want);
    IdListFree(u);
  }
  // The same pointer on both sides gives the sorted unique list, and there is just one list to
  // free.
  IdList *same = IdsOf({2, 1, 2});
  IdList *u = IdListUnion(same, same);
  EXPECT_EQ(Ids(u), (std::vector<uint32_t>{1, 2}));
  IdListFree(u);
}

TEST(IdListTest, UnionStopsAtASharedTail) {
  IdList *first = IdsOf({1, 2, 3});
  IdList *second = IdListCons(7, IdListCons(1, first->next));  // [7, 1] then the node of 2
  // Second owns the nodes of 7 and 1 and shares those of 2 and 3. The 7 is new and goes to the
  // end, the 1 is already present, and the shared part adds nothing. Second is used up and must
  // not be touched again.
  IdList *u = IdListUnion(first, second);
  EXPECT_EQ(u, first);
  EXPECT_EQ(Ids(u), (std::vector<uint32_t>{1, 2, 3, 7}));
  IdListFree(u);  // the shared nodes are freed once, by the first list
}

TEST(IdListTest, Copy) {
  EXPECT_EQ(IdListCopy(nullptr), nullptr);
  IdList *list = IdsOf({4, 5});
  IdList *copy = IdListCopy(list);
  EXPECT_NE(copy, list);
  // Freeing the original before reading the copy shows that they share no nodes.
  IdListFree(list);
  EXPECT_EQ(Ids(copy), (std::vector<uint32_t>{4, 5}));
  IdListFree(copy);
}

}  // namespace
