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
#include <cstdlib>
#include <cstring>
#include <memory>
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
PreprocMacro **g_buckets = nullptr;
uint32_t g_bucket_count = 0;  // a power of two, or 0 before the first macro
int32_t g_macro_count = 0;
int64_t g_expanded_tokens = 0;
int64_t g_expanded_text_bytes = 0;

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

PreprocMacro **BucketOf(const char *name) {
  return &g_buckets[HashName(name) & (g_bucket_count - 1)];
}

// Doubles the index and rebuilds it from the list, keeping the chains short.
void GrowIndex() {
  free(g_buckets);
  g_bucket_count = g_bucket_count > 0 ? g_bucket_count * 2 : 256;
  g_buckets = static_cast<PreprocMacro **>(xmalloc(sizeof(PreprocMacro *) * g_bucket_count));
  memset(g_buckets, 0, sizeof(PreprocMacro *) * g_bucket_count);
  for (PreprocMacro *m = g_macros; m != nullptr; m = m->next) {
    PreprocMacro **b = BucketOf(m->name);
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
  m->next = g_macros;
  g_macros = m;
  g_macro_count++;
  if (g_bucket_count == 0 || g_macro_count >= 2 * static_cast<int32_t>(g_bucket_count)) {
    GrowIndex();  // indexes m too
  } else {
    PreprocMacro **b = BucketOf(name);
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

// Appends to out the complete expansion of one argument of a call to callee:
// the argument is read as an input of its own, in which the macros whose
// expansion surrounds the call (the frames of outer still open) stay
// disabled. Macro uses inside go through PreprocMacroUse, so a call inside
// the argument has its own arguments expanded one level deeper.
void ExpandArgument(PreprocInput *outer, const TokenList &arg, const PreprocMacro *callee,
                    TokenList *out) {
  if (outer->argument_depth >= kPreprocMaxArgumentDepth) {
    FatalSyntaxError("Macro arguments nest more than %d levels deep (expanding `%s`)",
                     kPreprocMaxArgumentDepth, callee->name);
  }
  InputHolder sub;
  PreprocInputInit(&sub.input, nullptr, outer->env);
  sub.input.argument_depth = outer->argument_depth + 1;
  // Every frame of outer contains the call's ")" (the others were popped
  // when it was read), and outer stays as it is until the argument is done.
  sub.input.enclosing = outer;
  PreprocInsertTokens(&sub.input, arg.count, arg.tokens);
  for (;;) {
    PreprocToken t;
    if (PreprocFetchRaw(&sub.input, &t) == 0) break;
    if (t.loc.first_line > 0)
      SetCurrentLocation(CurrentFileName, t.loc.first_line, t.loc.first_column);
    if (IsIdentifier(t.number) && !t.no_expand) {
      PreprocMacro *m = PreprocMacroFind(t.value.text);
      if (m != nullptr && PreprocMacroUse(&sub.input, m, &t)) continue;
    }
    TokenListTake(out, &t);
  }
}

void DefineObject(const char *name, int32_t count, const PreprocToken *tokens) {
  PreprocMacro *m = FindOrCreate(name);
  SetBody(m, count, tokens);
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

// Reads the parameter list of a function-like #define after its "(".
// Returns 0 when the list is in a form that is not supported.
int32_t ReadParams(PreprocInput *input, char ***params, int32_t *count) {
  int32_t capacity = 0;
  PreprocToken t;
  PreprocFetchRaw(input, &t);
  if (t.number == PT_RPAREN) return 1;
  for (;;) {
    if (!IsIdentifier(t.number)) break;
    if (*count == capacity) {
      capacity = capacity > 0 ? capacity * 2 : 4;
      *params = static_cast<char **>(xrealloc(*params, sizeof(char *) * capacity));
    }
    (*params)[(*count)++] = TokenValueTakeText(&t.value);
    PreprocFetchRaw(input, &t);
    if (t.number == PT_RPAREN) return 1;
    if (!IsCommaToken(&t)) break;
    PreprocTokenRelease(&t);
    PreprocFetchRaw(input, &t);
    if (t.number == PT_RPAREN) return 1;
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
  char **params = nullptr;
  int32_t count = 0;
  int32_t ok = ReadParams(input, &params, &count);
  if (!ok) {
    for (int32_t i = 0; i < count; i++) free(params[i]);
    free(params);
    // A list the line never closes is no definition the compiler accepts,
    // and what follows the cut could not be read as the file meant it.
    int32_t stopped_line = CurrentLine, stopped_column = CurrentColumn;
    if (!SkipLineFindingClose(input)) {
      SetCurrentLocation(CurrentFileName, open.first_line, open.first_column);
      AddErrorHint("A function-like macro lists its parameters between parentheses on the "
                   "#define line; close the list with `)` before the end of the line.\n");
      FatalSyntaxError("Unterminated parameter list in #define `%s`; missing ')'", name);
    }
    PreprocMacro *m = FindOrCreate(name);
    m->unsupported = 1;
    // The warning is given where the list stopped being read, as before the
    // line was skipped.
    int32_t skipped_line = CurrentLine, skipped_column = CurrentColumn;
    SetCurrentLocation(CurrentFileName, stopped_line, stopped_column);
    SyntaxWarning("unsupported #define `%s`; macro will not be expanded", name);
    SetCurrentLocation(CurrentFileName, skipped_line, skipped_column);
    return;
  }
  auto body = std::make_unique<PreprocTokenVec>();
  body->count = 0;
  PreprocReadDirectiveTokens(input, body.get());
  PreprocMacro *m = FindOrCreate(name);
  m->function_like = 1;
  m->param_count = count;
  m->params = params;
  SetBody(m, body->count, body->tokens);
  PreprocTokenVecRelease(body.get());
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

void ReplaceByZero(PreprocToken *ident) {
  PreprocTokenRelease(ident);
  ident->number = PT_NATLIT;
  memset(&ident->value, 0, sizeof ident->value);
}

}  // namespace

FILE *PreprocTraceStream() { return (PlainOutput || JsonOutput) ? stderr : stdout; }

void SetPreprocessorDebug(int32_t on) { PreprocessorDebug = on; }

PreprocMacro *PreprocMacroFind(const char *name) {
  if (name == nullptr || g_bucket_count == 0) return nullptr;
  for (PreprocMacro *m = *BucketOf(name); m != nullptr; m = m->bucket_next)
    if (strcmp(m->name, name) == 0) return m;
  return nullptr;
}

int32_t PreprocMacroIsDefined(const char *name) { return PreprocMacroFind(name) != nullptr; }

void PreprocMacroClear(PreprocMacro *macro) {
  if (TokenCarriesText(macro->literal_kind)) free(macro->literal.text);
  for (int32_t i = 0; i < macro->param_count; i++) free(macro->params[i]);
  free(macro->params);
  for (int32_t i = 0; i < macro->body_length; i++) PreprocTokenRelease(&macro->body[i]);
  free(macro->body);
  macro->literal_kind = 0;
  memset(&macro->literal, 0, sizeof macro->literal);
  macro->unsupported = 0;
  macro->function_like = 0;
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
  PreprocMacro *m = PreprocMacroFind(name);
  if (m == nullptr) return;
  for (PreprocMacro **p = BucketOf(name); *p != nullptr; p = &(*p)->bucket_next)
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
  FreeMacro(m);
}

void PreprocMacroTableClear() {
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

int32_t PreprocMacroUse(PreprocInput *input, PreprocMacro *macro, PreprocToken *ident) {
  PreprocToken t;
  if (macro->unsupported) {
    int32_t n = PreprocFetchRaw(input, &t);
    if (n == PT_LPAREN) {
      SyntaxWarning("unsupported macro call `%s`; replacing invocation with 0", macro->name);
      for (int32_t depth = 1; depth > 0;) {
        n = PreprocFetchRaw(input, &t);
        if (n == 0) break;
        if (n == PT_LPAREN) depth++;
        if (n == PT_RPAREN) depth--;
        PreprocTokenRelease(&t);
      }
    } else {
      SyntaxWarning("unsupported macro `%s`; replacing it with 0", macro->name);
      if (n != 0) PreprocUngetToken(input, &t);
    }
    ReplaceByZero(ident);
    return 0;
  }
  if (PreprocInExpansionOf(input, macro->name)) {
    ident->no_expand = 1;
    return 0;
  }
  if (macro->function_like) {
    int32_t n = PreprocFetchRaw(input, &t);
    if (n != PT_LPAREN) {
      if (n != 0) PreprocUngetToken(input, &t);
      return 0;
    }
    if (!PreprocExpandMacroCall(input, macro)) {
      ReplaceByZero(ident);
      return 0;
    }
    PreprocTokenRelease(ident);
    return 1;
  }
  PreprocExpandMacro(input, macro);
  PreprocTokenRelease(ident);
  return 1;
}

int64_t PreprocExpandedTokenCount() { return g_expanded_tokens; }

int64_t PreprocExpandedTextBytes() { return g_expanded_text_bytes; }

void PreprocExpandedTokenCountReset() {
  g_expanded_tokens = 0;
  g_expanded_text_bytes = 0;
}

void PreprocExpandMacro(PreprocInput *input, const PreprocMacro *macro) {
  if (macro->body_length == 0) return;
  CountExpansion(macro, macro->body_length, macro->body_text_bytes);
  PreprocInsertTokens(input, macro->body_length, macro->body);
  PreprocPushFrame(input, macro->name, input->pos + macro->body_length);
}

int32_t PreprocExpandMacroCall(PreprocInput *input, const PreprocMacro *macro) {
  ArgList args;
  TokenList *current = nullptr;
  int32_t commas = 0;
  int32_t depth = 1;
  PreprocToken t;
  for (;;) {
    int32_t n = PreprocFetchRaw(input, &t);
    if (n == PT_NEWLINE || n == 0) {
      PreprocTokenRelease(&t);
      SyntaxWarning("macro `%s` failed to parse arguments", macro->name);
      return 0;
    }
    if (n == PT_RPAREN && depth == 1) break;
    if (current == nullptr) current = args.Add();
    if (depth == 1 && IsCommaToken(&t)) {
      PreprocTokenRelease(&t);
      commas++;
      current = args.Add();
      continue;
    }
    if (n == PT_LPAREN) depth++;
    if (n == PT_RPAREN) depth--;
    // A name read inside its own macro's expansion stays as it is, even when
    // the argument is expanded after that expansion has ended.
    if (IsIdentifier(n) && PreprocInExpansionOf(input, t.value.text)) t.no_expand = 1;
    if (current->count >= kPreprocMaxLineTokens) {
      PreprocTokenRelease(&t);
      FatalSyntaxError("Preprocessor macro argument is too long");
    }
    TokenListTake(current, &t);
  }
  int32_t arg_count = args.count == 0 ? 0 : commas + 1;
  if (arg_count != macro->param_count) {
    SyntaxWarning("macro `%s` arg mismatch: got %d, expected %d", macro->name, arg_count,
                  macro->param_count);
    return 0;
  }
  // Each argument the body uses is expanded once, in the order of first use.
  std::vector<int32_t> param_of(static_cast<size_t>(macro->body_length), -1);
  std::vector<OwnedTokens> expanded(static_cast<size_t>(args.count));
  std::vector<bool> done(static_cast<size_t>(args.count), false);
  for (int32_t i = 0; i < macro->body_length; i++) {
    const PreprocToken *b = &macro->body[i];
    int32_t param = -1;
    if (IsIdentifier(b->number))
      for (int32_t p = 0; p < macro->param_count && param < 0; p++)
        if (strcmp(macro->params[p], b->value.text) == 0) param = p;
    param_of[i] = param;
    if (param < 0 || done[param]) continue;
    done[param] = true;
    ExpandArgument(input, args.args[param], macro, &expanded[param].list);
  }
  OwnedTokens owned_result;
  TokenList &result = owned_result.list;
  TokenListReserve(&result, macro->body_length > 0 ? macro->body_length : 1);
  for (int32_t i = 0; i < macro->body_length; i++) {
    const PreprocToken *b = &macro->body[i];
    int32_t param = param_of[i];
    if (param < 0) {
      CountExpansion(macro, 1, TextBytes(b));
      TokenListCopy(&result, b);
      continue;
    }
    const TokenList &arg = expanded[param].list;
    int64_t arg_bytes = 0;
    for (int32_t k = 0; k < arg.count; k++) arg_bytes += TextBytes(&arg.tokens[k]);
    CountExpansion(macro, arg.count, arg_bytes);
    for (int32_t k = 0; k < arg.count; k++) TokenListCopy(&result, &arg.tokens[k]);
  }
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
  if (count > 0) PreprocPushFrame(input, macro->name, input->pos + count);
  return 1;
}

int32_t PreprocExpandForCondition(const PreprocMacro *macro, PreprocTokenVec *line,
                                  const char **names, int32_t depth, int32_t *after_defined) {
  if (macro->function_like || macro->unsupported) return 0;
  if (depth >= kCondExpansionDepth) return 0;
  if (macro->literal_kind != 0) {
    if (line->count >= kPreprocMaxLineTokens) return 0;
    PreprocToken *t = &line->tokens[line->count++];
    PreprocTokenCopy(t, &macro->body[0]);
    *after_defined = 0;
    return 1;
  }
  for (int32_t i = 0; i < macro->body_length; i++) {
    const PreprocToken *b = &macro->body[i];
    // The operand of a `defined` is the name as written, as the compiler
    // reads it, also where the `defined` came from this or another body.
    int32_t operand = *after_defined;
    *after_defined = operand ? b->number == PT_LPAREN
                             : IsIdentifier(b->number) && strcmp(b->value.text, "defined") == 0;
    if (operand || *after_defined) {
      if (line->count >= kPreprocMaxLineTokens - 1) return 0;
      PreprocTokenCopy(&line->tokens[line->count++], b);
      continue;
    }
    const PreprocMacro *inner = IsIdentifier(b->number) ? PreprocMacroFind(b->value.text) : nullptr;
    if (inner != nullptr && !inner->unsupported && !inner->function_like) {
      int32_t on_stack = 0;
      for (int32_t k = 0; k < depth && !on_stack; k++)
        on_stack = strcmp(names[k], inner->name) == 0;
      if (!on_stack) {
        names[depth] = inner->name;
        if (!PreprocExpandForCondition(inner, line, names, depth + 1, after_defined)) return 0;
        continue;
      }
      if (line->count >= kPreprocMaxLineTokens - 1) return 0;
      PreprocToken *zero = &line->tokens[line->count++];
      memset(zero, 0, sizeof *zero);
      zero->number = PT_NATLIT;
      zero->loc = b->loc;
      continue;
    }
    if (line->count >= kPreprocMaxLineTokens - 1) return 0;
    PreprocTokenCopy(&line->tokens[line->count++], b);
  }
  return 1;
}

void PreprocDebugPrintDefine(FILE *out, const PreprocMacro *macro) {
  fprintf(out, "[preprocessor] define: %s", macro->name);
  if (macro->function_like) {
    fputc('(', out);
    for (int32_t i = 0; i < macro->param_count; i++) {
      if (i > 0) fputc(',', out);
      fputs(macro->params[i], out);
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
