// Big-integer constants: sign and base-256 magnitude.
//
// The arithmetic works on magnitudes held in std::vector (least significant
// digit first) and builds a fresh normalized BigConst for every result.
// Bitwise operations use one digit more than the wider operand, so the
// two's complement pattern of every operand and of the result is exact.
#include "semantics/bigconst.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/diag.h"
#include "common/memory.h"

namespace {

using Mag = std::vector<int32_t>;

// Results above this many bits stop the power operation.
const int64_t kPowBitLimit = 65536;

// Keeps at least one digit, so zero is the single digit 0. MagIsZero, MagCompare and MagBitLength
// depend on this form.
void Trim(Mag *m) {
  while (m->size() > 1 && m->back() == 0) m->pop_back();
  if (m->empty()) m->push_back(0);
}

bool MagIsZero(const Mag &m) { return m.size() == 1 && m[0] == 0; }

// Builds the results of the arithmetic here, so they share one form: trimmed digits, sign 1 for
// zero and positive values, sign 0 for negative ones. Zero is forced to sign 1, which lets callers
// pass a computed sign without testing for it.
BigConst *Make(int32_t sign, Mag m) {
  Trim(&m);
  BigConst *v = static_cast<BigConst *>(xmalloc(sizeof(BigConst)));
  v->count = static_cast<int32_t>(m.size());
  v->digits = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * m.size()));
  memcpy(v->digits, m.data(), sizeof(int32_t) * m.size());
  v->sign = MagIsZero(m) ? 1 : sign;
  return v;
}

Mag MagOf(const BigConst *v) {
  // Null or a value without digits reads as zero.
  if (v == nullptr || v->count <= 0) return Mag{0};
  Mag m(v->digits, v->digits + v->count);
  Trim(&m);
  return m;
}

