// Constant evaluation on both evaluators and both data models, the checking
// mode, array bounds, sizes and record layout.
#include "semantics/const_eval.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/expr_side_effects.h"
#include "semantics/bigconst.h"
#include "tests/semantics/semantic_support.h"

namespace {

using sem_test::FatalOf;
using sem_test::Session;

// The tail shared by the rows of kFatalCases that expect a non-constant operand. It is a plain
// array defined above that table, so its text is in place when the table's std::string entries are
// built from it.
const char kNotConstant[] =
    "Array bounds and other compile-time constants must be integer constant expressions; "
    "variables, function calls, floating-point values, and non-integer expressions are not "
    "allowed here.\n";

// The value of the probe as ConstExprEvalInt64 computes it.
int64_t ValueOf(int32_t arch, const std::string &decls, const std::string &expr) {
  // The session has to outlive the evaluation, since the expression handed back by Run is read by
  // ConstExprEvalInt64 in the same statement. The probe starts on its own line, so decls may be
  // empty.
  Session s(arch);
  return ConstExprEvalInt64(s.Run(decls + "\nint __probe = " + expr + ";\n"));
}

// Takes over v and frees it, so a caller must read what it needs from v first. A null v gives
// "<not constant>", a text that no number can match.
std::string Decimal(BigConst *v) {
  if (v == nullptr) return "<not constant>";
  // A sign of 0 marks a negative value; sign 0 with magnitude 3 gives "-3".
  std::string sign = v->sign == 0 ? "-" : "";
  // The magnitude is kept unsigned because that of INT64_MIN, 9223372036854775808, does not fit
  // int64_t. It is read before the free on the next line.
  uint64_t m = BigConstMagnitudeToInt64(v);
  BigConstFree(v);
  return sign + std::to_string(m);
}

// One expression and its value under one data model or both.
struct ValueCase {
  const char *name;
  int32_t arch;  // 0: the same under both data models
  const char *decls;
  // Becomes the initializer of an int, but the value is checked in the expression's own type: "1u
  // << 31" wants 2147483648, which an int cannot hold.
  const char *expr;
  // An unsigned 64-bit result is given by its bit pattern, so the largest one, from "~0ull >> 0",
  // is written as -1.
  int64_t want;
};

// A term such as (0 << 0) adds nothing to the value but puts a shift into the expression, so that
// CheckBothEvaluatorsAgree leaves the row alone and only ValueOf checks it. Several rows pair a
// plain form with such a form to get the same result both ways. As an example of a cut, (unsigned
// char)(300 + (1 << 2)) is 304, and 304 - 256 = 48. The rows with 1 / 0 in an operand that is not
// chosen show that such an operand must not be evaluated.
const ValueCase kValueCases[] = {
    {"DirectSum", 0, "", "2 + 3", 5},
    {"BigShift", 0, "", "1 << 3", 8},
    {"UnsignedShiftTo31", 0, "", "1u << 31", 2147483648},
    {"LongShiftUnder64", 64, "", "1L << 40", 1099511627776},
    {"CastCutsOnBigPath", 0, "", "(unsigned char)(300 + (1 << 2))", 48},
    {"UnsignedWrapDirect", 0, "", "0u - 1", 4294967295},
    {"UnsignedWrapBig", 0, "", "(0u - 1) + (0 << 1)", 4294967295},
    {"SignedWrapDirect", 0, "", "2147483647 + 1", -2147483648LL},
    {"SignedWrapBig", 0, "", "2147483647 + (1 << 0)", -2147483648LL},
    {"MostNegativeByMinusOneDirect", 0, "", "(-2147483647 - 1) / -1", -2147483648LL},
    {"MostNegativeModMinusOneDirect", 0, "", "(-2147483647 - 1) % -1", 0},
    {"MostNegativeByMinusOneBig", 0, "", "((-2147483647 - 1) + (0 << 0)) / -1", -2147483648LL},
    {"MostNegative64ByMinusOne", 0, "", "(-9223372036854775807LL - 1) / -1", INT64_MIN},
    {"MostNegative64ModMinusOne", 0, "", "(-9223372036854775807LL - 1) % -1", 0},
    {"Int128AtTheTop", 0, "", "(__int128)1 << 62", 4611686018427387904LL},
    {"Int128MostNegative", 0, "", "-((__int128)1 << 63)", INT64_MIN},
    {"UnsignedLongLongMaxBig", 0, "", "~0ull >> 0", -1},
    {"LongWrapsUnder32", 32, "", "2147483647L + 1", -2147483648LL},
    {"LongDoesNotWrapUnder64", 64, "", "2147483647L + 1", 2147483648LL},
    {"CharArithmeticKeepsInt", 0, "char c;", "sizeof(c) + 0", 1},
    {"CastToCharDirect", 0, "", "(char)200", -56},
    {"CastToBool", 0, "", "(_Bool)256", 1},
    {"CastToShortBig", 0, "", "(short)(65535 + (0 << 0))", -1},
    {"LogicalShortCircuit", 0, "", "0 && 1 / 0", 0},
    {"LogicalOr", 0, "", "0 || 2", 1},
    {"Conditional", 0, "", "1 ? 7 : 1 / 0", 7},
    {"ConditionalBig", 0, "", "0 ? 1 / 0 : (1 << 4)", 16},
    {"Comparison", 0, "", "-1 < 1u", 0},
    {"ComparisonBig", 0, "", "(-1 < 1u) + (0 << 0)", 0},
    {"Enumerator", 0, "enum E { A = 5, B, C = A };", "B * 10 + C", 65},
    {"EnumeratorNegative", 32, "enum E { M = -3 };", "M * (1 << 0)", -3},
    // The enumerators of an unsigned enum are ints all the same.
    {"EnumeratorOfUnsignedEnumIsInt", 0, "enum E { A, B };", "A - 1 < 0", 1},
    {"SizeofStruct", 32, "struct S { char c; int i; char d; };", "sizeof(struct S)", 12},
    {"SizeofExpressionTyped", 64, "long l;", "sizeof l + (0 << 0)", 8},
    {"SizeofArrayVariable", 32, "int a[10];", "sizeof a", 40},
    {"BitwiseMix", 32, "", "(0xF0 | 0x0F) ^ (0xFF & 0x3C)", 0xC3},
    {"UnaryOps", 32, "", "-(~5) + !0 + +2", 9},
    {"UnaryOpsBig", 32, "", "(-(~5) + !0 + +2) << 1", 18},
    {"RightShiftPositive", 32, "", "100 >> 3", 12},
};

// Declared here because the test below calls it ahead of its definition.
void CheckBothEvaluatorsAgree(int32_t arch, const ValueCase &c);

TEST(ConstEvalTest, ValuesOnBothPathsAndModels) {
  for (const ValueCase &c : kValueCases) {
    for (int32_t arch : {32, 64}) {
      // A row with arch 0 runs in both rounds, while one with arch 64 is passed over in the round
      // for 32.
      if (c.arch != 0 && c.arch != arch) continue;
      SCOPED_TRACE(std::string(c.name) + " arch " + std::to_string(arch));
      EXPECT_EQ(ValueOf(arch, c.decls, c.expr), c.want);
      // Evaluates the row again in a session of its own, so the declarations of the row, such as
      // enum E, are entered into a fresh environment and do not meet those ValueOf made.
      CheckBothEvaluatorsAgree(arch, c);
    }
  }
}

// Compares the evaluators with each other and not with c.want, which ValueOf has already been held
// to. Both results are turned into decimal text, because one is an int64_t and the other a sign
// with a magnitude.
void CheckBothEvaluatorsAgree(int32_t arch, const ValueCase &c) {
  Session s(arch);
  ParsedExpr *e = s.Run(std::string(c.decls) + "\nint __probe = " + c.expr + ";\n");
  // This has to come before the direct evaluator is called: expressions with a shift are not given
  // to it here.
  if (ExprHasShift(e)) return;
  int64_t direct = ConstExprEvalDirect(e);
  // A negative direct result is ambiguous: -1 may be the int -1 or the bits of the largest
  // unsigned 64-bit value. The sign of the big result decides, so the wanted text is "-1" when
  // that sign is 0 and "18446744073709551615" otherwise.
  BigConst *big = ConstExprEvalBig(e, CONST_EVAL_STRICT);
  // Unsigned 64-bit values compare by their bit pattern.
  std::string want = direct < 0 && big->sign == 0 ? std::to_string(direct)
                                                  : std::to_string(static_cast<uint64_t>(direct));
  // Decimal frees big, so this must stay after the lines above, which read its sign.
  EXPECT_EQ(Decimal(big), want);
}

// An expression that strict evaluation must refuse, with the message it ends in.
struct FatalCase {
  const char *name;
  int32_t arch;
  const char *decls;
  const char *expr;
  // A std::string and not a pointer, since some rows join their own lines with kNotConstant.
  std::string want;
};

// The rows sit just past a limit where they can. "1L << 40" fails here because long has 32 bits
// under this model, while the same text is a good row of kValueCases under 64. -((__int128)1 <<
// 63) is still accepted there, and one less is refused here. In the rows for non-constants the
// message names the operand that failed and its type, not the whole expression: for "x + 1" it is
// x, of type int32.
const FatalCase kFatalCases[] = {
    {"SignedLeftShiftOverflow", 32, "", "1 << 31",
     "Signed left shift overflows in a constant expression"},
    {"CountAtWidth", 32, "", "1 << 32",
     "Shift count is outside the range [0, 32) in a constant expression"},
    {"CountNegative", 32, "", "1 << -1",
     "Shift count is outside the range [0, 32) in a constant expression"},
    {"LongCountUnder32", 32, "", "1L << 40",
     "Shift count is outside the range [0, 32) in a constant expression"},
    {"NegativeLeftOperand", 32, "", "-1 << 1",
     "Negative left operand of left shift in a constant expression"},
    {"NegativeRightShift", 32, "", "-8 >> 1",
     "Right shift of a negative signed value is implementation-defined in a constant "
     "expression"},
    {"BeyondSixtyFourBits", 32, "", "(__int128)1 << 64",
     "Constant expression exceeds the supported 64-bit result range"},
    {"BelowMostNegative", 32, "", "-((__int128)1 << 63) - 1",
     "Constant expression exceeds the supported 64-bit result range"},
    {"DivisionByZeroDirect", 32, "", "1 / 0", "Constant folding division by zero"},
    {"ModuloByZeroDirect", 32, "", "1 % (2 - 2)", "Constant folding modulo by zero"},
    {"DivisionByZeroBig", 32, "", "(1 << 1) / 0", "Constant folding division by zero"},
    {"Variable", 32, "int x;", "x + 1",
     std::string("Expression is not an integer constant expression\nExpression: x\n"
                 "Expression type: int32\n") +
         kNotConstant},
    {"IncrementNotConstant", 32, "int x;", "(x++) << 1",
     std::string("Expression is not an integer constant expression\nExpression: (x++)\n"
                 "Expression type: int32\n") +
         kNotConstant},
    {"FloatCast", 32, "", "(int)1.5",
     std::string("Expression is not an integer constant expression\nExpression: 1.5\n"
                 "Expression type: double\n") +
         kNotConstant},
};

TEST(ConstEvalDeathTest, StrictMessages) {
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, so a change to a hint line breaks a row just as a change to the
    // first line does.
    EXPECT_EQ(FatalOf([&] { ValueOf(c.arch, c.decls, c.expr); }), c.want);
  }
}

