// Bit-width wrapper simplification (see the header).
#include "SymExec/SymExec/CexprExecWrap.h"

#include <memory>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "compiler/real_lit.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/logic_ref.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/trace.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/bigconst.h"
#include "smt/entail.h"
#include "strategy/strategy_solver.h"

namespace {

// Simplifies terms that cut a value to its low n bits, signed or unsigned, and normalises the top
// value of each state's stack. NormalizeStackTops hands each top to NormalizeTopValue, which folds
// constants and double negations and passes wrappers to the simplifiers along with facts from
// LocalFacts. The simplifiers drop a wrapper when the facts entail that the operand fits the
// width, as phrased by the two fits propositions. Undecided questions leave the wrapper in place.
// Results are new terms; inputs are borrowed, except where a constructor or SimplifyUnsignedAnd
// takes its operands over.
struct BigDeleter {
  void operator()(BigConst *c) const { BigConstFree(c); }
};
using BigPtr = std::unique_ptr<BigConst, BigDeleter>;
// Holds a term until it is released into a constructor that takes it over, so an early return
// frees it.
struct TermDeleter {
  void operator()(ExprVal *e) const { ExprValFree(e); }
};
using TermPtr = std::unique_ptr<ExprVal, TermDeleter>;
struct PropDel {
  void operator()(Prop *p) const { PropFree(p); }
};
using PropPtr = std::unique_ptr<Prop, PropDel>;

ExprVal *Copy(const ExprVal *e) { return ExprValDeepCopy(e); }

bool IsBitwise(const ExprVal *x, int32_t op) {
  return x != nullptr && x->tag == EXPR_VAL_BINOP && x->binop.op == op;
}

bool IsOrXor(const ExprVal *x) { return IsBitwise(x, EXPR_BINOP_OR) || IsBitwise(x, EXPR_BINOP_XOR); }

// 2^(n-1), 2^n - 1 and friends over a width term that folds to the constant w.
BigConst *Pow2(uint64_t e) { return BigConstPow(BigConstFromUint64(2), BigConstFromUint64(e)); }

// Entailment of one proposition from the facts: 1 proved, 0 undecided, -1
// refuted. The proposition is taken over.
int32_t Entail(const PropList *facts, Prop *goal, SymbolEnv *env) {
  // The list owns the goal from here on, so freeing the list below also frees the goal.
  PropList *targets = PropListPrepend(goal, nullptr);
  PropEntailResult *result = PropEntail(facts, targets, env);
  int32_t status = result->status;
  PropEntailResultFree(result);
  PropListFree(targets);
  return status;
}

// Looks at the tag alone: a proposition that is merely provable does not count as true.
bool IsTrue(const Prop *p) { return p->tag == PROP_KIND_TRUE; }
bool IsFalse(const Prop *p) { return p->tag == PROP_KIND_FALSE; }

using FitsFn = Prop *(*)(const ExprVal *, const ExprVal *, SymbolEnv *);

// fits(l | r) and fits(l ^ r): both operands must fit.
Prop *FitsBoth(const ExprVal *x, const ExprVal *n, SymbolEnv *env, FitsFn fits) {
  // A false left side decides the conjunction, so the right side is not even built. A true side is
  // dropped and the other returned alone; the smart pointers free whichever is not returned.
  PropPtr p(fits(x->binop.left, n, env));
  if (IsFalse(p.get())) return p.release();
  PropPtr q(fits(x->binop.right, n, env));
  if (IsTrue(p.get())) return q.release();
  if (IsTrue(q.get())) return p.release();
  if (IsFalse(q.get())) return q.release();
  Prop *l = p.release();
  return PropNewBinop(PROP_AND, l, q.release());
}

// fits(l & r) for an unsigned width: one fitting operand bounds the result.
Prop *FitsEither(const ExprVal *x, const ExprVal *n, SymbolEnv *env, FitsFn fits) {
  // The dual of FitsBoth: true decides and false is dropped. For y & 255 at width 8 the constant
  // 255 fits, so the result is true whatever y is.
  PropPtr p(fits(x->binop.left, n, env));
  if (IsTrue(p.get())) return p.release();
  PropPtr q(fits(x->binop.right, n, env));
  if (IsFalse(p.get())) return q.release();
  if (IsFalse(q.get())) return p.release();
  if (IsTrue(q.get())) return q.release();
  // Neither side is decided, so the entailment check gets the disjunction.
  Prop *l = p.release();
  return PropNewBinop(PROP_OR, l, q.release());
}

// 0 <= x as a proposition over a copy of x.
Prop *NonNeg(const ExprVal *x) { return PropNewCompare(PROP_LE, ExprValNewConst(0), Copy(x)); }

}  // namespace

