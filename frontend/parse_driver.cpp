// Parse drivers: scanner, preprocessor, brace tracker and push parser for one
// file, with the save and restore that makes nested parses of headers safe.
#include "frontend/parse_driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/file.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "frontend/inline_asm.h"
#include "frontend/parser.h"
#include "frontend/preproc.h"
#include "semantics/env.h"

// Position accessors that flex generates for the reentrant scanner.
int CScannerFlexget_lineno(void *scanner);
int CScannerFlexget_column(void *scanner);
void CScannerFlexset_lineno(int line, void *scanner);

namespace {

CScanner current_scanner = nullptr;
int32_t parse_nesting = 0;
// The path the innermost ParseFile reads (owned), whatever #line says.
char *current_path = nullptr;
// That file's name as the compiler writes it (owned), and what __FILE__
// names (owned; null: the current file name).
char *current_written = nullptr;
char *presumed_name = nullptr;

struct ParseContext {
  ParseItemCallback callback;
  SymbolEnv *env;
  int64_t since_item;  // tokens pushed since the parser last handed out an item
};

ParseForInitHook for_init_hook = nullptr;

// The parser's hook gets the parse's context as its user data.
void ForInitToHook(const ParsedForInit *init, void *user_data) {
  auto *ctx = static_cast<ParseContext *>(user_data);
  if (for_init_hook != nullptr) for_init_hook(init, ctx->env);
}

// The parser's constant-context checks run in the parse's environment.
SymbolEnv *EnvOfContext(void *user_data) { return static_cast<ParseContext *>(user_data)->env; }

void Deliver(PartialProgram *item, void *user_data) {
  auto *ctx = static_cast<ParseContext *>(user_data);
  ctx->since_item = 0;
  ctx->callback(item, ctx->env);
}

// Identifier bindings along the searched scopes, as the environment's own
// lookups walk them; Given bindings are not part of the walk.
void ForEachEnvBinding(void *context, const char *name, ScannerBindingVisitor visit, void *arg) {
  auto *env = static_cast<SymbolEnv *>(context);
  if (env == nullptr || env->ephemeral == nullptr || name == nullptr) return;
  EphemeralEnv *current = env->ephemeral;
  auto visit_scopes = [&](EnvScope *innermost) {
    for (EnvScope *scope = innermost; scope != nullptr; scope = EnvNextSearchedScope(scope)) {
      if (scope->idents == nullptr) continue;
      int found = 0;
      auto *binding =
          static_cast<EnvBinding *>(HashMapFind(scope->idents, const_cast<char *>(name), &found));
      if (found && binding != nullptr && !visit(arg, binding->kind)) return false;
    }
    return true;
  };
  if (!visit_scopes(current->scope)) return;
  EphemeralEnv *global = current->global;
  if (global != nullptr && global != current) visit_scopes(global->scope);
}

CParserState *NewParserState() {
  CParserState *state = CParserStateNew();
  if (state == nullptr) FatalError("Cannot allocate the parser state");
  return state;
}

// The token loop over one opened stream. The per-file records live on the
// heap: a nest of 128 headers would otherwise hold them all on the stack.
void RunParse(FILE *in, bool interactive, ParseItemCallback callback, SymbolEnv *env) {
  if (parse_nesting == 0) {
    if (PreprocMacroTableSize() > 0) PreprocMacroTableClear();
    PreprocDefinePredefined();
  }
  CScanner scanner = CScannerNew();
  CScannerSetInput(scanner, in);
  if (interactive) CScannerSetInteractive(scanner);
  // An included file's groups stack above those its includer left open.
  if (parse_nesting == 0) CScannerCondDepthSet(0);
  CScannerCondBaseSet(CScannerCondDepthGet());
  current_scanner = scanner;

  ScannerEnv scanner_env;
  ScannerEnvForSymbolEnv(&scanner_env, env);
  PreprocInput input;
  PreprocInputInit(&input, scanner, &scanner_env);
  auto *conds = static_cast<PreprocCondStack *>(xmalloc(sizeof(PreprocCondStack)));
  conds->depth = 0;
  auto *tracker = static_cast<BraceTracker *>(xmalloc(sizeof(BraceTracker)));
  memset(tracker, 0, sizeof *tracker);
  InstallScannerHooks();

  if (parse_nesting == 0) {
    CParserSetForInitHook(ForInitToHook);
    CParserSetEnvHook(EnvOfContext);
    PreprocExpandedTokenCountReset();
  }
  ++parse_nesting;

  ParseContext ctx{callback, env, 0};
  CParserState *state = NewParserState();
  int64_t pushed = 0;  // tokens the current state has received
  for (;;) {
    CParserValue value;
    memset(&value, 0, sizeof value);
    TokenLocation loc{};
    int32_t token = PreprocNextToken(&value.tok, &loc, &input, conds);
    SetCurrentLocationFromToken(&loc);
    if (token == 0) {
      if (PreprocBraceCheckEof(scanner, &loc, tracker) && pushed > 0) {
        // Each file's items are parsed whole; the compiler would go on
        // into the including file.
        if (parse_nesting > 1 && ctx.since_item > 0) {
          // Named as the compiler names the header, relative to the unit.
          FatalSyntaxErrorAt(
              current_written, CurrentLine, CurrentColumn,
              "The included file ends inside a declaration or statement: one that runs on "
              "from one file into the next is not supported");
        }
        CParserPush(state, 0, &value, &loc, Deliver, &ctx);
      }
      break;
    }
    if (token == PT_RAW) CScannerCheckRawInCode(value.tok.text, &loc);
    PreprocBraceTrack(tracker, token, &loc);
    ctx.since_item++;
    int result = CParserPush(state, token, &value, &loc, Deliver, &ctx);
    ++pushed;
    if (result == CPARSER_PUSH_MORE) continue;
    if (result != CPARSER_ACCEPTED) break;  // the parser has reported
    CParserStateFree(state);
    state = NewParserState();
    pushed = 0;
  }

  CParserStateFree(state);
  CScannerFree(scanner);
  free(tracker);
  free(conds);
  PreprocInputFree(&input);
  if (--parse_nesting == 0) {
    CParserForInitHookReset();
    CParserEnvHookReset();
    PreprocMacroTableClear();
    AsmStringPiecesClear();
  }
}

// Saves what a nested parse replaces and puts it back afterwards.
struct SavedParse {
  CScanner scanner;
  char *file_name;
  int32_t cond_depth;
  int32_t cond_base;
  char *presumed_name;
};

// The presumed name starts over (null) for the nested parse.
SavedParse SaveParse() {
  SavedParse saved{current_scanner,
                   CurrentFileName != nullptr ? xstrdup(CurrentFileName) : nullptr,
                   CScannerCondDepthGet(), CScannerCondBaseGet(), presumed_name};
  presumed_name = nullptr;
  return saved;
}

void RestoreParse(SavedParse *saved) {
  CScannerCondDepthSet(saved->cond_depth);
  CScannerCondBaseSet(saved->cond_base);
  current_scanner = saved->scanner;
  SetCurrentFileName(saved->file_name);
  free(saved->file_name);
  free(presumed_name);
  presumed_name = saved->presumed_name;
}

}  // namespace

