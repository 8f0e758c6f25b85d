// The interval rules of the floating-point stages against real IEEE
// arithmetic: random intervals (open and closed bounds, both zeros,
// subnormals, the neighbours of the largest finite value, infinities, the NaN
// flag) and random members, NaN included. Seeds are fixed.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "smt/interval_fp.h"

namespace {

constexpr double kInf = HUGE_VAL;
const FpFormat *F32() { return fp_format(FP_PRECISION_32); }
const FpFormat *F64() { return fp_format(FP_PRECISION_64); }

// Prints 17 significant digits, enough to tell any two doubles apart, so a failure message gives
// the exact bounds.
std::string Show(FpInterval a) {
  if (a.empty) return a.may_nan ? "{NaN}" : "{}";
  char buf[160];
  snprintf(buf, sizeof buf, "%s%.17g, %.17g%s%s", a.lo_open ? "(" : "[", a.lo, a.hi, a.hi_open ? ")" : "]",
           a.may_nan ? " or NaN" : "");
  return buf;
}

// The braces follow the field order lo, hi, lo_open, hi_open, empty, may_nan. Normalizing here
// puts expected values in the same form as the results they are compared with.
FpInterval I(double lo, double hi, bool lo_open = false, bool hi_open = false, bool may_nan = false) {
  return fp_interval_normalize({lo, hi, lo_open, hi_open, 0, may_nan});
}

// Values of a format laid out on a line of integers, so that a uniform pick
// between two of them reaches every magnitude.
int64_t Ord(const FpFormat *f, double v) {
  // The bit patterns of non-negative IEEE values rise with the value, so they can serve as
  // positions; negative values get the negated pattern of their magnitude. In fp32, 1.0 sits at
  // 0x3f800000 and the next float one step above it. Both zeros land on 0. For fp32, v must
  // already be a float value, or the cast rounds it.
  if (f->precision == FP_PRECISION_32) {
    float x = static_cast<float>(v);
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    return (bits & 0x80000000u) ? -static_cast<int64_t>(bits & 0x7fffffffu) : static_cast<int64_t>(bits);
  }
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  return (bits >> 63) ? -static_cast<int64_t>(bits & 0x7fffffffffffffffULL) : static_cast<int64_t>(bits);
}

// Inverse of Ord, except that position 0 always comes back as +0.0. Widening the float to double
// on return is exact.
double FromOrd(const FpFormat *f, int64_t o) {
  if (f->precision == FP_PRECISION_32) {
    uint32_t bits = o < 0 ? (0x80000000u | static_cast<uint32_t>(-o)) : static_cast<uint32_t>(o);
    float x;
    memcpy(&x, &bits, sizeof x);
    return x;
  }
  uint64_t bits = o < 0 ? (0x8000000000000000ULL | static_cast<uint64_t>(-o)) : static_cast<uint64_t>(o);
  double x;
  memcpy(&x, &bits, sizeof x);
  return x;
}

// Draws test data for one format from a single seeded generator. All draws share that generator,
// so adding or reordering one changes every value drawn after it in the same test row.
class Gen {
 public:
  Gen(const FpFormat *f, uint64_t seed) : f_(f), rng_(seed) {}

