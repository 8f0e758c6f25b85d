// Stream printers of C trees, logic types, binders and specifications, each
// compared with its string twin where one exists.
#include "frontend/parse_print.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/annot_print.h"
#include "frontend/parse_render.h"
#include "print_helpers.h"

using namespace print_helpers;

namespace {

// Fixture for the tests below, which build a small tree, print it to a stream through Capture,
// often also read the string twin through Take, and compare both with exact text. Nodes are built
// inside the running test, so the location and indentation set here are in force by then.
// PrintIndentLevel is a global that shifts printed specifications, so it is zeroed on both sides
// of a test.
class PrintTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    SetCurrentLocation("t.c", 1, 0);
    PrintIndentLevel = 0;
  }
  // Keeps a level raised inside a test from reaching whatever runs next in the same process.
  // ParsedAssertionPrintIndent is not covered here, so a test that changes it has to put it back
  // itself.
  void TearDown() override { PrintIndentLevel = 0; }
};

// Lets a unique_ptr own a whole expression tree. unique_ptr skips its deleter for a null pointer,
// so a holder that is empty makes no ParsedExprFree call.
struct ExprDeleter {
  void operator()(ParsedExpr *e) const { ParsedExprFree(e); }
};
using HeldExpr = std::unique_ptr<ParsedExpr, ExprDeleter>;

// Fills each part an annotation can print, so one value exercises the order of the clauses: where
// name, type arguments, term bindings, by names, mark, branch selectors. The caller owns the
// result, either by putting it into a call expression or by freeing it as a list.
ParsedCallAnnotation *MarkedAnnotation() {
  ParsedCallAnnotation *a = ParsedCallAnnotationNew(
      S("s"), S("m"), Names({"l1"}), ParsedTypeArgCons(S("A"), TZ(), nullptr),
      ParsedTermBindingCons(S("y"), AB(PBO_ADD, AV("a"), AI(1)), nullptr));
  // The selectors are set on the finished node, as the constructor call carries none. They come
  // out last, as "$ b1 b2".
  a->branch_selectors = Names({"b1", "b2"});
  return a;
}

// One row of the expression table. build is a function and not a ready tree, so the static table
// owns no nodes and each run of the loop gets a fresh tree to free.
struct ExprCase {
  const char *name;
  std::function<ParsedExpr *()> build;
  const char *stream;
  const char *string;  // null: the same as stream
};

