// Process-wide scanner state and the helpers that the rules of
// frontend/scanner.l call. Only the generated scanner and its tests include
// this header; everyone else uses frontend/scanner.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/diag.h"
#include "frontend/scanner_env.h"
#include "frontend/source_text.h"
#include "frontend/token.h"

constexpr int32_t kCondStackSize = 256;

// Shared by all instances; zero at program start.
struct ScannerShared {
  // Where the current comment, proof comment or block annotation began.
  int32_t comment_line;
  int32_t comment_column;
  int32_t comment_condition;
  // Literal context: where to go back after a string, character constant or
  // member name, and where the literal began.
  int32_t return_condition;
  int32_t literal_condition;
  int32_t literal_line;
  int32_t literal_column;
  int32_t first_token;    // set by "/*@" until the first non-blank text
  int32_t operands_mode;  // between PT_OPERANDS and the closing "*/"
  int32_t asm_flag;       // from an asm keyword in C code to the next ';'
  int32_t skipping;       // the tokens asked for now stand in a skipped group
  int32_t define_name_next;  // the next name of the directive line is a #define's
  int32_t keyword_macros;    // a #define named a macro after a keyword (KEYWORD)
  int32_t line_directive;    // the directive line read now is a #line
};
extern ScannerShared scanner_shared;

// The installed notifications; every entry may be null.
extern ScannerHooks scanner_hooks;
void ScanHookExternCoqReset();
void ScanHookExternCoqBegin();
void ScanHookExternCoqNoteColon();
void ScanHookExternCoqNoteColonColon();

// Runs the position counter over the text of a match, which starts where the
// one before it ended: location gets the counter before and after it, and
// the current source location's line and column the start. The reader's
// joins count as physical line ends.
inline void ScanLocate(SourceReader *reader, const char *text, int32_t length, int *line,
                       int *column, TokenLocation *location);
// Restarts the counter at location's start and runs it over the first length
// bytes only (after a rule gave back the end of its text).
void ScanRelocate(SourceReader *reader, const char *text, int32_t length, int *line, int *column,
                  TokenLocation *location);
// Moves location's start past the first skip bytes of text (its end stays).
void ScanSkipStart(const SourceReader *reader, const char *text, int32_t skip,
                   TokenLocation *location);

// Offsets into a directive text such as "#  ifdef X": of the name (past
// '#' or "%:" and the blanks and comments after it), past the name's
// letters, and past the blanks and comments after them; the text's length
// when it ends first.
int32_t DirectiveNameOffset(const char *text, int32_t length);
int32_t DirectiveNameEndOffset(const char *text, int32_t length);
int32_t DirectiveArgumentOffset(const char *text, int32_t length);

// The conditional-directive stack.
void CScannerCondPush(int32_t line, int32_t column);
void CScannerCondCheckElif(int32_t line, int32_t column);
void CScannerCondElse(int32_t line, int32_t column);
void CScannerCondPop();
void CScannerCondCheckEof();

// "C code", "annotation block", ... for the hint of a condition number.
const char *ScanContextWord(int32_t condition);

// Errors with their hint lines; all at the current file.
[[noreturn]] void ScanUnrecognized(int32_t condition, int32_t line, int32_t column, char byte);
[[noreturn]] void ScanUnterminatedBlockComment();
[[noreturn]] void ScanUnterminatedAnnotation();
[[noreturn]] void ScanUnterminatedString();
[[noreturn]] void ScanUnterminatedChar();
[[noreturn]] void ScanCharCount(int32_t count);
// A literal that reached the end of its line (or of its annotation comment,
// as why says) before its closing quote; at the literal's start.
[[noreturn]] void ScanLiteralCutOff(bool is_string, const char *why);
// A preprocessing number that is no integer or floating literal, in the
// scanner condition given (C code or an annotation).
[[noreturn]] void ScanInvalidNumber(const char *text, int32_t length, int32_t condition,
                                    int32_t line, int32_t column);
// A string literal or character constant with the prefix L, u8, u or U,
// its first prefix_length bytes.
[[noreturn]] void ScanPrefixedLiteral(const char *text, int32_t prefix_length, int32_t line,
                                      int32_t column);
[[noreturn]] void ScanDefineWithoutName(int32_t line, int32_t column);
[[noreturn]] void ScanIfdefWithoutName(const char *directive, const char *got, int32_t got_length,
                                       int32_t line, int32_t column);
[[noreturn]] void ScanIfWithoutExpression(int32_t line, int32_t column);
// A directive name the compiler does not know, in an active group.
[[noreturn]] void ScanInvalidDirective(const char *name, int32_t length, int32_t line,
                                       int32_t column);
// A directive the compiler knows and the front end does not read.
[[noreturn]] void ScanUnsupportedDirective(const char *name, int32_t length, int32_t line,
                                           int32_t column);
[[noreturn]] void ScanFatalAt(int32_t line, int32_t column, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// ScanLocate for a match with a join at or after its start.
void ScanLocateAcrossJoins(SourceReader *reader, const char *text, int32_t length, int *line,
                           int *column, TokenLocation *location);
[[noreturn]] void ScanLineNumberLimit(int32_t line, int32_t column);

// Runs the counter over length bytes of text with no join among them: only
// their line feeds count. In locals: the text's bytes may alias the
// counters, so stores through them would not be kept in registers.
inline void ScanCountLines(const char *text, int32_t length, int *line, int *column) {
  int32_t l = *line;
  int32_t c = *column;
  for (int32_t i = 0; i < length; i++) {
    if (text[i] == '\n') {
      if (l == INT32_MAX) ScanLineNumberLimit(l, c);
      l++;
      c = 0;
    } else {
      c++;
    }
  }
  *line = l;
  *column = c;
}

// Every token passes here, and most files have no join at all: such matches
// only count their line feeds.
inline void ScanLocate(SourceReader *reader, const char *text, int32_t length, int *line,
                       int *column, TokenLocation *location) {
  const int64_t start = reader->next_match;
  if (!reader->joins.empty() && reader->joins.back() >= start) {
    ScanLocateAcrossJoins(reader, text, length, line, column, location);
    return;
  }
  reader->match_start = start;
  reader->next_match = start + length;
  location->first_line = *line;
  location->first_column = *column;
  CurrentLine = *line;
  CurrentColumn = *column;
  ScanCountLines(text, length, line, column);
  location->last_line = *line;
  location->last_column = *column;
}
