/*
 * Builds singly linked lists in two styles. The typed lists sit behind a head/tail header: the add
 * functions wrap their arguments in a zeroed node and hand it to the shared templates, which
 * create a missing header and keep the tail current. IdList is a bare chain of nodes, so functions
 * that can change the first node return the new head, and callers must continue with that result.
 * Its edits happen in place and show through every other list that shares the nodes.
 */
#include "common/list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "common/list_scheme.h"
#include "common/memory.h"

// What differs between the typed lists: how a node's elements are released
// and copied. Everything else is the shared scheme.
template <>
struct list_scheme::Elements<IntListNode> {
  static void Release(IntListNode *) {}
  static void Copy(IntListNode *to, const IntListNode *from) { to->value = from->value; }
};
template <>
struct list_scheme::Elements<PtrListNode> {
  static void Release(PtrListNode *) {}
  static void Copy(PtrListNode *to, const PtrListNode *from) { to->ptr = from->ptr; }
};
// The string goes back through free, so a string given to the list must come from the malloc
// family; a null one is harmless to release.
template <>
struct list_scheme::Elements<StringListNode> {
  static void Release(StringListNode *n) { free(n->str); }
  static void Copy(StringListNode *to, const StringListNode *from) { to->str = xstrdup(from->str); }
};
template <>
struct list_scheme::Elements<StringPairListNode> {
  static void Release(StringPairListNode *n) {
    free(n->name);
    free(n->value);
  }
  static void Copy(StringPairListNode *to, const StringPairListNode *from) {
    to->name = xstrdup(from->name);
    to->value = xstrdup(from->value);
  }
};

using namespace list_scheme;

namespace {

// strcmp with a null string before every string.
int CompareNullable(const char *a, const char *b) {
  // Null against "a" gives 0 - 1 = -1, and two nulls give 0, so they count as equal and collapse
  // to one in StringListSortUnique.
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return strcmp(a, b);
}

}  // namespace

// These expansions instantiate the templates, so the Elements specializations must stay above
// them.
ORVO_LIST_SCHEME_FUNCTIONS(IntList, IntListNode)
ORVO_LIST_SCHEME_FUNCTIONS(PtrList, PtrListNode)
ORVO_LIST_SCHEME_FUNCTIONS(StringList, StringListNode)
ORVO_LIST_SCHEME_FUNCTIONS(StringPairList, StringPairListNode)

IntList *IntListPrepend(int32_t value, IntList *list) {
  IntListNode *node = NewNode<IntListNode>();
  node->value = value;
  return PrependNode(node, list);
}

IntList *IntListAppend(int32_t value, IntList *list) {
  IntListNode *node = NewNode<IntListNode>();
  node->value = value;
  return AppendNode(node, list);
}

PtrList *PtrListPrepend(void *ptr, PtrList *list) {
  PtrListNode *node = NewNode<PtrListNode>();
  node->ptr = ptr;
  return PrependNode(node, list);
}

PtrList *PtrListAppend(void *ptr, PtrList *list) {
  PtrListNode *node = NewNode<PtrListNode>();
  node->ptr = ptr;
  return AppendNode(node, list);
}

StringList *StringListPrepend(char *str, StringList *list) {
  StringListNode *node = NewNode<StringListNode>();
  node->str = str;
  return PrependNode(node, list);
}

StringList *StringListAppend(char *str, StringList *list) {
  StringListNode *node = NewNode<StringListNode>();
  node->str = str;
  return AppendNode(node, list);
}

StringPairList *StringPairListPrepend(char *name, char *value, StringPairList *list) {
  StringPairListNode *node = NewNode<StringPairListNode>();
  node->name = name;
  node->value = value;
  return PrependNode(node, list);
}

StringPairList *StringPairListAppend(char *name, char *value, StringPairList *list) {
  StringPairListNode *node = NewNode<StringPairListNode>();
  node->name = name;
  node->value = value;
  return AppendNode(node, list);
}

