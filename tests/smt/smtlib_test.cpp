// The SMT-LIB printer and reader and the formula generator: printing and
// reading back gives the same formula for every fragment; the printer's
// forms and refusals; the reader's subset, its renaming of names the solver
// uses itself and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "tests/smt/smt_gen.h"
#include "tests/smt/smt_support.h"
#include "tests/smt/smtlib_print.h"
#include "tests/smt/smtlib_read.h"

namespace {

// Folds both outcomes of printing into one string, the script or "error: " plus the message, so a
// single expected text in kPrintCases can describe a success or a refusal. The formula is only
// borrowed; the caller keeps ownership.
std::string PrintScript(const SmtProp *p) {
  SmtLibText t;
  std::string error;
  if (!SmtLibPrint(p, &t, &error)) return "error: " + error;
  return t.Script();
}

// The reading counterpart of PrintScript: the result is the solver's text of the formula, or
// "error: " plus the reader's message.
std::string ReadText(const std::string &smt2) {
  std::string error;
  // The owner takes the pointer the reader returns, so the formula is freed on both return paths.
  // A null pointer means refusal, and only then is the message used.
  SmtPropOwner p(SmtLibRead(smt2, &error));
  if (p == nullptr) return "error: " + error;
  return Text(p.get());
}

// Each formula goes generator, printer, reader, and is then compared with the one it started from.
// The ASSERT checks guard pointers and text that later steps use, so the first one to fail ends
// the whole test; the EXPECT checks let the remaining seeds run.
TEST(SmtLibRoundTrip, GeneratedFormulasOfEveryFragment) {
  SmtGenParams params;
  for (int f = 0; f < kFragCount; f++) {
    for (uint64_t i = 0; i < 60; i++) {
      // The seed handed to the generator is also put in the trace. Together with the fragment and
      // default parameters it is enough to build a failing formula again, without running the
      // formulas before it.
      uint64_t seed = SmtGenSeed(11, f, i);
      SCOPED_TRACE(std::string(SmtFragmentName(f)) + " seed " + std::to_string(seed));
      SmtPropOwner p(SmtGenerate(f, seed, params));
      SmtLibText t;
      std::string error;
      // A refusal counts as a failure here, so for these seeds the generator must stay within what
      // the printer accepts. A generated division or tan, for example, would stop the test at this
      // line.
      ASSERT_TRUE(SmtLibPrint(p.get(), &t, &error)) << error;
      // The reader gets the complete script, so it must also accept the set-logic and check-sat
      // commands that surround the declarations and the assertion.
      SmtPropOwner back(SmtLibRead(t.Script(), &error));
      ASSERT_NE(back, nullptr) << error << "\n" << t.Script();
      // Comparing texts first gives a readable difference on failure, which the yes-or-no
      // structural check below can't do.
      EXPECT_EQ(Text(back.get()), Text(p.get())) << t.Script();
      // Same kinds too: a nullary application and a variable print alike.
      EXPECT_EQ(SmtProp_eqb(back.get(), p.get()), 1);
      // The solver's own text reads back too, so a failure report can be
      // replayed with tool_smtcheck.
      EXPECT_EQ(Text(ReadProp(Text(p.get()).c_str()).get()), Text(p.get()));
    }
  }
}

// Two separate calls with seed 42 must agree, so the result can't depend on state left over from
// an earlier call. That 43 gives another text is checked for this pair of seeds in each fragment;
// it doesn't promise that different seeds always differ.
TEST(SmtLibGenerator, SameSeedSameFormula) {
  for (int f = 0; f < kFragCount; f++) {
    SmtPropOwner a(SmtGenerate(f, 42));
    SmtPropOwner b(SmtGenerate(f, 42));
    SmtPropOwner c(SmtGenerate(f, 43));
    EXPECT_EQ(Text(a.get()), Text(b.get()));
    EXPECT_NE(Text(a.get()), Text(c.get()));
  }
}

TEST(SmtLibGenerator, LimitWindowsAsTheBridgeWritesThem) {
  // Among many LIA formulas every window form of the bridge turns up.
  std::string all;
  // The temporary owner lives until the end of the full statement, so the text is taken from a
  // live formula, which is then freed before the next round. Here the loop index itself is the
  // seed, without SmtGenSeed.
  for (uint64_t i = 0; i < 400; i++) all += Text(SmtPropOwner(SmtGenerate(kFragLia, i)).get());
  // These are substrings of the solver's text, so brackets and trailing spaces matter.
  // "((SMT_INT16_MAX * 2) " matches only where the product is the left operand of a larger
  // bracketed term, while "SMT_INT8_MAX" matches any use of that name.
  for (const char *form : {"SMT_INT8_MAX", "(SMT_INT16_MAX + ", "(SMT_INT32_MAX - ", "((SMT_INT16_MAX * 2) ",
                           "((SMT_INT32_MAX * 2) ", "(SMT_INT64_MAX ", "((SMT_INT64_MAX * 2) + 1)"}) {
    EXPECT_NE(all.find(form), std::string::npos) << form;
  }
}

// One row of the printer test: the formula is parsed from the solver's text, printed, and compared
// with the wanted text character by character.
struct PrintCase {
  // Shown in the failure trace. The name "Conversions" also makes the Forms test replace the
  // wanted text, so renaming that row breaks it.
  const char *name;
  const char *formula;  // as the solver prints it
  const char *want;     // the script, or "error: ..."
};

// Declarations come in order of first use: in the first row x, then the limit's definition, then
// y. Symbols carry what separates them: f@2 has two arguments, x@f32 is a Float32, and a plain x
// is an Int unless SMT-LIB reserves the name, as with and@int. A name that already contains such a
// suffix is refused. Terms with no printable meaning become constants such as orvo@o1, and the
// same term must reuse its constant, or (A and not A) would lose its contradiction.
const PrintCase kPrintCases[] = {
    {"IntegerAtomWithLimit", "(x + SMT_INT8_MAX) <= (-y)",
     "(set-logic ALL)\n(declare-const x Int)\n(define-fun SMT_INT8_MAX () Int 127)\n(declare-const y Int)\n"
     "(assert (<= (+ x SMT_INT8_MAX) (- y)))\n(check-sat)\n"},
    {"BooleanVariableAndConnectives", "((b = true /\\ (NOT c = true)) -> (b = true <-> TT))",
     "(set-logic ALL)\n(declare-const b Int)\n(declare-const orvo@true Int)\n(declare-const c Int)\n"
     "(assert (=> (and (= b orvo@true) (not (= c orvo@true))) (= (= b orvo@true) true)))\n(check-sat)\n"},
    {"Applications", "f(a,g()) = (2 * a)",
     "(set-logic ALL)\n(declare-fun f@2 (Int Int) Int)\n(declare-const a Int)\n(declare-fun g@0 () Int)\n"
     "(assert (= (f@2 a g@0) (* 2 a)))\n(check-sat)\n"},
    {"OneSymbolPerSort", "(x <[fp32] y /\\ x < 1)",
     "(set-logic ALL)\n(declare-const x@f32 Float32)\n(declare-const y@f32 Float32)\n(declare-const x Int)\n"
     "(assert (and (fp.lt x@f32 y@f32) (< x 1)))\n(check-sat)\n"},
    {"FloatOperationsAndLiterals", "((x +[fp64] real2float64(0.1)) *[fp64] (sqrt[fp64] z)) >=[fp64] (abs[fp64] 2)",
     "(set-logic ALL)\n(declare-const x@f64 Float64)\n(declare-const z@f64 Float64)\n"
     "(assert (fp.geq (fp.mul RNE (fp.add RNE x@f64 ((_ to_fp 11 53) RNE 0.1)) (fp.sqrt RNE z@f64)) "
     "(fp.abs ((_ to_fp 11 53) RNE (to_real 2)))))\n(check-sat)\n"},
    {"LiteralTexts", "(real2float32(inf) =[fp32] real2float32(nan) /\\ real2float32(1e3) >[fp32] real2float32(12))",
     // real2float32 of a constant rather than a text is opaque to the solver.
     "(set-logic ALL)\n(declare-const orvo@o1 Float32)\n(assert (and (fp.eq (_ +oo 8 24) (_ NaN 8 24)) "
     "(fp.gt ((_ to_fp 8 24) RNE 1000.0) orvo@o1)))\n(check-sat)\n"},
    {"Conversions", "(Z_to_fp32((n + 1)) <=[fp32] FLOAT32_MAX /\\ fp32_to_fp64(y) =[fp64] FLOAT64_MIN)",
     "error: "},  // placeholder replaced below
    {"UnreadableLiteralIsOneOpaqueConstant", "(real2float32(1.5f) <[fp32] x /\\ (NOT real2float32(1.5f) <[fp32] x))",
     "(set-logic ALL)\n(declare-const orvo@o1 Float32)\n(declare-const x@f32 Float32)\n"
     "(assert (and (fp.lt orvo@o1 x@f32) (not (fp.lt orvo@o1 x@f32))))\n(check-sat)\n"},
    {"FloatTermInIntegerContextIsOpaque", "f((a +[fp32] b)) = 0",
     "(set-logic ALL)\n(declare-fun f@1 (Int) Int)\n(declare-const orvo@o1 Int)\n"
     "(assert (= (f@1 orvo@o1) 0))\n(check-sat)\n"},
    {"IntegerEqualityOfFloatClassIsFloat", "real2float32(0.5) = x",
     "(set-logic ALL)\n(declare-const x@f32 Float32)\n(assert (fp.eq ((_ to_fp 8 24) RNE 0.5) x@f32))\n(check-sat)\n"},
    {"NamesSmtLibReserves", "and = abs", "(set-logic ALL)\n(declare-const and@int Int)\n(declare-const abs@int Int)\n"
     "(assert (= and@int abs@int))\n(check-sat)\n"},
    {"QuotedNames", "(a#b = $orvo.bound.0 /\\ ORVO$QUANT$7$0(x_12) = true)",
     "(set-logic ALL)\n(declare-const |a#b| Int)\n(declare-const $orvo.bound.0 Int)\n"
     "(declare-fun ORVO$QUANT$7$0@1 (Int) Int)\n(declare-const x_12 Int)\n(declare-const orvo@true Int)\n"
     "(assert (and (= |a#b| $orvo.bound.0) (= (ORVO$QUANT$7$0@1 x_12) orvo@true)))\n(check-sat)\n"},
    {"NameWithSuffixSeparator", "x@f32 = 1", "error: name x@f32 cannot be printed"},
    {"DivisionIsNotPrinted", "(x / 2) = 1", "error: SMT_DIV is not printed"},
    {"TanIsNotPrinted", "(tan[fp32] x) =[fp32] x", "error: tan is not printed"},
    {"PropositionalVariablesAreNotPrinted", "(P1 /\\ x = 1)", "error: propositional variables are not printed"},
};

TEST(SmtLibPrinter, Forms) {
  for (const PrintCase &c : kPrintCases) {
    SCOPED_TRACE(c.name);
    SmtPropOwner p = ReadProp(c.formula);
    // A row whose formula doesn't parse ends the test here, so the rows after it are not run.
    ASSERT_NE(p, nullptr);
    std::string want = c.want;
    // The bodies of the two float limits come from the printer itself, so this row fixes where the
    // definitions stand, how they are named and how they are used, but not the values inside them.
    if (std::string(c.name) == "Conversions") {
      want =
          "(set-logic ALL)\n(declare-const n Int)\n(define-fun FLOAT32_MAX@f32 () Float32 " +
          smtlib::Printer::LimitBody("FLOAT32_MAX") +
          ")\n(declare-const y@f32 Float32)\n(define-fun FLOAT64_MIN@f64 () Float64 " +
          smtlib::Printer::LimitBody("FLOAT64_MIN") +
          ")\n(assert (and (fp.leq ((_ to_fp 8 24) RNE (to_real (+ n 1))) FLOAT32_MAX@f32) "
          "(fp.eq ((_ to_fp 11 53) RNE y@f32) FLOAT64_MIN@f64)))\n(check-sat)\n";
    }
    EXPECT_EQ(PrintScript(p.get()), want);
  }
}

struct ReadCase {
  const char *name;
  // Null means the Subset test builds the input itself, because the text is too long to write out.
  const char *smt2;
  const char *want;  // the solver text, or "error: ..."
};

// Wanted texts show three reader rules. A Bool p becomes the atom p = true. Let bindings are
// parallel: in (let ((a (twice x)) (x 3)) ...) the x inside a is still the outer one, giving (x +
// x) > 0 and 3 = 3. Replacement names are numbered in order of declaration, not of use: v_a1,
// f_e2, P3 and real2float32 become u$1 to u$4, though P3 is used first. A limit keeps its name
// only if its definition has the printed value: 127 gives SMT_INT8_MAX, 128 is inlined.
const ReadCase kReadCases[] = {
    {"BooleanVariableIsAnAtom", "(declare-const p Bool)(assert (not p))", "(NOT p = true)"},
    {"NaryAndOrPlusTimesNestLeft",
     "(declare-const x Int)(declare-const y Int)(assert (and (< (+ x y 1) (* 2 x y)) (or (> x 0) (> y 0) (= x y))))",
     "(((x + y) + 1) < ((2 * x) * y) /\\ ((x > 0 \\/ y > 0) \\/ x = y))"},
    {"ChainedComparisonSplits", "(declare-const x Int)(declare-const y Int)(assert (<= 0 x y 5))",
     "((0 <= x /\\ x <= y) /\\ y <= 5)"},
    {"DistinctIsPairwise", "(declare-const a Int)(declare-const b Int)(declare-const c Int)(assert (distinct a b c))",
     "(((NOT a = b) /\\ (NOT a = c)) /\\ (NOT b = c))"},
    {"BooleanIteAndEquality", "(declare-const p Bool)(declare-const q Bool)(assert (ite p q (= p q)))",
     "((p = true -> q = true) /\\ ((NOT p = true) -> (p = true <-> q = true)))"},
    {"ImplicationIsRightAssociative", "(declare-const p Bool)(assert (=> p p p))", "(p = true -> (p = true -> p = true))"},
    {"LetAndDefineFunAreExpanded",
     "(declare-const x Int)(define-fun twice ((v Int)) Int (+ v v))(define-fun pos ((v Int)) Bool (> v 0))"
     "(assert (let ((a (twice x)) (x 3)) (and (pos a) (= x 3))))",
     "((x + x) > 0 /\\ 3 = 3)"},
    {"NegativeLiteral", "(declare-const x Int)(assert (= x (- 5)))", "x = (-5)"},
    {"SeveralAssertsAreJoined", "(declare-const x Int)(assert (> x 0))(assert (< x 0))(check-sat)", "(x > 0 /\\ x < 0)"},
    {"NoAssertIsTrue", "(set-logic QF_LIA)", "TT"},
    {"OtherSortsReadAsInt", "(declare-sort U 0)(declare-const u U)(declare-fun f (U) U)(assert (= (f u) u))",
     "f(u) = u"},
    {"FloatForms",
     "(declare-const x Float32)(declare-const y (_ FloatingPoint 11 53))"
     "(assert (and (fp.leq (fp.sub RNE x (_ -zero 8 24)) (fp #b0 #b01111111 #b10000000000000000000000))"
     " (fp.gt (fp.neg y) ((_ to_fp 11 53) roundNearestTiesToEven x)) (fp.eq x (_ -oo 8 24))))",
     "(((x -[fp32] (-[fp32] real2float32(0.0))) <=[fp32] real2float32(1.5) /\\ (-[fp64] y) >[fp64] "
     "fp32_to_fp64(x)) /\\ x =[fp32] real2float32(-inf))"},
    {"IntegerToFloat", "(declare-const n Int)(assert (fp.eq ((_ to_fp 8 24) RNE (to_real n)) ((_ to_fp 8 24) RNE (- 2.5))))",
     "Z_to_fp32(n) =[fp32] real2float32(-2.5)"},
    // Names the solver uses itself are renamed, so the file keeps its meaning.
    {"SolverLimitNamesRenamed", "(declare-const SMT_INT8_MAX Int)(declare-const FLOAT32_MAX Float32)(assert (and (= SMT_INT8_MAX 0) (fp.isNaN FLOAT32_MAX)))",
     "error: unsupported operator: fp.isNaN"},
    {"SolverLimitNamesRenamedToo", "(declare-const SMT_INT8_MAX Int)(declare-const FLOAT32_MAX Float32)"
     "(assert (and (= SMT_INT8_MAX 0) (fp.lt FLOAT32_MAX FLOAT32_MAX)))",
     "(u$1 = 0 /\\ u$2 <[fp32] u$2)"},
    {"GeneratedNamesRenamed", "(declare-const v_a1 Int)(declare-const f_e2 Int)(declare-const P3 Bool)(declare-fun real2float32 (Int) Int)"
     "(assert (and P3 (= (real2float32 v_a1) f_e2)))",
     "(u$3 = true /\\ u$4(u$1) = u$2)"},
    {"KeyTextCollisionsRenamed", "(declare-const |a=| Int)(declare-const |=b| Int)(declare-const a Int)(declare-const |1x| Int)"
     "(assert (and (= |a=| |=b|) (= a |1x|)))",
     "(u$1 = u$2 /\\ a = u$3)"},
    {"TrueIsNotTheSolversTrue", "(declare-const p Bool)(declare-const |true| Int)(assert (and p (= |true| 1)))",
     "error: name reserved by SMT-LIB: true"},
    {"PrintedSuffixesMapBack", "(declare-const x Int)(declare-const x@f32 Float32)(declare-fun f@2 (Int Int) Int)"
     "(declare-fun g@0 () Int)(declare-const orvo@true Int)(assert (and (= (f@2 x g@0) orvo@true) (fp.eq x@f32 x@f32)))",
     "(f(x,g) = true /\\ x =[fp32] x)"},
    {"OneNameTwiceInOneSortIsRenamed", "(declare-const x Int)(declare-const x@int Int)(assert (= x x@int))", "x = u$1"},
    {"ForeignSuffixRenamed", "(declare-const x@f64 Int)(assert (= x@f64 0))", "u$1 = 0"},
    {"LimitDefinitionWithOtherValueIsInlined", "(define-fun SMT_INT8_MAX () Int 128)(declare-const x Int)(assert (= x SMT_INT8_MAX))",
     "x = 128"},
    {"LimitDefinitionAsPrintedIsTheLimit", "(define-fun SMT_INT8_MAX () Int 127)(declare-const x Int)(assert (= x SMT_INT8_MAX))",
     "x = SMT_INT8_MAX"},
    // Refusals.
    {"LiteralOf2To64", "(declare-const x Int)(assert (= x 18446744073709551616))",
     "error: integer literal 18446744073709551616 is 2^64 or more"},
    {"LargestLiteral", "(declare-const x Int)(assert (= x 18446744073709551615))", "x = 18446744073709551615"},
    {"PushPop", "(declare-const x Int)(push 1)(assert (= x 1))(pop 1)", "error: push and pop are not supported"},
    {"Quantifier", "(assert (forall ((x Int)) (> x 0)))", "error: quantifiers are not supported"},
    {"FloatEquality", "(declare-const x Float32)(assert (= x x))", "error: = between floating-point terms is not supported"},
    {"OtherRounding", "(declare-const x Float32)(assert (fp.lt (fp.add RTZ x x) x))",
     "error: fp.add needs the rounding mode RNE and two operands"},
    {"TermIte", "(declare-const x Int)(assert (= x (ite (> x 0) 1 2)))", "error: ite on terms is not supported"},
    {"UnknownName", "(assert (> y 0))", "error: unknown name: y"},
    {"Unbalanced", "(assert (> 1 0)", "error: missing ')'"},
    {"DeepNesting", nullptr, "error: nesting deeper than 1000 levels"},
};

TEST(SmtLibReader, Subset) {
  for (const ReadCase &c : kReadCases) {
    SCOPED_TRACE(c.name);
    std::string text;
    if (c.smt2 != nullptr) {
      text = c.smt2;
    } else {
      // The 5000 opening brackets are matched by as many closing ones, so the input is balanced
      // and the refusal must come from the limit of 1000 levels, not from a missing bracket.
      text = "(assert " + std::string(5000, '(') + "not true" + std::string(5000, ')') + ")";
    }
    EXPECT_EQ(ReadText(text), c.want);
  }
}

TEST(SmtLibReader, LetChainsCannotExplode) {
  // Each let doubles the term: 60 of them would be 2^60 nodes.
  std::string s = "(declare-const x Int)(assert (let ((a0 x)) ";
  // The lets are nested because bindings in one let can't see each other. The first round adds
  // (let ((a1 (+ a0 a0))), so a1 is x + x, a2 holds four x, and a60 holds 2^60.
  for (int i = 1; i <= 60; i++) {
    s += "(let ((a" + std::to_string(i) + " (+ a" + std::to_string(i - 1) + " a" + std::to_string(i - 1) + "))) ";
  }
  // 61 brackets close the outer let and the 60 inner ones; the last closes the assert. The nesting
  // stays far below 1000 levels, so the depth limit can't be what refuses this input.
  s += "(> a60 0)" + std::string(61, ')') + ")";
  // The size limit has to act while terms are being expanded, since the finished tree would not
  // fit in memory. If it stopped working, this test would run out of time or memory instead of
  // reporting a mismatch.
  EXPECT_EQ(ReadText(s), "error: formula too large after expanding let and define-fun");
}

}  // namespace
