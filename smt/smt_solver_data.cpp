/*
 * Gives every atom of a formula a number and holds the state of one check. Terms and atoms are
 * written as text, and the text is the hash key, so two atoms with equal texts share one id. After
 * smt_solver_data_new, var_name_table_build must run while atoms still have their terms;
 * prop_abstract then numbers the atoms, keeps a copy of each and turns them into propositional
 * variables. diseq_split_atoms_all comes later and adds order atoms for integer equalities. Ids
 * start at 1, slot 0 of the id-indexed arrays stays empty, and smt_solver_data_free releases the
 * whole record.
 */
#include "smt/smt_solver_data.h"
#include "smt/smt_infra.h"
#include "smt/theory_translate.h"

#include <cstdlib>
#include <cstring>

namespace {

// Characters that the key texts use as punctuation; a name holding one gets
// a backslash before it, so that no name can pass for a composite text.
bool IsKeyPunct(char c) { return strchr("()+-*/,=<>[] \\", c) != nullptr; }

// A name a+b is written a\+b and 3x is written \3x, so neither can be read as a sum or a number. A
// null name adds nothing.
void AppendName(StrBuf *buf, const char *name) {
  if (name == nullptr) return;
  // A leading digit would read as a constant.
  if (name[0] >= '0' && name[0] <= '9') StrBufAppendChar(buf, '\\');
  for (const char *c = name; *c != '\0'; c++) {
    if (IsKeyPunct(*c)) StrBufAppendChar(buf, '\\');
    StrBufAppendChar(buf, *c);
  }
}

// Sums, differences and negations write their own parentheses, so only these two operators need
// the pair that AppendFactor adds.
bool IsProductOrQuotient(const SmtTerm *t) {
  return t != nullptr && (t->kind == SMT_LiaBTerm || t->kind == SMT_NiaBTerm) &&
         (t->op == SMT_MULT || t->op == SMT_DIV);
}

// Declared ahead because the writers recurse into each other: AppendLia with AppendFactor,
// AppendFpText with AppendUFText.
void AppendLia(StrBuf *buf, const SmtTerm *t);
void AppendFpText(StrBuf *buf, const SmtTerm *t);
void AppendUFText(StrBuf *buf, const SmtUFApp *uf);

// An operand of a product or quotient that is itself one keeps its parentheses:
// (a/b)/c and a/(b/c) are different terms.
void AppendFactor(StrBuf *buf, const SmtTerm *t) {
  if (IsProductOrQuotient(t)) {
    StrBufAppendChar(buf, '(');
    AppendLia(buf, t);
    StrBufAppendChar(buf, ')');
    return;
  }
  AppendLia(buf, t);
}

// Writes an integer term in its given operand order, so x+y and y+x get different texts. Linear
// and nonlinear nodes share one form, which means marking a product nonlinear does not change its
// key. Applications, floating-point terms and SMT_VarId end the check, so applications must have
// been replaced by variables before an integer atom gets here.
void AppendLia(StrBuf *buf, const SmtTerm *t) {
  if (t == nullptr) smt_fail("invalid type in LiaTerm_str");
  switch (static_cast<SmtTermKind>(t->kind)) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
      switch (t->op) {
        case SMT_ADD:
        case SMT_MINUS:
          StrBufAppendChar(buf, '(');
          AppendLia(buf, t->left);
          StrBufAppendChar(buf, t->op == SMT_ADD ? '+' : '-');
          AppendLia(buf, t->right);
          StrBufAppendChar(buf, ')');
          return;
        case SMT_MULT:
        case SMT_DIV:
          AppendFactor(buf, t->left);
          StrBufAppendChar(buf, t->op == SMT_MULT ? '*' : '/');
          AppendFactor(buf, t->right);
          return;
        default:
          printf("invalide binary op : %d\n", t->op);
          // Does not return; otherwise control would run on into the unary case.
          smt_throw(-1);
      }
    case SMT_LiaUTerm:
      StrBufAppend(buf, "(-");
      AppendLia(buf, t->left);
      StrBufAppendChar(buf, ')');
      return;
    // Constants are written as unsigned decimals. A minus sign comes from an SMT_LiaUTerm around
    // the constant, so minus 5 reads (-5).
    case SMT_ConstNum: StrBufAppendF(buf, "%llu", static_cast<unsigned long long>(t->num)); return;
    case SMT_VarName: AppendName(buf, t->name); return;
    case SMT_Fp32Term:
    case SMT_Fp64Term:
    case SMT_UFTerm:
    case SMT_VarId: break;
  }
  smt_fail("invalid type in LiaTerm_str");
}

