// The macro table, #define, and the expansion of macro uses.
//
// Expansion works on tokens: a use is replaced by copies of the body (with
// the arguments substituted for function-like macros) inserted at the read
// position, and an expansion frame records which macro produced them. While a
// frame of the same name contains the identifier, a macro is not expanded
// again, so mutually recursive definitions end; such an identifier is marked
// (no_expand) and stays unexpandable wherever it goes afterwards.
//
// As in C, each argument a body uses is expanded completely before it is
// substituted, in an input of its own that keeps the frames around the call:
// so F(F(x)) expands the inner call first, and only then is the result read
// again with F disabled.
//
// A macro is disabled while a frame of it is open (a count on its record), so
// the guard costs nothing however long a chain of macros keeps frames open.
// Every token a body gives takes the location of the use: messages about it
// and __LINE__ point where the compiler's do.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/preproc.h"
#include "frontend/preproc_internal.h"

int32_t PreprocessorDebug = 0;

namespace {

// The table is a list (newest first) with a hash index over it: the scanner
// asks about every identifier, and headers define thousands of macros.
PreprocMacro *g_macros = nullptr;
// Macros undefined while disabled: out of the table, freed when the last of
// their frames closes.
PreprocMacro *g_undefined = nullptr;
PreprocMacro **g_buckets = nullptr;
uint32_t g_bucket_count = 0;  // a power of two, or 0 before the first macro
int32_t g_macro_count = 0;
int64_t g_expanded_tokens = 0;
int64_t g_expanded_text_bytes = 0;
// `_Pragma` was defined or undefined by the unit: it is no operator then.
bool g_pragma_undefined = false;

int64_t TextBytes(const PreprocToken *t) {
  if (!TokenCarriesText(t->number) || t->value.text == nullptr) return 0;
  return static_cast<int64_t>(strlen(t->value.text));
}

// Counts the tokens an expansion of macro is about to insert, and the bytes
// of their texts.
void CountExpansion(const PreprocMacro *macro, int32_t count, int64_t text_bytes) {
  g_expanded_tokens += count;
  g_expanded_text_bytes += text_bytes;
  if (g_expanded_tokens > kPreprocMaxExpandedTokens) {
    FatalSyntaxError("Macro expansion produces more than %lld tokens in this unit (expanding `%s`)",
                     static_cast<long long>(kPreprocMaxExpandedTokens), macro->name);
  }
  if (g_expanded_text_bytes > kPreprocMaxExpandedTextBytes) {
    FatalSyntaxError(
        "Macro expansion produces more than %lld bytes of token text in this unit (expanding `%s`)",
        static_cast<long long>(kPreprocMaxExpandedTextBytes), macro->name);
  }
}

uint32_t HashName(const char *name) {
  uint32_t h = 2166136261u;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
    h = (h ^ *p) * 16777619u;
  return h;
}

PreprocMacro **BucketOf(uint32_t hash) { return &g_buckets[hash & (g_bucket_count - 1)]; }

// Doubles the index and rebuilds it from the list, keeping the chains short.
void GrowIndex() {
  free(g_buckets);
  g_bucket_count = g_bucket_count > 0 ? g_bucket_count * 2 : 256;
  g_buckets = static_cast<PreprocMacro **>(xmalloc(sizeof(PreprocMacro *) * g_bucket_count));
  memset(g_buckets, 0, sizeof(PreprocMacro *) * g_bucket_count);
  for (PreprocMacro *m = g_macros; m != nullptr; m = m->next) {
    PreprocMacro **b = BucketOf(m->hash);
    m->bucket_next = *b;
    *b = m;
  }
}

int32_t IsIdentifier(int32_t number) { return number == PT_IDENT || number == PT_TIDENT; }

int32_t IsCommaToken(const PreprocToken *t) {
  return t->number == PT_COMMA ||
         (t->number == PT_RAW && t->value.text != nullptr && strcmp(t->value.text, ",") == 0);
}

PreprocMacro *FindOrCreate(const char *name) {
  PreprocMacro *m = PreprocMacroFind(name);
  if (m != nullptr) {
    PreprocMacroClear(m);
    return m;
  }
  m = static_cast<PreprocMacro *>(xmalloc(sizeof(PreprocMacro)));
  memset(m, 0, sizeof *m);
  m->name = xstrdup(name);
  m->hash = HashName(name);
  m->next = g_macros;
  g_macros = m;
  g_macro_count++;
  // Most identifiers name no macro: at most one macro for two buckets keeps
  // their walk short.
  if (g_bucket_count == 0 || 2 * g_macro_count >= static_cast<int32_t>(g_bucket_count)) {
    GrowIndex();  // indexes m too
  } else {
    PreprocMacro **b = BucketOf(m->hash);
    m->bucket_next = *b;
    *b = m;
  }
  return m;
}

void SetBody(PreprocMacro *m, int32_t count, const PreprocToken *tokens) {
  m->body_length = count;
  if (count == 0) return;
  m->body = static_cast<PreprocToken *>(xmalloc(sizeof(PreprocToken) * count));
  for (int32_t i = 0; i < count; i++) {
    PreprocTokenCopy(&m->body[i], &tokens[i]);
    m->body_text_bytes += TextBytes(&m->body[i]);
  }
}

void FreeMacro(PreprocMacro *m) {
  PreprocMacroClear(m);
  free(m->name);
  free(m);
}

// to (cleared) gets from's definition: kind, parameters and body, each text
// its own copy.
void CopyDefinition(PreprocMacro *to, const PreprocMacro *from) {
  to->builtin = from->builtin;
  to->unsupported = from->unsupported;
  to->function_like = from->function_like;
  to->variadic = from->variadic;
  to->param_count = from->param_count;
  if (from->params != nullptr) {
    to->params = static_cast<char **>(xmalloc(sizeof(char *) * (from->param_count + 1)));
    for (int32_t i = 0; i < from->param_count; i++) {
      to->params[i] = xstrdup(from->params[i]);
      if (from->unsupported_param == from->params[i]) to->unsupported_param = to->params[i];
    }
  }
  if (to->unsupported_param == nullptr) to->unsupported_param = from->unsupported_param;
  SetBody(to, from->body_length, from->body);
  if (from->literal_kind != 0) {
    to->literal_kind = from->literal_kind;
    to->literal = from->literal;
    if (TokenCarriesText(from->literal_kind) && from->literal.text != nullptr)
      to->literal.text = xstrdup(from->literal.text);
  }
}

// A growable token list for arguments and call results.
struct TokenList {
  PreprocToken *tokens;
  int32_t count;
  int32_t capacity;
};

void TokenListFree(TokenList *list) {
  for (int32_t i = 0; i < list->count; i++) PreprocTokenRelease(&list->tokens[i]);
  free(list->tokens);
  memset(list, 0, sizeof *list);
}

void TokenListReserve(TokenList *list, int32_t needed) {
  if (needed <= list->capacity) return;
  int32_t c = list->capacity > 0 ? list->capacity : 1;
  while (c < needed) c *= 2;
  list->tokens = static_cast<PreprocToken *>(xrealloc(list->tokens, sizeof(PreprocToken) * c));
  list->capacity = c;
}

void TokenListTake(TokenList *list, PreprocToken *t) {  // takes the text
  PreprocTokenOwnText(t);
  TokenListReserve(list, list->count + 1);
  list->tokens[list->count++] = *t;
  memset(t, 0, sizeof *t);
}

void TokenListCopy(TokenList *list, const PreprocToken *t) {
  TokenListReserve(list, list->count + 1);
  PreprocTokenCopy(&list->tokens[list->count++], t);
}

// The arguments of one call; released when the call is done.
struct ArgList {
  TokenList *args = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  ~ArgList() {
    for (int32_t i = 0; i < count; i++) TokenListFree(&args[i]);
    free(args);
  }
  TokenList *Add() {
    if (count == capacity) {
      capacity = capacity > 0 ? capacity * 2 : 4;
      args = static_cast<TokenList *>(xrealloc(args, sizeof(TokenList) * capacity));
    }
    TokenList *list = &args[count++];
    memset(list, 0, sizeof *list);
    return list;
  }
};

// A token list released with its holder, so that a fatal error while it is
// being filled leaks nothing.
struct OwnedTokens {
  TokenList list{};
  OwnedTokens() = default;
  OwnedTokens(const OwnedTokens &) = delete;
  OwnedTokens &operator=(const OwnedTokens &) = delete;
  ~OwnedTokens() { TokenListFree(&list); }
};

struct InputHolder {
  PreprocInput input;
  ~InputHolder() { PreprocInputFree(&input); }
};

// _Pragma met while an argument or a directive line is expanded.
[[noreturn]] void PragmaOperatorStop(const PreprocInput *input, const PreprocToken *op) {
  SetCurrentLocation(CurrentFileName, op->loc.first_line, op->loc.first_column);
  if (input->argument_depth > 0) {
    AddErrorHint("gcc runs the pragma while it expands the argument; write the _Pragma outside "
                 "the macro call.\n");
    FatalSyntaxError("unsupported _Pragma inside a macro argument");
  }
  FatalSyntaxError("unsupported _Pragma in a directive line");
}

// Appends to out the complete expansion of count tokens read as an input of
// their own, in which the macros whose expansion is open around it stay
// disabled. Macro uses inside go through PreprocMacroUse, so a call inside has
// its own arguments expanded one level deeper. In a directive line the
// operand of `defined` (after it, or after it and "(") is kept as written,
// wherever the `defined` came from, and the line holds at most
// kPreprocMaxLineTokens tokens.
void ExpandTokens(const PreprocInput *outer, int32_t depth, int32_t count,
                  const PreprocToken *tokens, bool directive_line, TokenList *out) {
  InputHolder sub;
  PreprocInputInit(&sub.input, nullptr, outer->env);
  sub.input.argument_depth = depth;
  PreprocInsertTokens(&sub.input, count, tokens);
  auto append = [&](PreprocToken *t) {
    if (directive_line && out->count >= kPreprocMaxLineTokens) {
      PreprocTokenRelease(t);
      FatalSyntaxError("Preprocessor directive is too long after macro expansion");
    }
    TokenListTake(out, t);
  };
  int32_t operand = 0;  // tokens still to keep as written after `defined`
  for (;;) {
    PreprocToken t;
    if (PreprocFetchRaw(&sub.input, &t) == 0) break;
    if (t.loc.first_line > 0)
      SetCurrentLocation(CurrentFileName, t.loc.first_line, t.loc.first_column);
    if (operand > 0) {
      operand = t.number == PT_LPAREN && operand == 2 ? 1 : 0;
      append(&t);
      continue;
    }
    if (directive_line && IsIdentifier(t.number) && strcmp(t.value.text, "defined") == 0) {
      operand = 2;
      append(&t);
      continue;
    }
    if (PreprocIsPragmaOperator(&t)) PragmaOperatorStop(&sub.input, &t);
    if (IsIdentifier(t.number) && !t.no_expand) {
      PreprocMacro *m = PreprocMacroFind(t.value.text);
      if (m != nullptr && PreprocMacroUse(&sub.input, m, &t)) continue;
    }
    append(&t);
  }
}

// Appends to out the complete expansion of one argument of a call to callee.
void ExpandArgument(const PreprocInput *outer, const TokenList &arg, const PreprocMacro *callee,
                    TokenList *out) {
  if (outer->argument_depth >= kPreprocMaxArgumentDepth) {
    FatalSyntaxError("Macro arguments nest more than %d levels deep (expanding `%s`)",
                     kPreprocMaxArgumentDepth, callee->name);
  }
  // Every frame of outer contains the call's ")" (the others were closed
  // when it was read), and outer stays as it is until the argument is done.
  ExpandTokens(outer, outer->argument_depth + 1, arg.count, arg.tokens, false, out);
}

// "#" or its digraph "%:", which the scanner gives as PT_RAW with its spelling.
bool IsHash(const PreprocToken *t) {
  return (t->number == PT_RAW && t->value.text != nullptr &&
          (strcmp(t->value.text, "#") == 0 || strcmp(t->value.text, "%:") == 0)) ||
         t->number == PT_HASH;
}

// Whether b directly follows a with no blank between them.
bool Adjacent(const PreprocToken *a, const PreprocToken *b) {
  return a->loc.last_line == b->loc.first_line && a->loc.last_column == b->loc.first_column;
}

// Whether body[i] starts the operator "##" (or "%:%:"; "#%:" is two "#").
bool IsPaste(const PreprocToken *body, int32_t count, int32_t i) {
  return i + 1 < count && IsHash(&body[i]) && IsHash(&body[i + 1]) &&
         Adjacent(&body[i], &body[i + 1]) && body[i].number == body[i + 1].number &&
         (body[i].number != PT_RAW || strcmp(body[i].value.text, body[i + 1].value.text) == 0);
}

[[noreturn]] void DefineErrorAt(const PreprocToken *t, const char *message) {
  if (t->loc.first_line > 0)
    SetCurrentLocation(CurrentFileName, t->loc.first_line, t->loc.first_column);
  FatalSyntaxError("%s", message);
}

int32_t ParamIndex(const PreprocMacro *m, const PreprocToken *t) {
  if (!IsIdentifier(t->number)) return -1;
  for (int32_t p = 0; p < m->param_count; p++)
    if (strcmp(m->params[p], t->value.text) == 0) return p;
  return -1;
}

bool IsVaOpt(const PreprocMacro *m, const PreprocToken *t) {
  return m->variadic && IsIdentifier(t->number) && strcmp(t->value.text, "__VA_OPT__") == 0;
}

// The index of the ")" that closes the "(" at open, or -1.
int32_t ClosingParen(const PreprocToken *body, int32_t count, int32_t open) {
  int32_t depth = 0;
  for (int32_t i = open; i < count; i++) {
    if (body[i].number == PT_LPAREN) depth++;
    if (body[i].number == PT_RPAREN && --depth == 0) return i;
  }
  return -1;
}

// Checks a body as the compiler does at the #define, and records the
// operators the expander leaves out (the first met), so that a use stops.
void CheckBody(PreprocMacro *m) {
  const PreprocToken *body = m->body;
  int32_t n = m->body_length;
  if (n > 0 && (IsPaste(body, n, 0) || (n >= 2 && IsPaste(body, n, n - 2))))
    DefineErrorAt(IsPaste(body, n, 0) ? &body[0] : &body[n - 2],
                  "'##' cannot appear at either end of a macro expansion");
  for (int32_t i = 0; i < n; i++) {
    if (IsPaste(body, n, i)) {
      if (m->unsupported == PREPROC_UNSUPPORTED_NONE) m->unsupported = PREPROC_UNSUPPORTED_PASTE;
      i++;
      continue;
    }
    if (IsVaOpt(m, &body[i])) {
      const int32_t close =
          i + 1 < n && body[i + 1].number == PT_LPAREN ? ClosingParen(body, n, i + 1) : -1;
      if (close < 0) DefineErrorAt(&body[i], "unterminated __VA_OPT__");
      for (int32_t k = i + 2; k < close; k++) {
        if (IsVaOpt(m, &body[k]))
          DefineErrorAt(&body[k], "__VA_OPT__ may not appear in a __VA_OPT__");
      }
    }
    if (!m->function_like || !IsHash(&body[i])) continue;
    int32_t param = i + 1 < n ? ParamIndex(m, &body[i + 1]) : -1;
    if (param < 0 && !(i + 1 < n && IsVaOpt(m, &body[i + 1])))
      DefineErrorAt(&body[i], "'#' is not followed by a macro parameter");
    if (m->unsupported == PREPROC_UNSUPPORTED_NONE) {
      m->unsupported = PREPROC_UNSUPPORTED_STRINGIZE;
      m->unsupported_param = param >= 0 ? m->params[param] : "__VA_OPT__";
    }
  }
}

void DefineObject(const char *name, int32_t count, const PreprocToken *tokens) {
  PreprocMacro *m = FindOrCreate(name);
  SetBody(m, count, tokens);
  CheckBody(m);
  if (count == 1) {
    int32_t n = tokens[0].number;
    if (n == PT_NATLIT || n == PT_FLOATLIT || n == PT_STRINGLIT) {
      PreprocToken copy;
      PreprocTokenCopy(&copy, &tokens[0]);
      m->literal_kind = n;
      m->literal = copy.value;
    }
  }
  if (PreprocessorDebug) PreprocDebugPrintDefine(PreprocTraceStream(), m);
}

// The parameter list of a function-like #define as read so far.
struct ParamList {
  std::vector<char *> names;
  bool variadic = false;
  ~ParamList() {
    for (char *p : names) free(p);
  }
};

// Reads "..." after its first "." (t); returns whether the three dots were
// there, written together. When not, t becomes the token that broke them.
bool ReadEllipsis(PreprocInput *input, PreprocToken *t) {
  for (int32_t i = 0; i < 2; i++) {
    PreprocToken next;
    PreprocFetchRaw(input, &next);
    bool dot = next.number == PT_DOT && Adjacent(t, &next);
    PreprocTokenRelease(t);
    *t = next;
    if (!dot) return false;
  }
  return true;
}

// Where a parameter list stops being one, in the compiler's words: what was
// expected there, and the token found instead.
struct ParamListBreak {
  const char *expected = nullptr;
  TokenLocation at{};
  std::string found;  // empty after "...", where only ")" may follow
};

void NoteBreak(ParamListBreak *stop, const char *expected, const TokenLocation &at,
               const PreprocToken *found) {
  stop->expected = expected;
  stop->at = at;
  if (found == nullptr) return;
  char *text = TokenDescribe(found->number, &found->value);
  stop->found = text;
  free(text);
}

// Reads the parameter list of a function-like #define after its "(": names,
// "..." (the variable arguments, __VA_ARGS__) or a name followed by "..."
// (the GNU form naming them) last, separated by commas (a comma before ")"
// is no list, as for the compiler). Returns 0 at a token the list cannot
// hold, which is put back, with the break noted in stop.
int32_t ReadParams(PreprocInput *input, ParamList *list, ParamListBreak *stop) {
  PreprocToken t;
  PreprocFetchRaw(input, &t);
  if (t.number == PT_RPAREN) return 1;
  for (;;) {
    TokenLocation param_loc = t.loc;
    int32_t first = t.number;
    char *param = nullptr;
    if (IsIdentifier(first)) {
      param = TokenValueTakeText(&t.value);
    } else if (first == PT_DOT && ReadEllipsis(input, &t)) {
      param = xstrdup("__VA_ARGS__");
      list->variadic = true;
    } else {
      // Dots that make no "..." are reported at the first.
      const PreprocToken dot = {PT_DOT, {}, param_loc, false, false, 0};
      NoteBreak(stop, "parameter name", param_loc, first == PT_DOT ? &dot : &t);
      break;
    }
    for (char *p : list->names)
      if (strcmp(p, param) == 0) {
        SetCurrentLocation(CurrentFileName, param_loc.first_line, param_loc.first_column);
        std::string text = param;
        free(param);
        FatalSyntaxError("duplicate macro parameter \"%s\"", text.c_str());
      }
    list->names.push_back(param);
    PreprocFetchRaw(input, &t);
    if (!list->variadic && t.number == PT_DOT) {
      const PreprocToken dot = {PT_DOT, {}, t.loc, false, false, 0};
      if (!ReadEllipsis(input, &t)) {
        NoteBreak(stop, "',' or ')'", dot.loc, &dot);
        break;
      }
      list->variadic = true;
      PreprocFetchRaw(input, &t);
    }
    if (t.number == PT_RPAREN) return 1;
    if (list->variadic) {
      NoteBreak(stop, "')' after \"...\"", t.loc, nullptr);
      break;
    }
    if (!IsCommaToken(&t)) {
      NoteBreak(stop, "',' or ')'", t.loc, &t);
      break;
    }
    PreprocTokenRelease(&t);
    PreprocFetchRaw(input, &t);
  }
  // The offending token may end the line itself; put it back so that skipping
  // the rest of the line never runs into the next one.
  if (t.number != 0) PreprocUngetToken(input, &t);
  return 0;
}

// Skips the rest of a directive line whose parameter list was not read;
// returns whether a ")" closes the list somewhere on it.
bool SkipLineFindingClose(PreprocInput *input) {
  bool closed = false;
  PreprocToken t;
  while (PreprocReadLineToken(input, &t) != 0) {
    if (t.number == PT_RPAREN) closed = true;
    PreprocTokenRelease(&t);
  }
  return closed;
}

// open is the "(" that starts the parameter list.
void DefineFunctionLike(PreprocInput *input, const char *name, const TokenLocation &open) {
  ParamList list;
  ParamListBreak stop;
  if (!ReadParams(input, &list, &stop)) {
    // A list the line never closes is no definition the compiler accepts,
    // and what follows the cut could not be read as the file meant it.
    if (!SkipLineFindingClose(input)) {
      SetCurrentLocation(CurrentFileName, open.first_line, open.first_column);
      AddErrorHint("A function-like macro lists its parameters between parentheses on the "
                   "#define line; close the list with `)` before the end of the line.\n");
      FatalSyntaxError("Unterminated parameter list in #define `%s`; missing ')'", name);
    }
    // The compiler refuses the list too, with this error where the list
    // stopped being one.
    SetCurrentLocation(CurrentFileName, stop.at.first_line, stop.at.first_column);
    if (stop.found.empty()) {
      AddErrorHint("The compiler refuses the list too: expected %s.\n", stop.expected);
    } else {
      AddErrorHint("The compiler refuses the list too: expected %s, found \"%s\".\n",
                   stop.expected, stop.found.c_str());
    }
    AddErrorHint("A parameter list holds names separated by commas, the last of them may be "
                 "`...` or a name followed by `...`.\n");
    FatalSyntaxError("unsupported #define `%s`; macro will not be expanded", name);
  }
  auto body = std::make_unique<PreprocTokenVec>();
  body->count = 0;
  PreprocReadDirectiveTokens(input, body.get());
  PreprocMacro *m = FindOrCreate(name);
  m->function_like = 1;
  m->variadic = list.variadic;
  m->param_count = static_cast<int32_t>(list.names.size());
  m->params = static_cast<char **>(xmalloc(sizeof(char *) * (list.names.size() + 1)));
  for (size_t i = 0; i < list.names.size(); i++) m->params[i] = list.names[i];
  list.names.clear();
  SetBody(m, body->count, body->tokens);
  PreprocTokenVecRelease(body.get());
  CheckBody(m);
  if (PreprocessorDebug) PreprocDebugPrintDefine(PreprocTraceStream(), m);
}

void DefineObjectLike(PreprocInput *input, const char *name) {
  auto body = std::make_unique<PreprocTokenVec>();
  body->count = 0;
  // The first body token goes through the line reader too, so that a
  // backslash right after the name continues the line instead of becoming
  // part of the body.
  PreprocToken first;
  if (PreprocReadLineToken(input, &first) != 0) {
    body->tokens[body->count++] = first;
    auto rest = std::make_unique<PreprocTokenVec>();
    rest->count = 0;
    PreprocReadDirectiveTokens(input, rest.get());
    if (rest->count >= kPreprocMaxLineTokens)
      FatalSyntaxError("Preprocessor macro definition is too long");
    memcpy(&body->tokens[1], rest->tokens, sizeof(PreprocToken) * rest->count);
    body->count += rest->count;
  }
  PreprocMacroDefine(name, body.get());
  PreprocTokenVecRelease(body.get());
}

// Whether n opens a comment the front end reads (an annotation or a proof
// comment). The compiler drops it, as it drops every comment, before it
// looks for a macro call's "(" and arguments.
bool OpensAnnotation(int32_t n) {
  return n == PT_SLASHSTARAT || n == PT_SLASHSTARAT_BY || n == PT_SLASHSLASHAT ||
         n == PT_SLASHSTARPROOF || n == PT_SLASHSLASHPROOF;
}

[[noreturn]] void AnnotationInCall(const PreprocMacro *m, const PreprocToken *opener,
                                   const char *where) {
  SetCurrentLocation(CurrentFileName, opener->loc.first_line, opener->loc.first_column);
  AddErrorHint("The compiler reads an annotation as a comment and drops it before it reads a "
               "macro call; move the annotation out of the call.\n");
  FatalSyntaxError("annotation %s of macro `%s`: the compiler drops it as a comment, so a "
                   "contract written there would be lost",
                   where, m->name);
}

// A function-like macro's name followed by an annotation (first, just read
// from the scanner: no expansion gives one, and the tokens put back here end
// with one that is no annotation):
// a "(" after the annotations makes the compiler's call, which stops; any
// other token leaves the name alone, and what was read goes back.
void PutBackAnnotationsBeforeNoCall(PreprocInput *input, const PreprocMacro *macro,
                                    PreprocToken *first) {
  OwnedTokens read;
  TokenListTake(&read.list, first);
  for (;;) {
    // The annotation ends where the scanner reads C code again: its forms end
    // in "*/", a line end, or a verbatim text that took the "*/".
    PreprocToken t;
    int32_t n;
    do {
      n = PreprocFetchRaw(input, &t);
      if (n != 0) TokenListTake(&read.list, &t);
    } while (n != 0 && !(input->pos >= input->length &&
                         (input->scanner == nullptr || CScannerInCode(input->scanner))));
    n = n == 0 ? 0 : PreprocFetchRaw(input, &t);
    if (n == PT_LPAREN) {
      PreprocTokenRelease(&t);
      AnnotationInCall(macro, &read.list.tokens[0], "between the name and the `(` of a call");
    }
    if (n == 0) break;
    TokenListTake(&read.list, &t);
    if (!OpensAnnotation(n)) break;
  }
  PreprocInsertOwnedTokens(input, read.list.count, read.list.tokens);
  read.list.count = 0;
}

// The use of a macro whose body pastes or stringizes stops there.
[[noreturn]] void UnsupportedUse(const PreprocMacro *m, const PreprocToken *ident) {
  SetCurrentLocation(CurrentFileName, ident->loc.first_line, ident->loc.first_column);
  AddErrorHint("The preprocessor does not stringize with `#` or paste tokens with `##`; "
               "write the text the macro would make.\n");
  const char *use = m->function_like ? "unsupported macro call" : "unsupported macro";
  if (m->unsupported == PREPROC_UNSUPPORTED_STRINGIZE)
    FatalSyntaxError("%s `%s`: its body stringizes `%s` with `#`", use, m->name,
                     m->unsupported_param);
  FatalSyntaxError("%s `%s`: its body pastes tokens with `##`", use, m->name);
}

}  // namespace

