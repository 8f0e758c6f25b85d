/*
 * Keeps the state that the scanner's rules share and carries out the work they hand over. For each
 * match it turns byte offsets into lines and columns, counting the line ends that joined lines
 * have lost; it also tracks open preprocessor conditionals, gathers raw text, looks up keywords
 * and forwards notifications. The error functions first queue hints and then stop at a given
 * position, often the saved start of a comment or literal. All of this state is process-wide, so a
 * nested read must save and restore the conditional depth and base, and a full reset also drops
 * the installed hooks.
 */
#include "frontend/scanner_state.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/scanner.h"
#include "frontend/source_text.h"

// Holds, among other things, where the current comment or literal began and in which condition, so
// an error found at end of file can still point at the opening.
ScannerShared scanner_shared;
ScannerHooks scanner_hooks;

namespace {

// An open conditional: the position of its opening directive, and the line of its `#else`, which
// means something only when `else_seen` is set.
struct CondEntry {
  int32_t line;
  int32_t column;
  int32_t else_line;
  int32_t else_seen;
};

// The open groups of every file being read, the includer's below its
// header's: a file's own groups start at cond_base, and it can neither see
// nor close those under them. Each file holds at most kCondStackSize, and
// includes nest a bounded number of files deep.
std::vector<CondEntry> cond_stack;
// `cond_depth` counts the open entries and is not the vector's size: closing a group lowers it and
// leaves the entry in place. The code keeps 0 <= `cond_base` <= `cond_depth` <= the size of
// `cond_stack`.
int32_t cond_depth = 0;
int32_t cond_base = 0;

// An owned buffer, null until something is appended and NUL-terminated afterwards. `raw_length`
// leaves out the NUL. A `PT_RAW` token's text may point straight at it.
char *raw_text = nullptr;
size_t raw_length = 0;

void NextLine(int *line, int *column) {
  // The test comes before the increment because stepping past `INT32_MAX` would overflow a signed
  // int.
  if (*line == INT32_MAX) ScanLineNumberLimit(*line, *column);
  ++*line;
  *column = 0;
}

// Runs the counter over length bytes of joined text that start at offset:
// each join passed between two bytes is a physical line end of its own. The
// joins at the offset itself were counted with the start, and those just
// past the text belong to the text that follows.
void Step(const SourceReader *reader, int64_t offset, const char *text, int32_t length, int *line,
          int *column) {
  // Most matches have no join after their first byte (most files have none
  // at all): those count their line feeds only.
  if (reader->joins.empty() || reader->joins.back() <= offset) {
    ScanCountLines(text, length, line, column);
    return;
  }
  // Starting the search at `offset + 1` leaves out the joins at the offset itself. For example,
  // with text of 3 bytes at offset 10, a join at 12 and a start column of 4, bytes 10 and 11 bring
  // the column to 6, the join starts a new line at column 0, and byte 12 ends at column 1.
  size_t join = SourceReaderJoinIndex(reader, offset + 1);
  const size_t joins = reader->joins.size();
  for (int32_t i = 0; i < length; i++) {
    // A loop and not a single test, since several joins can stand at one offset when joined lines
    // are empty; each of them is a line end.
    while (join < joins && reader->joins[join] == offset + i) {
      NextLine(line, column);
      join++;
    }
    if (text[i] == '\n') {
      NextLine(line, column);
    } else {
      ++*column;
    }
  }
}

// Moves the counter past the joins that stand right at offset.
void StepJoinsAt(const SourceReader *reader, int64_t offset, int *line, int *column) {
  // The comparison is strict, unlike the one in `Step`: a last join exactly at the offset is what
  // this function has to count.
  if (reader->joins.empty() || reader->joins.back() < offset) return;
  size_t join = SourceReaderJoinIndex(reader, offset);
  while (join < reader->joins.size() && reader->joins[join] == offset) {
    NextLine(line, column);
    join++;
  }
}

// Several spellings may share one number, so the table serves both directions: a spelling has one
// number, while a number leads back to its first spelling.
struct Keyword {
  const char *spelling;
  int32_t number;
};

// The keywords of C code, as the rules of frontend/scanner.l match them; the
// first spelling of a number is the one messages use.
const Keyword kKeywords[] = {
    {"extern", PT_EXTERN},     {"register", PT_REGISTER},   {"static", PT_STATIC},
    {"const", PT_CONST},       {"restrict", PT_RESTRICT},   {"volatile", PT_VOLATILE},
    {"__volatile", PT_VOLATILE}, {"__volatile__", PT_VOLATILE}, {"inline", PT_INLINE},
    {"asm", PT_ASM},           {"__asm", PT_ASM},           {"__asm__", PT_ASM},
    {"struct", PT_STRUCT},     {"union", PT_UNION},         {"enum", PT_ENUM},
    {"int", PT_INT},           {"void", PT_VOID},           {"_Bool", PT_BOOL},
    {"char", PT_CHAR},         {"short", PT_SHORT},         {"signed", PT_SIGNED},
    {"unsigned", PT_UNSIGNED}, {"long", PT_LONG},           {"double", PT_DOUBLE},
    {"float", PT_FLOAT},       {"_BitInt", PT_BITINT},      {"__int128", PT_INT128},
    {"do", PT_DO},             {"sizeof", PT_SIZEOF},       {"if", PT_IF},
    {"else", PT_ELSE},         {"while", PT_WHILE},         {"for", PT_FOR},
    {"break", PT_BREAK},       {"goto", PT_GOTO},           {"continue", PT_CONTINUE},
    {"return", PT_RETURN},     {"switch", PT_SWITCH},       {"case", PT_CASE},
    {"default", PT_DEFAULT},   {"typedef", PT_TYPEDEF},
};

void AddPreprocessorContextHint() { AddErrorHint("Context: preprocessor directive.\n"); }

}  // namespace

