#include "smt/smt_solver.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "smt/cnf.h"
#include "smt/smt_preprocess.h"

namespace {

int32_t RoundLimit = kSmtDefaultRoundLimit;
SmtTheoryCheckFn TheoryCheck = theory_check;

// The guard and the context share one zeroed allocation.
struct CheckBlock {
  SmtCheckGuard guard;
  SmtCheckContext context;
};

// Thrown inside the guarded body to leave it with a result.
struct CheckResult {
  int value;
};

int32_t *BuildModel(const SatInstance *inst) {
  int32_t *model = static_cast<int32_t *>(calloc(static_cast<size_t>(inst->var_cnt) + 1, sizeof(int32_t)));
  if (model == nullptr) throw std::bad_alloc();
  model[0] = -1;
  for (int32_t j = 0; j < inst->var_cnt; j++) model[j + 1] = inst->assign->value[j];
  return model;
}

// A copy of main propagated at level 0 with the split clauses of mode 1;
// null when propagation found a conflict.
SatInstanceOwner Level0Pass(SatInstance *main, SmtSolverData *d) {
  SatInstanceOwner copy(sat_copy(main));
  sat_set_consider_hidden(copy.get(), 1);
  copy->level = 0;
  for (;;) {
    if (bcp(copy.get()) != -1) return nullptr;
    if (!diseq_split_clauses(copy.get(), main, d)) return copy;
    // A split clause can be false as it is added; propagation looks at unit
    // clauses only and would pass it by.
    if (sat_false_clause(copy.get()) != -1) return nullptr;
  }
}

int32_t *BlockingRow(const SatInstance *inst, const int32_t *model, const TheoryConflict *c,
                     int32_t prop_cnt) {
  int32_t n = inst->var_cnt;
  int32_t *row = sat_row_new(n);
  int32_t lits = 0;
  if (c->kind >= THEORY_CONFLICT_LIA && c->kind <= THEORY_CONFLICT_FP64 && c->count > 0) {
    for (int32_t k = 0; k < c->count; k++) {
      int32_t v = c->ids[k];
      if (v < 1 || v > n || model[v] == -1) continue;
      row[v - 1] = model[v] == 1 ? -1 : 1;
      lits++;
    }
  }
  if (lits == 0) {
    for (int32_t v = 1; v <= prop_cnt && v <= n; v++) {
      row[v - 1] = model[v] == 1 ? -1 : model[v] == 0 ? 1 : 0;
    }
  }
  return row;
}

void Run(SmtCheckContext *ctx, const SmtProp *prop, int mode) {
  smt_time_reset();
  ctx->formula = prop_simplify(prop);
  if (ctx->formula->kind == SMTTF_PROP) throw CheckResult{ctx->formula->tf == 1 ? -1 : 0};
  prop_fp_op_mark(ctx->formula);
  // The path facts of a chain of tests of one variable need no search (the
  // general way below grows with the square of their number). The verdict is
  // the integer theory's with excluded points split, so only in mode 1 and
  // while that theory is the one installed.
  bool exact = mode == 1 && TheoryCheck == theory_check;
  int unit = exact ? prop_unit_conjunction_verdict(ctx->formula) : -1;
  if (unit != -1) throw CheckResult{unit};
  ctx->data = smt_solver_data_new();
  smt_solver_data_set_mode(ctx->data, mode);
  SmtSolverData *d = ctx->data;
  ctx->sat = smt_preprocess_timed(SmtPropCopy(ctx->formula), d);
  SatInstance *main = ctx->sat;

  if (mode == 1 && Level0Pass(main, d) == nullptr) throw CheckResult{0};
  SatInstanceOwner root = Level0Pass(main, d);
  if (root == nullptr) throw CheckResult{0};
  bool assigned = false;
  for (int32_t i = 1; i <= d->atom_cnt && i <= root->var_cnt; i++) {
    if (root->assign->value[i - 1] != -1) assigned = true;
  }
  if (assigned) {
    int32_t *model = BuildModel(root.get());
    std::unique_ptr<int32_t, decltype(&free)> model_owner(model, &free);
    CombineDataOwner combination(initCombineData(d, model));
    model_owner.reset();
    if (combination != nullptr) {
      int r = theory_combine_plain(combination.get(), d);
      combination.reset();
      if (r == 0) throw CheckResult{0};
    }
  }
  root.reset();
  sat_set_consider_hidden(main, 0);

  for (int32_t round = 0;; round++) {
    int r = sat_search(main);
    if (r == kSatFull) throw CheckResult{1};
    if (r == kSatUnsat) throw CheckResult{0};
    if (round >= RoundLimit) throw CheckResult{1};
    free(ctx->model);
    ctx->model = nullptr;
    ctx->model = BuildModel(main);
    TheoryConflict_reset(&ctx->conflict);
    ctx->conflict_held = 1;
    if (TheoryCheck(d, ctx->model, &ctx->conflict) != 0) throw CheckResult{1};
    if (mode == 0) conflict_core_minimize(d, ctx->model, &ctx->conflict);
    int32_t *row = BlockingRow(main, ctx->model, &ctx->conflict, d->prop_cnt);
    TheoryConflict_clear(&ctx->conflict);
    ctx->conflict_held = 0;
    sat_reset(main);
    sat_add_clause(main, row);
    if (mode == 1 && Level0Pass(main, d) == nullptr) throw CheckResult{0};
    sat_set_consider_hidden(main, 0);
    free(ctx->model);
    ctx->model = nullptr;
  }
}

}  // namespace

