// Debug printers of the internal forms, writing to standard output.
#include <cstdio>
#include <cstdlib>

#include "assertions/assertion.h"
#include "assertions/func_spec.h"
#include "assertions/lower_spec.h"
#include "assertions/unicode_print.h"
#include "common/diag.h"
#include "frontend/literal.h"
#include "frontend/parse_print.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/internal_stmt.h"

namespace {

// Writes the indentation for the current PrintIndentLevel. It belongs at the start of a line only,
// so expression and command printers leave it to their callers.
void Indent() { PrintIndentStdout(); }

// Raises the indentation by 2 around one nested part.
template <typename F>
void Nested(F print) {
  // PrintIndentLevel is shared with the front end's printers, so what they print inside the
  // callback is shifted too. Levels add up: a statement two bodies deep, starting from 0, is
  // indented by 4. The callback must leave the level as it found it.
  PrintIndentLevel += 2;
  print();
  PrintIndentLevel -= 2;
}

// Takes ownership of a heap string and frees it after printing. A null text prints nothing, and
// free accepts null.
void PutTaken(char *text) {
  if (text != nullptr) fputs(text, stdout);
  free(text);
}

// A C declarator can wrap around its name, as in int a[3], so type and name have to be formatted
// together. An empty name gives the type alone, which casts and sizeof use.
void PrintDecl(CType *type, const char *name) { PutTaken(CTypeToDeclString(type, name)); }

const char *IntSuffix(CType *type) {
  // Aliases are resolved first so that a constant typed through a typedef gets the suffix of the
  // underlying type. The null test comes afterwards and also covers nodes whose type was never
  // set.
  type = CTypeResolveAlias(type);
  if (type == nullptr || type->tag != CTYPE_BASIC) return "";
  switch (type->basic.kind) {
    case CTYPE_UINT:
    case CTYPE_UINT128:
      return "u";
    case CTYPE_LONG:
      return "l";
    case CTYPE_ULONG:
      return "ul";
    case CTYPE_LONGLONG:
      return "ll";
    case CTYPE_ULONGLONG:
      return "ull";
    default:
      return "";
  }
}

// A call f(a, b) without annotations prints as (f(a, b)). With annotations, each one adds a
// comment block on new lines before the outer closing parenthesis, so a call may break the line in
// the middle of an expression.
void PrintCall(const InternalExpr *e, SymbolEnv *env) {
  fputs("(", stdout);
  InternalExprPrint(e->call.callee, env);
  fputs("(", stdout);
  InternalExprListPrint(e->call.args, ", ", env);
  fputs(")", stdout);
  // The bindings' values are only known once the call runs.
  auto *first = static_cast<const PreparedCallAnnotation *>(e->call.annot);
  // annot is an untyped pointer in the node, and the cast above fixes what it must point to: the
  // head of a chain of PreparedCallAnnotation records. Null means no annotation and skips the
  // loop.
  for (const PreparedCallAnnotation *a = first; a != nullptr; a = a->next) {
    fputs("\n", stdout);
    Indent();
    fputs("/* call annotation assign:\n", stdout);
    Nested([&] {
      // Only the names can be shown here, each followed by a fixed placeholder in place of its
      // value.
      for (const CallBinding *b = a->bindings; b != nullptr; b = b->next) {
        Indent();
        printf("%s = ", b->name);
        fputs("<deferred>\n", stdout);
      }
    });
    if (a->spec_name != nullptr) printf("calling spec: %s\n", a->spec_name);
    Indent();
    fputs("*/", stdout);
  }
  fputs(")", stdout);
}

void PrintInvariant(AssertionList *inv, int32_t partial, int32_t verbose, SymbolEnv *env) {
  // A loop without an invariant prints no marker at all, not even in the short form.
  if (inv == nullptr) return;
  Indent();
  // The short form never looks into the assertions, so only verbose printing depends on their
  // content.
  if (!verbose) {
    fputs("/**** loop invariant here ****/\n", stdout);
    return;
  }
  fputs("/**** loop invariant begin ", stdout);
  if (partial) fputs("(partial) ", stdout);
  fputs("****\n", stdout);
  AssertionListPrintCases(inv, 1, env);
  Indent();
  fputs(" ****  loop invariant end  ****/\n", stdout);
}

// Used for branches, loop bodies and case bodies. A null body prints nothing, because the loop in
// InternalStmtPrint ends at once.
void PrintBody(const InternalStmt *body, int32_t verbose, SymbolEnv *env) {
  Nested([&] { InternalStmtPrint(body, verbose, env); });
}

void PrintLine(const char *text) {
  Indent();
  fputs(text, stdout);
}

// Serves struct and union definitions, with word as the keyword. Each field goes through
// PrintDecl, so array and pointer fields come out as proper C declarators.
void PrintRecord(const char *word, const RecordInfo *record) {
  Indent();
  printf("%s %s {\n", word, record->name);
  Nested([&] {
    for (const FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      Indent();
      PrintDecl(f->ctype, f->name);
      fputs(";\n", stdout);
    }
  });
  PrintLine("};\n");
}

// Prints one statement, including its indentation and final newline where the kind has them. It
// never follows seq.rest; InternalStmtPrint does, so calling this directly on a sequence shows
// only its first part.
void PrintOne(const InternalStmt *s, int32_t verbose, SymbolEnv *env) {
  switch (static_cast<InternalStmtKind>(s->kind)) {
    case IS_DECL:
      Indent();
      PrintDecl(s->var->ctype, s->var->name);
      fputs(";\n", stdout);
      return;
    case IS_TYPEDEF:
      Indent();
      fputs("typedef ", stdout);
      PrintDecl(s->alias->ctype, s->alias->name);
      fputs(";\n", stdout);
      return;
    case IS_COMMAND:
      Indent();
      // InternalCommandPrint writes neither indentation nor semicolon, because for headers reuse
      // it. Both are added here for a command that stands as a statement.
      InternalCommandPrint(s->command, env);
      fputs(";\n", stdout);
      return;
    case IS_SEQ:
      // Printed by the caller along the rest links.
      InternalStmtPrint(s->seq.first, verbose, env);
      return;
    case IS_IF:
      Indent();
      fputs("if (", stdout);
      InternalExprPrint(s->if_stmt.cond, env);
      fputs(")\n", stdout);
      PrintBody(s->if_stmt.then_branch, verbose, env);
      // The else line is written only when there is a branch for it, at the same indentation as
      // the if.
      if (s->if_stmt.else_branch != nullptr) {
        PrintLine("else\n");
        PrintBody(s->if_stmt.else_branch, verbose, env);
      }
      return;
    case IS_SWITCH:
      Indent();
      fputs("switch (", stdout);
      InternalExprPrint(s->switch_stmt.expr, env);
      fputs(") {\n", stdout);
      // Cases are nested one step inside the braces and their bodies one step further: a switch at
      // column 0 has its labels at 2 and their statements at 4. The separator is empty because the
      // cases end their own lines.
      Nested([&] { InternalCaseListPrint(s->switch_stmt.cases, "", verbose, env); });
      PrintLine("}\n");
      return;
    case IS_WHILE:
      PrintInvariant(s->loop.inv, s->loop.partial, verbose, env);
      Indent();
      fputs("while (", stdout);
      InternalExprPrint(s->loop.cond, env);
      fputs(")\n", stdout);
      PrintBody(s->loop.body, verbose, env);
      return;
    case IS_DO_WHILE:
      PrintLine("do\n");
      PrintBody(s->loop.body, verbose, env);
      // Here the invariant comes after the body, just ahead of the condition, whereas while and
      // for loops print it above their header.
      PrintInvariant(s->loop.inv, s->loop.partial, verbose, env);
      Indent();
      fputs("while (", stdout);
      InternalExprPrint(s->loop.cond, env);
      fputs(")\n", stdout);
      return;
    case IS_FOR:
      PrintInvariant(s->loop.inv, s->loop.partial, verbose, env);
      Indent();
      fputs("for (", stdout);
      // Init, condition and step may each be missing, but the separators are always written. A
      // loop with none of them prints as for (; ; ). The tests on cond matter because
      // InternalExprPrint would write a placeholder for null.
      if (s->loop.init != nullptr) InternalCommandPrint(s->loop.init, env);
      fputs("; ", stdout);
      if (s->loop.cond != nullptr) InternalExprPrint(s->loop.cond, env);
      fputs("; ", stdout);
      if (s->loop.step != nullptr) InternalCommandPrint(s->loop.step, env);
      fputs(")\n", stdout);
      PrintBody(s->loop.body, verbose, env);
      return;
    case IS_BREAK:
      PrintLine("break;\n");
      return;
    case IS_CONTINUE:
      PrintLine("continue;\n");
      return;
    case IS_RETURN:
      Indent();
      fputs("return", stdout);
      // Without this test a plain return would show the null placeholder of InternalExprPrint.
      if (s->ret != nullptr) {
        fputs(" ", stdout);
        InternalExprPrint(s->ret, env);
      }
      fputs(";\n", stdout);
      return;
    case IS_ASSERT:
      Indent();
      if (!verbose) {
        // In the short form the assertion list is not read, so its printing costs nothing and
        // needs no environment.
        printf("/**** %s here ****/\n", "assertion");
        return;
      }
      printf("/**** %s begin ", "assertion");
      if (s->assertion.partial) fputs("(partial) ", stdout);
      fputs("****\n", stdout);
      AssertionListPrintCases(s->assertion.list, 1, env);
      Indent();
      printf(" ****  %s end  ****/\n", "assertion");
      return;
    case IS_LOCAL_SPEC:
      Indent();
      if (!verbose) {
        fputs("/**** partial here ****/", stdout);
        return;
      }
      fputs("/**** local spec begin ****\n", stdout);
      {
        // Specifications are numbered from 1, unlike the unnamed assertion cases, which
        // AssertionListPrintCases counts from 0.
        int32_t number = 1;
        for (const FuncSpec *spec = s->specs; spec != nullptr; spec = spec->next) {
          Indent();
          printf("case %d:\n", number++);
          Nested([&] { UnicodePrintFuncSpecTop(spec, env); });
        }
      }
      Indent();
      fputs(" ****  local spec end  ****/\n", stdout);
      return;
    case IS_DO_ANNOT:
      Indent();
      printf("/*@ do %s */\n", s->text);
      return;
    case IS_SKIP:
      PrintLine(";\n");
      return;
    case IS_BLOCK:
      // The braces stand 2 columns left of the body.
      PrintIndentLevel -= 2;
      // The enclosing construct has already raised the level for its body. For a while loop at
      // column 4, the block starts at level 6: the braces go to 4, under the while, and the
      // statements stay at 6. Each change is undone, so the level ends where it began.
      PrintLine("{\n");
      PrintIndentLevel += 2;
      InternalStmtPrint(s->body, verbose, env);
      PrintIndentLevel -= 2;
      PrintLine("}\n");
      PrintIndentLevel += 2;
      return;
    case IS_PROOF_MARKER:
      Indent();
      printf("/**** proof %s here ****/\n", s->text);
      return;
    case IS_STRUCT_DEF:
      PrintRecord("struct", s->record);
      return;
    case IS_UNION_DEF:
      PrintRecord("union", s->record);
      return;
    case IS_STRUCT_DECL:
      Indent();
      printf("struct %s;\n", s->record->name);
      return;
    case IS_UNION_DECL:
      Indent();
      printf("union %s;\n", s->record->name);
      return;
    case IS_ENUM_DEF:
      Indent();
      printf("enum %s {\n", s->enum_info->name);
      // Only the enumerator names are listed, each with a trailing comma, which C allows after the
      // last one too. Their values are not shown.
      Nested([&] {
        for (const EnumeratorInfo *x = s->enum_info->enumerators; x != nullptr; x = x->next) {
          Indent();
          printf("%s,\n", x->name);
        }
      });
      PrintLine("};\n");
      return;
    case IS_ENUM_DECL:
      Indent();
      printf("enum %s;\n", s->enum_info->name);
      return;
  }
  // Every case returns, so this is reached only for a kind outside the enum. A new statement kind
  // needs a case here as well as in the release code.
  FatalInternalError("InternalStmtPrint: unknown statement kind %d", s->kind);
}

}  // namespace