int32_t MagCompare(const Mag &a, const Mag &b) {
  // With trimmed inputs the longer number is the larger one, so digits are compared just for equal
  // lengths, from the top down.
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

Mag MagAdd(const Mag &a, const Mag &b) {
  // One digit more than the longer operand leaves room for the last carry: 255 + 1 gives the
  // digits 0, 1.
  size_t n = (a.size() > b.size() ? a.size() : b.size()) + 1;
  Mag r(n, 0);
  int32_t carry = 0;
  for (size_t i = 0; i < n; i++) {
    int32_t s = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    r[i] = s & 255;
    carry = s >> 8;
  }
  Trim(&r);
  return r;
}

// a - b with |a| >= |b|.
Mag MagSub(const Mag &a, const Mag &b) {
  Mag r(a.size(), 0);
  int32_t borrow = 0;
  for (size_t i = 0; i < a.size(); i++) {
    // Digits past the end of b count as zero. The borrow is gone after the top digit because a is
    // at least as large as b.
    int32_t d = a[i] - borrow - (i < b.size() ? b[i] : 0);
    borrow = 0;
    if (d < 0) {
      d += 256;
      borrow = 1;
    }
    r[i] = d;
  }
  Trim(&r);
  return r;
}

Mag MagMul(const Mag &a, const Mag &b) {
  Mag r(a.size() + b.size(), 0);
  for (size_t i = 0; i < a.size(); i++) {
    int64_t carry = 0;
    for (size_t j = 0; j < b.size(); j++) {
      // The largest value is 255 + 255 * 255 + 255 = 65535, so the carry stays within one digit.
      int64_t cur = r[i + j] + static_cast<int64_t>(a[i]) * b[j] + carry;
      r[i + j] = static_cast<int32_t>(cur & 255);
      carry = cur >> 8;
    }
    size_t k = i + b.size();
    // The carry lands just above the digits this row has written; the product of the two lengths
    // fits in the allocated size, so k stays in range.
    while (carry != 0) {
      int64_t cur = r[k] + carry;
      r[k] = static_cast<int32_t>(cur & 255);
      carry = cur >> 8;
      k++;
    }
  }
  Trim(&r);
  return r;
}

int64_t MagBitLength(const Mag &m) {
  if (MagIsZero(m)) return 0;
  int32_t top = m.back();
  // Full digits below the top count 8 bits each, and the top digit adds its used bits: 256 is
  // stored as 0, 1 and gives 8 + 1 = 9.
  int64_t bits = static_cast<int64_t>(m.size() - 1) * 8;
  while (top != 0) {
    bits++;
    top >>= 1;
  }
  return bits;
}

// Binary long division of magnitudes, bit by bit from the top of a.
void MagDivMod(const Mag &a, const Mag &b, Mag *quotient, Mag *remainder) {
  Mag q(a.size(), 0);
  Mag r{0};
  for (size_t i = a.size(); i-- > 0;) {
    for (int bit = 7; bit >= 0; bit--) {
      // r = r * 2 + bit
      int32_t carry = (a[i] >> bit) & 1;
      for (size_t k = 0; k < r.size(); k++) {
        int32_t d = (r[k] << 1) | carry;
        r[k] = d & 255;
        carry = d >> 8;
      }
      if (carry != 0) r.push_back(carry);
      // The remainder was below b before doubling, so 2r + 1 is below 2b and one subtraction is
      // enough. For 13 / 5 the remainder runs 1, 3, 6 - 5 = 1, 3, giving quotient 2 and remainder
      // 3. Callers reject a zero divisor first.
      if (MagCompare(r, b) >= 0) {
        r = MagSub(r, b);
        q[i] |= 1 << bit;
      }
    }
  }
  Trim(&q);
  Trim(&r);
  *quotient = q;
  *remainder = r;
}

Mag MagShiftLeft(const Mag &a, int32_t amount) {
  // Whole digits are moved by the index and the other 0 to 7 bits by shifting with a carry. For
  // 255 by 9, bytes and bits are both 1, and the digits become 0, 254, 1.
  int32_t bytes = amount / 8, bits = amount % 8;
  Mag r(a.size() + bytes + 1, 0);
  int32_t carry = 0;
  for (size_t i = 0; i < a.size(); i++) {
    int32_t d = (a[i] << bits) | carry;
    r[i + bytes] = d & 255;
    carry = d >> 8;
  }
  r[a.size() + bytes] = carry;
  Trim(&r);
  return r;
}

Mag MagShiftRight(const Mag &a, int32_t amount) {
  size_t bytes = static_cast<size_t>(amount / 8);
  int32_t bits = amount % 8;
  if (bytes >= a.size()) return Mag{0};
  Mag r(a.size() - bytes, 0);
  for (size_t i = 0; i < r.size(); i++) {
    // A result digit joins the high bits of one digit with the low bits of the next. For 300
    // (digits 44, 1) by 2 this is 11 | 64 = 75.
    int32_t lo = a[i + bytes] >> bits;
    int32_t hi = i + bytes + 1 < a.size() ? (a[i + bytes + 1] << (8 - bits)) & 255 : 0;
    r[i] = bits == 0 ? a[i + bytes] : (lo | hi);
  }
  Trim(&r);
  return r;
}

// The value as `count` digits of two's complement (taken modulo 256^count).
Mag ToTwos(const BigConst *v, size_t count) {
  Mag m = MagOf(v);
  Mag r(count, 0);
  for (size_t i = 0; i < count && i < m.size(); i++) r[i] = m[i];
  // A negative value is inverted and incremented across the whole width, so the sign fills the
  // upper digits: -1 in two digits is 255, 255.
  if (v->sign == 0) {
    int32_t carry = 1;
    for (size_t i = 0; i < count; i++) {
      int32_t d = (255 - r[i]) + carry;
      r[i] = d & 255;
      carry = d >> 8;
    }
  }
  return r;
}

// A two's complement pattern back into sign and magnitude; negative decides.
BigConst *FromTwos(Mag r, bool negative) {
  if (negative) {
    int32_t carry = 1;
    for (size_t i = 0; i < r.size(); i++) {
      int32_t d = (255 - r[i]) + carry;
      r[i] = d & 255;
      carry = d >> 8;
    }
    // A carry out of the top digit means the magnitude is 256^count.
    if (carry != 0) r.push_back(carry);
  }
  return Make(negative ? 0 : 1, r);
}

BigConst *Zero() { return Make(1, Mag{0}); }

BigConst *SignedSum(int32_t sign_a, const Mag &a, int32_t sign_b, const Mag &b) {
  // Equal signs add and different signs subtract the smaller magnitude from the larger, whose sign
  // wins: 5 and -8 give -3. Equal magnitudes reach the last line, where Make turns the zero
  // non-negative.
  if (sign_a == sign_b) return Make(sign_a, MagAdd(a, b));
  if (MagCompare(a, b) > 0) return Make(sign_a, MagSub(a, b));
  return Make(sign_b, MagSub(b, a));
}

// The single-digit amount of a shift.
int32_t ShiftAmount(const BigConst *amount, const char *direction) {
  if (char *stop = BigConstShiftStop(amount, direction)) FatalSymexecError("%s", stop);
  // The checks leave a single non-negative digit, so the amount is 0 to 255.
  return amount->digits[0];
}

enum BitOp { BIT_AND, BIT_OR, BIT_XOR };

BigConst *Bitwise(BigConst *a, BigConst *b, BitOp op) {
  size_t w = static_cast<size_t>(a->count > b->count ? a->count : b->count) + 1;
  Mag x = ToTwos(a, w), y = ToTwos(b, w);
  Mag r(w, 0);
  bool negative = false;
  bool na = a->sign == 0, nb = b->sign == 0;
  for (size_t i = 0; i < w; i++) {
    switch (op) {
      case BIT_AND:
        r[i] = x[i] & y[i];
        break;
      case BIT_OR:
        r[i] = x[i] | y[i];
        break;
      case BIT_XOR:
        r[i] = x[i] ^ y[i];
        break;
    }
  }
  // The sign follows from applying the operation to the two sign bits. For -2 & 3 the digits are
  // 254, 255 and 3, 0, giving 2 with a positive sign; -1 ^ 1 gives 254, 255 with a negative sign,
  // which is -2.
  switch (op) {
    case BIT_AND:
      negative = na && nb;
      break;
    case BIT_OR:
      negative = na || nb;
      break;
    case BIT_XOR:
      negative = na != nb;
      break;
  }
  BigConstFree(a);
  BigConstFree(b);
  return FromTwos(r, negative);
}

BigConst *LastNBits(BigConst *value, BigConst *width, bool is_signed) {
  if (char *stop = BigConstWidthStop(width, is_signed)) FatalSymexecError("%s", stop);
  int32_t n = width->digits[0];
  // Width 0 is handled apart because there would be no top digit to mask.
  if (n == 0) {
    BigConstFree(value);
    BigConstFree(width);
    return Zero();
  }
  // Rounds the width up to whole digits, so 12 bits take 2. ToTwos drops everything above them,
  // and the mask on the top digit removes the rest.
  size_t c = static_cast<size_t>((n + 7) / 8);
  Mag r = ToTwos(value, c);
  BigConstFree(value);
  BigConstFree(width);
  int32_t k = n % 8;
  int32_t &top = r[c - 1];
  if (!is_signed) {
    if (k != 0) top &= (1 << k) - 1;
    return Make(1, r);
  }
  bool negative;
  // The highest kept bit is the sign and is copied into the unused bits of the top digit before
  // converting back. For 29 at width 5, bit 4 is set, 29 | 224 = 253, and the result is -3.
  if (k != 0) {
    top &= (1 << k) - 1;
    negative = ((top >> (k - 1)) & 1) != 0;
    if (negative) top |= (255 << k) & 255;
  } else {
    negative = (top & 128) != 0;
  }
  return FromTwos(r, negative);
}

}  // namespace

