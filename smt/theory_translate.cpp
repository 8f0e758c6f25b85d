/*
 * Turns atoms into the input of the two theories: coefficient rows for arithmetic, with the
 * constant in slot 0 and the factor of variable i in slot i, and (a, b, c) nodes for congruence.
 * TermGmp and AtomGmp build every row exactly; the 64-bit forms narrow that result. Rows and nodes
 * are either kept in the TheoryCache or put on lists with the model's truth values applied.
 * Currying raises var_cnt for a while to get fresh ids, and it must be put back before any row is
 * built, because it sets the row length.
 */
#include "smt/theory_translate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "common/memory.h"
#include "smt/smt_infra.h"
#include "smt/smt_preprocess.h"

namespace {

// An owned GMP row: released on every way out unless taken.
struct RowDeleter {
  int32_t n;
  void operator()(mpz_t *v) const { mpz_vec_free(v, n); }
};
using GmpRow = std::unique_ptr<mpz_t[], RowDeleter>;

GmpRow NewRow(int32_t n) { return GmpRow(mpz_vec_new(n), RowDeleter{n}); }

bool HasVars(const mpz_t *v, int32_t n) {
  for (int32_t i = 1; i <= n; i++) {
    if (mpz_sgn(v[i]) != 0) return true;
  }
  return false;
}

// The range test keeps id 0 out of the constant's slot and a higher id from writing past the row.
int32_t VarId(const SmtTerm *t, SmtSolverData *d, const char *message) {
  SmtIdRecord *r = smt_table_find(d->var_table, t->name);
  if (r == nullptr) smt_fail(message);
  if (r->id < 1 || r->id > d->var_cnt) smt_fail(message);
  return r->id;
}

// Builds the row from the leaves up. Null means nonlinear and is passed straight to the top, while
// a malformed term ends in smt_fail. Rows of finished subterms are released by their owners either
// way.
GmpRow TermGmp(const SmtTerm *t, SmtSolverData *d) {
  int32_t n = d->var_cnt;
  if (t == nullptr) smt_fail("error in term_coef_trans_gmp, invalid SmtTerm in lia");
  switch (t->kind) {
    case SMT_LiaBTerm: {
      GmpRow l = TermGmp(t->left, d);
      if (l == nullptr) return nullptr;
      GmpRow r = TermGmp(t->right, d);
      if (r == nullptr) return nullptr;
      GmpRow out = NewRow(n);
      switch (t->op) {
        case SMT_ADD:
          for (int32_t i = 0; i <= n; i++) mpz_add(out[i], l[i], r[i]);
          return out;
        case SMT_MINUS:
          for (int32_t i = 0; i <= n; i++) mpz_sub(out[i], l[i], r[i]);
          return out;
        case SMT_MULT:
          // One factor must be free of variables, and its slot 0 then scales the other. For (x +
          // 2) * 3 the rows [2, 1] and [3, 0] give [6, 3]. The test sees the combined rows, so x -
          // x counts as a constant.
          if (HasVars(l.get(), n)) {
            if (HasVars(r.get(), n)) return nullptr;  // nonlinear
            for (int32_t i = 0; i <= n; i++) mpz_mul(out[i], l[i], r[0]);
          } else {
            for (int32_t i = 0; i <= n; i++) mpz_mul(out[i], r[i], l[0]);
          }
          return out;
        default: smt_fail("error in term_coef_trans_gmp, invalid lia_op");
      }
    }
    case SMT_LiaUTerm: {
      GmpRow o = TermGmp(t->left, d);
      if (o == nullptr) return nullptr;
      for (int32_t i = 0; i <= n; i++) mpz_neg(o[i], o[i]);
      return o;
    }
    case SMT_ConstNum: {
      GmpRow out = NewRow(n);
      uint64_t value = t->num;
      // The 64 bits are read as unsigned, so 2^63 stays positive. Negative numbers arise through
      // the unary and minus cases.
      mpz_import(out[0], 1, 1, sizeof value, 0, 0, &value);
      return out;
    }
    case SMT_VarName: {
      int32_t id = VarId(t, d, "error in term_coef_trans_gmp, null hash_val");
      GmpRow out = NewRow(n);
      mpz_set_ui(out[id], 1);
      return out;
    }
    default: smt_fail("error in term_coef_trans_gmp, invalid SmtTerm in lia");
  }
}

// L - R or R - L of an atom's two sides; integer mode adds one for strict.
mpz_t *AtomGmp(const SmtProp *p, SmtSolverData *d, bool integer, const char *type_msg, const char *op_msg) {
  if (p == nullptr || (p->kind != SMTAT_PROP_EQ && p->kind != SMTAT_PROP_LIA && p->kind != SMTAT_PROP_LIA_EQ)) {
    smt_fail(type_msg);
  }
  // Greater-than atoms are turned round so that one direction is enough: x >= 3 gives 3 - x <= 0,
  // and x > 3 in integer mode gives 4 - x <= 0. Outside integer mode the row does not show
  // strictness, and the relation has to carry it.
  bool swap = false, strict = false;
  switch (p->op) {
    case SMT_LE: break;
    case SMT_LT: strict = true; break;
    case SMT_GE: swap = true; break;
    case SMT_GT: swap = strict = true; break;
    case SMT_EQ: break;
    default: smt_fail(op_msg);
  }
  GmpRow l = TermGmp(p->term1, d);
  if (l == nullptr) return nullptr;
  GmpRow r = TermGmp(p->term2, d);
  if (r == nullptr) return nullptr;
  int32_t n = d->var_cnt;
  for (int32_t i = 0; i <= n; i++) {
    if (swap) {
      mpz_sub(l[i], r[i], l[i]);
    } else {
      mpz_sub(l[i], l[i], r[i]);
    }
  }
  if (integer && strict) mpz_add_ui(l[0], l[0], 1);
  return l.release();
}

// --- 64-bit --------------------------------------------------------------------

struct Row64Deleter {
  void operator()(int64_t *v) const { free(v); }
};
using Row64 = std::unique_ptr<int64_t[], Row64Deleter>;

Row64 NewRow64(int32_t n) {
  Row64 r(static_cast<int64_t *>(xmalloc(sizeof(int64_t) * (static_cast<size_t>(n) + 1))));
  memset(r.get(), 0, sizeof(int64_t) * (static_cast<size_t>(n) + 1));
  return r;
}

// The 64-bit rows are the exact rows narrowed: one builder, so the two forms
// cannot drift, and an entry beyond 64 bits is refused instead of wrapping.
static_assert(sizeof(long) == sizeof(int64_t), "the 64-bit rows read GMP entries as long");

// Only finished entries have to fit, so larger values may occur on the way. x <= 2^63 has the
// constant -2^63, which fits; x >= 2^63 has 2^63, which does not. Null, for a nonlinear term, is
// handed on.
Row64 Narrow(GmpRow exact, int32_t n) {
  if (exact == nullptr) return nullptr;
  Row64 out = NewRow64(n);
  for (int32_t i = 0; i <= n; i++) {
    if (!mpz_fits_slong_p(exact[i])) {
      smt_fail("error in term_coef_trans, const overflow for signed lia coefficient");
    }
    out[i] = mpz_get_si(exact[i]);
  }
  return out;
}

int64_t *Atom64(const SmtProp *p, SmtSolverData *d, bool integer) {
  if (p == nullptr || (p->kind != SMTAT_PROP_EQ && p->kind != SMTAT_PROP_LIA && p->kind != SMTAT_PROP_LIA_EQ)) {
    smt_fail("error in prop_trans_coef, invalid prop type");
  }
  const int32_t n = d->var_cnt;
  GmpRow exact(AtomGmp(p, d, integer, "error in prop_trans_coef, invalid prop type",
                       "error in prop_trans_coef, invalid prop op"),
               RowDeleter{n});
  return Narrow(std::move(exact), n).release();
}

// Finds an atom by its printed form, so it has to run before the atom is rewritten.
// proplist_trans_EquationNode calls it ahead of currying for this reason.
int32_t AtomIdByText(const SmtProp *p, SmtSolverData *d, const char *message) {
  char *text = AtomicProp_str(p);
  SmtIdRecord *r = smt_table_find(d->atom_table, text);
  free(text);
  if (r == nullptr) smt_fail(message);
  return r->id;
}

// The list translation of step 6, over either row form.
template <typename Node, typename Vec>
int ListTrans(const SmtPropList *list, SmtSolverData *d, const int32_t *model, Node **eqs, Node **ineqs,
              bool integer, const char *missing, Vec *(*trans)(const SmtProp *, SmtSolverData *),
              Node *(*make)(Vec *, int32_t, int32_t, int32_t)) {
  // New nodes go to the front of their list. When a nonlinear atom ends the walk with 1, the nodes
  // made so far stay in the caller's lists.
  for (const SmtPropList *e = list; e != nullptr && e->next != nullptr; e = e->next) {
    const SmtProp *p = e->prop;
    int32_t id = AtomIdByText(p, d, missing);
    Vec *row = trans(p, d);
    if (row == nullptr) return 1;
    int32_t value = model[id];
    // In integer mode strictness is already in the constant, so less-or-equal fits each
    // inequality.
    int32_t rel = integer ? kFmeLe : lra_relation(p->op);
    if (rel == 2) rel = kFmeLe;
    bool is_eq = p->op == SMT_EQ;
    if (value == 0) {
      if (is_eq) {
        make(row, d->var_cnt, 0, -1);  // releases the row
        continue;
      }
      for (int32_t i = 0; i <= d->var_cnt; i++) {
        if constexpr (std::is_same_v<Vec, mpz_t>) {
          mpz_neg(row[i], row[i]);
        } else {
          row[i] = -row[i];
        }
      }
      // An integer row that is false becomes 1 - row <= 0. Otherwise the relation flips: x < 5
      // false goes from x - 5 < 0 to 5 - x <= 0. The flip depends on kFmeLe and kFmeLt being each
      // other's negatives.
      if (integer) {
        if constexpr (std::is_same_v<Vec, mpz_t>) {
          mpz_add_ui(row[0], row[0], 1);
        } else {
          row[0] += 1;
        }
      } else {
        rel = -rel;
      }
    }
    Node *node = make(row, d->var_cnt, is_eq && value == 1 ? kFmeEq : rel, id);
    if (is_eq && value == 1) {
      node->next = *eqs;
      *eqs = node;
    } else {
      node->next = *ineqs;
      *ineqs = node;
    }
  }
  return 0;
}

// Wraps a row into a node (core [id]); id -1 only releases the row.
InequListGmp *MakeGmp(mpz_t *row, int32_t n, int32_t rel, int32_t id) {
  if (id == -1) {
    mpz_vec_free(row, n);
    return nullptr;
  }
  InequListGmp *node = InequListGmp_new();
  node->vec = row;
  node->relation = rel;
  // The core starts with the one atom this row stands for.
  node->core = static_cast<int32_t *>(xmalloc(sizeof(int32_t)));
  node->core[0] = id;
  node->core_cnt = 1;
  return node;
}

// This node form stores no core, so the id serves just as the release signal. The unnamed length
// keeps the signature the same as MakeGmp's, which ListTrans needs.
InequList *Make64(int64_t *row, int32_t, int32_t rel, int32_t id) {
  if (id == -1) {
    free(row);
    return nullptr;
  }
  InequList *node = InequList_new();
  node->vec = row;
  node->relation = rel;
  return node;
}

// Unlike VarId this sets no upper bound, because names made by currying can have ids above
// var_cnt.
int32_t EqVarId(const SmtTerm *t, SmtSolverData *d, const char *message) {
  SmtIdRecord *r = smt_table_find(d->var_table, t->name);
  if (r == nullptr) smt_fail(message);
  return r->id;
}

// The table counts from 1 and does not shrink. The size is raised last, as the loop that nulls the
// new slots starts from the old one. Without var_names just the size changes.
void GrowNames(SmtSolverData *d, int32_t new_size) {
  if (new_size <= d->name_table_size) return;
  if (d->var_names != nullptr) {
    d->var_names = static_cast<char **>(xrealloc(d->var_names, sizeof(char *) * (static_cast<size_t>(new_size) + 1)));
    for (int32_t i = d->name_table_size + 1; i <= new_size; i++) d->var_names[i] = nullptr;
  }
  d->name_table_size = new_size;
}

}  // namespace