// Returns null for an operator without a text, which the caller turns into a failure. Negation and
// subtraction share a text, but position tells them apart: (-[fp32]a) against (a-[fp32]b).
const char *FpOpText(int32_t op) {
  switch (op) {
    case SMT_FP32_NEG: return "-[fp32]";
    case SMT_FP64_NEG: return "-[fp64]";
    case SMT_FP32_ABS: return "abs[fp32] ";
    case SMT_FP64_ABS: return "abs[fp64] ";
    case SMT_FP32_TAN: return "tan[fp32] ";
    case SMT_FP64_TAN: return "tan[fp64] ";
    case SMT_FP64_SQRT: return "sqrt[fp64] ";
    case SMT_FP32_ADD: return "+[fp32]";
    case SMT_FP32_SUB: return "-[fp32]";
    case SMT_FP32_MUL: return "*[fp32]";
    case SMT_FP32_DIV: return "/[fp32]";
    case SMT_FP64_ADD: return "+[fp64]";
    case SMT_FP64_SUB: return "-[fp64]";
    case SMT_FP64_MUL: return "*[fp64]";
    case SMT_FP64_DIV: return "/[fp64]";
    default: return nullptr;
  }
}

// Accepts applications and a null term, which AppendLia rejects. Each operation gets its own
// parentheses, so nesting is always visible in the key.
void AppendFpText(StrBuf *buf, const SmtTerm *t) {
  if (t == nullptr) {
    StrBufAppend(buf, "null");
    return;
  }
  switch (static_cast<SmtTermKind>(t->kind)) {
    case SMT_Fp32Term:
    case SMT_Fp64Term: {
      const char *op = FpOpText(t->op);
      // Leaves the switch and reaches the smt_fail at the end, before anything of this node is
      // written.
      if (op == nullptr) break;
      StrBufAppendChar(buf, '(');
      if (SmtOpIsUnaryFp(t->op)) {
        StrBufAppend(buf, op);
        AppendFpText(buf, t->left);
      } else {
        AppendFpText(buf, t->left);
        StrBufAppend(buf, op);
        AppendFpText(buf, t->right);
      }
      StrBufAppendChar(buf, ')');
      return;
    }
    case SMT_UFTerm: AppendUFText(buf, t->uf); return;
    case SMT_ConstNum: StrBufAppendF(buf, "%llu", static_cast<unsigned long long>(t->num)); return;
    case SMT_VarName: AppendName(buf, t->name); return;
    case SMT_LiaBTerm:
    case SMT_LiaUTerm:
    case SMT_NiaBTerm:
    case SMT_VarId: break;
  }
  smt_fail("invalid type in FpTerm_str");
}

void AppendUFText(StrBuf *buf, const SmtUFApp *uf) {
  AppendName(buf, uf->name);
  StrBufAppendChar(buf, '(');
  for (int32_t i = 0; i < uf->count; i++) {
    const SmtTerm *a = uf->args[i];
    if (a != nullptr && a->kind == SMT_UFTerm) {
      AppendUFText(buf, a->uf);
    } else if (a != nullptr && a->kind == SMT_VarName) {
      AppendName(buf, a->name);
    } else {
      // Floating-point arguments stay in place after purification; without
      // their text P(a +[fp32] b) and P(c -[fp32] d) would be one atom.
      AppendFpText(buf, a);
    }
    StrBufAppendChar(buf, i + 1 < uf->count ? ',' : ')');
  }
}

// Runs append on a fresh buffer and returns the finished string, which the caller must free. If
// append leaves by an exception, the guard's destructor releases the buffer.
template <typename F>
char *Build(F append) {
  StrBuf buf = StrBufNew();
  struct Guard {
    StrBuf *buf;
    bool done = false;
    ~Guard() {
      if (!done) StrBufFree(buf);
    }
  } guard{&buf};
  append(&buf);
  // Must be set before the function returns, or the guard would free the buffer whose text is
  // being handed out.
  guard.done = true;
  return StrBufDetach(&buf);
}

