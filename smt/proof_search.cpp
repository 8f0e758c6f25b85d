/*
 * Runs the propositional search and the theory checks of a solver while recording why each answer
 * holds. sat_search_proof passes hooks to sat_search_run: level-0 propagation gathers its steps in
 * a private vector that reaches the ProofTable only on refutation, while learning writes
 * resolution steps straight into the table. For a found model, assign_assum_proof has to come
 * first, because the arithmetic translation looks up the model's literals; initCombineData_proof
 * then builds the two theory sides, and theory_combine_proof passes equalities between them. A
 * refuted model becomes a clause through proof_add_block_clause, and proof_add_final_scope closes
 * the whole proof.
 */
#include "smt/proof_search.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/memory.h"
#include "smt/congruence.h"
#include "smt/fme.h"
#include "smt/proof_preprocess.h"
#include "smt/proof_theory.h"
#include "smt/smt_infra.h"
#include "smt/theory_translate.h"

namespace {

// Rows come from C allocation, so they must be released with free; the default delete of
// unique_ptr would be undefined behaviour on them.
struct FreeDeleter {
  void operator()(void *p) const { free(p); }
};
using RowOwner = std::unique_ptr<int32_t, FreeDeleter>;

struct InequDeleter {
  void operator()(InequList *l) const { InequList_free(l); }
};
using InequOwner = std::unique_ptr<InequList, InequDeleter>;

struct Level0Deleter {
  void operator()(Level0Steps *v) const { level0_steps_free(v); }
};

// A closure released however the theory check ends.
struct Closure {
  CongruenceClosure *cc;
  // Kept because cc_free needs the same size that cc_new was given.
  int32_t n;
  explicit Closure(int32_t size) : cc(cc_new(size)), n(size) {}
  ~Closure() { cc_free(cc, n); }
  Closure(const Closure &) = delete;
  Closure &operator=(const Closure &) = delete;
};

// Owns the terms of an argument list until it is handed over.
struct TermList {
  std::vector<ProofTerm *> terms;
  ~TermList() {
    for (ProofTerm *t : terms) ProofTermFree(t);
  }
  void Push(ProofTerm *t) {
    terms.push_back(nullptr);
    terms.back() = t;
  }
  // The single term, or the node of kind over all of them.
  ProofTerm *Take(TermType kind) {
    // A single term stands for itself, so no AND or OR with one argument is built. ProofTermNode
    // copies the pointers into its own array, which leaves the vector free to be cleared.
    ProofTerm *out = terms.size() == 1
                         ? terms[0]
                         : ProofTermNode(kind, terms.data(), static_cast<int32_t>(terms.size()));
    // Clearing is what hands the terms over; without it the destructor would free terms that out
    // now holds.
    terms.clear();
    return out;
  }
};

// Columns count from 0 but literals from 1, since 0 cannot carry a sign: column 2 gives 3 for a
// positive entry and -3 for a negative one. A zero entry would read as negative, so callers test
// for it first.
int32_t Literal(const int32_t *row, int32_t k) { return row[k] > 0 ? k + 1 : -(k + 1); }

// A step of the vector or of the table concluding term: a negated position,
// a table id, or 0 when neither has it.
// The vector's reference of a conclusion, 0 when it has none (its references
// are negative, -1 included, so the table lookup's -1 cannot serve).
int32_t VectorReference(const ProofTerm *term, const Level0Steps *vec) {
  char *key = ProofTerm2str(term);
  // The key is the text level0_step_add stores under, so two separately built terms match when
  // their structure is equal.
  const void *found = hs_table_find(vec->texts, key, static_cast<uint32_t>(strlen(key)));
  free(key);
  return found != nullptr ? *static_cast<const int32_t *>(found) : 0;
}

// The vector is asked first, because a level-0 step that has not been flushed is known nowhere
// else. With a null vec only the conclusion table is searched.
int32_t Reference(const ProofTerm *term, Level0Steps *vec, ProofTable *table) {
  if (vec != nullptr) {
    const int32_t local = VectorReference(term, vec);
    if (local != 0) return local;
  }
  const int32_t id = ProofTermFindStep(term, table->concl_table, nullptr);
  // The table says -1 for "not found", but -1 is also the first step of the vector, so absence is
  // reported as 0 instead.
  return id == -1 ? 0 : id;
}

int32_t ClauseStep(const int32_t *row, int32_t n, ProofTable *table) {
  return search_prop2_reorder(clause2ProofTerm(row, n), table);
}

FmeSpecialIds Special(const SmtSolverData *d) {
  return FmeSpecialIds{d->int8_max_id, d->int16_max_id, d->int32_max_id, d->int64_max_id};
}

// Each elimination run gets its own copy of the flags, so nothing a run does to them reaches the
// side or the next run. The extra entry is slot 0, since variables count from 1.
int32_t *FlagsCopy(const TheorySide *s) {
  const size_t bytes = sizeof(int32_t) * (static_cast<size_t>(s->lists.n) + 1);
  int32_t *f = static_cast<int32_t *>(xmalloc(bytes));
  memcpy(f, s->used, bytes);
  return f;
}

}  // namespace

