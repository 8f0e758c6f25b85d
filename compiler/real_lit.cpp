// Real and floating-point literals: texts, machine values and exact rounding.
#include "compiler/real_lit.h"

#include "common/diag.h"
#include "common/memory.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Switches the calling thread to the "C" locale for one parse or format, so
// a process locale with a decimal comma never leaks into literal texts.
class CLocaleScope {
 public:
  // The "C" locale object is made once, on first use, and kept for the rest of the run. uselocale
  // changes the calling thread only and hands back the locale it replaced, which the destructor
  // needs.
  CLocaleScope() {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    previous_ = c_locale != static_cast<locale_t>(0) ? uselocale(c_locale) : static_cast<locale_t>(0);
  }
  ~CLocaleScope() {
    // A null previous_ means newlocale failed and nothing was switched, so there is nothing to
    // restore.
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  // A copy would restore the old locale a second time, possibly in the middle of another scope.
  CLocaleScope(const CLocaleScope &) = delete;
  CLocaleScope &operator=(const CLocaleScope &) = delete;

 private:
  locale_t previous_;
};

// GMP integers released on every path out of a scope.
struct Mpz {
  mpz_t v;
  // mpz_init also sets the value to 0, so the digit loops below can start accumulating without an
  // assignment.
  Mpz() { mpz_init(v); }
  ~Mpz() { mpz_clear(v); }
  // Copying would share the limb storage between two objects and clear it twice.
  Mpz(const Mpz &) = delete;
  Mpz &operator=(const Mpz &) = delete;
};

// The limits of one binary format; the smallest subnormal exponent is derived from both fields in
// RealLitRoundToFloatKind.
struct FloatFormat {
  unsigned long precision;  // significand bits
  long max_exponent;        // values stay below 2^max_exponent
};

// Indexed directly by FloatKind, so the rows must stay in the order of the enumerators. The first
// row says that an fp32 has 24 significand bits and stays below 2^128.
const FloatFormat kFormats[] = {
    {24, 128},     // FP_KIND_FP32
    {53, 1024},    // FP_KIND_FP64
    {113, 16384},  // FP_KIND_FP128
};

// Bounds on the size of the exact integers a literal may demand.
const size_t kMaxLiteralLength = 20000;
// The exponent loop tests this after every digit, so the long accumulator cannot overflow and the
// later powers of 10 or 2 stay bounded.
const long kMaxExponent = 20000;

// Guards the table lookup in kFormats; it relies on the three kinds being consecutive.
bool IsKnownKind(FloatKind kind) { return kind >= FP_KIND_FP32 && kind <= FP_KIND_FP128; }

// The value of c in base 10 or 16, or -1 when it is no digit there. The callers use -1 to detect
// the end of the mantissa: 'e' is 14 in base 16 but ends a decimal one.
int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The caller must have skipped any sign. s[1] is read only once s[0] is '0', so an empty string
// gives false.
bool HasHexPrefix(const char *s) { return s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

// The format must take its precision through '*' and then one double. The caller frees the result.
char *FormatNumber(const char *format, int digits, double number) {
  CLocaleScope c_locale;
  return xformat(format, digits, number);
}

char *FormatLongNumber(int digits, long double number) {
  CLocaleScope c_locale;
  return xformat("%.*Lg", digits, number);
}

const char *ProverPrefix(FloatKind kind) {
  switch (kind) {
    case FP_KIND_FP32: return "fp32";
    case FP_KIND_FP64: return "fp64";
    case FP_KIND_FP128: return "fp128";
  }
  FatalSymexecError("unknown floating-point kind");
}

bool ValueIsNan(const FloatValue *v) {
  switch (v->kind) {
    case FP_KIND_FP32: return std::isnan(v->value.f32);
    case FP_KIND_FP64: return std::isnan(v->value.f64);
    case FP_KIND_FP128: return std::isnan(v->value.f128);
  }
  FatalSymexecError("unknown floating-point kind");
}

// 0 for finite values, otherwise the sign of the infinity.
int ValueInfinitySign(const FloatValue *v) {
  switch (v->kind) {
    case FP_KIND_FP32: return std::isinf(v->value.f32) ? (v->value.f32 < 0 ? -1 : 1) : 0;
    case FP_KIND_FP64: return std::isinf(v->value.f64) ? (v->value.f64 < 0 ? -1 : 1) : 0;
    case FP_KIND_FP128: return std::isinf(v->value.f128) ? (v->value.f128 < 0 ? -1 : 1) : 0;
  }
  FatalSymexecError("unknown floating-point kind");
}

// Zeroes the whole union before a member is set, because FloatValueEqual and FloatValueBitsName
// read all bytes of an fp128, including ones the number itself may not fill.
void ClearValue(FloatValue *out, FloatKind kind) {
  memset(&out->value, 0, sizeof(out->value));
  out->kind = kind;
}

}  // namespace

// ---------------------------------------------------------------------------
// RealLit

RealLit *RealLitNew(const char *text) {
  if (text == nullptr || text[0] == '\0') FatalSymexecError("Invalid real literal");
  RealLit *lit = static_cast<RealLit *>(xmalloc(sizeof(RealLit)));
  lit->text = xstrdup(text);
  return lit;
}

// Drops at most one trailing suffix letter, so "1.5f" is stored as "1.5". The kind is lost here;
// callers that need it must take it from the text first, as FloatLitFromText does.
RealLit *RealLitFromFloatText(const char *text) {
  if (text == nullptr || text[0] == '\0') FatalSymexecError("Invalid float literal");
  size_t length = strlen(text);
  char last = text[length - 1];
  if (last == 'f' || last == 'F' || last == 'l' || last == 'L') length--;
  RealLit *lit = static_cast<RealLit *>(xmalloc(sizeof(RealLit)));
  lit->text = xstrndup(text, static_cast<int>(length));
  return lit;
}

RealLit *RealLitCopy(const RealLit *lit) {
  if (lit == nullptr) return nullptr;
  return RealLitNew(lit->text);
}

void RealLitFree(RealLit *lit) {
  if (lit == nullptr) return;
  free(lit->text);
  free(lit);
}

// Returns a fresh copy that the caller frees, never the stored text.
char *RealLitText(const RealLit *lit) { return lit == nullptr ? nullptr : xstrdup(lit->text); }

// Compares spelling, not value: "1.0" and "1.00" are different literals.
bool RealLitEqual(const RealLit *a, const RealLit *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return StrEqual(a->text, b->text);
}

// Decimal texts are written unchanged. A hexadecimal one becomes an integer times or over a power
// of two: "0x1.8p1" has mantissa 24 and four fraction bits, so the shift is 1 - 4 = -3 and the
// output is "(24.0 / (2.0 ^ 3))".
void RealLitPrint(const RealLit *lit, FILE *out) {
  if (lit == nullptr || lit->text == nullptr) return;
  const char *text = lit->text;
  const char *p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (!HasHexPrefix(p)) {
    fputs(text, out);
    return;
  }
  p += 2;
  // All mantissa digits form one integer; a 64-bit accumulator would wrap.
  Mpz mantissa;
  unsigned long fraction_bits = 0;
  bool after_point = false;
  for (;; p++) {
    if (*p == '\0') FatalSymexecError("hexadecimal real literal has no exponent");
    if (*p == 'p' || *p == 'P') break;
    if (*p == '.' && !after_point) {
      after_point = true;
      continue;
    }
    int digit = DigitValue(*p, 16);
    if (digit < 0) FatalSymexecError("invalid hexadecimal real literal");
    mpz_mul_ui(mantissa.v, mantissa.v, 16);
    mpz_add_ui(mantissa.v, mantissa.v, static_cast<unsigned long>(digit));
    // Each hexadecimal digit after the point was taken into the integer at 16 times its weight;
    // these 4 bits are subtracted from the exponent later.
    if (after_point) fraction_bits += 4;
  }
  const char *exponent_text = p + 1;
  // mpz_set_str does not accept a leading '+', so it is skipped here, while a '-' stays in
  // exponent_text.
  if (*exponent_text == '+') exponent_text++;
  const char *digits = exponent_text;
  if (*digits == '-') digits++;
  // Checked beforehand because the result of mpz_set_str below is ignored.
  if (*digits == '\0' || strspn(digits, "0123456789") != strlen(digits)) {
    FatalSymexecError("invalid hexadecimal real exponent");
  }
  Mpz shift;
  mpz_set_str(shift.v, exponent_text, 10);
  mpz_sub_ui(shift.v, shift.v, fraction_bits);
  // The sign picks the operator, so the printed exponent is never negative.
  bool divide = mpz_sgn(shift.v) < 0;
  mpz_abs(shift.v, shift.v);
  char *m = mpz_get_str(nullptr, 10, mantissa.v);
  char *d = mpz_get_str(nullptr, 10, shift.v);
  fprintf(out, "(%s%s.0 %s (2.0 ^ %s))", negative ? "-" : "", m, divide ? "/" : "*", d);
  free(m);
  free(d);
}

// Rounds num/den in place to the nearest value of the format. num must not be negative and den
// must be positive; callers keep the sign apart. On success den is a power of two, on which
// RealLitRoundThroughFloats depends. An unknown kind or an overflow gives false and leaves both
// numbers as they were.
bool RealLitRoundToFloatKind(mpz_t num, mpz_t den, FloatKind kind) {
  if (!IsKnownKind(kind)) return false;
  const FloatFormat &format = kFormats[kind];
  long p = static_cast<long>(format.precision);
  long max_exp = format.max_exponent;
  if (mpz_sgn(num) == 0) {
    mpz_set_ui(den, 1);
    return true;
  }
  // The bit lengths alone place the quotient between 2^(c-1) and 2^(c+1), so one exact comparison
  // settles which of c and c - 1 is the exponent. For 75/100 both lengths are 7, c is 0, and 75 <
  // 100 makes e = -1.
  long c = static_cast<long>(mpz_sizeinbase(num, 2)) - static_cast<long>(mpz_sizeinbase(den, 2));
  // E with 2^E <= num/den < 2^(E+1).
  Mpz lhs, rhs;
  mpz_set(lhs.v, num);
  mpz_set(rhs.v, den);
  if (c >= 0) {
    mpz_mul_2exp(rhs.v, rhs.v, static_cast<mp_bitcnt_t>(c));
  } else {
    mpz_mul_2exp(lhs.v, lhs.v, static_cast<mp_bitcnt_t>(-c));
  }
  long e = mpz_cmp(lhs.v, rhs.v) >= 0 ? c : c - 1;
  // The weight of the last significand bit, chosen so that q gets exactly p bits before rounding;
  // for 75/100 in fp32, u = -1 - 24 + 1 = -24.
  long u = e - p + 1;
  // The weight of the lowest subnormal bit: 3 - 24 - 128 = -149 for fp32. Clamping u to it leaves
  // tiny values with fewer than p bits, which is gradual underflow.
  long smallest = 3 - p - max_exp;
  if (u < smallest) u = smallest;
  // q = num / (den * 2^u), rounded to nearest with ties to even.
  Mpz dividend, divisor, q, r;
  mpz_set(dividend.v, num);
  mpz_set(divisor.v, den);
  if (u < 0) {
    mpz_mul_2exp(dividend.v, dividend.v, static_cast<mp_bitcnt_t>(-u));
  } else {
    mpz_mul_2exp(divisor.v, divisor.v, static_cast<mp_bitcnt_t>(u));
  }
  mpz_tdiv_qr(q.v, r.v, dividend.v, divisor.v);
  // Doubling the remainder compares it with half the divisor without a fraction. Above half rounds
  // up; exactly half rounds up only when q is odd.
  mpz_mul_2exp(r.v, r.v, 1);
  int cmp = mpz_cmp(r.v, divisor.v);
  if (cmp > 0 || (cmp == 0 && mpz_odd_p(q.v))) mpz_add_ui(q.v, q.v, 1);
  // The value underflowed to zero. den is reset to 1 so that it is still a power of two.
  if (mpz_sgn(q.v) == 0) {
    mpz_set_ui(num, 0);
    mpz_set_ui(den, 1);
    return true;
  }
  // Tested after rounding, since the increment can carry into a new bit. In fp32 with u = 104, a
  // 24-bit q gives 128 and fits, but a carry to 2^24 has 25 bits, gives 129 and fails.
  if (static_cast<long>(mpz_sizeinbase(q.v, 2)) + u > max_exp) return false;
  if (u >= 0) {
    mpz_mul_2exp(num, q.v, static_cast<mp_bitcnt_t>(u));
    mpz_set_ui(den, 1);
  } else {
    mpz_set(num, q.v);
    mpz_set_ui(den, 1);
    mpz_mul_2exp(den, den, static_cast<mp_bitcnt_t>(-u));
  }
  return true;
}

// Gives the exact decimal text of the literal after rounding to first and then to second. Null
// means the text is absent, too long, malformed or out of range, or the result is a negative zero.
// For "0.1" through fp32 and fp64 the result is "0.100000001490116119384765625".
RealLit *RealLitRoundThroughFloats(FloatKind first, FloatKind second, const RealLit *lit) {
  if (lit == nullptr || lit->text == nullptr) return nullptr;
  const char *p = lit->text;
  if (strlen(p) > kMaxLiteralLength) return nullptr;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int base = 10;
  if (HasHexPrefix(p)) {
    base = 16;
    p += 2;
  }
  if (*p == '\0') return nullptr;

  Mpz n;
  long fraction_digits = 0;
  bool any_digit = false;
  bool after_point = false;
  for (;; p++) {
    // A second point is not skipped here; it is no digit either, so it ends the loop and fails the
    // end-of-text test below.
    if (*p == '.' && !after_point) {
      after_point = true;
      continue;
    }
    int digit = DigitValue(*p, base);
    if (digit < 0) break;
    mpz_mul_ui(n.v, n.v, static_cast<unsigned long>(base));
    mpz_add_ui(n.v, n.v, static_cast<unsigned long>(digit));
    any_digit = true;
    if (after_point) fraction_digits++;
  }
  if (!any_digit) return nullptr;

  long exponent = 0;
  // 'e' is a digit in base 16, so hexadecimal texts mark their exponent with 'p', which counts
  // powers of two.
  char letter = base == 10 ? 'e' : 'p';
  if (*p == letter || *p == letter - 'a' + 'A') {
    p++;
    bool exponent_negative = false;
    if (*p == '+' || *p == '-') exponent_negative = *p++ == '-';
    if (*p < '0' || *p > '9') return nullptr;
    while (*p >= '0' && *p <= '9') {
      exponent = exponent * 10 + (*p++ - '0');
      if (exponent > kMaxExponent) return nullptr;
    }
    if (exponent_negative) exponent = -exponent;
  }
  // Anything left over, a type suffix included, makes the text invalid here.
  if (*p != '\0') return nullptr;

  // Turns fraction digits into powers of the radix. "0x1.8p1" reads as n = 24 with scale 4 and
  // exponent 1, so den is 2^3 and the value is 24/8 = 3.
  long scale = base == 10 ? fraction_digits : 4 * fraction_digits;
  unsigned long radix = base == 10 ? 10 : 2;
  Mpz num, den, power;
  mpz_set(num.v, n.v);
  mpz_set_ui(den.v, 1);
  if (exponent >= scale) {
    mpz_ui_pow_ui(power.v, radix, static_cast<unsigned long>(exponent - scale));
    mpz_mul(num.v, num.v, power.v);
  } else {
    mpz_ui_pow_ui(den.v, radix, static_cast<unsigned long>(scale - exponent));
  }
  if (!RealLitRoundToFloatKind(num.v, den.v, first)) return nullptr;
  // Works on the result of the first rounding, not on the literal, so the pair can differ from a
  // single direct rounding to second.
  if (!RealLitRoundToFloatKind(num.v, den.v, second)) return nullptr;
  // A rational has no signed zero, so a negative input that is or becomes zero cannot be
  // expressed.
  if (negative && mpz_sgn(num.v) == 0) return nullptr;

  // den is 2^t now, so the value is num * 5^t / 10^t.
  unsigned long t = mpz_sizeinbase(den.v, 2) - 1;
  mpz_ui_pow_ui(power.v, 5, t);
  mpz_mul(num.v, num.v, power.v);
  char *digits = mpz_get_str(nullptr, 10, num.v);
  size_t length = strlen(digits);
  // Each removed zero cancels one factor of ten in 10^t. For 0.75 in fp32, t starts at 24 and the
  // digits are 75 with 22 zeros; the loop stops at "75" with t = 2. It keeps at least one digit.
  while (t > 0 && length > 1 && digits[length - 1] == '0') {
    digits[--length] = '\0';
    t--;
  }
  StrBuf text = StrBufNew();
  if (negative) StrBufAppendChar(&text, '-');
  // t is now the number of decimal places. "15" with t = 1 gives "1.5", and "625" with t = 4 needs
  // one zero of padding to give "0.0625".
  if (t == 0) {
    StrBufAppend(&text, digits);
    StrBufAppend(&text, ".0");
  } else if (t < length) {
    StrBufAppendBytes(&text, digits, length - t);
    StrBufAppendChar(&text, '.');
    StrBufAppend(&text, digits + (length - t));
  } else {
    StrBufAppend(&text, "0.");
    for (unsigned long i = length; i < t; i++) StrBufAppendChar(&text, '0');
    StrBufAppend(&text, digits);
  }
  free(digits);
  char *result_text = StrBufDetach(&text);
  RealLit *result = RealLitNew(result_text);
  free(result_text);
  return result;
}

// A missing or empty text, like one without a suffix, counts as fp64.
FloatKind FloatKindOfSuffix(const char *text) {
  if (text == nullptr || text[0] == '\0') return FP_KIND_FP64;
  char last = text[strlen(text) - 1];
  if (last == 'f' || last == 'F') return FP_KIND_FP32;
  if (last == 'l' || last == 'L') return FP_KIND_FP128;
  return FP_KIND_FP64;
}

// ---------------------------------------------------------------------------
// FloatLit

FloatLit *FloatLitFromText(FloatLit *out, const char *text) {
  // The kind is read from the full text, before the next call strips the suffix. out->real is
  // overwritten without being freed, so out must not still own a literal.
  out->kind = FloatKindOfSuffix(text);
  out->real = RealLitFromFloatText(text);
  return out;
}

FloatLit *FloatLitFromValue(FloatLit *out, const FloatValue *value) {
  char *text = FloatValueToText(value);
  out->kind = value->kind;
  // Double texts carry no suffix: stripping a final "f" would turn "inf" into "in".
  out->real = value->kind == FP_KIND_FP64 ? RealLitNew(text) : RealLitFromFloatText(text);
  free(text);
  return out;
}

// Takes over lit instead of copying it; FloatLitDispose frees it later.
FloatLit *FloatLitInit(FloatLit *out, FloatKind kind, RealLit *lit) {
  if (lit == nullptr) FatalSymexecError("Invalid floating-point literal");
  out->kind = kind;
  out->real = lit;
  return out;
}

FloatLit *FloatLitCopy(FloatLit *out, const FloatLit *source) {
  if (source == nullptr || source->real == nullptr) {
    FatalSymexecError("Invalid floating-point literal");
  }
  out->kind = source->kind;
  out->real = RealLitCopy(source->real);
  return out;
}

void FloatLitDispose(FloatLit *lit) {
  if (lit == nullptr) return;
  RealLitFree(lit->real);
  // Clearing the pointer makes a second dispose harmless. The FloatLit itself belongs to the
  // caller.
  lit->real = nullptr;
}

char *FloatLitToText(const FloatLit *lit) {
  if (lit == nullptr || lit->real == nullptr) return nullptr;
  return FloatTextDecorate(RealLitText(lit->real), lit->kind, true);
}

void FloatLitPrint(const FloatLit *lit, FILE *out) {
  char *text = FloatLitToText(lit);
  if (text != nullptr) fputs(text, out);
  free(text);
}

bool FloatLitEqual(const FloatLit *a, const FloatLit *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->kind != b->kind) return false;
  return RealLitEqual(a->real, b->real);
}

