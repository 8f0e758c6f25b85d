/*
 * Decides whether the atoms a model makes true or false can hold together. theory_check builds a
 * CombineData, whose two sides hold copies of the assigned atoms and the rows or nodes made from
 * them, runs theory_combine on it, and goes on to interval_check unless a conflict was found. The
 * sides exchange equalities through one matrix of shared variable pairs, whose cells go from 1 to
 * 2 and not back, so the exchange ends. Atoms must be split and used flags set before the matrix
 * is filled. The arithmetic checks work on copies, so a side can be tested again after it has
 * grown.
 */
#include "smt/theory_combine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/memory.h"
#include "smt/interval_check.h"
#include "smt/smt_infra.h"
#include "smt/theory_translate.h"

void TheoryConflict_reset(TheoryConflict *conflict) {
  if (conflict == nullptr) return;
  conflict->kind = THEORY_CONFLICT_NONE;
  conflict->count = 0;
  conflict->ids = nullptr;
}

// Needs a record that was reset or filled before, since ids goes to free. A second call frees
// nothing because the reset leaves ids null.
void TheoryConflict_clear(TheoryConflict *conflict) {
  if (conflict == nullptr) return;
  free(conflict->ids);
  TheoryConflict_reset(conflict);
}

namespace {

FmeSpecialIds Special(const SmtSolverData *d) {
  return FmeSpecialIds{d->int8_max_id, d->int16_max_id, d->int32_max_id, d->int64_max_id};
}

// Flags and ids are counted from 1, hence the extra slot. An atom enters a side at most once, so
// atom_cnt positions are enough.
TheorySide *SideNew(int32_t kind, int32_t n, int32_t atom_cnt) {
  TheorySide *s = static_cast<TheorySide *>(xmalloc(sizeof(TheorySide)));
  memset(s, 0, sizeof(*s));
  s->kind = kind;
  s->used = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * (static_cast<size_t>(n) + 1)));
  memset(s->used, 0, sizeof(int32_t) * (static_cast<size_t>(n) + 1));
  s->ids = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * (static_cast<size_t>(atom_cnt) + 1)));
  memset(s->ids, 0, sizeof(int32_t) * (static_cast<size_t>(atom_cnt) + 1));
  s->atoms = smt_prop_list_new();
  s->gmp = 1;
  s->lists.n = n;
  return s;
}

// The ids grow at the end while the list grows at its head, so position atom_count belongs to the
// first cell. FillLia and FillUf walk both in step and depend on this.
void SideAdd(TheorySide *s, const SmtProp *atom, int32_t id) {
  s->atoms = smt_prop_list_push(s->atoms, SmtPropCopy(atom));
  s->ids[++s->atom_count] = id;
}


// Fills the arithmetic lists; 0 or error code 1.
int FillLia(TheorySide *s, SmtSolverData *d, const int32_t *model) {
  TheoryCache *cache = theory_cache_get(d);
  int32_t n = s->lists.n;
  s->lists.eqs = InequListGmp_new();
  s->lists.ineqs = InequListGmp_new();
  // The list is newest first: its head holds the last position.
  const SmtPropList *cell = s->atoms;
  for (int32_t pos = s->atom_count; pos >= 1; pos--, cell = cell->next) {
    int32_t id = s->ids[pos];
    const SmtProp *atom = cell->prop;
    bool is_true = model[id] == 1;
    // A false equality means less or greater, which no single row can express. Leaving it out
    // weakens the arithmetic side, so a conflict may be missed but none invented.
    if (!is_true && atom->op == SMT_EQ) continue;
    if (id < 1 || id > cache->atom_cnt) return 1;
    if (cache->int_rows[id] == nullptr) cache->int_rows[id] = prop_trans_coef_gmp(atom, d);
    // A null row means the atom is nonlinear. Null also marks an unfilled slot, so such an atom is
    // translated again for the next model.
    if (cache->int_rows[id] == nullptr) return 1;
    InequListGmp *node = InequListGmp_node(n, kFmeLe, &id, 1);
    for (int32_t i = 0; i <= n; i++) mpz_set(node->vec[i], cache->int_rows[id][i]);
    // Over the integers a false row <= 0 means 1 - row <= 0. For x <= 5 the cached row is x - 5;
    // false, it becomes -x + 6, so x >= 6. The node holds a copy, so the cached row keeps its
    // sign.
    if (!is_true) {
      for (int32_t i = 0; i <= n; i++) mpz_neg(node->vec[i], node->vec[i]);
      mpz_add_ui(node->vec[0], node->vec[0], 1);
    }
    if (is_true && atom->op == SMT_EQ) {
      node->relation = kFmeEq;
      s->lists.eqs = InequListGmp_push(s->lists.eqs, node);
    } else {
      s->lists.ineqs = InequListGmp_push(s->lists.ineqs, node);
    }
  }
  return 0;
}

