/*
 * Bounds integer terms with arbitrary-precision intervals and looks for a contradiction among a
 * set of comparisons. An atom's terms become shared nodes linked to their parents and constraints,
 * and new work goes on two queues. Propagation drains those queues: operations are evaluated from
 * their operands, sums and differences also narrow their operands, and a changed interval queues
 * whatever depends on it. An empty interval sets the conflict flag, while running out of work or
 * bound size stops the stage with its intervals still sound. Interval values own their GMP
 * integers, so a returned one must be cleared once or handed to a function that takes it over.
 */
#include "smt/interval_int.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/memory.h"
#include "smt/smt_preprocess.h"
#include "smt/smt_term.h"

// List link used in three places: the stage's list of owned nodes, its work queue and a node's
// parent list. Freeing a cell does not free the node; nodes are released through the stage's
// owning list.
struct IntNodeCell {
  IntIntervalNode *node;
  IntNodeCell *next;
};

// Link for the constraint queue and for a node's own constraint list. Constraints are owned
// through their own next chain, so these cells only refer to them.
struct IntConstraintCell {
  IntIntervalConstraint *constraint;
  IntConstraintCell *next;
};

namespace {

// Must stay a power of two, because bucket numbers are taken by masking a hash with kBuckets - 1.
constexpr uint32_t kBuckets = 1024;
constexpr double kDoubleMax = 1.7976931348623157e308;

// Memory from here is zero-filled and no constructor runs, so it suits only types for which zero
// bytes are a valid start. A GMP integer inside still needs its own init before use.
template <typename T>
T *Zalloc() {
  T *p = static_cast<T *>(xmalloc(sizeof(T)));
  memset(static_cast<void *>(p), 0, sizeof(T));
  return p;
}

// The entry owns its copy of the name; the node belongs to the stage.
struct VarEntry {
  char *name;
  IntIntervalNode *node;
  VarEntry *next;
};

struct ConstEntry {
  mpz_t value;
  IntIntervalNode *node;
  ConstEntry *next;
};

struct UnaryEntry {
  uint32_t op;
  IntIntervalNode *operand;
  IntIntervalNode *node;
  UnaryEntry *next;
};

// Operands are matched in order, so x + y and y + x get separate nodes.
struct BinaryEntry {
  uint32_t op;
  IntIntervalNode *left;
  IntIntervalNode *right;
  IntIntervalNode *node;
  BinaryEntry *next;
};

// Which constraints join a pair of nodes (either way round): an equality
// (kPairEq), a strict order (kPairStrict). A new constraint clashes with these
// alone, so it is found without a walk over every constraint.
constexpr uint8_t kPairEq = 1;
constexpr uint8_t kPairStrict = 2;

// The second address is shifted so that a pair of one node with itself does not cancel to zero
// under the exclusive or.
struct PairHash {
  size_t operator()(const std::pair<const void *, const void *> &p) const {
    return static_cast<size_t>(interval_fmix64(reinterpret_cast<uintptr_t>(p.first) ^
                                               (reinterpret_cast<uintptr_t>(p.second) << 1)));
  }
};

using PairFlags = std::unordered_map<std::pair<const void *, const void *>, uint8_t, PairHash>;

}  // namespace

// All zero bytes are the valid empty state. int_stage_free restores that state for reuse, so a
// field added here must be reset there too.
struct IntIntervalStage {
  // Both queues are first in, first out, and the tail is null exactly when the head is.
  IntNodeCell *node_head, *node_tail;
  IntConstraintCell *constraint_head, *constraint_tail;
  VarEntry *variables;
  IntNodeCell *nodes;
  IntIntervalConstraint *constraints;
  ConstEntry *const_table[kBuckets];
  UnaryEntry *unary_table[kBuckets];
  BinaryEntry *binary_table[kBuckets];
  // Stays set until the stage is freed; narrowing and propagation do nothing more once it is.
  uint8_t conflict;
  uint8_t spent;  // the work budget or the bound size ran out
  int64_t work;   // queue entries worked so far
  PairFlags *pairs;  // made with the first constraint
};

