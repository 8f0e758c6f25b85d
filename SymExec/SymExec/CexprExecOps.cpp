// C operator semantics and their safety conditions (see the header).
#include "SymExec/SymExec/CexprExecOps.h"

#include <cstdlib>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecCast.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "compiler/real_lit.h"
#include "semantics/bigconst.h"
#include "semantics/nimbratype.h"
#include "semantics/nimbratype_print.h"

// Turns C operators into logic terms together with the conditions under which C defines them. The
// Get functions inspect the operand and result types once and hand back closures: one builds the
// value, one lists the side conditions, one normalises the result, and comparisons and logical not
// give a list of guarded cases instead. The closures take over the operands passed to them, so a
// caller that runs several on one operand pair has to give each its own copies. Signed arithmetic
// is kept in range by side conditions, unsigned arithmetic by wrapping. The range functions at the
// end state type bounds as propositions for assertions and witnesses.
#define OPS_CHECK(cond) ORVO_CHECK_AT("SymExec/SymExec/CexprExec", cond)

namespace {

constexpr int32_t kFpIsFinite = 35;  // + float kind
// The id blocks lie end to end: double division is 38 + 5 * 1 + 3 = 46, long double negation is 38
// + 5 * 2 + 4 = 52, and the comparisons begin at 53.
constexpr int32_t kFpArith = 38;     // + 5 * kind + (add, sub, mul, div, neg)
constexpr int32_t kFpCompare = 53;   // + 6 * kind + (lt, le, gt, ge, eq, ne)
enum FpArith : int32_t { FP_ADD = 0, FP_SUB = 1, FP_MUL = 2, FP_DIV = 3, FP_NEG = 4 };

// Depends on the integer tags forming one unbroken range. A null type answers false here and in
// the predicates below, so callers may pass a missing type.
bool IsInt(const Nimbratype *t) { return t != nullptr && t->t >= NT_INT8 && t->t <= NT_INT128; }
bool IsSignedInt(const Nimbratype *t) { return IsInt(t) && !t->is_unsigned; }
bool IsUnsignedInt(const Nimbratype *t) { return IsInt(t) && t->is_unsigned; }
bool IsFloat(const Nimbratype *t) { return t != nullptr && t->t >= NT_FLOAT && t->t <= NT_LONGDOUBLE; }
bool IsPtr(const Nimbratype *t) { return t != nullptr && t->t == NT_POINTER; }
bool IsIntegral(const Nimbratype *t) { return t != nullptr && NimbratypeIsIntegral(t); }
// Operand checks count _Bool as integral; the name is the one the internal
// check prints.
bool NimbratypeIsIntType(const Nimbratype *t) { return IsIntegral(t); }

ExprVal *C(uint64_t v) { return ExprValNewConst(v); }
ExprVal *Neg(ExprVal *e) { return ExprValNewUnop(EXPR_UNOP_NEG, e); }
// Term and proposition constructors take their operands over, so a term that is used twice needs a
// copy for all but its last use.
ExprVal *Cp(const ExprVal *e) { return ExprValDeepCopy(e); }

PropList *List(std::initializer_list<Prop *> props) {
  PropList *list = nullptr;
  // Prepending from the back keeps the written order, which is the order in which the conditions
  // reach the caller.
  for (auto it = props.end(); it != props.begin();) list = PropListPrepend(*--it, list);
  return list;
}

ExprVal *App(int32_t id, std::initializer_list<ExprVal *> args) {
  ExprValList *list = ExprValListNew();
  for (ExprVal *a : args) ExprValListAppend(a, list);
  return ExprValNewApp(id, PolyTypeListNew(), list);
}
Prop *Pred(int32_t id, std::initializer_list<ExprVal *> args) {
  ExprValList *list = ExprValListNew();
  for (ExprVal *a : args) ExprValListAppend(a, list);
  return PropNewPred(id, PolyTypeListNew(), list);
}

// Signed bounds of width n as terms: constants up to 64 bits, powers at 128.
ExprVal *Max(int32_t n) {
  if (n == 128) return ExprValNewBinop(EXPR_BINOP_SUB, ExprValNewPreludeApp2(kPreludeZpow, C(2), C(127)), C(1));
  // For n = 8 this is (1 << 7) - 1 = 127. At n = 64 the shift is by 63, still within uint64_t; 128
  // needs the power term above.
  return C((uint64_t{1} << (n - 1)) - 1);
}
ExprVal *Min(int32_t n) {
  if (n == 128) return Neg(ExprValNewPreludeApp2(kPreludeZpow, C(2), C(127)));
  // Constants are unsigned, so the minimum is a negation over its magnitude: -(128) for n = 8.
  return Neg(C(uint64_t{1} << (n - 1)));
}

Prop *Le(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_LE, a, b); }
Prop *Ne(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_NEQ, a, b); }