void AssertionListPrintCases(AssertionList *list, int32_t flag, SymbolEnv *env) {
  int32_t count = 0;
  // The list is walked once just to count it, because the total is printed ahead of the cases.
  for (AssertionList *l = list; l != nullptr; l = l->next) count++;
  Indent();
  printf("%d case%s\n", count, count > 1 ? "s" : "");
  int32_t unnamed = 0;
  for (AssertionList *l = list; l != nullptr; l = l->next) {
    Indent();
    // The branch name decides the heading. Only unnamed entries advance the counter, so a list of
    // unnamed, A, unnamed prints case 0, case A, case 1.
    const char *name = l->assertion != nullptr ? l->assertion->branch_name : nullptr;
    if (name != nullptr) {
      printf("case %s:\n", name);
    } else {
      printf("case %d:\n", unnamed++);
    }
    Nested([&] { UnicodePrintAssertion(l->assertion, flag != 0, env); });
  }
}

// Writes to the current line with no indentation or newline of its own. Compound forms add their
// own parentheses, so the tree shape shows without precedence rules: a + b * c prints as (a + (b *
// c)), while names and literals stay bare.
void InternalExprPrint(const InternalExpr *e, SymbolEnv *env) {
  if (e == nullptr) {
    fputs("<null expr>", stdout);
    return;
  }
  switch (static_cast<InternalExprKind>(e->kind)) {
    case IE_INT:
      // The cast makes the argument match %llu on platforms where uint64_t is unsigned long. The
      // value is printed as unsigned whatever its type: 64 one bits give 18446744073709551615. An
      // unsigned long 5 prints as 5ul.
      printf("%llu%s", static_cast<unsigned long long>(e->int_value), IntSuffix(e->type));
      return;
    case IE_FLOAT:
      fputs(e->text != nullptr ? e->text : "", stdout);
      return;
    case IE_STRING: {
      // The stored text is unescaped, so it is escaped again to give a valid C literal. The result
      // is a separate heap string that is freed below; the node keeps its own text.
      char *escaped = e->text != nullptr ? CStringEscape(e->text) : nullptr;
      printf("\"%s\"", escaped != nullptr ? escaped : "<null>");
      free(escaped);
      return;
    }
    case IE_VAR:
      fputs(e->var != nullptr && e->var->name != nullptr ? e->var->name : "", stdout);
      return;
    case IE_ENUMERATOR:
      fputs(e->enumerator != nullptr ? e->enumerator->name : "", stdout);
      return;
    case IE_BINOP:
      fputs("(", stdout);
      InternalExprPrint(e->binop.left, env);
      fputs(" ", stdout);
      PrintBinOpStdout(e->binop.op);
      fputs(" ", stdout);
      InternalExprPrint(e->binop.right, env);
      fputs(")", stdout);
      return;
    case IE_UNOP:
      fputs("(", stdout);
      // Only the two postfix operators follow their operand; all others are written in front of
      // it.
      if (e->unop.op == PUO_POST_INC || e->unop.op == PUO_POST_DEC) {
        InternalExprPrint(e->unop.operand, env);
        PrintUnOpStdout(e->unop.op);
      } else {
        PrintUnOpStdout(e->unop.op);
        InternalExprPrint(e->unop.operand, env);
      }
      fputs(")", stdout);
      return;
    case IE_CAST:
      fputs("((", stdout);
      // The empty name leaves just the type, so casting x to int prints as ((int)x).
      PrintDecl(e->cast.target, "");
      fputs(")", stdout);
      InternalExprPrint(e->cast.operand, env);
      fputs(")", stdout);
      return;
    case IE_SIZEOF:
      fputs("(sizeof(", stdout);
      PrintDecl(e->measured, "");
      fputs("))", stdout);
      return;
    case IE_CALL:
      PrintCall(e, env);
      return;
    case IE_DEREF:
      fputs("(*", stdout);
      InternalExprPrint(e->operand, env);
      fputs(")", stdout);
      return;
    case IE_ADDRESS:
      fputs("(&", stdout);
      InternalExprPrint(e->operand, env);
      fputs(")", stdout);
      return;
    case IE_INDEX:
      fputs("(", stdout);
      InternalExprPrint(e->index.base, env);
      fputs("[", stdout);
      InternalExprPrint(e->index.index, env);
      fputs("])", stdout);
      return;
    case IE_MEMBER:
    case IE_PTR_MEMBER:
      fputs("(", stdout);
      InternalExprPrint(e->member.operand, env);
      // Both member kinds share one payload, so the kind is consulted again here to choose between
      // the dot and the arrow.
      printf("%s%s)", e->kind == IE_MEMBER ? "." : "->",
             e->member.field != nullptr ? e->member.field->name : "");
      return;
    case IE_CONDITIONAL:
      fputs("(", stdout);
      InternalExprPrint(e->cond.cond, env);
      fputs(" ? ", stdout);
      InternalExprPrint(e->cond.then_expr, env);
      fputs(" : ", stdout);
      InternalExprPrint(e->cond.else_expr, env);
      fputs(")", stdout);
      return;
    case IE_COMPOUND_LIT:
      // The initializer is a parse-tree structure and is not expanded, so different compound
      // literals look the same in the output.
      fputs("<compound literal>", stdout);
      return;
  }
  FatalInternalError("InternalExprPrint: unknown internal expression kind %d", e->kind);
}

