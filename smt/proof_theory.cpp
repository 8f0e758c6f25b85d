/*
 * Builds numbered proof steps for equality and linear-arithmetic reasoning and stores them in a
 * ProofTable, where a later step names its premises by id. The link between steps is the
 * conclusion: a premise is found by rebuilding its term and searching the text tables, so argument
 * order and signs must match what was stored. Assumptions and input rows therefore have to be
 * recorded before anything is derived from them. On the function side explain_proof and
 * explain_path_proof call each other along the proof forest; on the arithmetic side
 * fme_check_proof passes each derived row through lia_proof_FME before the row is used further.
 */
#include "smt/proof_theory.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/memory.h"
#include "smt/proof_preprocess.h"
#include "smt/smt_infra.h"
#include "smt/smt_solver_data.h"
#include "smt/smt_term.h"

// ---- Adding steps --------------------------------------------------------------

namespace {

// A new step; premises copied, conclusion and argument taken.
ProofNode *NewStep(ProofTable *table, int32_t rule, std::initializer_list<int32_t> premises,
                   ProofTerm *conclusion, ProofArg *argument) {
  // The vector gives the braced ids an array and a count; {} yields count 0, as REFL and ASSUME
  // need. It dies on return, so this relies on the step copying the ids.
  const std::vector<int32_t> ids(premises);
  return proof_step_new(table, rule, ids.data(), static_cast<int32_t>(ids.size()), conclusion,
                        argument);
}

// The same for a premise list whose length is known only at run time, such as CONG with one
// premise per argument.
ProofNode *NewStepOf(ProofTable *table, int32_t rule, const std::vector<int32_t> &premises,
                     ProofTerm *conclusion, ProofArg *argument) {
  return proof_step_new(table, rule, premises.data(), static_cast<int32_t>(premises.size()),
                        conclusion, argument);
}

}  // namespace

int32_t uf_false_gen(ProofTable *table, ProofNode *step) {
  // The check prints a message but does not stop: the step is still passed to the store and the
  // store's id is returned. A lookup of -1 means no step with this conclusion exists yet.
  if (step->rule == RULE_UF_CONTRA_FALSE &&
      proof_step_lookup(step->conclusion, table->concl_table) != -1) {
    fputs("error in uf_false_gen, false should not appear twice", stdout);
  }
  return proof_step_store(table, step, table->concl_table);
}

// lia_assume_test_row passes 2, which keeps the tentative row out of the main table, while
// lia_scope_step and lia_not_elim_step pass 1.
int32_t proof_step_add(ProofTable *table, ProofNode *step, int32_t selector) {
  return proof_step_store(table, step, selector == 2 ? table->scratch_table : table->concl_table);
}

// ---- Terms -----------------------------------------------------------------------

namespace {

// Ids run from 1 to name_table_size inclusive, so the name array needs name_table_size + 1
// entries. Null covers an id out of range, a missing table and an unnamed slot alike.
const char *NameOf(const SmtSolverData *data, int32_t id) {
  if (id < 1 || id > data->name_table_size || data->var_names == nullptr) return nullptr;
  return data->var_names[id];
}

// The (first, second) pair of a curried name, null for any other id.
const int32_t *CurriedPair(const SmtSolverData *data, int32_t id) {
  // Ids up to var_cnt are plain variables and are answered without a table lookup.
  if (id <= data->var_cnt) return nullptr;
  const char *name = NameOf(data, id);
  if (name == nullptr) return nullptr;
  return static_cast<const int32_t *>(
      hs_table_find(data->curried_table, name, static_cast<uint32_t>(strlen(name))));
}

}  // namespace