namespace {

// --- Bounds ------------------------------------------------------------------------

// One end of an interval: inf -1/+1 for minus/plus infinity, else the value.
struct Bound {
  int32_t inf;
  mpz_t v;
  Bound() : inf(0) { mpz_init(v); }
  Bound(int32_t i, const mpz_t value) : inf(i) { mpz_init_set(v, value); }
  ~Bound() { mpz_clear(v); }
  // Copying is disabled because a plain copy would share the GMP storage and the destructor would
  // then release it twice.
  Bound(const Bound &) = delete;
  Bound &operator=(const Bound &) = delete;
  void Set(const Bound &o) {
    inf = o.inf;
    mpz_set(v, o.v);
  }
};

int BoundCmp(const Bound &a, const Bound &b) {
  // With an infinity on either side the inf fields alone decide: -1 sorts below a finite end's 0,
  // which sorts below +1. Two infinities of the same sign compare equal.
  if (a.inf != 0 || b.inf != 0) return (a.inf > b.inf) - (a.inf < b.inf);
  int c = mpz_cmp(a.v, b.v);
  return (c > 0) - (c < 0);
}

void BoundNeg(Bound *out, const Bound &a) {
  out->inf = -a.inf;
  if (a.inf == 0) mpz_neg(out->v, a.v);
  else mpz_set_ui(out->v, 0);
}

int BoundSign(const Bound &a) { return a.inf != 0 ? a.inf : mpz_sgn(a.v); }

// Zero times infinity is 0: the bounds stand for integers, and 0 * y is 0
// for every one of them.
void BoundProduct(Bound *out, const Bound &a, const Bound &b) {
  int sa = BoundSign(a), sb = BoundSign(b);
  if (sa == 0 || sb == 0) {
    out->inf = 0;
    mpz_set_ui(out->v, 0);
  } else if (a.inf != 0 || b.inf != 0) {
    // Neither sign is zero here, so the product of signs gives the direction: -3 times plus
    // infinity has signs -1 and 1 and gives minus infinity.
    out->inf = sa * sb;
    mpz_set_ui(out->v, 0);
  } else {
    out->inf = 0;
    mpz_mul(out->v, a.v, b.v);
  }
}

void LowerOf(Bound *out, const IntInterval *a) {
  out->inf = a->lo_inf;
  mpz_set(out->v, a->lo);
}

void UpperOf(Bound *out, const IntInterval *a) {
  out->inf = a->hi_inf;
  mpz_set(out->v, a->hi);
}

IntInterval FromBounds(const Bound &lo, const Bound &hi) { return int_interval_make(lo.inf, lo.v, hi.inf, hi.v); }

// Brings an interval to one form. A lower end of plus infinity, an upper end of minus infinity or
// crossed finite ends such as [5, 3] hold no integer and become the empty interval with zero ends;
// equal ends stay a point. Infinite ends get the value 0.
void Normalise(IntInterval *r) {
  bool empty = r->empty != 0 || r->lo_inf == 1 || r->hi_inf == -1 ||
               (r->lo_inf == 0 && r->hi_inf == 0 && mpz_cmp(r->lo, r->hi) > 0);
  if (!empty) {
    if (r->lo_inf != 0) mpz_set_ui(r->lo, 0);
    if (r->hi_inf != 0) mpz_set_ui(r->hi, 0);
    return;
  }
  r->empty = 1;
  r->lo_inf = r->hi_inf = 0;
  mpz_set_ui(r->lo, 0);
  mpz_set_ui(r->hi, 0);
}

bool ContainsZero(const IntInterval *b) {
  if (b->empty) return false;
  bool lo_ok = b->lo_inf == -1 || (b->lo_inf == 0 && mpz_sgn(b->lo) <= 0);
  bool hi_ok = b->hi_inf == 1 || (b->hi_inf == 0 && mpz_sgn(b->hi) >= 0);
  return lo_ok && hi_ok;
}

bool IsZeroPoint(const IntInterval *a) {
  return !a->empty && a->lo_inf == 0 && a->hi_inf == 0 && mpz_sgn(a->lo) == 0 && mpz_sgn(a->hi) == 0;
}

}  // namespace

// --- Interval arithmetic -------------------------------------------------------------

void int_interval_clear(IntInterval *interval) {
  // Releases the two integers but not the struct, which is usually a local value or part of a
  // node.
  if (interval == nullptr) return;
  mpz_clear(interval->lo);
  mpz_clear(interval->hi);
}

int int_interval_is_empty(const IntInterval *interval) { return interval == nullptr || interval->empty != 0; }

IntInterval int_interval_full() {
  IntInterval r;
  r.lo_inf = -1;
  mpz_init(r.lo);
  r.hi_inf = 1;
  mpz_init(r.hi);
  r.empty = 0;
  return r;
}

IntInterval int_interval_empty() {
  IntInterval r;
  r.lo_inf = 0;
  mpz_init(r.lo);
  r.hi_inf = 0;
  mpz_init(r.hi);
  r.empty = 1;
  return r;
}

IntInterval int_interval_point(const mpz_t value) {
  IntInterval r;
  r.lo_inf = 0;
  mpz_init_set(r.lo, value);
  r.hi_inf = 0;
  mpz_init_set(r.hi, value);
  r.empty = 0;
  return r;
}

// Each value is read only when its inf is 0, so callers may pass any initialised integer for an
// infinite end. The values are copied and the caller keeps its own.
IntInterval int_interval_make(int32_t lo_inf, const mpz_t lo, int32_t hi_inf, const mpz_t hi) {
  IntInterval r;
  r.lo_inf = lo_inf;
  mpz_init(r.lo);
  if (lo_inf == 0) mpz_set(r.lo, lo);
  r.hi_inf = hi_inf;
  mpz_init(r.hi);
  if (hi_inf == 0) mpz_set(r.hi, hi);
  r.empty = 0;
  Normalise(&r);
  return r;
}

// A plain struct assignment would share the GMP storage between two owners; this makes an
// independent copy that needs its own clear.
IntInterval int_interval_copy(const IntInterval *a) {
  IntInterval r;
  r.lo_inf = a->lo_inf;
  mpz_init_set(r.lo, a->lo);
  r.hi_inf = a->hi_inf;
  mpz_init_set(r.hi, a->hi);
  r.empty = a->empty;
  return r;
}

