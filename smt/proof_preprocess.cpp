/*
 * Turns an input formula into a SAT instance and records, step by step, why each clause of it
 * holds. Conversion functions translate solver terms into proof terms, and a step is found again
 * by the text of its conclusion, so two conversions of the same thing must give the same text.
 * Control runs from sat_instance_new_proof through purification, which names mixed subterms, and
 * abstraction, which numbers atoms, to gate clauses and the final instance. All stages share the
 * SmtSolverData tables and counters and the ProofTable, so their order decides the variable
 * numbers and step ids. Terms and steps are passed by ownership, with owners holding them wherever
 * a later call may throw.
 */
#include "smt/proof_preprocess.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/memory.h"
#include "smt/cnf.h"
#include "smt/proof_theory.h"
#include "smt/smt_infra.h"
#include "smt/smt_preprocess.h"

namespace {

// Owns the terms of an argument list until it is handed over.
struct TermList {
  // Callers push a null slot first and fill it afterwards, so growing the vector can't fail while
  // a finished term has no owner.
  std::vector<ProofTerm *> terms;
  ~TermList() {
    for (ProofTerm *t : terms) ProofTermFree(t);
  }
  // The new node takes the terms over. The list is cleared at once, or the destructor would free
  // them a second time.
  ProofTerm *Node(TermType kind) {
    ProofTerm *node = ProofTermNode(kind, terms.data(), static_cast<int32_t>(terms.size()));
    terms.clear();
    return node;
  }
};

// Takes both operands and keeps their order, which matters for kinds such as PROOF_MINUS and
// PROOF_IMPLY.
ProofTerm *Binary(TermType kind, ProofTerm *a, ProofTerm *b) {
  ProofTerm *args[2] = {a, b};
  return ProofTermNode(kind, args, 2);
}

// Covers the two-operand connectives only. SMT_NOT ends in the failure below, so negation is built
// separately by the callers.
TermType ConnectiveKind(int32_t op) {
  switch (op) {
    case SMT_AND: return PROOF_AND;
    case SMT_OR: return PROOF_OR;
    case SMT_IMPLY: return PROOF_IMPLY;
    case SMT_IFF: return PROOF_IFF;
    default: break;
  }
  smt_fail("error in SmtProp2Proofterm, invalid type");
}

void PrintLists(const SmtSolverData *d) {
  printf("uf_purify_list:\n");
  SmtPropListPrintStdout(d->uf_purify_list);
  printf("lia_purify_list:\n");
  SmtPropListPrintStdout(d->lia_purify_list);
  printf("nia_purify_list:\n");
  SmtPropListPrintStdout(d->nia_purify_list);
}

}  // namespace

// ---- Conversion --------------------------------------------------------------

ProofTerm *SmtTerm2ProofTerm(const SmtTerm *t, Hs_table *var_table) {
  // Recursion passes operands down unchecked, so a missing operand of an operator is caught here.
  if (t == nullptr) smt_fail("error in SmtTerm2ProofTerm, invalid type");
  switch (static_cast<SmtTermKind>(t->kind)) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm: {
      TermType kind;
      switch (t->op) {
        case SMT_ADD: kind = PROOF_ADD; break;
        case SMT_MINUS: kind = PROOF_MINUS; break;
        case SMT_MULT: kind = PROOF_MULT; break;
        case SMT_DIV: kind = PROOF_DIV; break;
        default: smt_fail("error in SmtTerm2ProofTerm, unsupported binary term op");
      }
      // The left result stays owned while the right one is converted, because that conversion can
      // throw. Both are released only after both exist.
      ProofTermOwner l(SmtTerm2ProofTerm(t->left, var_table));
      ProofTermOwner r(SmtTerm2ProofTerm(t->right, var_table));
      ProofTerm *a = l.release();
      return Binary(kind, a, r.release());
    }
    // The operator of a unary term isn't looked at: the result is PROOF_NEG whatever t->op holds.
    case SMT_LiaUTerm: {
      ProofTerm *operand = SmtTerm2ProofTerm(t->left, var_table);
      return ProofTermNode(PROOF_NEG, &operand, 1);
    }
    case SMT_UFTerm: {
      TermList args;
      for (int32_t i = 0; i < t->uf->count; i++) {
        args.terms.push_back(nullptr);
        args.terms.back() = SmtTerm2ProofTerm(t->uf->args[i], var_table);
      }
      ProofTerm *app = ProofTermFuncN(t->uf->name, args.terms.data(),
                                      static_cast<int32_t>(args.terms.size()));
      // The application now owns the arguments, so the list must forget them before it is
      // destroyed.
      args.terms.clear();
      return app;
    }
    case SMT_ConstNum:
      // Going through uint32_t keeps the low 32 bits: 4294967301 becomes 5 and 4294967295 becomes
      // -1. Two constants that differ by a multiple of 2^32 therefore get the same proof term.
      return newProofTerm(PROOF_NUM, static_cast<int32_t>(static_cast<uint32_t>(t->num)), nullptr,
                          nullptr);
    case SMT_VarId: return ProofTermVar(static_cast<int32_t>(t->num));
    case SMT_VarName: {
      // A named variable is written by its id, so the name must be in var_table before conversion.
      // This is why the input formula can be converted only after purification has walked it.
      const SmtIdRecord *r = smt_table_find(var_table, t->name);
      if (r == nullptr) smt_fail("error in SmtTerm2ProofTerm, null hash val");
      return ProofTermVar(r->id);
    }
    case SMT_Fp32Term:
    case SMT_Fp64Term: break;
  }
  smt_fail("error in SmtTerm2ProofTerm, invalid type");
}

