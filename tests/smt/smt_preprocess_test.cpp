/*
 * Tests the stages that prepare a proposition for the search: simplifying, marking floating-point
 * and nonlinear operators, purifying mixed terms into named definitions, abstracting atoms to P1,
 * P2 and so on, and currying applications. Formulas are read from text and the results are mostly
 * compared as printed text. Marking changes a tree in place, while purification and preprocessing
 * take the tree over, which is why callers pass release(). Names, ids and definition lists collect
 * in an SmtSolverData record, so expected names such as v_a1 hold only for a fresh record.
 */
#include "smt/smt_preprocess.h"

#include <gtest/gtest.h>

#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

class SmtPreprocessTest : public SmtTest {
 protected:
  // A new record for each test, so that v_a and f_e names and variable ids start from 1 again.
  SmtSolverData *d = nullptr;
  void SetUp() override {
    SmtTest::SetUp();
    d = smt_solver_data_new();
  }
  void TearDown() override {
    smt_solver_data_free(d);
    SmtTest::TearDown();
  }
};

// Simplifying builds a separate tree, so input and result each have an owner. The input check also
// requires case texts to be spelled exactly as the printer writes them, brackets and spaces
// included.
std::string Simplified(const char *text) {
  SmtPropOwner p = ReadProp(text);
  SmtPropOwner s(prop_simplify(p.get()));
  EXPECT_EQ(Text(p.get()), text) << "the input is left unchanged";
  return Text(s.get());
}

