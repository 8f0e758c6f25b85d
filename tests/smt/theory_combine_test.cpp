/*
 * Tests how linear arithmetic and uninterpreted functions are decided together, from whole
 * formulas down to single conflicts. Formulas go through smt_solver in both modes, either from a
 * fixed table or generated at random and compared with z3. The lower-level tests register atoms in
 * a Record, build a model over them and call the combination, the core minimiser or theory_check
 * directly. A model is indexed by atom id and holds 1 for true, 0 for false and -1 for unassigned,
 * while a conflict is a list of such ids. The theory procedures return 0 for inconsistent and 1
 * for consistent.
 */
#include "smt/theory_combine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "smt/fme.h"
#include "smt/smt_solver.h"
#include "tests/smt/smt_support.h"

namespace {

// The base set-up runs first and the base tear-down last, so the solver resets happen while the
// SmtTest environment still exists. Tests here change state that outlives them, such as the
// installed theory check and the row budget, and the random test does not uninstall its check
// itself.
class TheoryCombineTest : public SmtTest {
 protected:
  void SetUp() override {
    SmtTest::SetUp();
    SmtSolverReset();
    smt_diag_set(0);
  }
  void TearDown() override {
    SmtSolverReset();
    FmeReset();
    SmtTest::TearDown();
  }
};

// Returns the solver's status: 0 means the formula was refuted, 1 that it was not. The owner keeps
// the parsed formula alive during the call and frees it afterwards.
int Check(const char *text, int mode) {
  SmtPropOwner p = ReadProp(text);
  return smt_solver(p.get(), mode);
}

TEST_F(TheoryCombineTest, DriverEdgeCases) {
  struct Case {
    const char *formula;
    int mode0, mode1;
  };
  // A 1 is not a proof that a solution exists, as the entry (2 * x) = 1 shows. In (x + 1) <= y
  // with y <= x the two atoms add up to 1 <= 0, so arithmetic alone refutes them and both modes
  // agree.
  const Case cases[] = {
      {"(x < 0 /\\ x > 0)", 0, 0},
      {"((x < 0 \\/ x > 5) /\\ (x > 0 /\\ x < 3))", 0, 0},
      {"((NOT x = y) /\\ x <= y)", 1, 1},
      // Mode 1 passes nothing from the arithmetic side, where x = y lands.
      {"(x = y /\\ (NOT f(x) = f(y)))", 0, 1},
      // Only mode 0 passes the equality x = y from the arithmetic side.
      {"(x <= y /\\ (y <= x /\\ (NOT f(x) = f(y))))", 0, 1},
      {"((x + 1) <= y /\\ y <= x)", 0, 0},
      {"(f(x) = 3 /\\ (f(y) = 4 /\\ x = y))", 0, 1},
      {"(f(x) = 3 /\\ f(y) = 4)", 1, 1},
      {"(2 * x) = 1", 1, 1},  // no integer solution, but the rational procedure finds one
      {"(x <= SMT_INT8_MAX /\\ x >= 128)", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(Check(c.formula, 0), c.mode0);
    EXPECT_EQ(Check(c.formula, 1), c.mode1);
  }
}

// A recorded theory check: every conflict that blocks a model is checked
// alone (only its atoms assigned) and must be inconsistent again, before and
// after minimisation.
int g_cores_checked = 0;
// Plain globals carry the counts because the theory check callback has no parameter for user data.
// The random test zeroes both before its first round.
int g_bad_cores = 0;

// Rebuilds the model with only the conflict's atoms assigned and runs the combination on it. Ids
// start at 1, hence the extra slot. If the combination data cannot be built the answer is false,
// so the caller counts the core as bad.
bool CoreAloneInconsistent(SmtSolverData *d, const int32_t *model, const TheoryConflict *conflict) {
  std::vector<int32_t> trial(static_cast<size_t>(d->prop_cnt) + 1, -1);
  for (int32_t k = 0; k < conflict->count; k++) trial[conflict->ids[k]] = model[conflict->ids[k]];
  CombineData *c = initCombineData(d, trial.data());
  if (c == nullptr) return false;
  int r = theory_combine_plain(c, d);
  CombineData_free(c);
  return r == 0;
}

// Stands in for theory_check with the same signature. The solver receives the result and conflict
// of the real check unchanged, because all the extra work is done on copies.
int RecordingCheck(SmtSolverData *d, const int32_t *model, TheoryConflict *conflict) {
  int r = theory_check(d, model, conflict);
  // A result other than 0 blocks no model, and a conflict without ids has no core to test.
  if (r != 0 || conflict->count == 0) return r;
  g_cores_checked++;
  if (!CoreAloneInconsistent(d, model, conflict)) g_bad_cores++;
  TheoryConflict copy{conflict->kind, conflict->count, nullptr};
  // conflict_core_minimize edits the id list and its count in place, so the copy needs its own
  // array. Otherwise the solver would go on with the minimised conflict instead of the one under
  // test.
  copy.ids = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * conflict->count));
  memcpy(copy.ids, conflict->ids, sizeof(int32_t) * conflict->count);
  conflict_core_minimize(d, model, &copy);
  if (!CoreAloneInconsistent(d, model, &copy)) g_bad_cores++;
  // Every id left is necessary: without it the rest is consistent.
  if (copy.count >= 2 && (copy.kind == THEORY_CONFLICT_LIA || copy.kind == THEORY_CONFLICT_UF)) {
    // Leaves out one id per pass: with ids {p, q, r} and k = 1 the trial holds p and r only. The
    // count is at least 2 here, so the trial is never empty.
    for (int32_t k = 0; k < copy.count; k++) {
      TheoryConflict less{copy.kind, copy.count - 1, nullptr};
      less.ids = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * copy.count));
      int32_t m = 0;
      for (int32_t q = 0; q < copy.count; q++) {
        if (q != k) less.ids[m++] = copy.ids[q];
      }
      std::vector<int32_t> trial(static_cast<size_t>(d->prop_cnt) + 1, -1);
      for (int32_t q = 0; q < less.count; q++) trial[less.ids[q]] = model[less.ids[q]];
      CombineData *c = initCombineData(d, trial.data());
      if (c != nullptr) {
        // Only the procedure that reported the conflict is asked again, since the core is minimal
        // with respect to that procedure. A 0 means the rest still contradicts itself, so id k was
        // not needed and the core is bad.
        int alone = copy.kind == THEORY_CONFLICT_LIA ? lia_check(c->lia, d, nullptr) : uf_check(c, d, nullptr);
        if (alone == 0) g_bad_cores++;
        CombineData_free(c);
      }
      free(less.ids);
    }
  }
  free(copy.ids);
  return r;
}