namespace {

// One end of a sum a + sign * b, written into the result's end; ends are
// given as (inf, value) with the value read only when inf is 0. Opposite
// infinities only meet where nothing is known: minus infinity for a lower
// end, plus infinity for an upper one.
void SumEnd(int32_t *inf, mpz_t out, int32_t a_inf, const mpz_t a, int32_t b_inf, const mpz_t b,
            int sign, bool lower) {
  // Subtraction flips the infinity of b, while a finite end stays 0. The lower end of a - b with b
  // unbounded above thus becomes minus infinity.
  b_inf *= sign;
  if (a_inf == 0 && b_inf == 0) {
    *inf = 0;
    if (sign > 0) mpz_add(out, a, b);
    else mpz_sub(out, a, b);
  } else if (a_inf != 0 && b_inf != 0 && a_inf != b_inf) {
    *inf = lower ? -1 : 1;
  } else {
    *inf = a_inf != 0 ? a_inf : b_inf;
  }
}

// The ends computed in place (no bound is copied on the way), then normalised
// as int_interval_make normalises.
IntInterval SumOf(const IntInterval *a, const IntInterval *b, int sign) {
  IntInterval r;
  mpz_init(r.lo);
  mpz_init(r.hi);
  r.empty = 0;
  if (sign > 0) {
    SumEnd(&r.lo_inf, r.lo, a->lo_inf, a->lo, b->lo_inf, b->lo, 1, true);
    SumEnd(&r.hi_inf, r.hi, a->hi_inf, a->hi, b->hi_inf, b->hi, 1, false);
  } else {
    // The smallest difference takes a's lower end minus b's upper one, and the largest the
    // reverse: [1, 4] - [2, 3] = [1 - 3, 4 - 2] = [-2, 2].
    SumEnd(&r.lo_inf, r.lo, a->lo_inf, a->lo, b->hi_inf, b->hi, -1, true);
    SumEnd(&r.hi_inf, r.hi, a->hi_inf, a->hi, b->lo_inf, b->lo, -1, false);
  }
  Normalise(&r);
  return r;
}

// BoundCmp of two ends given as (inf, value).
int EndCmp(int32_t a_inf, const mpz_t a, int32_t b_inf, const mpz_t b) {
  if (a_inf != 0 || b_inf != 0) return (a_inf > b_inf) - (a_inf < b_inf);
  int c = mpz_cmp(a, b);
  return (c > 0) - (c < 0);
}

}  // namespace

IntInterval int_interval_add(const IntInterval *a, const IntInterval *b) {
  if (a->empty || b->empty) return int_interval_empty();
  return SumOf(a, b, 1);
}

IntInterval int_interval_sub(const IntInterval *a, const IntInterval *b) {
  if (a->empty || b->empty) return int_interval_empty();
  return SumOf(a, b, -1);
}

IntInterval int_interval_neg(const IntInterval *a) {
  if (a->empty) return int_interval_empty();
  Bound al, ah, lo, hi;
  LowerOf(&al, a);
  UpperOf(&ah, a);
  // Negation swaps the ends as well as their signs: [2, 5] becomes [-5, -2], and [2, plus
  // infinity] becomes [minus infinity, -2].
  BoundNeg(&lo, ah);
  BoundNeg(&hi, al);
  return FromBounds(lo, hi);
}

IntInterval int_interval_mul(const IntInterval *a, const IntInterval *b) {
  if (a->empty || b->empty) return int_interval_empty();
  // The extremes of a product over a box lie at its corners, so the four corner products are
  // enough. For [-2, 3] * [4, 5] they are -8, -10, 12 and 15, giving [-10, 15].
  Bound ae[2], be[2], p[4];
  LowerOf(&ae[0], a);
  UpperOf(&ae[1], a);
  LowerOf(&be[0], b);
  UpperOf(&be[1], b);
  for (int i = 0; i < 2; i++) {
    for (int j = 0; j < 2; j++) BoundProduct(&p[i * 2 + j], ae[i], be[j]);
  }
  int lo = 0, hi = 0;
  for (int k = 1; k < 4; k++) {
    if (BoundCmp(p[k], p[lo]) < 0) lo = k;
    if (BoundCmp(p[k], p[hi]) > 0) hi = k;
  }
  return FromBounds(p[lo], p[hi]);
}

IntInterval int_interval_div(const IntInterval *a, const IntInterval *b) {
  if (a->empty || b->empty) return int_interval_empty();
  // A divisor that may be zero leaves the result unknown, even for a zero dividend, so this test
  // has to come before the next one.
  if (ContainsZero(b)) return int_interval_full();
  // Zero divided by a nonzero divisor is zero however wide the divisor is, so this is settled
  // before unbounded operands give up.
  if (IsZeroPoint(a)) {
    mpz_t zero;
    mpz_init(zero);
    IntInterval r = int_interval_point(zero);
    mpz_clear(zero);
    return r;
  }
  // Past this point all four ends are finite, which the corner loop needs because it reads the
  // values without looking at the inf fields.
  if (a->lo_inf != 0 || a->hi_inf != 0 || b->lo_inf != 0 || b->hi_inf != 0) return int_interval_full();
  // The real quotient is monotone in each operand over a box whose divisor
  // keeps one sign: its extremes are at the corners. Floor and ceiling of
  // each corner cover every rounding of the integer division.
  const __mpz_struct *as[2] = {a->lo, a->hi};
  const __mpz_struct *bs[2] = {b->lo, b->hi};
  mpz_t q, lo, hi;
  mpz_init(q);
  mpz_init(lo);
  mpz_init(hi);
  bool first = true;
  for (const __mpz_struct *x : as) {
    for (const __mpz_struct *y : bs) {
      // For [7, 9] / [2, 2] the corner 7/2 gives 3 and 4 and the corner 9/2 gives 4 and 5, so the
      // result is [3, 5]. For -7/2 the pair is -4 and -3, covering both floor and truncation. The
      // first flag stays set until both ends have a starting value.
      mpz_fdiv_q(q, x, y);
      if (first || mpz_cmp(q, lo) < 0) mpz_set(lo, q);
      mpz_cdiv_q(q, x, y);
      if (first || mpz_cmp(q, hi) > 0) mpz_set(hi, q);
      first = false;
    }
  }
  IntInterval r = int_interval_make(0, lo, 0, hi);
  mpz_clear(q);
  mpz_clear(lo);
  mpz_clear(hi);
  return r;
}