// A non-null fourth column marks a row where the two forms differ. The integer literal arguments
// are value, hex flag, count of l suffixes and unsigned flag, so (0x1f, 1, 2, 1) gives "0x1fllu".
// With the unknown operator code 40 the stream writes no operator and leaves both blanks, "(a
// b)", while the string form falls back to "+".
const ExprCase kExprCases[] = {
    {"HexUnsignedLongLong", [] { return ParsedExprIntLiteral(0x1f, 1, 2, 1); }, "0x1fllu", nullptr},
    {"DecimalLong", [] { return ParsedExprIntLiteral(5, 0, 1, 0); }, "5l", nullptr},
    {"DecimalUnsigned", [] { return ParsedExprIntLiteral(7, 0, 0, 1); }, "7u", nullptr},
    {"Largest", [] { return ParsedExprIntLiteral(UINT64_MAX, 0, 0, 0); }, "18446744073709551615",
     nullptr},
    {"Float", [] { return ParsedExprFloatLiteral(S("1.5f")); }, "1.5f", nullptr},
    {"FloatWithoutText", [] { return ParsedExprFloatLiteral(nullptr); }, "", nullptr},
    {"StringEscaped", [] { return ParsedExprStringLiteral(S("a\tb\"c\\")); },
     "\"a\\tb\\\"c\\\\\"", nullptr},
    {"StringWithoutText", [] { return ParsedExprStringLiteral(nullptr); }, "<null>", "\"\""},
    {"Enumerator", [] { return ParsedExprEnumerator(S("RED")); }, "RED", nullptr},
    {"Remainder", [] { return Bin(PBO_MOD, V("a"), V("b")); }, "(a % b)", "(a %% b)"},
    {"NestedBinary", [] { return Bin(PBO_MUL, Bin(PBO_ADD, V("a"), I(1)), V("b")); },
     "((a + 1) * b)", nullptr},
    {"UnknownBinaryOperator", [] { return Bin(40, V("a"), V("b")); }, "(a  b)", "(a + b)"},
    {"Negation", [] { return ParsedExprUnary(PUO_NEG, V("x")); }, "(-x)", nullptr},
    {"PrefixIncrement", [] { return ParsedExprUnary(PUO_PRE_INC, V("x")); }, "(++x)", nullptr},
    {"PostfixDecrement", [] { return ParsedExprUnary(PUO_POST_DEC, V("x")); }, "(x--)", nullptr},
    {"UnknownUnaryOperator", [] { return ParsedExprUnary(9, V("x")); }, "(x)", "(-x)"},
    {"Cast", [] { return ParsedExprCast(TN(PBT_UCHAR, Id(nullptr)), V("x")); },
     "((unsigned char)x)", nullptr},
    {"CastToPointer", [] { return ParsedExprCast(TN(PBT_VOID, Ptr(Id(nullptr))), V("x")); },
     "((void (*))x)", nullptr},
    {"Call",
     [] { return ParsedExprCall(V("f"), ParsedArgCons(V("a"), ParsedArgCons(I(1), nullptr)), nullptr); },
     "(f(a, 1))", nullptr},
    {"CallWithoutArguments", [] { return ParsedExprCall(V("f"), nullptr, nullptr); }, "(f())",
     nullptr},
    {"CallWithAnnotation",
     [] { return ParsedExprCall(V("f"), ParsedArgCons(V("x"), nullptr), MarkedAnnotation()); },
     "(f(x)/*@ where s {A = Z} y = a + 1 by l1 @mark m $ b1 b2 */)",
     "(f(x)/*@ where s {A = Z} y = a + 1 by l1 $ b1 b2 */)"},
    {"Deref", [] { return ParsedExprDeref(V("p")); }, "(*p)", nullptr},
    {"AddressOfIndex", [] { return ParsedExprAddressOf(ParsedExprIndex(V("a"), V("i"))); },
     "(&(a[i]))", nullptr},
    {"SizeofType", [] { return ParsedExprSizeofType(TN(PBT_LONGLONG, Id(nullptr))); },
     "(sizeof(long long))", nullptr},
    {"SizeofExpr", [] { return ParsedExprSizeofExpr(V("x")); }, "(sizeof x)", nullptr},
    {"Dot", [] { return ParsedExprDot(V("s"), S("f")); }, "(s.f)", nullptr},
    {"Arrow", [] { return ParsedExprArrow(ParsedExprDeref(V("q")), S("g")); }, "((*q)->g)",
     nullptr},
    {"Conditional", [] { return ParsedExprConditional(V("c"), V("a"), I(0)); }, "(c ? a : 0)",
     nullptr},
    {"CompoundLiteral",
     [] {
       // One positional item followed by one with a designator. The stream form spells out both as
       // "{1,.x = 2}", while the string form shortens any list to "{...}".
       ParsedInitItem *items = ParsedInitItemNew(
           ParsedInitializerExpr(I(1)),
           ParsedInitItemDesignated(ParsedDesignatorField(S("x"), nullptr),
                                    ParsedInitializerExpr(I(2)), nullptr));
       return ParsedExprCompoundLiteral(
           ParsedTypeNameNew(ParsedTypeSpecStruct(S("S")), Id(nullptr)),
           ParsedInitializerList(items));
     },
     "(struct S){1,.x = 2}", "(struct S){...}"},
    {"CompoundLiteralOfExpression",
     [] {
       // Here the initializer is a bare expression and not a list, so the stream form has no
       // braces and gives "(int)3". The string form still writes "{...}", since it does not look
       // at the kind of initializer.
       return ParsedExprCompoundLiteral(TN(PBT_INT, Id(nullptr)), ParsedInitializerExpr(I(3)));
     },
     "(int)3", "(int){...}"},
};

TEST_F(PrintTreeTest, ExpressionsStreamAndString) {
  for (const ExprCase &c : kExprCases) {
    // Adds the row name to a failure message, as the line number alone would be the same for each
    // row.
    SCOPED_TRACE(c.name);
    HeldExpr e(c.build());
    EXPECT_EQ(Capture([&](FILE *f) { ParsedExprPrint(f, e.get()); }), c.stream);
    // A null string column means that both forms must agree, so the stream text is used as the
    // expected value.
    EXPECT_EQ(Take(ParsedExprToString(e.get())), c.string != nullptr ? c.string : c.stream);
    // A copy prints alike, and releasing it leaves the original whole.
    HeldExpr copy(ParsedExprCopy(e.get()));
    // Locals are destroyed in reverse order, so the copy is freed before the original. A child
    // that both trees shared without a reference of its own would then be released twice.
    EXPECT_EQ(Take(ParsedExprToString(copy.get())), Take(ParsedExprToString(e.get())));
  }
}

TEST_F(PrintTreeTest, MissingAndUnknownExpressions) {
  // The two forms treat a missing expression differently: the stream writes nothing, while the
  // string form returns a visible placeholder.
  EXPECT_EQ(Capture([](FILE *f) { ParsedExprPrint(f, nullptr); }), "");
  EXPECT_EQ(Take(ParsedExprToString(nullptr)), "<missing expression>");
  // A missing operand renders in place.
  HeldExpr half(Bin(PBO_ADD, V("a"), nullptr));
  EXPECT_EQ(Take(ParsedExprToString(half.get())), "(a + <missing expression>)");
  EXPECT_EQ(Capture([&](FILE *f) { ParsedExprPrint(f, half.get()); }), "(a + )");

  HeldExpr odd(V("x"));
  // Overwrites the tag of a valid variable node with a kind the printers do not handle. The string
  // form then returns a null pointer, not empty text, which is why the result is compared directly
  // and not passed through Take.
  odd->kind = 18;
  EXPECT_EQ(ParsedExprToString(odd.get()), nullptr);
  EXPECT_EQ(Capture([&](FILE *f) { ParsedExprPrint(f, odd.get()); }), "");
  // Put back before the holder frees the node, so that the release sees the kind the node was
  // built with.
  odd->kind = PE_VAR;
}

