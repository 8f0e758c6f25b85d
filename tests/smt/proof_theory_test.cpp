/*
 * Checks how proofs are recorded for equality reasoning with functions and for linear integer
 * arithmetic. In the first half, Uf builds a congruence closure and a proof table from the same
 * equations; explain_proof then walks the closure's forest and adds steps whose premises must
 * already be in the table. In the second half, rows are assumed as steps first and fme_check_proof
 * then derives new rows, each citing the steps it came from. The last tests turn atoms and
 * disequalities into terms. Conclusions are compared through their key text.
 */
#include "smt/proof_theory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/memory.h"
#include "smt/smt_infra.h"
#include "smt/smt_solver_data.h"
#include "tests/smt/smt_support.h"

namespace {

class ProofTheoryTest : public SmtTest {};

// Variable ids start at 1, so -1 matches no variable and switches the special treatment off.
constexpr FmeSpecialIds kNoSpecial{-1, -1, -1, -1};


std::string Key(ProofTerm *term) {
  char *text = ProofTerm2str(term);
  std::string s = text;
  free(text);
  ProofTermFree(term);
  return s;
}

// Unlike Key, this leaves the term alone, since the conclusion still belongs to the table.
std::string KeyOf(const ProofTable *table, int32_t id) {
  char *text = ProofTerm2str(table->steps[id]->conclusion);
  std::string s = text;
  free(text);
  return s;
}

std::vector<int32_t> Premises(const ProofTable *table, int32_t id) {
  const ProofNode *node = table->steps[id];
  return std::vector<int32_t>(node->premises, node->premises + node->premise_count);
}

// Solver data with variables 1..var_cnt and further names; curried names map
// to their (first, second) pair.
struct Names {
  std::vector<std::string> names;  // from id 1
  int32_t var_cnt;
  std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> curried;
};

SmtSolverData *Data(const Names &spec) {
  SmtSolverData *data = smt_solver_data_new();
  data->var_cnt = spec.var_cnt;
  data->name_table_size = static_cast<int32_t>(spec.names.size());
  // One slot more than there are names, because ids count from 1 and slot 0 stays null.
  data->var_names = static_cast<char **>(xmalloc(sizeof(char *) * (spec.names.size() + 1)));
  data->var_names[0] = nullptr;
  for (size_t i = 0; i < spec.names.size(); i++)
    data->var_names[i + 1] = xstrdup(spec.names[i].c_str());
  for (const auto &[id, pair] : spec.curried) {
    // The pair is allocated on the heap and handed to the table with the name as key. For {4, {3,
    // 1}} the key is names[3], since the vector counts from 0, and the value says that name 4 is
    // name 3 applied to name 1.
    int32_t *value = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * 2));
    value[0] = pair.first;
    value[1] = pair.second;
    const std::string &name = spec.names[id - 1];
    hs_table_insert(data->curried_table, name.c_str(), static_cast<uint32_t>(name.size()), value);
  }
  return data;
}

// With b = -1 the entry states a = c between two names; otherwise it states that a applied to b
// equals c. So {1, -1, 2} is x = y, and {3, 1, 4} is f(a) = c1.
struct Eq {
  int32_t a, b, c;
};

EquationNode *List(const std::vector<Eq> &eqs) {
  // The list ends in a dummy node, and entries are pushed from last to first so that the finished
  // list keeps the order of eqs.
  EquationNode *l = EquationNode_new(0, -1, 0);
  for (size_t k = eqs.size(); k-- > 0;)
    l = EquationNode_push(l, EquationNode_new(eqs[k].a, eqs[k].b, eqs[k].c));
  return l;
}

// A closure of eqs with the variable equations assumed in the table.
struct Uf {
  SmtSolverData *data;
  ProofTable *table = ProofTableNew();
  CongruenceClosure *cc;
  int32_t n;
  Uf(const Names &names, const std::vector<Eq> &eqs) : data(Data(names)) {
    n = static_cast<int32_t>(names.names.size());
    cc = cc_new(n);
    // Closure and table are fed from the same list. explain_proof relies on that: an equation
    // merged into the closure but not assumed in the table makes it fail, as a later test
    // provokes.
    EquationNode *l = List(eqs);
    cc_merge_list(cc, l);
    uf_proof_assume_eq(l, table, data);
    EquationNode_list_free(l);
  }
  ~Uf() {
    // cc_free needs the same n that cc_new was given, so it is kept as a member.
    cc_free(cc, n);
    ProofTableFree(table);
    smt_solver_data_free(data);
  }
  int32_t Find(ProofTerm *term) {
    // Searches conclusions in the main text table only and gives -1 when there is none. The term
    // is consumed in either case.
    const int32_t id = ProofTermFindStep(term, table->concl_table, nullptr);
    ProofTermFree(term);
    return id;
  }
  // Orientation counts: the key of x = y differs from that of y = x, which lets the tests tell a
  // step from its symmetric one.
  std::string EqKey(int32_t x, int32_t y) {
    return Key(ProofTermEq(var2ProofTerm(x, data), var2ProofTerm(y, data)));
  }
};