void StringListPrint(const StringList *list) {
  if (list == nullptr) return;
  for (const StringListNode *node = list->head; node != nullptr; node = node->next)
    printf("%s ", node->str != nullptr ? node->str : "<null>");
  printf("\n");
}

// Bubble sort with one full pass per node, so the cost is quadratic. Each pass carries the largest
// remaining string to the end: c, b, a becomes b, a, c and then a, b, c. Since nodes never move,
// the header's head and tail stay valid.
void StringListSortNodes(StringListNode *first) {
  for (StringListNode *pass = first; pass != nullptr; pass = pass->next) {
    for (StringListNode *a = first; a != nullptr && a->next != nullptr; a = a->next) {
      if (CompareNullable(a->str, a->next->str) > 0) {
        char *t = a->str;
        a->str = a->next->str;
        a->next->str = t;
      }
    }
  }
}

void StringListSort(StringList *list) {
  if (list != nullptr) StringListSortNodes(list->head);
}

// Sorting first makes equal strings neighbours, so comparing each node with its successor finds
// every duplicate.
void StringListSortUnique(StringList *list) {
  if (list == nullptr) return;
  StringListSort(list);
  StringListNode *prev = list->head;
  while (prev != nullptr && prev->next != nullptr) {
    StringListNode *cur = prev->next;
    if (CompareNullable(prev->str, cur->str) != 0) {
      prev = cur;
      continue;
    }
    // prev stays put after a removal, so a run of three equal strings shrinks to its first node.
    // The tail must move back when the last node goes, or a later append would write to freed
    // memory.
    prev->next = cur->next;
    if (list->tail == cur) list->tail = prev;
    NodeFree(cur);
  }
}

IdList *IdListNil() { return nullptr; }

IdList *IdListCons(uint32_t id, IdList *list) {
  IdList *node = static_cast<IdList *>(xmalloc(sizeof(IdList)));
  node->id = id;
  node->next = list;
  return node;
}

// Walks to the end, so each call takes linear time. The new node also becomes visible in any other
// list that shares this tail.
IdList *IdListSnoc(uint32_t id, IdList *list) {
  IdList *node = IdListCons(id, nullptr);
  if (list == nullptr) return node;
  IdList *last = list;
  while (last->next != nullptr) last = last->next;
  last->next = node;
  return list;
}

// The result reuses the nodes of both lists. If 1, 3 and 2, 3 share the node holding 3, the second
// is cut after 2 and the result is 1, 3, 2; linking it uncut would close a cycle.
IdList *IdListConcat(IdList *first, IdList *second) {
  if (first == nullptr) return second;
  if (second == nullptr || first == second) return first;
  std::unordered_set<const IdList *> own;
  IdList *last = first;
  for (IdList *n = first; n != nullptr; n = n->next) {
    own.insert(n);
    last = n;
  }
  // Link only the prefix of the second list that the first does not hold.
  if (own.count(second) != 0) return first;
  for (IdList *n = second; n->next != nullptr; n = n->next) {
    if (own.count(n->next) != 0) {
      n->next = nullptr;
      break;
    }
  }
  last->next = second;
  return first;
}

// Turns the links around in place, so the old head ends up as the last node.
IdList *IdListReverse(IdList *list) { return ReverseNodes(list); }

bool IdListMember(uint32_t id, const IdList *list) {
  for (; list != nullptr; list = list->next)
    if (list->id == id) return true;
  return false;
}

// Removes every match, not just the first. slot points at the link leading to the current node,
// beginning with the parameter itself, so dropping the head needs no special case: removing 5 from
// 5, 5, 7 returns the node holding 7.
IdList *IdListRemove(uint32_t id, IdList *list) {
  IdList **slot = &list;
  while (*slot != nullptr) {
    IdList *node = *slot;
    if (node->id == id) {
      *slot = node->next;
      free(node);
    } else {
      slot = &node->next;
    }
  }
  return list;
}