int32_t BinopOf(int32_t op) {
  switch (op) {
    case C_OP_ADD: return EXPR_BINOP_ADD;
    case C_OP_SUB: return EXPR_BINOP_SUB;
    case C_OP_MUL: return EXPR_BINOP_MUL;
    case C_OP_DIV: return EXPR_BINOP_DIV;
    case C_OP_MOD: return EXPR_BINOP_MOD;
    case C_OP_BAND: return EXPR_BINOP_AND;
    case C_OP_BOR: return EXPR_BINOP_OR;
    case C_OP_XOR: return EXPR_BINOP_XOR;
    case C_OP_SHL: return EXPR_BINOP_SHL;
    case C_OP_SHR: return EXPR_BINOP_SHR;
    default: break;
  }
  FatalSymexecError("Unknown binary operator");
}

// Ordered conditions of an integer operator of width n.
PropList *IntConditions(int32_t op, bool is_signed, int32_t n, ExprVal *l, ExprVal *r) {
  PropList *out = nullptr;
  switch (op) {
    case C_OP_ADD:
    case C_OP_SUB:
    case C_OP_MUL:
      if (is_signed) {
        ExprVal *res = ExprValNewBinop(BinopOf(op), Cp(l), Cp(r));
        // Braced lists are evaluated left to right, so res is copied for the upper bound before
        // the lower bound takes the original. The order cannot be swapped without moving the copy.
        out = List({Le(Cp(res), Max(n)), Le(Min(n), res)});
      }
      break;
    case C_OP_DIV:
    case C_OP_MOD:
      if (is_signed) {
        // The one signed quotient that overflows is the minimum over -1: at 8 bits, -128 / -1
        // would be 128, above 127. Either operand differing from that pair is enough.
        Prop *either = PropNewBinop(PROP_OR, Ne(Cp(l), Min(n)), Ne(Cp(r), Neg(C(1))));
        out = List({either, Ne(Cp(r), C(0))});
      } else {
        out = List({Ne(Cp(r), C(0))});
      }
      break;
    case C_OP_SHL:
      if (is_signed) {
        ExprVal *res = ExprValNewBinop(EXPR_BINOP_SHL, Cp(l), Cp(r));
        ExprVal *pow = ExprValNewPreludeApp2(kPreludeZpow, C(2), C(n - 1));
        // The shifted value must fit as well as the count: at 8 bits, 64 << 1 has a valid count
        // but gives 128, which exceeds 2^7 - 1. The copy of pow is again taken before Neg consumes
        // it.
        out = List({Le(Cp(res), ExprValNewBinop(EXPR_BINOP_SUB, Cp(pow), C(1))), Le(Neg(pow), res),
                    Le(C(0), Cp(l)), Le(Cp(r), C(n - 1)), Le(C(0), Cp(r))});
      } else {
        out = List({Le(Cp(r), C(n - 1)), Le(C(0), Cp(r))});
      }
      break;
    case C_OP_SHR:
      if (is_signed) {
        // A signed left operand must be non-negative, because C leaves the right shift of a
        // negative value to the implementation.
        out = List({Le(C(0), Cp(l)), Le(Cp(r), C(n - 1)), Le(C(0), Cp(r))});
      } else {
        out = List({Le(Cp(r), C(n - 1)), Le(C(0), Cp(r))});
      }
      break;
    default:
      break;
  }
  ExprValFree(l);
  ExprValFree(r);
  return out;
}

// How many copies of term the sum l is: 2 for term + term, k for k * term,
// 0 for anything else.
uint64_t LikeTerms(const ExprVal *l, const ExprVal *term) {
  if (l->tag != EXPR_VAL_BINOP) return 0;
  if (l->binop.op == EXPR_BINOP_ADD) {
    return ExprValEqual(l->binop.left, term) && ExprValEqual(l->binop.right, term) ? 2 : 0;
  }
  // Only a constant on the left counts as the multiplier, which is the shape LikeTermsStep itself
  // produces; x * 3 is not recognised.
  if (l->binop.op == EXPR_BINOP_MUL && l->binop.left->tag == EXPR_VAL_CONST &&
      ExprValEqual(l->binop.right, term)) {
    return l->binop.left->const_value;
  }
  return 0;
}