const Names kXyz{{"x", "y", "z"}, 3, {}};

TEST_F(ProofTheoryTest, AssumedEquationsGetTheirArithmeticRows) {
  Uf uf(kXyz, {{1, -1, 2}});
  // One variable equation yields three steps: the assumption and two rows derived from it, x - y =
  // 0 and y - x = 0. Rows list the constant first, so the first is (0, 1, -1, 0) over three
  // variables.
  ASSERT_EQ(uf.table->step_count, 3);
  EXPECT_EQ(uf.table->steps[1]->rule, RULE_ASSUME);
  EXPECT_EQ(KeyOf(uf.table, 1), "func5(VAR_1,VAR_2)");
  for (int32_t id : {2, 3}) {
    EXPECT_EQ(uf.table->steps[id]->rule, RULE_ARITH_TRANS);
    EXPECT_EQ(Premises(uf.table, id), std::vector<int32_t>{1});
  }
  EXPECT_EQ(KeyOf(uf.table, 2), "func10(0,1,-1,0)");
  EXPECT_EQ(KeyOf(uf.table, 3), "func10(0,-1,1,0)");
}

TEST_F(ProofTheoryTest, ReflexivityIsOneStepReusedTheSecondTime) {
  Uf uf(kXyz, {});
  testing::internal::CaptureStdout();
  const int32_t first = explain_proof(uf.cc, uf.table, uf.data, 2, 2);
  const int32_t count = uf.table->step_count;
  // The second request must find the first step by its conclusion instead of adding another, so
  // both the id and the step count stay the same.
  const int32_t second = explain_proof(uf.cc, uf.table, uf.data, 2, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, second);
  EXPECT_EQ(uf.table->step_count, count);
  EXPECT_EQ(uf.table->steps[first]->rule, RULE_REFL);
  EXPECT_EQ(uf.table->steps[first]->premise_count, 0);
  EXPECT_EQ(KeyOf(uf.table, first), "func5(VAR_2,VAR_2)");
  EXPECT_FALSE(out.empty());  // each REFL step is shown before it is added
}

TEST_F(ProofTheoryTest, TransitivityOverAssumptionsAndTheirSymmetry) {
  Uf uf(kXyz, {{1, -1, 2}, {2, -1, 3}});
  // Pins the forest to 1 -> 2 <- 3. The premises expected below depend on this path through y, so
  // another shape should stop the test here.
  ASSERT_EQ(uf.cc->forest[1].parent, 2);
  ASSERT_EQ(uf.cc->forest[3].parent, 2);
  const int32_t xy = uf.Find(ProofTermVarEq(1, 2));
  const int32_t yz = uf.Find(ProofTermVarEq(2, 3));
  const int32_t xz = explain_proof(uf.cc, uf.table, uf.data, 1, 3);
  EXPECT_EQ(uf.table->steps[xz]->rule, RULE_TRANS);
  EXPECT_EQ(Premises(uf.table, xz), (std::vector<int32_t>{xy, yz}));
  EXPECT_EQ(KeyOf(uf.table, xz), uf.EqKey(1, 3));

  // The path z, y, x runs against both assumptions. Each link therefore needs a SYMM step first, z
  // = y from y = z and y = x from x = y, and TRANS cites those two in path order.
  const int32_t zx = explain_proof(uf.cc, uf.table, uf.data, 3, 1);
  EXPECT_EQ(uf.table->steps[zx]->rule, RULE_TRANS);
  EXPECT_EQ(KeyOf(uf.table, zx), uf.EqKey(3, 1));
  const std::vector<int32_t> premises = Premises(uf.table, zx);
  ASSERT_EQ(premises.size(), 2u);
  const int32_t flipped[2] = {yz, xy};
  const std::string concl[2] = {uf.EqKey(3, 2), uf.EqKey(2, 1)};
  for (int k = 0; k < 2; k++) {
    const ProofNode *symm = uf.table->steps[premises[k]];
    EXPECT_EQ(symm->rule, RULE_SYMM);
    EXPECT_EQ(Premises(uf.table, premises[k]), std::vector<int32_t>{flipped[k]});
    EXPECT_EQ(KeyOf(uf.table, premises[k]), concl[k]);
  }
}

