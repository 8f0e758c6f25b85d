/*
 * Prepares a formula tree for solving and decides simple ones outright. Preprocessing conjoins
 * facts about remainder, quotient and bitwise-and applications, marks nonlinear products, swaps
 * subterms foreign to their theory for fresh variables, then abstracts the result into atoms.
 * Definitions, name tables and counters sit in the shared SmtSolverData, so the order of visiting
 * fixes the numbering. Currying is a separate pass over a purified formula and relies on the ids
 * given there. Constant folding and the verdict on one-variable conjunctions work from the tree
 * alone.
 */
#include "smt/smt_preprocess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "smt/smt_infra.h"

namespace {

// An mpz_t that is released on every way out, unwinding included.
struct Mpz {
  // Not copyable, because two holders of one mpz_t would both clear it.
  mpz_t v;
  Mpz() { mpz_init(v); }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz &) = delete;
  Mpz &operator=(const Mpz &) = delete;
};

bool IsConst(const SmtProp *p) { return p->kind == SMTTF_PROP; }
bool IsTrue(const SmtProp *p) { return p->kind == SMTTF_PROP && p->tf == 1; }

// The table of constant operands of a connective; l and r are simplified and
// at least one of them is a constant. Takes both over.
SmtProp *SimplifyConnective(int32_t op, SmtPropOwner l, SmtPropOwner r) {
  bool lc = IsConst(l.get());
  bool rc = IsConst(r.get());
  bool lt = IsTrue(l.get());
  bool rt = IsTrue(r.get());
  switch (op) {
    case SMT_AND:
      // A false side decides the conjunction even if the other side is no constant; the owners
      // free both operands on return.
      if ((lc && !lt) || (rc && !rt)) return SmtPropConst(false);
      if (lc && rc) return SmtPropConst(true);
      // The one constant left is true here, so the other side is the whole result and the constant
      // dies with its owner.
      return lc ? r.release() : l.release();
    case SMT_OR:
      if ((lc && lt) || (rc && rt)) return SmtPropConst(true);
      if (lc && rc) return SmtPropConst(false);
      return lc ? r.release() : l.release();
    case SMT_IMPLY:
      // FF -> p and p -> TT hold for whatever p is. Past this line a constant l is true and a
      // constant r is false.
      if ((lc && !lt) || (rc && rt)) return SmtPropConst(true);
      if (lc && rc) return SmtPropConst(false);  // TT -> FF
      if (lc) return r.release();                 // TT -> p
      return SmtPropNot(l.release());             // p -> FF
    case SMT_IFF:
      if (lc && rc) return SmtPropConst(lt == rt);
      // A true side leaves the other as it is and a false side negates it: p <-> FF becomes not p.
      if (lc) return lt ? r.release() : SmtPropNot(r.release());
      return rt ? l.release() : SmtPropNot(l.release());
    default: break;
  }
  // An unknown connective keeps its shape; the printers report it.
  return SmtPropBin(op, l.release(), r.release());
}

// Prints and returns; the caller decides whether to go on, as NiaPropIdentify does, or to throw,
// as prop_purify does.
void PurifyErrorLine(const char *where) {
  printf("in %s ,should't have type : \"SMTAT_PROP_UF_EQ\" or \"SMTAT_PROP_LIA_EQ\" or "
         "\"SMTAT_PROP_NIA_EQ\"\n",
         where);
}

// Callers read the term's fields right after their check, so they depend on this never returning.
[[noreturn]] void InvalidTerm(const SmtTerm *t, const char *fn) {
  printf("\ninvalid term : ");
  SmtTermPrintStdout(t);
  printf("\ninvalid type in %s\n", fn);
  smt_throw(-1);
}

// Names term in table, creating variable and definition on first use.
SmtTerm *NameTerm(const SmtTerm *t, SmtSolverData *d, Hs_table *table, int32_t def_kind,
                  SmtPropList **defs) {
  // The printed text is the key, so two terms that print alike share one variable and one
  // definition.
  char *text = LiaTerm_str(t);
  SmtIdRecord *found = smt_table_find(table, text);
  if (found != nullptr) {
    free(text);
    return SmtTermVar(found->name);
  }
  // var_cnt numbers all variables and supplies the id, while va_cnt only numbers the v_a names.
  // With var_cnt at 7 and va_cnt at 2, the new variable is v_a3 with id 8.
  d->var_cnt++;
  d->va_cnt++;
  SmtIdRecord *r = smt_id_record_new();
  snprintf(r->name, 64, "v_a%d", d->va_cnt);
  r->id = d->var_cnt;
  SmtIdRecord *v = smt_id_record_new();
  // Both name buffers are used at a fixed size of 64 bytes, so smt_id_record_new has to provide
  // that many.
  memcpy(v->name, r->name, 64);
  v->id = r->id;
  smt_table_insert(table, text, r);
  free(text);
  // The entry in var_table is what later lets new_name_UFterm look up the id of a generated name.
  smt_table_insert(d->var_table, v->name, v);
  *defs = smt_prop_list_push(*defs, SmtPropAtom(def_kind, SMT_EQ, SmtTermCopy(t), SmtTermVar(v->name)));
  return SmtTermVar(v->name);
}

// Constants are left out, so places that must name them as well test SMT_ConstNum separately.
bool IsLinearKind(const SmtTerm *t) { return t->kind == SMT_LiaBTerm || t->kind == SMT_LiaUTerm; }

// Takes purified over. The context is the kind of the parent node, which settles what counts as
// foreign.
SmtTerm *PurifyChild(SmtTerm *purified, SmtSolverData *d, int32_t context) {
  return purify_foreign_term(purified, d, context);
}

}  // namespace

// --- Simplification -----------------------------------------------------------

