// Set-like operations on pattern lists, the group lists of the soundness
// statements, and the pattern-variable lists.
#include <cstdlib>
#include <cstring>

#include "common/memory.h"
#include "strategy/pattern.h"

namespace {

// Scans from the front and stops at the first match; an empty (null) list gives 0. The stored
// element is always the first argument of equal and the sought one the second.
template <typename List, typename Elem, typename EqFn>
int32_t Contains(const List *list, const Elem *elem, EqFn equal) {
  for (; list != nullptr; list = list->next) {
    if (equal(list->head, elem)) return 1;
  }
  return 0;
}

// Unlinks at most one node, so later duplicates stay. Walking by the address of the incoming link
// lets the head be removed like any other node, since link starts at the local list variable. The
// caller must carry on with the returned head, because the old one may have been freed.
template <typename List, typename Elem, typename EqFn, typename FreeFn>
List *RemoveFirst(List *list, const Elem *elem, EqFn equal, FreeFn release) {
  for (List **link = &list; *link != nullptr; link = &(*link)->next) {
    if (equal((*link)->head, elem)) {
      List *node = *link;
      *link = node->next;
      // elem may be the stored element itself: it is not read again after this release, but the
      // caller's pointer to it then dangles.
      release(node->head);
      free(node);
      // Needed for more than speed: *link is now the successor, so the loop step would skip it, or
      // go through null when the last node was removed.
      break;
    }
  }
  return list;
}

// Joins in place without copying, in time linear in the length of a. Afterwards the nodes of b
// belong to the result and must not be released separately. The two lists must not share nodes,
// since appending a list to itself would make a cycle.
template <typename List>
List *AppendList(List *a, List *b) {
  if (a == nullptr) return b;
  List *last = a;
  while (last->next != nullptr) last = last->next;
  last->next = b;
  return a;
}

// Group lists keep their element in `list`, not `head`.
template <typename Group, typename Inner>
Group *GroupCons(int32_t connective, Inner *list, Group *groups) {
  Group *node = static_cast<Group *>(xmalloc(sizeof(Group)));
  node->connective = connective;
  node->list = list;
  node->next = groups;
  return node;
}

// Releases each group's inner list along with its node; next is read first because the node is
// gone after free. An empty group passes null to release, which the release functions accept.
template <typename Group, typename FreeFn>
void GroupFree(Group *groups, FreeFn release) {
  while (groups != nullptr) {
    Group *next = groups->next;
    release(groups->list);
    free(groups);
    groups = next;
  }
}

template <typename Group, typename CopyFn>
Group *GroupCopy(const Group *groups, CopyFn copy) {
  Group *first = nullptr;
  // tail holds the address of the link to fill next, so copies are attached at the end in source
  // order and the first node needs no special case.
  Group **tail = &first;
  for (; groups != nullptr; groups = groups->next) {
    Group *node = static_cast<Group *>(xmalloc(sizeof(Group)));
    node->connective = groups->connective;
    node->list = copy(groups->list);
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  return first;
}

template <typename Group, typename EqFn>
int32_t GroupEqual(const Group *a, const Group *b, EqFn equal) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->connective != b->connective || !equal(a->list, b->list)) return 0;
  }
  // At least one list has ended here; a leftover group in the other means the lengths differ.
  // Groups are compared position by position, so the same groups in another order are not equal.
  return a == nullptr && b == nullptr;
}

// Compares only the inner lists and ignores the connective: a conjunction group matches a sought
// list even if the caller had alternatives in mind. GroupRemove matches in the same way, whereas
// GroupEqual does compare connectives.
template <typename Group, typename Inner, typename EqFn>
int32_t GroupContains(const Group *groups, const Inner *list, EqFn equal) {
  for (; groups != nullptr; groups = groups->next) {
    if (equal(groups->list, list)) return 1;
  }
  return 0;
}