// ---- Level-0 steps ---------------------------------------------------------------

Level0Steps *level0_steps_new(int32_t capacity) {
  Level0Steps *v = static_cast<Level0Steps *>(xmalloc(sizeof(Level0Steps)));
  v->count = 0;
  // At least 1, because level0_step_add grows by doubling and 0 would stay 0.
  v->capacity = capacity < 1 ? 1 : capacity;
  v->texts = hs_table_new();
  v->steps =
      static_cast<ProofNode **>(calloc(static_cast<size_t>(v->capacity) + 1, sizeof(ProofNode *)));
  // level0_steps_free accepts null members, so a half-built vector can be released through it.
  if (v->texts == nullptr || v->steps == nullptr) {
    level0_steps_free(v);
    smt_fail("memory is not enough");
  }
  return v;
}

// Takes over step whatever the outcome: it is stored, or freed when its conclusion is already
// there. The third stored step is answered as -3.
int32_t level0_step_add(Level0Steps *v, ProofNode *step) {
  char *key = ProofTerm2str(step->conclusion);
  const uint32_t length = static_cast<uint32_t>(strlen(key));
  if (const void *found = hs_table_find(v->texts, key, length)) {
    free(key);
    // The first derivation wins, since other steps may already name it as a premise; the caller
    // goes on with the old reference.
    ProofNodeFree(step);
    return *static_cast<const int32_t *>(found);
  }
  if (v->count >= v->capacity) {
    const int32_t grown = v->capacity * 2;
    ProofNode **bigger = static_cast<ProofNode **>(
        realloc(v->steps, sizeof(ProofNode *) * (static_cast<size_t>(grown) + 1)));
    // A failed realloc leaves the old array in place, so v stays consistent and its owner can
    // still release it.
    if (bigger == nullptr) {
      free(key);
      ProofNodeFree(step);
      smt_fail("memory is not enough");
    }
    // realloc does not clear what it adds. Growing from 4 to 8 leaves slots 5 to 8 undefined until
    // this loop sets them to null.
    for (int32_t i = v->capacity + 1; i <= grown; i++) bigger[i] = nullptr;
    v->steps = bigger;
    v->capacity = grown;
  }
  // Incrementing before use keeps slot 0 empty, which is what lets reference 0 mean "no step".
  v->steps[++v->count] = step;
  // The text table holds a pointer and not a number, so each reference needs a heap cell of its
  // own. Unlike the key, the cell is not freed here.
  int32_t *value = static_cast<int32_t *>(xmalloc(sizeof(int32_t)));
  *value = -v->count;
  hs_table_insert(v->texts, key, length, value);
  free(key);
  return -v->count;
}

// Works from the front because a premise -k needs ids[k], which is set once step k has been
// stored. If step 1 became table id 41, a premise -1 in step 2 is rewritten to 41, while a premise
// 7 is a table id already and stays.
void level0_steps_flush(Level0Steps *v, ProofTable *table) {
  std::vector<int32_t> ids(static_cast<size_t>(v->count) + 1, 0);
  for (int32_t k = 1; k <= v->count; k++) {
    ProofNode *step = v->steps[k];
    // The table takes the step over. Emptying the slot first keeps level0_steps_free from
    // releasing it a second time.
    v->steps[k] = nullptr;
    for (int32_t p = 0; p < step->premise_count; p++) {
      if (step->premises[p] < 0) step->premises[p] = ids[static_cast<size_t>(-step->premises[p])];
    }
    // These steps were made with id 0; later premises need the number the table answers.
    ids[static_cast<size_t>(k)] = proof_table_add_step(table, step);
  }
  v->count = 0;
  // The old texts point at positions that are now empty, so a lookup would answer references to
  // steps that have left the vector.
  hs_table_free(v->texts);
  v->texts = hs_table_new();
}

