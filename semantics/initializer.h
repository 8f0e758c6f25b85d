// Initializer checks and the translation of call arguments.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"

struct SymbolEnv;
struct InternalExprList;

// A file-scope expression goes through the constant-context check and, when
// that leaves it alone (no shift, no ++ or --), through the expression
// passes; elsewhere it is a full expression. Every "[index]" designator is
// checked like a file-scope expression. The value is not compared with the
// declared type here.
void CheckInitializer(ParsedInitializer *init, SymbolEnv *env, int32_t file_scope);
// The arguments of a checked call, in order.
InternalExprList *TranslateCallArgs(ParsedArg *args);
