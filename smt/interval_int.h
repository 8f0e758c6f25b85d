// Integer stage of the interval check: exact GMP intervals over the integer
// atoms of a model. The floating-point stages read it for integer-to-float
// conversions.
//
// Every distinct subterm is one node (hash-consed), every atom one
// constraint between two nodes; propagation narrows the nodes' intervals
// until nothing changes or one becomes empty (a conflict). A stage owns all
// its nodes, constraints and bounds; intervals returned by value belong to
// the caller (int_interval_clear).
//
// Budget: propagation can climb forever (x < y, y < x over values bounded
// below only; y > x*x, x > y, x >= 2 squares its bounds on every pass). A
// stage works at most kIntStageWorkBudget queue entries and stops as soon
// as a finite bound needs more than kIntStageBoundBits bits; it then counts
// as "no conflict", and the intervals reached so far stay sound.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <memory>

struct SmtTerm;
struct SmtProp;
struct IntIntervalStage;

// The MurmurHash3 64-bit finalizer, with which every interval stage hashes
// its tables.
inline uint64_t interval_fmix64(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// A set of integers between two bounds; an infinity flag of -1/+1 stands for
// minus/plus infinity, 0 for the finite bound beside it.
struct IntInterval {
  int32_t lo_inf;
  mpz_t lo;
  int32_t hi_inf;
  mpz_t hi;
  uint8_t empty;
};

// Releases the bounds of an interval returned by value.
void int_interval_clear(IntInterval *interval);
// A missing interval counts as empty.
int int_interval_is_empty(const IntInterval *interval);
// Bounds as doubles rounded outward (minus/plus infinity when unbounded).
double int_interval_lower_double(const IntInterval *interval);
double int_interval_upper_double(const IntInterval *interval);

// The interval of an integer term computed bottom-up after propagation.
IntInterval int_stage_eval_term(IntIntervalStage *stage, const SmtTerm *term);

// --- Interval arithmetic (each result is new; operands are unchanged) ---------
//
// Results are normalised: crossing bounds give the empty interval, whose
// flags and bounds are all 0. Quotients bound the integer quotient whatever
// its rounding; a divisor range holding 0 gives the full range.

IntInterval int_interval_full();
IntInterval int_interval_empty();
IntInterval int_interval_point(const mpz_t value);
// lo_inf/hi_inf as in IntInterval; the finite values are read only when the
// flag beside them is 0. The result is normalised.
IntInterval int_interval_make(int32_t lo_inf, const mpz_t lo, int32_t hi_inf, const mpz_t hi);
IntInterval int_interval_copy(const IntInterval *interval);
IntInterval int_interval_add(const IntInterval *a, const IntInterval *b);
IntInterval int_interval_sub(const IntInterval *a, const IntInterval *b);
IntInterval int_interval_neg(const IntInterval *a);
IntInterval int_interval_mul(const IntInterval *a, const IntInterval *b);
IntInterval int_interval_div(const IntInterval *a, const IntInterval *b);
IntInterval int_interval_meet(const IntInterval *a, const IntInterval *b);
// Same emptiness and, when not empty, the same bounds.
bool int_interval_equal(const IntInterval *a, const IntInterval *b);

// --- The stage -------------------------------------------------------------------

constexpr int64_t kIntStageWorkBudget = 1 << 16;  // node and constraint queue entries worked
constexpr size_t kIntStageBoundBits = 4096;       // bits of one finite bound

enum IntNodeKind : uint32_t {
  INT_NODE_VAR = 0,
  INT_NODE_CONST = 1,
  INT_NODE_UNARY = 2,   // op, left
  INT_NODE_BINARY = 3,  // op, left, right
  INT_NODE_OPAQUE = 4,  // a term the stage does not interpret; never shared
};

enum IntNodeOp : uint32_t {
  INT_OP_ADD = 0,
  INT_OP_SUB = 1,
  INT_OP_NEG = 2,  // the only unary operator
  INT_OP_MUL = 3,
  INT_OP_DIV = 4,
};

struct IntNodeCell;        // list cell: a node
struct IntConstraintCell;  // list cell: a constraint

struct IntIntervalNode {
  uint32_t kind;  // IntNodeKind
  uint32_t op;    // IntNodeOp, operation nodes
  IntIntervalNode *left;
  IntIntervalNode *right;
  IntInterval interval;
  IntNodeCell *parents;            // a node that is both operands is entered twice
  IntConstraintCell *constraints;  // a constraint over this node on both sides is entered twice
  uint8_t queued;
};

// A comparison between two nodes; op is SMT_LE .. SMT_EQ after negation.
struct IntIntervalConstraint {
  IntIntervalNode *lhs;
  IntIntervalNode *rhs;
  uint32_t op;
  uint8_t queued;
  IntIntervalConstraint *next;  // the stage's list of all constraints
};

IntIntervalStage *int_stage_new();
void int_stage_free(IntIntervalStage *stage);  // null is fine
// Releases the emptied stage kept for the next int_stage_new.
void IntIntervalStageReset();
// Takes in one assigned atom (negated when the model makes it false). A
// missing atom or stage does nothing; so does any atom once the stage has a
// conflict.
void int_stage_add_atom(IntIntervalStage *stage, const SmtProp *atom, int negated);
void int_stage_propagate(IntIntervalStage *stage);
int int_stage_has_conflict(const IntIntervalStage *stage);  // 0 for a missing stage
// Whether propagation stopped at the work budget or the bound size.
int int_stage_budget_spent(const IntIntervalStage *stage);  // 0 for a missing stage
// The node of a term (built when absent; borrowed from the stage).
IntIntervalNode *int_stage_term_node(IntIntervalStage *stage, const SmtTerm *term);

struct IntIntervalStageDeleter {
  void operator()(IntIntervalStage *stage) const { int_stage_free(stage); }
};
using IntIntervalStageOwner = std::unique_ptr<IntIntervalStage, IntIntervalStageDeleter>;