template <typename Group, typename Inner, typename EqFn, typename FreeFn>
Group *GroupRemove(Group *groups, const Inner *list, EqFn equal, FreeFn release) {
  for (Group **link = &groups; *link != nullptr; link = &(*link)->next) {
    if (equal((*link)->list, list)) {
      Group *node = *link;
      *link = node->next;
      // Frees the stored inner list with all its elements, not the caller's list, unless the
      // caller passed that very pointer.
      release(node->list);
      free(node);
      break;
    }
  }
  return groups;
}

}  // namespace

int32_t PatternPropListContains(const PatternPropList *list, const PatternProp *prop) {
  return Contains(list, prop, PatternPropEqual);
}
PatternPropList *PatternPropListRemove(PatternPropList *list, const PatternProp *prop) {
  return RemoveFirst(list, prop, PatternPropEqual, finiPatternProp);
}
PatternPropList *PatternPropListAppend(PatternPropList *a, PatternPropList *b) {
  return AppendList(a, b);
}
int32_t PatternSepListContains(const PatternSepList *list, const PatternSep *sep) {
  return Contains(list, sep, PatternSepEqual);
}
PatternSepList *PatternSepListRemove(PatternSepList *list, const PatternSep *sep) {
  return RemoveFirst(list, sep, PatternSepEqual, finiPatternSep);
}

PatternPropGroupList *PatternPropGroupListCons(int32_t connective, PatternPropList *list,
                                               PatternPropGroupList *groups) {
  return GroupCons(connective, list, groups);
}
void finiPatternPropGroupList(PatternPropGroupList *groups) {
  GroupFree(groups, finiPatternPropList);
}
PatternPropGroupList *PatternPropGroupListDeepCopy(const PatternPropGroupList *groups) {
  return GroupCopy(groups, PatternPropListDeepCopy);
}
int32_t PatternPropGroupListEqual(const PatternPropGroupList *a, const PatternPropGroupList *b) {
  return GroupEqual(a, b, PatternPropListEqual);
}
int32_t PatternPropGroupListContains(const PatternPropGroupList *groups,
                                     const PatternPropList *list) {
  return GroupContains(groups, list, PatternPropListEqual);
}
// The first group whose propositions equal list goes, whatever its connective; callers that care
// about the connective must check it beforehand.
PatternPropGroupList *PatternPropGroupListRemove(PatternPropGroupList *groups,
                                                 const PatternPropList *list) {
  return GroupRemove(groups, list, PatternPropListEqual, finiPatternPropList);
}
PatternPropGroupList *PatternPropGroupListAppend(PatternPropGroupList *a, PatternPropGroupList *b) {
  return AppendList(a, b);
}

PatternSepGroupList *PatternSepGroupListCons(int32_t connective, PatternSepList *list,
                                             PatternSepGroupList *groups) {
  return GroupCons(connective, list, groups);
}
void finiPatternSepGroupList(PatternSepGroupList *groups) { GroupFree(groups, finiPatternSepList); }
PatternSepGroupList *PatternSepGroupListDeepCopy(const PatternSepGroupList *groups) {
  return GroupCopy(groups, PatternSepListDeepCopy);
}
int32_t PatternSepGroupListEqual(const PatternSepGroupList *a, const PatternSepGroupList *b) {
  return GroupEqual(a, b, PatternSepListEqual);
}
int32_t PatternSepGroupListContains(const PatternSepGroupList *groups, const PatternSepList *list) {
  return GroupContains(groups, list, PatternSepListEqual);
}
PatternSepGroupList *PatternSepGroupListRemove(PatternSepGroupList *groups,
                                               const PatternSepList *list) {
  return GroupRemove(groups, list, PatternSepListEqual, finiPatternSepList);
}

// ---- Pattern variables -----------------------------------------------------------

PatternVarDecl *PatternVarDeclNew(char *name, PatternPolyType *type) {
  PatternVarDecl *decl = static_cast<PatternVarDecl *>(xmalloc(sizeof(PatternVarDecl)));
  decl->name = name;
  decl->type = type;
  // New entries start as declarations; a caller that wants an instance requirement sets the field
  // to 1 afterwards.
  decl->instance = 0;
  return decl;
}