// Takes over text and returns either that same buffer or a new one, so the caller frees only the
// result. With add_point, an fp32 "3" goes through "3.0" to "3.0f", while "1e5" already reads as a
// real and gets only the suffix.
char *FloatTextDecorate(char *text, FloatKind kind, bool add_point) {
  if (text == nullptr) return nullptr;
  char *result = text;
  if (add_point && strpbrk(text, ".eE") == nullptr) result = xformat("%s.0", text);
  if (kind == FP_KIND_FP32) {
    char *suffixed = xformat("%sf", result);
    if (result != text) free(result);
    result = suffixed;
  } else if (kind == FP_KIND_FP128) {
    char *suffixed = xformat("%sL", result);
    if (result != text) free(result);
    result = suffixed;
  }
  if (result != text) free(text);
  return result;
}

// ---------------------------------------------------------------------------
// FloatValue

void FloatValueSetFp32(FloatValue *out, float number) {
  ClearValue(out, FP_KIND_FP32);
  out->value.f32 = number;
}

void FloatValueSetFp64(FloatValue *out, double number) {
  ClearValue(out, FP_KIND_FP64);
  out->value.f64 = number;
}

void FloatValueSetFp128(FloatValue *out, long double number) {
  ClearValue(out, FP_KIND_FP128);
  out->value.f128 = number;
}