void level0_steps_free(Level0Steps *v) {
  if (v == nullptr) return;
  // The array or the text table can be null when level0_steps_new gives up half way. After a flush
  // count is 0, so no step is touched here, only the containers.
  if (v->steps != nullptr) {
    for (int32_t k = 1; k <= v->count; k++) ProofNodeFree(v->steps[k]);
    free(v->steps);
  }
  if (v->texts != nullptr) hs_table_free(v->texts);
  free(v);
}

// ---- Search ------------------------------------------------------------------------

int32_t unit_literal_steps(int32_t j, const int32_t *row, int32_t n, Level0Steps *vec,
                           ProofTable *table) {
  // Starts from the step of the whole clause and resolves away one other literal at a time. For
  // row [1, -1, 1] and j = 2 it uses proofs of -1 and then 2, passing through [0, -1, 1] to [0, 0,
  // 1], which is literal 3. A row that holds only column j adds no step and answers the clause's
  // own reference.
  ProofTermOwner clause(clause2ProofTerm(row, n));
  int32_t current = VectorReference(clause.get(), vec);
  // The term is given away only when the vector lacks the clause; otherwise its owner frees it.
  if (current == 0) current = search_prop2_reorder(clause.release(), table);
  std::vector<int32_t> work(row, row + n);
  std::vector<int32_t> order;
  for (int32_t k = 0; k < j; k++) {
    if (row[k] != 0) order.push_back(k);
  }
  // Columns below j go upwards, then those above j downwards: for j = 1 and n = 4 the order is 0,
  // 3, 2. The order fixes the intermediate clauses, and their texts are what the vector
  // deduplicates by.
  for (int32_t k = n - 1; k > j; k--) {
    if (row[k] != 0) order.push_back(k);
  }
  for (int32_t k : order) {
    const int32_t complement = -Literal(work.data(), k);
    ProofTermOwner proved(ProofTermLiteral(complement));
    // The literal is false at level 0, so its complement must have been derived earlier; a missing
    // step is an internal error.
    const int32_t premise = Reference(proved.get(), vec, table);
    if (premise == 0) {
      printf("cannot search prop2\n");
      ProofTermPrint(proved.get());
      printf("\n");
      smt_throw(-1);
    }
    // Cleared before the conclusion is built, so that clause2ProofTerm shows the clause without
    // this literal.
    work[static_cast<size_t>(k)] = 0;
    int32_t *premises = static_cast<int32_t *>(xmalloc(2 * sizeof(int32_t)));
    // The unit proof comes first and the running clause second; the argument is the literal as the
    // first premise proves it.
    premises[0] = premise;
    premises[1] = current;
    ProofNode *step = newProofNode(premises, 0, RULE_RESOLUTION,
                                   clause2ProofTerm(work.data(), n), ProofArgInt(complement), 2);
    // The answer may be an older step with the same conclusion, so the chain continues from the
    // reference and not from the new node.
    current = level0_step_add(vec, step);
  }
  return current;
}

int32_t bcp_proof(SatInstance *inst, Level0Steps *vec, ProofTable *table) {
  const int32_t n = inst->var_cnt;
  for (;;) {
    BcpStep step;
    if (!bcp_step(inst, &step)) return -1;
    RowOwner unit(sat_clause_row(inst, step.unit));
    // Each unit is derived as soon as it is propagated, because the derivations that follow look
    // up its literal in the vector.
    const int32_t derivation = unit_literal_steps(step.var, unit.get(), n, vec, table);
    if (step.conflict != -1) {
      RowOwner conflict(sat_clause_row(inst, step.conflict));
      // The conflicting clause is reduced to the same variable with the other sign; resolving the
      // two units then leaves False.
      const int32_t opposite = unit_literal_steps(step.var, conflict.get(), n, vec, table);
      int32_t *premises = static_cast<int32_t *>(xmalloc(2 * sizeof(int32_t)));
      premises[0] = derivation;
      premises[1] = opposite;
      // The sign follows the value just assigned, matching the first premise: variable index 4
      // gives 5 when its value is 1, and -5 otherwise.
      const int32_t pivot = inst->assign->value[step.var] == 1 ? step.var + 1 : -(step.var + 1);
      level0_step_add(vec, newProofNode(premises, 0, RULE_RESOLUTION, ProofTermFalse(),
                                        ProofArgInt(pivot), 2));
      return step.conflict;
    }
  }
}