// l + r as (k + 1) * r when l is k copies of r, else null (l and r kept). A
// sum of N copies of one term (x + x + ... + x) stays of one size instead of
// growing by a node at every step, and so does each step's overflow bound,
// which is built from the operands as they came. With wrap (the width of an
// unsigned result, 0 otherwise) l may be the previous wrapped step:
// wrapping once at the end is the same modulo 2^wrap.
ExprVal *LikeTermsStep(ExprVal *l, ExprVal *r, int32_t wrap) {
  // Constants are left to the constant folding in FoldedStep, so 2 + 2 does not turn into 2 * 2
  // here.
  if (r->tag == EXPR_VAL_CONST) return nullptr;
  const ExprVal *sum = l;
  if (wrap > 0) {
    const ExprVal *width = WrapAppArg(l, kPreludeUnsignedLastNbits, 1);
    // The inner wrap may be dropped only when its width equals that of this step. A value wrapped
    // at 8 bits and added at 32 bits is not congruent to its unwrapped sum modulo 2^32.
    if (width != nullptr && width->tag == EXPR_VAL_CONST &&
        width->const_value == static_cast<uint64_t>(wrap)) {
      sum = WrapAppArg(l, kPreludeUnsignedLastNbits, 0);
    }
  }
  uint64_t k = LikeTerms(sum, r);
  // Zero means l is not a multiple of r, and UINT64_MAX would make k + 1 overflow to 0. Neither
  // operand has been consumed yet, so the caller can still use both.
  if (k == 0 || k == UINT64_MAX) return nullptr;
  // With l = 3 * x and r = x this gives 4 * x. r moves into the result, while l, whose parts were
  // only borrowed through sum, is freed.
  ExprVal *out = ExprValNewBinop(EXPR_BINOP_MUL, C(k + 1), r);
  ExprValFree(l);
  return out;
}

// t + c1 + c2 as t + (c1 + c2), likewise with -: a value stepped by
// constants (y = y + 1; y = y - 1; ...) keeps its size instead of growing by
// a node at every step. Equal over the integers; each step's own bound was
// checked on the operands as they came. Sums of one term fold too (see
// LikeTermsStep).
ExprVal *FoldedStep(int32_t binop, ExprVal *l, ExprVal *r, int32_t wrap) {
  // Takes l and r over and returns a term equal to l binop r, modulo 2^wrap when wrap is set. Like
  // terms are tried first, then neutral steps, then two trailing constants; whatever matches none
  // of these is built as written.
  if (binop == EXPR_BINOP_ADD) {
    if (ExprVal *folded = LikeTermsStep(l, r, wrap)) return folded;
  }
  // A step by 0 (t + 0, t - 0) or by 1 (t * 1) is the value it steps from.
  // Kept as written, a chain of them (x + 0 + ... + 0) would grow the value
  // by a node at every step, and every step's overflow bound holds a copy
  // of it: memory square in the chain's length.
  if (r->tag == EXPR_VAL_CONST &&
      ((r->const_value == 0 && (binop == EXPR_BINOP_ADD || binop == EXPR_BINOP_SUB)) ||
       (r->const_value == 1 && binop == EXPR_BINOP_MUL))) {
    ExprValFree(r);
    return l;
  }
  if ((binop != EXPR_BINOP_ADD && binop != EXPR_BINOP_SUB) || r->tag != EXPR_VAL_CONST ||
      l->tag != EXPR_VAL_BINOP ||
      (l->binop.op != EXPR_BINOP_ADD && l->binop.op != EXPR_BINOP_SUB) ||
      l->binop.right->tag != EXPR_VAL_CONST) {
    return ExprValNewBinop(binop, l, r);
  }
  using Wide = __int128;
  // Two uint64_t magnitudes with signs can reach nearly 2^65 in absolute value, so the sum is
  // taken in 128 bits. For t + 5 - 7 it is 5 - 7 = -2.
  Wide first = static_cast<Wide>(l->binop.right->const_value);
  Wide second = static_cast<Wide>(r->const_value);
  Wide sum = (l->binop.op == EXPR_BINOP_ADD ? first : -first) +
             (binop == EXPR_BINOP_ADD ? second : -second);
  Wide magnitude = sum < 0 ? -sum : sum;
  // A constant holds only 64 bits, so a larger combined step stays as two nodes.
  if (magnitude > static_cast<Wide>(UINT64_MAX)) return ExprValNewBinop(binop, l, r);
  ExprVal *base = l->binop.left;
  // Detaching the base first keeps it alive when the rest of l is freed.
  l->binop.left = nullptr;
  ExprValFree(l);
  ExprValFree(r);
  if (sum == 0) return base;
  // The sign goes into the operator and the constant stays a magnitude: a sum of -2 yields t - 2.
  return ExprValNewBinop(sum > 0 ? EXPR_BINOP_ADD : EXPR_BINOP_SUB, base,
                         C(static_cast<uint64_t>(magnitude)));
}

