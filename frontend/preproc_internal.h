// Helpers shared by the preprocessor's source files; not for other modules.
#pragma once

#include "frontend/preproc.h"


// The next token of the current directive line with continuations joined and
// "," as PT_COMMA; 0 once the line (or the input) has ended.
int32_t PreprocReadLineToken(PreprocInput *input, PreprocToken *out);
// Opens a frame of macro over the pending tokens from the read position to
// end; the macro is disabled until the frame closes.
void PreprocPushFrame(PreprocInput *input, PreprocMacro *macro, int32_t end);
// A frame of macro has closed: it expands again once no frame of it is open
// (and is freed then when an #undef came meanwhile).
void PreprocMacroFrameClosed(PreprocMacro *macro);
// Inserts the tokens at the read position, taking their texts.
void PreprocInsertOwnedTokens(PreprocInput *input, int32_t count, PreprocToken *tokens);
// Handles the #define whose PT_DEFINE token was just read.
void PreprocHandleDefine(PreprocInput *input, int32_t block_active);
// Stops as the compiler does when an active #define or #undef names
// `defined`.
void PreprocStopIfNamedDefined(const PreprocToken *name);
// Handles an identifier of an active block that names a macro. Returns 1 when
// the use was expanded into the pending input; 0 when *ident is to be returned
// (as it is, or replaced by the integer 0 for a use that cannot expand).
int32_t PreprocMacroUse(PreprocInput *input, PreprocMacro *macro, PreprocToken *ident);
// Where trace lines go.
FILE *PreprocTraceStream();

// ---- Pragmas (preproc_pragma.cpp) ------------------------------------------

// Acts on a pragma of an active group as gcc does: text is a #pragma line
// after its name, or the string of _Pragma undone; at is where it stands.
// A pragma the front end does not model stops with its name.
void PreprocPragma(const char *text, const TokenLocation &at);
// Stops at an identifier that #pragma GCC poison forbids; t was read from a
// file outside a skipped group.
void PreprocCheckPoisoned(const PreprocToken *t);
// No poisoned names and no pushed macros, as at start.
void PreprocPragmaReset();

// A copy of the macro called name, off the table (null: no such macro).
PreprocMacro *PreprocMacroSnapshot(const char *name);
// Consumes saved: the macro called name becomes what saved holds, or is
// undefined when saved is null.
void PreprocMacroRestore(const char *name, PreprocMacro *saved);
void PreprocMacroSnapshotFree(PreprocMacro *saved);  // null is fine
