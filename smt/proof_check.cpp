#include "smt/proof_check.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/memory.h"
#include "smt/proof_preprocess.h"
#include "smt/proof_search.h"
#include "smt/smt_infra.h"
#include "smt/smt_preprocess.h"

namespace {

// Everything one check holds, released on every way out.
struct ProofCheck {
  SmtProp *formula = nullptr;
  SmtSolverData *data = nullptr;
  ProofTable *table = nullptr;
  SatInstance *inst = nullptr;
  SatInstance *pristine = nullptr;
  std::vector<int32_t *> blocking;  // newest first
  int32_t *model = nullptr;
  ~ProofCheck() {
    for (int32_t *row : blocking) free(row);
    free(model);
    sat_free(inst);
    sat_free(pristine);
    ProofTableFree(table);
    smt_solver_data_free(data);
    SmtPropFree(formula);
  }
};

bool ConstantOutOfRange(const SmtTerm *t) {
  if (t == nullptr) return false;
  switch (t->kind) {
    case SMT_ConstNum: return t->num > static_cast<uint64_t>(INT32_MAX);
    case SMT_UFTerm:
      for (int32_t i = 0; i < t->uf->count; i++) {
        if (ConstantOutOfRange(t->uf->args[i])) return true;
      }
      return false;
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
    case SMT_LiaUTerm:
    case SMT_Fp32Term:
    case SMT_Fp64Term: return ConstantOutOfRange(t->left) || ConstantOutOfRange(t->right);
    default: return false;
  }
}

bool HasConstantOutOfRange(const SmtProp *p) {
  if (p == nullptr) return false;
  switch (p->kind) {
    case SMTB_PROP: return HasConstantOutOfRange(p->prop1) || HasConstantOutOfRange(p->prop2);
    case SMTU_PROP: return HasConstantOutOfRange(p->prop1);
    default:
      if (SmtPropIsAtom(p->kind)) return ConstantOutOfRange(p->term1) || ConstantOutOfRange(p->term2);
      return false;
  }
}

// Removes every entry naming a step after mark from a table of step ids.
void ForgetStepsAfter(Hs_table *table, int32_t mark) {
  for (uint32_t b = 0; b < kHsBuckets; b++) {
    HsNode **link = &table->buckets[b];
    while (*link != nullptr) {
      HsNode *n = *link;
      if (*static_cast<const int32_t *>(n->value) <= mark) {
        link = &n->next;
        continue;
      }
      *link = n->next;
      free(n->key);
      free(n->value);
      free(n);
    }
  }
}

// Thrown inside the guarded body to leave it with a status and no proof.
struct NoProof {
  int32_t status;
};

void Run(ProofCheck *check, SmtProofResult *result, const SmtProp *p) {
  check->formula = prop_simplify(p);
  if (check->formula->kind == SMTTF_PROP) throw NoProof{check->formula->tf == 1 ? -1 : 0};
  // A constant would be recorded by its low 32 bits: the proof would be
  // about another formula.
  if (HasConstantOutOfRange(check->formula)) throw NoProof{1};
  check->data = smt_solver_data_new();
  check->table = ProofTableNew();
  ProofTable *table = check->table;
  SmtSolverData *d = check->data;
  check->inst = sat_instance_new_proof(SmtPropCopy(check->formula), d, table);
  // Later rounds start again from this instance: rebuilding it with another
  // preprocessing would number atoms and gates differently from the steps.
  check->pristine = sat_copy(check->inst);
  for (;;) {
    const int answer = sat_search_proof(check->inst, table);
    if (answer == kSatUnsat) break;
    // Out of clause room: the assignment is partial, no model to refute.
    if (answer != kSatModel) throw NoProof{1};
    SatInstance *inst = check->inst;
    free(check->model);
    check->model = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * (inst->var_cnt + 1)));
    check->model[0] = -1;
    for (int32_t j = 0; j < inst->var_cnt; j++) check->model[j + 1] = inst->assign->value[j];
    const int32_t n = d->atom_cnt;
    const int32_t model_start = table->step_count;
    assign_assum_proof(check->model, n, d, table);
    CombineDataOwner combination(initCombineData_proof(d, check->model, table));
    if (combination == nullptr) throw NoProof{1};
    if (theory_combine_proof(combination.get(), d, table) != 0) throw NoProof{1};
    combination.reset();
    // The model's atom and theory steps rest on its assumptions, which only
    // its own blocking clause discharges: a later model must derive its
    // refutation anew rather than find these steps by conclusion (its False
    // included). The steps stay in the proof.
    ForgetStepsAfter(table->concl_table, model_start);
    proof_add_block_clause(table, check->model, n);
    int32_t *row = sat_row_new(inst->var_cnt);
    for (int32_t i = 1; i <= n && i <= inst->var_cnt; i++) {
      const int32_t v = check->model[i];
      row[i - 1] = v == 1 ? -1 : v == 0 ? 1 : 0;
    }
    check->blocking.insert(check->blocking.begin(), row);
    sat_free(check->inst);
    check->inst = nullptr;
    check->inst = proof_rebuild_instance(check->pristine, check->blocking.data(),
                                         static_cast<int32_t>(check->blocking.size()));
    // The blocking clauses outgrew the instance's clause room.
    if (check->inst == nullptr) throw NoProof{1};
    Hs_table *fresh = hs_table_new();
    if (fresh == nullptr) throw std::bad_alloc();
    hs_table_free(table->model_table);
    table->model_table = fresh;
  }
  proof_add_final_scope(table);
  result->status = 0;
  result->var_table = d->var_table;
  d->var_table = nullptr;
  result->decls = table->decls;
  result->decl_count = table->decl_count;
  table->decls = nullptr;
  result->steps = table->steps;
  result->step_count = table->step_count;
  table->steps = nullptr;
}

}  // namespace

SmtProofResult *smt_proof_check(const SmtProp *p) {
  printf("smtprop check:\n");
  SmtPropPrintStdout(p);
  printf("\n");
  SmtProofResult *result = static_cast<SmtProofResult *>(xmalloc(sizeof(SmtProofResult)));
  memset(static_cast<void *>(result), 0, sizeof(*result));
  result->status = 1;
  int32_t status = 1;
  bool proved = false;
  SmtCheckGuard guard{};
  const bool ok = smt_guard_run(&guard, [&] {
    SmtAllocFailureScope alloc_failure;
    ProofCheck check;
    try {
      Run(&check, result, p);
      proved = true;
    } catch (const NoProof &e) {
      status = e.status;
    }
  });
  if (!proved) {
    // No proof leaves the check: an internal error or a refusal is status 1
    // and nothing else.
    SmtProofResultFree(result);
    result = static_cast<SmtProofResult *>(xmalloc(sizeof(SmtProofResult)));
    memset(static_cast<void *>(result), 0, sizeof(*result));
    result->status = ok ? status : 1;
  }
  return result;
}