TEST_F(ProofTheoryTest, CongruenceOverCurriedNames) {
  // a, b variables; f a function name; c1 = f(a), c2 = f(b) curried.
  const Names names{{"a", "b", "f", "f_e1", "f_e2"}, 2, {{4, {3, 1}}, {5, {3, 2}}}};
  Uf uf(names, {{3, 1, 4}, {3, 2, 5}, {1, -1, 2}});
  // The two names are joined by one edge, and which of them is the child is left to the closure.
  // The sum checks the edge kind without knowing the side, as the other name must then add zero.
  ASSERT_EQ(uf.cc->forest[4].kind + uf.cc->forest[5].kind, PROOF_EDGE_CONGRUENCE);
  const int32_t x = uf.cc->forest[4].parent == 5 ? 4 : 5;
  // The ids are 4 and 5, so 9 - x is the other end of the edge.
  const int32_t y = 9 - x;
  EXPECT_EQ(Key(var2ProofTerm(4, uf.data)), "f(VAR_1)");
  const int32_t ab = uf.Find(ProofTermVarEq(1, 2));
  const int32_t cong = explain_proof(uf.cc, uf.table, uf.data, x, y);
  const ProofNode *node = uf.table->steps[cong];
  EXPECT_EQ(node->rule, RULE_CONG);
  // Both sides apply the same f, so only the argument pair needs a proof. It is the assumption a =
  // b itself, with no step in between.
  EXPECT_EQ(Premises(uf.table, cong), std::vector<int32_t>{ab});
  ASSERT_EQ(node->arg_count, 1);
  EXPECT_EQ(node->args[0]->kind, PROOF_ARG_TEXT);
  EXPECT_STREQ(node->args[0]->text, "f");
  EXPECT_EQ(KeyOf(uf.table, cong), uf.EqKey(x, y));
  EXPECT_EQ(uf.EqKey(4, 5), "func5(f(VAR_1),f(VAR_2))");
}

TEST_F(ProofTheoryTest, TermsOfVariables) {
  // ids 1-2 variables, 3 a function name, 4 = f(1), 5 = f(1)(2), 6 and 7
  // curried into each other.
  const Names names{{"a", "b", "f", "fa", "fab", "p", "q"},
                    2,
                    {{4, {3, 1}}, {5, {4, 2}}, {6, {7, 1}}, {7, {6, 1}}}};
  SmtSolverData *data = Data(names);
  EXPECT_EQ(Key(var2ProofTerm(2, data)), "VAR_2");
  // Name 3 lies above var_cnt and has no curried pair, so it is read as a function without
  // arguments.
  EXPECT_EQ(Key(var2ProofTerm(3, data)), "f()");
  // Follows the pairs down: 5 is (4, 2) and 4 is (3, 1), which ends at f. The arguments turn up
  // last one first and must be put back in order.
  EXPECT_EQ(Key(var2ProofTerm(5, data)), "f(VAR_1,VAR_2)");
  // Names 6 and 7 each have the other as first part, so the walk would not end by itself; it has
  // to notice the cycle and raise an error.
  auto r = GuardedOutput([&] { ProofTermFree(var2ProofTerm(6, data)); });
  EXPECT_EQ(r, std::make_pair(
                   -1, std::string("error in var2ProofTerm, curried names of 6 form a cycle\n")));
  smt_solver_data_free(data);
}

TEST_F(ProofTheoryTest, CongruenceOfTwoArgumentsKeepsArgumentOrder) {
  // g(a, b) = c1 and g(c, d) = c2 with a = c and b = d: curried g_a = g(a),
  // c1 = g_a(b), g_c = g(c), c2 = g_c(d).
  const Names names{{"a", "b", "c", "d", "g", "ga", "gc", "c1", "c2"},
                    4,
                    {{6, {5, 1}}, {7, {5, 3}}, {8, {6, 2}}, {9, {7, 4}}}};
  // From a = c the closure gets ga = gc, and with b = d it then gets c1 = c2. The goal thus rests
  // on two nested congruences.
  Uf uf(names, {{5, 1, 6}, {6, 2, 8}, {5, 3, 7}, {7, 4, 9}, {1, -1, 3}, {2, -1, 4}});
  const int32_t x = uf.cc->forest[8].parent == 9 ? 8 : 9;
  ASSERT_EQ(uf.cc->forest[x].kind, PROOF_EDGE_CONGRUENCE);
  // The ids are 8 and 9, so 17 - x is the other end. One CONG step must cover both curried levels,
  // with one premise for each argument and no mention of ga = gc.
  const int32_t cong = explain_proof(uf.cc, uf.table, uf.data, x, 17 - x);
  const ProofNode *node = uf.table->steps[cong];
  EXPECT_EQ(node->rule, RULE_CONG);
  EXPECT_STREQ(node->args[0]->text, "g");
  const std::vector<int32_t> premises = Premises(uf.table, cong);
  ASSERT_EQ(premises.size(), 2u);
  // First argument first, each premise oriented like the edge.
  const bool forward = x == 8;
  EXPECT_EQ(KeyOf(uf.table, premises[0]), forward ? uf.EqKey(1, 3) : uf.EqKey(3, 1));
  EXPECT_EQ(KeyOf(uf.table, premises[1]), forward ? uf.EqKey(2, 4) : uf.EqKey(4, 2));
  EXPECT_EQ(uf.EqKey(8, 9), "func5(g(VAR_1,VAR_2),g(VAR_3,VAR_4))");
}