// --- Cache ------------------------------------------------------------------------

TheoryCache *theory_cache_get(SmtSolverData *d) {
  // Made on first use and then kept, with atom_cnt and var_cnt frozen at that moment. Rows are
  // freed by the frozen var_cnt, so d->var_cnt must have the same value whenever a cached row is
  // built.
  if (d->theory_cache != nullptr) return d->theory_cache;
  TheoryCache *c = static_cast<TheoryCache *>(xmalloc(sizeof(TheoryCache)));
  c->atom_cnt = d->atom_cnt < 0 ? 0 : d->atom_cnt;
  c->var_cnt = d->var_cnt;
  size_t slots = static_cast<size_t>(c->atom_cnt) + 1;
  c->int_rows = static_cast<mpz_t **>(xmalloc(sizeof(mpz_t *) * slots));
  c->lra_rows = static_cast<mpz_t **>(xmalloc(sizeof(mpz_t *) * slots));
  c->nodes = static_cast<EquationNode **>(xmalloc(sizeof(EquationNode *) * slots));
  for (size_t i = 0; i < slots; i++) {
    c->int_rows[i] = c->lra_rows[i] = nullptr;
    c->nodes[i] = nullptr;
  }
  c->curried_defs = EquationNode_new(0, -1, 0);
  d->theory_cache = c;
  return c;
}

