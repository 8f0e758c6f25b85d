// The token source of the preprocessor and its directives.
//
// NOTE: the expansion frames are popped lazily, at the fetch that follows
// their last token. Right after a fetch from the pending buffer every frame
// still on the stack therefore contains the token just read, which is what the
// self-reference guard relies on.
#include "frontend/preproc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/include.h"
#include "frontend/literal.h"
#include "frontend/parse_driver.h"
#include "frontend/preproc_internal.h"
#include "scanner_lex.h"  // generated: the scanner's own position setters

namespace {

// #line renumbers the scanner itself, so the lines after the directive carry
// the new number in every token location.
void SetScannerLine(CScanner scanner, int32_t line, int32_t column) {
  CScannerFlexset_lineno(line, scanner);
  CScannerFlexset_column(column, scanner);
}

// The end of input has no position of its own; messages about it keep the
// current one.
void MoveCurrentLocationTo(const TokenLocation *loc) {
  if (loc->first_line > 0) SetCurrentLocation(CurrentFileName, loc->first_line, loc->first_column);
}

int32_t IsIdentifier(int32_t number) { return number == PT_IDENT || number == PT_TIDENT; }

// Whether the tokens read now stand in a skipped group, where the compiler
// does not look at names (a poisoned one among them).
int32_t g_reading_skipped = 0;

void SetSkipping(int32_t skipping) {
  g_reading_skipped = skipping;
  CScannerSetSkipping(skipping);
}

int32_t IsRawText(const PreprocToken *t, const char *text) {
  return t->number == PT_RAW && t->value.text != nullptr && strcmp(t->value.text, text) == 0;
}

void EnsurePendingCapacity(PreprocInput *input, int32_t needed) {
  if (needed <= input->capacity) return;
  int32_t capacity = input->capacity > 0 ? input->capacity : 16;
  while (capacity < needed) capacity *= 2;
  input->pending =
      static_cast<PreprocToken *>(xrealloc(input->pending, sizeof(PreprocToken) * capacity));
  input->capacity = capacity;
}

void DropFrames(PreprocInput *input, int32_t keep) {
  while (input->frame_count > keep) {
    input->frame_count--;
    PreprocMacroFrameClosed(input->frames[input->frame_count].macro);
  }
}

int32_t FrameEnd(const PreprocInput *input, const PreprocExpansionFrame &frame) {
  return input->length - frame.tail;
}

// The next token of the current directive line, with "," written as
// PT_COMMA. 0 at the end of the line (the newline or the end of input is
// consumed).
int32_t NextLineToken(PreprocInput *input, PreprocToken *out) {
  int32_t n = PreprocFetchRaw(input, out);
  if (n == 0 || n == PT_NEWLINE) return 0;
  if (IsRawText(out, ",")) {
    PreprocTokenRelease(out);
    out->number = PT_COMMA;
    return PT_COMMA;
  }
  return n;
}

void PushCond(PreprocCondStack *conds, int32_t enclosing_active, int32_t active,
              int32_t opening_line, const char *directive) {
  if (conds->depth >= kPreprocMaxCondDepth) FatalSyntaxError("Too many nested #if blocks");
  PreprocCondFrame *f = &conds->frames[conds->depth++];
  f->enclosing_active = enclosing_active;
  f->active = active;
  f->taken = active;
  f->else_seen = 0;
  f->opening_line = opening_line;
  f->else_line = 0;
  f->directive = directive;
}

int32_t BlockActive(const PreprocCondStack *conds) {
  return conds->depth == 0 || conds->frames[conds->depth - 1].active;
}

// #ifdef and #ifndef. A skipped group reads only the directive's name, as
// the compiler does. A file whose first token is this #ifndef may be guarded
// by the name.
void HandleIfdef(PreprocInput *input, PreprocCondStack *conds, const PreprocToken *directive,
                 const char *name) {
  bool may_guard = directive->number == PT_IFNDEF && input->guard_state == PREPROC_GUARD_START &&
                   input->scanned == 1 && conds->depth == 0;
  if (!BlockActive(conds)) {
    PushCond(conds, 0, 0, directive->loc.first_line, name);
    PreprocSkipLine(input);
    return;
  }
  PreprocToken t;
  PreprocFetchRaw(input, &t);
  if (!IsIdentifier(t.number)) {
    MoveCurrentLocationTo(&t.loc);
    AddErrorHint(
        "%s checks whether a macro name is defined; use `%s NAME` with an identifier after "
        "the directive.\n",
        name, name);
    char *got = TokenDescribe(t.number, &t.value);
    FatalSyntaxError("%s expects a macro identifier, got %s", name, got);
  }
  int32_t defined = PreprocMacroIsDefined(t.value.text);
  if (may_guard) {
    input->guard_state = PREPROC_GUARD_OPEN;
    free(input->guard);
    input->guard = xstrdup(t.value.text);
  }
  PreprocTokenRelease(&t);
  int32_t want = directive->number == PT_IFDEF ? defined : !defined;
  PushCond(conds, 1, want, directive->loc.first_line, name);
  PreprocSkipLine(input);
}

// An #else or #elif of the guard's own #ifndef: reading the file again would
// read that branch.
void BreakGuardAtBranch(PreprocInput *input, const PreprocCondStack *conds) {
  if (input->guard_state == PREPROC_GUARD_OPEN && conds->depth == 1)
    input->guard_state = PREPROC_GUARD_NONE;
}

void HandleElif(PreprocInput *input, PreprocCondStack *conds, const PreprocToken *directive) {
  if (conds->depth == 0)
    FatalSyntaxError("Unexpected #elif without a matching #if/#ifdef/#ifndef");
  BreakGuardAtBranch(input, conds);
  PreprocCondFrame *f = &conds->frames[conds->depth - 1];
  if (f->else_seen)
    FatalSyntaxError(
        "#elif cannot appear after #else in the same %s block opened at line %d; #else was "
        "already seen at line %d",
        f->directive, f->opening_line, f->else_line);
  if (!f->enclosing_active || f->taken) {
    f->active = 0;
    g_reading_skipped = 1;  // the compiler reads no name of the line
    PreprocSkipLine(input);
    return;
  }
  SetSkipping(0);  // the line is read as the compiler reads an active one
  f->active = PreprocEvalCondition(input, &directive->loc, "#elif");
  if (f->active) f->taken = 1;
}

void HandleElse(PreprocInput *input, PreprocCondStack *conds, const PreprocToken *directive) {
  if (conds->depth == 0)
    FatalSyntaxError("Unexpected #else without a matching #if/#ifdef/#ifndef");
  BreakGuardAtBranch(input, conds);
  PreprocCondFrame *f = &conds->frames[conds->depth - 1];
  if (f->else_seen)
    FatalSyntaxError(
        "Duplicate #else in the same %s block opened at line %d; the first #else was at line %d",
        f->directive, f->opening_line, f->else_line);
  f->else_seen = 1;
  f->else_line = directive->loc.first_line;
  f->active = f->enclosing_active && !f->taken;
  f->taken = 1;
  PreprocSkipLine(input);
}

void HandleEndif(PreprocInput *input, PreprocCondStack *conds) {
  if (conds->depth == 0)
    FatalSyntaxError("Unexpected #endif without a matching #if/#ifdef/#ifndef");
  bool closes_guard = input->guard_state == PREPROC_GUARD_OPEN && conds->depth == 1;
  conds->depth--;
  PreprocSkipLine(input);
  if (closes_guard) {
    input->guard_state = PREPROC_GUARD_CLOSED;
    input->scanned_at_guard_end = input->scanned;
  }
}

// The scanner gives a #pragma line as one raw text token. The token goes back
// before the line is skipped, so the skip sees the line as it came; the
// pragma of an active group acts after it.
void HandlePragma(PreprocInput *input, const PreprocCondStack *conds,
                  const PreprocToken *directive) {
  PreprocToken t;
  int32_t n = PreprocFetchRaw(input, &t);
  std::string text;
  bool acts = n == PT_RAW && t.value.text != nullptr && BlockActive(conds);
  if (acts) text = t.value.text;
  if (n != 0) PreprocInsertOwnedTokens(input, 1, &t);
  PreprocSkipLine(input);
  if (acts) PreprocPragma(text.c_str(), directive->loc);
}

// At the end of the file: its guard, when the last token closed it.
void NoteGuard(PreprocInput *input) {
  if (input->scanner == nullptr) return;
  bool guarded = input->guard_state == PREPROC_GUARD_CLOSED &&
                 input->scanned == input->scanned_at_guard_end;
  IncludeNoteGuard(guarded ? input->guard : nullptr);
}

void HandleUndef(PreprocInput *input, const PreprocCondStack *conds) {
  PreprocToken t;
  PreprocFetchRaw(input, &t);
  if (!IsIdentifier(t.number)) {
    MoveCurrentLocationTo(&t.loc);
    FatalSyntaxError("#undef expects an identifier");
  }
  if (BlockActive(conds)) {
    PreprocStopIfNamedDefined(&t);
    PreprocMacroUndefine(t.value.text);
  }
  PreprocTokenRelease(&t);
  PreprocSkipLine(input);
}

// The compiler takes nothing but a string literal for the file name.
[[noreturn]] void LineFileNameExpected(const PreprocToken *t) {
  MoveCurrentLocationTo(&t->loc);
  char *got = TokenDescribe(t->number, &t->value);
  FatalSyntaxError("#line expects a file name in double quotes after the line number, got %s",
                   got);
}

void SetLine(PreprocInput *input, uint64_t number, char *file);

// The flags after a line marker's file name, as the compiler reads them:
// 1 (a file is entered) or 2 (the file that entered it is returned to),
// then 3, then 4, each a single digit; tokens after a 4 are ignored.
// Returns the first flag when it is 1 or 2, else 0.
int32_t ReadLineMarkerFlags(PreprocInput *input) {
  int32_t first = 0, last = 0;
  PreprocToken t;
  while (NextLineToken(input, &t) != 0) {
    if (last == 4) {
      PreprocTokenRelease(&t);
      continue;
    }
    uint64_t flag = t.number == PT_NATLIT && t.digits_only && t.value.non_decimal == 0
                        ? t.value.number
                        : 0;
    bool valid = flag > static_cast<uint64_t>(last) && flag <= 4 && (flag != 4 || last == 3) &&
                 (flag != 2 || last == 0);
    if (!valid) {
      MoveCurrentLocationTo(&t.loc);
      char *got = TokenDescribe(t.number, &t.value);
      // A second file name, which the scanner does not join to the first.
      const char *quote = t.number == PT_STRINGLIT ? "\"" : "";
      FatalSyntaxError("invalid flag \"%s%s%s\" in line directive", quote, got, quote);
    }
    if (last == 0 && flag <= 2) first = static_cast<int32_t>(flag);
    last = static_cast<int32_t>(flag);
  }
  return first;
}

// A line marker (also in skipped blocks): the line after it gets the number,
// and the file name changes when one is given. Flag 1 notes the file it
// leaves; flag 2 returns to the file last left, which the compiler checks by
// name (and ignores the marker, or returns to an including file, otherwise).
void ApplyLine(PreprocInput *input, uint64_t number, const TokenLocation &at) {
  if (number > 0x7fffffffULL) FatalSyntaxError("#line value is too large");
  PreprocToken t;
  int32_t n = PreprocFetchRaw(input, &t);
  char *file = nullptr;
  if (n == PT_STRINGLIT) {
    file = TokenValueTakeText(&t.value);
    int32_t flag = ReadLineMarkerFlags(input);
    if (flag == 1) {
      if (input->entered_count == input->entered_capacity) {
        input->entered_capacity = input->entered_capacity > 0 ? 2 * input->entered_capacity : 4;
        input->entered = static_cast<char **>(
            xrealloc(input->entered, sizeof(char *) * input->entered_capacity));
      }
      input->entered[input->entered_count++] = xstrdup(CurrentFileName);
    } else if (flag == 2) {
      const char *back =
          input->entered_count > 0 ? input->entered[input->entered_count - 1] : nullptr;
      if (back == nullptr || (file[0] != '\0' && strcmp(back, file) != 0)) {
        MoveCurrentLocationTo(&at);
        std::string name = file;
        free(file);
        FatalSyntaxError(
            "line marker with flag 2 returning to \"%s\", a file no line marker with flag 1 of "
            "this file left, is not supported",
            name.c_str());
      }
      if (file[0] == '\0') {
        free(file);
        file = xstrdup(back);
      }
      free(input->entered[--input->entered_count]);
    }
  } else if (n != PT_NEWLINE && n != 0) {
    LineFileNameExpected(&t);
  }
  SetLine(input, number, file);
}

// The line number (and the file name, owned, when one is given) take effect.
void SetLine(PreprocInput *input, uint64_t number, char *file) {
  if (file != nullptr) {
    SetCurrentFileName(file);
    ParseSetPresumedFileName(nullptr);  // from now on the name #line gave
    free(file);
  }
  if (input->scanner != nullptr) SetScannerLine(input->scanner, (int32_t)number, 0);
  SetCurrentLocation(CurrentFileName, (int32_t)number, 0);
}

// #error in an active group stops the unit with the line's text, as the
// compiler does; elsewhere the line is skipped like a #pragma line.
void HandleError(PreprocInput *input, const PreprocCondStack *conds,
                 const PreprocToken *directive) {
  PreprocToken t;
  int32_t n = PreprocFetchRaw(input, &t);
  std::string text;
  if (n == PT_RAW && t.value.text != nullptr) text = t.value.text;
  if (n != PT_NEWLINE) PreprocTokenRelease(&t);
  if (n != PT_NEWLINE && n != 0) PreprocSkipLine(input);
  if (!BlockActive(conds)) return;
  size_t begin = text.find_first_not_of(" \t\f\v\r");
  size_t end = text.find_last_not_of(" \t\f\v\r");
  text = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
  MoveCurrentLocationTo(&directive->loc);
  if (text.empty()) FatalSyntaxError("#error");
  FatalSyntaxError("#error %s", text.c_str());
}

// A name the compiler reads but the verifier keeps out of its own names,
// which use '$' for what no C name can clash with.
void CheckCodeIdentifier(const PreprocToken *t) {
  if (t->value.text == nullptr || strchr(t->value.text, '$') == nullptr) return;
  MoveCurrentLocationTo(&t->loc);
  AddErrorHint(
      "The verifier's own names use `$`; names of C code may hold ASCII letters, digits and `_` "
      "only.\n");
  FatalSyntaxError("Unsupported character in identifier `%s`: '$'", t->value.text);
}

void KeywordFromName(PreprocToken *t) {
  int32_t keyword = CScannerKeywordNumber(t->value.text, static_cast<int32_t>(strlen(t->value.text)));
  if (keyword == 0) return;
  PreprocTokenRelease(t);
  t->number = keyword;
}

// The rest of a directive line with its macros expanded as in code, by the
// expander #if lines use.
void ReadExpandedLine(PreprocInput *input, PreprocTokenVec *out) {
  std::unique_ptr<PreprocTokenVec> raw(new PreprocTokenVec);
  raw->count = 0;
  PreprocReadDirectiveTokens(input, raw.get());
  PreprocExpandDirectiveLine(input, raw.get(), out);
}

// The rest of a directive line, its macros expanded; released with it.
struct ExpandedLine {
  std::unique_ptr<PreprocTokenVec> tokens{new PreprocTokenVec};
  explicit ExpandedLine(PreprocInput *input) {
    tokens->count = 0;
    ReadExpandedLine(input, tokens.get());
  }
  // The line read already as raw (which it releases).
  ExpandedLine(PreprocInput *input, PreprocTokenVec *raw) {
    tokens->count = 0;
    PreprocExpandDirectiveLine(input, raw, tokens.get());
  }
  ~ExpandedLine() { PreprocTokenVecRelease(tokens.get()); }
  ExpandedLine(const ExpandedLine &) = delete;
  ExpandedLine &operator=(const ExpandedLine &) = delete;
};

// The line number of #line: decimal digits only, as the compiler takes it.
// The scanner gives a written number as its spelling (PT_RAW); a macro's
// number (or a bad preprocessing number: PT_RAW, PT_FLOATLIT) comes as the
// macro's body holds it. macro names the line's first token, a macro or the
// number itself.
uint64_t LineNumberOf(const PreprocToken *t, const char *macro) {
  uint64_t number = 0;
  if ((t->number == PT_RAW || t->number == PT_FLOATLIT) && t->value.text != nullptr) {
    const char *text = t->value.text;
    if (!LineNumberDigits(text, static_cast<int32_t>(strlen(text)), &number))
      FatalSyntaxError("\"%s\" after #line is not a positive integer", text);
    return number;
  }
  if (t->number != PT_NATLIT) FatalSyntaxError("#line expects a line number");
  if (!t->digits_only)
    FatalSyntaxError(
        "#line expects a line number of decimal digits; `%s` expands to a character constant or "
        "to a number with a prefix or suffix",
        macro);
  number = t->value.number;
  if (t->value.non_decimal == 0) return number;
  // Octal digits ("010"): the compiler reads the same digits in base 10.
  uint64_t decimal = 0;
  for (uint64_t scale = 1; number != 0; number /= 8, scale *= 10) {
    if (scale > 0x100000000ULL) return 0x100000000ULL;  // beyond every line number
    decimal += (number % 8) * scale;
  }
  return decimal;
}

// Whether a string literal's text is its spelling, which the compiler keeps
// (escapes unread) in a header name.
bool SpelledAsText(const PreprocToken *t) { return t->value.non_decimal == 0; }

// #line in an active group: a digit sequence and an optional string literal,
// after the line's macros are expanded (#line 9 F as well as #line L), as
// the compiler reads it. A skipped group's #line does not take effect.
void HandleLine(PreprocInput *input) {
  PreprocToken t;
  PreprocFetchRaw(input, &t);
  if (t.number == PT_NEWLINE || t.number == 0) {
    MoveCurrentLocationTo(&t.loc);
    FatalSyntaxError("#line expects a line number");
  }
  TokenLocation at = t.loc;
  std::unique_ptr<char, decltype(&free)> first(TokenDescribe(t.number, &t.value), &free);
  PreprocUngetToken(input, &t);
  std::unique_ptr<PreprocTokenVec> raw(new PreprocTokenVec);
  raw->count = 0;
  PreprocReadDirectiveTokens(input, raw.get());
  // The scanner joins no literal after a written #line; the literals of a
  // macro's body are joined at its #define, so a name a macro gives may be
  // two literals run together.
  const bool name_written = raw->count > 1 && raw->tokens[1].number == PT_STRINGLIT;
  const TokenLocation extra_at = raw->count > 2 ? raw->tokens[2].loc : at;
  ExpandedLine expanded(input, raw.get());
  PreprocTokenVec *line = expanded.tokens.get();
  MoveCurrentLocationTo(&at);  // an expansion's tokens carry their definitions' places
  if (line->count == 0) FatalSyntaxError("#line expects a line number");
  uint64_t number = LineNumberOf(&line->tokens[0], first.get());
  if (number > 0x7fffffffULL) FatalSyntaxError("#line value is too large");
  char *file = nullptr;
  if (line->count > 1) {
    if (line->tokens[1].number != PT_STRINGLIT) LineFileNameExpected(&line->tokens[1]);
    if (!name_written && !SpelledAsText(&line->tokens[1]))
      FatalSyntaxError(
          "#line of a macro that expands to a string literal with an escape sequence, a line "
          "splice or a joined literal is not supported; the compiler takes only the first of "
          "joined literals");
    file = TokenValueTakeText(&line->tokens[1].value);
  }
  if (line->count > 2) {
    // The compiler takes the first string literal and warns of the rest.
    MoveCurrentLocationTo(&extra_at);
    SyntaxWarning("extra tokens at end of #line directive");
    MoveCurrentLocationTo(&at);
  }
  SetLine(input, number, file);
}

// #include in an active group: the header name, or a line whose macros
// expand to a string literal (a computed include). The header name goes back
// to the input, so that the parser reads the directive as its own item;
// tokens after it are ignored with the compiler's warning. 0: the line was
// skipped (an inactive group).
int32_t HandleInclude(PreprocInput *input, const PreprocCondStack *conds) {
  if (!BlockActive(conds)) {
    PreprocSkipLine(input);
    return 0;
  }
  PreprocToken name;
  int32_t n = PreprocFetchRaw(input, &name);
  bool extra = false;
  TokenLocation extra_at{};
  if (n == PT_STRINGLIT) {
    PreprocToken t;
    while (NextLineToken(input, &t) != 0) {
      if (!extra) extra_at = t.loc;
      extra = true;
      PreprocTokenRelease(&t);
    }
  } else {
    TokenLocation at = name.loc;
    if (n != 0) PreprocUngetToken(input, &name);
    ExpandedLine expanded(input);
    PreprocTokenVec *line = expanded.tokens.get();
    const PreprocToken *first = line->count > 0 ? &line->tokens[0] : nullptr;
    MoveCurrentLocationTo(&at);  // the expansion's tokens carry their definitions' places
    if (first != nullptr && first->number == PT_LESS)
      FatalSyntaxError(
          "#include of a macro that expands to a <...> header name is not supported; write the "
          "header name in the directive, or let the macro expand to a \"...\" name");
    if (first == nullptr || first->number != PT_STRINGLIT)
      FatalSyntaxError("#include expects \"FILENAME\" or <FILENAME>");
    if (!SpelledAsText(first))
      FatalSyntaxError(
          "#include of a macro that expands to a string literal with an escape sequence, a "
          "line splice or a joined literal is not supported");
    name = line->tokens[0];
    memset(&line->tokens[0], 0, sizeof line->tokens[0]);
    name.value.non_decimal = 0;  // the "..." form
    name.loc = at;
    extra = line->count > 1;
    extra_at = at;
  }
  if (extra) {
    MoveCurrentLocationTo(&extra_at);
    SyntaxWarning("extra tokens at end of #include directive");
  }
  PreprocInsertOwnedTokens(input, 1, &name);
  return 1;
}

// The width a string literal's text takes when only `"` and `\` are
// escaped: the one written form of it that gcc's _Pragma reads as this text.
int64_t WidthWithPlainEscapes(const char *text) {
  int64_t width = 0;
  for (const char *p = text; *p != '\0'; p++) width += (*p == '"' || *p == '\\') ? 2 : 1;
  return width;
}

// _Pragma ( string-literal ) in code is a #pragma line with the string's
// text, of which gcc undoes only \" and \\: a literal written with any
// other escape, a line splice or joined from several stops.
void HandlePragmaOperator(PreprocInput *input, const PreprocToken *op) {
  PreprocToken t[3];
  memset(t, 0, sizeof t);
  int32_t got = 0;
  bool well_formed = true;
  const int32_t want[3] = {PT_LPAREN, PT_STRINGLIT, PT_RPAREN};
  for (; got < 3; got++) {
    int32_t n = PreprocFetchRaw(input, &t[got]);
    if (n != want[got]) {
      well_formed = false;
      got++;
      break;
    }
  }
  std::string text;
  bool as_written = false;
  if (well_formed) {
    text = t[1].value.text != nullptr ? t[1].value.text : "";
    as_written = t[1].spelled_width == WidthWithPlainEscapes(text.c_str());
  }
  for (int32_t i = 0; i < got; i++) PreprocTokenRelease(&t[i]);
  MoveCurrentLocationTo(&op->loc);
  if (!well_formed) FatalSyntaxError("_Pragma takes a parenthesized string literal");
  if (!as_written) {
    AddErrorHint("gcc reads the string as written, undoing only \\\" and \\\\, and refuses "
                 "two literals; write the pragma's text with no other escape, on one line.\n");
    FatalSyntaxError(
        "unsupported _Pragma string: it holds an escape sequence other than \\\" and \\\\, a "
        "line splice, or several literals");
  }
  PreprocPragma(text.c_str(), op->loc);
}

}  // namespace