// The cached node of a function-side atom, currying it on first use.
int UfNode(SmtSolverData *d, TheoryCache *cache, const SmtProp *atom, int32_t id, EquationNode **out) {
  if (id < 1 || id > cache->atom_cnt) return 1;
  if (cache->nodes[id] == nullptr) {
    if (atom->kind == SMTAT_PROP_UF_EQ) {
      // Currying puts new definitions at the front of replace_list. The old head is kept so that
      // the walk below takes just those added for this atom.
      SmtPropList *old_head = d->replace_list;
      SmtPropOwner curried(theory_currfy_atom(atom, d));
      EquationNode *node = prop_trans_EquationNode(curried.get(), d);
      for (SmtPropList *e = d->replace_list; e != old_head && e != nullptr; e = e->next) {
        cache->curried_defs = EquationNode_push(cache->curried_defs, prop_trans_EquationNode(e->prop, d));
      }
      cache->nodes[id] = node;
    } else if (atom->kind == SMTAT_PROP_EQ) {
      cache->nodes[id] = prop_trans_EquationNode(atom, d);
    } else {
      return 1;
    }
  }
  *out = cache->nodes[id];
  return 0;
}

// Nodes are copied because the side's lists are freed with the side, while the cached ones serve
// later models. The definitions are added last, as UfNode may still produce some during the atom
// loop.
int FillUf(TheorySide *s, SmtSolverData *d, const int32_t *model) {
  TheoryCache *cache = theory_cache_get(d);
  s->lists.equations = EquationNode_new(0, -1, 0);
  s->lists.diseqs = EquationNode_new(0, -1, 0);
  const SmtPropList *cell = s->atoms;  // newest first, as in FillLia
  for (int32_t pos = s->atom_count; pos >= 1; pos--, cell = cell->next) {
    int32_t id = s->ids[pos];
    EquationNode *node = nullptr;
    if (UfNode(d, cache, cell->prop, id, &node) != 0) return 1;
    EquationNode *copy = EquationNode_new(node->a, node->b, node->c);
    if (model[id] == 1) {
      s->lists.equations = EquationNode_push(s->lists.equations, copy);
    } else {
      s->lists.diseqs = EquationNode_push(s->lists.diseqs, copy);
    }
  }
  // Every curried definition of the check holds in every model.
  for (const EquationNode *e = cache->curried_defs; e->next != nullptr; e = e->next) {
    s->lists.equations = EquationNode_push(s->lists.equations, EquationNode_new(e->a, e->b, e->c));
  }
  return 0;
}

// Blames all atoms of the side, which need not be the smallest conflict. The side counts ids from
// 1 and the conflict from 0, hence the shift. conflict must not be null.
void SetKindWithIds(TheoryConflict *conflict, uint32_t kind, const TheorySide *s) {
  TheoryConflict_clear(conflict);
  conflict->kind = kind;
  conflict->count = s->atom_count;
  if (s->atom_count > 0) {
    conflict->ids = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * static_cast<size_t>(s->atom_count)));
    memcpy(conflict->ids, s->ids + 1, sizeof(int32_t) * static_cast<size_t>(s->atom_count));
  }
}

// No ids are given: equalities passed between the sides carry none, so the atoms behind them are
// not known.
void SetKind6(TheoryConflict *conflict) {
  if (conflict == nullptr) return;
  TheoryConflict_clear(conflict);
  conflict->kind = THEORY_CONFLICT_COMBINATION;
}

int32_t *FlagsCopy(const TheorySide *s) {
  size_t bytes = sizeof(int32_t) * (static_cast<size_t>(s->lists.n) + 1);
  int32_t *f = static_cast<int32_t *>(xmalloc(bytes));
  memcpy(f, s->used, bytes);
  return f;
}

// Whether the function side's disequalities all hold after its equations.
bool UfConsistent(const TheorySide *uf, SmtSolverData *d) {
  // Sized by name_table_size and not var_cnt, as currying may have added names with ids above
  // var_cnt.
  CongruenceClosure *cc = cc_new(d->name_table_size);
  cc_merge_list(cc, uf->lists.equations);
  bool ok = true;
  for (const EquationNode *e = uf->lists.diseqs; ok && e->next != nullptr; e = e->next) {
    ok = !cc_same_class(cc, e->a, e->c);
  }
  cc_free(cc, d->name_table_size);
  return ok;
}

}  // namespace