void InstallScannerHooks() {
  ScannerHooks hooks{};
  hooks.extern_coq_reset = ExternCoqFormReset;
  hooks.extern_coq_begin = ExternCoqFormBegin;
  hooks.extern_coq_note_colon = ExternCoqFormNoteColon;
  hooks.extern_coq_note_coloncolon = ExternCoqFormNoteColonColon;
  hooks.asm_string_begin = AsmStringBegin;
  hooks.asm_string_mark_boundary = AsmStringMarkBoundary;
  hooks.asm_string_finish = AsmStringFinish;
  CScannerSetHooks(&hooks);
}

void SetCurrentLocationFromToken(const TokenLocation *loc) {
  if (loc == nullptr) return;
  SetCurrentLocation(CurrentFileName, loc->first_line, loc->first_column);
}

void ScannerEnvForSymbolEnv(ScannerEnv *out, SymbolEnv *env) {
  out->context = env;
  out->for_each_binding = ForEachEnvBinding;
  out->macro_literal = PreprocScannerMacroLiteral;
}

void ParseFile(const char *path, ParseItemCallback callback, SymbolEnv *env) {
  ParseFileAs(path, path, callback, env);
}

void ParseFileAs(const char *path, const char *written, ParseItemCallback callback,
                 SymbolEnv *env) {
  SavedParse saved = SaveParse();
  FILE *in = PathFopen(path, "r");
  if (in == nullptr) {
    FatalIoError("cannot open file %s: %s", path != nullptr ? path : "", FileErrorText(errno));
  }
  SetCurrentFileName(path);
  char *outer_path = current_path;
  current_path = xstrdup(path);
  char *outer_written = current_written;
  current_written = xstrdup(written != nullptr ? written : path);
  presumed_name = xstrdup(current_written);
  RunParse(in, false, callback, env);
  free(current_path);
  current_path = outer_path;
  free(current_written);
  current_written = outer_written;
  fclose(in);
  RestoreParse(&saved);
}