void PreprocTokenCopy(PreprocToken *dst, const PreprocToken *src) {
  *dst = *src;
  if (TokenCarriesText(src->number) && src->value.text != nullptr)
    dst->value.text = xstrdup(src->value.text);
}

void PreprocTokenOwnText(PreprocToken *token) {
  if (token->number == PT_RAW && token->value.text != nullptr &&
      token->value.text == CScannerRawTextGet())
    token->value.text = xstrdup(token->value.text);
}

void PreprocTokenRelease(PreprocToken *token) {
  if (token != nullptr) TokenValueRelease(token->number, &token->value);
}

void PreprocTokenVecRelease(PreprocTokenVec *vec) {
  for (int32_t i = 0; i < vec->count; i++) PreprocTokenRelease(&vec->tokens[i]);
  vec->count = 0;
}

void PreprocInputInit(PreprocInput *input, CScanner scanner, const ScannerEnv *env) {
  memset(input, 0, sizeof *input);
  input->scanner = scanner;
  input->env = env;
}

void PreprocInputFree(PreprocInput *input) {
  if (input == nullptr) return;
  for (int32_t i = input->pos; i < input->length; i++) PreprocTokenRelease(&input->pending[i]);
  free(input->pending);
  DropFrames(input, 0);
  free(input->frames);
  free(input->guard);
  for (int32_t i = 0; i < input->entered_count; i++) free(input->entered[i]);
  free(input->entered);
  memset(input, 0, sizeof *input);
}

