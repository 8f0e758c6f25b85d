// The table a proof printer hands to the inline-asm condition printer, so that
// one writer serves the Coq and the Lean goal files: the language flag and
// the printers of terms, assertions and binder lines of that language.
//
// Every entry takes its output stream last and accepts a null stream.
#pragma once

#include <cstdint>
#include <cstdio>

struct Assertion;
struct EntailmentContext;
struct ExprVal;
struct PrintNameMap;
struct SymbolEnv;

struct AsmVcBackend {
  int32_t lean;  // 0 Coq, 1 Lean
  void (*print_expr)(const ExprVal *expr, SymbolEnv *env, const PrintNameMap *map, FILE *out);
  // exact 0 lets a target leave a frame; open and close may be null (empty).
  void (*print_assertion)(const Assertion *assertion, int exact, const char *open,
                          const char *close, SymbolEnv *env, const PrintNameMap *map, FILE *out);
  void (*print_binders)(const EntailmentContext *ctx, const PrintNameMap *map, SymbolEnv *env,
                        FILE *out);
};