// Order comparisons only. Equality operators give null, and AppendAtom reports that as an error.
const char *CompareText(int32_t op) {
  switch (op) {
    case SMT_LE: return "<=";
    case SMT_LT: return "<";
    case SMT_GE: return ">=";
    case SMT_GT: return ">";
    case SMT_FP32_LE: return "<=[fp32]";
    case SMT_FP32_LT: return "<[fp32]";
    case SMT_FP32_GE: return ">=[fp32]";
    case SMT_FP32_GT: return ">[fp32]";
    case SMT_FP64_LE: return "<=[fp64]";
    case SMT_FP64_LT: return "<[fp64]";
    case SMT_FP64_GE: return ">=[fp64]";
    case SMT_FP64_GT: return ">[fp64]";
    default: return nullptr;
  }
}

// Catches atoms whose operator is a plain one although a side is a floating-point term.
bool HasFpSide(const SmtProp *atom) {
  return term_fp_class(atom->term1) != 0 || term_fp_class(atom->term2) != 0;
}

// A side of an SMTAT_PROP_UF_EQ atom must be an application or a variable; constants and
// arithmetic end the check.
void AppendUFSide(StrBuf *buf, const SmtTerm *t) {
  if (t != nullptr && t->kind == SMT_UFTerm) {
    AppendUFText(buf, t->uf);
  } else if (t != nullptr && t->kind == SMT_VarName) {
    AppendName(buf, t->name);
  } else {
    smt_fail("error in AtomicProp_str, invalid SMTAT_PROP_UF_EQ prop");
  }
}

// Writes the key of an atom. The kind is not part of it: x=y gives the same text as SMTAT_PROP_EQ,
// SMTAT_PROP_LIA_EQ or SMTAT_PROP_UF_EQ and so becomes one atom. Sides are not reordered, so x=y
// and y=x are two atoms. Connectives, constants and propositional variables end the check.
void AppendAtom(StrBuf *buf, const SmtProp *p) {
  switch (p->kind) {
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ: {
      const char *op = p->op == SMT_FP32_EQ ? "=[fp32]" : p->op == SMT_FP64_EQ ? "=[fp64]" : "=";
      // Only SMTAT_PROP_EQ can use the floating-point writer. The other two kinds go to AppendLia,
      // which ends the check on a floating-point side.
      bool fp = p->kind == SMTAT_PROP_EQ && (SmtOpIsFpCompare(p->op) || HasFpSide(p));
      void (*side)(StrBuf *, const SmtTerm *) = fp ? AppendFpText : AppendLia;
      side(buf, p->term1);
      StrBufAppend(buf, op);
      side(buf, p->term2);
      return;
    }
    case SMTAT_PROP_LIA: {
      if (p->op == SMT_EQ || p->op == SMT_FP32_EQ || p->op == SMT_FP64_EQ) {
        smt_fail("error in AtomicProp_str, SMT_EQ should't occur in case SMTAT_PROP_LIA");
      }
      const char *op = CompareText(p->op);
      if (op == nullptr) {
        printf("error in AtomicProp_str, invalid SMTAT_PROP_LIA operator %d\n", p->op);
        smt_throw(-1);
      }
      bool fp = SmtOpIsFpCompare(p->op) || HasFpSide(p);
      void (*side)(StrBuf *, const SmtTerm *) = fp ? AppendFpText : AppendLia;
      side(buf, p->term1);
      StrBufAppend(buf, op);
      side(buf, p->term2);
      return;
    }
    case SMTAT_PROP_UF_EQ:
      AppendUFSide(buf, p->term1);
      StrBufAppendChar(buf, '=');
      AppendUFSide(buf, p->term2);
      return;
    default: smt_fail("error in AtomicProp_str, invalid input type");
  }
}

// Starts at 1 because slot 0 never holds an atom. The other arrays hold plain values indexed by
// the same id, so freeing the arrays is enough.
void FreeAtomSlots(SmtSolverData *d) {
  if (d->atoms != nullptr) {
    for (int32_t i = 1; i < d->atom_slots; i++) SmtPropFree(d->atoms[i]);
  }
  free(d->atoms);
  free(d->hidden);
  free(d->fp_flag);
  free(d->greater);
  free(d->less);
  free(d->split_done);
}