int32_t PreprocFetchRaw(PreprocInput *input, PreprocToken *out) {
  if (input->pos < input->length) {
    while (input->frame_count > 0 &&
           FrameEnd(input, input->frames[input->frame_count - 1]) <= input->pos)
      DropFrames(input, input->frame_count - 1);
    *out = input->pending[input->pos];
    memset(&input->pending[input->pos], 0, sizeof(PreprocToken));
    input->pos++;
    return out->number;
  }
  input->length = 0;
  input->pos = 0;
  DropFrames(input, 0);
  memset(out, 0, sizeof *out);
  if (input->at_eof || input->scanner == nullptr) return 0;
  out->number = CScannerLex(&out->value, &out->loc, input->scanner, input->env);
  if (out->number == PT_STRINGLIT) {
    // The token's place is its closing quote; the literal buffer keeps where
    // it began.
    int32_t line = 0, column = 0;
    CScannerLitStart(&line, &column);
    out->spelled_width = line == out->loc.last_line ? out->loc.last_column - column - 2 : -1;
  }
  if (IsIdentifier(out->number) && !g_reading_skipped) PreprocCheckPoisoned(out);
  if (out->number == PT_NATLIT) {
    // The match is the number as written (a character constant's match is
    // its closing quote).
    uint64_t unused;
    out->digits_only = LineNumberDigits(CScannerFlexget_text(input->scanner),
                                        CScannerFlexget_leng(input->scanner), &unused);
  }
  if (out->number == 0) input->at_eof = 1;
  if (out->number != 0 && out->number != PT_NEWLINE) input->scanned++;
  return out->number;
}