// Unwinds a curried application from its last argument to its head. With var_cnt 5, id 9 = (8, 2),
// id 8 = (7, 1) and 7 named f, the loop collects 2, then 1, stops at head 7, and the result is f
// applied to VAR(1) and VAR(2).
ProofTerm *var2ProofTerm(int32_t id, const SmtSolverData *data) {
  if (id <= data->var_cnt) return ProofTermVar(id);
  std::vector<int32_t> arguments;  // collected back to front
  int32_t head = id;
  while (const int32_t *pair = CurriedPair(data, head)) {
    // Each step names an application one argument shorter; a longer walk
    // means the table loops.
    if (static_cast<int32_t>(arguments.size()) > data->name_table_size) {
      printf("error in var2ProofTerm, curried names of %d form a cycle\n", id);
      smt_throw(-1);
    }
    arguments.push_back(pair[1]);
    head = pair[0];
  }
  const char *name = NameOf(data, head);
  if (name == nullptr) {
    printf("error in var2ProofTerm, variable %d has no name\n", id);
    smt_throw(-1);
  }
  std::vector<ProofTerm *> terms;
  // Walks backwards to restore argument order. The test happens before the decrement, so the
  // unsigned index stops cleanly at 0. An argument may itself be a curried application, hence the
  // recursion.
  for (size_t i = arguments.size(); i-- > 0;) terms.push_back(var2ProofTerm(arguments[i], data));
  return ProofTermFuncN(name, terms.data(), static_cast<int32_t>(terms.size()));
}

// row[0] is the constant and row[1..n] are the coefficients. Entries are narrowed to 32 bits here,
// so a row must already be in int32 range; SubstOneProof and CombinePairProof check that for the
// rows they derive.
ProofTerm *row2ProofTerm(const int64_t *row, int32_t n, TermType kind) {
  std::vector<ProofTerm *> numbers;
  for (int32_t i = 0; i <= n; i++) {
    numbers.push_back(newProofTerm(PROOF_NUM, static_cast<int32_t>(row[i]), nullptr, nullptr));
  }
  return ProofTermNode(kind, numbers.data(), n + 1);
}

// Handles variables and applications recursively; a null term or one of another kind ends in the
// error at the bottom. The caller owns the returned term.
ProofTerm *UF2ProofTerm(const SmtTerm *term, Hs_table *var_table) {
  if (term != nullptr && term->kind == SMT_VarName) {
    const void *found =
        hs_table_find(var_table, term->name, static_cast<uint32_t>(strlen(term->name)));
    if (found == nullptr) {
      printf("error in UF2ProofTerm, %s should be in hash table\n", term->name);
      smt_throw(-1);
    }
    return ProofTermVar(static_cast<const SmtIdRecord *>(found)->id);
  }
  if (term != nullptr && term->kind == SMT_UFTerm) {
    std::vector<ProofTerm *> arguments;
    // A nested argument can throw after earlier ones were built; nothing else owns those yet, so
    // they are released before the error travels on.
    try {
      for (int32_t i = 0; i < term->uf->count; i++)
        arguments.push_back(UF2ProofTerm(term->uf->args[i], var_table));
    } catch (...) {
      for (ProofTerm *argument : arguments) ProofTermFree(argument);
      throw;
    }
    return ProofTermFuncN(term->uf->name, arguments.data(), static_cast<int32_t>(arguments.size()));
  }
  fputs("error in UF2ProofTerm, in this stage , uf should have been purified", stdout);
  smt_throw(-1);
}

// The kind is checked before term1 and term2 are read, so an atom of another kind is printed and
// rejected without touching them.
ProofTerm *ufeq_trans_ProofTerm(const SmtProp *atom, Hs_table *var_table) {
  if (atom->kind != SMTAT_PROP_EQ && atom->kind != SMTAT_PROP_UF_EQ) {
    fputs("error in ufeq_trans_ProofTerm, invalid prop type", stdout);
    SmtPropPrintStdout(atom);
    smt_throw(-1);
  }
  ProofTerm *left = UF2ProofTerm(atom->term1, var_table);
  ProofTerm *right = nullptr;
  // Until ProofTermEq joins the two sides, left belongs to this function and must be released if
  // the right side throws.
  try {
    right = UF2ProofTerm(atom->term2, var_table);
  } catch (...) {
    ProofTermFree(left);
    throw;
  }
  return ProofTermEq(left, right);
}

// ---- Function theory ---------------------------------------------------------------