// Enlarges an array and clears just the added slots, keeping the old entries. Readers rely on zero
// in a slot that was never written.
template <typename T>
void GrowCleared(T *&array, int32_t old_slots, int32_t slots) {
  // An array that does not exist yet has no entries to keep, so all its slots are cleared whatever
  // old_slots says.
  if (array == nullptr) old_slots = 0;
  array = static_cast<T *>(xrealloc(array, sizeof(T) * static_cast<size_t>(slots)));
  for (int32_t i = old_slots; i < slots; i++) array[i] = T{};
}

}  // namespace

// Keeps the six arrays indexed by atom id at one common length. Slot 0 is unused, so callers pass
// the highest id plus one: 4 atoms need 5 slots. The arrays may move, so a pointer into one of
// them must be read again after a call.
void smt_atom_arrays_ensure(SmtSolverData *d, int32_t slots) {
  if (slots <= d->atom_slots && d->atoms != nullptr && d->hidden != nullptr) return;
  int32_t old = d->atom_slots;
  // The arrays never shrink, so entries of existing atoms survive a smaller request.
  if (slots < old) slots = old;
  GrowCleared(d->atoms, old, slots);
  GrowCleared(d->hidden, old, slots);
  GrowCleared(d->fp_flag, old, slots);
  GrowCleared(d->greater, old, slots);
  GrowCleared(d->less, old, slots);
  GrowCleared(d->split_done, old, slots);
  d->atom_slots = slots;
}

namespace {

void FreeDefinitions(SmtPropList *list) { SmtPropListFree(list); }

// The last node of a list is an empty end mark, so the walk stops at the node whose next is null
// and does not pass it to f.
template <typename F>
void ForEachEntry(const SmtPropList *list, F f) {
  for (const SmtPropList *n = list; n != nullptr && n->next != nullptr; n = n->next) f(n->prop);
}

// The atom's text is only the table key; the record has no name, and the error paths therefore
// free the record alone.
SmtIdRecord *AtomRecordNew(int32_t id) {
  SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
  r->name = nullptr;
  r->id = id;
  return r;
}

}  // namespace

// --- Record -------------------------------------------------------------------

SmtPropList *smt_prop_list_new() {
  SmtPropList *n = static_cast<SmtPropList *>(xmalloc(sizeof(SmtPropList)));
  // An empty node is the end mark that ForEachEntry stops at, so a new list counts as having no
  // entries.
  n->prop = nullptr;
  n->next = nullptr;
  return n;
}

// Adds at the front and returns the new head, which the caller must store. Pushing p and then q
// onto a new list gives q, p, end mark.
SmtPropList *smt_prop_list_push(SmtPropList *list, SmtProp *prop) {
  SmtPropList *n = smt_prop_list_new();
  n->prop = prop;
  n->next = list;
  return n;
}

SmtSolverData *smt_solver_data_new() {
  SmtSolverData *d = static_cast<SmtSolverData *>(xmalloc(sizeof(SmtSolverData)));
  // The zeros matter: the counters start at 0 and the arrays at null, which smt_atom_arrays_ensure
  // and var_name_table_build test for.
  memset(static_cast<void *>(d), 0, sizeof(SmtSolverData));
  Hs_table **tables[] = {&d->var_table, &d->curried_table, &d->proof_table, &d->lia_table,
                         &d->nia_table, &d->uf_table,      &d->atom_table};
  for (Hs_table **t : tables) {
    *t = hs_table_new();
    if (*t == nullptr) FatalInternalError("no enough memory for the solver's tables");
  }
  d->replace_list = smt_prop_list_new();
  d->uf_purify_list = smt_prop_list_new();
  d->lia_purify_list = smt_prop_list_new();
  d->nia_purify_list = smt_prop_list_new();
  d->tseitin_list = static_cast<SmtClauseNode *>(xmalloc(sizeof(SmtClauseNode)));
  d->tseitin_list->count = 0;
  d->tseitin_list->lits = nullptr;
  d->tseitin_list->next = nullptr;
  // -1 cannot be taken for a variable, since term_var_names accepts ids from 1 up.
  d->int8_max_id = d->int16_max_id = d->int32_max_id = d->int64_max_id = -1;
  return d;
}

void clause_list_free(SmtClauseNode *list) {
  while (list != nullptr) {
    SmtClauseNode *next = list->next;
    free(list->lits);
    free(list);
    list = next;
  }
}