// Returns a borrowed argument of a two-argument application of id: index 0 is the wrapped term,
// any other index the width. Null means the term has another shape, so callers also use this as a
// test.
const ExprVal *WrapAppArg(const ExprVal *term, int32_t id, int32_t index) {
  if (term == nullptr || term->tag != EXPR_VAL_APP) return nullptr;
  if (term->app.ref.kind != LOGIC_REF_FREE || term->app.ref.value != static_cast<uint64_t>(id)) return nullptr;
  if (term->app.args == nullptr || ExprValListLength(term->app.args) != 2) return nullptr;
  const ExprValListNode *node = term->app.args->head;
  return index == 0 ? node->value : node->next->value;
}

// Takes both terms over and keeps their order: value then width for a wrapper, base then exponent
// for a power.
ExprVal *ExprValNewPreludeApp2(int32_t id, ExprVal *x, ExprVal *n) {
  ExprValList *args = ExprValListNew();
  ExprValListAppend(x, args);
  ExprValListAppend(n, args);
  return ExprValNewApp(id, PolyTypeListNew(), args);
}

ExprVal *ZpowFold(uint64_t base, ExprVal *exponent, SymbolEnv *env) {
  return ZpowMinusFold(base, exponent, 0, env);
}

// Builds base^exponent - subtrahend and takes the exponent over. The subtraction comes before the
// size test, so 2^64 - 1 becomes a constant while plain 2^64 stays a power.
ExprVal *ZpowMinusFold(uint64_t base, ExprVal *exponent, uint64_t subtrahend, SymbolEnv *env) {
  TermPtr e(exponent);
  BigPtr k(ConstantFold(e.get(), env));
  if (k != nullptr) {
    // Only the folded constant is consumed here; e stays alive for the power form below.
    BigConst *power = BigConstPow(BigConstFromUint64(base), k.release());
    if (power == nullptr) FatalSymexecError("Zpow: cannot fold the constant");
    BigPtr value(BigConstSub(power, BigConstFromUint64(subtrahend)));
    // Only magnitudes of 64 bits become constants; larger ones keep the power
    // form, which the 128-bit bounds use anyway.
    if (BigConstCompareMagnitude(value.get(), BigPtr(BigConstFromUint64(UINT64_MAX)).get()) <= 0) {
      return ExprValFromConstant(value.release());
    }
  }
  ExprVal *pow = ExprValNewPreludeApp2(kPreludeZpow, ExprValNewConst(base), e.release());
  // Without a subtrahend the bare power is returned, not a subtraction of 0.
  if (subtrahend == 0) return pow;
  return ExprValNewBinop(EXPR_BINOP_SUB, pow, ExprValNewConst(subtrahend));
}