int32_t *sat_resolve_proof(const int32_t *current, int32_t current_step, const int32_t *antecedent,
                           int32_t n, ProofTable *table, int32_t *step) {
  RowOwner resolvent(sat_resolve(current, antecedent, n));
  int32_t pivot = 0;
  // The pivot is the column where the rows have opposite signs, with the sign it has in current:
  // [1, -1] against [0, 1] gives -2. The rows must clash somewhere for the pivot to be set.
  for (int32_t k = 0; k < n; k++) {
    if (current[k] != 0 && antecedent[k] == -current[k]) pivot = Literal(current, k);
  }
  const int32_t premises[2] = {current_step, ClauseStep(antecedent, n, table)};
  *step = proof_table_add_step(
      table, proof_step_new(table, RULE_RESOLUTION, premises, 2,
                            clause2ProofTerm(resolvent.get(), n), ProofArgInt(pivot)));
  return resolvent.release();
}

// Keeps resolving the conflict clause with the antecedent of a literal that was propagated at the
// current level. It stops when the remaining literals belong to other levels or are decisions,
// which have antecedent -1. The caller owns the returned row.
int32_t *sat_learn_clause_proof(int32_t conflict, SatInstance *inst, ProofTable *table) {
  const int32_t n = inst->var_cnt;
  RowOwner row(sat_clause_row(inst, conflict));
  int32_t current = ClauseStep(row.get(), n, table);
  for (;;) {
    int32_t j = -1;
    for (int32_t k = 0; k < n; k++) {
      if (row.get()[k] != 0 && inst->assign->level[k] == inst->level &&
          inst->assign->antecedent[k] != -1) {
        j = k;
        break;
      }
    }
    if (j == -1) return row.release();
    RowOwner antecedent(sat_clause_row(inst, inst->assign->antecedent[j]));
    // The call reads the old row before reset frees it. current goes in by value and comes back
    // through the pointer as the id of the new resolvent.
    row.reset(sat_resolve_proof(row.get(), current, antecedent.get(), n, table, &current));
  }
}

int sat_search_proof(SatInstance *inst, ProofTable *table) {
  // The size is only a starting point, since the vector grows on demand. It lives for the whole
  // search, so units derived in one level-0 pass can still serve a later one.
  std::unique_ptr<Level0Steps, Level0Deleter> vec(
      level0_steps_new(3 * (inst->clause_cnt > 0 ? inst->clause_cnt : 1)));
  SatSearchHooks hooks;
  hooks.bcp_level0 = [&](SatInstance *i) { return bcp_proof(i, vec.get(), table); };
  hooks.learn = [&](int32_t conflict, SatInstance *i) {
    return sat_learn_clause_proof(conflict, i, table);
  };
  // Only a refutation rests on the level-0 steps, so a search that ends in a model leaves them out
  // of the table.
  hooks.refuted = [&] { level0_steps_flush(vec.get(), table); };
  // A clause false before any propagation has no recorded derivation of
  // False to end the proof with: no proof, the answer stays open.
  hooks.refuted_by_clause = [](int32_t) { return false; };
  return sat_search_run(inst, hooks);
}

