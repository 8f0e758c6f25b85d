/*
 * Checks how floating-point literals move between source text, exact rationals, machine values and
 * prover text. Literal text is rounded through one or two float kinds and written back as an exact
 * decimal, or printed in prover form without rounding. Machine values of the three kinds are
 * parsed, printed, compared and named by their bits, and a further type pairs a kind with a
 * literal. Most tests run tables of cases through small helpers that copy the returned text and
 * free the original. Unusable input either yields a null result or ends the process with a
 * message, and the table near the end covers the second kind.
 */
#include "compiler/real_lit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tests/common/printed.h"

namespace {

// Rounding leaves its input alone and returns a separate literal, so both are freed. A refused
// literal is null, which RealLitFree accepts; the marker string lets tables hold refusals next to
// ordinary results.
std::string Round(FloatKind first, FloatKind second, const char *text) {
  RealLit *lit = RealLitNew(text);
  RealLit *rounded = RealLitRoundThroughFloats(first, second, lit);
  std::string result = rounded == nullptr ? "<null>" : rounded->text;
  RealLitFree(rounded);
  RealLitFree(lit);
  return result;
}

// The printer is a plain function pointer with an untyped item, so the lambdas passed here must
// not capture anything and have to cast the item back.
std::string Captured(void (*print)(FILE *, const void *), const void *item) {
  return PrintedText([&](FILE *out) { print(out, item); });
}

std::string ProverText(const char *text) {
  RealLit *lit = RealLitNew(text);
  std::string result = Captured(
      [](FILE *out, const void *item) { RealLitPrint(static_cast<const RealLit *>(item), out); },
      lit);
  RealLitFree(lit);
  return result;
}

// The text is allocated for the caller, so it is copied into a string and freed here.
std::string ValueText(const FloatValue &value) {
  char *text = FloatValueToText(&value);
  std::string result = text;
  free(text);
  return result;
}

// One wrapper per kind, so that tables can build values inside an initializer.
FloatValue Fp32(float x) {
  FloatValue v;
  FloatValueSetFp32(&v, x);
  return v;
}
FloatValue Fp64(double x) {
  FloatValue v;
  FloatValueSetFp64(&v, x);
  return v;
}
FloatValue Fp128(long double x) {
  FloatValue v;
  FloatValueSetFp128(&v, x);
  return v;
}

// The text is rounded to the first kind and the result to the second. Giving the same kind twice
// tests a single rounding, since the second one changes nothing.
struct RoundCase {
  const char *name;
  FloatKind first;
  FloatKind second;
  const char *text;
  const char *want;
};

// Floats have 24 significant bits, so 16777217 lies halfway between 16777216 and 16777218 and goes
// to the even mantissa below, while 16777219 goes up to 16777220. The smallest subnormal is
// 2^-149: exactly half of it, 0x1p-150, ties to zero, and anything above half becomes the
// subnormal. A negative input that ends at zero is refused, while a positive one gives 0.0. A
// result too large for the kind is refused as well.
const RoundCase kRoundCases[] = {
    {"TenthAsDouble", FP_KIND_FP64, FP_KIND_FP64, "0.1",
     "0.1000000000000000055511151231257827021181583404541015625"},
    {"TenthThroughFloat", FP_KIND_FP32, FP_KIND_FP64, "0.1", "0.100000001490116119384765625"},
    {"Integer", FP_KIND_FP64, FP_KIND_FP64, "2", "2.0"},
    {"TrailingPoint", FP_KIND_FP64, FP_KIND_FP64, "2.", "2.0"},
    {"LeadingPoint", FP_KIND_FP64, FP_KIND_FP64, ".5", "0.5"},
    {"Hexadecimal", FP_KIND_FP64, FP_KIND_FP64, "0x1p1", "2.0"},
    {"HexadecimalFraction", FP_KIND_FP64, FP_KIND_FP64, "0x1.8p-1", "0.75"},
    {"HexadecimalEIsADigit", FP_KIND_FP64, FP_KIND_FP64, "0xe", "14.0"},
    {"Negative", FP_KIND_FP64, FP_KIND_FP64, "-3.25", "-3.25"},
    {"PlusSignNotWritten", FP_KIND_FP64, FP_KIND_FP64, "+1.5", "1.5"},
    {"NegativeZero", FP_KIND_FP64, FP_KIND_FP64, "-0.0", "<null>"},
    {"NegativeUnderflow", FP_KIND_FP64, FP_KIND_FP64, "-1e-400", "<null>"},
    {"Underflow", FP_KIND_FP64, FP_KIND_FP64, "1e-400", "0.0"},
    {"Zero", FP_KIND_FP64, FP_KIND_FP64, "0", "0.0"},
    {"DoubleOverflow", FP_KIND_FP64, FP_KIND_FP64, "1e309", "<null>"},
    {"FloatRoundsUpToOverflow", FP_KIND_FP32, FP_KIND_FP32, "3.4028236e38", "<null>"},
    {"FloatLargest", FP_KIND_FP32, FP_KIND_FP32, "3.4028235e38",
     "340282346638528859811704183484516925440.0"},
    {"TieToEvenDown", FP_KIND_FP32, FP_KIND_FP32, "16777217", "16777216.0"},
    {"TieToEvenUp", FP_KIND_FP32, FP_KIND_FP32, "16777219", "16777220.0"},
    {"SmallestSubnormal", FP_KIND_FP32, FP_KIND_FP32, "1.401298464324817e-45",
     "0.0000000000000000000000000000000000000000000014012984643248170709237295832899161312802619"
     "4187651577175706828388979108268586060148663818836212158203125"},
    {"HalfSubnormalTiesToZero", FP_KIND_FP32, FP_KIND_FP32, "0x1p-150", "0.0"},
    {"BelowHalfSubnormal", FP_KIND_FP32, FP_KIND_FP32, "0x1.fffp-151", "0.0"},
    {"AboveHalfSubnormal", FP_KIND_FP32, FP_KIND_FP32, "0x1.0001p-150",
     "0.0000000000000000000000000000000000000000000014012984643248170709237295832899161312802619"
     "4187651577175706828388979108268586060148663818836212158203125"},
    {"DoubleRoundingThroughFloat", FP_KIND_FP32, FP_KIND_FP64, "16777217", "16777216.0"},
    {"QuadKeepsTheTenthLonger", FP_KIND_FP128, FP_KIND_FP128, "0.1",
     "0.1000000000000000000000000000000000048148248609680896326399448564623182963452541205384704"
     "880998469889163970947265625"},
    {"MissingExponentDigits", FP_KIND_FP64, FP_KIND_FP64, "1.5e", "<null>"},
    {"EmptyHexadecimal", FP_KIND_FP64, FP_KIND_FP64, "0x", "<null>"},
    {"TwoPoints", FP_KIND_FP64, FP_KIND_FP64, "1.2.3", "<null>"},
    {"TrailingLetter", FP_KIND_FP64, FP_KIND_FP64, "12a", "<null>"},
    {"HugeExponent", FP_KIND_FP64, FP_KIND_FP64, "1e20001", "<null>"},
    {"LargestExponent", FP_KIND_FP64, FP_KIND_FP64, "1e-20000", "0.0"},
    {"OnlyPoint", FP_KIND_FP64, FP_KIND_FP64, ".", "<null>"},
    {"BadKind", static_cast<FloatKind>(3), FP_KIND_FP64, "1", "<null>"},
};

// The expected texts are full decimal expansions, so a printer that stopped after a fixed number
// of digits would fail.
TEST(RealLitTest, RoundThroughFloatsIsExact) {
  for (const RoundCase &c : kRoundCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Round(c.first, c.second, c.text), c.want);
  }
}