TEST_F(PrintTreeTest, ExpressionListAndStdoutTwin) {
  ParsedArg *args = ParsedArgCons(V("a"), ParsedArgCons(Bin(PBO_SUB, V("b"), I(2)), nullptr));
  // The separator is the caller's choice and goes only between items, so two arguments give one ";
  // " and nothing trails the last.
  EXPECT_EQ(Capture([&](FILE *f) { ParsedExprListPrint(f, args, "; "); }), "a; (b - 2)");
  EXPECT_EQ(Take(ParsedExprListToString(args, ", ")), "a, (b - 2)");
  testing::internal::CaptureStdout();
  ParsedExprListPrintStdout(args, ", ");
  ParsedExprPrintStdout(args->expr);
  // Moves buffered stdio text to the captured descriptor before it is read back.
  fflush(stdout);
  // The list and then its first expression are printed without a newline or blank between them,
  // hence the "a" directly after the closing parenthesis.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a, (b - 2)a");
  ParsedArgListFree(args);
}

// ---------------------------------------------------------------------------
// Types

struct TypeNameDeleter {
  // Same holder pattern as for expressions, releasing the specifier and the declarator together
  // with the type name.
  void operator()(ParsedTypeName *t) const { ParsedTypeNameFree(t); }
};
using HeldTypeName = std::unique_ptr<ParsedTypeName, TypeNameDeleter>;

// Two fields for a struct body. Inside the braces each field ends with "; ", the last one
// included, which gives "{int x; int y; }". ParsedVarDeclListToString, in contrast, puts its
// separator only between entries.
ParsedVarDeclList *TwoIntFields() {
  return Params({TN(PBT_INT, Id("x")), TN(PBT_INT, Id("y"))});
}

// There is one expected text for a row, because the stream and string forms of a type name must
// agree on all of these rows.
struct TypeCase {
  const char *name;
  std::function<ParsedTypeName *()> build;
  const char *want;
};

// Pointer and array declarators bring their own parentheses and function declarators do not: a
// pointer to a[3] prints as "(*(a[3]))", but g without parameters as "g()". A null declarator and
// one with a null name both leave the specifier alone, with no trailing blank. An unknown basic
// code has no spelling but keeps the blank before the name, so code 99 gives " x".
const TypeCase kTypeCases[] = {
    {"AbstractInt", [] { return TN(PBT_INT, Id(nullptr)); }, "int"},
    {"NoDeclarator", [] { return TN(PBT_DOUBLE, nullptr); }, "double"},
    {"Implicit", [] { return ParsedTypeNameNew(nullptr, Id("x")); }, "<implicit>"},
    {"Pointer", [] { return TN(PBT_CHAR, Ptr(Id("p"))); }, "char (*p)"},
    {"ArrayOfPointers", [] { return TN(PBT_INT, Ptr(Arr(Id("a"), I(3)))); }, "int (*(a[3]))"},
    {"ArrayWithoutSize", [] { return TN(PBT_INT, Arr(Id("a"), nullptr)); }, "int (a[])"},
    {"PointerToFunction",
     [] {
       // The function node is the outer one and the pointer sits inside it, so this reads as a
       // pointer to a function: "(*f)" first, then the parameter list.
       return TN(PBT_VOID,
                 Fn(Ptr(Id("f")), Params({TN(PBT_INT, Id("a")), TN(PBT_CHAR, Id("c"))})));
     },
     "void (*f)(int a, char c)"},
    {"FunctionWithoutParameters", [] { return TN(PBT_INT, Fn(Id("g"), nullptr)); }, "int g()"},
    {"StructTag", [] { return ParsedTypeNameNew(ParsedTypeSpecStruct(S("S")), Id("s")); },
     "struct S s"},
    {"UnionTag", [] { return ParsedTypeNameNew(ParsedTypeSpecUnion(S("U")), Id(nullptr)); },
     "union U"},
    {"EnumTag", [] { return ParsedTypeNameNew(ParsedTypeSpecEnum(S("E")), Id(nullptr)); },
     "enum E"},
    {"TypedefName", [] { return ParsedTypeNameNew(ParsedTypeSpecTypedefName(S("T")), Id("t")); },
     "T t"},
    {"StructDefinition",
     [] {
       return ParsedTypeNameNew(ParsedTypeSpecStructDef(S("S"), TwoIntFields(), 0), Id(nullptr));
     },
     "struct S {int x; int y; }"},
    {"StructDefinitionWithoutFields",
     [] { return ParsedTypeNameNew(ParsedTypeSpecStructDef(S("S"), nullptr, 0), Id(nullptr)); },
     "struct S {}"},
    {"StructDefinitionUpdateStrategy",
     [] {
       // The last argument selects the field strategy: 1 prints the annotation between the tag and
       // the brace, 0 in the rows above prints nothing there.
       return ParsedTypeNameNew(
           ParsedTypeSpecStructDef(S("S"), Params({TN(PBT_INT, Id("x"))}), 1), Id("v"));
     },
     "struct S /*@ field_strategy update */ {int x; } v"},
    {"AnonymousUnion",
     [] {
       // A null tag must not leave a second blank, so the text is "union {" with a single one.
       return ParsedTypeNameNew(ParsedTypeSpecUnionDef(nullptr, Params({TN(PBT_FLOAT, Id("f"))})),
                                Id(nullptr));
     },
     "union {float f; }"},
    {"EnumDefinition",
     [] {
       // After the name come a has-value flag, a negative flag, the magnitude and an optional name
       // used as the value. A has no value and prints bare, (1, 0, 2) gives "= 2", and (1, 1, 1)
       // gives "= -1". For D the name wins over the magnitude 0 and gives "= B".
       ParsedEnumerator *e = ParsedEnumeratorNew(
           S("A"), 0, 0, 0, nullptr,
           ParsedEnumeratorNew(
               S("B"), 1, 0, 2, nullptr,
               ParsedEnumeratorNew(S("C"), 1, 1, 1, nullptr,
                                   ParsedEnumeratorNew(S("D"), 1, 0, 0, S("B"), nullptr))));
       return ParsedTypeNameNew(ParsedTypeSpecEnumDef(S("E"), e), Id(nullptr));
     },
     "enum E {A, B = 2, C = -1, D = B}"},
    {"UnknownBasicCode", [] { return TN(99, Id("x")); }, " x"},
};

