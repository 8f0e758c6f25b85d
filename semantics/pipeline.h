// The driver of the verification pipeline: the built-in environment, then the
// parse of the input file with every item handed to the per-item dispatcher.
//
// Statements (kinds 3 to 18) outside a function body are an error;
// annotation items there are ignored. After a function definition head the
// body's items are lowered into statement pieces, checked one by one and
// linked into the function's statement tree; the closing brace hands the
// tree to the function hook, leaves the function's level, releases the
// function's opened specification instances (FuncDefInstancesRelease) and
// returns to file scope.
#pragma once

#include "frontend/parse_driver.h"

struct ASTBuilder;
struct PartialProgram;
struct PartialStmt;
struct PSTreeNode;
struct SymbolEnv;
struct func_info;

// What the body driver shows its caller: every piece once it is checked, and
// every finished function with its builder and tree (borrowed: both are
// released after the hook), while the function's level is still open. Either
// may be null.
struct BodyDriverHooks {
  void (*piece_checked)(const PartialStmt *stmt, SymbolEnv *env);
  void (*function_done)(func_info *func, ASTBuilder *builder, PSTreeNode *tree, SymbolEnv *env);
};

void SemanticSetBodyHooks(BodyDriverHooks hooks);
// Drops a body in progress (after a fatal error in a test) and the hooks.
void SemanticPipelineReset();

// Applies the file-scope rules and GlobalEnvUpdate to one item; callback is
// what included files hand their items to. The item stays the caller's.
// Returns the function of a definition head, null otherwise.
func_info *SemanticProcessItem(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env);
// The pipeline's own callback: SemanticProcessItem, then the item's release.
void SemanticItemCallback(PartialProgram *item, SymbolEnv *env);
// EnvInitBuiltin on env, then ParseFile(path, callback, env).
void SemanticCheckFile(const char *path, SymbolEnv *env,
                       ParseItemCallback callback = SemanticItemCallback);