// Records two steps for each atom: the assumption of Pi or NOT Pi, then the atom or its negation,
// obtained with the definition atom = Pi. Any model value other than 1 counts as false.
void assign_assum_proof(const int32_t *model, int32_t n, SmtSolverData *d, ProofTable *table) {
  for (int32_t i = 1; i <= n; i++) {
    ProofTermOwner atom(SmtProp2ProofTerm(d->atoms[i], d->var_table));
    // The lookup goes by text, so the sides must stand in this order; Pi = atom would be another
    // key. The atom is copied because it is needed again for the conclusion.
    ProofTermOwner definition(ProofTermEq(ProofTermCopy(atom.get()), ProofTermPvar(i)));
    const int32_t set_prop = proof_step_lookup(definition.get(), table->concl_table);
    if (set_prop == -1) {
      printf("error in assign_assum_proof, cannot find atomic_p = P%d\n", i);
      smt_throw(-1);
    }
    const bool value = model[i] == 1;
    ProofTerm *literal = value ? ProofTermPvar(i) : ProofTermLiteral(-i);
    // A node frees its conclusion and its argument separately, so the two cannot share one term.
    ProofArg *argument = ProofArgTerm(ProofTermCopy(literal));
    const int32_t assumed = proof_model_step_add(
        table, proof_step_new(table, RULE_ASSUME, nullptr, 0, literal, argument));
    const int32_t premises[2] = {assumed, set_prop};
    ProofTerm *conclusion =
        value ? atom.release() : ProofTermConn(atom.release(), nullptr, PROOF_NOT);
    const int32_t id = proof_model_step_add(
        table, proof_step_new(table, value ? RULE_EQUALITY_RESOLUTION : RULE_FUNC_REWRITE,
                              premises, 2, conclusion, nullptr));
    // The theories find the model's atoms in the conclusion table (a
    // disequality's contradiction names the step of its negation there): the
    // current model's step stands for the atom.
    char *key = ProofTerm2str(table->steps[id]->conclusion);
    int32_t *stored = static_cast<int32_t *>(xmalloc(sizeof(int32_t)));
    *stored = id;
    hs_table_insert(table->concl_table, key, static_cast<uint32_t>(strlen(key)), stored);
    free(key);
  }
}

int32_t *int_array_copy(const int32_t *array, int32_t count) {
  int32_t *copy = sat_row_new(count);
  // memcpy may not be given a null pointer even for zero bytes, so an empty array is skipped.
  if (count > 0) memcpy(copy, array, sizeof(int32_t) * static_cast<size_t>(count));
  return copy;
}

// ---- Theories ----------------------------------------------------------------------