  bool Chance(int percent) { return Pick(100) < static_cast<uint64_t>(percent); }
  // Gives 0 to n - 1. n must be at least 1, since 0 - 1 wraps and would ask for the full 64-bit
  // range.
  uint64_t Pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_); }

  double Value() {
    bool f32 = f_->precision == FP_PRECISION_32;
    double denorm = f32 ? 1.401298464324817e-45 : 4.9406564584124654e-324;
    double normal = f32 ? FLT_MIN : DBL_MIN;
    // Values where rounding, underflow and overflow change behaviour. The entries 1e31 and 9e291
    // are just under half the spacing at the top of their formats (2^104 is about 2.03e31, 2^971
    // about 2.0e292), so adding them to the largest finite value rounds back to it.
    const double special[] = {0,
                              denorm,
                              3 * denorm,
                              normal,
                              fp_next_down(f_, normal),
                              1,
                              2,
                              0.5,
                              3,
                              f_->round(0.1),
                              f_->round(1.5707963267948966),
                              fp_next_down(f_, f_->round(1.5707963267948966)),
                              f_->max,
                              fp_next_down(f_, f_->max),
                              f_->round(f_->max / 2),
                              f32 ? static_cast<double>(1e31f) : 9e291,
                              kInf};
    double v;
    // Special values get two of the six cases. The others cover the top three finite values or
    // infinity, ordinary numbers from 0 to 10, any finite bit pattern, and powers of two from
    // 2^-20 to 2^19 with a random fraction. The sign is drawn last.
    switch (Pick(6)) {
      case 0:
      case 4: v = special[Pick(sizeof special / sizeof special[0])]; break;
      case 5: v = Chance(20) ? kInf : FromOrd(f_, Ord(f_, f_->max) - static_cast<int64_t>(Pick(3))); break;
      case 1: v = f_->round(std::uniform_real_distribution<double>(0, 10)(rng_)); break;
      // The extra 1 lets the pick reach the largest finite value itself, since Pick(n) stops at n
      // - 1.
      case 2: v = FromOrd(f_, static_cast<int64_t>(Pick(static_cast<uint64_t>(Ord(f_, f_->max)) + 1))); break;
      default: v = f_->round(std::ldexp(std::uniform_real_distribution<double>(1, 2)(rng_), static_cast<int>(Pick(40)) - 20)); break;
    }
    return Chance(50) ? -v : v;
  }

  FpInterval Interval() {
    bool may_nan = Chance(25);
    if (Chance(6)) return fp_interval_empty(may_nan);
    if (Chance(3)) return fp_interval_full(may_nan);
    double a = Value(), b = Value();
    // Single points matter for the rules on constants. With an open side, as in [2, 2), such a
    // point holds no number at all.
    if (Chance(15)) b = a;
    if (a > b) std::swap(a, b);
    return fp_interval_normalize({a, b, Chance(25), Chance(25), 0, may_nan});
  }

  // A member of a (NaN when a allows it, now and then); false when a is the
  // empty set.
  bool Member(FpInterval a, double *out) {
    if (a.may_nan && (a.empty || Chance(12))) {
      *out = NAN;
      return true;
    }
    if (a.empty) return false;
    // A candidate can fall on an open bound or step past the far end of a narrow interval, so each
    // one is checked and redrawn. After twelve misses NaN is used if a allows it; otherwise the
    // result is false and the caller ends its round.
    for (int tries = 0; tries < 12; tries++) {
      double v;
      switch (Pick(5)) {
        case 0: v = a.lo; break;
        case 1: v = a.hi; break;
        case 2: v = fp_next_up(f_, a.lo); break;
        case 3: v = fp_next_down(f_, a.hi); break;
        default: {
          int64_t lo = Ord(f_, a.lo), hi = Ord(f_, a.hi);
          // Subtracted as unsigned because the distance can exceed the signed range: from
          // -infinity to infinity in fp64 it is 0xffe0000000000000. For two neighbouring values
          // the span is 1 and Pick(2) chooses between them. The test on the next line keeps span +
          // 1 from wrapping to 0.
          uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
          uint64_t off = span == UINT64_MAX ? Pick(UINT64_MAX) : Pick(span + 1);
          v = FromOrd(f_, static_cast<int64_t>(static_cast<uint64_t>(lo) + off));
          break;
        }
      }
      // The line of integers has one position for both zeros, so the sign is drawn here. It
      // matters to division: 1 / 0.0 is infinity and 1 / -0.0 is -infinity.
      if (v == 0) v = Chance(50) ? -0.0 : 0.0;
      if (fp_interval_contains(a, v)) {
        *out = v;
        return true;
      }
    }
    if (a.may_nan) {
      *out = NAN;
      return true;
    }
    return false;
  }

 private:
  const FpFormat *f_;
  std::mt19937_64 rng_;
};

