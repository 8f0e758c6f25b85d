// Wrapper simplification, fit propositions, ProveLessEq and the power folds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/inner_format.h"
#include "semantics/bigconst.h"
#include "semantics/nimbratype.h"
#include "strategy/strategy_load.h"
#include "common/trace.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/printed.h"
#include "tests/smt/entail_notation.h"

namespace {

// Terms are written in a prefix notation, parsed by a builder over the same environment the
// functions under test use, and the results are compared with expected terms or propositions
// parsed the same way. Hypotheses travel as a proposition list that the test builds, passes in and
// frees itself. One derived fixture loads the built-in rules and builds states with a typed cell,
// so that facts come from the state instead of a hand-written list. Another generates random terms
// and checks by constant folding that a simplified wrapper keeps its value. Variables must be
// declared on the builder in the setup before a term can name them.
class WrapTest : public LogicEnvTest {
 protected:
  void SetUp() override {
    LogicEnvTest::SetUp();
    b_ = std::make_unique<entail_notation::Builder>(&env);
    b_->Declare("x", "Z", LOGIC_FREE);
    b_->Declare("y", "Z", LOGIC_FREE);
    b_->Declare("a", "Z", LOGIC_FREE);
    b_->Declare("b", "Z", LOGIC_FREE);
  }
  // Wraps the parsed term in an owner that frees it. Where a test hands a fresh term straight to a
  // call and keeps no pointer, as with ZpowFold, it uses the builder's raw result instead.
  ExprPtr T(const std::string &s) { return ExprPtr(b_->Term(s)); }
  // Prepends from the last string to the first, so the list ends up in the order written: for {A,
  // B}, B goes in first and then A before it. No strings give a null list, which stands for "no
  // facts". The caller frees the result with PropListFree.
  PropList *Facts(const std::vector<std::string> &props) {
    PropList *list = nullptr;
    for (auto it = props.rbegin(); it != props.rend(); ++it) list = PropListPrepend(b_->Formula(*it), list);
    return list;
  }
  // The printer returns a malloc'ed buffer, so it is copied into a string and released with free,
  // not delete.
  std::string Text(const ExprVal *e) {
    char *s = ExprValToStrInner(e, &env);
    std::string out = s;
    free(s);
    return out;
  }
  std::unique_ptr<entail_notation::Builder> b_;
};

// Code may build an application directly from these constants, as the property test below does for
// its reference term. If an id drifted from what the lookup by name gives, such a term would apply
// a different function.
TEST_F(WrapTest, PreludeIdsAreTheFixedOnes) {
  EXPECT_EQ(EnvFindBuiltinExtern("Zpow", &env)->id, kPreludeZpow);
  EXPECT_EQ(EnvFindBuiltinExtern("unsigned_last_nbits", &env)->id, kPreludeUnsignedLastNbits);
  EXPECT_EQ(EnvFindBuiltinExtern("signed_last_nbits", &env)->id, kPreludeSignedLastNbits);
}

// One call of a simplifier: x is the operand alone, without the wrapper, n is the width, and want
// is the whole result, including any wrapper that has to remain.
struct SimplifyCase {
  const char *name;
  bool is_signed;
  const char *x;
  int n;
  std::vector<std::string> facts;
  const char *want;
};

TEST_F(WrapTest, SimplifyWrappers) {
  // The kept wrappers sit next to a removed one that differs little. With x <= 256 at 8 bits the
  // bound is one above 255, so the wrapper stays; signed 8 bits accepts -128..127 and refuses 128.
  // Nested wrappers collapse to the narrower width: the low 8 bits of the low 32 bits are the low
  // 8 bits of x. In SignedAndSplits a lies in 0..5 and sheds its wrapper while b keeps one. In
  // UnsignedAndWithMask the mask 15 lies within the inner 8 bits, so that wrapper changes nothing,
  // and the result 0..15 fits 32 bits.
  const SimplifyCase cases[] = {
      {"FitsByFacts", false, "x", 32, {"(<= 0 x)", "(<= x 100)"}, "x"},
      {"NoFactsKeeps", false, "x", 32, {}, "(unsigned_last_nbits x 32)"},
      {"OneSidedFactKeeps", false, "x", 32, {"(<= x 100)"}, "(unsigned_last_nbits x 32)"},
      {"NonLinearBoundKeeps", false, "x", 32, {"(<= 0 x)", "(<= (* x y) 100)"}, "(unsigned_last_nbits x 32)"},
      {"TooLargeKeeps", false, "x", 8, {"(<= 0 x)", "(<= x 256)"}, "(unsigned_last_nbits x 8)"},
      {"NestedNarrowerInner", false, "(unsigned_last_nbits x 8)", 32, {}, "(unsigned_last_nbits x 8)"},
      {"NestedWiderInner", false, "(unsigned_last_nbits x 32)", 8, {}, "(unsigned_last_nbits x 8)"},
      {"SignedNested", true, "(signed_last_nbits x 64)", 32, {}, "(signed_last_nbits x 32)"},
      {"SignedNestedNarrower", true, "(signed_last_nbits x 8)", 32, {}, "(signed_last_nbits x 8)"},
      {"SignedAndSplits", true, "(& a b)", 16, {"(<= 0 a)", "(<= a 5)"}, "(& a (signed_last_nbits b 16))"},
      {"SignedFitsByFacts", true, "x", 8, {"(<= (neg 128) x)", "(<= x 127)"}, "x"},
      {"SignedJustOutside", true, "x", 8, {"(<= (neg 128) x)", "(<= x 128)"}, "(signed_last_nbits x 8)"},
      {"UnsignedOfSignedWider", false, "(signed_last_nbits x 32)", 8, {}, "(unsigned_last_nbits x 8)"},
      {"UnsignedOfSignedNarrower", false, "(signed_last_nbits x 8)", 32, {},
       "(unsigned_last_nbits (signed_last_nbits x 8) 32)"},
      {"UnsignedAndWithMask", false, "(& (unsigned_last_nbits x 8) 15)", 32, {}, "(& x 15)"},
      {"UnsignedOrSplits", false, "(| x y)", 8, {"(<= 0 x)", "(<= x 3)"}, "(| x (unsigned_last_nbits y 8))"},
  };
  for (const SimplifyCase &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr x = T(c.x);
    ExprPtr n(ExprValNewConst(c.n));
    PropList *facts = Facts(c.facts);
    // The operand and the result have separate owners, so the simplifier must return a term of its
    // own even when nothing changes; returning x itself would free it twice.
    ExprPtr got(c.is_signed ? SimplifySignedWrap(x.get(), n.get(), facts, &env)
                            : SimplifyUnsignedWrap(x.get(), n.get(), facts, &env));
    ExprPtr want = T(c.want);
    EXPECT_TRUE(ExprValEqual(got.get(), want.get())) << Text(got.get()) << " vs " << Text(want.get());
    PropListFree(facts);
  }
}

// A missing operand or width gives null from the simplifiers, and a missing side gives -1,
// "undecided", from the comparison. The null in the third position is different: it is just an
// empty fact list.
TEST_F(WrapTest, NullArgumentsGiveNull) {
  ExprPtr n(ExprValNewConst(8));
  EXPECT_EQ(SimplifySignedWrap(nullptr, n.get(), nullptr, &env), nullptr);
  EXPECT_EQ(SimplifyUnsignedWrap(n.get(), nullptr, nullptr, &env), nullptr);
  EXPECT_EQ(ProveLessEq(nullptr, n.get(), nullptr, &env), -1);
}

struct FitsCase {
  const char *name;
  bool is_signed;
  const char *x;
  int n;
  const char *want;  // "true", "false" or a proposition in notation
};

// Constants decide at once, symbols give a range, and a wrapped operand gives a condition on the
// two widths. That condition is strict for an unsigned wrapper inside a signed one: 8 unsigned
// bits reach 255, which 8 signed bits cannot hold, so 8 < 16 is needed rather than 8 <= 16. For
// unsigned "and" one fitting operand is enough, since 15 & x lies in 0..15 whatever x is. For
// unsigned "or" both must fit: 15 | 256 is 271, above 255.
TEST_F(WrapTest, FitsPropositions) {
  const FitsCase cases[] = {
      {"SignedConstOut", true, "200", 8, "false"},
      {"UnsignedConstIn", false, "200", 8, "true"},
      {"SignedMinusOneIn", true, "(neg 1)", 8, "true"},
      {"SignedMinIn", true, "(neg 128)", 8, "true"},
      {"SignedBelowMin", true, "(neg 129)", 8, "false"},
      {"UnsignedNegative", false, "(neg 1)", 8, "false"},
      {"Unsigned255In", false, "255", 8, "true"},
      {"Unsigned256Out", false, "256", 8, "false"},
      // -1 fits 8 bits but -1 & 256 = 256 does not: both operands must fit.
      {"SignedAndNeedsBoth", true, "(& (neg 1) x)", 8, "(and (< x 128) (<= (neg 128) x))"},
      {"UnsignedAndEither", false, "(& 15 x)", 8, "true"},
      {"UnsignedOrBoth", false, "(| 15 256)", 8, "false"},
      {"SignedOfSignedWrap", true, "(signed_last_nbits x 8)", 16, "(<= 8 16)"},
      {"SignedOfUnsignedWrap", true, "(unsigned_last_nbits x 8)", 16, "(< 8 16)"},
      {"UnsignedOfUnsignedWrap", false, "(unsigned_last_nbits x 8)", 16, "(<= 8 16)"},
      // signed_last_nbits(255, 8) = -1: the range form over the term.
      {"UnsignedOfSignedWrap", false, "(signed_last_nbits x 8)", 16,
       "(and (<= (signed_last_nbits x 8) 65535) (<= 0 (signed_last_nbits x 8)))"},
      {"SignedRangeForm", true, "x", 32, "(and (< x 2147483648) (<= (neg 2147483648) x))"},
  };
  for (const FitsCase &c : cases) {
    SCOPED_TRACE(c.name);
    ExprPtr x = T(c.x);
    ExprPtr n(ExprValNewConst(c.n));
    PropPtr got(c.is_signed ? SignedFitsProp(x.get(), n.get(), &env) : UnsignedFitsProp(x.get(), n.get(), &env));
    PropPtr want(b_->Formula(c.want));
    EXPECT_TRUE(PropositionCheckEqual(got.get(), want.get()));
  }
}

// Differs from the UnsignedOfSignedWrap row above in that the operand has no symbol. There the
// answer is a range over the term; here the value is known, and the answer must be plain false
// instead of an undecided range.
TEST_F(WrapTest, SignedWrapConstantEdgeFolds) {
  // signed_last_nbits(255, 8) folds to -1, which no unsigned width holds.
  ExprPtr w = T("(signed_last_nbits 255 8)");
  ExprPtr n(ExprValNewConst(16));
  PropPtr p(UnsignedFitsProp(w.get(), n.get(), &env));
  EXPECT_EQ(p->tag, PROP_KIND_FALSE);
}

// The answers are three-way and not boolean: 0 means proved, 1 means refuted and -1 means the
// facts do not settle it. A caller testing the result as a truth value would read it backwards.
// For x <= 5, the fact x <= 4 gives 0, x >= 6 gives 1 and no fact gives -1.
TEST_F(WrapTest, ProveLessEqAnswers) {
  struct Row {
    const char *a, *b;
    std::vector<std::string> facts;
    int want;
  } rows[] = {
      {"3", "5", {}, 0},
      {"5", "3", {}, 1},
      {"x", "5", {"(<= x 4)"}, 0},
      {"x", "5", {"(>= x 6)"}, 1},
      {"x", "5", {}, -1},
      {"x", "5", {"(<= (* x y) 4)"}, -1},  // a non-linear bound decides nothing
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.a) + " <= " + r.b);
    ExprPtr a = T(r.a), bb = T(r.b);
    PropList *facts = Facts(r.facts);
    EXPECT_EQ(ProveLessEq(a.get(), bb.get(), facts, &env), r.want);
    PropListFree(facts);
  }
}

