/*
 * Decides whether linear equalities and inequalities can hold together, by Fourier-Motzkin
 * elimination. A row stands for vec[0] + vec[1]*x1 + ... + vec[n]*xn compared with 0, and a list
 * ends in a sentinel node without a row, so loops stop at next == nullptr. Equalities are
 * substituted into later equalities and the inequalities, then ordinary variables are eliminated
 * one by one, and the remaining rows are judged by the values of the special variables. The steps
 * exist with GMP numbers and with 64-bit numbers whose results must fit 32 bits. The checks
 * consume the inequalities; the equalities stay with the caller.
 */
#include "smt/fme.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/memory.h"
#include "smt/smt_infra.h"
#include "smt/smt_preprocess.h"

namespace {

// Number of rows the GMP elimination may reach before it gives up. Cached entailment answers
// depend on it too, through fme_row_budget in their key.
uint64_t g_row_budget = kFmeDefaultRowBudget;

// Leaves by smt_throw and does not return, so a caller has to release what it owns before the
// call.
[[noreturn]] void FmeFail(const char *message) {
  printf("%s\n", message);
  smt_throw(-1);
}

// The special variables, by position 8, 16, 32, 64.
const char *const kSpecialNames[4] = {"SMT_INT8_MAX", "SMT_INT16_MAX", "SMT_INT32_MAX",
                                      "SMT_INT64_MAX"};

// An absent special variable has the id -1 and matches no column, since columns are numbered from
// 1. Special variables are not pivoted on or eliminated, because their values are known.
bool IsSpecial(const FmeSpecialIds &s, int32_t i) {
  return i == s.int8_id || i == s.int16_id || i == s.int32_id || i == s.int64_id;
}

// s = c0 + the special coefficients times their values.
void SpecialSum(mpz_t s, const mpz_t *vec, const FmeSpecialIds &sp) {
  // Evaluates a row in which no ordinary variable is left. With a constant of 5 and the
  // coefficient -1 on a variable worth 127, s becomes 5 - 127 = -122.
  mpz_set(s, vec[0]);
  const int32_t ids[4] = {sp.int8_id, sp.int16_id, sp.int32_id, sp.int64_id};
  mpz_t value;
  mpz_init(value);
  for (int k = 0; k < 4; k++) {
    if (ids[k] == -1 || mpz_sgn(vec[ids[k]]) == 0) continue;
    smt_limit_value(kSpecialNames[k], value);
    mpz_addmul(s, value, vec[ids[k]]);
  }
  mpz_clear(value);
}

// Merges two lists of ids in order of first appearance and drops repeats and ids of 0 or less: {3,
// 5} and {5, 0, 7} give {3, 5, 7}. An empty union is null with count 0. With b null and bc 0 it
// makes a copy of a.
int32_t *CoreUnion(const int32_t *a, int32_t ac, const int32_t *b, int32_t bc, int32_t *out_cnt) {
  *out_cnt = 0;
  if (ac + bc <= 0) return nullptr;
  int32_t *r = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * static_cast<size_t>(ac + bc)));
  int32_t cnt = 0;
  for (int pass = 0; pass < 2; pass++) {
    const int32_t *src = pass == 0 ? a : b;
    int32_t sc = pass == 0 ? ac : bc;
    for (int32_t i = 0; i < sc; i++) {
      int32_t id = src[i];
      if (id <= 0) continue;
      bool seen = false;
      for (int32_t k = 0; k < cnt && !seen; k++) seen = r[k] == id;
      if (!seen) r[cnt++] = id;
    }
  }
  if (cnt == 0) {
    free(r);
    return nullptr;
  }
  *out_cnt = cnt;
  return r;
}

void NodeSetCoreUnion(InequListGmp *target, const int32_t *a, int32_t ac, const int32_t *b, int32_t bc) {
  int32_t cnt;
  // The union is built before the old core is freed, because a or b may be that very core, as in
  // EqSubst.
  int32_t *core = CoreUnion(a, ac, b, bc, &cnt);
  free(target->core);
  target->core = core;
  target->core_cnt = cnt;
}

void NodeFree(InequListGmp *node, int32_t n) {
  mpz_vec_free(node->vec, n);
  free(node->core);
  free(node);
}

void CoreOut(const InequListGmp *row, int32_t *core_cnt, int32_t **core) {
  // A caller that wants no core passes null for either pointer. Otherwise it receives an array of
  // its own, which it has to free.
  if (core_cnt == nullptr || core == nullptr) return;
  *core = CoreUnion(row->core, row->core_cnt, nullptr, 0, core_cnt);
}

void CoreOutPair(const InequListGmp *e, const InequListGmp *q, int32_t *core_cnt, int32_t **core) {
  if (core_cnt == nullptr || core == nullptr) return;
  *core = CoreUnion(e->core, e->core_cnt, q->core, q->core_cnt, core_cnt);
}

// Takes the highest ordinary column with a coefficient. 0 can stand for "none" because column 0
// holds the constant.
int32_t Pivot(const mpz_t *vec, int32_t n, const FmeSpecialIds &sp) {
  for (int32_t i = n; i >= 1; i--) {
    if (!IsSpecial(sp, i) && mpz_sgn(vec[i]) != 0) return i;
  }
  return 0;
}

