// The expression steps of tool_eval: the executor form of a `return e;`, of
// an if, while, switch or for condition, and of an expression statement
// `e;`, evaluated against the current states. Printed as
//   step LINE return|cond|expr
//   state N / value V (inner format, "-" for none) / side P ... / the assertion
// for every evaluation state, then the step's witnesses. An expression
// statement replaces the current states by the evaluation's; a return or a
// condition leaves them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "assertions/assertion.h"
#include "assertions/inner_format.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "frontend/partial_stmt.h"

namespace eval_steps {

// How the driver prints one state's assertion and a step's witnesses.
struct Printers {
  std::function<void(Assertion *)> assertion;
  std::function<void(WitnessSet *)> witnesses;
};

// The expression a piece evaluates and the word of its step line; null for
// the pieces that are no expression step.
inline const Cexpr *StepExpr(const PartialStmt *piece, const char **word) {
  switch (piece->kind) {
    case PS_RETURN:
      *word = "return";
      return piece->ret.exec;
    case PS_IF:
    case PS_WHILE:
    case PS_SWITCH:
      *word = "cond";
      return piece->cond.exec;
    case PS_FOR_COND_STEP:
      *word = "cond";
      return piece->cond_step.exec;
    case PS_EXPR:
      *word = "expr";
      if (piece->expr.exec != nullptr && piece->expr.exec->t == C_Eval) return piece->expr.exec->eval.expr;
      return nullptr;
    default:
      return nullptr;
  }
}

// Runs the step when the piece has one; returns whether it had. *states is
// replaced for an expression statement, else only read.
inline bool RunStep(const PartialStmt *piece, int32_t line, AssertionList **states, SymbolEnv *env,
                    const Printers &print) {
  const char *word = nullptr;
  const Cexpr *expr = StepExpr(piece, &word);
  if (expr == nullptr) return false;
  printf("step %d %s\n", line, word);
  CexprExecStateSet *set = ExprExecFromAssertions(AssertionListDeepCopy(*states), expr, env);
  int32_t n = 0;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    printf("state %d\n", ++n);
    // Names as the assertion's printout gives them, not id-suffixed ones.
    PrintNameMap *map = PrintNameMapNew(env);
    PrepareAssertionPrintNames(s->assertion, map, env);
    ExprVal *top = StackTop(s);
    if (top != nullptr) PrepareExprValPrintNames(top, map, env);
    struct Prep {
      PrintNameMap *map;
      SymbolEnv *env;
    } prep{map, env};
    for (PropList *p = s->side_props; p != nullptr; p = p->next) {
      PropForEachExprVal(
          p->prop,
          [](ExprVal *term, void *data) {
            auto *q = static_cast<Prep *>(data);
            PrepareExprValPrintNames(term, q->map, q->env);
          },
          &prep);
    }
    PrintNameContext ctx;
    PrintNameContextInit(&ctx, map, nullptr);
    if (top != nullptr) {
      char *text = ExprValTextInner(top, env, &ctx);
      printf("value %s\n", text);
      free(text);
    } else {
      printf("value -\n");
    }
    for (PropList *p = s->side_props; p != nullptr; p = p->next) {
      char *text = PropTextInner(p->prop, env, &ctx);
      printf("side %s\n", text);
      free(text);
    }
    PrintNameMapFree(map);
    print.assertion(s->assertion);
  }
  WitnessSet *witnesses = set->witnesses;
  set->witnesses = nullptr;
  print.witnesses(witnesses);
  WitnessSetFree(witnesses);
  if (piece->kind == PS_EXPR) {
    // The evaluation's fresh binders become existentials of its states.
    AssertionListFree(*states);
    *states = nullptr;
    for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
      Assertion *a = AssertionDeepCopy(s->assertion);
      BinderGroupMerge(&a->exist_list, &s->binders);
      *states = AssertionListAppend(a, *states);
    }
  }
  CexprExecStateSetFree(set);
  return true;
}

}  // namespace eval_steps
