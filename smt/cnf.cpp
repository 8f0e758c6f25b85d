/*
 * Numbers a formula bottom up, giving each connective a fresh variable and queuing its defining
 * clauses on the solver data, then copies the queue into a clause store beside unit rows for the
 * root and the purification variables. The counters and the queue in the solver data must agree,
 * because the store is sized from the counters before a row is written. Split clauses come later
 * and go straight into finished instances.
 */
#include "smt/cnf.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "smt/smt_infra.h"

namespace {

// The array has three slots whatever the clause length, unused ones holding 0: {a, -c} becomes a,
// -c, 0. A fourth literal would overrun it.
SmtClauseNode *ClauseNode(const std::vector<int32_t> &lits) {
  SmtClauseNode *n = static_cast<SmtClauseNode *>(xmalloc(sizeof(SmtClauseNode)));
  n->count = 3;
  n->lits = static_cast<int32_t *>(xmalloc(3 * sizeof(int32_t)));
  int32_t i = 0;
  for (int32_t l : lits) n->lits[i++] = l;
  while (i < 3) n->lits[i++] = 0;
  n->next = nullptr;
  return n;
}

}  // namespace

void cnf_check_lits(const int32_t *lits, int32_t count, int32_t width) {
  for (int32_t k = 0; k < count; k++) {
    int32_t l = lits[k];
    if (l != 0 && (l > 0 ? l : -l) > width) smt_fail("error in cnf_trans, invalid prop type");
  }
}

void clause_gen(int32_t a, int32_t b, int32_t c, int32_t op, SmtSolverData *d) {
  std::vector<std::vector<int32_t>> group;
  // With equal operands the AND clause {-a, -b, c} would hold one literal twice, so it shrinks to
  // {-b, c}; a IMPLY a and a IFF a hold for either value, leaving just {c}.
  bool same = a == b;
  switch (op) {
    case SMT_AND:
      if (same) {
        group = {{a, -c}, {b, -c}, {-b, c}};
      } else {
        group = {{a, -c}, {b, -c}, {-a, -b, c}};
      }
      break;
    case SMT_OR:
      if (same) {
        group = {{-a, c}, {-b, c}, {b, -c}};
      } else {
        group = {{-a, c}, {-b, c}, {a, b, -c}};
      }
      break;
    case SMT_IMPLY:
      if (same) {
        group = {{c}};
      } else {
        group = {{a, c}, {-b, c}, {-a, b, -c}};
      }
      break;
    case SMT_IFF:
      if (same) {
        group = {{c}};
      } else {
        group = {{a, b, c}, {-a, -b, c}, {a, -b, -c}, {-a, b, -c}};
      }
      break;
    case SMT_NOT: group = {{b, c}, {-b, -c}}; break;
    default: smt_fail("error in clause_gen, invalid SMTPROP_OP");
  }
  // The group goes to the front, keeping its own order.
  SmtClauseNode *head = d->tseitin_list;
  for (size_t i = group.size(); i-- > 0;) {
    SmtClauseNode *n = ClauseNode(group[i]);
    n->next = head;
    head = n;
  }
  d->tseitin_list = head;
  d->clause_cnt += static_cast<int32_t>(group.size());
}

int32_t prop2cnf(const SmtProp *p, SmtSolverData *d) {
  if (p == nullptr) smt_fail("invalid prop type in prop2cnf");
  switch (p->kind) {
    case SMTB_PROP: {
      int32_t a = prop2cnf(p->prop1, d);
      int32_t b = prop2cnf(p->prop2, d);
      // Operands are converted first, so a gate's number exceeds those of the gates below it. With
      // prop_cnt at 5 and operands 1 and 2, an AND becomes variable 6 with clauses {1, -6}, {2,
      // -6}, {-1, -2, 6}.
      int32_t c = ++d->prop_cnt;
      clause_gen(a, b, c, p->op, d);
      return c;
    }
    case SMTU_PROP: {
      int32_t b = prop2cnf(p->prop1, d);
      int32_t c = ++d->prop_cnt;
      clause_gen(0, b, c, SMT_NOT, d);
      return c;
    }
    case SMT_PROPVAR: return p->var;
    default:
      if (SmtPropIsAtom(p->kind)) {
        // The printed text is the lookup key, so the atom must already be registered under it;
        // freeing comes before the check so that the failing path frees it too.
        char *text = AtomicProp_str(p);
        SmtIdRecord *r = smt_table_find(d->atom_table, text);
        free(text);
        if (r == nullptr) smt_fail("invalid atomic prop in prop2cnf");
        return r->id;
      }
      smt_fail("invalid prop type in prop2cnf");
  }
}

