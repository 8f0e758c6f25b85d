/*
 * Decides by interval reasoning whether the comparisons a model assigns can hold together.
 * interval_check feeds the assigned integer atoms to one integer stage and stops there if that
 * stage fails. Otherwise it hands the same stage on to the floating-point run, which reads integer
 * ranges from it for conversions. Flag arrays indexed by atom id record what went in, and
 * interval_conflict_core turns them into the conflict, so a floating-point conflict also names the
 * integer atoms it may rest on.
 */
#include "smt/interval_check.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/memory.h"
#include "smt/interval_fp.h"
#include "smt/interval_int.h"
#include "smt/theory_combine.h"

namespace {

bool IsIntSide(const SmtTerm *t) {
  if (t == nullptr) return false;
  switch (t->kind) {
    case SMT_LiaBTerm:
    case SMT_LiaUTerm:
    case SMT_NiaBTerm:
    case SMT_ConstNum:
    case SMT_VarName: return true;
    default: return false;
  }
}

// The floating-point stages take in only atoms with the floating-point flag
// that the model assigns; without one there is nothing for them to refute.
bool HasAssignedFpAtom(const SmtSolverData *d, const int32_t *model) {
  if (d->fp_flag == nullptr) return false;
  // Flags are read only below atom_slots, so the loop stops at whichever limit comes first.
  for (int32_t j = 1; j <= d->atom_cnt && j < d->atom_slots; j++) {
    if (d->fp_flag[j] != 0 && model[j] != -1) return true;
  }
  return false;
}

}  // namespace

int is_int_interval_atom(const SmtProp *atom) {
  if (atom == nullptr) return 0;
  if (atom->kind != SMTAT_PROP_EQ && atom->kind != SMTAT_PROP_LIA && atom->kind != SMTAT_PROP_LIA_EQ &&
      atom->kind != SMTAT_PROP_NIA_EQ) {
    return 0;
  }
  // Variable names and plain numbers also stand in floating-point comparisons, so IsIntSide alone
  // would accept such an atom; the operator rules it out first.
  if (SmtOpIsFpCompare(atom->op)) return 0;
  return IsIntSide(atom->term1) || IsIntSide(atom->term2);
}

int fp_term_precision(const SmtTerm *term) {
  if (term == nullptr) return 0;
  if (term->kind == SMT_Fp32Term) return 1;
  if (term->kind == SMT_Fp64Term) return 2;
  if (term->kind != SMT_UFTerm || term->uf == nullptr || term->uf->name == nullptr) return 0;
  const char *n = term->uf->name;
  if (strcmp(n, "real2float32") == 0 || strcmp(n, "Z_to_fp32") == 0) return 1;
  if (strcmp(n, "real2float64") == 0 || strcmp(n, "Z_to_fp64") == 0 || strcmp(n, "fp32_to_fp64") == 0) return 2;
  return 0;
}

void interval_conflict_core(const SmtSolverData *d, const int32_t *model, const uint8_t *used_int,
                            const uint8_t *used32, const uint8_t *used64, uint32_t kind, TheoryConflict *conflict) {
  if (conflict == nullptr) return;
  TheoryConflict_clear(conflict);
  conflict->kind = kind;
  int32_t n = d->atom_cnt;
  // A null array leaves its stage out of the core, and the model test drops ids that have no
  // value.
  auto taken = [&](int32_t j) {
    bool used = (used_int != nullptr && used_int[j] != 0) || (used32 != nullptr && used32[j] != 0) ||
                (used64 != nullptr && used64[j] != 0);
    return used && model[j] != -1;
  };
  // Two passes over the same test: the count fixes the exact array size, the second pass fills it
  // in ascending order.
  int32_t count = 0;
  for (int32_t j = 1; j <= n; j++) count += taken(j) ? 1 : 0;
  conflict->count = count;
  if (count == 0) return;
  conflict->ids = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * static_cast<size_t>(count)));
  int32_t k = 0;
  for (int32_t j = 1; j <= n; j++) {
    if (taken(j)) conflict->ids[k++] = j;
  }
}

int interval_check(SmtSolverData *d, const int32_t *model, TheoryConflict *conflict) {
  if (d == nullptr || model == nullptr) return 1;
  int32_t n = d->atom_cnt;
  // Ids start at 1, so n atoms need n + 1 entries and entry 0 stays unused.
  std::vector<uint8_t> used_int(static_cast<size_t>(n) + 1, 0);
  std::vector<uint8_t> used32(static_cast<size_t>(n) + 1, 0);
  std::vector<uint8_t> used64(static_cast<size_t>(n) + 1, 0);
  IntIntervalStageOwner ints(int_stage_new());
  for (int32_t j = 1; j <= n; j++) {
    if (model[j] == -1 || !is_int_interval_atom(d->atoms[j])) continue;
    // Marked before the atom is added, so the atom that triggers the conflict is part of the core
    // too.
    used_int[j] = 1;
    int_stage_add_atom(ints.get(), d->atoms[j], model[j] == 0);
    if (int_stage_has_conflict(ints.get())) break;
  }
  if (!int_stage_has_conflict(ints.get())) int_stage_propagate(ints.get());
  if (int_stage_has_conflict(ints.get())) {
    interval_conflict_core(d, model, used_int.data(), nullptr, nullptr, THEORY_CONFLICT_INT_INTERVAL, conflict);
    return 0;
  }
  if (!HasAssignedFpAtom(d, model)) return 1;
  switch (fp_interval_stages_run(d, model, ints.get(), used32.data(), used64.data())) {
    case THEORY_CONFLICT_FP32:
      interval_conflict_core(d, model, used_int.data(), used32.data(), nullptr, THEORY_CONFLICT_FP32, conflict);
      return 0;
    case THEORY_CONFLICT_FP64:
      interval_conflict_core(d, model, used_int.data(), used32.data(), used64.data(), THEORY_CONFLICT_FP64,
                             conflict);
      return 0;
    default: return 1;
  }
}