void PreprocUngetToken(PreprocInput *input, PreprocToken *token) {
  PreprocTokenOwnText(token);
  if (input->pos > 0) {
    input->pos--;
    input->pending[input->pos] = *token;
  } else if (input->length == 0) {
    EnsurePendingCapacity(input, 1);
    input->pending[0] = *token;
    input->length = 1;
  } else {
    FatalInternalError("preprocessor internal error");
  }
  memset(token, 0, sizeof *token);
}

namespace {

// Opens a gap of count slots at the read position. Every open frame reaches
// the read position (frames end at or after it until the fetch past their end
// closes them), so each grows over the gap: what is inserted counts as part
// of every expansion the read position is inside of. Frames keep their end as
// a distance from the buffer's end, which the gap leaves as it is.
PreprocToken *OpenGap(PreprocInput *input, int32_t count) {
  // The slots before the read position were handed out; dropping all but the
  // last few (an unget steps back into them) keeps the buffer as small as
  // what is still pending, however many expansions a long run of nested
  // macros makes before the buffer runs empty.
  constexpr int32_t kKeptSlots = 16;
  if (input->pos > 2 * kKeptSlots) {
    int32_t drop = input->pos - kKeptSlots;
    memmove(&input->pending[0], &input->pending[drop],
            sizeof(PreprocToken) * (input->length - drop));
    input->length -= drop;
    input->pos -= drop;
  }
  EnsurePendingCapacity(input, input->length + count);
  memmove(&input->pending[input->pos + count], &input->pending[input->pos],
          sizeof(PreprocToken) * (input->length - input->pos));
  input->length += count;
  return &input->pending[input->pos];
}

}  // namespace

