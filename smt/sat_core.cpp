/*
 * Decides sets of clauses by propagation, decisions and clause learning. A clause is a list of
 * literals, variable j written as j + 1 or -(j + 1), with counts of its true and open literals and
 * a status: 0 satisfied, 1 false, 2 unit, -n for n open literals. sat_search_run propagates units
 * until none is left or a clause turns false, then decides a variable, or learns a clause and
 * backtracks. Assigning and undoing a variable walk the same occurrence list and adjust the
 * counts, so literals, occurrences and counts must agree; sat_reset restores that after clauses
 * were edited in place.
 */
#include "smt/sat_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "smt/smt_infra.h"

// Occurrences are kept as clause * 2 + (1 for a negative literal), in
// increasing clause order: walking them visits the clauses in the order a
// walk over every clause would.
struct SatIndex {
  std::vector<std::vector<int32_t>> occ;
  // A min-heap of clause indices holding every clause whose status is 2
  // (and possibly clauses that stopped being unit, dropped when met).
  std::vector<int32_t> units;
  // No variable below it can be decided.
  int32_t decide_from = 0;
};

namespace {

template <typename T>
T *Calloc(size_t n) {
  // At least one slot is requested, so a null result can only mean that memory ran out.
  T *p = static_cast<T *>(calloc(n == 0 ? 1 : n, sizeof(T)));
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

template <typename T>
void GrowArray(T *&array, int32_t old_slots, int32_t slots) {
  // A failed realloc leaves the old block and array as they were, so the store can still be freed.
  // New slots are zeroed because sat_store_free also frees the literal pointers of unused slots.
  T *p = static_cast<T *>(realloc(array, sizeof(T) * static_cast<size_t>(slots)));
  if (p == nullptr) throw std::bad_alloc();
  for (int32_t i = old_slots; i < slots; i++) p[i] = T{};
  array = p;
}

SatAssignment *AssignmentNew(int32_t vars) {
  SatAssignment *a = Calloc<SatAssignment>(1);
  std::unique_ptr<SatAssignment, void (*)(SatAssignment *)> owner(a, sat_assignment_free);
  a->value = Calloc<int32_t>(static_cast<size_t>(vars));
  a->antecedent = Calloc<int32_t>(static_cast<size_t>(vars));
  a->level = Calloc<int32_t>(static_cast<size_t>(vars));
  for (int32_t i = 0; i < vars; i++) a->value[i] = a->antecedent[i] = a->level[i] = -1;
  return owner.release();
}

constexpr std::greater<int32_t> kMinFirst{};

void PushUnit(SatIndex *x, int32_t c) {
  x->units.push_back(c);
  std::push_heap(x->units.begin(), x->units.end(), kMinFirst);
}

void SetStatus(SatInstance *inst, int32_t c, int32_t status) {
  // Status 2 has to be set through here, or be followed by RebuildUnits; written directly, it
  // would leave the clause out of the heap and FirstUnit would miss it.
  inst->store->status[c] = status;
  if (status == 2) PushUnit(inst->index, c);
}

// The heap again from the statuses, when stale entries outnumber the clauses.
void RebuildUnits(SatInstance *inst) {
  SatIndex *x = inst->index;
  x->units.clear();
  for (int32_t c = 0; c < inst->clause_cnt; c++) {
    if (inst->store->status[c] == 2) x->units.push_back(c);
  }
  std::make_heap(x->units.begin(), x->units.end(), kMinFirst);
}

// The unit clause of least index, or -1.
int32_t FirstUnit(SatInstance *inst) {
  SatIndex *x = inst->index;
  // A clause is pushed again whenever it turns unit again, so stale and repeated entries pile up.
  // With 100 clauses the rebuild comes once there are more than 264 entries.
  if (x->units.size() > 2 * static_cast<size_t>(inst->clause_cnt) + 64) RebuildUnits(inst);
  while (!x->units.empty() && inst->store->status[x->units.front()] != 2) {
    std::pop_heap(x->units.begin(), x->units.end(), kMinFirst);
    x->units.pop_back();
  }
  return x->units.empty() ? -1 : x->units.front();
}

void AddOccurrences(SatInstance *inst, int32_t c) {
  const int32_t *lits = inst->store->lits[c];
  for (int32_t k = 0; k < inst->store->len[c]; k++) {
    int32_t l = lits[k];
    // Clause 5 with literal -3 is stored in occ[2] as 11; readers get the clause back as 11 >> 1 =
    // 5 and the sign from the low bit. The variable must lie within var_cnt.
    inst->index->occ[static_cast<size_t>((l > 0 ? l : -l) - 1)].push_back(2 * c + (l < 0 ? 1 : 0));
  }
}

void RebuildOccurrences(SatInstance *inst) {
  for (std::vector<int32_t> &list : inst->index->occ) list.clear();
  for (int32_t c = 0; c < inst->clause_cnt; c++) AddOccurrences(inst, c);
}

// The literals of a row of n entries, new (one slot at least).
int32_t *LitsFromRow(const int32_t *row, int32_t n, int32_t *count) {
  int32_t k = 0;
  for (int32_t j = 0; j < n; j++) k += row[j] != 0 ? 1 : 0;
  int32_t *lits = Calloc<int32_t>(static_cast<size_t>(k));
  k = 0;
  for (int32_t j = 0; j < n; j++) {
    // Row {1, 0, -1} gives {1, -3} with count 2. The increasing variable order is what the merge
    // in sat_learn_clause depends on.
    if (row[j] != 0) lits[k++] = row[j] == 1 ? j + 1 : -(j + 1);
  }
  *count = k;
  return lits;
}

// An instance over store (taken over, freed on failure too; a new empty one
// when null) with room for capacity clauses; its index is empty.
SatInstance *Shell(int32_t vars, int32_t capacity, SatClauseStore *store = nullptr) {
  SatInstance *raw = static_cast<SatInstance *>(calloc(1, sizeof(SatInstance)));
  if (raw == nullptr) {
    sat_store_free(store, capacity);
    throw std::bad_alloc();
  }
  raw->store = store;
  raw->capacity = capacity;
  SatInstanceOwner inst(raw);
  inst->var_cnt = vars;
  inst->consider_hidden = 1;
  inst->hidden = Calloc<uint8_t>(static_cast<size_t>(vars));
  inst->assign = AssignmentNew(vars);
  if (inst->store == nullptr) inst->store = sat_store_new(capacity);
  inst->index = new SatIndex();
  inst->index->occ.resize(static_cast<size_t>(vars > 0 ? vars : 0));
  return inst.release();
}

// Three open literals and no true one give -3, so one more false literal means adding 1, except
// that -2 goes to 2. bcp_step, sat_decide and sat_backtrack apply the same coding by hand and must
// change along with it.
int32_t StatusOf(int32_t trues, int32_t opens) {
  if (trues > 0) return 0;
  if (opens == 0) return 1;
  if (opens == 1) return 2;
  return -opens;
}

// Recomputes one clause under the current assignment.
void Recompute(SatInstance *inst, int32_t c) {
  const int32_t *lits = inst->store->lits[c];
  int32_t trues = 0, opens = 0;
  for (int32_t k = 0; k < inst->store->len[c]; k++) {
    int32_t l = lits[k];
    int32_t v = inst->assign->value[(l > 0 ? l : -l) - 1];
    if (v == -1) {
      opens++;
    } else if ((l > 0) == (v == 1)) {
      trues++;
    }
  }
  inst->store->true_cnt[c] = trues;
  inst->store->open_cnt[c] = opens;
  SetStatus(inst, c, StatusOf(trues, opens));
}

// value must be 0 or 1: an unassigned -1 would be read as false.
bool LiteralTrue(int32_t entry, int32_t value) { return (entry == 1) == (value == 1); }

[[noreturn]] void PropagationError(const char *text) {
  printf("%s\n", text);
  smt_throw(0);
}

// Appends clause literals (taken over) as clause clause_cnt, growing the store when full.
int32_t AppendClause(SatInstance *inst, int32_t *lits, int32_t count) {
  if (inst->clause_cnt >= inst->capacity) {
    int32_t cap = inst->capacity < 1 ? 8 : inst->capacity;
    while (cap <= inst->clause_cnt) cap *= 2;
    SatClauseStore *s = inst->store;
    try {
      GrowArray(s->status, inst->capacity, cap);
      GrowArray(s->true_cnt, inst->capacity, cap);
      GrowArray(s->open_cnt, inst->capacity, cap);
      GrowArray(s->len, inst->capacity, cap);
      GrowArray(s->lits, inst->capacity, cap);
    } catch (...) {
      free(lits);
      throw;
    }
    // Raised after all five arrays have grown. If one fails, some are merely longer than capacity
    // says, whereas a capacity beyond the end of lits would break sat_store_free.
    inst->capacity = cap;
  }
  // Status and counts are left to the caller: sat_add_clause recomputes them, sat_add_learnt sets
  // them itself. As c is the highest index so far, the occurrence lists stay in increasing order.
  int32_t c = inst->clause_cnt;
  inst->store->lits[c] = lits;
  inst->store->len[c] = count;
  inst->clause_cnt = c + 1;
  AddOccurrences(inst, c);
  return c;
}

}  // namespace

int32_t *sat_row_new(int32_t n) { return Calloc<int32_t>(n > 0 ? static_cast<size_t>(n) : 1); }

SatClauseStore *sat_store_new(int32_t capacity) {
  size_t cap = static_cast<size_t>(capacity > 0 ? capacity : 0);
  SatClauseStore *s = Calloc<SatClauseStore>(1);
  std::unique_ptr<SatClauseStore, void (*)(SatClauseStore *)> owner(
      s, [](SatClauseStore *p) { sat_store_free(p, 0); });
  s->status = Calloc<int32_t>(cap);
  s->true_cnt = Calloc<int32_t>(cap);
  s->open_cnt = Calloc<int32_t>(cap);
  s->len = Calloc<int32_t>(cap);
  s->lits = Calloc<int32_t *>(cap);
  return owner.release();
}

void sat_store_free(SatClauseStore *s, int32_t capacity) {
  if (s == nullptr) return;
  if (s->lits != nullptr) {
    // capacity is the number of slots, not of clauses; unused slots hold null, which free accepts.
    for (int32_t i = 0; i < capacity; i++) free(s->lits[i]);
  }
  free(s->lits);
  free(s->len);
  free(s->status);
  free(s->true_cnt);
  free(s->open_cnt);
  free(s);
}

SatInstance *sat_new(int32_t vars, int32_t clauses) {
  // The extra room is what learning can use up, because sat_add_learnt does not grow the store: 10
  // clauses leave 70 slots.
  SatInstanceOwner inst(Shell(vars, 8 * clauses));
  for (int32_t c = 0; c < clauses; c++) {
    AppendClause(inst.get(), Calloc<int32_t>(1), 0);
    Recompute(inst.get(), c);
  }
  return inst.release();
}

SatInstance *sat_from_store(SatClauseStore *store, int32_t vars, int32_t clause_cnt,
                            int32_t capacity) {
  SatInstanceOwner inst(Shell(vars, capacity, store));
  inst->clause_cnt = clause_cnt;
  RebuildOccurrences(inst.get());
  // The statuses come from the store as they are while the new assignment is empty, so they must
  // describe clauses with no variable assigned.
  RebuildUnits(inst.get());
  return inst.release();
}

// The copy starts with nothing assigned but takes over statuses and counts unchanged. They agree
// when src has no assignments; otherwise call sat_reset on the copy before a search.
SatInstance *sat_copy(const SatInstance *src) {
  SatInstanceOwner inst(Shell(src->var_cnt, src->capacity));
  inst->consider_hidden = src->consider_hidden;
  if (src->var_cnt > 0) memcpy(inst->hidden, src->hidden, static_cast<size_t>(src->var_cnt));
  SatClauseStore *s = inst->store;
  for (int32_t c = 0; c < src->clause_cnt; c++) {
    int32_t n = src->store->len[c];
    s->lits[c] = Calloc<int32_t>(static_cast<size_t>(n));
    if (n > 0) memcpy(s->lits[c], src->store->lits[c], sizeof(int32_t) * static_cast<size_t>(n));
    s->len[c] = n;
    s->status[c] = src->store->status[c];
    s->true_cnt[c] = src->store->true_cnt[c];
    s->open_cnt[c] = src->store->open_cnt[c];
    inst->clause_cnt = c + 1;
  }
  inst->index->occ = src->index->occ;
  RebuildUnits(inst.get());
  return inst.release();
}

void sat_reset(SatInstance *inst) {
  inst->level = 0;
  for (int32_t j = 0; j < inst->var_cnt; j++) {
    inst->assign->value[j] = inst->assign->antecedent[j] = inst->assign->level[j] = -1;
  }
  // The order matters: the assignment is cleared first because Recompute reads it, and the heap is
  // emptied before Recompute pushes the unit clauses again. Occurrences are rebuilt since
  // sat_clause_set may have changed literals. Learnt clauses stay.
  RebuildOccurrences(inst);
  inst->index->units.clear();
  inst->index->decide_from = 0;
  for (int32_t c = 0; c < inst->clause_cnt; c++) Recompute(inst, c);
}

int32_t *sat_lits_normalize(const int32_t *lits, int32_t count, int32_t *kept) {
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t k = 0; k < count; k++) {
    if (lits[k] != 0) order.push_back(k);
  }
  auto var = [&](int32_t k) { return lits[k] > 0 ? lits[k] : -lits[k]; };
  // The stable sort keeps the literals of one variable in input order, so that the later one comes
  // last. {3, -1, 0, -3} is ordered -1, 3, -3 and comes out as {-1, -3} with kept = 2.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return var(a) < var(b); });
  int32_t *out = Calloc<int32_t>(order.size());
  int32_t n = 0;
  for (int32_t k : order) {
    if (n > 0 && (out[n - 1] > 0 ? out[n - 1] : -out[n - 1]) == var(k)) {
      out[n - 1] = lits[k];  // the later literal of a variable wins
    } else {
      out[n++] = lits[k];
    }
  }
  *kept = n;
  return out;
}