void theory_side_free(TheorySide *s) {
  if (s == nullptr) return;
  free(s->used);
  free(s->ids);
  SmtPropListFree(s->atoms);
  free_InequList_gmp(s->lists.eqs, s->lists.n);
  free_InequList_gmp(s->lists.ineqs, s->lists.n);
  InequList_free(s->lists.eqs64);
  InequList_free(s->lists.ineqs64);
  EquationNode_list_free(s->lists.equations);
  EquationNode_list_free(s->lists.diseqs);
  free(s);
}

// Rows are released up to n, so n must be set once matrix is allocated. A row not allocated yet is
// null, which free accepts.
void CombineData_free(CombineData *c) {
  if (c == nullptr) return;
  theory_side_free(c->lia);
  theory_side_free(c->uf);
  if (c->matrix != nullptr) {
    for (int32_t i = 0; i <= c->n; i++) free(c->matrix[i]);
    free(c->matrix);
  }
  free(c);
}

// Marks the variables at the leaves of a term. Of an application just the arguments are walked,
// and ids outside 1..n are passed over because used has no slot for them.
void var_in_term(TheorySide *s, SmtSolverData *d, const SmtTerm *t) {
  if (t == nullptr) smt_fail("error in var_in_term, invalid term type");
  switch (t->kind) {
    case SMT_LiaBTerm:
      var_in_term(s, d, t->left);
      var_in_term(s, d, t->right);
      return;
    case SMT_LiaUTerm: var_in_term(s, d, t->left); return;
    case SMT_UFTerm:
      for (int32_t i = 0; i < t->uf->count; i++) var_in_term(s, d, t->uf->args[i]);
      return;
    case SMT_ConstNum: return;
    case SMT_VarName: {
      SmtIdRecord *r = smt_table_find(d->var_table, t->name);
      if (r == nullptr) smt_fail("error in var_in_term, hash_val should't be null");
      if (r->id >= 1 && r->id <= s->lists.n) s->used[r->id] = 1;
      return;
    }
    default: smt_fail("error in var_in_term, invalid term type");
  }
}

void var_in_prop(TheorySide *s, SmtSolverData *d, const SmtProp *p) {
  if (p == nullptr || p->kind < SMTAT_PROP_EQ || p->kind > SMTAT_PROP_LIA_EQ) {
    smt_fail("error in var_in_prop, invalid prop type");
  }
  var_in_term(s, d, p->term1);
  var_in_term(s, d, p->term2);
}

void proplist_var_in_prop(TheorySide *s, SmtSolverData *d, const SmtPropList *list) {
  for (const SmtPropList *e = list; e != nullptr && e->next != nullptr; e = e->next) var_in_prop(s, d, e->prop);
}

