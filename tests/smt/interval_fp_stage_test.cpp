// The floating-point interval stages driven on atoms: what they refute, what
// they must not refute under IEEE semantics (NaN, rounding, overflow), how
// terms become nodes, and the run over a solver record. No integer stage.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "smt/interval_fp.h"
#include "smt/smt_solver_data.h"
#include "tests/smt/smt_support.h"

namespace {

constexpr double kInf = HUGE_VAL;

struct StageDeleter {
  void operator()(FpIntervalStage *s) const { fp_stage_free(s); }
};
using Stage = std::unique_ptr<FpIntervalStage, StageDeleter>;

// Writes a row for one format: {F} is the operator suffix, {R} the literal
// application, {MAX} the largest finite value's name.
std::string ForFormat(std::string text, FpPrecision p) {
  // The keys and both value lists are matched by position. Each search starts again from the
  // beginning, so no replacement may contain a key. For fp32, "(x +[{F}] {R}(1.0))" becomes "(x
  // +[fp32] real2float32(1.0))"; text without keys passes through unchanged, which lets rows name
  // one format directly.
  const char *keys[] = {"{F}", "{R}", "{MAX}"};
  const char *values32[] = {"fp32", "real2float32", "FLOAT32_MAX"};
  const char *values64[] = {"fp64", "real2float64", "FLOAT64_MAX"};
  for (int k = 0; k < 3; k++) {
    const char *value = p == FP_PRECISION_32 ? values32[k] : values64[k];
    for (size_t at = text.find(keys[k]); at != std::string::npos; at = text.find(keys[k])) {
      text.replace(at, strlen(keys[k]), value);
    }
  }
  return text;
}

// Adds the atoms in order (an atom written with a leading "!" is false), then propagates; true on a conflict.
bool Refutes(FpIntervalStage *stage, const std::vector<const char *> &atoms, FpPrecision p) {
  for (const char *a : atoms) {
    // The mark is cut off before parsing and handed on as a flag, so the stage sees a plain atom
    // that is false and not a negated proposition.
    bool negated = a[0] == '!';
    SmtPropOwner prop = ReadProp(ForFormat(negated ? a + 1 : a, p).c_str());
    // A text that does not parse gives false, the same answer as no conflict, so check the syntax
    // when adding a row that expects no refutation.
    if (prop == nullptr) return false;
    // The two null arguments are the integer stage and the fp32 stage, neither of which takes part
    // here.
    fp_stage_add_atom(stage, nullptr, nullptr, prop.get(), negated);
  }
  fp_stage_propagate(stage);
  return fp_stage_has_conflict(stage) != 0;
}

// A row of atoms, all asserted together, and whether the stage must refute them. fp32_only marks
// rows whose numbers make their point in fp32 alone.
struct RefuteCase {
  const char *name;
  std::vector<const char *> atoms;
  bool refuted;
  bool fp32_only;
};

class FpStageTest : public SmtTest {};

TEST_F(FpStageTest, RefutesOnlyWhatIeeeArithmeticRefutes) {
  // In the first group a value satisfies all atoms: x = 1e-30 gives x + 1 = 1 after rounding, and
  // NaN makes every comparison with it false, so x < 0 and x >= 0 can both fail. In the second,
  // 1152921573326323713 is 2^60 + 2^36 + 1, just past halfway between two floats, so it rounds up
  // to 1152921642045800448 and is not strictly below it.
  const RefuteCase kCases[] = {
      // Not proved: each has an IEEE counterexample.
      {"PositivePlusOneMayStayOne", {"{R}(0.0) <[{F}] x", "!(x +[{F}] {R}(1.0)) >[{F}] {R}(1.0)"}, false, false},
      {"DoubleOfSmallMayBeZero",
       {"{R}(0.0) <=[{F}] x", "x <[{F}] {R}(1.0)", "!(x *[{F}] {R}(2.0)) >[{F}] {R}(0.0)"}, false, false},
      {"SumBelowHalfUnitStaysAtMax",
       {"x =[fp32] FLOAT32_MAX", "!(x +[fp32] real2float32(10000000000000000000000000000000.0)) >[fp32] FLOAT32_MAX"},
       false, true},
      {"NotNegativeMayBeNaN", {"!x <[{F}] {R}(0.0)", "!x >=[{F}] {R}(0.0)"}, false, false},
      {"UnequalMayBeUnordered", {"!x =[{F}] y", "!x <[{F}] y", "!x >[{F}] y"}, false, false},
      {"UnequalToItselfIsNaN", {"!x =[{F}] x"}, false, false},
      {"NotLessOrEqualToItselfIsNaN", {"!x <=[{F}] x"}, false, false},
      {"InfinityMinusInfinityMayBeNaN", {"!(x -[{F}] x) =[{F}] {R}(0.0)"}, false, false},
      {"NonzeroMayBeNaN", {"!x =[{F}] {R}(0.0)", "!x <[{F}] {R}(0.0)", "!x >[{F}] {R}(0.0)"}, false, false},
      // Still proved.
      {"AtLeastOnePlusOne", {"x >=[{F}] {R}(1.0)", "!(x +[{F}] {R}(1.0)) >=[{F}] {R}(2.0)"}, true, false},
      {"NonzeroAndZero", {"!x =[{F}] {R}(0.0)", "x =[{F}] {R}(0.0)"}, true, false},
      {"NonzeroThroughEquality", {"!x =[{F}] {R}(0.0)", "x =[{F}] y", "y =[{F}] {R}(0.0)"}, true, false},
      {"UnitRangeBelowMax",
       {"{R}(0.0) <=[{F}] x", "x <=[{F}] {R}(1.0)", "!x <=[{F}] {MAX}"}, true, false},
      {"UnequalToItselfButOrdered", {"!x =[{F}] x", "x >=[{F}] {R}(0.0)"}, true, false},
      {"OrderedThenUnequalToItself", {"x >=[{F}] {R}(0.0)", "!x =[{F}] x"}, true, false},
      {"NotLessOrEqualToItselfButOrdered", {"!x <=[{F}] x", "x =[{F}] x"}, true, false},
      {"StrictlyBelowItself", {"x <[{F}] x"}, true, false},
      {"FalseComparisonOnceBothOrdered",
       {"!x <[{F}] y", "x <=[{F}] {R}(1.0)", "y >=[{F}] {R}(2.0)"}, true, false},
      {"MaxPlusMaxIsInfinite", {"(FLOAT32_MAX +[fp32] FLOAT32_MAX) <=[fp32] FLOAT32_MAX"}, true, true},
      {"LiteralRoundedOnce",
       {"!real2float32(1.00000005960464477551) =[fp32] real2float32(1.0000001192092896)",
        "real2float32(1.00000005960464477551) =[fp32] real2float32(1.0)"},
       true, true},
      {"IntegerConstantRoundedOnce", {"1152921573326323713 <[fp32] real2float32(1152921642045800448.0)"}, true,
       true},
      {"ZeroTimesUnboundedIsZeroOrNaN", {"(x *[{F}] {R}(0.0)) >[{F}] {R}(0.0)"}, true, false},
      {"SquareRootNarrowsItsOperand",
       {"(sqrt[fp64] x) <=[fp64] real2float64(2.0)", "x <[fp64] (-[fp64] real2float64(1.0))"}, true, false},
  };
  for (const RefuteCase &c : kCases) {
    for (FpPrecision p : {FP_PRECISION_32, FP_PRECISION_64}) {
      if (c.fp32_only && p != FP_PRECISION_32) continue;
      bool uses64 = false;
      // Looks at the text before the keys are replaced, so only rows that spell out fp64, such as
      // those with a square root, are kept from the fp32 pass.
      for (const char *a : c.atoms) uses64 = uses64 || strstr(a, "fp64") != nullptr;
      if (uses64 && p != FP_PRECISION_64) continue;
      SCOPED_TRACE(std::string(c.name) + (p == FP_PRECISION_32 ? " fp32" : " fp64"));
      Stage stage(fp_stage_new(p));
      EXPECT_EQ(Refutes(stage.get(), c.atoms, p), c.refuted);
    }
  }
}

// From x >= 0 follows y >= 1, then x > 1, then y >= 2, and so on: each round raises the bounds by
// about one and never settles. The stage has to stop on its budget without reporting a conflict,
// and the flag tells this end apart from a finished propagation.
TEST_F(FpStageTest, CreepingCycleSpendsTheBudget) {
  for (FpPrecision p : {FP_PRECISION_32, FP_PRECISION_64}) {
    Stage stage(fp_stage_new(p));
    EXPECT_FALSE(Refutes(stage.get(), {"x >=[{F}] {R}(0.0)", "y =[{F}] (x +[{F}] {R}(1.0))", "y <[{F}] x"}, p));
    EXPECT_TRUE(fp_stage_budget_spent(stage.get()));
  }
}

// The parsed term is freed on return while the tests go on reading the node, so a node must not
// depend on its term. The fp32 stage is needed only for an fp64 stage that reads widened fp32
// terms.
FpIntervalNode *Node(FpIntervalStage *stage, const char *text, FpIntervalStage *fp32 = nullptr) {
  SmtTermOwner term = ReadTerm(text);
  return fp_stage_term_node(stage, nullptr, fp32, term.get());
}

bool Same(FpInterval a, FpInterval b) { return fp_interval_same(a, b); }

TEST_F(FpStageTest, TermsBecomeNodes) {
  // Both stages serve all rows and the sharing checks below, so a node made by one row is found
  // again by a later one. No atom is added and nothing is propagated, so the variables keep their
  // starting intervals.
  Stage s32(fp32_stage_new());
  Stage s64(fp64_stage_new());
  struct Case {
    const char *name;
    FpPrecision p;
    const char *term;
    FpNodeKind kind;
    double value;  // for constants
  };
  // Literals are rounded once, straight to the target format. 1.00000005960464477551 lies just
  // above the midpoint 1 + 2^-24 and rounds up to 1.0000001192092896; going through double first
  // would land on the midpoint and then fall to 1. 9007199254740993 is 2^53 + 1, a tie in fp64
  // that goes to the even neighbour 2^53. A spelling that is not accepted, or a term of the other
  // format, becomes an opaque node.
  const Case kCases[] = {
      {"Literal", FP_PRECISION_32, "real2float32(0.1)", FP_NODE_CONST, 0.10000000149011612},
      {"LiteralRoundedOnce", FP_PRECISION_32, "real2float32(1.00000005960464477551)", FP_NODE_CONST,
       1.0000001192092896},
      {"Literal64", FP_PRECISION_64, "real2float64(0.1)", FP_NODE_CONST, 0.1},
      {"LiteralOverflows", FP_PRECISION_32, "real2float32(1e39)", FP_NODE_CONST, kInf},
      {"LiteralWithSuffix", FP_PRECISION_32, "real2float32(0.1f)", FP_NODE_OPAQUE, 0},
      {"LiteralNaN", FP_PRECISION_64, "real2float64(nan)", FP_NODE_OPAQUE, 0},
      {"LiteralOfOtherFormat", FP_PRECISION_64, "real2float32(0.1)", FP_NODE_OPAQUE, 0},
      {"IntegerConstant", FP_PRECISION_32, "1152921573326323713", FP_NODE_CONST, 1152921642045800448.0},
      {"IntegerConstant64", FP_PRECISION_64, "9007199254740993", FP_NODE_CONST, 9007199254740992.0},
      {"ConvertedConstant", FP_PRECISION_32, "Z_to_fp32(1152921573326323713)", FP_NODE_CONST, 1152921642045800448.0},
      {"ConvertedNegative", FP_PRECISION_64, "Z_to_fp64((-3))", FP_NODE_CONST, -3},
      {"ConversionWithoutIntegerStage", FP_PRECISION_32, "Z_to_fp32(n)", FP_NODE_OPAQUE, 0},
      {"Max32", FP_PRECISION_32, "FLOAT32_MAX", FP_NODE_CONST, 3.4028234663852886e38},
      {"Min32IsMostNegative", FP_PRECISION_32, "FLOAT32_MIN", FP_NODE_CONST, -3.4028234663852886e38},
      {"Min64IsMostNegative", FP_PRECISION_64, "FLOAT64_MIN", FP_NODE_CONST, -1.7976931348623157e308},
      {"OtherApplication", FP_PRECISION_32, "f(x)", FP_NODE_OPAQUE, 0},
      {"Variable", FP_PRECISION_64, "x", FP_NODE_VAR, 0},
      {"SubtractionOfOneNode", FP_PRECISION_32, "(x -[fp32] x)", FP_NODE_BINARY, 0},
      {"OperatorOfOtherFormat", FP_PRECISION_32, "(x +[fp64] y)", FP_NODE_OPAQUE, 0},
      {"Sqrt32IsOpaque", FP_PRECISION_32, "(sqrt[fp64] x)", FP_NODE_OPAQUE, 0},
      {"NegationOfNegation", FP_PRECISION_64, "(-[fp64] (-[fp64] x))", FP_NODE_VAR, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    FpIntervalNode *n = Node(c.p == FP_PRECISION_32 ? s32.get() : s64.get(), c.term);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, c.kind);
    // A constant is a single point that cannot be NaN. Binary nodes are left out of both checks
    // because their interval comes from their operands: x - x is 0 or NaN even when nothing is
    // known about x.
    if (c.kind == FP_NODE_CONST) {
      EXPECT_TRUE(Same(n->interval, fp_interval_point(c.value))) << n->interval.lo;
    } else if (c.kind != FP_NODE_BINARY) {
      EXPECT_TRUE(Same(n->interval, fp_interval_full(true)));  // unknown, maybe NaN
    }
  }
  // Sharing: one node per variable, constant and operation; none for opaque terms.
  EXPECT_EQ(Node(s32.get(), "x"), Node(s32.get(), "x"));
  // Constants are shared by value and not by spelling.
  EXPECT_EQ(Node(s32.get(), "real2float32(0.5)"), Node(s32.get(), "real2float32(0.50)"));
  EXPECT_EQ(Node(s32.get(), "(x +[fp32] y)"), Node(s32.get(), "(x +[fp32] y)"));
  EXPECT_NE(Node(s32.get(), "f(x)"), Node(s32.get(), "f(x)"));
  // A double negation leads back to the node of x itself, so whatever is learnt about one holds
  // for the other.
  EXPECT_EQ(Node(s64.get(), "(-[fp64] (-[fp64] x))"), Node(s64.get(), "x"));
}

// Builds the atoms' nodes and propagates; the interval of a term afterwards.
FpInterval After(FpPrecision p, const std::vector<const char *> &atoms, const char *term) {
  // Propagation runs before the queried term is looked up. A term that occurs in no atom, such as
  // the difference of one node, therefore gets its interval from what its operands have reached by
  // then. The atoms have to be consistent, or the check below fails.
  Stage stage(fp_stage_new(p));
  Refutes(stage.get(), atoms, p);
  EXPECT_FALSE(fp_stage_has_conflict(stage.get()));
  SmtTermOwner t = ReadTerm(term);
  return fp_stage_term_interval(stage.get(), nullptr, nullptr, t.get());
}

TEST_F(FpStageTest, PropagatedIntervals) {
  const double max32 = 3.4028234663852886e38;
  struct Case {
    const char *name;
    FpPrecision p;
    std::vector<const char *> atoms;
    const char *term;
    FpInterval want;
  };
  // Bare braces list lo, hi, lo_open, hi_open, empty and may_nan. From x < y and y <= 5 follows x
  // < 5, open at 5, and since a true comparison excludes NaN the flag is clear. A false x < 1
  // means x >= 1 or NaN, so it cuts nothing until x = x rules NaN out; then the interval is [1,
  // infinity]. For a nonzero x in [-4, 4], x / x is exactly 1.
  const Case kCases[] = {
      {"StrictUpperBound", FP_PRECISION_64, {"x <[fp64] y", "y <=[fp64] real2float64(5.0)"}, "x",
       {-kInf, 5, 0, 1, 0, 0}},
      {"StrictLowerBound", FP_PRECISION_32, {"x >=[fp32] real2float32(3.0)", "x <[fp32] y"}, "y",
       {3, kInf, 1, 0, 0, 0}},
      {"FalseComparisonWaitsForNaN", FP_PRECISION_64, {"!x <[fp64] real2float64(1.0)"}, "x", fp_interval_full(true)},
      {"FalseComparisonOnceOrdered", FP_PRECISION_64, {"!x <[fp64] real2float64(1.0)", "x =[fp64] x"}, "x",
       {1, kInf, 0, 0, 0, 0}},
      {"UnequalToItselfLeavesNaN", FP_PRECISION_32, {"!x =[fp32] x"}, "x", fp_interval_empty(true)},
      {"SqrtBoundsItsOperand", FP_PRECISION_64,
       {"real2float64(0.0) <=[fp64] (sqrt[fp64] x)", "(sqrt[fp64] x) <=[fp64] real2float64(2.0)"}, "x",
       {0, DBL_MAX, 0, 0, 0, 0}},
      {"FiniteSumHasFiniteOperands", FP_PRECISION_32, {"(x +[fp32] y) =[fp32] real2float32(1.0)"}, "y",
       {-max32, max32, 0, 0, 0, 0}},
      {"SumMayBeNaNSaysNothing", FP_PRECISION_32, {"!(x +[fp32] y) =[fp32] real2float32(1.0)"}, "y",
       fp_interval_full(true)},
      {"OneNodeDifference", FP_PRECISION_64, {"x <=[fp64] real2float64(1.0)", "x >=[fp64] real2float64(0.0)"},
       "(x -[fp64] x)", {0, 0, 0, 0, 0, 0}},
      {"OneNodeDifferenceOfUnboundedIsZeroOrNaN", FP_PRECISION_32, {}, "(x -[fp32] x)", {0, 0, 0, 0, 0, 1}},
      {"OneNodeQuotientOfNonzero", FP_PRECISION_64,
       {"!x =[fp64] real2float64(0.0)", "x <=[fp64] real2float64(4.0)", "x >=[fp64] (-[fp64] real2float64(4.0))"},
       "(x /[fp64] x)", {1, 1, 0, 0, 0, 0}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    FpInterval got = After(c.p, c.atoms, c.term);
    EXPECT_TRUE(Same(got, c.want)) << got.lo << " " << got.hi << " open " << int(got.lo_open) << int(got.hi_open)
                                   << " empty " << int(got.empty) << " nan " << int(got.may_nan);
  }
}

TEST_F(FpStageTest, Fp64ReadsTheFp32Stage) {
  Stage s32(fp32_stage_new());
  Stage s64(fp64_stage_new());
  SmtPropOwner a = ReadProp("x <[fp32] real2float32(0.1)");
  fp32_stage_add_atom(s32.get(), nullptr, a.get(), false);
  SmtPropOwner b = ReadProp("x >=[fp32] real2float32(0.0)");
  fp32_stage_add_atom(s32.get(), nullptr, b.get(), false);
  // The fp32 stage has to be settled first, because the fp64 stage reads its intervals when the
  // conversion becomes a node.
  fp_stage_propagate(s32.get());
  SmtPropOwner c = ReadProp("fp32_to_fp64(x) >=[fp64] real2float64(0.1)");
  fp64_stage_add_atom(s64.get(), nullptr, s32.get(), c.get(), false);
  // The widened interval is exact: below the float nearest 0.1, which is
  // above the double 0.1.
  FpIntervalNode *wide = Node(s64.get(), "fp32_to_fp64(x)", s32.get());
  EXPECT_EQ(wide->interval.hi, 0.10000000149011612);
  EXPECT_TRUE(wide->interval.hi_open);
  EXPECT_EQ(Node(s64.get(), "fp32_to_fp64(x)", s32.get()), wide);
  fp_stage_propagate(s64.get());
  EXPECT_FALSE(fp_stage_has_conflict(s64.get()));
  // This bound is exactly the float nearest 0.1, which is where the widened interval ends, open.
  // No value is left, so adding the atom now gives a conflict, whereas the lower bound 0.1 still
  // left doubles in between.
  SmtPropOwner d = ReadProp("fp32_to_fp64(x) >=[fp64] real2float64(0.100000001490116119384765625)");
  fp64_stage_add_atom(s64.get(), nullptr, s32.get(), d.get(), false);
  fp_stage_propagate(s64.get());
  EXPECT_TRUE(fp_stage_has_conflict(s64.get()));
}

// A solver record holding the atoms, all fp atoms, with their model values.
struct Record {
  SmtSolverData *data = smt_solver_data_new();
  // Indexed by atom id; the -1 fills slot 0, which no atom uses.
  std::vector<int32_t> model{-1};
  ~Record() { smt_solver_data_free(data); }
  void Add(const char *text, int32_t value) {
    SmtPropOwner p = ReadProp(text);
    int32_t id = atom_register(p.get(), data);
    // Each atom has to get the next free id, or its value would end up in another atom's slot of
    // the model. ASSERT_EQ leaves only this method and needs it to return void.
    ASSERT_EQ(id, static_cast<int32_t>(model.size()));
    model.push_back(value);
    data->atom_cnt = data->prop_cnt;
  }
};

TEST_F(FpStageTest, RunOverARecord) {
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, int32_t>> atoms;
    int want;
    std::vector<int> used32, used64;  // ids marked
  };
  // A result of 0 means no conflict, 4 a conflict in the fp32 stage and 5 one in the fp64 stage.
  // Marks show what each stage took in: false atoms are marked, unassigned ones are not. After an
  // fp32 conflict the fp64 atom stays unmarked, unless the conflict came up while that very atom
  // was being added, as in the widening row. An atom with plain = goes to the fp32 stage when one
  // side is an fp32 term.
  const Case kCases[] = {
      {"Consistent",
       {{"x <[fp32] real2float32(1.0)", 1}, {"y <[fp64] real2float64(1.0)", 0}, {"z <[fp32] real2float32(2.0)", -1}},
       0, {1}, {2}},
      {"Fp32Conflict", {{"x <[fp32] real2float32(1.0)", 1}, {"x >[fp32] real2float32(2.0)", 1}, {"y =[fp64] y", 1}},
       4, {1, 2}, {}},
      {"Fp64Conflict",
       {{"x <[fp32] real2float32(1.0)", 1}, {"y <[fp64] real2float64(1.0)", 1}, {"y >[fp64] real2float64(2.0)", 1}},
       5, {1}, {2, 3}},
      // Only building the widened sum in the fp32 stage sees that no float
      // lies strictly between 0 and the least subnormal.
      {"Fp32ConflictWhileWidening",
       {{"real2float32(0.0) <[fp32] x", 1},
        {"x <[fp32] real2float32(0.000000000000000000000000000000000000000000001)", 1},
        {"fp32_to_fp64((x +[fp32] x)) <[fp64] y", 1}},
       4, {1, 2}, {3}},
      {"EqualityOperatorOfFpTerms", {{"(x +[fp32] y) = z", 1}}, 0, {1}, {}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Record r;
    for (const auto &[text, value] : c.atoms) r.Add(text, value);
    size_t n = r.model.size();
    // The vectors start at zero and have a slot for each id, with slot 0 unused, so any nonzero
    // entry was set by the run.
    std::vector<uint8_t> used32(n), used64(n);
    EXPECT_EQ(fp_interval_stages_run(r.data, r.model.data(), nullptr, used32.data(), used64.data()), c.want);
    std::vector<int> got32, got64;
    for (size_t id = 1; id < n; id++) {
      if (used32[id]) got32.push_back(static_cast<int>(id));
      if (used64[id]) got64.push_back(static_cast<int>(id));
    }
    EXPECT_EQ(got32, c.used32);
    EXPECT_EQ(got64, c.used64);
  }
  // Without a record there is nothing to refute, and the other arguments may be null as well.
  EXPECT_EQ(fp_interval_stages_run(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