// An expression for the checking mode, which may hold variables and calls and is searched for
// shifts that are forbidden in its constant parts.
struct CheckCase {
  const char *name;
  const char *expr;
  const char *want;  // "" when nothing is reported
};

// A constant count is enough for a report, so "x << 40" is reported though x is unknown. Operands
// that may not be evaluated stay silent: both arms when the condition is unknown, the arm a
// constant condition rejects, and the right side of "0 && ...". Division by zero is not reported
// in this mode, unlike in kFatalCases.
const CheckCase kCheckCases[] = {
    {"SumWithBadShift", "x + (1 << 40)",
     "Shift count is outside the range [0, 32) in a constant expression"},
    {"OnlyCountConstant", "x << 40",
     "Shift count is outside the range [0, 32) in a constant expression"},
    {"ConditionNotConstant", "y ? 1 << 40 : 0", ""},
    {"ConstantConditionChoosesBadShift", "1 ? 1 << 40 : 0",
     "Shift count is outside the range [0, 32) in a constant expression"},
    {"ConstantConditionSkipsBadShift", "0 ? 1 << 40 : 0", ""},
    {"PlainShiftOfVariable", "x << 2", ""},
    {"ShiftOfSum", "(x + 1) >> 3", ""},
    {"NegativeConstantInsideCall", "f(-1 << 1)",
     "Negative left operand of left shift in a constant expression"},
    {"DivisionByZeroTolerated", "(1 / 0) << 1", ""},
    {"AndWithoutShiftOnRight", "x && y", ""},
    {"AndDecidedByLeft", "0 && (1 << 40)", ""},
};

