// Big-integer constants: the listed edge cases, the fatal paths, and every
// operation against GMP over random multi-digit values of both signs.
#include "semantics/bigconst.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/common/child_run.h"

namespace {

// Owns a value for the length of a test.
struct Big {
  // Freed by the destructor, so an operation that consumes its operands must be given
  // BigConstCopy(v), while the comparisons and the text conversions can take v itself.
  BigConst *v;
  explicit Big(BigConst *value) : v(value) {}
  ~Big() { BigConstFree(v); }
  Big(const Big &) = delete;
  Big &operator=(const Big &) = delete;
};

// Copies the C string into a std::string so that the malloc'd buffer can be released here. v is
// not consumed, and null is accepted and gives "NULL".
std::string Hex(const BigConst *v) {
  char *s = BigConstToHexString(v);
  std::string out = s;
  free(s);
  return out;
}

// The magnitude is computed in unsigned arithmetic, where 0 - x wraps by definition, so INT64_MIN
// needs no signed negation that would overflow. For -5 the subtraction gives 5, and the value is
// then negated.
BigConst *Of(int64_t value) {
  BigConst *v = BigConstFromUint64(value < 0 ? 0 - static_cast<uint64_t>(value)
                                             : static_cast<uint64_t>(value));
  return value < 0 ? BigConstNegate(v) : v;
}

// The value of v (without consuming it) as a decimal text.
std::string Dec(const BigConst *v) {
  mpz_t z;
  mpz_init(z);
  std::string hex = Hex(v);
  bool negative = hex[0] == '-';
  // Skips "0x" or "-0x", because mpz_set_str with an explicit base 16 does not accept the prefix.
  // "-0x0102" is read from "0102" as 258, and the sign is put back afterwards.
  mpz_set_str(z, hex.c_str() + (negative ? 3 : 2), 16);
  if (negative) mpz_neg(z, z);
  char *s = mpz_get_str(nullptr, 10, z);
  std::string out = s;
  free(s);
  mpz_clear(z);
  return out;
}

// Consumes v and gives its decimal text.
std::string Take(BigConst *v) {
  // The text has to be taken before the value is freed.
  std::string out = Dec(v);
  BigConstFree(v);
  return out;
}

// Checks the canonical form: at least one digit, base 256 with the least significant digit first,
// no zero digit on top of a longer number, and zero held only with sign 1. Equal values thus have
// a single representation.
bool Normalized(const BigConst *v) {
  if (v->count < 1) return false;
  if (v->count > 1 && v->digits[v->count - 1] == 0) return false;
  for (int32_t i = 0; i < v->count; i++) {
    if (v->digits[i] < 0 || v->digits[i] > 255) return false;
  }
  return !(v->count == 1 && v->digits[0] == 0 && v->sign != 1);
}

TEST(BigConstTest, ListedEdgeCases) {
  {
    // Zero is one digit 0 with a positive sign, not an empty digit array.
    Big zero(BigConstFromUint64(0));
    EXPECT_EQ(zero.v->count, 1);
    EXPECT_EQ(zero.v->digits[0], 0);
    EXPECT_EQ(zero.v->sign, 1);
    Big max(BigConstFromUint64(UINT64_MAX));
    EXPECT_EQ(max.v->count, 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(max.v->digits[i], 255);
  }
  {
    // Operands that cancel out must give the canonical zero, even though one or both of them were
    // negative.
    Big sum(BigConstAdd(Of(5), Of(-5)));
    EXPECT_TRUE(BigConstIsZero(sum.v));
    EXPECT_EQ(sum.v->sign, 1);
    Big diff(BigConstSub(Of(-3), Of(-3)));
    EXPECT_TRUE(BigConstIsZero(diff.v));
    EXPECT_EQ(diff.v->sign, 1);
  }
  // Division truncates toward zero and the remainder takes the sign of the dividend: -7 = 2 * -3 +
  // -1, and 7 = -2 * -3 + 1.
  EXPECT_EQ(Take(BigConstDiv(Of(-7), Of(2))), "-3");
  EXPECT_EQ(Take(BigConstMod(Of(-7), Of(2))), "-1");
  EXPECT_EQ(Take(BigConstMod(Of(7), Of(-2))), "1");
  {
    // 255 is the largest accepted amount; 256 is one of the fatal cases below. Bit 255 lies in
    // digit 31, which makes 32 digits.
    Big big(BigConstShiftLeft(Of(1), Of(255)));
    EXPECT_EQ(big.v->count, 32);
  }
  // A right shift rounds toward minus infinity, unlike division: -5 / 2 is -2.5 and becomes -3.
  EXPECT_EQ(Take(BigConstShiftRight(Of(-5), Of(1))), "-3");
  EXPECT_EQ(Take(BigConstShiftRight(Of(5), Of(1))), "2");
  // Once every digit of a negative value is shifted out, the sign bits remain, so the result is -1
  // and not 0.
  EXPECT_EQ(Take(BigConstShiftRight(Of(-1), Of(200))), "-1");
  EXPECT_EQ(Take(BigConstShiftRight(Of(-5), Of(16))), "-1");
  // The bitwise operations treat a negative value as two's complement with endless leading ones.
  // So -1 & 255 keeps the low eight bits, and -256 | 255 fills the eight zero bits of -256 and
  // gives -1.
  EXPECT_EQ(Take(BigConstAnd(Of(-1), Of(255))), "255");
  EXPECT_EQ(Take(BigConstOr(Of(-256), Of(255))), "-1");
  EXPECT_EQ(Take(BigConstXor(Of(-1), Of(0))), "-1");
  // Exact, not cut to the operands' digit count.
  EXPECT_EQ(Take(BigConstAnd(Of(-255), Of(-2))), "-256");
  EXPECT_EQ(Take(BigConstBitNot(Of(0))), "-1");
  EXPECT_EQ(Take(BigConstLogicalNot(Of(-4))), "0");
  EXPECT_EQ(Take(BigConstLogicalNot(Of(0))), "1");
  EXPECT_EQ(Take(BigConstPow(Of(2), Of(10))), "1024");
  EXPECT_EQ(Take(BigConstPow(Of(3), Of(0))), "1");
  EXPECT_EQ(Take(BigConstPow(Of(0), Of(0))), "1");
  // A negative exponent is reported by a null result, not by a fatal error, so a caller has to
  // test for it.
  EXPECT_EQ(BigConstPow(Of(2), Of(-1)), nullptr);
  {
    Big m(Of(-5));
    EXPECT_EQ(BigConstMagnitudeToInt64(m.v), 5u);
    Big h(Of(-258));
    // Text runs from the most significant digit down with two hex characters per digit: 258 = 1 *
    // 256 + 2 gives 01 02.
    EXPECT_EQ(Hex(h.v), "-0x0102");
    EXPECT_EQ(Hex(nullptr), "NULL");
  }
  // The low n bits are read as an n-bit two's complement number. 255 has bit 7 set, so it becomes
  // 255 - 256 = -1; 128 becomes -128; 256 has no bit among the low eight.
  EXPECT_EQ(Take(BigConstSignedLastNBits(Of(255), Of(8))), "-1");
  EXPECT_EQ(Take(BigConstSignedLastNBits(Of(128), Of(8))), "-128");
  EXPECT_EQ(Take(BigConstSignedLastNBits(Of(256), Of(8))), "0");
  EXPECT_EQ(Take(BigConstUnsignedLastNBits(Of(-1), Of(8))), "255");
  EXPECT_EQ(Take(BigConstUnsignedLastNBits(Of(-1), Of(0))), "0");
}

TEST(BigConstTest, ComparisonsAndNegation) {
  Big a(Of(-300)), b(Of(2)), c(Of(-2));
  EXPECT_EQ(BigConstCompare(a.v, b.v), -1);
  EXPECT_EQ(BigConstCompare(b.v, a.v), 1);
  EXPECT_EQ(BigConstCompare(a.v, c.v), -1);
  EXPECT_EQ(BigConstCompareMagnitude(a.v, b.v), 1);
  EXPECT_EQ(BigConstCompareMagnitude(b.v, c.v), 0);
  Big z(BigConstFromUint64(0));
  // The result is ignored because the negation happens in place. Zero has to keep sign 1, or it
  // would no longer be canonical.
  BigConstNegate(z.v);
  EXPECT_EQ(z.v->sign, 1);
}

TEST(BigConstTest, PowerBoundAndTrivialBases) {
  {
    Big p(BigConstPow(Of(2), Of(65535)));
    // 2^65535 has exactly 65536 bits, the most that is allowed: 8192 digits, with bit 65535 being
    // bit 7 of digit 8191, hence 128.
    EXPECT_EQ(p.v->count, 8192);
    EXPECT_EQ(p.v->digits[8191], 128);
  }
  {
    // An exponent of 2^200 is acceptable for the bases 0, 1 and -1, whose powers never grow. For
    // -1 only the parity counts: 2^200 is even and gives 1, 2^200 + 1 is odd and gives -1.
    Big big_exp(BigConstShiftLeft(Of(1), Of(200)));
    EXPECT_EQ(Take(BigConstPow(Of(1), BigConstCopy(big_exp.v))), "1");
    EXPECT_EQ(Take(BigConstPow(Of(0), BigConstCopy(big_exp.v))), "0");
    EXPECT_EQ(Take(BigConstPow(Of(-1), BigConstCopy(big_exp.v))), "1");
    EXPECT_EQ(Take(BigConstPow(Of(-1), BigConstAdd(BigConstCopy(big_exp.v), Of(1)))), "-1");
  }
  struct Case {
    int64_t base, exponent;
  };
  // Each power passes the bound of 65536 bits: 2^65536 needs 65537, 3^41400 about 65618, and
  // 256^8193 = 2^65544 needs 65545. The base -2 shows that the sign does not matter.
  for (Case c : {Case{2, 65536}, Case{3, 41400}, Case{-2, 1000000}, Case{256, 8193}}) {
    SCOPED_TRACE(c.exponent);
    ChildResult r = RunInChild([&] {
      PlainOutput = 1;
      BigConstPow(Of(c.base), Of(c.exponent));
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "fatal error: Constant folding power result exceeds 65536 bits\n");
  }
}

struct FatalCase {
  const char *name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*run)();
  const char *err;
};

// The order of the checks shows in the messages. A left shift by -256 is reported as too large, so
// magnitude is tested before sign, whereas a width of -256 is reported as negative, so there the
// sign comes first.
const FatalCase kFatalCases[] = {
    {"SizeTooLarge",
     [] { BigConstMagnitudeToInt64(BigConstShiftLeft(Of(1), Of(64))); },
     "fatal error: Constant size is too large\nThe constant is: 0x010000000000000000\n"},
    {"DivisionByZero", [] { BigConstDiv(Of(1), Of(0)); },
     "fatal error: Constant folding division by zero\n"},
    {"ModuloByZero", [] { BigConstMod(Of(1), Of(0)); },
     "fatal error: Constant folding modulo by zero\n"},
    {"LeftAmountTooLarge", [] { BigConstShiftLeft(Of(1), Of(256)); },
     "fatal error: Constant folding left shift amount is too large: 0x0100\n"},
    {"LeftAmountNegative", [] { BigConstShiftLeft(Of(1), Of(-1)); },
     "fatal error: Constant folding left shift amount is negative\n"},
    {"LeftTooLargeBeforeNegative", [] { BigConstShiftLeft(Of(1), Of(-256)); },
     "fatal error: Constant folding left shift amount is too large: -0x0100\n"},
    {"RightAmountTooLarge", [] { BigConstShiftRight(Of(1), Of(300)); },
     "fatal error: Constant folding right shift amount is too large: 0x012C\n"},
    {"RightAmountNegative", [] { BigConstShiftRight(Of(1), Of(-3)); },
     "fatal error: Constant folding right shift amount is negative\n"},
    {"SignedWidthNegative", [] { BigConstSignedLastNBits(Of(1), Of(-1)); },
     "fatal error: Constant folding signed_last_nbits width is negative\n"},
    {"SignedWidthTooLarge", [] { BigConstSignedLastNBits(Of(1), Of(256)); },
     "fatal error: Constant folding signed_last_nbits width is too large: 0x0100\n"},
    {"UnsignedWidthNegative", [] { BigConstUnsignedLastNBits(Of(1), Of(-256)); },
     "fatal error: Constant folding unsigned_last_nbits width is negative\n"},
    {"UnsignedWidthTooLarge", [] { BigConstUnsignedLastNBits(Of(1), Of(1000)); },
     "fatal error: Constant folding unsigned_last_nbits width is too large: 0x03E8\n"},
    {"PrintInvalidSize",
     [] {
       BigConst bad{1, nullptr, 0};
       BigConstPrint(&bad);
     },
     "fatal error: Cannot print constant with invalid size 0\n"},
};

TEST(BigConstFatalTest, MessagesByteForByte) {
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      PlainOutput = 1;
      c.run();
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(BigConstTest, PrintAndInvalidSizeText) {
  ChildResult r = RunInChild([] {
    Big v(Of(-258));
    BigConstPrint(v.v);
    BigConstPrint(nullptr);
  });
  // Printing ends the line itself, while the text conversion returns no newline for the same
  // value.
  EXPECT_EQ(r.out, "-0x0102\nNULL\n");
  BigConst bad{1, nullptr, -2};
  // The text conversion answers an invalid count with a message and returns, where printing a
  // count of 0 is fatal. The digit pointer is null here, so it must not be read.
  EXPECT_EQ(Hex(&bad), "Invalid constant size, The constant size is -2\n");
}

// ---- Against GMP ------------------------------------------------------------

struct Gmp {
  mpz_t z;
  Gmp() { mpz_init(z); }
  ~Gmp() { mpz_clear(z); }
  std::string Str() const {
    char *s = mpz_get_str(nullptr, 10, z);
    std::string out = s;
    free(s);
    return out;
  }
};

// A random value of up to max_digits digits and either sign, built both ways.
BigConst *RandomValue(std::mt19937_64 *rng, int max_digits, Gmp *out) {
  // Gives 1 to max_digits digits. Leading ones may be 0, so the value can be shorter than that, or
  // zero.
  int digits = 1 + static_cast<int>((*rng)() % static_cast<uint64_t>(max_digits));
  BigConst *v = BigConstFromUint64(0);
  mpz_set_ui(out->z, 0);
  for (int i = 0; i < digits; i++) {
    // Bias towards the extreme digits, where carries and borrows happen.
    uint64_t pick = (*rng)() % 4;
    uint32_t d = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint32_t>((*rng)() % 256);
    // Appends d as the new lowest digit, v * 256 + d: digits 1 and then 255 give 511. Both calls
    // consume their operands, so v must be replaced by the result.
    v = BigConstAdd(BigConstShiftLeft(v, BigConstFromUint64(8)), BigConstFromUint64(d));
    mpz_mul_2exp(out->z, out->z, 8);
    mpz_add_ui(out->z, out->z, d);
  }
  if ((*rng)() % 2 == 0) {
    BigConstNegate(v);
    mpz_neg(out->z, out->z);
  }
  return v;
}

TEST(BigConstPropertyTest, EveryOperationAgreesWithGmp) {
  // The fixed seed makes each run draw the same values, so a failing round can be repeated.
  std::mt19937_64 rng(20261214);
  for (int round = 0; round < 400; round++) {
    SCOPED_TRACE(round);
    Gmp ga, gb, want;
    Big a(RandomValue(&rng, 12, &ga));
    Big b(RandomValue(&rng, 12, &gb));
    ASSERT_EQ(Dec(a.v), ga.Str());
    // Compares got with whatever want holds at that moment, so want must be set before each call.
    // It consumes got, which is why the form is checked before Take.
    auto check = [&](const char *op, BigConst *got) {
      SCOPED_TRACE(op);
      ASSERT_NE(got, nullptr);
      EXPECT_TRUE(Normalized(got));
      EXPECT_EQ(Take(got), want.Str());
    };
    mpz_add(want.z, ga.z, gb.z);
    check("add", BigConstAdd(BigConstCopy(a.v), BigConstCopy(b.v)));
    mpz_sub(want.z, ga.z, gb.z);
    check("sub", BigConstSub(BigConstCopy(a.v), BigConstCopy(b.v)));
    mpz_mul(want.z, ga.z, gb.z);
    check("mul", BigConstMul(BigConstCopy(a.v), BigConstCopy(b.v)));
    // Division and modulo by zero are fatal, so a zero b skips both.
    if (!BigConstIsZero(b.v)) {
      mpz_tdiv_q(want.z, ga.z, gb.z);
      check("div", BigConstDiv(BigConstCopy(a.v), BigConstCopy(b.v)));
      mpz_tdiv_r(want.z, ga.z, gb.z);
      check("mod", BigConstMod(BigConstCopy(a.v), BigConstCopy(b.v)));
    }
    mpz_and(want.z, ga.z, gb.z);
    check("and", BigConstAnd(BigConstCopy(a.v), BigConstCopy(b.v)));
    mpz_ior(want.z, ga.z, gb.z);
    check("or", BigConstOr(BigConstCopy(a.v), BigConstCopy(b.v)));
    mpz_xor(want.z, ga.z, gb.z);
    check("xor", BigConstXor(BigConstCopy(a.v), BigConstCopy(b.v)));
    mpz_com(want.z, ga.z);
    check("bitnot", BigConstBitNot(BigConstCopy(a.v)));
    mpz_set_ui(want.z, mpz_sgn(ga.z) == 0 ? 1 : 0);
    check("lognot", BigConstLogicalNot(BigConstCopy(a.v)));
    // mpz_cmp promises only the sign of its result, which is therefore reduced to -1, 0 or 1.
    EXPECT_EQ(BigConstCompare(a.v, b.v), mpz_cmp(ga.z, gb.z) > 0 ? 1 : mpz_cmp(ga.z, gb.z) < 0 ? -1 : 0);
    EXPECT_EQ(BigConstCompareMagnitude(a.v, b.v),
              mpz_cmpabs(ga.z, gb.z) > 0 ? 1 : mpz_cmpabs(ga.z, gb.z) < 0 ? -1 : 0);

    // Stays within 0 to 255, the amounts that both shifts accept.
    unsigned amount = static_cast<unsigned>(rng() % 256);
    mpz_mul_2exp(want.z, ga.z, amount);
    check("shl", BigConstShiftLeft(BigConstCopy(a.v), BigConstFromUint64(amount)));
    mpz_fdiv_q_2exp(want.z, ga.z, amount);
    check("shr", BigConstShiftRight(BigConstCopy(a.v), BigConstFromUint64(amount)));

    unsigned width = static_cast<unsigned>(rng() % 256);
    mpz_fdiv_r_2exp(want.z, ga.z, width);
    check("unsigned_last_nbits",
          BigConstUnsignedLastNBits(BigConstCopy(a.v), BigConstFromUint64(width)));
    // want still holds the unsigned result. If its top bit is set, 2^width is subtracted: width 8
    // and 255 give -1. Width 0 has no top bit, and width - 1 would wrap around.
    if (width > 0 && mpz_tstbit(want.z, width - 1)) {
      Gmp top;
      mpz_setbit(top.z, width);
      mpz_sub(want.z, want.z, top.z);
    }
    check("signed_last_nbits",
          BigConstSignedLastNBits(BigConstCopy(a.v), BigConstFromUint64(width)));

    // At most 24 bits to the power 39 is 936 bits, far below the power bound.
    unsigned exponent = static_cast<unsigned>(rng() % 40);
    Gmp small;
    Big base(RandomValue(&rng, 3, &small));
    mpz_pow_ui(want.z, small.z, exponent);
    check("pow", BigConstPow(BigConstCopy(base.v), BigConstFromUint64(exponent)));
  }
}

}  // namespace