// Substitutes equality e (pivot p, 0 for none) into q. False: contradiction
// (e without pivot and not zero). Otherwise q's vector is the result.
bool SubstOne(const InequListGmp *e, int32_t p, InequListGmp *q, int32_t n, const FmeSpecialIds &sp) {
  if (p == 0) {
    mpz_t s;
    mpz_init(s);
    SpecialSum(s, e->vec, sp);
    bool zero = mpz_sgn(s) == 0;
    mpz_clear(s);
    return zero;
  }
  if (mpz_sgn(q->vec[p]) == 0) return true;
  mpz_t a, b, l, me, mq;
  mpz_inits(a, b, l, me, mq, nullptr);
  // Scales both rows to the least common multiple so that column p cancels. With e[p] = 2 and q[p]
  // = 3, l is 6, me 3 and mq -2; the sign change below makes them -3 and 2, and 2*q - 3*e has 6 -
  // 6 = 0 in column p.
  mpz_set(a, e->vec[p]);
  mpz_neg(b, q->vec[p]);
  mpz_lcm(l, a, b);
  mpz_divexact(me, l, a);
  mpz_divexact(mq, l, b);
  // q may be an inequality, and a negative multiplier would turn its direction around. e is an
  // equality, so its multiplier may have either sign.
  if (mpz_sgn(mq) < 0) {
    mpz_neg(me, me);
    mpz_neg(mq, mq);
  }
  for (int32_t i = 0; i <= n; i++) {
    mpz_mul(q->vec[i], q->vec[i], mq);
    mpz_addmul(q->vec[i], e->vec[i], me);
  }
  mpz_clears(a, b, l, me, mq, nullptr);
  return true;
}

// Equality stage. False on a contradiction (core written).
bool EqSubst(InequListGmp *eqs, InequListGmp *ineqs, int32_t *present, int32_t n, const FmeSpecialIds &sp,
             int32_t *core_cnt, int32_t **core) {
  for (InequListGmp *e = eqs; e->next != nullptr; e = e->next) {
    int32_t p = Pivot(e->vec, n, sp);
    // After this round no later equality and no inequality contains p, so the elimination stage
    // can skip it. The later equalities have to be covered as well, or one of them would bring p
    // back into the inequalities.
    if (p != 0) present[p] = 0;
    for (int pass = 0; pass < 2; pass++) {
      InequListGmp *q = pass == 0 ? e->next : ineqs;
      for (; q->next != nullptr; q = q->next) {
        // A row without p stays as it is and keeps its own core, since it does not come to depend
        // on e.
        if (p != 0 && mpz_sgn(q->vec[p]) == 0) continue;
        if (!SubstOne(e, p, q, n, sp)) {
          CoreOutPair(e, q, core_cnt, core);
          return false;
        }
        // The changed row rests on e as well, so its core has to name the origins of both.
        NodeSetCoreUnion(q, e->core, e->core_cnt, q->core, q->core_cnt);
      }
    }
    // An equality without ordinary variables is tested here too, because the loops above test
    // nothing when no row follows it.
    if (p == 0) {
      mpz_t s;
      mpz_init(s);
      SpecialSum(s, e->vec, sp);
      bool zero = mpz_sgn(s) == 0;
      mpz_clear(s);
      if (!zero) {
        CoreOut(e, core_cnt, core);
        return false;
      }
    }
  }
  return true;
}

// --- Duplicate set ---------------------------------------------------------------

struct DedupEntry {
  // Kept so that growing the table need not go over the coefficients again.
  uint64_t hash;
  // Not owned: the row belongs to the working list, and DedupFree leaves it alone.
  InequListGmp *row;
  DedupEntry *next;
};

struct FmeDedupSet {
  uint64_t capacity;
  uint64_t count;
  DedupEntry **buckets;
};

FmeDedupSet DedupNew(uint64_t rows) {
  // The capacity stays a power of two so that h & (capacity - 1) picks a bucket. For 20 rows it
  // goes 16, 32, 64, which leaves the table at most half full at the start.
  uint64_t cap = 16;
  while (cap < 2 * rows) cap *= 2;
  FmeDedupSet set{cap, 0, static_cast<DedupEntry **>(xmalloc(sizeof(DedupEntry *) * cap))};
  memset(set.buckets, 0, sizeof(DedupEntry *) * cap);
  return set;
}

void DedupFree(FmeDedupSet *set) {
  for (uint64_t b = 0; b < set->capacity; b++) {
    for (DedupEntry *e = set->buckets[b]; e != nullptr;) {
      DedupEntry *next = e->next;
      free(e);
      e = next;
    }
  }
  free(set->buckets);
}

void Normalise(mpz_t *vec, int32_t n) {
  mpz_t g;
  mpz_init(g);
  // The divisor is positive, so the direction of the row survives: 4 + 2*x1 <= 0 becomes 2 + x1 <=
  // 0. The constant takes part in the gcd, which keeps the divisions exact. A row of zeros gives 0
  // and is left alone.
  for (int32_t i = 0; i <= n; i++) {
    if (mpz_sgn(vec[i]) != 0) mpz_gcd(g, g, vec[i]);
  }
  if (mpz_cmp_ui(g, 1) > 0) {
    for (int32_t i = 0; i <= n; i++) mpz_divexact(vec[i], vec[i], g);
  }
  mpz_clear(g);
}