TEST(ConstEvalTest, CheckingModeReportsOnlyForbiddenShifts) {
  for (const CheckCase &c : kCheckCases) {
    SCOPED_TRACE(c.name);
    std::string got = FatalOf([&] {
      Session s;
      // The same three declarations stand before each row, so a row may use x, y and f without
      // declaring them.
      ConstExprCheckShifts(s.Run(std::string("int x; int y; int f(int a);\nint __probe = ") +
                                 c.expr + ";\n"));
      // Reached only when the check returns without a report. The exit makes FatalOf give "<exit
      // 0>", so silence has a text of its own to compare.
      exit(0);
    });
    // An empty want stands for silence and is turned into the text that the exit above produces.
    EXPECT_EQ(got, *c.want == '\0' ? std::string("<exit 0>") : std::string(c.want));
  }
}

// Reaches the bad shift through an array designator. The list is only parsed here, not run through
// the session, so the test itself has to give a type to the node it wants checked.
TEST(ConstEvalTest, InitializerCheckWalksDesignatorsAndNestedLists) {
  std::string got = FatalOf([] {
    Session s;
    parser_test::Recorder rec;
    parser_test::ParseOk("int a[4] = { [1 << 40] = 1 };", &rec);
    // The initializer hangs off the first declarator of the first recorded item, and its first
    // entry carries the designator [1 << 40].
    ParsedInitializer *init = rec.At(0)->declaration.declarators->init;
    // Only typed nodes carry constants; the walk must reach the designator.
    TypeCheckExpr(init->items->designators->index);
    // The index is the only expression typed above, so the message can come only from the walk
    // entering the designators.
    ConstExprCheckInitializer(init);
    exit(0);
  });
  EXPECT_EQ(got, "Shift count is outside the range [0, 32) in a constant expression");
}

