// Linear integer arithmetic by Fourier-Motzkin elimination.
//
// A row c0 + c1*x1 + ... + cn*xn r 0 is a coefficient vector of n + 1 entries
// (entry 0 the constant) and a relation r. Equalities are substituted away
// first, then every remaining variable is eliminated by combining rows of
// opposite sign; the variable-free rows that remain decide. The elimination
// is the rational procedure, so "infeasible" is always sound while
// "feasible" may be given for a set without integer solution.
//
// The variables SMT_INT8_MAX .. SMT_INT64_MAX (the special ids, -1 when
// absent) are symbolic constants: never eliminated, valued 127, 32767,
// 2147483647 and 9223372036854775807 when the variable-free rows are read.
//
// Lists are singly linked, grow at the front and end in a sentinel node
// without vector whose next is null.
//
// The GMP form is the main one; the 64-bit form (InequList, fme_check) serves
// the proof-producing checks and keeps every value in the signed 32-bit range
// or stops with an internal error.
#pragma once

#include <gmp.h>

#include <cstdint>

// Relations of a row.
constexpr int32_t kFmeLe = -1;  // "<= 0"
constexpr int32_t kFmeLt = 1;   // "< 0"
constexpr int32_t kFmeEq = 0;   // "= 0"

// Elimination can grow without limit (P * N new rows per variable). A run
// that would hold more rows than this answers feasible (1): unknown, never a
// wrong "infeasible". 20000 rows of a few dozen entries stay within a few
// megabytes and a fraction of a second per run.
constexpr uint64_t kFmeDefaultRowBudget = 20000;

// GMP row list node; core holds the atom ids the row was built from.
struct InequListGmp {
  mpz_t *vec;  // n + 1 entries; null in the sentinel
  int32_t relation;
  int32_t core_cnt;
  int32_t *core;  // core_cnt ids; null when core_cnt is 0
  InequListGmp *next;
};

// 64-bit row list node (no core).
struct InequList {
  int64_t *vec;  // n + 1 entries; null in the sentinel
  int32_t relation;
  InequList *next;
};

struct XnPartition {
  InequListGmp *positive;
  InequListGmp *negative;
  InequListGmp *rest;
};

struct XnPartition64 {
  InequList *positive;
  InequList *negative;
  InequList *rest;
};

struct FmeSpecialIds {
  int32_t int8_id, int16_id, int32_id, int64_id;  // -1 when absent
};

// --- GMP form -------------------------------------------------------------------

InequListGmp *InequListGmp_new();  // an empty list (its sentinel)
// A node with a zeroed vector of n + 1 entries, the relation and a copy of the
// core, not linked.
InequListGmp *InequListGmp_node(int32_t n, int32_t relation, const int32_t *core, int32_t core_cnt);
InequListGmp *InequListGmp_push(InequListGmp *list, InequListGmp *node);  // node at the front
mpz_t *mpz_vec_new(int32_t n);             // n + 1 zero entries
void mpz_vec_free(mpz_t *vec, int32_t n);  // null: nothing

// Copies with every row (vector, relation, core), in reverse order.
InequListGmp *copy_InequList_gmp(const InequListGmp *list, int32_t n);
void free_InequList_gmp(InequListGmp *list, int32_t n);
XnPartition eliminate_xn_gmp(InequListGmp *list, int32_t var);
InequListGmp *generate_new_constraint_list_gmp(const InequListGmp *positive, const InequListGmp *negative,
                                               int32_t n, int32_t var);
void print_InequList_gmp(const InequListGmp *list, int32_t n);

// 1 feasible, 0 infeasible. eqs stays the caller's and is modified; ineqs is
// taken. present: n + 1 flags (nonzero: the variable may be eliminated),
// modified. core_cnt/core, when given, are reset first (a previous core is
// released) and receive the core of an infeasible answer.
int fme_check_gmp(InequListGmp *eqs, InequListGmp *ineqs, int32_t *present, int32_t n, FmeSpecialIds special,
                  int32_t *core_cnt, int32_t **core);

// The row budget of fme_check_gmp (tests lower it); returns the previous one.
uint64_t fme_set_row_budget(uint64_t rows);
uint64_t fme_row_budget();
void FmeReset();  // budget back to kFmeDefaultRowBudget

// --- 64-bit form ----------------------------------------------------------------

InequList *InequList_new();
void InequList_free(InequList *list);
InequList *InequList_node(int32_t n, int32_t relation);  // zeroed vector, not linked
InequList *InequList_push(InequList *list, InequList *node);
InequList *copy_InequList(const InequList *list, int32_t n);  // keeps the order
XnPartition64 eliminate_xn(InequList *list, int32_t var);
InequList *generate_new_constraint_list(const InequList *positive, const InequList *negative, int32_t n,
                                        int32_t var);
void print_InequList(const InequList *list, int32_t n);
int64_t gcd_int64(int64_t a, int64_t b);
bool fits_int32_sum(int64_t a, int64_t b);

// eqs stays the caller's; ineqs is taken. 1 feasible, 0 infeasible.
int fme_check(InequList *eqs, InequList *ineqs, int32_t *present, int32_t n, FmeSpecialIds special);
// The GMP check over converted rows; releases the converted equalities and the
// 64-bit inequality list.
int fme_check_int64(InequList *eqs, InequList *ineqs, int32_t *present, int32_t n, FmeSpecialIds special);
InequListGmp *mpz_init_set_smt_int(const InequList *list, int32_t n);
