// Casts on logic values and where C's conversion is the identity.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SymExec/SymExec/CexprExecCast.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "assertions/const_fold.h"
#include "semantics/bigconst.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/smt/entail_notation.h"

namespace {

// The make functions hand back raw types that the caller must release with NimbratypeFree, so each
// one is held in a unique_ptr with this deleter.
struct TypeDeleter {
  void operator()(Nimbratype *t) const { NimbratypeFree(t); }
};
using TypePtr = std::unique_ptr<Nimbratype, TypeDeleter>;

// The integer types and _Bool with their value ranges.
struct IntType {
  // One row for each type. The bounds are __int128 so that the signed and unsigned 64-bit limits
  // can be compared in one signed type without wrapping.
  const char *name;
  Nimbratype *(*make)();
  __int128 min, max;
};

// All 128 bits set, shifted right once, leaves 2^127 - 1. The shift is done unsigned so that a
// zero enters at the top; the smallest value is then written as -kI128Max - 1, which does not
// overflow.
constexpr __int128 kI128Max = static_cast<__int128>(~static_cast<unsigned __int128>(0) >> 1);
const IntType kIntTypes[] = {
    {"bool", [] { return NimbratypeBool(); }, 0, 1},
    {"char", [] { return NimbratypeInt8(0); }, -128, 127},
    {"uchar", [] { return NimbratypeInt8(1); }, 0, 255},
    {"short", [] { return NimbratypeInt16(0); }, -32768, 32767},
    {"ushort", [] { return NimbratypeInt16(1); }, 0, 65535},
    {"int", [] { return NimbratypeInt(0); }, -2147483648LL, 2147483647},
    {"uint", [] { return NimbratypeInt(1); }, 0, 4294967295LL},
    {"long", [] { return NimbratypeInt64(0); }, INT64_MIN, INT64_MAX},
    {"ulong", [] { return NimbratypeInt64(1); }, 0, static_cast<__int128>(UINT64_MAX)},
    {"int128", [] { return NimbratypeInt128(0); }, -kI128Max - 1, kI128Max},
    // 2^128 - 1 does not fit __int128; the row's max is only compared, and
    // every 128-bit cast must need a conversion anyway.
    {"uint128", [] { return NimbratypeInt128(1); }, 0, kI128Max},
};

// What C gives for v converted to t, for targets of 64 bits or less (128-bit
// casts always count as conversions, so the test never asks here).
__int128 Convert(__int128 v, const IntType &t) {
  // A range of 0 to 1 marks _Bool, where C tests for nonzero instead of wrapping: 2 becomes 1,
  // while the modulo below would give 0.
  if (t.min == 0 && t.max == 1) return v != 0;
  // The span is the number of values of t, 256 for char. Converting 200 to char gives (200 + 128)
  // % 256 = 72, and 72 - 128 = -56. A negative v - t.min wraps modulo 2^128, which is harmless
  // because the span is a power of two: -1 to uchar gives 255.
  unsigned __int128 span = static_cast<unsigned __int128>(t.max - t.min) + 1;
  __int128 r = static_cast<__int128>(static_cast<unsigned __int128>(v - t.min) % span) + t.min;
  return r;
}

TEST(CastNeedsConversionTest, ZeroOnlyWhereIdentityAtTheBounds) {
  for (const IntType &from : kIntTypes) {
    for (const IntType &to : kIntTypes) {
      SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
      TypePtr f(from.make()), t(to.make());
      int32_t needs = CastNeedsConversion(f.get(), t.get());
      // Identity means that the range of from lies inside that of to: uchar to short qualifies,
      // int to uint does not because of the negative half.
      bool identity = to.min <= from.min && from.max <= to.max;
      bool is128 = f->t == NT_INT128 || t->t == NT_INT128;
      // True when exactly one side is _Bool. Such a pair must report 1 even where the values fit,
      // as from _Bool to int; _Bool to _Bool falls under the ordinary rule.
      bool boolMix = (f->t == NT_BOOL) != (t->t == NT_BOOL);
      if (needs == 0) {
        // Sound: 0 only when every value of from survives.
        EXPECT_TRUE(identity);
        EXPECT_EQ(Convert(from.min, to), from.min);
        EXPECT_EQ(Convert(from.max, to), from.max);
      }
      // Complete below 128 bits (and outside the _Bool rule).
      if (identity && !is128 && !boolMix) { EXPECT_EQ(needs, 0); }
      // A narrowing pair such as int to char is in neither of these two checks; it is held by the
      // identity expectation above, which fails if the answer is 0.
      if (is128 || boolMix) { EXPECT_EQ(needs, 1); }
    }
  }
  // Outside the integer types the answer is 1 as well: for a null on either side, and even for
  // double to double, although CastValue returns that value unchanged.
  TypePtr i(NimbratypeInt(0)), d(NimbratypeDouble());
  EXPECT_EQ(CastNeedsConversion(nullptr, i.get()), 1);
  EXPECT_EQ(CastNeedsConversion(i.get(), nullptr), 1);
  EXPECT_EQ(CastNeedsConversion(d.get(), d.get()), 1);
}

class CastValueTest : public LogicEnvTest {
 protected:
  // The base fixture must be set up first, since the builder works on its env. Declaring v lets
  // Term read both the input and the wanted results.
  void SetUp() override {
    LogicEnvTest::SetUp();
    b_ = std::make_unique<entail_notation::Builder>(&env);
    b_->Declare("v", "Z", LOGIC_FREE);
  }
  std::unique_ptr<entail_notation::Builder> b_;
};

// The number in a last_nbits term is the width of the target and its prefix the target's
// signedness, so long to unsigned char gives unsigned 8. Widening int to 128 bits is still
// wrapped. A bare v means that the cast adds no operation. The variable v is declared as Z in
// every row, also for floating sources, because only the form of the resulting term is compared.
TEST_F(CastValueTest, TargetsChooseTheirConversion) {
  struct Row {
    const char *name;
    // Functions instead of ready types, so that each row builds its own pair inside the loop and
    // frees it there.
    Nimbratype *(*from)();
    Nimbratype *(*to)();
    const char *want;
  } rows[] = {
      {"LongLongToUchar", [] { return NimbratypeInt64(0); }, [] { return NimbratypeInt8(1); },
       "(unsigned_last_nbits v 8)"},
      {"UintToInt", [] { return NimbratypeInt(1); }, [] { return NimbratypeInt(0); }, "(signed_last_nbits v 32)"},
      {"IntToInt128", [] { return NimbratypeInt(0); }, [] { return NimbratypeInt128(0); },
       "(signed_last_nbits v 128)"},
      {"IntToFloat", [] { return NimbratypeInt(0); }, [] { return NimbratypeFloat(); }, "(Z_to_fp32 v)"},
      {"BoolToDouble", [] { return NimbratypeBool(); }, [] { return NimbratypeDouble(); }, "(Z_to_fp64 v)"},
      {"EnumToLongDouble", [] { return NimbratypeEnum(0); }, [] { return NimbratypeLongDouble(); },
       "(Z_to_fp128 v)"},
      {"FloatToDouble", [] { return NimbratypeFloat(); }, [] { return NimbratypeDouble(); }, "(fp32_to_fp64 v)"},
      {"FloatToLongDouble", [] { return NimbratypeFloat(); }, [] { return NimbratypeLongDouble(); },
       "(fp32_to_fp128 v)"},
      {"DoubleToFloat", [] { return NimbratypeDouble(); }, [] { return NimbratypeFloat(); }, "(fp64_to_fp32 v)"},
      {"DoubleToLongDouble", [] { return NimbratypeDouble(); }, [] { return NimbratypeLongDouble(); },
       "(fp64_to_fp128 v)"},
      {"LongDoubleToFloat", [] { return NimbratypeLongDouble(); }, [] { return NimbratypeFloat(); },
       "(fp128_to_fp32 v)"},
      {"LongDoubleToDouble", [] { return NimbratypeLongDouble(); }, [] { return NimbratypeDouble(); },
       "(fp128_to_fp64 v)"},
      {"SameFloat", [] { return NimbratypeDouble(); }, [] { return NimbratypeDouble(); }, "v"},
      {"IntToBool", [] { return NimbratypeInt(0); }, [] { return NimbratypeBool(); }, "v"},
      {"PtrToPtr", [] { return NimbratypePointer(NimbratypeInt(0)); },
       [] { return NimbratypePointer(NimbratypeVoid()); }, "v"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TypePtr f(r.from()), t(r.to());
    ExprPtr got(CastValue(b_->Term("v"), f.get(), t.get(), &env));
    ExprPtr want(b_->Term(r.want));
    EXPECT_TRUE(ExprValEqual(got.get(), want.get()));
  }
}

// The index separates the three floating types; a type of another kind ends the process, as the
// last death test expects.
TEST_F(CastValueTest, FloatKindIndexByType) {
  TypePtr f(NimbratypeFloat()), d(NimbratypeDouble()), l(NimbratypeLongDouble());
  EXPECT_EQ(FloatKindIndex(f.get()), 0);
  EXPECT_EQ(FloatKindIndex(d.get()), 1);
  EXPECT_EQ(FloatKindIndex(l.get()), 2);
}

using CastValueDeathTest = CastValueTest;

// EXPECT_EXIT runs each statement in a child process, so the fatal exit with status 1 does not end
// the test program. The expected text is a regular expression matched against stderr, hence the
// escaped star in the pointer type.
TEST_F(CastValueDeathTest, RefusedCasts) {
  TypePtr d(NimbratypeDouble()), i(NimbratypeInt(0)), p(NimbratypePointer(NimbratypeInt(0)));
  EXPECT_EXIT(CastValue(b_->Term("v"), d.get(), i.get(), &env), testing::ExitedWithCode(1),
              "Unsupported cast from floating-point type double to integer type int");
  EXPECT_EXIT(CastValue(b_->Term("v"), p.get(), d.get(), &env), testing::ExitedWithCode(1),
              "Unsupported cast from type int \\* to floating-point type");
  EXPECT_EXIT(FloatKindIndex(i.get()), testing::ExitedWithCode(1), "Expected floating-point type");
}

}  // namespace