Normaliser IdentityNormaliser() {
  return [](ExprVal *v, SymbolEnv *) { return v; };
}
Normaliser WrapNormaliser(int32_t width) {
  return [width](ExprVal *v, SymbolEnv *env) { return UnsignedWrapNormalise(v, width, env); };
}
BinarySideCondition EmptySide() {
  return [](ExprVal *l, ExprVal *r) -> PropList * {
    ExprValFree(l);
    ExprValFree(r);
    return nullptr;
  };
}

// Any operator other than add, sub and mul comes out as division, so the caller has to filter the
// operator beforehand.
int32_t FloatArithOf(int32_t op) {
  if (op == C_OP_ADD) return FP_ADD;
  if (op == C_OP_SUB) return FP_SUB;
  if (op == C_OP_MUL) return FP_MUL;
  return FP_DIV;
}

ExprVal *FloatZero(int32_t kind) {
  FloatValue zero;
  if (kind == 0) FloatValueSetFp32(&zero, 0.0f);
  else if (kind == 1) FloatValueSetFp64(&zero, 0.0);
  else FloatValueSetFp128(&zero, 0.0L);
  return ExprValNewFloatConst(&zero);
}

[[noreturn]] void UnlistedResult(int32_t op, const Nimbratype *result, const Nimbratype *left,
                                 const Nimbratype *right, SymbolEnv *env) {
  // The hint has to be recorded before the fatal call, which does not return.
  auto hint = [&] {
    char *text = NimbratypeToString(result, env);
    AddErrorHint("type : %s", text);
    free(text);
  };
  switch (op) {
    case C_OP_ADD:
      FatalSymexecError("ExprExecRightValue: type error");
    case C_OP_SUB:
      if (IsIntegral(left) && IsIntegral(right)) hint();
      FatalSymexecError("ExprExecRightValue: type error");
    case C_OP_MUL:
    case C_OP_DIV:
    case C_OP_MOD:
      FatalSymexecError("ExprExecRightValue: unknown type");
    case C_OP_BAND:
    case C_OP_BOR:
    case C_OP_XOR:
    case C_OP_SHL:
      hint();
      FatalSymexecError("ExprExecRightValue: unknown type");
    case C_OP_SHR:
      FatalSymexecError("ExprExecRightValue: unknown type\n");
    default:
      break;
  }
  FatalSymexecError("Unknown binary operator");
}

// The case list (0, negation) then (1, predicate).
ValueCase *TwoCases(Prop *negated, Prop *holds) {
  ValueCase *one = ValueCaseNew(C(1), List({holds}), nullptr);
  // The list is built from its tail, so the case with value 0 comes first.
  return ValueCaseNew(C(0), List({negated}), one);
}

int32_t CompareOpOf(int32_t op) {
  switch (op) {
    case C_OP_LT: return PROP_LT;
    case C_OP_GT: return PROP_GT;
    case C_OP_LE: return PROP_LE;
    case C_OP_GE: return PROP_GE;
    case C_OP_EQ: return PROP_EQ;
    case C_OP_NE: return PROP_NEQ;
    default: break;
  }
  FatalSymexecError("Unknown binary operator");
}
int32_t NegatedCompare(int32_t prop_op) {
  switch (prop_op) {
    case PROP_LT: return PROP_GE;
    case PROP_GT: return PROP_LE;
    case PROP_LE: return PROP_GT;
    case PROP_GE: return PROP_LT;
    case PROP_EQ: return PROP_NEQ;
    case PROP_NEQ: return PROP_EQ;
    default: break;
  }
  FatalInternalError("NegatedCompare: unknown comparison %d", prop_op);
}

// Index of lt, le, gt, ge, eq, ne among the floating predicates.
int32_t FpCompareIndex(int32_t op) {
  // C operators order > before <=, while the predicates order le before gt, hence the swap in the
  // middle: > is offset 1 and maps to index 2. The operator must lie between C_OP_LT and C_OP_NE.
  static const int32_t kIndex[] = {0, 2, 1, 3, 4, 5};  // <, >, <=, >=, ==, !=
  return kIndex[op - C_OP_LT];
}
int32_t FpNegatedIndex(int32_t index) {
  static const int32_t kNeg[] = {3, 2, 1, 0, 5, 4};  // lt-ge, le-gt, gt-le, ge-lt, eq-ne, ne-eq
  return kNeg[index];
}

