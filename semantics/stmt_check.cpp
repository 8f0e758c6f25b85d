// Statement-piece checks and the scope bookkeeping of incremental checking.
#include "semantics/stmt_check.h"

#include <cstdlib>
#include <cstring>

#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/Trans/Cexpr.h"
#include "common/diag.h"
#include "common/list.h"
#include "frontend/parse_render.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/check_support.h"
#include "semantics/ctype.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/expr_checks.h"
#include "semantics/initializer.h"
#include "semantics/internal_expr.h"
#include "semantics/typecheck.h"

using check_support::TypeText;

namespace {

// Scope-opening contexts on the builder's stack: the scope depth the
// environment must have for the next piece.
int32_t ScopeDepth(const ASTBuilder *builder) { return builder->context->scopes; }

// The elaborated form the statement checks return is not kept.
void Discard(InternalExpr *checked) { InternalExprFree(checked); }

// The slot owns its form: the old one is freed before the new one goes in, so handing the slot's
// present value back as exec would leave it dangling.
void SetExec(Cexpr **slot, Cexpr *exec) {
  CexprFree(*slot);
  *slot = exec;
}

// if, while and a for condition.
void CheckCondition(ParsedExpr **slot, Cexpr **exec, SymbolEnv *env) {
  // The check gets the slot's address and can put another expression there, so the conversion
  // below has to come second and read *slot afresh.
  Discard(CheckControllingExpr(slot, env));
  SetExec(exec, ParsedExprToCexpr(*slot, env));
}

func_info *CurrentFunction(SymbolEnv *env) {
  return env->ephemeral != nullptr ? env->ephemeral->current_function : nullptr;
}

// Two of the four pairings pass: a bare return in a void function, which leaves ret.exec as it
// was, and a value in a non-void one, which gets an executor form.
void CheckReturn(PartialStmt *stmt, SymbolEnv *env) {
  func_info *func = CurrentFunction(env);
  if (func == nullptr || func->result == nullptr) {
    // Relied on not to return, because the code below reads func->result.
    FatalSyntaxError("Current function has no return type");
  }
  bool returns_void = CTypeIsVoid(func->result);
  if (stmt->ret.expr == nullptr) {
    if (returns_void) return;
    AddErrorHint("Function return type: %s\n", TypeText(func->result).c_str());
    FatalSyntaxError("Non-void function returns without a value");
  }
  if (returns_void) {
    SetCurrentLocationFrom(stmt->ret.expr->loc);
    char *text = ParsedExprToString(stmt->ret.expr);
    AddErrorHint("Returned expression: %s\n", text);
    free(text);
    AddErrorHint("Function return type: %s\n", TypeText(func->result).c_str());
    FatalSyntaxError("Void function returns a value");
  }
  Discard(CheckReturnExpr(&stmt->ret.expr, env));
  SetExec(&stmt->ret.exec, ParsedExprToCexpr(stmt->ret.expr, env));
}

// Whether the current level has at least two scopes, without counting them
// all: the check runs for every scope a statement leaves.
bool LevelHasInnerScope(const SymbolEnv *env) {
  const EnvScope *scope = env->ephemeral != nullptr ? env->ephemeral->scope : nullptr;
  return scope != nullptr && scope->outer != nullptr;
}

// The test comes before either change, so the count and the environment's scopes move together or
// not at all. This file opens and closes scopes only through PushScope and this function.
void PopScope(int32_t *scope_count, SymbolEnv *env) {
  if (!LevelHasInnerScope(env)) FatalInternalError("semantic scope stack underflow.");
  EnvPopScope(env);
  (*scope_count)--;
}

void PushScope(int32_t *scope_count, SymbolEnv *env) {
  EnvPushScope(env);
  (*scope_count)++;
}

}  // namespace

bool NameFilterAccepts(const StringList *names, const char *name) {
  if (names == nullptr) return true;
  if (name == nullptr) return false;
  for (const StringListNode *n = names->head; n != nullptr; n = n->next) {
    if (n->str != nullptr && strcmp(n->str, name) == 0) return true;
  }
  return false;
}

void CheckParsedCommand(ParsedCommand *command, SymbolEnv *env) {
  if (command == nullptr) return;
  // The switch has no default, so without this range test an unknown kind would skip the
  // expression passes and go straight to the command checks.
  if (command->kind < PC_EXPR || command->kind > PC_INCDEC) {
    FatalInternalError("CheckParsedCommand: unknown command kind %d", command->kind);
  }
  switch (static_cast<ParsedCommandKind>(command->kind)) {
    case PC_EXPR:
      CheckExprPasses(&command->expr.expr, env);
      CheckUnsequencedAccesses(command->expr.expr);
      break;
    case PC_ASSIGN:
      CheckExprPasses(&command->assign.left, env);
      CheckExprPasses(&command->assign.right, env);
      break;
    case PC_INCDEC:
      CheckExprPasses(&command->incdec.operand, env);
      break;
  }
  CheckCommandAccesses(command);
  CheckCommandAssignable(command);
  TypeCheckCommand(command);
  CheckCommandPointerArith(command);
}