CombineData *combine_data_sides(SmtSolverData *d, const int32_t *model, const char *who,
                                int32_t gmp) {
  const std::string prefix = std::string("error in ") + who;
  int32_t n = d->var_cnt;
  CombineData *c = static_cast<CombineData *>(xmalloc(sizeof(CombineData)));
  memset(c, 0, sizeof(*c));
  CombineDataOwner owner(c);
  c->lia = SideNew(THEORY_SIDE_LIA, n, d->atom_cnt);
  c->uf = SideNew(THEORY_SIDE_UF, n, d->atom_cnt);
  c->lia->gmp = c->uf->gmp = gmp;
  c->matrix = static_cast<int32_t **>(xmalloc(sizeof(int32_t *) * (static_cast<size_t>(n) + 1)));
  memset(c->matrix, 0, sizeof(int32_t *) * (static_cast<size_t>(n) + 1));
  c->n = n;
  for (int32_t i = 0; i <= n; i++) {
    c->matrix[i] = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * (static_cast<size_t>(n) + 1)));
    memset(c->matrix[i], 0, sizeof(int32_t) * (static_cast<size_t>(n) + 1));
  }
  for (int32_t id = 1; id <= d->atom_cnt; id++) {
    if (model[id] == -1) continue;
    // The slot test comes first because it bounds the read of fp_flag.
    if (id < d->atom_slots && d->fp_flag != nullptr && d->fp_flag[id] != 0) continue;
    const SmtProp *atom = d->atoms[id];
    if (atom == nullptr || atom->kind < SMTAT_PROP_EQ || atom->kind > SMTAT_PROP_NIA_EQ) {
      smt_fail((prefix + ", invalid type").c_str());
    }
    switch (atom->kind) {
      case SMTAT_PROP_EQ:
        if (atom->term1 == nullptr || atom->term2 == nullptr || atom->term1->kind != SMT_VarName ||
            atom->term2->kind != SMT_VarName) {
          smt_fail((prefix + ", invalid type of SMTAT_PROP_EQ").c_str());
        }
        if (smt_table_find(d->var_table, atom->term1->name) == nullptr ||
            smt_table_find(d->var_table, atom->term2->name) == nullptr) {
          smt_fail((prefix + ", hash_val should't be null").c_str());
        }
        // An equality between two variables means something to both theories. It also makes both
        // variables shared, so their pair can be passed later.
        SideAdd(c->lia, atom, id);
        SideAdd(c->uf, atom, id);
        break;
      case SMTAT_PROP_UF_EQ: SideAdd(c->uf, atom, id); break;
      case SMTAT_PROP_LIA:
      case SMTAT_PROP_LIA_EQ: SideAdd(c->lia, atom, id); break;
      case SMTAT_PROP_NIA_EQ:
        break;  // nonlinear definitions stay outside both theories
      default: break;
    }
  }
  proplist_var_in_prop(c->lia, d, c->lia->atoms);
  proplist_var_in_prop(c->uf, d, c->uf->atoms);
  for (int32_t i = 1; i <= n; i++) {
    // A pair counts if both variables occur on both sides. With x1 and x3 shared and x2 on the
    // arithmetic side alone, just (1, 3) and its mirror (3, 1) become 1.
    if (!c->lia->used[i] || !c->uf->used[i]) continue;
    for (int32_t j = i + 1; j <= n; j++) {
      if (c->lia->used[j] && c->uf->used[j]) c->matrix[i][j] = c->matrix[j][i] = 1;
    }
  }
  return owner.release();
}

CombineData *initCombineData(SmtSolverData *d, const int32_t *model) {
  CombineDataOwner owner(combine_data_sides(d, model, "initCombineData", 1));
  CombineData *c = owner.get();
  int code = FillLia(c->lia, d, model);
  if (code == 0) code = FillUf(c->uf, d, model);
  if (code != 0) {
    printf("err re_code number: %d\n", code);
    return nullptr;
  }
  return owner.release();
}

// Adds x_i - x_j = 0 in the side's row form. The GMP row gets an empty core, so a conflict found
// through it could not name the atoms that led to the equality. For this reason theory_combine
// asks for no core once equalities have passed.
TheoryLists *lia_add_eq(int32_t i, int32_t j, TheorySide *s, SmtSolverData *) {
  int32_t n = s->lists.n;
  if (s->gmp) {
    InequListGmp *node = InequListGmp_node(n, kFmeEq, nullptr, 0);
    mpz_set_si(node->vec[i], 1);
    mpz_set_si(node->vec[j], -1);
    s->lists.eqs = InequListGmp_push(s->lists.eqs, node);
  } else {
    InequList *node = InequList_node(n, kFmeEq);
    node->vec[i] = 1;
    node->vec[j] = -1;
    s->lists.eqs64 = InequList_push(s->lists.eqs64, node);
  }
  return &s->lists;
}

EquationNode *uf_add_eq(int32_t i, int32_t j, TheorySide *s) {
  s->lists.equations = EquationNode_push(s->lists.equations, EquationNode_new(i, -1, j));
  return s->lists.equations;
}

// Answers 0 for infeasible. The equality copy is released here, while the inequality copy is
// handed to the check and not touched again. The 64-bit form yields no core, so its conflict keeps
// count 0.
int lia_check(TheorySide *s, SmtSolverData *d, TheoryConflict *conflict) {
  TheoryConflict_clear(conflict);
  int32_t n = s->lists.n;
  int32_t *present = FlagsCopy(s);
  int answer;
  if (s->gmp) {
    InequListGmp *eqs = copy_InequList_gmp(s->lists.eqs, n);
    InequListGmp *ineqs = copy_InequList_gmp(s->lists.ineqs, n);
    int32_t cnt = 0;
    int32_t *core = nullptr;
    answer = fme_check_gmp(eqs, ineqs, present, n, Special(d), &cnt, &core);
    free_InequList_gmp(eqs, n);
    // The core now belongs to the conflict, and TheoryConflict_clear frees it. With an empty core
    // the conflict stays unset, and theory_combine fills in the side's full id list.
    if (answer == 0 && cnt > 0 && conflict != nullptr) {
      conflict->kind = THEORY_CONFLICT_LIA;
      conflict->count = cnt;
      conflict->ids = core;
    } else {
      free(core);
    }
  } else {
    InequList *eqs = copy_InequList(s->lists.eqs64, n);
    InequList *ineqs = copy_InequList(s->lists.ineqs64, n);
    answer = fme_check_int64(eqs, ineqs, present, n, Special(d));
    InequList_free(eqs);
  }
  free(present);
  return answer;
}