char *FloatValueToText(const FloatValue *value) {
  if (value == nullptr) return nullptr;
  switch (value->kind) {
    case FP_KIND_FP32: {
      double widened = value->value.f32;
      // Nine significant digits are enough to read any float back unchanged, as 17 are for a
      // double; 0.1f prints as "0.100000001f".
      char *text = FormatNumber("%.*g", 9, widened);
      return FloatTextDecorate(text, FP_KIND_FP32, std::isfinite(widened));
    }
    case FP_KIND_FP64: {
      char *text = FormatNumber("%.*g", 17, value->value.f64);
      // Only finite values may get ".0"; otherwise "inf" would become "inf.0".
      return FloatTextDecorate(text, FP_KIND_FP64, std::isfinite(value->value.f64));
    }
    case FP_KIND_FP128: {
      char *text = FormatLongNumber(21, value->value.f128);
      return FloatTextDecorate(text, FP_KIND_FP128, std::isfinite(value->value.f128));
    }
  }
  FatalSymexecError("unknown floating-point kind");
}

void FloatValuePrintText(const FloatValue *value, FILE *out) {
  char *text = FloatValueToText(value);
  if (text != nullptr) fputs(text, out);
  free(text);
}

// NaN and the infinities are not reals, so they are written as named constants. Finite values go
// through their decimal text with the suffix stripped: 1.5f gives "(fp32_of_real 1.5)".
void FloatValuePrintProver(const FloatValue *value, FILE *out) {
  if (value == nullptr) return;
  const char *prefix = ProverPrefix(value->kind);
  if (ValueIsNan(value)) {
    fprintf(out, "%s_nan", prefix);
    return;
  }
  int infinity = ValueInfinitySign(value);
  if (infinity != 0) {
    fprintf(out, "%s_%s_infinity", prefix, infinity > 0 ? "pos" : "neg");
    return;
  }
  char *text = FloatValueToText(value);
  RealLit *lit = RealLitFromFloatText(text);
  free(text);
  fprintf(out, "(%s_of_real ", prefix);
  RealLitPrint(lit, out);
  fputc(')', out);
  RealLitFree(lit);
}