TEST(RealLitTest, OversizedTextsAreRefused) {
  // 10^-19998 underflows to zero but is read in full.
  std::string longest = "0." + std::string(19997, '0') + "1";
  // The accepted text has 2 + 19997 + 1 = 20000 characters; this one has 20001.
  std::string too_long(20001, '1');
  EXPECT_NE(Round(FP_KIND_FP64, FP_KIND_FP64, longest.c_str()), "<null>");
  EXPECT_EQ(Round(FP_KIND_FP64, FP_KIND_FP64, too_long.c_str()), "<null>");
  EXPECT_EQ(RealLitRoundThroughFloats(FP_KIND_FP64, FP_KIND_FP64, nullptr), nullptr);
}

// The fraction is replaced by its rounded value in the caller's own numbers. The new denominator
// is a power of two: 2^25 has 26 binary digits, so the size minus 1 gives the exponent.
TEST(RealLitTest, RoundToFloatKindWorksInPlace) {
  mpz_t num, den;
  mpz_init_set_ui(num, 1);
  mpz_init_set_ui(den, 3);
  ASSERT_TRUE(RealLitRoundToFloatKind(num, den, FP_KIND_FP32));
  EXPECT_EQ(mpz_get_ui(num), 11184811u);  // nearest binary32 to 1/3 is 11184811 / 2^25
  EXPECT_EQ(mpz_sizeinbase(den, 2) - 1, 25u);
  // An unknown kind is reported through the return value and does not stop the process.
  EXPECT_FALSE(RealLitRoundToFloatKind(num, den, static_cast<FloatKind>(7)));
  mpz_clears(num, den, nullptr);
}