// Changes the literals and nothing else: occurrences, status and counts still describe the old
// clause, so sat_reset must follow before a search. Literals of variables above var_cnt are
// dropped.
void sat_clause_set(SatInstance *inst, int32_t c, const int32_t *lits, int32_t count) {
  std::vector<int32_t> known;
  for (int32_t k = 0; k < count; k++) {
    int32_t v = lits[k] > 0 ? lits[k] : -lits[k];
    if (v <= inst->var_cnt) known.push_back(lits[k]);
  }
  int32_t n = 0;
  int32_t *fresh = sat_lits_normalize(known.data(), static_cast<int32_t>(known.size()), &n);
  // Freed after the new list exists, so a failed allocation leaves the clause intact.
  free(inst->store->lits[c]);
  inst->store->lits[c] = fresh;
  inst->store->len[c] = n;
}

void sat_add_clause_lits(SatInstance *inst, const int32_t *lits, int32_t count) {
  int32_t n = 0;
  int32_t *fresh = sat_lits_normalize(lits, count, &n);
  Recompute(inst, AppendClause(inst, fresh, n));
}

int32_t *sat_clause_row(const SatInstance *inst, int32_t c) {
  int32_t *row = sat_row_new(inst->var_cnt);
  for (int32_t k = 0; k < inst->store->len[c]; k++) {
    int32_t l = inst->store->lits[c][k];
    row[(l > 0 ? l : -l) - 1] = l > 0 ? 1 : -1;
  }
  return row;
}