int32_t AssumeNot(Uf &uf, int32_t x, int32_t y) {
  ProofTerm *negated = ProofTermConn(ProofTermVarEq(x, y), nullptr, PROOF_NOT);
  // The counter is raised first because its new value becomes the id of the step.
  uf.table->step_count++;
  ProofNode *step = newProofNode(nullptr, uf.table->step_count, RULE_ASSUME, negated,
                                 ProofArgTerm(ProofTermCopy(negated)), 0);
  return uf_false_gen(uf.table, step);
}

TEST_F(ProofTheoryTest, ContradictionIsRecordedOnce) {
  Uf uf(kXyz, {{1, -1, 2}, {2, -1, 3}});
  const int32_t not13 = AssumeNot(uf, 1, 3);
  const int32_t not12 = AssumeNot(uf, 1, 2);
  const int32_t contra = uf_contra_false(uf.cc, uf.table, uf.data, 1, 3);
  const ProofNode *node = uf.table->steps[contra];
  EXPECT_EQ(node->rule, RULE_UF_CONTRA_FALSE);
  EXPECT_EQ(node->conclusion->kind, PROOF_FALSE);
  // A contradiction cites the proof of the equality first and the assumed negation second. Here x
  // = z has to be derived by transitivity, whereas the negation is found as it stands.
  ASSERT_EQ(node->premise_count, 2);
  EXPECT_EQ(KeyOf(uf.table, node->premises[0]), uf.EqKey(1, 3));
  EXPECT_EQ(node->premises[1], not13);

  const int32_t count = uf.table->step_count;
  int32_t again = 0;
  // FALSE is already a conclusion in the table, so the second contradiction reports this and
  // returns the earlier step. The status is 0: it is a notice and not an internal error.
  auto r = GuardedOutput([&] { again = uf_contra_false(uf.cc, uf.table, uf.data, 1, 2); });
  EXPECT_EQ(r,
            std::make_pair(0, std::string("error in uf_false_gen, false should not appear twice")));
  EXPECT_EQ(again, contra);
  EXPECT_EQ(uf.table->step_count, count);  // x = y is an assumption: nothing new
  (void)not12;
}

TEST_F(ProofTheoryTest, FunctionTheoryErrors) {
  {
    Uf uf(kXyz, {{1, -1, 2}});
    // The equality x = y can be proved, but its negation was not assumed, so the contradiction
    // lacks its second premise.
    auto r = GuardedOutput([&] { uf_contra_false(uf.cc, uf.table, uf.data, 1, 2); });
    EXPECT_EQ(
        r,
        std::make_pair(
            -1, std::string("error in uf_contra_false, NOT 1 = 2 should have been in assume\n")));
  }
  {
    // The closure knows x = y but the table was never told.
    Uf uf(kXyz, {});
    EquationNode *l = List({{1, -1, 2}});
    cc_merge_list(uf.cc, l);
    EquationNode_list_free(l);
    // x is the child end of the edge, and with ids 1 and 2 the other end is 3 - x.
    const int32_t x = uf.cc->forest[1].parent == 2 ? 1 : 2;
    auto r = GuardedOutput([&] { explain_proof(uf.cc, uf.table, uf.data, x, 3 - x); });
    EXPECT_EQ(r.first, -1);
    EXPECT_EQ(r.second, "error in explain_proof, " + std::to_string(x) + " = " +
                            std::to_string(3 - x) + " should have been in assume\n");
  }
  {
    // c1 = g(a)(b) and c2 = h(d) with g(a) = h and b = d: the congruence
    // of c1 and c2 pairs a curried name with a plain one.
    const Names names{
        {"a", "b", "d", "g", "h", "ga", "c1", "c2"}, 3, {{6, {4, 1}}, {7, {6, 2}}, {8, {5, 3}}}};
    Uf uf(names, {{4, 1, 6}, {6, 2, 7}, {5, 3, 8}, {6, -1, 5}, {2, -1, 3}});
    const int32_t x = uf.cc->forest[7].parent == 8 ? 7 : 8;
    ASSERT_EQ(uf.cc->forest[x].kind, PROOF_EDGE_CONGRUENCE);
    // Stripping the last arguments b and d leaves ga against h. The first has a curried pair and
    // the second has none, so the two sides have different depths and no common argument list.
    auto r = GuardedOutput([&] { explain_proof(uf.cc, uf.table, uf.data, x, 15 - x); });
    EXPECT_EQ(r.first, -1);
    // Only the end is compared, because other output may come before the message.
    EXPECT_TRUE(r.second.ends_with("error in explain_proof, should have same curryfy depth"))
        << r.second;
  }
}

// ---- Arithmetic ---------------------------------------------------------------------