IntInterval int_interval_meet(const IntInterval *a, const IntInterval *b) {
  if (a->empty || b->empty) return int_interval_empty();
  // Takes the greater lower end and the smaller upper end. Disjoint inputs cross, as [1, 3] and
  // [5, 9] give lower 5 and upper 3, which int_interval_make turns into the empty interval.
  const IntInterval *lo = EndCmp(a->lo_inf, a->lo, b->lo_inf, b->lo) >= 0 ? a : b;
  const IntInterval *hi = EndCmp(a->hi_inf, a->hi, b->hi_inf, b->hi) <= 0 ? a : b;
  return int_interval_make(lo->lo_inf, lo->lo, hi->hi_inf, hi->hi);
}

bool int_interval_equal(const IntInterval *a, const IntInterval *b) {
  if (a->empty != b->empty) return false;
  // Two empty intervals are equal whatever their ends hold, and the values are compared only where
  // both ends are finite.
  if (a->empty) return true;
  if (a->lo_inf != b->lo_inf || a->hi_inf != b->hi_inf) return false;
  if (a->lo_inf == 0 && mpz_cmp(a->lo, b->lo) != 0) return false;
  if (a->hi_inf == 0 && mpz_cmp(a->hi, b->hi) != 0) return false;
  return true;
}

// mpz_get_d truncates toward zero; a bound it moved inward is moved back
// out by one double.
double int_interval_lower_double(const IntInterval *interval) {
  // An empty or missing interval yields NaN, which fails every ordered comparison, so a caller has
  // to handle that case first.
  if (int_interval_is_empty(interval)) return NAN;
  if (interval->lo_inf == -1) return -INFINITY;
  if (interval->lo_inf == 1) return kDoubleMax;
  double x = mpz_get_d(interval->lo);
  // A value beyond the double range must still be bounded from below: a huge positive one is at
  // least the largest finite double, a huge negative one only minus infinity.
  if (std::isinf(x)) return x > 0 ? kDoubleMax : -INFINITY;
  // Only negative values are truncated upward. For -(2^53 + 1) the conversion gives -2^53, which
  // lies above the bound, and one step down gives -(2^53 + 2).
  if (mpz_cmp_d(interval->lo, x) < 0) return nextafter(x, -INFINITY);
  return x;
}

double int_interval_upper_double(const IntInterval *interval) {
  if (int_interval_is_empty(interval)) return NAN;
  if (interval->hi_inf == -1) return -kDoubleMax;
  if (interval->hi_inf == 1) return INFINITY;
  double x = mpz_get_d(interval->hi);
  if (std::isinf(x)) return x > 0 ? INFINITY : -kDoubleMax;
  // The mirror case: an upper bound of 2^53 + 1 truncates to 2^53, which would cut the bound off,
  // so it moves up to 2^53 + 2.
  if (mpz_cmp_d(interval->hi, x) > 0) return nextafter(x, INFINITY);
  return x;
}

// --- Stage ------------------------------------------------------------------------------

namespace {

uint64_t HashAddress(const void *p) { return interval_fmix64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }

uint32_t ConstBucket(const mpz_t value) {
  // The digit count covers neither a minus sign nor the terminating zero, hence the two extra
  // characters. Hashing the decimal text makes equal values land in the same bucket.
  std::vector<char> text(mpz_sizeinbase(value, 10) + 2);
  mpz_get_str(text.data(), 10, value);
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char *c = text.data(); *c != '\0'; c++) {
    h ^= static_cast<unsigned char>(*c);
    h *= 0x100000001b3ULL;
  }
  return static_cast<uint32_t>(interval_fmix64(h) & (kBuckets - 1));
}

// Takes over the interval and registers the node in the stage's owning list. Nodes are not moved
// or freed before the stage is, so their addresses can serve as identities in the hash tables and
// the pair map.
IntIntervalNode *NodeNew(IntIntervalStage *s, uint32_t kind, uint32_t op, IntIntervalNode *left,
                         IntIntervalNode *right, IntInterval interval) {
  IntIntervalNode *n = Zalloc<IntIntervalNode>();
  n->kind = kind;
  n->op = op;
  n->left = left;
  n->right = right;
  n->interval = interval;
  IntNodeCell *cell = Zalloc<IntNodeCell>();
  cell->node = n;
  cell->next = s->nodes;
  s->nodes = cell;
  return n;
}

// For x + x the same parent is entered twice; the queued flag keeps that from queuing it twice.
void AddParent(IntIntervalNode *child, IntIntervalNode *parent) {
  IntNodeCell *cell = Zalloc<IntNodeCell>();
  cell->node = parent;
  cell->next = child->parents;
  child->parents = cell;
}

// Makes a fresh node per call and is not looked up in a table, so two unsupported terms are not
// taken for equal, even when they look alike.
IntIntervalNode *OpaqueNode(IntIntervalStage *s) { return NodeNew(s, INT_NODE_OPAQUE, 0, nullptr, nullptr, int_interval_full()); }

// Equal values share one node, so comparing node addresses also recognises equal constants: 5 < 5
// is found contradictory without any propagation.
IntIntervalNode *ConstNode(IntIntervalStage *s, const mpz_t value) {
  uint32_t b = ConstBucket(value);
  for (ConstEntry *e = s->const_table[b]; e != nullptr; e = e->next) {
    if (mpz_cmp(e->value, value) == 0) return e->node;
  }
  IntIntervalNode *n = NodeNew(s, INT_NODE_CONST, 0, nullptr, nullptr, int_interval_point(value));
  ConstEntry *e = Zalloc<ConstEntry>();
  mpz_init_set(e->value, value);
  e->node = n;
  e->next = s->const_table[b];
  s->const_table[b] = e;
  return n;
}

IntIntervalNode *ConstNodeText(IntIntervalStage *s, const char *text) {
  mpz_t v;
  mpz_init_set_str(v, text, 10);
  IntIntervalNode *n = ConstNode(s, v);
  mpz_clear(v);
  return n;
}