void smt_solver_data_free(SmtSolverData *d) {
  if (d == nullptr) return;
  // Runs first, while the tables and arrays of the record still exist.
  theory_cache_free(d);
  hs_table_free_named(d->var_table);
  hs_table_free(d->curried_table);
  hs_table_free_named(d->proof_table);
  hs_table_free_named(d->lia_table);
  hs_table_free_named(d->nia_table);
  hs_table_free_named(d->uf_table);
  hs_table_free_named(d->atom_table);
  FreeDefinitions(d->replace_list);
  FreeDefinitions(d->uf_purify_list);
  FreeDefinitions(d->lia_purify_list);
  FreeDefinitions(d->nia_purify_list);
  clause_list_free(d->tseitin_list);
  if (d->var_names != nullptr) {
    // The names are copies made by term_var_names; ids that no term used are null, which free
    // accepts.
    for (int32_t i = 1; i <= d->name_table_size; i++) free(d->var_names[i]);
  }
  free(d->var_names);
  FreeAtomSlots(d);
  free(d);
}

void smt_solver_data_set_mode(SmtSolverData *d, int32_t mode) {
  if (d != nullptr) d->mode = mode;
}

// --- Texts --------------------------------------------------------------------

char *LiaTerm_str(const SmtTerm *term) {
  return Build([&](StrBuf *b) { AppendLia(b, term); });
}
char *FpTerm_str(const SmtTerm *term) {
  return Build([&](StrBuf *b) { AppendFpText(b, term); });
}
char *UFterm_str(const SmtUFApp *uf) {
  return Build([&](StrBuf *b) { AppendUFText(b, uf); });
}
// Two atoms are the same atom for the solver exactly when this text is equal. The caller frees it.
char *AtomicProp_str(const SmtProp *atom) {
  return Build([&](StrBuf *b) { AppendAtom(b, atom); });
}

// Returns 2 for a 32-bit and 3 for a 64-bit floating-point term, 0 for everything else.
// Applications and constants are recognised by name. Any other variable gives 0, so an atom
// between two such variables counts as floating-point only through its operator.
int term_fp_class(const SmtTerm *t) {
  if (t == nullptr) return 0;
  switch (t->kind) {
    case SMT_Fp32Term: return 2;
    case SMT_Fp64Term: return 3;
    case SMT_UFTerm: {
      const char *n = t->uf->name;
      if (strcmp(n, "real2float32") == 0 || strcmp(n, "Z_to_fp32") == 0) return 2;
      if (strcmp(n, "real2float64") == 0 || strcmp(n, "Z_to_fp64") == 0 ||
          strcmp(n, "fp32_to_fp64") == 0) {
        return 3;
      }
      return 0;
    }
    case SMT_VarName:
      if (strcmp(t->name, "FLOAT32_MIN") == 0 || strcmp(t->name, "FLOAT32_MAX") == 0) return 2;
      if (strcmp(t->name, "FLOAT64_MIN") == 0 || strcmp(t->name, "FLOAT64_MAX") == 0) return 3;
      return 0;
    default: return 0;
  }
}

// The LIA_EQ, NIA_EQ and UF_EQ kinds are never floating-point here, whatever their sides look
// like.
bool smt_atom_is_fp(const SmtProp *atom) {
  if (atom->kind != SMTAT_PROP_EQ && atom->kind != SMTAT_PROP_LIA) return false;
  return SmtOpIsFpCompare(atom->op) || HasFpSide(atom);
}

SmtIdRecord *smt_table_find(Hs_table *table, const char *text) {
  return static_cast<SmtIdRecord *>(hs_table_find(table, text, static_cast<uint32_t>(strlen(text))));
}

// Takes the record over even on failure: it is freed before the check ends, so the caller must not
// touch it again.
void smt_table_insert(Hs_table *table, const char *text, SmtIdRecord *record) {
  if (hs_table_insert(table, text, static_cast<uint32_t>(strlen(text)), record) != 0) {
    free(record->name);
    free(record);
    printf("error in smt_table_insert, insertion failed\n");
    smt_throw(-1);
  }
}

// --- Variable names -----------------------------------------------------------