// Every result the format's own arithmetic gives for op(x, y). Tangent is
// also tried through the float function for fp32.
std::vector<double> Apply(const FpFormat *f, FpOp op, double x, double y) {
  if (f->precision == FP_PRECISION_32) {
    // The operands were drawn as float values, so these casts lose nothing and the operations
    // below round as fp32 does.
    float a = static_cast<float>(x), b = static_cast<float>(y);
    switch (op) {
      case FP_OP_ADD: return {a + b};
      case FP_OP_SUB: return {a - b};
      case FP_OP_MUL: return {a * b};
      case FP_OP_DIV: return {a / b};
      case FP_OP_NEG: return {-a};
      case FP_OP_ABS: return {fabsf(a)};
      // The two library routes may differ in the last bit, and the forward rule has to hold both
      // results.
      case FP_OP_TAN: return {static_cast<float>(tan(static_cast<double>(a))), tanf(a)};
      case FP_OP_SQRT: return {sqrtf(a)};
    }
  } else {
    switch (op) {
      case FP_OP_ADD: return {x + y};
      case FP_OP_SUB: return {x - y};
      case FP_OP_MUL: return {x * y};
      case FP_OP_DIV: return {x / y};
      case FP_OP_NEG: return {-x};
      case FP_OP_ABS: return {fabs(x)};
      case FP_OP_TAN: return {tan(x)};
      case FP_OP_SQRT: return {sqrt(x)};
    }
  }
  // Reached only by an op without a case above. The backward test reads element 0 of the result,
  // so each op listed in kOps needs its case.
  return {};
}

struct OpCase {
  const char *name;
  FpPrecision precision;
  FpOp op;
};

// Square root has a row for fp64 only.
const OpCase kOps[] = {
    {"Add32", FP_PRECISION_32, FP_OP_ADD},  {"Sub32", FP_PRECISION_32, FP_OP_SUB},
    {"Mul32", FP_PRECISION_32, FP_OP_MUL},  {"Div32", FP_PRECISION_32, FP_OP_DIV},
    {"Neg32", FP_PRECISION_32, FP_OP_NEG},  {"Abs32", FP_PRECISION_32, FP_OP_ABS},
    {"Tan32", FP_PRECISION_32, FP_OP_TAN},  {"Add64", FP_PRECISION_64, FP_OP_ADD},
    {"Sub64", FP_PRECISION_64, FP_OP_SUB},  {"Mul64", FP_PRECISION_64, FP_OP_MUL},
    {"Div64", FP_PRECISION_64, FP_OP_DIV},  {"Neg64", FP_PRECISION_64, FP_OP_NEG},
    {"Abs64", FP_PRECISION_64, FP_OP_ABS},  {"Tan64", FP_PRECISION_64, FP_OP_TAN},
    {"Sqrt64", FP_PRECISION_64, FP_OP_SQRT},
};

// Relies on the order of FpOp, with the two-operand operators first and FP_OP_DIV the last of
// them. An operator with two operands placed after it would be run as if it had one.
bool Binary(FpOp op) { return op <= FP_OP_DIV; }

// Checks one direction only: no computed result may lie outside the interval from the forward
// rule. An interval that is wider than necessary passes here; EdgeCases pins exact results.
TEST(FpIntervalRulesTest, ForwardRulesHoldEveryResult) {
  for (const OpCase &c : kOps) {
    SCOPED_TRACE(c.name);
    const FpFormat *f = fp_format(c.precision);
    // The seed depends on the operator and the format, not on the row's position, so a failing row
    // repeats the same way when the table changes.
    Gen gen(f, 0x5eed0000u + c.op * 7 + c.precision);
    int failures = 0;
    // Stops a row after about five failures to keep the output short. The count is looked at
    // between rounds, so the last round may add a few more.
    for (int round = 0; round < 6000 && failures < 5; round++) {
      FpInterval a = gen.Interval();
      FpInterval b = Binary(c.op) ? gen.Interval() : fp_interval_full(false);
      FpInterval t = fp_interval_forward(f, c.op, a, b, false, false);
      for (int k = 0; k < 12; k++) {
        double x, y = 0;
        if (!gen.Member(a, &x) || (Binary(c.op) && !gen.Member(b, &y))) break;
        for (double r : Apply(f, c.op, x, y)) {
          // r can be NaN, as for infinity minus infinity, and then the interval has to carry the
          // NaN flag.
          if (fp_interval_contains(t, r)) continue;
          failures++;
          ADD_FAILURE() << "a " << Show(a) << " b " << Show(b) << " x " << x << " y " << y << " gives " << r
                        << " outside " << Show(t);
        }
      }
    }
  }
}

