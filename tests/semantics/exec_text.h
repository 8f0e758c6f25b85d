// The executor forms of checked statement pieces as text, for the tests and
// the semantic-check driver.
#pragma once

#include <cstdio>
#include <string>

#include "SymExec/Trans/Cexpr.h"
#include "frontend/partial_stmt.h"
#include "tests/common/printed.h"

namespace exec_text {

inline std::string Printed(const Cexpr *e, SymbolEnv *env) {
  return PrintedText([&](FILE *out) { CexprPrint(e, env, out); });
}

// The executor form of a checked piece as text; empty for kinds without one.
inline std::string ExecText(const PartialStmt *stmt, SymbolEnv *env) {
  switch (stmt->kind) {
    case PS_EXPR: {
      const CSimpleCommand *c = stmt->expr.exec;
      if (c == nullptr) return "<none>";
      switch (c->t) {
        case C_Skip:
          return "skip";
        case C_Assign:
          return Printed(c->assign.target, env) + " op" + std::to_string(c->op) + " " +
                 Printed(c->assign.value, env);
        case C_IncDec:
          return "incdec op" + std::to_string(c->op) + " " + Printed(c->incdec.target, env);
        case C_Eval:
          return "eval " + Printed(c->eval.expr, env);
      }
      return "?";
    }
    case PS_RETURN:
      return stmt->ret.exec == nullptr ? "<none>" : Printed(stmt->ret.exec, env);
    case PS_FOR_COND_STEP:
      return stmt->cond_step.exec == nullptr ? "<none>" : Printed(stmt->cond_step.exec, env);
    case PS_WHILE:
    case PS_IF:
    case PS_SWITCH:
    case PS_CASE:
      return stmt->cond.exec == nullptr ? "<none>" : Printed(stmt->cond.exec, env);
    default:
      return "";
  }
}

}  // namespace exec_text
