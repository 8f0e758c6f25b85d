// Macro definitions, expansion, the literal shortcut and the trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/preproc.h"
#include "tests/frontend/preproc_support.h"

namespace {

using preproc_test::Form;
using preproc_test::Literal;
using preproc_test::Preprocess;
using preproc_test::StreamCase;

const StreamCase kExpansionCases[] = {
    {"ObjectLike", "#define N 10\nN * 2\n", "10 * 2"},
    {"ObjectLikeSeveralTokens", "#define P (1 + 2)\nP\n", "( 1 + 2 )"},
    {"BlankBeforeParenIsObjectLike", "#define F (x)\nF\n", "( x )"},
    {"StringMacro", "#define S \"hi\"\nS\n", "hi"},
    {"EmptyBody", "#define E\na E b\n", "a b"},
    {"Redefinition", "#define X 1\n#define X 2\nX\n", "2"},
    {"RedefinedAsFunctionLike", "#define X 1\n#define X(a) a\nX(3) X\n", "3 X"},
    {"Undefined", "#define X 1\n#undef X\nX\n", "X"},
    {"NestedObjectLike", "#define A B + B\n#define B 3\nA\n", "3 + 3"},
    {"BodyContinuesOverBackslash", "#define X \\\n  10 \\\n  + 1\nX\n", "10 + 1"},
    {"BackslashBeforeEmptyLine", "#define X 1 \\\n\nX y\n", "1 y"},
    {"NameThenBackslash", "#define X \\\n\nX y\n", "y"},
    {"CommaInBody", "#define C a, b\nC\n", "a , b"},
    {"HashInObjectLikeBodyIsAToken", "#define H # x\nH\n", "# x"},
    {"FunctionLike", "#define F(x) x\nF(1)\n", "1"},
    {"NoParameters", "#define F() 7\nF()\n", "7"},
    {"WithoutParenthesesStaysName", "#define F(x) x\nF + F\n", "F + F"},
    {"BlankBeforeArguments", "#define F(x) x\nF (1)\n", "1"},
    // An empty argument is an argument: blanks and comments are nothing.
    {"EmptyArgument", "#define G(a) 4 a\nG()\n", "4"},
    {"BlankArgument", "#define G(a) 4 a\nG( )\n", "4"},
    {"CommentArgument", "#define G(a) 4 a\nG(/* */)\n", "4"},
    {"EmptyArgumentPassedOn", "#define G(a) 4 a\n#define H(b) G(b)\nH()\n", "4"},
    {"EmptyArgumentExpandsToNothing", "#define E\n#define G(a) [a]\nG(E)\n", "[ ]"},
    {"Variadic", "#define V(...) __VA_ARGS__\nV(7)\n", "7"},
    {"VariadicKeepsCommas", "#define V(...) [__VA_ARGS__]\nV(1, (2, 3), 4)\n",
     "[ 1 , ( 2 , 3 ) , 4 ]"},
    {"VariadicEmpty", "#define V(...) [__VA_ARGS__]\nV()\n", "[ ]"},
    {"FirstOfVariadic", "#define FIRST(x, ...) x\nFIRST(1, 2, 3)\n", "1"},
    {"VariableArgumentsLeftOut", "#define FIRST(x, ...) [x __VA_ARGS__]\nFIRST(1)\n", "[ 1 ]"},
    {"GnuNamedVariableArguments", "#define P(fmt, args...) f(fmt, args)\nP(a, b, c)\n",
     "f ( a , b , c )"},
    {"VaOpt", "#define F(a,...) [a __VA_OPT__(x a y) z]\n#define E\nF(1) F(1,) F(1,E) F(1,2,3)\n",
     "[ 1 z ] [ 1 z ] [ 1 z ] [ 1 x 1 y z ]"},
    {"VariadicNameWithoutParenthesis", "#define V(...) 1\nV + V\n", "V + V"},
    // A body that stringizes or pastes stops only where it would.
    {"StringizingMacroUnused", "#define S(a) #a\n#ifdef S\nS\n#endif\n", "S"},
    {"ArgumentsOverLines", "#define F(x, y) y x\nF(a b,\n  c)\n", "c a b"},
    {"ArgumentUsedTwice", "#define F(x) x x\nF(n)\n", "n n"},
    {"ArgumentUnused", "#define F(x) 0\nF(a b c)\n", "0"},
    {"CommaInsideParentheses", "#define G(x,y) x+y\nG((1,2),3)\n", "( 1 , 2 ) + 3"},
    {"EmptyArguments", "#define F(a, b) [a|b]\nF(,)\n", "[ | ]"},
    {"NestedCallInArgument", "#define F(x) x\n#define G(x) [x]\nF(G(1))\n", "[ 1 ]"},
    {"ArgumentMacrosExpandAfterwards", "#define F(x) x\n#define N 5\n#define M N\nF(M)\n", "5"},
    {"ObjectLikeNamesFunctionLike", "#define F(x) x+1\n#define H F\nH(2)\n", "2 + 1"},
    {"SelfReference", "#define A A + 1\nA\n", "A + 1"},
    {"MutualRecursion", "#define A B\n#define B A\nA B\n", "A B"},
    {"ThreeWayRecursion", "#define A B\n#define B C\n#define C A\nA\n", "A"},
    {"RecursiveFunctionLike", "#define F(x) F(x)\nF(1)\n", "F ( 1 )"},
    {"MutualFunctionLike", "#define F(x) G(x)\n#define G(x) F(x)\nF(1)\n", "F ( 1 )"},
    {"ObjectCallsFunctionBack", "#define A F()\n#define F() A\nA\n", "A"},
    {"SameMacroAfterItsExpansion", "#define X x\nX X\n", "x x"},
    {"RecursionInArgument", "#define F(x) x\n#define A F(A)\nA\n", "A"},
    // Arguments are expanded before they are substituted, so a macro called
    // inside its own arguments expands there (the values gcc -E gives).
    {"CallInsideOwnArgument", "#define F(x) ((x) + 1)\nF(F(x))\n",
     "( ( ( ( x ) + 1 ) ) + 1 )"},
    {"AliasCallInsideOwnArgument", "#define F(x) ((x) + 1)\n#define G F\nG(G(x))\n",
     "( ( ( ( x ) + 1 ) ) + 1 )"},
    {"ThreeLevels", "#define F(x) G(x)\n#define G(y) [y]\nF(F(F(1)))\n", "[ [ [ 1 ] ] ]"},
    {"BodyCallsOtherWithItsResult", "#define F(x) [x]\n#define G(x) F(F(x))\nG(1)\n",
     "[ [ 1 ] ]"},
    {"MutualCallsInsideArgument", "#define F(x) G(x) + 1\n#define G(x) F(x)\nF(F(1))\n",
     "F ( F ( 1 ) + 1 ) + 1"},
    {"MutualCallsKeepArgumentTwice", "#define A(x) B(x)\n#define B(x) A(x) x\nA(A(1))\n",
     "A ( A ( 1 ) 1 ) A ( 1 ) 1"},
    {"NestedCallsInTwoArguments", "#define F(x,y) x y\nF(F(1,2),F(3,F(4,5)))\n", "1 2 3 4 5"},
    {"ArgumentObjectMacrosChain", "#define F(x) x\n#define N M\n#define M 3\nF(F(N))\n", "3"},
    // A name read inside its own expansion never expands afterwards, also
    // when the argument holding it outlives that expansion.
    {"NameMarkedWhenCollected", "#define F(x) x\n#define A F(A\nA)\n", "A"},
    {"FunctionNameArgument", "#define F(x) x(1)\n#define G(y) [y]\nF(G) F(F)\n",
     "[ 1 ] F ( 1 )"},
    {"OwnNameFromArgumentStaysInRescan", "#define F(x) x\nF(F)(1)\n", "F ( 1 )"},
    // The rescanning example of the C standard, without # and ##.
    {"StandardRescanExample",
     "#define x 3\n#define f(a) f(x * (a))\n#undef x\n#define x 2\n#define g f\n"
     "#define z z[0]\n#define h g(~\n#define m(a) a(w)\n#define w 0,1\n#define t(a) a\n"
     "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\ng(x+(3,4)-w) | h 5) & m\n(f)^m(m);\n",
     "f ( 2 * ( y + 1 ) ) + f ( 2 * ( f ( 2 * ( z [ 0 ] ) ) ) ) % f ( 2 * ( 0 ) ) + t ( 1 ) ; "
     "f ( 2 * ( 2 + ( 3 , 4 ) - 0 , 1 ) ) | f ( 2 * ( ~ 5 ) ) & f ( 2 * ( 0 , 1 ) ) ^ "
     "m ( 0 , 1 ) ;"},
    {"CallCompletedAfterExpansionEnds", "#define f(a) a*g\n#define g(a) f(a)\nf(2)(9)\n",
     "2 * 9 * g"},
    // The second verbatim text replaces the scanner's raw buffer while the
    // first one still waits among the tokens read after a name in search of
    // its "(".
    {"TwoRawTextsAfterANameWithoutCall",
     "#define M(x) x\nM /*@ Definition Coq a */ /*@ Definition Coq b */ ;\n",
     "M PT_SLASHSTARAT PT_DEFINECOQ  a  PT_SLASHSTARAT PT_DEFINECOQ  b  ;"},
};

TEST(PreprocMacroTest, Expansion) {
  preproc_test::ExpectStreams(kExpansionCases);
}

TEST(PreprocMacroTest, Locations) {
  // A one-literal body is substituted by the scanner at the name's place.
  EXPECT_EQ(Preprocess("#define N 10\nint a = N;\n", Form::kLocated),
            "2:0 int\n2:4 a\n2:6 =\n2:8 10\n2:9 ;\n");
  // Other bodies take the place of the use (messages point there, as the
  // compiler's do); arguments keep their own.
  EXPECT_EQ(Preprocess("#define P (1)\n#define F(x) [x]\n P F(y)\n", Form::kLocated),
            "3:1 (\n3:1 1\n3:1 )\n3:3 [\n3:5 y\n3:3 ]\n");
  // Nested expansions point at the outermost use.
  EXPECT_EQ(Preprocess("#define A B\n#define B (1)\nx A\n", Form::kLocated),
            "3:0 x\n3:2 (\n3:2 1\n3:2 )\n");
}

using preproc_test::ErrorCase;

// A call the compiler refuses, and a body the preprocessor leaves out where
// it would be used, stop the unit at their place.
const ErrorCase kCallErrorCases[] = {
    {"ExtraArgument", "#define G(a) (a)\nG(1, 2)\n",
     "fatal error: macro `G` arg mismatch: got 2, expected 1 in t.c:2:6\n"},
    {"MissingArgument", "#define G(a, b) (a)\nG(1)\n",
     "fatal error: macro `G` arg mismatch: got 1, expected 2 in t.c:2:3\n"},
    {"EmptyArgumentsCount", "#define F(x) x\nF(,)\n",
     "fatal error: macro `F` arg mismatch: got 2, expected 1"},
    {"ArgumentWithoutParameters", "#define F() 1\nF(x)\n",
     "fatal error: macro `F` arg mismatch: got 1, expected 0"},
    {"TooFewBeforeVariableArguments", "#define G(x, y, ...) 1\nG(1)\n",
     "fatal error: macro `G` arg mismatch: got 1, expected 3"},
    {"MismatchInsideUsedArgument", "#define F(x) [x]\n#define G(x) x\nF(G(1,2)) y\n",
     "fatal error: macro `G` arg mismatch: got 2, expected 1"},
    {"UnclosedCall", "#define F(x) x\nF(1\n", "fatal error: macro `F` failed to parse arguments"},
    {"DirectiveInsideCall", "#define F(x) x\nF(1\n#define Y\n) z\n",
     "fatal error: macro `F` failed to parse arguments"},
    {"DuplicateParameter", "#define G(a, a) a\n",
     "fatal error: duplicate macro parameter \"a\" in t.c:1:13\n"},
    {"DuplicateVariableArgumentsName", "#define G(a, a...) a\n",
     "fatal error: duplicate macro parameter \"a\""},
    // A parameter list that is none stops where it stops being one, with the
    // compiler's words in a hint.
    {"NumberParameter", "#define F(1) x\nF\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:10\n"
     "The compiler refuses the list too: expected parameter name, found \"1\".\n"
     "A parameter list holds names separated by commas, the last of them may be `...` or a "
     "name followed by `...`.\n"},
    {"TwoNamesWithoutComma", "#define F(a b) x\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:12\n"
     "The compiler refuses the list too: expected ',' or ')', found \"b\".\n"},
    {"SpacedEllipsis", "#define F(. . .) x\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:10\n"
     "The compiler refuses the list too: expected parameter name, found \".\".\n"},
    {"DotsAfterName", "#define F(a..) x\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:11\n"
     "The compiler refuses the list too: expected ',' or ')', found \".\".\n"},
    {"ParameterAfterEllipsis", "#define F(..., a) x\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:13\n"
     "The compiler refuses the list too: expected ')' after \"...\".\n"},
    {"TrailingComma", "#define F(a,) a\nF(1)\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:12\n"
     "The compiler refuses the list too: expected parameter name, found \")\".\n"},
    {"TrailingCommaAfterBlank", "#define F(a, /* */ ) a\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:19\n"
     "The compiler refuses the list too: expected parameter name, found \")\".\n"},
    {"LeadingComma", "#define F(,a) a\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:10\n"
     "The compiler refuses the list too: expected parameter name, found \",\".\n"},
    {"TwoCommas", "#define F(a,,b) a\n",
     "fatal error: unsupported #define `F`; macro will not be expanded in t.c:1:12\n"
     "The compiler refuses the list too: expected parameter name, found \",\".\n"},
    {"HashWithoutParameter", "#define S(a) # b\n",
     "fatal error: '#' is not followed by a macro parameter in t.c:1:13\n"},
    {"PasteAtEnd", "#define P(a) a ##\n",
     "fatal error: '##' cannot appear at either end of a macro expansion"},
    {"PasteAtStart", "#define P ## a\n",
     "fatal error: '##' cannot appear at either end of a macro expansion"},
    {"UnterminatedVaOpt", "#define G(...) __VA_OPT__(\n", "fatal error: unterminated __VA_OPT__"},
    {"Stringize", "#define S(a) #a\nint x = S(1);\n",
     "fatal error: unsupported macro call `S`: its body stringizes `a` with `#` in t.c:2:8\n"},
    {"Paste", "#define P(a, b) a ## b\nP(x, y)\n",
     "fatal error: unsupported macro call `P`: its body pastes tokens with `##`"},
    {"PasteObjectLike", "#define P x ## y\nP\n",
     "fatal error: unsupported macro `P`: its body pastes tokens with `##`"},
    // The compiler drops an annotation as a comment before it reads a call.
    {"AnnotationInOneArgument",
     "#define M(x) x\nM(/*@ Definition Coq a */ /*@ Definition Coq b */)\n",
     "fatal error: annotation inside the arguments of a call of macro `M`: the compiler drops "
     "it as a comment, so a contract written there would be lost in t.c:2:2\n"},
    {"AnnotationsInTwoArguments",
     "#define M(x, y) y x\nM(/*@ Definition Coq a */, /*@ Printing Coq Name n := b */)\n",
     "fatal error: annotation inside the arguments of a call of macro `M`"},
    {"AnnotationBeforeTheParenthesis", "#define M(x) x\nM /*@ Definition Coq a */ (1)\n",
     "fatal error: annotation between the name and the `(` of a call of macro `M`"},
    {"NestedVaOpt", "#define G(x, ...) __VA_OPT__(__VA_OPT__())\n",
     "fatal error: __VA_OPT__ may not appear in a __VA_OPT__ in t.c:1:29\n"},
    {"DefineDefined", "#define defined\n",
     "fatal error: \"defined\" cannot be used as a macro name in t.c:1:8\n"},
    {"DigraphPasteAtEnd", "#define P(a) a %:%:\n",
     "fatal error: '##' cannot appear at either end of a macro expansion"},
    {"DigraphStringize", "#define S(a) %:a\nint x = S(1);\n",
     "fatal error: unsupported macro call `S`: its body stringizes `a` with `#` in t.c:2:8\n"},
    {"GnuCommaPaste", "#define P(f, ...) g(f, ## __VA_ARGS__)\nP(1)\n",
     "fatal error: unsupported macro call `P`: its body pastes tokens with `##`"},
};

TEST(PreprocMacroDeathTest, CallErrors) {
  PlainOutput = 1;
  preproc_test::ExpectErrors(kCallErrorCases);
  PlainOutput = 0;
}

// Every cut of "#define ADD(a, b) a + b" from just after its "(" up to just
// before its ")": a list the line never closes is an error, at the end of the
// file and before more lines alike, and so is one whose unread part never
// closes it.
TEST(PreprocMacroDeathTest, UnclosedParameterList) {
  const std::string full = "#define ADD(a, b) a + b";
  const std::string message =
      "fatal error: Unterminated parameter list in #define `ADD`; missing ')' in t.c:1:11\n"
      "A function-like macro lists its parameters between parentheses on the #define line; "
      "close the list with `)` before the end of the line.\n";
  std::vector<std::string> cuts;
  for (size_t end = full.find('(') + 1; end <= full.find(')'); end++) {
    cuts.push_back(full.substr(0, end));
  }
  ASSERT_EQ(cuts.front(), "#define ADD(");
  ASSERT_EQ(cuts.back(), "#define ADD(a, b");
  cuts.push_back("#define ADD(a b");
  cuts.push_back("#define ADD(1, 2");
  cuts.push_back("#define ADD(a, \\\n b");
  for (const std::string &cut : cuts) {
    for (const std::string &rest : {"", "\n", "\nint x;\n", "\n)\n"}) {
      SCOPED_TRACE(cut + rest);
      EXPECT_EXIT(
          {
            PlainOutput = 1;
            Preprocess(cut + rest);
          },
          testing::ExitedWithCode(1), "^" + Literal(message) + "$");
    }
  }
}

// A body of n tokens "1 + 1 + ...".
std::string Tokens(int n) {
  std::string body;
  for (int i = 0; i < n; i++) body += i % 2 ? " +" : " 1";
  return body;
}

TEST(PreprocMacroTest, LongestBodyAndArgument) {
  EXPECT_EQ(Preprocess("#define L" + Tokens(512) + "\n#if 1\nx\n#endif\n"), "x");
  EXPECT_EQ(Preprocess("#define F(a)" + Tokens(512) + "\nx\n"), "x");
  std::string arg = Tokens(511) + " 1";
  EXPECT_EQ(Preprocess("#define F(a) a\nF(" + arg + ")\n").size(), 2 * 512 - 1);
}

TEST(PreprocMacroDeathTest, Limits) {
  EXPECT_EXIT(Preprocess("#define L" + Tokens(513) + "\n"), testing::ExitedWithCode(1),
              Literal("Preprocessor macro definition is too long"));
  EXPECT_EXIT(Preprocess("#define L" + Tokens(514) + "\n"), testing::ExitedWithCode(1),
              Literal("Preprocessor directive is too long"));
  EXPECT_EXIT(Preprocess("#define F(a)" + Tokens(513) + "\n"), testing::ExitedWithCode(1),
              Literal("Preprocessor directive is too long"));
  EXPECT_EXIT(Preprocess("#if" + Tokens(513) + "\n#endif\n"), testing::ExitedWithCode(1),
              Literal("Preprocessor directive is too long"));
  EXPECT_EXIT(Preprocess("#define F(a) a\nF(" + Tokens(513) + ")\n"),
              testing::ExitedWithCode(1), Literal("Preprocessor macro argument is too long"));
}

// M1 .. Mn, each Mi a call of F whose argument is M(i+1), and Mn a name:
// expanding M1 expands n - 1 arguments one inside another.
std::string ArgumentChain(int n) {
  std::string src = "#define F(x) x\n";
  for (int i = 1; i < n; i++)
    src += "#define M" + std::to_string(i) + " F(M" + std::to_string(i + 1) + ")\n";
  return src + "#define M" + std::to_string(n) + " z\nM1\n";
}

TEST(PreprocMacroTest, ArgumentNestingUpToTheLimit) {
  EXPECT_EQ(Preprocess(ArgumentChain(kPreprocMaxArgumentDepth + 1)), "z");
  // Nested in the source: 170 levels fill the 512 tokens of an argument.
  std::string nested = "x";
  for (int i = 0; i < 170; i++) nested = "F(" + nested + ")";
  EXPECT_EQ(Preprocess("#define F(x) x\n" + nested + "\n"), "x");
}

TEST(PreprocMacroDeathTest, ArgumentNestingBound) {
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        Preprocess(ArgumentChain(kPreprocMaxArgumentDepth + 2));
      },
      testing::ExitedWithCode(1),
      "^" + Literal("fatal error: Macro arguments nest more than 256 levels deep (expanding `F`)"));
  // Arguments that double at each level reach the bound on inserted tokens.
  std::string doubling = "1";
  for (int i = 0; i < 40; i++) doubling = "D(" + doubling + ")";
  EXPECT_EXIT(Preprocess("#define D(x) x x\n" + doubling + "\n"), testing::ExitedWithCode(1),
              Literal("Macro expansion produces more than 1000000 tokens in this unit "
                      "(expanding `D`)"));
}