const char *ParseCurrentPath() { return current_path; }

const char *ParseWrittenPath() { return current_written; }

const char *ParsePresumedFileName() {
  return presumed_name != nullptr ? presumed_name : CurrentFileName;
}

void ParseSetPresumedFileName(const char *name) {
  char *copy = name != nullptr ? xstrdup(name) : nullptr;
  free(presumed_name);
  presumed_name = copy;
}

void ParseStream(FILE *in, ParseItemCallback callback, SymbolEnv *env) {
  SavedParse saved = SaveParse();
  RunParse(in, env != nullptr && env->parse_start != 0, callback, env);
  RestoreParse(&saved);
}

void ParseStdin(const char *display_name, ParseItemCallback callback, SymbolEnv *env) {
  SavedParse saved = SaveParse();
  SetCurrentFileName(display_name);
  RunParse(stdin, env != nullptr && env->parse_start != 0, callback, env);
  RestoreParse(&saved);
}

void ParseSetForInitHook(ParseForInitHook hook) { for_init_hook = hook; }

CScanner ParseCurrentScanner() { return current_scanner; }

void ParseSetCurrentLine(int32_t line) {
  if (current_scanner != nullptr) CScannerFlexset_lineno(line, current_scanner);
}

// ---- Brace tracking ---------------------------------------------------------

namespace {

// Where the tracker stands in a possible function head inside open braces.
enum HeadState : int32_t {
  kHeadNone = 0,         // outside any declaration head
  kHeadSpecifiers = 1,   // after declaration specifiers
  kHeadName = 2,         // after the declarator's name
  kHeadParams = 3,       // inside the parameter list
  kHeadAfterParams = 4,  // after the parameter list: "{" opens a function body
  kHeadTag = 5,          // after struct, union or enum
};

}  // namespace

bool IsDeclSpecifierToken(int32_t token) {
  return (token >= PT_EXTERN && token <= PT_FLOAT) || token == PT_TIDENT;
}

