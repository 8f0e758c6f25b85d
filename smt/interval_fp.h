// Floating-point stages (fp32, then fp64) of the interval check.
//
// One design serves both formats: a stage is created for a format (binary32
// or binary64) and every rule reads the format's rounding, largest finite
// value, operators and names from its FpFormat. The atoms are IEEE 754
// comparisons: NaN is unordered and unequal to everything, +0 equals -0.
//
// An FpInterval is a set of values of the stage's format: the values between
// its bounds (compared as reals, so both zeros lie in [0, 0]), plus NaN when
// may_nan is set. `empty` speaks of the bounds only: an interval with empty
// bounds and may_nan set holds NaN alone, and only an interval with empty
// bounds and may_nan clear is the empty set (a conflict). Bounds are always
// values of the stage's format or infinities, never NaN, so an open bound can
// be replaced by the next representable value, closed.
//
// Every bound an operation yields is the operation itself applied to operand
// bounds in IEEE arithmetic (round to nearest, IEEE overflow), hence closed:
// rounding is monotone, but it can map a strict inequality to an equality.
//
// Stages own everything they make; the fp64 stage reads (and extends) the
// fp32 stage for "fp32_to_fp64" and both may read the integer stage, which
// may be absent.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/smt_solver_data.h"

struct IntIntervalStage;
struct IntInterval;
struct FpIntervalStage;

// Runs the fp32 stage over the model's floating-point atoms and, when it
// finds no conflict, the fp64 stage. Marks every atom a stage takes in in
// used32/used64 (n+1 entries each). Returns 0 without conflict, 4 for an
// fp32 conflict (also one raised while the fp64 stage builds a conversion
// term), 5 for an fp64 conflict. The integer stage may be absent.
int fp_interval_stages_run(SmtSolverData *data, const int32_t *model, IntIntervalStage *ints,
                           uint8_t *used32, uint8_t *used64);

// --- Formats and intervals ----------------------------------------------------

enum FpPrecision : int32_t {
  FP_PRECISION_32 = 1,  // the values fp_term_precision gives
  FP_PRECISION_64 = 2,
};

struct FpFormat {
  FpPrecision precision;
  double max;                 // largest finite value
  double (*round)(double);    // IEEE rounding to nearest into the format
  int32_t term_kind;          // SMT_Fp32Term or SMT_Fp64Term
  int32_t compare_first;      // SMT_FP32_LE or SMT_FP64_LE; +4 is the equality
  int32_t negation_sum;       // a negated comparison is negation_sum - op
  int32_t term_ops[8];        // SMTPROP_OP of each FpOp, 0 when the format has none
  const char *max_name, *min_name, *literal_name, *int_conversion_name;
};

const FpFormat *fp_format(FpPrecision precision);

struct FpInterval {
  double lo;
  double hi;
  uint8_t lo_open;
  uint8_t hi_open;
  uint8_t empty;    // the bounds hold no value
  uint8_t may_nan;  // NaN is a member too
};

enum FpOp : uint32_t {
  FP_OP_ADD = 0,  // binary
  FP_OP_SUB = 1,
  FP_OP_MUL = 2,
  FP_OP_DIV = 3,
  FP_OP_NEG = 4,  // unary
  FP_OP_ABS = 5,
  FP_OP_TAN = 6,
  FP_OP_SQRT = 7,  // built by the fp64 stage only
};

double round_to_fp32(double x);  // (double)(float)x: ties to even, overflow to infinity
double round_to_fp64(double x);  // the identity: double arithmetic already rounds
// The next value of the format above / below x (x a value of the format).
double fp_next_up(const FpFormat *format, double x);
double fp_next_down(const FpFormat *format, double x);

FpInterval fp_interval_full(bool may_nan);  // minus to plus infinity, closed
FpInterval fp_interval_point(double value);  // [value, value], closed, not NaN
FpInterval fp_interval_empty(bool may_nan);  // no bounds; NaN alone when may_nan
// Sets empty (and clears bounds and open flags) when lo > hi, or lo = hi
// with a flag set.
FpInterval fp_interval_normalize(FpInterval a);
// Open bounds moved to the next value of the format and closed.
FpInterval fp_interval_close(const FpFormat *format, FpInterval a);
// Members of both; may_nan only when both may be NaN.
FpInterval fp_interval_meet(FpInterval a, FpInterval b);
FpInterval fp_interval_neg(FpInterval a);  // exact; keeps may_nan
bool fp_interval_contains(FpInterval a, double value);
bool fp_interval_same(FpInterval a, FpInterval b);  // same bounds, flags and NaN flag
// Empty bounds and no NaN: no value at all.
inline bool fp_interval_is_void(FpInterval a) { return a.empty && !a.may_nan; }
// int_interval_lower/upper_double rounded into the format, closed, not NaN.
FpInterval int_interval_to_fp(const FpFormat *format, const IntInterval *interval);

// Forward rule: an interval holding op(x, y) for every x in a, y in b (b is
// ignored by unary operators). same_operand: both operands are one node;
// operand_nonzero: the (left) operand node is known not to be zero.
FpInterval fp_interval_forward(const FpFormat *format, FpOp op, FpInterval a, FpInterval b,
                               bool same_operand, bool operand_nonzero);