namespace {

// The order counts: x = y and y = x are different conclusions, and SYMM steps lead from one to the
// other.
ProofTerm *EqTerm(const SmtSolverData *data, int32_t x, int32_t y) {
  return ProofTermEq(var2ProofTerm(x, data), var2ProofTerm(y, data));
}

// Takes ownership of the term and frees it, found or not. The null second table limits the search
// to main-table steps; -1 means none matches.
int32_t FindMain(ProofTable *table, ProofTerm *term) {
  const int32_t id = ProofTermFindStep(term, table->concl_table, nullptr);
  ProofTermFree(term);
  return id;
}

}  // namespace

// Returns the id of a step concluding exactly x = y. The case is chosen by position in the forest:
// the same node gives REFL, a parent edge from x to y gives the reason stored on that edge, and
// anything else goes through the nearest common ancestor. Both ids must lie in one tree, otherwise
// it throws.
int32_t explain_proof(CongruenceClosure *cc, ProofTable *table, const SmtSolverData *data,
                      int32_t x, int32_t y) {
  if (x == y) {
    ProofNode *step =
        NewStep(table, RULE_REFL, {}, EqTerm(data, x, x), ProofArgTerm(var2ProofTerm(x, data)));
    // Printed before it is stored, because uf_false_gen may release the new step when an equal
    // conclusion already exists.
    ProofNodePrint(step, stdout);
    return uf_false_gen(table, step);
  }
  // Only the edge leaving x is looked at. If x is instead the parent of y, the ancestor case below
  // starts from y and turns the result round.
  const ProofForestNode &node = cc->forest[x];
  if (node.parent == y && node.kind == PROOF_EDGE_INPUT) {
    // An assumed equation is stored in the order its list gave, while the edge may point the other
    // way. So x = y is tried first, then y = x with a SYMM step on top.
    const int32_t direct = FindMain(table, EqTerm(data, x, y));
    if (direct != -1) return direct;
    const int32_t reversed = FindMain(table, EqTerm(data, y, x));
    if (reversed == -1) {
      printf("error in explain_proof, %d = %d should have been in assume\n", x, y);
      smt_throw(-1);
    }
    return uf_false_gen(table, NewStep(table, RULE_SYMM, {reversed}, EqTerm(data, x, y), nullptr));
  }
  if (node.parent == y && node.kind == PROOF_EDGE_CONGRUENCE) {
    // The edge joins two curried applications, a1 applied to b1 and a2 applied to b2. The last
    // arguments b1 and b2 are explained first; the function parts are then unwound in the loop.
    int32_t a1 = node.v[0], a2 = node.v[3];
    const int32_t b1 = node.v[1], b2 = node.v[4];
    std::vector<int32_t> premises{explain_proof(cc, table, data, b1, b2)};
    for (;;) {
      const int32_t *p1 = CurriedPair(data, a1);
      const int32_t *p2 = CurriedPair(data, a2);
      if (p1 == nullptr && p2 == nullptr) break;
      if (p1 == nullptr || p2 == nullptr) {
        fputs("error in explain_proof, should have same curryfy depth", stdout);
        smt_throw(-1);
      }
      // Inserting at the front restores argument order. For f(p, q) = f(r, s) the list starts as
      // {q = s}, then becomes {p = r, q = s}.
      premises.insert(premises.begin(), explain_proof(cc, table, data, p1[1], p2[1]));
      a1 = p1[0];
      a2 = p2[0];
    }
    const char *name = NameOf(data, a1);
    return uf_false_gen(table, NewStepOf(table, RULE_CONG, premises, EqTerm(data, x, y),
                                         ProofArgText(name != nullptr ? name : "")));
  }
  if (node.parent == y) {
    // A well-formed closure has no unlabelled edge; there is nothing to explain it by.
    printf("error in explain_proof, edge %d -> %d has no reason\n", x, y);
    smt_throw(-1);
  }
  // Node ids start at 1, so 0 is free to mean that there is no common ancestor.
  const int32_t w = cc_nearest_common_ancestor(cc, x, y);
  if (w == 0) {
    printf("\nerror in explain_proof, %d and %d are not in one tree\n", x, y);
    smt_throw(-1);
  }
  // x lies above y, and a path proof runs from the lower node up, giving y = x. SYMM turns it into
  // x = y. When y lies above x the path already has the wanted direction.
  if (w == x) {
    const int32_t path = explain_path_proof(cc, table, data, x, y);
    return uf_false_gen(table, NewStep(table, RULE_SYMM, {path}, EqTerm(data, x, y), nullptr));
  }
  if (w == y) return explain_path_proof(cc, table, data, y, x);
  // Neither node is above the other. With x = 3, y = 5 and w = 1 this proves 3 = 1 and 1 = 5, and
  // TRANS joins them to 3 = 5.
  const int32_t left = explain_proof(cc, table, data, x, w);
  const int32_t right = explain_proof(cc, table, data, w, y);
  return uf_false_gen(table,
                      NewStep(table, RULE_TRANS, {left, right}, EqTerm(data, x, y), nullptr));
}

