/*
 * Checks the helpers that turn literal and identifier text into values: integer conversion, suffix
 * flags, identifier spans, escaping, and the buffer that string literals are gathered in. Rows of
 * input and expected result sit in tables, and a loop names the row in a trace so a failure can be
 * told apart. Inputs that end the process run in death tests, where the exit code must be 1 and
 * the message is matched. The literal buffer is state shared between calls, so tests that measure
 * it reset it first.
 */
#include "frontend/literal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/diag.h"
#include "tests/frontend/scan_helpers.h"

namespace {

struct IntCase {
  const char *name;
  const char *text;  // for hex: the text after 0x
  uint64_t want;
};

// The largest 64-bit value is 18446744073709551615. Its first 19 digits, 1844674407370955161, may
// be followed by 0 to 5, so the row ending in 0 must pass while the one ending in 6 stands among
// the failures. Thirty or so leading zeros show that the value, not the digit count, decides
// overflow.
const IntCase kDecimalCases[] = {
    {"Zero", "0", 0},
    {"Plain", "1234", 1234},
    {"SuffixStopsDigits", "10ULL", 10},
    {"LongSuffix", "42l", 42},
    {"Max", "18446744073709551615", 18446744073709551615ULL},
    {"LimitWithFive", "18446744073709551610", 18446744073709551610ULL},
    {"LeadingZerosNeverOverflow", "0000000000000000000000000000018446744073709551615",
     18446744073709551615ULL},
    {"Empty", "", 0},
};

// The text keeps its leading 0. `012` is 1 * 8 + 2 = 10, and a 1 followed by 21 sevens fills
// exactly 1 + 63 = 64 bits.
const IntCase kOctalCases[] = {
    {"Zero", "0", 0},
    {"Ten", "012", 10},
    {"Suffix", "017u", 15},
    {"Max", "01777777777777777777777", 18446744073709551615ULL},
    {"LeadingZeros", "000000000000000000000000007", 7},
};

// Sixteen F digits fill 64 bits. The row with 17 digits has the value 1, so a limit on length
// alone would wrongly refuse it. With no digits at all, as in the empty text or a bare `L`, the
// result is 0.
const IntCase kHexCases[] = {
    {"Empty", "", 0},
    {"OnlySuffix", "L", 0},
    {"Mixed", "fF", 255},
    {"Max", "FFFFFFFFFFFFFFFF", 18446744073709551615ULL},
    {"LeadingZeros", "00000000000000001", 1},
    {"SuffixStops", "10uLL", 16},
};

TEST(LiteralTest, DecimalConversion) {
  for (const IntCase &c : kDecimalCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseDecimalLiteral(c.text, static_cast<int32_t>(strlen(c.text))), c.want);
  }
}

TEST(LiteralTest, OctalConversion) {
  for (const IntCase &c : kOctalCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseOctalLiteral(c.text, static_cast<int32_t>(strlen(c.text))), c.want);
  }
}

TEST(LiteralTest, HexConversion) {
  for (const IntCase &c : kHexCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseHexLiteral(c.text, static_cast<int32_t>(strlen(c.text))), c.want);
  }
}

// A null pointer is accepted only together with length 0; the failure table pairs null with length
// 3 and expects an exit.
TEST(LiteralTest, NullTextOfLengthZeroIsZero) {
  EXPECT_EQ(ParseDecimalLiteral(nullptr, 0), 0u);
  EXPECT_EQ(ParseOctalLiteral(nullptr, 0), 0u);
  EXPECT_EQ(ParseHexLiteral(nullptr, 0), 0u);
}

// The text need not end where the literal does: length 2 of `12345` gives 12, and the digits after
// it must not be read.
TEST(LiteralTest, LengthBoundsTheDigitsRead) {
  EXPECT_EQ(ParseDecimalLiteral("12345", 2), 12u);
  EXPECT_EQ(ParseHexLiteral("ffff", 1), 15u);
}

struct SuffixCase {
  const char *text;
  int32_t is_unsigned;
  int32_t long_count;
};

// `0xfull` ends in the hex digit f and then `ull`, so only the last three characters count as
// suffix. `7` is shorter than three characters, which must not lead to a read before its start.
const SuffixCase kSuffixCases[] = {
    {"10", 0, 0},    {"10ULL", 1, 2}, {"10llu", 1, 2}, {"10lu", 1, 1},
    {"10U", 1, 0},   {"0x1L", 0, 1},  {"7", 0, 0},     {"0xfull", 1, 2},
};