// Returns the keyword's token number, or 0 when the text is an ordinary name. The text need not be
// NUL-terminated; only `length` bytes count. A new keyword outside the tested length or first-byte
// range would never be found until the test is widened.
int32_t CScannerKeywordNumber(const char *text, int32_t length) {
  // Keywords are 2 to 12 bytes of lower-case letters and '_'.
  if (length < 2 || length > 12 || !((text[0] >= 'a' && text[0] <= 'z') || text[0] == '_'))
    return 0;
  for (const Keyword &k : kKeywords) {
    // `strncmp` alone would accept a prefix: `in` agrees with `int` over 2 bytes. The NUL test
    // rejects it, since `int` has a `t` at index 2. That index is read only after the bytes before
    // it have matched.
    if (k.spelling[0] == text[0] && strncmp(k.spelling, text, static_cast<size_t>(length)) == 0 &&
        k.spelling[length] == '\0')
      return k.number;
  }
  return 0;
}

// The first entry wins, so `PT_VOLATILE` gives `volatile` and not `__volatile__`. Null means that
// the token is no keyword of the table.
const char *CScannerKeywordSpelling(int32_t number) {
  for (const Keyword &k : kKeywords) {
    if (k.number == number) return k.spelling;
  }
  return nullptr;
}

int32_t CScannerKeywordsAsNames() { return scanner_shared.keyword_macros; }

// The table is copied, so the caller's may go away afterwards, but later changes to it have no
// effect. Null removes every hook.
void CScannerSetHooks(const ScannerHooks *hooks) {
  if (hooks == nullptr) {
    memset(&scanner_hooks, 0, sizeof scanner_hooks);
  } else {
    scanner_hooks = *hooks;
  }
}

void ScanHookExternCoqReset() {
  if (scanner_hooks.extern_coq_reset != nullptr) scanner_hooks.extern_coq_reset();
}

void ScanHookExternCoqBegin() {
  if (scanner_hooks.extern_coq_begin != nullptr) scanner_hooks.extern_coq_begin();
}

void ScanHookExternCoqNoteColon() {
  if (scanner_hooks.extern_coq_note_colon != nullptr) scanner_hooks.extern_coq_note_colon();
}

