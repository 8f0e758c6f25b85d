#include "smt/sat_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "smt/smt_infra.h"

namespace {

template <typename T>
T *Calloc(size_t n) {
  T *p = static_cast<T *>(calloc(n == 0 ? 1 : n, sizeof(T)));
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

template <typename T>
void GrowArray(T *&array, int32_t old_slots, int32_t slots) {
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

void StoreFree(SatClauseStore *s, int32_t capacity) {
  if (s == nullptr) return;
  if (s->rows != nullptr) {
    for (int32_t i = 0; i < capacity; i++) free(s->rows[i]);
  }
  free(s->rows);
  free(s->status);
  free(s->true_cnt);
  free(s->open_cnt);
  free(s);
}

// An instance with its arrays allocated for capacity clauses, no rows yet.
SatInstance *Shell(int32_t vars, int32_t clauses, int32_t capacity) {
  SatInstanceOwner inst(Calloc<SatInstance>(1));
  inst->var_cnt = vars;
  inst->capacity = capacity;
  inst->consider_hidden = 1;
  inst->hidden = Calloc<uint8_t>(static_cast<size_t>(vars));
  inst->assign = AssignmentNew(vars);
  inst->store = Calloc<SatClauseStore>(1);
  size_t cap = static_cast<size_t>(capacity);
  inst->store->status = Calloc<int32_t>(cap);
  inst->store->true_cnt = Calloc<int32_t>(cap);
  inst->store->open_cnt = Calloc<int32_t>(cap);
  inst->store->rows = Calloc<int32_t *>(cap);
  inst->clause_cnt = clauses;
  return inst.release();
}

int32_t StatusOf(int32_t trues, int32_t opens) {
  if (trues > 0) return 0;
  if (opens == 0) return 1;
  if (opens == 1) return 2;
  return -opens;
}

// Recomputes one clause under the current assignment.
void Recompute(SatInstance *inst, int32_t c) {
  const int32_t *row = inst->store->rows[c];
  int32_t trues = 0, opens = 0;
  for (int32_t j = 0; j < inst->var_cnt; j++) {
    if (row[j] == 0) continue;
    int32_t v = inst->assign->value[j];
    if (v == -1) {
      opens++;
    } else if ((row[j] == 1) == (v == 1)) {
      trues++;
    }
  }
  inst->store->true_cnt[c] = trues;
  inst->store->open_cnt[c] = opens;
  inst->store->status[c] = StatusOf(trues, opens);
}

bool LiteralTrue(int32_t entry, int32_t value) { return (entry == 1) == (value == 1); }

[[noreturn]] void PropagationError(const char *text) {
  printf("%s\n", text);
  smt_throw(0);
}

}  // namespace

int32_t *sat_row_new(int32_t n) { return Calloc<int32_t>(n > 0 ? static_cast<size_t>(n) : 1); }

SatInstance *sat_new(int32_t vars, int32_t clauses) {
  SatInstanceOwner inst(Shell(vars, 0, 8 * clauses));
  for (int32_t c = 0; c < clauses; c++) {
    inst->store->rows[c] = sat_row_new(vars);
    inst->clause_cnt = c + 1;
    Recompute(inst.get(), c);
  }
  return inst.release();
}

SatInstance *sat_copy(const SatInstance *src) {
  SatInstanceOwner inst(Shell(src->var_cnt, 0, src->capacity));
  inst->consider_hidden = src->consider_hidden;
  if (src->var_cnt > 0) memcpy(inst->hidden, src->hidden, static_cast<size_t>(src->var_cnt));
  for (int32_t c = 0; c < src->clause_cnt; c++) {
    int32_t *row = sat_row_new(src->var_cnt);
    if (src->var_cnt > 0) memcpy(row, src->store->rows[c], sizeof(int32_t) * static_cast<size_t>(src->var_cnt));
    inst->store->rows[c] = row;
    inst->store->status[c] = src->store->status[c];
    inst->store->true_cnt[c] = src->store->true_cnt[c];
    inst->store->open_cnt[c] = src->store->open_cnt[c];
    inst->clause_cnt = c + 1;
  }
  return inst.release();
}

void sat_reset(SatInstance *inst) {
  inst->level = 0;
  for (int32_t j = 0; j < inst->var_cnt; j++) {
    inst->assign->value[j] = inst->assign->antecedent[j] = inst->assign->level[j] = -1;
  }
  for (int32_t c = 0; c < inst->clause_cnt; c++) Recompute(inst, c);
}

void sat_add_clause(SatInstance *inst, int32_t *row) {
  std::unique_ptr<int32_t, void (*)(void *)> owned(row, free);
  if (inst->clause_cnt >= inst->capacity) {
    int32_t cap = inst->capacity < 1 ? 8 : inst->capacity;
    while (cap <= inst->clause_cnt) cap *= 2;
    SatClauseStore *s = inst->store;
    GrowArray(s->status, inst->capacity, cap);
    GrowArray(s->true_cnt, inst->capacity, cap);
    GrowArray(s->open_cnt, inst->capacity, cap);
    GrowArray(s->rows, inst->capacity, cap);
    inst->capacity = cap;
  }
  int32_t c = inst->clause_cnt;
  inst->store->rows[c] = owned.release();
  inst->clause_cnt = c + 1;
  Recompute(inst, c);
}

bool bcp_step(SatInstance *inst, BcpStep *step) {
  SatClauseStore *s = inst->store;
  SatAssignment *a = inst->assign;
  int32_t unit = -1;
  for (int32_t c = 0; c < inst->clause_cnt; c++) {
    if (s->status[c] == 2) {
      unit = c;
      break;
    }
  }
  if (unit == -1) return false;
  const int32_t *row = s->rows[unit];
  int32_t j = -1;
  for (int32_t k = 0; k < inst->var_cnt; k++) {
    if (row[k] != 0 && a->value[k] == -1) {
      j = k;
      break;
    }
  }
  if (inst->var_cnt <= 0 || j == -1) PropagationError("error in bcp");
  s->status[unit] = 0;
  s->true_cnt[unit] = 1;
  if (--s->open_cnt[unit] != 0) PropagationError("error, here should be 0");
  a->value[j] = row[j] == 1 ? 1 : 0;
  a->antecedent[j] = unit;
  a->level[j] = inst->level;
  int32_t conflict = -1;
  for (int32_t c = 0; c < inst->clause_cnt; c++) {
    if (c == unit || s->rows[c][j] == 0) continue;
    bool lit_true = LiteralTrue(s->rows[c][j], a->value[j]);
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
        if (conflict == -1) conflict = c;
      }
    } else if (st < 0) {
      if (lit_true) {
        s->status[c] = 0;
        s->true_cnt[c] = 1;
      } else {
        s->status[c] = st == -2 ? 2 : st + 1;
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

int32_t sat_decide(SatInstance *inst) {
  SatClauseStore *s = inst->store;
  SatAssignment *a = inst->assign;
  int32_t i = -1;
  for (int32_t k = 0; k < inst->var_cnt; k++) {
    if (a->value[k] == -1 && (inst->hidden[k] == 0 || inst->consider_hidden)) {
      i = k;
      break;
    }
  }
  if (i == -1) return -1;
  a->value[i] = 1;
  for (int32_t c = 0; c < inst->clause_cnt; c++) {
    int32_t e = s->rows[c][i];
    if (e == 0) continue;
    s->open_cnt[c]--;
    int32_t st = s->status[c];
    if (st == 0) {
      if (e == 1) s->true_cnt[c]++;
    } else if (st < 0) {
      if (e == 1) {
        s->status[c] = 0;
        s->true_cnt[c] = 1;
      } else {
        s->status[c] = st == -2 ? 2 : st + 1;
      }
    } else {
      printf("unexpected error in decide procedure");
    }
  }
  inst->level++;
  a->level[i] = inst->level;
  a->antecedent[i] = -1;
  return i;
}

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
  int32_t n = inst->var_cnt;
  std::unique_ptr<int32_t, void (*)(void *)> row(sat_row_new(n), free);
  if (n > 0) memcpy(row.get(), inst->store->rows[conflict], sizeof(int32_t) * static_cast<size_t>(n));
  for (;;) {
    int32_t j = -1;
    for (int32_t k = 0; k < n; k++) {
      if (row.get()[k] != 0 && inst->assign->level[k] == inst->level &&
          inst->assign->antecedent[k] != -1) {
        j = k;
        break;
      }
    }
    if (j == -1) return row.release();
    row.reset(sat_resolve(row.get(), inst->store->rows[inst->assign->antecedent[j]], n));
  }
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
    if (a->value[j] == -1 || a->level[j] <= target) continue;
    for (int32_t c = 0; c < inst->clause_cnt; c++) {
      int32_t e = s->rows[c][j];
      if (e == 0) continue;
      bool lit_true = LiteralTrue(e, a->value[j]);
      int32_t st = s->status[c];
      if (st == 2 || st == 1) {
        if (lit_true) {
          printf("unexpected error in backtrack");
        } else {
          s->status[c] = st == 2 ? -2 : 2;
        }
      } else if (st == 0) {
        if (lit_true && --s->true_cnt[c] == 0) {
          s->status[c] = s->open_cnt[c] == 0 ? 2 : -(s->open_cnt[c] + 1);
        }
      } else {
        s->status[c] = st - 1;
      }
      s->open_cnt[c]++;
    }
    a->value[j] = a->antecedent[j] = a->level[j] = -1;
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
  int32_t c = inst->clause_cnt;
  inst->store->rows[c] = learnt.release();
  inst->store->status[c] = 1;
  inst->store->true_cnt[c] = 0;
  inst->store->open_cnt[c] = 0;
  inst->clause_cnt = c + 1;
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
      if (inst->level == 0) {
        if (hooks.refuted) hooks.refuted();
        return kSatUnsat;
      }
      int32_t *learnt =
          hooks.learn ? hooks.learn(conflict, inst) : sat_learn_clause(conflict, inst);
      if (sat_add_learnt(inst, learnt) == kSatFull) return kSatFull;
      continue;
    }
    if (sat_decide(inst) == -1) return kSatModel;
  }
}

void sat_set_consider_hidden(SatInstance *inst, uint8_t flag) {
  if (inst != nullptr) inst->consider_hidden = flag;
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
  StoreFree(inst->store, inst->capacity);
  free(inst->hidden);
  free(inst);
}