// Climbs from v and extends one equation whose left side stays v. On the chain 4 -> 3 -> 2 -> 1
// with top 1, r proves 4 = 3, then 4 = 2, then 4 = 1. top must be a proper ancestor of v.
int32_t explain_path_proof(CongruenceClosure *cc, ProofTable *table, const SmtSolverData *data,
                           int32_t top, int32_t v) {
  int32_t a = cc->forest[v].parent;
  int32_t r = explain_proof(cc, table, data, v, a);
  while (a != top) {
    if (a == 0) {
      printf("error in explain_path_proof, %d is not an ancestor of %d\n", top, v);
      smt_throw(-1);
    }
    const int32_t parent = cc->forest[a].parent;
    const int32_t s = explain_proof(cc, table, data, a, parent);
    // a moves up before the step is built, so that EqTerm names the new end of the chain.
    a = parent;
    r = uf_false_gen(table, NewStep(table, RULE_TRANS, {r, s}, EqTerm(data, v, a), nullptr));
  }
  return r;
}

// With n = 3, x = 1 and y = 3 the row is [0, 1, 0, -1], read as x1 - x3 = 0. x and y must lie in
// 1..n.
int32_t arith_trans_eq_step(ProofTable *table, int32_t n, int32_t x, int32_t y, int32_t premise) {
  std::vector<int64_t> row(static_cast<size_t>(n) + 1, 0);
  // Accumulated, so that x = x gives the zero row rather than -x = 0.
  row[x] += 1;
  row[y] -= 1;
  return uf_false_gen(table, NewStep(table, RULE_ARITH_TRANS, {premise},
                                     row2ProofTerm(row.data(), n, PROOF_EQ0), nullptr));
}

// The list ends in a sentinel node whose next is null; its contents are not read. Nodes with b
// other than -1 are passed over.
void uf_proof_assume_eq(const EquationNode *list, ProofTable *table, const SmtSolverData *data) {
  for (const EquationNode *e = list; e != nullptr && e->next != nullptr; e = e->next) {
    if (e->b != -1) continue;
    ProofTerm *eq = EqTerm(data, e->a, e->c);
    // Read before eq is handed to the step, since storing a duplicate releases the step together
    // with its conclusion.
    const bool variables = eq->args[0]->kind == PROOF_VAR && eq->args[1]->kind == PROOF_VAR;
    // Conclusion and argument each belong to the step, so they cannot share one term.
    ProofArg *argument = ProofArgTerm(ProofTermCopy(eq));
    const int32_t assumed = uf_false_gen(table, NewStep(table, RULE_ASSUME, {}, eq, argument));
    if (variables) {
      // Both signs are recorded, x - y = 0 and y - x = 0, because a row is later found only with
      // exactly the same entries.
      arith_trans_eq_step(table, data->var_cnt, e->a, e->c, assumed);
      arith_trans_eq_step(table, data->var_cnt, e->c, e->a, assumed);
    }
  }
}