void sat_add_clause(SatInstance *inst, int32_t *row) {
  // row belongs to this function from here on and is freed even if an allocation throws.
  std::unique_ptr<int32_t, void (*)(void *)> owned(row, free);
  int32_t n = 0;
  int32_t *lits = LitsFromRow(row, inst->var_cnt, &n);
  owned.reset();
  Recompute(inst, AppendClause(inst, lits, n));
}

void sat_set_hidden(SatInstance *inst, int32_t j, uint8_t flag) {
  inst->hidden[j] = flag;
  // Unhiding can make j decidable, and nothing below decide_from may be. Hiding needs no change.
  if (flag == 0 && j < inst->index->decide_from) inst->index->decide_from = j;
}

// Makes the one open literal of the first unit clause true, then updates the other clauses of that
// variable. False means that no unit was left. Otherwise step holds the clause, the variable, and
// the first clause made false or -1.
bool bcp_step(SatInstance *inst, BcpStep *step) {
  SatClauseStore *s = inst->store;
  SatAssignment *a = inst->assign;
  int32_t unit = FirstUnit(inst);
  if (unit == -1) return false;
  const int32_t *lits = s->lits[unit];
  int32_t j = -1;
  int32_t entry = 0;
  for (int32_t k = 0; k < s->len[unit]; k++) {
    int32_t v = (lits[k] > 0 ? lits[k] : -lits[k]) - 1;
    if (a->value[v] == -1) {
      j = v;
      entry = lits[k] > 0 ? 1 : -1;
      break;
    }
  }
  if (inst->var_cnt <= 0 || j == -1) PropagationError("error in bcp");
  // The unit clause is settled by hand, which is why the loop below skips it.
  s->status[unit] = 0;
  s->true_cnt[unit] = 1;
  if (--s->open_cnt[unit] != 0) PropagationError("error, here should be 0");
  a->value[j] = entry == 1 ? 1 : 0;
  a->antecedent[j] = unit;
  a->level[j] = inst->level;
  int32_t conflict = -1;
  for (int32_t o : inst->index->occ[static_cast<size_t>(j)]) {
    int32_t c = o >> 1;
    if (c == unit) continue;
    bool lit_true = LiteralTrue((o & 1) != 0 ? -1 : 1, a->value[j]);
    // Lowered in satisfied clauses as well: open_cnt counts unassigned literals whatever the
    // status, and sat_backtrack raises it in the same way.
    s->open_cnt[c]--;
    int32_t st = s->status[c];
    if (st == 0) {
      if (lit_true) s->true_cnt[c]++;
    } else if (st == 2) {
      if (lit_true) {
        s->status[c] = 0;
        s->true_cnt[c]++;
      } else {
        s->status[c] = 1;
        // The loop goes on after a conflict: sat_backtrack will undo the assignment in every
        // clause of the variable, so all of them must have received it.
        if (conflict == -1) conflict = c;
      }
    } else if (st < 0) {
      if (lit_true) {
        s->status[c] = 0;
        s->true_cnt[c] = 1;
      } else {
        // One open literal fewer: -3 becomes -2, and -2 becomes 2, which puts the clause on the
        // heap.
        SetStatus(inst, c, st == -2 ? 2 : st + 1);
      }
    } else {
      PropagationError("error in bcp , shouldn't have unsat clause in bcp");
    }
  }
  *step = BcpStep{unit, j, conflict};
  return true;
}

