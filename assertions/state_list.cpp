// State lists: branch groups, returned states, return groups, pairs and
// statement outcomes.
#include "assertions/state_list.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/partial_stmt.h"

namespace {

// Builds and releases the owned, null-terminated lists that carry branches, returned states and
// statement exits. The list kinds share the two templates below for finding a tail and joining, so
// appending costs a walk over the whole list and the caller must go on with the returned head.
// Constructors take over the pointers they are given, except names and labels, which they
// duplicate. Deep copies rebuild each level through the copy functions of the level beneath, and
// the free functions release the same levels, so a tree and its copy can be freed independently.
template <typename N>
N *LastNode(N *list) {
  while (list->next != nullptr) list = list->next;
  return list;
}

// Links second after first; a null side gives the other, the same list
// twice gives it unchanged.
template <typename N>
N *ConcatNodes(N *first, N *second) {
  if (first == nullptr) return second;
  // Linking a list behind itself would close a cycle and later walks would not end. Only an
  // identical head is detected here, so second must not be a node from further inside first.
  if (second == nullptr || first == second) return first;
  LastNode(first)->next = second;
  return first;
}

// Takes over assertion and value, but copies the source location that is current at the time of
// the call, so a node has to be made while its return statement is the current position.
ReturnStateList *NewReturnState(Assertion *assertion, ExprVal *value, ReturnStateList *next) {
  ReturnStateList *node = static_cast<ReturnStateList *>(xmalloc(sizeof(ReturnStateList)));
  node->location = CopyCurrentLocation();
  node->assertion = assertion;
  node->value = value;
  node->next = next;
  return node;
}

// A missing specification name on either side, or a missing b, matches everything; only two
// present names that differ keep branches apart.
bool SameSpec(const Assertion *a, const Assertion *b) {
  return a->spec_name == nullptr || b == nullptr || b->spec_name == nullptr ||
         strcmp(a->spec_name, b->spec_name) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Branch groups

BranchGroup *BranchGroupNew(const char *name, AssertionList *list) {
  BranchGroup *group = static_cast<BranchGroup *>(xmalloc(sizeof(BranchGroup)));
  group->name = xstrdup(name);
  group->list = list;
  return group;
}

void BranchGroupFree(BranchGroup *group) {
  if (group == nullptr) return;
  free(group->name);
  AssertionListFree(group->list);
  free(group);
}

BranchGroupList *BranchGroupListEmpty() { return nullptr; }

BranchGroupList *BranchGroupListPrepend(BranchGroup *group, BranchGroupList *list) {
  BranchGroupList *node = static_cast<BranchGroupList *>(xmalloc(sizeof(BranchGroupList)));
  node->group = group;
  node->next = list;
  return node;
}

// Wraps the group in a one-node list and joins it behind list. With an empty list the new node
// itself is the head, so the result must replace the caller's pointer.
BranchGroupList *BranchGroupListAppend(BranchGroup *group, BranchGroupList *list) {
  return ConcatNodes(list, BranchGroupListPrepend(group, nullptr));
}

BranchGroupList *BranchGroupListConcat(BranchGroupList *first, BranchGroupList *second) {
  return ConcatNodes(first, second);
}

void BranchGroupListFree(BranchGroupList *list) {
  while (list != nullptr) {
    // The successor is read before the node is freed, since the node's memory is gone afterwards.
    BranchGroupList *next = list->next;
    BranchGroupFree(list->group);
    free(list);
    list = next;
  }
}

// Each branch goes to the first group that matches it, so the outcome depends on list order. For
// equal branch names and specification names A, none, B, the first two share a group and B opens
// another; for none, A, B all three share one, because the group's first member has no name to
// differ from.
BranchGroupList *AssertionListGroupByBranch(const AssertionList *list) {
  BranchGroupList *groups = nullptr;
  for (; list != nullptr; list = list->next) {
    const Assertion *s = list->assertion;
    if (s == nullptr) continue;
    BranchGroup *found = nullptr;
    for (BranchGroupList *g = groups; g != nullptr && found == nullptr; g = g->next) {
      // The first member stands for the whole group in the comparison; later members are not
      // consulted.
      const Assertion *first = g->group->list != nullptr ? g->group->list->assertion : nullptr;
      if (SameSpec(s, first) && StrEqual(s->branch_name, g->group->name)) found = g->group;
    }
    if (found != nullptr) {
      // The group receives a deep copy, which leaves the input list untouched and lets the groups
      // be freed separately from it.
      found->list = AssertionListAppend(AssertionDeepCopy(s), found->list);
    } else {
      AssertionList *members = AssertionListPrepend(AssertionDeepCopy(s), nullptr);
      groups = BranchGroupListAppend(BranchGroupNew(s->branch_name, members), groups);
    }
  }
  return groups;
}

// ---------------------------------------------------------------------------
// Returned states

ReturnStateList *ReturnStateListEmpty() { return nullptr; }

ReturnStateList *ReturnStateListPrepend(Assertion *assertion, ExprVal *value,
                                        ReturnStateList *list) {
  return NewReturnState(assertion, value, list);
}

ReturnStateList *ReturnStateListAppend(Assertion *assertion, ExprVal *value,
                                       ReturnStateList *list) {
  return ConcatNodes(list, NewReturnState(assertion, value, nullptr));
}

ReturnStateList *ReturnStateListConcat(ReturnStateList *first, ReturnStateList *second) {
  return ConcatNodes(first, second);
}

// Reverses in place by turning each next pointer around. The old head becomes the tail, so a
// caller still holding it sees a list of one node; use the returned head.
ReturnStateList *ReturnStateListReverse(ReturnStateList *list) {
  ReturnStateList *prev = nullptr;
  while (list != nullptr) {
    ReturnStateList *next = list->next;
    list->next = prev;
    prev = list;
    list = next;
  }
  return prev;
}

ReturnStateList *ReturnStateListDeepCopy(const ReturnStateList *list) {
  ReturnStateList *head = nullptr;
  // The link points at the slot for the next node, first the head and then each node's next field.
  // This keeps the order without a walk to the tail and needs no special case for the first node.
  ReturnStateList **link = &head;
  for (; list != nullptr; list = list->next) {
    ReturnStateList *node = static_cast<ReturnStateList *>(xmalloc(sizeof(ReturnStateList)));
    // The copy keeps the location of the original node. Building it with NewReturnState would
    // stamp it with the current location instead.
    node->location = xSourceLocationCopy(list->location);
    node->assertion = AssertionDeepCopy(list->assertion);
    node->value = ExprValDeepCopy(list->value);
    node->next = nullptr;
    *link = node;
    link = &node->next;
  }
  return head;
}

void ReturnStateListFree(ReturnStateList *list) {
  while (list != nullptr) {
    ReturnStateList *next = list->next;
    SourceLocationFree(list->location);
    AssertionFree(list->assertion);
    ExprValFree(list->value);
    free(list);
    list = next;
  }
}

// Moves all states to one line. An existing location is changed in place and keeps its other
// fields, while a state without a location gets a new one, so that every state ends up with the
// line.
void ReturnStateListSetLine(ReturnStateList *list, int32_t line) {
  for (; list != nullptr; list = list->next) {
    if (list->location == nullptr) {
      list->location = xSourceLocationNew(nullptr, line, 0);
    } else {
      list->location->line = line;
    }
  }
}

// The one value is copied for each state, because every node frees its own value; value itself
// stays with the caller.
ReturnStateList *ReturnStateListFromAssertions(const AssertionList *list, const ExprVal *value) {
  ReturnStateList *head = nullptr;
  ReturnStateList **link = &head;
  for (; list != nullptr; list = list->next) {
    *link = NewReturnState(AssertionDeepCopy(list->assertion), ExprValDeepCopy(value), nullptr);
    link = &(*link)->next;
  }
  return head;
}

// Emptying each slot while the assertion moves leaves one owner for it. The nodes of the input
// list are not freed and remain the caller's to release.
ReturnStateList *ReturnStateListTakingAssertions(AssertionList *list) {
  ReturnStateList *head = nullptr;
  ReturnStateList **link = &head;
  for (; list != nullptr; list = list->next) {
    *link = NewReturnState(std::exchange(list->assertion, nullptr), nullptr, nullptr);
    link = &(*link)->next;
  }
  return head;
}

ReturnGroupList *ReturnGroupListEmpty() { return nullptr; }

ReturnGroupList *ReturnGroupNew(ReturnStateList *states, StringList *scopes,
                                ReturnGroupList *next) {
  ReturnGroupList *node = static_cast<ReturnGroupList *>(xmalloc(sizeof(ReturnGroupList)));
  node->states = states;
  node->scopes = scopes;
  node->next = next;
  return node;
}

ReturnGroupList *ReturnGroupListAppend(ReturnStateList *states, StringList *scopes,
                                       ReturnGroupList *list) {
  return ConcatNodes(list, ReturnGroupNew(states, scopes, nullptr));
}

ReturnGroupList *ReturnGroupListConcat(ReturnGroupList *first, ReturnGroupList *second) {
  return ConcatNodes(first, second);
}

ReturnGroupList *ReturnGroupListDeepCopy(const ReturnGroupList *list) {
  ReturnGroupList *head = nullptr;
  ReturnGroupList **link = &head;
  for (; list != nullptr; list = list->next) {
    // A group without scope names stays without them in the copy.
    StringList *scopes = list->scopes != nullptr ? StringListCopy(list->scopes) : nullptr;
    *link = ReturnGroupNew(ReturnStateListDeepCopy(list->states), scopes, nullptr);
    link = &(*link)->next;
  }
  return head;
}

void ReturnGroupListFree(ReturnGroupList *list) {
  while (list != nullptr) {
    ReturnGroupList *next = list->next;
    ReturnStateListFree(list->states);
    StringListFree(list->scopes);
    free(list);
    list = next;
  }
}

// Hands over the states, while the group nodes and their scope names still belong to the caller.
// Groups holding states a, b and c give a, b, c in that order.
ReturnStateList *ReturnGroupListFlatten(ReturnGroupList *list) {
  ReturnStateList *all = nullptr;
  for (; list != nullptr; list = list->next) {
    ReturnStateList *states = list->states;
    // The group must let go of its states before they are joined; otherwise freeing the groups
    // later would also free the states in the result.
    list->states = nullptr;
    all = ConcatNodes(all, states);
  }
  return all;
}

// ---------------------------------------------------------------------------
// Pairs and outcomes

AssertionListPair *AssertionListPairNew(AssertionList *first, AssertionList *second) {
  AssertionListPair *pair = static_cast<AssertionListPair *>(xmalloc(sizeof(AssertionListPair)));
  pair->first = first;
  pair->second = second;
  return pair;
}

void AssertionListPairFree(AssertionListPair *pair) {
  if (pair == nullptr) return;
  AssertionListFree(pair->first);
  AssertionListFree(pair->second);
  free(pair);
}

StmtOutcome *StmtOutcomeNew(AssertionList *normal, AssertionList *break_list,
                            AssertionList *continue_list, ReturnGroupList *returns) {
  StmtOutcome *outcome = static_cast<StmtOutcome *>(xmalloc(sizeof(StmtOutcome)));
  outcome->normal = normal;
  outcome->break_list = break_list;
  outcome->continue_list = continue_list;
  // Labels are not a parameter, so a new outcome starts with none and whoever has label states
  // attaches them afterwards, as StmtOutcomeDeepCopy does.
  outcome->labels = nullptr;
  outcome->returns = returns;
  return outcome;
}

StmtOutcome *StmtOutcomeDeepCopy(const StmtOutcome *outcome) {
  if (outcome == nullptr) return nullptr;
  StmtOutcome *copy = StmtOutcomeNew(
      AssertionListDeepCopy(outcome->normal), AssertionListDeepCopy(outcome->break_list),
      AssertionListDeepCopy(outcome->continue_list), ReturnGroupListDeepCopy(outcome->returns));
  copy->labels = LabelStateListDeepCopy(outcome->labels);
  return copy;
}

void StmtOutcomeFree(StmtOutcome *outcome) {
  if (outcome == nullptr) return;
  AssertionListFree(outcome->normal);
  AssertionListFree(outcome->break_list);
  AssertionListFree(outcome->continue_list);
  LabelStateListFree(outcome->labels);
  ReturnGroupListFree(outcome->returns);
  free(outcome);
}

// Duplicates the label but takes over the assertion list, so the label passed in remains the
// caller's. LabelStateListDeepCopy relies on this and copies only the assertions itself.
LabelStateList *LabelStateListPrepend(const char *label, AssertionList *list,
                                      LabelStateList *next) {
  LabelStateList *node = static_cast<LabelStateList *>(xmalloc(sizeof(LabelStateList)));
  node->label = xstrdup(label);
  node->list = list;
  node->next = next;
  return node;
}

LabelStateList *LabelStateListDeepCopy(const LabelStateList *list) {
  LabelStateList *head = nullptr;
  LabelStateList **link = &head;
  for (; list != nullptr; list = list->next) {
    *link = LabelStateListPrepend(list->label, AssertionListDeepCopy(list->list), nullptr);
    link = &(*link)->next;
  }
  return head;
}

void LabelStateListFree(LabelStateList *list) {
  while (list != nullptr) {
    LabelStateList *next = list->next;
    free(list->label);
    AssertionListFree(list->list);
    free(list);
    list = next;
  }
}

namespace {

// Invariant cases hold the states gathered at them and release them through
// this releaser.
[[maybe_unused]] const bool kCaseReleaserInstalled =
    (InvCaseSetStatesFree(BranchGroupListFree), true);

}  // namespace