// The result has more than two values: 0 for a constant zero, as (3 << 1) - 6 is, and -1 for an
// expression that is not constant. A caller must not use it as a plain condition, because -1
// counts as true.
TEST(ConstEvalTest, TruthOfConstantsAndNonConstants) {
  Session s;
  ParsedExpr *e = s.Run("int x;\nint __probe = (3 << 1) - 6;\n");
  EXPECT_EQ(ConstExprTruth(e, CONST_EVAL_TOLERANT), 0);
  // A second session, because its text declares x and __probe again.
  Session t;
  ParsedExpr *v = t.Run("int x;\nint __probe = x << 1;\n");
  EXPECT_EQ(ConstExprTruth(v, CONST_EVAL_TOLERANT), -1);
}

// ---- Array bounds ------------------------------------------------------------------

struct BoundCase {
  const char *name;
  // Must declare a variable named a, or one named p if the text has a '*' in it, since the test
  // picks the name to look up by that character.
  const char *decl;
  const char *want;  // the declared type of a, or the fatal message and hints
};

// Bounds are judged at full width: 4294967296 is 2^32, whose low 32 bits are zero, so a cut to int
// would make it look like the legal bound 0. A bound that fits may still give too large an object:
// 1073741824 ints of 4 bytes are 2^32 bytes, and so are 65536 * 65536 chars. The size 8 in
// SizeofBound comes from a 4-byte long at offset 4.
const BoundCase kBoundCases[] = {
    {"DirectBound", "int a[2 + 3];", "int32 [5]"},
    {"ShiftBound", "int a[1 << 3];", "int32 [8]"},
    {"NestedBounds", "int a[3][2];", "int32 [3][2]"},
    {"EnumeratorBound", "enum E { N = 4 }; int a[N];", "int32 [4]"},
    {"SizeofBound", "struct S { char c; long l; }; char a[sizeof(struct S)];", "int8 [8]"},
    {"ZeroLength", "int a[0];", "int32 [0]"},
    {"LargestBound", "char a[2147483647];", "int8 [2147483647]"},
    {"NegativeBound", "int a[-1];",
     "Array with a negative size\nArray bound evaluates to -1.\nC array bounds must be "
     "non-negative integer constants; use a positive constant or change this object to a "
     "pointer if the size is not known here.\n"},
    {"NegativeBelowInt", "int a[-4294967296LL];",
     "Array with a negative size\nArray bound evaluates to -4294967296.\nC array bounds must be "
     "non-negative integer constants; use a positive constant or change this object to a "
     "pointer if the size is not known here.\n"},
    {"NotZeroLengthWhenLowBitsAreZero", "char a[4294967296];",
     "Array with a size above 2147483647\nArray bound evaluates to 4294967296.\nArray bounds "
     "above 2147483647 are not supported.\n"},
    {"UnsignedAboveIntRange", "char a[2147483648u];",
     "Array with a size above 2147483647\nArray bound evaluates to 2147483648.\nArray bounds "
     "above 2147483647 are not supported.\n"},
    {"SizeOverflow", "int a[1073741824];",
     "Cannot compute size of type: it exceeds 2147483647 bytes."},
    {"NestedSizeOverflow", "char a[65536][65536];",
     "Cannot compute size of type: it exceeds 2147483647 bytes."},
    {"UnknownSize", "int (*p)[];",
     "Array with unknown size\nArray type has no explicit bound. Local arrays and complete "
     "object types must specify a constant size.\n"},
};