FILE *PreprocTraceStream() { return (PlainOutput || JsonOutput) ? stderr : stdout; }

void SetPreprocessorDebug(int32_t on) { PreprocessorDebug = on; }

PreprocMacro *PreprocMacroFind(const char *name) {
  if (name == nullptr || g_bucket_count == 0) return nullptr;
  const uint32_t hash = HashName(name);
  for (PreprocMacro *m = *BucketOf(hash); m != nullptr; m = m->bucket_next)
    if (m->hash == hash && strcmp(m->name, name) == 0) return m;
  return nullptr;
}

int32_t PreprocMacroIsDefined(const char *name) {
  const PreprocMacro *m = PreprocMacroFind(name);
  if (m != nullptr && m->builtin == PREPROC_BUILTIN_UNKNOWN) PreprocBuiltinStop(m);
  return m != nullptr;
}

void PreprocMacroClear(PreprocMacro *macro) {
  if (TokenCarriesText(macro->literal_kind)) free(macro->literal.text);
  for (int32_t i = 0; i < macro->param_count; i++) free(macro->params[i]);
  free(macro->params);
  for (int32_t i = 0; i < macro->body_length; i++) PreprocTokenRelease(&macro->body[i]);
  free(macro->body);
  macro->literal_kind = 0;
  memset(&macro->literal, 0, sizeof macro->literal);
  macro->builtin = PREPROC_BUILTIN_NONE;
  macro->unsupported = PREPROC_UNSUPPORTED_NONE;
  macro->unsupported_param = nullptr;
  macro->function_like = 0;
  macro->variadic = 0;
  macro->param_count = 0;
  macro->params = nullptr;
  macro->body = nullptr;
  macro->body_length = 0;
  macro->body_text_bytes = 0;
}