// Unlike uf_proof_assume_eq, a node with b other than -1 is an error here. The order (a, c) is
// kept, and uf_contra_false searches for NOT(x = y) in one order only, so it must be called with
// the pair in that same order.
void uf_proof_assume_neg(const EquationNode *list, ProofTable *table, const SmtSolverData *data) {
  for (const EquationNode *e = list; e != nullptr && e->next != nullptr; e = e->next) {
    if (e->b != -1) {
      fputs("error in uf_proof_assume_neg", stdout);
      smt_throw(-1);
    }
    ProofTerm *negated = ProofTermConn(EqTerm(data, e->a, e->c), nullptr, PROOF_NOT);
    ProofArg *argument = ProofArgTerm(ProofTermCopy(negated));
    uf_false_gen(table, NewStep(table, RULE_ASSUME, {}, negated, argument));
  }
}

// Explaining the equality comes first and may add many steps; the closing step then needs both
// ids, the explained x = y and its assumed negation.
int32_t uf_contra_false(CongruenceClosure *cc, ProofTable *table, const SmtSolverData *data,
                        int32_t x, int32_t y) {
  const int32_t equal = explain_proof(cc, table, data, x, y);
  const int32_t differ = FindMain(table, ProofTermConn(EqTerm(data, x, y), nullptr, PROOF_NOT));
  if (differ == -1) {
    // The disequality is the other half of the contradiction; without its step
    // the proof would rest on nothing.
    printf("error in uf_contra_false, NOT %d = %d should have been in assume\n", x, y);
    smt_throw(-1);
  }
  return uf_false_gen(
      table, NewStep(table, RULE_UF_CONTRA_FALSE, {equal, differ}, ProofTermFalse(), nullptr));
}

// ---- Arithmetic theory -------------------------------------------------------------

namespace {

bool IsSpecialId(const FmeSpecialIds &s, int32_t i) {
  return i == s.int8_id || i == s.int16_id || i == s.int32_id || i == s.int64_id;
}

// Rows are held to 32-bit values so that 64-bit arithmetic on them cannot overflow: a product of
// two such values is at most 2^62 in size.
bool InInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// c0 + 127*c8 + 32767*c16 + 2147483647*c32.
int64_t SpecialValue(const int64_t *row, const FmeSpecialIds &s) {
  int64_t value = row[0];
  // An id of -1 marks a constant that is not in use, and the test keeps it from serving as an
  // index. A row with constant -100 and coefficient 1 on int8_id has the value 27.
  if (s.int8_id != -1) value += 127 * row[s.int8_id];
  if (s.int16_id != -1) value += 32767 * row[s.int16_id];
  if (s.int32_id != -1) value += 2147483647LL * row[s.int32_id];
  return value;
}

}  // namespace

// A row with a nonzero coefficient on an ordinary variable counts as consistent, since it cannot
// be decided yet. Otherwise the constants decide: the value 27 fails both as = 0 and as <= 0.
bool fme_row_consistent(const int64_t *row, int32_t n, TermType kind, FmeSpecialIds special) {
  for (int32_t i = 1; i <= n; i++) {
    if (!IsSpecialId(special, i) && row[i] != 0) return true;
  }
  if (special.int64_id != -1 && row[special.int64_id] != 0) return row[special.int64_id] < 0;
  const int64_t value = SpecialValue(row, special);
  return kind == PROOF_EQ0 ? value == 0 : value <= 0;
}

// The row itself must already be a recorded step in one of the two tables, because it becomes the
// single premise of false. The selector only chooses where the false step is stored.
int32_t lia_FALSE(const int64_t *row, int32_t n, ProofTable *table, TermType kind,
                  int32_t selector) {
  ProofTerm *term = row2ProofTerm(row, n, kind);
  const int32_t premise = ProofTermFindStep(term, table->concl_table, table->scratch_table);
  ProofTermFree(term);
  if (premise == -1) smt_fail("error in lia_FALSE, use prop without proof");
  return proof_step_add(
      table, NewStep(table, RULE_ARITH_FALSE, {premise}, ProofTermFalse(), nullptr), selector);
}