int32_t bcp(SatInstance *inst) {
  for (;;) {
    BcpStep step;
    if (!bcp_step(inst, &step)) return -1;
    if (step.conflict != -1) return step.conflict;
  }
}

// To be called once bcp has found neither a unit nor a conflict; a clause of status 1 or 2 met
// here ends in the error branch. The variable chosen is tried as true.
int32_t sat_decide(SatInstance *inst) {
  SatClauseStore *s = inst->store;
  SatAssignment *a = inst->assign;
  int32_t i = -1;
  int32_t k = inst->index->decide_from;
  for (; k < inst->var_cnt; k++) {
    if (a->value[k] == -1 && (inst->hidden[k] == 0 || inst->consider_hidden)) {
      i = k;
      break;
    }
  }
  // What was skipped is assigned or hidden. sat_backtrack, sat_set_hidden and
  // sat_set_consider_hidden lower the mark when that changes.
  inst->index->decide_from = k;
  if (i == -1) return -1;
  a->value[i] = 1;
  for (int32_t o : inst->index->occ[static_cast<size_t>(i)]) {
    int32_t c = o >> 1;
    int32_t e = (o & 1) != 0 ? -1 : 1;
    s->open_cnt[c]--;
    int32_t st = s->status[c];
    if (st == 0) {
      if (e == 1) s->true_cnt[c]++;
    } else if (st < 0) {
      if (e == 1) {
        s->status[c] = 0;
        s->true_cnt[c] = 1;
      } else {
        SetStatus(inst, c, st == -2 ? 2 : st + 1);
      }
    } else {
      printf("unexpected error in decide procedure");
    }
  }
  // Raised before the decision is stamped, so decisions start at level 1 and level 0 is left to
  // propagated units. Antecedent -1 keeps sat_learn_clause from resolving on a decision.
  inst->level++;
  a->level[i] = inst->level;
  a->antecedent[i] = -1;
  return i;
}