void DeclareLocalDecls(PartialDeclList *items, SymbolEnv *env, int32_t is_typedef) {
  for (PartialDeclList *cell = items; cell != nullptr; cell = cell->next) {
    PartialDecl *decl = cell->decl;
    if (decl == nullptr) continue;
    ParsedType *spec_type = CheckDeclSpecType(decl->spec, env);
    if (is_typedef) {
      decl->alias = DeclareTypedef(spec_type, decl->declarator, env);
    } else {
      // The name is declared before its initializer is checked, since in C its scope starts right
      // after the declarator: in int n = sizeof n the operand is the new n.
      decl->var = DeclareObject(spec_type, decl->declarator, env);
      CheckInitializer(decl->init, env, 0);
      // A single expression had its access check as a full expression.
      if (decl->init != nullptr && decl->init->kind == PI_LIST) {
        CheckInitializerListAccesses(decl->init);
      }
    }
    ParsedTypeFree(spec_type);
  }
}

void CheckPartialStmt(PartialStmt *stmt, SymbolEnv *env) {
  if (stmt == nullptr || stmt->checked) return;
  SetCurrentLocationFrom(stmt->start_loc);
  switch (static_cast<PartialStmtKind>(stmt->kind)) {
    case PS_EXPR:
      CheckParsedCommand(stmt->expr.command, env);
      CSimpleCommandFree(stmt->expr.exec);
      stmt->expr.exec = ParsedCommandToCSimpleCommand(stmt->expr.command, env);
      break;
    case PS_RETURN:
      CheckReturn(stmt, env);
      break;
    case PS_WHILE:
    case PS_IF:
      CheckCondition(&stmt->cond.expr, &stmt->cond.exec, env);
      break;
    case PS_FOR:
      // The init list goes first because the condition and step may use the names it declares. No
      // scope is opened here; CheckStmtIncrementalPrepare does that itself for a for statement.
      if (stmt->for_stmt.init != nullptr) CheckStmtList(stmt->for_stmt.init, env);
      CheckPartialStmt(stmt->for_stmt.cond_step, env);
      break;
    case PS_FOR_COND_STEP:
      if (stmt->cond_step.cond != nullptr) {
        CheckCondition(&stmt->cond_step.cond, &stmt->cond_step.exec, env);
      }
      CheckPartialStmt(stmt->cond_step.step, env);
      break;
    case PS_SWITCH:
      Discard(CheckSwitchExpr(&stmt->cond.expr, env));
      SetExec(&stmt->cond.exec, ParsedExprToCexpr(stmt->cond.expr, env));
      break;
    case PS_CASE:
      Discard(CheckCaseLabel(&stmt->cond.expr, env));
      SetExec(&stmt->cond.exec, ParsedExprToCexpr(stmt->cond.expr, env));
      break;
    case PS_INV:
      CheckAssertItemsPerSpec(stmt->inv.items, env);
      break;
    case PS_ASSERT:
      CheckAssertItemsPerSpec(stmt->assert_stmt.items, env);
      break;
    case PS_BRANCH_CLEAR:
      if (stmt->spec_selectors == nullptr && stmt->branch_clear.names == nullptr) break;
      CheckAnnotationStmtPerSpec(stmt, env);
      break;
    case PS_WHICH_IMPLIES:
    case PS_DO_STRATEGY:
    case PS_GIVEN:
    case PS_BRANCH_NAME:
    case PS_BRANCH_JOIN:
    case PS_DESTRUCT:
      CheckAnnotationStmtPerSpec(stmt, env);
      break;
    case PS_LOCAL_DECL:
      DeclareLocalDecls(stmt->decls.list, env, 0);
      break;
    case PS_TYPEDEF:
      DeclareLocalDecls(stmt->decls.list, env, 1);
      break;
    case PS_STRING_INIT:
      if (stmt->string_init.init != nullptr) CheckFullExpr(&stmt->string_init.init, env);
      break;
    case PS_ASM: {
      // The analysis takes the statement over; the piece only borrows it.
      AsmUnit *unit = GnuAsmAnalyze(stmt->asm_stmt.stmt, env);
      stmt->asm_stmt.stmt = nullptr;
      // The kind changes together with the payload, so whoever sees the piece after this check,
      // such as the callback of CheckStmtIncremental, has to read asm_call.
      stmt->kind = PS_ASM_CALL;
      stmt->asm_call.unit = unit;
      break;
    }
    case PS_BREAK:
    case PS_GOTO:
    case PS_LABEL:
    case PS_CONTINUE:
    case PS_ELSE:
    case PS_BLOCK_BEGIN:
    case PS_BLOCK_END:
    case PS_DO:
    case PS_DEFAULT:
    case PS_EMPTY:
    case PS_CASE_TRANSITION:
    case PS_PRINT_BREAKPOINT:
    case PS_ASM_CALL:
      break;
  }
  stmt->checked = 1;
}

