// State lists built from assertions: branch groups, returned states and
// their groups, pairs of assertion lists and statement outcomes.
//
// All are owned trees with headerless lists (null is empty). A branch group
// owns a copy of its name, so it may outlive the list it was built from.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct ExprVal;
struct SourceLocation;
struct StringList;

struct BranchGroup {
  char *name;           // owned copy, or null
  AssertionList *list;  // owned
};

struct BranchGroupList {
  BranchGroup *group;  // owned
  BranchGroupList *next;
};

// One returned branch.
struct ReturnStateList {
  SourceLocation *location;  // owned
  Assertion *assertion;      // owned
  ExprVal *value;            // owned; null for "return;"
  ReturnStateList *next;
};

// The states of one return statement, a node of a WITH_VAL state.
struct ReturnGroupList {
  ReturnStateList *states;  // owned
  StringList *scopes;       // owned strategy-scope names, may be null
  ReturnGroupList *next;
};

struct AssertionListPair {
  AssertionList *first;   // owned
  AssertionList *second;  // owned
};

struct LabelStateList {
  char *label;          // owned
  AssertionList *list;  // owned
  LabelStateList *next;
};

struct StmtOutcome {
  AssertionList *normal;
  AssertionList *break_list;
  AssertionList *continue_list;
  LabelStateList *labels;
  ReturnGroupList *returns;
};

// The states of a statement's normal, break and continue exits, in that
// order, as the executor hands them to the printers; the lists are owned.
struct AsrtTuple {
  AssertionList *normal;
  AssertionList *break_list;
  AssertionList *continue_list;
};

// ---- Branch groups ------------------------------------------------------------

BranchGroup *BranchGroupNew(const char *name, AssertionList *list);  // copies name
void BranchGroupFree(BranchGroup *group);
BranchGroupList *BranchGroupListEmpty();
BranchGroupList *BranchGroupListPrepend(BranchGroup *group, BranchGroupList *list);
BranchGroupList *BranchGroupListAppend(BranchGroup *group, BranchGroupList *list);
BranchGroupList *BranchGroupListConcat(BranchGroupList *first, BranchGroupList *second);
void BranchGroupListFree(BranchGroupList *list);
// Copies of the branches grouped by branch name and compatible specification
// name, groups in first-seen order.
BranchGroupList *AssertionListGroupByBranch(const AssertionList *list);

// ---- Returned states ------------------------------------------------------------
// New nodes carry a copy of the current source location.

ReturnStateList *ReturnStateListEmpty();
ReturnStateList *ReturnStateListPrepend(Assertion *assertion, ExprVal *value,
                                        ReturnStateList *list);
ReturnStateList *ReturnStateListAppend(Assertion *assertion, ExprVal *value,
                                       ReturnStateList *list);
ReturnStateList *ReturnStateListConcat(ReturnStateList *first, ReturnStateList *second);
ReturnStateList *ReturnStateListReverse(ReturnStateList *list);
ReturnStateList *ReturnStateListDeepCopy(const ReturnStateList *list);
void ReturnStateListFree(ReturnStateList *list);
void ReturnStateListSetLine(ReturnStateList *list, int32_t line);
// One state per node, with copies of the assertion and of value.
ReturnStateList *ReturnStateListFromAssertions(const AssertionList *list, const ExprVal *value);
// One state per node without a value, taking each assertion (left null in
// the list) instead of copying it.
ReturnStateList *ReturnStateListTakingAssertions(AssertionList *list);

ReturnGroupList *ReturnGroupListEmpty();
// Prepends a group of states and scope names (both taken over) to next.
ReturnGroupList *ReturnGroupNew(ReturnStateList *states, StringList *scopes,
                                ReturnGroupList *next);
ReturnGroupList *ReturnGroupListAppend(ReturnStateList *states, StringList *scopes,
                                       ReturnGroupList *list);
ReturnGroupList *ReturnGroupListConcat(ReturnGroupList *first, ReturnGroupList *second);
ReturnGroupList *ReturnGroupListDeepCopy(const ReturnGroupList *list);
void ReturnGroupListFree(ReturnGroupList *list);
// Links the states of all groups into one list without copying; the groups
// are left without states.
ReturnStateList *ReturnGroupListFlatten(ReturnGroupList *list);

// ---- Pairs and outcomes -----------------------------------------------------------

AssertionListPair *AssertionListPairNew(AssertionList *first, AssertionList *second);
void AssertionListPairFree(AssertionListPair *pair);

StmtOutcome *StmtOutcomeNew(AssertionList *normal, AssertionList *break_list,
                            AssertionList *continue_list, ReturnGroupList *returns);
StmtOutcome *StmtOutcomeDeepCopy(const StmtOutcome *outcome);
void StmtOutcomeFree(StmtOutcome *outcome);
LabelStateList *LabelStateListPrepend(const char *label, AssertionList *list,
                                      LabelStateList *next);
LabelStateList *LabelStateListDeepCopy(const LabelStateList *list);
void LabelStateListFree(LabelStateList *list);