InequList *Rows(int32_t n, const std::vector<std::vector<int64_t>> &rows, int32_t relation) {
  InequList *list = InequList_new();
  for (size_t k = rows.size(); k-- > 0;) {
    InequList *node = InequList_node(n, relation);
    // Entry 0 is the constant and entry i the coefficient of variable i, so each row must supply n
    // + 1 numbers.
    for (int32_t i = 0; i <= n; i++) node->vec[i] = rows[k][i];
    list = InequList_push(list, node);
  }
  return list;
}

// Assumes every row of both lists (EQ0 in the main table, LE0 in the second).
void AssumeRows(ProofTable *table, const InequList *eqs, const InequList *ineqs, int32_t n) {
  // Stops at the node without a successor, which is the dummy end of the list and holds no row.
  for (const InequList *r = eqs; r->next != nullptr; r = r->next) {
    ProofTerm *term = row2ProofTerm(r->vec, n, PROOF_EQ0);
    table->step_count++;
    proof_step_add(table,
                   newProofNode(nullptr, table->step_count, RULE_ASSUME, term,
                                ProofArgTerm(ProofTermCopy(term)), 0),
                   1);
  }
  for (const InequList *r = ineqs; r->next != nullptr; r = r->next)
    lia_assume_test_row(r->vec, table, n);
}

// expected is 0 when the rows are refuted and 1 when no contradiction is found.
struct Fme {
  std::string name;
  int32_t n;
  std::vector<std::vector<int64_t>> eqs, ineqs;
  FmeSpecialIds special;
  int expected;
  std::vector<int32_t> new_rules;  // rules of the steps the check adds
};

TEST_F(ProofTheoryTest, FmeCheckProofRecordsItsSteps) {
  // Some rows traced: 1 - x <= 0 plus x <= 0 gives 1 <= 0, hence an FME step and then FALSE. With
  // x = 2, the row x - 1 <= 0 becomes 1 <= 0 by EQ_ELIM. The equalities x = 2 and x = 3 leave a
  // nonzero constant equal to 0. For a variable marked int8, x <= 128 passes while x <= 126 is
  // refuted; for int64 only the sign of the coefficient differs between the two cases.
  const Fme cases[] = {
      {"constant row", 1, {}, {{1, 0}}, kNoSpecial, 0, {RULE_ARITH_FALSE}},
      {"satisfied constant row", 1, {}, {{-1, 0}}, kNoSpecial, 1, {}},
      {"negative int64 coefficient is satisfied", 1, {}, {{5, -1}}, {-1, -1, -1, 1}, 1, {}},
      {"positive int64 coefficient is infeasible",
       1,
       {},
       {{-5, 1}},
       {-1, -1, -1, 1},
       0,
       {RULE_ARITH_FALSE}},
      {"int8 value", 1, {}, {{-128, 1}}, {1, -1, -1, -1}, 1, {}},
      {"int8 value too small", 1, {}, {{-126, 1}}, {1, -1, -1, -1}, 0, {RULE_ARITH_FALSE}},
      {"combination", 1, {}, {{1, -1}, {0, 1}}, kNoSpecial, 0, {RULE_ARITH_FME, RULE_ARITH_FALSE}},
      {"feasible combination", 2, {}, {{0, -1, 1}, {0, 1, -1}}, kNoSpecial, 1, {RULE_ARITH_FME}},
      {"substitution",
       1,
       {{-2, 1}},
       {{-1, 1}},
       kNoSpecial,
       0,
       {RULE_ARITH_EQ_ELIM, RULE_ARITH_FALSE}},
      {"feasible substitution", 1, {{-2, 1}}, {{1, -1}}, kNoSpecial, 1, {RULE_ARITH_EQ_ELIM}},
      {"equality without variable", 1, {{3, 0}}, {}, kNoSpecial, 0, {RULE_ARITH_FALSE}},
      {"equality over int64 alone", 1, {{3, -1}}, {}, {-1, -1, -1, 1}, 0, {RULE_ARITH_FALSE}},
      {"equality into equality",
       2,
       {{-2, 1, 1}, {0, 1, -1}},
       {},
       kNoSpecial,
       1,
       {RULE_ARITH_EQ_ELIM}},
      {"equalities disagree",
       1,
       {{-2, 1}, {-3, 1}},
       {},
       kNoSpecial,
       0,
       {RULE_ARITH_EQ_ELIM, RULE_ARITH_FALSE}},
  };
  for (const Fme &c : cases) {
    SCOPED_TRACE(c.name);
    ProofTable *table = ProofTableNew();
    InequList *eqs = Rows(c.n, c.eqs, kFmeEq);
    InequList *ineqs = Rows(c.n, c.ineqs, kFmeLe);
    // The rows must be in the table before the check, which looks up the step of each row it uses
    // as a premise. Ids above the count taken next belong to the check.
    AssumeRows(table, eqs, ineqs, c.n);
    const int32_t before = table->step_count;
    std::vector<int32_t> present(c.n + 1, 1);
    EXPECT_EQ(fme_check_proof(eqs, ineqs, present.data(), table, c.n, c.special, 2), c.expected);
    std::vector<int32_t> rules;
    for (int32_t id = before + 1; id <= table->step_count; id++)
      rules.push_back(table->steps[id]->rule);
    EXPECT_EQ(rules, c.new_rules);
    if (c.expected == 0) {
      const ProofNode *last = table->steps[table->step_count];
      EXPECT_EQ(last->conclusion->kind, PROOF_FALSE);
      // A premise must come from an earlier step, which keeps the proof free of cycles.
      EXPECT_LT(last->premises[0], last->id);
    }
    // Only eqs is released here, as the check takes over the inequality list.
    InequList_free(eqs);
    ProofTableFree(table);
  }
}