struct ProverCase {
  const char *name;
  const char *text;
  const char *want;
};

// Hexadecimal digits are read as one integer, and each digit after the point takes 4 from the
// exponent. 0x1.8p3 becomes 0x18 = 24 with exponent 3 - 4 = -1, so it is divided by 2^1; with p5
// the exponent is 1 and it is multiplied. Decimal text is printed as written. In the last row, 20
// fraction digits give 2^80 + 1 over 2^80.
const ProverCase kProverCases[] = {
    {"Decimal", "1.25", "1.25"},
    {"DecimalKeepsSign", "-2.5e3", "-2.5e3"},
    {"HexFractionDivides", "0x1.8p3", "(24.0 / (2.0 ^ 1))"},
    {"HexMultiplies", "0x1.8p5", "(24.0 * (2.0 ^ 1))"},
    {"HexDivides", "-0x1p-2", "(-1.0 / (2.0 ^ 2))"},
    {"HexPlusExponent", "0X10P+4", "(16.0 * (2.0 ^ 4))"},
    {"HexPlusSignDropped", "+0x1p0", "(1.0 * (2.0 ^ 0))"},
    // Twenty hex digits: the mantissa does not fit in 64 bits.
    {"HexWideMantissa", "0xffffffffffffffffffffp0", "(1208925819614629174706175.0 * (2.0 ^ 0))"},
    {"HexWideFraction", "0x1.00000000000000000001p0",
     "(1208925819614629174706177.0 / (2.0 ^ 80))"},
};

TEST(RealLitTest, PrintWritesProverForms) {
  for (const ProverCase &c : kProverCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProverText(c.text), c.want);
  }
  // A null literal prints nothing instead of failing.
  EXPECT_EQ(Captured([](FILE *out, const void *) { RealLitPrint(nullptr, out); }, nullptr), "");
}

