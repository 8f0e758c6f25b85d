// Token-level preprocessor between the scanner and the parser.
//
// PreprocNextToken pulls raw tokens from a pending buffer (macro expansions and
// put-back tokens) or, when that is empty, from the scanner; it consumes every
// directive except #include, drops the tokens of skipped conditional blocks and
// expands macros. #include reaches the parser as ordinary tokens.
//
// Ownership: a token's text (identifiers, strings, raw bytes, floating
// literals and the other text-carrying kinds) belongs to whoever holds the
// token. Tokens handed out by PreprocNextToken pass their text to the caller;
// the macro table keeps its own copies and every expansion copies again.
//
// The macro table is process-wide and shared by every file of one outermost
// parse; the conditional stack and the pending input belong to one file. The
// scanner reaches the table through ScannerEnv::macro_literal, which the parse
// driver sets to PreprocScannerMacroLiteral.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/scanner.h"
#include "frontend/token.h"

// Longest directive line, macro body or macro argument, in tokens.
constexpr int32_t kPreprocMaxLineTokens = 512;
// Deepest nesting of macro arguments expanded one inside another (F(G(H(x)))
// or a call that an argument's expansion makes): each level is a frame of
// the native stack.
constexpr int32_t kPreprocMaxArgumentDepth = 256;
// Deepest nesting of #if/#ifdef/#ifndef blocks within one file.
constexpr int32_t kPreprocMaxCondDepth = 128;
// Most tokens that macro expansion may insert during one outermost parse (a
// unit with its headers): a few lines of doubling macros would otherwise
// expand for minutes and exhaust the memory. The parse keeps every statement
// of a function until its end, a few hundred bytes per expanded token, so
// the bound also caps the memory: a million tokens stay under 500 MB, while
// the whole of the C library's headers with _GNU_SOURCE, expanded, are
// some 75,000 tokens.
constexpr int64_t kPreprocMaxExpandedTokens = 1000000;
// Most bytes of token text (identifiers, literals, raw text) that macro
// expansion may insert during one outermost parse. The token bound alone
// would let a few lines of tenfold macros copy one long string literal a
// million times; the parse keeps about two bytes per byte of text, so this
// bound stays near 100 MB. It allows 50 bytes for each token the count
// allows, where real identifiers and literals take a few.
constexpr int64_t kPreprocMaxExpandedTextBytes = 50000000;

struct PreprocToken {
  int32_t number;  // PT_* or 0 for the end of input
  TokenValue value;
  TokenLocation loc;
  // A macro name read while that macro was being expanded: it never expands,
  // wherever it travels afterwards (into an argument, another expansion).
  bool no_expand;
  // A PT_NATLIT spelled as decimal digits only (no prefix, suffix or quote),
  // which is all #line takes as a line number.
  bool digits_only;
  // A PT_STRINGLIT's width in the file between its quotes, -1 when it
  // spans lines: _Pragma compares it with the text to see which escapes
  // were written.
  int32_t spelled_width;
};

// dst becomes a copy of src with its own text.
void PreprocTokenCopy(PreprocToken *dst, const PreprocToken *src);
// Frees the token's text (when its kind has one) and clears it; null is fine.
// The PT_RAW text of a verbatim definition belongs to the scanner and stays.
void PreprocTokenRelease(PreprocToken *token);
// Gives a PT_RAW token whose text is the scanner's raw text buffer a copy of
// its own. Every token that is kept past the next scan goes through it: the
// next verbatim definition frees that buffer.
void PreprocTokenOwnText(PreprocToken *token);

struct PreprocTokenVec {
  int32_t count;
  PreprocToken tokens[kPreprocMaxLineTokens];
};
void PreprocTokenVecRelease(PreprocTokenVec *vec);  // releases the tokens, count := 0

struct PreprocMacro;

// An active macro expansion: tokens of the pending buffer before its end came
// from expanding macro, which stays disabled while the frame is open. The end
// is kept as the number of pending tokens after it (tail), which an insertion
// at the read position leaves as it is: every open frame reaches the read
// position, so nothing needs moving however many frames a chain of macros
// keeps open.
struct PreprocExpansionFrame {
  PreprocMacro *macro;
  int32_t tail;
};

// The input of one file: the scanner plus pending tokens.
struct PreprocInput {
  CScanner scanner;         // null: the pending tokens are the whole input
  const ScannerEnv *env;    // what the scanner classifies identifiers with
  PreprocToken *pending;    // slots before pos were handed out already
  int32_t length;
  int32_t pos;
  int32_t capacity;
  PreprocExpansionFrame *frames;  // innermost last
  int32_t frame_count;
  int32_t frame_capacity;
  int32_t at_eof;  // the scanner returned 0; it is not asked again
  // 0 for a file; n for the expansion of a macro argument met while
  // expanding an argument n - 1 levels deep.
  int32_t argument_depth;
  // The file's include guard as the compiler finds it: its first token opens
  // #ifndef X, whose #endif is its last token (see include.h).
  int64_t scanned;             // tokens the scanner gave, newlines aside
  int32_t guard_state;         // PreprocGuardState
  int64_t scanned_at_guard_end;
  char *guard;                 // X, owned
  // The file names line markers with flag 1 (entering a file) left, owned,
  // innermost last: a flag 2 returns to the last one.
  char **entered;
  int32_t entered_count;
  int32_t entered_capacity;
};