// A random formula in the reader's syntax and in SMT-LIB.
struct Formula {
  std::string ours, smtlib;
};

// Builds the same term in both syntaxes at once. At depth 0 only picks 0 to 2 are possible, which
// are the leaves, so the recursion ends. Each draw moves the shared generator on, so adding or
// reordering draws changes all later formulas for the same seed.
Formula RandomTerm(std::mt19937 &rng, int depth) {
  int pick = static_cast<int>(rng() % (depth > 0 ? 6 : 3));
  std::string v = "x" + std::to_string(rng() % 2);
  switch (pick) {
    case 0:
    case 1: return {v, v};
    case 2: {
      std::string k = std::to_string(rng() % 4);
      return {k, k};
    }
    case 3: {
      Formula a = RandomTerm(rng, depth - 1);
      return {"f(" + a.ours + ")", "(f " + a.smtlib + ")"};
    }
    case 4: {
      // Separate declarators are evaluated left to right, so the draws for a come before those for
      // b. As two arguments of one call their order would be unspecified and the corpus could
      // differ between compilers.
      Formula a = RandomTerm(rng, depth - 1), b = RandomTerm(rng, depth - 1);
      bool plus = rng() % 2 == 0;
      return {"(" + a.ours + (plus ? " + " : " - ") + b.ours + ")",
              std::string("(") + (plus ? "+ " : "- ") + a.smtlib + " " + b.smtlib + ")"};
    }
    default: {
      Formula a = RandomTerm(rng, depth - 1);
      // One factor is always a constant from 1 to 3, which keeps the terms linear.
      std::string k = std::to_string(1 + rng() % 3);
      return {"(" + k + " * " + a.ours + ")", "(* " + k + " " + a.smtlib + ")"};
    }
  }
}