BigConst *BigConstFromUint64(uint64_t value) {
  Mag m;
  // The loop body runs before the test so that 0 still yields one digit.
  do {
    m.push_back(static_cast<int32_t>(value & 255));
    value >>= 8;
  } while (value != 0);
  return Make(1, m);
}

BigConst *BigConstCopy(const BigConst *value) {
  if (value == nullptr) return nullptr;
  return Make(value->sign, MagOf(value));
}

void BigConstFree(BigConst *value) {
  if (value == nullptr) return;
  free(value->digits);
  free(value);
}

bool BigConstIsZero(const BigConst *value) {
  // Compares against the normalized form of zero; null does not count as zero.
  return value != nullptr && value->count == 1 && value->digits[0] == 0;
}

BigConst *BigConstNegate(BigConst *value) {
  if (value == nullptr) return nullptr;
  // Changes the operand in place and returns the same object, unlike the operations that build a
  // fresh result. Zero keeps sign 1.
  if (!BigConstIsZero(value)) value->sign = value->sign ? 0 : 1;
  return value;
}

// The sign is ignored, so -1 gives 1, and a caller has to look at it separately. Up to 8 digits
// fit; a longer constant is reported with its hex text.
uint64_t BigConstMagnitudeToInt64(const BigConst *value) {
  if (value == nullptr || value->count <= 0) return 0;
  if (value->count > 8) {
    char *text = BigConstToHexString(value);
    AddErrorNote("The constant is: ");
    AddErrorNote("%s\n", text);
    free(text);
    FatalSymexecError("Constant size is too large");
  }
  uint64_t result = 0;
  for (int32_t i = value->count; i-- > 0;) {
    result = result * 256 + static_cast<uint64_t>(value->digits[i]);
  }
  return result;
}