namespace {

bool InInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

int proplist_trans_coef_proof(const SmtPropList *list, SmtSolverData *d, const int32_t *model,
                              TheoryLists *lists, ProofTable *table) {
  const int32_t n = lists->n;
  // The list ends in a node whose next is null, and that node carries no atom to translate.
  for (const SmtPropList *e = list; e != nullptr && e->next != nullptr; e = e->next) {
    const SmtProp *atom = e->prop;
    char *text = AtomicProp_str(atom);
    const SmtIdRecord *r = smt_table_find(d->atom_table, text);
    free(text);
    if (r == nullptr) smt_fail("error in proplist_trans_coef, null hash_val");
    const bool value = model[r->id] == 1;
    // A false equality allows both smaller and larger, which no single row can say, so it gets
    // neither a row nor a step.
    if (!value && atom->op == SMT_EQ) continue;
    ProofTermOwner literal(SmtProp2ProofTerm(atom, d->var_table));
    if (!value) literal.reset(ProofTermConn(literal.release(), nullptr, PROOF_NOT));
    const int32_t step = proof_step_lookup(literal.get(), table->model_table);
    if (step == -1) {
      printf("cannot search prop1\n");
      ProofTermPrint(literal.get());
      printf("\n");
      smt_throw(-1);
    }
    std::unique_ptr<int64_t, FreeDeleter> row(prop_trans_coef(atom, d));
    if (row == nullptr) return 1;
    const bool equality = value && atom->op == SMT_EQ;
    InequList *node = InequList_node(n, equality ? kFmeEq : kFmeLe);
    // Slot 0 is the constant. Over integers the negation of r <= 0 is r >= 1, or -r + 1 <= 0: x1 -
    // 5 <= 0 is [-5, 1], and when false it becomes [6, -1], meaning x1 >= 6.
    for (int32_t i = 0; i <= n; i++) node->vec[i] = value ? row.get()[i] : -row.get()[i];
    if (!value) node->vec[0] += 1;
    if (equality) {
      lists->eqs64 = InequList_push(lists->eqs64, node);
    } else {
      lists->ineqs64 = InequList_push(lists->ineqs64, node);
    }
    for (int32_t i = 0; i <= n; i++) {
      // Proof rows are 32-bit: a larger coefficient would be recorded as
      // another number.
      if (!InInt32(node->vec[i])) smt_fail("error in proplist_trans_coef_proof, coefficient out of range");
    }
    lia_trans_step(step, node->vec, n, equality ? PROOF_EQ0 : PROOF_LE0, table);
  }
  return 0;
}

CombineData *initCombineData_proof(SmtSolverData *d, const int32_t *model, ProofTable *table) {
  // The owner releases the partly filled sides on the early null return; release hands them out on
  // success.
  CombineDataOwner owner(combine_data_sides(d, model, "initCombineData_proof", 0));
  CombineData *c = owner.get();
  c->lia->lists.eqs64 = InequList_new();
  c->lia->lists.ineqs64 = InequList_new();
  const int code = proplist_trans_coef_proof(c->lia->atoms, d, model, &c->lia->lists, table);
  if (code != 0) {
    printf("err re_code number: %d\n", code);
    return nullptr;
  }
  // The list starts as one end node, which loops over it recognise by its null next.
  c->uf->lists.equations = EquationNode_new(0, -1, 0);
  c->uf->lists.diseqs = EquationNode_new(0, -1, 0);
  proplist_trans_EquationNode(c->uf->atoms, d, model, &c->uf->lists.equations,
                              &c->uf->lists.diseqs);
  return owner.release();
}

int32_t lia_trans_step(int32_t premise, const int64_t *row, int32_t n, TermType kind,
                       ProofTable *table) {
  return proof_step_add(table, proof_step_new(table, RULE_LIA_TRANS, &premise, 1,
                                              row2ProofTerm(row, n, kind), nullptr),
                        1);
}

// Decides with the plain procedure first and repeats the run with recording only after a
// refutation, so a consistent side leaves no elimination steps behind. Each run works on fresh
// copies of the rows and flags.
int theory_deduction_lia_proof(TheorySide *side, SmtSolverData *d, ProofTable *table) {
  const int32_t n = side->lists.n;
  int answer;
  {
    RowOwner present(FlagsCopy(side));
    InequOwner eqs(copy_InequList(side->lists.eqs64, n));
    // The equality copy keeps an owner here, while the inequality copy is handed over to the
    // check.
    answer = fme_check(eqs.get(), copy_InequList(side->lists.ineqs64, n), present.get(), n,
                       Special(d));
  }
  if (answer != 0) return answer;
  RowOwner present(FlagsCopy(side));
  InequOwner eqs(copy_InequList(side->lists.eqs64, n));
  const int proved = fme_check_proof(eqs.get(), copy_InequList(side->lists.ineqs64, n),
                                     present.get(), table, n, Special(d), 1);
  if (proved != 0) {
    printf("error in theory_deduction_lia_proof, res1: %d, res2: %d\n", 0, proved);
    smt_throw(-1);
  }
  return answer;
}

// Shows x_i = x_j by refuting both strict orders. Over integers x_i > x_j is x_j - x_i + 1 <= 0,
// so with n = 3, i = 1 and j = 2 the rows are [1, -1, 1, 0] and [1, 1, -1, 0].
int lia_infer_proof(int32_t i, int32_t j, TheorySide *side, SmtSolverData *d, ProofTable *table) {
  const int32_t n = side->lists.n;
  // p: x_i > x_j, q: x_i < x_j, each as a row "<= 0".
  std::vector<int64_t> rows[2] = {std::vector<int64_t>(static_cast<size_t>(n) + 1, 0),
                                  std::vector<int64_t>(static_cast<size_t>(n) + 1, 0)};
  rows[0][0] = rows[1][0] = 1;
  rows[0][static_cast<size_t>(i)] = -1;
  rows[0][static_cast<size_t>(j)] = 1;
  rows[1][static_cast<size_t>(i)] = 1;
  rows[1][static_cast<size_t>(j)] = -1;
  auto with_row = [&](const std::vector<int64_t> &row) {
    InequList *ineqs = copy_InequList(side->lists.ineqs64, n);
    InequList *node = InequList_node(n, kFmeLe);
    memcpy(node->vec, row.data(), sizeof(int64_t) * row.size());
    return InequList_push(ineqs, node);
  };
  // Both orders must be refuted before anything is recorded; if either one is possible, the answer
  // is 0 and the table is unchanged.
  for (const std::vector<int64_t> &row : rows) {
    RowOwner present(FlagsCopy(side));
    InequOwner eqs(copy_InequList(side->lists.eqs64, n));
    if (fme_check(eqs.get(), with_row(row), present.get(), n, Special(d)) != 0) return 0;
  }
  int32_t not_elim[2];
  for (int t = 0; t < 2; t++) {
    const int32_t assumed = lia_assume_test_row(rows[t].data(), table, n);
    RowOwner present(FlagsCopy(side));
    InequOwner eqs(copy_InequList(side->lists.eqs64, n));
    if (fme_check_proof(eqs.get(), with_row(rows[t]), present.get(), table, n, Special(d), 2) != 0) {
      smt_fail(t == 0 ? "error1 in lia_infer_proof, here should be false"
                  : "error2 in lia_infer_proof, here should be false");
    }
    // step_count names the last step of the refutation just recorded, so no step may be added
    // between the two calls.
    const int32_t scope = lia_scope_step(table->step_count, assumed, table);
    // What was noted under the first assumption must not serve the second, so the scratch table is
    // replaced. The new table is made before the old one goes.
    Hs_table *fresh = hs_table_new();
    if (fresh == nullptr) smt_fail("memory is not enough");
    hs_table_free(table->scratch_table);
    table->scratch_table = fresh;
    not_elim[t] = lia_not_elim_step(rows[t].data(), n, scope, table);
  }
  ProofNode *intro = proof_step_new(table, RULE_ARITH_EQ_INTRO, not_elim, 2,
                                    ProofTermVarEq(i, j), nullptr);
  // newProofNode keeps no argument for this rule, so the two variables are appended afterwards.
  ProofNodeAddArg(intro, ProofArgInt(i));
  ProofNodeAddArg(intro, ProofArgInt(j));
  const int32_t id = proof_step_add(table, intro, 1);
  arith_trans_eq_step(table, n, i, j, id);
  arith_trans_eq_step(table, n, j, i, id);
  return 1;
}

int uf_check_proof(TheorySide *side, SmtSolverData *d, ProofTable *table) {
  // Built anew on each call, so equalities that uf_add_eq has added since the last check are
  // included.
  Closure closure(d->name_table_size);
  cc_merge_list(closure.cc, side->lists.equations);
  for (const EquationNode *e = side->lists.diseqs; e != nullptr && e->next != nullptr;
       e = e->next) {
    if (cc_same_class(closure.cc, e->a, e->c)) {
      uf_contra_false(closure.cc, table, d, e->a, e->c);
      return 0;
    }
  }
  return 1;
}

// Answers 0 without adding steps when the closure does not join i and j. Otherwise the explanation
// is recorded and also turned into an arithmetic row, since the other theory will use the
// equality.
int uf_implies_eq_proof(int32_t i, int32_t j, TheorySide *side, SmtSolverData *d,
                        ProofTable *table) {
  Closure closure(d->name_table_size);
  cc_merge_list(closure.cc, side->lists.equations);
  if (!cc_same_class(closure.cc, i, j)) return 0;
  const int32_t explained = explain_proof(closure.cc, table, d, i, j);
  arith_trans_eq_step(table, side->lists.n, i, j, explained);
  return 1;
}

void uf_assume_steps_of(TheorySide *side, SmtSolverData *d, ProofTable *table) {
  uf_proof_assume_eq(side->lists.equations, table, d);
}

int theory_combine_proof(CombineData *c, SmtSolverData *d, ProofTable *table) {
  uf_assume_steps_of(c->uf, d, table);
  // An entry of 1 marks a pair still to be tried and 2 one that was passed. Each pass uses up a
  // pair for good, which bounds the number of rounds.
  auto pass = [&](int32_t i, int32_t j) {
    uf_add_eq(i, j, c->uf);
    lia_add_eq(i, j, c->lia, d);
    c->matrix[i][j] = c->matrix[j][i] = 2;
  };
  for (;;) {
    if (theory_deduction_lia_proof(c->lia, d, table) == 0) return 0;
    for (;;) {
      if (uf_check_proof(c->uf, d, table) == 0) return 0;
      if (c->n == 0) return 1;
      bool added = false;
      for (int32_t i = 1; i < c->n; i++) {
        for (int32_t j = i + 1; j <= c->n; j++) {
          if (c->matrix[i][j] != 1 || uf_implies_eq_proof(i, j, c->uf, d, table) == 0) continue;
          pass(i, j);
          added = true;
        }
      }
      if (added) break;  // back to the arithmetic check
      // One arithmetic equality at a time, then back to the congruence check. The arithmetic check
      // is not repeated, because an equality it implies adds nothing new there.
      bool found = false;
      for (int32_t i = 1; i < c->n && !found; i++) {
        for (int32_t j = i + 1; j <= c->n && !found; j++) {
          if (c->matrix[i][j] != 1 || lia_infer_proof(i, j, c->lia, d, table) == 0) continue;
          pass(i, j);
          found = true;
        }
      }
      if (!found) return 1;
    }
  }
}

// ---- Blocking clauses and the end of a proof -------------------------------------------

int32_t proof_add_block_clause(ProofTable *table, const int32_t *values, int32_t n) {
  // The last step in the table must be the refutation of this model. For values 1 and false the
  // SCOPE step concludes NOT (P1 AND NOT P2), and NOT_AND turns that into NOT P1 OR P2. With a
  // single atom, Take yields the bare literal in both places.
  if (n < 1) smt_fail("error in proof_add_block_clause, no atom");
  std::vector<int32_t> assumed;
  TermList literals, negated;
  for (int32_t i = 1; i <= n; i++) {
    const int32_t literal = values[i] == 1 ? i : -i;
    literals.Push(ProofTermLiteral(literal));
    negated.Push(ProofTermLiteral(-literal));
    assumed.push_back(proof_step_find_term(literals.terms.back(), table->model_table));
  }
  const int32_t premise = table->step_count;
  ProofNode *scope =
      proof_step_new(table, RULE_SCOPE, &premise, 1,
                     ProofTermConn(literals.Take(PROOF_AND), nullptr, PROOF_NOT),
                     ProofArgInt(assumed[0]));
  // newProofNode accepts one argument, so the assumptions after the first are appended here.
  for (size_t k = 1; k < assumed.size(); k++) ProofNodeAddArg(scope, ProofArgInt(assumed[k]));
  const int32_t scope_id = proof_table_add_step(table, scope);
  return proof_table_add_step(
      table, proof_step_new(table, RULE_NOT_AND, &scope_id, 1, negated.Take(PROOF_OR), nullptr));
}

SatInstance *proof_rebuild_instance(const SatInstance *first, int32_t *const *blocking,
                                    int32_t count) {
  // Checked before copying, as the blocking clauses must fit the room of the first instance.
  if (first->clause_cnt + count > first->capacity) return nullptr;
  SatInstanceOwner inst(sat_copy(first));
  for (int32_t k = 0; k < count; k++) {
    // The instance takes its rows over, so each blocking row is copied and the caller's stays
    // usable for the next rebuild.
    sat_add_clause(inst.get(), int_array_copy(blocking[k], inst->var_cnt));
  }
  return inst.release();
}

int32_t proof_add_final_scope(ProofTable *table) {
  if (table->step_count < 1 || table->steps[1] == nullptr) {
    smt_fail("error in proof_add_final_scope, no assumption");
  }
  // Storing steps may move the slot array but not the nodes, so this pointer stays valid below.
  const ProofTerm *assumption = table->steps[1]->conclusion;
  int32_t *premise = static_cast<int32_t *>(xmalloc(sizeof(int32_t)));
  *premise = table->step_count;
  // The premise was read before this increment: with 90 steps the scope becomes step 91 and rests
  // on step 90.
  const int32_t scope_id = ++table->step_count;
  proof_table_put_step(table, newProofNode(premise, scope_id, RULE_SCOPE,
                                           ProofTermConn(ProofTermCopy(assumption), nullptr,
                                                         PROOF_NOT),
                                           ProofArgInt(1), 1));
  // If step 1 assumed NOT G, the scope concludes NOT (NOT G), and one more step reduces it to G.
  // Otherwise the proof ends with the negated assumption.
  if (assumption->kind == PROOF_NOT) {
    int32_t *scope = static_cast<int32_t *>(xmalloc(sizeof(int32_t)));
    *scope = scope_id;
    const int32_t id = ++table->step_count;
    proof_table_put_step(table, newProofNode(scope, id, RULE_NOT_ELIM,
                                             ProofTermCopy(assumption->args[0]), nullptr, 1));
  }
  return table->step_count;
}