// Builds the proof term bottom-up and leaves p untouched. The text of the result is the key for
// finding steps, so p must have the same shape and variable ids here as when its step was
// recorded.
ProofTerm *SmtProp2ProofTerm(const SmtProp *p, Hs_table *var_table) {
  if (p == nullptr) smt_fail("error in SmtProp2Proofterm, invalid type");
  switch (static_cast<SmtPropKind>(p->kind)) {
    case SMTB_PROP: {
      TermType kind = ConnectiveKind(p->op);
      ProofTermOwner l(SmtProp2ProofTerm(p->prop1, var_table));
      ProofTermOwner r(SmtProp2ProofTerm(p->prop2, var_table));
      ProofTerm *a = l.release();
      return Binary(kind, a, r.release());
    }
    case SMTU_PROP: return ProofTermConn(SmtProp2ProofTerm(p->prop1, var_table), nullptr, PROOF_NOT);
    case SMTAT_PROP_LIA:
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ: {
      // The equality kinds give PROOF_EQ without a look at p->op; only SMTAT_PROP_LIA chooses its
      // relation by the operator.
      TermType kind = PROOF_EQ;
      if (p->kind == SMTAT_PROP_LIA) {
        switch (p->op) {
          case SMT_LE: kind = PROOF_LE; break;
          case SMT_LT: kind = PROOF_LT; break;
          case SMT_GE: kind = PROOF_GE; break;
          case SMT_GT: kind = PROOF_GT; break;
          case SMT_EQ: kind = PROOF_EQ; break;
          default: smt_fail("error in SmtProp2ProofTerm, unsupported atomic prop op");
        }
      }
      ProofTermOwner l(SmtTerm2ProofTerm(p->term1, var_table));
      ProofTermOwner r(SmtTerm2ProofTerm(p->term2, var_table));
      ProofTerm *a = l.release();
      return Binary(kind, a, r.release());
    }
    case SMT_PROPVAR: return ProofTermPvar(p->var);
    case SMTTF_PROP: return ProofTermNode(p->tf == 1 ? PROOF_TRUE : PROOF_FALSE, nullptr, 0);
  }
  smt_fail("error in SmtProp2Proofterm, invalid type");
}

// The row has one entry per variable, with variable i + 1 at index i, and only the sign of an
// entry counts. For n = 3 the row {1, 0, -1} gives the literals 1 and -3 joined by PROOF_OR.
ProofTerm *clause2ProofTerm(const int32_t *row, int32_t n) {
  TermList literals;
  for (int32_t i = 0; i < n; i++) {
    if (row[i] == 0) continue;
    literals.terms.push_back(nullptr);
    literals.terms.back() = ProofTermLiteral(row[i] > 0 ? i + 1 : -(i + 1));
  }
  if (literals.terms.empty()) return ProofTermFalse();
  // A lone literal is returned bare, without a PROOF_OR around it. clause_gen_proof builds its
  // one-literal clauses the same way, so the texts of the two can match.
  if (literals.terms.size() == 1) {
    ProofTerm *only = literals.terms[0];
    literals.terms.clear();
    return only;
  }
  return literals.Node(PROOF_OR);
}

// ---- Step bookkeeping ----------------------------------------------------------

int32_t proof_table_add_step(ProofTable *table, ProofNode *step) {
  return proof_step_add(table, step, 1);
}

// Deduplicates against model_table alone, so a conclusion already in concl_table is still stored
// again here. The ids come from the same step_count in both cases.
int32_t proof_model_step_add(ProofTable *table, ProofNode *step) {
  return proof_step_store(table, step, table->model_table);
}

// The premise ids are copied, so callers may pass the address of a local variable. The one extra
// slot keeps the allocation from having size zero when a step has no premises.
ProofNode *proof_step_new(ProofTable *, int32_t rule, const int32_t *premises,
                          int32_t premise_count, ProofTerm *conclusion, ProofArg *argument) {
  int32_t *ids =
      static_cast<int32_t *>(xmalloc(sizeof(int32_t) * (static_cast<size_t>(premise_count) + 1)));
  for (int32_t i = 0; i < premise_count; i++) ids[i] = premises[i];
  return newProofNode(ids, 0, rule, conclusion, argument, premise_count);
}

// Two steps count as equal when their conclusion texts are equal, even if rule or premises differ.
// With step_count at 7, a new conclusion gets id 8, while a repeated one gets its old id and the
// count stays 7. Callers must go on with the returned id and not touch step afterwards, since it
// may have been freed.
int32_t proof_step_store(ProofTable *table, ProofNode *step, Hs_table *texts) {
  char *key = ProofTerm2str(step->conclusion);
  const uint32_t length = static_cast<uint32_t>(strlen(key));
  if (const void *found = hs_table_find(texts, key, length)) {
    free(key);
    ProofNodeFree(step);
    return *static_cast<const int32_t *>(found);
  }
  // The id is set before the step is put into the table, and the text is entered with that same
  // id, so lookup and table agree.
  const int32_t id = ++table->step_count;
  step->id = id;
  proof_table_put_step(table, step);
  int32_t *value = static_cast<int32_t *>(xmalloc(sizeof(int32_t)));
  *value = id;
  hs_table_insert(texts, key, length, value);
  free(key);
  return id;
}

