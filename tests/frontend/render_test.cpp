// String renderings: the spellings in which they differ from the stream
// printers, and that those spellings reach nested trees.
#include "frontend/parse_render.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/annot_print.h"
#include "frontend/parse_print.h"
#include "print_helpers.h"

using namespace print_helpers;

namespace {

// Sets the same starting state as the printer tests. No test here changes PrintIndentLevel, so
// there is nothing to put back afterwards.
class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    SetCurrentLocation("t.c", 1, 0);
    PrintIndentLevel = 0;
  }
};

// Both texts are required in a row, as the table holds only trees whose two forms differ; there is
// no null shorthand for equal ones.
struct RenderCase {
  const char *name;
  std::function<ParsedAssertion *()> build;
  const char *stream;
  const char *string;
};

// Rows where the two forms differ; everything else is shared (see the
// printer tests, which compare both forms on every row).
const RenderCase kDiffering[] = {
    {"Remainder", [] { return AB(PBO_MOD, AV("a"), AV("b")); }, "a % b", "a %% b"},
    {"RemainderInsideCast",
     [] { return ParsedAssertionCast(TN(PBT_INT, Id(nullptr)), AB(PBO_MOD, AV("a"), AI(2))); },
     "(int)(a % 2)", "(int)(a %% 2)"},
    {"RemainderInArraySizeOfTypeName",
     [] { return ParsedAssertionSizeof(TN(PBT_INT, Arr(Id(nullptr), Bin(PBO_MOD, V("a"), V("b"))))); },
     "sizeof(int ([(a % b)]))", "sizeof(int ([(a %% b)]))"},
    {"RemainderInsideSatisfies",
     [] {
       // The specification becomes part of the satisfies node and is freed with it. Its clauses
       // print on lines of their own, indented by two blanks, and the doubled percent sign must
       // reach the Require line.
       ParsedFuncSpec *spec = ParsedFuncSpecNew(nullptr, nullptr, nullptr, nullptr,
                                                AB(PBO_MOD, AV("x"), AI(2)), ParsedAssertionEmp(),
                                                nullptr);
       return ParsedAssertionSatisfies(AV("f"), IntFn(nullptr, Params({TN(PBT_INT, Id("x"))})), spec);
     },
     "f |= int (int x)\n  Require x % 2\n  Ensure emp", "f |= int (int x)\n  Require x %% 2\n  Ensure emp"},
    {"StringWithTabQuoteBackslashNewline", [] { return ParsedAssertionStringLiteral(S("a\tb\"c\\d\ne")); },
     "\"a\tb\"c\\d\ne\"", "\"a\\tb\\\"c\\\\d\\ne\""},
    {"QuantifiedBinderWithoutTypeName",
     [] {
       // A type constant without a name renders as empty text in the string form, so the blank
       // after the colon stays and the binder reads "(x : )".
       return ParsedAssertionQuantifier(PQ_EXISTS, 0, S("x"), nullptr, AtypeNewConst(AtypeDecl(nullptr)),
                                        AV("P"));
     },
     "exists (x : <unknown atom>), P", "exists (x : ), P"},
    {"TypeArgumentsWithoutNames",
     [] {
       // The same gap in a type argument: the stream form writes "_" for the nameless variable,
       // the string form leaves the braces empty.
       return ParsedAssertionTypeApply(AV("nil"), TypeParamListCons(AtypeNewUnifVarCopyName(nullptr, nullptr), nullptr));
     },
     "nil{_}", "nil{}"},
};

TEST_F(RenderTest, SpellingsThatDifferFromTheStreamForm) {
  for (const RenderCase &c : kDiffering) {
    SCOPED_TRACE(c.name);
    HeldAssertion node(c.build());
    EXPECT_EQ(Capture([&](FILE *f) { ParsedAssertionPrint(f, node.get()); }), c.stream);
    EXPECT_EQ(Take(ParsedAssertionToString(node.get())), c.string);
  }
}