TEST_F(SmtPreprocessTest, Simplification) {
  struct Case {
    const char *in, *out;
  };
  // Only integer equalities between constants are folded. Division stays even when exact, as in (4
  // / 2) = 2, and so do <= and the fp32 equality. The large product needs unbounded integers: in
  // 64-bit arithmetic (2^64 - 1) squared wraps to 1, and subtracting 1 would make the equation
  // true instead of FF.
  const Case cases[] = {
      {"(x = y /\\ FF)", "FF"},
      {"(FF /\\ x = y)", "FF"},
      {"(TT /\\ TT)", "TT"},
      {"(TT /\\ x = y)", "x = y"},
      {"(x = y /\\ TT)", "x = y"},
      {"(TT \\/ x = y)", "TT"},
      {"(x = y \\/ TT)", "TT"},
      {"(FF \\/ FF)", "FF"},
      {"(FF \\/ x = y)", "x = y"},
      {"(x = y \\/ FF)", "x = y"},
      {"(FF -> x = y)", "TT"},
      {"(x = y -> TT)", "TT"},
      {"(TT -> FF)", "FF"},
      {"(TT -> x = y)", "x = y"},
      {"(x = y -> FF)", "(NOT x = y)"},
      {"(TT <-> TT)", "TT"},
      {"(FF <-> FF)", "TT"},
      {"(TT <-> FF)", "FF"},
      {"(TT <-> x = y)", "x = y"},
      {"(FF <-> x = y)", "(NOT x = y)"},
      {"(x = y <-> TT)", "x = y"},
      {"(x = y <-> FF)", "(NOT x = y)"},
      {"(NOT TT)", "FF"},
      {"(NOT (NOT FF))", "FF"},
      {"(NOT x <= y)", "(NOT x <= y)"},
      {"(2 + 3) = 5", "TT"},
      {"(2 * 3) = 7", "FF"},
      {"(4 / 2) = 2", "(4 / 2) = 2"},
      {"(-(2 - 5)) = 3", "TT"},
      {"((18446744073709551615 * 18446744073709551615) - 1) = 0", "FF"},
      {"(2 + 3) <= 5", "(2 + 3) <= 5"},
      {"(2 + 3) =[fp32] 5", "(2 + 3) =[fp32] 5"},
      {"((1 + 1) = 2 /\\ (x <= y \\/ 1 = 2))", "x <= y"},
      {"(x = y /\\ y = z)", "(x = y /\\ y = z)"},
      {"P4", "P4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    // The nested case shows folding from the inside out: (1 + 1) = 2 becomes TT and 1 = 2 becomes
    // FF, so both connectives drop away and x <= y is left.
    EXPECT_EQ(Simplified(c.in), c.out);
  }
}

// Only conjunctions of comparisons of one integer variable with constants
// are decided; everything else is left to the search (-1).
TEST_F(SmtPreprocessTest, OneVariableConjunctionsOnly) {
  struct Case {
    const char *in;
    int verdict;
  };
  // Verdict 0 means that no integer fits and 1 that some integer does. With x != 0, the range 0 <=
  // x < 1 leaves nothing, while 0 <= x < 2 leaves x = 1. A coefficient other than one, as in (2 *
  // x) = 1, gives -1, and so does a second variable that would cancel out.
  const Case cases[] = {
      {"((NOT x = 0) /\\ (0 <= x /\\ x < 1))", 0},
      {"((NOT x = 0) /\\ (0 <= x /\\ x < 2))", 1},
      {"x <= y", -1},
      {"((x + y) - y) <= 0", -1},
      {"(x <= 0 \\/ y <= 0)", -1},
      {"(x <= 0 <-> y <= 0)", -1},
      {"(NOT (x <= 0 /\\ y <= 0))", -1},
      {"f(x) = 1", -1},
      {"(x * y) <= 0", -1},
      {"(x / 2) <= 0", -1},
      {"x <= FLOAT32_MAX", -1},
      {"(NOT true = true)", -1},
      {"(2 * x) = 1", -1},
      {"((x + x) <= 3 /\\ 0 <= x)", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    SmtPropOwner p = ReadProp(c.in);
    EXPECT_EQ(prop_unit_conjunction_verdict(p.get()), c.verdict);
  }
}

TEST_F(SmtPreprocessTest, GroundValues) {
  mpz_t v;
  mpz_init(v);
  SmtTermOwner t = ReadTerm("((-3) * (2 + 5))");
  EXPECT_TRUE(term_ground_value(t.get(), v));
  EXPECT_EQ(mpz_get_si(v), -21);
  // A variable, a division or an application has no ground value, even for 6 / 2, which would be
  // exact. The temporary owner lives until the end of the full expression, so the pointer stays
  // valid during the call.
  EXPECT_FALSE(term_ground_value(ReadTerm("(1 + x)").get(), v));
  EXPECT_FALSE(term_ground_value(ReadTerm("(6 / 2)").get(), v));
  EXPECT_FALSE(term_ground_value(ReadTerm("f(1)").get(), v));
  mpz_clear(v);
}

TEST_F(SmtPreprocessTest, FloatingPointMarking) {
  struct Case {
    const char *in, *out;
  };
  // A plain comparison takes the precision of a floating-point side, whichever side that is. When
  // the two sides disagree, fp32 against fp64, it stays plain, and a comparison already marked is
  // left alone.
  const Case cases[] = {
      {"(a +[fp32] b) <= c", "(a +[fp32] b) <=[fp32] c"},
      {"c < (a +[fp32] b)", "c <[fp32] (a +[fp32] b)"},
      {"real2float64(r) >= x", "real2float64(r) >=[fp64] x"},
      {"x > FLOAT64_MAX", "x >[fp64] FLOAT64_MAX"},
      {"(abs[fp32] a) = b", "(abs[fp32] a) =[fp32] b"},
      {"(sqrt[fp64] a) = b", "(sqrt[fp64] a) =[fp64] b"},
      {"x = y", "x = y"},
      {"(a +[fp32] b) = (c +[fp64] d)", "(a +[fp32] b) = (c +[fp64] d)"},
      {"(a +[fp32] b) =[fp32] c", "(a +[fp32] b) =[fp32] c"},
      {"((NOT FLOAT32_MAX = x) /\\ (y <= z \\/ x < FLOAT32_MIN))",
       "((NOT FLOAT32_MAX =[fp32] x) /\\ (y <= z \\/ x <[fp32] FLOAT32_MIN))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    SmtPropOwner p = ReadProp(c.in);
    prop_fp_op_mark(p.get());
    EXPECT_EQ(Text(p.get()), c.out);
  }
}

TEST_F(SmtPreprocessTest, NonlinearMarking) {
  struct Case {
    const char *term;
    int32_t kind;
  };
  // A product is linear when one factor is a constant, on either side. Division counts as
  // nonlinear even by a constant, as in a / 2.
  const Case cases[] = {
      {"(2 * x)", SMT_LiaBTerm},      {"(x * 2)", SMT_LiaBTerm},
      {"(x * y)", SMT_NiaBTerm},      {"(a / b)", SMT_NiaBTerm},
      {"(a / 2)", SMT_NiaBTerm},      {"((x + 1) * y)", SMT_NiaBTerm},
      {"(x + y)", SMT_LiaBTerm},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.term);
    SmtTermOwner t = ReadTerm(c.term);
    NiaTermIdentify(t.get());
    EXPECT_EQ(t->kind, c.kind);
  }
  // Marking reaches operands, negations, fp operands and arguments.
  SmtPropOwner p = ReadProp("(f((x * y)) = (-(a / b)) /\\ ((x * y) +[fp32] c) <= 1)");
  NiaPropIdentify(p.get());
  EXPECT_EQ(p->prop1->term1->uf->args[0]->kind, SMT_NiaBTerm);
  // A negation keeps its operand in left, so this is the division beneath the minus sign.
  EXPECT_EQ(p->prop1->term2->left->kind, SMT_NiaBTerm);
  EXPECT_EQ(p->prop2->term1->left->kind, SMT_NiaBTerm);
}

// A list ends in an extra node that carries no definition, so the loop stops at the node without a
// successor and an empty list prints as "". New definitions go to the front, so the newest is
// printed first.
std::string ListText(const SmtPropList *list) {
  std::string s;
  for (const SmtPropList *n = list; n != nullptr && n->next != nullptr; n = n->next) {
    if (!s.empty()) s += "; ";
    s += Text(n->prop);
  }
  return s;
}

// One formula with its purified form and the definitions expected in each of the three lists.
struct PurifyCase {
  const char *name;
  const char *in;
  const char *purified;
  const char *uf, *lia, *nia;
};

// A subterm foreign to its surroundings is replaced by a fresh v_a variable, and its definition
// goes to the list of its own theory. Inner terms are named first: in ((x + 1) * y) <= 0, x + 1
// becomes v_a1 in the linear list, then v_a1 * y becomes v_a2 in the nonlinear list, leaving v_a2
// <= 0. Equal subterms share one name. An application that is itself a side of an equality stays
// in place, but a constant opposite it gets a name.
const PurifyCase kPurifyCases[] = {
    {"ApplicationOfLinearTerm", "f((x + 1)) = y", "f(v_a1) = y", "", "(x + 1) = v_a1", ""},
    {"NonlinearComparison", "(x * y) <= 3", "v_a1 <= 3", "", "", "(x * y) = v_a1"},
    {"LinearProductStays", "(2 * x) <= 3", "(2 * x) <= 3", "", "", ""},
    {"OneDefinitionPerSubterm", "(f((x + 1)) = y /\\ g((x + 1)) = z)", "(f(v_a1) = y /\\ g(v_a1) = z)",
     "", "(x + 1) = v_a1", ""},
    {"ApplicationsInLinearTerm", "(f(x) + g(y)) <= 0", "(v_a1 + v_a2) <= 0",
     "g(y) = v_a2; f(x) = v_a1", "", ""},
    {"SameApplicationTwice", "(f(x) + f(x)) <= 0", "(v_a1 + v_a1) <= 0", "f(x) = v_a1", "", ""},
    {"IntegerEquality", "x = y", "x = y", "", "", ""},
    {"Fp32EqualityStays", "(a +[fp32] b) =[fp32] c", "(a +[fp32] b) =[fp32] c", "", "", ""},
    {"Fp32ArgumentInPlace", "f((a +[fp32] b)) = y", "f((a +[fp32] b)) = y", "", "", ""},
    {"ConstantSideOfApplication", "f(x) = 3", "f(x) = v_a1", "", "3 = v_a1", ""},
    {"ConstantArgument", "f(3) = y", "f(v_a1) = y", "", "3 = v_a1", ""},
    {"NonlinearArgument", "f((x * y)) = z", "f(v_a1) = z", "", "", "(x * y) = v_a1"},
    {"LinearInsideNonlinear", "((x + 1) * y) <= 0", "v_a2 <= 0", "", "(x + 1) = v_a1",
     "(v_a1 * y) = v_a2"},
    {"ApplicationInsideNonlinear", "(f(x) / y) = z", "v_a2 = z", "f(x) = v_a1", "",
     "(v_a1 / y) = v_a2"},
    {"NonlinearEquality", "(x * y) = z", "v_a1 = z", "", "", "(x * y) = v_a1"},
    {"ApplicationPlusOneEquality", "(f(x) + 1) = y", "(v_a1 + 1) = y", "f(x) = v_a1", "", ""},
    {"ConnectivesKeepShape", "(NOT (f(x) = y -> (x * y) < 0))", "(NOT (f(x) = y -> v_a1 < 0))", "",
     "", "(x * y) = v_a1"},
};

TEST_F(SmtPreprocessTest, Purification) {
  for (const PurifyCase &c : kPurifyCases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own record; a shared one would carry names and definitions over, and
    // numbering would not restart at v_a1.
    SmtSolverData *own = smt_solver_data_new();
    SmtPropOwner p = ReadProp(c.in);
    // Marking has to come first, so that purification sees which comparisons are floating-point.
    prop_fp_op_mark(p.get());
    SmtPropOwner purified(smt_preprocess_purify(p.release(), own));
    EXPECT_EQ(Text(purified.get()), c.purified);
    EXPECT_EQ(ListText(own->uf_purify_list), c.uf);
    EXPECT_EQ(ListText(own->lia_purify_list), c.lia);
    EXPECT_EQ(ListText(own->nia_purify_list), c.nia);
    smt_solver_data_free(own);
  }
}

TEST_F(SmtPreprocessTest, PurifiedKinds) {
  SmtPropOwner p = ReadProp("((x = y /\\ f(x) = y) /\\ (a +[fp32] b) = c)");
  prop_fp_op_mark(p.get());
  SmtPropOwner q(smt_preprocess_purify(p.release(), d));
  // Purification also sorts equalities by theory: plain variables become linear, an application
  // becomes UF, and the marked fp32 equality keeps the general kind with its own operator.
  EXPECT_EQ(q->prop1->prop1->kind, SMTAT_PROP_LIA_EQ);
  EXPECT_EQ(q->prop1->prop2->kind, SMTAT_PROP_UF_EQ);
  EXPECT_EQ(q->prop2->kind, SMTAT_PROP_EQ);
  EXPECT_EQ(q->prop2->op, SMT_FP32_EQ);
  // This is the empty list: a single node whose prop is null.
  EXPECT_EQ(d->lia_purify_list->prop, nullptr);
}

TEST_F(SmtPreprocessTest, VariableIdsAreGivenInPurificationOrder) {
  SmtPropOwner f(smt_preprocess(ReadProp("(f(x) + g(y)) <= 0").release(), d));
  ASSERT_EQ(d->var_cnt, 4);
  const char *want[] = {"x", "y", "v_a1", "v_a2"};
  for (int i = 0; i < 4; i++) {
    // Ids start at 1, so index 0 is skipped. The array maps id to name and the table maps name to
    // id, and the two must agree.
    EXPECT_STREQ(d->var_names[i + 1], want[i]);
    SmtIdRecord *r = smt_table_find(d->var_table, want[i]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, i + 1);
  }
  // The key is the printed application; the record found names the variable that stands for it.
  SmtIdRecord *fx = smt_table_find(d->uf_table, "f(x)");
  ASSERT_NE(fx, nullptr);
  EXPECT_STREQ(fx->name, "v_a1");
}

TEST_F(SmtPreprocessTest, PreprocessAbstractsFormulaAndDefinitions) {
  SmtPropOwner f(smt_preprocess(
      ReadProp("((SMT_INT32_MAX <= f((x + 1)) /\\ x = y) \\/ (x * y) < SMT_INT8_MAX)").release(), d));
  EXPECT_EQ(Text(f.get()), "((P1 /\\ P2) \\/ P3)");
  EXPECT_EQ(d->int32_max_id, 1);
  // The five names before it are SMT_INT32_MAX, x, v_a1, v_a2 and y.
  EXPECT_EQ(d->int8_max_id, 6);  // before v_a3: both sides are purified first
  // The id stays -1 for a limit that does not occur in the formula.
  EXPECT_EQ(d->int16_max_id, -1);
  EXPECT_EQ(d->int64_max_id, -1);
  // Formula atoms first, then lia, uf and nia definitions, then the split atoms.
  const char *want[] = {"SMT_INT32_MAX <= v_a2", "x = y", "v_a3 < SMT_INT8_MAX",
                        "(x + 1) = v_a1", "f(v_a1) = v_a2", "(x * y) = v_a3",
                        "x > y", "x < y", "(x + 1) > v_a1", "(x + 1) < v_a1"};
  // Three formula atoms, three definitions, and a greater and a less atom for each of the two
  // linear equalities, 2 and 4. The UF equality 5 and the nonlinear one 6 are not split.
  ASSERT_EQ(d->atom_cnt, 10);
  for (int i = 0; i < 10; i++) EXPECT_EQ(Text(d->atoms[i + 1]), want[i]) << i + 1;
  EXPECT_EQ(ListText(d->lia_purify_list), "P4");
  EXPECT_EQ(ListText(d->uf_purify_list), "P5");
  EXPECT_EQ(ListText(d->nia_purify_list), "P6");
  EXPECT_EQ(d->greater[2], 7);
  EXPECT_EQ(d->less[2], 8);
  EXPECT_EQ(d->greater[4], 9);
  // Atoms added by splitting are flagged hidden; those of the formula are not.
  EXPECT_EQ(d->hidden[7], 1);
  EXPECT_EQ(d->hidden[10], 1);
  EXPECT_EQ(d->hidden[1], 0);
}

TEST_F(SmtPreprocessTest, Currying) {
  SmtPropOwner f(smt_preprocess(ReadProp("f(a,b,c) = v").release(), d));
  // The theory stage curries application atoms of a model.
  SmtPropOwner atom(SmtPropCopy(d->atoms[1]));
  ASSERT_EQ(atom->kind, SMTAT_PROP_UF_EQ);
  SmtTermOwner curried(term_currfy(atom->term1));
  EXPECT_EQ(Text(curried.get()), "UF(UF(UF(f,a),b),c)");
  SmtPropOwner eq(prop_currfy(atom.get(), d));
  EXPECT_EQ(Text(eq.get()), "f_e3 = v");
  EXPECT_EQ(eq->kind, SMTAT_PROP_EQ);
  // Each application step gets a name, built from the innermost outwards, and again the newest
  // stands first.
  EXPECT_EQ(ListText(d->replace_list), "UF(f_e2,c) = f_e3; UF(f_e1,b) = f_e2; UF(f,a) = f_e1");
  // Only for names known to be in the table, since the record found is used without a check.
  auto id = [&](const char *n) { return smt_table_find(d->var_table, n)->id; };
  struct Pair {
    const char *fe, *first, *second;
  };
  const Pair pairs[] = {{"f_e1", "f", "a"}, {"f_e2", "f_e1", "b"}, {"f_e3", "f_e2", "c"}};
  for (const Pair &p : pairs) {
    SCOPED_TRACE(p.fe);
    // The key length 4 covers "f_e1" without its NUL. The value is a pair of variable ids,
    // function first and argument second.
    int32_t *pair = static_cast<int32_t *>(hs_table_find(d->curried_table, p.fe, 4));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair[0], id(p.first));
    EXPECT_EQ(pair[1], id(p.second));
  }
  // The same application again reuses the names.
  SmtPropOwner again(prop_currfy(atom.get(), d));
  EXPECT_EQ(Text(again.get()), "f_e3 = v");
  // The counter is unchanged, so no new names were made for the repeated application.
  EXPECT_EQ(d->fe_cnt, 3);
  SmtTermOwner nullary(term_currfy(ReadTerm("g()").get()));
  EXPECT_EQ(Text(nullary.get()), "g");
}

TEST_F(SmtPreprocessTest, CurryAllAndLists) {
  SmtPropOwner p = ReadProp("(f(x) = y /\\ g(x,y) = z)");
  SmtPropOwner purified(smt_preprocess_purify(p.release(), d));
  purified->prop1->kind = SMTAT_PROP_UF_EQ;
  purified->prop2->kind = SMTAT_PROP_UF_EQ;
  SmtPropOwner curried(prop_currfy_all(purified.release(), d));
  // f(x) takes one step, f_e1. g(x,y) takes two, f_e2 for g applied to x and f_e3 for the whole,
  // so the second atom shows f_e3.
  EXPECT_EQ(Text(curried.get()), "(f_e1 = y /\\ f_e3 = z)");
}

TEST_F(SmtPreprocessTest, InconsistenciesEndTheCheck) {
  struct Case {
    const char *name;
    std::function<void(SmtSolverData *)> run;
    const char *out;
  };
  const Case cases[] = {
      {"NiaInInput",
       [](SmtSolverData *) {
         // Marking is what gives a product this kind, so meeting it in the input ends the check.
         // Marking the same nonlinear tree twice would fail in the same way.
         SmtTermOwner t(SmtTermBin(SMT_NiaBTerm, SMT_MULT, SmtTermVar("x"), SmtTermVar("y")));
         NiaTermIdentify(t.get());
       },
       "error in NiaTermIdentify, should not have SMT_NiaBTerm in this stage\n"},
      {"DefinitionInPurify",
       [](SmtSolverData *d) {
         // Two messages are expected but one status: the marking stage reports the misplaced kind
         // and carries on, and purification then ends the check.
         SmtPropOwner p(SmtPropAtom(SMTAT_PROP_LIA_EQ, SMT_EQ, SmtTermVar("x"), SmtTermVar("y")));
         SmtPropFree(smt_preprocess(p.release(), d));
       },
       "in NiaPropIdentify ,should't have type : \"SMTAT_PROP_UF_EQ\" or \"SMTAT_PROP_LIA_EQ\" or "
       "\"SMTAT_PROP_NIA_EQ\"\n"
       "in prop purify ,should't have type : \"SMTAT_PROP_UF_EQ\" or \"SMTAT_PROP_LIA_EQ\" or "
       "\"SMTAT_PROP_NIA_EQ\"\n"},
      {"LiaName",
       [](SmtSolverData *d) { SmtTermFree(new_name_Liaterm(ReadTerm("f(x)").get(), d)); },
       "\ninvalid term : f(x)\ninvalid type in new_name_Liaterm\n"},
      {"NiaName",
       [](SmtSolverData *d) { SmtTermFree(new_name_Niaterm(ReadTerm("(x + y)").get(), d)); },
       "\ninvalid term : (x + y)\ninvalid type in new_name_Niaterm\n"},
      {"UfName", [](SmtSolverData *d) { SmtTermFree(new_name_UFterm(ReadTerm("x").get(), d, false)); },
       "\ninvalid term : x\ninvalid type in new_name_UFterm\n"},
      {"CurriedUnknownArgument",
       [](SmtSolverData *d) { SmtTermFree(new_name_UFterm(ReadTerm("UF(p,q)").get(), d, true)); },
       "error in new_uf_name, null hashval\n"},
      {"ReplaceNonVariable",
       [](SmtSolverData *d) { SmtTermFree(term_replace(ReadTerm("UF(p,(q + 1))").get(), d)); },
       "error in term_replace, here should have type : SMT_VarName\n"},
      {"CurryNonVariableEquation",
       [](SmtSolverData *d) { SmtPropFree(prop_currfy(ReadProp("x = (y + 1)").get(), d)); },
       "error in prop_currfy, here should be variable equation\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      SmtSolverData *own = smt_solver_data_new();
      // The guard catches the throw inside the child, so the status is printed after the error
      // text and the record can still be freed.
      printf("%d\n", GuardedStatus([&] { c.run(own); }));
      smt_solver_data_free(own);
    });
    EXPECT_EQ(r.out, std::string(c.out) + "-1\n");
  }
}