void term_var_names(const SmtTerm *t, SmtSolverData *d) {
  // Builds the way back from id to name out of var_table. A variable missing from that table ends
  // the check.
  if (t == nullptr) return;
  switch (static_cast<SmtTermKind>(t->kind)) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
      term_var_names(t->left, d);
      term_var_names(t->right, d);
      return;
    case SMT_LiaUTerm: term_var_names(t->left, d); return;
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      term_var_names(t->left, d);
      if (!SmtOpIsUnaryFp(t->op)) term_var_names(t->right, d);
      return;
    case SMT_UFTerm:
      // Only the arguments are visited; the function's own name is not looked up.
      for (int32_t i = 0; i < t->uf->count; i++) term_var_names(t->uf->args[i], d);
      return;
    case SMT_ConstNum:
    case SMT_VarId: return;
    case SMT_VarName: {
      SmtIdRecord *r = smt_table_find(d->var_table, t->name);
      if (r == nullptr) {
        printf("variable: %s isn't in var_table\n", t->name);
        smt_throw(-1);
      }
      // The array has name_table_size + 1 entries, so this test guards the index below.
      if (r->id < 1 || r->id > d->name_table_size) {
        smt_fail("error in var_name_table_build, variable id out of range");
      }
      // Only the first occurrence makes a copy; later ones would leak it.
      if (d->var_names[r->id] == nullptr) d->var_names[r->id] = xstrdup(t->name);
      return;
    }
  }
}

// Names are found through the terms of atoms. Once init_propvar has replaced an atom there is
// nothing left to visit, so this has to run before prop_abstract.
void prop_var_names(const SmtProp *p, SmtSolverData *d) {
  if (p == nullptr) return;
  switch (p->kind) {
    case SMTB_PROP:
      prop_var_names(p->prop1, d);
      prop_var_names(p->prop2, d);
      return;
    case SMTU_PROP: prop_var_names(p->prop1, d); return;
    default:
      if (SmtPropIsAtom(p->kind)) {
        term_var_names(p->term1, d);
        term_var_names(p->term2, d);
      }
      return;
  }
}

void proplist_var_names(const SmtPropList *list, SmtSolverData *d) {
  ForEachEntry(list, [&](const SmtProp *p) { prop_var_names(p, d); });
}

// Sizes the table from var_cnt, so all variables must have their ids by now; one numbered later
// would fail the range test in term_var_names. With var_cnt 3 the entries are 0 to 3 and entry 0
// stays null.
void var_name_table_build(const SmtProp *formula, SmtSolverData *d) {
  // The old names are freed by the old size, hence before name_table_size changes.
  if (d->var_names != nullptr) {
    for (int32_t i = 1; i <= d->name_table_size; i++) free(d->var_names[i]);
    free(d->var_names);
  }
  d->var_names =
      static_cast<char **>(xmalloc(sizeof(char *) * (static_cast<size_t>(d->var_cnt) + 1)));
  for (int32_t i = 0; i <= d->var_cnt; i++) d->var_names[i] = nullptr;
  // Must be set before the walks, because term_var_names checks each id against it.
  d->name_table_size = d->var_cnt;
  prop_var_names(formula, d);
  // Definitions can mention variables that the formula itself does not, so the lists are walked
  // too.
  proplist_var_names(d->uf_purify_list, d);
  proplist_var_names(d->lia_purify_list, d);
  proplist_var_names(d->nia_purify_list, d);
  proplist_var_names(d->replace_list, d);
}

// --- Atoms --------------------------------------------------------------------

void add_prop2HashTable(const SmtProp *p, SmtSolverData *d) {
  // First pass of prop_abstract: numbers each new atom text in order of first visit and leaves the
  // formula unchanged. For x<5 or (x<5 and y=z), x<5 gets 1 and y=z gets 2.
  if (p == nullptr) return;
  if (p->kind == SMTB_PROP) {
    add_prop2HashTable(p->prop1, d);
    add_prop2HashTable(p->prop2, d);
    return;
  }
  if (p->kind == SMTU_PROP) {
    add_prop2HashTable(p->prop1, d);
    return;
  }
  if (!SmtPropIsAtom(p->kind)) return;
  char *text = AtomicProp_str(p);
  if (smt_table_find(d->atom_table, text) == nullptr) {
    d->prop_cnt++;
    SmtIdRecord *r = AtomRecordNew(d->prop_cnt);
    if (hs_table_insert(d->atom_table, text, static_cast<uint32_t>(strlen(text)), r) != 0) {
      free(r);
      free(text);
      smt_fail("error in add_prop2HashTable, insertion failed");
    }
  }
  free(text);
}

