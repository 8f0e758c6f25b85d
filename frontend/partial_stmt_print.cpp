// Text of statement pieces, written with the string renderings' writers
// (so expressions and assertions spell exactly as their ...ToString texts).
#include <cstdlib>

#include "common/memory.h"
#include "frontend/inline_asm.h"
#include "frontend/parse_print.h"
#include "frontend/parse_print_core.h"
#include "frontend/partial_stmt.h"

namespace {

// The only state these functions keep between calls. Just the PS_ASM_CALL case of WriteBody reads
// it, so pieces of the other kinds render whether or not a hook is set.
PartialStmtAsmCallCounts asm_call_counts = nullptr;

// Declared ahead because WriteBody and WriteStmt call each other: the parts of a for-statement are
// pieces themselves and are written with their own prefix.
void WriteStmt(PrintOut *out, const PartialStmt *stmt);

// The lead belongs to the names: without names neither is written, so no dangling " $ " is left at
// the end of a piece.
void WriteNamesIfAny(PrintOut *out, const char *lead, const StringList *names) {
  if (!NamesPresent(names)) return;
  OutPuts(out, lead);
  WriteNames(out, names, " ");
}

// Writes one line per declaration, repeating the lead on each. WriteStmt indents only once, so the
// second and later lines start without blanks. Initializers are not part of this text.
void WriteDecls(PrintOut *out, const PartialDeclList *list, const char *lead) {
  for (const PartialDeclList *cell = list; cell != nullptr; cell = cell->next) {
    OutPuts(out, lead);
    if (cell->decl != nullptr) {
      // A temporary that only borrows the two pointers; the declaration keeps them.
      ParsedTypeName name{cell->decl->spec, cell->decl->declarator, nullptr};
      WriteTypeName(out, &name);
    }
    OutPuts(out, ";\n");
  }
}

void WriteBranchCasesIndented(PrintOut *out, const ParsedBranchCase *cases) {
  // PrintIndentLevel is shared by all renderings, so the same amount must come off again
  // afterwards: level 2 becomes 6 for the cases and returns to 2. An early exit in between would
  // shift everything printed later.
  PrintIndentLevel += 4;
  WriteBranchCases(out, cases);
  PrintIndentLevel -= 4;
}

// The piece after its prefix and indentation.
void WriteBody(PrintOut *out, const PartialStmt *s) {
  // Every case returns and there is no default label, so the line after the switch is reached only
  // by a number outside the enumeration, and a compiler can warn of an enumerator without a case.
  switch (static_cast<PartialStmtKind>(s->kind)) {
    case PS_EXPR:
      WriteCommand(out, s->expr.command);
      OutPuts(out, ";\n");
      return;
    case PS_BREAK:
      OutPuts(out, "break;\n");
      return;
    case PS_GOTO:
      OutPrintf(out, "goto %s;\n", s->label.name != nullptr ? s->label.name : "");
      return;
    case PS_LABEL:
      OutPrintf(out, "%s:\n", s->label.name != nullptr ? s->label.name : "");
      return;
    case PS_CONTINUE:
      OutPuts(out, "continue;\n");
      return;
    case PS_RETURN:
      OutPuts(out, "return");
      if (s->ret.expr != nullptr) {
        OutPuts(out, " ");
        WriteExpr(out, s->ret.expr);
      }
      // The annotation comment is opened only when there are names, and it stands before the
      // semicolon.
      if (NamesPresent(s->ret.by_names)) {
        OutPuts(out, " /*@");
        WriteByNames(out, s->ret.by_names);
        OutPuts(out, " */");
      }
      OutPuts(out, ";\n");
      return;
    case PS_WHILE:
    case PS_IF:
    case PS_SWITCH:
      OutPuts(out, s->kind == PS_WHILE ? "while (" : s->kind == PS_IF ? "if (" : "switch (");
      WriteExpr(out, s->cond.expr);
      OutPuts(out, ")\n");
      return;
    case PS_ELSE:
      OutPuts(out, "else\n");
      return;
    case PS_BLOCK_BEGIN:
      OutPuts(out, "{\n");
      return;
    case PS_BLOCK_END:
      OutPuts(out, "}\n");
      return;
    case PS_DO:
      OutPuts(out, "do\n");
      return;
    case PS_FOR:
      // IsIndented leaves this kind out because the text starts with a newline: the prefix "(ps
      // type 12): " stays alone on its line and "for (" begins the next.
      OutPuts(out, "\nfor (\n");
      if (s->for_stmt.init != nullptr) {
        for (const PartialStmtListNode *n = s->for_stmt.init->head; n != nullptr; n = n->next) {
          WriteStmt(out, n->stmt);
        }
      }
      WriteStmt(out, s->for_stmt.cond_step);
      OutPuts(out, ")\n");
      return;
    case PS_FOR_COND_STEP:
      WriteExpr(out, s->cond_step.cond);
      OutPuts(out, "; ");
      // The step is a whole piece with its own prefix and line end. At indent level 0, condition i
      // < n with step i++ gives "i < n; (ps type 0): i++;", then an empty line from the newline
      // below. A null step shows as the "PartialStmt: NULL" line.
      WriteStmt(out, s->cond_step.step);
      OutPuts(out, "\n");
      return;
    case PS_CASE:
      OutPuts(out, "case ");
      WriteExpr(out, s->cond.expr);
      OutPuts(out, ":\n");
      return;
    case PS_DEFAULT:
      OutPuts(out, "default:\n");
      return;
    case PS_INV:
      OutPuts(out, "/*@ Inv ");
      // Without items the comment is closed here, and transitions are not shown even if present.
      if (s->inv.items == nullptr) {
        OutPuts(out, "NULL*/\n");
        return;
      }
      WriteAssertItems(out, s->inv.items);
      if (s->inv.transitions != nullptr) {
        OutPuts(out, " with ");
        WriteCaseTransitions(out, s->inv.transitions);
      }
      OutPuts(out, "*/\n");
      return;
    case PS_ASSERT:
      OutPuts(out, "/*@ ");
      WriteAssertItems(out, s->assert_stmt.items);
      if (s->assert_stmt.mark != nullptr) OutPrintf(out, " @mark %s", s->assert_stmt.mark);
      OutPuts(out, "*/\n");
      return;
    case PS_WHICH_IMPLIES:
      OutPuts(out, "/*@ ");
      WriteAssertion(out, s->which_implies.source, kBare);
      WriteByNames(out, s->which_implies.source_by);
      OutPuts(out, "\n");
      // WriteStmt has indented only the first line, so the continuation line needs the indentation
      // again before its four extra blanks.
      OutIndent(out);
      OutPuts(out, "    which implies ");
      WriteAssertion(out, s->which_implies.target, kBare);
      WriteByNames(out, s->which_implies.target_by);
      // Only selectors_before appears in the text; selectors_after is left out.
      WriteNamesIfAny(out, " $ ", s->which_implies.selectors_before);
      OutPuts(out, " */\n");
      return;
    case PS_DO_STRATEGY:
      OutPrintf(out, "/*@ do %s", s->do_strategy.name != nullptr ? s->do_strategy.name : "");
      WriteNamesIfAny(out, " $ ", s->do_strategy.branch_selectors);
      OutPuts(out, " */\n");
      return;
    case PS_GIVEN:
      OutPuts(out, "//@ Given ");
      WriteGivenList(out, s->given.list);
      OutPuts(out, "\n");
      return;
    case PS_EMPTY:
      OutPuts(out, ";\n");
      return;
    case PS_BRANCH_NAME:
      OutPuts(out, "/*@ Branch name");
      WriteBranchCasesIndented(out, s->branch_name.cases);
      OutPuts(out, " */\n");
      return;
    case PS_BRANCH_CLEAR:
      OutPuts(out, "/*@ Branch clear ");
      WriteNames(out, s->branch_clear.names, " ");
      OutPuts(out, " */\n");
      return;
    case PS_BRANCH_JOIN:
      OutPuts(out, "/*@ Branch join ");
      WriteNames(out, s->branch_join.names, " ");
      if (s->branch_join.target != nullptr) OutPrintf(out, " into %s", s->branch_join.target);
      OutPuts(out, "\n");
      OutIndent(out);
      OutPuts(out, "    with ");
      if (s->branch_join.plain == 0) OutPuts(out, "Assert ");
      WriteAssertion(out, s->branch_join.assertion, kBare);
      WriteByNames(out, s->branch_join.by_names);
      OutPuts(out, " */\n");
      return;
    case PS_DESTRUCT:
      OutPuts(out, "/*@ Destruct $ ");
      WriteNames(out, s->destruct.names, " ");
      OutPuts(out, " with");
      WriteBranchCasesIndented(out, s->destruct.cases);
      OutPuts(out, " */\n");
      return;
    case PS_CASE_TRANSITION:
      OutPuts(out, "/*@ ");
      WriteCaseTransitions(out, s->case_transition.transitions);
      OutPuts(out, " */\n");
      return;
    case PS_LOCAL_DECL:
      WriteDecls(out, s->decls.list, "");
      return;
    case PS_TYPEDEF:
      WriteDecls(out, s->decls.list, "typedef ");
      return;
    case PS_PRINT_BREAKPOINT:
      OutPuts(out, "print breakpoint command.\n");
      return;
    case PS_STRING_INIT:
      OutPrintf(out, "%s = ", s->string_init.name != nullptr ? s->string_init.name : "");
      WriteExpr(out, s->string_init.init);
      OutPuts(out, " (string init);\n");
      return;
    case PS_ASM: {
      // The returned text belongs to this case, which frees it once written. No newline is added
      // here.
      char *text = ParsedAsmStmtToString(s->asm_stmt.stmt);
      OutPuts(out, text);
      free(text);
      return;
    }
    case PS_ASM_CALL: {
      // The counts live in the executor's analysis record.
      if (asm_call_counts == nullptr) {
        FatalInternalError(
            "PartialStmtToString: inline-assembly analyses (GnuAsmAnalyze) are not installed");
      }
      // Zeroed first, so a count the hook does not set prints as 0.
      uint32_t id = 0, operands = 0, groups = 0;
      asm_call_counts(s->asm_call.unit, &id, &operands, &groups);
      OutPrintf(out, "asm_call(unit=%u, operands=%u, groups=%u, evidence=pending)\n", id, operands,
                groups);
      return;
    }
  }
  // Kind 40, for instance, renders as "(ps type 40): PS_unknown(40)", without indentation since
  // IsIndented rejects it too.
  OutPrintf(out, "PS_unknown(%d)\n", s->kind);
}

// The range test relies on PS_EXPR and PS_ASM_CALL being the first and last enumerators; a kind
// added after them stays unindented until the bound moves.
bool IsIndented(int32_t kind) {
  return kind >= PS_EXPR && kind <= PS_ASM_CALL && kind != PS_FOR && kind != PS_ASM &&
         kind != PS_ASM_CALL;
}

void WriteStmt(PrintOut *out, const PartialStmt *stmt) {
  if (stmt == nullptr) {
    OutPuts(out, "PartialStmt: NULL\n");
    return;
  }
  // The prefix comes before the indentation, so the blanks follow the colon: a break at level 4
  // has five blanks before its text, one from the prefix and four from the level.
  OutPrintf(out, "(ps type %d): ", stmt->kind);
  if (IsIndented(stmt->kind)) OutIndent(out);
  WriteBody(out, stmt);
}

// Runs the writer on a fresh string buffer and hands the detached text to the caller, who must
// free it. The writer finishes before this returns, so lambdas may capture by reference.
template <typename Write>
char *Render(Write write) {
  StrBuf buf = StrBufNew();
  PrintOut out{nullptr, &buf};
  write(&out);
  return StrBufDetach(&buf);
}

// Takes over the text and frees it. fputs keeps a percent sign, as in a % b, from being read as a
// format.
void PrintText(FILE *out, char *text) {
  fputs(text, out);
  free(text);
}

}  // namespace