TEST_F(ProofTheoryTest, CombinationStepNamesItsPremisesAndVariable) {
  ProofTable *table = ProofTableNew();
  InequList *eqs = InequList_new();
  InequList *ineqs = Rows(1, {{1, -1}, {0, 2}}, kFmeLe);  // 1 - x <= 0, 2x <= 0
  AssumeRows(table, eqs, ineqs, 1);
  int32_t present[2] = {1, 1};
  EXPECT_EQ(fme_check_proof(eqs, ineqs, present, table, 1, kNoSpecial, 2), 0);
  // Steps 1 and 2 are the assumed rows, so 3 is the combination: 2 * (1 - x) + 1 * (2x) cancels x
  // and leaves 2 <= 0, the row (2, 0).
  const ProofNode *fme = table->steps[3];
  EXPECT_EQ(fme->rule, RULE_ARITH_FME);
  EXPECT_EQ(Premises(table, 3), (std::vector<int32_t>{2, 1}));  // positive row first
  // The argument is the id of the variable that was eliminated.
  EXPECT_EQ(fme->args[0]->integer, 1);
  EXPECT_EQ(KeyOf(table, 3), "func11(2,0)");
  EXPECT_EQ(Premises(table, 4), std::vector<int32_t>{3});
  // The arithmetic steps went to the second text table.
  const int64_t combined[2] = {2, 0};
  ProofTerm *term = row2ProofTerm(combined, 1, PROOF_LE0);
  EXPECT_EQ(ProofTermFindStep(term, table->scratch_table, nullptr), 3);
  EXPECT_EQ(ProofTermFindStep(term, table->concl_table, nullptr), -1);
  ProofTermFree(term);
  InequList_free(eqs);
  ProofTableFree(table);
}

