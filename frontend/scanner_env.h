// What the scanner needs from the rest of the front end.
//
// Identifier classification reads the symbol environment and the macro
// table, and some rules notify the parser's Extern Coq form tracker and the
// inline-assembly template recorder. The scanner sees all of them only
// through these two small tables of callbacks, so it can be driven and tested
// without the environment, the preprocessor or the parser; a null table or a
// null entry means "nothing there".
#pragma once

#include <cstdint>

#include "frontend/token.h"

// Binding kinds of an identifier, as the environment numbers them.
enum ScannerBindingKind : int32_t {
  SCANNER_BINDING_PROGRAM = 0,     // program variable or function
  SCANNER_BINDING_LOGIC = 1,       // logic variable
  SCANNER_BINDING_TYPE_ALIAS = 2,  // typedef name
  SCANNER_BINDING_ENUMERATOR = 3,
};

// Called for each binding of a name along the search path, in order; return
// false to stop the walk.
using ScannerBindingVisitor = bool (*)(void *arg, int32_t kind);

// Passed to CScannerLex for each token; may be null (every name is then an
// unbound PT_IDENT and no macro stands for a literal).
struct ScannerEnv {
  void *context;
  // Walks the identifier-map bindings of name: the scopes of the current
  // level from the innermost outwards, then, when the current level is not
  // the global level, the scopes of the global level. At most one binding per
  // scope; Given bindings are not part of the walk.
  void (*for_each_binding)(void *context, const char *name, ScannerBindingVisitor visit,
                           void *arg);
  // When name is an object-like macro whose body is one integer, floating or
  // string literal: fills value (texts newly allocated) and returns the
  // literal's token number; otherwise 0 with value untouched.
  int32_t (*macro_literal)(void *context, const char *name, TokenValue *value);
};

// Process-wide notifications, installed with CScannerSetHooks; null entries
// are skipped.
struct ScannerHooks {
  // Extern Coq form flags of the parser's error reporter.
  void (*extern_coq_reset)();
  void (*extern_coq_begin)();
  void (*extern_coq_note_colon)();
  void (*extern_coq_note_coloncolon)();
  // Inline-assembly template pieces: a string literal that begins in C code
  // while the asm flag is set starts a piece at its opening quote, marks a
  // boundary at every joined adjacent literal (offset = bytes gathered so
  // far) and finishes with its text at the closing quote.
  void (*asm_string_begin)(const char *file, int32_t line, int32_t column);
  void (*asm_string_mark_boundary)(uint32_t offset, const char *file, int32_t line,
                                   int32_t column);
  void (*asm_string_finish)(const char *text, int32_t line, int32_t column);
};