// Small powers become numbers, while large ones and symbolic exponents stay as applications of
// Zpow. The folding limit itself is not pinned down, only that 2^64 - 1 folds and 2^127 does not.
TEST_F(WrapTest, PowerFolds) {
  ExprPtr p(ZpowFold(2, ExprValNewConst(10), &env));
  EXPECT_TRUE(ExprValEqual(p.get(), T("1024").get()));
  ExprPtr m(ZpowMinusFold(2, ExprValNewConst(64), 1, &env));  // 2^64 - 1 fits once subtracted
  EXPECT_TRUE(ExprValEqual(m.get(), T("18446744073709551615").get()));
  ExprPtr big(ZpowFold(2, ExprValNewConst(127), &env));
  EXPECT_TRUE(ExprValEqual(big.get(), T("(Zpow 2 127)").get()));
  // When the power does not fold, the subtraction must still appear in the result, as an explicit
  // minus around the power.
  ExprPtr bigm(ZpowMinusFold(2, ExprValNewConst(128), 1, &env));
  EXPECT_TRUE(ExprValEqual(bigm.get(), T("(- (Zpow 2 128) 1)").get()));
  ExprPtr sym(ZpowFold(2, b_->Term("x"), &env));
  EXPECT_TRUE(ExprValEqual(sym.get(), T("(Zpow 2 x)").get()));
}