// The last letter chooses the parser, so the number is rounded once, directly to its own type. The
// parser stops before the suffix, and only that one letter may remain.
FloatValue *FloatValueFromText(FloatValue *out, const char *text) {
  if (text == nullptr || text[0] == '\0') FatalSymexecError("Invalid float literal");
  char last = text[strlen(text) - 1];
  CLocaleScope c_locale;
  char *end = nullptr;
  // The strto functions set errno on a range error but never clear it, so an old value would
  // reject a good literal.
  errno = 0;
  if (last == 'f' || last == 'F') {
    float number = strtof(text, &end);
    bool ok = end != text && errno == 0 && (*end == '\0' || ((*end == 'f' || *end == 'F') && end[1] == '\0'));
    if (!ok) FatalSymexecError("Invalid float literal");
    FloatValueSetFp32(out, number);
  } else if (last == 'l' || last == 'L') {
    long double number = strtold(text, &end);
    bool ok = end != text && errno == 0 && (*end == '\0' || ((*end == 'l' || *end == 'L') && end[1] == '\0'));
    if (!ok) FatalSymexecError("Invalid float literal");
    FloatValueSetFp128(out, number);
  } else {
    double number = strtod(text, &end);
    if (end == text || errno != 0 || *end != '\0') FatalSymexecError("Invalid float literal");
    FloatValueSetFp64(out, number);
  }
  return out;
}

