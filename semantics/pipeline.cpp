// The file-scope driver of the verification pipeline.
#include "semantics/pipeline.h"

#include "common/diag.h"
#include "frontend/partial_program.h"
#include "semantics/dispatch.h"
#include "semantics/env.h"
#include "semantics/prelude.h"

namespace {

bool IsStatementKind(int32_t kind) { return kind >= PP_EXPR_STMT && kind <= PP_BLOCK_END; }

}  // namespace

func_info *SemanticProcessItem(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env) {
  if (env->at_file_scope != 1) {
    if (item->start != nullptr) SetCurrentLocationFrom(item->start);
    FatalInternalError(
        "Function bodies checked end to end: statement checks, statement trees and the body "
        "driver is not available yet");
  }
  if (IsStatementKind(item->kind)) {
    // A statement here is lost code, for example a declaration that a macro
    // written before its typedef turned into an expression.
    if (item->start != nullptr) SetCurrentLocationFrom(item->start);
    FatalSyntaxError("Statement outside of a function body");
  }
  return GlobalEnvUpdate(item, callback, env);
}

void SemanticItemCallback(PartialProgram *item, SymbolEnv *env) {
  SemanticProcessItem(item, SemanticItemCallback, env);
  PartialProgramFree(item);
}

void SemanticCheckFile(const char *path, SymbolEnv *env, ParseItemCallback callback) {
  EnvInitBuiltin(env);
  ParseFile(path, callback, env);
}