// Both operands are the same node, so the rule may use more than the two ranges: for x in [-5, 5],
// x - x is 0 and not anything from -10 to 10. Each draw therefore uses one x on both sides.
TEST(FpIntervalRulesTest, ForwardRulesOverOneOperandNode) {
  for (const OpCase &c : kOps) {
    if (!Binary(c.op)) continue;
    SCOPED_TRACE(c.name);
    const FpFormat *f = fp_format(c.precision);
    Gen gen(f, 0xab5e0000u + c.op * 7 + c.precision);
    int failures = 0;
    for (int round = 0; round < 3000 && failures < 5; round++) {
      FpInterval a = gen.Interval();
      bool nonzero = gen.Chance(50);
      FpInterval t = fp_interval_forward(f, c.op, a, a, true, nonzero);
      for (int k = 0; k < 12; k++) {
        double x;
        if (!gen.Member(a, &x)) break;
        // The rule was told that x is not zero, so it owes nothing for x = 0, where x / x is NaN.
        if (nonzero && x == 0) continue;
        for (double r : Apply(f, c.op, x, x)) {
          if (fp_interval_contains(t, r)) continue;
          failures++;
          ADD_FAILURE() << "a " << Show(a) << (nonzero ? " nonzero" : "") << " x " << x << " gives " << r
                        << " outside " << Show(t);
        }
      }
    }
  }
}

// The backward rule starts from the result's interval and returns one interval u that applies to
// both operands, plus a flag that excludes zero. Every drawn pair whose result lies in the node
// has to survive both cuts.
TEST(FpIntervalRulesTest, BackwardRulesKeepEveryProducingOperand) {
  for (const OpCase &c : kOps) {
    SCOPED_TRACE(c.name);
    const FpFormat *f = fp_format(c.precision);
    Gen gen(f, 0xbac0000u + c.op * 7 + c.precision);
    int failures = 0, hits = 0;
    for (int round = 0; round < 3000 && failures < 5; round++) {
      FpInterval a = gen.Interval();
      FpInterval b = Binary(c.op) ? gen.Interval() : fp_interval_full(false);
      FpInterval node = gen.Interval();
      // An unrelated random node would seldom contain the result. Most rounds therefore start from
      // the forward interval and then narrow it, or drop its NaN flag, so that the backward rule
      // has something to cut.
      if (gen.Chance(60)) {
        node = fp_interval_forward(f, c.op, a, b, false, false);
        if (gen.Chance(50)) node = fp_interval_meet(node, gen.Interval());
        if (gen.Chance(30)) node.may_nan = 0;
      }
      bool nonzero = false;
      FpInterval u = fp_interval_backward(f, c.op, node, &nonzero);
      for (int k = 0; k < 12; k++) {
        double x, y = 0;
        if (!gen.Member(a, &x) || (Binary(c.op) && !gen.Member(b, &y))) break;
        double r = Apply(f, c.op, x, y)[0];
        if (!fp_interval_contains(node, r)) continue;
        hits++;
        bool kept = fp_interval_contains(u, x) && (!Binary(c.op) || fp_interval_contains(u, y)) &&
                    (!nonzero || x != 0);
        if (kept) continue;
        failures++;
        ADD_FAILURE() << "node " << Show(node) << " x " << x << " y " << y << " gives " << r << " but operands are cut to "
                      << Show(u) << (nonzero ? " nonzero" : "");
      }
    }
    // Keeps the test from passing on nothing: of at most 36000 draws per row, more than 1000 must
    // have had their result inside the node.
    EXPECT_GT(hits, 1000);
  }
}