// Returns a comparison at depth 0 and, above that, in about one case of three. The terms in a
// comparison get depth 2 however deep the formula already is.
Formula RandomFormula(std::mt19937 &rng, int depth) {
  if (depth == 0 || rng() % 3 == 0) {
    Formula a = RandomTerm(rng, 2), b = RandomTerm(rng, 2);
    const char *ops[] = {"<=", "<", ">=", ">", "="};
    const char *op = ops[rng() % 5];
    return {a.ours + " " + op + " " + b.ours, std::string("(") + op + " " + a.smtlib + " " + b.smtlib + ")"};
  }
  int pick = static_cast<int>(rng() % 4);  // conjunctions are the most frequent
  // Folding 1 into 0 gives conjunctions half of the picks, and disjunctions and negations a
  // quarter each. More conjunctions make contradictions likelier, and the test needs those.
  if (pick == 1) pick = 0;
  if (pick == 3) {
    Formula a = RandomFormula(rng, depth - 1);
    return {"(NOT " + a.ours + ")", "(not " + a.smtlib + ")"};
  }
  Formula a = RandomFormula(rng, depth - 1), b = RandomFormula(rng, depth - 1);
  return {"(" + a.ours + (pick == 0 ? " /\\ " : " \\/ ") + b.ours + ")",
          std::string("(") + (pick == 0 ? "and " : "or ") + a.smtlib + " " + b.smtlib + ")"};
}

// The formula as z3 reads it, over the variables and the function it uses.
SmtLibText Z3Text(const std::string &smtlib) {
  // The declarations are the same for each formula, whether or not a name occurs in it. A new name
  // in RandomTerm has to be declared here as well, or z3 cannot read the text.
  return {"(declare-fun x0 () Int)(declare-fun x1 () Int)(declare-fun x2 () Int)"
          "(declare-fun f (Int) Int)\n",
          smtlib};
}

// The comparison goes one way only: a formula refuted here must be unsatisfiable for z3, but one
// that z3 refutes may stay unrefuted here, because the procedures are incomplete over the
// integers.
TEST_F(TheoryCombineTest, RandomFormulasAgainstZ3AndCoresAlone) {
  smt_solver_set_theory_check(RecordingCheck);
  g_cores_checked = g_bad_cores = 0;
  // The standard fixes the output of mt19937 for a given seed, so a failing round can be repeated.
  std::mt19937 rng(110);
  int proved = 0, z3_unsat = 0;
  Oracle z3_oracle("z3", kOracleRetryMs);
  for (int round = 0; round < 100; round++) {
    Formula f = RandomFormula(rng, 3);
    SCOPED_TRACE(f.ours);
    SmtPropOwner p = ReadProp(f.ours.c_str());
    ASSERT_NE(p, nullptr);
    int mode = static_cast<int>(rng() % 2);
    int ours = smt_solver(p.get(), mode);
    OracleAnswer z3 = z3_oracle.Query(Z3Text(f.smtlib));
    // A round without a verdict from z3 fails the test instead of being skipped, since it would
    // check nothing.
    ASSERT_TRUE(OracleDecided(z3)) << OracleAnswerName(z3) << " " << z3_oracle.LastError();
    if (z3 == kOracleUnsat) z3_unsat++;
    ASSERT_NE(ours, -2);
    if (ours == 0) {
      proved++;
      ASSERT_EQ(z3, kOracleUnsat) << "unsound: " << f.smtlib;
    }
  }
  EXPECT_EQ(g_bad_cores, 0);
  // These lower bounds keep the test from passing when hardly any formula reaches a conflict or a
  // refutation.
  EXPECT_GT(g_cores_checked, 10);
  EXPECT_GT(proved, 5);
  EXPECT_GE(z3_unsat, proved);
  printf("proved %d of %d that z3 refutes; %d cores checked\n", proved, z3_unsat, g_cores_checked);
}

}  // namespace