// Backward rule: an interval holding every value of the operand (left or
// right alike) for which op can land in node. *nonzero is set when the
// operand then cannot be zero.
FpInterval fp_interval_backward(const FpFormat *format, FpOp op, FpInterval node, bool *nonzero);

// --- Stages ---------------------------------------------------------------------

enum FpNodeKind : uint32_t {
  FP_NODE_VAR = 0,
  FP_NODE_CONST = 1,
  FP_NODE_UNARY = 2,   // op, left
  FP_NODE_BINARY = 3,  // op, left, right
  FP_NODE_OPAQUE = 4,  // also the node of a conversion term
};

struct FpIntervalConstraint;

struct FpIntervalNode {
  FpNodeKind kind;
  FpOp op;
  FpIntervalNode *left;
  FpIntervalNode *right;
  FpInterval interval;
  std::vector<FpIntervalNode *> parents;  // a node used twice is entered twice
  std::vector<FpIntervalConstraint *> constraints;
  uint8_t queued;
  uint8_t nonzero;  // known to differ from zero (it may still be NaN)
};

// lhs op rhs, op a comparison code of the stage's format after negation.
// A weak constraint comes from a false atom: it holds when either side is
// NaN too, so it narrows only once both sides are known not to be NaN.
struct FpIntervalConstraint {
  FpIntervalNode *lhs;
  FpIntervalNode *rhs;
  int32_t op;
  uint8_t weak;
  uint8_t queued;
};

// The queue work one stage may do over its life; when it is spent the stage
// stops propagating and its intervals so far (sound, possibly loose) stand.
// Rounding can make a cycle creep one unit per pass (x >= 0, y = x + 1,
// y < x), which would otherwise run for ever.
constexpr int64_t FP_STAGE_QUEUE_BUDGET = 200000;

FpIntervalStage *fp_stage_new(FpPrecision precision);
inline FpIntervalStage *fp32_stage_new() { return fp_stage_new(FP_PRECISION_32); }
inline FpIntervalStage *fp64_stage_new() { return fp_stage_new(FP_PRECISION_64); }
void fp_stage_free(FpIntervalStage *stage);  // null is fine
const FpFormat *fp_stage_format(const FpIntervalStage *stage);

// Takes one atom in. fp32 is the fp32 stage the fp64 stage reads for
// "fp32_to_fp64" (ignored by an fp32 stage, may be null).
void fp_stage_add_atom(FpIntervalStage *stage, IntIntervalStage *ints, FpIntervalStage *fp32,
                       const SmtProp *atom, bool negated);
inline void fp32_stage_add_atom(FpIntervalStage *stage, IntIntervalStage *ints, const SmtProp *atom,
                                bool negated) {
  fp_stage_add_atom(stage, ints, nullptr, atom, negated);
}
inline void fp64_stage_add_atom(FpIntervalStage *stage, IntIntervalStage *ints, FpIntervalStage *fp32,
                                const SmtProp *atom, bool negated) {
  fp_stage_add_atom(stage, ints, fp32, atom, negated);
}
void fp_stage_propagate(FpIntervalStage *stage);
int fp_stage_has_conflict(const FpIntervalStage *stage);  // 0 for a missing stage
bool fp_stage_budget_spent(const FpIntervalStage *stage);

FpIntervalNode *fp_stage_term_node(FpIntervalStage *stage, IntIntervalStage *ints, FpIntervalStage *fp32,
                                   const SmtTerm *term);
inline FpIntervalNode *fp32_stage_term_node(FpIntervalStage *stage, IntIntervalStage *ints,
                                            const SmtTerm *term) {
  return fp_stage_term_node(stage, ints, nullptr, term);
}
inline FpIntervalNode *fp64_stage_term_node(FpIntervalStage *stage, IntIntervalStage *ints,
                                            const SmtTerm *term, FpIntervalStage *fp32) {
  return fp_stage_term_node(stage, ints, fp32, term);
}
// Builds the term's nodes, propagates and gives the term's interval; a
// missing stage or term gives the full range with NaN.
FpInterval fp_stage_term_interval(FpIntervalStage *stage, IntIntervalStage *ints, FpIntervalStage *fp32,
                                  const SmtTerm *term);
inline FpInterval fp32_stage_term_interval(FpIntervalStage *stage, IntIntervalStage *ints,
                                           const SmtTerm *term) {
  return fp_stage_term_interval(stage, ints, nullptr, term);
}

FpIntervalNode *fp_stage_opaque_node(FpIntervalStage *stage);
FpIntervalNode *fp_stage_const_node(FpIntervalStage *stage, FpInterval interval);
FpIntervalNode *fp_stage_keyed_node(FpIntervalStage *stage, const SmtTerm *term, FpInterval interval);
FpIntervalNode *fp_stage_unary_node(FpIntervalStage *stage, FpOp op, FpIntervalNode *operand);
FpIntervalNode *fp_stage_binary_node(FpIntervalStage *stage, FpOp op, FpIntervalNode *left,
                                     FpIntervalNode *right);
