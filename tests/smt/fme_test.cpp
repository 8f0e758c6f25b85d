/*
 * Tests a Fourier-Motzkin feasibility check for linear constraints in its GMP, 64-bit and combined
 * entry points. Systems are written as plain rows, turned into the linked lists the check works
 * on, and run through small wrappers that return the answer, 1 for feasible and 0 for infeasible,
 * plus the core of row ids in the GMP form. Table tests pin edge cases, special constants,
 * duplicate rows, printing and error messages, while a random test compares refutations with a
 * brute-force search. Tests that expect an error or printed text run in a child whose output is
 * compared as a string.
 */
#include "smt/fme.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

// One constraint, read as c[0] + c[1]*x1 + c[2]*x2 + ... compared with 0 by rel. So x <= 4 is {-4,
// 1} with kFmeLe, and x >= 5 is {5, -1}, since 5 - x <= 0.
struct Row {
  std::vector<long> c;  // entry 0 the constant
  int32_t rel;
  // Ids that a refutation reports back; a row made by combining others carries the ids of its
  // sources.
  std::vector<int32_t> core;
};

// An id of -1 means that no variable of the system stands for that special constant.
constexpr FmeSpecialIds kNoSpecial{-1, -1, -1, -1};

// Lists keep the order of rows (the first row ends at the front).
InequListGmp *GmpList(const std::vector<Row> &rows, int32_t n) {
  InequListGmp *l = InequListGmp_new();
  // Push adds at the front, so the rows are walked from last to first.
  for (size_t k = rows.size(); k-- > 0;) {
    const Row &r = rows[k];
    InequListGmp *node = InequListGmp_node(n, r.rel, r.core.data(), static_cast<int32_t>(r.core.size()));
    // Rows may be shorter than n + 1; the remaining entries keep what the node constructor put
    // there.
    for (size_t i = 0; i < r.c.size(); i++) mpz_set_si(node->vec[i], r.c[i]);
    l = InequListGmp_push(l, node);
  }
  return l;
}

// The 64-bit nodes take no core, so the ids of a Row are dropped here.
InequList *List64(const std::vector<Row> &rows, int32_t n) {
  InequList *l = InequList_new();
  for (size_t k = rows.size(); k-- > 0;) {
    InequList *node = InequList_node(n, rows[k].rel);
    for (size_t i = 0; i < rows[k].c.size(); i++) node->vec[i] = rows[k].c[i];
    l = InequList_push(l, node);
  }
  return l;
}

struct GmpResult {
  int answer;
  std::vector<int32_t> core;
};

GmpResult RunGmp(const std::vector<Row> &eqs, const std::vector<Row> &ineqs, int32_t n,
                 FmeSpecialIds sp = kNoSpecial) {
  InequListGmp *e = GmpList(eqs, n);
  // Indexed by variable id, hence n + 1 entries; 1 lets the check eliminate that variable.
  std::vector<int32_t> present(n + 1, 1);
  int32_t cnt = 0;
  int32_t *core = nullptr;
  // The inequality list is handed over and must not be used or freed afterwards, whereas the
  // equality list stays with the caller.
  int a = fme_check_gmp(e, GmpList(ineqs, n), present.data(), n, sp, &cnt, &core);
  free_InequList_gmp(e, n);
  // With no core, cnt is 0 and core null, which gives an empty vector.
  GmpResult r{a, std::vector<int32_t>(core, core + cnt)};
  free(core);
  return r;
}

int Run64(const std::vector<Row> &eqs, const std::vector<Row> &ineqs, int32_t n, FmeSpecialIds sp = kNoSpecial) {
  InequList *e = List64(eqs, n);
  std::vector<int32_t> present(n + 1, 1);
  int a = fme_check(e, List64(ineqs, n), present.data(), n, sp);
  InequList_free(e);
  return a;
}

// Runs the entry point that is expected to agree with the GMP answer even where fme_check alone is
// weaker, as with strict rows.
int RunInt64(const std::vector<Row> &eqs, const std::vector<Row> &ineqs, int32_t n) {
  InequList *e = List64(eqs, n);
  std::vector<int32_t> present(n + 1, 1);
  int a = fme_check_int64(e, List64(ineqs, n), present.data(), n, kNoSpecial);
  InequList_free(e);
  return a;
}