int32_t proof_step_lookup(const ProofTerm *term, Hs_table *texts) {
  return ProofTermFindStep(term, texts, nullptr);
}

// Use this where a missing step is an internal error; proof_step_lookup is for callers that can go
// on without one. The term is only borrowed.
int32_t proof_step_find_term(const ProofTerm *term, Hs_table *texts) {
  const int32_t id = proof_step_lookup(term, texts);
  if (id == -1) {
    printf("cannot search prop2\n");
    ProofTermPrint(term);
    printf("\n");
    smt_throw(-1);
  }
  return id;
}

// The proposition is converted in its present state. After abstraction has replaced its atoms, the
// search is for the abstracted text and no longer for the original one.
int32_t proof_step_find(const SmtProp *prop, const SmtSolverData *data, Hs_table *texts) {
  ProofTermOwner term(SmtProp2ProofTerm(prop, data->var_table));
  const int32_t id = proof_step_lookup(term.get(), texts);
  if (id == -1) {
    printf("cannot search prop1\n");
    ProofTermPrint(term.get());
    printf("\n");
    smt_throw(-1);
  }
  return id;
}

// If the wanted clause is (P1 or P2 or P5) and only (P2 or P1 or P5) is recorded, the recorded
// step becomes the premise of a RULE_REORDER step that concludes the wanted order. Only this one
// swap of a three-literal clause is tried; other mismatches are errors. The clause is freed on
// each path that doesn't put it into the new step.
int32_t search_prop2_reorder(ProofTerm *clause, ProofTable *table) {
  ProofTermOwner owned(clause);
  const int32_t direct = proof_step_lookup(clause, table->concl_table);
  if (direct != -1) return direct;
  if (clause->kind != PROOF_OR || clause->arg_count != 3) {
    smt_fail("cannot search prop in search_prop2_reorder");
  }
  printf("reorder\n");
  ProofTermPrint(clause);
  printf("\n");
  ProofTermOwner swapped(ProofTermCopy(clause));
  std::swap(swapped->args[0], swapped->args[1]);
  ProofTermPrint(swapped.get());
  printf("\n");
  const int32_t found = proof_step_lookup(swapped.get(), table->concl_table);
  if (found == -1) smt_fail("reorder error, cannot deduced by reoder");
  return proof_table_add_step(
      table, proof_step_new(table, RULE_REORDER, &found, 1, owned.release(), nullptr));
}

// Records "term = variable id" without premises, as a definition. The term is only borrowed, so
// the conclusion and the argument each get a copy of their own.
int32_t SET_VAR_gen(const ProofTerm *term, int32_t id, ProofTable *table) {
  ProofTerm *conclusion = ProofTermEq(ProofTermCopy(term), ProofTermVar(id));
  return proof_table_add_step(table, proof_step_new(table, RULE_SET_VAR, nullptr, 0, conclusion,
                                                    ProofArgTerm(ProofTermCopy(term))));
}

// ---- Purification ----------------------------------------------------------------

namespace {

// Names t with the plain namer and records SET_VAR for a new name.
template <typename Namer>
SmtTerm *NameWithStep(const SmtTerm *t, SmtSolverData *d, ProofTable *table, Hs_table *names,
                      char *(*text_of)(const SmtTerm *), Namer namer) {
  // Whether the text already has a name must be asked before namer runs. Asked afterwards, a name
  // just made would look old and its SET_VAR step would be missing.
  char *text = text_of(t);
  const bool known = smt_table_find(names, text) != nullptr;
  free(text);
  SmtTermOwner named(namer());
  if (!known) {
    ProofTermOwner term(SmtTerm2ProofTerm(t, d->var_table));
    // The definition is recorded with the id of the new name, so the namer must have entered that
    // name in var_table by now.
    const SmtIdRecord *r = smt_table_find(d->var_table, named->name);
    if (r == nullptr) smt_fail("error in SmtTerm2ProofTerm, null hash val");
    SET_VAR_gen(term.get(), r->id, table);
  }
  return named.release();
}

char *LiaText(const SmtTerm *t) { return LiaTerm_str(t); }
char *UfText(const SmtTerm *t) { return UFterm_str(t->uf); }

// Functions are declared with number 0 and variables with their id.
void Declare(ProofTable *table, int32_t number, const char *name) {
  ProofNode *decl = ProofDeclNew(number, name);
  table->decl_count++;
  ProofTableAddDecl(decl, table);
}

// Constants count as linear, so in plain equalities and as function arguments they get a name too.
// Variables don't count and stay as they are.
bool IsLinearSide(const SmtTerm *t) {
  return t->kind == SMT_LiaBTerm || t->kind == SMT_LiaUTerm || t->kind == SMT_ConstNum;
}

}  // namespace