// Uses the cache's own counts, which may differ from the current ones. With the pointer reset, the
// next theory_cache_get starts afresh with new counts.
void theory_cache_free(SmtSolverData *d) {
  TheoryCache *c = d->theory_cache;
  if (c == nullptr) return;
  for (int32_t i = 0; i <= c->atom_cnt; i++) {
    mpz_vec_free(c->int_rows[i], c->var_cnt);
    mpz_vec_free(c->lra_rows[i], c->var_cnt);
    free(c->nodes[i]);
  }
  free(c->int_rows);
  free(c->lra_rows);
  free(c->nodes);
  EquationNode_list_free(c->curried_defs);
  free(c);
  d->theory_cache = nullptr;
}

// --- Rows ---------------------------------------------------------------------------

mpz_t *term_coef_trans_gmp(const SmtTerm *term, SmtSolverData *d) { return TermGmp(term, d).release(); }

// A strict atom gets its extra one here, so the row can be read as less-or-equal. The caller owns
// the result; null means nonlinear.
mpz_t *prop_trans_coef_gmp(const SmtProp *atom, SmtSolverData *d) {
  return AtomGmp(atom, d, true, "error in prop_trans_coef_gmp, invalid prop type",
                 "error in prop_trans_coef_gmp, invalid prop op");
}

