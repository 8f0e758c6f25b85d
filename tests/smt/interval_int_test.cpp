/*
 * Checks interval arithmetic on unbounded integers and the propagation stage that narrows variable
 * ranges with it. The arithmetic tests draw small random intervals, run an operation and compare
 * its result with values listed by brute force; tables of hand-worked cases cover infinities, zero
 * divisors, empty intervals and numbers too wide for a long. The stage tests add atoms given as
 * text, propagate once, and then read back node intervals, the conflict flag and the budget flag.
 * Intervals hold GMP numbers, so one that a test builds or gets from an operation has to be
 * released, either with int_interval_clear or through Take.
 */
#include "smt/interval_int.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/smt/smt_support.h"

namespace {

// --- Building and reading intervals ---------------------------------------------------

constexpr long kNone = 0;
// Values of the lo_inf and hi_inf flags. The sign gives the direction of the infinity, which
// BoundText relies on when it tests inf < 0.
constexpr int kNegInf = -1, kFinite = 0, kPosInf = 1;

// An interval from machine integers; an infinite flag ignores its value.
IntInterval Make(int lo_inf, long lo, int hi_inf, long hi) {
  // The temporaries are cleared before the interval is returned, so the tests depend on the result
  // holding its own copies of both bounds. The caller owns the result and has to clear it.
  mpz_t a, b;
  mpz_init_set_si(a, lo);
  mpz_init_set_si(b, hi);
  IntInterval r = int_interval_make(lo_inf, a, hi_inf, b);
  mpz_clear(a);
  mpz_clear(b);
  return r;
}

// Crossing arguments are allowed: Fin(3, 2) yields the canonical empty interval.
IntInterval Fin(long lo, long hi) { return Make(kFinite, lo, kFinite, hi); }

// Takes decimal text so that bounds can lie far outside long, such as the 401-digit values in the
// rounding test. Both bounds are finite.
IntInterval FromText(const char *lo, const char *hi) {
  mpz_t a, b;
  mpz_init_set_str(a, lo, 10);
  mpz_init_set_str(b, hi, 10);
  IntInterval r = int_interval_make(0, a, 0, b);
  mpz_clear(a);
  mpz_clear(b);
  return r;
}

// The value v is read only when inf is 0; for an infinite bound its content does not matter.
std::string BoundText(int inf, const mpz_t v) {
  if (inf != 0) return inf < 0 ? "-inf" : "+inf";
  // mpz_sizeinbase counts digits only, so two more characters are needed for a minus sign and the
  // terminating zero.
  std::vector<char> buf(mpz_sizeinbase(v, 10) + 2);
  mpz_get_str(buf.data(), 10, v);
  return buf.data();
}

// Produces the same notation that Parse reads. Tests compare this text, which checks the flags and
// both bounds in one step and gives readable failures.
std::string Show(const IntInterval &r) {
  if (r.empty) return "empty";
  return "[" + BoundText(r.lo_inf, r.lo) + ", " + BoundText(r.hi_inf, r.hi) + "]";
}

// Takes an interval over, shows it and releases it.
std::string Take(IntInterval r) {
  // The parameter is a shallow copy of the struct, so after this call the caller's own copy must
  // be neither used nor cleared again.
  std::string s = Show(r);
  int_interval_clear(&r);
  return s;
}

// Decides membership from flags and bounds without calling the interval library's own predicates,
// which keeps it usable as an independent check. A lower bound of +inf or an upper bound of -inf
// admits no value.
bool Contains(const IntInterval &r, long v) {
  if (r.empty) return false;
  if (r.lo_inf == 1 || r.hi_inf == -1) return false;
  if (r.lo_inf == 0 && mpz_cmp_si(r.lo, v) > 0) return false;
  if (r.hi_inf == 0 && mpz_cmp_si(r.hi, v) < 0) return false;
  return true;
}

// The canonical empty interval: flags and bounds 0.
bool CanonicalEmpty(const IntInterval &r) {
  return r.empty == 1 && r.lo_inf == 0 && r.hi_inf == 0 && mpz_sgn(r.lo) == 0 && mpz_sgn(r.hi) == 0;
}

// --- Operations against enumeration -------------------------------------------------------

// A random interval within [-kSpan, kSpan], sometimes unbounded on a side.
constexpr long kSpan = 7;
// Larger than kSpan on purpose: an unbounded side then contributes values past any finite bound
// drawn. For example, [7, +inf] is sampled as 7 to 12.
constexpr long kWindow = 12;  // values checked for an unbounded side

IntInterval RandomInterval(std::mt19937 &rng) {
  // The remainder lies in 0 to 14, and subtracting 7 gives -7 to 7. The cast to a signed type has
  // to come before the subtraction, or negative results would wrap.
  auto pick = [&] { return static_cast<long>(rng() % (2 * kSpan + 1)) - kSpan; };
  long a = pick(), b = pick();
  // Ordering the ends keeps the interval from being empty, so the random tests always have members
  // to enumerate.
  if (a > b) std::swap(a, b);
  // Each side is unbounded about one time in six. The number already drawn for that side is still
  // passed to Make, which ignores it.
  int lo_inf = rng() % 6 == 0 ? kNegInf : kFinite;
  int hi_inf = rng() % 6 == 0 ? kPosInf : kFinite;
  return Make(lo_inf, a, hi_inf, b);
}

// For a bounded interval from RandomInterval this list is complete, since its ends stay within 7
// and the window reaches 12. For an unbounded one it is only a sample.
std::vector<long> Members(const IntInterval &r) {
  std::vector<long> out;
  for (long v = -kWindow; v <= kWindow; v++) {
    if (Contains(r, v)) out.push_back(v);
  }
  return out;
}

bool Bounded(const IntInterval &r) { return !r.empty && r.lo_inf == 0 && r.hi_inf == 0; }

// C++ division truncates toward zero, so an inexact quotient with operands of different signs is
// one too high. For -7 / 2 the truncated result is -3 and the floor is -4. The divisor y must not
// be 0.
long FloorDiv(long x, long y) {
  long q = x / y;
  return (x % y != 0 && ((x < 0) != (y < 0))) ? q - 1 : q;
}

// The mirror case: truncation is one too low when an inexact quotient is positive. So 7 / 2 goes
// from 3 to 4, while -7 / 2 stays at -3.
long CeilDiv(long x, long y) {
  long q = x / y;
  return (x % y != 0 && ((x < 0) == (y < 0))) ? q + 1 : q;
}

// Euclidean quotient: the remainder is never negative (SMT-LIB div).
long EuclidDiv(long x, long y) {
  // The floor remainder takes the sign of the divisor, so a correction is needed only for negative
  // y. For 7 / -2 the floor is -4 with remainder -1; raising the quotient to -3 makes the
  // remainder 1.
  long q = FloorDiv(x, y);
  long r = x - q * y;
  if (r < 0) q += y > 0 ? -1 : 1;
  return q;
}

// Containment is tested for unbounded operands too, but only on the sampled members. Seeds are
// fixed, so a failing round can be repeated.
TEST(IntIntervalOps, BinaryOperationsContainEveryResult) {
  struct Op {
    const char *name;
    IntInterval (*fn)(const IntInterval *, const IntInterval *);
    long (*value)(long, long);
  };
  const Op ops[] = {
      {"add", int_interval_add, [](long x, long y) { return x + y; }},
      {"sub", int_interval_sub, [](long x, long y) { return x - y; }},
      {"mul", int_interval_mul, [](long x, long y) { return x * y; }},
  };
  std::mt19937 rng(11);
  for (int round = 0; round < 400; round++) {
    IntInterval a = RandomInterval(rng), b = RandomInterval(rng);
    for (const Op &op : ops) {
      SCOPED_TRACE(std::string(op.name) + " " + Show(a) + " " + Show(b));
      IntInterval r = op.fn(&a, &b);
      // Starting with the extremes reversed lets the first result set both. With bounded operands
      // the member lists are complete, so lo and hi end as the true smallest and largest results.
      long lo = LONG_MAX, hi = LONG_MIN;
      for (long x : Members(a)) {
        for (long y : Members(b)) {
          long v = op.value(x, y);
          EXPECT_TRUE(Contains(r, v)) << x << ", " << y << " gives " << v << " outside " << Show(r);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      // On finite operands the result is the exact hull.
      if (Bounded(a) && Bounded(b)) {
        EXPECT_EQ(Show(r), Take(Fin(lo, hi)));
      }
      int_interval_clear(&r);
    }
    int_interval_clear(&a);
    int_interval_clear(&b);
  }
}

// A quotient interval has to hold under floor, ceiling, truncating and Euclidean division alike.
// For 7 / -2 these give -4, -3, -3 and -3, so both -4 and -3 must be inside.
TEST(IntIntervalOps, QuotientCoversEveryRounding) {
  std::mt19937 rng(12);
  int with_zero = 0, without_zero = 0;
  for (int round = 0; round < 600; round++) {
    IntInterval a = RandomInterval(rng), b = RandomInterval(rng);
    SCOPED_TRACE(Show(a) + " / " + Show(b));
    IntInterval r = int_interval_div(&a, &b);
    // Once the divisor may be 0 the quotient is unconstrained, so the whole line is expected. The
    // branch also keeps the helper divisions below from dividing by zero.
    if (Contains(b, 0)) {
      with_zero++;
      EXPECT_EQ(Show(r), "[-inf, +inf]");
    } else {
      without_zero++;
      for (long x : Members(a)) {
        for (long y : Members(b)) {
          for (long q : {FloorDiv(x, y), CeilDiv(x, y), x / y, EuclidDiv(x, y)}) {
            EXPECT_TRUE(Contains(r, q)) << x << " / " << y << " may give " << q << ", outside " << Show(r);
          }
        }
      }
    }
    int_interval_clear(&r);
    int_interval_clear(&a);
    int_interval_clear(&b);
  }
  // Guards the test itself: if the random draws stopped reaching one of the two branches, its
  // checks would pass without testing anything.
  EXPECT_GT(with_zero, 50);
  EXPECT_GT(without_zero, 50);
}

// Exactness is checked in both directions: a value must be in the result if and only if the
// operands say so. The window is symmetric around 0, so -v stays within it for the negation.
TEST(IntIntervalOps, NegationAndMeetAreExact) {
  std::mt19937 rng(13);
  for (int round = 0; round < 400; round++) {
    IntInterval a = RandomInterval(rng), b = RandomInterval(rng);
    SCOPED_TRACE(Show(a) + " " + Show(b));
    IntInterval n = int_interval_neg(&a);
    IntInterval m = int_interval_meet(&a, &b);
    for (long v = -kWindow; v <= kWindow; v++) {
      EXPECT_EQ(Contains(n, -v), Contains(a, v)) << v;
      EXPECT_EQ(Contains(m, v), Contains(a, v) && Contains(b, v)) << v;
    }
    // Disjoint operands must give the canonical form, not just some interval without members, so
    // that empty results compare equal field by field.
    if (m.empty) {
      EXPECT_TRUE(CanonicalEmpty(m));
    }
    int_interval_clear(&n);
    int_interval_clear(&m);
    int_interval_clear(&a);
    int_interval_clear(&b);
  }
}

// "[lo, hi]" with "-inf"/"+inf" for unbounded sides, or "empty".
IntInterval Parse(const std::string &text) {
  // Expects exactly one space after the comma and does no error checking. In "[7, 9]" the comma is
  // at index 2, so lo is one character from index 1 and hi is 6 - 2 - 3 = 1 character from index
  // 4.
  if (text == "empty") return int_interval_empty();
  size_t comma = text.find(',');
  std::string lo = text.substr(1, comma - 1), hi = text.substr(comma + 2, text.size() - comma - 3);
  mpz_t a, b;
  mpz_init(a);
  mpz_init(b);
  // An infinite side skips the number parsing below and leaves its bound at the 0 set by mpz_init.
  int lo_inf = lo == "-inf" ? -1 : lo == "+inf" ? 1 : 0;
  int hi_inf = hi == "-inf" ? -1 : hi == "+inf" ? 1 : 0;
  if (lo_inf == 0) mpz_set_str(a, lo.c_str(), 10);
  if (hi_inf == 0) mpz_set_str(b, hi.c_str(), 10);
  IntInterval r = int_interval_make(lo_inf, a, hi_inf, b);
  mpz_clear(a);
  mpz_clear(b);
  return r;
}

// Each row gives operands and expected result in Parse notation, and the comparison is on exact
// text, so a result that is sound but wider than expected fails as well.
TEST(IntIntervalOps, EdgeCases) {
  using Fn = IntInterval (*)(const IntInterval *, const IntInterval *);
  struct Case {
    const char *name;
    Fn fn;
    const char *a, *b, *want;
  };
  // Finite quotients round outward: [7, 9] / [2, 3] runs from 7/3 to 9/2, which gives [2, 5]. An
  // unbounded operand widens the quotient to the whole line, except that a zero dividend stays [0,
  // 0] when the divisor excludes 0. An empty operand wins even over a zero divisor. In products, 0
  // times an infinite bound counts as 0, so [0, 5] * [3, +inf] starts at 0. HugeProduct reaches
  // 2^64, beyond 64-bit arithmetic.
  const Case cases[] = {
      {"DivideSmallRange", int_interval_div, "[7, 9]", "[2, 3]", "[2, 5]"},
      {"DivideByNegativeRange", int_interval_div, "[7, 9]", "[-3, -2]", "[-5, -2]"},
      {"DivideMixedSigns", int_interval_div, "[-9, 7]", "[2, 3]", "[-5, 4]"},
      {"DivideByRangeWithZero", int_interval_div, "[7, 9]", "[-1, 1]", "[-inf, +inf]"},
      {"DivideByZero", int_interval_div, "[7, 9]", "[0, 0]", "[-inf, +inf]"},
      {"DivideByRangeEndingAtZero", int_interval_div, "[7, 9]", "[0, 4]", "[-inf, +inf]"},
      {"DivideByUnboundedWithZero", int_interval_div, "[7, 9]", "[-inf, 3]", "[-inf, +inf]"},
      {"DivideZero", int_interval_div, "[0, 0]", "[1, 5]", "[0, 0]"},
      {"DivideZeroByUnbounded", int_interval_div, "[0, 0]", "[1, +inf]", "[0, 0]"},
      {"DivideUnbounded", int_interval_div, "[1, +inf]", "[2, 3]", "[-inf, +inf]"},
      {"DivideByUnbounded", int_interval_div, "[7, 9]", "[2, +inf]", "[-inf, +inf]"},
      {"DivideEmpty", int_interval_div, "empty", "[0, 0]", "empty"},
      {"ZeroTimesEverything", int_interval_mul, "[0, 0]", "[-inf, +inf]", "[0, 0]"},
      {"ZeroBoundTimesInfinity", int_interval_mul, "[0, 5]", "[3, +inf]", "[0, +inf]"},
      {"NegativeTimesUnbounded", int_interval_mul, "[-inf, -1]", "[0, +inf]", "[-inf, 0]"},
      {"NonPositiveSquared", int_interval_mul, "[-inf, 0]", "[-inf, 0]", "[0, +inf]"},
      {"HugeProduct", int_interval_mul, "[4294967296, 4294967296]", "[-4294967296, 4294967296]",
       "[-18446744073709551616, 18446744073709551616]"},
      {"OppositeInfinities", int_interval_add, "[-inf, +inf]", "[-inf, +inf]", "[-inf, +inf]"},
      {"SubtractUnbounded", int_interval_sub, "[1, +inf]", "[-inf, 2]", "[-1, +inf]"},
      {"SubtractBothUnboundedAbove", int_interval_sub, "[1, +inf]", "[3, +inf]", "[-inf, +inf]"},
      {"AddEmpty", int_interval_add, "[1, 2]", "empty", "empty"},
      {"MeetDisjoint", int_interval_meet, "[1, 2]", "[3, 4]", "empty"},
      {"MeetTouching", int_interval_meet, "[1, 3]", "[3, +inf]", "[3, 3]"},
      {"MeetUnbounded", int_interval_meet, "[-inf, 5]", "[-2, +inf]", "[-2, 5]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IntInterval a = Parse(c.a), b = Parse(c.b);
    EXPECT_EQ(Take(c.fn(&a, &b)), c.want);
    int_interval_clear(&a);
    int_interval_clear(&b);
  }
}

// Three inputs describe no integer: crossing finite bounds, both bounds at +inf, and both at -inf.
// Each must collapse to the same canonical form, and a null pointer counts as empty too.
TEST(IntIntervalOps, NormalisationGivesCanonicalEmpty) {
  IntInterval crossing = Fin(3, 2);
  EXPECT_TRUE(CanonicalEmpty(crossing));
  int_interval_clear(&crossing);
  IntInterval upside = Make(kPosInf, kNone, kPosInf, kNone);
  EXPECT_TRUE(CanonicalEmpty(upside));
  int_interval_clear(&upside);
  IntInterval below = Make(kNegInf, kNone, kNegInf, kNone);
  EXPECT_TRUE(CanonicalEmpty(below));
  int_interval_clear(&below);
  EXPECT_TRUE(int_interval_is_empty(nullptr));
  IntInterval point = Fin(4, 4);
  EXPECT_FALSE(int_interval_is_empty(&point));
  int_interval_clear(&point);
}

// 2^53 + 1 has no exact double; its neighbours are 2^53 and 2^53 + 2. The lower bound must take
// the smaller one and the upper bound the larger, and for the negated value the pair is mirrored.
TEST(IntIntervalOps, DoublesRoundOutward) {
  struct Case {
    const char *name;
    const char *interval;
    double lower, upper;
  };
  const Case cases[] = {
      {"AboveTwoToThe53", "[9007199254740993, 9007199254740993]", 9007199254740992.0, 9007199254740994.0},
      {"BelowMinusTwoToThe53", "[-9007199254740993, -9007199254740993]", -9007199254740994.0, -9007199254740992.0},
      {"Exact", "[-3, 5]", -3.0, 5.0},
      {"Unbounded", "[-inf, +inf]", -INFINITY, INFINITY},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IntInterval r = Parse(c.interval);
    EXPECT_EQ(int_interval_lower_double(&r), c.lower);
    EXPECT_EQ(int_interval_upper_double(&r), c.upper);
    int_interval_clear(&r);
  }
  // Beyond the doubles: the bounds stay on the safe side of the value.
  std::string big = "1" + std::string(400, '0');
  IntInterval huge = FromText(big.c_str(), big.c_str());
  // 10^400 lies above the largest finite double. DBL_MAX is therefore still a valid lower bound,
  // while only infinity is a valid upper bound; the negated value below swaps these roles.
  EXPECT_EQ(int_interval_lower_double(&huge), DBL_MAX);
  EXPECT_EQ(int_interval_upper_double(&huge), INFINITY);
  int_interval_clear(&huge);
  std::string neg = "-" + big;
  IntInterval tiny = FromText(neg.c_str(), neg.c_str());
  EXPECT_EQ(int_interval_lower_double(&tiny), -INFINITY);
  EXPECT_EQ(int_interval_upper_double(&tiny), -DBL_MAX);
  int_interval_clear(&tiny);
  IntInterval empty = int_interval_empty();
  // An empty or null interval has no bounds to report and yields NaN. NaN is unequal even to
  // itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(int_interval_lower_double(&empty)));
  EXPECT_TRUE(std::isnan(int_interval_upper_double(&empty)));
  EXPECT_TRUE(std::isnan(int_interval_lower_double(nullptr)));
  EXPECT_TRUE(std::isnan(int_interval_upper_double(nullptr)));
  int_interval_clear(&empty);
}

// Random values of 50 to 70 bits: the doubles enclose the value and are the
// nearest doubles that do.
TEST(IntIntervalOps, DoublesEncloseLargeValues) {
  std::mt19937_64 rng(14);
  mpz_t v;
  mpz_init(v);
  for (int round = 0; round < 500; round++) {
    uint64_t word = rng();
    mpz_set_ui(v, word);
    // Shifting by 0 to 6 places lets the 64-bit word grow to 70 bits. Such values can need more
    // than the 53 significant bits of a double, which forces rounding.
    mpz_mul_2exp(v, v, static_cast<unsigned long>(rng() % 7));
    if (rng() % 2 == 0) mpz_neg(v, v);
    IntInterval r = int_interval_point(v);
    double lo = int_interval_lower_double(&r), hi = int_interval_upper_double(&r);
    EXPECT_GE(mpz_cmp_d(v, lo), 0);
    EXPECT_LE(mpz_cmp_d(v, hi), 0);
    // When the bound is not exact, one step toward the value must already pass it. Together with
    // the enclosure checks above, this shows that no closer double would do.
    if (mpz_cmp_d(v, lo) != 0) {
      EXPECT_LT(mpz_cmp_d(v, nextafter(lo, INFINITY)), 0);
    }
    if (mpz_cmp_d(v, hi) != 0) {
      EXPECT_GT(mpz_cmp_d(v, nextafter(hi, -INFINITY)), 0);
    }
    int_interval_clear(&r);
  }
  mpz_clear(v);
}

// --- The stage ---------------------------------------------------------------------------

class Stage {
 public:
  // The wrapper keeps ownership of the stage in s_; get() only lends the pointer, so tests must
  // not free it.
  Stage() : s_(int_stage_new()) {}
  IntIntervalStage *get() { return s_.get(); }
  // "!" in front takes the atom in negated.
  void Add(const char *text) {
    // The mark is stripped before parsing, so it negates the whole atom: "!x <= 3" is read as "x
    // <= 3" and taken in negated, which gives x >= 4.
    bool negated = text[0] == '!';
    SmtPropOwner p = ReadProp(negated ? text + 1 : text);
    int_stage_add_atom(s_.get(), p.get(), negated ? 1 : 0);
  }
  // Returns a node that belongs to the stage. Asking for a variable that no accepted atom has
  // mentioned still gives a node, with an unbounded interval.
  IntIntervalNode *Node(const char *term) {
    SmtTermOwner t = ReadTerm(term);
    return int_stage_term_node(s_.get(), t.get());
  }
  // Uses Show and not Take, because the interval is still part of the node and clearing it here
  // would break later reads.
  std::string Of(const char *term) { return Show(Node(term)->interval); }
  // Computes an interval for the term instead of reading a node's, and the result is the caller's,
  // so Take may release it.
  std::string Eval(const char *term) {
    SmtTermOwner t = ReadTerm(term);
    return Take(int_stage_eval_term(s_.get(), t.get()));
  }

 private:
  IntIntervalStageOwner s_;
};

// Tells when the conflict must first be visible: kAtAdd already after the atoms are added,
// kAtPropagate only once propagation has run.
enum ConflictAt { kNoConflict, kAtAdd, kAtPropagate };

struct StageCase {
  const char *name;
  std::vector<const char *> atoms;
  std::vector<std::pair<const char *, const char *>> want;  // term, interval after propagation
  ConflictAt conflict;
  // Whether propagation is expected to stop because its budget ran out.
  bool spent;
};

// Strict atoms narrow by one: with x > y, x <= 3 and y >= 0, x becomes [1, 3] and y [0, 2]. Sums
// also narrow their operands: x + y = 10 with y >= 4 gives x <= 6. Products do not, and x * x is
// treated as two independent factors, so x in [-2, 3] gives [-6, 9] although no square is
// negative. ProductRefuted needs propagation because [2, 3] * [2, 3] is [4, 9], which cannot
// exceed 9.
const StageCase kStageCases[] = {
    {"StrictBelowBound", {"x < y", "y <= 5"}, {{"x", "[-inf, 4]"}, {"y", "[-inf, 5]"}}, kNoConflict, false},
    {"StrictAboveBound", {"x >= 3", "x < y"}, {{"y", "[4, +inf]"}}, kNoConflict, false},
    {"GreaterNarrowsBothSides", {"x > y", "x <= 3", "y >= 0"}, {{"x", "[1, 3]"}, {"y", "[0, 2]"}}, kNoConflict, false},
    {"NegatedLessEqual", {"!x <= 3"}, {{"x", "[4, +inf]"}}, kNoConflict, false},
    {"NegatedLess", {"!x < 3"}, {{"x", "[3, +inf]"}}, kNoConflict, false},
    {"NegatedGreaterEqual", {"!x >= 3"}, {{"x", "[-inf, 2]"}}, kNoConflict, false},
    {"NegatedGreater", {"!x > 3"}, {{"x", "[-inf, 3]"}}, kNoConflict, false},
    {"NegatedEqualityAddsNothing", {"!x = 3"}, {{"x", "[-inf, +inf]"}}, kNoConflict, false},
    {"Equality", {"x = y", "y >= 2", "y <= 4"}, {{"x", "[2, 4]"}}, kNoConflict, false},
    {"SumBackward", {"(x + y) = 10", "x >= 3", "y >= 4"}, {{"x", "[3, 6]"}, {"y", "[4, 7]"}}, kNoConflict, false},
    {"DifferenceBackward", {"(x - y) >= 5", "x <= 7"}, {{"y", "[-inf, 2]"}}, kNoConflict, false},
    {"NegationBackward", {"(-x) >= 2"}, {{"x", "[-inf, -2]"}}, kNoConflict, false},
    {"Square", {"x >= (-2)", "x <= 3", "y = (x * x)"}, {{"y", "[-6, 9]"}}, kNoConflict, false},
    {"Quotient", {"x >= 7", "x <= 9", "y = (x / 2)"}, {{"y", "[3, 5]"}}, kNoConflict, false},
    {"ProductHasNoBackwardRule", {"(x * y) = 6", "x >= 1"}, {{"y", "[-inf, +inf]"}}, kNoConflict, false},
    {"ProductRefuted", {"x >= 2", "x <= 3", "(x * x) > 9"}, {}, kAtPropagate, false},
    {"QuotientByRangeWithZero", {"x >= (-1)", "x <= 1", "(7 / x) > 100"}, {}, kNoConflict, false},
    {"Int64Max", {"x = SMT_INT64_MAX"}, {{"x", "[9223372036854775807, 9223372036854775807]"}}, kNoConflict, false},
    {"Int8Max", {"x <= SMT_INT8_MAX", "x >= 128"}, {}, kAtPropagate, false},
    {"UnsignedConstant", {"x = 18446744073709551615"},
     {{"x", "[18446744073709551615, 18446744073709551615]"}}, kNoConflict, false},
    {"ApplicationsAreUnrelated", {"f(a) < 3", "f(a) > 5"}, {}, kNoConflict, false},
    {"SelfStrict", {"x < x", "y = 3"}, {{"y", "[-inf, +inf]"}}, kAtAdd, false},
    {"SelfNonStrict", {"x <= x", "x >= x", "x = x"}, {{"x", "[-inf, +inf]"}}, kNoConflict, false},
    {"EqualThenStrict", {"x = y", "x < y"}, {}, kAtAdd, false},
    {"EqualThenReversedStrict", {"x = y", "y > x"}, {}, kAtAdd, false},
    {"StrictThenEqual", {"x < y", "y = x"}, {}, kAtAdd, false},
    {"DifferenceOfSelfIsZero", {"(x - x) > 0"}, {}, kAtAdd, false},
    {"DifferenceOfSelfBounded", {"(x - x) >= y"}, {{"y", "[-inf, 0]"}}, kNoConflict, false},
    {"CycleBoundedOnBothSides", {"x < y", "y < x", "x >= 0", "y <= 10"}, {}, kAtPropagate, false},
    // Climbing cycles stop at the budget, without a conflict and with
    // bounds that still hold.
    {"CycleBoundedBelowOnly", {"x < y", "y < x", "x >= 0"}, {}, kNoConflict, true},
    {"SquareCycle", {"y > (x * x)", "x > y", "x >= 2"}, {}, kNoConflict, true},
};

TEST(IntIntervalStage, Propagation) {
  for (const StageCase &c : kStageCases) {
    SCOPED_TRACE(c.name);
    Stage s;
    for (const char *a : c.atoms) s.Add(a);
    // Checked before propagating, so a conflict found too early in a kAtPropagate case fails just
    // like one that is missing in a kAtAdd case.
    EXPECT_EQ(int_stage_has_conflict(s.get()) != 0, c.conflict == kAtAdd);
    int_stage_propagate(s.get());
    EXPECT_EQ(int_stage_has_conflict(s.get()) != 0, c.conflict != kNoConflict);
    EXPECT_EQ(int_stage_budget_spent(s.get()) != 0, c.spent);
    for (const auto &w : c.want) EXPECT_EQ(s.Of(w.first), w.second) << w.first;
  }
}

// The atoms contradict each other, but bounds alone cannot show it: x >= 0 gives y >= 1, then x >=
// 2, then y >= 3, without end. With no upper bound to run into, only the budget stops the climb.
TEST(IntIntervalStage, ClimbingCycleKeepsSoundBounds) {
  Stage s;
  s.Add("x < y");
  s.Add("y < x");
  s.Add("x >= 0");
  int_stage_propagate(s.get());
  ASSERT_TRUE(int_stage_budget_spent(s.get()));
  // Both bounds climbed far, and a finite lower bound is all that is known.
  IntIntervalNode *x = s.Node("x");
  EXPECT_EQ(x->interval.lo_inf, 0);
  EXPECT_GT(mpz_cmp_si(x->interval.lo, 1000), 0);
  EXPECT_EQ(x->interval.hi_inf, 1);
  // After the budget the stage takes no more work.
  std::string before = s.Of("y");
  int_stage_propagate(s.get());
  EXPECT_EQ(s.Of("y"), before);
}

// Sharing follows the shape of a term: equal terms give one node, but x + y and y + x stay apart.
// A term minus itself becomes the constant 0, and constants are matched by value, whether named or
// written out.
TEST(IntIntervalStage, NodesAreShared) {
  Stage s;
  EXPECT_EQ(s.Node("(x + y)"), s.Node("(x + y)"));
  EXPECT_NE(s.Node("(x + y)"), s.Node("(y + x)"));
  EXPECT_EQ(s.Node("(x - x)"), s.Node("0"));
  EXPECT_EQ(s.Node("(y - y)"), s.Node("0"));
  EXPECT_EQ(s.Node("((x + 1) - (x + 1))"), s.Node("0"));
  EXPECT_EQ(s.Node("SMT_INT32_MAX"), s.Node("2147483647"));
  EXPECT_EQ(s.Node("(-x)"), s.Node("(-x)"));
  IntIntervalNode *app = s.Node("f(a)");
  // Each request for an application makes a new node, even for the same text. This is why f(a) < 3
  // and f(a) > 5 together raise no conflict in the propagation table.
  EXPECT_NE(app, s.Node("f(a)"));
  EXPECT_EQ(app->kind, INT_NODE_OPAQUE);
  EXPECT_EQ(s.Node("x")->kind, INT_NODE_VAR);
  EXPECT_EQ(s.Node("(x * y)")->kind, INT_NODE_BINARY);
  EXPECT_EQ(s.Node("(x * y)")->op, INT_OP_MUL);
  EXPECT_EQ(s.Node("(x / y)")->op, INT_OP_DIV);
  EXPECT_EQ(s.Node("(-x)")->kind, INT_NODE_UNARY);
  // Arithmetic marked as floating point must not get integer rules, so it is opaque, as is a null
  // term.
  EXPECT_EQ(s.Node("(a +[fp32] b)")->kind, INT_NODE_OPAQUE);
  EXPECT_EQ(int_stage_term_node(s.get(), nullptr)->kind, INT_NODE_OPAQUE);
}

TEST(IntIntervalStage, EvaluationAfterPropagation) {
  Stage s;
  s.Add("x >= 0");
  s.Add("x <= 3");
  int_stage_propagate(s.get());
  // Evaluation works on the ranges only, so x in [0, 3] gives 0 - 3 to 3 - 0, whereas the node for
  // the same term is the constant 0.
  EXPECT_EQ(s.Eval("(x - x)"), "[-3, 3]");  // not simplified here
  EXPECT_EQ(s.Eval("((x * 2) + 1)"), "[1, 7]");
  // The quotient [0, 3] / 2 rounds outward to [0, 2], and negation turns it into [-2, 0].
  EXPECT_EQ(s.Eval("(-(x / 2))"), "[-2, 0]");
  EXPECT_EQ(s.Eval("z"), "[-inf, +inf]");
  EXPECT_EQ(s.Eval("SMT_INT16_MAX"), "[32767, 32767]");
  EXPECT_EQ(s.Eval("18446744073709551615"), "[18446744073709551615, 18446744073709551615]");
  EXPECT_EQ(s.Eval("f(x)"), "[-inf, +inf]");
  EXPECT_EQ(Take(int_stage_eval_term(s.get(), nullptr)), "[-inf, +inf]");
  // Without a term or even a stage nothing is known, so the answer is the whole line and not an
  // empty interval.
  EXPECT_EQ(Take(int_stage_eval_term(nullptr, nullptr)), "[-inf, +inf]");
}

// Null arguments must be harmless: queries on a null stage return 0 or null, and a null atom
// leaves a real stage free of conflict.
TEST(IntIntervalStage, MissingPiecesAreSkipped) {
  SmtPropOwner p = ReadProp("x < 3");
  int_stage_add_atom(nullptr, p.get(), 0);
  int_stage_propagate(nullptr);
  EXPECT_EQ(int_stage_has_conflict(nullptr), 0);
  EXPECT_EQ(int_stage_budget_spent(nullptr), 0);
  EXPECT_EQ(int_stage_term_node(nullptr, nullptr), nullptr);
  int_stage_free(nullptr);
  Stage s;
  int_stage_add_atom(s.get(), nullptr, 0);
  int_stage_propagate(s.get());
  EXPECT_EQ(int_stage_has_conflict(s.get()), 0);
}

// The y = 3 added after the conflict must be dropped, so y stays unbounded even after propagation.
TEST(IntIntervalStage, NoAtomIsTakenAfterAConflict) {
  Stage s;
  s.Add("x < x");
  ASSERT_TRUE(int_stage_has_conflict(s.get()));
  s.Add("y = 3");
  int_stage_propagate(s.get());
  EXPECT_EQ(s.Of("y"), "[-inf, +inf]");
}

}  // namespace
