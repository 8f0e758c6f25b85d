// The branch annotations of a function body: which implies, `do` strategies,
// Given, Branch name, Branch clear, Branch join and Destruct.
//
// Each statement handler consumes the branches it is given and answers the
// branches execution continues with, together with the step's new proof
// obligations, still unchecked: the statement dispatcher checks them
// (WitnessSetCheck) and merges them into the function's set, like every
// other step. A mark a handler puts on a witness (all proved) is only a
// preview; the check recomputes it.
//
// Every handler reads the statement; Branch name, Given and Branch join
// change the branches they were given, the others work on copies.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct BinderDecl;
struct ExecOutcome;
struct IdList;
struct ParsedGiven;
struct PartialStmt;
struct StringList;
struct SymbolEnv;

// ---- Services -----------------------------------------------------------------

// Reads only. Copies of the branches whose next branch name (else branch
// name) a selector accepts, in order; null when list or selectors are null.
AssertionList *WhichImpliesSelectStates(const AssertionList *list, const StringList *selectors);

// One Given item with the logic variable it declared.
struct GivenResolved {
  const ParsedGiven *item;  // borrowed from the statement
  int32_t id;
  GivenResolved *next;
};

// Reads items and ids. Pairs every item with its id and binds the variable:
// for spec_name in that specification's Given list, else by its own name in
// the innermost scope. The binding errors are the environment's.
GivenResolved *GivenClauseResolve(const char *spec_name, const ParsedGiven *items,
                                  const IdList *ids, SymbolEnv *env);
void GivenResolvedListFree(GivenResolved *list);  // null is ignored

// Changes the branches in place: the Given variables all of them share stay
// given (in the first branch's order); every other Given variable of a
// branch moves to the front of its existentials.
void JoinGivenNormalize(AssertionList *selected, SymbolEnv *env);

// Reads the branches (at least one). One branch joining them all: the
// existentials every branch has (by name) are kept, the others and the
// propositions about them dropped; only propositions every branch holds
// stay. Cells, local bindings and function-pointer specifications must agree.
Assertion *PartialBranchJoin(const AssertionList *branches, SymbolEnv *env);

// Reads only. The existential of branch that corresponds to variable id of
// another branch (borrowed from branch), or null.
BinderDecl *JoinFindExist(Assertion *branch, int32_t id, SymbolEnv *env);

// ---- Statements ---------------------------------------------------------------
// Consume states; the answer holds the post branches and the new witnesses.

ExecOutcome *WhichImpliesExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env);
ExecOutcome *DoStrategyExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env);
// Records the given variables in the innermost execution-state scope.
ExecOutcome *GivenExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env);
ExecOutcome *BranchNameExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env);
ExecOutcome *BranchClearExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env);
ExecOutcome *BranchJoinExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env);
ExecOutcome *DestructExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env);

// The handler of the statement's kind (19, 20, 21, 23, 24, 25 or 26); any
// other kind is an internal error.
ExecOutcome *BranchAnnotExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env);