// States -2^(n-1) <= x < 2^(n-1). For n = 8 the bounds fold to x < 128 and -128 <= x. The exponent
// n - 1 is built twice because each ZpowFold takes its own over.
Prop *SignedRangeProp(const ExprVal *x, const ExprVal *n, SymbolEnv *env) {
  ExprVal *n1 = ExprValNewBinop(EXPR_BINOP_SUB, Copy(n), ExprValNewConst(1));
  ExprVal *n2 = ExprValNewBinop(EXPR_BINOP_SUB, Copy(n), ExprValNewConst(1));
  Prop *upper = PropNewCompare(PROP_LT, Copy(x), ZpowFold(2, n1, env));
  ExprVal *low = ExprValNewUnop(EXPR_UNOP_NEG, ZpowFold(2, n2, env));
  return PropNewBinop(PROP_AND, upper, PropNewCompare(PROP_LE, low, Copy(x)));
}

// States 0 <= x <= 2^n - 1. The upper bound is written with <= so that at n = 64 it still folds to
// a 64-bit constant, which 2^64 would not.
Prop *UnsignedRangeProp(const ExprVal *x, const ExprVal *n, SymbolEnv *env) {
  Prop *upper = PropNewCompare(PROP_LE, Copy(x), ZpowMinusFold(2, Copy(n), 1, env));
  return PropNewBinop(PROP_AND, upper, NonNeg(x));
}

// Gives a proposition that is enough for x to fit n signed bits. Two constants are decided at
// once; otherwise the shape of x picks a simpler condition than the range form, which comes last.
Prop *SignedFitsProp(const ExprVal *x, const ExprVal *n, SymbolEnv *env) {
  BigPtr xv(ConstantFold(x, env));
  BigPtr nv(ConstantFold(n, env));
  uint64_t width = 0;
  // A width of 0 would make width - 1 wrap around, and the upper limit bounds the size of the
  // powers computed. Widths outside these limits go on to the symbolic forms. At width 8 the
  // limits are -128 and 127, so 127 gives true and 128 false.
  if (xv != nullptr && nv != nullptr && BigConstToUint64IfFits(nv.get(), &width) && width >= 1 && width <= 65536) {
    BigPtr max(BigConstSub(Pow2(width - 1), BigConstFromUint64(1)));
    BigPtr min(BigConstNegate(Pow2(width - 1)));
    bool fits = BigConstCompare(xv.get(), max.get()) <= 0 && BigConstCompare(min.get(), xv.get()) <= 0;
    return fits ? PropNewTrue() : PropNewFalse();
  }
  // Both signed bitwise rows need both operands: -1 fits, -1 & 256 does not.
  if (IsOrXor(x) || IsBitwise(x, EXPR_BINOP_AND)) return FitsBoth(x, n, env, SignedFitsProp);
  // A value of m signed bits fits any width from m upwards.
  if (const ExprVal *m = WrapAppArg(x, kPreludeSignedLastNbits, 1)) {
    return PropNewCompare(PROP_LE, Copy(m), Copy(n));
  }
  // An unsigned wrap needs one more bit for the sign, hence the strict comparison:
  // unsigned_last_nbits(255, 8) is 255, which fits 9 signed bits but not 8.
  if (const ExprVal *m = WrapAppArg(x, kPreludeUnsignedLastNbits, 1)) {
    return PropNewCompare(PROP_LT, Copy(m), Copy(n));
  }
  return SignedRangeProp(x, n, env);
}

Prop *UnsignedFitsProp(const ExprVal *x, const ExprVal *n, SymbolEnv *env) {
  BigPtr xv(ConstantFold(x, env));
  BigPtr nv(ConstantFold(n, env));
  uint64_t width = 0;
  // Width 0 is allowed here, as nothing is subtracted from it: the maximum is then 2^0 - 1 = 0.
  if (xv != nullptr && nv != nullptr && BigConstToUint64IfFits(nv.get(), &width) && width <= 65536) {
    BigPtr max(BigConstSub(Pow2(width), BigConstFromUint64(1)));
    bool fits = xv->sign == 1 && BigConstCompare(xv.get(), max.get()) <= 0;
    return fits ? PropNewTrue() : PropNewFalse();
  }
  if (IsOrXor(x)) return FitsBoth(x, n, env, UnsignedFitsProp);
  if (IsBitwise(x, EXPR_BINOP_AND)) return FitsEither(x, n, env, UnsignedFitsProp);
  if (const ExprVal *m = WrapAppArg(x, kPreludeUnsignedLastNbits, 1)) {
    return PropNewCompare(PROP_LE, Copy(m), Copy(n));
  }
  // A signed wrap may be negative (signed_last_nbits(255, 8) = -1): the
  // general range form over the whole term.
  return UnsignedRangeProp(x, n, env);
}