SmtTerm *new_name_Liaterm_proof(const SmtTerm *t, SmtSolverData *d, ProofTable *table) {
  if (t == nullptr ||
      (t->kind != SMT_LiaBTerm && t->kind != SMT_LiaUTerm && t->kind != SMT_ConstNum)) {
    return new_name_Liaterm(t, d);  // its error
  }
  return NameWithStep(t, d, table, d->lia_table, LiaText, [&] { return new_name_Liaterm(t, d); });
}

SmtTerm *new_name_Niaterm_proof(const SmtTerm *t, SmtSolverData *d, ProofTable *table) {
  if (t == nullptr || t->kind != SMT_NiaBTerm) return new_name_Niaterm(t, d);
  return NameWithStep(t, d, table, d->nia_table, LiaText, [&] { return new_name_Niaterm(t, d); });
}

SmtTerm *new_name_UFterm_proof(const SmtTerm *t, SmtSolverData *d, ProofTable *table) {
  if (t == nullptr || t->kind != SMT_UFTerm) return new_name_UFterm(t, d, false);
  return NameWithStep(t, d, table, d->uf_table, UfText,
                      [&] { return new_name_UFterm(t, d, false); });
}

// The context is the kind of the parent term. In x + f(y) the parent is linear and f(y) is not, so
// f(y) is replaced by a fresh name v with the step f(y) = v. When a name is returned the old term
// is freed by its owner; a term that fits its context is handed back unchanged.
SmtTerm *purify_foreign_term_proof(SmtTerm *term, SmtSolverData *d, int32_t context,
                                   ProofTable *table) {
  SmtTermOwner t(term);
  if (t == nullptr) return nullptr;
  const int32_t k = t->kind;
  switch (context) {
    case SMT_LiaBTerm:
    case SMT_LiaUTerm:
      if (k == SMT_NiaBTerm) return new_name_Niaterm_proof(t.get(), d, table);
      if (k == SMT_UFTerm) return new_name_UFterm_proof(t.get(), d, table);
      break;
    case SMT_NiaBTerm:
      // A constant isn't foreign to a nonlinear parent and stays in place, whereas the function
      // context below names it.
      if (k == SMT_LiaBTerm || k == SMT_LiaUTerm) return new_name_Liaterm_proof(t.get(), d, table);
      if (k == SMT_UFTerm) return new_name_UFterm_proof(t.get(), d, table);
      break;
    case SMT_UFTerm:
      if (k == SMT_LiaBTerm || k == SMT_LiaUTerm || k == SMT_ConstNum) {
        return new_name_Liaterm_proof(t.get(), d, table);
      }
      if (k == SMT_NiaBTerm) return new_name_Niaterm_proof(t.get(), d, table);
      break;
    default: break;
  }
  return t.release();
}

// Builds a purified copy bottom-up and leaves t as it was. Along the way it gives ids to variables
// and declares variables and functions, so the walking order fixes the numbering. Example: f(x +
// 1) becomes f(v), with x + 1 = v recorded as a step.
SmtTerm *term_purify_proof(const SmtTerm *t, SmtSolverData *d, ProofTable *table) {
  if (t == nullptr) return nullptr;
  switch (t->kind) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm: {
      // Both operands are purified before either is replaced, as in the
      // plain pipeline: the variable ids come out the same.
      SmtTermOwner l(term_purify_proof(t->left, d, table));
      SmtTermOwner r(term_purify_proof(t->right, d, table));
      SmtTermOwner pl(purify_foreign_term_proof(l.release(), d, t->kind, table));
      SmtTermOwner pr(purify_foreign_term_proof(r.release(), d, t->kind, table));
      return SmtTermBin(t->kind, t->op, pl.release(), pr.release());
    }
    case SMT_LiaUTerm: {
      SmtTermOwner o(
          purify_foreign_term_proof(term_purify_proof(t->left, d, table), d, SMT_LiaUTerm, table));
      return SmtTermNew(SMT_LiaUTerm, t->op, 0, nullptr, nullptr, o.release(), nullptr);
    }
    case SMT_UFTerm: {
      const SmtUFApp *uf = t->uf;
      // In this function proof_table serves as the set of function names already declared, so each
      // function is declared once, however often it is applied.
      if (smt_table_find(d->proof_table, uf->name) == nullptr) {
        SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
        r->name = xstrdup(uf->name);
        r->id = 1;
        smt_table_insert(d->proof_table, uf->name, r);
        Declare(table, 0, uf->name);
      }
      // The copy starts with count 0, and the count grows as each argument is stored. If purifying
      // a later argument throws, the owner sees only the slots that have been filled.
      SmtTermOwner c(SmtTermApp(SmtUFAppNew(uf->name, 0)));
      if (uf->count > 0) {
        c->uf->args =
            static_cast<SmtTerm **>(xmalloc(sizeof(SmtTerm *) * static_cast<size_t>(uf->count)));
      }
      for (int32_t i = 0; i < uf->count; i++) {
        SmtTermOwner a(term_purify_proof(uf->args[i], d, table));
        // Only arguments that are not floating point are named. A nested application such as g(x)
        // in f(g(x)) also stays in place, since neither test below matches it.
        if (term_fp_class(a.get()) == 0) {
          if (IsLinearSide(a.get())) {
            a.reset(new_name_Liaterm_proof(a.get(), d, table));
          } else if (a->kind == SMT_NiaBTerm) {
            a.reset(new_name_Niaterm_proof(a.get(), d, table));
          }
        }
        c->uf->args[i] = a.release();
        c->uf->count = i + 1;
      }
      return c.release();
    }
    case SMT_VarName:
      // A name not yet in the table takes the next id and is declared with it. SmtTerm2ProofTerm
      // depends on this entry.
      if (smt_table_find(d->var_table, t->name) == nullptr) {
        SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
        r->name = xstrdup(t->name);
        r->id = ++d->var_cnt;
        smt_table_insert(d->var_table, t->name, r);
        Declare(table, d->var_cnt, t->name);
      }
      return SmtTermCopy(t);
    default: return SmtTermCopy(t);  // floating point is not looked into
  }
}

