/*
 * Turns the spelling of numbers, characters, escapes and names into token values, and gathers the
 * bytes of the current literal. The three integer parsers share one loop that yields only the
 * magnitude; the suffix is read separately, from the end of the same text. Classifying a name
 * first makes a normalized copy, then tries the macro lookup, then the scope bindings. The literal
 * buffer is static state: reset it and set its start before appending, and read its data together
 * with its length.
 */
#include "frontend/literal.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"

namespace {

char literal_buffer[kLiteralBufferSize];
int32_t literal_length = 0;
int32_t literal_start_line = 0;
int32_t literal_start_column = 0;

bool IsSuffixLetter(char c) { return c == 'l' || c == 'L' || c == 'u' || c == 'U'; }

void CheckLiteralSpan(const char *text, int32_t length) {
  if (length < 0) FatalInternalError("Integer literal has negative length %d", length);
  if (text == nullptr && length != 0) FatalInternalError("Integer literal buffer is NULL");
}

// Accepts hexadecimal digits whatever the base, so the caller must compare the result with its
// base: 'a' gives 10, which ParseInBase refuses in base 10.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Overflow is tested before a digit is taken in, so the value never leaves
// the 64-bit range.
uint64_t ParseInBase(const char *text, int32_t length, int base, uint64_t limit,
                     const char *digit_message) {
  CheckLiteralSpan(text, length);
  uint64_t value = 0;
  for (int32_t i = 0; i < length; i++) {
    char c = text[i];
    if (IsSuffixLetter(c)) break;
    int digit = DigitValue(c);
    if (digit < 0 || digit >= base) FatalSyntaxError(digit_message, c);
    // The limit is the largest 64-bit value divided by the base, rounded down. In bases 8 and 16
    // any digit still fits when value equals it. In base 10 the limit is 1844674407370955161 and
    // the maximum ends in 5, so at the limit only digits 0 to 5 fit.
    if (value > limit || (base == 10 && value == limit && digit > 5)) {
      FatalSyntaxError("Integer literal is too large");
    }
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return value;
}

struct ClassifyWalk {
  int32_t result;
};

// Returning false ends the walk, so the first deciding binding wins: a variable in an inner scope
// hides a type alias of the same name further out.
bool VisitBinding(void *arg, int32_t kind) {
  auto *walk = static_cast<ClassifyWalk *>(arg);
  switch (kind) {
    case SCANNER_BINDING_PROGRAM:
    case SCANNER_BINDING_LOGIC:
      walk->result = PT_IDENT;
      return false;
    case SCANNER_BINDING_TYPE_ALIAS:
      walk->result = PT_TIDENT;
      return false;
    case SCANNER_BINDING_ENUMERATOR:
      return true;  // enumerators never decide; look further out
  }
  return true;  // a kind the scanner does not know decides nothing either
}

}  // namespace

uint64_t ParseDecimalLiteral(const char *text, int32_t length) {
  return ParseInBase(text, length, 10, 0x1999999999999999ULL,
                     "Invalid decimal digit `%c` in integer literal");
}

uint64_t ParseOctalLiteral(const char *text, int32_t length) {
  return ParseInBase(text, length, 8, 0x1FFFFFFFFFFFFFFFULL,
                     "Invalid octal digit `%c` in integer literal");
}

uint64_t ParseHexLiteral(const char *text, int32_t length) {
  return ParseInBase(text, length, 16, 0x0FFFFFFFFFFFFFFFULL,
                     "Invalid hexadecimal digit `%c` in integer literal");
}

bool LineNumberDigits(const char *text, int32_t length, uint64_t *value) {
  CheckLiteralSpan(text, length);
  constexpr uint64_t kBeyond = 0x100000000ULL;
  uint64_t n = 0;
  for (int32_t i = 0; i < length; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    // Holding n at kBeyond keeps the product far below 64-bit overflow while later characters are
    // still checked. For "9999999999" the last step gives 9999999999, which only the clamp after
    // the loop brings down.
    n = n >= kBeyond ? kBeyond : n * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  *value = n >= kBeyond ? kBeyond : n;
  return length > 0;
}

// Three characters cover the longest suffix, as in "10ULL", which gives a long count of 2 and
// unsigned. Digits caught in the window match neither test, even in hex.
void IntegerSuffixFlags(const char *text, int32_t length, TokenValue *value) {
  value->is_unsigned = 0;
  value->long_count = 0;
  value->negated = 0;
  for (int32_t i = length - 1; i >= 0 && i >= length - 3; i--) {
    char c = text[i];
    if (c == 'l' || c == 'L') value->long_count++;
    if (c == 'u' || c == 'U') value->is_unsigned = 1;
  }
}

// The cast fixes the sign whatever the host's plain char is. Byte 0xE9 becomes -23, stored as 23
// with negated set; 0x80 gives 128, since the negation is done in 32 bits.
void CharConstantValue(char byte, TokenValue *value) {
  const int32_t c = static_cast<signed char>(byte);
  value->number = static_cast<uint64_t>(c < 0 ? -c : c);
  value->non_decimal = 0;
  value->is_unsigned = 0;
  value->long_count = 0;
  value->negated = c < 0;
}

char *IdentifierFromSpan(const char *text, int32_t length) {
  if (length < 0) FatalInternalError("Cannot create identifier with negative length %d", length);
  if (text == nullptr && length != 0) {
    FatalInternalError("Cannot create identifier from NULL with length %d", length);
  }
  char *out = static_cast<char *>(xmalloc(static_cast<size_t>(length) + 1));
  int32_t n = 0;
  for (int32_t i = 0; i < length; i++) {
    // The bound keeps the look-ahead inside the span, so a lone or final colon is copied as it is.
    if (text[i] == ':' && i + 1 < length && text[i + 1] == ':') {
      out[n++] = '.';
      i++;
    } else {
      out[n++] = text[i];
    }
  }
  out[n] = '\0';
  return out;
}

int32_t CScannerClassifyIdent(const char *text, int32_t length, TokenValue *value,
                              const ScannerEnv *env, int32_t macro_flag) {
  value->text = IdentifierFromSpan(text, length);
  if (env == nullptr) return PT_IDENT;
  if (macro_flag && env->macro_literal != nullptr) {
    TokenValue literal;
    memset(&literal, 0, sizeof literal);
    int32_t kind = env->macro_literal(env->context, value->text, &literal);
    if (kind != 0) {
      // The name copy must be freed first, because the assignment overwrites its pointer.
      free(value->text);
      *value = literal;
      return kind;
    }
  }
  ClassifyWalk walk = {PT_IDENT};
  if (env->for_each_binding != nullptr) {
    env->for_each_binding(env->context, value->text, VisitBinding, &walk);
  }
  return walk.result;
}

void CScannerLitReset() { literal_length = 0; }

int32_t CScannerLitLength() { return literal_length; }

// No terminator is stored, and a reset leaves old bytes behind, so only the first
// CScannerLitLength() bytes count.
const char *CScannerLitData() { return literal_buffer; }

void CScannerLitSetStart(int32_t line, int32_t column) {
  literal_start_line = line;
  literal_start_column = column;
}

void CScannerLitStart(int32_t *line, int32_t *column) {
  *line = literal_start_line;
  *column = literal_start_column;
}

void CScannerLitAppendByte(char byte) {
  if (literal_length >= kLiteralBufferSize) {
    FatalSyntaxErrorAt(CurrentFileName, literal_start_line, literal_start_column,
                       "compiler limit: String exceeds 65535 bytes in length");
  }
  literal_buffer[literal_length++] = byte;
}

void CScannerLitAppendEscape(const char *digits, int32_t count, int32_t base, int32_t line,
                             int32_t column) {
  int32_t value = 0;
  for (int32_t i = 0; i < count; i++) {
    int32_t digit = DigitValue(digits[i]);
    // Testing before the assignment keeps value within a byte: octal 101 runs 1, 8, 65, while 400
    // reaches 256 and stops. The digits must already be valid for base, as they are not checked
    // here.
    if (value * base + digit > 255) {
      FatalSyntaxErrorAt(CurrentFileName, line, column,
                         "String escape is outside the supported byte range");
    }
    value = value * base + digit;
  }
  if (value == 0) {
    FatalSyntaxErrorAt(CurrentFileName, line, column,
                       "Embedded NUL bytes in string literals are not supported");
  }
  CScannerLitAppendByte(static_cast<char>(value));
}

char *CStringEscape(const char *text) {
  StrBuf out = StrBufNew();
  for (const char *p = text; p != nullptr && *p != '\0'; p++) {
    switch (*p) {
      case '\t': StrBufAppend(&out, "\\t"); break;
      case '\n': StrBufAppend(&out, "\\n"); break;
      case '"': StrBufAppend(&out, "\\\""); break;
      case '\'': StrBufAppend(&out, "\\'"); break;
      case '?': StrBufAppend(&out, "\\?"); break;
      case '\\': StrBufAppend(&out, "\\\\"); break;
      default: StrBufAppendChar(&out, *p); break;
    }
  }
  return StrBufDetach(&out);
}