int uf_check(CombineData *c, SmtSolverData *d, TheoryConflict *conflict) {
  if (UfConsistent(c->uf, d)) return 1;
  if (conflict != nullptr) SetKindWithIds(conflict, THEORY_CONFLICT_UF, c->uf);
  return 0;
}

// Proves x_i = x_j by refuting both strict orders. A check that runs out of budget reads as
// consistent, so the pair then counts as not implied, which loses an equality but asserts no false
// one.
int lia_implies_eq(int32_t i, int32_t j, TheorySide *s, SmtSolverData *d) {
  int32_t n = s->lists.n;
  for (int test = 0; test < 2; test++) {
    // x_i > x_j, then x_i < x_j: both infeasible means x_i = x_j.
    int32_t *present = FlagsCopy(s);
    int answer;
    if (s->gmp) {
      InequListGmp *eqs = copy_InequList_gmp(s->lists.eqs, n);
      InequListGmp *ineqs = copy_InequList_gmp(s->lists.ineqs, n);
      InequListGmp *row = InequListGmp_node(n, kFmeLe, nullptr, 0);
      // Over the integers x_i > x_j is 1 - x_i + x_j <= 0, hence 1, -1 and 1 in slots 0, i and j.
      // The second test swaps the signs of i and j.
      mpz_set_si(row->vec[0], 1);
      mpz_set_si(row->vec[i], test == 0 ? -1 : 1);
      mpz_set_si(row->vec[j], test == 0 ? 1 : -1);
      ineqs = InequListGmp_push(ineqs, row);
      answer = fme_check_gmp(eqs, ineqs, present, n, Special(d), nullptr, nullptr);
      free_InequList_gmp(eqs, n);
    } else {
      InequList *eqs = copy_InequList(s->lists.eqs64, n);
      InequList *ineqs = copy_InequList(s->lists.ineqs64, n);
      InequList *row = InequList_node(n, kFmeLe);
      row->vec[0] = 1;
      row->vec[i] = test == 0 ? -1 : 1;
      row->vec[j] = test == 0 ? 1 : -1;
      ineqs = InequList_push(ineqs, row);
      answer = fme_check_int64(eqs, ineqs, present, n, Special(d));
      InequList_free(eqs);
    }
    free(present);
    if (answer != 0) return 0;
  }
  return 1;
}

// Passes the shared pairs that congruence has put in one class and returns 1 if there were any.
// The closure is built once, since the equalities added in the loop already hold in it.
int uf_eq_to_lia(CombineData *c, SmtSolverData *d) {
  CongruenceClosure *cc = cc_new(d->name_table_size);
  cc_merge_list(cc, c->uf->lists.equations);
  int passed = 0;
  for (int32_t i = 1; i < c->n; i++) {
    for (int32_t j = i + 1; j <= c->n; j++) {
      if (c->matrix[i][j] != 1 || !cc_same_class(cc, i, j)) continue;
      uf_add_eq(i, j, c->uf);
      lia_add_eq(i, j, c->lia, d);
      c->matrix[i][j] = c->matrix[j][i] = 2;
      passed = 1;
    }
  }
  cc_free(cc, d->name_table_size);
  return passed;
}

