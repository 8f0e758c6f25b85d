// An index of one goal's atoms for the rule search: the propositions and
// atoms of source and target by kind (tag, with the predicate or operator)
// and by the key of their address (a data_at, undef_data_at or array
// address, the first argument of a predicate, the left operand of a
// comparison, the term of a pointer test), plus the source's propositions by
// a key of their whole text.
//
// Keys are hashes that equal terms always share (structural equality, as
// ExprValEqual and PropositionCheckEqual see it), so a chain holds every
// atom that could be equal, in list order; a collision only adds
// candidates. The search asks for the candidates of a pattern under its
// current bindings and gets a chain of slots, in list order, holding every
// atom the pattern could match (an atom outside it fails the match with
// nothing done on the way). Trying the chain in order therefore tries the
// same successful candidates in the same order as a scan of the whole list.
//
// The index borrows the goal and is kept in step with it across rule
// applications: each atom an action erases or adds is reported (an added
// atom goes to the front of its list, as the actions put it). A slot stays
// its atom's for as long as the index is built; an erased atom's slot
// stays dead. Any other change (terms rewritten in place, binders added or
// removed) makes the index stale (StrategyGoalIndexClear), and it must be
// built again before use.
//
// Failed tries are remembered across the solver's walks: a try of a rule
// whose first group's candidates before some slot all failed resumes at
// that slot, and a rule that failed on every candidate is not tried again,
// until an atom the rule may read is added (an atom of a kind one of its
// groups matches; for a rule with infer checks, any source proposition) or,
// for a rule with absence or infer checks, a source proposition is erased.
// Erasing an atom or adding one of another kind cannot make a failed try
// succeed: the groups' candidates only shrink, and an absence check only
// gets harder to pass. The try order of rules and candidates is the one a
// full search has; only tries known to fail are skipped.
#pragma once

#include <cstddef>
#include <cstdint>

struct Assertion;
struct Prop;
struct StrategyGoalIndex;
struct StrategyLibPattern;
struct StrategyLibRule;
struct charMapping;

// One index is kept from a freed one to the next made, with its arrays.
StrategyGoalIndex *StrategyGoalIndexNew();
void StrategyGoalIndexFree(StrategyGoalIndex *index);
// Indexes source |-- target (both borrowed). Right after, the slot of each
// atom is its position in its list.
void StrategyGoalIndexBuild(StrategyGoalIndex *index, Assertion *source, Assertion *target);
// Forgets the goal and every remembered try; the index is stale until built
// again.
void StrategyGoalIndexClear(StrategyGoalIndex *index);
// Whether the index was built for this goal and not cleared since.
bool StrategyGoalIndexIsFor(const StrategyGoalIndex *index, const Assertion *source,
                            const Assertion *target);

// An atom (Prop or Sep) was just put at the front of its list (left 1 the
// source, 0 the target; side a StrategyLibSide); it gets a new slot.
void StrategyGoalIndexAtomAdded(StrategyGoalIndex *index, int32_t left, int32_t side, void *atom);
// The atom of the slot is about to leave its list.
void StrategyGoalIndexAtomErased(StrategyGoalIndex *index, int32_t left, int32_t side, int32_t slot,
                                 const void *atom);

// One atom added to or erased from the goal.
struct StrategyGoalChange {
  int32_t left;
  int32_t side;
  bool added;
  int32_t slot;
  const void *atom;  // an erased one is gone: its address only names it
};
// The changes reported since the index was built or the changes were last
// forgotten, in order; *count gets their number.
const StrategyGoalChange *StrategyGoalIndexChanges(const StrategyGoalIndex *index, size_t *count);
void StrategyGoalIndexForgetChanges(StrategyGoalIndex *index);

// The atom of a slot of a list.
void *StrategyGoalIndexAtom(const StrategyGoalIndex *index, int32_t left, int32_t side, size_t k);

// A chain of slots in list order: first, then next[first], ... up to -1.
struct StrategyGoalCandidates {
  int32_t first;
  const int32_t *next;
};

// The chain of the slots, in the list of the pattern's side, that holds every
// atom the pattern could match under bindings. It stays valid until the
// goal changes.
StrategyGoalCandidates StrategyGoalIndexCandidates(StrategyGoalIndex *index, int32_t left,
                                                   const StrategyLibPattern *pattern,
                                                   const charMapping *bindings);

// Whether some proposition of the indexed source is structurally equal to
// prop (PropositionCheckEqual).
bool StrategyGoalIndexSourceHasProp(StrategyGoalIndex *index, const Prop *prop);

// ---- Remembered tries ------------------------------------------------------------

enum StrategyGoalMemo : int32_t {
  STRATEGY_GOAL_MEMO_OFF = 0,    // the try runs in full and is not remembered
  STRATEGY_GOAL_MEMO_ON = 1,     // the first group resumes where its last try stopped
  STRATEGY_GOAL_MEMO_FAILS = 2,  // the rule failed on this goal as it now stands
};

// Starts a try of rule. A rule that asks the entailment service (infer
// checks) stays out of the memory unless checksQuiet() (asked for such a
// rule only) says its checks leave nothing behind but their answers: a
// trace or dump of them must stay as a full search makes it.
StrategyGoalMemo StrategyGoalIndexRuleBegin(StrategyGoalIndex *index, const StrategyLibRule *rule,
                                            bool (*checksQuiet)());
// Within a try that StrategyGoalIndexRuleBegin answered ON: where the
// chain of the first group's alternative alt (a pattern of side side)
// should start, every candidate before it having failed.
int32_t StrategyGoalIndexRuleResume(StrategyGoalIndex *index, const StrategyLibRule *rule,
                                    int32_t alt, int32_t side, StrategyGoalCandidates chain);
// The candidates of alternative alt before slot (-1: all of them) failed.
void StrategyGoalIndexRuleStopped(StrategyGoalIndex *index, const StrategyLibRule *rule,
                                  int32_t alt, int32_t slot);
// The whole try failed.
void StrategyGoalIndexRuleFailed(StrategyGoalIndex *index, const StrategyLibRule *rule);