// Records how result follows from first and second, with the eliminated variable as the step's
// argument. All three rows are rebuilt as terms, so a premise must have been stored with the same
// entries and the same kind.
int32_t lia_proof_FME(const int64_t *first, const int64_t *second, const int64_t *result, int32_t n,
                      ProofTable *table, int32_t var, TermType result_kind, int32_t rule,
                      int32_t selector, FmeSpecialIds special) {
  ProofTerm *first_term =
      row2ProofTerm(first, n, rule == RULE_ARITH_EQ_ELIM ? PROOF_EQ0 : PROOF_LE0);
  ProofTerm *second_term = row2ProofTerm(second, n, result_kind);
  ProofTerm *conclusion = row2ProofTerm(result, n, result_kind);
  const int32_t p1 = ProofTermFindStep(first_term, table->concl_table, table->scratch_table);
  const int32_t p2 = ProofTermFindStep(second_term, table->concl_table, table->scratch_table);
  if (p1 == -1 || p2 == -1) {
    fputs("error in lia_proof_FME, use prop without proof", stdout);
    fputs("premise:", stdout);
    ProofTermPrint(first_term);
    fputs(" , ", stdout);
    ProofTermPrint(second_term);
    fputs("\nconcl:", stdout);
    ProofTermPrint(conclusion);
    fputs("\n", stdout);
    ProofTermFree(first_term);
    ProofTermFree(second_term);
    ProofTermFree(conclusion);
    smt_throw(-1);
  }
  // The premise terms served only for the lookup. The conclusion passes to the new step and must
  // not be freed here.
  ProofTermFree(first_term);
  ProofTermFree(second_term);
  const int32_t id =
      proof_step_add(table, NewStep(table, rule, {p1, p2}, conclusion, ProofArgInt(var)), selector);
  // lia_FALSE searches for the result row, which works only because the step above has just stored
  // it.
  if (!fme_row_consistent(result, n, result_kind, special))
    return lia_FALSE(result, n, table, result_kind, selector);
  return id;
}