void add_proplist2HashTable(const SmtPropList *list, SmtSolverData *d) {
  ForEachEntry(list, [&](const SmtProp *p) { add_prop2HashTable(p, d); });
}

// Second pass of prop_abstract: turns each atom in place into the variable with its id. It only
// looks ids up, so an atom the first pass did not see ends the check.
void init_propvar(SmtProp *p, SmtSolverData *d) {
  if (p == nullptr) return;
  if (p->kind == SMTB_PROP) {
    init_propvar(p->prop1, d);
    init_propvar(p->prop2, d);
    return;
  }
  if (p->kind == SMTU_PROP) {
    init_propvar(p->prop1, d);
    return;
  }
  if (!SmtPropIsAtom(p->kind)) return;
  char *text = AtomicProp_str(p);
  SmtIdRecord *r = smt_table_find(d->atom_table, text);
  free(text);
  if (r == nullptr || r->id < 1 || r->id >= d->atom_slots) {
    smt_fail("error in init_propvar, every atomic prop should have be stored in this stage");
  }
  int32_t id = r->id;
  // The first occurrence is kept as the meaning of the id, and the copy must be made before the
  // terms are freed below.
  if (d->atoms[id] == nullptr) d->atoms[id] = SmtPropCopy(p);
  if (smt_atom_is_fp(p)) d->fp_flag[id] = 1;
  SmtTermFree(p->term1);
  SmtTermFree(p->term2);
  p->term1 = nullptr;
  p->term2 = nullptr;
  p->kind = SMT_PROPVAR;
  p->var = id;
}

void proplist_init_propvar(SmtPropList *list, SmtSolverData *d) {
  for (SmtPropList *n = list; n != nullptr && n->next != nullptr; n = n->next) {
    init_propvar(n->prop, d);
  }
}

// All atoms are numbered before any is replaced, so the arrays are sized once, to prop_cnt + 1,
// and the second pass finds every id. The formula goes first and takes the lowest ids; atoms found
// only in the definition lists follow.
void prop_abstract(SmtProp *formula, SmtSolverData *d) {
  add_prop2HashTable(formula, d);
  add_proplist2HashTable(d->lia_purify_list, d);
  add_proplist2HashTable(d->uf_purify_list, d);
  add_proplist2HashTable(d->nia_purify_list, d);
  add_proplist2HashTable(d->replace_list, d);
  smt_atom_arrays_ensure(d, d->prop_cnt + 1);
  init_propvar(formula, d);
  proplist_init_propvar(d->lia_purify_list, d);
  proplist_init_propvar(d->uf_purify_list, d);
  proplist_init_propvar(d->nia_purify_list, d);
  proplist_init_propvar(d->replace_list, d);
}

// Returns the id of an atom, adding it with its own copy when its text is new. The atom arrays may
// grow, but the propositions they point to stay where they are.
int32_t atom_register(const SmtProp *atom, SmtSolverData *d) {
  char *text = AtomicProp_str(atom);
  SmtIdRecord *r = smt_table_find(d->atom_table, text);
  int32_t id;
  if (r == nullptr) {
    id = d->prop_cnt + 1;
    SmtIdRecord *nr = AtomRecordNew(id);
    if (hs_table_insert(d->atom_table, text, static_cast<uint32_t>(strlen(text)), nr) != 0) {
      free(nr);
      free(text);
      smt_fail("error in atom_register, insertion failed");
    }
    // Raised only after the insertion succeeded, so prop_cnt does not count an id the table lacks.
    d->prop_cnt = id;
    smt_atom_arrays_ensure(d, id + 1);
    d->atoms[id] = SmtPropCopy(atom);
  } else {
    id = r->id;
    smt_atom_arrays_ensure(d, d->prop_cnt + 1);
  }
  free(text);
  if (id >= 1 && id < d->atom_slots && smt_atom_is_fp(atom)) d->fp_flag[id] = 1;
  return id;
}