// Works on rows: {1, -1, 0} with {-1, -1, 1} gives {0, -1, 1}.
int32_t *sat_resolve(const int32_t *r, const int32_t *a, int32_t vars) {
  int32_t *out = sat_row_new(vars);
  for (int32_t j = 0; j < vars; j++) {
    if (r[j] == 1) {
      out[j] = a[j] == -1 ? 0 : 1;
    } else if (r[j] == -1) {
      out[j] = a[j] == 1 ? 0 : -1;
    } else {
      out[j] = a[j];
    }
  }
  return out;
}

int32_t *sat_learn_clause(int32_t conflict, SatInstance *inst) {
  // The resolution of sat_resolve on literal lists: a variable with opposite
  // signs on both sides leaves the resolvent, any other is kept.
  const SatClauseStore *s = inst->store;
  auto var = [](int32_t l) { return l > 0 ? l : -l; };
  std::vector<int32_t> row(s->lits[conflict], s->lits[conflict] + s->len[conflict]);
  std::vector<int32_t> next;
  for (;;) {
    int32_t pivot = 0;
    for (int32_t l : row) {
      int32_t k = var(l) - 1;
      // Picks a literal propagated at the current level, to be resolved with the clause that
      // forced it. The loop ends when none is left, so of the current level just the decision can
      // remain.
      if (inst->assign->level[k] == inst->level && inst->assign->antecedent[k] != -1) {
        pivot = l;
        break;
      }
    }
    if (pivot == 0) break;
    int32_t c = inst->assign->antecedent[var(pivot) - 1];
    const int32_t *a = s->lits[c];
    const int32_t *a_end = a + s->len[c];
    next.clear();
    size_t r = 0;
    // Merges two lists sorted by variable. The pivot drops out because it is false in row and true
    // in the clause that forced it, hence with opposite signs.
    while (r < row.size() || a != a_end) {
      if (a == a_end || (r < row.size() && var(row[r]) < var(*a))) {
        next.push_back(row[r++]);
      } else if (r == row.size() || var(*a) < var(row[r])) {
        next.push_back(*a++);
      } else {
        if (row[r] == *a) next.push_back(row[r]);
        r++;
        a++;
      }
    }
    row.swap(next);
  }
  int32_t *out = sat_row_new(inst->var_cnt);
  for (int32_t l : row) out[var(l) - 1] = l > 0 ? 1 : -1;
  return out;
}