TEST_F(WrapTest, WideWrapperOverSymbolKeepsPowerForm) {
  // Unsigned 128-bit fits proposition over a symbol: the bound stays a power.
  ExprPtr x = T("x");
  ExprPtr n(ExprValNewConst(128));
  PropPtr p(UnsignedFitsProp(x.get(), n.get(), &env));
  PropPtr want(b_->Formula("(and (<= x (- (Zpow 2 128) 1)) (<= 0 x))"));
  EXPECT_TRUE(PropositionCheckEqual(p.get(), want.get()));
  // The fact list is null, so nothing bounds x and the wrapper must survive; the unfolded 2^128
  // must not make the simplifier give up with a null or a different term.
  ExprPtr got(SimplifyUnsignedWrap(x.get(), n.get(), nullptr, &env));
  EXPECT_TRUE(ExprValEqual(got.get(), T("(unsigned_last_nbits x 128)").get()));
}

TEST_F(WrapTest, TopValueRulesWithoutFacts) {
  Assertion *a = AssertionNew();
  // Two equal negations or complements cancel, but a mixed pair is left as it is. A float
  // conversion is absorbed only by a literal of its source type, so a conversion from double over
  // a float literal stays. The wrapped constants follow modular arithmetic: -128 + 256 = 128 for
  // unsigned 8 bits, 255 - 256 = -1 for signed 8 bits, and -1 + 2^64 = 18446744073709551615 for
  // unsigned 64 bits.
  struct Row {
    const char *in, *want;
  } rows[] = {
      {"(neg (neg x))", "x"},
      {"(~ (~ x))", "x"},
      {"(neg (~ x))", "(neg (~ x))"},
      {"(& x 15)", "(& x 15)"},
      // Both ways: a double literal made float, and a float literal widened
      // (0.1f widened is not the double 0.1).
      {"(fp64_to_fp32 (fp64 (real 0.5)))", "(fp32 (real 0.5))"},
      {"(fp32_to_fp64 (fp32 (real 0.5)))", "(fp64 (real 0.5))"},
      {"(fp64_to_fp32 (fp32 (real 0.5)))", "(fp64_to_fp32 (fp32 (real 0.5)))"},
      {"(fp32_to_fp64 x)", "(fp32_to_fp64 x)"},
      // A wrapped constant folds: (unsigned char)'\x80', (char)255.
      {"(unsigned_last_nbits (neg 128) 8)", "128"},
      {"(signed_last_nbits 255 8)", "(neg 1)"},
      {"(unsigned_last_nbits (neg 1) 64)", "18446744073709551615"},
      // Beyond 64 bits the wrapper stays.
      {"(unsigned_last_nbits (neg 1) 128)", "(unsigned_last_nbits (neg 1) 128)"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.in);
    ExprPtr in = T(r.in);
    ExprPtr got(NormalizeTopValue(in.get(), a, &env));
    EXPECT_TRUE(ExprValEqual(got.get(), T(r.want).get())) << Text(got.get());
  }
  // 0.5 is exact in both formats and cannot show a rounding step. 0.1 has no finite binary form,
  // and its nearest float differs from its nearest double, so the widened literal has to carry
  // different digits.
  ExprPtr tenth = T("(fp32_to_fp64 (fp32 (real 0.1)))");
  ExprPtr got(NormalizeTopValue(tenth.get(), a, &env));
  // Fatal checks, here and on the literal's tag, because the lines after them read the union
  // member that the tag selects.
  ASSERT_EQ(got->tag, EXPR_VAL_APP);
  EXPECT_EQ(got->app.ref.value, 30u);  // fp64 of a real
  const ExprVal *lit = got->app.args->head->value;
  ASSERT_EQ(lit->tag, EXPR_VAL_REAL_LIT);
  EXPECT_STRNE(lit->real->text, "0.1");  // rounded through float first
  AssertionFree(a);
}