void PreprocBraceTrack(BraceTracker *tracker, int32_t token, const TokenLocation *loc) {
  bool body = false;
  if (tracker->count == 0) {
    tracker->head_state = kHeadNone;
    tracker->paren_depth = 0;
  } else {
    bool record_tag = token == PT_STRUCT || token == PT_UNION || token == PT_ENUM;
    switch (tracker->head_state) {
      case kHeadNone:
        if (record_tag) {
          tracker->head_state = kHeadTag;
        } else if (IsDeclSpecifierToken(token)) {
          tracker->head_state = kHeadSpecifiers;
        }
        break;
      case kHeadSpecifiers:
        if (record_tag) {
          tracker->head_state = kHeadTag;
        } else if (IsDeclSpecifierToken(token) || token == PT_STAR) {
          // still in the specifiers
        } else if (token == PT_IDENT) {
          tracker->head_state = kHeadName;
          return;
        } else {
          tracker->head_state = kHeadNone;
        }
        break;
      case kHeadName:
        if (token == PT_LPAREN) {
          tracker->head_state = kHeadParams;
          tracker->paren_depth = 1;
          return;
        }
        tracker->head_state = kHeadNone;
        break;
      case kHeadParams:
        if (token == PT_SEMI) {
          tracker->head_state = kHeadNone;
          return;
        }
        if (token == PT_RPAREN) {
          if (tracker->paren_depth <= 1) tracker->head_state = kHeadAfterParams;
          tracker->paren_depth--;
          return;
        }
        if (token == PT_LPAREN) {
          tracker->paren_depth++;
          return;
        }
        break;
      case kHeadAfterParams:
        tracker->head_state = kHeadNone;
        body = token == PT_LBRACE;
        break;
      case kHeadTag:
        if (token == PT_TIDENT || token == PT_IDENT) {
          tracker->head_state = kHeadSpecifiers;
        } else if (!IsDeclSpecifierToken(token)) {  // also the "{" of the body
          tracker->head_state = kHeadNone;
        }
        break;
      default:
        tracker->head_state = kHeadNone;
        break;
    }
  }
  if (token == PT_LBRACE) {
    if (tracker->count < kBraceTrackerCapacity) {
      BraceEntry *entry = &tracker->braces[tracker->count++];
      entry->loc = *loc;
      entry->function_body = body ? 1 : 0;
      entry->holds_function_body = 0;
    }
  } else if (token == PT_RBRACE && tracker->count > 0) {
    BraceEntry popped = tracker->braces[--tracker->count];
    if (popped.function_body && tracker->count > 0) {
      tracker->braces[tracker->count - 1].holds_function_body = 1;
    }
  }
}

int32_t ParseEofOpenBraceFatal = 0;

int32_t PreprocBraceCheckEof(CScanner scanner, TokenLocation *loc, BraceTracker *tracker) {
  int line = scanner != nullptr ? CScannerFlexget_lineno(scanner) : 0;
  if (line <= 0) line = CurrentLine;
  int column = scanner != nullptr ? CScannerFlexget_column(scanner) : 0;
  loc->first_line = loc->last_line = line;
  loc->first_column = loc->last_column = column;
  SetCurrentLocationFromToken(loc);
  if (tracker->count == 0) return 1;

  // The innermost open brace that holds a function body, if any.
  int32_t holder = tracker->count - 1;
  while (holder >= 0 && !tracker->braces[holder].holds_function_body) holder--;
  bool holds_body = holder >= 0;
  int32_t chosen = PlainOutput && holds_body ? holder : tracker->count - 1;
  const TokenLocation &brace = tracker->braces[chosen].loc;
  loc->first_line = loc->last_line = brace.first_line;
  loc->first_column = loc->last_column = brace.first_column;
  SetCurrentLocationFromToken(loc);
  if (!PlainOutput || holds_body || ParseEofOpenBraceFatal != 0) FatalUnexpectedEof();
  return 0;  // the unfinished item is dropped
}

// ---- Subscript numbers ------------------------------------------------------

namespace {

// The digits of n > 0 as subscripts (U+2080 + d, in UTF-8 E2 82 80+d), or the
// single digit 0 for n <= 0 when zero_digit; built back to front and written
// at once: the printers write one for nearly every variable.
void WriteSubscript(int64_t n, bool zero_digit) {
  if (n <= 0 && !zero_digit) return;
  char text[3 * 20];
  size_t at = sizeof text;
  do {
    text[--at] = static_cast<char>(0x80 + (n > 0 ? n % 10 : 0));
    text[--at] = '\x82';
    text[--at] = '\xe2';
    n /= 10;
  } while (n > 0);
  fwrite(text + at, 1, sizeof text - at, stdout);
}

}  // namespace

void PrintSubscriptDigits(int64_t n) { WriteSubscript(n, false); }

void PrintSubscriptNumber(int64_t n) { WriteSubscript(n, true); }

void ParseDriverReset() {
  current_scanner = nullptr;
  free(current_path);
  current_path = nullptr;
  free(current_written);
  current_written = nullptr;
  free(presumed_name);
  presumed_name = nullptr;
  parse_nesting = 0;
  ParseEofOpenBraceFatal = 0;
}