IntIntervalNode *UnaryNode(IntIntervalStage *s, uint32_t op, IntIntervalNode *operand) {
  uint32_t b = static_cast<uint32_t>((interval_fmix64(op) ^ HashAddress(operand)) & (kBuckets - 1));
  for (UnaryEntry *e = s->unary_table[b]; e != nullptr; e = e->next) {
    if (e->op == op && e->operand == operand) return e->node;
  }
  // A new operation starts with the full interval; its real bounds appear once it is queued and
  // worked. The parent link is added only here, on creation, so a lookup hit adds no duplicate.
  IntIntervalNode *n = NodeNew(s, INT_NODE_UNARY, op, operand, nullptr, int_interval_full());
  AddParent(operand, n);
  UnaryEntry *e = Zalloc<UnaryEntry>();
  e->op = op;
  e->operand = operand;
  e->node = n;
  e->next = s->unary_table[b];
  s->unary_table[b] = e;
  return n;
}

IntIntervalNode *BinaryNode(IntIntervalStage *s, uint32_t op, IntIntervalNode *l, IntIntervalNode *r) {
  uint32_t b = static_cast<uint32_t>((interval_fmix64(op) ^ HashAddress(l) ^ (HashAddress(r) << 1)) & (kBuckets - 1));
  for (BinaryEntry *e = s->binary_table[b]; e != nullptr; e = e->next) {
    if (e->op == op && e->left == l && e->right == r) return e->node;
  }
  IntIntervalNode *n = NodeNew(s, INT_NODE_BINARY, op, l, r, int_interval_full());
  AddParent(l, n);
  AddParent(r, n);
  BinaryEntry *e = Zalloc<BinaryEntry>();
  e->op = op;
  e->left = l;
  e->right = r;
  e->node = n;
  e->next = s->binary_table[b];
  s->binary_table[b] = e;
  return n;
}

IntIntervalNode *VarNode(IntIntervalStage *s, const char *name) {
  mpz_t limit;
  mpz_init(limit);
  // A name that smt_limit_value knows becomes a constant node rather than a variable, so its value
  // is fixed from the start.
  bool named = smt_limit_value(name, limit);
  IntIntervalNode *fixed = named ? ConstNode(s, limit) : nullptr;
  mpz_clear(limit);
  if (named) return fixed;
  for (VarEntry *e = s->variables; e != nullptr; e = e->next) {
    if (strcmp(e->name, name) == 0) return e->node;
  }
  IntIntervalNode *n = NodeNew(s, INT_NODE_VAR, 0, nullptr, nullptr, int_interval_full());
  VarEntry *e = Zalloc<VarEntry>();
  e->name = xstrdup(name);
  e->node = n;
  e->next = s->variables;
  s->variables = e;
  return n;
}

// --- Queues -----------------------------------------------------------------------------

void PushNode(IntIntervalStage *s, IntIntervalNode *n) {
  // The flag keeps a node in the queue at most once, however many operands or constraints ask for
  // it.
  if (n->queued) return;
  n->queued = 1;
  IntNodeCell *cell = Zalloc<IntNodeCell>();
  cell->node = n;
  if (s->node_tail != nullptr) s->node_tail->next = cell;
  else s->node_head = cell;
  s->node_tail = cell;
}

IntIntervalNode *PopNode(IntIntervalStage *s) {
  IntNodeCell *cell = s->node_head;
  s->node_head = cell->next;
  // Without this reset the next push would write through a tail pointing at the freed cell. The
  // queue must not be empty on entry.
  if (s->node_head == nullptr) s->node_tail = nullptr;
  IntIntervalNode *n = cell->node;
  free(cell);
  // Cleared before the node is worked, so that narrowing one of its operands can queue it again.
  n->queued = 0;
  return n;
}

void PushConstraint(IntIntervalStage *s, IntIntervalConstraint *c) {
  if (c->queued) return;
  c->queued = 1;
  IntConstraintCell *cell = Zalloc<IntConstraintCell>();
  cell->constraint = c;
  if (s->constraint_tail != nullptr) s->constraint_tail->next = cell;
  else s->constraint_head = cell;
  s->constraint_tail = cell;
}

// Follows the same rules as PopNode: the queue must hold something, and the flag is cleared before
// the constraint is worked.
IntIntervalConstraint *PopConstraint(IntIntervalStage *s) {
  IntConstraintCell *cell = s->constraint_head;
  s->constraint_head = cell->next;
  if (s->constraint_head == nullptr) s->constraint_tail = nullptr;
  IntIntervalConstraint *c = cell->constraint;
  free(cell);
  c->queued = 0;
  return c;
}

void PushDependents(IntIntervalStage *s, IntIntervalNode *n) {
  for (IntNodeCell *p = n->parents; p != nullptr; p = p->next) PushNode(s, p->node);
  for (IntConstraintCell *c = n->constraints; c != nullptr; c = c->next) PushConstraint(s, c->constraint);
}

// Post-order: operands are evaluated before the operations over them.
void EnqueueTerm(IntIntervalStage *s, IntIntervalNode *n) {
  // Variables, constants and opaque nodes have nothing to evaluate. The null test also ends the
  // walk at the missing right operand of a unary node.
  if (n == nullptr || (n->kind != INT_NODE_UNARY && n->kind != INT_NODE_BINARY)) return;
  EnqueueTerm(s, n->left);
  EnqueueTerm(s, n->right);
  PushNode(s, n);
}

// --- Narrowing -----------------------------------------------------------------------------

bool BoundTooWide(int32_t inf, const mpz_t v) { return inf == 0 && mpz_sizeinbase(v, 2) > kIntStageBoundBits; }