TEST(ArrayBoundsTest, FoldedBoundsAndTheirLimits) {
  for (const BoundCase &c : kBoundCases) {
    SCOPED_TRACE(c.name);
    std::string got = FatalOf([&] {
      Session s;
      s.Run(c.decl);
      std::string type = s.DeclaredType(strchr(c.decl, '*') != nullptr ? "p" : "a");
      // Sizes of what was declared are computed as well.
      EnvBinding *b = EnvLookupBinding(strchr(c.decl, '*') != nullptr ? "p" : "a", &s.env);
      // Called only to bring out a size error; the result is dropped. If it is fatal, the type is
      // not printed and the message alone is what comes back.
      CTypeSizeOf(b->progvar->ctype);
      // Goes to stderr so that FatalOf hands it back behind the "<exit 0>" of the normal exit.
      fputs(type.c_str(), stderr);
      exit(0);
    });
    // Drops the 8 characters of "<exit 0>" and leaves the type, such as "int32 [5]". A fatal
    // message has no such prefix and is compared whole.
    if (got.rfind("<exit 0>", 0) == 0) got = got.substr(8);
    EXPECT_EQ(got, c.want);
  }
}

// ---- Sizes and layout -------------------------------------------------------------------

struct RecordOf {
  // Held as a member because record is looked up in its environment and must not be used after the
  // session is gone.
  Session s;
  RecordInfo *record;
  RecordOf(int32_t arch, const char *text, const char *tag, bool is_union = false) : s(arch) {
    s.Run(text);
    record = EnvLookupRecordTag(tag, &s.env);
    EXPECT_NE(record, nullptr);
    // The stored flag is a number, so the bool is turned into 1 or 0 before the comparison.
    EXPECT_EQ(record->is_union, is_union ? 1 : 0);
  }
  // Walks the field list by name. A missing field gives -1, which no test here expects as an
  // offset, so a misspelt name fails.
  int32_t Offset(const char *field) {
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      if (strcmp(f->name, field) == 0) return f->offset;
    }
    return -1;
  }
};

