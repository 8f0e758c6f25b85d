// Helpers shared by the preprocessor's source files; not for other modules.
#pragma once

#include "frontend/preproc.h"

// Deepest nesting of macro expansions inside one #if line.
constexpr int32_t kCondExpansionDepth = 32;


// The next token of the current directive line with continuations joined and
// "," as PT_COMMA; 0 once the line (or the input) has ended.
int32_t PreprocReadLineToken(PreprocInput *input, PreprocToken *out);
void PreprocPushFrame(PreprocInput *input, const char *name, int32_t end);
// 1 when a frame of that name contains the token just fetched (a frame of
// the input or of the inputs it is an argument of).
int32_t PreprocInExpansionOf(const PreprocInput *input, const char *name);
// Inserts the tokens at the read position, taking their texts.
void PreprocInsertOwnedTokens(PreprocInput *input, int32_t count, PreprocToken *tokens);
// Handles the #define whose PT_DEFINE token was just read.
void PreprocHandleDefine(PreprocInput *input, int32_t block_active);
// Handles an identifier of an active block that names a macro. Returns 1 when
// the use was expanded into the pending input; 0 when *ident is to be returned
// (as it is, or replaced by the integer 0 for a use that cannot expand).
int32_t PreprocMacroUse(PreprocInput *input, PreprocMacro *macro, PreprocToken *ident);
// Where trace lines go.
FILE *PreprocTraceStream();