uint64_t RowHash(const mpz_t *vec, int32_t n) {
  uint64_t h = 0x14650fb0739d0383ULL;
  // The constant in column 0 is left out, so rows that differ only there meet in one bucket. It
  // also lets DedupInsert replace a stored constant without moving the entry.
  for (int32_t i = 1; i <= n; i++) {
    // The low 32 bits of the magnitude go in, inverted for negative values so that 3 and -3
    // differ. Larger coefficients may collide, which SameVars sorts out.
    uint64_t v = mpz_sgn(vec[i]) == 0 ? 0 : static_cast<uint64_t>(static_cast<uint32_t>(mpz_getlimbn(vec[i], 0)));
    if (mpz_sgn(vec[i]) < 0) v = ~v;
    h = (h ^ (v + 0x9e3779b97f4a7c16ULL + static_cast<uint64_t>(i - 1))) * 0x100000001b3ULL;
  }
  return h;
}

bool SameVars(const mpz_t *a, const mpz_t *b, int32_t n) {
  for (int32_t i = 1; i <= n; i++) {
    if (mpz_cmp(a[i], b[i]) != 0) return false;
  }
  return true;
}

// True when row is new (kept by the set); false when merged into a stored row
// (row released).
bool DedupInsert(FmeDedupSet *set, InequListGmp *row, int32_t n) {
  Normalise(row->vec, n);
  uint64_t h = RowHash(row->vec, n);
  for (DedupEntry *e = set->buckets[h & (set->capacity - 1)]; e != nullptr; e = e->next) {
    if (e->hash != h || !SameVars(e->row->vec, row->vec, n)) continue;
    InequListGmp *stored = e->row;
    // With equal coefficients the larger constant makes the stronger row: x1 + 2 <= 0 implies x1 +
    // 1 <= 0. At equal constants the strict relation is the stronger one. The stored node keeps
    // its place in the working list and takes over constant, relation and core.
    int c = mpz_cmp(row->vec[0], stored->vec[0]);
    if (c > 0 || (c == 0 && row->relation == kFmeLt && stored->relation != kFmeLt)) {
      // Swapping leaves the weaker values in row, where NodeFree releases them together with the
      // node.
      mpz_swap(stored->vec[0], row->vec[0]);
      stored->relation = row->relation;
      int32_t *core = stored->core;
      int32_t cnt = stored->core_cnt;
      stored->core = row->core;
      stored->core_cnt = row->core_cnt;
      row->core = core;
      row->core_cnt = cnt;
    }
    NodeFree(row, n);
    return false;
  }
  // Grows before the table would be more than three quarters full: at capacity 16 the 13th row
  // doubles it, as 4 * 13 = 52 exceeds 48. A new capacity changes the bucket positions, so the
  // entries are linked anew.
  if (4 * (set->count + 1) > 3 * set->capacity) {
    uint64_t cap = set->capacity * 2;
    DedupEntry **buckets = static_cast<DedupEntry **>(xmalloc(sizeof(DedupEntry *) * cap));
    memset(buckets, 0, sizeof(DedupEntry *) * cap);
    for (uint64_t b = 0; b < set->capacity; b++) {
      for (DedupEntry *e = set->buckets[b]; e != nullptr;) {
        DedupEntry *next = e->next;
        e->next = buckets[e->hash & (cap - 1)];
        buckets[e->hash & (cap - 1)] = e;
        e = next;
      }
    }
    free(set->buckets);
    set->buckets = buckets;
    set->capacity = cap;
  }
  DedupEntry *e = static_cast<DedupEntry *>(xmalloc(sizeof(DedupEntry)));
  e->hash = h;
  e->row = row;
  e->next = set->buckets[h & (set->capacity - 1)];
  set->buckets[h & (set->capacity - 1)] = e;
  set->count++;
  return true;
}

void DedupRemove(FmeDedupSet *set, const InequListGmp *row, int32_t n) {
  // The hash can be computed again because a stored row keeps its coefficients; merges change just
  // the constant, relation and core. The entry is then found by address, not by content.
  uint64_t h = RowHash(row->vec, n);
  for (DedupEntry **link = &set->buckets[h & (set->capacity - 1)]; *link != nullptr; link = &(*link)->next) {
    if ((*link)->row == row) {
      DedupEntry *e = *link;
      *link = e->next;
      free(e);
      set->count--;
      return;
    }
  }
}

// Chooses the next variable (0 when none is left).
int32_t ChooseVar(const InequListGmp *work, const int32_t *present, const char *eliminated, int32_t n,
                  const FmeSpecialIds &sp) {
  // Prefers the variable whose elimination makes the fewest new rows, the positive count times the
  // negative count. On equal cost fewer occurrences win, and on a full tie the higher index:
  // counts 2 and 3 cost 6 with 5 occurrences and beat 1 and 6 with 7. A variable that occurs with
  // one sign only costs 0, since its rows vanish without successors.
  int32_t best = 0;
  uint64_t best_cost = 0, best_occ = 0;
  for (int32_t v = 1; v <= n; v++) {
    if (present[v] == 0 || eliminated[v] != 0 || IsSpecial(sp, v)) continue;
    uint64_t pos = 0, neg = 0;
    for (const InequListGmp *r = work; r->next != nullptr; r = r->next) {
      int s = mpz_sgn(r->vec[v]);
      if (s > 0) pos++;
      if (s < 0) neg++;
    }
    // Saturates at UINT64_MAX instead of wrapping, so that a huge product does not look cheap.
    uint64_t cost = (pos != 0 && neg > UINT64_MAX / pos) ? UINT64_MAX : pos * neg;
    uint64_t occ = pos + neg;
    if (best == 0 || cost < best_cost || (cost == best_cost && occ <= best_occ)) {
      best = v;
      best_cost = cost;
      best_occ = occ;
    }
  }
  return best;
}

