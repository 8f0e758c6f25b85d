// #if and #elif evaluation: arithmetic, signedness, short circuits and errors.
#include <gtest/gtest.h>

#include <string>

#include <sys/resource.h>

#include "frontend/preproc.h"
#include "tests/frontend/preproc_support.h"

namespace {

using preproc_test::ErrorCase;
using preproc_test::Literal;
using preproc_test::Preprocess;

// The branch an #if line selects: "yes" or "no".
std::string Select(const std::string &prelude, const std::string &expr) {
  // The prelude must be empty or end in a newline, otherwise the #if would not start a line of its
  // own. It should hold directives alone, because tokens it left behind would stand before the
  // "yes" or "no" in the result. An expression that stops the unit never gets here with a value,
  // so such cases belong in the death tests.
  return Preprocess(prelude + "#if " + expr + "\nyes\n#else\nno\n#endif\n");
}

// One row of the value table. A row checks a truth value and not a number, so a row about a number
// compares it inside the expression, as in "-7 / 2 == -3".
struct ValueCase {
  const char *name;
  // Directive lines placed before the #if, each ended by its newline, or "" for none.
  const char *prelude;
  // Pasted as it stands after "#if ". A backslash is doubled for C++, so '\\xff' reaches the
  // preprocessor as '\xff'.
  const char *expr;
  // True for any nonzero result: "A" with A defined as "defined A" and "2 || 0" both count as
  // true.
  bool want;
};

// Some rows worked out: 5 & 3 == 1 is 5 & 0, so 0. 1 | 2 ^ 3 & 4 is 1 | (2 ^ 0), so 3. 3 > 2 > 1
// is 1 > 1, so 0. 3U << 63 loses its upper bit and leaves 2^63. In (0 ? 1U : -1) the unused 1U
// still makes the result unsigned, so -1 becomes 2^64 - 1 and is above 0. The smallest value is
// written -9223372036854775807 - 1 because 9223372036854775808 does not fit a signed constant.
// With A as B + 1 and B as A, the inner A no longer expands and reads as 0, giving 0 + 1.
const ValueCase kValueCases[] = {
    {"Precedence", "", "1 + 2 * 3 == 7", true},
    {"Parentheses", "", "(1 + 2) * 3 == 9", true},
    {"EqualityBindsTighterThanBitAnd", "", "5 & 3 == 1", false},
    {"BitLevels", "", "(1 | 2 ^ 3 & 4) == 3", true},
    {"RelationalChain", "", "3 > 2 > 1", false},
    {"SignedCompare", "", "-1 < 0", true},
    {"UnsignedSuffixMakesCompareUnsigned", "", "-1 < 0U", false},
    {"LongUnsignedSuffix", "", "-1 < 0ull", false},
    {"LargeConstantIsUnsigned", "", "18446744073709551615 > 0", true},
    {"HexAllOnesEqualsMinusOne", "", "0xFFFFFFFFFFFFFFFF == -1", true},
    {"UnsignedRightShift", "", "-1U >> 1 == 9223372036854775807", true},
    {"LeftShiftToTopSignedBit", "", "1 << 62 == 4611686018427387904", true},
    {"UnsignedLeftShiftIntoSignBit", "", "1U << 63 == 9223372036854775808", true},
    {"UnsignedLeftShiftDropsBits", "", "(3U << 63) == 9223372036854775808", true},
    {"RightShiftOfNonNegative", "", "(256 >> 4) == 16", true},
    {"AdditionWraps", "", "9223372036854775807 + 1 < 0", true},
    {"MultiplicationWraps", "", "2 * 4611686018427387904 == -9223372036854775807 - 1", true},
    {"MinDividedByMinusOneWraps", "", "(-9223372036854775807 - 1) / -1 < 0", true},
    {"MinRemainderMinusOne", "", "(-9223372036854775807 - 1) % -1 == 0", true},
    {"DivisionByZeroInDeadOperand", "", "0 && 1 / 0", false},
    {"RemainderByZeroInDeadOperand", "", "1 || 5 % 0", true},
    {"DivisionByZeroInDeadBranch", "", "1 ? 1 : 1 / 0", true},
    {"DivisionTruncates", "", "-7 / 2 == -3", true},
    {"DivisionOfNegatives", "", "-7 / -2 == 3", true},
    {"RemainderTakesDividendSign", "", "-7 % 2 == -1", true},
    {"RemainderPositiveDividend", "", "7 % -2 == 1", true},
    {"UnsignedDivision", "", "-1 / 2U == 9223372036854775807", true},
    {"Negation", "", "-(-5) == 5", true},
    {"Complement", "", "~0 == -1", true},
    {"UnsignedComplement", "", "~0U == 18446744073709551615", true},
    {"LogicalNot", "", "!0 == 1 && !7 == 0", true},
    {"UnaryPlus", "", "+3 == 3", true},
    {"OrGivesOne", "", "(2 || 0) == 1", true},
    {"AndGivesOne", "", "(2 && 3) == 1", true},
    {"OrShortCircuitsBadShift", "", "1 || (1 << 64)", true},
    {"AndShortCircuitsBadShift", "", "0 && (-1 >> 1)", false},
    {"ConditionalSkipsBadShift", "", "1 ? 1 : (-1 >> 1)", true},
    {"ConditionalSkipsFirstBranch", "", "0 ? (1 << 64) : 1", true},
    {"ConditionalRightAssociative", "", "0 ? 1 : 0 ? 0 : 1", true},
    {"ConditionalUnsignedResult", "", "(0 ? 1U : -1) > 0", true},
    {"OctalAndHex", "", "0x10 == 16 && 010 == 8", true},
    {"CharacterConstant", "", "'A' == 65", true},
    // Plain char is signed: a constant from 0x80 is a negative int.
    {"HighCharacterConstantsAreNegative", "", "'\\xff' == -1 && '\\x80' == -128 && '\\x7f' == 127", true},
    {"HighCharacterConstantIsSigned", "", "'\\xff' < 0 && '\\xff' == 18446744073709551615U", true},
    {"NegatedHighCharacterConstant", "", "-'\\x80' == 128", true},
    {"HighCharacterConstantMacro", "#define HI '\\xff'\n", "HI == -1", true},
    {"UnknownIdentifierIsZero", "", "UNKNOWN_NAME == 0", true},
    {"TypedefKeywordLikeNameIsZero", "", "bool == 0", true},
    {"Defined", "#define X\n", "defined X", true},
    {"DefinedParenthesised", "#define X\n", "defined ( X )", true},
    {"NotDefined", "", "!defined(X)", true},
    {"DefinedOperandNotExpanded", "#define X Y\n", "defined X && !defined Y", true},
    {"DefinedCountsUnsupportedMacros", "#define F(...) 1\n", "defined F", true},
    // A `defined` that an expansion makes is read as written: its operand is
    // the name itself, never the name's expansion (the branches gcc takes).
    {"DefinedMadeByMacro", "#define X Y\n#define D defined(X)\n", "D", true},
    {"DefinedWordMadeByMacro", "#define X Y\n#define D defined\n", "D X", true},
    {"DefinedOperandInBodyUndefined", "#define D defined X\n", "D", false},
    {"DefinedOperandInBodyDefined", "#define X Y\n#define D defined X\n", "D", true},
    {"DefinedOperandEmptyMacro", "#define Y\n#define X Y\n#define D defined X\n", "D", true},
    {"DefinedOfTheMacroItself", "#define A defined A\n", "A", true},
    {"DefinedParenthesisMadeByMacro", "#define D defined (\n#define X Y\n", "D X)", true},
    {"DefinedThroughAnotherMacro", "#define X Y\n#define D defined X\n#define E D\n", "E", true},
    {"DefinedOperandMacroNotExpanded", "#define D defined\n#define P (X)\n#define X 1\n", "D P",
     true},
    {"NameAfterOperandExpands", "#define D defined X + X\n#define X 2\n", "D == 3", true},
    {"ObjectMacroValue", "#define N 6\n#define M (N * 7)\n", "M == 42", true},
    {"EmptyMacroInsideExpression", "#define E\n", "1 + E 1 == 2", true},
    {"SelfReferenceIsZero", "#define A A\n", "A", false},
    {"MutualRecursionIsZero", "#define A B\n#define B A\n", "A", false},
    {"RecursionInsideSum", "#define A B + 1\n#define B A\n", "A == 1", true},
    {"FunctionLikeNameIsZero", "#define F(x) x\n", "F == 0", true},
    // The line expands as code does: function-like macros are called.
    {"FunctionLikeCall", "#define SQ(x) ((x) * (x))\n", "SQ(3) == 9", true},
    {"FunctionLikeCallOtherValue", "#define SQ(x) ((x) * (x))\n", "SQ(3) == 10", false},
    {"CallOverNestedCalls", "#define SQ(x) ((x) * (x))\n#define ID(x) x\n", "ID(SQ(ID(2))) == 4",
     true},
    {"VariadicCall", "#define LAST(x, ...) __VA_ARGS__\n", "LAST(7, 1 + 1) == 2", true},
    {"EmptyArgument", "#define G(a) 4 a\n", "G() == 4", true},
    {"DefinedMadeByMacroKeepsOperand", "#define D defined(X)\n#define X 0\n", "D", true},
    {"DefinedOperandNotExpanded", "#define X Y\n", "defined X && !defined Y", true},
    {"StdboolBoolIsZero", "#define bool _Bool\n", "bool", false},
};

// The rows run in this process, so an expression that stops the unit would end the test program
// and not just fail its row; the rows with a division by zero or a bad shift pass because that
// operand is not evaluated. Rows also rely on a run leaving no macros behind: X is defined by rows
// before NotDefined, which needs it undefined.
TEST(PreprocExprTest, Values) {
  testing::internal::CaptureStderr();  // the warning of the unsupported #define
  for (const ValueCase &c : kValueCases) {
    // The rows share one assertion, so the row's name is what tells a failure apart.
    SCOPED_TRACE(c.name);
    // A failed EXPECT goes on with the next row. An ASSERT here would leave the function with
    // stderr still captured.
    EXPECT_EQ(Select(c.prelude, c.expr), c.want ? "yes" : "no");
  }
  // Ends the capture and drops the text. gtest allows one capture of stderr at a time, so leaving
  // it open would break the next test that starts one.
  testing::internal::GetCapturedStderr();
}

// A run clears the macro table, so the definitions are made again before the second Select.
// Without that, true would be an unknown identifier, read as 0, and the answer would be "no".
TEST(PreprocExprTest, StdboolMacros) {
  PreprocDefineStdbool();
  // bool expands to _Bool, which is read as 0 like other names that are not macros.
  EXPECT_EQ(Select("", "bool"), "no");
  PreprocDefineStdbool();
  EXPECT_EQ(Select("", "true && !false && __bool_true_false_are_defined"), "yes");
}

TEST(PreprocExprTest, ElifIsEvaluatedOnlyWhenItCanMatter) {
  // The #elif after a taken branch is not evaluated, so its error stays silent.
  EXPECT_EQ(Preprocess("#if 1\na\n#elif (\nb\n#else\nc\n#endif\n"), "a");
  // A skipped #if is not evaluated either.
  EXPECT_EQ(Preprocess("#if 0\n#if (\n#elif )\n#endif\n#endif\nx\n"), "x");
  // Nor is one after a taken branch, where it would divide by zero.
  EXPECT_EQ(Preprocess("#if 1\na\n#elif 1/0\nb\n#endif\nc\n"), "a c");
  // Conditions are tried in order until one is nonzero: 0, 0, then 2 selects c, and the #else
  // after it is skipped.
  EXPECT_EQ(Preprocess("#if 0\na\n#elif 0\nb\n#elif 2\nc\n#else\nd\n#endif\n"), "c");
}

// A chain of macros N1 -> N2 -> ... -> Ndepth -> 1.
std::string Chain(int depth) {
  // Chain(3) gives N1 as N2, N2 as N3 and N3 as 1 + 0. With depth 1 the loop adds nothing and N1
  // is the last macro itself.
  std::string src;
  for (int i = 1; i < depth; i++)
    src += "#define N" + std::to_string(i) + " N" + std::to_string(i + 1) + "\n";
  // Three tokens and not a lone 1: a body of a single literal can be substituted by the scanner's
  // shortcut, while this one has to go through macro expansion.
  src += "#define N" + std::to_string(depth) + " 1 + 0\n";
  return src;
}

// The length of a chain is not limited by the 512 tokens of a directive, since the line holds one
// name at a time and three tokens at the end. Chain(5000) inserts 4999 + 3 = 5002 tokens, far
// below the bound of 1000000 for a unit.
TEST(PreprocExprTest, LongChains) {
  EXPECT_EQ(Select(Chain(31), "N1"), "yes");
  EXPECT_EQ(Select(Chain(5000), "N1"), "yes");
}

// Each row holds a name, a source and a piece of the expected message. Where the piece ends in a
// place, it is line and column, with columns counted from 0: in "#if 1 / 0" the 1 is at column 4
// and the message points at the operator, 1:6. An arithmetic error points at its operator, a stray
// token at itself, and a directive left with no tokens at column 0. 3 << 62 overflows because it
// is 2^63 + 2^62, above the largest value 2^63 - 1.
const ErrorCase kErrorCases[] = {
    {"MissingOperand", "#if 1 +\n#endif\n", "Missing expression in #if/#elif directive"},
    {"EmptyParentheses", "#if ()\n#endif\n", "Unsupported token ) in #if expression"},
    {"EmptyMacroAfterDefined", "#define X\n#if defined X && X\n#endif\n",
     "Missing expression in #if/#elif directive"},
    {"MissingParen", "#if (1\n#endif\n", "Missing ')' in #if expression in t.c:"},
    {"DefinedAlone", "#if defined\n#endif\n",
     "defined operator in #if expression expects a macro identifier"},
    {"DefinedNumber", "#if defined 3\n#endif\n",
     "defined operator in #if expression expects a macro identifier in t.c:1:12"},
    {"DefinedMissingParen", "#if defined(X\n#endif\n",
     "Missing ')' after defined(...) in #if expression"},
    {"TrailingNumber", "#if 1 2\n#endif\n", "Unsupported token 2 in #if expression in t.c:1:6"},
    {"TrailingParenInElif", "#if 0\n#elif 1 )\n#endif\n",
     "Unsupported token ) in #elif expression in t.c:2:8"},
    {"FunctionLikeCallUnclosed", "#define FOO(x) x\n#if FOO(1\n#endif\n",
     "macro `FOO` failed to parse arguments"},
    {"FunctionLikeCallMismatch", "#define FOO(x) x\n#if FOO(1, 2)\n#endif\n",
     "macro `FOO` arg mismatch: got 2, expected 1 in t.c:2:12"},
    {"FloatingConstant", "#if 1.5\n#endif\n", "Unsupported token 1.5 in #if expression in t.c:1:4"},
    {"StringConstant", "#if \"s\"\n#endif\n", "Unsupported token s in #if expression"},
    {"Keyword", "#if int\n#endif\n", "Unsupported token <token 271> in #if expression"},
    {"ElifWithoutExpression", "#if 0\n#elif\n#endif\n", "#elif expects an expression in t.c:2:0"},
    {"EmptyMacroLine", "#define E\n#if E\n#endif\n", "#if expects an expression in t.c:2:0"},
    {"ShiftCountNegative", "#if 1 << -1\n#endif\n",
     "Shift count is outside [0, 63] in #if/#elif expression in t.c:1:6"},
    {"ShiftCount64", "#if 1 >> 64\n#endif\n",
     "Shift count is outside [0, 63] in #if/#elif expression in t.c:1:6"},
    {"ShiftCountUnsignedHuge", "#if 1U << 18446744073709551615\n#endif\n",
     "Shift count is outside [0, 63] in #if/#elif expression"},
    {"LeftShiftNegative", "#if -1 << 1\n#endif\n",
     "Left shift of a negative signed value in #if/#elif expression in t.c:1:7"},
    {"LeftShiftOverflow", "#if 1 << 63\n#endif\n",
     "Signed left shift overflows intmax_t in #if/#elif expression in t.c:1:6"},
    {"LeftShiftOverflowByOne", "#if 3 << 62\n#endif\n",
     "Signed left shift overflows intmax_t in #if/#elif expression"},
    {"RightShiftNegative", "#if (-1 >> 1)\n#endif\n",
     "Right shift of a negative signed value is implementation-defined in #if/#elif "
     "expression in t.c:1:8"},
    {"DivisionByZero", "#if 1 / 0 == 0\n#endif\n",
     "Division by zero in #if/#elif expression in t.c:1:6"},
    {"RemainderByZero", "#if 5 % 0 == 0\n#endif\n",
     "Division by zero in #if/#elif expression in t.c:1:6"},
    {"DivisionByZeroInEvaluatedElif", "#if 0\na\n#elif 1/0\nb\n#endif\n",
     "Division by zero in #if/#elif expression in t.c:3:7"},
    {"ConditionalWithoutColon", "#if (1 ? 2 3) == 2\n#endif\n",
     "Missing ':' after '?' in #if/#elif expression in t.c:1:7"},
    {"ConditionalEndsAfterQuestion", "#if 1 ?\n#endif\n",
     "Missing expression in #if/#elif directive"},
    {"ErrorInsideEvaluatedElif", "#if 0\n#elif -8 >> 1\n#endif\n",
     "Right shift of a negative signed value is implementation-defined in #if/#elif "
     "expression in t.c:2:9"},
};

// gtest runs suites whose names end in DeathTest before the others, so new tests that expect an
// exit belong in this suite.
TEST(PreprocExprDeathTest, Errors) {
  preproc_test::ExpectErrors(kErrorCases);
}

TEST(PreprocExprDeathTest, UnsupportedTokenHint) {
  // The same source as the FloatingConstant row, checked here for the hint that follows the
  // message. The expected text is matched as a regular expression, so its parentheses and full
  // stops go through Literal.
  EXPECT_EXIT(Preprocess("#if 1.5\n#endif\n"), testing::ExitedWithCode(1),
              Literal("#if/#elif expressions support integer constants, macro identifiers, "
                      "defined(NAME), unary/binary operators, and parentheses.\n"));
}

// Macros that expand to nothing still cost work: M12 stands for 10^12 empty
// expansions. The line is expanded under the bound of code and stops at
// once (the child's CPU time is capped, so a slow expansion fails too).
TEST(PreprocExprDeathTest, ExpansionToNothingIsBounded) {
  std::string src = "#define M0\n";
  for (int i = 1; i <= 12; i++) {
    src += "#define M" + std::to_string(i);
    // Ten uses of the macro below, so Mi stands for 10^i uses of M0: M1 for 10, M2 for 100.
    for (int k = 0; k < 10; k++) src += " M" + std::to_string(i - 1);
    src += "\n";
  }
  // The 1 makes the line a valid condition once M12 is gone, so the bound is the one thing that
  // can stop this unit.
  src += "#if M12 1\n#endif\n";
  // The limit is set inside the statement, which runs in the child, so the test program keeps its
  // own. A child that exceeds it dies by a signal, which is not an exit with code 1. An expansion
  // to nothing counts as one towards the bound, so the count rises although the line stays short.
  // The expected text ends at "`M", leaving open which of the macros is being expanded when the
  // bound is reached.
  EXPECT_EXIT(
      {
        struct rlimit cpu;
        cpu.rlim_cur = cpu.rlim_max = 30;
        setrlimit(RLIMIT_CPU, &cpu);
        Preprocess(src);
      },
      testing::ExitedWithCode(1),
      Literal("Macro expansion produces more than 1000000 tokens in this unit (expanding `M"));
}

// A body of n tokens "1 + 1 + ... + 1" (n odd).
std::string Sum(int n) {
  std::string body = "1";
  // Each round adds two tokens: n = 5 runs for i = 1 and 3 and gives "1 + 1 + 1". An even n would
  // give n + 1 tokens. The value is (n + 1) / 2, never 0, so a line that fits selects "yes".
  for (int i = 1; i < n; i += 2) body += " + 1";
  return body;
}

TEST(PreprocExprDeathTest, ExpandedLineLimits) {
  // An expansion may fill the line up to 512 tokens and fails beyond.
  EXPECT_EQ(Select("#define L " + Sum(511) + "\n", "L"), "yes");
  // The name L gives way to its body, so the line holds 2 + 509 = 511 tokens.
  EXPECT_EQ(Select("#define L " + Sum(509) + "\n", "1 + L"), "yes");
  // 2 + 511 = 513 tokens, one too many. A sum has an odd count of tokens, so "1 + L" cannot hit
  // 512 exactly; the next case does, with 7 tokens around the 505 of L.
  EXPECT_EXIT(Select("#define L " + Sum(511) + "\n", "1 + L"), testing::ExitedWithCode(1),
              Literal("Preprocessor directive is too long after macro expansion"));
  // The tokens of the line itself may fill it to 512.
  EXPECT_EQ(Select("#define L " + Sum(505) + "\n", "- ( L ) + 1 + 1"), "yes");
  // Two more tokens than the line above make 514, and here the line's own tokens after L are what
  // overflow it.
  EXPECT_EXIT(Select("#define L " + Sum(505) + "\n", "- ( L ) + 1 + 1 + 1"),
              testing::ExitedWithCode(1),
              Literal("Preprocessor directive is too long after macro expansion"));
}

}  // namespace