// Yields the kind both operands are compared in: float with double gives 1, and a long double on
// either side gives 2. Both types must be non-null floating types.
int32_t CompareFloatKind(const Nimbratype *l, const Nimbratype *r) {
  if (l->t == NT_FLOAT && r->t == NT_FLOAT) return 0;
  if (l->t == NT_LONGDOUBLE || r->t == NT_LONGDOUBLE) return 2;
  return 1;
}

}  // namespace

// Takes value over and returns it untouched if it folds to a constant already within 0 to 2^width
// - 1, otherwise wrapped. At width 8, 255 stays as it is and 256 gets the wrapping application. A
// value that does not fold, and any value at width 128, is always wrapped.
ExprVal *UnsignedWrapNormalise(ExprVal *value, int32_t width, SymbolEnv *env) {
  if (width < 128) {
    BigConst *k = ConstantFold(value, env);
    if (k != nullptr) {
      BigConst *max = BigConstSub(BigConstPow(BigConstFromUint64(2), BigConstFromUint64(width)),
                                  BigConstFromUint64(1));
      bool fits = k->sign == 1 && BigConstCompare(k, max) <= 0;
      BigConstFree(k);
      BigConstFree(max);
      if (fits) return value;
    }
  }
  return ExprValNewPreludeApp2(kPreludeUnsignedLastNbits, value, C(width));
}

ExprVal *SignedWrapNormalise(ExprVal *value, int32_t width, SymbolEnv *env) {
  if (width < 128) {
    BigConst *k = ConstantFold(value, env);
    if (k != nullptr) {
      BigConst *half = BigConstPow(BigConstFromUint64(2), BigConstFromUint64(width - 1));
      // The copy is needed because BigConstSub on the next line takes half over, which is also why
      // half is not freed below.
      BigConst *min = BigConstNegate(BigConstCopy(half));
      BigConst *max = BigConstSub(half, BigConstFromUint64(1));
      // Both ends are inclusive: at width 8, -128 and 127 stay bare while 128 is wrapped.
      bool fits = BigConstCompare(min, k) <= 0 && BigConstCompare(k, max) <= 0;
      BigConstFree(k);
      BigConstFree(min);
      BigConstFree(max);
      if (fits) return value;
    }
  }
  return ExprValNewPreludeApp2(kPreludeSignedLastNbits, value, C(width));
}