uint64_t PosNegProduct(const InequListGmp *work, int32_t v) {
  uint64_t pos = 0, neg = 0;
  for (const InequListGmp *r = work; r->next != nullptr; r = r->next) {
    int s = mpz_sgn(r->vec[v]);
    if (s > 0) pos++;
    if (s < 0) neg++;
  }
  return (pos != 0 && neg > UINT64_MAX / pos) ? UINT64_MAX : pos * neg;
}

// Elimination stage. Takes ineqs. Returns the working list, or null when the
// row budget ran out (everything released).
InequListGmp *Eliminate(InequListGmp *ineqs, const int32_t *present, int32_t n, const FmeSpecialIds &sp) {
  uint64_t k = 0;
  for (const InequListGmp *r = ineqs; r->next != nullptr; r = r->next) k++;
  FmeDedupSet set = DedupNew(k);
  InequListGmp *work = InequListGmp_new();
  InequListGmp *r = ineqs;
  while (r->next != nullptr) {
    InequListGmp *next = r->next;
    // DedupInsert frees a row that it merges, so r must not be used after it returns false. This
    // is why next is read first.
    if (DedupInsert(&set, r, n)) work = InequListGmp_push(work, r);
    r = next;
  }
  free(r);  // the input sentinel
  char *eliminated = static_cast<char *>(xmalloc(static_cast<size_t>(n) + 1));
  memset(eliminated, 0, static_cast<size_t>(n) + 1);
  for (;;) {
    int32_t v = ChooseVar(work, present, eliminated, n, sp);
    if (v == 0) break;
    eliminated[v] = 1;
    uint64_t product = PosNegProduct(work, v);
    // set.count still includes the rows about to go, so the test is on the strict side: with 10
    // rows, 3 of them positive and 4 negative in v, 10 + 12 = 22 is compared although at most 15
    // rows would remain.
    if (product > g_row_budget || set.count + product > g_row_budget) {
      free(eliminated);
      DedupFree(&set);
      free_InequList_gmp(work, n);
      return nullptr;
    }
    // The nodes of work are shared out among the three parts, and the rest list carries on as the
    // working list.
    XnPartition part = eliminate_xn_gmp(work, v);
    work = part.rest;
    InequListGmp *fresh = generate_new_constraint_list_gmp(part.positive, part.negative, n, v);
    for (int side = 0; side < 2; side++) {
      InequListGmp *l = side == 0 ? part.positive : part.negative;
      // The set points at these rows, so their entries have to go before the rows are freed.
      for (const InequListGmp *r = l; r->next != nullptr; r = r->next) DedupRemove(&set, r, n);
      free_InequList_gmp(l, n);
    }
    InequListGmp *f = fresh;
    while (f->next != nullptr) {
      InequListGmp *next = f->next;
      if (DedupInsert(&set, f, n)) work = InequListGmp_push(work, f);
      f = next;
    }
    // All rows have been moved or merged by now, and f is the sentinel.
    free(f);
  }
  free(eliminated);
  DedupFree(&set);
  return work;
}

InequListGmp *CombinePair(const InequListGmp *a, const InequListGmp *b, int32_t n, int32_t v) {
  InequListGmp *row = InequListGmp_node(n, kFmeLe, nullptr, 0);
  mpz_t g, ma, mb;
  mpz_inits(g, ma, mb, nullptr);
  // a has a positive and b a negative coefficient at v, so both multipliers come out positive and
  // neither inequality turns around. For 4 and -6, g is 2, ma 3 and mb 2, and 3*4 - 2*6 = 0. ma
  // has to be computed first, because it needs the value of mb that the next step overwrites.
  mpz_neg(mb, b->vec[v]);
  mpz_gcd(g, a->vec[v], mb);
  mpz_divexact(ma, mb, g);         // multiplier of a: -B[v]/g
  mpz_divexact(mb, a->vec[v], g);  // multiplier of b: A[v]/g
  for (int32_t i = 0; i <= n; i++) {
    mpz_mul(row->vec[i], a->vec[i], ma);
    mpz_addmul(row->vec[i], b->vec[i], mb);
  }
  mpz_clears(g, ma, mb, nullptr);
  // A sum is strict as soon as one part is: a < 0 and b <= 0 give a + b < 0.
  row->relation = (a->relation == kFmeLt || b->relation == kFmeLt) ? kFmeLt : kFmeLe;
  NodeSetCoreUnion(row, a->core, a->core_cnt, b->core, b->core_cnt);
  return row;
}

}  // namespace

// --- GMP lists ----------------------------------------------------------------

mpz_t *mpz_vec_new(int32_t n) {
  // There are n + 1 entries, with the constant in column 0. The vector does not record its length,
  // so mpz_vec_free has to be given the same n.
  mpz_t *v = static_cast<mpz_t *>(xmalloc(sizeof(mpz_t) * (static_cast<size_t>(n) + 1)));
  for (int32_t i = 0; i <= n; i++) mpz_init(v[i]);
  return v;
}

void mpz_vec_free(mpz_t *vec, int32_t n) {
  if (vec == nullptr) return;
  for (int32_t i = 0; i <= n; i++) mpz_clear(vec[i]);
  free(vec);
}