TEST(LiteralTest, SuffixFlagsComeFromTheLastThreeCharacters) {
  for (const SuffixCase &c : kSuffixCases) {
    SCOPED_TRACE(c.text);
    TokenValue v;
    // Filling the value with ones first means an expected 0 passes only if the function wrote it.
    memset(&v, 0xff, sizeof v);
    IntegerSuffixFlags(c.text, static_cast<int32_t>(strlen(c.text)), &v);
    EXPECT_EQ(v.is_unsigned, c.is_unsigned);
    EXPECT_EQ(v.long_count, c.long_count);
  }
}

// Conversion failures: each row ends the process with its message.
struct FailCase {
  const char *name;
  uint64_t (*convert)(const char *, int32_t);
  const char *text;
  int32_t length;  // -2 means strlen(text)
  const char *message;
};

const FailCase kFailCases[] = {
    {"DecimalOneTooLarge", ParseDecimalLiteral, "18446744073709551616", -2,
     "fatal error: Integer literal is too large"},
    {"DecimalFarTooLarge", ParseDecimalLiteral, "99999999999999999999", -2,
     "fatal error: Integer literal is too large"},
    {"OctalOneTooLarge", ParseOctalLiteral, "02000000000000000000000", -2,
     "fatal error: Integer literal is too large"},
    {"HexOneTooLarge", ParseHexLiteral, "10000000000000000", -2,
     "fatal error: Integer literal is too large"},
    {"DecimalBadDigit", ParseDecimalLiteral, "12a", -2,
     "fatal error: Invalid decimal digit `a` in integer literal"},
    {"OctalBadDigit", ParseOctalLiteral, "018", -2,
     "fatal error: Invalid octal digit `8` in integer literal"},
    {"HexBadDigit", ParseHexLiteral, "1g", -2,
     "fatal error: Invalid hexadecimal digit `g` in integer literal"},
    {"NegativeLength", ParseDecimalLiteral, "1", -1,
     "fatal error: Integer literal has negative length -1"},
    {"NullText", ParseHexLiteral, nullptr, 3, "fatal error: Integer literal buffer is NULL"},
};

TEST(LiteralDeathTest, ConversionErrors) {
  for (const FailCase &c : kFailCases) {
    SCOPED_TRACE(c.name);
    // -2 is the marker because -1 is itself an input under test. The null row gives its length
    // outright, so strlen never sees a null pointer.
    int32_t length = c.length == -2 ? static_cast<int32_t>(strlen(c.text)) : c.length;
    // The statement runs in a child process, so setting PlainOutput there doesn't leak into other
    // tests. A conversion that returned instead of exiting would fail the row.
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          c.convert(c.text, length);
        },
        testing::ExitedWithCode(1), ExactFirstLine(c.message));
  }
}

struct SpanCase {
  const char *text;
  int32_t length;
  const char *want;
};

// Pairs are taken from the left: in `a:::b` the first two colons become a dot and the third stays.
// With length 2, `a::b` gives `a:`, since the second colon lies outside the span and must not
// complete a pair.
const SpanCase kSpanCases[] = {
    {"A::B", 4, "A.B"},       {"a::b::c", 7, "a.b.c"}, {"a::", 3, "a."},
    {"a:::b", 5, "a.:b"},     {"x'", 2, "x'"},         {"abc", 0, ""},
    {"a::b", 2, "a:"},  // the span ends between the colons
};

TEST(LiteralTest, IdentifierFromSpanWritesDoubleColonsAsDots) {
  for (const SpanCase &c : kSpanCases) {
    SCOPED_TRACE(c.text);
    // The caller owns the result and frees it, even when it is the empty string made from a null
    // span.
    char *got = IdentifierFromSpan(c.text, c.length);
    EXPECT_STREQ(got, c.want);
    free(got);
  }
  char *empty = IdentifierFromSpan(nullptr, 0);
  EXPECT_STREQ(empty, "");
  free(empty);
}