using WrapDeathTest = WrapTest;

// Without facts (no "local" rules, no propositions) a wrapper stays.
TEST_F(WrapTest, WrappedTopsWithoutFactsStay) {
  Assertion *a = AssertionNew();
  ExprPtr w = T("(unsigned_last_nbits x 32)");
  // x is unbounded here, so x = 2^32 would wrap to 0 and dropping the wrapper would change the
  // value.
  ExprPtr got(NormalizeTopValue(w.get(), a, &env));
  EXPECT_TRUE(ExprValEqual(got.get(), w.get())) << Text(got.get());
  AssertionFree(a);
}

// A suite name ending in DeathTest makes GoogleTest run it ahead of the ordinary suites. The
// statement runs in a child process, which must exit with code 1 and print the message to stderr;
// the test process itself carries on.
TEST_F(WrapDeathTest, NegativeExponentIsFatal) {
  EXPECT_EXIT(ZpowFold(2, b_->Term("(neg 1)"), &env), testing::ExitedWithCode(1),
              "Zpow: cannot fold the constant");
}

// With no rules in the "local" and "post" scopes the solves change nothing.
TEST_F(WrapTest, SolverPathsWithoutRulesChangeNothing) {
  Assertion *a = AssertionNew();
  EXPECT_EQ(LocalFacts(a, &env), nullptr);
  // The state comes back as the same pointer, changed in place, so it is freed once at the end and
  // not once per call.
  EXPECT_EQ(AssertionNormalizePost(a, &env), a);
  EXPECT_EQ(a->prop_list, nullptr);
  EXPECT_EQ(a->sep_list, nullptr);
  AssertionFree(a);
}

// ---- Facts of the state: the "local" and "post" solves ----------------------