// Leaves a strict atom's row as it is, so its relation must come from lra_relation. x < 5 gives x
// - 5 here and x - 4 in the integer form.
mpz_t *prop_trans_coef_lra_gmp(const SmtProp *atom, SmtSolverData *d) {
  return AtomGmp(atom, d, false, "error in prop_trans_coef_lra_gmp, invalid prop type",
                 "error in prop_trans_coef_lra_gmp, invalid prop op");
}

int64_t *term_coef_trans(const SmtTerm *term, SmtSolverData *d) {
  return Narrow(TermGmp(term, d), d->var_cnt).release();
}
int64_t *prop_trans_coef(const SmtProp *atom, SmtSolverData *d) { return Atom64(atom, d, true); }
int64_t *prop_trans_coef_lra(const SmtProp *atom, SmtSolverData *d) { return Atom64(atom, d, false); }

// GE and GT share the relations of LE and LT because AtomGmp has already swapped their sides. The
// answer 2 stands for an unknown operator.
int32_t lra_relation(int32_t op) {
  switch (op) {
    case SMT_LE:
    case SMT_GE: return kFmeLe;
    case SMT_LT:
    case SMT_GT: return kFmeLt;
    case SMT_EQ: return kFmeEq;
    default: return 2;
  }
}

int proplist_trans_coef_gmp(const SmtPropList *list, SmtSolverData *d, const int32_t *model, InequListGmp **eqs,
                            InequListGmp **ineqs) {
  return ListTrans<InequListGmp, mpz_t>(list, d, model, eqs, ineqs, true,
                                        "error in proplist_trans_coef_gmp, null hash_val", prop_trans_coef_gmp,
                                        MakeGmp);
}