InequListGmp *InequListGmp_new() {
  // The zeroed node is an empty list, a sentinel without vector, core or successor.
  // InequListGmp_node starts from it as well.
  InequListGmp *s = static_cast<InequListGmp *>(xmalloc(sizeof(InequListGmp)));
  memset(s, 0, sizeof(*s));
  return s;
}

InequListGmp *InequListGmp_node(int32_t n, int32_t relation, const int32_t *core, int32_t core_cnt) {
  InequListGmp *node = InequListGmp_new();
  node->vec = mpz_vec_new(n);
  node->relation = relation;
  if (core_cnt > 0) {
    node->core = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * static_cast<size_t>(core_cnt)));
    memcpy(node->core, core, sizeof(int32_t) * static_cast<size_t>(core_cnt));
    node->core_cnt = core_cnt;
  }
  return node;
}

InequListGmp *InequListGmp_push(InequListGmp *list, InequListGmp *node) {
  node->next = list;
  return node;
}

InequListGmp *copy_InequList_gmp(const InequListGmp *list, int32_t n) {
  if (list == nullptr) FmeFail("error in copy_InequList_gmp, invalid nullptr");
  InequListGmp *out = InequListGmp_new();
  // Pushing reverses the order of the rows, in contrast to copy_InequList, which keeps it.
  for (const InequListGmp *r = list; r->next != nullptr; r = r->next) {
    InequListGmp *c = InequListGmp_node(n, r->relation, r->core, r->core_cnt);
    for (int32_t i = 0; i <= n; i++) mpz_set(c->vec[i], r->vec[i]);
    out = InequListGmp_push(out, c);
  }
  return out;
}

void free_InequList_gmp(InequListGmp *list, int32_t n) {
  while (list != nullptr) {
    InequListGmp *next = list->next;
    NodeFree(list, n);
    list = next;
  }
}

namespace {

// Moves the rows of list (which ends in its sentinel) by the sign of sign(row):
// positive and negative rows are pushed on part's lists, the others keep
// their order in part->rest, which ends in the input's sentinel. Serves the
// GMP and the 64-bit row forms alike.
template <typename Row, typename Part, typename Sign>
void SplitBySign(Row *list, Part *part, Sign sign) {
  Row *rest_head = nullptr, *rest_tail = nullptr;
  Row *r = list;
  while (r->next != nullptr) {
    // Read before the node is relinked below, which overwrites r->next.
    Row *next = r->next;
    const int s = sign(r);
    if (s != 0) {
      Row *&side = s > 0 ? part->positive : part->negative;
      r->next = side;
      side = r;
    } else {
      r->next = nullptr;
      if (rest_tail == nullptr) rest_head = r;
      else rest_tail->next = r;
      rest_tail = r;
    }
    r = next;
  }
  // r is now the input's sentinel. It closes the rest list, or is the whole of it when no row had
  // sign 0.
  if (rest_tail == nullptr) rest_head = r;
  else rest_tail->next = r;
  part->rest = rest_head;
}

}  // namespace

XnPartition eliminate_xn_gmp(InequListGmp *list, int32_t var) {
  if (list == nullptr) {
    fprintf(stderr, "Error: Null pointer in eliminate_xn_gmp\n");
    smt_throw(-1);
  }
  XnPartition part{InequListGmp_new(), InequListGmp_new(), nullptr};
  SplitBySign(list, &part, [var](const InequListGmp *row) { return mpz_sgn(row->vec[var]); });
  return part;
}

InequListGmp *generate_new_constraint_list_gmp(const InequListGmp *positive, const InequListGmp *negative,
                                               int32_t n, int32_t var) {
  if (positive == nullptr || negative == nullptr) {
    FmeFail("error in generate_new_constraint_list_gmp, should have tail pointer");
  }
  InequListGmp *out = InequListGmp_new();
  // Each positive row meets each negative one, so 3 and 4 rows give 12 new ones. The inputs are
  // only read, and the caller still has to free them.
  for (const InequListGmp *a = positive; a->next != nullptr; a = a->next) {
    for (const InequListGmp *b = negative; b->next != nullptr; b = b->next) {
      out = InequListGmp_push(out, CombinePair(a, b, n, var));
    }
  }
  return out;
}

void print_InequList_gmp(const InequListGmp *list, int32_t n) {
  // A constant of -3 with the coefficient 2 on x1 prints as "-3+2*x1 <= 0". Zero terms are left
  // out, and the sentinel gives an empty line.
  for (const InequListGmp *r = list; r != nullptr; r = r->next) {
    if (r->vec != nullptr) {
      bool printed = false;
      if (mpz_sgn(r->vec[0]) != 0) {
        gmp_printf("%Zd", r->vec[0]);
        printed = true;
      }
      for (int32_t i = 1; i <= n; i++) {
        int s = mpz_sgn(r->vec[i]);
        if (s == 0) continue;
        mpz_t mag;
        mpz_init(mag);
        mpz_abs(mag, r->vec[i]);
        char *text = mpz_get_str(nullptr, 10, mag);
        if (!printed) {
          printf(s < 0 ? "-%s*x%d" : "%s*x%d", text, i);
        } else {
          printf("%s%s*x%d", s < 0 ? "-" : "+", text, i);
        }
        printed = true;
        free(text);
        mpz_clear(mag);
      }
      if (!printed) printf("0");
      printf("%s", r->relation == kFmeLe ? " <= 0" : r->relation == kFmeLt ? " < 0" : " = 0");
    }
    printf("\n");
  }
}