// States holding one typed cell data_at(p, T, v): the built-in "local" rules
// add the range of T, which is what lets a wrapper over v go.
class WrapFactsTest : public WrapTest {
 protected:
  // The base setup creates the builder, so it must run before the two further declarations.
  // Loading the strategies here is what sets this fixture apart: tests on the plain fixture run
  // with no rules at all.
  void SetUp() override {
    WrapTest::SetUp();
    b_->Declare("p", "Z", LOGIC_FREE);
    b_->Declare("v", "Z", LOGIC_FREE);
    loadBuiltinStrategies(&env);
  }
  // The argument of the integer constructors selects unsigned when it is 1. Any name not listed
  // falls through to the unsigned 8-bit type, so a misspelt name in a table quietly becomes the
  // cell without a rule.
  static Nimbratype *Type(const std::string &name) {
    if (name == "I32") return NimbratypeInt(0);
    if (name == "U32") return NimbratypeInt(1);
    if (name == "I64") return NimbratypeInt64(0);
    if (name == "U64") return NimbratypeInt64(1);
    if (name == "BOOL") return NimbratypeBool();
    return NimbratypeInt8(1);  // no local rule
  }
  // data_at(p, T, v) and the given propositions.
  Assertion *Cell(const std::string &type, const std::vector<std::string> &props = {}) {
    // The caller owns the state and frees it with AssertionFree. The cell's value is the free
    // variable v, so rules matched on the cell produce facts about v.
    Assertion *a = AssertionNew();
    AssertionAddSep(a, SepNewDataAt(b_->Term("p"), Type(type), b_->Term("v")));
    for (const std::string &prop : props) AssertionAddProp(a, b_->Formula(prop));
    return a;
  }
  static int Length(const PropList *list) {
    int n = 0;
    for (; list != nullptr; list = list->next) n++;
    return n;
  }
  // Searches the whole list, so the tests do not depend on the order in which the solver adds its
  // facts.
  static bool Holds(const PropList *list, const Prop *p) {
    for (; list != nullptr; list = list->next) {
      if (PropositionCheckEqual(list->prop, p)) return true;
    }
    return false;
  }
};

TEST_F(WrapFactsTest, LocalFactsAreTheCellRange) {
  struct Row {
    const char *type;
    std::vector<std::string> facts;
  } rows[] = {
      {"I32", {"(>= v (INT_MIN))", "(<= v (INT_MAX))"}},
      {"U32", {"(>= v 0)", "(<= v (UINT_MAX))"}},
      {"I64", {"(>= v (INT64_MIN))", "(<= v (INT64_MAX))"}},
      {"U64", {"(>= v 0)", "(<= v (UINT64_MAX))"}},
      {"BOOL", {"(>= v 0)", "(<= v 1)"}},
      {"U8", {}},  // no rule: no fact
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.type);
    Assertion *a = Cell(r.type, {"(<= v 100)"});
    PropList *facts = LocalFacts(a, &env);
    // The count is the expected range plus the state's own proposition, so a surplus fact fails
    // the test as well as a missing one. For I32 that is 2 + 1 = 3; for U8 it is 0 + 1 = 1.
    EXPECT_EQ(static_cast<size_t>(Length(facts)), r.facts.size() + 1);
    for (const std::string &f : r.facts) {
      PropPtr want(b_->Formula(f));
      EXPECT_TRUE(Holds(facts, want.get())) << f;
    }
    PropPtr own(b_->Formula("(<= v 100)"));
    EXPECT_TRUE(Holds(facts, own.get()));
    // The state itself is only read.
    EXPECT_EQ(Length(a->prop_list), 1);
    // The facts are a list apart from the state's own, and both are released here.
    PropListFree(facts);
    AssertionFree(a);
  }
}

