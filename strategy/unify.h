// Rule-free entailment solving: separation atoms, propositions and
// function-pointer specifications of a target cancel against the source
// when they unify, the target's existentials being the unknowns.
//
// A unification mapping is an intMapping from the id of each target
// existential to its instantiation: no box (a null value) while unbound, a
// MappingValue of tag ExprVal for a term variable, of tag PolyType for a type
// variable. Unification only ever binds keys that are present; a key is bound
// to a term only when that term is locally closed. The scratch mapping
// holds fixed values that are compared, never bound.
//
// Source equalities are an owned list of (left, right) term pairs taken from
// the source's `==` propositions. Equalities over floating terms are never
// used (not collected, not rewritten with, not solved), as IEEE equality is
// not substitutive (+0 == -0, NaN); nor are sides with bound references.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct ExprVal;
struct ExprValList;
struct FPSpec;
struct PolyType;
struct PolyTypeList;
struct Prop;
struct Sep;
struct SolveResult;
struct SymbolEnv;
struct intMapping;

// ---- The solver ---------------------------------------------------------------

// Changes source and target in place, also when the answer is none: solved
// target atoms, propositions and specifications leave the target, cancelled
// source atoms the source. Returns a SolveResult (empty residual, no
// binders, no witnesses, the term instantiations of target existentials by
// id), or null when target separation atoms remain. A type existential that
// unification bound is substituted into the target and leaves its
// existential group before returning.
SolveResult *unifySolveEntailment(Assertion *source, Assertion *target, SymbolEnv *env);

// ---- Unification (1 on success; bindings go into mapping) --------------------------

// t comes from the target and may mention keys of the mapping; s from the source.
int32_t unifyExprVal(const ExprVal *t, const ExprVal *s, intMapping *mapping,
                     intMapping *scratch);
// Element-wise; lists of different lengths fail. Null lists are empty.
int32_t unifyExprValList(const ExprValList *t, const ExprValList *s, intMapping *mapping,
                         intMapping *scratch);
// Only a bare type variable is bound: a key applied to type arguments unifies
// with nothing.
int32_t unifyPolyType(const PolyType *t, const PolyType *s, intMapping *mapping);
int32_t unifyPolyTypeList(const PolyTypeList *t, const PolyTypeList *s, intMapping *mapping);
int32_t unifyProp(const Prop *t, const Prop *s, intMapping *mapping, intMapping *scratch);

// ---- Source equalities ------------------------------------------------------------

struct UnifyEquality {
  ExprVal *left;   // owned
  ExprVal *right;  // owned
  UnifyEquality *next;
};

// Copies of the sides of every `==` of the source's propositions, newest
// (last in the source) first; floating equalities are left out. Reads only.
UnifyEquality *unifyCollectEqualities(const Assertion *source, SymbolEnv *env);
// Takes over both terms; the pair goes in front.
UnifyEquality *unifyEqualityPrepend(ExprVal *left, ExprVal *right, UnifyEquality *list);
void unifyEqualityListFree(UnifyEquality *list);  // null is fine

// 1 when the terms are equal, or reachable from each other through the
// equalities (breadth first over whole terms, then part by part).
int32_t exprEqualUnderEqualities(const ExprVal *t1, const ExprVal *t2,
                                 const UnifyEquality *equalities);
int32_t exprListEqualUnderEqualities(const ExprValList *l1, const ExprValList *l2,
                                     const UnifyEquality *equalities);

// ---- Checks over candidate mappings ---------------------------------------------------

// The target element a candidate solves; the pointer is compared by identity
// with the target's own elements.
enum UnifyAtomKind : int32_t {
  UNIFY_ATOM_PROP = 0,     // prop
  UNIFY_ATOM_SEP = 1,      // sep
  UNIFY_ATOM_FP_SPEC = 2,  // fp_spec
};

struct UnifyAtom {
  int32_t kind;  // a UnifyAtomKind
  union {
    const Prop *prop;
    const Sep *sep;
    const FPSpec *fp_spec;
  };
};

// 1 when every key unbound in before and bound in after (to anything but a
// reference to itself) occurs in atom, and nowhere else in target: not in its
// other propositions, local values, other atoms or other specifications.
// Reads only.
int32_t instantiationIsLocal(const intMapping *before, const intMapping *after,
                             const UnifyAtom *atom, const Assertion *target);
// Same keys, equal values (types by PolyTypeEqual, terms by ExprValEqual).
int32_t mappingsAgree(const intMapping *m1, const intMapping *m2);

// ---- Occurrence of a logic variable or type variable id (free references) -----------

int32_t exprValMentionsVar(const ExprVal *term, int32_t id);  // type arguments included
int32_t polyTypeMentionsVar(const PolyType *type, int32_t id);
int32_t propMentionsVar(const Prop *prop, int32_t id);
int32_t sepMentionsVar(const Sep *sep, int32_t id);
int32_t fpSpecMentionsVar(const FPSpec *spec, int32_t id);
// Props, local values, atoms and specifications of every branch.
int32_t assertionListMentionsVar(const AssertionList *list, int32_t id);