// On return exactly one of *value and *ptr_value is set, and that tells the caller which kind of
// builder to run; the pointer builders also need the pointed-to type. Comparisons and the logical
// operators are refused because they split into cases instead of giving one value.
void GetBinaryOpCallbacks(int32_t op, const Nimbratype *result, const Nimbratype *left,
                          const Nimbratype *right, SymbolEnv *env, BinaryValueBuilder *value,
                          PtrArithValueBuilder *ptr_value, BinarySideCondition *side, Normaliser *normalise) {
  *value = nullptr;
  *ptr_value = nullptr;
  const Nimbratype *expr1_type = left;
  const Nimbratype *expr2_type = right;
  if (op < C_OP_ADD || op > C_OP_SHR || (op >= C_OP_LT && op <= C_OP_LOR)) {
    FatalSymexecError("Unknown binary operator");
  }
  // This must come before the general integer branch, whose OPS_CHECK would reject pointer
  // operands. *side is left as an empty function here, unlike EmptySide, so it must not be called
  // without a test.
  if (IsInt(result) && op == C_OP_SUB && IsPtr(left) && IsPtr(right)) {
    // A pointer difference: the executor reads the objects in the state.
    *side = nullptr;
    *normalise = IdentityNormaliser();
    *ptr_value = [](ExprVal *q, ExprVal *p, Nimbratype *t) {
      // Byte distance over element size: addresses 1016 and 1000 with 4-byte elements give 16 / 4
      // = 4.
      return ExprValNewBinop(EXPR_BINOP_DIV, ExprValNewBinop(EXPR_BINOP_SUB, q, p),
                             ExprValNewSizeOf(t));
    };
    return;
  }
  if (IsInt(result)) {
    if (op == C_OP_ADD || op == C_OP_SUB) {
      OPS_CHECK(NimbratypeIsIntType(expr1_type) && NimbratypeIsIntType(expr2_type));
    }
    int32_t n = NimbratypeIntWidth(result);
    bool is_signed = !result->is_unsigned;
    int32_t binop = BinopOf(op);
    *side = [op, is_signed, n](ExprVal *l, ExprVal *r) { return IntConditions(op, is_signed, n, l, r); };
    // Unsigned add, sub, mul and left shift can leave the range, so they wrap. Below 128 bits the
    // remaining operators keep in-range operands in range and go without; at 128 all but the right
    // shift are wrapped. Signed results are not wrapped, since their side conditions bound them.
    bool wraps = !is_signed && (op == C_OP_ADD || op == C_OP_SUB || op == C_OP_MUL || op == C_OP_SHL ||
                                (n == 128 && op != C_OP_SHR));
    int32_t wrap = wraps ? n : 0;
    *value = [binop, wrap](ExprVal *l, ExprVal *r) { return FoldedStep(binop, l, r, wrap); };
    *normalise = wraps ? WrapNormaliser(n) : IdentityNormaliser();
    return;
  }
  // Requires both operands to be floating already; a mixed pair falls through to the fatal report
  // at the end.
  if (IsFloat(result) && op <= C_OP_DIV && IsFloat(left) && IsFloat(right)) {
    int32_t kind = FloatKindIndex(result);
    int32_t fn = kFpArith + 5 * kind + FloatArithOf(op);
    *value = [fn](ExprVal *l, ExprVal *r) { return App(fn, {l, r}); };
    *side = [fn, kind, op](ExprVal *l, ExprVal *r) -> PropList * {
      // The flag is read when the closure runs, not when it is created. The operands are owned
      // either way and must be freed even if no condition is wanted.
      if (!ParasFloatFiniteVc) {
        ExprValFree(l);
        ExprValFree(r);
        return nullptr;
      }
      Prop *finite = Pred(kFpIsFinite + kind, {App(fn, {Cp(l), Cp(r)})});
      if (op == C_OP_DIV) {
        // Division adds a second obligation ahead of finiteness: the divisor is not equal to zero,
        // using index 5 (ne) of its kind. For double that is id 53 + 6 + 5 = 64.
        PropList *out = List({Pred(kFpCompare + 6 * kind + 5, {Cp(r), FloatZero(kind)}), finite});
        ExprValFree(l);
        ExprValFree(r);
        return out;
      }
      ExprValFree(l);
      ExprValFree(r);
      return List({finite});
    };
    *normalise = IdentityNormaliser();
    return;
  }
  if (IsPtr(result) && (op == C_OP_ADD || op == C_OP_SUB)) {
    *side = EmptySide();
    *normalise = IdentityNormaliser();
    if (op == C_OP_ADD) {
      if (IsPtr(left)) {
        OPS_CHECK(NimbratypeIsIntType(expr2_type));
        *ptr_value = [](ExprVal *p, ExprVal *i, Nimbratype *t) { return ExprValNewPtrOffset(p, i, t); };
        return;
      }
      // Operands arrive in source order, so for i + p the builder names them the other way round
      // and still passes the pointer first.
      if (IsPtr(right)) {
        OPS_CHECK(NimbratypeIsIntType(expr1_type));
        *ptr_value = [](ExprVal *i, ExprVal *p, Nimbratype *t) { return ExprValNewPtrOffset(p, i, t); };
        return;
      }
      FatalSymexecError("ExprExecRightValue: unknown pointer type");
    }
    if (IsPtr(left) && IsPtr(right)) {
      *ptr_value = [](ExprVal *p, ExprVal *q, Nimbratype *t) {
        return ExprValNewBinop(EXPR_BINOP_DIV, ExprValNewBinop(EXPR_BINOP_SUB, p, q), ExprValNewSizeOf(t));
      };
      return;
    }
    // Stepping back is an offset by the negated index; an integer minus a pointer has no meaning
    // and ends in the fatal error below.
    if (IsPtr(left)) {
      OPS_CHECK(NimbratypeIsIntType(expr2_type));
      *ptr_value = [](ExprVal *p, ExprVal *i, Nimbratype *t) { return ExprValNewPtrOffset(p, Neg(i), t); };
      return;
    }
    FatalSymexecError("ExprExecRightValue: unknown pointer type");
  }
  UnlistedResult(op, result, left, right, env);
}