// The result is coded differently from Entail: 0 means a <= b is proved, 1 means it is refuted, -1
// means undecided or a null term. So (8, 16) gives 0 and (16, 8) gives 1.
int32_t ProveLessEq(const ExprVal *a, const ExprVal *b, const PropList *facts, SymbolEnv *env) {
  if (a == nullptr || b == nullptr) return -1;
  BigPtr av(ConstantFold(a, env));
  BigPtr bv(ConstantFold(b, env));
  // Two constants are compared directly, without a call to the entailment check.
  if (av != nullptr && bv != nullptr) return BigConstCompare(av.get(), bv.get()) > 0 ? 1 : 0;
  int32_t status = Entail(facts, PropNewCompare(PROP_LE, Copy(a), Copy(b)), env);
  if (status == 1) return 0;
  if (status == -1) return 1;
  return -1;
}

// Returns a new term equal to x wrapped to n signed bits; x and n stay with the caller, and null
// input gives null.
ExprVal *SimplifySignedWrap(const ExprVal *x, const ExprVal *n, const PropList *facts, SymbolEnv *env) {
  if (x == nullptr || n == nullptr) return nullptr;
  const ExprVal *m = WrapAppArg(x, kPreludeSignedLastNbits, 1);
  if (m == nullptr) m = WrapAppArg(x, kPreludeUnsignedLastNbits, 1);
  if (m != nullptr) {
    // With n <= m the inner wrap is redundant: signed_last_nbits(unsigned_last_nbits(y, 16), 8)
    // becomes signed_last_nbits(y, 8). With n > m the inner value already fits and x is returned
    // as it is. Undecided keeps both wrappers.
    int32_t c = ProveLessEq(n, m, facts, env);
    if (c == 1) return Copy(x);
    const ExprVal *w = c == 0 ? x->app.args->head->value : x;
    return ExprValNewPreludeApp2(kPreludeSignedLastNbits, Copy(w), Copy(n));
  }
  // The low n bits of a bitwise operation depend only on the low n bits of its operands, so the
  // wrap moves inwards. An operand that fits then loses its wrapper on its own.
  if (IsOrXor(x) || IsBitwise(x, EXPR_BINOP_AND)) {
    ExprVal *l = SimplifySignedWrap(x->binop.left, n, facts, env);
    return ExprValNewBinop(x->binop.op, l, SimplifySignedWrap(x->binop.right, n, facts, env));
  }
  // Only a proof removes the wrapper; both undecided and refuted keep it.
  if (Entail(facts, SignedFitsProp(x, n, env), env) == 1) return Copy(x);
  return ExprValNewPreludeApp2(kPreludeSignedLastNbits, Copy(x), Copy(n));
}