TEST(LayoutTest, StructAndUnionLayouts) {
  {
    // i moves from 1 up to 4 for its alignment, d follows at 8, and the end at 9 is rounded up to
    // 12 so that the next element of an array is aligned too.
    RecordOf r(32, "struct S { char c; int i; char d; };", "S");
    EXPECT_EQ(r.Offset("c"), 0);
    EXPECT_EQ(r.Offset("i"), 4);
    EXPECT_EQ(r.Offset("d"), 8);
    EXPECT_EQ(r.record->size, 12u);
    EXPECT_EQ(r.record->align, 4u);
  }
  {
    // The same text under both models: an 8-byte long sits at 8 and ends at 16, a 4-byte one sits
    // at 4 and ends at 8.
    RecordOf r64(64, "struct L { char c; long l; };", "L");
    EXPECT_EQ(r64.Offset("l"), 8);
    EXPECT_EQ(r64.record->size, 16u);
    EXPECT_EQ(r64.record->align, 8u);
    RecordOf r32(32, "struct L { char c; long l; };", "L");
    EXPECT_EQ(r32.Offset("l"), 4);
    EXPECT_EQ(r32.record->size, 8u);
  }
  {
    // The largest member has 5 bytes, but the int asks for alignment 4, so the size is rounded up
    // to 8.
    RecordOf u(32, "union U { char c[5]; int i; };", "U", true);
    EXPECT_EQ(u.record->size, 8u);
    EXPECT_EQ(u.record->align, 4u);
    EXPECT_EQ(u.Offset("c"), 0);
    EXPECT_EQ(u.Offset("i"), 0);
  }
  {
    // An array of length zero takes no bytes yet still aligns: d is placed at 8, and the struct
    // gets alignment 8 and size 8 from it.
    RecordOf z(32, "struct Z { char c; double d[0]; };", "Z");
    EXPECT_EQ(z.Offset("d"), 8);
    EXPECT_EQ(z.record->size, 8u);
    EXPECT_EQ(z.record->align, 8u);
  }
  {
    // The inner struct has size and alignment 2, so it goes to offset 2 and not 8; the 8-byte
    // pointer then moves from 4 to 8.
    RecordOf n(64, "struct In { short s; }; struct Out { char c; struct In in; int *p; };",
               "Out");
    EXPECT_EQ(n.Offset("in"), 2);
    EXPECT_EQ(n.Offset("p"), 8);
    EXPECT_EQ(n.record->size, 16u);
  }
  {
    // With no fields the size stays 0 and the alignment 1, never 0, which RoundUpToGranularity
    // refuses.
    RecordOf e(32, "struct E { };", "E");
    EXPECT_EQ(e.record->size, 0u);
    EXPECT_EQ(e.record->align, 1u);
  }
}

TEST(LayoutDeathTest, OverflowAndRounding) {
  EXPECT_EQ(FatalOf([] {
              Session s;
              // The array alone just fits; placing x after it would need the offset rounded up to
              // 2147483648.
              s.Run("struct B { char a[2147483647]; int x; };");
            }),
            "Cannot compute size of type: it exceeds 2147483647 bytes.");
  EXPECT_EQ(FatalOf([] {
              Session s;
              // Chars need no padding, so here it is the sum that passes the limit: 2147483646 + 2
              // = 2147483648.
              s.Run("struct B { char a[2147483646]; char b[2]; };");
            }),
            "Cannot compute size of type: it exceeds 2147483647 bytes.");
  EXPECT_EQ(FatalOf([] { RoundUpToGranularity(3, 0); }),
            "Cannot round up by non-positive granularity 0");
  EXPECT_EQ(FatalOf([] { RoundUpToGranularity(-1, 4); }), "Cannot round up negative value -1");
  // 2147483647 is odd, so the next multiple of 2 is one more than int32_t can hold.
  EXPECT_EQ(FatalOf([] { RoundUpToGranularity(2147483647, 2); }),
            "Rounding 2147483647 up by granularity 2 would overflow");
  EXPECT_EQ(FatalOf([] { StructLayout(nullptr); }), "Cannot compute layout of NULL struct");
  EXPECT_EQ(FatalOf([] { UnionLayout(nullptr); }), "Cannot compute layout of NULL union");
}

