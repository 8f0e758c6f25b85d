// Debug text of Cexpr trees: C-like, without parentheses around binary
// operations (nested operations print flat).
#include <cstdlib>

#include "SymExec/Trans/Cexpr.h"
#include "semantics/env.h"
#include "semantics/nimbratype_print.h"

namespace {

// NimbratypeBaseToString hands back heap text that this function owns, so it is freed once
// written. The empty second argument means no declarator name is supplied.
void TypeText(const Nimbratype *type, SymbolEnv *env, FILE *out) {
  char *text = NimbratypeBaseToString(type, "", env, 1);
  fputs(text, out);
  free(text);
}

// Falls back to a placeholder when there is no environment, no variable with this id, or a
// variable without a name, so printing still works on partly filled tables. Id 7 then gives
// <unknown var:7>.
void VarName(int32_t id, SymbolEnv *env, FILE *out) {
  ProgVar *var = env != nullptr ? EnvFindProgVarById(id, env) : nullptr;
  if (var != nullptr && var->name != nullptr) {
    fputs(var->name, out);
  } else {
    fprintf(out, "<unknown var:%d>", id);
  }
}

// Writes the leading dot itself in both branches, so the caller must not add one.
void FieldName(int32_t id, SymbolEnv *env, FILE *out) {
  FieldInfo *field = env != nullptr ? EnvFindFieldById(id, env) : nullptr;
  if (field != nullptr && field->name != nullptr) {
    fprintf(out, ".%s", field->name);
  } else {
    fprintf(out, ".<unknown field:%d>", id);
  }
}

}  // namespace

// The table is indexed by operator code. Codes 4 and 5 share one spelling, as do 6 and 7, because
// prefix and postfix differ only in where CexprPrint places the text. A code outside 0-7 writes
// nothing.
void CUnOpPrint(int32_t op, FILE *out) {
  static const char *const kNames[] = {"-", "+", "!", "~", "++", "++", "--", "--"};
  if (op >= 0 && op < 8) fputs(kNames[op], out);
}

// The entry order is the C operator numbering that OperatorTranser also maps from: 5-10 are the
// comparisons and 13 is &. Reordering entries would print wrong operators without any error.
void CBinOpPrint(int32_t op, FILE *out) {
  static const char *const kNames[] = {"+",  "-",  "*",  "/",  "%", "<", ">", "<=", ">=",
                                       "==", "!=", "&&", "||", "&", "|", "^", "<<", ">>"};
  if (op >= 0 && op < 18) fputs(kNames[op], out);
}

// Recurses over the tree and writes as it goes. A null node writes nothing, so a dereference with
// no operand comes out as *().
void CexprPrint(const Cexpr *expr, SymbolEnv *env, FILE *out) {
  if (expr == nullptr) return;
  switch (expr->t) {
    case C_CONST:
      TypeText(expr->type, env, out);
      // The value is printed as unsigned whatever the type says, so a stored pattern of 64 one
      // bits appears as 18446744073709551615.
      fprintf(out, "%llu", static_cast<unsigned long long>(expr->constant.value));
      return;
    case C_FLOATCONST:
      TypeText(expr->type, env, out);
      fputc(' ', out);
      FloatLitPrint(&expr->floatconst.lit, out);
      return;
    case C_VAR:
      VarName(expr->var.id, env, out);
      return;
    case C_DEREF:
      fputs("*(", out);
      CexprPrint(expr->deref.arg, env, out);
      fputc(')', out);
      return;
    case C_ADDROF:
      fputs("&(", out);
      CexprPrint(expr->addrof.arg, env, out);
      fputc(')', out);
      return;
    case C_UNOP:
      // Codes 5 and 7 are the postfix forms: on x, code 5 prints (x)++ while code 4 prints ++x.
      if (expr->unop.op == 5 || expr->unop.op == 7) {
        fputc('(', out);
        CexprPrint(expr->unop.arg, env, out);
        fputc(')', out);
        CUnOpPrint(expr->unop.op, out);
      } else {
        CUnOpPrint(expr->unop.op, out);
        CexprPrint(expr->unop.arg, env, out);
      }
      return;
    // Tree shape is lost here: a product whose left operand is the sum a + b prints as a + b * c.
    case C_BINOP:
      CexprPrint(expr->binop.left, env, out);
      fputc(' ', out);
      CBinOpPrint(expr->binop.op, out);
      fputc(' ', out);
      CexprPrint(expr->binop.right, env, out);
      return;
    case C_CAST:
      fputc('(', out);
      TypeText(expr->type, env, out);
      fputc(')', out);
      CexprPrint(expr->cast.arg, env, out);
      return;
    // Both kinds use the same operand and field id. There is no arrow form: a field of a
    // dereferenced p prints as *(p).f and means (*p).f.
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
      CexprPrint(expr->field.arg, env, out);
      FieldName(expr->field.field_id, env, out);
      return;
    case C_SIZEOF:
      fputs("sizeof(", out);
      TypeText(expr->size_of.measured, env, out);
      fputc(')', out);
      return;
    case C_INDEX:
      CexprPrint(expr->index.base, env, out);
      fputc('[', out);
      CexprPrint(expr->index.index, env, out);
      fputc(']', out);
      return;
    case C_CALL:
      CexprPrint(expr->call.callee, env, out);
      fputc('(', out);
      if (expr->call.args != nullptr) {
        for (const CexprListNode *n = expr->call.args->head; n != nullptr; n = n->next) {
          // Comparing with the head puts the separator before every argument but the first, giving
          // f(a, b).
          if (n != expr->call.args->head) fputs(", ", out);
          CexprPrint(n->data, env, out);
        }
      }
      fputc(')', out);
      return;
    case C_COND:
      CexprPrint(expr->cond.cond, env, out);
      fputs(" ? ", out);
      CexprPrint(expr->cond.then_expr, env, out);
      fputs(" : ", out);
      CexprPrint(expr->cond.else_expr, env, out);
      return;
    case C_STRINGLIT:
      fprintf(out, "\"%s\"", expr->str.text != nullptr ? expr->str.text : "");
      return;
    case C_COMPOUND_LITERAL:
      fputs("<compound literal>", out);
      return;
  }
  // Any other kind writes nothing.
}

void CexprPrintStdout(const Cexpr *expr, SymbolEnv *env) { CexprPrint(expr, env, stdout); }