TEST_F(SmtPreprocessTest, AbandonedCheckLeavesNothingBehind) {
  // A check that ends half way frees its record and partial trees
  // (LeakSanitizer watches).
  const char *inputs[] = {"(f((x + 1)) = y /\\ ((x * y) + z(1)) <= 1)", "(x = y /\\ f(x) <=[fp32] y)"};
  for (const char *in : inputs) {
    SmtSolverData *own = smt_solver_data_new();
    SmtPropOwner p = ReadProp(in);
    // A nonlinear term in the input ends the run after purification started.
    SmtPropOwner bad(SmtPropBin(SMT_AND, p.release(),
                                SmtPropAtom(SMTAT_PROP_LIA, SMT_LE,
                                            SmtTermBin(SMT_NiaBTerm, SMT_MULT, SmtTermVar("a"),
                                                       SmtTermVar("b")),
                                            SmtTermConst(0))));
    // release() gives the tree away before the throw, so nothing here can free it afterwards; the
    // abandoned run has to do so itself or through the record.
    int32_t status = GuardedStatus([&] {
      // Hides the expected error text. Its destructor runs during unwinding, so the streams are
      // back before the status is checked.
      SmtSilencedOutput quiet;
      SmtPropFree(smt_preprocess(bad.release(), own));
    });
    EXPECT_EQ(status, -1);
    smt_solver_data_free(own);
  }
}

}  // namespace