void PreprocMacroDefine(const char *name, const PreprocTokenVec *body) {
  DefineObject(name, body->count, body->tokens);
}

void PreprocMacroUndefine(const char *name) {
  if (strcmp(name, "_Pragma") == 0) g_pragma_undefined = true;
  PreprocMacro *m = PreprocMacroFind(name);
  if (m == nullptr) return;
  for (PreprocMacro **p = BucketOf(m->hash); *p != nullptr; p = &(*p)->bucket_next)
    if (*p == m) {
      *p = m->bucket_next;
      break;
    }
  for (PreprocMacro **p = &g_macros; *p != nullptr; p = &(*p)->next)
    if (*p == m) {
      *p = m->next;
      break;
    }
  g_macro_count--;
  if (m->disabled > 0) {
    m->undefined = 1;
    m->next = g_undefined;
    g_undefined = m;
    return;
  }
  FreeMacro(m);
}

void PreprocMacroFrameClosed(PreprocMacro *macro) {
  if (--macro->disabled > 0 || !macro->undefined) return;
  for (PreprocMacro **p = &g_undefined; *p != nullptr; p = &(*p)->next)
    if (*p == macro) {
      *p = macro->next;
      break;
    }
  FreeMacro(macro);
}

bool PreprocIsPragmaOperator(const PreprocToken *t) {
  if (!IsIdentifier(t->number) || strcmp(t->value.text, "_Pragma") != 0) return false;
  const PreprocMacro *m = PreprocMacroFind("_Pragma");
  return m != nullptr ? m->builtin == PREPROC_BUILTIN_PRAGMA : !g_pragma_undefined;
}