// Replaces a node's interval (taking r over) and watches the bound size.
void Store(IntIntervalStage *s, IntIntervalNode *n, IntInterval r) {
  int_interval_clear(&n->interval);
  n->interval = r;
  if (r.empty) {
    s->conflict = 1;
    return;
  }
  // Bounds can grow without end: x = x * x with x >= 2 raises the lower bound to 4, 16, 256 and so
  // on. A bound past the limit is still sound and is kept, but the stage stops there.
  if (BoundTooWide(r.lo_inf, r.lo) || BoundTooWide(r.hi_inf, r.hi)) s->spent = 1;
}

void Narrow(IntIntervalStage *s, IntIntervalNode *n, const IntInterval *t) {
  if (n == nullptr || s->conflict) return;
  IntInterval m = int_interval_meet(&n->interval, t);
  // An unchanged interval queues nothing, which is what lets propagation come to rest.
  if (int_interval_equal(&m, &n->interval)) {
    int_interval_clear(&m);
    return;
  }
  Store(s, n, m);
  if (s->conflict) return;
  // The node itself is queued too, so that a tighter result is carried back to its operands,
  // besides going up to parents and constraints.
  PushNode(s, n);
  PushDependents(s, n);
}

// Narrows by the interval it takes over.
void NarrowBy(IntIntervalStage *s, IntIntervalNode *n, IntInterval t) {
  Narrow(s, n, &t);
  int_interval_clear(&t);
}

// x <= y, or x < y when strict.
void Less(IntIntervalStage *s, IntIntervalNode *x, IntIntervalNode *y, bool strict) {
  if (x->interval.empty || y->interval.empty) {
    s->conflict = 1;
    return;
  }
  mpz_t v, none;
  mpz_init(v);
  mpz_init(none);
  // Over the integers a strict order moves the bound by one: x < y with y <= 10 gives x <= 9, and
  // x >= 3 gives y >= 4. An infinite end yields the full interval and so narrows nothing.
  if (y->interval.hi_inf == 0) {
    mpz_set(v, y->interval.hi);
    if (strict) mpz_sub_ui(v, v, 1);
  }
  NarrowBy(s, x, int_interval_make(-1, none, y->interval.hi_inf, v));
  if (!s->conflict) {
    if (x->interval.lo_inf == 0) {
      mpz_set(v, x->interval.lo);
      if (strict) mpz_add_ui(v, v, 1);
    }
    NarrowBy(s, y, int_interval_make(x->interval.lo_inf, v, 1, none));
  }
  mpz_clear(v);
  mpz_clear(none);
}

IntInterval Forward(const IntIntervalNode *n) {
  if (n->kind == INT_NODE_UNARY) return int_interval_neg(&n->left->interval);
  const IntInterval *l = &n->left->interval, *r = &n->right->interval;
  switch (static_cast<IntNodeOp>(n->op)) {
    case INT_OP_ADD: return int_interval_add(l, r);
    case INT_OP_SUB: return int_interval_sub(l, r);
    case INT_OP_MUL: return int_interval_mul(l, r);
    case INT_OP_DIV: return int_interval_div(l, r);
    case INT_OP_NEG: return int_interval_full();
  }
  return int_interval_full();
}

// Carries a node's bounds back to its operands. Products and quotients are evaluated forward only,
// so a bound on their result leaves the operands as they are.
void Backward(IntIntervalStage *s, IntIntervalNode *n) {
  if (n->kind == INT_NODE_UNARY) {
    if (n->op == INT_OP_NEG) NarrowBy(s, n->left, int_interval_neg(&n->interval));
    return;
  }
  switch (static_cast<IntNodeOp>(n->op)) {
    case INT_OP_SUB:  // s = l - r
      // From s = l - r follow l = s + r and r = l - s. With s in [5, 7] and r = 3, l narrows to
      // [8, 10], and then r must lie in [8 - 7, 10 - 5] = [1, 5]. The second step reads l as
      // already narrowed.
      NarrowBy(s, n->left, int_interval_add(&n->interval, &n->right->interval));
      NarrowBy(s, n->right, int_interval_sub(&n->left->interval, &n->interval));
      return;
    case INT_OP_ADD:  // s = l + r
      NarrowBy(s, n->left, int_interval_sub(&n->interval, &n->right->interval));
      NarrowBy(s, n->right, int_interval_sub(&n->interval, &n->left->interval));
      return;
    case INT_OP_NEG:
    case INT_OP_MUL:
    case INT_OP_DIV: return;
  }
}

void WorkNode(IntIntervalStage *s, IntIntervalNode *n) {
  if (n->kind != INT_NODE_UNARY && n->kind != INT_NODE_BINARY) return;
  // Store replaces the interval without queuing anything, so the old one is kept to tell at the
  // end whether parents and constraints have to be queued.
  IntInterval saved = int_interval_copy(&n->interval);
  IntInterval t = Forward(n);
  // Meeting with the current interval keeps bounds learned from constraints, which forward
  // evaluation alone would lose. The meet is a new value, built before Store clears the old
  // interval.
  Store(s, n, int_interval_meet(&n->interval, &t));
  int_interval_clear(&t);
  if (!s->conflict) {
    Backward(s, n);
    if (!int_interval_equal(&saved, &n->interval)) PushDependents(s, n);
  }
  int_interval_clear(&saved);
}