SatClauseStore *cnf_trans(const SmtProp *formula, SmtSolverData *d) {
  double start = smt_wall_ms();
  int32_t root = prop2cnf(formula, d);
  int32_t n = 1 + d->clause_cnt + d->va_cnt + d->fe_cnt;
  d->clause_cnt = n;
  int32_t width = d->prop_cnt;
  int32_t cap = 8 * n;
  SatClauseStore *s = sat_store_new(cap);
  struct Guard {
    SatClauseStore *s;
    int32_t cap;
    // Frees the store when an exception leaves the function; clearing guard.s at the end hands the
    // store to the caller.
    ~Guard() { sat_store_free(s, cap); }
  } guard{s, cap};
  int32_t cnt = 0;
  auto unit_row = [&](int32_t var) {
    if (cnt >= n) return;
    if (var < 1 || var > width) smt_fail("error in cnf_trans, invalid prop type");
    int32_t *lits = static_cast<int32_t *>(calloc(1, sizeof(int32_t)));
    if (lits == nullptr) throw std::bad_alloc();
    lits[0] = var;
    s->lits[cnt] = lits;
    s->len[cnt] = 1;
    s->open_cnt[cnt] = 1;
    s->status[cnt] = 2;
    cnt++;
  };
  unit_row(root);
  for (SmtClauseNode *c = d->tseitin_list; c != nullptr && c->next != nullptr; c = c->next) {
    // Rows beyond n are counted but not written, so the comparison at the end can report the real
    // total.
    if (cnt >= n) {
      cnt++;
      continue;
    }
    cnf_check_lits(c->lits, 3, width);
    int32_t opens = 0;
    s->lits[cnt] = sat_lits_normalize(c->lits, 3, &opens);
    s->len[cnt] = opens;
    s->open_cnt[cnt] = opens;
    // One open literal gives status 2, any other count its negative, such as -3 for three.
    s->status[cnt] = opens == 1 ? 2 : -opens;
    cnt++;
  }
  for (SmtPropList *list : {d->uf_purify_list, d->lia_purify_list, d->nia_purify_list, d->replace_list}) {
    for (SmtPropList *e = list; e != nullptr && e->next != nullptr; e = e->next) {
      if (e->prop == nullptr || e->prop->kind != SMT_PROPVAR) {
        smt_fail("error in cnf_trans, invalid prop type");
      }
      if (cnt >= n) {
        cnt++;
        continue;
      }
      unit_row(e->prop->var);
    }
  }
  if (cnt != n) {
    printf("something error in cnf_trans\n");
    printf("cnt : %d, data->clause_cnt : %d\n", cnt, d->clause_cnt);
    smt_throw(-1);
  }
  guard.s = nullptr;
  smt_time_add_cnf(smt_wall_ms() - start);
  return s;
}

SatInstance *sat_instance_new(const SmtProp *formula, SmtSolverData *d) {
  SatClauseStore *store = cnf_trans(formula, d);
  SatInstanceOwner inst(sat_from_store(store, d->prop_cnt, d->clause_cnt, 8 * d->clause_cnt));
  for (int32_t j = 0; j < inst->var_cnt; j++) {
    // Variables count from 1 and the instance arrays from 0. Gates, numbered above atom_cnt, are
    // not touched here.
    int32_t atom = j + 1;
    if (atom <= d->atom_cnt && d->hidden != nullptr && atom < d->atom_slots) {
      inst->hidden[j] = d->hidden[atom];
    }
  }
  return inst.release();
}

bool diseq_split_clauses(SatInstance *copy, SatInstance *main, SmtSolverData *d) {
  if (d->mode != 1 || d->greater == nullptr || d->less == nullptr || d->split_done == nullptr ||
      d->atom_cnt <= 0) {
    return false;
  }
  bool added = false;
  for (int32_t i = 1; i <= d->atom_cnt && i < d->atom_slots; i++) {
    int32_t g = d->greater[i];
    int32_t l = d->less[i];
    if (g <= 0 || l <= 0 || i > copy->var_cnt || g > copy->var_cnt || l > copy->var_cnt) continue;
    if (copy->assign->value[i - 1] != 0 || d->split_done[i]) continue;
    for (SatInstance *inst : {copy, main}) {
      // For i = 4, g = 9, l = 10 both instances gain {4, 9, 10}, and the hidden flags at indexes 8
      // and 9 are cleared, since the clause now uses those atoms.
      const int32_t lits[3] = {i, g, l};
      sat_add_clause_lits(inst, lits, 3);
      sat_set_hidden(inst, g - 1, 0);
      sat_set_hidden(inst, l - 1, 0);
    }
    d->hidden[g] = 0;
    d->hidden[l] = 0;
    d->split_done[i] = 1;
    added = true;
  }
  return added;
}