void ScanHookExternCoqNoteColonColon() {
  if (scanner_hooks.extern_coq_note_coloncolon != nullptr) {
    scanner_hooks.extern_coq_note_coloncolon();
  }
}

void ScanLineNumberLimit(int32_t line, int32_t column) {
  // #line may set the largest number; the line after it has none.
  ScanFatalAt(line, column, "compiler limit: line number exceeds %d", INT32_MAX);
}

// Gives a match its location and moves the running counter to its end. It must run once for each
// match, in order, because the start offset is taken from where the previous match ended.
void ScanLocateAcrossJoins(SourceReader *reader, const char *text, int32_t length, int *line,
                           int *column, TokenLocation *location) {
  // A match starts where the one before it ended; a join right there puts
  // its start on the next physical line. A rule that gave back its whole
  // text has counted those joins already.
  reader->match_start = reader->next_match;
  // `joins_counted_at` remembers the offset whose joins are already in the counter. Without it,
  // text that is given back and matched again from the same offset would count those line ends
  // twice.
  if (reader->joins_counted_at != reader->match_start) {
    StepJoinsAt(reader, reader->match_start, line, column);
    reader->joins_counted_at = reader->match_start;
  }
  location->first_line = *line;
  location->first_column = *column;
  // The current position becomes the start of the match, so it has to be stored before `Step`
  // moves the counter on.
  CurrentLine = *line;
  CurrentColumn = *column;
  Step(reader, reader->match_start, text, length, line, column);
  reader->next_match = reader->match_start + length;
  location->last_line = *line;
  location->last_column = *column;
}

// Recounts a match whose length has changed, from the start that was already located. With a match
// at offset 20 and column 2 cut from 5 bytes to 3, all on one line, the end column becomes 5
// instead of 7 and the next match starts at 23. The start's own joins are already in `first_line`
// and are not counted again.
void ScanRelocate(SourceReader *reader, const char *text, int32_t length, int *line, int *column,
                  TokenLocation *location) {
  *line = location->first_line;
  *column = location->first_column;
  Step(reader, reader->match_start, text, length, line, column);
  reader->next_match = reader->match_start + length;
  location->last_line = *line;
  location->last_column = *column;
}

// Moves only the start of a location past the first `skip` bytes of the match. It counts in local
// copies, so the scanner's running counter and the location's end stay as they are.
void ScanSkipStart(const SourceReader *reader, const char *text, int32_t skip,
                   TokenLocation *location) {
  int line = location->first_line;
  int column = location->first_column;
  Step(reader, reader->match_start, text, skip, &line, &column);
  // `Step` leaves out joins just past the skipped text. With a match at 40, a skip of 2 and a join
  // at 42, the new start is column 0 of the next physical line.
  StepJoinsAt(reader, reader->match_start + skip, &line, &column);
  location->first_line = line;
  location->first_column = column;
}

// Returns the first byte that is neither a blank nor part of a comment, or `end`. A line feed
// outside a block comment is no blank and stops the walk, so the result stays on the directive's
// logical line.
const char *SkipDirectiveBlanks(const char *text, const char *end) {
  const char *p = text;
  while (p < end) {
    if (*p == ' ' || *p == '\t' || *p == '\f' || *p == '\v' || *p == '\r') {
      p++;
    } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
      const char *close = p + 2;
      while (close + 1 < end && !(close[0] == '*' && close[1] == '/')) close++;
      if (close + 1 >= end) return p;  // an open comment is no blank
      p = close + 2;
    } else if (p + 1 < end && p[0] == '/' && p[1] == '/') {
      while (p < end && *p != '\n') p++;
    } else {
      break;
    }
  }
  return p;
}

// Offset of the directive's name, past the `#` or its digraph `%:` and the blanks after it. For `#
// define X` it is 3. Text without either mark is measured from its first byte.
int32_t DirectiveNameOffset(const char *text, int32_t length) {
  int32_t i = 0;
  if (length >= 2 && text[0] == '%' && text[1] == ':') {
    i = 2;
  } else if (length >= 1 && text[0] == '#') {
    i = 1;
  }
  return static_cast<int32_t>(SkipDirectiveBlanks(text + i, text + length) - text);
}

