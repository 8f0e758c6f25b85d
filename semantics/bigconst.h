// Arbitrary-size signed integers for folding integer constants.
//
// Values are exact (no overflow) and always normalized: at least one digit,
// no leading zero digit unless the value is 0, and 0 is never negative.
//
// Ownership: every binary operation and BigConstLogicalNot/BigConstBitNot
// consume their operands (free them and return a new value); BigConstNegate
// works in place. Comparisons, copies, conversions and BigConstIsZero leave
// their arguments alone. Pass a BigConstCopy to keep an operand.
#pragma once

#include <cstdint>

struct BigConst {
  int32_t sign;     // 1 for a value of 0 or more, 0 for a negative value
  int32_t *digits;  // base-256 digits (0-255), least significant first; owned
  int32_t count;
};

BigConst *BigConstFromUint64(uint64_t value);
BigConst *BigConstCopy(const BigConst *value);
void BigConstFree(BigConst *value);  // null is ignored
bool BigConstIsZero(const BigConst *value);
BigConst *BigConstNegate(BigConst *value);  // in place; returns value

// The magnitude (sign ignored); more than 8 digits is the fatal symexec
// error "Constant size is too large".
uint64_t BigConstMagnitudeToInt64(const BigConst *value);
// "-0x0102" style, upper-case; "NULL" for null. Caller frees.
char *BigConstToHexString(const BigConst *value);
void BigConstPrint(const BigConst *value);  // the hex text and a newline on stdout

int32_t BigConstCompareMagnitude(const BigConst *a, const BigConst *b);
int32_t BigConstCompare(const BigConst *a, const BigConst *b);

BigConst *BigConstAdd(BigConst *a, BigConst *b);
BigConst *BigConstSub(BigConst *a, BigConst *b);
BigConst *BigConstMul(BigConst *a, BigConst *b);
// Truncating division and its remainder, as in C; a zero divisor is fatal.
BigConst *BigConstDiv(BigConst *a, BigConst *b);
BigConst *BigConstMod(BigConst *a, BigConst *b);
// Two's complement bitwise operations over the exact values.
BigConst *BigConstAnd(BigConst *a, BigConst *b);
BigConst *BigConstOr(BigConst *a, BigConst *b);
BigConst *BigConstXor(BigConst *a, BigConst *b);
// Amounts 0-255; the right shift is arithmetic (floor division).
BigConst *BigConstShiftLeft(BigConst *value, BigConst *amount);
BigConst *BigConstShiftRight(BigConst *value, BigConst *amount);
BigConst *BigConstLogicalNot(BigConst *value);
BigConst *BigConstBitNot(BigConst *value);  // -(value + 1)
// Null for a negative exponent. A result above 65536 bits is fatal.
BigConst *BigConstPow(BigConst *base, BigConst *exponent);
// The low width bits (width 0-255) in two's complement, read as signed or
// unsigned.
BigConst *BigConstSignedLastNBits(BigConst *value, BigConst *width);
BigConst *BigConstUnsignedLastNBits(BigConst *value, BigConst *width);
// The fatal message with which a shift by amount ("left" or "right")
// stops, and the one of a width of signed_last_nbits (is_signed) or
// unsigned_last_nbits; null when the operation does not stop. Caller frees.
char *BigConstShiftStop(const BigConst *amount, const char *direction);
char *BigConstWidthStop(const BigConst *width, bool is_signed);
