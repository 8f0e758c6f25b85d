// The call annotations of the executor forms of checked statement pieces as
// text, one line per clause, for the tests and the semantic-check driver:
//
//   where caller <name|-> spec <name|-> mark <name|-> types [<name> = <type>, ...]
//     with [<name> : <type> = <value>, ...] by [<names>] branches [<names>]
//
// (on one line). The lists are printed in the order the lowered clause holds
// them; a type that did not freeze prints as "?".
#pragma once

#include <cstdlib>
#include <string>

#include "SymExec/Trans/Cexpr.h"
#include "assertions/basic_format.h"
#include "common/list.h"
#include "frontend/parse_render.h"
#include "frontend/partial_stmt.h"

namespace call_annot_text {

inline std::string Taken(char *text) {
  std::string s = text != nullptr ? text : "<null>";
  free(text);
  return s;
}

inline std::string TypeText(const PolyType *type, SymbolEnv *env) {
  return type == nullptr ? "?" : Taken(PolyTypeToStrBasic(type, env));
}

inline std::string Names(const StringList *list) {
  std::string s = "[";
  for (const StringListNode *n = list != nullptr ? list->head : nullptr; n != nullptr;
       n = n->next) {
    s += n->str != nullptr ? n->str : "<null>";
    if (n->next != nullptr) s += " ";
  }
  return s + "]";
}

inline std::string Clause(const CexprCallAnnot *a, SymbolEnv *env) {
  auto name = [](const char *n) { return std::string(n != nullptr ? n : "-"); };
  std::string s = "where caller " + name(a->caller_spec_name) + " spec " + name(a->spec_name) +
                  " mark " + name(a->mark_name) + " types [";
  for (const CexprTypeArgListNode *t = a->type_args != nullptr ? a->type_args->head : nullptr;
       t != nullptr; t = t->next) {
    s += name(t->name) + " = " + TypeText(t->type, env);
    if (t->next != nullptr) s += ", ";
  }
  s += "] with [";
  for (const CexprWithArgListNode *w = a->with_args != nullptr ? a->with_args->head : nullptr;
       w != nullptr; w = w->next) {
    s += name(w->name) + " : " + TypeText(w->type, env) + " = " +
         Taken(ParsedAssertionToString(w->value));
    if (w->next != nullptr) s += ", ";
  }
  return s + "] by " + Names(a->by_names) + " branches " + Names(a->branch_selectors);
}

// Every clause of every call inside e, callees and arguments first.
inline void CollectCalls(const Cexpr *e, SymbolEnv *env, std::string *out) {
  if (e == nullptr) return;
  switch (e->t) {
    case C_CONST:
    case C_FLOATCONST:
    case C_VAR:
    case C_SIZEOF:
    case C_STRINGLIT:
    case C_COMPOUND_LITERAL:
      return;
    case C_DEREF:
      CollectCalls(e->deref.arg, env, out);
      return;
    case C_ADDROF:
      CollectCalls(e->addrof.arg, env, out);
      return;
    case C_UNOP:
      CollectCalls(e->unop.arg, env, out);
      return;
    case C_BINOP:
      CollectCalls(e->binop.left, env, out);
      CollectCalls(e->binop.right, env, out);
      return;
    case C_CAST:
      CollectCalls(e->cast.arg, env, out);
      return;
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
      CollectCalls(e->field.arg, env, out);
      return;
    case C_INDEX:
      CollectCalls(e->index.base, env, out);
      CollectCalls(e->index.index, env, out);
      return;
    case C_CALL:
      CollectCalls(e->call.callee, env, out);
      for (const CexprListNode *n = e->call.args != nullptr ? e->call.args->head : nullptr;
           n != nullptr; n = n->next) {
        CollectCalls(n->data, env, out);
      }
      for (const CexprCallAnnot *a = e->call.annot; a != nullptr; a = a->next) {
        *out += "  " + Clause(a, env) + "\n";
      }
      return;
    case C_COND:
      CollectCalls(e->cond.cond, env, out);
      CollectCalls(e->cond.then_expr, env, out);
      CollectCalls(e->cond.else_expr, env, out);
      return;
  }
}

// The lines of the piece's executor form; empty when it has none or no call
// in it carries an annotation.
inline std::string CallAnnotLines(const PartialStmt *stmt, SymbolEnv *env) {
  std::string out;
  switch (stmt->kind) {
    case PS_EXPR: {
      const CSimpleCommand *c = stmt->expr.exec;
      if (c == nullptr) return out;
      switch (c->t) {
        case C_Skip:
          break;
        case C_Assign:
          CollectCalls(c->assign.target, env, &out);
          CollectCalls(c->assign.value, env, &out);
          break;
        case C_IncDec:
          CollectCalls(c->incdec.target, env, &out);
          break;
        case C_Eval:
          CollectCalls(c->eval.expr, env, &out);
          break;
      }
      return out;
    }
    case PS_RETURN:
      CollectCalls(stmt->ret.exec, env, &out);
      return out;
    case PS_FOR_COND_STEP:
      CollectCalls(stmt->cond_step.exec, env, &out);
      return out;
    case PS_WHILE:
    case PS_IF:
    case PS_SWITCH:
    case PS_CASE:
      CollectCalls(stmt->cond.exec, env, &out);
      return out;
    default:
      return out;
  }
}

}  // namespace call_annot_text