void InternalExprListPrint(const InternalExprList *list, const char *separator, SymbolEnv *env) {
  for (const InternalExprList *cell = list; cell != nullptr; cell = cell->next) {
    // The separator goes before each cell except the first, so none trails the list: two arguments
    // print as a, b and an empty list prints nothing.
    if (cell != list) fputs(separator, stdout);
    InternalExprPrint(cell->expr, env);
  }
}

// Leaves out the semicolon and the newline so that it can be used both for statements and inside a
// for header. A null command prints nothing.
void InternalCommandPrint(const InternalCommand *command, SymbolEnv *env) {
  if (command == nullptr) return;
  switch (static_cast<InternalCommandKind>(command->kind)) {
    case IC_EXPR:
      InternalExprPrint(command->expr, env);
      return;
    case IC_ASSIGN:
      InternalExprPrint(command->expr, env);
      PrintAssignOpStdout(command->op);
      InternalExprPrint(command->value, env);
      return;
    case IC_INCDEC: {
      // Codes 0 and 1 increment, 2 and 3 decrement, and the even ones are prefix. Code 3 therefore
      // selects -- and fails the prefix test, which prints x--.
      const char *op = command->op <= 1 ? "++" : "--";
      bool prefix = command->op == 0 || command->op == 2;
      if (prefix) fputs(op, stdout);
      InternalExprPrint(command->expr, env);
      if (!prefix) fputs(op, stdout);
      return;
    }
  }
  FatalInternalError("InternalCommandPrint: unknown command kind %d", command->kind);
}