TEST(LayoutTest, RoundingAndBareFieldLists) {
  EXPECT_EQ(RoundUpToGranularity(0, 8), 0);
  EXPECT_EQ(RoundUpToGranularity(9, 8), 16);
  EXPECT_EQ(RoundUpToGranularity(16, 8), 16);
  EXPECT_EQ(IntMax(-3, 2), 2);
  Session s;
  s.Run("struct S { char c; int i; };");
  RecordInfo *r = EnvLookupRecordTag("S", &s.env);
  int32_t size = 0, align = 0;
  // The layout goes on from 1 byte used and alignment 2: c lands at 1, i at 4, and the end is 8.
  // The larger alignment, 4, wins.
  EXPECT_EQ(StructLayoutFields(r->fields, 1, 2, &size, &align), 8);
  EXPECT_EQ(align, 4);
  // Both members are smaller than the 6 bytes given, so 6 stays the largest size, and alignment 8
  // rounds it up to 8.
  EXPECT_EQ(UnionLayoutFields(r->fields, 6, 8, &size, &align), 8);
  EXPECT_EQ(align, 8);
}

TEST(SizeOfTest, ParsedTypeSizesUnderBothModels) {
  struct Case {
    const char *decl;
    int32_t arch;
    int32_t size;
    int32_t align;
  };
  const Case cases[] = {
      {"long a;", 32, 4, 4},          {"long a;", 64, 8, 8},       {"int *a;", 64, 8, 8},
      {"double a[3];", 32, 24, 8},    {"enum E { X } a;", 32, 4, 4}, {"char a[0];", 32, 0, 1},
      {"typedef short T; T a[2];", 32, 4, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.decl) + " arch " + std::to_string(c.arch));
    Session s(c.arch);
    parser_test::Recorder rec;
    parser_test::ParseOk(c.decl, &rec);
    // The typedef row has two items, and the variable to measure is in the last one.
    PartialProgram *last = rec.items.back().item;
    s.Run(c.decl);  // declares the typedef of a row
    // Works on copies, so that freeing tn at the end of the round leaves the recorded item alone.
    ParsedTypeName *tn = ParsedTypeNameNew(ParsedTypeSpecCopy(last->declaration.spec),
                                           ParsedDeclaratorCopy(last->declaration.declarators->declarator));
    // The returned text is not looked at, only freed; the steps below read tn->type.
    free(const_cast<char *>(ParsedTypeNameConvert(tn)));
    // The enum definition of the copy would be a second definition.
    if (tn->type->kind == PTY_ENUM_DEF) {
      ParsedTypeFree(tn->type);
      // Refers by tag to the enum that s.Run has already declared, so an enum row must use the tag
      // E.
      tn->type = ParsedTypeEnum(xstrdup("E"));
    }
    // The order matters: names are resolved first, then bounds folded, then sizes taken.
    // SizeOfDeathTest shows that asking for the size of an unresolved type is fatal.
    ResolveTypeNames(tn->type, &s.env);
    ArrayBoundsEvalInType(tn->type);
    EXPECT_EQ(ParsedTypeSizeOf(tn->type), c.size);
    EXPECT_EQ(ParsedTypeAlignOf(tn->type), c.align);
    ParsedTypeNameFree(tn);
  }
}

TEST(SizeOfDeathTest, UnresolvedAndFunctionTypes) {
  struct Case {
    // A function and not a finished type, so that each type is built inside the call that is
    // expected to fail.
    ParsedType *(*make)();
    // Chooses the alignment query instead of the size query; each words its message differently.
    bool align;
    const char *want;
  };
  const Case cases[] = {
      {[] { return ParsedTypeStruct(xstrdup("S")); }, false,
       "Cannot compute size of unresolved struct type"},
      {[] { return ParsedTypeUnion(xstrdup("U")); }, true,
       "Cannot compute alignment of unresolved union type"},
      {[] { return ParsedTypeFunction(ParsedTypeBasic(PBT_INT), nullptr); }, false,
       "Cannot compute size of function or unresolved anonymous aggregate type"},
      {[] { return ParsedTypeTypedefName(xstrdup("T")); }, false,
       "Cannot compute size of unresolved type alias"},
      {[] { return ParsedTypeArray(ParsedTypeBasic(PBT_INT), nullptr); }, false,
       "Array with unknown size"},
      {[] { return static_cast<ParsedType *>(nullptr); }, false, "Cannot compute size of NULL type"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FatalOf([&] {
                PlainOutput = 1;
                ParsedType *t = sem_test::Kept(c.make());
                if (c.align) {
                  ParsedTypeAlignOf(t);
                } else {
                  ParsedTypeSizeOf(t);
                }
              }),
              c.want);
  }
}

}  // namespace