// n doubling macros over an empty one: using An inserts 2 * (2^n - 1) tokens
// and leaves none; each of the 2^n expansions of A0 to nothing counts one.
std::string Doubling(int n) {
  std::string src = "#define A0\n";
  for (int k = 1; k <= n; k++) {
    src += "#define A" + std::to_string(k) + " A" + std::to_string(k - 1) + " A" +
           std::to_string(k - 1) + "\n";
  }
  return src + "x A" + std::to_string(n) + " y\n";
}

TEST(PreprocMacroTest, ExpansionTokenCount) {
  EXPECT_EQ(Preprocess(Doubling(10)), "x y");
  EXPECT_EQ(PreprocExpandedTokenCount(), 2 * ((int64_t{1} << 10) - 1) + (int64_t{1} << 10));
  // A call counts its result: the body's own tokens and every substituted
  // argument token.
  EXPECT_EQ(Preprocess("#define F(x, y) [x y x]\nF(a b, c)\n"), "[ a b c a b ]");
  EXPECT_EQ(PreprocExpandedTokenCount(), 7);
}

// The bytes of token text an expansion inserts: body texts, substituted
// argument texts, and the literal a name stands for in the scanner's shortcut.
TEST(PreprocMacroTest, ExpansionTextBytes) {
  struct Case {
    const char *name;
    std::string src;
    const char *want;
    int64_t tokens;
    int64_t bytes;
  };
  const Case kCases[] = {
      // Every inserted token is a two-letter name A0 to A9; the 1024
      // expansions of A0 insert nothing and count one each.
      {"ObjectLike", Doubling(10), "x y", 3070, 4092},
      {"CallToNothing", "#define F(x)\nF(a) F(b)\n", "", 2, 0},
      {"CallArguments", "#define F(x, y) [x y x]\nF(abc d, efgh)\n", "[ abc d efgh abc d ]", 7,
       12},
      {"LiteralShortcut", "#define S \"hello\"\nS S\n", "hello hello", 0, 10},
      {"NumbersHaveNoText", "#define N 12345\n#define M N N\nM\n", "12345 12345", 4, 2},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Preprocess(c.src), c.want);
    EXPECT_EQ(PreprocExpandedTokenCount(), c.tokens);
    EXPECT_EQ(PreprocExpandedTextBytes(), c.bytes);
  }
}

