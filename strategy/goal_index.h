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
// current bindings and gets either a chain of positions, ascending, holding
// every atom the pattern could match (an atom outside it fails the match
// with nothing done on the way), or no answer, when the whole list has to be
// tried. Trying the chain in order therefore tries the same successful
// candidates in the same order as a scan of the whole list. The chains of a
// list are made at its first question.
//
// The index borrows the goal; any change to source or target makes it stale
// (StrategyGoalIndexClear), and it must be built again before use.
#pragma once

#include <cstddef>
#include <cstdint>

struct Assertion;
struct Prop;
struct StrategyGoalIndex;
struct StrategyLibPattern;
struct charMapping;

StrategyGoalIndex *StrategyGoalIndexNew();
void StrategyGoalIndexFree(StrategyGoalIndex *index);
// Indexes source |-- target (both borrowed).
void StrategyGoalIndexBuild(StrategyGoalIndex *index, Assertion *source, Assertion *target);
// Forgets the goal; the index is stale until built again.
void StrategyGoalIndexClear(StrategyGoalIndex *index);
// Whether the index was built for this goal and not cleared since.
bool StrategyGoalIndexIsFor(const StrategyGoalIndex *index, const Assertion *source,
                            const Assertion *target);

// The number of atoms of a list (left 1 the source, 0 the target; side a
// StrategyLibSide) and the atom (Prop or Sep) at position k.
size_t StrategyGoalIndexCount(const StrategyGoalIndex *index, int32_t left, int32_t side);
void *StrategyGoalIndexAtom(const StrategyGoalIndex *index, int32_t left, int32_t side, size_t k);

// A chain of positions, ascending: first, then next[first], ... up to -1.
struct StrategyGoalCandidates {
  int32_t first;
  const int32_t *next;
};

// Sets *candidates to a chain of the positions, in the list of the pattern's
// side, that holds every atom the pattern could match under bindings, and
// returns true; false when every position must be tried (a short list is
// always scanned). The chain stays valid until the index is cleared.
bool StrategyGoalIndexCandidates(StrategyGoalIndex *index, int32_t left,
                                 const StrategyLibPattern *pattern, const charMapping *bindings,
                                 StrategyGoalCandidates *candidates);

// Whether some proposition of the indexed source is structurally equal to
// prop (PropositionCheckEqual).
bool StrategyGoalIndexSourceHasProp(StrategyGoalIndex *index, const Prop *prop);