TEST_F(RenderTest, ExpressionRenderings) {
  // Local row type with a single expected text, since only the string form is checked here.
  struct Row {
    const char *name;
    std::function<ParsedExpr *()> build;
    const char *want;
  };
  const Row kRows[] = {
      {"Remainder", [] { return Bin(PBO_MOD, V("a"), V("b")); }, "(a %% b)"},
      {"NestedRemainder", [] { return ParsedExprIndex(V("t"), Bin(PBO_MOD, V("i"), I(4))); },
       "(t[(i %% 4)])"},
      {"CompoundLiteral",
       [] {
         // Even an empty initializer list renders as "{...}", so the dots do not say whether there
         // are any items.
         return ParsedExprCompoundLiteral(ParsedTypeNameNew(ParsedTypeSpecStruct(S("S")), Id(nullptr)),
                                          ParsedInitializerList(nullptr));
       },
       "(struct S){...}"},
      {"StringEscapedAsC", [] { return ParsedExprStringLiteral(S("it's?\n")); }, "\"it\\'s\\?\\n\""},
      {"EmptyString", [] { return ParsedExprStringLiteral(S("")); }, "\"\""},
  };
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.name);
    ParsedExpr *e = r.build();
    EXPECT_EQ(Take(ParsedExprToString(e)), r.want);
    // Freed by hand at the end of each pass. EXPECT macros do not leave the loop on a failure, so
    // this line is still reached.
    ParsedExprFree(e);
  }
  EXPECT_EQ(Take(ParsedExprToString(nullptr)), "<missing expression>");
}

TEST_F(RenderTest, StringLiteralHelper) {
  // Null and empty text both render as a pair of quotes, so the helper's result does not tell them
  // apart.
  EXPECT_EQ(Take(StringLiteralToString(nullptr)), "\"\"");
  EXPECT_EQ(Take(StringLiteralToString("")), "\"\"");
  // Tab, quote, backslash, newline and question mark each turn into a two-character escape, while
  // ordinary letters pass through.
  EXPECT_EQ(Take(StringLiteralToString("a\tb\"\\\n?")), "\"a\\tb\\\"\\\\\\n?\"");
}

TEST_F(RenderTest, RealLiteralKeepsItsSourceText) {
  // As a number this literal is 1.5 times 2, or 3, and 2.50 below would lose its last zero. Both
  // must come back exactly as written, so the text is kept and not rebuilt from the value.
  HeldAssertion hex(ParsedAssertionRealLiteral(RealLitNew("0x1.8p1")));
  EXPECT_EQ(Take(ParsedAssertionToString(hex.get())), "0x1.8p1");
  HeldAssertion dec(ParsedAssertionRealLiteral(RealLitNew("2.50")));
  EXPECT_EQ(Take(ParsedAssertionToString(dec.get())), "2.50");
  EXPECT_EQ(Capture([&](FILE *f) { ParsedAssertionPrint(f, dec.get()); }), "2.50");
}

TEST_F(RenderTest, CallAnnotationLeavesTheMarkOut) {
  ParsedCallAnnotation *a = ParsedCallAnnotationNew(S("spec"), S("here"), Names({"l"}), nullptr, nullptr);
  // With no type arguments or bindings between the name and the by clause two blanks remain, one
  // after the name and one that the clause brings itself.
  EXPECT_EQ(Take(ParsedCallAnnotationToString(a)), "where spec  by l");
  EXPECT_EQ(Capture([&](FILE *f) { ParsedCallAnnotationPrint(f, a); }), "where spec  by l @mark here");
  ParsedCallAnnotationListFree(a);
  EXPECT_EQ(ParsedCallAnnotationToString(nullptr), nullptr);
}

TEST_F(RenderTest, KindVariablesRenderByTheirOwnName) {
  Kind *k = KindNamedVar("K");
  // The string form prints the name K, while the stream form follows this binding and prints "*".
  // The binder list takes over the kind, and with it the binding.
  k->var.binding = KindStar();
  ParsedTypeBinder *binders = ParsedTypeBinderCons(S("A"), k, nullptr);
  EXPECT_EQ(Take(TypeBinderListToString(binders, "{", "}", " ")), "{A :: K}");
  EXPECT_EQ(Capture([&](FILE *f) { TypeBinderListPrint(f, binders, "{", "}", " "); }), "{A :: *}");
  ParsedTypeBinderListFree(binders);
}

TEST_F(RenderTest, TypeArgumentList) {
  TypeParamList *list = TypeParamListCons(TZ(), TypeParamListCons(TList(TZ()), nullptr));
  // Type arguments are joined by a comma without a blank, unlike the ", " between type argument
  // bindings.
  EXPECT_EQ(Take(TypeArgListToString(list)), "{Z,(list Z)}");
  // For these three list renderings a null list gives a null pointer and not empty brackets or
  // empty text, so a caller has to check before using the result.
  EXPECT_EQ(TypeArgListToString(nullptr), nullptr);
  EXPECT_EQ(TypeBinderListToString(nullptr, "{", "}", " "), nullptr);
  EXPECT_EQ(ParsedExprListToString(nullptr, ", "), nullptr);
  TypeParamListFree(list);
}

}  // namespace