// The term table's hash of a conversion term.
uint64_t fp_stage_term_hash(const SmtTerm *term);
void fp_stage_enqueue_term(FpIntervalStage *stage, FpIntervalNode *node);
void fp_stage_narrow(FpIntervalStage *stage, FpIntervalNode *node, FpInterval interval);
void fp_stage_mark_nonzero(FpIntervalStage *stage, FpIntervalNode *node);
// x <= y (x < y when strict), both known not to be NaN.
void fp_stage_less(FpIntervalStage *stage, FpIntervalNode *x, FpIntervalNode *y, bool strict);

// --- The same operations under their per-format names -------------------------
// Each takes a stage of its own format; the bodies above serve both.

inline void fp32_stage_free(FpIntervalStage *stage) { fp_stage_free(stage); }
inline void fp64_stage_free(FpIntervalStage *stage) { fp_stage_free(stage); }
inline void fp32_stage_propagate(FpIntervalStage *stage) { fp_stage_propagate(stage); }
inline void fp64_stage_propagate(FpIntervalStage *stage) { fp_stage_propagate(stage); }
inline int fp32_stage_has_conflict(const FpIntervalStage *stage) { return fp_stage_has_conflict(stage); }
inline int fp64_stage_has_conflict(const FpIntervalStage *stage) { return fp_stage_has_conflict(stage); }
inline FpInterval fp64_stage_term_interval(FpIntervalStage *stage, IntIntervalStage *ints, const SmtTerm *term,
                                           FpIntervalStage *fp32) {
  return fp_stage_term_interval(stage, ints, fp32, term);
}
inline FpIntervalNode *fp32_stage_opaque_node(FpIntervalStage *s) { return fp_stage_opaque_node(s); }
inline FpIntervalNode *fp64_stage_opaque_node(FpIntervalStage *s) { return fp_stage_opaque_node(s); }
inline FpIntervalNode *fp32_stage_const_node(FpIntervalStage *s, FpInterval t) { return fp_stage_const_node(s, t); }
inline FpIntervalNode *fp64_stage_const_node(FpIntervalStage *s, FpInterval t) { return fp_stage_const_node(s, t); }
inline FpIntervalNode *fp32_stage_keyed_node(FpIntervalStage *s, const SmtTerm *term, FpInterval t) {
  return fp_stage_keyed_node(s, term, t);
}
inline FpIntervalNode *fp64_stage_keyed_node(FpIntervalStage *s, const SmtTerm *term, FpInterval t) {
  return fp_stage_keyed_node(s, term, t);
}
inline FpIntervalNode *fp32_stage_unary_node(FpIntervalStage *s, FpOp op, FpIntervalNode *operand) {
  return fp_stage_unary_node(s, op, operand);
}
inline FpIntervalNode *fp64_stage_unary_node(FpIntervalStage *s, FpOp op, FpIntervalNode *operand) {
  return fp_stage_unary_node(s, op, operand);
}
inline FpIntervalNode *fp32_stage_binary_node(FpIntervalStage *s, FpOp op, FpIntervalNode *l, FpIntervalNode *r) {
  return fp_stage_binary_node(s, op, l, r);
}
inline FpIntervalNode *fp64_stage_binary_node(FpIntervalStage *s, FpOp op, FpIntervalNode *l, FpIntervalNode *r) {
  return fp_stage_binary_node(s, op, l, r);
}
inline void fp32_stage_enqueue_term(FpIntervalStage *s, FpIntervalNode *n) { fp_stage_enqueue_term(s, n); }
inline void fp64_stage_enqueue_term(FpIntervalStage *s, FpIntervalNode *n) { fp_stage_enqueue_term(s, n); }
inline void fp32_stage_narrow(FpIntervalStage *s, FpIntervalNode *n, FpInterval t) { fp_stage_narrow(s, n, t); }
inline void fp64_stage_narrow(FpIntervalStage *s, FpIntervalNode *n, FpInterval t) { fp_stage_narrow(s, n, t); }
inline void fp32_stage_mark_nonzero(FpIntervalStage *s, FpIntervalNode *n) { fp_stage_mark_nonzero(s, n); }
inline void fp64_stage_mark_nonzero(FpIntervalStage *s, FpIntervalNode *n) { fp_stage_mark_nonzero(s, n); }
inline void fp32_stage_less(FpIntervalStage *s, FpIntervalNode *x, FpIntervalNode *y, bool strict) {
  fp_stage_less(s, x, y, strict);
}
inline void fp64_stage_less(FpIntervalStage *s, FpIntervalNode *x, FpIntervalNode *y, bool strict) {
  fp_stage_less(s, x, y, strict);
}
inline FpInterval fp32_interval_neg(FpInterval a) { return fp_interval_neg(a); }
inline FpInterval fp64_interval_neg(FpInterval a) { return fp_interval_neg(a); }
inline FpInterval int_interval_to_fp32(const IntInterval *i) { return int_interval_to_fp(fp_format(FP_PRECISION_32), i); }
inline FpInterval int_interval_to_fp64(const IntInterval *i) { return int_interval_to_fp(fp_format(FP_PRECISION_64), i); }