// Exchanges ids rather than nodes, so the head pointer is unchanged and IdListSortUnique can
// ignore the result.
IdList *IdListSort(IdList *list) {
  for (IdList *pass = list; pass != nullptr; pass = pass->next) {
    // Reading a->next needs no null check on the list, because the outer loop runs only when it
    // has a node.
    for (IdList *a = list; a->next != nullptr; a = a->next) {
      if (a->id > a->next->id) {
        uint32_t t = a->id;
        a->id = a->next->id;
        a->next->id = t;
      }
    }
  }
  return list;
}

// After a removal a stays in place and meets its next neighbour, so longer runs of one id also
// shrink to a single node.
IdList *IdListSortUnique(IdList *list) {
  IdListSort(list);
  for (IdList *a = list; a != nullptr && a->next != nullptr;) {
    IdList *b = a->next;
    if (a->id == b->id) {
      a->next = b->next;
      free(b);
    } else {
      a = b;
    }
  }
  return list;
}

// Keeps the first occurrence of each id and the order of the survivors: 3, 1, 3, 2, 1 becomes 3,
// 1, 2. The head is always a first occurrence, so it stays.
IdList *IdListDedupe(IdList *list) {
  // Most lists are a handful of binders: scanning the kept prefix costs less
  // than a hash set's allocations. Long lists keep the linear form.
  constexpr size_t kShort = 32;
  size_t length = 0;
  // Counting stops at 33, which is enough to tell a long list from a short one.
  for (const IdList *n = list; n != nullptr && length <= kShort; n = n->next) length++;
  if (length <= kShort) {
    for (IdList *kept = list; kept != nullptr; kept = kept->next) {
      IdList **slot = &kept->next;
      while (*slot != nullptr) {
        IdList *node = *slot;
        if (node->id == kept->id) {
          *slot = node->next;
          free(node);
        } else {
          slot = &node->next;
        }
      }
    }
    return list;
  }
  std::unordered_set<uint32_t> seen;
  IdList **slot = &list;
  while (*slot != nullptr) {
    IdList *node = *slot;
    // insert reports false in second when the id was already present, which marks this node as a
    // repeat.
    if (!seen.insert(node->id).second) {
      *slot = node->next;
      free(node);
    } else {
      slot = &node->next;
    }
  }
  return list;
}

// With one list empty, or both the same, the result is sorted and free of duplicates; otherwise
// the first list keeps its order and any repeats of its own.
IdList *IdListUnion(IdList *first, IdList *second) {
  if (second == nullptr || first == second) return IdListSortUnique(first);
  if (first == nullptr) return IdListSortUnique(second);
  std::unordered_set<const IdList *> own;
  for (IdList *n = first; n != nullptr; n = n->next) own.insert(n);
  // Every id of a shared tail is already in the first list: stop there and
  // leave those nodes to it.
  for (IdList *n = second; n != nullptr && own.count(n) == 0;) {
    IdList *next = n->next;
    // Membership is tested against the growing result, so a repeated new id is added once: 1, 2
    // with 3, 2, 3 gives 1, 2, 3.
    if (!IdListMember(n->id, first)) first = IdListSnoc(n->id, first);
    free(n);
    n = next;
  }
  return first;
}

// slot holds the address of the link to fill next, so order is kept without walking to the end for
// each id. The copy shares no nodes with its source.
IdList *IdListCopy(const IdList *list) {
  IdList *head = nullptr;
  IdList **slot = &head;
  for (; list != nullptr; list = list->next) {
    *slot = IdListCons(list->id, nullptr);
    slot = &(*slot)->next;
  }
  return head;
}

// Frees through to the end, shared tails included, so no other list may still use those nodes.
void IdListFree(IdList *list) {
  while (list != nullptr) {
    IdList *next = list->next;
    free(list);
    list = next;
  }
}