// Answers a new tree and leaves p alone; p must not be null. The connectives are kept, and naming
// happens at the atoms.
SmtProp *prop_purify_proof(const SmtProp *p, SmtSolverData *d, ProofTable *table) {
  switch (p->kind) {
    case SMTB_PROP: {
      SmtPropOwner l(prop_purify_proof(p->prop1, d, table));
      SmtPropOwner r(prop_purify_proof(p->prop2, d, table));
      return SmtPropBin(p->op, l.release(), r.release());
    }
    case SMTU_PROP: {
      SmtPropOwner o(prop_purify_proof(p->prop1, d, table));
      return SmtPropNew(SMTU_PROP, p->op, o.release(), nullptr, nullptr, nullptr, 0);
    }
    case SMTAT_PROP_EQ: {
      SmtTermOwner sides[2] = {SmtTermOwner(term_purify_proof(p->term1, d, table)),
                               SmtTermOwner(term_purify_proof(p->term2, d, table))};
      // Arithmetic sides are replaced by names, but applications stay. So f(x) = y + 1 becomes
      // f(x) = v, and x = 3 becomes x = v.
      for (SmtTermOwner &s : sides) {
        if (IsLinearSide(s.get())) {
          s.reset(new_name_Liaterm_proof(s.get(), d, table));
        } else if (s->kind == SMT_NiaBTerm) {
          s.reset(new_name_Niaterm_proof(s.get(), d, table));
        }
      }
      // One application on either side is enough to make the atom a function equality: f(x) = v
      // gets SMTAT_PROP_UF_EQ, x = v gets SMTAT_PROP_EQ.
      const bool app = sides[0]->kind == SMT_UFTerm || sides[1]->kind == SMT_UFTerm;
      SmtTerm *l = sides[0].release();
      return SmtPropAtom(app ? SMTAT_PROP_UF_EQ : SMTAT_PROP_EQ, p->op, l, sides[1].release());
    }
    case SMTAT_PROP_LIA: {
      SmtTermOwner sides[2] = {SmtTermOwner(term_purify_proof(p->term1, d, table)),
                               SmtTermOwner(term_purify_proof(p->term2, d, table))};
      // Here linear sides stay, and products and applications are named: f(x) <= 3 becomes v <= 3.
      for (SmtTermOwner &s : sides) {
        if (s->kind == SMT_NiaBTerm) {
          s.reset(new_name_Niaterm_proof(s.get(), d, table));
        } else if (s->kind == SMT_UFTerm) {
          s.reset(new_name_UFterm_proof(s.get(), d, table));
        }
      }
      SmtTerm *l = sides[0].release();
      return SmtPropAtom(SMTAT_PROP_LIA, p->op, l, sides[1].release());
    }
    // The input must not hold these kinds. The equality case above produces SMTAT_PROP_UF_EQ
    // itself, so an already purified formula can't in general be purified again.
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ:
      printf("in prop purify ,should't have type : \"SMTAT_PROP_UF_EQ\" or \"SMTAT_PROP_LIA_EQ\" "
             "or \"SMTAT_PROP_NIA_EQ\"\n");
      smt_throw(-1);
    default: return SmtPropCopy(p);
  }
}

// ---- The preprocessing run -------------------------------------------------------

int32_t preprocess_assume(ProofTerm *formula, ProofTable *table) {
  // This bypasses proof_step_store, which would hand out the next free id. The assumption must
  // have id 1 although SET_VAR steps are already stored, so the caller has to reserve that id in
  // step_count beforehand.
  ProofTermOwner owned(formula);
  if (proof_step_lookup(formula, table->concl_table) != -1) {
    smt_fail("error in preprocess_assume, should have unique assumption in preprocess");
  }
  ProofArg *argument = ProofArgTerm(ProofTermCopy(formula));
  ProofNode *step = newProofNode(nullptr, 1, RULE_ASSUME, owned.release(), argument, 0);
  char *key = ProofTerm2str(step->conclusion);
  proof_table_put_step(table, step);
  int32_t *value = static_cast<int32_t *>(xmalloc(sizeof(int32_t)));
  *value = 1;
  hs_table_insert(table->concl_table, key, static_cast<uint32_t>(strlen(key)), value);
  free(key);
  return 1;
}