char *BigConstToHexString(const BigConst *value) {
  if (value == nullptr) return xstrdup("NULL");
  if (value->count <= 0) {
    return xformat("Invalid constant size, The constant size is %d\n", value->count);
  }
  StrBuf buf = StrBufNew();
  if (value->sign == 0) StrBufAppendChar(&buf, '-');
  StrBufAppend(&buf, "0x");
  // Two hex digits are written per stored digit from the top down, so 1 reads 0x01 and -256 reads
  // -0x0100. The caller frees the returned string.
  for (int32_t i = value->count; i-- > 0;) StrBufAppendF(&buf, "%02X", value->digits[i] & 255);
  return StrBufDetach(&buf);
}

void BigConstPrint(const BigConst *value) {
  if (value != nullptr && value->count < 1) {
    FatalSymexecError("Cannot print constant with invalid size %d", value->count);
  }
  char *text = BigConstToHexString(value);
  printf("%s\n", text);
  free(text);
}

int32_t BigConstCompareMagnitude(const BigConst *a, const BigConst *b) {
  return MagCompare(MagOf(a), MagOf(b));
}

int32_t BigConstCompare(const BigConst *a, const BigConst *b) {
  // Different signs settle the order at once, which works because zero is not stored with a
  // negative sign. For two negatives the order of the magnitudes is reversed.
  if (a->sign != b->sign) return a->sign ? 1 : -1;
  int32_t c = BigConstCompareMagnitude(a, b);
  return a->sign ? c : -c;
}

// Frees both operands, like the other two-operand operations, so the two arguments must be
// distinct objects that the caller no longer uses.
BigConst *BigConstAdd(BigConst *a, BigConst *b) {
  BigConst *r = SignedSum(a->sign, MagOf(a), b->sign, MagOf(b));
  BigConstFree(a);
  BigConstFree(b);
  return r;
}

BigConst *BigConstSub(BigConst *a, BigConst *b) {
  // Subtracts by adding with the sign of b flipped, without touching b. Zero keeps sign 1, as it
  // has in the normalized form.
  int32_t flipped = BigConstIsZero(b) ? 1 : (b->sign ? 0 : 1);
  BigConst *r = SignedSum(a->sign, MagOf(a), flipped, MagOf(b));
  BigConstFree(a);
  BigConstFree(b);
  return r;
}

BigConst *BigConstMul(BigConst *a, BigConst *b) {
  BigConst *r = Make(a->sign == b->sign ? 1 : 0, MagMul(MagOf(a), MagOf(b)));
  BigConstFree(a);
  BigConstFree(b);
  return r;
}

BigConst *BigConstDiv(BigConst *a, BigConst *b) {
  if (BigConstIsZero(b)) {
    BigConstFree(a);
    BigConstFree(b);
    FatalSymexecError("Constant folding division by zero");
  }
  Mag q, r;
  MagDivMod(MagOf(a), MagOf(b), &q, &r);
  // The quotient is cut toward zero, as in C: -7 / 2 gives -3.
  BigConst *result = Make(a->sign == b->sign ? 1 : 0, q);
  BigConstFree(a);
  BigConstFree(b);
  return result;
}

BigConst *BigConstMod(BigConst *a, BigConst *b) {
  if (BigConstIsZero(b)) {
    BigConstFree(a);
    BigConstFree(b);
    FatalSymexecError("Constant folding modulo by zero");
  }
  Mag q, r;
  MagDivMod(MagOf(a), MagOf(b), &q, &r);
  // The remainder takes the sign of the dividend, which matches BigConstDiv: -7 mod 2 is -1, and
  // -3 * 2 - 1 is -7 again.
  BigConst *result = Make(a->sign, r);
  BigConstFree(a);
  BigConstFree(b);
  return result;
}

BigConst *BigConstAnd(BigConst *a, BigConst *b) { return Bitwise(a, b, BIT_AND); }
BigConst *BigConstOr(BigConst *a, BigConst *b) { return Bitwise(a, b, BIT_OR); }
BigConst *BigConstXor(BigConst *a, BigConst *b) { return Bitwise(a, b, BIT_XOR); }

// Returns null for an amount from 0 to 255, otherwise a message the caller owns. An amount of -300
// is reported as too large, not as negative.
char *BigConstShiftStop(const BigConst *amount, const char *direction) {
  // The digit count is checked before the sign.
  if (amount->count > 1) {
    char *text = BigConstToHexString(amount);
    char *stop = xformat("Constant folding %s shift amount is too large: %s", direction, text);
    free(text);
    return stop;
  }
  if (amount->sign == 0) return xformat("Constant folding %s shift amount is negative", direction);
  return nullptr;
}