int fme_check_gmp(InequListGmp *eqs, InequListGmp *ineqs, int32_t *present, int32_t n, FmeSpecialIds special,
                  int32_t *core_cnt, int32_t **core) {
  // *core is freed before it is cleared, so on entry it has to be null or a heap array, not an
  // uninitialised pointer.
  if (core_cnt != nullptr) *core_cnt = 0;
  if (core != nullptr) {
    free(*core);
    *core = nullptr;
  }
  if (eqs != nullptr && eqs->next != nullptr && !EqSubst(eqs, ineqs, present, n, special, core_cnt, core)) {
    free_InequList_gmp(ineqs, n);
    return 0;
  }
  InequListGmp *work = Eliminate(ineqs, present, n, special);
  if (work == nullptr) return 1;  // row budget exhausted: unknown, reported as feasible
  // 1 is no promise of an integer solution: 2*x1 - 1 <= 0 and 1 - 2*x1 <= 0 combine to 0 <= 0 and
  // give 1, although no integer satisfies both.
  int answer = 1;
  mpz_t s;
  mpz_init(s);
  for (const InequListGmp *r = work; r->next != nullptr; r = r->next) {
    // Every ordinary variable left in a row must have been eliminated: a
    // coefficient of one that was not would silently drop a term.
    for (int32_t i = 1; i <= n; i++) {
      if (!IsSpecial(special, i) && mpz_sgn(r->vec[i]) != 0) {
        mpz_clear(s);
        free_InequList_gmp(work, n);
        FmeFail("error in lia theory deduction, uneliminated variable in a final row");
      }
    }
    SpecialSum(s, r->vec, special);
    int sign = mpz_sgn(s);
    // What is left reads s <= 0 or s < 0, so a sum of 0 breaks only the strict row.
    bool infeasible = (r->relation == kFmeLe && sign > 0) || (r->relation == kFmeLt && sign >= 0);
    if (infeasible) {
      CoreOut(r, core_cnt, core);
      answer = 0;
      break;
    }
  }
  mpz_clear(s);
  free_InequList_gmp(work, n);
  return answer;
}

uint64_t fme_set_row_budget(uint64_t rows) {
  // The old value is returned so that a caller can put it back afterwards.
  uint64_t old = g_row_budget;
  g_row_budget = rows;
  return old;
}

uint64_t fme_row_budget() { return g_row_budget; }

void FmeReset() { g_row_budget = kFmeDefaultRowBudget; }

// --- 64-bit form ----------------------------------------------------------------

namespace {

bool InInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

void Node64Free(InequList *node) {
  free(node->vec);
  free(node);
}

int64_t Sum32(int64_t a, int64_t b) {
  if (!fits_int32_sum(a, b)) FmeFail("add overflow");
  return a + b;
}

// Substitution of e (pivot p, 0 none) into q; false on a contradiction.
bool Subst64(const InequList *e, int32_t p, InequList *q, int32_t n, const FmeSpecialIds &sp) {
  if (p == 0) {
    // A multiple of the 64-bit maximum cannot be cancelled by the other terms while their
    // coefficients fit 32 bits, as those reach only about 2^62. The equality is then false without
    // a sum that could overflow.
    if (sp.int64_id != -1 && e->vec[sp.int64_id] != 0) return false;
    int64_t s = e->vec[0];
    if (sp.int8_id != -1) s += 127 * e->vec[sp.int8_id];
    if (sp.int16_id != -1) s += 32767 * e->vec[sp.int16_id];
    if (sp.int32_id != -1) s += 2147483647LL * e->vec[sp.int32_id];
    return s == 0;
  }
  if (q->vec[p] == 0) return true;
  // gcd_int64 may return a negative number, so the signs are put right through ep. For e[p] = 2
  // and q[p] = 3, g is -1, ep -2 and mq 2, and me turns from 3 into -3. The row becomes 2*q - 3*e,
  // as in SubstOne.
  int64_t g = gcd_int64(e->vec[p], -q->vec[p]);
  int64_t ep = e->vec[p] / g;
  int64_t mq = ep < 0 ? -ep : ep;
  int64_t me = -q->vec[p] / g;
  if (ep < 0) me = -me;
  for (int32_t i = 0; i <= n; i++) {
    int64_t pe = me * e->vec[i];
    if (!InInt32(pe)) {
      if (me == -1 && e->vec[i] == INT32_MIN) FmeFail("mul overflow11");
      printf("mul overflow10\n");
      printf("num:%d, r1[num]:%lld, r2[num]:%lld\n", p, static_cast<long long>(e->vec[p]),
             static_cast<long long>(q->vec[p]));
      printf("lcm : %lld, m1:%lld, m2:%lld, i: %d, r1[i]:%lld, r2[i]:%lld\n",
             static_cast<long long>(e->vec[p] * -q->vec[p] / g), static_cast<long long>(me),
             static_cast<long long>(mq), i, static_cast<long long>(e->vec[i]), static_cast<long long>(q->vec[i]));
      smt_throw(-1);
    }
    int64_t pq = mq * q->vec[i];
    if (!InInt32(pq)) FmeFail("mul overflow12");
    q->vec[i] = Sum32(pe, pq);
  }
  return true;
}

int32_t Pivot64(const int64_t *vec, int32_t n, const FmeSpecialIds &sp) {
  for (int32_t i = n; i >= 1; i--) {
    if (!IsSpecial(sp, i) && vec[i] != 0) return i;
  }
  return 0;
}

bool EqSubst64(InequList *eqs, InequList *ineqs, int32_t *present, int32_t n, const FmeSpecialIds &sp) {
  for (InequList *e = eqs; e->next != nullptr; e = e->next) {
    int32_t p = Pivot64(e->vec, n, sp);
    if (p != 0) present[p] = 0;
    for (int pass = 0; pass < 2; pass++) {
      for (InequList *q = pass == 0 ? e->next : ineqs; q->next != nullptr; q = q->next) {
        if (p != 0 && q->vec[p] == 0) continue;
        if (!Subst64(e, p, q, n, sp)) return false;
      }
    }
    if (p == 0) {
      // With p == 0 Subst64 reads e alone, so self merely fills the place of q. The test is needed
      // when no row follows e.
      InequList self{e->vec, e->relation, nullptr};
      if (!Subst64(e, 0, &self, n, sp)) return false;
    }
  }
  return true;
}

InequList *CombinePair64(const InequList *a, const InequList *b, int32_t n, int32_t v) {
  // Both arguments are positive here, so g and the two multipliers are positive as well and the
  // inequalities keep their direction.
  int64_t g = gcd_int64(a->vec[v], -b->vec[v]);
  int64_t mb = a->vec[v] / g;   // multiplier of the negative row
  int64_t ma = -b->vec[v] / g;  // multiplier of the positive row
  // The products are tested before the row exists, so a failure has nothing to release. The sums
  // are tested while it is being filled, which is why that branch frees the row first.
  for (int32_t i = 0; i <= n; i++) {
    if (!InInt32(ma * a->vec[i])) FmeFail("mul overflow13");
  }
  for (int32_t i = 0; i <= n; i++) {
    if (!InInt32(mb * b->vec[i])) FmeFail("mul overflow14");
  }
  InequList *row = InequList_node(n, (a->relation == kFmeLt || b->relation == kFmeLt) ? kFmeLt : kFmeLe);
  for (int32_t i = 0; i <= n; i++) {
    if (!fits_int32_sum(mb * b->vec[i], ma * a->vec[i])) {
      Node64Free(row);
      FmeFail("add overflow");
    }
    row->vec[i] = mb * b->vec[i] + ma * a->vec[i];
  }
  return row;
}

}  // namespace