enum PreprocGuardState : int32_t {
  PREPROC_GUARD_START = 0,  // no directive of a guard met yet
  PREPROC_GUARD_OPEN,       // inside the opening #ifndef
  PREPROC_GUARD_CLOSED,     // after its #endif
  PREPROC_GUARD_NONE,       // the file has no guard
};

void PreprocInputInit(PreprocInput *input, CScanner scanner, const ScannerEnv *env);
// Releases the pending tokens that were never handed out, and the frames.
void PreprocInputFree(PreprocInput *input);

struct PreprocCondFrame {
  int32_t enclosing_active;  // the block around this one was active when opened
  int32_t active;            // tokens are passed on now
  int32_t taken;             // some branch has been selected
  int32_t else_seen;
  int32_t opening_line;
  int32_t else_line;
  const char *directive;  // "#if", "#ifdef" or "#ifndef" (static text)
};

struct PreprocCondStack {
  int32_t depth;
  PreprocCondFrame frames[kPreprocMaxCondDepth];
};

// The next token for the parser, 0 at the end of input. The value's text, when
// the token has one, belongs to the caller.
int32_t PreprocNextToken(TokenValue *value, TokenLocation *loc, PreprocInput *input,
                         PreprocCondStack *conds);

// Raw token access; also used by the macro expander.
int32_t PreprocFetchRaw(PreprocInput *input, PreprocToken *out);
void PreprocUngetToken(PreprocInput *input, PreprocToken *token);  // takes the text
void PreprocInsertTokens(PreprocInput *input, int32_t count, const PreprocToken *tokens);
void PreprocSkipLine(PreprocInput *input);
void PreprocReadDirectiveTokens(PreprocInput *input, PreprocTokenVec *vec);

// Value of an #if or #elif line (0 or 1); directive is "#if" or "#elif".
int32_t PreprocEvalCondition(PreprocInput *input, const TokenLocation *directive_loc,
                             const char *directive);

// Value of #if arithmetic: a signed (intmax) value unless is_unsigned.
struct PreprocValue {
  uint64_t value;
  int32_t is_unsigned;
};

// Fixed spelling of a token kind for messages and traces, or null.
const char *TokenSpelling(int32_t number);
// New text naming a token for messages.
char *TokenDescribe(int32_t number, const TokenValue *value);
// Tokens separated by single blanks (the trace form).
void PreprocPrintTokens(FILE *out, int32_t count, const PreprocToken *tokens);

// ---- Macro table -------------------------------------------------------

// What a predefined name stands for; a #define or #undef of the name in a
// file makes it an ordinary macro (or none).
enum PreprocBuiltinKind : int32_t {
  PREPROC_BUILTIN_NONE = 0,  // an ordinary macro, the compiler's own bodies included
  PREPROC_BUILTIN_LINE,      // __LINE__: the current line
  PREPROC_BUILTIN_FILE,      // __FILE__: the current file name
  PREPROC_BUILTIN_OPAQUE,    // defined, but only the compile knows the value: use stops
  PREPROC_BUILTIN_UNKNOWN,   // the target's compiler is unknown: any test or use stops
  PREPROC_BUILTIN_PRAGMA,    // _Pragma: the operator in code; elsewhere its use stops
};

// What of a macro's body the preprocessor does not expand: its use stops.
enum PreprocUnsupportedKind : int32_t {
  PREPROC_UNSUPPORTED_NONE = 0,
  PREPROC_UNSUPPORTED_STRINGIZE,  // `#` before a parameter
  PREPROC_UNSUPPORTED_PASTE,      // `##`
};

struct PreprocMacro {
  char *name;
  int32_t builtin;       // PreprocBuiltinKind
  int32_t literal_kind;  // PT_NATLIT, PT_FLOATLIT or PT_STRINGLIT when the body is one of them
  int32_t unsupported;   // PreprocUnsupportedKind
  const char *unsupported_param;  // the parameter stringized (a params entry)
  int32_t function_like;
  int32_t variadic;      // the last parameter takes the rest of the arguments
  int32_t param_count;   // the variadic one included (__VA_ARGS__ for `...`)
  char **params;
  int32_t disabled;      // open expansion frames of this macro (it does not expand)
  int32_t undefined;     // #undef while disabled: freed when its last frame closes
  PreprocToken *body;  // texts owned; locations where the body was written
  int32_t body_length;
  int64_t body_text_bytes;  // the lengths of the body's texts, summed
  TokenValue literal;  // copy of the single literal's value (text owned)
  PreprocMacro *next;  // table order, newest first
  PreprocMacro *bucket_next;
  uint32_t hash;  // of the name, for the index
};