void WorkConstraint(IntIntervalStage *s, IntIntervalConstraint *c) {
  IntIntervalNode *l = c->lhs, *r = c->rhs;
  if (l->interval.empty || r->interval.empty) {
    s->conflict = 1;
    return;
  }
  // A node compared with itself contradicts a strict order and satisfies the other comparisons, so
  // there is nothing to narrow.
  if (l == r) {
    if (c->op == SMT_LT || c->op == SMT_GT) s->conflict = 1;
    return;
  }
  switch (c->op) {
    case SMT_LE: Less(s, l, r, false); return;
    case SMT_LT: Less(s, l, r, true); return;
    case SMT_GE: Less(s, r, l, false); return;
    case SMT_GT: Less(s, r, l, true); return;
    case SMT_EQ: {
      // The common part is computed once and given to both sides. If they are disjoint it is
      // empty, and the first Narrow raises the conflict.
      IntInterval m = int_interval_meet(&l->interval, &r->interval);
      Narrow(s, l, &m);
      Narrow(s, r, &m);
      int_interval_clear(&m);
      return;
    }
    default: return;
  }
}

void AttachConstraint(IntIntervalNode *n, IntIntervalConstraint *c) {
  IntConstraintCell *cell = Zalloc<IntConstraintCell>();
  cell->constraint = c;
  cell->next = n->constraints;
  n->constraints = cell;
}

// Evaluates a term straight from the current variable intervals, without building operation nodes
// or propagating. It is looser than the node graph: x - x with x in [0, 5] gives [-5, 5] here. The
// caller owns the result.
IntInterval EvalTerm(IntIntervalStage *s, const SmtTerm *t) {
  if (t == nullptr) return int_interval_full();
  switch (t->kind) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm: {
      if (t->op != SMT_ADD && t->op != SMT_MINUS && t->op != SMT_MULT && t->op != SMT_DIV) return int_interval_full();
      IntInterval l = EvalTerm(s, t->left);
      IntInterval r = EvalTerm(s, t->right);
      IntInterval out = t->op == SMT_ADD     ? int_interval_add(&l, &r)
                        : t->op == SMT_MINUS ? int_interval_sub(&l, &r)
                        : t->op == SMT_MULT  ? int_interval_mul(&l, &r)
                                             : int_interval_div(&l, &r);
      int_interval_clear(&l);
      int_interval_clear(&r);
      return out;
    }
    case SMT_LiaUTerm: {
      if (t->op != SMT_NEG) return int_interval_full();
      IntInterval c = EvalTerm(s, t->left);
      IntInterval out = int_interval_neg(&c);
      int_interval_clear(&c);
      return out;
    }
    case SMT_ConstNum: {
      mpz_t v;
      mpz_init(v);
      // Reads the bits of the number as one unsigned word in native byte order, which also works
      // where unsigned long is narrower than the number.
      mpz_import(v, 1, -1, sizeof t->num, 0, 0, &t->num);
      IntInterval out = int_interval_point(v);
      mpz_clear(v);
      return out;
    }
    case SMT_VarName: return int_interval_copy(&VarNode(s, t->name)->interval);
    default: return int_interval_full();
  }
}

}  // namespace

namespace {

// The stage of the previous check, emptied and cleared as it was freed: a
// stage is large (its hash tables), and every check makes one.
IntIntervalStage *SpareStage = nullptr;

}  // namespace

// Taking the spare clears the slot, so a second stage made while the first is alive gets memory of
// its own.
IntIntervalStage *int_stage_new() {
  if (SpareStage == nullptr) return Zalloc<IntIntervalStage>();
  IntIntervalStage *s = SpareStage;
  SpareStage = nullptr;
  return s;
}

// The queues are drained first, because popping writes the queued flag inside a node or constraint
// that must still exist. Table entries are released without their nodes, which go last through the
// owning list.
void int_stage_free(IntIntervalStage *s) {
  if (s == nullptr) return;
  while (s->node_head != nullptr) PopNode(s);
  while (s->constraint_head != nullptr) PopConstraint(s);
  for (VarEntry *e = s->variables; e != nullptr;) {
    VarEntry *next = e->next;
    free(e->name);
    free(e);
    e = next;
  }
  for (uint32_t b = 0; b < kBuckets; b++) {
    for (ConstEntry *e = s->const_table[b]; e != nullptr;) {
      ConstEntry *next = e->next;
      mpz_clear(e->value);
      free(e);
      e = next;
    }
    for (UnaryEntry *e = s->unary_table[b]; e != nullptr;) {
      UnaryEntry *next = e->next;
      free(e);
      e = next;
    }
    for (BinaryEntry *e = s->binary_table[b]; e != nullptr;) {
      BinaryEntry *next = e->next;
      free(e);
      e = next;
    }
    s->const_table[b] = nullptr;
    s->unary_table[b] = nullptr;
    s->binary_table[b] = nullptr;
  }
  for (IntIntervalConstraint *c = s->constraints; c != nullptr;) {
    IntIntervalConstraint *next = c->next;
    free(c);
    c = next;
  }
  // The keys are node addresses and must not outlive the nodes, since later allocations may reuse
  // the same addresses.
  delete s->pairs;
  s->pairs = nullptr;
  for (IntNodeCell *cell = s->nodes; cell != nullptr;) {
    IntNodeCell *next = cell->next;
    IntIntervalNode *n = cell->node;
    int_interval_clear(&n->interval);
    for (IntNodeCell *p = n->parents; p != nullptr;) {
      IntNodeCell *pn = p->next;
      free(p);
      p = pn;
    }
    for (IntConstraintCell *c = n->constraints; c != nullptr;) {
      IntConstraintCell *cn = c->next;
      free(c);
      c = cn;
    }
    free(n);
    free(cell);
    cell = next;
  }
  // Only one spare is kept; a further stage is released outright.
  if (SpareStage != nullptr) {
    free(s);
    return;
  }
  // Tables are empty now; the rest goes back to the zeros of a new stage.
  s->variables = nullptr;
  s->nodes = nullptr;
  s->constraints = nullptr;
  s->conflict = 0;
  s->spent = 0;
  s->work = 0;
  SpareStage = s;
}