TEST_F(PrintTreeTest, TypeNamesStreamAndString) {
  for (const TypeCase &c : kTypeCases) {
    SCOPED_TRACE(c.name);
    HeldTypeName t(c.build());
    EXPECT_EQ(Capture([&](FILE *f) { ParsedTypeNamePrint(f, t.get()); }), c.want);
    EXPECT_EQ(Take(ParsedTypeNameToString(t.get())), c.want);
  }
  // A null type name yields a null pointer, unlike a null expression, which yields a placeholder
  // text.
  EXPECT_EQ(ParsedTypeNameToString(nullptr), nullptr);
}

TEST_F(PrintTreeTest, EveryBasicTypeName) {
  // Indexed by the basic type code, so the order has to follow the PBT constants without gaps. The
  // loop runs up to PBT_LONGDOUBLE; a code added to that range needs its name at the same
  // position, or the lookup shifts or runs past the end.
  const char *const kNames[] = {
      "void",   "_Bool",         "char",          "unsigned char",         "short",
      "unsigned short", "int",   "unsigned int",  "long",                  "unsigned long",
      "long long", "unsigned long long", "_BitInt(128)", "unsigned _BitInt(128)", "float",
      "double", "long double"};
  for (int32_t code = 0; code <= PBT_LONGDOUBLE; code++) {
    SCOPED_TRACE(code);
    ParsedTypeSpec *spec = ParsedTypeSpecBasic(code);
    EXPECT_EQ(Capture([&](FILE *f) { ParsedTypeSpecPrint(f, spec); }), kNames[code]);
    ParsedTypeSpecFree(spec);
  }
}

TEST_F(PrintTreeTest, DeclaratorsAndDeclarationLists) {
  ParsedDeclarator *d = Fn(Ptr(Id("f")), Params({TN(PBT_INT, Id("a")), TN(PBT_CHAR, Id("c"))}));
  EXPECT_EQ(Capture([&](FILE *f) { ParsedDeclaratorPrint(f, d); }), "(*f)(int a, char c)");
  EXPECT_EQ(Take(ParsedDeclaratorToString(d)), "(*f)(int a, char c)");
  // The parameter list and its first declaration are borrowed from d, so they are valid only until
  // d is freed below.
  EXPECT_EQ(Take(ParsedVarDeclListToString(d->function.params, "; ")), "int a; char c");
  EXPECT_EQ(Take(ParsedVarDeclTypeToString(d->function.params->decl)), "int a");
  EXPECT_EQ(Capture([&](FILE *f) { ParsedVarDeclTypePrint(f, d->function.params->decl); }),
            "int a");
  ParsedDeclaratorFree(d);

  // A declarator without a name renders as empty text and not as a null pointer, so callers can
  // append the result as it is.
  ParsedDeclarator *abstract = Id(nullptr);
  EXPECT_EQ(Take(ParsedDeclaratorToString(abstract)), "");
  ParsedDeclaratorFree(abstract);

  // Negative flag 1 with magnitude 5 must come out as "-5", here through the list printers called
  // directly and not through an enum type.
  ParsedEnumerator *e = ParsedEnumeratorNew(S("A"), 1, 1, 5, nullptr, nullptr);
  EXPECT_EQ(Take(EnumeratorListToString(e)), "A = -5");
  EXPECT_EQ(Capture([&](FILE *f) { EnumeratorListPrint(f, e); }), "A = -5");
  ParsedEnumeratorListFree(e);
}

// ---------------------------------------------------------------------------
// Initializers, commands and operators

