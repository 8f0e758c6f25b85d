// Real and floating-point literals.
//
// RealLit keeps a real number exactly as written (decimal or hexadecimal);
// the logic never turns it into a machine number for reasoning. FloatLit is a
// C floating literal: its kind (from the suffix) and its text without the
// suffix. FloatValue is a machine value of one of the three kinds, held by
// value. RealLitRoundThroughFloats rounds a literal exactly (GMP integers,
// ties to even, gradual underflow) and writes the result back as a decimal.
//
// Numbers are always parsed and printed in the "C" locale, whatever the
// process locale says, so texts never carry a decimal comma.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <cstdio>

enum FloatKind : int32_t {
  FP_KIND_FP32 = 0,   // C float, logic type fp32
  FP_KIND_FP64 = 1,   // C double, logic type fp64
  FP_KIND_FP128 = 2,  // C long double, logic type fp128
};

struct RealLit {
  char *text;  // owned; never null or empty
};

struct FloatLit {
  FloatKind kind;
  RealLit *real;  // owned; the literal's text without its suffix
};

struct FloatValue {
  FloatKind kind;
  // One slot for every kind. Storing a value clears the whole slot first, so
  // the bytes a long double does not fill are zero for equality and naming.
  union {
    float f32;
    double f64;
    long double f128;
    unsigned char bytes[sizeof(long double)];
  } value;
};

RealLit *RealLitNew(const char *text);            // copies text; "Invalid real literal"
RealLit *RealLitFromFloatText(const char *text);  // drops one f/F/l/L suffix
RealLit *RealLitCopy(const RealLit *lit);         // null gives null
void RealLitFree(RealLit *lit);                   // null is ignored
char *RealLitText(const RealLit *lit);            // new copy; null gives null
bool RealLitEqual(const RealLit *a, const RealLit *b);
void RealLitPrint(const RealLit *lit, FILE *out);  // prover form; null prints nothing
// New literal: the exact decimal of lit rounded into first and then into
// second, or null when the text is malformed, too large, or overflows.
RealLit *RealLitRoundThroughFloats(FloatKind first, FloatKind second, const RealLit *lit);
// Rounds num/den (num >= 0, den > 0) in place; false on overflow or a bad kind.
bool RealLitRoundToFloatKind(mpz_t num, mpz_t den, FloatKind kind);
FloatKind FloatKindOfSuffix(const char *text);

FloatLit *FloatLitFromText(FloatLit *out, const char *text);
FloatLit *FloatLitFromValue(FloatLit *out, const FloatValue *value);
FloatLit *FloatLitInit(FloatLit *out, FloatKind kind, RealLit *lit);  // takes over lit
FloatLit *FloatLitCopy(FloatLit *out, const FloatLit *source);
void FloatLitDispose(FloatLit *lit);
char *FloatLitToText(const FloatLit *lit);
void FloatLitPrint(const FloatLit *lit, FILE *out);
bool FloatLitEqual(const FloatLit *a, const FloatLit *b);
// Takes over text: appends ".0" when asked and the text has no '.', 'e' or
// 'E', then "f" for fp32 or "L" for fp128. Null gives null.
char *FloatTextDecorate(char *text, FloatKind kind, bool add_point);

void FloatValueSetFp32(FloatValue *out, float number);
void FloatValueSetFp64(FloatValue *out, double number);
void FloatValueSetFp128(FloatValue *out, long double number);
char *FloatValueToText(const FloatValue *value);  // C source text; null gives null
void FloatValuePrintText(const FloatValue *value, FILE *out);
void FloatValuePrintProver(const FloatValue *value, FILE *out);
FloatValue *FloatValueFromText(FloatValue *out, const char *text);
FloatValue *FloatValueFromRealLit(FloatValue *out, FloatKind kind, const RealLit *lit);
char *FloatValueBitsName(const FloatValue *value);
bool FloatValueEqual(const FloatValue *a, const FloatValue *b);