void smt_check_cleanup(void *context) {
  SmtCheckContext *ctx = static_cast<SmtCheckContext *>(context);
  if (ctx->conflict_held) TheoryConflict_clear(&ctx->conflict);
  ctx->conflict_held = 0;
  free(ctx->model);
  ctx->model = nullptr;
  sat_free(ctx->sat);
  ctx->sat = nullptr;
  smt_solver_data_free(ctx->data);
  ctx->data = nullptr;
  SmtPropFree(ctx->formula);
  ctx->formula = nullptr;
}

SatInstance *smt_preprocess_timed(SmtProp *prop, SmtSolverData *d) {
  double start = smt_wall_ms();
  SmtPropOwner formula(smt_preprocess(prop, d));
  smt_time_add_preprocess(smt_wall_ms() - start);
  return sat_instance_new(formula.get(), d);
}

int smt_solver(const SmtProp *prop, int mode) {
  SmtSilencedOutput silence;
  CheckBlock *block = new (std::nothrow) CheckBlock();
  if (block == nullptr) return -2;
  std::unique_ptr<CheckBlock> owner(block);
  int result = -2;
  bool ok = smt_guard_run(&block->guard, [&] {
    smt_guard_set_cleanup(&block->guard, smt_check_cleanup, &block->context);
    SmtAllocFailureScope alloc_failure;
    try {
      Run(&block->context, prop, mode);
    } catch (const CheckResult &r) {
      result = r.value;
    }
  });
  // Normal ends release here; an internal error already ran the cleanup.
  smt_guard_run_cleanup(&block->guard);
  smt_check_cleanup(&block->context);
  if (!ok) {
    smt_diag_fprintf(stderr, "smt_solver internal exit(%d)\n", block->guard.status);
    return -2;
  }
  return result;
}

int smt_solver_mode0(const SmtProp *prop) { return smt_solver(prop, 0); }

void smt_solver_set_round_limit(int32_t limit) { RoundLimit = limit; }

int32_t smt_solver_round_limit() { return RoundLimit; }

SmtTheoryCheckFn smt_solver_theory_check() { return TheoryCheck; }

void smt_solver_set_theory_check(SmtTheoryCheckFn check) {
  TheoryCheck = check != nullptr ? check : theory_check;
}

void SmtSolverReset() {
  RoundLimit = kSmtDefaultRoundLimit;
  TheoryCheck = theory_check;
}