// The last letter of "0x1p3F" is a suffix even though F is also a hexadecimal digit, because it
// follows the exponent. Digits are not normalized: "3e2" stays as it is.
TEST(RealLitTest, ConstructorsCopyAndStripSuffixes) {
  struct Case { const char *text; const char *want; };
  const Case cases[] = {{"1.0f", "1.0"}, {"2.5L", "2.5"}, {"3e2", "3e2"}, {"0x1p3F", "0x1p3"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    RealLit *lit = RealLitFromFloatText(c.text);
    RealLit *copy = RealLitCopy(lit);
    char *text = RealLitText(copy);
    EXPECT_STREQ(text, c.want);
    EXPECT_TRUE(RealLitEqual(lit, copy));
    // The copy must own its text, since both literals are freed separately below.
    EXPECT_NE(copy->text, lit->text);
    free(text);
    RealLitFree(lit);
    RealLitFree(copy);
  }
  EXPECT_EQ(RealLitCopy(nullptr), nullptr);
  EXPECT_EQ(RealLitText(nullptr), nullptr);
  // The right pointer is not a real object, so the comparison has to return before reading through
  // it.
  EXPECT_FALSE(RealLitEqual(nullptr, reinterpret_cast<RealLit *>(1)));
}

// Text without a suffix is a double, and so are empty and null text.
TEST(FloatKindTest, SuffixSelectsKind) {
  EXPECT_EQ(FloatKindOfSuffix("1.0"), FP_KIND_FP64);
  EXPECT_EQ(FloatKindOfSuffix("1.0f"), FP_KIND_FP32);
  EXPECT_EQ(FloatKindOfSuffix("1.0F"), FP_KIND_FP32);
  EXPECT_EQ(FloatKindOfSuffix("1.0L"), FP_KIND_FP128);
  EXPECT_EQ(FloatKindOfSuffix("1.0l"), FP_KIND_FP128);
  EXPECT_EQ(FloatKindOfSuffix(""), FP_KIND_FP64);
  EXPECT_EQ(FloatKindOfSuffix(nullptr), FP_KIND_FP64);
}

// The value is stored whole, so a row fixes both the kind and the bits being printed.
struct TextCase {
  const char *name;
  FloatValue value;
  const char *want;
};

// Values are printed with 9, 17 or 21 significant digits for the three kinds, enough to read the
// same value back, and trailing zeros are dropped. A ".0" is added only when the text has neither
// a point nor an exponent, so 2 becomes 2.0 while 1e+10 is left alone. Infinities get no point but
// do get the suffix, hence "inff". The 21 digits of a third assume the 80-bit long double of x86.
TEST(FloatValueTest, ToTextDigitsAndSuffixes) {
  const TextCase cases[] = {
      {"FloatOne", Fp32(1.0f), "1.0f"},
      {"FloatTenth", Fp32(0.1f), "0.100000001f"},
      {"FloatExponent", Fp32(1e10f), "1e+10f"},
      {"FloatInfinity", Fp32(std::numeric_limits<float>::infinity()), "inff"},
      {"DoubleHundredPower", Fp64(1e100), "1e+100"},
      {"DoubleHalf", Fp64(0.5), "0.5"},
      {"DoubleTenth", Fp64(0.1), "0.10000000000000001"},
      {"DoubleTwo", Fp64(2.0), "2.0"},
      {"DoubleNegativeInfinity", Fp64(-std::numeric_limits<double>::infinity()), "-inf"},
      {"LongDoubleTwo", Fp128(2.0L), "2.0L"},
      {"LongDoubleThird", Fp128(1.0L / 3.0L), "0.333333333333333333342L"},
      {"LongDoubleInfinity", Fp128(std::numeric_limits<long double>::infinity()), "infL"},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValueText(c.value), c.want);
  }
  EXPECT_EQ(FloatValueToText(nullptr), nullptr);
}