// Walks the formula from left to right and numbers each new atom by its text; an atom met again
// keeps its first number. The answer is nonzero only when p itself is a new atom: connectives,
// known atoms, propositional variables and constants give 0.
int32_t add_prop2HashTable_proof(const SmtProp *p, SmtSolverData *d, ProofTable *table) {
  if (p == nullptr) return 0;
  if (p->kind == SMTB_PROP) {
    add_prop2HashTable_proof(p->prop1, d, table);
    add_prop2HashTable_proof(p->prop2, d, table);
    return 0;
  }
  if (p->kind == SMTU_PROP) {
    add_prop2HashTable_proof(p->prop1, d, table);
    return 0;
  }
  if (!SmtPropIsAtom(p->kind)) return 0;
  char *text = AtomicProp_str(p);
  if (smt_table_find(d->atom_table, text) != nullptr) {
    free(text);
    return 0;
  }
  d->prop_cnt++;
  SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
  r->name = nullptr;
  r->id = d->prop_cnt;
  if (hs_table_insert(d->atom_table, text, static_cast<uint32_t>(strlen(text)), r) != 0) {
    free(r);
    free(text);
    smt_fail("error in add_prop2HashTable, insertion failed");
  }
  printf("atomic prop : %s\n", text);
  printf("data->prop_cnt: %d\n", d->prop_cnt);
  free(text);
  ProofTerm *atom = SmtProp2ProofTerm(p, d->var_table);
  ProofArg *argument = ProofArgTerm(ProofTermCopy(atom));
  // The step concludes "atom = P<n>" with the number just given, and repeats the atom as its
  // argument.
  ProofTerm *conclusion = ProofTermEq(atom, ProofTermPvar(d->prop_cnt));
  return proof_table_add_step(
      table, proof_step_new(table, RULE_SET_PROP, nullptr, 0, conclusion, argument));
}

void add_proplist2HashTable_proof(const SmtPropList *list, SmtSolverData *d, ProofTable *table) {
  // The last node of the list is an end marker without a definition, so the loop stops at the node
  // whose next is null. An empty or null list does nothing.
  for (const SmtPropList *e = list; e != nullptr && e->next != nullptr; e = e->next) {
    ProofTermOwner definition(SmtProp2ProofTerm(e->prop, d->var_table));
    // A definition such as f(y) = v must already be the conclusion of a step. Its text is
    // compared, so both sides must stand in the order used by SET_VAR_gen.
    const int32_t set_var = proof_step_lookup(definition.get(), table->concl_table);
    if (set_var == -1) smt_fail("error in add_proplist2HashTable_proof, atomic_p should have been added");
    const int32_t set_prop = add_prop2HashTable_proof(e->prop, d, table);
    // A definition must be a new atom here; if its text already has a number, the run ends with an
    // error.
    if (set_prop == 0) smt_fail("error in add_proplist2HashTable_proof, add_prop2HashTable_proof fail");
    const int32_t premises[2] = {set_var, set_prop};
    // From "t = v" and "(t = v) = P7" follows P7. prop_cnt is the right number because the call
    // above has just raised it for this definition.
    proof_table_add_step(table, proof_step_new(table, RULE_EQUALITY_RESOLUTION, premises, 2,
                                               ProofTermPvar(d->prop_cnt), nullptr));
  }
}

// The atoms of the formula are numbered first and the definitions after them, list by list. All
// numbering must be done before the arrays are sized and before atoms are replaced.
int32_t prop_abstract_proof(SmtProp *formula, SmtSolverData *d, ProofTable *table) {
  add_prop2HashTable_proof(formula, d, table);
  for (SmtPropList *list : {d->lia_purify_list, d->uf_purify_list, d->nia_purify_list,
                            d->replace_list}) {
    add_proplist2HashTable_proof(list, d, table);
  }
  smt_atom_arrays_ensure(d, d->prop_cnt + 1);
  // This lookup needs the purified text, so it must come before init_propvar, which rewrites the
  // formula in place.
  const int32_t sub_var = proof_step_find(formula, d, table->concl_table);
  init_propvar(formula, d);
  const int32_t id = proof_table_add_step(
      table, proof_step_new(table, RULE_SUB_PROP, &sub_var, 1,
                            SmtProp2ProofTerm(formula, d->var_table), nullptr));
  // The definitions are turned into propositional variables as well; cnf_trans_proof rejects a
  // list entry that isn't one.
  for (SmtPropList *list : {d->lia_purify_list, d->uf_purify_list, d->nia_purify_list,
                            d->replace_list}) {
    proplist_init_propvar(list, d);
  }
  return id;
}