TEST_F(PrintTreeTest, InitializersAndDesignators) {
  // des stays reachable after it has been put into the tree, so its printer can be run on its own.
  // The chain prints from its head: index first, then field, giving "[2].f".
  ParsedDesignator *des = ParsedDesignatorIndex(I(2), ParsedDesignatorField(S("f"), nullptr));
  ParsedInitItem *items = ParsedInitItemNew(
      ParsedInitializerExpr(I(1)),
      ParsedInitItemDesignated(
          des, ParsedInitializerList(ParsedInitItemNew(ParsedInitializerExpr(V("x")), nullptr)),
          nullptr));
  ParsedInitializer *init = ParsedInitializerList(items);
  EXPECT_EQ(Capture([&](FILE *f) { ParsedInitializerPrint(f, init); }), "{1,[2].f = {x}}");
  EXPECT_EQ(Capture([&](FILE *f) { ParsedInitItemListPrint(f, items); }), "1,[2].f = {x}");
  EXPECT_EQ(Capture([&](FILE *f) { ParsedDesignatorListPrint(f, des); }), "[2].f");
  // The initializer owns the items, and through them the designators and nested values, so this
  // one call releases everything built above.
  ParsedInitializerFree(init);
}

TEST_F(PrintTreeTest, CommandsWithEveryAssignmentOperator) {
  // Indexed by operator code from 0 to PAO_SHR, so the entries must stay in the order of the PAO
  // constants.
  const char *const kWant[] = {"x = 1",  "x += 1", "x -= 1", "x *= 1",  "x /= 1", "x %= 1",
                               "x &= 1", "x |= 1", "x ^= 1", "x <<= 1", "x >>= 1"};
  for (int32_t op = 0; op <= PAO_SHR; op++) {
    SCOPED_TRACE(op);
    ParsedCommand *c = ParsedCommandAssign(op, V("x"), I(1));
    EXPECT_EQ(Capture([&](FILE *f) { ParsedCommandPrint(f, c); }), kWant[op]);
    ParsedCommandFree(c);
  }
  // The codes alternate between prefix and postfix: 0 and 1 increment, 2 and 3 decrement.
  const char *const kIncDec[] = {"++i", "i++", "--i", "i--"};
  for (int32_t code = 0; code < 4; code++) {
    SCOPED_TRACE(code);
    ParsedCommand *c = ParsedCommandIncDec(code, V("i"));
    EXPECT_EQ(Capture([&](FILE *f) { ParsedCommandPrint(f, c); }), kIncDec[code]);
    ParsedCommandFree(c);
  }
  ParsedCommand *c = ParsedCommandAssign(PAO_ASSIGN, V("p"),
                                         ParsedExprAddressOf(ParsedExprIndex(V("a"), V("i"))));
  EXPECT_EQ(Capture([&](FILE *f) { ParsedCommandPrint(f, c); }), "p = (&(a[i]))");
  ParsedCommandFree(c);
}

TEST_F(PrintTreeTest, OperatorTables) {
  const char *const kBin[] = {"+",  "-",  "*",  "/",  "%", "<", ">", "<=", ">=",
                              "==", "!=", "&&", "||", "&", "|", "^", "<<", ">>"};
  // Runs one step past each end of the table, so -1 and 18 check the unknown codes. The known flag
  // also guards the kBin lookup against those two indices.
  for (int32_t op = -1; op <= 18; op++) {
    SCOPED_TRACE(op);
    bool known = op >= 0 && op <= 17;
    EXPECT_EQ(Capture([&](FILE *f) { PrintBinOp(f, op); }), known ? kBin[op] : "");
    // The string spelling falls back to "+" for an unknown code where the stream writes nothing,
    // and it doubles the percent sign of the remainder operator.
    std::string spelled = known ? kBin[op] : "+";
    if (op == PBO_MOD) spelled = "%%";
    EXPECT_EQ(BinOpSpelling(op), spelled);
  }
  // Prefix and postfix codes share a spelling, so "++" and "--" each appear twice. On which side
  // of the operand the operator goes is decided by the expression printer and not by this table.
  const char *const kUn[] = {"-", "+", "!", "~", "++", "++", "--", "--"};
  for (int32_t op = -1; op <= 8; op++) {
    SCOPED_TRACE(op);
    bool known = op >= 0 && op <= 7;
    EXPECT_EQ(Capture([&](FILE *f) { PrintUnOp(f, op); }), known ? kUn[op] : "");
    EXPECT_STREQ(UnOpSpelling(op), known ? kUn[op] : "-");
  }
  // The assignment printer supplies the blanks around the operator itself. Code 11 is one past the
  // eleven operators tried above and prints nothing, not even the blanks.
  EXPECT_EQ(Capture([](FILE *f) { PrintAssignOp(f, PAO_SHL); }), " <<= ");
  EXPECT_EQ(Capture([](FILE *f) { PrintAssignOp(f, 11); }), "");
  // Codes 0 and 1 print "++", codes 2 and 3 print "--", and 4 is unknown and adds nothing, which
  // leaves eight characters in all.
  EXPECT_EQ(Capture([](FILE *f) {
              for (int32_t code = 0; code <= 4; code++) IncDecPrint(f, code);
            }),
            "++++----");
  EXPECT_STREQ(ConnectiveSpelling(0), " => ");
  EXPECT_STREQ(ConnectiveSpelling(1), " <=> ");
  // The fallbacks go opposite ways: an unknown connective code reads as the second spelling, like
  // code 1, while the unknown quantifier code 5 below reads as the first, like code 0.
  EXPECT_STREQ(ConnectiveSpelling(7), " <=> ");
  EXPECT_STREQ(QuantifierWord(0), "forall");
  EXPECT_STREQ(QuantifierWord(1), "exists");
  EXPECT_STREQ(QuantifierWord(5), "forall");
}

