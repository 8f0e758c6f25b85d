// Helpers shared by the preprocessor's source files; not for other modules.
#pragma once

#include "frontend/preproc.h"

// Deepest nesting of macro expansions inside one #if line.
constexpr int32_t kCondExpansionDepth = 32;


// The next token of the current directive line with continuations joined and
// "," as PT_COMMA; 0 once the line (or the input) has ended.
int32_t PreprocReadLineToken(PreprocInput *input, PreprocToken *out);
void PreprocPushFrame(PreprocInput *input, const char *name, int32_t end);
// 1 when a frame of that name contains the token just fetched.
int32_t PreprocInExpansionOf(const PreprocInput *input, const char *name);
// Inserts the tokens at the read position, taking their texts.
void PreprocInsertOwnedTokens(PreprocInput *input, int32_t count, PreprocToken *tokens);
// Where trace lines go.
FILE *PreprocTraceStream();