TEST(LiteralDeathTest, IdentifierFromSpanRejectsBadSpans) {
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        IdentifierFromSpan("x", -3);
      },
      testing::ExitedWithCode(1),
      ExactFirstLine("fatal error: Cannot create identifier with negative length -3"));
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        IdentifierFromSpan(nullptr, 2);
      },
      testing::ExitedWithCode(1),
      ExactFirstLine("fatal error: Cannot create identifier from NULL with length 2"));
}

struct EscapeCase {
  const char *name;
  const char *text;
  const char *want;
};

const EscapeCase kEscapeCases[] = {
    {"TabAndQuestion", "a\tb?", "a\\tb\\?"},
    {"Quotes", "\"'", "\\\"\\'"},
    {"BackslashAndNewline", "\\\n", "\\\\\\n"},
    {"OtherControlBytesAndHighBytesStay", "\r\x01\xe9", "\r\x01\xe9"},
    {"Empty", "", ""},
};

TEST(LiteralTest, CStringEscape) {
  for (const EscapeCase &c : kEscapeCases) {
    SCOPED_TRACE(c.name);
    char *got = CStringEscape(c.text);
    EXPECT_STREQ(got, c.want);
    free(got);
  }
  char *null_text = CStringEscape(nullptr);
  EXPECT_STREQ(null_text, "");
  free(null_text);
}

struct LitEscapeCase {
  const char *digits;
  int32_t base;
  unsigned char want;
};

// The digits come without the backslash or `x`. Hex 41 is 4 * 16 + 1 = 65, as is octal 101, and
// eight digits are fine while the value fits a byte.
const LitEscapeCase kLitEscapeCases[] = {
    {"41", 16, 'A'}, {"ff", 16, 255}, {"0041", 16, 'A'}, {"101", 8, 'A'},
    {"377", 8, 255}, {"7", 8, 7},     {"00000001", 16, 1},
};

TEST(LiteralTest, EscapesAppendTheirByte) {
  for (const LitEscapeCase &c : kLitEscapeCases) {
    SCOPED_TRACE(c.digits);
    CScannerLitReset();
    CScannerLitAppendEscape(c.digits, static_cast<int32_t>(strlen(c.digits)), c.base, 1, 0);
    // Asserted, not just expected, because the next line reads byte 0. The cast there keeps 255
    // from comparing as -1 where char is signed.
    ASSERT_EQ(CScannerLitLength(), 1);
    EXPECT_EQ(static_cast<unsigned char>(CScannerLitData()[0]), c.want);
  }
}

// Hex 100 and octal 400 are both 256, the first value past a byte. Zero is refused by value,
// however many digits spell it.
const struct {
  const char *digits;
  int32_t base;
  const char *message;
} kLitEscapeFailures[] = {
    {"100", 16, "String escape is outside the supported byte range"},
    {"400", 8, "String escape is outside the supported byte range"},
    {"0", 8, "Embedded NUL bytes in string literals are not supported"},
    {"00", 16, "Embedded NUL bytes in string literals are not supported"},
};

TEST(LiteralDeathTest, EscapeErrorsStandAtTheEscape) {
  for (const auto &c : kLitEscapeFailures) {
    SCOPED_TRACE(c.digits);
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          SetCurrentFileName("e.c");
          CScannerLitAppendEscape(c.digits, static_cast<int32_t>(strlen(c.digits)), c.base, 4, 9);
        },
        testing::ExitedWithCode(1),
        ExactFirstLine(std::string("fatal error: ") + c.message + " in e.c:4:9"));
  }
}

TEST(LiteralDeathTest, LiteralBufferHoldsAtMost65536Bytes) {
  CScannerLitReset();
  // Filling the buffer to the brim must succeed; only the byte after that, appended in the child,
  // ends the process.
  for (int i = 0; i < kLiteralBufferSize; i++) CScannerLitAppendByte('x');
  EXPECT_EQ(CScannerLitLength(), kLiteralBufferSize);
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        SetCurrentFileName("big.c");
        CScannerLitSetStart(2, 3);
        CScannerLitAppendByte('y');
      },
      testing::ExitedWithCode(1),
      ExactFirstLine("fatal error: compiler limit: String exceeds 65535 bytes in length in "
                       "big.c:2:3"));
  // The fill ran in the parent process, so the buffer is still full and has to be emptied for
  // whatever test uses it next.
  CScannerLitReset();
}

}  // namespace