PreprocMacro *PreprocMacroSnapshot(const char *name) {
  const PreprocMacro *m = PreprocMacroFind(name);
  if (m == nullptr) return nullptr;
  auto *copy = static_cast<PreprocMacro *>(xmalloc(sizeof(PreprocMacro)));
  memset(copy, 0, sizeof *copy);
  copy->name = xstrdup(m->name);
  CopyDefinition(copy, m);
  return copy;
}

void PreprocMacroRestore(const char *name, PreprocMacro *saved) {
  if (saved == nullptr) {
    PreprocMacroUndefine(name);
    return;
  }
  CopyDefinition(FindOrCreate(name), saved);
  FreeMacro(saved);
}

void PreprocMacroSnapshotFree(PreprocMacro *saved) {
  if (saved != nullptr) FreeMacro(saved);
}

void PreprocMacroTableClear() {
  PreprocPragmaReset();
  g_pragma_undefined = false;
  while (g_undefined != nullptr) {
    PreprocMacro *next = g_undefined->next;
    FreeMacro(g_undefined);
    g_undefined = next;
  }
  while (g_macros != nullptr) {
    PreprocMacro *next = g_macros->next;
    FreeMacro(g_macros);
    g_macros = next;
  }
  free(g_buckets);
  g_buckets = nullptr;
  g_bucket_count = 0;
  g_macro_count = 0;
}