SmtProp *smt_preprocess_proof(SmtProp *prop, SmtSolverData *d, ProofTable *table,
                              int32_t *sub_prop) {
  SmtPropOwner input(prop);
  printf("origin prop :");
  SmtPropPrintStdout(input.get());
  printf("\n\n");
  NiaPropIdentify(input.get());
  // The assumption must state the formula as it was before purification, but it can't be converted
  // until purification has given the variables their ids. So a copy is kept over that call.
  SmtPropOwner kept(SmtPropCopy(input.get()));
  table->step_count++;  // id 1 is the assumption's
  SmtPropOwner purified(prop_purify_proof(input.get(), d, table));
  input.reset();
  preprocess_assume(SmtProp2ProofTerm(kept.get(), d->var_table), table);
  const int32_t assumption = 1;
  proof_table_add_step(table, proof_step_new(table, RULE_SUB_VAR, &assumption, 1,
                                             SmtProp2ProofTerm(purified.get(), d->var_table),
                                             nullptr));
  printf("prop after purify:");
  SmtPropPrintStdout(purified.get());
  printf("\n");
  PrintLists(d);
  struct Named {
    const char *name;
    int32_t *slot;
  } constants[] = {{"SMT_INT8_MAX", &d->int8_max_id},
                   {"SMT_INT16_MAX", &d->int16_max_id},
                   {"SMT_INT32_MAX", &d->int32_max_id},
                   {"SMT_INT64_MAX", &d->int64_max_id}};
  // A slot is written only if its name occurs as a variable in the formula; otherwise it keeps its
  // value.
  for (const Named &c : constants) {
    const SmtIdRecord *r = smt_table_find(d->var_table, c.name);
    if (r != nullptr) *c.slot = r->id;
  }
  printf("INT8_MAX VALUE: %d\n", d->int8_max_id);
  printf("INT16_MAX VALUE: %d\n", d->int16_max_id);
  printf("INT32_MAX VALUE: %d\n", d->int32_max_id);
  printf("INT64_MAX VALUE: %d\n", d->int64_max_id);
  // Runs while the formula still holds its terms; the abstraction below replaces the atoms by
  // propositional variables.
  var_name_table_build(purified.get(), d);
  const int32_t id = prop_abstract_proof(purified.get(), d, table);
  if (sub_prop != nullptr) *sub_prop = id;
  printf("prop after prop_abstract:");
  SmtPropPrintStdout(purified.get());
  printf("\n");
  PrintLists(d);
  printf("replace_list:\n");
  SmtPropListPrintStdout(d->replace_list);
  // Taken before the clause conversion raises prop_cnt for gates. From here on variables 1 to
  // atom_cnt are atoms and higher ones are gates.
  d->atom_cnt = d->prop_cnt;
  for (int32_t i = 1; i <= d->atom_cnt; i++) {
    SmtPropPrintStdout(d->atoms[i]);
    printf("\n");
  }
  return purified.release();
}

// ---- Clauses -------------------------------------------------------------------------

int32_t SET_PROP_gen(int32_t a, int32_t b, int32_t c, int32_t op, ProofTable *table) {
  ProofTerm *gate = nullptr;
  switch (op) {
    case SMT_AND:
    case SMT_OR:
    case SMT_IMPLY:
    case SMT_IFF:
      gate = Binary(ConnectiveKind(op), ProofTermPvar(a), ProofTermPvar(b));
      break;
    case SMT_NOT: gate = ProofTermConn(ProofTermPvar(b), nullptr, PROOF_NOT); break;
    default:
      printf("error in SET_PROP_gen, invalid type: %d\n", op);
      smt_throw(-1);
  }
  ProofTerm *conclusion = Binary(PROOF_IFF, gate, ProofTermPvar(c));
  ProofArg *argument = ProofArgTerm(ProofTermCopy(conclusion));
  return proof_table_add_step(
      table, proof_step_new(table, RULE_SET_PROP_IFF, nullptr, 0, conclusion, argument));
}

int32_t CNF_TRANS_gen(int32_t premise, ProofTerm *conclusion, ProofTable *table) {
  return proof_table_add_step(
      table, proof_step_new(table, RULE_CNF_TRANS, &premise, 1, conclusion, nullptr));
}

// Each step has cnf_step as its premise, not the step before it, and carries the conjunct's index
// counted from 0. A conjunction without arguments gives back cnf_step.
int32_t AND_ELIM_gen(int32_t cnf_step, const ProofTerm *conjunction, ProofTable *table) {
  int32_t last = cnf_step;
  for (int32_t i = 0; i < conjunction->arg_count; i++) {
    last = proof_table_add_step(
        table, proof_step_new(table, RULE_AND_ELIM, &cnf_step, 1,
                              ProofTermCopy(conjunction->args[i]), ProofArgInt(i)));
  }
  return last;
}

void clause_gen_proof(int32_t a, int32_t b, int32_t c, int32_t op, SmtSolverData *d,
                      ProofTable *table) {
  const int32_t definition = SET_PROP_gen(a, b, c, op, table);
  // The plain generator queues the gate's clauses at the front of the list,
  // in their order; their steps are read off from there.
  const int32_t before = d->clause_cnt;
  clause_gen(a, b, c, op, d);
  const int32_t count = d->clause_cnt - before;
  TermList clauses;
  const SmtClauseNode *node = d->tseitin_list;
  for (int32_t k = 0; k < count && node != nullptr; k++, node = node->next) {
    TermList literals;
    for (int32_t s = 0; s < 3; s++) {
      // A zero fills an unused place of a clause with fewer than three literals.
      if (node->lits[s] == 0) continue;
      literals.terms.push_back(nullptr);
      literals.terms.back() = ProofTermLiteral(node->lits[s]);
    }
    clauses.terms.push_back(nullptr);
    if (literals.terms.size() == 1) {
      clauses.terms.back() = literals.terms[0];
      literals.terms.clear();
    } else {
      clauses.terms.back() = literals.Node(PROOF_OR);
    }
  }
  // A single clause needs no conjunction: the CNF_TRANS step concludes the clause itself, and
  // there is nothing to eliminate.
  if (clauses.terms.size() == 1) {
    ProofTerm *unit = clauses.terms[0];
    clauses.terms.clear();
    CNF_TRANS_gen(definition, unit, table);
    return;
  }
  // The conjunction is kept here and only a copy goes into the step, because its parts are still
  // read below, when the step may have been released as a duplicate.
  ProofTermOwner conjunction(clauses.Node(PROOF_AND));
  const int32_t cnf = CNF_TRANS_gen(definition, ProofTermCopy(conjunction.get()), table);
  AND_ELIM_gen(cnf, conjunction.get(), table);
}

