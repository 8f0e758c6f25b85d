// A small test-only body driver: C text is parsed with the real parser and
// its items go through the dispatcher at file scope; inside a function body
// declarations, commands and the statement expressions are checked with the
// checks of full expressions, and every checked expression is recorded as
// text. Blocks push and pop scopes; the body's end leaves the function.
#pragma once

#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "frontend/parse_render.h"
#include "frontend/partial_program.h"
#include "semantics/declarations.h"
#include "semantics/dispatch.h"
#include "semantics/env.h"
#include "semantics/expr_checks.h"
#include "semantics/initializer.h"
#include "semantics/internal_expr.h"
#include "semantics/prelude.h"
#include "semantics/typecheck.h"
#include "tests/frontend/parser_support.h"
#include "tests/semantics/semantic_support.h"

namespace body_test {

class BodyRun {
 public:
  BodyRun() : saved_syntax_only_(ParasSyntaxOnly) {
    PlainOutput = 1;
    ParasSyntaxOnly = 1;
    EnvInitBuiltin(&env);
  }
  ~BodyRun() {
    EnvFree(&env);
    ParasSyntaxOnly = saved_syntax_only_;
  }
  BodyRun(const BodyRun &) = delete;
  BodyRun &operator=(const BodyRun &) = delete;

  // The checked expressions of the text, "; "-separated.
  std::string Run(const std::string &text) {
    parser_test::Recorder rec;
    parser_test::ParseOk(text, &rec);
    for (const parser_test::Received &r : rec.items) Item(r.item);
    std::string out;
    for (const std::string &s : checked_) out += (out.empty() ? "" : "; ") + s;
    return out;
  }

  SymbolEnv env{};

 private:
  void Record(const ParsedExpr *e) { checked_.push_back(sem_test::Take(ParsedExprToString(e))); }
  // Checks the expression in *slot (which the check may replace) and
  // records the result.
  template <typename Check>
  void Checked(Check check, ParsedExpr **slot) {
    InternalExpr *ie = check(slot, &env);
    InternalExprFree(ie);
    Record(*slot);
  }

  void Declaration(PartialProgram *item) {
    ParsedType *spec_type = CheckDeclSpecType(item->declaration.spec, &env);
    for (ParsedInitDeclarator *d = item->declaration.declarators; d != nullptr; d = d->next) {
      DeclareObject(spec_type, d->declarator, &env);
      if (d->init == nullptr) continue;
      CheckInitializer(d->init, &env, 0);
      if (d->init->kind == PI_LIST) {
        CheckInitializerListAccesses(d->init);
      } else {
        Record(d->init->expr);
      }
    }
    ParsedTypeFree(spec_type);
  }

  void Command(ParsedCommand *c) {
    switch (c->kind) {
      case PC_EXPR:
        CheckExprPasses(&c->expr.expr, &env);
        CheckUnsequencedAccesses(c->expr.expr);
        break;
      case PC_ASSIGN:
        CheckExprPasses(&c->assign.left, &env);
        CheckExprPasses(&c->assign.right, &env);
        break;
      case PC_INCDEC:
        CheckExprPasses(&c->incdec.operand, &env);
        break;
    }
    CheckCommandAccesses(c);
    CheckCommandAssignable(c);
    TypeCheckCommand(c);
    CheckCommandPointerArith(c);
    if (c->kind == PC_EXPR) Record(c->expr.expr);
    if (c->kind == PC_ASSIGN) Record(c->assign.right);
  }

  void Item(PartialProgram *item) {
    if (env.at_file_scope == 1) {
      // A definition head takes the body's opening brace with it; the
      // body's outermost block shares the parameters' scope.
      if (GlobalEnvUpdate(item, nullptr, &env) != nullptr) depth_ = 1;
      return;
    }
    if (item->start != nullptr) SetCurrentLocationFrom(item->start);
    switch (item->kind) {
      case PP_BLOCK_BEGIN:
        depth_++;
        EnvPushScope(&env);
        return;
      case PP_BLOCK_END:
        if (--depth_ > 0) EnvPopScope(&env);
        if (depth_ == 0) {
          env.ephemeral->current_function = nullptr;
          EnvLeaveEphemeralEnv(&env.ephemeral);
          env.at_file_scope = 1;
        }
        return;
      case PP_DECLARATION:
        Declaration(item);
        return;
      case PP_EXPR_STMT:
        Command(item->command);
        return;
      case PP_IF:
      case PP_WHILE:
        Checked(CheckControllingExpr, &item->expr);
        return;
      case PP_SWITCH:
        Checked(CheckSwitchExpr, &item->expr);
        return;
      case PP_CASE:
        Checked(CheckCaseLabel, &item->expr);
        return;
      case PP_RETURN:
        if (item->ret.expr != nullptr) Checked(CheckReturnExpr, &item->ret.expr);
        return;
      default:
        return;
    }
  }

  int32_t saved_syntax_only_;
  int32_t depth_ = 0;
  std::vector<std::string> checked_;
};

}  // namespace body_test