int32_t PreprocMacroTableSize() { return g_macro_count; }

PreprocMacro *PreprocMacroDefineEmpty(const char *name) {
  DefineObject(name, 0, nullptr);
  return PreprocMacroFind(name);
}

void PreprocDefineStdbool() {
  struct Builtin {
    const char *name;
    int32_t number;
    uint64_t value;
  };
  const Builtin builtins[] = {
      {"bool", PT_BOOL, 0},
      {"true", PT_NATLIT, 1},
      {"false", PT_NATLIT, 0},
      {"__bool_true_false_are_defined", PT_NATLIT, 1},
  };
  for (const Builtin &b : builtins) {
    PreprocToken t;
    memset(&t, 0, sizeof t);
    t.number = b.number;
    t.value.number = b.value;
    DefineObject(b.name, 1, &t);
  }
}

int32_t PreprocMacroLiteralLookup(const char *name, TokenValue *value) {
  const PreprocMacro *m = PreprocMacroFind(name);
  if (m == nullptr || m->unsupported || m->function_like || m->literal_kind == 0) return 0;
  // The scanner's shortcut is an expansion too: one short name in the
  // source may stand for a long string literal.
  if (TokenCarriesText(m->literal_kind) && m->literal.text != nullptr)
    CountExpansion(m, 0, static_cast<int64_t>(strlen(m->literal.text)));
  *value = m->literal;
  if (TokenCarriesText(m->literal_kind) && m->literal.text != nullptr)
    value->text = xstrdup(m->literal.text);
  return m->literal_kind;
}