// Switches LC_NUMERIC to a locale with a decimal comma, building one with
// localedef in a temporary folder when none is installed. False when neither works.
bool UseDecimalCommaLocale(std::string *built_dir) {
  // Installed locales are tried first, since building one needs localedef and its source data.
  const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  for (const char *name : names) {
    if (setlocale(LC_NUMERIC, name) != nullptr) return true;
  }
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array. The
  // name is passed to the caller before localedef runs, so the folder can be removed even when the
  // build fails.
  char dir[] = "/tmp/orvo-locale-XXXXXX";
  if (mkdtemp(dir) == nullptr) return false;
  *built_dir = dir;
  std::string command = "localedef -i de_DE -f UTF-8 " + *built_dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (system(command.c_str()) != 0) return false;
  // The C library looks for locales in this folder only if the variable is set before setlocale is
  // called.
  setenv("LOCPATH", dir, 1);
  return setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

// printf and strtod follow LC_NUMERIC, so with a decimal comma they would write "0,5" and stop
// reading "1.5" at the point. Printing and parsing here must use a point whatever the process has
// set.
TEST(FloatValueTest, TextsIgnoreTheProcessLocale) {
  // The name is copied because a later setlocale call may overwrite the string it returned.
  std::string saved = setlocale(LC_NUMERIC, nullptr);
  std::string built_dir;
  bool switched = UseDecimalCommaLocale(&built_dir);
  if (switched) {
    char probe[16];
    snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the locale really writes a comma
  }
  EXPECT_EQ(ValueText(Fp64(0.5)), "0.5");
  EXPECT_EQ(ValueText(Fp32(1.25f)), "1.25f");
  EXPECT_EQ(ValueText(Fp128(2.5L)), "2.5L");
  FloatValue parsed;
  FloatValueFromText(&parsed, "1.5");
  EXPECT_EQ(parsed.value.f64, 1.5);
  FloatValueFromText(&parsed, "2.25f");
  EXPECT_EQ(parsed.value.f32, 2.25f);
  RealLit *lit = RealLitNew("0.75");
  FloatValueFromRealLit(&parsed, FP_KIND_FP128, lit);
  EXPECT_EQ(parsed.value.f128, 0.75L);
  RealLitFree(lit);
  // The locale and the environment are restored before the test ends, since later tests in the
  // same process share them.
  setlocale(LC_NUMERIC, saved.c_str());
  if (!built_dir.empty()) {
    unsetenv("LOCPATH");
    std::string command = "rm -rf " + built_dir;
    EXPECT_EQ(system(command.c_str()), 0);
  }
  // Skipping comes last, so the checks above still run in the current locale and the cleanup has
  // been done.
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma could be made";
}

// Finite values are written as a conversion from a real, without the C suffix. NaN and the
// infinities are not reals, so they have constants of their own, named after the kind.
TEST(FloatValueTest, ProverForms) {
  struct Case { const char *name; FloatValue value; const char *want; };
  const Case cases[] = {
      {"DoubleHalf", Fp64(0.5), "(fp64_of_real 0.5)"},
      {"FloatOne", Fp32(1.0f), "(fp32_of_real 1.0)"},
      {"QuadTwo", Fp128(2.0L), "(fp128_of_real 2.0)"},
      {"FloatNan", Fp32(std::nanf("")), "fp32_nan"},
      {"DoubleNan", Fp64(std::nan("")), "fp64_nan"},
      {"QuadPositiveInfinity", Fp128(std::numeric_limits<long double>::infinity()),
       "fp128_pos_infinity"},
      {"DoubleNegativeInfinity", Fp64(-std::numeric_limits<double>::infinity()),
       "fp64_neg_infinity"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = Captured(
        [](FILE *out, const void *item) {
          FloatValuePrintProver(static_cast<const FloatValue *>(item), out);
        },
        &c.value);
    EXPECT_EQ(text, c.want);
  }
}

// The suffix picks the kind and is not part of the number; hexadecimal text without a suffix is a
// double.
TEST(FloatValueTest, FromTextPicksKindAndChecksTheWholeText) {
  FloatValue v;
  FloatValueFromText(&v, "1.5f");
  EXPECT_EQ(v.kind, FP_KIND_FP32);
  EXPECT_EQ(v.value.f32, 1.5f);
  FloatValueFromText(&v, "2.5L");
  EXPECT_EQ(v.kind, FP_KIND_FP128);
  EXPECT_EQ(v.value.f128, 2.5L);
  FloatValueFromText(&v, "0x1p-1");
  EXPECT_EQ(v.kind, FP_KIND_FP64);
  EXPECT_EQ(v.value.f64, 0.5);

  // Here the caller gives the kind and the text has no say in it. The text must be read at the
  // precision of that kind: going through a double first would give a value different from 0.1L.
  RealLit *lit = RealLitNew("0.1");
  FloatValueFromRealLit(&v, FP_KIND_FP32, lit);
  EXPECT_EQ(v.kind, FP_KIND_FP32);
  EXPECT_EQ(v.value.f32, 0.1f);
  FloatValueFromRealLit(&v, FP_KIND_FP128, lit);
  EXPECT_EQ(v.kind, FP_KIND_FP128);
  EXPECT_EQ(v.value.f128, 0.1L);
  RealLitFree(lit);
}

// This differs from the == operator twice: 0.0 and -0.0 are unequal because their sign bits
// differ, and two NaNs with the same bits are equal. That suits comparing constants, where zeros
// of different sign must not be merged. Values of different kinds are unequal even when both are
// 1, and a null operand gives false.
TEST(FloatValueTest, EqualityIsBitwise) {
  FloatValue zero = Fp64(0.0), negative_zero = Fp64(-0.0);
  EXPECT_FALSE(FloatValueEqual(&zero, &negative_zero));
  FloatValue nan1 = Fp64(std::nan("")), nan2 = Fp64(std::nan(""));
  EXPECT_TRUE(FloatValueEqual(&nan1, &nan2));
  FloatValue f = Fp32(1.0f), d = Fp64(1.0);
  EXPECT_FALSE(FloatValueEqual(&f, &d));
  FloatValue q1 = Fp128(1.5L), q2 = Fp128(1.5L);
  EXPECT_TRUE(FloatValueEqual(&q1, &q2));
  EXPECT_FALSE(FloatValueEqual(&q1, nullptr));
}

// The two smaller kinds are written as one hexadecimal number with the sign bit first, while a
// long double is written byte by byte in memory order. Its storage has padding on x86-64, which
// must read as zero for equal values to get equal names.
TEST(FloatValueTest, BitsNames) {
  struct Case { FloatValue value; const char *want; };
  const Case cases[] = {
      {Fp32(1.0f), "fp32_0x3f800000"},
      {Fp64(-2.0), "fp64_0xc000000000000000"},
      {Fp128(1.0L), "fp128_0x0000000000000080ff3f000000000000"},
  };
  for (const Case &c : cases) {
    char *name = FloatValueBitsName(&c.value);
    EXPECT_STREQ(name, c.want);
    free(name);
  }
}

// The kind and the literal are kept apart, so the stored text has no suffix and FloatLitToText
// adds it back: "1f" is stored with kind fp32 and printed as "1.0f".
TEST(FloatLitTest, TextsCopiesAndEquality) {
  FloatLit a, b, c;
  FloatLitFromText(&a, "1f");
  EXPECT_EQ(a.kind, FP_KIND_FP32);
  char *text = FloatLitToText(&a);
  EXPECT_STREQ(text, "1.0f");
  free(text);
  FloatLitCopy(&b, &a);
  EXPECT_TRUE(FloatLitEqual(&a, &b));
  // A machine value is turned into text first and then loses its suffix, so 0.25L is stored as
  // "0.25".
  FloatValue v = Fp128(0.25L);
  FloatLitFromValue(&c, &v);
  EXPECT_EQ(c.kind, FP_KIND_FP128);
  EXPECT_STREQ(c.real->text, "0.25");
  EXPECT_FALSE(FloatLitEqual(&a, &c));
  text = FloatLitToText(&c);
  EXPECT_STREQ(text, "0.25L");
  free(text);
  // The f that ends "inf" looks like a suffix. "inff" must lose exactly one letter, and the
  // double's "-inf" none.
  FloatLit inf32, inf64;
  FloatValue f_inf = Fp32(std::numeric_limits<float>::infinity());
  FloatValue d_inf = Fp64(-std::numeric_limits<double>::infinity());
  FloatLitFromValue(&inf32, &f_inf);
  FloatLitFromValue(&inf64, &d_inf);
  EXPECT_STREQ(inf32.real->text, "inf");
  EXPECT_STREQ(inf64.real->text, "-inf");  // no suffix to strip from a double's text
  FloatLitDispose(&inf32);
  FloatLitDispose(&inf64);
  // Disposing clears the pointer, so the emptied literal does not keep a stale address. A null
  // literal is accepted too.
  FloatLitDispose(&a);
  EXPECT_EQ(a.real, nullptr);
  FloatLitDispose(&b);
  FloatLitDispose(&c);
  FloatLitDispose(nullptr);
  EXPECT_EQ(FloatLitToText(nullptr), nullptr);
}

// The function takes over the allocated text and returns the string to free, so the duplicate is
// not freed separately. "1e5" gets no point because an exponent already marks it as floating, and
// with point false only the suffix is added.
TEST(FloatLitTest, DecorateAddsPointAndSuffix) {
  struct Case { const char *text; FloatKind kind; bool point; const char *want; };
  const Case cases[] = {
      {"1", FP_KIND_FP32, true, "1.0f"},  {"1e5", FP_KIND_FP32, true, "1e5f"},
      {"1", FP_KIND_FP64, true, "1.0"},   {"1", FP_KIND_FP128, false, "1L"},
      {"2.5", FP_KIND_FP128, true, "2.5L"},
  };
  for (const Case &c : cases) {
    char *out = FloatTextDecorate(strdup(c.text), c.kind, c.point);
    EXPECT_STREQ(out, c.want);
    free(out);
  }
  EXPECT_EQ(FloatTextDecorate(nullptr, FP_KIND_FP32, true), nullptr);
}

// The run member is a plain function pointer, so each case has to be a lambda without captures
// that builds its own input.
struct FatalCase {
  const char *name;
  void (*run)();
  const char *message;
};

// Several cases wrap a string constant in a RealLit directly, which hands the text to the printer
// or converter without going through RealLitNew. Those literals must not be freed, as their text
// is not allocated. The range depends on the target: 1e50 would fit a double but exceeds the
// largest float, about 3.4e38, and 1e999 exceeds a double. In "1.5ff" one f is taken as the suffix
// and the other is left over as trailing text.
const FatalCase kFatalCases[] = {
    {"EmptyRealLiteral", [] { RealLitNew(""); }, "Invalid real literal"},
    {"NullRealLiteral", [] { RealLitNew(nullptr); }, "Invalid real literal"},
    {"EmptyFloatText", [] { RealLitFromFloatText(""); }, "Invalid float literal"},
    {"FloatLitWithoutLiteral", [] { FloatLit l; FloatLitInit(&l, FP_KIND_FP64, nullptr); },
     "Invalid floating-point literal"},
    {"CopyOfNull", [] { FloatLit l; FloatLitCopy(&l, nullptr); }, "Invalid floating-point literal"},
    {"HexWithoutExponent", [] { RealLit l{const_cast<char *>("0x1.8")}; RealLitPrint(&l, stdout); },
     "hexadecimal real literal has no exponent"},
    {"HexBadDigit", [] { RealLit l{const_cast<char *>("0x1g8p1")}; RealLitPrint(&l, stdout); },
     "invalid hexadecimal real literal"},
    {"HexBadExponent", [] { RealLit l{const_cast<char *>("0x1p1x")}; RealLitPrint(&l, stdout); },
     "invalid hexadecimal real exponent"},
    {"HexEmptyExponent", [] { RealLit l{const_cast<char *>("0x1p+")}; RealLitPrint(&l, stdout); },
     "invalid hexadecimal real exponent"},
    {"FloatTextTrailing", [] { FloatValue v; FloatValueFromText(&v, "1.5x"); },
     "Invalid float literal"},
    {"FloatTextTwoSuffixes", [] { FloatValue v; FloatValueFromText(&v, "1.5ff"); },
     "Invalid float literal"},
    {"FloatTextOutOfRange", [] { FloatValue v; FloatValueFromText(&v, "1e999"); },
     "Invalid float literal"},
    {"RealLitOutOfRange",
     [] { RealLit l{const_cast<char *>("1e50")}; FloatValue v; FloatValueFromRealLit(&v, FP_KIND_FP32, &l); },
     "Invalid real literal"},
    {"RealLitNotANumber",
     [] { RealLit l{const_cast<char *>("1.5q")}; FloatValue v; FloatValueFromRealLit(&v, FP_KIND_FP64, &l); },
     "Invalid real literal"},
    {"BitsNameOfNull", [] { FloatValueBitsName(nullptr); }, "NULL floating-point value"},
    {"TextOfUnknownKind",
     [] { FloatValue v = Fp64(1.0); v.kind = static_cast<FloatKind>(3); FloatValueToText(&v); },
     "unknown floating-point kind"},
    {"ProverOfUnknownKind",
     [] { FloatValue v = Fp64(1.0); v.kind = static_cast<FloatKind>(3); FloatValuePrintProver(&v, stdout); },
     "unknown floating-point kind"},
};

// Each case runs in a child process, which has to exit with code 1 and write the message to the
// error output. A case that returned normally would fail the test.
TEST(RealLitDeathTest, UnusableTextsStopTheRun) {
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
