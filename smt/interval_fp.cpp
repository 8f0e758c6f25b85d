/*
 * Refutes floating-point comparisons by narrowing intervals over a graph of shared term nodes.
 * Adding an atom turns its two sides into nodes, queues the operations among them, and hangs a
 * constraint between the sides. Propagation then empties two queues: operation nodes compute their
 * range from their operands and push limits back down, while constraints trim their two sides, and
 * a change queues whatever depends on it. A node left with neither a number nor NaN is a conflict.
 * The fp32 stage is settled before the fp64 stage starts, because fp64 terms read fp32 ranges
 * through conversions.
 */
#include "smt/interval_fp.h"

#include "smt/interval_check.h"

#include <locale.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/diag.h"
#include "smt/interval_int.h"
#include "smt/smt_term.h"

namespace {

constexpr double kInf = HUGE_VAL;
// Tangent is monotone between these (the double nearest pi/2 lies below pi/2).
constexpr double kHalfPi = 1.5707963267948966;
// FLT_MAX plus half a unit: from here on rounding to nearest overflows (the
// tie goes to the even neighbour, 2^128).
constexpr double kFp32Overflow = 3.4028235677973366e38;

// The operator list is indexed by FpOp value, so its order must match that enum. The 0 in the last
// place says fp32 has no square root here; OpOfTerm skips it.
const FpFormat kFp32Format = {
    FP_PRECISION_32, 3.4028234663852886e38, round_to_fp32, SMT_Fp32Term, SMT_FP32_LE, 83,
    {SMT_FP32_ADD, SMT_FP32_SUB, SMT_FP32_MUL, SMT_FP32_DIV, SMT_FP32_NEG, SMT_FP32_ABS, SMT_FP32_TAN, 0},
    "FLOAT32_MAX", "FLOAT32_MIN", "real2float32", "Z_to_fp32",
};
const FpFormat kFp64Format = {
    FP_PRECISION_64, 1.7976931348623157e308, round_to_fp64, SMT_Fp64Term, SMT_FP64_LE, 93,
    {SMT_FP64_ADD, SMT_FP64_SUB, SMT_FP64_MUL, SMT_FP64_DIV, SMT_FP64_NEG, SMT_FP64_ABS, SMT_FP64_TAN,
     SMT_FP64_SQRT},
    "FLOAT64_MAX", "FLOAT64_MIN", "real2float64", "Z_to_fp64",
};

// --- Bound helpers (closed, non-empty intervals) ---------------------------------

bool HasZero(FpInterval a) { return a.lo <= 0 && 0 <= a.hi; }
bool HasInfinity(FpInterval a) { return a.lo == -kInf || a.hi == kInf; }

// Closed [R(lo), R(hi)].
FpInterval Rounded(const FpFormat *f, double lo, double hi, bool may_nan) {
  FpInterval r = {f->round(lo), f->round(hi), 0, 0, 0, static_cast<uint8_t>(may_nan)};
  return fp_interval_normalize(r);
}

// Least and greatest of four corner values. A NaN corner is 0 times an
// infinity (or an infinity over an infinity): the pairs beside it give
// zeros, so zero joins the candidates.
FpInterval CornerHull(const FpFormat *f, const double (&p)[4], bool may_nan) {
  double lo = kInf, hi = -kInf;
  bool nan_corner = false;
  for (double v : p) {
    if (std::isnan(v)) {
      nan_corner = true;
      continue;
    }
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  // Example: [0, 2] * [3, inf] has the corners 0, NaN, 6 and inf, giving [0, inf]. If all four
  // corners are NaN, lo and hi still hold their start values inf and -inf, and these two lines
  // turn them into [0, 0].
  if (nan_corner) {
    if (lo > 0) lo = 0;
    if (hi < 0) hi = 0;
  }
  return Rounded(f, lo, hi, may_nan);
}

FpInterval Sum(const FpFormat *f, FpInterval a, FpInterval b, bool may_nan) {
  double lo = a.lo + b.lo;
  double hi = a.hi + b.hi;
  // Opposite infinities as bounds: the operand is that infinity alone.
  if (std::isnan(lo)) lo = -kInf;
  if (std::isnan(hi)) hi = kInf;
  // NaN arises where opposite infinities can meet. [1, inf] + [-inf, 2] has the bounds -inf and
  // inf, neither of them NaN, yet inf + -inf is possible, so the flag comes from the operand ends
  // and not from the sums.
  may_nan = may_nan || (a.hi == kInf && b.lo == -kInf) || (a.lo == -kInf && b.hi == kInf);
  return Rounded(f, lo, hi, may_nan);
}

// Works on bounds that may be open and keeps them so: (-3, 2] becomes [0, 3). Zero is a closed
// lower end in the mixed case because the operand range crosses it.
FpInterval Abs(FpInterval a) {
  if (a.lo >= 0) return a;
  if (a.hi <= 0) return fp_interval_neg(a);
  FpInterval t = {0, 0, 0, 0, 0, a.may_nan};
  double m = -a.lo;
  if (m < a.hi) {
    t.hi = a.hi;
    t.hi_open = a.hi_open;
  } else if (m == a.hi) {
    t.hi = a.hi;
    // Both ends have the same magnitude, so it is left out only if neither end reaches it: (-3, 3]
    // still gives 3.
    t.hi_open = a.lo_open && a.hi_open;
  } else {
    t.hi = m;
    t.hi_open = a.lo_open;
  }
  return t;
}

// The library's tan is not correctly rounded: its bounds move one value
// outward.
FpInterval Tan(const FpFormat *f, FpInterval a, FpInterval closed, bool may_nan) {
  bool inside = a.lo >= -f->max && a.hi <= f->max && (a.lo > -kHalfPi || (a.lo == -kHalfPi && a.lo_open)) &&
                (a.hi < kHalfPi || (a.hi == kHalfPi && a.hi_open));
  // Outside the branch around zero the range may cross a pole, so nothing is known about the
  // value. NaN is possible only for a NaN or infinite argument.
  if (!inside) return fp_interval_full(may_nan || HasInfinity(closed));
  FpInterval t = {0, 0, 0, 0, 0, static_cast<uint8_t>(may_nan)};
  t.lo = a.lo == -kHalfPi ? -kInf : fp_next_down(f, f->round(tan(a.lo)));
  t.hi = a.hi == kHalfPi ? kInf : fp_next_up(f, f->round(tan(a.hi)));
  return fp_interval_normalize(t);
}

}  // namespace

const FpFormat *fp_format(FpPrecision precision) {
  switch (precision) {
    case FP_PRECISION_32: return &kFp32Format;
    case FP_PRECISION_64: return &kFp64Format;
  }
  FatalInternalError("fp_format: unknown precision %d", static_cast<int>(precision));
}

double round_to_fp32(double x) {
  if (std::isnan(x) || std::isinf(x)) return x;
  // Converting a double beyond float range is undefined in C++, so overflow is settled before the
  // cast. Values between FLT_MAX and the threshold still go through the cast and round down to
  // FLT_MAX.
  if (x >= kFp32Overflow) return kInf;
  if (x <= -kFp32Overflow) return -kInf;
  return static_cast<double>(static_cast<float>(x));
}

double round_to_fp64(double x) { return x; }

double fp_next_up(const FpFormat *format, double x) {
  if (std::isnan(x) || x == kInf) return x;
  if (x == -kInf) return -format->max;
  switch (format->precision) {
    case FP_PRECISION_32: {
      double r = round_to_fp32(x);
      // x need not be a value of the format. The double 0.1 rounds up to a float just above it,
      // and that float is already the next value; stepping again would skip it.
      if (r > x) return r;
      return static_cast<double>(nextafterf(static_cast<float>(r), HUGE_VALF));
    }
    case FP_PRECISION_64: return nextafter(x, kInf);
  }
  FatalInternalError("fp_next_up: unknown precision %d", static_cast<int>(format->precision));
}

double fp_next_down(const FpFormat *format, double x) {
  if (std::isnan(x) || x == -kInf) return x;
  if (x == kInf) return format->max;
  switch (format->precision) {
    case FP_PRECISION_32: {
      double r = round_to_fp32(x);
      // Mirror case: the double 0.1 rounds up, so r is not below x and one step down from r gives
      // the float just below 0.1.
      if (r < x) return r;
      return static_cast<double>(nextafterf(static_cast<float>(r), -HUGE_VALF));
    }
    case FP_PRECISION_64: return nextafter(x, -kInf);
  }
  FatalInternalError("fp_next_down: unknown precision %d", static_cast<int>(format->precision));
}

FpInterval fp_interval_full(bool may_nan) { return {-kInf, kInf, 0, 0, 0, static_cast<uint8_t>(may_nan)}; }

FpInterval fp_interval_point(double value) { return {value, value, 0, 0, 0, 0}; }

// Empty has two readings that the rest of the code tells apart: with may_nan set the value is NaN
// and nothing else; without it no value is left, which is the void that signals a contradiction.
FpInterval fp_interval_empty(bool may_nan) { return {0, 0, 0, 0, 1, static_cast<uint8_t>(may_nan)}; }

// Gives contradictory bounds one form, so later code can test the empty flag alone. [3, 3) and [5,
// 4] both become empty, and the NaN flag survives.
FpInterval fp_interval_normalize(FpInterval a) {
  if (a.empty || a.lo > a.hi || (a.lo == a.hi && (a.lo_open || a.hi_open))) return fp_interval_empty(a.may_nan);
  return a;
}

FpInterval fp_interval_close(const FpFormat *format, FpInterval a) {
  a = fp_interval_normalize(a);
  if (a.empty) return a;
  // An open end moves to the next value of the format: in fp32, (0, 1) becomes [2^-149, 1 -
  // 2^-24]. This loses nothing, as no format value lies in between.
  if (a.lo_open) {
    a.lo = fp_next_up(format, a.lo);
    a.lo_open = 0;
  }
  if (a.hi_open) {
    a.hi = fp_next_down(format, a.hi);
    a.hi_open = 0;
  }
  // Normalized again because an open interval between two neighbouring values holds no format
  // value: its ends cross once moved inward.
  return fp_interval_normalize(a);
}

FpInterval fp_interval_meet(FpInterval a, FpInterval b) {
  // NaN stays possible only if both sides allow it, so meeting with an interval without the flag
  // is how NaN gets ruled out.
  bool may_nan = a.may_nan && b.may_nan;
  if (a.empty || b.empty) return fp_interval_empty(may_nan);
  FpInterval m = a;
  m.may_nan = may_nan;
  if (b.lo > m.lo) {
    m.lo = b.lo;
    m.lo_open = b.lo_open;
  } else if (b.lo == m.lo) {
    // At equal bounds the open one wins, since it excludes the shared value: [0, 5] met with (0,
    // 3] is (0, 3].
    m.lo_open = m.lo_open || b.lo_open;
  }
  if (b.hi < m.hi) {
    m.hi = b.hi;
    m.hi_open = b.hi_open;
  } else if (b.hi == m.hi) {
    m.hi_open = m.hi_open || b.hi_open;
  }
  return fp_interval_normalize(m);
}

FpInterval fp_interval_neg(FpInterval a) {
  if (a.empty) return a;
  // Negation swaps the ends together with their open flags: (1, 2] becomes [-2, -1).
  FpInterval r = {-a.hi, -a.lo, a.hi_open, a.lo_open, 0, a.may_nan};
  return fp_interval_normalize(r);
}

bool fp_interval_contains(FpInterval a, double value) {
  // Asked before the empty test, because an interval that holds NaN alone is marked empty.
  if (std::isnan(value)) return a.may_nan;
  if (a.empty) return false;
  if (value < a.lo || (value == a.lo && a.lo_open)) return false;
  if (value > a.hi || (value == a.hi && a.hi_open)) return false;
  return true;
}

bool fp_interval_same(FpInterval a, FpInterval b) {
  if (a.empty != b.empty || a.may_nan != b.may_nan) return false;
  // The bounds of an empty interval carry no meaning, so they are not compared.
  if (a.empty) return true;
  return a.lo == b.lo && a.hi == b.hi && a.lo_open == b.lo_open && a.hi_open == b.hi_open;
}

FpInterval int_interval_to_fp(const FpFormat *format, const IntInterval *interval) {
  if (int_interval_is_empty(interval)) return fp_interval_empty(false);
  // An integer is never NaN, hence the cleared flag. Bounds beyond the format's range round to an
  // infinity.
  return Rounded(format, int_interval_lower_double(interval), int_interval_upper_double(interval), false);
}

FpInterval fp_interval_forward(const FpFormat *f, FpOp op, FpInterval a, FpInterval b, bool same_operand,
                               bool operand_nonzero) {
  bool binary = op <= FP_OP_DIV;
  // Operands are read closed: every bound then is a member, and an
  // operation applied to bounds gives bounds of its results.
  FpInterval ca = fp_interval_close(f, a);
  // Unary operators get a dummy second operand that is neither empty nor NaN, so the shared tests
  // below pass through it unchanged.
  FpInterval cb = binary ? fp_interval_close(f, b) : fp_interval_full(false);
  if (fp_interval_is_void(ca) || fp_interval_is_void(cb)) return fp_interval_empty(false);
  bool may_nan = ca.may_nan || cb.may_nan;
  if (ca.empty || cb.empty) return fp_interval_empty(true);  // an operand is NaN
  switch (op) {
    case FP_OP_ADD: return Sum(f, ca, cb, may_nan);
    case FP_OP_SUB:
      // x - x is +0 for finite x, NaN for an infinity.
      if (same_operand) return {0, 0, 0, 0, 0, static_cast<uint8_t>(may_nan || HasInfinity(ca))};
      return Sum(f, ca, fp_interval_neg(cb), may_nan);
    case FP_OP_MUL: {
      const double p[4] = {ca.lo * cb.lo, ca.lo * cb.hi, ca.hi * cb.lo, ca.hi * cb.hi};
      // Computed from membership, since corners can miss it: [-1, 1] * [2, inf] has no NaN corner,
      // yet 0 * inf lies inside.
      may_nan = may_nan || (HasZero(ca) && HasInfinity(cb)) || (HasInfinity(ca) && HasZero(cb));
      return CornerHull(f, p, may_nan);
    }
    case FP_OP_DIV: {
      // Plain interval division forgets that both sides are the same value: [1, 4] / [1, 4] would
      // give [0.25, 4]. A finite, nonzero x that is not NaN divides itself to exactly 1.
      if (same_operand && operand_nonzero && !ca.may_nan && ca.lo >= -f->max && ca.hi <= f->max) {
        return fp_interval_point(1);
      }
      // Near a zero divisor quotients grow without limit, and the interval does not say which sign
      // the zero has, so both infinities stay possible. 0 / 0 and inf / inf add NaN.
      if (HasZero(cb)) {
        return fp_interval_full(may_nan || HasZero(ca) || (HasInfinity(ca) && HasInfinity(cb)));
      }
      const double q[4] = {ca.lo / cb.lo, ca.lo / cb.hi, ca.hi / cb.lo, ca.hi / cb.hi};
      may_nan = may_nan || (HasInfinity(ca) && HasInfinity(cb));
      return CornerHull(f, q, may_nan);
    }
    case FP_OP_NEG: return fp_interval_neg(fp_interval_normalize(a));  // exact: keeps open bounds
    case FP_OP_ABS: return Abs(fp_interval_normalize(a));
    // Tan gets the interval with its open ends, because an end at kHalfPi is accepted only when
    // open; the closed copy just tells whether an infinity is a member.
    case FP_OP_TAN: return Tan(f, fp_interval_normalize(a), ca, may_nan);
    case FP_OP_SQRT:
      // Once the operand may be negative, the result is given up as anything or NaN. Otherwise the
      // root is monotone and the two ends suffice.
      if (ca.lo < 0) return fp_interval_full(true);
      return Rounded(f, sqrt(ca.lo), sqrt(ca.hi), may_nan);
  }
  FatalInternalError("fp_interval_forward: unknown operator %u", static_cast<unsigned>(op));
}

// Returns one interval that holds for both operands of a binary operator, as PropagateNode applies
// it to left and right alike. The nonzero flag speaks of the left operand only, and only abs sets
// it.
FpInterval fp_interval_backward(const FpFormat *f, FpOp op, FpInterval node, bool *nonzero) {
  *nonzero = false;
  node = fp_interval_normalize(node);
  // Every operation gives NaN for a NaN operand: a result that is not NaN
  // has operands that are not NaN.
  FpInterval u = fp_interval_full(node.may_nan);
  FpInterval closed = fp_interval_close(f, node);
  if (closed.empty) {
    // The result is NaN alone: negation and abs make it only from NaN.
    if (op == FP_OP_NEG || op == FP_OP_ABS) return fp_interval_empty(node.may_nan);
    return u;
  }
  // A finite result that is not NaN has finite operands (an infinity gives
  // an infinity or NaN).
  bool bounded = !node.may_nan && closed.lo >= -f->max && closed.hi <= f->max;
  // Example: if x + y lies in [0, 10] and is not NaN, neither x nor y can be infinite, so both are
  // cut to the finite range, but no further.
  FpInterval finite = {-f->max, f->max, 0, 0, 0, 0};
  switch (op) {
    case FP_OP_ADD:
    case FP_OP_SUB:
    case FP_OP_MUL:
    case FP_OP_TAN: return bounded ? finite : u;
    case FP_OP_DIV: return u;  // x / inf is 0: no finite operand rule
    case FP_OP_SQRT: {
      // The root of a negative value is NaN; that of -0 is -0.
      if (node.may_nan) return u;
      return {0, bounded ? f->max : kInf, 0, 0, 0, 0};
    }
    case FP_OP_NEG: return fp_interval_neg(node);
    case FP_OP_ABS:
      *nonzero = node.hi < 0 || node.lo > 0 || (node.hi == 0 && node.hi_open) || (node.lo == 0 && node.lo_open);
      // An unlimited result says nothing about the operand's size, so only the NaN flag is passed
      // down. The nonzero flag set above still counts.
      if (node.hi == kInf) return u;
      // |x| in [1, 3) gives x in (-3, 3). The gap around zero cannot be put into one interval,
      // which is why it travels as the nonzero flag. A negative upper bound crosses the ends and
      // leaves the interval empty.
      return fp_interval_normalize({-node.hi, node.hi, node.hi_open, node.hi_open, 0, node.may_nan});
  }
  FatalInternalError("fp_interval_backward: unknown operator %u", static_cast<unsigned>(op));
}

// --- Stages ---------------------------------------------------------------------

namespace {

// Must stay a power of two: buckets are picked with hash & (kBuckets - 1), here the low ten bits.
constexpr size_t kBuckets = 1024;

// Link in a bucket chain. The entry belongs to the table, but its node belongs to the stage's node
// list, so deleting an entry must not delete the node.
struct ConstEntry {
  FpInterval interval;
  FpIntervalNode *node;
  ConstEntry *next;
};

struct TermEntry {
  SmtTerm *term;  // own copy
  FpInterval interval;
  FpIntervalNode *node;
  TermEntry *next;
};

// Lets the same operator on the same operand nodes be built once. Operands are matched by address,
// which works because equal subterms mostly share a node already.
struct OpEntry {
  FpOp op;
  FpIntervalNode *left, *right;  // right null for unary operators
  FpIntervalNode *node;
  OpEntry *next;
};

uint64_t BitsOf(double x) {
  // -0 and +0 compare equal when constants are looked up, so they must hash alike or the lookup
  // could search the wrong bucket.
  if (x == 0) return 0;  // both zeros
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Node addresses are stable keys: the nodes are allocated singly and live as long as the stage.
uint64_t AddressHash(const void *p) { return interval_fmix64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }

uint64_t FnvName(uint64_t hash, const char *name) {
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c != 0; c++) {
    hash ^= *c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// may_nan is not mixed in. Two intervals that differ only there land in one bucket, and the
// comparison in fp_stage_const_node keeps them apart.
uint64_t ConstHash(FpInterval t) {
  return interval_fmix64(BitsOf(t.lo)) ^ (interval_fmix64(BitsOf(t.hi)) << 1) ^ interval_fmix64(static_cast<uint64_t>(t.lo_open) << 1) ^
         interval_fmix64(static_cast<uint64_t>(t.hi_open) << 2) ^ interval_fmix64(static_cast<uint64_t>(t.empty) << 3);
}

uint64_t OpHash(FpOp op, const FpIntervalNode *left, const FpIntervalNode *right) {
  uint64_t h = interval_fmix64(op) ^ AddressHash(left);
  // The shift makes the order of operands count, so a - b and b - a do not hash alike by
  // construction.
  if (right != nullptr) h ^= AddressHash(right) << 1;
  return h;
}

}  // namespace

// Owns a whole constraint graph: nodes, constraints, lookup tables and queues. Nodes and
// constraints point at each other with plain pointers, which stay valid because nothing is removed
// before the stage is destroyed.
struct FpIntervalStage {
  const FpFormat *format = nullptr;
  // Both queues hold an item at most once; the item's queued flag mirrors its presence and must
  // change together with the queue.
  std::deque<FpIntervalNode *> node_queue;
  std::deque<FpIntervalConstraint *> constraint_queue;
  std::unordered_map<std::string, FpIntervalNode *> variables;
  std::vector<std::unique_ptr<FpIntervalNode>> nodes;
  std::vector<std::unique_ptr<FpIntervalConstraint>> constraints;
  ConstEntry *const_table[kBuckets] = {};
  TermEntry *term_table[kBuckets] = {};
  OpEntry *unary_table[kBuckets] = {};
  OpEntry *binary_table[kBuckets] = {};
  // Never reset once set: narrowing and propagation stop at it.
  uint8_t conflict = 0;
  // Counts down by one for each node or constraint taken from a queue, over the stage's whole life
  // and not per propagation call.
  int64_t budget = FP_STAGE_QUEUE_BUDGET;
  locale_t c_locale = static_cast<locale_t>(0);  // made at the first literal

  ~FpIntervalStage() {
    for (size_t b = 0; b < kBuckets; b++) {
      for (ConstEntry *e = const_table[b], *next; e != nullptr; e = next) {
        next = e->next;
        delete e;
      }
      for (TermEntry *e = term_table[b], *next; e != nullptr; e = next) {
        next = e->next;
        SmtTermFree(e->term);
        delete e;
      }
      for (OpEntry *table : {unary_table[b], binary_table[b]}) {
        for (OpEntry *e = table, *next; e != nullptr; e = next) {
          next = e->next;
          delete e;
        }
      }
    }
    if (c_locale != static_cast<locale_t>(0)) freelocale(c_locale);
  }
};

namespace {

FpIntervalNode *NewNode(FpIntervalStage *stage, FpNodeKind kind, FpInterval interval) {
  auto node = std::make_unique<FpIntervalNode>();
  node->kind = kind;
  node->interval = interval;
  stage->nodes.push_back(std::move(node));
  return stage->nodes.back().get();
}

// A node known to be nonzero and narrowed to zero alone can only be NaN.
FpInterval ApplyNonzero(const FpIntervalStage *stage, const FpIntervalNode *node, FpInterval m) {
  if (!node->nonzero || m.empty) return m;
  // Closing shows when open bounds leave zero as the only format value. The copy serves the test
  // alone, and m is returned with its open ends.
  FpInterval c = fp_interval_close(stage->format, m);
  if (!c.empty && c.lo == 0 && c.hi == 0) return fp_interval_empty(m.may_nan);
  return m;
}

// Parents must recompute their range from this node, and its constraints must be looked at again.
// Items already waiting are skipped, since they will read the new interval anyway.
void ScheduleDependents(FpIntervalStage *stage, FpIntervalNode *node) {
  for (FpIntervalNode *parent : node->parents) {
    if (!parent->queued) {
      parent->queued = 1;
      stage->node_queue.push_back(parent);
    }
  }
  for (FpIntervalConstraint *c : node->constraints) {
    if (!c->queued) {
      c->queued = 1;
      stage->constraint_queue.push_back(c);
    }
  }
}

// For a node narrowed from outside: an operation node is queued itself too, so that its backward
// rule can pass the new limit on to its operands.
void ScheduleNode(FpIntervalStage *stage, FpIntervalNode *node) {
  if (!node->queued && (node->kind == FP_NODE_UNARY || node->kind == FP_NODE_BINARY)) {
    node->queued = 1;
    stage->node_queue.push_back(node);
  }
  ScheduleDependents(stage, node);
}

bool IsZeroConstant(const FpIntervalNode *node) {
  const FpInterval &t = node->interval;
  return node->kind == FP_NODE_CONST && !t.empty && t.lo == 0 && t.hi == 0 && !t.lo_open && !t.hi_open;
}

bool OpOfTerm(const FpFormat *f, int32_t term_op, FpOp *op) {
  for (uint32_t k = 0; k < 8; k++) {
    // A zero entry means that the format lacks the operator; without the first test, a term
    // operator of 0 would match it.
    if (f->term_ops[k] != 0 && f->term_ops[k] == term_op) {
      *op = static_cast<FpOp>(k);
      return true;
    }
  }
  return false;
}

// An integer rounded once into the format.
double RoundInteger(const FpFormat *f, uint64_t value) {
  switch (f->precision) {
    // Cast straight from the integer, as going through double would round twice: 2^60 + 2^36 + 1
    // rounds up to 2^60 + 2^37, but as a double it loses the 1, becomes a tie and falls to 2^60.
    case FP_PRECISION_32: return static_cast<double>(static_cast<float>(value));
    case FP_PRECISION_64: return static_cast<double>(value);
  }
  FatalInternalError("RoundInteger: unknown precision %d", static_cast<int>(f->precision));
}

// A literal text rounded once into the format, read in the "C" locale.
// False when the text is not read whole or reads as NaN.
bool ReadLiteral(FpIntervalStage *stage, const char *text, double *value) {
  if (text == nullptr || text[0] == '\0') return false;
  if (stage->c_locale == static_cast<locale_t>(0)) {
    stage->c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (stage->c_locale == static_cast<locale_t>(0)) return false;
  }
  char *end = nullptr;
  switch (stage->format->precision) {
    // Parsed directly as float for the same reason of rounding once.
    case FP_PRECISION_32: *value = static_cast<double>(strtof_l(text, &end, stage->c_locale)); break;
    case FP_PRECISION_64: *value = strtod_l(text, &end, stage->c_locale); break;
  }
  // The whole text must be used up: "1.5x" stops at the x and is refused, and the caller then
  // falls back to an opaque node.
  return end != nullptr && end != text && *end == '\0' && !std::isnan(*value);
}

FpIntervalNode *ApplicationNode(FpIntervalStage *stage, IntIntervalStage *ints, FpIntervalStage *fp32,
                                const SmtTerm *term) {
  const FpFormat *f = stage->format;
  const SmtUFApp *uf = term->uf;
  if (uf == nullptr || uf->name == nullptr || uf->count != 1 || uf->args == nullptr || uf->args[0] == nullptr) {
    return fp_stage_opaque_node(stage);
  }
  const SmtTerm *arg = uf->args[0];
  if (strcmp(uf->name, f->literal_name) == 0) {
    double value;
    // The text of a literal arrives as the name of a variable term.
    if (arg->kind == SMT_VarName && ReadLiteral(stage, arg->name, &value)) {
      return fp_stage_const_node(stage, fp_interval_point(value));
    }
    return fp_stage_opaque_node(stage);
  }
  if (strcmp(uf->name, f->int_conversion_name) == 0) {
    if (arg->kind == SMT_ConstNum) return fp_stage_const_node(stage, fp_interval_point(RoundInteger(f, arg->num)));
    if (arg->kind == SMT_LiaUTerm && arg->op == SMT_NEG && arg->left != nullptr && arg->left->kind == SMT_ConstNum) {
      // Rounding to nearest is symmetric about zero, so negating after rounding gives the same
      // value as rounding the negative integer.
      return fp_stage_const_node(stage, fp_interval_point(-RoundInteger(f, arg->left->num)));
    }
    if (ints == nullptr) return fp_stage_opaque_node(stage);
    // The argument's range comes from what the integer stage has derived so far. The returned
    // interval has to be cleared here once it has been converted.
    IntInterval value = int_stage_eval_term(ints, arg);
    FpInterval t = int_interval_to_fp(f, &value);
    int_interval_clear(&value);
    return fp_stage_keyed_node(stage, term, t);
  }
  if (f->precision == FP_PRECISION_64 && fp32 != nullptr && strcmp(uf->name, "fp32_to_fp64") == 0) {
    // Exact: the fp32 interval is a set of doubles too.
    return fp_stage_keyed_node(stage, term, fp_stage_term_interval(fp32, ints, nullptr, arg));
  }
  return fp_stage_opaque_node(stage);
}

void EnqueueWalk(FpIntervalStage *stage, FpIntervalNode *node, std::unordered_set<FpIntervalNode *> *seen) {
  if (node == nullptr || (node->kind != FP_NODE_UNARY && node->kind != FP_NODE_BINARY)) return;
  if (!seen->insert(node).second) return;
  // Operands are queued before the node that uses them, so the first pass computes ranges from the
  // leaves upward. The seen set keeps a shared subterm from being walked again.
  EnqueueWalk(stage, node->left, seen);
  if (node->kind == FP_NODE_BINARY) EnqueueWalk(stage, node->right, seen);
  if (!node->queued) {
    node->queued = 1;
    stage->node_queue.push_back(node);
  }
}

// Forward rule, then the backward rule of an operation node.
void PropagateNode(FpIntervalStage *stage, FpIntervalNode *node) {
  FpInterval saved = node->interval;
  if (node->kind == FP_NODE_UNARY || node->kind == FP_NODE_BINARY) {
    bool binary = node->kind == FP_NODE_BINARY;
    FpInterval t = fp_interval_forward(stage->format, node->op, node->left->interval,
                                       binary ? node->right->interval : fp_interval_full(false),
                                       binary && node->left == node->right, node->left->nonzero);
    // Meeting with the saved interval means a node can only shrink: operands [1, 2] and [3, 4]
    // under addition cut an unlimited node to [4, 6].
    node->interval = ApplyNonzero(stage, node, fp_interval_meet(saved, t));
    if (fp_interval_is_void(node->interval)) {
      stage->conflict = 1;
      return;
    }
    bool nonzero = false;
    FpInterval u = fp_interval_backward(stage->format, node->op, node->interval, &nonzero);
    // Narrowing an operand queues its parents, this node included, so the forward rule runs again
    // with the tighter operand.
    fp_stage_narrow(stage, node->left, u);
    if (binary) fp_stage_narrow(stage, node->right, u);
    if (nonzero) fp_stage_mark_nonzero(stage, node->left);
  }
  // The node itself need not be queued for its own change, as its backward rule has just run on
  // the new interval.
  if (!fp_interval_same(saved, node->interval)) ScheduleDependents(stage, node);
}

void PropagateConstraint(FpIntervalStage *stage, FpIntervalConstraint *c) {
  FpIntervalNode *l = c->lhs, *r = c->rhs;
  if (l == nullptr || r == nullptr) return;
  // A false comparison also holds when a side is NaN; it is looked at again
  // when a side's NaN flag clears (that change schedules it).
  if (c->weak && (l->interval.may_nan || r->interval.may_nan)) return;
  // A true comparison with a side that is NaN alone cannot hold.
  if (l->interval.empty || r->interval.empty) {
    stage->conflict = 1;
    return;
  }
  int32_t k = c->op - stage->format->compare_first;  // 0 <=, 1 <, 2 >=, 3 >, 4 =
  if (l == r) {
    if (k == 1 || k == 3) {
      stage->conflict = 1;
      return;
    }
    fp_stage_narrow(stage, l, fp_interval_full(false));  // x <= x holds for non-NaN x only
    return;
  }
  switch (k) {
    case 0: fp_stage_less(stage, l, r, false); return;
    case 1: fp_stage_less(stage, l, r, true); return;
    case 2: fp_stage_less(stage, r, l, false); return;
    case 3: fp_stage_less(stage, r, l, true); return;
    case 4: {
      // Equal sides share one range: [0, 5] and [3, 9] both become [3, 5]. Disjoint sides meet in
      // nothing, and the narrowing below then records the conflict.
      FpInterval m = fp_interval_meet(l->interval, r->interval);
      m.may_nan = 0;
      fp_stage_narrow(stage, l, m);
      fp_stage_narrow(stage, r, m);
      if (stage->conflict) return;
      // Equal values are zero together or not at all, so the nonzero mark passes both ways.
      if (l->nonzero) fp_stage_mark_nonzero(stage, r);
      if (r->nonzero) fp_stage_mark_nonzero(stage, l);
      return;
    }
    default: FatalInternalError("fp stage: comparison code %d in a constraint", c->op);
  }
}

}  // namespace

// Only chooses a bucket; SmtTerm_eqb decides whether two terms match. The different shifts make
// the position of a subterm count. A null term hashes to 0.
uint64_t fp_stage_term_hash(const SmtTerm *t) {
  if (t == nullptr) return 0;
  uint64_t k = interval_fmix64(static_cast<uint64_t>(static_cast<int64_t>(t->kind)));
  switch (t->kind) {
    case SMT_LiaUTerm:
      return k ^ (fp_stage_term_hash(t->left) << 2) ^ (interval_fmix64(static_cast<uint64_t>(t->op)) << 1);
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      // For a unary operator only the left operand enters the hash.
      if ((t->kind == SMT_Fp32Term || t->kind == SMT_Fp64Term) && SmtOpIsUnaryFp(t->op)) {
        return k ^ (interval_fmix64(static_cast<uint64_t>(t->op)) << 1) ^ (fp_stage_term_hash(t->left) << 2);
      }
      return k ^ (interval_fmix64(static_cast<uint64_t>(t->op)) << 1) ^ (fp_stage_term_hash(t->left) << 2) ^
             (fp_stage_term_hash(t->right) << 3);
    case SMT_UFTerm: {
      if (t->uf == nullptr || t->uf->name == nullptr) return k;
      uint64_t h = FnvName(k, t->uf->name) ^ (interval_fmix64(static_cast<uint64_t>(t->uf->count)) << 1);
      // Shifts run from 2 to 8 and then repeat, so arguments 0 and 7 get the same one.
      for (int32_t i = 0; i < t->uf->count; i++) h ^= fp_stage_term_hash(t->uf->args[i]) << ((i % 7) + 2);
      return h;
    }
    case SMT_ConstNum:
    case SMT_VarId: {
      // Large numbers may collide once they are doubles, such as 2^53 and 2^53 + 1; that costs
      // only a longer chain.
      double value = static_cast<double>(t->num);
      uint64_t bits;
      memcpy(&bits, &value, sizeof bits);
      return k ^ (interval_fmix64(bits) << 1);
    }
    case SMT_VarName: return t->name == nullptr ? k : FnvName(k, t->name);
    default: return k;
  }
}

FpIntervalStage *fp_stage_new(FpPrecision precision) {
  FpIntervalStage *stage = new FpIntervalStage;
  stage->format = fp_format(precision);
  return stage;
}

void fp_stage_free(FpIntervalStage *stage) { delete stage; }

const FpFormat *fp_stage_format(const FpIntervalStage *stage) { return stage->format; }

int fp_stage_has_conflict(const FpIntervalStage *stage) { return stage != nullptr && stage->conflict ? 1 : 0; }

bool fp_stage_budget_spent(const FpIntervalStage *stage) { return stage != nullptr && stage->budget <= 0; }

// Stands for a term these rules cannot interpret. A fresh node is made per call, so two uses of
// one such term are unrelated, which loses precision but claims nothing false.
FpIntervalNode *fp_stage_opaque_node(FpIntervalStage *stage) {
  return NewNode(stage, FP_NODE_OPAQUE, fp_interval_full(true));
}

FpIntervalNode *fp_stage_const_node(FpIntervalStage *stage, FpInterval interval) {
  ConstEntry **bucket = &stage->const_table[ConstHash(interval) & (kBuckets - 1)];
  for (ConstEntry *e = *bucket; e != nullptr; e = e->next) {
    // The entry keeps the interval as it was asked for; the node's own interval may have been
    // narrowed since.
    const FpInterval &s = e->interval;
    if (s.empty != interval.empty || s.may_nan != interval.may_nan) continue;
    if (s.empty || (s.lo == interval.lo && s.hi == interval.hi && s.lo_open == interval.lo_open &&
                    s.hi_open == interval.hi_open)) {
      return e->node;
    }
  }
  FpIntervalNode *node = NewNode(stage, FP_NODE_CONST, interval);
  *bucket = new ConstEntry{interval, node, *bucket};
  return node;
}

FpIntervalNode *fp_stage_keyed_node(FpIntervalStage *stage, const SmtTerm *term, FpInterval interval) {
  // A range of one value becomes the shared constant node, so the same constant reached by
  // different routes is one node.
  if (!interval.empty && !interval.may_nan && interval.lo == interval.hi && !interval.lo_open &&
      !interval.hi_open) {
    return fp_stage_const_node(stage, interval);
  }
  TermEntry **bucket = &stage->term_table[fp_stage_term_hash(term) & (kBuckets - 1)];
  for (TermEntry *e = *bucket; e != nullptr; e = e->next) {
    if (SmtTerm_eqb(e->term, term)) {
      // The same term met again refers to the same value, so the new range is added to what is
      // known. This can raise a conflict before any propagation runs.
      fp_stage_narrow(stage, e->node, interval);
      e->interval = e->node->interval;
      return e->node;
    }
  }
  // Opaque because no rule in this stage computes it: its range comes from outside and shrinks
  // only through narrowing.
  FpIntervalNode *node = NewNode(stage, FP_NODE_OPAQUE, interval);
  SmtTermOwner copy(SmtTermCopy(term));
  *bucket = new TermEntry{copy.release(), interval, node, *bucket};
  return node;
}

FpIntervalNode *fp_stage_unary_node(FpIntervalStage *stage, FpOp op, FpIntervalNode *operand) {
  OpEntry **bucket = &stage->unary_table[OpHash(op, operand, nullptr) & (kBuckets - 1)];
  for (OpEntry *e = *bucket; e != nullptr; e = e->next) {
    if (e->op == op && e->left == operand) return e->node;
  }
  FpIntervalNode *node = NewNode(stage, FP_NODE_UNARY, fp_interval_full(true));
  node->op = op;
  node->left = operand;
  // Without this link a change in the operand would never bring the node back into the queue.
  operand->parents.push_back(node);
  *bucket = new OpEntry{op, operand, nullptr, node, *bucket};
  return node;
}

FpIntervalNode *fp_stage_binary_node(FpIntervalStage *stage, FpOp op, FpIntervalNode *left, FpIntervalNode *right) {
  OpEntry **bucket = &stage->binary_table[OpHash(op, left, right) & (kBuckets - 1)];
  for (OpEntry *e = *bucket; e != nullptr; e = e->next) {
    if (e->op == op && e->left == left && e->right == right) return e->node;
  }
  FpIntervalNode *node = NewNode(stage, FP_NODE_BINARY, fp_interval_full(true));
  node->op = op;
  node->left = left;
  node->right = right;
  left->parents.push_back(node);
  // For x + x the node is listed twice as a parent of x; the queued flag keeps it from being
  // queued twice.
  right->parents.push_back(node);
  *bucket = new OpEntry{op, left, right, node, *bucket};
  return node;
}

FpIntervalNode *fp_stage_term_node(FpIntervalStage *stage, IntIntervalStage *ints, FpIntervalStage *fp32,
                                   const SmtTerm *term) {
  if (stage == nullptr) return nullptr;
  if (term == nullptr) return fp_stage_opaque_node(stage);
  const FpFormat *f = stage->format;
  if (term->kind == f->term_kind) {
    FpOp op;
    if (!OpOfTerm(f, term->op, &op)) return fp_stage_opaque_node(stage);
    if (op <= FP_OP_DIV) {
      FpIntervalNode *left = fp_stage_term_node(stage, ints, fp32, term->left);
      FpIntervalNode *right = fp_stage_term_node(stage, ints, fp32, term->right);
      return fp_stage_binary_node(stage, op, left, right);
    }
    FpIntervalNode *operand = fp_stage_term_node(stage, ints, fp32, term->left);
    // -(-x) is x exactly, so the inner operand's node is reused. This lets a later check see both
    // sides of a comparison as the same node.
    if (op == FP_OP_NEG && operand->kind == FP_NODE_UNARY && operand->op == FP_OP_NEG) return operand->left;
    return fp_stage_unary_node(stage, op, operand);
  }
  switch (term->kind) {
    case SMT_UFTerm: return ApplicationNode(stage, ints, fp32, term);
    case SMT_ConstNum: return fp_stage_const_node(stage, fp_interval_point(RoundInteger(f, term->num)));
    case SMT_VarName: {
      if (term->name == nullptr) return fp_stage_opaque_node(stage);
      if (strcmp(term->name, f->max_name) == 0) return fp_stage_const_node(stage, fp_interval_point(f->max));
      // The most negative value, not the smallest positive one.
      if (strcmp(term->name, f->min_name) == 0) return fp_stage_const_node(stage, fp_interval_point(-f->max));
      auto found = stage->variables.find(term->name);
      // One node per name within a stage: this is how separate atoms come to limit the same
      // variable.
      if (found != stage->variables.end()) return found->second;
      FpIntervalNode *node = NewNode(stage, FP_NODE_VAR, fp_interval_full(true));
      stage->variables.emplace(term->name, node);
      return node;
    }
    default: return fp_stage_opaque_node(stage);
  }
}

FpInterval fp_stage_term_interval(FpIntervalStage *stage, IntIntervalStage *ints, FpIntervalStage *fp32,
                                  const SmtTerm *term) {
  if (stage == nullptr || term == nullptr) return fp_interval_full(true);
  FpIntervalNode *node = fp_stage_term_node(stage, ints, fp32, term);
  fp_stage_enqueue_term(stage, node);
  // Works through whatever is pending in the stage, not just this term, and spends its budget. If
  // it stops early the interval is merely wider than it could be, as intervals only shrink.
  fp_stage_propagate(stage);
  return fp_interval_normalize(node->interval);
}

void fp_stage_enqueue_term(FpIntervalStage *stage, FpIntervalNode *node) {
  if (stage == nullptr) return;
  std::unordered_set<FpIntervalNode *> seen;
  EnqueueWalk(stage, node, &seen);
}

void fp_stage_narrow(FpIntervalStage *stage, FpIntervalNode *node, FpInterval interval) {
  if (stage == nullptr || node == nullptr || stage->conflict || fp_interval_is_void(node->interval)) return;
  FpInterval m = ApplyNonzero(stage, node, fp_interval_meet(node->interval, interval));
  // An unchanged interval schedules nothing, which is what lets propagation come to rest.
  if (fp_interval_same(m, node->interval)) return;
  node->interval = m;
  if (fp_interval_is_void(m)) {
    stage->conflict = 1;
    return;
  }
  ScheduleNode(stage, node);
}

void fp_stage_mark_nonzero(FpIntervalStage *stage, FpIntervalNode *node) {
  if (stage == nullptr || node == nullptr || stage->conflict || node->nonzero) return;
  node->nonzero = 1;
  node->interval = ApplyNonzero(stage, node, node->interval);
  if (fp_interval_is_void(node->interval)) {
    stage->conflict = 1;
    return;
  }
  // Scheduled even if the interval stayed the same, because the flag alone changes results: x / x
  // can now become 1.
  ScheduleNode(stage, node);
}

void fp_stage_less(FpIntervalStage *stage, FpIntervalNode *x, FpIntervalNode *y, bool strict) {
  if (stage == nullptr || x == nullptr || y == nullptr || stage->conflict) return;
  if (x->interval.empty || y->interval.empty) {
    stage->conflict = 1;
    return;
  }
  const FpInterval &b = y->interval;
  // The cleared NaN flag counts as much as the bound, since a comparison that holds rules NaN out.
  // A bound at infinity stays closed even for a strict comparison.
  FpInterval upper = {-kInf, b.hi, 0, static_cast<uint8_t>((strict || b.hi_open) && b.hi != kInf), 0, 0};
  fp_stage_narrow(stage, x, fp_interval_normalize(upper));
  if (stage->conflict) return;
  const FpInterval &a = x->interval;  // as narrowed
  // Built from x as just narrowed. Example: x < y with x in [2, 9] and y in [0, 5] gives x in [2,
  // 5), then y in (2, 5].
  FpInterval lower = {a.lo, kInf, static_cast<uint8_t>((strict || a.lo_open) && a.lo != -kInf), 0, 0, 0};
  fp_stage_narrow(stage, y, fp_interval_normalize(lower));
}

void fp_stage_add_atom(FpIntervalStage *stage, IntIntervalStage *ints, FpIntervalStage *fp32, const SmtProp *atom,
                       bool negated) {
  if (stage == nullptr || atom == nullptr || !SmtPropIsAtom(atom->kind)) return;
  const FpFormat *f = stage->format;
  int32_t op = atom->op;
  int32_t equality = f->compare_first + 4;
  if (negated && op == equality) {
    // x != y also holds when a side is NaN: only a zero constant side says
    // something (the other side is nonzero), and x != x says x is NaN.
    FpIntervalNode *l = fp_stage_term_node(stage, ints, fp32, atom->term1);
    FpIntervalNode *r = fp_stage_term_node(stage, ints, fp32, atom->term2);
    fp_stage_enqueue_term(stage, l);
    fp_stage_enqueue_term(stage, r);
    if (l == r) {
      fp_stage_narrow(stage, l, fp_interval_empty(true));
    } else if (IsZeroConstant(l)) {
      fp_stage_mark_nonzero(stage, r);
    } else if (IsZeroConstant(r)) {
      fp_stage_mark_nonzero(stage, l);
    }
    return;
  }
  bool weak = false;
  if (negated) {
    if (op < f->compare_first || op > f->compare_first + 3) return;
    // The four comparisons sit at offsets 0 to 3, and opposites add up to 3: <= with >, < with >=.
    // Subtracting from the fixed sum therefore flips the operator.
    op = f->negation_sum - op;
    // "Not x <= 3" means x > 3 or x is NaN, so the flipped comparison may be applied only once NaN
    // is ruled out on both sides.
    weak = true;
  } else if (op < f->compare_first || op > equality) {
    return;
  }
  FpIntervalNode *l = fp_stage_term_node(stage, ints, fp32, atom->term1);
  FpIntervalNode *r = fp_stage_term_node(stage, ints, fp32, atom->term2);
  fp_stage_enqueue_term(stage, l);
  fp_stage_enqueue_term(stage, r);
  auto owned = std::make_unique<FpIntervalConstraint>();
  FpIntervalConstraint *c = owned.get();
  c->lhs = l;
  c->rhs = r;
  c->op = op;
  c->weak = weak ? 1 : 0;
  stage->constraints.push_back(std::move(owned));
  l->constraints.push_back(c);
  r->constraints.push_back(c);
  // Queued at once so that the comparison is looked at even if neither side ever changes.
  c->queued = 1;
  stage->constraint_queue.push_back(c);
}

void fp_stage_propagate(FpIntervalStage *stage) {
  if (stage == nullptr) return;
  while (!stage->conflict && stage->budget > 0) {
    // Constraints wait until no node is pending, so they see ranges that already reflect earlier
    // changes.
    if (!stage->node_queue.empty()) {
      FpIntervalNode *node = stage->node_queue.front();
      stage->node_queue.pop_front();
      stage->budget--;
      // Cleared before the rule runs; otherwise a change the rule itself causes could not queue
      // this node again.
      node->queued = 0;
      PropagateNode(stage, node);
    } else if (!stage->constraint_queue.empty()) {
      FpIntervalConstraint *c = stage->constraint_queue.front();
      stage->constraint_queue.pop_front();
      stage->budget--;
      c->queued = 0;
      PropagateConstraint(stage, c);
    } else {
      return;
    }
  }
}

namespace {

struct StageDeleter {
  void operator()(FpIntervalStage *stage) const { fp_stage_free(stage); }
};
using StageOwner = std::unique_ptr<FpIntervalStage, StageDeleter>;

// Whether a stage of the given precision takes the atom in.
bool StageTakes(const FpFormat *f, const SmtProp *atom) {
  int32_t op = atom->op;
  // The format's own comparisons decide at once, and those of the other format are refused next.
  // With other operators the kind of the sides decides, left side first.
  if (op >= f->compare_first && op <= f->compare_first + 4) return true;
  if (SmtOpIsFpCompare(op)) return false;
  int precision = fp_term_precision(atom->term1);
  if (precision == 0) precision = fp_term_precision(atom->term2);
  // The result codes of fp_term_precision are compared with the enum directly, so the two must
  // keep matching values.
  return precision == f->precision;
}

}  // namespace

int fp_interval_stages_run(SmtSolverData *data, const int32_t *model, IntIntervalStage *ints, uint8_t *used32,
                           uint8_t *used64) {
  if (data == nullptr || model == nullptr) return 0;
  int32_t n = data->atom_cnt;
  StageOwner fp32(fp32_stage_new());
  for (int32_t id = 1; id <= n; id++) {
    const SmtProp *atom = data->atoms[id];
    if (data->fp_flag == nullptr || !data->fp_flag[id] || model[id] == -1 || atom == nullptr) continue;
    if (!SmtPropIsAtom(atom->kind)) continue;
    if (StageTakes(fp_format(FP_PRECISION_32), atom)) {
      // Marked before adding, so the atom that causes a conflict is reported with it.
      if (used32 != nullptr) used32[id] = 1;
      fp32_stage_add_atom(fp32.get(), ints, atom, model[id] == 0);
    }
    if (fp_stage_has_conflict(fp32.get())) break;
  }
  // Brought to rest before the fp64 stage starts, so that conversions from fp32 read ranges
  // already tightened by the fp32 atoms.
  if (!fp_stage_has_conflict(fp32.get())) fp_stage_propagate(fp32.get());
  if (fp_stage_has_conflict(fp32.get())) return 4;

  StageOwner fp64(fp64_stage_new());
  for (int32_t id = 1; id <= n; id++) {
    const SmtProp *atom = data->atoms[id];
    if (data->fp_flag == nullptr || !data->fp_flag[id] || model[id] == -1 || atom == nullptr) continue;
    if (!SmtPropIsAtom(atom->kind)) continue;
    if (atom->op >= SMT_FP32_LE && atom->op <= SMT_FP32_EQ) continue;
    if (StageTakes(fp_format(FP_PRECISION_64), atom)) {
      if (used64 != nullptr) used64[id] = 1;
      fp64_stage_add_atom(fp64.get(), ints, fp32.get(), atom, model[id] == 0);
    }
    // Adding an fp64 atom may evaluate an fp32 term and propagate in that stage, so a conflict can
    // appear in either one. One found in the fp32 stage is still returned as 4.
    if (fp_stage_has_conflict(fp32.get()) || fp_stage_has_conflict(fp64.get())) break;
  }
  if (fp_stage_has_conflict(fp32.get())) return 4;
  if (!fp_stage_has_conflict(fp64.get())) fp_stage_propagate(fp64.get());
  return fp_stage_has_conflict(fp64.get()) ? 5 : 0;
}