// Sets harmless defaults first, no condition and no normalisation, and each operator replaces only
// what it needs. Even the default side condition frees its operand, because the closure owns it.
void GetUnaryOpCallbacks(int32_t op, const Nimbratype *type, UnarySideCondition *side, Normaliser *normalise) {
  *side = [](ExprVal *v) -> PropList * {
    ExprValFree(v);
    return nullptr;
  };
  *normalise = IdentityNormaliser();
  switch (op) {
    case C_UNOP_NEG:
      if (IsSignedInt(type)) {
        // Negating the minimum overflows: at 8 bits, -(-128) would be 128. Unsigned negation wraps
        // instead, so 1 becomes 255 at that width.
        int32_t n = NimbratypeIntWidth(type);
        *side = [n](ExprVal *v) { return List({Ne(v, Min(n))}); };
      } else if (IsUnsignedInt(type)) {
        *normalise = WrapNormaliser(NimbratypeIntWidth(type));
      } else if (IsFloat(type)) {
        int32_t kind = FloatKindIndex(type);
        *side = [kind](ExprVal *v) -> PropList * {
          if (!ParasFloatFiniteVc) {
            ExprValFree(v);
            return nullptr;
          }
          return List({Pred(kFpIsFinite + kind, {App(kFpArith + 5 * kind + FP_NEG, {v})})});
        };
      }
      return;
    case C_UNOP_BNOT:
      if (IsUnsignedInt(type)) *normalise = WrapNormaliser(NimbratypeIntWidth(type));
      return;
    case C_UNOP_PLUS:
    case C_UNOP_NOT:
      return;
    default:
      break;
  }
  FatalSymexecError("Unknown unary operator");
}

UnaryValueBuilder GetUnaryValueBuilder(int32_t op, const Nimbratype *type) {
  switch (op) {
    case C_UNOP_NEG:
      if (IsFloat(type)) {
        int32_t fn = kFpArith + 5 * FloatKindIndex(type) + FP_NEG;
        return [fn](ExprVal *v) { return App(fn, {v}); };
      }
      return [](ExprVal *v) { return Neg(v); };
    case C_UNOP_BNOT:
      return [](ExprVal *v) { return ExprValNewUnop(EXPR_UNOP_BNOT, v); };
    case C_UNOP_PLUS:
      return [](ExprVal *v) { return v; };
    case C_UNOP_NOT:
      // Logical not has no single value term; its result comes from GetLogicalNotCases, so
      // arriving here is an internal error and not a user error.
      FatalInternalError("GetUnaryValueBuilder: logical not splits by cases");
    default:
      break;
  }
  FatalSymexecError("Unknown unary operator");
}

// Returns a closure that gives one unconditional case when the outcome is already known, otherwise
// the false case guarded by the negated comparison followed by the true case.
BinaryCaseCallback GetCompareCases(int32_t op, const Nimbratype *left, const Nimbratype *right) {
  int32_t cmp = CompareOpOf(op);
  if (IsFloat(left) && IsFloat(right)) {
    int32_t base = kFpCompare + 6 * CompareFloatKind(left, right);
    int32_t index = FpCompareIndex(op);
    return [base, index](ExprVal *l, ExprVal *r) {
      // Built from copies because the negated predicate, made next, consumes l and r. Equality
      // needs no special care for NaN: eq and ne stay exact opposites there, so index 4 and above
      // can use the complement.
      Prop *holds = Pred(base + index, {Cp(l), Cp(r)});
      // The complement pairs (lt, ge) and the like exclude NaN, which C
      // sends down the false branch: without the finiteness obligations the
      // false case is the plain negation.
      Prop *negated = (ParasFloatFiniteVc || index >= 4) ? Pred(base + FpNegatedIndex(index), {l, r})
                                                          : PropNewUnop(PROP_NOT, Pred(base + index, {l, r}));
      return TwoCases(negated, holds);
    };
  }
  return [op, cmp](ExprVal *l, ExprVal *r) -> ValueCase * {
    // Two constants decide the comparison at once, on their unsigned stored values: 3 < 5 gives
    // the single case 1 with no condition.
    if (l->tag == EXPR_VAL_CONST && r->tag == EXPR_VAL_CONST) {
      uint64_t a = l->const_value, b = r->const_value;
      bool holds = false;
      switch (op) {
        case C_OP_LT: holds = a < b; break;
        case C_OP_GT: holds = a > b; break;
        case C_OP_LE: holds = a <= b; break;
        case C_OP_GE: holds = a >= b; break;
        case C_OP_EQ: holds = a == b; break;
        default: holds = a != b; break;
      }
      ExprValFree(l);
      ExprValFree(r);
      return ValueCaseNew(C(holds ? 1 : 0), nullptr, nullptr);
    }
    // Structurally equal operands settle == and != without a split; other comparisons of equal
    // terms still produce two cases.
    if ((op == C_OP_EQ || op == C_OP_NE) && ExprValEqual(l, r)) {
      ExprValFree(l);
      ExprValFree(r);
      return ValueCaseNew(C(op == C_OP_EQ ? 1 : 0), nullptr, nullptr);
    }
    Prop *holds = PropNewCompare(cmp, Cp(l), Cp(r));
    return TwoCases(PropNewCompare(NegatedCompare(cmp), l, r), holds);
  };
}

