// Annotation type checking over annotations taken from C text: result types,
// the marks and fields left for the lowering, and the messages (with their
// hints) of the failures.
#include "compiler/cpatype.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/compiler/cpatype_support.h"

namespace {

using cpatype_test::CheckSession;
using sem_test::Kept;

// Parameters of every kind the rows need, With binders of list, bool,
// FpSpec, Assertion and function types.
const char kProto[] =
    "double g(int x, double d, int a[4], int *p, double *dp, struct S *s, struct S v)\n"
    "/*@ With (l : list Z) (lb : list bool) (ll : list (list Z)) (b : bool) (F : FpSpec)\n"
    "         (P : Assertion) (q : Z) (h : list Z -> Z) (k : Z -> bool)\n"
    "    Require REQ Ensure ENS */;\n";

// Two record types with a projection `fld' each and a value of each, plus a
// value of a third record type that has none.
void DeclareProjections(SymbolEnv *env) {
  atype *r1 = EnvAddAtype("R1", KindStar(), env);
  atype *r2 = EnvAddAtype("R2", KindStar(), env);
  atype *r3 = EnvAddAtype("R3", KindStar(), env);
  EnvAddProjection("fld", nullptr, AtypeNewArrow(AtypeNewConst(r1), EnvPolyTypeZ(&env->tables)),
                   env);
  atype *boolean = EnvLookupAtype("bool", env);
  EnvAddProjection("fld", nullptr, AtypeNewArrow(AtypeNewConst(r2), AtypeNewConst(boolean)), env);
  EnvDeclareExternLogicVar("s1", nullptr, AtypeNewConst(r1), env);
  EnvDeclareExternLogicVar("s2", nullptr, AtypeNewConst(r2), env);
  EnvDeclareExternLogicVar("s3", nullptr, AtypeNewConst(r3), env);
  EnvDeclareExternLogicVar("mk2", nullptr,
                           AtypeNewArrow(EnvPolyTypeZ(&env->tables), AtypeNewConst(r2)), env);
}

enum RowKind {
  kAssertion,   // TypeCheckAsrtExpr on the Require: the checked form
  kTerm,        // InferAnnotType on the Require in term mode: the type
  kFormula,     // InferAnnotType on the Require in assertion mode: the type
  kEnsureTerm,  // InferAnnotType on the Ensure in term mode: the type
  kZTerm,       // TypeCheckZExpr on the Require: the checked form
};

struct CheckRow {
  const char *name;
  RowKind kind;
  const char *require;
  const char *ensure;
  const char *want;  // the outcome, or the fatal message followed by its hints
};

// One child run: the outcome it prints, or its fatal message and hints.
std::string Outcome(const CheckRow &row) {
  ChildResult r = RunInChild([&] {
    PlainOutput = 1;
    auto *s = Kept(new CheckSession);
    s->Load(kProto, row.require, row.ensure, DeclareProjections);
    std::string out;
    switch (row.kind) {
      case kAssertion:
        out = s->CheckAssertion(s->Require());
        break;
      case kTerm:
        out = s->InferType(s->Require(), ANNOT_MODE_TERM);
        break;
      case kFormula:
        out = s->InferType(s->Require(), ANNOT_MODE_ASSERTION);
        break;
      case kEnsureTerm:
        out = s->InferType(s->Ensure(), ANNOT_MODE_TERM);
        break;
      case kZTerm:
        s->Resolve(s->Require());
        TypeCheckZExpr(s->Require(), s->env());
        out = cpatype_test::Checked(s->Require(), s->env());
        break;
    }
    printf("%s", out.c_str());
    fflush(stdout);
    exit(0);
  });
  if (r.exitCode == 0) return r.out;
  if (r.exitCode != 1) return "<exit " + std::to_string(r.exitCode) + ">" + r.err;
  return sem_test::WithoutLocation(r.err);
}

void RunRows(const CheckRow *rows, size_t count) {
  for (size_t i = 0; i < count; i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(Outcome(rows[i]), rows[i].want);
  }
}

TEST(CpaTypeTest, ArithmeticAndEquality) {
  const CheckRow rows[] = {
      {"DoubleThenInt", kAssertion, "d + x == 1", "emp", "Cannot unify types Z and fp64"},
      {"DoubleWithDouble", kAssertion, "d + d == d", "emp", "((d + d) == d)"},
      {"RealLiteralIsNotDouble", kTerm, "d * 2.0", "emp", "Cannot unify types real and fp64"},
      {"ComparisonInTermModeIsArithmetic", kTerm, "x < q", "emp", "Z"},
      {"EqualityHints", kAssertion, "x == b", "emp",
       "Cannot unify types Z and bool\n"
       "Equality operand type mismatch.\n"
       "Left operand: x\n"
       "Left operand type: Z\n"
       "Right operand: b\n"
       "Right operand type: bool\n"},
      // The types of the hints follow the bindings of the index's element.
      {"EqualityHintsResolved", kAssertion, "lb[0] != l", "emp",
       "Cannot unify types bool and (list Z)\n"
       "Equality operand type mismatch.\n"
       "Left operand: lb[0]\n"
       "Left operand type: bool\n"
       "Right operand: l\n"
       "Right operand type: (list Z)\n"},
      {"EqualityOfListsIsProp", kFormula, "l == nil", "emp", "Prop"},
  };
  RunRows(rows, std::size(rows));
}

TEST(CpaTypeTest, TermsOfTypeZ) {
  const CheckRow rows[] = {
      {"SumOfInts", kZTerm, "x + Zlength(l)", "emp", "(x + Zlength{Z}(l))"},
      {"DoubleIsNotZ", kZTerm, "d", "emp", "Cannot unify types Z and fp64"},
      {"UnusedNil", kZTerm, "Zlength(nil)", "emp", "Type variable '_A cannot be inferred"},
      {"CastOfDouble", kZTerm, "(int) d", "emp", "Cannot unify types fp64 and Z"},
  };
  RunRows(rows, std::size(rows));
}

TEST(CpaTypeTest, ConnectivesAndSeparation) {
  const CheckRow rows[] = {
      // emp is a Prop, so the conjunction of two Props stays one; the
      // assertion check accepts it as it is.
      {"EmpStarProp", kFormula, "emp * (x == 1)", "emp", "Prop"},
      {"EmpStarPropChecked", kAssertion, "emp * (x == 1)", "emp", "(emp * (x == 1))"},
      {"AssertionStarProp", kFormula, "P * (x == 1)", "emp", "Assertion"},
      {"PropAndProp", kFormula, "(x == 1) && (x == 2)", "emp", "Prop"},
      {"AssertionOrProp", kFormula, "P || x == 1", "emp", "Assertion"},
      {"FpSpecAndFpSpec", kFormula, "F && F", "emp", "Assertion"},
      {"StarWithFpSpec", kAssertion, "P * F", "emp",
       "Function pointer specifications cannot be joined by `*'; use `&&'."},
      {"IntegersJoined", kAssertion, "1 && 2", "emp",
       "Expected proposition, function pointer specification, or separation assertion"},
      {"NotOfComparison", kFormula, "!(x > 0)", "emp", "Prop"},
      {"NegationAsProposition", kAssertion, "-x", "emp", "Expected proposition"},
      {"ImplicationOfAssertion", kAssertion, "P => x == 1", "emp",
       "Cannot unify types Assertion and Prop"},
      {"ImplicationOfProps", kFormula, "x == 1 => x > 0", "emp", "Prop"},
      {"QuantifiedAssertion", kFormula, "exists u, P * (u == 1)", "emp", "Assertion"},
      {"QuantifiedProp", kFormula, "forall (u : Z), u > 0", "emp", "Prop"},
      {"AssertionFromFpSpecEntry", kAssertion, "F", "emp", "F"},
  };
  RunRows(rows, std::size(rows));
}

TEST(CpaTypeTest, ListsIndexesAndTypeArguments) {
  const CheckRow rows[] = {
      {"ArrayPassedAsList", kAssertion, "h(a) == 0", "emp", "(h(a^list) == 0)"},
      {"ArrayAlone", kAssertion, "a == 0", "emp", "(a == 0)"},
      {"IndexOfListBool", kTerm, "lb[0]", "emp", "bool"},
      {"IndexOfZ", kTerm, "q[0]", "emp", "Z"},
      {"IndexOfListOfLists", kTerm, "ll[0]", "emp", "(list Z)"},
      {"IndexWithBoolIndex", kAssertion, "l[b] == 0", "emp", "Cannot unify types bool and Z"},
      {"NilWithTypeArgument", kAssertion, "Zlength(nil{Z}) == 0", "emp",
       "(Zlength{Z}(nil{Z}) == 0)"},
      {"NilWithTwoTypeArguments", kAssertion, "Zlength(nil{Z, Z}) == 0", "emp",
       "Explicit type argument count does not match declaration"},
      {"TypeArgumentsOnSum", kAssertion, "(x + 1){Z} == 0", "emp",
       "Explicit type arguments can only be applied to logic variables"},
      {"NilAlone", kAssertion, "Zlength(nil) == 0", "emp", "Type variable '_A cannot be inferred"},
      {"NilFixedByContext", kAssertion, "l == nil", "emp", "(l == nil{Z})"},
      {"TypedNilArgumentList", kAssertion, "h((nil : list Z)) == 0", "emp",
       "(h((nil{Z} : (list Z))) == 0)"},
      {"ApplicationOfNonFunction", kAssertion, "q(1) == 0", "emp",
       "Cannot unify types (Z -> r) and Z"},
      {"FunctionOfWrongArgument", kAssertion, "k(b)", "emp", "Cannot unify types bool and Z"},
  };
  RunRows(rows, std::size(rows));
}

TEST(CpaTypeTest, FieldsProjectionsAndMemory) {
  const CheckRow rows[] = {
      {"ArrowField", kAssertion, "s->g == 1", "emp", "(s->g[S] == 1)"},
      {"DotOnCRecord", kAssertion, "v.g == 1", "emp", "(v.g[S] == 1)"},
      {"ProjectionOfFirstRecord", kAssertion, "s1.fld == 1", "emp", "(fld(s1) == 1)"},
      {"ProjectionOfSecondRecord", kAssertion, "s2.fld == b", "emp", "(fld(s2) == b)"},
      {"NoCompatibleProjection", kAssertion, "s3.fld == 1", "emp",
       "No projection fld has a compatible type"},
      {"NoSuchProjection", kAssertion, "s1.zz == 1", "emp", "No such projection zz"},
      {"ProjectionOfTypedExistential", kAssertion, "exists u, u == s2 && u.fld == b", "emp",
       "exists u:R2. ((u == s2) && (fld(u) == b))"},
      // The type of an application is a variable bound to the result type.
      {"ProjectionOfApplication", kAssertion, "mk2(1).fld == b", "emp", "(fld(mk2(1)) == b)"},
      {"ProjectionOfUntypedExistential", kAssertion, "exists u, u.fld == 1", "emp",
       "No projection fld has a compatible type"},
      {"ReturnOfDoubleFunction", kEnsureTerm, "emp", "__return", "fp64"},
      {"StoreGivesPointeeType", kAssertion, "exists u, store(dp, u)", "emp",
       "exists u:fp64. store(dp, u)"},
      {"StoreIntPointer", kAssertion, "exists u, store(p, u)", "emp", "exists u:Z. store(p, u)"},
      {"StoreWithWrittenType", kAssertion, "exists u, store(p, double, u)", "emp",
       "exists u:fp64. store(p, u)"},
      {"DerefOfDoublePointer", kTerm, "*dp", "emp", "fp64"},
      {"AddressIsZ", kTerm, "&x", "emp", "Z"},
      {"SizeofVoid", kAssertion, "sizeof(void) == 1", "emp",
       "Invalid application of `sizeof' to void type\nOperand type: void\n"},
      {"SizeofInt", kTerm, "sizeof(int)", "emp", "Z"},
      {"ArrOfList", kFormula, "Arr(p, 4, l)", "emp", "Assertion"},
      {"ArrOfListBool", kAssertion, "Arr(p, 4, lb)", "emp", "Cannot unify types bool and Z"},
  };
  RunRows(rows, std::size(rows));
}

// The same program variable typed as an element when it is indexed: name
// resolution refuses a program variable under `[]', so the index is built
// around the resolved variable.
TEST(CpaTypeTest, ArrayVariableIndexedIsZ) {
  CheckSession s;
  s.Load(kProto, "a == 0", "emp");
  s.Resolve(s.Require());
  ParsedAssertion *index =
      ParsedAssertionIndex(ParsedAssertionCopy(s.Require()->left), ParsedAssertionIntLiteral(1));
  Atype *type = InferAnnotType(index, ANNOT_MODE_TERM, 0, s.env());
  EXPECT_EQ(cpatype_test::ResolvedText(type), "Z");
  EXPECT_EQ(index->operand->var_mode, 0);
  AtypeRelease(type);
  // Under a list expectation the same node is marked and typed as a list.
  type = InferAnnotType(index->operand, ANNOT_MODE_TERM, 1, s.env());
  EXPECT_EQ(cpatype_test::ResolvedText(type), "(list Z)");
  EXPECT_EQ(index->operand->var_mode, 1);
  AtypeRelease(type);
  ParsedAssertionFree(index);
}

// Without a C type (no function context) `__return' is a fresh variable
// that the context must fix.
TEST(CpaTypeTest, ReturnWithoutFunctionContext) {
  CheckSession s;
  s.Load(kProto, "emp", "emp");
  ParsedAssertion *ret = ParsedAssertionReturn();
  Atype *type = InferAnnotType(ret, ANNOT_MODE_TERM, 0, s.env());
  EXPECT_EQ(cpatype_test::ResolvedText(type), "ret");
  EXPECT_TRUE(AtypeIsUnifVar(AtypeResolve(type)));
  AtypeRelease(type);
  ParsedAssertion *eq = ParsedAssertionBinary(PBO_EQ, ret, ParsedAssertionIntLiteral(1));
  TypeCheckAsrtExpr(eq, s.env());
  ParsedAssertionFree(eq);
}

}  // namespace