InequList *InequList_new() {
  InequList *s = static_cast<InequList *>(xmalloc(sizeof(InequList)));
  memset(s, 0, sizeof(*s));
  return s;
}

void InequList_free(InequList *list) {
  while (list != nullptr) {
    InequList *next = list->next;
    Node64Free(list);
    list = next;
  }
}

InequList *InequList_node(int32_t n, int32_t relation) {
  InequList *node = InequList_new();
  node->vec = static_cast<int64_t *>(xmalloc(sizeof(int64_t) * (static_cast<size_t>(n) + 1)));
  memset(node->vec, 0, sizeof(int64_t) * (static_cast<size_t>(n) + 1));
  node->relation = relation;
  return node;
}

InequList *InequList_push(InequList *list, InequList *node) {
  node->next = list;
  return node;
}

InequList *copy_InequList(const InequList *list, int32_t n) {
  if (list == nullptr) FmeFail("error in copy Inequlist, invalid nullptr");
  InequList *head = nullptr, *tail = nullptr;
  for (const InequList *r = list; r != nullptr; r = r->next) {
    InequList *c = r->vec != nullptr ? InequList_node(n, r->relation) : InequList_new();
    c->relation = r->relation;
    if (r->vec != nullptr) memcpy(c->vec, r->vec, sizeof(int64_t) * (static_cast<size_t>(n) + 1));
    if (tail == nullptr) {
      head = c;
    } else {
      tail->next = c;
    }
    tail = c;
    if (r->next == nullptr) break;
  }
  return head;
}

XnPartition64 eliminate_xn(InequList *list, int32_t var) {
  if (list == nullptr) FmeFail("error in eliminate_xn, should have tail pointer");
  XnPartition64 part{InequList_new(), InequList_new(), nullptr};
  SplitBySign(list, &part, [var](const InequList *row) { return row->vec[var] > 0 ? 1 : row->vec[var] < 0 ? -1 : 0; });
  return part;
}

InequList *generate_new_constraint_list(const InequList *positive, const InequList *negative, int32_t n,
                                        int32_t var) {
  if (positive == nullptr || negative == nullptr) {
    FmeFail("error in generate_new_constraint_list, should have tail pointer");
  }
  InequList *out = InequList_new();
  try {
    for (const InequList *a = positive; a->next != nullptr; a = a->next) {
      for (const InequList *b = negative; b->next != nullptr; b = b->next) {
        out = InequList_push(out, CombinePair64(a, b, n, var));
      }
    }
  } catch (...) {
    InequList_free(out);  // an overflow ends the check: the rows made so far go
    throw;
  }
  return out;
}

void print_InequList(const InequList *list, int32_t n) {
  // Stops ahead of the sentinel, which has no vector to read.
  for (const InequList *r = list; r != nullptr && r->next != nullptr; r = r->next) {
    for (int32_t i = 1; i <= n; i++) printf("%lld*x%d + ", static_cast<long long>(r->vec[i]), i);
    printf("%lld ", static_cast<long long>(r->vec[0]));
    printf("%s\n", r->relation == kFmeLe ? "<= 0" : r->relation == kFmeEq ? "= 0" : r->relation == kFmeLt ? "< 0" : "!= 0");
  }
}