int32_t PreprocScannerMacroLiteral(void *, const char *name, TokenValue *value) {
  return PreprocMacroLiteralLookup(name, value);
}

void PreprocHandleDefine(PreprocInput *input, int32_t block_active) {
  PreprocToken name;
  PreprocFetchRaw(input, &name);
  if (!IsIdentifier(name.number)) {
    if (name.loc.first_line > 0)
      SetCurrentLocation(CurrentFileName, name.loc.first_line, name.loc.first_column);
    FatalSyntaxError("#define expects an identifier");
  }
  if (!block_active) {
    PreprocTokenRelease(&name);
    PreprocSkipLine(input);
    return;
  }
  PreprocStopIfNamedDefined(&name);
  PreprocToken t;
  int32_t n = PreprocFetchRaw(input, &t);
  if (n == PT_NEWLINE || n == 0) {
    DefineObject(name.value.text, 0, nullptr);
  } else if (n == PT_LPAREN && t.loc.first_line == name.loc.last_line &&
             t.loc.first_column == name.loc.last_column) {
    DefineFunctionLike(input, name.value.text, t.loc);
  } else {
    PreprocUngetToken(input, &t);
    DefineObjectLike(input, name.value.text);
  }
  PreprocTokenRelease(&name);
}

void PreprocStopIfNamedDefined(const PreprocToken *name) {
  if (strcmp(name->value.text, "defined") != 0) return;
  DefineErrorAt(name, "\"defined\" cannot be used as a macro name");
}