// Unlike the operator rules, these operations must be exact, so membership is compared both ways.
// v comes from a or from b, which gives points on either side of the meet. Closing an interval may
// move its bounds but must not gain or lose any of the drawn values.
TEST(FpIntervalRulesTest, SetOperationsAgreeWithMembership) {
  for (FpPrecision p : {FP_PRECISION_32, FP_PRECISION_64}) {
    const FpFormat *f = fp_format(p);
    Gen gen(f, 0x5e7 + p);
    for (int round = 0; round < 4000; round++) {
      FpInterval a = gen.Interval(), b = gen.Interval();
      FpInterval m = fp_interval_meet(a, b), n = fp_interval_neg(a), c = fp_interval_close(f, a);
      for (int k = 0; k < 8; k++) {
        double v;
        if (!gen.Member(gen.Chance(50) ? a : b, &v)) break;
        ASSERT_EQ(fp_interval_contains(m, v), fp_interval_contains(a, v) && fp_interval_contains(b, v))
            << Show(a) << " meet " << Show(b) << " at " << v;
        ASSERT_EQ(fp_interval_contains(n, -v), fp_interval_contains(a, v)) << Show(a) << " at " << v;
        ASSERT_EQ(fp_interval_contains(c, v), fp_interval_contains(a, v)) << Show(a) << " at " << v;
      }
    }
  }
}

TEST(FpIntervalRulesTest, RoundingIsIeeeRoundingToNearest) {
  struct Case {
    const char *name;
    double in, want;
  };
  // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and goes to the one
  // with the even significand. 3.4028235677973366e38 is exactly half a unit above the largest
  // float and so already overflows. 0.7e-45 is just under half the least subnormal and becomes 0,
  // while 1.5e-45 is nearest to one step.
  const Case kCases[] = {
      {"Nearest", 0.1, 0.10000000149011612},
      {"TiesToEven", 16777217.0, 16777216.0},
      {"BelowHalfUnitAboveMax", 3.4028234663852886e38 + 1e31, 3.4028234663852886e38},
      {"HalfUnitAboveMaxOverflows", 3.4028235677973366e38, kInf},
      {"FarAboveMax", 1e39, kInf},
      {"FarBelowMin", -1e39, -kInf},
      {"SubnormalTie", 0.7e-45, 0},
      {"Subnormal", 1.5e-45, 1.401298464324817e-45},
      {"Infinity", -kInf, -kInf},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(round_to_fp32(c.in), c.want);
  }
  // NaN compares unequal to itself, so EXPECT_EQ cannot be used here.
  EXPECT_TRUE(std::isnan(round_to_fp32(NAN)));
  EXPECT_EQ(round_to_fp64(0.1), 0.1);
  EXPECT_EQ(fp_next_up(F32(), 0.0), 1.401298464324817e-45);
  EXPECT_EQ(fp_next_up(F32(), -1.401298464324817e-45), 0.0);
  EXPECT_EQ(fp_next_up(F32(), -kInf), -3.4028234663852886e38);
  EXPECT_EQ(fp_next_up(F32(), 3.4028234663852886e38), kInf);
  EXPECT_EQ(fp_next_down(F64(), kInf), DBL_MAX);
  EXPECT_EQ(fp_next_down(F64(), 0.0), -4.9406564584124654e-324);
}

// One forward call and its exact result. When same is set the loop passes a for both operands, so
// b may be left as {}.
struct EdgeCase {
  const char *name;
  FpPrecision precision;
  FpOp op;
  FpInterval a, b;
  bool same, nonzero;
  FpInterval want;
};