BinarySideCondition GetCompareSideCondition(const Nimbratype *left, const Nimbratype *right) {
  if (!(IsFloat(left) && IsFloat(right))) return EmptySide();
  int32_t kind = CompareFloatKind(left, right);
  return [kind](ExprVal *l, ExprVal *r) -> PropList * {
    if (!ParasFloatFiniteVc) {
      ExprValFree(l);
      ExprValFree(r);
      return nullptr;
    }
    // Each operand must be finite in the common kind. Both move into the predicates, so nothing is
    // left to free on this path.
    return List({Pred(kFpIsFinite + kind, {l}), Pred(kFpIsFinite + kind, {r})});
  };
}

UnaryCaseCallback GetLogicalNotCases() {
  return [](ExprVal *v) -> ValueCase * {
    if (v->tag == EXPR_VAL_CONST) {
      bool zero = v->const_value == 0;
      ExprValFree(v);
      return ValueCaseNew(C(zero ? 1 : 0), nullptr, nullptr);
    }
    Prop *is_zero = PropNewCompare(PROP_EQ, Cp(v), C(0));
    // The operand goes to the nonzero case last, after is_zero has taken its copy; the result is 0
    // when v != 0 and 1 when v == 0.
    return TwoCases(PropNewCompare(PROP_NEQ, v, C(0)), is_zero);
  };
}

// Borrows value and copies it into each bound. Null means no condition at all, which is the answer
// for unsigned, floating and pointer types.
PropList *ConstRangeConditions(const ExprVal *value, const Nimbratype *type) {
  if (type != nullptr && type->t == NT_BOOL) return List({Le(C(0), Cp(value)), Le(Cp(value), C(1))});
  if (IsSignedInt(type)) {
    int32_t n = NimbratypeIntWidth(type);
    return List({Le(Cp(value), Max(n)), Le(Min(n), Cp(value))});
  }
  return nullptr;
}

// Adds unsigned bounds up to 64 bits to what ConstRangeConditions gives, but omits the signed ones
// above 16 bits. So a 16-bit unsigned value gets 0 to 65535 and a 32-bit signed one gets nothing.
PropList *TypeRangeConditions(const ExprVal *value, const Nimbratype *type) {
  if (IsUnsignedInt(type) && NimbratypeIntWidth(type) <= 64) {
    int32_t n = NimbratypeIntWidth(type);
    // Shifting a 64-bit value by 64 is undefined in C++, so the full width takes its maximum
    // directly.
    uint64_t max = n == 64 ? UINT64_MAX : (uint64_t{1} << n) - 1;
    return List({Le(C(0), Cp(value)), Le(Cp(value), C(max))});
  }
  if (IsSignedInt(type) && NimbratypeIntWidth(type) > 16) return nullptr;
  return ConstRangeConditions(value, type);
}

// Changes assertion in place and only borrows value. Bounds the assertion already lists are
// dropped, so repeated calls for the same value do not pile up duplicates.
void AssertionAddTypeRange(Assertion *assertion, const ExprVal *value, const Nimbratype *type,
                           SymbolEnv *env) {
  if (assertion == nullptr || value == nullptr) return;
  PropList *conditions = TypeRangeConditions(value, type);
  if (conditions == nullptr) return;
  // A constant says all there is; a value already bounded needs nothing more.
  if (BigConst *c = ConstantFold(value, env)) {
    BigConstFree(c);
    PropListFree(conditions);
    return;
  }
  PropList *fresh = nullptr;
  while (conditions != nullptr) {
    PropList *node = conditions;
    conditions = conditions->next;
    // Unlinking the node first means that freeing or appending it affects this one condition and
    // not the rest of the list.
    node->next = nullptr;
    bool known = false;
    for (const PropList *p = assertion->prop_list; p != nullptr && !known; p = p->next) {
      known = PropositionCheckEqual(p->prop, node->prop);
    }
    if (known) {
      PropListFree(node);
    } else {
      fresh = PropListConcat(fresh, node);
    }
  }
  // Fresh bounds go to the end, so the existing propositions keep their order.
  assertion->prop_list = PropListConcat(assertion->prop_list, fresh);
}

SafetyCheckerWit *ConstRangeWit(const ExprVal *value, const Nimbratype *type, Assertion *assertion,
                                SymbolEnv *env) {
  PropList *conditions = ConstRangeConditions(value, type);
  // A type without bounds gives no witness; otherwise the conditions are handed to the witness
  // built over assertion.
  if (conditions == nullptr) return nullptr;
  return SafetyCheckerWitOver(assertion, conditions, nullptr, env);
}