namespace {

// The highest and second-highest level of the row's literals; false for an
// empty row.
bool TwoLevels(const int32_t *row, const SatInstance *inst, int32_t *second) {
  int32_t high = -1, next = -1;
  bool any = false;
  for (int32_t j = 0; j < inst->var_cnt; j++) {
    if (row[j] == 0) continue;
    any = true;
    int32_t l = inst->assign->level[j];
    // Finds the second level strictly below the highest: 5, 2, 5, 1 give 2. With a single level
    // next stays -1 and the result is 0.
    if (l > high) {
      next = high;
      high = l;
    } else if (l < high && l > next) {
      next = l;
    }
  }
  *second = next < 0 ? 0 : next;
  return any && inst->var_cnt > 0;
}

}  // namespace

int32_t sat_backjump_level(const int32_t *row, const SatInstance *inst) {
  int32_t second = 0;
  if (!TwoLevels(row, inst, &second)) {
    printf("error, empty learnt clause");
    return -1;
  }
  return second;
}

void sat_backtrack(int32_t target, SatInstance *inst) {
  SatClauseStore *s = inst->store;
  SatAssignment *a = inst->assign;
  for (int32_t j = 0; j < inst->var_cnt; j++) {
    // Variables are undone by index, not in reverse order of assignment. This works because the
    // counts depend on which variables are assigned, not on when.
    if (a->value[j] == -1 || a->level[j] <= target) continue;
    for (int32_t o : inst->index->occ[static_cast<size_t>(j)]) {
      int32_t c = o >> 1;
      bool lit_true = LiteralTrue((o & 1) != 0 ? -1 : 1, a->value[j]);
      int32_t st = s->status[c];
      if (st == 2 || st == 1) {
        if (lit_true) {
          printf("unexpected error in backtrack");
        } else {
          // The literal was false and becomes open: a unit clause now has two open literals, a
          // false one has one.
          SetStatus(inst, c, st == 2 ? -2 : 2);
        }
      } else if (st == 0) {
        if (lit_true && --s->true_cnt[c] == 0) {
          // The last true literal goes. open_cnt does not include it yet, so 2 gives status -3,
          // and 0 makes the clause unit.
          SetStatus(inst, c, s->open_cnt[c] == 0 ? 2 : -(s->open_cnt[c] + 1));
        }
      } else {
        s->status[c] = st - 1;
      }
      s->open_cnt[c]++;
    }
    a->value[j] = a->antecedent[j] = a->level[j] = -1;
    if (j < inst->index->decide_from) inst->index->decide_from = j;
  }
}