// ---------------------------------------------------------------------------
// Logic types, kinds and binders

struct AtypeCase {
  const char *name;
  std::function<Atype *()> build;
  const char *stream;
  const char *string;  // "<null>" for a null rendering
};

// The rows with differing columns are types that lack a node, a declaration or a name. The stream
// form fills the gap with "<unknown type>", "<unknown atom>" or "_", whereas the string form gives
// a null pointer for a missing type and empty text for a missing name.
const AtypeCase kAtypeCases[] = {
    {"Missing", [] { return nullptr; }, "<unknown type>", "<null>"},
    {"Constant", [] { return TZ(); }, "Z", "Z"},
    {"ConstantWithoutName", [] { return AtypeNewConst(AtypeDecl(nullptr)); }, "<unknown atom>", ""},
    {"ConstantWithoutDeclaration", [] { return AtypeNewConst(nullptr); }, "<unknown atom>", ""},
    {"Arrow", [] { return AtypeNewArrow(TZ(), TList(TZ())); }, "(Z -> (list Z))",
     "(Z -> (list Z))"},
    {"RigidVariable", [] { return AtypeNewQuantVar("A", nullptr); }, "A", "A"},
    {"NamelessUnificationVariable", [] { return AtypeNewUnifVarCopyName(nullptr, nullptr); }, "_", ""},
    {"Bound", [] { return AtypeNewBound(3); }, "#3", "#3"},
};

TEST_F(PrintTreeTest, LogicTypes) {
  for (const AtypeCase &c : kAtypeCases) {
    SCOPED_TRACE(c.name);
    HeldAtype t(c.build());
    EXPECT_EQ(Capture([&](FILE *f) { AtypePrint(f, t.get()); }), c.stream);
    EXPECT_EQ(Take(LogicTypeToString(t.get())), c.string);
  }
}

TEST_F(PrintTreeTest, KindsFollowBindingsOnlyInTheStreamForm) {
  Kind *bound = KindNamedVar("K");
  // Binds the variable K to * => *. The stream form prints what K is bound to, "(* => *)", while
  // the string form stops at the name, so the two renderings of the same arrow differ.
  bound->var.binding = KindArrow(KindStar(), KindStar());
  Kind *arrow = KindArrow(bound, KindNamedVar(nullptr));
  EXPECT_EQ(Capture([&](FILE *f) { KindPrint(f, arrow); }), "((* => *) => _)");
  EXPECT_EQ(Take(KindToString(arrow)), "(K => _)");
  EXPECT_EQ(Capture([](FILE *f) { KindPrint(f, nullptr); }), "<unknown kind>");
  EXPECT_EQ(KindToString(nullptr), nullptr);
  // Releases the whole kind through its root; the variable and its binding were handed over when
  // the tree was put together.
  KindRelease(arrow);
}