void PreprocInsertTokens(PreprocInput *input, int32_t count, const PreprocToken *tokens) {
  if (count <= 0) return;
  PreprocToken *gap = OpenGap(input, count);
  for (int32_t i = 0; i < count; i++) PreprocTokenCopy(&gap[i], &tokens[i]);
}

void PreprocInsertOwnedTokens(PreprocInput *input, int32_t count, PreprocToken *tokens) {
  if (count <= 0) return;
  PreprocToken *gap = OpenGap(input, count);
  memcpy(gap, tokens, sizeof(PreprocToken) * count);
  memset(tokens, 0, sizeof(PreprocToken) * count);
}

void PreprocPushFrame(PreprocInput *input, PreprocMacro *macro, int32_t end) {
  if (input->frame_count == input->frame_capacity) {
    input->frame_capacity = input->frame_capacity > 0 ? input->frame_capacity * 2 : 8;
    input->frames = static_cast<PreprocExpansionFrame *>(
        xrealloc(input->frames, sizeof(PreprocExpansionFrame) * input->frame_capacity));
  }
  input->frames[input->frame_count].macro = macro;
  input->frames[input->frame_count].tail = input->length - end;
  input->frame_count++;
  macro->disabled++;
}

void PreprocSkipLine(PreprocInput *input) {
  PreprocToken t;
  while (NextLineToken(input, &t) != 0) PreprocTokenRelease(&t);
}