std::string Printed(const std::vector<Row> &rows, int32_t n) {
  InequListGmp *l = GmpList(rows, n);
  // Printing leaves the list with the caller, so it is freed here after the child has run.
  ChildResult r = RunInChild([&] { print_InequList_gmp(l, n); });
  free_InequList_gmp(l, n);
  return r.out;
}

class FmeTest : public SmtTest {
 protected:
  void TearDown() override {
    // Runs before the base teardown, and is the only cleanup after a test that changes the row
    // budget.
    FmeReset();
    SmtTest::TearDown();
  }
};

TEST_F(FmeTest, EdgeCasesOfTheCheck) {
  struct Case {
    const char *name;
    std::vector<Row> eqs, ineqs;
    int answer;
    std::vector<int32_t> core;
    int answer64 = -1;  // the 64-bit form, when it differs
  };
  // A case is refuted when elimination leaves a false constant row. In BoundsMeet, x - 4 <= 0 plus
  // 5 - x <= 0 gives 1 <= 0; in StrictBothWays the sum is 0 < 0, which is false, but 0 <= 0 in the
  // 64-bit reading is true.
  const Case cases[] = {
      {"Empty", {}, {}, 1, {}},
      {"EqualitySubstituted", {{{-3, 1}, kFmeEq, {1}}}, {{{-2, 1}, kFmeLe, {2}}}, 0, {1, 2}},
      {"EqualityWithoutPivot", {{{5, 0}, kFmeEq, {7}}}, {}, 0, {7}},
      {"StrictBothWays", {}, {{{0, 1, -1}, kFmeLt, {1}}, {{0, -1, 1}, kFmeLt, {2}}}, 0, {1, 2}, 1},
      {"WeakBothWays", {}, {{{0, 1, -1}, kFmeLe, {1}}, {{0, -1, 1}, kFmeLe, {2}}}, 1, {}},
      {"BoundsMeet", {}, {{{-4, 1}, kFmeLe, {1}}, {{5, -1}, kFmeLe, {2}}}, 0, {1, 2}},
      {"RowsWithoutCore", {}, {{{1, 0}, kFmeLe, {}}}, 0, {}},
      // x = y, y <= 3, x >= 4 through two equality substitutions.
      {"ChainedEqualities",
       {{{0, 1, -1, 0}, kFmeEq, {1}}, {{0, 0, 1, -1}, kFmeEq, {2}}},
       {{{-3, 0, 0, 1}, kFmeLe, {3}}, {{4, -1, 0, 0}, kFmeLe, {4}}, {{0, 0, 0, 0}, kFmeLe, {5}}},
       0,
       {4, 1, 2, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The rows name at most three variables, so one n serves the whole table, including the
    // shorter rows.
    int32_t n = 3;
    GmpResult r = RunGmp(c.eqs, c.ineqs, n);
    EXPECT_EQ(r.answer, c.answer);
    std::vector<int32_t> got = r.core, want = c.core;
    // The order of ids in a core is not part of the contract, so both sides are sorted.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // The 64-bit form reads a remaining row as "<= 0" whatever its relation.
    EXPECT_EQ(Run64(c.eqs, c.ineqs, n), c.answer64 != -1 ? c.answer64 : c.answer);
    EXPECT_EQ(RunInt64(c.eqs, c.ineqs, n), c.answer);
  }
}

TEST_F(FmeTest, SpecialVariablesAreEvaluatedAtTheirValues) {
  // Variable 1 is SMT_INT8_MAX, 2 SMT_INT32_MAX, 3 an ordinary x.
  FmeSpecialIds sp{1, -1, 2, -1};
  struct Case {
    const char *name;
    std::vector<Row> eqs, ineqs;
    int answer;
  };
  // Specials are replaced by their value: -127 + 127 = 0 holds, while -126 + 127 = 1 does not. In
  // the Int32 cases, adding the rows cancels x and leaves 2147483648 - 2147483647 = 1 <= 0, which
  // fails, or 0 <= 0, which holds.
  const Case cases[] = {
      {"Int8Equals127", {{{-127, 1, 0, 0}, kFmeEq, {1}}}, {}, 1},
      {"Int8Equals126", {{{-126, 1, 0, 0}, kFmeEq, {1}}}, {}, 0},
      // x - SMT_INT32_MAX <= 0 and x >= 2147483648.
      {"Int32NeverEliminated", {}, {{{0, 0, -1, 1}, kFmeLe, {1}}, {{2147483648L, 0, 0, -1}, kFmeLe, {2}}}, 0},
      {"Int32Reachable", {}, {{{0, 0, -1, 1}, kFmeLe, {1}}, {{2147483647L, 0, 0, -1}, kFmeLe, {2}}}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunGmp(c.eqs, c.ineqs, 3, sp).answer, c.answer);
  }
  // The 64-bit form on the 8-bit case (its values stay in range).
  EXPECT_EQ(Run64({{{-127, 1, 0, 0}, kFmeEq, {}}}, {}, 3, sp), 1);
  EXPECT_EQ(Run64({{{-126, 1, 0, 0}, kFmeEq, {}}}, {}, 3, sp), 0);
  // SMT_INT64_MAX in the 64-bit form: a positive coefficient is infeasible.
  FmeSpecialIds sp64{-1, -1, -1, 1};
  EXPECT_EQ(Run64({}, {{{0, 1, 0, 0}, kFmeLe, {}}}, 3, sp64), 0);
  EXPECT_EQ(Run64({}, {{{0, -1, 0, 0}, kFmeLe, {}}}, 3, sp64), 1);
}

// Feeds two rows through the check with x bounded the other way, so that the
// merged row alone decides: the surviving bound shows which row was kept.
TEST_F(FmeTest, DuplicateRowsKeepTheTighterBound) {
  struct Case {
    const char *name;
    Row a, b;
    // Left empty when the case does not pin which rows are named.
    std::vector<int32_t> core;  // with x >= 4 (id 9) the core names the kept row
    int answer;
  };
  const Case cases[] = {
      {"LeBeatsLooserLt", {{-4, 1}, kFmeLe, {1}}, {{-5, 1}, kFmeLt, {2}}, {}, 1},
      {"LtBeatsLeAtSameBound", {{-4, 1}, kFmeLe, {1}}, {{-4, 1}, kFmeLt, {2}}, {2, 9}, 0},
      // One row is left: the core holds it and x >= 4.
      {"NormalisedByGcd", {{-4, 2}, kFmeLe, {1}}, {{-2, 1}, kFmeLe, {2}}, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both input orders are tried, so that the result cannot depend on which duplicate arrives
    // first.
    for (int order = 0; order < 2; order++) {
      Row first = order == 0 ? c.a : c.b, second = order == 0 ? c.b : c.a;
      GmpResult r = RunGmp({}, {first, second, {{4, -1}, kFmeLe, {9}}}, 1);
      EXPECT_EQ(r.answer, c.answer);
      if (c.answer == 0) {
        EXPECT_EQ(r.core.size(), 2u);
      }
      if (!c.core.empty()) {
        std::vector<int32_t> got = r.core;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.core);
      }
    }
  }
  // x <= 4 and x < 5 (x - 5 < 0) in either order: the kept row is x - 4 <= 0,
  // so with x >= 4 the system stays feasible and with x >= 5 it fails on row 1.
  for (int order = 0; order < 2; order++) {
    Row a{{-4, 1}, kFmeLe, {1}}, b{{-5, 1}, kFmeLt, {2}};
    GmpResult r = RunGmp({}, {order == 0 ? a : b, order == 0 ? b : a, {{5, -1}, kFmeLe, {9}}}, 1);
    // The answer alone cannot tell the rows apart, since x < 5 also contradicts x >= 5; the core
    // naming row 1 does.
    EXPECT_EQ(r.answer, 0);
    std::sort(r.core.begin(), r.core.end());
    EXPECT_EQ(r.core, (std::vector<int32_t>{1, 9}));
  }
}

TEST_F(FmeTest, VariableChoice) {
  // x (id 1): 3 positive, 1 negative; y (id 2): 2 and 2. x costs 3 and goes
  // first, so the split on x sees the original four rows.
  std::vector<Row> rows = {{{0, 1, 1}, kFmeLe, {1}},
                           {{0, 1, -1}, kFmeLe, {2}},
                           {{-1, 1, 0}, kFmeLe, {3}},
                           {{0, -1, 1}, kFmeLe, {4}},
                           {{0, 0, -1}, kFmeLe, {5}}};
  InequListGmp *l = GmpList(rows, 2);
  // Splits the list by the sign of the coefficient of x. The nodes move into the three result
  // lists, so l is not freed below.
  XnPartition onx = eliminate_xn_gmp(l, 1);
  int pos = 0, neg = 0;
  // A list ends in a sentinel node whose next is null, so the loop stops before counting it.
  for (InequListGmp *r = onx.positive; r->next != nullptr; r = r->next) pos++;
  for (InequListGmp *r = onx.negative; r->next != nullptr; r = r->next) neg++;
  EXPECT_EQ(pos * neg, 3);
  // Adds every positive row to every negative one, scaled so that x cancels: row 3, x - 1 <= 0,
  // and row 4, y - x <= 0, give y - 1 <= 0. The two input lists survive and are freed separately.
  InequListGmp *pairs = generate_new_constraint_list_gmp(onx.positive, onx.negative, 2, 1);
  int combined = 0;
  for (InequListGmp *r = pairs; r->next != nullptr; r = r->next) {
    combined++;
    EXPECT_EQ(mpz_sgn(r->vec[1]), 0);
    // A combined row holds the ids of both parents, here always two different ones.
    EXPECT_EQ(r->core_cnt, 2);
  }
  EXPECT_EQ(combined, 3);
  // The rest list keeps the input order: only row 5 is free of x.
  ASSERT_NE(onx.rest->vec, nullptr);
  EXPECT_EQ(onx.rest->core[0], 5);
  free_InequList_gmp(pairs, 2);
  free_InequList_gmp(onx.positive, 2);
  free_InequList_gmp(onx.negative, 2);
  free_InequList_gmp(onx.rest, 2);
  // x = y = 0 satisfies all five rows.
  EXPECT_EQ(RunGmp({}, rows, 2).answer, 1);
}

TEST_F(FmeTest, PrintedRows) {
  // Zero coefficients are skipped and a coefficient of 1 is written out. A zero constant is
  // omitted too, unless the row has no terms at all, when a single 0 is printed.
  EXPECT_EQ(Printed({{{3, -2, 0, 1}, kFmeLe, {}}}, 3), "3-2*x1+1*x3 <= 0\n\n");
  EXPECT_EQ(Printed({{{0, -1, 5}, kFmeLt, {}}}, 2), "-1*x1+5*x2 < 0\n\n");
  EXPECT_EQ(Printed({{{0, 0}, kFmeEq, {}}}, 1), "0 = 0\n\n");
}

TEST_F(FmeTest, RowBudgetAnswersFeasible) {
  // x_i + x_j <= -1 and -x_i - x_j <= -1 for all pairs: infeasible, but the
  // elimination needs more rows than the lowered budget allows.
  const int32_t n = 8;
  std::vector<Row> rows;
  for (int i = 1; i <= n; i++) {
    for (int j = i + 1; j <= n; j++) {
      // The ids count up from 1 to 56, two rows for each of the 28 pairs.
      Row a{std::vector<long>(n + 1, 0), kFmeLe, {static_cast<int32_t>(rows.size() + 1)}};
      a.c[0] = 1;
      a.c[i] = 1;
      a.c[j] = 1;
      rows.push_back(a);
      Row b{std::vector<long>(n + 1, 0), kFmeLe, {static_cast<int32_t>(rows.size() + 1)}};
      b.c[0] = 1;
      b.c[i] = -1;
      b.c[j] = -1;
      rows.push_back(b);
    }
  }
  // Adding the two rows of one pair gives 2 <= 0, so the system is refuted under the default
  // budget.
  EXPECT_EQ(RunGmp({}, rows, n).answer, 0);
  fme_set_row_budget(50);
  GmpResult r = RunGmp({}, rows, n);
  // Answer 1 therefore means only that no refutation was found, and it comes without a core.
  EXPECT_EQ(r.answer, 1);
  EXPECT_TRUE(r.core.empty());
}

TEST_F(FmeTest, OverflowMessagesOfThe64BitForm) {
  struct Case {
    const char *name;
    std::vector<Row> eqs, ineqs;
    const char *out;
  };
  // Cancelling a variable scales both rows to the lcm of its coefficients. With 1 and 3 the first
  // row is multiplied by 3, and 2000000000 * 3 leaves the 32-bit range; in Sum both factors are 1,
  // and the addition 2000000000 + 2000000000 overflows instead.
  const Case cases[] = {
      {"PositiveRowProduct",
       {},
       {{{2000000000, 0, 1}, kFmeLe, {}}, {{0, 0, -3}, kFmeLe, {}}},
       "mul overflow13\n"},
      {"NegativeRowProduct",
       {},
       {{{0, 0, 3}, kFmeLe, {}}, {{2000000000, 0, -1}, kFmeLe, {}}},
       "mul overflow14\n"},
      {"Sum", {}, {{{2000000000, 0, 1}, kFmeLe, {}}, {{2000000000, 0, -1}, kFmeLe, {}}}, "add overflow\n"},
      {"SubstitutedRow", {{{0, 3, 0}, kFmeEq, {}}}, {{{2000000000, 1, 1}, kFmeLe, {}}}, "mul overflow12\n"},
      {"SubstitutedEquality",
       {{{2000000000, 1, 0}, kFmeEq, {}}},
       {{{0, -3, 1}, kFmeLe, {}}},
       "mul overflow10\nnum:1, r1[num]:1, r2[num]:-3\n"
       "lcm : 3, m1:3, m2:1, i: 0, r1[i]:2000000000, r2[i]:0\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The status printed after the message shows that the check was abandoned with -1 rather than
    // returning an answer.
    ChildResult r = RunInChild([&] { printf("%d\n", GuardedStatus([&] { Run64(c.eqs, c.ineqs, 2); })); });
    EXPECT_EQ(r.out, std::string(c.out) + "-1\n");
  }
}

TEST_F(FmeTest, ConversionKeepsRowsAndOrder) {
  InequList *l = List64({{{-5, 2}, kFmeLt, {}}, {{7, -1}, kFmeEq, {}}}, 1);
  InequListGmp *g = mpz_init_set_smt_int(l, 1);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(mpz_get_si(g->vec[0]), -5);
  EXPECT_EQ(mpz_get_si(g->vec[1]), 2);
  EXPECT_EQ(g->relation, kFmeLt);
  EXPECT_EQ(mpz_get_si(g->next->vec[0]), 7);
  EXPECT_EQ(g->next->relation, kFmeEq);
  EXPECT_EQ(g->next->next->vec, nullptr);
  EXPECT_EQ(g->next->next->next, nullptr);
  EXPECT_EQ(mpz_init_set_smt_int(nullptr, 1), nullptr);
  EXPECT_EQ(mpz_init_set_smt_int(l, -1), nullptr);
  // l is still intact after the conversion, which copied its values; all three lists are freed
  // independently.
  InequList *c = copy_InequList(l, 1);
  EXPECT_EQ(c->vec[0], -5);
  EXPECT_EQ(c->next->vec[0], 7);
  free_InequList_gmp(g, 1);
  InequList_free(c);
  InequList_free(l);
  // The result can be negative, so dividing a row by it would flip the signs and with them the
  // direction of an inequality.
  EXPECT_EQ(gcd_int64(-3, 6), -3);
  EXPECT_EQ(gcd_int64(12, 18), 6);
  EXPECT_TRUE(fits_int32_sum(2147483647, 0));
  EXPECT_FALSE(fits_int32_sum(2147483647, 1));
}

// Whether a point satisfies a row.
bool Holds(const Row &r, const std::vector<long> &x) {
  long s = r.c[0];
  for (size_t i = 1; i < r.c.size(); i++) s += r.c[i] * x[i];
  return r.rel == kFmeEq ? s == 0 : r.rel == kFmeLt ? s < 0 : s <= 0;
}

// Tries every integer point with coordinates from -box to box, counting like an odometer: after
// (3, 3, -3) the first two wrap to -3 and the third becomes -2. The search ends when all n
// coordinates wrap.
bool BoxHasPoint(const std::vector<Row> &rows, int32_t n, int box) {
  std::vector<long> x(n + 1, -box);
  for (;;) {
    bool all = true;
    for (const Row &r : rows) all = all && Holds(r, x);
    if (all) return true;
    int i = 1;
    while (i <= n && x[i] == box) x[i++] = -box;
    if (i > n) return false;
    x[i]++;
  }
}

TEST_F(FmeTest, RandomSystemsAgainstBruteForce) {
  // The fixed seed makes a failing iteration reproducible.
  std::mt19937 rng(30);
  const int32_t n = 3;
  const int box = 3;
  int infeasible = 0;
  for (int iter = 0; iter < 400; iter++) {
    std::vector<Row> eqs, ineqs, all;
    int32_t id = 1;
    for (int32_t v = 1; v <= n; v++) {  // the box: -box <= x_v <= box
      // The bounds are part of the system itself, so searching the box covers every integer
      // solution. Every row gets its own id, which lets a core be mapped back to rows.
      Row up{std::vector<long>(n + 1, 0), kFmeLe, {id++}};
      up.c[0] = -box;
      up.c[v] = 1;
      Row down{std::vector<long>(n + 1, 0), kFmeLe, {id++}};
      down.c[0] = -box;
      down.c[v] = -1;
      ineqs.push_back(up);
      ineqs.push_back(down);
    }
    int count = 1 + static_cast<int>(rng() % 5);
    for (int k = 0; k < count; k++) {
      Row r{std::vector<long>(n + 1, 0), kFmeLe, {id++}};
      for (int32_t i = 0; i <= n; i++) r.c[i] = static_cast<long>(rng() % 7) - 3;
      // Overwrites the constant drawn in the loop with one from -4 to 4. The earlier draw still
      // advances the generator, so dropping it would change all later systems.
      r.c[0] = static_cast<long>(rng() % 9) - 4;
      int pick = static_cast<int>(rng() % 6);
      if (pick == 0) {
        r.rel = kFmeEq;
        eqs.push_back(r);
      } else {
        if (pick == 1) r.rel = kFmeLt;
        ineqs.push_back(r);
      }
    }
    all = ineqs;
    all.insert(all.end(), eqs.begin(), eqs.end());
    SCOPED_TRACE(iter);
    GmpResult r = RunGmp(eqs, ineqs, n);
    // The 64-bit form ignores strictness in its last step: never more refutations.
    int a64 = Run64(eqs, ineqs, n);
    ASSERT_TRUE(a64 == r.answer || a64 == 1);
    ASSERT_EQ(RunInt64(eqs, ineqs, n), r.answer);
    // Only refutations are checked against points: a feasible system may have fractional solutions
    // alone, as 2x = 1 does.
    if (r.answer == 1) continue;
    infeasible++;
    ASSERT_FALSE(BoxHasPoint(all, n, box));
    ASSERT_FALSE(r.core.empty());
    std::vector<Row> ceqs, cineqs;
    for (const Row &row : all) {
      if (std::find(r.core.begin(), r.core.end(), row.core[0]) == r.core.end()) continue;
      (row.rel == kFmeEq ? ceqs : cineqs).push_back(row);
    }
    // The rows named by the core must be contradictory without the others.
    ASSERT_EQ(RunGmp(ceqs, cineqs, n).answer, 0);
  }
  // Guards against a run in which the checks above are hardly ever reached.
  EXPECT_GT(infeasible, 40);
}

}  // namespace

namespace {

// A row that still names a variable the caller did not let the check
// eliminate is an internal error, never read as its constant alone.
TEST_F(FmeTest, UneliminatedVariableIsAnInternalError) {
  ChildResult r = RunInChild([&] {
    printf("%d\n", GuardedStatus([&] {
             // Variable 1 is marked as not to be eliminated. Reading 1 - x <= 0 by its constant
             // alone would give 1 <= 0 and a false refutation, although x = 1 satisfies it.
             std::vector<int32_t> present = {0, 0};
             InequListGmp *e = GmpList({}, 1);
             fme_check_gmp(e, GmpList({{{1, -1}, kFmeLe, {1}}}, 1), present.data(), 1, kNoSpecial, nullptr,
                           nullptr);
           }));
  });
  EXPECT_EQ(r.out, "error in lia theory deduction, uneliminated variable in a final row\n-1\n");
}

}  // namespace
