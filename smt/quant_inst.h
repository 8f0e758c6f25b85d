// Instantiation of universally quantified propositions before a check: the
// solver sees a quantifier only as an opaque atom, so the entailment service
// makes the ones that matter concrete here. Everything works on Props of the
// assertion language; inputs are only read and every result is a new list or
// term that the caller owns.
//
// The bound variable of a quantifier body is the bound reference of index 0.
#pragma once

#include <cstdint>

struct ExprVal;
struct Prop;
struct PropList;
struct SymbolEnv;

// Element accesses l[k] met in propositions; both values are owned copies.
// A new pair goes in front; a pair equal to one present is not added.
struct LindexPairList {
  ExprVal *list;
  ExprVal *index;
  LindexPairList *next;
};

// A new reference to the innermost bound variable (index 0), for the
// occurrence tests of the quantifier rewrites; the caller frees it.
ExprVal *QuantBoundVarNew();

// Add the element accesses of prop (resp. expr) to pairs and return the list.
// Inside a quantifier only the pairs free of bound references are kept.
LindexPairList *PropCollectLindexPairs(const Prop *prop, LindexPairList *pairs);
LindexPairList *ExprValCollectLindexPairs(const ExprVal *expr, LindexPairList *pairs);
void LindexPairListFree(LindexPairList *pairs);

// 1 when some proposition of the list holds an element access, else 0.
int32_t PropListHasLindex(const PropList *list);

// A copy of the sources followed by the instances of their quantified
// implications over Z at every position k whose access l[k] the extra
// propositions make and the instance's conclusion mentions. extra may be null.
PropList *PropListInstantiateLindex(const PropList *sources, const PropList *extra,
                                    SymbolEnv *env);

// The result of matching one quantified target against the sources.
struct ForallMatch {
  const Prop *source;  // a quantifier inside the sources, not owned; null when none
  ExprVal *shift;      // owned; null when the match is exact
};

// A copy of the targets in which every quantified target over Z that matches
// a quantified source (exactly, or with one bound moved by one position) is
// replaced by that source, followed by the target's instance at the new
// position when the match is shifted.
PropList *ForallTargetsMatchSources(const PropList *targets, const PropList *sources,
                                    SymbolEnv *env);

// Matches target against the quantified conjuncts of source and updates
// match: an exact match replaces whatever is held, a shifted one is taken only
// when nothing is held yet. 1 when this source was recorded in match.
int32_t ForallSourceMatch(const Prop *source, const Prop *target, ForallMatch *match,
                          SymbolEnv *env);

// 1 when the conditions a and b are equal up to one bound moved by one
// position; that move is recorded in *shift (at most one over a whole body).
int32_t ForallCondMatch(const Prop *a, const Prop *b, ExprVal **shift, SymbolEnv *env);

// The bound that a comparison of the bound variable gives, simplified: kind 1
// is an exclusive upper bound, -1 an inclusive lower bound. Null (kind 0) when
// c is no such comparison.
ExprVal *ForallCondBound(const Prop *c, int32_t *kind, SymbolEnv *env);

// value + 1 for kind > 0, value - 1 for kind < 0, a copy for 0; simplified.
ExprVal *ForallBoundStep(const ExprVal *value, int32_t kind, SymbolEnv *env);

// A copy of list in which every quantified implication C -> B is replaced
// by its boundary instances (ForallBoundaryInstances(C, C, B)), or dropped
// when the solver finds C unsatisfiable; an internal error of that check
// counts as satisfiable.
PropList *PropListForallToBoundaryInstances(const PropList *list, SymbolEnv *env);

// The instances of whole -> conclusion at the boundary values that the
// comparisons of part (a piece of whole) give, joined by conjunction; True
// where part yields no boundary. A missing part is fatal.
Prop *ForallBoundaryInstances(const Prop *whole, const Prop *part, const Prop *conclusion);