// The spare was emptied before it was stored, so releasing its own memory is enough. Without a
// spare this does nothing.
void IntIntervalStageReset() {
  free(SpareStage);
  SpareStage = nullptr;
}

// Zero means that no contradiction was found, not that the atoms can be satisfied together. A
// missing stage counts as free of conflict.
int int_stage_has_conflict(const IntIntervalStage *s) { return s != nullptr && s->conflict != 0; }

int int_stage_budget_spent(const IntIntervalStage *s) { return s != nullptr && s->spent != 0; }

// Turns a term into shared nodes, building operands first, so repeated subterms meet in one node.
// Missing terms and unsupported operators become opaque nodes with the full range. New nodes are
// not queued here.
IntIntervalNode *int_stage_term_node(IntIntervalStage *s, const SmtTerm *t) {
  if (s == nullptr) return nullptr;
  if (t == nullptr) return OpaqueNode(s);
  switch (t->kind) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm: {
      uint32_t op;
      switch (t->op) {
        case SMT_ADD: op = INT_OP_ADD; break;
        case SMT_MINUS: op = INT_OP_SUB; break;
        case SMT_MULT: op = INT_OP_MUL; break;
        case SMT_DIV: op = INT_OP_DIV; break;
        default: return OpaqueNode(s);
      }
      IntIntervalNode *l = int_stage_term_node(s, t->left);
      IntIntervalNode *r = int_stage_term_node(s, t->right);
      // Interval subtraction does not know that both operands are the same value: x in [0, 5]
      // would give [-5, 5]. Node sharing makes the case visible, and the result is exactly 0.
      if (op == INT_OP_SUB && l == r) return ConstNodeText(s, "0");
      return BinaryNode(s, op, l, r);
    }
    case SMT_LiaUTerm: {
      if (t->op != SMT_NEG) return OpaqueNode(s);
      return UnaryNode(s, INT_OP_NEG, int_stage_term_node(s, t->left));
    }
    case SMT_ConstNum: {
      char *text = xformat("%llu", static_cast<unsigned long long>(t->num));
      IntIntervalNode *n = ConstNodeText(s, text);
      free(text);
      return n;
    }
    case SMT_VarName: return VarNode(s, t->name);
    default: return OpaqueNode(s);
  }
}

void int_stage_add_atom(IntIntervalStage *s, const SmtProp *atom, int negated) {
  if (s == nullptr || atom == nullptr || s->conflict) return;
  int32_t op = atom->op;
  if (negated) {
    if (op < SMT_LE || op > SMT_GT) return;  // a false equality says nothing about bounds
    // Works because the codes in each opposite pair add up to 73, so renumbering the operators
    // would break it. The operands keep their sides.
    op = 73 - op;                            // LE <-> GT, LT <-> GE
  } else if (op < SMT_LE || op > SMT_EQ) {
    return;
  }
  IntIntervalNode *l = int_stage_term_node(s, atom->term1);
  IntIntervalNode *r = int_stage_term_node(s, atom->term2);
  // New operation nodes hold the full interval, so both sides are queued for their first
  // evaluation before the constraint is looked at.
  EnqueueTerm(s, l);
  EnqueueTerm(s, r);
  bool strict = op == SMT_LT || op == SMT_GT;
  if (strict && l == r) {
    s->conflict = 1;
    return;
  }
  if (s->pairs == nullptr) s->pairs = new PairFlags();
  const void *a = l, *b = r;
  // Ordering the pair by address lets x = y and y < x meet in one entry. Direction can be dropped,
  // because an equality clashes with a strict order either way round.
  if (reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b)) std::swap(a, b);
  std::pair<const void *, const void *> key(a, b);
  uint8_t &joined = (*s->pairs)[key];
  // Bounds alone would miss this: with x and y unbounded, x = y and x < y leave both intervals
  // full. The flags are updated only after the test, so an atom is checked against earlier ones.
  if ((strict && (joined & kPairEq) != 0) || (op == SMT_EQ && (joined & kPairStrict) != 0)) {
    s->conflict = 1;
    return;
  }
  if (op == SMT_EQ) joined |= kPairEq;
  if (strict) joined |= kPairStrict;
  IntIntervalConstraint *c = Zalloc<IntIntervalConstraint>();
  c->lhs = l;
  c->rhs = r;
  c->op = static_cast<uint32_t>(op);
  c->next = s->constraints;
  s->constraints = c;
  // Attached to both sides, so that narrowing either one queues the constraint again; the push
  // below gives it its first run.
  AttachConstraint(l, c);
  AttachConstraint(r, c);
  PushConstraint(s, c);
}

void int_stage_propagate(IntIntervalStage *s) {
  if (s == nullptr) return;
  while (!s->conflict && !s->spent) {
    // The count runs over the stage's life, not per call. It ends cycles that creep: x >= 0, x < y
    // and y < x raise the lower bounds to 1, 2, 3 and onward with no upper bound to meet.
    if (s->work >= kIntStageWorkBudget) {
      s->spent = 1;
      return;
    }
    // Constraints wait until no node is queued, so they see operation intervals brought up to date
    // with their operands. When both queues are empty nothing can narrow further.
    if (s->node_head != nullptr) {
      s->work++;
      WorkNode(s, PopNode(s));
    } else if (s->constraint_head != nullptr) {
      s->work++;
      WorkConstraint(s, PopConstraint(s));
    } else {
      return;
    }
  }
}

// Reads what earlier propagation left and starts none itself, so pending work is not reflected.
// The caller must clear the result, including the full interval given for a missing stage.
IntInterval int_stage_eval_term(IntIntervalStage *stage, const SmtTerm *term) {
  if (stage == nullptr) return int_interval_full();
  return EvalTerm(stage, term);
}
