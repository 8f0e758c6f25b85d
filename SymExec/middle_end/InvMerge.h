// Merging the branches that reach a loop invariant or an Assert into the
// annotation's cases, and the selection and regrouping of branches by name.
//
// A case keeps the states built by the first group of branches that reached
// it (BranchGroups in InvCase::states); every later group only has to entail
// them. For a loop invariant the first group continues into the body with
// fresh existentials; the groups that come back from the body continue
// nowhere. Every arriving group adds an entailment witness towards the
// case's states.
#pragma once

#include <cstdint>

struct AssertionList;
struct AssertionListPair;
struct IdList;
struct IntList;
struct InvCase;
struct ParsedCaseTransition;
struct PartialStmt;
struct StringList;
struct SymbolEnv;
struct WitnessSet;
struct Assertion;

enum InvMergeMode : int32_t {
  INV_MERGE_LOOP = 0,
  INV_MERGE_ASSERT = 1,
};

// Reads branches (copies are made); changes the cases' merged groups and
// adds entailment witnesses to witnesses. With unmatched, the groups no
// case accepts go to *unmatched (which starts empty) instead of ending the
// run. The answer: the states to continue with.
AssertionList *MergeIntoInvariantCases(const AssertionList *branches, InvCase *cases, int32_t mode,
                                       WitnessSet *witnesses, SymbolEnv *env,
                                       AssertionList **unmatched);
AssertionList *MergeInvariantCases(const AssertionList *branches, InvCase *cases,
                                   WitnessSet *witnesses, SymbolEnv *env);
// The pair {continuing states, unmatched states}.
AssertionListPair *MergeInvariantCasesPair(const AssertionList *branches, InvCase *cases,
                                           WitnessSet *witnesses, SymbolEnv *env);
AssertionList *MergeAssertCases(const AssertionList *branches, InvCase *cases,
                                WitnessSet *witnesses, SymbolEnv *env);
// Change branches in place (InvCaseAssign) first.
AssertionList *MergeInvariantCasesAssigned(AssertionList *branches, InvCase *cases,
                                           const ParsedCaseTransition *transitions,
                                           WitnessSet *witnesses, SymbolEnv *env);
AssertionListPair *MergeInvariantCasesAssignedPair(AssertionList *branches, InvCase *cases,
                                                   const ParsedCaseTransition *transitions,
                                                   WitnessSet *witnesses, SymbolEnv *env);

// Changes branches in place: every branch without a next branch name gets
// the case of the one transition whose sources accept its name.
void InvCaseAssign(AssertionList *branches, const ParsedCaseTransition *transitions);

// Consume branches; read targets and scopes. The pair {solved states, their
// copies with fresh existentials}; the partially solved states.
AssertionListPair *PartialInvariantAdopt(AssertionList *branches, const AssertionList *targets,
                                         const StringList *scopes, SymbolEnv *env);
AssertionList *PartialAssertAdopt(AssertionList *branches, const AssertionList *targets,
                                  const StringList *scopes, SymbolEnv *env);
// Reads branches and keep: copies in which every existential outside keep
// is a new variable of the same name and type.
AssertionList *FreshenExistentials(const AssertionList *branches, const IdList *keep,
                                   SymbolEnv *env);
// Reads arriving; changes targets in place: context binders and given
// variables carried over, pairwise or all of them into every target.
void BinderCarry(const AssertionList *arriving, AssertionList *targets, int32_t pairwise);

// ---- Selecting branches --------------------------------------------------------

struct BranchSelection {
  IntList *positions;       // positions of the selected branches in the given list
  AssertionList *selected;  // owned
  AssertionList *rest;      // owned
};

// Consumes list (its branches move, in order, into selected and rest). With
// neither selectors nor filter every branch is selected and positions stays
// empty.
void BranchSelect(BranchSelection *out, AssertionList *list, const StringList *selectors,
                  const StringList *spec_filter);
void BranchSelectByName(BranchSelection *out, AssertionList *list, const StringList *selectors);
// Consume selected and rest; read positions: selected positions take the next
// new state, others the next of rest; what is left follows, new first.
AssertionList *BranchSelectionRebuild(const IntList *positions, AssertionList *selected,
                                      AssertionList *rest);
// Like BranchSelectionRebuild, but the whole new list goes at the first
// selected position.
AssertionList *BranchSelectionInsertAt(const IntList *positions, AssertionList *selected,
                                       AssertionList *rest);
void BranchSelectionFree(BranchSelection *selection);  // its lists and positions

// Reads list: the specification name all branches share (borrowed, null
// for none); different names end the run.
const char *CommonSpecNameOf(const AssertionList *list);
// Changes assertion in place: its branch name becomes a copy of name.
void AssertionSetBranchName(Assertion *assertion, const char *name);

// Changes stmt's matched names and branches' matched marks: for the first
// branch whose name (none counts as "unnamed") one of stmt's branch
// selectors accepts (every branch without selectors), its name goes in front
// of the statement's matched names, and it and every later branch of the
// same name (two missing names are the same) are marked matched.
void BranchNamesRecordMatches(PartialStmt *stmt, AssertionList *branches);

// Library helpers over cases (read only).
AssertionList *InvCaseListAllStates(const InvCase *cases);  // copies
StringList *InvCaseListMergedScopes(const InvCase *cases);  // copies
int32_t AssertionListIsSingleFalse(const AssertionList *list);
