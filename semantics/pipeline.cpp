// The file-scope driver of the verification pipeline.
#include "semantics/pipeline.h"

#include "common/diag.h"
#include "frontend/partial_program.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/dispatch.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/prelude.h"
#include "semantics/stmt_check.h"
#include "semantics/stmt_lower.h"

namespace {

bool IsStatementKind(int32_t kind) { return kind >= PP_EXPR_STMT && kind <= PP_BLOCK_END; }

// Items of a body that become statement pieces: declarations, statements,
// annotation statements and asm. Struct, union and enum items of a body are
// entered by the dispatcher alone (the lowering would define them again).
bool IsBodyPieceKind(int32_t kind) {
  return (kind >= PP_DECLARATION && kind <= PP_DESTRUCT) || kind == PP_ASM;
}

// The function whose body is being read.
struct Body {
  func_info *func = nullptr;
  PSTreeNode *root = nullptr;
  ASTBuilder *builder = nullptr;
};

Body body;
BodyDriverHooks hooks{};

void EndBody() {
  ASTBuilderFree(body.builder);
  PSTreeNodeFree(body.root);
  body = Body{};
}

void StartBody(func_info *func) {
  EndBody();
  body.func = func;
  body.builder = ASTBuilderNew(&body.root);
}

void FinishFunction(SymbolEnv *env) {
  func_info *func = body.func;
  if (hooks.function_done != nullptr) hooks.function_done(func, body.builder, body.root, env);
  EndBody();
  EnvLeaveEphemeralEnv(&env->ephemeral);
  env->at_file_scope = 1;
  // The opened instances served the body's checks and its run; later calls
  // read the specification chain. Kept, they would hold a copy of every
  // definition's specifications to the end.
  if (func != nullptr) FuncDefInstancesRelease(func->instances);
}

void ProcessBodyItem(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env) {
  if (item->start != nullptr) SetCurrentLocationFrom(item->start);
  if (item->kind == PP_FUNC_DEF) FatalSyntaxError("Function definition inside a function body is not supported");
  if (body.builder == nullptr) FatalInternalError("function body without a definition head");
  // Every item passes the dispatcher's prologue; it enters the types a body
  // defines and leaves declarations and statements to the statement checks.
  GlobalEnvUpdate(item, callback, env);
  if (!IsBodyPieceKind(item->kind)) return;
  PartialStmtList *pieces = ParsedStmtToPartialStmts(item, env);
  bool done = false;
  for (PartialStmtListNode *cell = pieces != nullptr ? pieces->head : nullptr; cell != nullptr;
       cell = cell->next) {
    PartialStmt *stmt = cell->stmt;
    cell->stmt = nullptr;  // the builder takes each piece over
    if (done) FatalInternalError("statement piece after the end of the function body");
    done = CheckStmtIncremental(body.builder, stmt, env, hooks.piece_checked) == 1;
  }
  PartialStmtListFree(pieces);
  if (done) FinishFunction(env);
}

}  // namespace

void SemanticSetBodyHooks(BodyDriverHooks given) { hooks = given; }

void SemanticPipelineReset() {
  EndBody();
  hooks = BodyDriverHooks{};
}

func_info *SemanticProcessItem(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env) {
  if (env->at_file_scope != 1) {
    ProcessBodyItem(item, callback, env);
    return nullptr;
  }
  if (IsStatementKind(item->kind)) {
    // A statement here is lost code, for example a declaration that a macro
    // written before its typedef turned into an expression.
    if (item->start != nullptr) SetCurrentLocationFrom(item->start);
    FatalSyntaxError("Statement outside of a function body");
  }
  func_info *func = GlobalEnvUpdate(item, callback, env);
  if (item->kind == PP_FUNC_DEF) StartBody(func);
  return func;
}

void SemanticItemCallback(PartialProgram *item, SymbolEnv *env) {
  SemanticProcessItem(item, SemanticItemCallback, env);
  PartialProgramFree(item);
}

void SemanticCheckFile(const char *path, SymbolEnv *env, ParseItemCallback callback) {
  EnvInitBuiltin(env);
  ParseFile(path, callback, env);
}