// Each removal has a twin whose facts do not prove the fit.
TEST_F(WrapFactsTest, TopWrappersGoOnlyWhereTheFactsProveTheFit) {
  // The cell type supplies the range of v. An I32 cell may hold -1, which unsigned 32 bits would
  // turn into 4294967295, so that wrapper stays. A U32 cell may hold 4294967295, and v + 1 would
  // then wrap to 0; with v <= 100 the sum is at most 101 and the wrapper goes. v * v <= 100 keeps
  // v at 10 or below, with the same effect. MaskedWrappedOperand needs no bound at all: the mask
  // 255 keeps the low 8 bits, which a wrap at 32 bits leaves alone.
  struct Row {
    const char *name, *type;
    std::vector<std::string> props;
    const char *top, *want;
  } rows[] = {
      {"UnsignedCell", "U32", {}, "(unsigned_last_nbits v 32)", "v"},
      {"SignedCellMayBeNegative", "I32", {}, "(unsigned_last_nbits v 32)", "(unsigned_last_nbits v 32)"},
      {"SignedCell", "I32", {}, "(signed_last_nbits v 32)", "v"},
      {"UnsignedCellMayExceedMax", "U32", {}, "(signed_last_nbits v 32)", "(signed_last_nbits v 32)"},
      {"UnsignedCellInWiderSigned", "U32", {}, "(signed_last_nbits v 64)", "v"},
      {"WideCellInNarrower", "U64", {}, "(unsigned_last_nbits v 32)", "(unsigned_last_nbits v 32)"},
      {"BoolCell", "BOOL", {}, "(unsigned_last_nbits v 8)", "v"},
      {"NoRuleNoFact", "U8", {}, "(unsigned_last_nbits v 8)", "(unsigned_last_nbits v 8)"},
      {"SumMayOverflow", "U32", {}, "(unsigned_last_nbits (+ v 1) 32)", "(unsigned_last_nbits (+ v 1) 32)"},
      {"SumBoundedByAFact", "U32", {"(<= v 100)"}, "(unsigned_last_nbits (+ v 1) 32)", "(+ v 1)"},
      // v * v <= 100 bounds v, and the service sees it; v * y <= 100 does not.
      {"SquareBoundsTheSum", "U32", {"(<= (* v v) 100)"}, "(unsigned_last_nbits (+ v 1) 32)", "(+ v 1)"},
      {"ProductWithUnknownDecidesNothing", "U32", {"(<= (* v y) 100)"}, "(unsigned_last_nbits (+ v 1) 32)",
       "(unsigned_last_nbits (+ v 1) 32)"},
      {"MaskedWrappedOperand", "U32", {}, "(& (unsigned_last_nbits (+ v 1) 32) 255)", "(& (+ v 1) 255)"},
      // 128 bits: the bound stays a power; the run goes on and the wrapper stays.
      {"Wide128OverSymbol", "U64", {}, "(unsigned_last_nbits v 128)", "(unsigned_last_nbits v 128)"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *a = Cell(r.type, r.props);
    ExprPtr top = T(r.top);
    ExprPtr got(NormalizeTopValue(top.get(), a, &env));
    EXPECT_TRUE(ExprValEqual(got.get(), T(r.want).get())) << Text(got.get());
    AssertionFree(a);
  }
}

// Every state's top is normalised over that state's own facts; values below
// the top and empty stacks are left alone.
TEST_F(WrapFactsTest, StackTopsOfEachState) {
  CexprExecStateSet *set = CexprExecStateSetNew();
  // The same wrapped term is put over a U32 and an I32 cell, so using one state's facts for
  // another would show up as a wrong removal or a missed one. The third state gets an empty stack.
  const char *types[] = {"U32", "I32", "U32"};
  for (int i = 0; i < 3; i++) {
    ExprValList *stack = ExprValListNew();
    if (i < 2) {
      ExprValListAppend(b_->Term("(unsigned_last_nbits v 32)"), stack);
      ExprValListAppend(b_->Term("(unsigned_last_nbits v 32)"), stack);
    }
    set->states = CexprExecStateAppend(set->states, Cell(types[i]), stack, nullptr, BinderGroup{});
  }
  // The set is updated in place and returned, so the checks below read the stacks from the set.
  // The head of a stack list is its top: the first value appended is the one normalised, and the
  // equal term after it keeps its wrapper although the facts would allow removal.
  EXPECT_EQ(NormalizeStackTops(set, &env), set);
  const CexprExecState *s = set->states;
  EXPECT_TRUE(ExprValEqual(s->stack->head->value, T("v").get()));
  EXPECT_TRUE(ExprValEqual(s->stack->head->next->value, T("(unsigned_last_nbits v 32)").get()));
  s = s->next;
  EXPECT_TRUE(ExprValEqual(s->stack->head->value, T("(unsigned_last_nbits v 32)").get()));
  s = s->next;
  EXPECT_EQ(s->stack->head, nullptr);
  // Reads a field of the set, so it must come before the set is freed.
  WitnessSetFree(set->witnesses);
  CexprExecStateSetFree(set);
}

// The "post" solve changes the state in place with the rules of that scope
// only; "local" rules are LocalFacts' alone.
TEST_F(WrapFactsTest, PostSolveUsesThePostScope) {
  // Builds both rules from one text that differs in the scope alone, so a difference in outcome
  // can come from nothing else.
  auto rule = [](const char *name, const char *scope) {
    std::string text = std::string("id : 1\npriority : ") + scope +
                       "(0)\nleft : data_at(?p : Z, U8, ?x : Z) at 0\ncheck : absense(x <= 255);\n"
                       "action : left_add(x <= 255);\n";
    return std::make_pair(std::string(name), text);
  };
  // Twin first: the rule in another scope leaves the state as it was.
  auto other = rule("other_rule", "elsewhere");
  loadStrategyText(other.first.c_str(), other.second.c_str(), &env, nullptr);
  Assertion *a = Cell("U8");
  EXPECT_EQ(AssertionNormalizePost(a, &env), a);
  EXPECT_EQ(a->prop_list, nullptr);
  auto post = rule("post_rule", "post");
  // Loaded into the same environment and followed by a solve of the same state. That state was
  // just seen to have no propositions, so the single one found afterwards comes from this rule.
  loadStrategyText(post.first.c_str(), post.second.c_str(), &env, nullptr);
  EXPECT_EQ(AssertionNormalizePost(a, &env), a);
  PropPtr want(b_->Formula("(<= v 255)"));
  ASSERT_EQ(Length(a->prop_list), 1);
  EXPECT_TRUE(PropositionCheckEqual(a->prop_list->prop, want.get()));
  EXPECT_NE(a->sep_list, nullptr);  // the cell stays
  // The local solve does not run post rules.
  Assertion *b = Cell("U8");
  PropList *facts = LocalFacts(b, &env);
  EXPECT_EQ(facts, nullptr);
  PropListFree(facts);
  AssertionFree(b);
  AssertionFree(a);
}

// The local solve is internal: nothing of it reaches the trace, and the
// verbose switch is back on afterwards. The post solve (twin) does trace.
TEST_F(WrapFactsTest, LocalSolveStaysOutOfTheTrace) {
  Assertion *a = Cell("U32");
  // The verbose switch is global to the process. It is turned on so that silence means the local
  // solve suppressed its output, and it is set back to 0 before the test ends so that later tests
  // stay quiet.
  ExecInfoOutput = 1;
  PropList *facts = nullptr;
  std::string local = PrintedStdout([&] { facts = LocalFacts(a, &env); });
  EXPECT_EQ(local, "");
  EXPECT_EQ(ExecInfoOutput, 1);
  // Shows that the solve really produced facts; without this check, an empty trace could also mean
  // that nothing had run.
  EXPECT_NE(facts, nullptr);
  std::string post = PrintedStdout([&] { AssertionNormalizePost(a, &env); });
  EXPECT_NE(post, "");
  ExecInfoOutput = 0;
  PropListFree(facts);
  AssertionFree(a);
}

// ---- Property: simplification never changes the value ----------------------

class WrapPropertyTest : public WrapTest {
 protected:
  // The fixed seed and a fresh fixture per test make a failure repeatable within one build.
  // Another standard library may draw different numbers from the same seed, since the
  // distribution's algorithm is not standardised.
  std::mt19937_64 rng_{20261215};
  // Both ends are included, so Rand(0, 2) has three outcomes.
  int64_t Rand(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
  // The notation writes a negative number as an application, so -5 becomes "(neg 5)". Negating v
  // needs v above the smallest int64_t; the values used here lie between -300 and 600.
  std::string Num(int64_t v) { return v < 0 ? "(neg " + std::to_string(-v) + ")" : std::to_string(v); }
  // Returns a random term as text. Depth falls by one per level and reaches a leaf at 0, so the
  // recursion ends; one time in four it stops earlier. A leaf is x or y with a chance of one in
  // five each, and otherwise a constant.
  std::string Gen(int depth) {
    if (depth == 0 || Rand(0, 3) == 0) {
      int64_t k = Rand(0, 4);
      if (k == 0) return "x";
      if (k == 1) return "y";
      return Num(Rand(-300, 300));
    }
    static const char *kOps[] = {"+", "-", "&", "|", "^"};
    // 0 to 4 index kOps, while 5 and 6 choose the wrappers. A new operator in the table means
    // moving those two numbers and the upper bound. The shift gives the widths 8, 16 and 32.
    int64_t k = Rand(0, 6);
    if (k == 5) return "(unsigned_last_nbits " + Gen(depth - 1) + " " + std::to_string(8 << Rand(0, 2)) + ")";
    if (k == 6) return "(signed_last_nbits " + Gen(depth - 1) + " " + std::to_string(8 << Rand(0, 2)) + ")";
    return std::string("(") + kOps[k] + " " + Gen(depth - 1) + " " + Gen(depth - 1) + ")";
  }
  // The folded value of term with x and y replaced.
  BigConst *At(const ExprVal *term, int64_t xv, int64_t yv) {
    // Works on a copy because the substitution takes over the term it is given, and the caller
    // evaluates the same term at several points. Replacing x first and then y is sound since the
    // inserted values are constants and contain no y. The caller frees the result, which is null
    // when the term does not fold.
    ExprPtr t(ExprValDeepCopy(term));
    ExprPtr xs = T("x"), ys = T("y"), xc = T(Num(xv)), yc = T(Num(yv));
    ExprVal *s = ExprValSubst(t.release(), xs.get(), xc.get());
    s = ExprValSubst(s, ys.get(), yc.get());
    BigConst *v = ConstantFold(s, &env);
    ExprValFree(s);
    return v;
  }
  // 1 or 0 when p folds at the point, -1 when some part does not fold.
  int HoldsAt(const Prop *p, int64_t xv, int64_t yv) {
    // An unfolded part makes the whole answer -1, even where the other side alone would settle it:
    // false and unknown gives -1, not 0. The property test can thereby notice any part that fails
    // to fold.
    switch (p->tag) {
      case PROP_KIND_TRUE: return 1;
      case PROP_KIND_FALSE: return 0;
      case PROP_KIND_BINARY: {
        int l = HoldsAt(p->binary.left, xv, yv), r = HoldsAt(p->binary.right, xv, yv);
        if (l == -1 || r == -1) return -1;
        if (p->binary.op == PROP_AND) return l && r;
        if (p->binary.op == PROP_OR) return l || r;
        return -1;
      }
      case PROP_KIND_COMPARE: {
        BigConst *a = At(p->compare.left, xv, yv), *b = At(p->compare.right, xv, yv);
        int out = -1;
        // Both sides must fold before they can be compared. The frees below run in either case, so
        // a value on one side is not leaked when the other is null.
        if (a != nullptr && b != nullptr) {
          int c = BigConstCompare(a, b);
          switch (p->compare.op) {
            case PROP_LE: out = c <= 0; break;
            case PROP_LT: out = c < 0; break;
            case PROP_GE: out = c >= 0; break;
            case PROP_GT: out = c > 0; break;
            case PROP_EQ: out = c == 0; break;
            case PROP_NEQ: out = c != 0; break;
            default: break;
          }
        }
        BigConstFree(a);
        BigConstFree(b);
        return out;
      }
      default: return -1;
    }
  }
};

TEST_F(WrapPropertyTest, SimplifiedWrapperFoldsLikeTheOriginal) {
  for (int round = 0; round < 300; round++) {
    std::string text = Gen(3);
    bool is_signed = Rand(0, 1) == 1;
    int n = 8 << Rand(0, 2);
    // The upper end is the lower end plus 0 to 300, so a range is never empty but may be a single
    // point.
    int64_t xlo = Rand(-300, 300), xhi = xlo + Rand(0, 300);
    int64_t ylo = Rand(-300, 300), yhi = ylo + Rand(0, 300);
    SCOPED_TRACE(text + (is_signed ? " signed " : " unsigned ") + std::to_string(n) + " x in [" +
                 std::to_string(xlo) + "," + std::to_string(xhi) + "] y in [" + std::to_string(ylo) + "," +
                 std::to_string(yhi) + "]");
    ExprPtr x = T(text);
    ExprPtr nn(ExprValNewConst(n));
    // These four bounds are the hypotheses the simplifier may use. The sample points are drawn
    // from the same ranges, so the facts are true at each of them; a point outside could rightly
    // give different values.
    PropList *facts = Facts({"(<= " + Num(xlo) + " x)", "(<= x " + Num(xhi) + ")", "(<= " + Num(ylo) + " y)",
                             "(<= y " + Num(yhi) + ")"});
    ExprPtr got(is_signed ? SimplifySignedWrap(x.get(), nn.get(), facts, &env)
                          : SimplifyUnsignedWrap(x.get(), nn.get(), facts, &env));
    // The reference is the wrapper built directly, with no simplification. It takes a copy of x,
    // which is still needed for the fits propositions.
    ExprPtr orig(ExprValNewPreludeApp2(is_signed ? kPreludeSignedLastNbits : kPreludeUnsignedLastNbits,
                                       ExprValDeepCopy(x.get()), ExprValNewConst(n)));
    for (int s = 0; s < 6; s++) {
      int64_t xv = Rand(xlo, xhi), yv = Rand(ylo, yhi);
      BigConst *want = At(orig.get(), xv, yv);
      BigConst *have = At(got.get(), xv, yv);
      // The comparison reads both values, so a term that does not fold has to stop the test here.
      ASSERT_NE(want, nullptr);
      ASSERT_NE(have, nullptr);
      EXPECT_EQ(BigConstCompare(want, have), 0) << "x=" << xv << " y=" << yv << " got " << Text(got.get());
      // A fits proposition that folds to true at the point holds for the
      // value there.
      PropPtr fits(is_signed ? SignedFitsProp(x.get(), nn.get(), &env) : UnsignedFitsProp(x.get(), nn.get(), &env));
      BigConst *value = At(x.get(), xv, yv);
      // The value is not freed with the other two below: it goes into this term, which has its own
      // owner.
      ExprPtr vt(ExprValFromConstant(value));
      PropPtr at(is_signed ? SignedFitsProp(vt.get(), nn.get(), &env) : UnsignedFitsProp(vt.get(), nn.get(), &env));
      int holds = HoldsAt(fits.get(), xv, yv);
      ASSERT_NE(holds, -1) << "the fits proposition does not fold";
      // Checks one direction only, as a fits proposition may be stricter than needed. By the rule
      // that both operands of a signed "and" must fit, x & 100 at 8 bits and x = 200 gives false,
      // although 200 & 100 = 64 does fit. A true answer for a value that does not fit would allow
      // a wrong removal.
      if (holds == 1) { EXPECT_EQ(at->tag, PROP_KIND_TRUE) << "x=" << xv << " y=" << yv; }
      BigConstFree(want);
      BigConstFree(have);
    }
    PropListFree(facts);
  }
}

}  // namespace