// The name ends at the first byte that is not an ASCII letter: `#  define X` gives 9. When no name
// follows, the result equals `DirectiveNameOffset`.
int32_t DirectiveNameEndOffset(const char *text, int32_t length) {
  int32_t i = DirectiveNameOffset(text, length);
  while (i < length && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) {
    i++;
  }
  return i;
}

// For `#  define X` this is 10, the offset of `X`. Comments between name and argument are skipped
// too, and a directive without an argument gives `length` if nothing else follows.
int32_t DirectiveArgumentOffset(const char *text, int32_t length) {
  int32_t i = DirectiveNameEndOffset(text, length);
  return static_cast<int32_t>(SkipDirectiveBlanks(text + i, text + length) - text);
}

void CScannerCondPush(int32_t line, int32_t column) {
  // The limit is measured from the base, so groups left open by the including file do not use up
  // the header's allowance.
  if (cond_depth - cond_base >= kCondStackSize) {
    AddPreprocessorContextHint();
    AddErrorHint(
        "The lexer is tracking nested #if/#ifdef/#ifndef directives and the nesting is deeper "
        "than the supported limit.\n");
    ScanFatalAt(line, column, "compiler limit: too many nested preprocessor conditionals");
  }
  // Grows only when no earlier group has reached this depth; otherwise the entry of a closed group
  // is used again.
  if (static_cast<size_t>(cond_depth) >= cond_stack.size()) cond_stack.resize(cond_depth + 1);
  // All four fields are written, because a reused entry may still hold the `else_seen` of the
  // group that closed before.
  cond_stack[cond_depth++] = {line, column, 0, 0};
}

// Only checks that an `#elif` may stand here; the stack is unchanged, since the group stays the
// same one.
void CScannerCondCheckElif(int32_t line, int32_t column) {
  // Equal depth and base mean that this file has no open group, even if its includer has. The code
  // below relies on the error call not returning: at depth 0 it would index before the first
  // entry.
  if (cond_depth == cond_base) {
    AddPreprocessorContextHint();
    AddErrorHint("`#elif` must belong to an open `#if`, `#ifdef`, or `#ifndef` block.\n");
    AddErrorHint("Common fix: add the missing opening conditional or remove this `#elif` branch.\n");
    ScanFatalAt(line, column, "Unexpected #elif without a matching #if/#ifdef/#ifndef");
  }
  const CondEntry &top = cond_stack[cond_depth - 1];
  if (top.else_seen) {
    AddPreprocessorContextHint();
    AddErrorHint(
        "`#elif` must come before the final `#else` branch in the same preprocessor "
        "conditional.\n");
    AddErrorHint(
        "Common fix: move this condition above `#else`, or replace the final `#else` body with "
        "the desired fallback.\n");
    ScanFatalAt(line, column,
                "#elif cannot appear after #else in the same #if block opened at line %d; #else "
                "was already seen at line %d",
                top.line, top.else_line);
  }
}

void CScannerCondElse(int32_t line, int32_t column) {
  if (cond_depth == cond_base) {
    AddPreprocessorContextHint();
    AddErrorHint(
        "`#else` can appear only inside a preprocessor conditional opened by `#if`, `#ifdef`, "
        "or `#ifndef`.\n");
    AddErrorHint(
        "Common fixes: add the missing opening conditional before this branch, or remove the "
        "stray `#else`.\n");
    ScanFatalAt(line, column, "Unexpected #else without a matching #if/#ifdef/#ifndef");
  }
  CondEntry &top = cond_stack[cond_depth - 1];
  if (top.else_seen) {
    AddPreprocessorContextHint();
    AddErrorHint(
        "This preprocessor conditional already has an `#else` branch; each "
        "`#if`/`#ifdef`/`#ifndef` block can have at most one `#else`.\n");
    AddErrorHint(
        "Common fixes: remove the duplicate branch, or turn earlier alternatives into `#elif` "
        "branches before the final `#else`.\n");
    ScanFatalAt(line, column,
                "Duplicate #else in the same #if block opened at line %d; the first #else was at "
                "line %d",
                top.line, top.else_line);
  }
  // The line is kept for the messages of a later `#elif` or second `#else` in this group, which
  // name both places.
  top.else_line = line;
  top.else_seen = 1;
}