int32_t PreprocMacroUse(PreprocInput *input, PreprocMacro *macro, PreprocToken *ident) {
  switch (static_cast<PreprocBuiltinKind>(macro->builtin)) {
    case PREPROC_BUILTIN_NONE:
      break;
    case PREPROC_BUILTIN_LINE:
    case PREPROC_BUILTIN_FILE: {
      // A name from a body carries the place of the outermost use in this
      // input, the line the compiler gives.
      PreprocToken value = PreprocBuiltinToken(macro, ident->loc.first_line);
      value.loc = ident->loc;
      PreprocTokenRelease(ident);
      *ident = value;
      return 0;
    }
    case PREPROC_BUILTIN_PRAGMA:
      // In code the operator never gets here; what is left is an expansion
      // of its own input.
      PragmaOperatorStop(input, ident);
    case PREPROC_BUILTIN_OPAQUE:
    case PREPROC_BUILTIN_UNKNOWN:
      SetCurrentLocation(CurrentFileName, ident->loc.first_line, ident->loc.first_column);
      PreprocBuiltinStop(macro);
  }
  if (macro->disabled) {
    ident->no_expand = 1;
    return 0;
  }
  if (macro->function_like) {
    // The name without "(" is no call: it stays the identifier.
    PreprocToken t;
    int32_t n = PreprocFetchRaw(input, &t);
    if (OpensAnnotation(n)) {
      PutBackAnnotationsBeforeNoCall(input, macro, &t);
      return 0;
    }
    if (n != PT_LPAREN) {
      if (n != 0) PreprocUngetToken(input, &t);
      return 0;
    }
    if (macro->unsupported != PREPROC_UNSUPPORTED_NONE) UnsupportedUse(macro, ident);
    PreprocExpandMacroCall(input, macro, ident->loc);
    PreprocTokenRelease(ident);
    return 1;
  }
  if (macro->unsupported != PREPROC_UNSUPPORTED_NONE) UnsupportedUse(macro, ident);
  PreprocExpandMacro(input, macro, ident->loc);
  PreprocTokenRelease(ident);
  return 1;
}

int64_t PreprocExpandedTokenCount() { return g_expanded_tokens; }

int64_t PreprocExpandedTextBytes() { return g_expanded_text_bytes; }

void PreprocExpandedTokenCountReset() {
  g_expanded_tokens = 0;
  g_expanded_text_bytes = 0;
}

void PreprocExpandMacro(PreprocInput *input, PreprocMacro *macro, const TokenLocation &use) {
  // An expansion to nothing is work too: a line of macros that expand to
  // nothing may stand for any number of them.
  CountExpansion(macro, macro->body_length > 0 ? macro->body_length : 1, macro->body_text_bytes);
  if (macro->body_length == 0) return;
  PreprocInsertTokens(input, macro->body_length, macro->body);
  for (int32_t i = 0; i < macro->body_length; i++) input->pending[input->pos + i].loc = use;
  PreprocPushFrame(input, macro, input->pos + macro->body_length);
}

namespace {

// The arguments of a call, collected from raw tokens up to its ")", so that
// macros inside them are expanded only when the body uses them. The
// variable arguments of a variadic macro are one argument, commas included.
void CollectArguments(PreprocInput *input, const PreprocMacro *macro, ArgList *args,
                      TokenLocation *close) {
  TokenList *current = args->Add();
  int32_t depth = 1;
  PreprocToken t;
  for (;;) {
    int32_t n = PreprocFetchRaw(input, &t);
    if (n == PT_NEWLINE || n == 0) {
      PreprocTokenRelease(&t);
      FatalSyntaxError("macro `%s` failed to parse arguments", macro->name);
    }
    if (OpensAnnotation(n)) AnnotationInCall(macro, &t, "inside the arguments of a call");
    if (n == PT_STARSLASH) AnnotationInCall(macro, &t, "ending inside the arguments of a call");
    if (n == PT_RPAREN && depth == 1) break;
    if (depth == 1 && IsCommaToken(&t) && !(macro->variadic && args->count >= macro->param_count)) {
      PreprocTokenRelease(&t);
      current = args->Add();
      continue;
    }
    if (n == PT_LPAREN) depth++;
    if (n == PT_RPAREN) depth--;
    // A name read inside its own macro's expansion stays as it is, even when
    // the argument is expanded after that expansion has ended.
    if (IsIdentifier(n)) {
      const PreprocMacro *m = PreprocMacroFind(t.value.text);
      if (m != nullptr && m->disabled) t.no_expand = 1;
    }
    if (current->count >= kPreprocMaxLineTokens) {
      PreprocTokenRelease(&t);
      FatalSyntaxError("Preprocessor macro argument is too long");
    }
    TokenListTake(current, &t);
  }
  *close = t.loc;
  // F() of a macro without parameters has no argument; of one with
  // parameters, one empty argument.
  if (macro->param_count == 0 && args->count == 1 && args->args[0].count == 0) args->count = 0;
  // The variable arguments may be left out entirely.
  if (macro->variadic && args->count == macro->param_count - 1) args->Add();
  if (args->count != macro->param_count) {
    if (close->first_line > 0)
      SetCurrentLocation(CurrentFileName, close->first_line, close->first_column);
    FatalSyntaxError("macro `%s` arg mismatch: got %d, expected %d", macro->name, args->count,
                     macro->param_count);
  }
}

// Builds the replacement of body[from, to) into result: parameters become
// their expanded arguments (with their own locations), __VA_OPT__(x) becomes
// x when the variable arguments expand to something, every other token is
// copied with the location of the use.
struct Substitution {
  PreprocInput *input;
  const PreprocMacro *macro;
  const ArgList *args;
  std::vector<OwnedTokens> expanded;
  std::vector<bool> done;
  TokenLocation use;