char *BigConstWidthStop(const BigConst *width, bool is_signed) {
  const char *fn = is_signed ? "signed_last_nbits" : "unsigned_last_nbits";
  // The sign is checked before the digit count.
  if (width->sign == 0) return xformat("Constant folding %s width is negative", fn);
  if (width->count > 1) {
    char *text = BigConstToHexString(width);
    char *stop = xformat("Constant folding %s width is too large: %s", fn, text);
    free(text);
    return stop;
  }
  return nullptr;
}

BigConst *BigConstShiftLeft(BigConst *value, BigConst *amount) {
  int32_t n = ShiftAmount(amount, "left");
  // The magnitude is shifted and the sign kept, so this multiplies by a power of two: -3 by 2
  // gives -12.
  BigConst *r = Make(value->sign, MagShiftLeft(MagOf(value), n));
  BigConstFree(value);
  BigConstFree(amount);
  return r;
}

BigConst *BigConstShiftRight(BigConst *value, BigConst *amount) {
  int32_t n = ShiftAmount(amount, "right");
  Mag m = MagOf(value);
  BigConst *r;
  if (value->sign) {
    r = Make(1, MagShiftRight(m, n));
  } else {
    // floor(-m / 2^n) = -((m + 2^n - 1) >> n)
    Mag bias = MagSub(MagShiftLeft(Mag{1}, n), Mag{1});
    // Adding the bias first rounds toward minus infinity, like an arithmetic shift: for -5 by 1
    // the bias is 1 and 6 >> 1 = 3 gives -3.
    r = Make(0, MagShiftRight(MagAdd(m, bias), n));
  }
  BigConstFree(value);
  BigConstFree(amount);
  return r;
}

BigConst *BigConstLogicalNot(BigConst *value) {
  bool zero = BigConstIsZero(value);
  BigConstFree(value);
  return BigConstFromUint64(zero ? 1 : 0);
}

BigConst *BigConstBitNot(BigConst *value) {
  // Uses the identity ~v = -(v + 1), which needs no fixed width: 0 gives -1, and -1 gives 0.
  BigConst *plus_one = BigConstAdd(value, BigConstFromUint64(1));
  return BigConstNegate(plus_one);
}

BigConst *BigConstPow(BigConst *base, BigConst *exponent) {
  // A negative exponent has no integer result in general; null tells the caller so, and both
  // operands are already freed.
  if (exponent->sign == 0) {
    BigConstFree(base);
    BigConstFree(exponent);
    return nullptr;
  }
  Mag b = MagOf(base);
  Mag e = MagOf(exponent);
  bool odd = (e[0] & 1) != 0;
  int32_t base_sign = base->sign;
  BigConstFree(base);
  BigConstFree(exponent);
  // 0, 1 and -1 take any exponent without computing.
  if (MagIsZero(b)) return BigConstFromUint64(MagIsZero(e) ? 1 : 0);
  if (b.size() == 1 && b[0] == 1) return Make(base_sign || !odd ? 1 : 0, Mag{1});
  // |base| >= 2: the result has more than `exponent` bits.
  if (MagBitLength(e) > 17 || MagCompare(e, MagShiftLeft(Mag{1}, 16)) >= 0) {
    FatalSymexecError("Constant folding power result exceeds 65536 bits");
  }
  Mag result{1};
  Mag work = b;
  int64_t bits = MagBitLength(e);
  for (int64_t i = 0; i < bits; i++) {
    // Walks the exponent from its lowest bit and multiplies in the matching square. For 3 to the
    // 5th, work runs 3, 9, 81 and result becomes 3, then 243.
    if ((e[static_cast<size_t>(i / 8)] >> (i % 8)) & 1) {
      result = MagMul(result, work);
      if (MagBitLength(result) > kPowBitLimit) {
        FatalSymexecError("Constant folding power result exceeds 65536 bits");
      }
    }
    // Squaring stops once no higher exponent bit is left to use it.
    if (i + 1 < bits) {
      work = MagMul(work, work);
      // Stopping on an oversized square is exact: the top exponent bit is still ahead, so this
      // square or a larger one would go into the result.
      if (MagBitLength(work) > kPowBitLimit) {
        FatalSymexecError("Constant folding power result exceeds 65536 bits");
      }
    }
  }
  return Make(base_sign || !odd ? 1 : 0, result);
}

BigConst *BigConstSignedLastNBits(BigConst *value, BigConst *width) {
  // Reads the low bits as a signed number: 200 at width 8 gives -56.
  return LastNBits(value, width, true);
}

BigConst *BigConstUnsignedLastNBits(BigConst *value, BigConst *width) {
  // Reads the low bits as a non-negative number: -1 at width 8 gives 255.
  return LastNBits(value, width, false);
}