namespace {

// The rows of one check, released however it ends.
struct Rows {
  // work holds the current <= 0 rows; extra holds the lists cut out or being built during one
  // elimination round, so that a return or throw in mid-round releases them as well.
  InequList *work = nullptr;
  std::vector<InequList *> extra;
  ~Rows() {
    InequList_free(work);
    for (InequList *list : extra) InequList_free(list);
  }
};

// Substitutes e (pivot p) into q, recording ARITH_EQ_ELIM; false when the new
// row is a contradiction (its ARITH_FALSE is recorded).
bool SubstOneProof(const InequList *e, int32_t p, InequList *q, TermType kind, int32_t n,
                   ProofTable *table, const FmeSpecialIds &special, int32_t selector) {
  // The pivot does not occur in q, so q stays as it is and no step is recorded.
  if (q->vec[p] == 0) return true;
  const int64_t g = gcd_int64(e->vec[p], -q->vec[p]);
  const int64_t ep = e->vec[p] / g;
  // q's multiplier is kept positive, since a negative one would reverse a <= 0 row; e is an
  // equality and may take either sign. With e[p] = 2, q[p] = 3 and g = 1, mq = 2 and me = -3, and
  // 2 * 3 - 3 * 2 = 0.
  const int64_t mq = ep < 0 ? -ep : ep;
  const int64_t me = ep < 0 ? q->vec[p] / g : -q->vec[p] / g;
  std::vector<int64_t> row(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; i++) {
    const int64_t pe = me * e->vec[i];
    if (!InInt32(pe)) {
      // The message depends on the multiplier: 1 or more, below -1, or exactly -1.
      if (me >= 1) smt_fail("mul overflow1");
      if (me < -1) smt_fail("mul overflow1.5");
      smt_fail("mul overflow2");
    }
    const int64_t pq = mq * q->vec[i];
    if (!InInt32(pq)) smt_fail("mul overflow3");
    if (!InInt32(pe + pq)) smt_fail("add overflow");
    row[i] = pe + pq;
  }
  lia_proof_FME(e->vec, q->vec, row.data(), n, table, p, kind, RULE_ARITH_EQ_ELIM, selector,
                special);
  // q is overwritten only now, because its old entries were the second premise of the step just
  // recorded.
  memcpy(q->vec, row.data(), sizeof(int64_t) * row.size());
  return fme_row_consistent(q->vec, n, kind, special);
}

// Null when the combination ends in a contradiction.
InequList *CombinePairProof(const InequList *a, const InequList *b, int32_t n, int32_t v,
                            ProofTable *table, const FmeSpecialIds &special, int32_t selector) {
  // a has a positive and b a negative coefficient at v, so both multipliers come out positive and
  // the direction of <= is kept. With 2 and -4, g = 2, mb = 1 and ma = 2, and -4 + 2 * 2 = 0.
  const int64_t g = gcd_int64(a->vec[v], -b->vec[v]);
  const int64_t mb = a->vec[v] / g;
  const int64_t ma = -b->vec[v] / g;
  // The products are checked before the row is allocated, so a failure here has nothing to
  // release.
  for (int32_t i = 0; i <= n; i++) {
    if (!InInt32(ma * a->vec[i])) smt_fail("mul overflow5");
  }
  for (int32_t i = 0; i <= n; i++) {
    if (!InInt32(mb * b->vec[i])) smt_fail("mul overflow6");
  }
  InequList *row = InequList_node(n, kFmeLe);
  for (int32_t i = 0; i <= n; i++) {
    const int64_t sum = mb * b->vec[i] + ma * a->vec[i];
    if (!InInt32(sum)) {
      InequList_free(row);
      smt_fail("add overflow");
    }
    row->vec[i] = sum;
  }
  try {
    lia_proof_FME(a->vec, b->vec, row->vec, n, table, v, PROOF_LE0, RULE_ARITH_FME, selector,
                  special);
  } catch (...) {
    InequList_free(row);
    throw;
  }
  // lia_proof_FME has already recorded the false step for such a row, so null is enough to tell
  // the caller to stop.
  if (!fme_row_consistent(row->vec, n, PROOF_LE0, special)) {
    InequList_free(row);
    return nullptr;
  }
  return row;
}

}  // namespace