// Strictness stays in the relation, since x < 5 means x <= 4 for integers alone.
int proplist_trans_coef_lra_gmp(const SmtPropList *list, SmtSolverData *d, const int32_t *model,
                                InequListGmp **eqs, InequListGmp **ineqs) {
  return ListTrans<InequListGmp, mpz_t>(list, d, model, eqs, ineqs, false,
                                        "error in proplist_trans_coef_lra_gmp, null hash_val",
                                        prop_trans_coef_lra_gmp, MakeGmp);
}

int proplist_trans_coef(const SmtPropList *list, SmtSolverData *d, const int32_t *model, InequList **eqs,
                        InequList **ineqs) {
  return ListTrans<InequList, int64_t>(list, d, model, eqs, ineqs, true,
                                       "error in proplist_trans_coef, null hash_val", prop_trans_coef, Make64);
}

int proplist_trans_coef_lra(const SmtPropList *list, SmtSolverData *d, const int32_t *model, InequList **eqs,
                            InequList **ineqs) {
  return ListTrans<InequList, int64_t>(list, d, model, eqs, ineqs, false,
                                       "error in proplist_trans_coef_lra, null hash_val", prop_trans_coef_lra,
                                       Make64);
}

// --- Equation nodes ----------------------------------------------------------------

EquationNode *prop_trans_EquationNode(const SmtProp *p, SmtSolverData *d) {
  if (p == nullptr) smt_fail("error in prop_trans_EquationNode, invalid prop type");
  switch (p->kind) {
    case SMTAT_PROP_EQ: {
      const char *msg = "error in prop_trans_EquationNode, case SMTAT_PROP_EQ, null hashval";
      if (p->term1 == nullptr || p->term2 == nullptr || p->term1->kind != SMT_VarName ||
          p->term2->kind != SMT_VarName) {
        smt_fail(msg);
      }
      return EquationNode_new(EqVarId(p->term1, d, msg), -1, EqVarId(p->term2, d, msg));
    }
    case SMTAT_PROP_UF_EQ: {
      // The variable may stand on either side. The application must already be curried to two
      // arguments, both variables, so UF(p, q) = r becomes (p, q, r).
      const SmtTerm *var = nullptr, *app = nullptr;
      if (p->term1 != nullptr && p->term1->kind == SMT_VarName) {
        var = p->term1, app = p->term2;
      } else if (p->term2 != nullptr && p->term2->kind == SMT_VarName) {
        var = p->term2, app = p->term1;
      } else {
        smt_fail("error in prop_trans_EquationNode, invalid uf_prop");
      }
      const char *msg = "error in prop_trans_EquationNode, case SMTAT_PROP_UF_EQ, null hashval";
      if (app == nullptr || app->kind != SMT_UFTerm || app->uf->count != 2 || app->uf->args[0]->kind != SMT_VarName ||
          app->uf->args[1]->kind != SMT_VarName) {
        smt_fail("error in prop_trans_EquationNode, invalid uf_prop");
      }
      return EquationNode_new(EqVarId(app->uf->args[0], d, msg), EqVarId(app->uf->args[1], d, msg),
                              EqVarId(var, d, msg));
    }
    default: smt_fail("error in prop_trans_EquationNode, invalid prop type");
  }
}