TEST(FpIntervalRulesTest, EdgeCases) {
  const double max32 = 3.4028234663852886e38;
  const double half_pi = 1.5707963267948966;
  // Some bounds worked out: in fp32 the largest float below 1 is 1 - 2^-24, so [0, 1) times 2 ends
  // at 2 - 2^-23, closed. Adding 1 to the least positive float rounds to 1, which makes that lower
  // bound closed too. Dividing 1 by (0, 2] starts at 0.5 and reaches infinity, because 1 divided
  // by the least subnormal overflows. Tangent bounds lie one float further out, as the library
  // function may be off in the last place.
  const EdgeCase kCases[] = {
      {"DivSelfKnownNonzeroBounded", FP_PRECISION_64, FP_OP_DIV, I(-5, 5), I(-5, 5), true, true, I(1, 1)},
      {"DivSelfMayBeNaN", FP_PRECISION_64, FP_OP_DIV, I(-5, 5, false, false, true), {}, true, true,
       fp_interval_full(true)},
      {"DivSelfUnbounded", FP_PRECISION_32, FP_OP_DIV, I(1, kInf), {}, true, true, I(0, kInf, false, false, true)},
      {"DivSelfNotKnownNonzero", FP_PRECISION_64, FP_OP_DIV, I(-5, 5), {}, true, false, fp_interval_full(true)},
      {"SubSelfBounded", FP_PRECISION_32, FP_OP_SUB, I(-5, 5), {}, true, false, I(0, 0)},
      {"SubSelfUnboundedIsZeroOrNaN", FP_PRECISION_64, FP_OP_SUB, fp_interval_full(false), {}, true, false,
       I(0, 0, false, false, true)},
      {"SubSelfMayBeNaN", FP_PRECISION_32, FP_OP_SUB, I(1, 2, false, false, true), {}, true, false,
       I(0, 0, false, false, true)},
      {"MaxPlusMax32", FP_PRECISION_32, FP_OP_ADD, I(max32, max32), I(max32, max32), false, false, I(kInf, kInf)},
      {"MaxPlusMax64", FP_PRECISION_64, FP_OP_ADD, I(DBL_MAX, DBL_MAX), I(DBL_MAX, DBL_MAX), false, false,
       I(kInf, kInf)},
      {"SumBelowHalfUnitAboveMax", FP_PRECISION_32, FP_OP_ADD, I(max32, max32), I(1e31f, 1e31f), false, false,
       I(max32, max32)},
      {"OpenBoundRoundsClosed", FP_PRECISION_32, FP_OP_ADD, I(0, kInf, true), I(1, 1), false, false, I(1, kInf)},
      {"ProductOfOpenUpperBound", FP_PRECISION_32, FP_OP_MUL, I(0, 1, false, true), I(2, 2), false, false,
       I(0, 2 - 2 * 5.9604644775390625e-08)},
      {"InfinityMinusInfinity", FP_PRECISION_64, FP_OP_ADD, I(kInf, kInf), I(-kInf, -kInf), false, false,
       fp_interval_full(true)},
      {"ZeroTimesInfinity", FP_PRECISION_32, FP_OP_MUL, I(0, 0), fp_interval_full(false), false, false,
       I(0, 0, false, false, true)},
      {"DivisorWithZero", FP_PRECISION_64, FP_OP_DIV, I(1, 1), I(0, 2), false, false, fp_interval_full(false)},
      {"DivisorOpenAtZero", FP_PRECISION_64, FP_OP_DIV, I(1, 1), I(0, 2, true), false, false,
       I(0.5, 1 / 4.9406564584124654e-324)},
      {"AbsAcrossZero", FP_PRECISION_64, FP_OP_ABS, I(-3, 2), {}, false, false, I(0, 3)},
      {"AbsOpenSymmetric", FP_PRECISION_64, FP_OP_ABS, I(-3, 3, true, true), {}, false, false, I(0, 3, false, true)},
      {"NegKeepsOpenBoundsAndNaN", FP_PRECISION_32, FP_OP_NEG, I(1, 2, true, false, true), {}, false, false,
       I(-2, -1, false, true, true)},
      {"Tan32OneStepOutward", FP_PRECISION_32, FP_OP_TAN, I(0, 1), {}, false, false,
       I(-1.401298464324817e-45, 1.5574078559875488)},
      {"Tan64ClosedHalfPi", FP_PRECISION_64, FP_OP_TAN, I(0, half_pi), {}, false, false, fp_interval_full(false)},
      {"Tan64OpenHalfPi", FP_PRECISION_64, FP_OP_TAN, I(0, half_pi, false, true), {}, false, false,
       I(-4.9406564584124654e-324, kInf)},
      {"TanOfInfinity", FP_PRECISION_64, FP_OP_TAN, I(0, kInf), {}, false, false, fp_interval_full(true)},
      {"SqrtOfNegativeRange", FP_PRECISION_64, FP_OP_SQRT, I(-1, 4), {}, false, false, fp_interval_full(true)},
      {"SqrtOfRange", FP_PRECISION_64, FP_OP_SQRT, I(0, 4), {}, false, false, I(0, 2)},
      {"NaNOperand", FP_PRECISION_32, FP_OP_ADD, fp_interval_empty(true), I(1, 1), false, false,
       fp_interval_empty(true)},
      {"NoOperand", FP_PRECISION_32, FP_OP_ADD, fp_interval_empty(false), I(1, 1), false, false,
       fp_interval_empty(false)},
      {"NoFloatBetweenOpenBounds", FP_PRECISION_32, FP_OP_NEG, I(0, 1.401298464324817e-45, true, true), {}, false,
       false, fp_interval_empty(false)},
  };
  for (const EdgeCase &c : kCases) {
    SCOPED_TRACE(c.name);
    FpInterval b = c.same ? c.a : c.b;
    FpInterval t = fp_interval_forward(fp_format(c.precision), c.op, c.a, b, c.same, c.nonzero);
    EXPECT_TRUE(fp_interval_same(t, c.want)) << Show(t) << " want " << Show(c.want);
  }
}