TEST_F(ProofTheoryTest, FmeCheckProofErrors) {
  struct Case {
    const char *name;
    std::vector<std::vector<int64_t>> eqs, ineqs;
    bool assume;
    std::string out;
  };
  // Row entries must fit in 32 bits, at most 2147483647. Coefficients 3 and -2 meet at 6, so the
  // first row is doubled and 2000000000 becomes 4000000000; the second case does the same to the
  // negative row. Coefficients 1 and -1 need no scaling, but the constants add up to 4000000000.
  // Multiplying -2147483648 by -1 gives 2147483648, one above the limit. The last two cases skip
  // the assumptions, so a row has no step to cite.
  const Case cases[] = {
      {"positive row entry too large", {}, {{2000000000, 3}, {0, -2}}, true, "mul overflow5\n"},
      {"negative row entry too large", {}, {{0, 2}, {2000000000, -3}}, true, "mul overflow6\n"},
      {"sum too large", {}, {{2000000000, 1}, {2000000000, -1}}, true, "add overflow\n"},
      {"equality entry too large", {{2000000000, 1}}, {{0, -2}}, true, "mul overflow1\n"},
      {"equality entry too large, negative multiplier",
       {{2000000000, 1}},
       {{0, 2}},
       true,
       "mul overflow1.5\n"},
      {"equality entry -2^31, multiplier -1",
       {{-2147483648LL, 1}},
       {{0, 1}},
       true,
       "mul overflow2\n"},
      {"row entry too large", {{0, 2}}, {{2000000000, 3}}, true, "mul overflow3\n"},
      {"row without proof", {}, {{1, 0}}, false, "error in lia_FALSE, use prop without proof\n"},
      {"premise without proof",
       {},
       {{1, -1}, {0, 1}},
       false,
       "error in lia_proof_FME, use prop without proofpremise:1*v1 + 0 <= 0  , -1*v1 + 1 <= 0 "
       "\nconcl:0*v1 + 1 "
       "<= 0 \n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ProofTable *table = ProofTableNew();
    InequList *eqs = Rows(1, c.eqs, kFmeEq);
    InequList *ineqs = Rows(1, c.ineqs, kFmeLe);
    if (c.assume) AssumeRows(table, eqs, ineqs, 1);
    int32_t present[2] = {1, 1};
    auto r = GuardedOutput([&] { fme_check_proof(eqs, ineqs, present, table, 1, kNoSpecial, 2); });
    EXPECT_EQ(r, std::make_pair(-1, c.out));
    InequList_free(eqs);
    ProofTableFree(table);
  }
}

TEST_F(ProofTheoryTest, ImpliedEqualitySteps) {
  ProofTable *table = ProofTableNew();
  const int64_t row[3] = {4, 1, -1};  // x - y + 4 <= 0
  const int32_t assumed = lia_assume_test_row(row, table, 2);
  EXPECT_EQ(table->steps[assumed]->rule, RULE_ASSUME);
  ProofTerm *le = row2ProofTerm(row, 2, PROOF_LE0);
  EXPECT_EQ(ProofTermFindStep(le, table->scratch_table, nullptr), assumed);
  ProofTermFree(le);
  const int32_t scope = lia_scope_step(assumed, assumed, table);
  // SCOPE closes the assumption and concludes its negation. It is given the same step twice, as
  // the assumption and as the derived step, and keeps the assumption's id as argument.
  EXPECT_EQ(table->steps[scope]->rule, RULE_SCOPE);
  EXPECT_EQ(KeyOf(table, scope), "func4(func11(4,1,-1))");
  EXPECT_EQ(table->steps[scope]->args[0]->integer, assumed);
  // Over the integers, NOT (x - y + 4 <= 0) means x - y + 4 >= 1. Moving everything to one side
  // gives y - x - 3 <= 0, so the constant goes from 4 to 1 - 4 = -3 and the coefficients change
  // sign.
  const int32_t elim = lia_not_elim_step(row, 2, scope, table);
  EXPECT_EQ(table->steps[elim]->rule, RULE_ARITH_NOT_ELIM);
  EXPECT_EQ(Premises(table, elim), std::vector<int32_t>{scope});
  EXPECT_EQ(KeyOf(table, elim), "func11(-3,-1,1)");  // y - x - 3 <= 0
  // elim is the latest step, so elim + 1 is an id the table does not have.
  EXPECT_EQ(
      GuardedOutput([&] { lia_scope_step(elim, elim + 1, table); }),
      std::make_pair(-1, "error in lia_scope_step, no step " + std::to_string(elim + 1) + "\n"));
  ProofTableFree(table);
}

// Text for a failure message, enough to rebuild a random case by hand.
std::string Describe(int32_t n, FmeSpecialIds special, const std::vector<std::vector<int64_t>> &eqs,
                     const std::vector<std::vector<int64_t>> &ineqs) {
  std::string d = "n=" + std::to_string(n) + " int8=" + std::to_string(special.int8_id) +
                  " int64=" + std::to_string(special.int64_id) + "\n";
  for (const auto *rows : {&eqs, &ineqs}) {
    for (const auto &row : *rows) {
      for (int64_t v : row) d += std::to_string(v) + " ";
      d += rows == &eqs ? "= 0\n" : "<= 0\n";
    }
  }
  return d;
}

TEST_F(ProofTheoryTest, FmeCheckProofAgreesWithThePlainCheck) {
  // The fixed seed makes each run produce the same cases, so a failing iteration can be repeated.
  std::mt19937 rng(116);
  int compared = 0, refuted = 0;
  for (int iter = 0; iter < 400; iter++) {
    SCOPED_TRACE(iter);
    const int32_t n = 1 + static_cast<int32_t>(rng() % 4);
    auto random_rows = [&](int count) {
      std::vector<std::vector<int64_t>> rows;
      for (int k = 0; k < count; k++) {
        std::vector<int64_t> row(n + 1);
        // Entries run from -3 to 3, small enough for contradictions and cancellations to be
        // common. There are 0 to 2 equalities and 1 to 5 inequalities over 1 to 4 variables.
        for (int64_t &v : row) v = static_cast<int64_t>(rng() % 7) - 3;
        rows.push_back(row);
      }
      return rows;
    };
    const auto eq_rows = random_rows(static_cast<int>(rng() % 3));
    const auto ineq_rows = random_rows(1 + static_cast<int>(rng() % 5));
    FmeSpecialIds special = kNoSpecial;
    if (rng() % 4 == 0) special.int8_id = 1;
    if (rng() % 6 == 0) special.int64_id = n;

    InequList *eqs = Rows(n, eq_rows, kFmeEq);
    std::vector<int32_t> present(n + 1, 1);
    // Starts at a value that is neither of the two verdicts, so a check that does not finish
    // cannot pass for an answer.
    int plain = -1;
    auto p = GuardedOutput(
        [&] { plain = fme_check(eqs, Rows(n, ineq_rows, kFmeLe), present.data(), n, special); });
    InequList_free(eqs);
    if (p.first != 0) continue;  // the plain check overflowed: nothing to compare

    ProofTable *table = ProofTableNew();
    // Rebuilt from the same numbers, and present is refilled, so that the second check does not
    // start from anything the first one changed or released.
    eqs = Rows(n, eq_rows, kFmeEq);
    InequList *ineqs = Rows(n, ineq_rows, kFmeLe);
    AssumeRows(table, eqs, ineqs, n);
    std::fill(present.begin(), present.end(), 1);
    int proved = -1;
    auto q = GuardedOutput(
        [&] { proved = fme_check_proof(eqs, ineqs, present.data(), table, n, special, 2); });
    // Where the plain check finished, the recording one must finish too and reach the same
    // verdict.
    EXPECT_EQ(q.first, 0) << q.second;
    EXPECT_EQ(proved, plain) << Describe(n, special, eq_rows, ineq_rows);
    if (proved == 0) {
      refuted++;
      EXPECT_EQ(table->steps[table->step_count]->rule, RULE_ARITH_FALSE);
    }
    compared++;
    InequList_free(eqs);
    ProofTableFree(table);
  }
  // Lower bounds on both counters, since skipped or merely feasible cases could otherwise let the
  // test pass without comparing much.
  EXPECT_GT(compared, 300);
  EXPECT_GT(refuted, 20);
}

}  // namespace