// The test keeps a header from closing its includer's group; at the base the call does nothing.
// The entry itself stays in the vector, which lets `CScannerCondDepthSet` return to an earlier,
// greater depth.
void CScannerCondPop() {
  if (cond_depth > cond_base) cond_depth--;
}

void CScannerCondCheckEof() {
  if (cond_depth == cond_base) return;
  const CondEntry &top = cond_stack[cond_depth - 1];
  AddPreprocessorContextHint();
  AddErrorHint(
      "A preprocessor conditional opened by `#if`, `#ifdef`, or `#ifndef` reached end of file "
      "without a matching `#endif`.\n");
  AddErrorHint(
      "Expected: add an `#endif` after the guarded C code or annotation block that belongs to "
      "this conditional.\n");
  ScanFatalAt(top.line, top.column, "Unterminated #if block opened at line %d; missing #endif",
              top.line);
}

int32_t CScannerCondDepthGet() { return cond_depth; }

// Restores a saved depth, limited to entries that exist: with 3 entries, a depth of 5 becomes 3
// and -1 becomes 0. The base is lowered with it so that it never lies above the depth.
void CScannerCondDepthSet(int32_t depth) {
  if (depth < 0) depth = 0;
  const int32_t reached = static_cast<int32_t>(cond_stack.size());
  if (depth > reached) depth = reached;
  cond_depth = depth;
  if (cond_base > cond_depth) cond_base = cond_depth;
}

int32_t CScannerCondBaseGet() { return cond_base; }

// Setting the base to the current depth hides all the groups open so far, as is done before
// reading a nested input. To restore, set the depth first and the base second, because the base is
// cut to whatever depth is in force.
void CScannerCondBaseSet(int32_t base) {
  if (base < 0) base = 0;
  if (base > cond_depth) base = cond_depth;
  cond_base = base;
}

void CScannerRawTextAppend(const char *text, int32_t length) {
  if (text == nullptr || length <= 0) return;
  // One byte more than the text is allocated for the NUL. The block may move, so a pointer from
  // `CScannerRawTextGet` must not be kept across an append.
  raw_text = static_cast<char *>(xrealloc(raw_text, raw_length + static_cast<size_t>(length) + 1));
  memcpy(raw_text + raw_length, text, static_cast<size_t>(length));
  raw_length += static_cast<size_t>(length);
  raw_text[raw_length] = '\0';
}

// Frees the buffer that `PT_RAW` values may share. Release such values before this call:
// afterwards `TokenValueRelease` can no longer tell their pointer from text of their own.
void CScannerRawTextClear() {
  free(raw_text);
  raw_text = nullptr;
  raw_length = 0;
}

// The buffer is lent, not handed over, and the result is null when nothing has been gathered.
const char *CScannerRawTextGet() { return raw_text; }

void CScannerSetSkipping(int32_t skipping) { scanner_shared.skipping = skipping != 0; }

void TokenValueRelease(int32_t number, TokenValue *value) {
  if (!TokenCarriesText(number)) return;
  // A raw token that points at the shared buffer does not own it, and freeing it here would leave
  // `raw_text` dangling. Raw text held in a block of its own is freed like any other.
  if (number != PT_RAW || value->text != raw_text) free(value->text);
  value->text = nullptr;
}

// Hands the pointer to the caller and clears the field, so releasing the value later does not free
// the text under its new holder.
char *TokenValueTakeText(TokenValue *value) {
  char *text = value->text;
  value->text = nullptr;
  return text;
}