void CheckStmtList(PartialStmtList *list, SymbolEnv *env) {
  if (list == nullptr) return;
  for (PartialStmtListNode *n = list->head; n != nullptr; n = n->next) {
    CheckPartialStmt(n->stmt, env);
  }
}

// ---- Incremental checking ------------------------------------------------------------

void StmtScopesSync(int32_t *scope_count, int32_t target_depth, SymbolEnv *env) {
  // Keeps the outermost scope: with a count of 3 and a target of 0 the target becomes 1 and two
  // scopes are popped. At most one of the two loops runs.
  if (target_depth < 1) target_depth = 1;
  while (*scope_count < target_depth) PushScope(scope_count, env);
  while (*scope_count > target_depth) PopScope(scope_count, env);
}

void CheckStmtIncrementalPrepare(StmtBuilderState *state, PartialStmt *stmt, SymbolEnv *env) {
  // scope_count points at the builder's own counter, so the pushes and pops below change it too;
  // target_depth and top_context are snapshots and do not follow.
  StmtScopesSync(state->scope_count, state->target_depth, env);
  bool in_case = state->top_context == CT_CASE || state->top_context == CT_DEFAULT;
  // The new label belongs to the scope around the previous case block: with a target of 3 the sync
  // leaves 3 scopes, this pop leaves 2, and the label is checked there. The sync at the end of
  // CheckStmtIncremental then matches the count to the builder's stack again.
  if ((stmt->kind == PS_CASE || stmt->kind == PS_DEFAULT) && in_case) {
    PopScope(state->scope_count, env);  // the previous case block ends
  }
  // Null unless an invariant is waiting on top, and CheckPartialStmt ignores null, so the cases
  // below need no test.
  PartialStmt *pending = state->top_context == CT_INV_PENDING ? state->pending_inv : nullptr;
  switch (stmt->kind) {
    case PS_WHILE:
      CheckPartialStmt(pending, env);
      CheckPartialStmt(stmt, env);
      return;
    case PS_FOR:
      PushScope(state->scope_count, env);  // the loop's declarations
      if (stmt->for_stmt.init != nullptr) CheckStmtList(stmt->for_stmt.init, env);
      // Checked after the init list, so that the invariant can name the loop's own variables, such
      // as i in for (int i = 0; ...).
      CheckPartialStmt(pending, env);
      CheckPartialStmt(stmt->for_stmt.cond_step, env);
      // The parts were checked singly, without a call for the whole piece, so its flag is set by
      // hand.
      stmt->checked = 1;
      return;
    case PS_INV:
      // Otherwise the invariant keeps its flag unset and is checked later, when a while or for
      // finds it as the pending one.
      if (state->top_context == CT_DO_WHILE_COND) CheckPartialStmt(stmt, env);
      return;
    default:
      CheckPartialStmt(stmt, env);
      return;
  }
}

int32_t CheckStmtIncremental(ASTBuilder *builder, PartialStmt *stmt, SymbolEnv *env,
                             void (*checked)(const PartialStmt *, SymbolEnv *)) {
  if (builder == nullptr || stmt == nullptr || env == nullptr) {
    FatalInternalError("invalid incremental semantic input.");
  }
  ASTBuilderCloseIfWithoutElse(builder, stmt);
  // Read only after the open if has been dealt with, as closing it can change the context stack
  // and with it the top and the depth.
  const ControlEntry *top = builder->context->top;
  StmtBuilderState state = {&builder->scope_count, ScopeDepth(builder), top != nullptr ? top->kind : -1,
                            top != nullptr && top->kind == CT_INV_PENDING ? top->inv : nullptr};
  CheckStmtIncrementalPrepare(&state, stmt, env);
  if (checked != nullptr) checked(stmt, env);
  const int32_t done = ASTBuilderAddStmt(builder, stmt);
  // Linking the piece can open or close contexts, so the depth is read again instead of reusing
  // state.target_depth.
  StmtScopesSync(&builder->scope_count, ScopeDepth(builder), env);
  return done;
}