// The bound is crossed in the middle of the expansion of A20's innermost
// doubling macros; nothing is left over at that point.
TEST(PreprocMacroDeathTest, ExpansionTokenBound) {
  EXPECT_EXIT(Preprocess(Doubling(20)), testing::ExitedWithCode(1),
              Literal("Macro expansion produces more than 1000000 tokens in this unit "
                      "(expanding `A1`)"));
}

// Copies of one long string literal stop at the text bound long before the
// token bound: through object-like bodies, through the arguments of calls and
// through the scanner's shortcut for a name that stands for a literal.
TEST(PreprocMacroDeathTest, ExpansionTextBound) {
  const std::string literal = "\"" + std::string(60000, 'a') + "\"";
  auto tenfold = [](const std::string &name, const std::string &use) {
    std::string body;
    for (int k = 0; k < 10; k++) body += " " + use;
    return "#define " + name + body + "\n";
  };
  std::string shortcut = "#define S " + literal + "\n";
  for (int k = 0; k < 900; k++) shortcut += "S ";
  struct Case {
    const char *name;
    std::string src;
    const char *macro;
  };
  const Case kCases[] = {
      {"ObjectLikeBodies",
       "#define S0 " + literal + "\n" + tenfold("S1", "S0") + tenfold("S2", "S1") +
           tenfold("S3", "S2") + "S3\n",
       "S0"},
      {"CallArguments",
       "#define T(x) x x x x x x x x x x\n" + tenfold("U(x)", "T(x)") + tenfold("V(x)", "U(x)") +
           "V(" + literal + ")\n",
       "T"},
      {"LiteralShortcut", shortcut + "\n", "S"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(Preprocess(c.src), testing::ExitedWithCode(1),
                Literal(std::string("Macro expansion produces more than 50000000 bytes of token "
                                    "text in this unit (expanding `") +
                        c.macro + "`)"));
  }
}

// ---- The table ------------------------------------------------------------

PreprocTokenVec *Body(std::initializer_list<PreprocToken> tokens) {
  auto *vec = static_cast<PreprocTokenVec *>(xmalloc(sizeof(PreprocTokenVec)));
  vec->count = 0;
  for (const PreprocToken &t : tokens) vec->tokens[vec->count++] = t;
  return vec;
}

PreprocToken Token(int32_t number, const char *text = nullptr, uint64_t n = 0) {
  PreprocToken t;
  memset(&t, 0, sizeof t);
  t.number = number;
  if (text != nullptr) t.value.text = const_cast<char *>(text);
  else t.value.number = n;
  return t;
}

TEST(PreprocMacroTest, LiteralLookup) {
  PreprocTokenVec *nat = Body({Token(PT_NATLIT, nullptr, 10)});
  PreprocTokenVec *str = Body({Token(PT_STRINGLIT, "text")});
  PreprocTokenVec *flt = Body({Token(PT_FLOATLIT, "1.5f")});
  PreprocTokenVec *two = Body({Token(PT_NATLIT, nullptr, 1), Token(PT_PLUS)});
  PreprocMacroDefine("N", nat);
  PreprocMacroDefine("S", str);
  PreprocMacroDefine("D", flt);
  PreprocMacroDefine("T", two);

  TokenValue v{};
  EXPECT_EQ(PreprocMacroLiteralLookup("N", &v), PT_NATLIT);
  EXPECT_EQ(v.number, 10u);
  EXPECT_EQ(PreprocMacroLiteralLookup("S", &v), PT_STRINGLIT);
  EXPECT_STREQ(v.text, "text");
  EXPECT_NE(v.text, str->tokens[0].value.text);  // a fresh copy for the scanner
  free(v.text);
  EXPECT_EQ(PreprocScannerMacroLiteral(nullptr, "D", &v), PT_FLOATLIT);
  EXPECT_STREQ(v.text, "1.5f");
  free(v.text);
  v.number = 99;
  EXPECT_EQ(PreprocMacroLiteralLookup("T", &v), 0);
  EXPECT_EQ(PreprocMacroLiteralLookup("missing", &v), 0);
  EXPECT_EQ(v.number, 99u);  // untouched

  // Redefinition replaces the record in place; undefining removes it.
  PreprocMacroDefine("N", two);
  EXPECT_EQ(PreprocMacroLiteralLookup("N", &v), 0);
  EXPECT_EQ(PreprocMacroTableSize(), 4);
  PreprocMacroUndefine("N");
  EXPECT_FALSE(PreprocMacroIsDefined("N"));
  EXPECT_TRUE(PreprocMacroIsDefined("S"));
  EXPECT_EQ(PreprocMacroTableSize(), 3);
  PreprocMacroTableClear();
  EXPECT_EQ(PreprocMacroTableSize(), 0);
  EXPECT_FALSE(PreprocMacroIsDefined("S"));
  free(nat);
  free(str);
  free(flt);
  free(two);
}

TEST(PreprocMacroTest, ManyMacros) {
  // Enough names to make the index grow several times.
  const int n = 5000;
  PreprocTokenVec *body = Body({Token(PT_NATLIT, nullptr, 0)});
  for (int i = 0; i < n; i++) {
    body->tokens[0].value.number = static_cast<uint64_t>(i);
    PreprocMacroDefine(("M" + std::to_string(i)).c_str(), body);
  }
  for (int i = 0; i < n; i += 2) PreprocMacroUndefine(("M" + std::to_string(i)).c_str());
  EXPECT_EQ(PreprocMacroTableSize(), n / 2);
  for (int i = 0; i < n; i++) {
    TokenValue v{};
    int32_t kind = PreprocMacroLiteralLookup(("M" + std::to_string(i)).c_str(), &v);
    if (i % 2 == 0) {
      EXPECT_EQ(kind, 0) << i;
    } else {
      EXPECT_EQ(kind, PT_NATLIT) << i;
      EXPECT_EQ(v.number, static_cast<uint64_t>(i));
    }
  }
  PreprocMacroTableClear();
  EXPECT_FALSE(PreprocMacroIsDefined("M1"));
  PreprocMacroDefine("M1", body);  // usable again after clearing
  EXPECT_TRUE(PreprocMacroIsDefined("M1"));
  PreprocMacroTableClear();
  free(body);
}

TEST(PreprocMacroTest, Stdbool) {
  PreprocDefineStdbool();
  EXPECT_EQ(Preprocess("bool b = true || false; __bool_true_false_are_defined\n"),
            "_Bool b = 1 || 0 ; 1");
  EXPECT_EQ(PreprocMacroTableSize(), 0);  // cleared by the run
}

// ---- Trace ------------------------------------------------------------------

struct TraceCase {
  const char *name;
  const char *src;
  const char *trace;
};

const TraceCase kTraceCases[] = {
    {"FunctionLike", "#define F(a,b) a+b\nF(1,2)\n",
     "[preprocessor] define: F(a,b) => a + b\n[preprocessor] expand: F(1, 2) => 1 + 2\n"},
    {"ObjectLike", "#define N 10\n#define E\n#define P (x)\nN E P\n",
     "[preprocessor] define: N 10\n[preprocessor] define: E <empty>\n"
     "[preprocessor] define: P ( x )\n"},
    {"EmptyFunctionLike", "#define F()\nF()\n",
     "[preprocessor] define: F() => \n[preprocessor] expand: F() => \n"},
    {"Arguments", "#define G(x,y) y\nG((1, 2), \"s\" 2.5)\n",
     "[preprocessor] define: G(x,y) => y\n[preprocessor] expand: G(( 1 , 2 ), s 2.5) => s 2.5\n"},
    {"Variadic", "#define F(...) 1\n#define G(a, rest...) rest\n",
     "[preprocessor] define: F(...) => 1\n[preprocessor] define: G(a,rest...) => rest\n"},
    {"EmptyArgument", "#define F(x) x\nF()\n",
     "[preprocessor] define: F(x) => x\n[preprocessor] expand: F() => \n"},
};

TEST(PreprocMacroTest, Trace) {
  SetPreprocessorDebug(1);
  for (const TraceCase &c : kTraceCases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    Preprocess(c.src);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.trace);
  }
  SetPreprocessorDebug(0);
}

TEST(PreprocMacroTest, TraceStreamAndSwitch) {
  const char *src = "#define F(a) a\nF(1)\n";
  const char *trace = "[preprocessor] define: F(a) => a\n[preprocessor] expand: F(1) => 1\n";
  // Off at start and when switched off: nothing.
  EXPECT_EQ(PreprocessorDebug, 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Preprocess(src);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // With plain output the trace goes to standard error.
  SetPreprocessorDebug(1);
  PlainOutput = 1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Preprocess(src);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), trace);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  PlainOutput = 0;
  SetPreprocessorDebug(0);
}

}  // namespace