// The unsigned counterpart, with the same ownership and null rules. It treats a conjunction and an
// inner signed wrap differently.
ExprVal *SimplifyUnsignedWrap(const ExprVal *x, const ExprVal *n, const PropList *facts, SymbolEnv *env) {
  if (x == nullptr || n == nullptr) return nullptr;
  if (IsOrXor(x)) {
    ExprVal *l = SimplifyUnsignedWrap(x->binop.left, n, facts, env);
    return ExprValNewBinop(x->binop.op, l, SimplifyUnsignedWrap(x->binop.right, n, facts, env));
  }
  if (IsBitwise(x, EXPR_BINOP_AND)) {
    ExprVal *l = SimplifyUnsignedWrap(x->binop.left, n, facts, env);
    // Both operands are wrapped first, then SimplifyUnsignedAnd may drop a wrapper that the other
    // operand makes redundant.
    return SimplifyUnsignedAnd(l, SimplifyUnsignedWrap(x->binop.right, n, facts, env), facts, env);
  }
  if (const ExprVal *m = WrapAppArg(x, kPreludeSignedLastNbits, 1)) {
    // The outer wrapper stays even when n > m, because the inner value may be negative:
    // signed_last_nbits(255, 8) is -1, and wrapped to 16 unsigned bits that is 65535. Only the
    // inner wrapper can go, when n <= m.
    const ExprVal *w = ProveLessEq(n, m, facts, env) == 0 ? x->app.args->head->value : x;
    return ExprValNewPreludeApp2(kPreludeUnsignedLastNbits, Copy(w), Copy(n));
  }
  if (const ExprVal *m = WrapAppArg(x, kPreludeUnsignedLastNbits, 1)) {
    int32_t c = ProveLessEq(n, m, facts, env);
    // A value of m unsigned bits is non-negative and below 2^m, so a wider unsigned wrap leaves it
    // unchanged.
    if (c == 1) return Copy(x);
    const ExprVal *w = c == 0 ? x->app.args->head->value : x;
    return ExprValNewPreludeApp2(kPreludeUnsignedLastNbits, Copy(w), Copy(n));
  }
  if (Entail(facts, UnsignedFitsProp(x, n, env), env) == 1) return Copy(x);
  return ExprValNewPreludeApp2(kPreludeUnsignedLastNbits, Copy(x), Copy(n));
}

// Takes both operands over and returns their conjunction, with the wrappers removed that the other
// side masks anyway.
ExprVal *SimplifyUnsignedAnd(ExprVal *l, ExprVal *r, const PropList *facts, SymbolEnv *env) {
  TermPtr left(l);
  TermPtr right(r);
  // One operand wrapped to m bits with the other already fitting m bits: the
  // wrapper cannot change the conjunction's bits.
  for (int side = 0; side < 2; side++) {
    const ExprVal *wrapped = side == 0 ? left.get() : right.get();
    const ExprVal *other = side == 0 ? right.get() : left.get();
    const ExprVal *m = WrapAppArg(wrapped, kPreludeUnsignedLastNbits, 1);
    if (m == nullptr) continue;
    // Wrapping the other operand to m bits and getting the same term back shows that it fits. In
    // unsigned_last_nbits(y, 8) & 15 the 15 comes back unchanged, so the result is y & 15.
    TermPtr simplified(SimplifyUnsignedWrap(other, m, facts, env));
    if (!ExprValEqual(simplified.get(), other)) continue;
    ExprVal *v = Copy(wrapped->app.args->head->value);
    ExprVal *o = Copy(other);
    // Starts again, since the other side may now qualify. One wrapper is gone each time, so the
    // recursion ends. The operands are copies because the originals are freed on return, and their
    // left and right order is kept.
    return side == 0 ? SimplifyUnsignedAnd(v, o, facts, env) : SimplifyUnsignedAnd(o, v, facts, env);
  }
  ExprVal *a = left.release();
  return ExprValNewBinop(EXPR_BINOP_AND, a, right.release());
}

// Returns the facts left after solving a copy of the assertion against an empty goal with the
// local rules. The state itself is not changed, and the caller frees the list.
PropList *LocalFacts(const Assertion *a, SymbolEnv *env) {
  Assertion *copy = AssertionDeepCopy(a);
  Assertion *empty = AssertionNew();
  StringList *scopes = StringListAppend(xstrdup("local"), StringListNew());
  // An internal solve: its rule applications are no part of the user's
  // trace. The switch comes back however the solve ends.
  struct TraceOff {
    int32_t saved = ExecInfoOutput;
    TraceOff() { ExecInfoOutput = 0; }
    ~TraceOff() { ExecInfoOutput = saved; }
  };
  SolveResult *result = nullptr;
  {
    TraceOff off;
    result = solveEntailmentInScopes(copy, empty, env, scopes);
  }
  // Copied out before the solved assertion that owns the facts is freed.
  PropList *facts = PropListDeepCopy(copy->prop_list);
  SolveResultFree(result);
  StringListFree(scopes);
  AssertionFree(empty);
  AssertionFree(copy);
  return facts;
}