int sat_analyze_conflict(SatInstance *inst, int32_t conflict) {
  return sat_add_learnt(inst, sat_learn_clause(conflict, inst));
}

int sat_add_learnt(SatInstance *inst, int32_t *row) {
  std::unique_ptr<int32_t, void (*)(void *)> learnt(row, free);
  if (inst->clause_cnt >= inst->capacity) {
    printf("too many clause\n");
    return kSatFull;
  }
  int32_t second = 0;
  if (!TwoLevels(learnt.get(), inst, &second)) {
    // A clause learnt above level 0 keeps that level's decision: an empty
    // one is an internal error, never a proof.
    printf("error, empty learnt clause\n");
    smt_throw(-1);
  }
  int32_t n = 0;
  int32_t *lits = LitsFromRow(learnt.get(), inst->var_cnt, &n);
  learnt.reset();
  int32_t c = AppendClause(inst, lits, n);
  // The literals of a learnt clause are all false at this point. If variable 5 was decided true at
  // level 4 and variable 2 is true at level 1, the clause is {-2, -5} and second is 1: the
  // backtrack opens -5, the clause turns unit, and the next bcp sets variable 5 to false at level
  // 1.
  inst->store->status[c] = 1;
  inst->store->true_cnt[c] = 0;
  inst->store->open_cnt[c] = 0;
  sat_backtrack(second, inst);
  inst->level = second;
  return 0;
}

int32_t sat_false_clause(const SatInstance *inst) {
  for (int32_t c = 0; c < inst->clause_cnt; c++) {
    if (inst->store->status[c] == 1) return c;
  }
  return -1;
}

int sat_search(SatInstance *inst) { return sat_search_run(inst, SatSearchHooks{}); }

int sat_search_run(SatInstance *inst, const SatSearchHooks &hooks) {
  // Assignments are not cleared here; an instance searched before needs sat_reset first.
  inst->level = 0;
  // A clause already false before the search (the empty clause) would never
  // be seen by propagation, which looks at unit clauses only.
  const int32_t empty = sat_false_clause(inst);
  if (empty != -1) {
    if (hooks.refuted_by_clause && !hooks.refuted_by_clause(empty)) return kSatFull;
    return kSatUnsat;
  }
  for (;;) {
    int32_t conflict = inst->level == 0 && hooks.bcp_level0 ? hooks.bcp_level0(inst) : bcp(inst);
    if (conflict != -1) {
      // No decision is left to take back, so the clauses contradict each other.
      if (inst->level == 0) {
        if (hooks.refuted) hooks.refuted();
        return kSatUnsat;
      }
      int32_t *learnt =
          hooks.learn ? hooks.learn(conflict, inst) : sat_learn_clause(conflict, inst);
      if (sat_add_learnt(inst, learnt) == kSatFull) return kSatFull;
      continue;
    }
    // With consider_hidden 0, hidden variables may still be unassigned in the model.
    if (sat_decide(inst) == -1) return kSatModel;
  }
}

void sat_set_consider_hidden(SatInstance *inst, uint8_t flag) {
  if (inst == nullptr) return;
  inst->consider_hidden = flag;
  // Hidden variables passed over so far become decidable, so the scan starts again. Clearing the
  // flag just narrows the choice and needs no change.
  if (flag != 0) inst->index->decide_from = 0;
}

void sat_assignment_free(SatAssignment *a) {
  if (a == nullptr) return;
  free(a->value);
  free(a->antecedent);
  free(a->level);
  free(a);
}

void sat_free(SatInstance *inst) {
  if (inst == nullptr) return;
  sat_assignment_free(inst->assign);
  sat_store_free(inst->store, inst->capacity);
  delete inst->index;
  free(inst->hidden);
  free(inst);
}