namespace {

// The value of a ground term; with limits, the named limits count as their
// values.
bool GroundValue(const SmtTerm *t, mpz_t value, bool limits) {
  // On a false return value keeps its old content: operands of binary terms go to temporaries and
  // the other cases write only on success.
  if (t == nullptr) return false;
  switch (t->kind) {
    case SMT_ConstNum:
      // The 64-bit word is read as unsigned, so a constant is never negative by itself; negative
      // values arise from SMT_NEG or SMT_MINUS.
      mpz_import(value, 1, -1, sizeof(uint64_t), 0, 0, &t->num);
      return true;
    case SMT_VarName: return limits && smt_limit_value(t->name, value);
    case SMT_LiaUTerm: {
      if (t->op != SMT_NEG || !GroundValue(t->left, value, limits)) return false;
      mpz_neg(value, value);
      return true;
    }
    case SMT_LiaBTerm: {
      // Division is not folded, so even 6 / 2 has no ground value here. MarkNonlinear treats
      // quotients the same way.
      if (t->op != SMT_ADD && t->op != SMT_MINUS && t->op != SMT_MULT) return false;
      Mpz l, r;
      if (!GroundValue(t->left, l.v, limits) || !GroundValue(t->right, r.v, limits)) return false;
      if (t->op == SMT_ADD) mpz_add(value, l.v, r.v);
      if (t->op == SMT_MINUS) mpz_sub(value, l.v, r.v);
      if (t->op == SMT_MULT) mpz_mul(value, l.v, r.v);
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Named limits stay variables for this reading, so prop_simplify leaves 127 = SMT_INT8_MAX
// undecided; smt_term_int_value reads both sides as 127.
bool term_ground_value(const SmtTerm *t, mpz_t value) { return GroundValue(t, value, false); }

bool smt_term_int_value(const SmtTerm *t, mpz_t value) { return GroundValue(t, value, true); }

// Works bottom-up into a new tree that the caller owns and leaves p untouched. Only equalities of
// ground terms are decided: 2 + 3 = 5 becomes true, while 1 <= 2 is copied as it stands.
SmtProp *prop_simplify(const SmtProp *p) {
  switch (p->kind) {
    case SMTB_PROP: {
      SmtPropOwner l(prop_simplify(p->prop1));
      SmtPropOwner r(prop_simplify(p->prop2));
      if (!IsConst(l.get()) && !IsConst(r.get())) return SmtPropBin(p->op, l.release(), r.release());
      return SimplifyConnective(p->op, std::move(l), std::move(r));
    }
    case SMTU_PROP: {
      SmtPropOwner o(prop_simplify(p->prop1));
      if (IsConst(o.get())) return SmtPropConst(!IsTrue(o.get()));
      return SmtPropNot(o.release());
    }
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_LIA_EQ:
      // A float equality whose op prop_fp_op_mark has shifted no longer equals SMT_EQ and is
      // therefore copied, not folded as integers.
      if (p->op == SMT_EQ) {
        Mpz l, r;
        if (term_ground_value(p->term1, l.v) && term_ground_value(p->term2, r.v)) {
          return SmtPropConst(mpz_cmp(l.v, r.v) == 0);
        }
      }
      return SmtPropCopy(p);
    default: return SmtPropCopy(p);
  }
}

// Changes comparison ops in place where a side has a nonzero float class. A class 0 side adopts
// the class of the other, then class 2 adds 5 to the op and other classes add 10. Ops outside
// SMT_LE to SMT_EQ are not shifted.
void prop_fp_op_mark(SmtProp *p) {
  if (p == nullptr) return;
  if (p->kind == SMTB_PROP) {
    prop_fp_op_mark(p->prop1);
    prop_fp_op_mark(p->prop2);
    return;
  }
  if (p->kind == SMTU_PROP) {
    prop_fp_op_mark(p->prop1);
    return;
  }
  if (p->kind != SMTAT_PROP_EQ && p->kind != SMTAT_PROP_LIA) return;
  int a = term_fp_class(p->term1);
  int b = term_fp_class(p->term2);
  if (a == b && a == 0) return;
  // Two different nonzero classes give no common one, so the op keeps its integer form.
  if (a != 0 && b != 0 && a != b) return;
  int c = a != 0 ? a : b;
  if (p->op >= SMT_LE && p->op <= SMT_EQ) p->op += c == 2 ? 5 : 10;
}

namespace {

// Marks the nonlinear products and quotients in t; true when t is ground in
// the sense of term_ground_value. A ground factor, however written ((-3),
// (-(-3)), (2 - 5)), leaves a product linear: the translation reads its value
// as the coefficient.
bool MarkNonlinear(SmtTerm *t) {
  if (t == nullptr) return false;
  switch (t->kind) {
    case SMT_LiaBTerm: {
      // Both sides are visited before their results are combined; a short-circuit would leave
      // products in the right operand unmarked.
      bool l = MarkNonlinear(t->left);
      bool r = MarkNonlinear(t->right);
      bool product_of_terms =
          t->op == SMT_MULT && t->left != nullptr && t->right != nullptr && !l && !r;
      // In (x * y) * 3 the inner product is marked, but the outer one stays linear because 3 is
      // ground. A quotient is marked even between constants.
      if (t->op == SMT_DIV || product_of_terms) {
        t->kind = SMT_NiaBTerm;
        return false;
      }
      return l && r && (t->op == SMT_ADD || t->op == SMT_MINUS || t->op == SMT_MULT);
    }
    // Marking may run only once on a tree: a node marked earlier ends the run here.
    case SMT_NiaBTerm: smt_fail("error in NiaTermIdentify, should not have SMT_NiaBTerm in this stage");
    // The recursive call stands first so that the operand is marked whatever the operator is.
    case SMT_LiaUTerm: return MarkNonlinear(t->left) && t->op == SMT_NEG;
    case SMT_ConstNum: return true;
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      MarkNonlinear(t->left);
      if (!SmtOpIsUnaryFp(t->op)) MarkNonlinear(t->right);
      return false;
    case SMT_UFTerm:
      for (int32_t i = 0; i < t->uf->count; i++) MarkNonlinear(t->uf->args[i]);
      return false;
    // Variables end here, named limits included, so SMT_INT8_MAX * x counts as a product of two
    // terms and is marked.
    default: return false;
  }
}

}  // namespace

void NiaTermIdentify(SmtTerm *t) { MarkNonlinear(t); }

// Has to run before prop_purify, which chooses what to name by the node kinds set here.
void NiaPropIdentify(SmtProp *p) {
  if (p == nullptr) return;
  switch (p->kind) {
    case SMTB_PROP:
      NiaPropIdentify(p->prop1);
      NiaPropIdentify(p->prop2);
      return;
    case SMTU_PROP: NiaPropIdentify(p->prop1); return;
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_LIA:
      NiaTermIdentify(p->term1);
      NiaTermIdentify(p->term2);
      return;
    // These kinds are products of prop_purify. Meeting one here prints a line and leaves the atom
    // unmarked, without ending the run.
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ: PurifyErrorLine("NiaPropIdentify"); return;
    default: return;
  }
}

// --- Naming and purification --------------------------------------------------

SmtTerm *new_name_Liaterm(const SmtTerm *t, SmtSolverData *d) {
  // Constants are accepted because an argument of an uninterpreted function is named too: in f(3)
  // the 3 becomes a variable.
  if (t == nullptr ||
      (t->kind != SMT_LiaBTerm && t->kind != SMT_LiaUTerm && t->kind != SMT_ConstNum)) {
    InvalidTerm(t, "new_name_Liaterm");
  }
  return NameTerm(t, d, d->lia_table, SMTAT_PROP_LIA_EQ, &d->lia_purify_list);
}

SmtTerm *new_name_Niaterm(const SmtTerm *t, SmtSolverData *d) {
  if (t == nullptr || t->kind != SMT_NiaBTerm) InvalidTerm(t, "new_name_Niaterm");
  return NameTerm(t, d, d->nia_table, SMTAT_PROP_NIA_EQ, &d->nia_purify_list);
}

// Names an application in one of two ways. Uncurried, it gets a v_a name and its definition goes
// to uf_purify_list. Curried, it gets an f_e name, its definition goes to replace_list, and the
// ids of its two arguments go to curried_table. Both ways share uf_table, so an application
// already named keeps its first name.
SmtTerm *new_name_UFterm(const SmtTerm *t, SmtSolverData *d, bool curried) {
  if (t == nullptr || t->kind != SMT_UFTerm) InvalidTerm(t, "new_name_UFterm");
  char *text = UFterm_str(t->uf);
  SmtIdRecord *found = smt_table_find(d->uf_table, text);
  if (found != nullptr) {
    free(text);
    return SmtTermVar(found->name);
  }
  d->var_cnt++;
  SmtIdRecord *r = smt_id_record_new();
  r->id = d->var_cnt;
  if (!curried) {
    d->va_cnt++;
    snprintf(r->name, 64, "v_a%d", d->va_cnt);
  } else {
    d->fe_cnt++;
    snprintf(r->name, 64, "f_e%d", d->fe_cnt);
    const SmtUFApp *uf = t->uf;
    SmtIdRecord *a = nullptr;
    SmtIdRecord *b = nullptr;
    // A curried application needs two variables already entered in var_table, because the pair
    // stores their ids. term_replace ensures this by replacing the arguments first.
    if (uf->count == 2 && uf->args[0]->kind == SMT_VarName && uf->args[1]->kind == SMT_VarName) {
      a = smt_table_find(d->var_table, uf->args[0]->name);
      b = smt_table_find(d->var_table, uf->args[1]->name);
    }
    // The record is in no table yet, so it is released by hand before the failure.
    if (a == nullptr || b == nullptr) {
      free(text);
      free(r->name);
      free(r);
      smt_fail("error in new_uf_name, null hashval");
    }
    int32_t *pair = static_cast<int32_t *>(xmalloc(2 * sizeof(int32_t)));
    pair[0] = a->id;
    pair[1] = b->id;
    // With f under id 4 and x under id 2, the name given to UF(f, x) maps to the pair 4, 2; the
    // order tells function from argument.
    if (hs_table_insert(d->curried_table, r->name, static_cast<uint32_t>(strlen(r->name)), pair) !=
        0) {
      free(pair);
      free(text);
      free(r->name);
      free(r);
      smt_fail("error in new_name_UFterm, insertion failed");
    }
  }
  SmtIdRecord *v = smt_id_record_new();
  memcpy(v->name, r->name, 64);
  v->id = r->id;
  smt_table_insert(d->uf_table, text, r);
  free(text);
  smt_table_insert(d->var_table, v->name, v);
  // The definition holds a copy of t, so the caller keeps its own term and may free it.
  SmtProp *def = SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, SmtTermCopy(t), SmtTermVar(v->name));
  if (curried) {
    d->replace_list = smt_prop_list_push(d->replace_list, def);
  } else {
    d->uf_purify_list = smt_prop_list_push(d->uf_purify_list, def);
  }
  return SmtTermVar(v->name);
}

// Takes term over and gives back either the same term or a variable naming it. Only the top node
// is examined, so the parts below must already be purified.
SmtTerm *purify_foreign_term(SmtTerm *term, SmtSolverData *d, int32_t context) {
  SmtTermOwner t(term);
  if (t == nullptr) return nullptr;
  int32_t k = t->kind;
  switch (context) {
    case SMT_LiaBTerm:
    case SMT_LiaUTerm:
      // In x * y + 1 the product becomes v_a1, which leaves the linear term v_a1 + 1.
      if (k == SMT_NiaBTerm) return new_name_Niaterm(t.get(), d);
      if (k == SMT_UFTerm) return new_name_UFterm(t.get(), d, false);
      break;
    case SMT_NiaBTerm:
      // Under a nonlinear node the sums are foreign: (x + 1) * y becomes v_a1 * y. A constant
      // operand stays in place.
      if (k == SMT_LiaBTerm || k == SMT_LiaUTerm) return new_name_Liaterm(t.get(), d);
      if (k == SMT_UFTerm) return new_name_UFterm(t.get(), d, false);
      break;
    case SMT_UFTerm:
      // Beside an uninterpreted function even a constant is named, while another application
      // stays, since currying takes nested applications apart.
      if (k == SMT_LiaBTerm || k == SMT_LiaUTerm || k == SMT_ConstNum) {
        return new_name_Liaterm(t.get(), d);
      }
      if (k == SMT_NiaBTerm) return new_name_Niaterm(t.get(), d);
      break;
    default: break;
  }
  return t.release();
}

// Builds a new tree from the leaves up and leaves t untouched. Names of functions get no id here;
// they receive theirs in term_replace.
SmtTerm *term_purify(const SmtTerm *t, SmtSolverData *d) {
  if (t == nullptr) return nullptr;
  switch (t->kind) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm: {
      // Both operands are purified before either is replaced, which fixes
      // the order of the variable ids.
      SmtTermOwner l(term_purify(t->left, d));
      SmtTermOwner r(term_purify(t->right, d));
      int32_t context = t->kind;
      SmtTermOwner pl(PurifyChild(l.release(), d, context));
      SmtTermOwner pr(PurifyChild(r.release(), d, context));
      // The node itself is kept even when nonlinear; whether it needs a name depends on its
      // parent, which passes it to purify_foreign_term.
      return SmtTermBin(t->kind, t->op, pl.release(), pr.release());
    }
    case SMT_LiaUTerm: {
      SmtTermOwner o(PurifyChild(term_purify(t->left, d), d, SMT_LiaUTerm));
      return SmtTermNew(SMT_LiaUTerm, t->op, 0, nullptr, nullptr, o.release(), nullptr);
    }
    case SMT_Fp32Term:
    case SMT_Fp64Term: {
      // Operands of float operators are purified inside but not named, whatever their kind.
      SmtTermOwner l(term_purify(t->left, d));
      SmtTermOwner r(SmtOpIsUnaryFp(t->op) ? nullptr : term_purify(t->right, d));
      return SmtTermNew(t->kind, t->op, 0, nullptr, nullptr, l.release(), r.release());
    }
    case SMT_UFTerm: {
      const SmtUFApp *uf = t->uf;
      // The application starts with count 0, because its owner may have to free it while the
      // arguments are still being built.
      SmtTermOwner c(SmtTermApp(SmtUFAppNew(uf->name, 0)));
      if (uf->count > 0) {
        c->uf->args =
            static_cast<SmtTerm **>(xmalloc(sizeof(SmtTerm *) * static_cast<size_t>(uf->count)));
      }
      for (int32_t i = 0; i < uf->count; i++) {
        SmtTermOwner a(term_purify(uf->args[i], d));
        // Float arguments and nested applications stay in place, so f(g(x)) keeps its shape, while
        // f(x + 1) becomes f(v_a1).
        if (term_fp_class(a.get()) == 0) {
          if (IsLinearKind(a.get()) || a->kind == SMT_ConstNum) {
            a.reset(new_name_Liaterm(a.get(), d));
          } else if (a->kind == SMT_NiaBTerm) {
            a.reset(new_name_Niaterm(a.get(), d));
          }
        }
        c->uf->args[i] = a.release();
        // The count rises after the slot is filled, so an unwinding from a later argument frees
        // just the finished ones and never reads an unset pointer.
        c->uf->count = i + 1;
      }
      return c.release();
    }
    case SMT_VarName:
      // Ids follow first occurrence; a variable seen again keeps the one it has.
      if (smt_table_find(d->var_table, t->name) == nullptr) {
        SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
        r->name = xstrdup(t->name);
        r->id = ++d->var_cnt;
        smt_table_insert(d->var_table, t->name, r);
      }
      return SmtTermCopy(t);
    default: return SmtTermCopy(t);
  }
}

bool term_has_uf(const SmtTerm *t) {
  if (t == nullptr) return false;
  switch (t->kind) {
    case SMT_UFTerm: return true;
    case SMT_LiaBTerm:
    case SMT_NiaBTerm: return term_has_uf(t->left) || term_has_uf(t->right);
    case SMT_LiaUTerm: return term_has_uf(t->left);
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      // Applications can still sit below float operators after purification, since term_purify
      // does not name operands there.
      return term_has_uf(t->left) || (!SmtOpIsUnaryFp(t->op) && term_has_uf(t->right));
    default: return false;
  }
}

// Returns a new formula and leaves p to the caller. Definitions are gathered in the lists of d and
// are not conjoined to the result. The left part is finished before the right one, which keeps the
// numbering stable.
SmtProp *prop_purify(const SmtProp *p, SmtSolverData *d) {
  switch (p->kind) {
    case SMTB_PROP: {
      SmtPropOwner l(prop_purify(p->prop1, d));
      SmtPropOwner r(prop_purify(p->prop2, d));
      return SmtPropBin(p->op, l.release(), r.release());
    }
    case SMTU_PROP: {
      SmtPropOwner o(prop_purify(p->prop1, d));
      return SmtPropNew(SMTU_PROP, p->op, o.release(), nullptr, nullptr, nullptr, 0);
    }
    case SMTAT_PROP_EQ: {
      SmtTermOwner l(term_purify(p->term1, d));
      SmtTermOwner r(term_purify(p->term2, d));
      // Float equalities keep the kind SMTAT_PROP_EQ with whole operands; other equalities leave
      // here as SMTAT_PROP_UF_EQ or SMTAT_PROP_LIA_EQ.
      if (SmtOpIsFpCompare(p->op) || term_fp_class(l.get()) != 0 || term_fp_class(r.get()) != 0) {
        return SmtPropAtom(SMTAT_PROP_EQ, p->op, l.release(), r.release());
      }
      // In f(x) = y + 1 the application is a side of its own, so y + 1 is named and the atom goes
      // to the function theory. In f(x) + 1 = y term_purify has already named f(x), so the
      // equality stays linear.
      bool uf = term_has_uf(l.get()) || term_has_uf(r.get());
      int32_t context = uf ? SMT_UFTerm : SMT_LiaBTerm;
      SmtTermOwner pl(purify_foreign_term(l.release(), d, context));
      SmtTermOwner pr(purify_foreign_term(r.release(), d, context));
      return SmtPropAtom(uf ? SMTAT_PROP_UF_EQ : SMTAT_PROP_LIA_EQ, p->op, pl.release(),
                         pr.release());
    }
    case SMTAT_PROP_LIA: {
      SmtTermOwner l(term_purify(p->term1, d));
      SmtTermOwner r(term_purify(p->term2, d));
      // A comparison is always linear in its context: f(x) <= 3 becomes v_a1 <= 3, with the
      // constant left in place.
      if (!SmtOpIsFpCompare(p->op)) {
        l.reset(purify_foreign_term(l.release(), d, SMT_LiaBTerm));
        r.reset(purify_foreign_term(r.release(), d, SMT_LiaBTerm));
      }
      return SmtPropAtom(SMTAT_PROP_LIA, p->op, l.release(), r.release());
    }
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ:
      // A definition in the input would leave a hole in the formula: the
      // check ends instead.
      PurifyErrorLine("prop purify");
      smt_throw(-1);
    default: return SmtPropCopy(p);
  }
}

// --- Currying -----------------------------------------------------------------

SmtTerm *term_currfy(const SmtTerm *t) {
  if (t == nullptr) return nullptr;
  switch (t->kind) {
    case SMT_UFTerm: {
      const SmtUFApp *uf = t->uf;
      // Without arguments the application is just its name, so it becomes a plain variable.
      if (uf->count == 0) return SmtTermVar(uf->name);
      // f(a1, ..., an) = UF(f(a1, ..., an-1), an), built from the inside out.
      SmtTermOwner acc(SmtTermVar(uf->name));
      for (int32_t i = 0; i < uf->count; i++) {
        // Arguments are curried before they are wrapped: f(g(x), y) becomes UF(UF(f, UF(g, x)),
        // y).
        SmtTermOwner arg(term_currfy(uf->args[i]));
        SmtTerm *l = acc.release();
        acc.reset(SmtTermApp(SmtUFAppNew("UF", 2, l, arg.release())));
      }
      return acc.release();
    }
    case SMT_LiaUTerm: {
      SmtTermOwner o(term_currfy(t->left));
      return SmtTermNew(SMT_LiaUTerm, t->op, 0, nullptr, nullptr, o.release(), nullptr);
    }
    case SMT_LiaBTerm: {
      SmtTermOwner l(term_currfy(t->left));
      SmtTermOwner r(term_currfy(t->right));
      return SmtTermBin(SMT_LiaBTerm, t->op, l.release(), r.release());
    }
    // Nonlinear and float terms are copied without looking inside.
    default: return SmtTermCopy(t);
  }
}

// Expects a curried term and replaces its applications from the inside out. UF(UF(f, x), y) first
// gives f_e1 for UF(f, x), then f_e2 for UF(f_e1, y), and f_e2 is the result.
SmtTerm *term_replace(const SmtTerm *t, SmtSolverData *d) {
  if (t == nullptr) return nullptr;
  if (t->kind == SMT_VarName) {
    // Function names, which currying turned into variables, get their ids here on first use.
    if (smt_table_find(d->var_table, t->name) == nullptr) {
      SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
      r->name = xstrdup(t->name);
      r->id = ++d->var_cnt;
      smt_table_insert(d->var_table, t->name, r);
    }
    return SmtTermCopy(t);
  }
  if (t->kind == SMT_UFTerm && t->uf->count == 2) {
    SmtTermOwner a(term_replace(t->uf->args[0], d));
    SmtTermOwner b(term_replace(t->uf->args[1], d));
    // new_name_UFterm looks both arguments up by name, so anything that has not become a variable
    // stops the run.
    if (a == nullptr || b == nullptr || a->kind != SMT_VarName || b->kind != SMT_VarName) {
      smt_fail("error in term_replace, here should have type : SMT_VarName");
    }
    SmtTermOwner app(SmtTermApp(SmtUFAppNew(t->uf->name, 2, a.release(), b.release())));
    return new_name_UFterm(app.get(), d, true);
  }
  // No caller passes other kinds; they stay as they are.
  return SmtTermCopy(t);
}

// Expects the output of prop_purify. Formulas over applications leave as equations between
// variables, with the applications recorded in replace_list and curried_table.
SmtProp *prop_currfy(const SmtProp *p, SmtSolverData *d) {
  switch (p->kind) {
    case SMTB_PROP: {
      SmtPropOwner l(prop_currfy(p->prop1, d));
      SmtPropOwner r(prop_currfy(p->prop2, d));
      return SmtPropBin(p->op, l.release(), r.release());
    }
    case SMTU_PROP: {
      SmtPropOwner o(prop_currfy(p->prop1, d));
      return SmtPropNew(SMTU_PROP, p->op, o.release(), nullptr, nullptr, nullptr, 0);
    }
    // f(x) = y becomes f_e1 = y, now of kind SMTAT_PROP_EQ because no application is left in it.
    case SMTAT_PROP_UF_EQ: {
      SmtTermOwner cl(term_currfy(p->term1));
      SmtTermOwner cr(term_currfy(p->term2));
      SmtTermOwner l(term_replace(cl.get(), d));
      SmtTermOwner r(term_replace(cr.get(), d));
      return SmtPropAtom(SMTAT_PROP_EQ, p->op, l.release(), r.release());
    }
    case SMTAT_PROP_EQ: {
      // prop_purify leaves this kind just for float equalities, and here they pass only between
      // two plain variables; a compound side ends the run.
      if (p->term1 == nullptr || p->term2 == nullptr || p->term1->kind != SMT_VarName ||
          p->term2->kind != SMT_VarName) {
        smt_fail("error in prop_currfy, here should be variable equation");
      }
      SmtTermOwner l(term_replace(p->term1, d));
      SmtTermOwner r(term_replace(p->term2, d));
      return SmtPropAtom(SMTAT_PROP_EQ, p->op, l.release(), r.release());
    }
    case SMTAT_PROP_LIA:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ: {
      // A side that is a bare variable goes through var_table; a sum is copied whole, its
      // variables having received their ids in term_purify.
      SmtTermOwner l(term_replace(p->term1, d));
      SmtTermOwner r(term_replace(p->term2, d));
      return SmtPropAtom(p->kind, p->op, l.release(), r.release());
    }
    default: return SmtPropCopy(p);
  }
}

// The last node serves as an end marker: the loop stops at the node without a successor and never
// reads its proposition.
void proplist_currfy(SmtPropList *list, SmtSolverData *d) {
  for (SmtPropList *n = list; n != nullptr && n->next != nullptr; n = n->next) {
    // The new proposition is complete before the old one is freed, so a failure in between leaves
    // the node intact.
    SmtProp *c = prop_currfy(n->prop, d);
    SmtPropFree(n->prop);
    n->prop = c;
  }
}

// Takes formula over. The formula goes first and the function definitions follow, sharing
// uf_table, so an application met in both gets one f_e name. The linear and nonlinear definition
// lists are not curried.
SmtProp *prop_currfy_all(SmtProp *formula, SmtSolverData *d) {
  SmtPropOwner f(formula);
  SmtPropOwner c(prop_currfy(f.get(), d));
  f.reset();
  proplist_currfy(d->uf_purify_list, d);
  return c.release();
}

// --- Facts of the C operators ---------------------------------------------------

namespace {

// The constant operand of an operator application as a ConstNum: its value
// must lie in [low, 2^64). Null when the operand is not ground or outside.
SmtTerm *OperandConst(const SmtTerm *t, unsigned long low) {
  Mpz v;
  // Named limits are read as numbers here, so x & SMT_INT8_MAX is covered with the mask 127.
  if (!smt_term_int_value(t, v.v) || mpz_cmp_ui(v.v, low) < 0) return nullptr;
  // The width check has to precede the export, because num has room for a single 64-bit word.
  if (mpz_sizeinbase(v.v, 2) > 64) return nullptr;
  // mpz_export writes nothing for zero, so num must already hold 0.
  uint64_t num = 0;
  mpz_export(&num, nullptr, -1, sizeof(uint64_t), 0, 0, v.v);
  return SmtTermConst(num);
}

// These builders take over the trees they are given. Cp and Times copy instead, because v, x and d
// occur several times in the facts.
SmtProp *Cmp(int32_t op, SmtTerm *l, SmtTerm *r) { return SmtPropAtom(SMTAT_PROP_LIA, op, l, r); }
SmtProp *And(SmtProp *l, SmtProp *r) { return SmtPropBin(SMT_AND, l, r); }
SmtProp *Imply(SmtProp *l, SmtProp *r) { return SmtPropBin(SMT_IMPLY, l, r); }
SmtTerm *Cp(const SmtTerm *t) { return SmtTermCopy(t); }
SmtTerm *Add(SmtTerm *l, SmtTerm *r) { return SmtTermBin(SMT_LiaBTerm, SMT_ADD, l, r); }
SmtTerm *Times(const SmtTerm *k, const SmtTerm *v) { return SmtTermBin(SMT_LiaBTerm, SMT_MULT, Cp(k), Cp(v)); }

// The facts of one application v = op(x, k), or null for an application the
// rules do not cover. Omod is the remainder and Odiv the quotient of a
// division that truncates toward zero, Oand the bitwise and of two's
// complement integers of any width:
//   x % d, d > 0:  x >= 0 -> 0 <= v < d;  x <= 0 -> -d < v <= 0
//   x / d, d > 0:  x >= 0 -> d*v <= x < d*v + d;  x <= 0 -> d*v - d < x <= d*v
//   x & m, m >= 0 (either side): 0 <= v <= m
SmtProp *OperatorFacts(const SmtTerm *v) {
  // The application stands for v inside its own facts. Purification later gives it the same
  // variable there as in the formula, since both print alike.
  const SmtUFApp *app = v->uf;
  if (app->count != 2) return nullptr;
  const SmtTerm *x = app->args[0];
  if (strcmp(app->name, "Oand") == 0) {
    // The right operand is preferred as mask: for 12 & 10 the facts say 0 <= v <= 10. A negative
    // mask gives no bound.
    SmtTermOwner m(OperandConst(app->args[1], 0));
    if (m == nullptr) m.reset(OperandConst(x, 0));
    if (m == nullptr) return nullptr;
    return And(Cmp(SMT_GE, Cp(v), SmtTermConst(0)), Cmp(SMT_LE, Cp(v), m.release()));
  }
  bool mod = strcmp(app->name, "Omod") == 0;
  if (!mod && strcmp(app->name, "Odiv") != 0) return nullptr;
  if (term_fp_class(x) != 0) return nullptr;
  // The lower limit 1 shuts out zero and negative divisors, for which no facts are stated.
  SmtTermOwner d(OperandConst(app->args[1], 1));
  if (d == nullptr) return nullptr;
  auto zero = [] { return SmtTermConst(0); };
  SmtProp *up = nullptr;
  SmtProp *down = nullptr;
  if (mod) {
    // For -7 % 3 = -1 the second half applies: -1 <= 0 and -1 + 3 > 0. The bound -d < v is written
    // v + d > 0 because a constant term cannot be negative.
    up = And(Cmp(SMT_GE, Cp(v), zero()), Cmp(SMT_LT, Cp(v), Cp(d.get())));
    down = And(Cmp(SMT_LE, Cp(v), zero()), Cmp(SMT_GT, Add(Cp(v), Cp(d.get())), zero()));
  } else {
    // For -7 / 3 = -2 the second half reads -6 < -7 + 3 and -7 <= -6, both true.
    up = And(Cmp(SMT_LE, Times(d.get(), v), Cp(x)), Cmp(SMT_LT, Cp(x), Add(Times(d.get(), v), Cp(d.get()))));
    down = And(Cmp(SMT_LT, Times(d.get(), v), Add(Cp(x), Cp(d.get()))), Cmp(SMT_LE, Cp(x), Times(d.get(), v)));
  }
  // At x = 0 both premises hold, and together they leave v = 0.
  return And(Imply(Cmp(SMT_GE, Cp(x), zero()), up), Imply(Cmp(SMT_LE, Cp(x), zero()), down));
}

// Collects pointers into the tree, not copies, so the tree must stay unchanged while they are in
// use.
void CollectOperatorApps(const SmtTerm *t, std::vector<const SmtTerm *> *apps) {
  if (t == nullptr) return;
  switch (t->kind) {
    case SMT_UFTerm: {
      // Arguments come before the application itself, so in (x % 8) / 2 both operators are
      // collected.
      for (int32_t i = 0; i < t->uf->count; i++) CollectOperatorApps(t->uf->args[i], apps);
      const char *n = t->uf->name;
      bool op = strcmp(n, "Omod") == 0 || strcmp(n, "Odiv") == 0 || strcmp(n, "Oand") == 0;
      if (!op) return;
      // Equal applications are kept once, since repeating their facts would only enlarge the
      // formula.
      for (const SmtTerm *seen : *apps) {
        if (SmtTerm_eqb(seen, t)) return;
      }
      apps->push_back(t);
      return;
    }
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
    case SMT_Fp32Term:
    case SMT_Fp64Term:
    case SMT_LiaUTerm:
      CollectOperatorApps(t->left, apps);
      CollectOperatorApps(t->right, apps);
      return;
    default: return;
  }
}

void CollectOperatorApps(const SmtProp *p, std::vector<const SmtTerm *> *apps) {
  if (p == nullptr) return;
  if (p->kind == SMTB_PROP || p->kind == SMTU_PROP) {
    CollectOperatorApps(p->prop1, apps);
    if (p->kind == SMTB_PROP) CollectOperatorApps(p->prop2, apps);
    return;
  }
  if (!SmtPropIsAtom(p->kind)) return;
  CollectOperatorApps(p->term1, apps);
  CollectOperatorApps(p->term2, apps);
}

}  // namespace

// Returns one conjunction that the caller owns, or null when no application yields facts. The
// facts are made of copies and outlive prop.
SmtProp *prop_operator_facts(const SmtProp *prop) {
  std::vector<const SmtTerm *> apps;
  CollectOperatorApps(prop, &apps);
  SmtProp *facts = nullptr;
  for (const SmtTerm *v : apps) {
    SmtProp *f = OperatorFacts(v);
    if (f != nullptr) facts = facts == nullptr ? f : And(facts, f);
  }
  return facts;
}

// --- The preprocessing run ----------------------------------------------------

SmtProp *smt_preprocess_purify(SmtProp *prop, SmtSolverData *d) {
  SmtPropOwner input(prop);
  if (SmtProp *facts = prop_operator_facts(input.get())) {
    // The facts join before marking and purification, because their products and applications need
    // the same kinds, names and ids as the rest.
    input.reset(SmtPropBin(SMT_AND, input.release(), facts));
  }
  NiaPropIdentify(input.get());
  SmtPropOwner purified(prop_purify(input.get(), d));
  input.reset();
  struct Named {
    const char *name;
    int32_t *slot;
  } constants[] = {{"SMT_INT8_MAX", &d->int8_max_id},
                   {"SMT_INT16_MAX", &d->int16_max_id},
                   {"SMT_INT32_MAX", &d->int32_max_id},
                   {"SMT_INT64_MAX", &d->int64_max_id}};
  for (const Named &c : constants) {
    // A limit has an id only if the formula mentions it; otherwise its slot keeps the value it
    // had.
    SmtIdRecord *r = smt_table_find(d->var_table, c.name);
    if (r != nullptr) *c.slot = r->id;
  }
  return purified.release();
}

SmtProp *smt_preprocess_abstract(SmtProp *purified, SmtSolverData *d) {
  SmtPropOwner formula(purified);
  var_name_table_build(formula.get(), d);
  prop_abstract(formula.get(), d);
  // Atoms are numbered from 1, so the arrays need one place more than there are atoms.
  smt_atom_arrays_ensure(d, d->prop_cnt + 1);
  // The bound is fixed before the loop, so it covers the atoms of the formula itself even if
  // prop_cnt changes meanwhile. atom_cnt takes the count afterwards.
  int32_t n = d->prop_cnt;
  for (int32_t i = 1; i <= n; i++) diseq_split_atoms_add(d->atoms[i], d, n);
  d->atom_cnt = d->prop_cnt;
  return formula.release();
}

SmtProp *smt_preprocess(SmtProp *prop, SmtSolverData *d) {
  return smt_preprocess_abstract(smt_preprocess_purify(prop, d), d);
}

// --- Conjunctions of one-variable literals ---------------------------------------------

bool smt_limit_value(const char *name, mpz_t value) {
  struct Named {
    const char *name;
    const char *value;
  };
  static const Named kLimits[] = {{"SMT_INT8_MAX", "127"},
                                  {"SMT_INT16_MAX", "32767"},
                                  {"SMT_INT32_MAX", "2147483647"},
                                  {"SMT_INT64_MAX", "9223372036854775807"}};
  // The name must match exactly; value is written only on a match, which GroundValue and UnitTerm
  // rely on.
  for (const Named &l : kLimits) {
    if (strcmp(name, l.name) == 0) {
      mpz_set_str(value, l.value, 10);
      return true;
    }
  }
  return false;
}

namespace {

// a * var + c; var null when the term is ground.
struct UnitLinear {
  // The name is borrowed from the term, so the formula must outlive this. Both numbers start at 0,
  // which lets UnitTerm set just the one that a leaf needs.
  const char *var = nullptr;
  Mpz a;
  Mpz c;
};

// The points a variable may not take and the range it must stay in.
struct UnitRange {
  // Both bounds are inclusive and mean something only when their flag is set.
  bool has_lo = false;
  bool has_hi = false;
  Mpz lo;
  Mpz hi;
  // Held by pointer because Mpz can be neither copied nor moved, while the vector has to move and
  // sort its elements.
  std::vector<std::unique_ptr<Mpz>> excluded;
};

// A ground side fits any variable, and out takes over the name it lacks. Two different names fail
// and leave out unchanged.
bool UnitVarJoin(UnitLinear *out, const char *var) {
  if (out->var == nullptr || var == nullptr || strcmp(out->var, var) == 0) {
    if (out->var == nullptr) out->var = var;
    return true;
  }
  return false;
}

// False for anything but a linear term over at most one integer variable.
bool UnitTerm(const SmtTerm *t, UnitLinear *out) {
  if (t == nullptr) return false;
  switch (t->kind) {
    case SMT_ConstNum:
      mpz_import(out->c.v, 1, -1, sizeof(uint64_t), 0, 0, &t->num);
      return true;
    case SMT_VarName:
      // The limits are tested before variables, so SMT_INT8_MAX counts as the constant 127.
      if (smt_limit_value(t->name, out->c.v)) return true;
      // "true" is the boolean constant of the propositional atoms.
      if (term_fp_class(t) != 0 || strcmp(t->name, "true") == 0) return false;
      out->var = t->name;
      mpz_set_ui(out->a.v, 1);
      return true;
    case SMT_LiaUTerm:
      if (t->op != SMT_NEG || !UnitTerm(t->left, out)) return false;
      mpz_neg(out->a.v, out->a.v);
      mpz_neg(out->c.v, out->c.v);
      return true;
    case SMT_LiaBTerm: {
      // The right side needs fresh zeros, since a leaf sets only one of the two numbers.
      UnitLinear r;
      if (!UnitTerm(t->left, out) || !UnitTerm(t->right, &r)) return false;
      if (t->op == SMT_ADD || t->op == SMT_MINUS) {
        if (!UnitVarJoin(out, r.var)) return false;
        if (t->op == SMT_ADD) {
          mpz_add(out->a.v, out->a.v, r.a.v);
          mpz_add(out->c.v, out->c.v, r.c.v);
        } else {
          // Coefficients may cancel: (x + 3) - x leaves a = 0 and c = 3 with the name still set,
          // so users must test a as well as var.
          mpz_sub(out->a.v, out->a.v, r.a.v);
          mpz_sub(out->c.v, out->c.v, r.c.v);
        }
        return true;
      }
      if (t->op != SMT_MULT) return false;
      // One factor must carry no name, so even (x - x) * y is refused.
      if (r.var != nullptr && out->var != nullptr) return false;
      const UnitLinear &k = r.var == nullptr ? r : *out;  // the ground factor
      UnitLinear &x = r.var == nullptr ? *out : r;
      mpz_mul(x.a.v, x.a.v, k.c.v);
      mpz_mul(x.c.v, x.c.v, k.c.v);
      // When the variable came from the right, its scaled form must be moved to out. For 2 * (x +
      // 3), r holds a = 1 and c = 3, which become 2 and 6.
      if (&x != out) {
        out->var = x.var;
        mpz_set(out->a.v, x.a.v);
        mpz_set(out->c.v, x.c.v);
      }
      return true;
    }
    default: return false;
  }
}

// Finds or creates the range of var, comparing names by content. The returned pointer survives
// later growth of the vector, because the ranges themselves live on the heap.
UnitRange *RangeOf(std::vector<std::pair<const char *, std::unique_ptr<UnitRange>>> *ranges,
                   const char *var) {
  for (auto &r : *ranges) {
    if (strcmp(r.first, var) == 0) return r.second.get();
  }
  ranges->emplace_back(var, std::make_unique<UnitRange>());
  return ranges->back().second.get();
}

// Three relations are enough, because UnitLiteral rewrites the strict and the reversed ones as
// kUnitLe.
enum UnitRelation { kUnitLe, kUnitEq, kUnitNe };

// Adds d rel 0 (d = a * var + c); false when the literal is false outright.
bool UnitAdd(std::vector<std::pair<const char *, std::unique_ptr<UnitRange>>> *ranges,
             UnitLinear *d, UnitRelation rel) {
  // With no variable left, c alone decides: x <= x + 1 gives a = 0 and c = -1, which holds.
  if (d->var == nullptr || mpz_sgn(d->a.v) == 0) {
    int s = mpz_sgn(d->c.v);
    return rel == kUnitLe ? s <= 0 : rel == kUnitEq ? s == 0 : s != 0;
  }
  UnitRange *r = RangeOf(ranges, d->var);
  Mpz k;
  mpz_neg(k.v, d->c.v);  // a * var rel k
  if (rel == kUnitLe) {
    Mpz q;
    // Rounding goes inward to integers: 2 * x <= 7 gives x <= 3. A negative coefficient turns the
    // bound round, so -2 * x <= 7 gives x >= -3. A bound is replaced only by a tighter one.
    if (mpz_sgn(d->a.v) > 0) {
      mpz_fdiv_q(q.v, k.v, d->a.v);
      if (!r->has_hi || mpz_cmp(q.v, r->hi.v) < 0) mpz_set(r->hi.v, q.v);
      r->has_hi = true;
    } else {
      mpz_cdiv_q(q.v, k.v, d->a.v);
      if (!r->has_lo || mpz_cmp(q.v, r->lo.v) > 0) mpz_set(r->lo.v, q.v);
      r->has_lo = true;
    }
    return true;
  }
  // Without an integer solution, as in 2 * x = 1, an equality fails and a disequality holds
  // without excluding a point.
  if (!mpz_divisible_p(k.v, d->a.v)) return rel == kUnitNe;
  auto point = std::make_unique<Mpz>();
  mpz_divexact(point->v, k.v, d->a.v);
  if (rel == kUnitNe) {
    r->excluded.push_back(std::move(point));
    return true;
  }
  // An equality narrows both bounds. After x = 3, the literal x = 5 raises lo to 5 and leaves hi
  // at 3, an empty range that UnitRangeInhabited reports.
  if (!r->has_lo || mpz_cmp(point->v, r->lo.v) > 0) mpz_set(r->lo.v, point->v);
  if (!r->has_hi || mpz_cmp(point->v, r->hi.v) < 0) mpz_set(r->hi.v, point->v);
  r->has_lo = r->has_hi = true;
  return true;
}

// One literal (the atom, taken negated when positive is false); false when
// it is not a comparison of one integer variable with constants.
bool UnitLiteral(const SmtProp *p, bool positive,
                 std::vector<std::pair<const char *, std::unique_ptr<UnitRange>>> *ranges,
                 bool *clash) {
  if (p->kind != SMTAT_PROP_LIA && p->kind != SMTAT_PROP_EQ) return false;
  // Equality must come as SMTAT_PROP_EQ and the other comparisons as SMTAT_PROP_LIA. Ops shifted
  // for floats fall outside the range and are refused.
  if (p->op < SMT_LE || p->op > SMT_EQ || (p->kind == SMTAT_PROP_EQ) != (p->op == SMT_EQ)) {
    return false;
  }
  UnitLinear d;
  UnitLinear right;
  // Joining the names refuses x <= y, while x <= x + 1 passes.
  if (!UnitTerm(p->term1, &d) || !UnitTerm(p->term2, &right) || !UnitVarJoin(&d, right.var)) {
    return false;
  }
  mpz_sub(d.a.v, d.a.v, right.a.v);
  mpz_sub(d.c.v, d.c.v, right.c.v);
  // Other coefficients are left to the search, whose rational relaxation
  // may answer otherwise (2 * x = 1); with 1 and -1 both agree.
  if (d.var != nullptr && mpz_sgn(d.a.v) != 0 && mpz_cmpabs_ui(d.a.v, 1) != 0) return false;
  // d = term1 - term2; every relation becomes d <= 0, d = 0 or d != 0.
  int32_t op = p->op;
  if (!positive) {
    // Indexed by the distance from SMT_LE, so the entries must follow the order of the operators:
    // not (x <= 5) becomes x > 5.
    static const int32_t kNegated[] = {SMT_GT, SMT_GE, SMT_LT, SMT_LE};
    if (op != SMT_EQ) op = kNegated[op - SMT_LE];
  }
  UnitRelation rel = kUnitLe;
  if (op == SMT_EQ) rel = positive ? kUnitEq : kUnitNe;
  if (op == SMT_GE || op == SMT_GT) {
    mpz_neg(d.a.v, d.a.v);
    mpz_neg(d.c.v, d.c.v);
  }
  // For x > 5, d is x - 5, negated to -x + 5 and raised to -x + 6 <= 0, which UnitAdd turns into
  // lo = 6. The step by 1 is exact only for integers.
  if (op == SMT_LT || op == SMT_GT) mpz_add_ui(d.c.v, d.c.v, 1);  // d < 0 is d + 1 <= 0
  // A clash is noted but the walk goes on, so a later part of unsupported shape still withholds
  // the verdict.
  if (!UnitAdd(ranges, &d, rel)) *clash = true;
  return true;
}

// Walks a conjunction (of p, or of its negation); false at a part that is
// no one-variable literal.
bool UnitConjunction(const SmtProp *p, bool positive,
                     std::vector<std::pair<const char *, std::unique_ptr<UnitRange>>> *ranges,
                     bool *clash) {
  switch (p->kind) {
    case SMTTF_PROP:
      if ((p->tf == 1) != positive) *clash = true;
      return true;
    case SMTU_PROP:
      // Negation is carried down as a flipped sign, without building a new tree.
      return p->op == SMT_NOT && UnitConjunction(p->prop1, !positive, ranges, clash);
    case SMTB_PROP:
      if (positive && p->op == SMT_AND) {
        return UnitConjunction(p->prop1, true, ranges, clash) &&
               UnitConjunction(p->prop2, true, ranges, clash);
      }
      if (!positive && (p->op == SMT_OR || p->op == SMT_IMPLY)) {
        // Not (p or q) is not p and not q, while not (p -> q) is p and not q; hence the first part
        // is positive just for an implication.
        return UnitConjunction(p->prop1, p->op == SMT_IMPLY, ranges, clash) &&
               UnitConjunction(p->prop2, false, ranges, clash);
      }
      // Other shapes, such as a positive disjunction or a negated conjunction, would need a case
      // split.
      return false;
    default: return UnitLiteral(p, positive, ranges, clash);
  }
}

// Whether some integer of the range is no excluded point.
bool UnitRangeInhabited(UnitRange *r) {
  if (r->has_lo && r->has_hi && mpz_cmp(r->lo.v, r->hi.v) > 0) return false;
  if (!r->has_lo || !r->has_hi) return true;  // finitely many points left out of infinitely many
  auto &ex = r->excluded;
  // Sorting puts equal points side by side, so a point excluded twice is counted once.
  std::sort(ex.begin(), ex.end(), [](const std::unique_ptr<Mpz> &x, const std::unique_ptr<Mpz> &y) {
    return mpz_cmp(x->v, y->v) < 0;
  });
  Mpz inside;  // distinct excluded points within the range
  for (size_t i = 0; i < ex.size(); i++) {
    if (i > 0 && mpz_cmp(ex[i]->v, ex[i - 1]->v) == 0) continue;
    if (mpz_cmp(ex[i]->v, r->lo.v) >= 0 && mpz_cmp(ex[i]->v, r->hi.v) <= 0) {
      mpz_add_ui(inside.v, inside.v, 1);
    }
  }
  Mpz width;  // hi - lo + 1 integers
  mpz_sub(width.v, r->hi.v, r->lo.v);
  mpz_add_ui(width.v, width.v, 1);
  // For 1 to 3 with 1, 3, 3 and 7 excluded, two distinct points lie inside a width of 3, so the
  // value 2 remains.
  return mpz_cmp(inside.v, width.v) < 0;
}

}  // namespace

// Returns 1 when the conjunction has an integer solution, 0 when it has none, and -1 when its
// shape is not covered. A literal concerns at most one variable, so the ranges are independent and
// can be tested one by one.
int prop_unit_conjunction_verdict(const SmtProp *prop) {
  std::vector<std::pair<const char *, std::unique_ptr<UnitRange>>> ranges;
  bool clash = false;
  if (prop == nullptr || !UnitConjunction(prop, true, &ranges, &clash)) return -1;
  if (clash) return 0;
  for (auto &r : ranges) {
    if (!UnitRangeInhabited(r.second.get())) return 0;
  }
  return 1;
}