// The cases are bare numbers that have to agree with the scanner's conditions; if those are
// renumbered, messages name the wrong context without any error. Other conditions get the general
// wording.
const char *ScanContextWord(int32_t condition) {
  switch (condition) {
    case 0: return "C code";
    case 1: return "annotation block";
    case 2: return "line annotation";
    case 13: return "line marker directive";
    case 17: return "preprocessor directive";
    default: return "current lexer context";
  }
}

// Reports in the current file at the given position and does not come back; callers have no code
// for its return. Hints must therefore be added before the call.
void ScanFatalAt(int32_t line, int32_t column, const char *format, ...) {
  va_list args;
  va_start(args, format);
  FatalErrorKindAtV(DIAG_SYNTAX, CurrentFileName, line, column, format, args);
}

void ScanUnrecognized(int32_t condition, int32_t line, int32_t column, char byte) {
  AddErrorHint("Context: %s.\n", ScanContextWord(condition));
  AddErrorHint("The lexer does not recognize this character as valid syntax in this context.\n");
  AddErrorHint(
      "Common fixes: remove the character, put it inside a string/character literal, or use "
      "annotation syntax if it was meant for a specification.\n");
  // A NUL would end the message there; the message escapes other control bytes.
  if (byte == '\0') ScanFatalAt(line, column, "Unrecognized character: '\\x00' (value 0)");
  // The cast fixes the printed value whether plain `char` is signed or not: byte 0xE9 is shown as
  // -23.
  ScanFatalAt(line, column, "Unrecognized character: '%c' (value %d)", byte,
              static_cast<int>(static_cast<signed char>(byte)));
}

void ScanUnterminatedBlockComment() {
  const ScannerShared &s = scanner_shared;
  AddErrorHint("Context: %s.\n", ScanContextWord(s.comment_condition));
  AddErrorHint("A block comment opened with `/*` here and must be closed before end of file.\n");
  AddErrorHint(
      "Expected: add the matching `*/`; if this was meant to be an annotation, start it with "
      "`/*@` and still close it with `*/`.\n");
  ScanFatalAt(s.comment_line, s.comment_column, "Unterminated block comment");
}

void ScanUnterminatedAnnotation() {
  const ScannerShared &s = scanner_shared;
  AddErrorHint("Context: annotation block.\n");
  AddErrorHint(
      "An annotation comment opened with `/*@` here and the annotation parser stays in that "
      "block until `*/`.\n");
  AddErrorHint("Expected: add the matching `*/`, or use `//@` for a single-line annotation.\n");
  ScanFatalAt(s.comment_line, s.comment_column, "Unterminated assertion comment");
}

void ScanUnterminatedString() {
  const ScannerShared &s = scanner_shared;
  AddErrorHint("Context: %s.\n", ScanContextWord(s.literal_condition));
  AddErrorHint(
      "A string literal started here but the lexer reached end of file before a closing double "
      "quote.\n");
  AddErrorHint(
      "Expected: close the literal with `\"`; use escapes such as `\\n` for newlines inside "
      "strings.\n");
  ScanFatalAt(s.literal_line, s.literal_column, "Unterminated string literal");
}

void ScanUnterminatedChar() {
  const ScannerShared &s = scanner_shared;
  AddErrorHint("Context: %s.\n", ScanContextWord(s.literal_condition));
  AddErrorHint(
      "A character constant started here but the lexer reached end of file before the closing "
      "single quote.\n");
  AddErrorHint(
      "Expected: close it with `'` after exactly one character or one valid escape such as "
      "`\\n`, `\\0`, or `\\x41`.\n");
  ScanFatalAt(s.literal_line, s.literal_column, "Unterminated character constant");
}

