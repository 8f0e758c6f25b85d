// The file-scope part of the verification pipeline's driver: the built-in
// environment, then the parse of the input file with every item handed to
// the per-item dispatcher.
//
// Statements (kinds 3 to 18) outside a function body are an error;
// annotation items there are ignored. Function bodies are checked by a later
// stage: the first item after a definition head stops with an internal
// error naming it.
#pragma once

#include "frontend/parse_driver.h"

struct PartialProgram;
struct SymbolEnv;
struct func_info;

// Applies the file-scope rules and GlobalEnvUpdate to one item; callback is
// what included files hand their items to. The item stays the caller's.
// Returns the function of a definition head, null otherwise.
func_info *SemanticProcessItem(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env);
// The pipeline's own callback: SemanticProcessItem, then the item's release.
void SemanticItemCallback(PartialProgram *item, SymbolEnv *env);
// EnvInitBuiltin on env, then ParseFile(path, callback, env).
void SemanticCheckFile(const char *path, SymbolEnv *env,
                       ParseItemCallback callback = SemanticItemCallback);
