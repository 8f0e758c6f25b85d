// The annotation printer: the precedence tables, only the parentheses they
// require, every kind, and the multi-line form; each row also checks the
// string rendering against the stream text.
#include "frontend/annot_print.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/parse_print.h"
#include "frontend/parse_render.h"
#include "print_helpers.h"

using namespace print_helpers;

namespace {

// The location and both indent counters are global state, so each test starts by setting them and
// does not depend on what ran before it.
class PrintAnnotTest : public testing::Test {
 protected:
  void SetUp() override {
    SetCurrentLocation("t.c", 1, 0);
    PrintIndentLevel = 0;
    ParsedAssertionPrintIndent = 0;
  }
  void TearDown() override { PrintIndentLevel = 0; }
};

// These three are leaves that print as a bare name, so parentheses in the expected text come from
// the operators around them. Each call makes a separate node.
ParsedAssertion *A() { return AV("a"); }
ParsedAssertion *B() { return AV("b"); }
ParsedAssertion *C() { return AV("c"); }
// The null identifier makes a type name that declares nothing, as a cast or sizeof needs: it
// prints as plain int, or struct S for the one below.
ParsedTypeName *IntT() { return TN(PBT_INT, Id(nullptr)); }
ParsedTypeName *StructT() { return ParsedTypeNameNew(ParsedTypeSpecStruct(S("S")), Id(nullptr)); }

// Strength here is how loosely a node binds: 0 is an atom, and larger numbers bind less tightly.
// The printers add parentheses when a node's strength is above what its position allows, so a
// changed number here also changes the text expected in the tables below.
TEST_F(PrintAnnotTest, PrecedenceTables) {
  struct Row {
    int32_t kind;
    int32_t strength;
  };
  // The -1 for PA_BINOP is only a marker. The strength of a binary node depends on its operator,
  // so the loop skips that row and kOps covers it.
  const Row kKinds[] = {
      {PA_INT_LIT, 0},  {PA_FLOAT_LIT, 0},      {PA_REAL_LIT, 0},     {PA_VAR, 0},
      {PA_LOGIC_VAR, 0}, {PA_BINOP, -1},        {PA_CONNECTIVE, 13},  {PA_UNOP, 2},
      {PA_CAST, 2},     {PA_APPLY, 1},          {PA_TYPED, 0},        {PA_TYPE_APPLY, 1},
      {PA_DEREF, 2},    {PA_ADDRESS_OF, 2},     {PA_INDEX, 1},        {PA_DOT, 1},
      {PA_ARROW, 1},    {PA_QUANT, 25},         {PA_ENUMERATOR, 0},   {PA_EMP, 0},
      {PA_RETURN, 0},   {PA_SIZEOF, 0},         {PA_AT_NAME, 1},      {PA_SHADOW, 0},
      {PA_TRUE, 0},     {PA_FALSE, 0},          {PA_STORE, 0},        {PA_HAS_PERMISSION, 0},
      {PA_FIELD_ADDRESS, 0}, {PA_POINTER_OFFSET, 0}, {PA_ARR, 0},     {PA_SATISFIES, 20},
      {PA_TIME_COST, 0}, {PA_STRING_LIT, 0},    {PA_BRANCH_QUALIFIED, 1},
  };
  // A bare node of every kind: only the kind decides outside binary operators.
  HeldAssertion probe(ParsedAssertionEmp());
  for (const Row &r : kKinds) {
    SCOPED_TRACE(r.kind);
    if (r.kind == PA_BINOP) continue;
    // Only the kind is overwritten and the other fields remain those of an emp node. The lookup
    // therefore has to work from the kind, without reading operands that this node does not have.
    probe->kind = r.kind;
    EXPECT_EQ(ParsedAssertionPrecedence(probe.get()), r.strength);
  }
  // The real kind is put back so that the node is released as what it was built as.
  probe->kind = PA_EMP;

  // The position in this array is the operator's numeric value, from 0 up to PBO_SHR. An operator
  // inserted in the enumeration shifts the later entries, and one added after PBO_SHR is not
  // covered until the loop bound and the array both grow.
  const int32_t kOps[] = {4, 4, 3, 3, 3, 6, 6, 6, 6, 7, 7, 11, 12, 8, 10, 9, 5, 5};
  for (int32_t op = 0; op <= PBO_SHR; op++) {
    SCOPED_TRACE(op);
    HeldAssertion node(AB(op, A(), B()));
    EXPECT_EQ(ParsedAssertionPrecedence(node.get()), kOps[op]);
  }
  // A missing node counts as an atom, so asking for its strength is allowed and gives the tightest
  // value.
  EXPECT_EQ(ParsedAssertionPrecedence(nullptr), 0);
}

// The tree is built by a function and not stored ready-made, so its nodes are created inside the
// running test, after SetUp has set the location, and not during static initialisation.
struct AnnotCase {
  const char *name;
  std::function<ParsedAssertion *()> build;
  const char *stream;
  const char *string;  // null: the same as stream
};

// For binary operators the left operand may be as loose as the operator itself, but the right one
// must be tighter. Subtraction has strength 4, so a - b - c needs no parentheses when nested to
// the left, while a - (b - c) keeps them. Implication, at 13, is the mirror image and groups to
// the right. Rows with two texts show where the forms differ: the string form doubles a percent
// operator, escapes string literals, and falls back to a default word for unknown connectives and
// quantifiers.
const AnnotCase kParenCases[] = {
    {"RightNestedSubtractionKeepsParens", [] { return AB(PBO_SUB, A(), AB(PBO_SUB, B(), C())); },
     "a - (b - c)", nullptr},
    {"LeftNestedSubtractionDropsThem", [] { return AB(PBO_SUB, AB(PBO_SUB, A(), B()), C()); },
     "a - b - c", nullptr},
    {"ProductUnderSum", [] { return AB(PBO_ADD, AB(PBO_MUL, A(), B()), C()); }, "a * b + c",
     nullptr},
    {"SumUnderProduct", [] { return AB(PBO_MUL, AB(PBO_ADD, A(), B()), C()); }, "(a + b) * c",
     nullptr},
    {"SumAsRightFactor", [] { return AB(PBO_MUL, A(), AB(PBO_ADD, B(), C())); }, "a * (b + c)",
     nullptr},
    {"RemainderSpelledTwiceInStrings", [] { return AB(PBO_MOD, A(), AB(PBO_MUL, B(), C())); },
     "a % (b * c)", "a %% (b * c)"},
    {"ShiftUnderComparison", [] { return AB(PBO_LT, AB(PBO_SHL, A(), AI(1)), B()); }, "a << 1 < b",
     nullptr},
    {"BitAndUnderEquality", [] { return AB(PBO_EQ, AB(PBO_BAND, A(), B()), C()); },
     "(a & b) == c", nullptr},
    {"EqualityUnderBitAnd", [] { return AB(PBO_BAND, AB(PBO_EQ, A(), B()), C()); },
     "a == b & c", nullptr},
    {"XorUnderOr", [] { return AB(PBO_BOR, AB(PBO_XOR, A(), B()), C()); }, "a ^ b | c", nullptr},
    {"OrUnderXor", [] { return AB(PBO_XOR, AB(PBO_BOR, A(), B()), C()); }, "(a | b) ^ c",
     nullptr},
    {"SepUnderAnd", [] { return AB(PBO_LAND, A(), AB(PBO_MUL, B(), C())); }, "a && b * c",
     nullptr},
    {"OrUnderAnd", [] { return AB(PBO_LAND, AB(PBO_LOR, A(), B()), C()); }, "(a || b) && c",
     nullptr},
    {"AndUnderOr", [] { return AB(PBO_LOR, AB(PBO_LAND, A(), B()), C()); }, "a && b || c",
     nullptr},
    {"AndUnderNot", [] { return ParsedAssertionUnary(PUO_NOT, AB(PBO_LAND, A(), B())); },
     "!(a && b)", nullptr},
    {"NotOfNot", [] { return ParsedAssertionUnary(PUO_NOT, ParsedAssertionUnary(PUO_NOT, A())); },
     "!!a", nullptr},
    {"LeftImplicationKeepsParens", [] { return Implies(Implies(A(), B()), C()); },
     "(a => b) => c", nullptr},
    {"RightImplicationDropsThem", [] { return Implies(A(), Implies(B(), C())); }, "a => b => c",
     nullptr},
    {"Equivalence", [] { return ParsedAssertionConnective(1, A(), AB(PBO_LOR, B(), C())); },
     "a <=> b || c", nullptr},
    {"ConnectiveUnderAnd", [] { return AB(PBO_LAND, ParsedAssertionConnective(1, A(), B()), C()); },
     "(a <=> b) && c", nullptr},
    {"UnknownConnective", [] { return ParsedAssertionConnective(5, A(), B()); }, "ab",
     "a <=> b"},
    {"CastOfCast",
     [] {
       // A cast has strength 2 and accepts an operand of the same strength, so the inner cast
       // stands bare. The sum in the next row has strength 4 and needs parentheses.
       return ParsedAssertionCast(IntT(),
                                  ParsedAssertionCast(TN(PBT_CHAR, Id(nullptr)), A()));
     },
     "(int)(char)a", nullptr},
    {"CastOfSum", [] { return ParsedAssertionCast(IntT(), AB(PBO_ADD, A(), B())); },
     "(int)(a + b)", nullptr},
    {"DerefOfSum", [] { return ParsedAssertionDeref(nullptr, AB(PBO_ADD, A(), AI(1))); },
     "*(a + 1)", nullptr},
    {"TypedDeref", [] { return ParsedAssertionDeref(TN(PBT_INT, Ptr(Id(nullptr))), A()); },
     "*{int (*)}a", nullptr},
    {"AddressOfField", [] { return ParsedAssertionAddressOf(ParsedAssertionDot(A(), S("f"), nullptr)); },
     "&a.f", nullptr},
    {"NegatedIndex", [] { return ParsedAssertionUnary(PUO_NEG, ParsedAssertionIndex(A(), AI(0))); },
     "-a[0]", nullptr},
    {"PostfixIncrementWrittenBefore", [] { return ParsedAssertionUnary(PUO_POST_INC, A()); }, "++a",
     nullptr},
    {"IndexOfSum", [] { return ParsedAssertionIndex(AB(PBO_ADD, A(), B()), AB(PBO_ADD, C(), AI(1))); },
     "(a + b)[c + 1]", nullptr},
    {"ShadowOfVariable", [] { return ParsedAssertionShadow(A()); }, "#a", nullptr},
    {"ShadowOfSum", [] { return ParsedAssertionShadow(AB(PBO_ADD, A(), B())); }, "#(a + b)",
     nullptr},
    {"ShadowOfApplication", [] { return ParsedAssertionShadow(App(AV("f"), {A()})); }, "#(f(a))",
     nullptr},
    {"Application", [] { return App(AV("f"), {A(), AB(PBO_ADD, B(), C()), AI(3)}); },
     "f(a, b + c, 3)", nullptr},
    {"ApplicationOfField", [] { return App(ParsedAssertionDot(A(), S("f"), nullptr), {B()}); },
     "a.f(b)", nullptr},
    {"ApplicationOfDeref", [] { return App(ParsedAssertionDeref(nullptr, A()), {B()}); }, "(*a)(b)",
     nullptr},
    {"FieldOfApplication", [] { return ParsedAssertionArrow(App(AV("f"), {A()}), S("g"), nullptr); },
     "f(a)->g", nullptr},
    {"TypedDot", [] { return ParsedAssertionDot(A(), S("f"), StructT()); }, "a.{struct S.f}",
     nullptr},
    {"TypedArrow", [] { return ParsedAssertionArrow(A(), S("f"), StructT()); }, "a->{struct S.f}",
     nullptr},
    {"AtName", [] { return ParsedAssertionAtName(S("pre"), A()); }, "a@pre", nullptr},
    {"AtNameOfSum", [] { return ParsedAssertionAtName(S("pre"), AB(PBO_ADD, A(), B())); },
     "(a + b)@pre", nullptr},
    {"BranchQualified", [] { return ParsedAssertionBranchQualified(S("b1"), A()); }, "a[%b1]",
     nullptr},
    {"Typed", [] {
       // The holder z goes out of scope when this function returns, before the node is printed, so
       // the row also relies on the node not depending on z.
       HeldAtype z(TZ());
       return ParsedAssertionTyped(z.get(), AB(PBO_ADD, A(), B()));
     },
     "(a + b : Z)", nullptr},
    {"TypedWithoutType", [] { return ParsedAssertionTyped(nullptr, A()); }, "(a : <unknown type>)",
     "(a : )"},
    {"TypeApplication",
     [] {
       // The argument list is built from the back and ends in null, yet prints in order from its
       // head. A compound type such as list Z brings its own parentheses inside the braces.
       return ParsedAssertionTypeApply(AV("nil"),
                                       TypeParamListCons(TZ(), TypeParamListCons(TList(TZ()), nullptr)));
     },
     "nil{Z,(list Z)}", nullptr},
    {"ForallGroupThenExists",
     [] { return Forall("x", Forall("y", Exists("z", AB(PBO_LT, AV("x"), AV("z"))))); },
     "forall x y, exists z, x < z", nullptr},
    {"BracketedTypedBinder",
     [] { return ParsedAssertionQuantifier(PQ_FORALL, 1, S("x"), nullptr, TZ(), A()); },
     "forall [(x : Z)], a", nullptr},
    {"QuantifierUnderAnd", [] { return AB(PBO_LAND, Exists("x", A()), B()); }, "(exists x, a) && b",
     nullptr},
    {"UnknownQuantifier", [] { return ParsedAssertionQuantifier(4, 0, S("x"), nullptr, nullptr, A()); },
     " x, a", "forall x, a"},
    {"Literals", [] { return AB(PBO_ADD, AI(42), ParsedAssertionRealLiteral(RealLitNew("2.5"))); },
     "42 + 2.5", nullptr},
    {"FloatLiteral",
     [] {
       // The value 1.5 is exact in binary, so the expected text does not depend on rounding.
       FloatValue v;
       FloatValueSetFp64(&v, 1.5);
       return ParsedAssertionFloatLiteral(v);
     },
     "1.5", nullptr},
    {"Keywords",
     [] {
       // Each operator is the right operand of the one before it. && at 11 is too loose for * at
       // 3, and || at 12 is too loose for &&, so both get parentheses. The equality binds tighter
       // than || and stays bare.
       return AB(PBO_MUL, ParsedAssertionEmp(),
                 AB(PBO_LAND, ParsedAssertionTrue(),
                    AB(PBO_LOR, ParsedAssertionFalse(),
                       AB(PBO_EQ, ParsedAssertionReturn(), ParsedAssertionTimeCost()))));
     },
     "emp * (__true && (__false || __return == __time_cost))", nullptr},
    {"Sizeof", [] { return ParsedAssertionSizeof(StructT()); }, "sizeof(struct S)", nullptr},
    {"Enumerator", [] { return ParsedAssertionEnumerator(S("RED")); }, "RED", nullptr},
    {"Store", [] { return ParsedAssertionStore(IntT(), A(), AB(PBO_ADD, B(), AI(1))); },
     "store(a, int, b + 1)", nullptr},
    {"StoreWithoutType", [] { return ParsedAssertionStore(nullptr, A(), B()); }, "store(a, b)",
     nullptr},
    {"HasPermission", [] { return ParsedAssertionHasPermission(IntT(), A()); },
     "has_permission(a, int)", nullptr},
    {"HasPermissionWithoutType", [] { return ParsedAssertionHasPermission(nullptr, A()); },
     "has_permission(a)", nullptr},
    {"FieldAddress", [] { return ParsedAssertionFieldAddress(A(), StructT(), S("f")); },
     "field_address(a, struct S, f)", nullptr},
    {"FieldAddressWithoutType", [] { return ParsedAssertionFieldAddress(A(), nullptr, S("f")); },
     "field_address(a, f)", nullptr},
    {"PointerOffset", [] { return ParsedAssertionPointerOffset(A(), AB(PBO_ADD, B(), C()), IntT()); },
     "pointer_offset(a, b + c, int)", nullptr},
    {"ArrWithElementType", [] { return ParsedAssertionArr(A(), IntT(), AV("n"), AV("l")); },
     "Arr(a, int, n, l)", nullptr},
    {"ArrWithoutElementType", [] { return ParsedAssertionArr(A(), nullptr, AV("n"), AV("l")); },
     "Arr(a, n, l)", nullptr},
    {"StringLiteral", [] { return ParsedAssertionStringLiteral(S("a\tb\"c\\d\n")); },
     "\"a\tb\"c\\d\n\"", "\"a\\tb\\\"c\\\\d\\n\""},
    {"StringLiteralWithoutText", [] { return ParsedAssertionStringLiteral(nullptr); }, "\"\"",
     nullptr},
    {"Satisfies",
     [] {
       // Only the two conditions are given, and they print as the Require and Ensure lines, each
       // indented by two spaces. The null parts leave no line behind.
       ParsedFuncSpec *spec = ParsedFuncSpecNew(nullptr, nullptr, nullptr, nullptr,
                                                AB(PBO_GT, AV("x"), AI(0)), ParsedAssertionEmp(),
                                                nullptr);
       // The parameter is named x so that the printed signature declares the variable that the
       // Require line uses.
       return ParsedAssertionSatisfies(AV("f"), IntFn(nullptr, Params({TN(PBT_INT, Id("x"))})),
                                       spec);
     },
     "f |= int (int x)\n  Require x > 0\n  Ensure emp", nullptr},
    {"SatisfiesUnderImplication",
     [] {
       // A spec that has just a name prints as that name alone, without Require or Ensure lines.
       ParsedFuncSpec *spec = ParsedFuncSpecNew(S("s"), nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
       // Satisfies has strength 20, looser than the 13 of an implication, so it is wrapped even as
       // the right operand. The closing parenthesis comes after the last line of the spec, not
       // after the signature.
       return Implies(A(), ParsedAssertionSatisfies(AV("f"), IntFn(nullptr, nullptr), spec));
     },
     "a => (f |= int ()\n  s)", nullptr},
};

// Each row is rendered three ways: to a stream, to a string, and to a stream again from a copy.
// The scoped trace puts the row's name in a failure message, since one test body covers the whole
// table.
TEST_F(PrintAnnotTest, OnlyTheParenthesesPrecedenceRequires) {
  for (const AnnotCase &c : kParenCases) {
    SCOPED_TRACE(c.name);
    HeldAssertion node(c.build());
    EXPECT_EQ(Capture([&](FILE *f) { ParsedAssertionPrint(f, node.get()); }), c.stream);
    EXPECT_EQ(Take(ParsedAssertionToString(node.get())), c.string != nullptr ? c.string : c.stream);
    // Printing the copy against the same text shows whether copying lost a field that the printer
    // uses.
    HeldAssertion copy(ParsedAssertionCopy(node.get()));
    EXPECT_EQ(Capture([&](FILE *f) { ParsedAssertionPrint(f, copy.get()); }), c.stream);
    // SetUp runs once for the whole table, not once per row. A printer that left the level raised,
    // for example after a multi-line spec, would indent the rows that follow.
    EXPECT_EQ(PrintIndentLevel, 0);
  }
}

TEST_F(PrintAnnotTest, LogicVariableAndUnknownKinds) {
  // The variable lives on the stack and is declared before the node that points to it, so it is
  // destroyed after the node. Its name points at a literal, cast only to fit the field type, and
  // must not be written to or freed.
  LogicVar lv{};
  lv.name = const_cast<char *>("len");
  HeldAssertion node(App(ParsedAssertionLogicVar(&lv), {A()}));
  EXPECT_EQ(Capture([&](FILE *f) { ParsedAssertionPrint(f, node.get()); }), "len(a)");

  HeldAssertion odd(ParsedAssertionEmp());
  // This number is a kind the printers do not know. The stream form then writes nothing, and the
  // string form returns null and not an empty string, so callers must check the result.
  odd->kind = 35;
  EXPECT_EQ(Capture([&](FILE *f) { ParsedAssertionPrint(f, odd.get()); }), "");
  EXPECT_EQ(ParsedAssertionToString(odd.get()), nullptr);
  // The known kind is restored before the holder releases the node. A null node gives the same
  // results as an unknown kind: null from the string form and no text from the stream form.
  odd->kind = PA_EMP;
  EXPECT_EQ(ParsedAssertionToString(nullptr), nullptr);
  EXPECT_EQ(Capture([](FILE *f) { ParsedAssertionPrint(f, nullptr); }), "");
}

// The level is the loosest strength that may appear without parentheses. A sum has strength 4, so
// level 3 wraps it and level 4 does not. A plain variable has strength 0 and stays bare even at
// level 0.
TEST_F(PrintAnnotTest, LevelRendering) {
  HeldAssertion sum(AB(PBO_ADD, A(), B()));
  EXPECT_EQ(Take(ParsedAssertionToStringLevel(sum.get(), 3)), "(a + b)");
  EXPECT_EQ(Take(ParsedAssertionToStringLevel(sum.get(), 4)), "a + b");
  HeldAssertion atom(A());
  EXPECT_EQ(Take(ParsedAssertionToStringLevel(atom.get(), 0)), "a");
}

// There is one expected text per row because the stream and string forms must agree here.
struct LinesCase {
  const char *name;
  std::function<ParsedAssertion *()> build;
  const char *want;
};

// The chain of && nested to the left is split with one conjunct per line, and then the last
// conjunct is split at its separating * operators. A product without && around it, as in the last
// row, stays on one line, and so does a && nested on the right, inside its parentheses. Under a
// quantifier the binders take the first line and each line of the body is indented by four spaces.
const LinesCase kLinesCases[] = {
    {"AndOfSeparatingConjunction",
     [] { return AB(PBO_LAND, AV("P"), AB(PBO_MUL, AV("Q"), AV("R"))); }, "P &&\nQ *\nR\n"},
    {"ConjunctChain", [] { return AB(PBO_LAND, AB(PBO_LAND, A(), B()), AB(PBO_LOR, C(), AI(1))); },
     "a &&\nb &&\n(c || 1)\n"},
    {"RightNestedConjunctionKeepsParens", [] { return AB(PBO_LAND, A(), AB(PBO_LAND, B(), C())); },
     "a &&\n(b && c)\n"},
    {"ConjunctsThenFactorsWithParens",
     [] {
       // The conjuncts are a, b || c and the product. The product comes last, so it is split again
       // into p, q + 1 and r. Parentheses still follow strength: || at 12 is looser than && at 11,
       // and + at 4 is looser than * at 3.
       return AB(PBO_LAND, AB(PBO_LAND, A(), AB(PBO_LOR, B(), C())),
                 AB(PBO_MUL, AB(PBO_MUL, AV("p"), AB(PBO_ADD, AV("q"), AI(1))), AV("r")));
     },
     "a &&\n(b || c) &&\np *\n(q + 1) *\nr\n"},
    {"Forall", [] { return Forall("x", AV("P")); }, "forall x,\n    P\n"},
    {"ForallOverConjunction",
     [] { return Forall("x", Forall("y", AB(PBO_LAND, AV("P"), AB(PBO_MUL, AV("Q"), AV("R"))))); },
     "forall x y,\n    P &&\n    Q *\n    R\n"},
    {"Plain", [] { return AB(PBO_MUL, A(), B()); }, "a * b\n"},
};

TEST_F(PrintAnnotTest, MultiLineForm) {
  for (const LinesCase &c : kLinesCases) {
    SCOPED_TRACE(c.name);
    HeldAssertion node(c.build());
    EXPECT_EQ(Capture([&](FILE *f) { ParsedAssertionPrintLines(f, node.get()); }), c.want);
    // The indent is checked after each of the two renderings, so a failure tells which one did not
    // restore it. A leftover indent would also shift the text of later rows.
    EXPECT_EQ(ParsedAssertionPrintIndent, 0);
    EXPECT_EQ(Take(ParsedAssertionToLinesString(node.get())), c.want);
    EXPECT_EQ(ParsedAssertionPrintIndent, 0);
  }
  // Null gives null and not an empty string, as in the single-line string form.
  EXPECT_EQ(ParsedAssertionToLinesString(nullptr), nullptr);
}

TEST_F(PrintAnnotTest, StdoutTwinWritesTheSameText) {
  HeldAssertion node(ParsedAssertionArr(A(), IntT(), AV("n"), AV("l")));
  // The function under test takes no stream argument, so the process's stdout itself has to be
  // redirected. The capture begins after the node is built and holds just the printed text.
  testing::internal::CaptureStdout();
  ParsedAssertionPrintStdout(node.get());
  // The text may still sit in the C library's buffer, so it is pushed out before the capture is
  // read. The expected text has no newline at its end, because the single-line form does not add
  // one.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Arr(a, int, n, l)");
}

}  // namespace