// var_cnt is raised first so that new names get ids past those already given out. With var_cnt 5
// and a table of 7, two new names lead to 9: var_cnt returns to 5 and the table grows to 9. The
// caller owns the curried atom.
SmtProp *theory_currfy_atom(const SmtProp *atom, SmtSolverData *d) {
  int32_t saved = d->var_cnt;
  if (d->name_table_size > d->var_cnt) d->var_cnt = d->name_table_size;
  SmtPropList *old_head = d->replace_list;
  SmtPropOwner curried;
  // smt_fail unwinds through here as well, and a var_cnt left raised would give later rows the
  // wrong length.
  try {
    curried.reset(prop_currfy(atom, d));
  } catch (...) {
    d->var_cnt = saved;
    throw;
  }
  int32_t grown = d->var_cnt;
  d->var_cnt = saved;
  if (grown > d->name_table_size) {
    GrowNames(d, grown);
    if (d->var_names != nullptr) {
      prop_var_names(curried.get(), d);
      // The walk ends at the old head, so just the new definitions are named.
      for (SmtPropList *e = d->replace_list; e != old_head && e != nullptr; e = e->next) prop_var_names(e->prop, d);
    }
  }
  return curried.release();
}

// Curries the atoms in place and sorts their nodes by truth value. var_cnt stays raised over the
// whole list, so ids made for one atom are not given out again for the next.
void proplist_trans_EquationNode(SmtPropList *list, SmtSolverData *d, const int32_t *model, EquationNode **eqs,
                                 EquationNode **diseqs) {
  int32_t saved = d->var_cnt;
  if (d->name_table_size > d->var_cnt) d->var_cnt = d->name_table_size;
  for (SmtPropList *e = list; e != nullptr && e->next != nullptr; e = e->next) {
    int32_t id = AtomIdByText(e->prop, d, "error in proplist_trans_EquationNode, null hash_val");
    SmtProp *curried = prop_currfy(e->prop, d);
    SmtPropFree(e->prop);
    e->prop = curried;
    EquationNode *node = prop_trans_EquationNode(curried, d);
    if (model[id] == 1) {
      *eqs = EquationNode_push(*eqs, node);
    } else {
      *diseqs = EquationNode_push(*diseqs, node);
    }
  }
  int32_t grown = d->var_cnt;
  d->var_cnt = saved;
  GrowNames(d, grown);
  if (d->var_names != nullptr) {
    proplist_var_names(list, d);
    proplist_var_names(d->replace_list, d);
  }
  // A definition holds whatever the model says, so it joins the equations. The whole replace_list
  // is taken, including definitions from earlier calls.
  for (SmtPropList *e = d->replace_list; e != nullptr && e->next != nullptr; e = e->next) {
    *eqs = EquationNode_push(*eqs, prop_trans_EquationNode(e->prop, d));
  }
}

void print_EquationNode_list(const EquationNode *list, char *const *names) {
  // names needs a slot for each id in the list, also for those made by currying.
  for (const EquationNode *e = list; e != nullptr && e->next != nullptr; e = e->next) {
    if (e->b == -1) {
      printf("%s = %s\n", names[e->a], names[e->c]);
    } else {
      printf("UF(%s, %s) = %s\n", names[e->a], names[e->b], names[e->c]);
    }
  }
}