TEST_F(PrintTreeTest, BinderLists) {
  // A has a kind and B has none. A type binder keeps its brackets either way, as in "{B}", while a
  // term binder without a type loses them, so y prints bare next to "(x : Z)".
  ParsedTypeBinder *types =
      ParsedTypeBinderCons(S("A"), KindStar(), ParsedTypeBinderCons(S("B"), nullptr, nullptr));
  // Held for the whole test: the binder list takes a reference of its own, so this one is still
  // the test's to release.
  HeldAtype z(TZ());
  ParsedBinder *terms = ParsedBinderCons(S("x"), z.get(), ParsedBinderCons(S("y"), nullptr, nullptr));
  EXPECT_EQ(Capture([&](FILE *f) { TypeBinderListPrint(f, types, "{", "}", " "); }),
            "{A :: *} {B}");
  EXPECT_EQ(Take(TypeBinderListToString(types, "(", ")", ",")), "(A :: *),(B)");
  EXPECT_EQ(Capture([&](FILE *f) { TermBinderListPrint(f, terms, "(", ")", " "); }),
            "(x : Z) y");
  EXPECT_EQ(Take(TermBinderListToString(terms, "", "", ", ")), "x : Z, y");

  // The holder and the arrow below each release one reference to this variable, which is why the
  // arrow is given a retained one.
  HeldAtype a(AtypeNewQuantVar("A", nullptr));
  ParsedExternTerm *ext = ParsedExternTermNew(
      S("f"), ParsedTypeBinderListCopy(types), AtypeNewArrow(AtypeRetain(a.get()), TZ()),
      ParsedExternTermNew(S("g"), nullptr, nullptr, nullptr));
  // ParsedExternTermNew took its own reference on the arrow.
  AtypeRelease(ext->type);
  // The second declaration has neither binders nor a type, so its colon and arrow disappear as
  // well and only "(g)" is left.
  EXPECT_EQ(Capture([&](FILE *f) { ExternCoqDeclListPrint(f, ext); }),
            "(f : {A :: *} {B} -> (A -> Z)) (g)");

  ParsedTypeArg *targs = ParsedTypeArgCons(S("A"), TZ(), ParsedTypeArgCons(S("B"), TList(TZ()), nullptr));
  EXPECT_EQ(Capture([&](FILE *f) { TypeArgBindingsPrint(f, targs); }), "A = Z, B = (list Z)");
  EXPECT_EQ(Take(TypeArgBindingsToString(targs)), "A = Z, B = (list Z)");
  // The remainder in the second binding shows that the doubled percent sign of the string form
  // also reaches terms nested in a binding.
  ParsedTermBinding *binds = ParsedTermBindingCons(
      S("x"), AI(1), ParsedTermBindingCons(S("y"), AB(PBO_MOD, AV("a"), AV("b")), nullptr));
  EXPECT_EQ(Capture([&](FILE *f) { TermBindingsPrint(f, binds); }), "x = 1, y = a % b");
  EXPECT_EQ(Take(TermBindingsToString(binds)), "x = 1, y = a %% b");

  ParsedTermBindingListFree(binds);
  ParsedTypeArgListFree(targs);
  ParsedExternTermListFree(ext);
  ParsedBinderListFree(terms);
  ParsedTypeBinderListFree(types);
}

// ---------------------------------------------------------------------------
// Specifications

ParsedFuncSpec *FullSpec() {
  // This local reference is dropped on return. The binder holds its own, so the type stays alive
  // inside the returned specification, which the caller must free.
  HeldAtype z(TZ());
  return ParsedFuncSpecNew(S("s"), nullptr, ParsedTypeBinderCons(S("A"), nullptr, nullptr),
                           ParsedBinderCons(S("x"), z.get(), nullptr),
                           AB(PBO_GT, AV("x"), AI(0)), ParsedAssertionEmp(), nullptr);
}

TEST_F(PrintTreeTest, SpecificationForms) {
  ParsedFuncSpec *spec = FullSpec();
  // The comment form puts the name after the opening mark, indents the following lines by four
  // blanks and ends with a newline after the closing mark.
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecPrintComment(f, spec); }),
            "/*@ s\n    With {A} (x : Z)\n    Require x > 0\n    Ensure emp */\n");
  // The first flag asks for the comment marks and the second for a final newline. Here the marks
  // come without the newline, and the next call has it the other way round.
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecPrint(f, spec, true, false); }),
            "/*@ s\n    With {A} (x : Z)\n    Require x > 0\n    Ensure emp */");
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecPrint(f, spec, false, true); }),
            "s\nWith {A} (x : Z)\nRequire x > 0\nEnsure emp\n");
  const char *bare = "s\nWith {A} (x : Z)\nRequire x > 0\nEnsure emp";
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecPrintBare(f, spec); }), bare);
  EXPECT_EQ(Take(ParsedFuncSpecToString(spec)), bare);

  // The level counts blanks, not tab stops, and applies to each line, the first included: level 2
  // puts two blanks before "s" as well as before "Ensure emp".
  PrintIndentLevel = 2;
  const char *indented = "  s\n  With {A} (x : Z)\n  Require x > 0\n  Ensure emp";
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecPrintBare(f, spec); }), indented);
  EXPECT_EQ(Take(ParsedFuncSpecToString(spec)), indented);
  PrintIndentLevel = 0;

  testing::internal::CaptureStdout();
  ParsedFuncSpecPrintStdout(spec);
  fflush(stdout);
  // Compared with the output of the comment printer and not with a literal, so the two stay tied
  // together if the layout changes.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            Capture([&](FILE *f) { ParsedFuncSpecPrintComment(f, spec); }));
  ParsedFuncSpecFree(spec);
}

TEST_F(PrintTreeTest, SpecificationWithoutNameOrWith) {
  ParsedFuncSpec *spec = ParsedFuncSpecNew(nullptr, nullptr, nullptr, nullptr, ParsedAssertionEmp(),
                                           AB(PBO_EQ, ParsedAssertionReturn(), AI(1)), nullptr);
  // Without a name nothing follows the opening mark on its line, not even a blank. The bare form
  // below starts directly with Require.
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecPrintComment(f, spec); }),
            "/*@\n    Require emp\n    Ensure __return == 1 */\n");
  EXPECT_EQ(Take(ParsedFuncSpecToString(spec)), "Require emp\nEnsure __return == 1");
  // The list takes over spec itself in its first cell, so the second cell needs a copy. After
  // this, spec must be freed only through the list.
  ParsedFuncSpecList *list = ParsedFuncSpecCons(spec, ParsedFuncSpecCons(ParsedFuncSpecCopy(spec), nullptr));
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecListPrint(f, list); }),
            "/*@\n    Require emp\n    Ensure __return == 1 */\n"
            "/*@\n    Require emp\n    Ensure __return == 1 */\n");
  ParsedFuncSpecListFree(list);
}