TEST(FpIntervalRulesTest, BackwardEdgeCases) {
  bool nonzero = false;
  // A finite result that is not NaN has finite operands.
  FpInterval u = fp_interval_backward(F32(), FP_OP_ADD, I(0, 2), &nonzero);
  EXPECT_TRUE(fp_interval_same(u, I(-3.4028234663852886e38, 3.4028234663852886e38))) << Show(u);
  // One that may be NaN says nothing.
  u = fp_interval_backward(F32(), FP_OP_ADD, I(0, 2, false, false, true), &nonzero);
  EXPECT_TRUE(fp_interval_same(u, fp_interval_full(true))) << Show(u);
  // A finite quotient does not make its operands finite, since 1 / infinity is 0. Only NaN is
  // ruled out.
  u = fp_interval_backward(F64(), FP_OP_DIV, I(0, 2), &nonzero);
  EXPECT_TRUE(fp_interval_same(u, fp_interval_full(false))) << Show(u);
  // The upper bound is not squared back to 4. The rule cuts negative numbers, infinity and NaN,
  // and leaves every finite operand from 0 up.
  u = fp_interval_backward(F64(), FP_OP_SQRT, I(0, 2), &nonzero);
  EXPECT_TRUE(fp_interval_same(u, I(0, DBL_MAX))) << Show(u);
  // The operand's magnitude is in [1, 3), but one interval cannot leave out the gap from -1 to 1.
  // The rule returns (-3, 3) and reports the exclusion of zero through the flag.
  u = fp_interval_backward(F64(), FP_OP_ABS, I(1, 3, false, true), &nonzero);
  EXPECT_TRUE(fp_interval_same(u, I(-3, 3, true, true))) << Show(u);
  EXPECT_TRUE(nonzero);
  u = fp_interval_backward(F64(), FP_OP_NEG, fp_interval_empty(true), &nonzero);
  EXPECT_TRUE(fp_interval_same(u, fp_interval_empty(true))) << Show(u);
}

}  // namespace