void finiPatternVarDecl(PatternVarDecl *decl) {
  if (decl == nullptr) return;
  free(decl->name);
  finiPatternPolyType(decl->type);
  free(decl);
}

PatternVarDecl *PatternVarDeclDeepCopy(const PatternVarDecl *decl) {
  if (decl == nullptr) return nullptr;
  PatternVarDecl *copy = PatternVarDeclNew(xstrdup(decl->name), PatternPolyTypeDeepCopy(decl->type));
  // PatternVarDeclNew reset this to 0; without restoring it, a copied instance requirement would
  // be compared by name instead of by type.
  copy->instance = decl->instance;
  return copy;
}

// Two nulls are the same and one null is not. A declaration never equals an instance requirement.
// For declarations the type is ignored, so x of one type and x of another count as the same; for
// instance requirements the name is ignored.
int32_t PatternVarDeclSame(const PatternVarDecl *a, const PatternVarDecl *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->instance != b->instance) return 0;
  if (a->instance == 1) return PatternPolyTypeEqual(a->type, b->type);
  return StrEqual(a->name, b->name) ? 1 : 0;
}

PatternVarList *PatternVarListCons(PatternVarDecl *decl, PatternVarList *list) {
  PatternVarList *node = static_cast<PatternVarList *>(xmalloc(sizeof(PatternVarList)));
  node->head = decl;
  node->next = list;
  return node;
}

void finiPatternVarList(PatternVarList *list) {
  while (list != nullptr) {
    PatternVarList *next = list->next;
    finiPatternVarDecl(list->head);
    free(list);
    list = next;
  }
}

// Keeps order, duplicates and null entries, as a null declaration copies to null.
PatternVarList *PatternVarListDeepCopy(const PatternVarList *list) {
  PatternVarList *first = nullptr;
  PatternVarList **tail = &first;
  for (; list != nullptr; list = list->next) {
    *tail = PatternVarListCons(PatternVarDeclDeepCopy(list->head), nullptr);
    tail = &(*tail)->next;
  }
  return first;
}

PatternVarList *PatternVarListAppend(PatternVarList *a, PatternVarList *b) {
  return AppendList(a, b);
}

// Null entries are skipped, and a null decl is never found, even though PatternVarDeclSame treats
// two nulls as the same.
int32_t PatternVarListContains(const PatternVarDecl *decl, const PatternVarList *list) {
  for (; list != nullptr; list = list->next) {
    if (list->head != nullptr && PatternVarDeclSame(list->head, decl)) return 1;
  }
  return 0;
}

// The entry already in the list wins: adding a second declaration of x with a different type
// leaves the stored type unchanged. The caller still owns decl in either case.
PatternVarList *PatternVarListAdd(const PatternVarDecl *decl, PatternVarList *list) {
  if (decl == nullptr || PatternVarListContains(decl, list)) return list;
  return PatternVarListCons(PatternVarDeclDeepCopy(decl), list);
}

// Each new entry goes in front, so the added ones end up reversed: [a] with [b, c] becomes [b, a]
// and then [c, b, a]. Since list grows during the loop, duplicates within other are added once,
// and null entries are dropped.
PatternVarList *PatternVarListUnion(PatternVarList *list, PatternVarList *other) {
  for (const PatternVarList *l = other; l != nullptr; l = l->next) {
    list = PatternVarListAdd(l->head, list);
  }
  // Possible because only copies were taken from other. The two lists must not share nodes, or the
  // result would lose them here.
  finiPatternVarList(other);
  return list;
}

PatternVarList *PatternVarListMinus(const PatternVarList *list, const PatternVarList *other) {
  PatternVarList *first = nullptr;
  PatternVarList **tail = &first;
  for (; list != nullptr; list = list->next) {
    // Null entries of list are kept, and so are duplicates that other does not contain: [a, null,
    // b, a] minus [b] gives [a, null, a]. An empty other yields a full copy.
    if (list->head != nullptr && PatternVarListContains(list->head, other)) continue;
    *tail = PatternVarListCons(PatternVarDeclDeepCopy(list->head), nullptr);
    tail = &(*tail)->next;
  }
  return first;
}