// The kind comes from the caller, so a suffix in the text is an error here. Kinds other than fp64
// and fp32 are stored as fp128.
FloatValue *FloatValueFromRealLit(FloatValue *out, FloatKind kind, const RealLit *lit) {
  if (lit == nullptr || lit->text == nullptr || lit->text[0] == '\0') {
    FatalSymexecError("Invalid real literal");
  }
  const char *text = lit->text;
  CLocaleScope c_locale;
  char *end = nullptr;
  errno = 0;
  if (kind == FP_KIND_FP64) {
    double number = strtod(text, &end);
    // This also catches a text with no number at all: end then stays at the start, and the text is
    // known not to be empty.
    if (*end != '\0' || errno != 0) FatalSymexecError("Invalid real literal");
    FloatValueSetFp64(out, number);
  } else if (kind == FP_KIND_FP32) {
    float number = strtof(text, &end);
    if (*end != '\0' || errno != 0) FatalSymexecError("Invalid real literal");
    FloatValueSetFp32(out, number);
  } else {
    long double number = strtold(text, &end);
    if (*end != '\0' || errno != 0) FatalSymexecError("Invalid real literal");
    FloatValueSetFp128(out, number);
  }
  return out;
}

// Names the value by its bit pattern, so 0.0 and -0.0 get different names; 1.0f gives
// "fp32_0x3f800000". The caller frees the name.
char *FloatValueBitsName(const FloatValue *value) {
  if (value == nullptr) FatalSymexecError("NULL floating-point value");
  switch (value->kind) {
    case FP_KIND_FP32: {
      uint32_t bits;
      memcpy(&bits, &value->value.f32, sizeof(bits));
      return xformat("fp32_0x%08x", bits);
    }
    case FP_KIND_FP64: {
      unsigned long long bits;
      memcpy(&bits, &value->value.f64, sizeof(bits));
      return xformat("fp64_0x%016llx", bits);
    }
    case FP_KIND_FP128: {
      StrBuf name = StrBufNew();
      StrBufAppend(&name, "fp128_0x");
      // The bytes go out in memory order, so on a little-endian machine the lowest comes first,
      // unlike in the two shorter forms.
      for (unsigned char byte : value->value.bytes) StrBufAppendF(&name, "%02x", byte);
      return StrBufDetach(&name);
    }
  }
  FatalSymexecError("unknown floating-point kind");
}

bool FloatValueEqual(const FloatValue *a, const FloatValue *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->kind != b->kind) return false;
  switch (a->kind) {
    case FP_KIND_FP32: return memcmp(&a->value, &b->value, sizeof(float)) == 0;
    case FP_KIND_FP64: return memcmp(&a->value, &b->value, sizeof(double)) == 0;
    case FP_KIND_FP128: return memcmp(&a->value, &b->value, sizeof(a->value)) == 0;
  }
  return false;
}
