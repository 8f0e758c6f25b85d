// The road of a source file through the front end.
//
// ParseFile opens a file, runs the preprocessor over a scanner, watches the
// braces for the end-of-file check and pushes every token into a push parser;
// the parser hands each finished item to the callback inside the push of the
// item's last token, before the next token is scanned. So a typedef name that
// the callback binds in the environment is already a type name for the very
// next token: the scanner classifies identifiers through the environment.
//
// Nested parses (headers) save and restore the current scanner, the current
// file name and the scanner's conditional depth; the macro table is shared by
// the whole nest and cleared when the outermost parse starts and ends.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/scanner.h"
#include "frontend/token.h"

struct PartialProgram;
struct SymbolEnv;

// Receives each finished item and owns it.
using ParseItemCallback = void (*)(PartialProgram *item, SymbolEnv *env);

// Called with each for-initialisation declaration of a parse, with the
// parse's environment, as soon as its ';' has been read (before the condition
// is scanned), so that a consumer can bind the declared names for the loop
// (see CParserSetForInitHook). Process-wide; none at start, null removes it.
struct ParsedForInit;
using ParseForInitHook = void (*)(const ParsedForInit *init, SymbolEnv *env);
void ParseSetForInitHook(ParseForInitHook hook);

// SetCurrentLocation with the current file name and the token's start; null
// has no effect.
void SetCurrentLocationFromToken(const TokenLocation *loc);

// Connects the scanner to the parser's Extern Coq form tracking and asm
// template recording; every parse does this before its first token.
void InstallScannerHooks();

// Opening failure is fatal ("cannot open file %s: %s", with the system's reason).
void ParseFile(const char *path, ParseItemCallback callback, SymbolEnv *env);
// The same, the file being named `written` where the compiler names it (its
// __FILE__, the folder its "..." includes are written from): a header as
// the includer's folder as written, or the include folder, joined with the
// header name. path names it in messages.
void ParseFileAs(const char *path, const char *written, ParseItemCallback callback,
                 SymbolEnv *env);
// The same over an open stream (not closed); the current file name stays.
void ParseStream(FILE *in, ParseItemCallback callback, SymbolEnv *env);
// The same over standard input, under display_name for the duration.
void ParseStdin(const char *display_name, ParseItemCallback callback, SymbolEnv *env);

// The path the innermost ParseFile now running reads (not the name a #line
// or line marker gives it), or null.
const char *ParseCurrentPath();
// The innermost file's name as the compiler writes it (see ParseFileAs), or
// null.
const char *ParseWrittenPath();
// What __FILE__ names: the written path of the file being read until a
// #line or line marker of that file renames it, then (and outside a parse)
// the current file name.
const char *ParsePresumedFileName();
// A copy; null: the current file name from now on (a #line's name).
void ParseSetPresumedFileName(const char *name);
// The scanner of the innermost parse now running, or null.
CScanner ParseCurrentScanner();
// No current scanner and no parse under way, as at start. A parse that a
// fatal error left behind is abandoned, not freed.
void ParseDriverReset();
// Makes the next line of the innermost parse's input line number `line`.
void ParseSetCurrentLine(int32_t line);

// The scanner's view of env: bindings along the scope chain and the macro
// table's literal macros. env may be null (nothing is bound).
void ScannerEnvForSymbolEnv(ScannerEnv *out, SymbolEnv *env);

// ---- Brace tracking for the end-of-file check ----------------------------

constexpr int32_t kBraceTrackerCapacity = 512;

struct BraceEntry {
  TokenLocation loc;  // of the "{"
  int32_t function_body;
  int32_t holds_function_body;  // a function body was closed inside it
};

struct BraceTracker {
  BraceEntry braces[kBraceTrackerCapacity];
  int32_t count;
  int32_t head_state;  // 0-5: looking for function heads inside open braces
  int32_t paren_depth;
};

// Whether a token starts or continues declaration specifiers.
bool IsDeclSpecifierToken(int32_t token);
void PreprocBraceTrack(BraceTracker *tracker, int32_t token, const TokenLocation *loc);
// Sets loc and the current location to the end position. With braces still
// open: a fatal error at the chosen brace, except with PlainOutput on when no
// open brace holds a function body and ParseEofOpenBraceFatal is off; then 0
// (the file ends quietly and the unfinished item is dropped). 1 when no brace
// is open.
int32_t PreprocBraceCheckEof(CScanner scanner, TokenLocation *loc, BraceTracker *tracker);
// On: braces left open at the end of a file always stop the run, PlainOutput
// or not. Off at start. A program that judges every item of the file (the
// verifier) turns it on: an item dropped there would never be looked at, and
// the rest of the file would be judged as if it were the whole.
extern int32_t ParseEofOpenBraceFatal;

// ---- Subscript numbers of the Unicode assertion form -----------------------

// n (negative counts as 0) in the digits U+2080..U+2089 on standard output;
// 0 prints one digit.
void PrintSubscriptNumber(int64_t n);
// The digits of n, most significant first; nothing for 0.
void PrintSubscriptDigits(int64_t n);