void InternalCasePrint(const InternalCase *item, int32_t verbose, SymbolEnv *env) {
  if (item == nullptr) return;
  // Both case kinds start with a label on its own line, so the indentation is written once before
  // the switch. The body then goes one step deeper through PrintBody.
  Indent();
  switch (static_cast<InternalCaseKind>(item->kind)) {
    case ICASE_CASE:
      fputs("case ", stdout);
      InternalExprPrint(item->label, env);
      fputs(":\n", stdout);
      PrintBody(item->body, verbose, env);
      return;
    case ICASE_DEFAULT:
      fputs("default:\n", stdout);
      PrintBody(item->body, verbose, env);
      return;
  }
  FatalInternalError("InternalCasePrint: unknown case kind %d", item->kind);
}

// The separator is placed between cells whether or not a cell holds a case; a cell with a null
// item adds only the separator.
void InternalCaseListPrint(const InternalCaseList *list, const char *separator, int32_t verbose,
                           SymbolEnv *env) {
  for (const InternalCaseList *cell = list; cell != nullptr; cell = cell->next) {
    if (cell != list) fputs(separator, stdout);
    InternalCasePrint(cell->item, verbose, env);
  }
}

// The entry point for whole bodies; null prints nothing. It and PrintOne call each other: nested
// statements recurse, while the successors in a sequence are handled by the loop. The verbose flag
// is passed down unchanged to every nested part.
void InternalStmtPrint(const InternalStmt *stmt, int32_t verbose, SymbolEnv *env) {
  // A long sequence is printed along its rest links, not by recursion.
  while (stmt != nullptr) {
    PrintOne(stmt, verbose, env);
    // A statement that is not a sequence ends the loop, since seq.rest is only meaningful for
    // IS_SEQ. This lets a sequence end either in null or in a plain last statement.
    stmt = stmt->kind == IS_SEQ ? stmt->seq.rest : nullptr;
  }
}