// The count is taken after escapes are read, so `'\n'` counts 1 and is valid, while `'ab'` gives 2
// and `''` gives 0.
void ScanCharCount(int32_t count) {
  const ScannerShared &s = scanner_shared;
  AddErrorHint("Context: %s.\n", ScanContextWord(s.literal_condition));
  AddErrorHint(
      "A C character constant must contain exactly one character after escape processing; this "
      "one contains %d.\n",
      count);
  AddErrorHint(
      "Common fixes: use double quotes for a string, or keep a single character/escape between "
      "the single quotes.\n");
  ScanFatalAt(s.literal_line, s.literal_column,
              "Character constant must contain exactly one character (found %d)", count);
}

// For a literal cut off before its closing quote for a reason the caller gives. `why` is set into
// the middle of a sentence, after "started here but", so it must be a verb phrase without a full
// stop.
void ScanLiteralCutOff(bool is_string, const char *why) {
  const ScannerShared &s = scanner_shared;
  AddErrorHint("Context: %s.\n", ScanContextWord(s.literal_condition));
  if (is_string) {
    AddErrorHint("A string literal started here but %s before a closing double quote.\n", why);
    AddErrorHint(
        "Expected: close the literal with `\"` on the same line; use escapes such as `\\n` for "
        "newlines inside strings.\n");
    ScanFatalAt(s.literal_line, s.literal_column, "Unterminated string literal");
  }
  AddErrorHint("A character constant started here but %s before the closing single quote.\n",
               why);
  AddErrorHint(
      "Expected: close it with `'` on the same line after exactly one character or one valid "
      "escape.\n");
  ScanFatalAt(s.literal_line, s.literal_column, "Unterminated character constant");
}

void ScanInvalidNumber(const char *text, int32_t length, int32_t condition, int32_t line,
                       int32_t column) {
  AddErrorHint("Context: %s.\n", ScanContextWord(condition));
  AddErrorHint(
      "The compiler reads `%.*s` as one number, and it is neither an integer nor a floating "
      "literal.\n",
      length, text);
  // What is wrong with it: the digits of its base end where the fault begins.
  const bool hex = length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // Measures the leading run that is valid for the base, to show where the fault begins. `12abc`
  // splits into `12` and `abc`, and `0x1G` into `0x1` and `G`; in decimal the run may include
  // points.
  int32_t digits = hex ? 2 : 0;
  while (digits < length && (hex ? isxdigit(static_cast<unsigned char>(text[digits]))
                                 : isdigit(static_cast<unsigned char>(text[digits])) ||
                                       text[digits] == '.'))
    digits++;
  // The narrower causes come first: `0x` alone leaves the run at 2, and `089` is all digits with a
  // leading 0 and no point, which leaves only the octal rule as its fault.
  if (hex && digits == 2) {
    AddErrorHint("No hexadecimal digit follows `%.2s`.\n", text);
  } else if (!hex && text[0] == '0' && digits == length && memchr(text, '.', length) == nullptr) {
    AddErrorHint("A number that begins with 0 is octal, and 8 and 9 are no octal digits.\n");
  } else {
    AddErrorHint("`%.*s` after `%.*s` is no suffix, fraction or exponent of a literal.\n",
                 length - digits, text + digits, digits, text);
  }
  ScanFatalAt(line, column, "Invalid numeric literal `%.*s`", length, text);
}

// `prefix_length` is also the index of the quote, which decides between the two wordings: 1 for
// `L"a"`, 2 for `u8"a"`.
void ScanPrefixedLiteral(const char *text, int32_t prefix_length, int32_t line, int32_t column) {
  const bool is_string = text[prefix_length] == '"';
  AddErrorHint("Context: C code.\n");
  AddErrorHint(
      "The compiler reads `%.*s%c` as the start of a %s of a wider character type; the front "
      "end reads plain literals only.\n",
      prefix_length, text, text[prefix_length],
      is_string ? "string literal" : "character constant");
  ScanFatalAt(line, column, "Unsupported %s with the prefix `%.*s`",
              is_string ? "wide or UTF string literal" : "wide or UTF character constant",
              prefix_length, text);
}