namespace {

// A record with variables x, y and the given atoms registered as ids 1..n.
struct Record {
  SmtSolverData *d = smt_solver_data_new();
  std::vector<int32_t> ids;
  // Registers the variables by hand, x as id 1 and y as id 2. These ids are also the columns of
  // the rows that the tests below expect.
  explicit Record(const std::vector<const char *> &atoms) {
    for (const char *v : {"x", "y"}) {
      SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
      r->name = xstrdup(v);
      r->id = ++d->var_cnt;
      smt_table_insert(d->var_table, v, r);
    }
    d->name_table_size = d->var_cnt;
    // The parsed atom lives only until the end of this statement, so its id is what is kept.
    for (const char *a : atoms) ids.push_back(atom_register(ReadProp(a).get(), d));
    d->atom_cnt = d->prop_cnt;
  }
  ~Record() { smt_solver_data_free(d); }
  // Takes values in the order the atoms were given to the constructor and places each at its
  // atom's id. Atoms beyond the end of values stay unassigned, and there must not be more values
  // than atoms.
  std::vector<int32_t> Model(const std::vector<int> &values) const {
    std::vector<int32_t> m(static_cast<size_t>(d->prop_cnt) + 1, -1);
    for (size_t k = 0; k < values.size(); k++) m[ids[k]] = values[k];
    return m;
  }
};

// Prints each row as its constant, the coefficients of variables 1 to n and the relation to zero,
// so "4 -1 0 <=" is 4 - x <= 0. The list ends in a node whose next is null and which holds no row,
// so an empty list gives an empty vector.
std::vector<std::string> Rows(const InequListGmp *list, int32_t n) {
  std::vector<std::string> out;
  for (const InequListGmp *r = list; r->next != nullptr; r = r->next) {
    std::string s;
    for (int32_t i = 0; i <= n; i++) s += (i ? " " : "") + std::to_string(mpz_get_si(r->vec[i]));
    out.push_back(s + (r->relation == kFmeEq ? " =" : " <="));
  }
  return out;
}

TEST_F(TheoryCombineTest, SidesOfAModel) {
  Record rec({"x <= 3", "x < 3", "x = y", "y >= 1"});
  {
    SCOPED_TRACE("false comparisons and a false equality");
    std::vector<int32_t> m = rec.Model({0, 0, 0, -1});
    CombineData *c = initCombineData(rec.d, m.data());
    ASSERT_NE(c, nullptr);
    // Position order: x <= 3 false is x >= 4, x < 3 false is x >= 3; the
    // false x = y adds no row; the unassigned y >= 1 takes no part.
    EXPECT_EQ(Rows(c->lia->lists.ineqs, 2), (std::vector<std::string>{"4 -1 0 <=", "3 -1 0 <="}));
    EXPECT_EQ(Rows(c->lia->lists.eqs, 2), std::vector<std::string>{});
    // The false x = y is a disequality of the function side.
    ASSERT_NE(c->uf->lists.diseqs->next, nullptr);
    // The disequality is stored as a pair of variable ids, 1 for x and 2 for y.
    EXPECT_EQ(c->uf->lists.diseqs->a, 1);
    EXPECT_EQ(c->uf->lists.diseqs->c, 2);
    CombineData_free(c);
  }
  {
    SCOPED_TRACE("a true equality");
    std::vector<int32_t> m = rec.Model({-1, -1, 1, 1});
    CombineData *c = initCombineData(rec.d, m.data());
    ASSERT_NE(c, nullptr);
    // The true x = y reads x - y = 0, and y >= 1 reads 1 - y <= 0.
    EXPECT_EQ(Rows(c->lia->lists.eqs, 2), std::vector<std::string>{"0 1 -1 ="});
    EXPECT_EQ(Rows(c->lia->lists.ineqs, 2), std::vector<std::string>{"1 0 -1 <="});
    EXPECT_EQ(c->matrix[1][2], 1);  // x and y are on both sides
    EXPECT_EQ(theory_combine_plain(c, rec.d), 1);
    CombineData_free(c);
  }
}

TEST_F(TheoryCombineTest, CoreMinimisationKeepsOnlyNecessaryIds) {
  // p: x <= 0, q: x >= 1, r: y <= 5, s: y >= 7.
  Record rec({"x <= 0", "x >= 1", "y <= 5", "y >= 7"});
  int32_t p = rec.ids[0], q = rec.ids[1], r = rec.ids[2], s = rec.ids[3];
  std::vector<int32_t> m = rec.Model({1, 1, 1, 1});
  struct Case {
    uint32_t kind;
    std::vector<int32_t> in, out;
  };
  // The ids that remain keep their input order. In {p, r, s, q} the atoms up to s already
  // contradict each other before q is reached, so r and s stay rather than p and q. The interval
  // kind is returned whole, although r plays no part in the contradiction.
  const Case cases[] = {
      {THEORY_CONFLICT_LIA, {p, q, r}, {p, q}},
      {THEORY_CONFLICT_LIA, {r, q, p}, {q, p}},
      {THEORY_CONFLICT_LIA, {q, r, p}, {q, p}},
      {THEORY_CONFLICT_LIA, {p, r, s, q}, {r, s}},  // the first contradiction found stays
      {THEORY_CONFLICT_LIA, {p}, {p}},               // one id: left alone
      {THEORY_CONFLICT_INT_INTERVAL, {p, q, r}, {p, q, r}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "case of " << c.in.size() << " ids, kind " << c.kind);
    TheoryConflict conflict{c.kind, static_cast<int32_t>(c.in.size()), nullptr};
    conflict.ids = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * c.in.size()));
    memcpy(conflict.ids, c.in.data(), sizeof(int32_t) * c.in.size());
    conflict_core_minimize(rec.d, m.data(), &conflict);
    EXPECT_EQ(std::vector<int32_t>(conflict.ids, conflict.ids + conflict.count), c.out);
    TheoryConflict_clear(&conflict);
  }
  // theory_check reports a core of the arithmetic atoms that fail.
  TheoryConflict conflict;
  // The struct is declared without initial values, so it must be reset before theory_check fills
  // it.
  TheoryConflict_reset(&conflict);
  std::vector<int32_t> two = rec.Model({1, 1, -1, -1});
  EXPECT_EQ(theory_check(rec.d, two.data(), &conflict), 0);
  EXPECT_EQ(conflict.kind, THEORY_CONFLICT_LIA);
  std::vector<int32_t> ids(conflict.ids, conflict.ids + conflict.count);
  // The order of ids within a core is not part of the contract, so they are sorted first. The
  // expected list relies on p having the smaller id, because it was registered first.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{p, q}));
  TheoryConflict_clear(&conflict);
}

// The row budget never refutes: a model whose refutation needs more rows
// than allowed is consistent.
TEST_F(TheoryCombineTest, RowBudgetGivesConsistent) {
  // Bounds alone cannot refute these atoms, so the interval check after
  // the combination answers 1 as well.
  Record rec({"x <= y", "(y + 1) <= x"});
  std::vector<int32_t> m = rec.Model({1, 1});
  // The two atoms add up to 1 <= 0, but that row has to be derived, and a budget of 0 does not
  // allow it.
  fme_set_row_budget(0);
  TheoryConflict conflict;
  TheoryConflict_reset(&conflict);
  EXPECT_EQ(theory_check(rec.d, m.data(), &conflict), 1);
  EXPECT_EQ(conflict.count, 0);
  // Lifts the budget again. The same model is now refuted, which shows that the answer before came
  // from the budget and not from the atoms.
  FmeReset();
  EXPECT_EQ(theory_check(rec.d, m.data(), &conflict), 0);
  TheoryConflict_clear(&conflict);
}

}  // namespace