// Answers the variable that stands for p. Operands come before their gate: with prop_cnt at 3, (P1
// and P2) or P3 makes P4 for the conjunction and P5 for the whole, and the answer is 5. Atoms must
// have been abstracted before, since kinds other than connectives and variables are errors. Equal
// subformulas get separate gates.
int32_t prop2cnf_proof(const SmtProp *p, SmtSolverData *d, ProofTable *table) {
  if (p == nullptr) smt_fail("invalid prop type in prop2cnf");
  switch (p->kind) {
    case SMTB_PROP: {
      const int32_t a = prop2cnf_proof(p->prop1, d, table);
      const int32_t b = prop2cnf_proof(p->prop2, d, table);
      const int32_t c = ++d->prop_cnt;
      printf("P%d = P%d op P%d\n", c, a, b);
      clause_gen_proof(a, b, c, p->op, d, table);
      return c;
    }
    case SMTU_PROP: {
      const int32_t b = prop2cnf_proof(p->prop1, d, table);
      const int32_t c = ++d->prop_cnt;
      printf("P%d = NOT P%d\n", c, b);
      clause_gen_proof(0, b, c, SMT_NOT, d, table);
      return c;
    }
    case SMT_PROPVAR: return p->var;
    default: smt_fail("invalid prop type in prop2cnf");
  }
}

SatInstance *cnf_trans_proof(const SmtProp *formula, SmtSolverData *d, ProofTable *table,
                             int32_t *root_out) {
  const int32_t root = prop2cnf_proof(formula, d, table);
  if (root_out != nullptr) *root_out = root;
  // One clause for the root, then the gate clauses, then the definitions. With 6 gate clauses and
  // 1 definition n is 8, and the clause room set below is 16. clause_cnt is overwritten with the
  // total, so it no longer counts gate clauses alone.
  const int32_t n = 1 + d->clause_cnt + d->va_cnt + d->fe_cnt;
  d->clause_cnt = n;
  // Read after prop2cnf_proof, because the gates made there are variables of the instance too.
  const int32_t width = d->prop_cnt;
  std::vector<std::vector<int32_t>> clauses;
  clauses.push_back({root});
  // As in the definition lists, the last node is only an end marker.
  for (const SmtClauseNode *c = d->tseitin_list; c != nullptr && c->next != nullptr; c = c->next) {
    clauses.push_back({c->lits[0], c->lits[1], c->lits[2]});
  }
  for (const SmtPropList *list : {d->uf_purify_list, d->lia_purify_list, d->nia_purify_list,
                                  d->replace_list}) {
    for (const SmtPropList *e = list; e != nullptr && e->next != nullptr; e = e->next) {
      if (e->prop == nullptr || e->prop->kind != SMT_PROPVAR) {
        smt_fail("error in cnf_trans, invalid prop type");
      }
      clauses.push_back({e->prop->var});
    }
  }
  // The counters and the lists are kept separately. This check makes sure they agree before the
  // instance is sized by n and filled from the lists.
  if (static_cast<int32_t>(clauses.size()) != n) {
    printf("something error in cnf_trans\n");
    printf("cnt : %d, data->clause_cnt : %d\n", static_cast<int32_t>(clauses.size()), n);
    smt_throw(-1);
  }
  SatInstanceOwner inst(sat_new(width, n));
  for (int32_t c = 0; c < n; c++) {
    const std::vector<int32_t> &lits = clauses[static_cast<size_t>(c)];
    const int32_t count = static_cast<int32_t>(lits.size());
    cnf_check_lits(lits.data(), count, width);
    sat_clause_set(inst.get(), c, lits.data(), count);
  }
  sat_reset(inst.get());
  // The room of proof mode is twice the clause count. The arrays were made
  // larger; only the room is lowered (the slots beyond it stay empty).
  inst->capacity = 2 * n;
  return inst.release();
}

// Once the last step is added, the root clause rests on SUB_PROP_IFF, the definitions on
// EQUALITY_RESOLUTION, and the gate clauses on AND_ELIM or CNF_TRANS.
SatInstance *sat_instance_new_proof(SmtProp *prop, SmtSolverData *d, ProofTable *table) {
  int32_t sub_prop = 0;
  SmtPropOwner formula(smt_preprocess_proof(prop, d, table, &sub_prop));
  int32_t root = 0;
  SatInstanceOwner inst(cnf_trans_proof(formula.get(), d, table, &root));
  // The root gate, not the last variable: with definitions and no gate the
  // two differ.
  proof_table_add_step(table, proof_step_new(table, RULE_SUB_PROP_IFF, &sub_prop, 1,
                                             ProofTermPvar(root), nullptr));
  return inst.release();
}

// For a formula already over propositional variables. It isn't consumed; gate steps are still
// recorded in the table, but no step concludes the root variable here.
SatInstance *sat_instance_new_bare(const SmtProp *prop, SmtSolverData *d, ProofTable *table) {
  return cnf_trans_proof(prop, d, table);
}