void PartialStmtSetAsmCallHook(PartialStmtAsmCallCounts hook) { asm_call_counts = hook; }

void PartialStmtAsmCallHookReset() { asm_call_counts = nullptr; }

char *PartialStmtToString(const PartialStmt *stmt) {
  return Render([&](PrintOut *out) { WriteStmt(out, stmt); });
}

void PartialStmtPrint(FILE *out, const PartialStmt *stmt) {
  PrintText(out, PartialStmtToString(stmt));
}

void PartialStmtPrintStdout(const PartialStmt *stmt) { PartialStmtPrint(stdout, stmt); }

// A null list and a list without cells both give an empty string, not null, so the result can be
// freed the same way. Nothing is put between pieces.
char *PartialStmtListToString(const PartialStmtList *list) {
  return Render([&](PrintOut *out) {
    if (list == nullptr) return;
    for (const PartialStmtListNode *n = list->head; n != nullptr; n = n->next) {
      WriteStmt(out, n->stmt);
    }
  });
}

void PartialStmtListPrint(FILE *out, const PartialStmtList *list) {
  PrintText(out, PartialStmtListToString(list));
}

void PartialStmtListPrintStdout(const PartialStmtList *list) { PartialStmtListPrint(stdout, list); }

// Gives the bare command: unlike a PS_EXPR piece it has no prefix, indentation, semicolon or
// newline.
char *ParsedCommandToString(const ParsedCommand *command) {
  return Render([&](PrintOut *out) { WriteCommand(out, command); });
}