// Stops if raw text that has ended up in C code is a literal with a wide or UTF prefix, and
// otherwise returns quietly. Null and empty text return at the first test.
void CScannerCheckRawInCode(const char *text, const TokenLocation *location) {
  if (text == nullptr || (text[0] != 'L' && text[0] != 'u' && text[0] != 'U')) return;
  const int32_t prefix = text[0] == 'u' && text[1] == '8' ? 2 : 1;
  const char quote = text[prefix];
  // The length test asks for two separate quotes after the prefix. `L"` has length 2, below the 3
  // needed, so its one quote is not taken for both the opening and the closing one.
  const size_t length = strlen(text);
  // The whole text one literal, as the directive's rule matched it.
  const bool literal = length >= static_cast<size_t>(prefix) + 2 && text[length - 1] == quote;
  // A single quote counts only after a one-letter prefix, so `L'a'` stops here and `u8'a'` does
  // not.
  if (literal && (quote == '"' || (prefix == 1 && quote == '\''))) {
    ScanPrefixedLiteral(text, prefix, location->first_line, location->first_column);
  }
}

void ScanDefineWithoutName(int32_t line, int32_t column) {
  AddPreprocessorContextHint();
  AddErrorHint(
      "`#define` introduces a macro, so the token after the directive must be a macro "
      "identifier.\n");
  AddErrorHint(
      "Common fixes: write `#define NAME value`, or remove the directive if no macro name is "
      "intended.\n");
  ScanFatalAt(line, column, "#define expects an identifier");
}

// `got` is printed by length and need not be NUL-terminated. `directive` is an ordinary string and
// goes into both the hint and the message.
void ScanIfdefWithoutName(const char *directive, const char *got, int32_t got_length,
                          int32_t line, int32_t column) {
  AddPreprocessorContextHint();
  AddErrorHint("`%s` checks whether a macro name is defined; the token after it must be an "
               "identifier.\n",
               directive);
  AddErrorHint(
      "Got `%.*s`. Common fixes: use a macro name such as `FEATURE`, or use `#if` for numeric "
      "constant expressions.\n",
      got_length, got);
  ScanFatalAt(line, column, "%s expects a macro identifier, got %.*s", directive, got_length, got);
}

void ScanIfWithoutExpression(int32_t line, int32_t column) {
  AddPreprocessorContextHint();
  AddErrorHint(
      "`#if` expects an integer constant expression after the directive on the same logical "
      "line.\n");
  AddErrorHint(
      "Common fixes: write a condition such as `#if 1` or `#if FEATURE`, or use `#ifdef NAME` "
      "when you only need to test whether a macro exists.\n");
  ScanFatalAt(line, column, "#if expects an expression");
}

void ScanInvalidDirective(const char *name, int32_t length, int32_t line, int32_t column) {
  AddPreprocessorContextHint();
  AddErrorHint(
      "A `#` that begins a line starts a directive; its name must be one the compiler knows, "
      "such as `define`, `include` or `if`.\n");
  ScanFatalAt(line, column, "invalid preprocessing directive #%.*s", length, name);
}

// Kept apart from `ScanInvalidDirective` so that the user learns whether the directive's name is
// wrong or merely outside what the front end reads.
void ScanUnsupportedDirective(const char *name, int32_t length, int32_t line, int32_t column) {
  AddPreprocessorContextHint();
  AddErrorHint(
      "The compiler reads `#%.*s`; the verifier's front end does not (see the README's list of C "
      "it does not accept).\n",
      length, name);
  ScanFatalAt(line, column, "Unsupported preprocessing directive #%.*s", length, name);
}

// Returns to the state at program start. The structs are cleared bytewise, so their fields must
// stay plain data for which all zeros is a valid start. Hooks have to be installed again
// afterwards, and since the stack is emptied, a depth saved earlier can no longer be restored.
void CScannerStateReset() {
  memset(&scanner_shared, 0, sizeof scanner_shared);
  memset(&scanner_hooks, 0, sizeof scanner_hooks);
  cond_stack.clear();
  cond_stack.shrink_to_fit();
  cond_depth = 0;
  cond_base = 0;
  CScannerRawTextClear();
}
