// Bit-width wrapper simplification: removes `unsigned_last_nbits` and
// `signed_last_nbits` where the facts prove the wrapped value already fits,
// merges nested wrappers and pushes them through bitwise operators.
//
// A wrapper goes only where the entailment service proves the fit (status
// 1); an undecided or refuted answer keeps it. Terms given as const are only
// read; every result is new and the caller's unless a comment says the
// function takes an argument over.
#pragma once

#include <cstdint>

struct Assertion;
struct CexprExecStateSet;
struct ExprVal;
struct Prop;
struct PropList;
struct SymbolEnv;

// Prelude ids of the logic functions recognised here.
constexpr int32_t kPreludeZpow = 26;
constexpr int32_t kPreludeUnsignedLastNbits = 27;
constexpr int32_t kPreludeSignedLastNbits = 28;

// The i-th argument when term applies the prelude function id to exactly two
// arguments, else null.
const ExprVal *WrapAppArg(const ExprVal *term, int32_t id, int32_t index);
// f(x, n) for one of the two-argument prelude functions; takes both over.
ExprVal *ExprValNewPreludeApp2(int32_t id, ExprVal *x, ExprVal *n);

// a^e as a constant when e folds and the power fits 64 bits, else Zpow(a, e).
// Takes e over. A negative exponent is fatal.
ExprVal *ZpowFold(uint64_t base, ExprVal *exponent, SymbolEnv *env);
// a^e - b, subtracting before converting; Zpow(a, e) - b when it does not fold.
ExprVal *ZpowMinusFold(uint64_t base, ExprVal *exponent, uint64_t subtrahend, SymbolEnv *env);

Prop *SignedRangeProp(const ExprVal *x, const ExprVal *n, SymbolEnv *env);
Prop *UnsignedRangeProp(const ExprVal *x, const ExprVal *n, SymbolEnv *env);
Prop *SignedFitsProp(const ExprVal *x, const ExprVal *n, SymbolEnv *env);
Prop *UnsignedFitsProp(const ExprVal *x, const ExprVal *n, SymbolEnv *env);

// 1 when a > b is known, 0 when a <= b is proved, -1 otherwise.
int32_t ProveLessEq(const ExprVal *a, const ExprVal *b, const PropList *facts, SymbolEnv *env);

// Null when x or n is null.
ExprVal *SimplifySignedWrap(const ExprVal *x, const ExprVal *n, const PropList *facts, SymbolEnv *env);
ExprVal *SimplifyUnsignedWrap(const ExprVal *x, const ExprVal *n, const PropList *facts, SymbolEnv *env);
// Takes l and r over; the result equals l & r.
ExprVal *SimplifyUnsignedAnd(ExprVal *l, ExprVal *r, const PropList *facts, SymbolEnv *env);

// The normal form of one top value over the facts of state (LocalFacts is
// run only for a wrapper or a conjunction with a wrapped operand). Reads
// both.
ExprVal *NormalizeTopValue(const ExprVal *v, const Assertion *state, SymbolEnv *env);
// Changes set in place: every state's top value becomes its normal form.
CexprExecStateSet *NormalizeStackTops(CexprExecStateSet *set, SymbolEnv *env);

// Reads a: the propositions of a copy after a "local" solve against emp.
PropList *LocalFacts(const Assertion *a, SymbolEnv *env);
// Changes a in place: a "post" solve against emp. Returns a.
Assertion *AssertionNormalizePost(Assertion *a, SymbolEnv *env);