namespace {

void AddVariable(SmtSolverData *data, const char *name, int32_t id) {
  SmtIdRecord *record = smt_id_record_new();
  // The name must fit the record's fixed buffer, as strcpy does not check. The record is then
  // handed to the table under the same name.
  strcpy(record->name, name);
  record->id = id;
  hs_table_insert(data->var_table, name, static_cast<uint32_t>(strlen(name)), record);
}

TEST_F(ProofTheoryTest, TermsOfAtoms) {
  SmtSolverData *data = smt_solver_data_new();
  AddVariable(data, "x", 1);
  AddVariable(data, "y", 2);
  SmtProp *atom = SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, SmtTermVar("x"),
                              SmtTermApp(SmtUFAppNew("f", 2, SmtTermVar("x"), SmtTermVar("y"))));
  // Variables are looked up by name and become VAR terms with their ids, while the function keeps
  // its name. The atom stays with the caller and is freed separately.
  EXPECT_EQ(Key(ufeq_trans_ProofTerm(atom, data->var_table)), "func5(VAR_1,f(VAR_1,VAR_2))");
  SmtPropFree(atom);

  struct Case {
    const char *name;
    std::function<SmtProp *()> make;
    std::string out;
  };
  // Each case breaks one requirement: z was not added to the table, f has the constant 3 as
  // argument where a variable is needed, and an arithmetic atom is not an equation over functions.
  const Case cases[] = {
      {"unknown variable",
       [] { return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, SmtTermVar("x"), SmtTermVar("z")); },
       "error in UF2ProofTerm, z should be in hash table\n"},
      {"unpurified argument",
       [] {
         return SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ,
                            SmtTermApp(SmtUFAppNew("f", 1, SmtTermConst(3))), SmtTermVar("x"));
       },
       "error in UF2ProofTerm, in this stage , uf should have been purified"},
      {"arithmetic atom",
       [] { return SmtPropAtom(SMTAT_PROP_LIA, SMT_LE, SmtTermVar("x"), SmtTermVar("y")); },
       "error in ufeq_trans_ProofTerm, invalid prop type"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Built outside the guarded call, so it can still be freed after the error has cut that call
    // short.
    SmtProp *prop = c.make();
    auto r = GuardedOutput([&] { ProofTermFree(ufeq_trans_ProofTerm(prop, data->var_table)); });
    EXPECT_EQ(r.first, -1);
    EXPECT_TRUE(r.second.starts_with(c.out)) << r.second;
    SmtPropFree(prop);
  }
  smt_solver_data_free(data);
}

TEST_F(ProofTheoryTest, AssumedDisequalities) {
  Uf uf(kXyz, {});
  EquationNode *list = List({{1, -1, 3}});
  uf_proof_assume_neg(list, uf.table, uf.data);
  EquationNode_list_free(list);
  // A disequality adds just the negated assumption; it gets no arithmetic rows, unlike an
  // equation.
  ASSERT_EQ(uf.table->step_count, 1);
  EXPECT_EQ(uf.table->steps[1]->rule, RULE_ASSUME);
  EXPECT_EQ(KeyOf(uf.table, 1), "func4(func5(VAR_1,VAR_3))");

  // An entry with a second name states a function application, which has no disequality form here
  // and is rejected. The list still belongs to the test after the error.
  list = List({{1, 2, 3}});
  auto r = GuardedOutput([&] { uf_proof_assume_neg(list, uf.table, uf.data); });
  EquationNode_list_free(list);
  EXPECT_EQ(r, std::make_pair(-1, std::string("error in uf_proof_assume_neg")));
}

}  // namespace