  const TokenList &Argument(int32_t param) {
    if (!done[param]) {
      done[param] = true;
      ExpandArgument(input, args->args[param], macro, &expanded[param].list);
    }
    return expanded[param].list;
  }

  void Build(int32_t from, int32_t to, TokenList *result) {
    const PreprocToken *body = macro->body;
    for (int32_t i = from; i < to; i++) {
      const PreprocToken *b = &body[i];
      if (IsVaOpt(macro, b)) {
        int32_t close = ClosingParen(body, macro->body_length, i + 1);
        if (Argument(macro->param_count - 1).count > 0) Build(i + 2, close, result);
        i = close;
        continue;
      }
      int32_t param = ParamIndex(macro, b);
      if (param < 0) {
        CountExpansion(macro, 1, TextBytes(b));
        TokenListCopy(result, b);
        result->tokens[result->count - 1].loc = use;
        continue;
      }
      const TokenList &arg = Argument(param);
      int64_t arg_bytes = 0;
      for (int32_t k = 0; k < arg.count; k++) arg_bytes += TextBytes(&arg.tokens[k]);
      CountExpansion(macro, arg.count, arg_bytes);
      for (int32_t k = 0; k < arg.count; k++) TokenListCopy(result, &arg.tokens[k]);
    }
  }
};

}  // namespace

void PreprocExpandMacroCall(PreprocInput *input, PreprocMacro *macro, const TokenLocation &use) {
  ArgList args;
  TokenLocation close{};
  CollectArguments(input, macro, &args, &close);
  // Each argument the body uses is expanded once, in the order of first use.
  Substitution sub{input, macro, &args, std::vector<OwnedTokens>(static_cast<size_t>(args.count)),
                   std::vector<bool>(static_cast<size_t>(args.count), false), use};
  // The compiler expands every argument its body names before it reads the
  // body, even one that a __VA_OPT__ left out: a call it refuses there stops.
  for (int32_t i = 0; i < macro->body_length; i++) {
    const int32_t param = ParamIndex(macro, &macro->body[i]);
    if (param >= 0) sub.Argument(param);
  }
  OwnedTokens owned_result;
  TokenList &result = owned_result.list;
  TokenListReserve(&result, macro->body_length > 0 ? macro->body_length : 1);
  sub.Build(0, macro->body_length, &result);
  if (result.count == 0) CountExpansion(macro, 1, 0);
  if (PreprocessorDebug) {
    FILE *out = PreprocTraceStream();
    fprintf(out, "[preprocessor] expand: %s(", macro->name);
    for (int32_t i = 0; i < args.count; i++) {
      if (i > 0) fputs(", ", out);
      PreprocPrintTokens(out, args.args[i].count, args.args[i].tokens);
    }
    fputs(") => ", out);
    PreprocPrintTokens(out, result.count, result.tokens);
    fputc('\n', out);
    fflush(out);
  }
  int32_t count = result.count;
  PreprocInsertOwnedTokens(input, count, result.tokens);
  result.count = 0;
  if (count > 0) PreprocPushFrame(input, macro, input->pos + count);
}

void PreprocExpandDirectiveLine(const PreprocInput *outer, PreprocTokenVec *raw,
                                PreprocTokenVec *line) {
  // Messages about the expansion point into the line; the directive's own
  // messages keep the place the line was read to.
  int32_t line_number = CurrentLine, column = CurrentColumn;
  OwnedTokens expanded;
  ExpandTokens(outer, outer->argument_depth, raw->count, raw->tokens, true, &expanded.list);
  PreprocTokenVecRelease(raw);
  TokenList &list = expanded.list;
  for (int32_t i = 0; i < list.count; i++) line->tokens[line->count++] = list.tokens[i];
  list.count = 0;
  SetCurrentLocation(CurrentFileName, line_number, column);
}

void PreprocDebugPrintDefine(FILE *out, const PreprocMacro *macro) {
  fprintf(out, "[preprocessor] define: %s", macro->name);
  if (macro->function_like) {
    fputc('(', out);
    for (int32_t i = 0; i < macro->param_count; i++) {
      if (i > 0) fputc(',', out);
      bool rest = macro->variadic && i == macro->param_count - 1;
      if (!rest || strcmp(macro->params[i], "__VA_ARGS__") != 0) fputs(macro->params[i], out);
      if (rest) fputs("...", out);
    }
    fputs(") => ", out);
    PreprocPrintTokens(out, macro->body_length, macro->body);
  } else if (macro->body_length == 0) {
    fputs(" <empty>", out);
  } else {
    fputc(' ', out);
    PreprocPrintTokens(out, macro->body_length, macro->body);
  }
  fputc('\n', out);
  fflush(out);
}

void PreprocMacroReset() {
  PreprocMacroTableClear();
  PreprocessorDebug = 0;
}