// Returns 1 for consistent and 0 for a conflict. Each side is checked alone first, because a
// conflict found there can still name its atoms.
int theory_combine(CombineData *c, SmtSolverData *d, TheoryConflict *conflict) {
  TheoryConflict_clear(conflict);
  if (lia_check(c->lia, d, conflict) == 0) {
    if (conflict != nullptr && conflict->count == 0) SetKindWithIds(conflict, THEORY_CONFLICT_LIA, c->lia);
    return 0;
  }
  if (uf_check(c, d, conflict) == 0) return 0;
  // In this mode function equalities go to arithmetic once and nothing comes back, so a conflict
  // that needs an equality implied by arithmetic is not found.
  if (d->mode == 1) {
    if (uf_eq_to_lia(c, d) == 0) return 1;
    if (lia_check(c->lia, d, nullptr) != 0) return 1;
    SetKind6(conflict);
    return 0;
  }
  // Each turn that goes on marks at least one cell as passed, so the loop ends. Take x <= y, y <=
  // x, f(x) = a, f(y) = b and a = b false: congruence offers nothing, arithmetic implies x = y,
  // and with it congruence puts a and b in one class, which uf_check rejects.
  for (;;) {
    if (uf_eq_to_lia(c, d) != 0) {
      if (lia_check(c->lia, d, nullptr) == 0) break;
    } else {
      // Testing a pair costs up to two elimination runs, so this waits until congruence has
      // nothing to pass and stops at the first hit. Arithmetic already implies the new row and
      // needs no recheck.
      bool found = false;
      for (int32_t i = 1; i < c->n && !found; i++) {
        for (int32_t j = i + 1; j <= c->n && !found; j++) {
          if (c->matrix[i][j] != 1 || lia_implies_eq(i, j, c->lia, d) != 1) continue;
          uf_add_eq(i, j, c->uf);
          lia_add_eq(i, j, c->lia, d);
          c->matrix[i][j] = c->matrix[j][i] = 2;
          found = true;
        }
      }
      if (!found) return 1;
    }
    if (uf_check(c, d, nullptr) == 0) break;
  }
  SetKind6(conflict);
  return 0;
}

int theory_combine_plain(CombineData *c, SmtSolverData *d) { return theory_combine(c, d, nullptr); }

// A conflict from the combination stands. If there is none, or the sides could not be built, the
// interval check decides.
int theory_check(SmtSolverData *d, const int32_t *model, TheoryConflict *conflict) {
  TheoryConflict_clear(conflict);
  CombineDataOwner c(initCombineData(d, model));
  if (c == nullptr) return interval_check(d, model, conflict);
  int r = theory_combine(c.get(), d, conflict);
  c.reset();
  if (r == 0) return 0;
  TheoryConflict_clear(conflict);
  return interval_check(d, model, conflict);
}

// Tries to leave out one id at a time and drops it if the rest still clash. With ids 3, 5 and 8,
// where 3 and 8 clash, the trials without 3 and without 8 are consistent and the one without 5 is
// not, so 3 and 8 remain. Ids dropped earlier stay out of later trials.
void conflict_core_minimize(SmtSolverData *d, const int32_t *model, TheoryConflict *conflict) {
  if (conflict == nullptr || conflict->count < 2) return;
  if (conflict->kind != THEORY_CONFLICT_LIA && conflict->kind != THEORY_CONFLICT_UF) return;
  int32_t cnt = conflict->count;
  int32_t *ids = conflict->ids;
  std::vector<char> dropped(static_cast<size_t>(cnt), 0);
  std::vector<int32_t> trial(static_cast<size_t>(d->prop_cnt) + 1);
  for (int32_t k = 0; k < cnt; k++) {
    int32_t id = ids[k];
    if (id <= 0 || id > d->prop_cnt) continue;
    for (int32_t i = 0; i <= d->prop_cnt; i++) trial[i] = -1;
    for (int32_t m = 0; m < cnt; m++) {
      if (ids[m] > 0 && ids[m] <= d->prop_cnt) trial[ids[m]] = model[ids[m]];
    }
    trial[id] = -1;
    for (int32_t m = 0; m < cnt; m++) {
      if (dropped[m] && ids[m] > 0 && ids[m] <= d->prop_cnt) trial[ids[m]] = -1;
    }
    CombineDataOwner c(initCombineData(d, trial.data()));
    // Nothing is proved when the sides cannot be built, so the id is kept.
    if (c == nullptr) continue;
    // Neither call is given the conflict, which must not be overwritten while it is being shrunk.
    bool inconsistent = conflict->kind == THEORY_CONFLICT_UF ? !UfConsistent(c->uf, d)
                                                             : lia_check(c->lia, d, nullptr) == 0;
    c.reset();
    if (inconsistent) dropped[k] = 1;
  }
  int32_t kept = 0;
  // kept never runs ahead of k, so the ids can move down in place.
  for (int32_t k = 0; k < cnt; k++) {
    if (!dropped[k]) ids[kept++] = ids[k];
  }
  conflict->count = kept;
}