TEST_F(PrintTreeTest, NamedDerivedSpecificationWithoutRequire) {
  // With a name and a second name but no conditions the text stays on one line. The comment form
  // then ends with a blank and not with a newline.
  ParsedFuncSpec *spec =
      ParsedFuncSpecNew(S("s"), S("t"), nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecPrintComment(f, spec); }), "/*@ s : t */ ");
  EXPECT_EQ(Capture([&](FILE *f) { ParsedFuncSpecPrintBare(f, spec); }), "s : t");
  EXPECT_EQ(Take(ParsedFuncSpecToString(spec)), "s : t");
  ParsedFuncSpecFree(spec);
}

TEST_F(PrintTreeTest, CallAnnotationChain) {
  ParsedCallAnnotation *chain = MarkedAnnotation();
  // A second annotation with just one term binding. The printers put nothing between chained
  // entries, so "where" follows directly after "b2".
  chain->next = ParsedCallAnnotationNew(nullptr, nullptr, nullptr, nullptr,
                                        ParsedTermBindingCons(S("z"), AI(0), nullptr));
  EXPECT_EQ(Capture([&](FILE *f) { ParsedCallAnnotationPrint(f, chain); }),
            "where s {A = Z} y = a + 1 by l1 @mark m $ b1 b2where z = 0");
  EXPECT_EQ(Take(ParsedCallAnnotationToString(chain)),
            "where s {A = Z} y = a + 1 by l1 $ b1 b2where z = 0");
  ParsedCallAnnotationListFree(chain);

  ParsedCallAnnotation *types_only =
      ParsedCallAnnotationNew(nullptr, nullptr, nullptr, ParsedTypeArgCons(S("A"), TZ(), nullptr),
                              nullptr);
  // With only type arguments present, "where" is followed by one blank and then the braces.
  EXPECT_EQ(Take(ParsedCallAnnotationToString(types_only)), "where {A = Z}");
  ParsedCallAnnotationListFree(types_only);
}

TEST_F(PrintTreeTest, NameLists) {
  StringList *names = Names({"a", "b", "c"});
  EXPECT_EQ(Capture([&](FILE *f) { NameListPrint(f, names); }), "a b c");
  EXPECT_EQ(Capture([&](FILE *f) { StringListPrintSep(f, names, ", "); }), "a, b, c");
  // The by clause brings its own leading blank, so it can be appended to text already written. For
  // the empty list below it prints nothing at all, keyword included.
  EXPECT_EQ(Capture([&](FILE *f) { ByNamesPrint(f, names); }), " by a b c");
  EXPECT_EQ(Take(ByNamesToString(names)), " by a b c");
  EXPECT_EQ(Take(StringListJoinBlank(names)), "a b c");
  StringList *empty = StringListNew();
  EXPECT_EQ(Take(StringListJoinBlank(empty)), "");
  EXPECT_EQ(Capture([&](FILE *f) { ByNamesPrint(f, empty); }), "");
  // A null list gives a null pointer, while an empty list gives empty text, so the two cases stay
  // distinguishable.
  EXPECT_EQ(StringListJoinBlank(nullptr), nullptr);
  StringListFree(empty);
  StringListFree(names);
}

TEST_F(PrintTreeTest, IndentationHelpers) {
  PrintIndentLevel = 3;
  EXPECT_EQ(Capture([](FILE *f) { PrintIndent(f); }), "   ");
  EXPECT_EQ(Take(PrintIndentText()), "   ");
  PrintIndentLevel = 0;
  EXPECT_EQ(Take(PrintIndentText()), "");
  // Assertions have an indentation global of their own, apart from PrintIndentLevel. The fixture
  // does not reset it, so it goes back to 0 right after the check.
  ParsedAssertionPrintIndent = 2;
  EXPECT_EQ(Take(AssertionIndentText()), "  ");
  ParsedAssertionPrintIndent = 0;
  EXPECT_EQ(Take(IntToDecimalText(-42)), "-42");
  EXPECT_EQ(Take(IntToDecimalText(INT64_MAX)), "9223372036854775807");
}

TEST_F(PrintTreeTest, CellChainsFree) {
  // Cells without names are released by the plain variant. The named variant also frees the name,
  // and its chain includes a cell whose name is null, so both cases are run. Nothing is asserted:
  // the test passes by finishing, and both functions must accept a null list.
  PtrCell *plain = PtrCellNew(nullptr, PtrCellNew(nullptr, nullptr));
  PtrCellListFree(plain);
  PtrCell *named = PtrCellNew(S("name"), PtrCellNew(nullptr, nullptr));
  NamedCellListFree(named);  // LSan checks that the name and both cells are gone
  PtrCellListFree(nullptr);
  NamedCellListFree(nullptr);
}

}  // namespace