// Works in three phases: each equality removes its pivot from the later equalities and from the
// inequalities, the remaining variables are eliminated pairwise, and the rows left without
// variables are checked. ineqs is put under Rows at once, so it is released on every way out.
int fme_check_proof(InequList *eqs, InequList *ineqs, int32_t *present, ProofTable *table,
                    int32_t n, FmeSpecialIds special, int32_t selector) {
  Rows rows;
  rows.work = ineqs;
  // Equalities.
  for (InequList *e = eqs; e != nullptr && e->next != nullptr; e = e->next) {
    int32_t p = 0;
    // The pivot is the highest-numbered ordinary variable with a nonzero coefficient; finding it
    // ends the loop.
    for (int32_t i = n; i >= 1 && p == 0; i--) {
      if (!IsSpecialId(special, i) && e->vec[i] != 0) p = i;
    }
    if (p == 0) {
      // No equation between the constants holds: any SMT_INT64_MAX
      // coefficient makes it false, whatever its sign.
      const bool holds = (special.int64_id == -1 || e->vec[special.int64_id] == 0) &&
                         SpecialValue(e->vec, special) == 0;
      if (!holds) {
        lia_FALSE(e->vec, n, table, PROOF_EQ0, selector);
        return 0;
      }
      continue;
    }
    // After the substitutions below p no longer occurs in the inequalities, so the elimination
    // loop can pass over it.
    present[p] = 0;
    for (InequList *q = e->next; q->next != nullptr; q = q->next) {
      if (!SubstOneProof(e, p, q, PROOF_EQ0, n, table, special, selector)) return 0;
    }
    for (InequList *q = rows.work; q->next != nullptr; q = q->next) {
      if (!SubstOneProof(e, p, q, PROOF_LE0, n, table, special, selector)) return 0;
    }
  }
  // Elimination, highest variable first.
  for (int32_t v = n; v >= 1; v--) {
    if (IsSpecialId(special, v) || present[v] == 0) continue;
    // Splits the rows by the sign of their coefficient at v; rest holds the rows without v.
    XnPartition64 part = eliminate_xn(rows.work, v);
    rows.work = part.rest;
    rows.extra = {part.positive, part.negative};
    InequList *fresh = InequList_new();
    rows.extra.push_back(fresh);
    // Each positive row meets each negative one, so 2 and 3 rows give 6. If one side is empty
    // nothing is added and the rows with v simply drop out, since v can then be chosen to satisfy
    // them.
    for (const InequList *a = part.positive; a->next != nullptr; a = a->next) {
      for (const InequList *b = part.negative; b->next != nullptr; b = b->next) {
        InequList *row = CombinePairProof(a, b, n, v, table, special, selector);
        if (row == nullptr) return 0;
        fresh = InequList_push(fresh, row);
        // Pushing changes the list head, so the owned pointer is refreshed each time; otherwise a
        // later throw would release from an old head.
        rows.extra.back() = fresh;
      }
    }
    // fresh is about to join work, and leaving it in extra as well would release it twice.
    rows.extra.pop_back();
    // The new rows take the place of the rest list's sentinel.
    InequList *tail = rows.work;
    if (tail->next == nullptr) {
      free(tail);
      rows.work = fresh;
    } else {
      while (tail->next->next != nullptr) tail = tail->next;
      free(tail->next);
      tail->next = fresh;
    }
    // Both lists are released by hand, and clearing extra then keeps the destructor from doing it
    // again.
    InequList_free(part.positive);
    InequList_free(part.negative);
    rows.extra.clear();
  }
  // The rows left hold no eliminable variable.
  for (const InequList *r = rows.work; r->next != nullptr; r = r->next) {
    if (special.int64_id != -1 && r->vec[special.int64_id] != 0) {
      if (r->vec[special.int64_id] < 0) continue;
    } else if (SpecialValue(r->vec, special) <= 0) {
      continue;
    }
    // Derived rows were tested when they were made, so what is caught here is an input row that
    // had no ordinary variable from the start.
    lia_FALSE(r->vec, n, table, PROOF_LE0, selector);
    return 0;
  }
  return 1;
}

// ---- The implied-equality test ---------------------------------------------------

int32_t lia_assume_test_row(const int64_t *row, ProofTable *table, int32_t n) {
  ProofTerm *term = row2ProofTerm(row, n, PROOF_LE0);
  // The argument needs its own copy, as the term itself becomes the step's conclusion.
  ProofArg *argument = ProofArgTerm(ProofTermCopy(term));
  return proof_step_add(table, NewStep(table, RULE_ASSUME, {}, term, argument), 2);
}

int32_t lia_scope_step(int32_t premise, int32_t assumption, ProofTable *table) {
  if (assumption < 1 || assumption > table->step_count || table->steps[assumption] == nullptr) {
    printf("error in lia_scope_step, no step %d\n", assumption);
    smt_throw(-1);
  }
  ProofTerm *negated =
      ProofTermConn(ProofTermCopy(table->steps[assumption]->conclusion), nullptr, PROOF_NOT);
  return proof_step_add(table,
                        NewStep(table, RULE_SCOPE, {premise}, negated, ProofArgInt(assumption)), 1);
}

// For x - 5 <= 0 the row [-5, 1] becomes [6, -1], read as -x + 6 <= 0, that is x >= 6. The 1 goes
// to entry 0, the constant.
int32_t lia_not_elim_step(const int64_t *row, int32_t n, int32_t premise, ProofTable *table) {
  // not (r <= 0) over the integers is -r + 1 <= 0.
  std::vector<int64_t> negated(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; i++) negated[i] = -row[i];
  negated[0] += 1;
  return proof_step_add(table,
                        NewStep(table, RULE_ARITH_NOT_ELIM, {premise},
                                row2ProofTerm(negated.data(), n, PROOF_LE0), nullptr),
                        1);
}