PreprocMacro *PreprocMacroFind(const char *name);
// Whether the name is a macro; a predefined name whose value the target's
// compiler leaves unknown stops the run instead.
int32_t PreprocMacroIsDefined(const char *name);
// Whether t is the operator _Pragma: the name, while the unit has neither
// defined nor undefined it.
bool PreprocIsPragmaOperator(const PreprocToken *t);
// Defines an object-like macro with a copy of the body.
void PreprocMacroDefine(const char *name, const PreprocTokenVec *body);
void PreprocMacroUndefine(const char *name);  // no macro of that name is fine
void PreprocMacroClear(PreprocMacro *macro);  // everything but the name
void PreprocMacroTableClear();
// The table emptied and the trace switch off, as at start.
void PreprocMacroReset();
int32_t PreprocMacroTableSize();
// An object-like macro with an empty body (a redefinition clears the old one).
PreprocMacro *PreprocMacroDefineEmpty(const char *name);
// bool, true, false and __bool_true_false_are_defined as stdbool.h has them.
void PreprocDefineStdbool();
// The literal token number a macro name stands for (its value copied into
// value), or 0. The scanner asks this for identifiers outside directive lines.
int32_t PreprocMacroLiteralLookup(const char *name, TokenValue *value);
// The same in the form of ScannerEnv::macro_literal (the context is unused).
int32_t PreprocScannerMacroLiteral(void *context, const char *name, TokenValue *value);

// Tokens inserted by expansions since the last reset, and the bytes of their
// texts; the parse driver resets both when an outermost parse starts.
int64_t PreprocExpandedTokenCount();
int64_t PreprocExpandedTextBytes();
void PreprocExpandedTokenCountReset();

// Expand one use of macro at the read position; use is the location of the
// macro's name, which every token of the body takes (messages and __LINE__
// point at the use, as the compiler's do).
void PreprocExpandMacro(PreprocInput *input, PreprocMacro *macro, const TokenLocation &use);
// The "(" has been read. A call the compiler refuses stops the unit.
void PreprocExpandMacroCall(PreprocInput *input, PreprocMacro *macro, const TokenLocation &use);
// Appends to line the tokens of raw (a directive line) with its macros
// expanded as code expands them, by the same expander and under the same
// bounds; the operand of `defined` stays as written. Tokens the expansion
// makes beyond kPreprocMaxLineTokens are "Preprocessor directive is too long
// after macro expansion". raw is emptied.
void PreprocExpandDirectiveLine(const PreprocInput *outer, PreprocTokenVec *raw,
                                PreprocTokenVec *line);

// ---- Predefined macros ------------------------------------------------

// One macro as the compiler prints it: name, parameter list (null for an
// object-like macro) and body.
struct PredefinedMacroText {
  const char *name;
  const char *params;
  const char *body;
};
// Whether the compiler of the target in force (ParasArch, ParasEndian) is
// known: 64-bit little-endian, gcc on x86-64 Linux.
bool PreprocTargetIsKnown();
// Defines the predefined macros of the target in force; the parse driver
// calls it when an outermost parse starts, after clearing the table.
void PreprocDefinePredefined();
// gcc's macros for x86-64 Linux, in name order.
const PredefinedMacroText *PreprocGccMacros(int32_t *count);
// The i-th name gcc or clang predefines on some target, a macro or one taken
// as defined without a -dM line (frontend/preproc_compiler_names.inc); null
// past the last.
const char *PreprocCompilerName(int32_t i);
// Whether the front end keeps the macro defined but stops at its expansion
// (token pasting, extended floating literals).
bool PreprocPredefinedCannotExpand(const PredefinedMacroText *macro);
// The fatal error for testing an unknown macro or expanding an opaque one.
[[noreturn]] void PreprocBuiltinStop(const PreprocMacro *macro);
// The token __LINE__ (at line) or __FILE__ stands for.
PreprocToken PreprocBuiltinToken(const PreprocMacro *macro, int32_t line);

// ---- Pragmas -----------------------------------------------------------

// Whether gcc acts on the pragma (text: a #pragma line after its name): every other
// pragma gcc ignores.
bool PreprocPragmaActs(const char *text);
// The i-th pragma of the table (its namespace in *space, null for none);
// null past the last.
const char *PreprocPragmaName(int32_t i, const char **space);

// ---- Trace --------------------------------------------------------------

// Process-wide switch of the definition and expansion trace (off at start).
extern int32_t PreprocessorDebug;
void SetPreprocessorDebug(int32_t on);
void PreprocDebugPrintDefine(FILE *out, const PreprocMacro *macro);
