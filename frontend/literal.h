// Literal conversion, escapes and identifier classification of the scanner.
//
// The literal buffer (65536 bytes and a length) is process-wide and shared by
// string literals and character constants; the scanner empties it when a
// literal starts. Conversion errors are fatal syntax errors at the current
// source location, which the scanner has just set to the literal's start.
#pragma once

#include <cstdint>

#include "frontend/scanner_env.h"
#include "frontend/token.h"

constexpr int32_t kLiteralBufferSize = 65536;

// Values of the leading digits of text[0..length); each stops at the first
// l, L, u or U (the suffix). Hex takes the text after the 0x.
uint64_t ParseDecimalLiteral(const char *text, int32_t length);
uint64_t ParseOctalLiteral(const char *text, int32_t length);
uint64_t ParseHexLiteral(const char *text, int32_t length);

// Whether text[0..length) is a line number as the compiler takes one after
// #line and in a line marker: decimal digits only, read in base 10 whatever
// the first digit is ("010" is ten). Its value goes to value, held at
// 0x100000000 when larger (beyond every line number).
bool LineNumberDigits(const char *text, int32_t length, uint64_t *value);

// Sets the unsigned flag and long count of value from the last one to three
// characters of an integer literal's text, and clears negated.
void IntegerSuffixFlags(const char *text, int32_t length, TokenValue *value);

// The value of a character constant holding byte. Plain char is signed on
// the target (gcc and clang on x86-64 and i386), and the constant is its char
// as an int: a byte from 0x80 stands for byte - 256, held as the magnitude
// with negated set.
void CharConstantValue(char byte, TokenValue *value);

// A new string of the span with every "::" written as '.'.
char *IdentifierFromSpan(const char *text, int32_t length);

// Stores the identifier text in value and returns PT_TIDENT, PT_IDENT or,
// when macro_flag is set and the name is a macro standing for one literal,
// that literal's token number with value replaced by the literal's value.
int32_t CScannerClassifyIdent(const char *text, int32_t length, TokenValue *value,
                              const ScannerEnv *env, int32_t macro_flag);

// The literal buffer.
void CScannerLitReset();
int32_t CScannerLitLength();
const char *CScannerLitData();
// Where a literal began, for the length-limit error.
void CScannerLitSetStart(int32_t line, int32_t column);
void CScannerLitStart(int32_t *line, int32_t *column);
void CScannerLitAppendByte(char byte);
// Appends the byte that count digits in base (8 or 16) spell; the escape
// stands at line, column for its errors.
void CScannerLitAppendEscape(const char *digits, int32_t count, int32_t base, int32_t line,
                             int32_t column);

// The text in C form: tab, line feed, both quotes, question mark and
// backslash become two-character escapes; a null text gives "". Caller frees.
char *CStringEscape(const char *text);