// Unlike LocalFacts this gives the solver the assertion itself, not a copy, and returns the same
// pointer.
Assertion *AssertionNormalizePost(Assertion *a, SymbolEnv *env) {
  Assertion *empty = AssertionNew();
  SolveResultFree(solveEntailmentPost(a, empty, env));
  AssertionFree(empty);
  return a;
}

namespace {

bool IsUnop(const ExprVal *v, int32_t op) { return v != nullptr && v->tag == EXPR_VAL_UNOP && v->unop.op == op; }

bool IsWrapper(const ExprVal *v) {
  return WrapAppArg(v, kPreludeUnsignedLastNbits, 0) != nullptr || WrapAppArg(v, kPreludeSignedLastNbits, 0) != nullptr;
}

// The single argument of an application of id without type arguments.
const ExprVal *SoleArg(const ExprVal *v, int32_t id) {
  if (v == nullptr || v->tag != EXPR_VAL_APP || v->app.ref.kind != LOGIC_REF_FREE) return nullptr;
  if (v->app.ref.value != static_cast<uint64_t>(id)) return nullptr;
  // A null list and an empty one both count as having no type arguments.
  if (v->app.type_args != nullptr && !PolyTypeListIsEmpty(v->app.type_args)) return nullptr;
  if (v->app.args == nullptr || ExprValListLength(v->app.args) != 1) return nullptr;
  return v->app.args->head->value;
}

// fpB_to_fpA conversions: prelude id, source kind, target kind.
struct Conversion {
  int32_t id;
  FloatKind source, target;
};
constexpr Conversion kConversions[] = {
    {112, FP_KIND_FP32, FP_KIND_FP64},  {113, FP_KIND_FP64, FP_KIND_FP32},  {114, FP_KIND_FP32, FP_KIND_FP128},
    {115, FP_KIND_FP64, FP_KIND_FP128}, {116, FP_KIND_FP128, FP_KIND_FP32}, {117, FP_KIND_FP128, FP_KIND_FP64},
};
// Indexed by FloatKind, so the order has to follow that enumeration.
constexpr int32_t kRoundingId[] = {29, 30, 31};  // fp32, fp64, fp128 of a real

// conv(round_source(literal)) as round_target(literal rounded through both).
ExprVal *FoldConversion(const ExprVal *v) {
  for (const Conversion &c : kConversions) {
    const ExprVal *rounded = SoleArg(v, c.id);
    if (rounded == nullptr) continue;
    // Conversion 113 goes from fp64 to fp32, so its operand must be rounding 30 of a literal, and
    // the folded term is rounding 29.
    const ExprVal *lit = SoleArg(rounded, kRoundingId[c.source]);
    if (lit == nullptr || lit->tag != EXPR_VAL_REAL_LIT || lit->real == nullptr) return nullptr;
    // The literal passes through the source format first, because rounding twice can give another
    // value than rounding straight to the target. If no result comes back, the conversion stays
    // unfolded.
    RealLit *through = RealLitRoundThroughFloats(c.source, c.target, lit->real);
    if (through == nullptr) return nullptr;
    ExprValList *args = ExprValListNew();
    ExprValListAppend(ExprValNewRealLit(through), args);
    return ExprValNewApp(kRoundingId[c.target], PolyTypeListNew(), args);
  }
  return nullptr;
}

}  // namespace