// For an integer equality x=y, registers x>y and x<y and links them to it. With count_before 3 and
// x=y as atom 2, new order atoms get 4 and 5, both hidden, and greater[2] is 4, less[2] is 5. If
// x<y already was atom 3 it is reused and stays visible.
void diseq_split_atoms_add(const SmtProp *p, SmtSolverData *d, int32_t count_before) {
  if (p == nullptr) return;
  if (p->kind == SMTB_PROP) {
    diseq_split_atoms_add(p->prop1, d, count_before);
    diseq_split_atoms_add(p->prop2, d, count_before);
    return;
  }
  if (p->kind == SMTU_PROP) {
    diseq_split_atoms_add(p->prop1, d, count_before);
    return;
  }
  if (p->kind != SMTAT_PROP_EQ && p->kind != SMTAT_PROP_UF_EQ && p->kind != SMTAT_PROP_LIA_EQ &&
      p->kind != SMTAT_PROP_NIA_EQ) {
    return;
  }
  auto is_true = [](const SmtTerm *t) {
    return t != nullptr && t->kind == SMT_VarName && strcmp(t->name, "true") == 0;
  };
  if (is_true(p->term1) || is_true(p->term2)) return;
  // Integer equalities only: with a NaN, x = y, x > y and x < y can all be
  // false, so the split is no lemma for floating point.
  if (SmtOpIsFpCompare(p->op) || term_fp_class(p->term1) != 0 || term_fp_class(p->term2) != 0) {
    return;
  }
  // An equality with an application or a nonlinear node as a side is left unsplit.
  auto arith = [](const SmtTerm *t) {
    return t != nullptr && (t->kind == SMT_LiaBTerm || t->kind == SMT_LiaUTerm ||
                            t->kind == SMT_ConstNum || t->kind == SMT_VarId ||
                            t->kind == SMT_VarName);
  };
  if (!arith(p->term1) || !arith(p->term2)) return;
  // atom_register stores its own copy, so these two are freed on return.
  SmtPropOwner gt(SmtPropAtom(SMTAT_PROP_LIA, SMT_GT, SmtTermCopy(p->term1), SmtTermCopy(p->term2)));
  SmtPropOwner lt(SmtPropAtom(SMTAT_PROP_LIA, SMT_LT, SmtTermCopy(p->term1), SmtTermCopy(p->term2)));
  int32_t eq_id = atom_register(p, d);
  int32_t gt_id = atom_register(gt.get(), d);
  int32_t lt_id = atom_register(lt.get(), d);
  // An id above count_before did not exist before the splitting began, so the atom serves only the
  // split.
  if (gt_id > count_before) d->hidden[gt_id] = 1;
  if (lt_id > count_before) d->hidden[lt_id] = 1;
  // Ids start at 1, so a 0 left in greater or less means the equality has no split.
  d->greater[eq_id] = gt_id;
  d->less[eq_id] = lt_id;
}

// atom_cnt must be set before the call. It is read once, so atoms added on the way are not
// visited, and one shared by two equalities still counts as new for the second.
void diseq_split_atoms_all(SmtSolverData *d) {
  int32_t n = d->atom_cnt;
  for (int32_t i = 1; i <= n && i < d->atom_slots; i++) {
    diseq_split_atoms_add(d->atoms[i], d, n);
  }
}

// --- Debugging printers -------------------------------------------------------

void print_var_table(const SmtSolverData *d) {
  // Bounded by both counts, since var_cnt can differ from the size the name table was built with.
  for (int32_t i = 1; i <= d->var_cnt && i <= d->name_table_size; i++) {
    if (d->var_names != nullptr && d->var_names[i] != nullptr) {
      printf("VarName : %s\nVarId : %d\n", d->var_names[i], i);
    }
  }
}

void print_var_name_table(const SmtSolverData *d) {
  for (int32_t i = 1; i <= d->name_table_size; i++) {
    if (d->var_names != nullptr && d->var_names[i] != nullptr) {
      printf("VarName : %s\nVarId : %d\n", d->var_names[i], i);
    }
  }
}

// Each entry must itself be an atom; a connective or a propositional variable ends the check in
// AppendAtom. Lists already abstracted can therefore not be printed.
void print_prop_list(const SmtPropList *list) {
  ForEachEntry(list, [&](const SmtProp *p) {
    char *text = AtomicProp_str(p);
    printf("prop : %s\n", text);
    free(text);
  });
}