int64_t gcd_int64(int64_t a, int64_t b) {
  // The remainder takes the sign of the dividend, so the result can be negative: 2 and -3 give -1.
  // With b == 0 the answer is a itself.
  while (b != 0) {
    int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

bool fits_int32_sum(int64_t a, int64_t b) {
  // Both operands stay well inside the 64-bit range (32-bit products), so the
  // sum itself cannot overflow.
  int64_t s = a + b;
  return InInt32(s);
}

int fme_check(InequList *eqs, InequList *ineqs, int32_t *present, int32_t n, FmeSpecialIds special) {
  // work and part together name the inequality rows still owned, so that the handler below can
  // free them when an overflow ends the check.
  InequList *work = ineqs;
  XnPartition64 part{nullptr, nullptr, nullptr};
  // An overflow ends the check with an internal error; the rows still go.
  try {
    if (eqs != nullptr && eqs->next != nullptr && !EqSubst64(eqs, ineqs, present, n, special)) {
      InequList_free(ineqs);
      return 0;
    }
    // Goes from the highest variable down, without the cost choice, duplicate set and row budget
    // of Eliminate. Variables removed by an equality are skipped through present.
    for (int32_t v = n; v >= 1; v--) {
      if (IsSpecial(special, v) || present[v] == 0) continue;
      part = eliminate_xn(work, v);
      // The nodes have moved into part; a pointer left in work would make the handler free them
      // twice.
      work = nullptr;
      InequList *fresh = generate_new_constraint_list(part.positive, part.negative, n, v);
      InequList_free(part.positive);
      InequList_free(part.negative);
      part.positive = part.negative = nullptr;
      // The new rows take the place of the rest list's sentinel.
      InequList *tail = part.rest;
      if (tail->next == nullptr) {
        free(tail);
        work = fresh;
      } else {
        while (tail->next->next != nullptr) tail = tail->next;
        free(tail->next);
        tail->next = fresh;
        work = part.rest;
      }
      part.rest = nullptr;
    }
  } catch (...) {
    InequList_free(work);
    InequList_free(part.positive);
    InequList_free(part.negative);
    InequList_free(part.rest);
    throw;
  }
  int answer = 1;
  for (const InequList *r = work; r->next != nullptr && answer == 1; r = r->next) {
    for (int32_t i = 1; i <= n; i++) {
      if (!IsSpecial(special, i) && r->vec[i] != 0) {
        // This loop runs outside the try block, so the rows have to be freed before the failure is
        // raised.
        InequList_free(work);
        FmeFail("error in lia theory deduction, uneliminated variable in a final row");
      }
    }
    // With 32-bit coefficients a multiple of the 64-bit maximum outweighs the rest of the row, so
    // its sign alone decides: positive cannot be <= 0, negative holds. The sum, which could
    // overflow, is not formed.
    if (special.int64_id != -1 && r->vec[special.int64_id] != 0) {
      if (r->vec[special.int64_id] > 0) answer = 0;
      continue;
    }
    int64_t s = r->vec[0];
    if (special.int8_id != -1) s += 127 * r->vec[special.int8_id];
    if (special.int16_id != -1) s += 32767 * r->vec[special.int16_id];
    if (special.int32_id != -1) s += 2147483647LL * r->vec[special.int32_id];
    if (s > 0) answer = 0;
  }
  InequList_free(work);
  return answer;
}

InequListGmp *mpz_init_set_smt_int(const InequList *list, int32_t n) {
  if (list == nullptr || n < 0) return nullptr;
  InequListGmp *head = nullptr, *tail = nullptr;
  for (const InequList *r = list; r != nullptr; r = r->next) {
    InequListGmp *c = r->vec != nullptr ? InequListGmp_node(n, r->relation, nullptr, 0) : InequListGmp_new();
    c->relation = r->relation;
    if (tail == nullptr) {
      head = c;
    } else {
      tail->next = c;
    }
    tail = c;
    if (r->vec != nullptr) {
      for (int32_t i = 0; i <= n; i++) {
        char text[32];
        // Decimal text carries the full 64 bits, whereas mpz_set_si takes a long, which is
        // narrower on some platforms. The longest value, INT64_MIN, needs 20 characters and the
        // terminator.
        snprintf(text, sizeof text, "%lld", static_cast<long long>(r->vec[i]));
        if (mpz_set_str(c->vec[i], text, 10) != 0) {
          free_InequList_gmp(head, n);
          FmeFail("error in mpz_init_set_smt_int");
        }
      }
    }
  }
  return head;
}

int fme_check_int64(InequList *eqs, InequList *ineqs, int32_t *present, int32_t n, FmeSpecialIds special) {
  InequListGmp *geqs = mpz_init_set_smt_int(eqs, n);
  InequListGmp *gineqs = mpz_init_set_smt_int(ineqs, n);
  // fme_check_gmp needs at least a sentinel, so a missing inequality list becomes an empty one.
  if (gineqs == nullptr) gineqs = InequListGmp_new();
  // The GMP rows are independent copies, so the originals can go before the check. eqs remains
  // with the caller, and just its GMP copy is freed below.
  InequList_free(ineqs);
  int answer = fme_check_gmp(geqs, gineqs, present, n, special, nullptr, nullptr);
  free_InequList_gmp(geqs, n);
  return answer;
}