// Returns a new term in all cases, so the caller can replace the old value without checking. The
// first matching form wins, and the forms that need no solver run are tried before the wrappers
// that do.
ExprVal *NormalizeTopValue(const ExprVal *v, const Assertion *state, SymbolEnv *env) {
  if ((IsUnop(v, EXPR_UNOP_NEG) && IsUnop(v->unop.operand, EXPR_UNOP_NEG)) ||
      (IsUnop(v, EXPR_UNOP_BNOT) && IsUnop(v->unop.operand, EXPR_UNOP_BNOT))) {
    return Copy(v->unop.operand->unop.operand);
  }
  // A wrapped constant is the constant it folds to: (unsigned char)'\x80' is
  // 128, which a branch on it can then decide. Magnitudes beyond 64 bits keep
  // the wrapper.
  if (IsWrapper(v)) {
    BigPtr k(ConstantFold(v, env));
    if (k != nullptr && BigConstCompareMagnitude(k.get(), BigPtr(BigConstFromUint64(UINT64_MAX)).get()) <= 0) {
      return ExprValFromConstant(k.release());
    }
  }
  // Facts cost a solver run, so a conjunction without a wrapped operand skips this step.
  if (IsBitwise(v, EXPR_BINOP_AND) && (IsWrapper(v->binop.left) || IsWrapper(v->binop.right))) {
    PropList *facts = LocalFacts(state, env);
    ExprVal *out = SimplifyUnsignedAnd(Copy(v->binop.left), Copy(v->binop.right), facts, env);
    PropListFree(facts);
    return out;
  }
  for (int32_t id : {kPreludeSignedLastNbits, kPreludeUnsignedLastNbits}) {
    const ExprVal *w = WrapAppArg(v, id, 0);
    if (w == nullptr) continue;
    PropList *facts = LocalFacts(state, env);
    const ExprVal *n = WrapAppArg(v, id, 1);
    // The wrapper is taken apart and rebuilt by the simplifier, which may return the bare operand.
    ExprVal *out = id == kPreludeSignedLastNbits ? SimplifySignedWrap(w, n, facts, env)
                                                 : SimplifyUnsignedWrap(w, n, facts, env);
    PropListFree(facts);
    return out;
  }
  if (ExprVal *folded = FoldConversion(v)) return folded;
  return Copy(v);
}

CexprExecStateSet *NormalizeStackTops(CexprExecStateSet *set, SymbolEnv *env) {
  // Walking by link lets a refuted state be cut out of the list, the first one included. States
  // with an empty stack are passed over.
  for (CexprExecState **link = &set->states; *link != nullptr;) {
    CexprExecState *s = *link;
    if (s->stack == nullptr || s->stack->head == nullptr) {
      link = &s->next;
      continue;
    }
    // The value is replaced inside its node rather than popped and pushed, so stack_ops stays the
    // same and an earlier refutation check can still count as current.
    ExprValListNode *top = s->stack->head;
    // A conversion of x / 0 with x known folds to a stop that only this
    // path's facts make. Its path is judged: refuted, the state goes; else
    // (when the run goes on) the value stays as it was, which is always
    // right, and the checks of the path judge it again.
    FoldStopCapture capture;
    ExprVal *normal = NormalizeTopValue(top->value, s->assertion, env);
    if (capture.Caught()) {
      // A result computed while a stop was caught is dropped, whether the state goes or stays.
      ExprValFree(normal);
      if (JudgeCaughtFoldStop(capture, s->assertion, env) == PathReach::kDead) {
        RecordRefuted(s->assertion, set->witnesses, env);
        // Cleared after RecordRefuted has been given the assertion, so that freeing the state does
        // not free it too.
        s->assertion = nullptr;
        *link = s->next;
        s->next = nullptr;
        CexprExecStateFree(s);
        // The link already holds the successor after the cut, so it must not advance here or that
        // state would be skipped.
        continue;
      }
      link = &s->next;
      continue;
    }
    // The old value can go now because the normalised term shares nothing with it.
    ExprValFree(top->value);
    top->value = normal;
    link = &s->next;
  }
  return set;
}