void PreprocReadDirectiveTokens(PreprocInput *input, PreprocTokenVec *vec) {
  PreprocToken t;
  while (NextLineToken(input, &t) != 0) {
    if (vec->count >= kPreprocMaxLineTokens) {
      PreprocTokenRelease(&t);
      FatalSyntaxError("Preprocessor directive is too long");
    }
    PreprocTokenOwnText(&t);
    vec->tokens[vec->count++] = t;
  }
}

int32_t PreprocReadLineToken(PreprocInput *input, PreprocToken *out) {
  return NextLineToken(input, out);
}

int32_t PreprocNextToken(TokenValue *value, TokenLocation *loc, PreprocInput *input,
                         PreprocCondStack *conds) {
  for (;;) {
    PreprocToken t;
    SetSkipping(!BlockActive(conds));
    PreprocFetchRaw(input, &t);
    MoveCurrentLocationTo(&t.loc);
    switch (t.number) {
      case PT_PPIF:
        if (BlockActive(conds)) {
          int32_t v = PreprocEvalCondition(input, &t.loc, "#if");
          PushCond(conds, 1, v, t.loc.first_line, "#if");
        } else {
          PushCond(conds, 0, 0, t.loc.first_line, "#if");
          PreprocSkipLine(input);
        }
        continue;
      case PT_IFDEF:
        HandleIfdef(input, conds, &t, "#ifdef");
        continue;
      case PT_IFNDEF:
        HandleIfdef(input, conds, &t, "#ifndef");
        continue;
      case PT_ELIF:
        HandleElif(input, conds, &t);
        continue;
      case PT_PPELSE:
        HandleElse(input, conds, &t);
        continue;
      case PT_ENDIF:
        HandleEndif(input, conds);
        continue;
      case PT_UNDEF:
        HandleUndef(input, conds);
        continue;
      case PT_DEFINE:
        PreprocHandleDefine(input, BlockActive(conds));
        continue;
      case PT_LINE:
        if (BlockActive(conds))
          HandleLine(input);
        else
          PreprocSkipLine(input);
        continue;
      case PT_INCLUDE:
        if (!HandleInclude(input, conds)) continue;
        *value = t.value;
        *loc = t.loc;
        return t.number;
      case PT_LINEMARK:
        ApplyLine(input, t.value.number, t.loc);
        continue;
      case PT_ERROR:
        HandleError(input, conds, &t);
        continue;
      case PT_PRAGMA:
        HandlePragma(input, conds, &t);
        continue;
      case 0:
        if (conds->depth > 0) {
          const PreprocCondFrame *f = &conds->frames[conds->depth - 1];
          FatalSyntaxError("Unterminated %s block opened at line %d; missing #endif",
                           f->directive, f->opening_line);
        }
        NoteGuard(input);
        memset(value, 0, sizeof *value);
        *loc = t.loc;
        return 0;
      default:
        break;
    }
    if (!BlockActive(conds)) {
      PreprocTokenRelease(&t);
      continue;
    }
    if (PreprocIsPragmaOperator(&t)) {
      HandlePragmaOperator(input, &t);
      PreprocTokenRelease(&t);
      continue;
    }
    if (IsIdentifier(t.number) && !t.no_expand) {
      PreprocMacro *macro = PreprocMacroFind(t.value.text);
      if (macro != nullptr && PreprocMacroUse(input, macro, &t)) continue;
    }
    // Also a name that its own expansion left unexpandable.
    if (IsIdentifier(t.number)) {
      CheckCodeIdentifier(&t);
      // A name spelled as a keyword (from a macro body, or from C code
      // while keywords may name macros) is the keyword to the parser.
      if (t.number == PT_IDENT && (input->pos > 0 || CScannerKeywordsAsNames()))
        KeywordFromName(&t);
    }
    *value = t.value;
    *loc = t.loc;
    return t.number;
  }
}
