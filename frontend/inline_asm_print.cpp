// Printing an asm statement back as source text. The text is part of the
// identity of the executor's asm evidence records, so every byte is fixed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/annot_print.h"
#include "frontend/inline_asm.h"
#include "frontend/parse_print.h"
#include "frontend/parse_render.h"

namespace {

// Indexed directly by an operand entry's kind, so the words must keep the order of the enumerators
// from ASM_REG to ASM_IMM, with ASM_REG equal to 0.
const char *const kOperandKindWords[] = {"register", "memory", "immediate"};

void PrintNames(FILE *out, const StringList *names) {
  if (names == nullptr) return;
  char *joined = StringListJoinBlank(names);
  fputs(joined, out);
  free(joined);
}

// Treats a null list and a list without a head alike, so that " by " is not written with no names
// after it.
bool HasNames(const StringList *names) { return names != nullptr && names->head != nullptr; }

void PrintBranchCases(FILE *out, const ParsedBranchCase *list) {
  for (const ParsedBranchCase *c = list; c != nullptr; c = c->next) {
    if (c != list) fputs("; ", out);
    PrintNames(out, c->names);
    if (c->assertion != nullptr) {
      fputs(": ", out);
      ParsedAssertionPrint(out, c->assertion);
    }
  }
}

// Each item settles its own case prefix, Assert keyword and by clause, so one list can mix forms,
// as in "a: P; Assert Q by h".
void PrintAssertItems(FILE *out, const ParsedAssertItem *list) {
  for (const ParsedAssertItem *i = list; i != nullptr; i = i->next) {
    if (i != list) fputs("; ", out);
    if (i->case_names != nullptr) {
      PrintNames(out, i->case_names);
      fputs(": ", out);
    }
    if (!i->plain) fputs("Assert ", out);
    ParsedAssertionPrint(out, i->assertion);
    if (HasNames(i->by_names)) {
      fputs(" by ", out);
      PrintNames(out, i->by_names);
    }
  }
}

void PrintAnnotation(FILE *out, const PartialProgram *item) {
  switch (item->kind) {
    case PP_CASE_TRANSITION:
      CaseTransitionListPrint(out, item->transitions);
      return;
    case PP_BRANCH_NAME:
      fputs("Branch name ", out);
      PrintBranchCases(out, item->branch_cases);
      return;
    case PP_DESTRUCT:
      fputs("Destruct $ ", out);
      PrintNames(out, item->destruct.names);
      fputs(" with ", out);
      PrintBranchCases(out, item->destruct.cases);
      return;
    case PP_BRANCH_CLEAR:
      fputs("Branch clear ", out);
      PrintNames(out, item->names);
      return;
    case PP_BRANCH_JOIN:
      fputs("Branch join ", out);
      PrintNames(out, item->branch_join.names);
      if (item->branch_join.target != nullptr) fprintf(out, " into %s", item->branch_join.target);
      fputs(" with ", out);
      if (!item->branch_join.plain) fputs("Assert ", out);
      ParsedAssertionPrint(out, item->branch_join.assertion);
      if (HasNames(item->branch_join.by_names)) {
        fputs(" by ", out);
        PrintNames(out, item->branch_join.by_names);
      }
      return;
    case PP_ASSERT:
      PrintAssertItems(out, item->assert_stmt.items);
      if (item->assert_stmt.branch_selectors != nullptr) {
        fputs(" $ ", out);
        PrintNames(out, item->assert_stmt.branch_selectors);
      }
      if (item->assert_stmt.mark != nullptr) fprintf(out, " @mark %s", item->assert_stmt.mark);
      return;
    case PP_INV:
      fputs("Inv ", out);
      PrintAssertItems(out, item->inv.items);
      if (item->inv.transitions != nullptr) {
        fputs(" with ", out);
        CaseTransitionListPrint(out, item->inv.transitions);
      }
      return;
    // Stopping here keeps an annotation without a printed form from dropping out of the text,
    // which would make two different statements print alike.
    default:
      FatalSyntaxError("This annotation is not supported inside an asm template");
  }
}

// Takes a length instead of relying on a terminator, so that PrintTemplate can quote a slice of
// its text. Bytes outside the switch, other control characters included, go out unchanged.
void PrintLiteralBytes(FILE *out, const char *bytes, size_t length) {
  fputc('"', out);
  for (size_t i = 0; i < length; ++i) {
    char c = bytes[i];
    switch (c) {
      case '\t':
        fputs("\\t", out);
        break;
      case '\n':
        fputs("\\n", out);
        break;
      case '\r':
        fputs("\\r", out);
        break;
      case '"':
        fputs("\\\"", out);
        break;
      case '\\':
        fputs("\\\\", out);
        break;
      default:
        fputc(c, out);
        break;
    }
  }
  fputc('"', out);
}

// Cuts the text at the annotation offsets and quotes each piece on its own, with the annotation
// comment on a line between. For the seven bytes of nop, a line feed and ret, an annotation at
// offset 4 gives the pieces "nop\n" and "ret".
void PrintTemplate(FILE *out, const ParsedAsmTemplate *tmpl) {
  const char *text = tmpl != nullptr && tmpl->text != nullptr ? tmpl->text : "";
  size_t length = strlen(text);
  size_t cursor = 0;
  for (const ParsedAsmAnnot *a = tmpl != nullptr ? tmpl->annotations : nullptr; a != nullptr;
       a = a->next) {
    // Both clamps keep the unsigned subtraction below from wrapping and the slice inside the text.
    // With length 7 and offsets 5 then 3, the second is raised to 5 and its piece prints as "".
    size_t offset = a->offset < length ? a->offset : length;
    if (offset < cursor) offset = cursor;
    PrintLiteralBytes(out, text + cursor, offset - cursor);
    fputs("\n/*@ ", out);
    PrintAnnotation(out, a->item);
    fputs(" */\n", out);
    cursor = offset;
  }
  // Written even when nothing is left, so a template without annotations, or a null one, still
  // yields one literal.
  PrintLiteralBytes(out, text + cursor, length - cursor);
}

}  // namespace

void AsmStringLiteralPrint(FILE *out, const char *text) {
  PrintLiteralBytes(out, text != nullptr ? text : "", text != nullptr ? strlen(text) : 0);
}

void ParsedAsmOperandListPrint(FILE *out, const ParsedAsmOperand *list) {
  for (const ParsedAsmOperand *o = list; o != nullptr; o = o->next) {
    if (o != list) fputs(", ", out);
    if (o->name != nullptr) fprintf(out, "[%s] ", o->name);
    AsmStringLiteralPrint(out, o->constraint);
    fputc('(', out);
    ParsedExprPrint(out, o->expr);
    fputc(')', out);
  }
}

// All three colons are written even for empty lists, so each section keeps its place: a bare nop
// prints as __asm__("nop" :  :  : ); with nothing between them.
void ParsedAsmStmtPrint(FILE *out, const ParsedAsmStmt *stmt) {
  if (stmt->operands_annotation != nullptr) {
    fputs("/*@ Operands\n", out);
    for (const ParsedAsmOperandsEntry *e = stmt->operands_annotation->entries; e != nullptr;
         e = e->next) {
      // The range test guards the array index; a kind outside it prints with an empty word.
      const char *word = e->kind >= ASM_REG && e->kind <= ASM_IMM ? kOperandKindWords[e->kind] : "";
      fprintf(out, "  %s : %s<", e->name, word);
      ParsedTypeNamePrint(out, e->type);
      fputs(">(", out);
      ParsedExprPrint(out, e->expr);
      fputs(", ", out);
      AsmStringLiteralPrint(out, e->direction);
      fputs(")\n", out);
    }
    fputs("*/\n", out);
  }
  fputs((stmt->qualifiers & ASM_QUAL_VOLATILE) ? "__asm__ volatile(" : "__asm__(", out);
  PrintTemplate(out, stmt->template_);
  fputs(" : ", out);
  ParsedAsmOperandListPrint(out, stmt->outputs);
  fputs(" : ", out);
  ParsedAsmOperandListPrint(out, stmt->inputs);
  fputs(" : ", out);
  for (const ParsedAsmClobber *c = stmt->clobbers; c != nullptr; c = c->next) {
    if (c != stmt->clobbers) fputs(", ", out);
    AsmStringLiteralPrint(out, c->text);
  }
  fputs(");\n", out);
}

// The printers write only to a FILE, so the text goes through a temporary file and is read back
// into a heap string that the caller frees.
char *ParsedAsmStmtToString(const ParsedAsmStmt *stmt) {
  FILE *buffer = tmpfile();
  if (buffer == nullptr) FatalInternalError("Cannot create asm print buffer");
  ParsedAsmStmtPrint(buffer, stmt);
  // The file started empty, so the position after printing is the text's length. The seek that
  // follows is also what allows the stream to switch from writing to reading.
  long length = ftell(buffer);
  if (length < 0 || fseek(buffer, 0, SEEK_SET) != 0) {
    fclose(buffer);
    FatalInternalError("Cannot read asm print buffer");
  }
  char *text = static_cast<char *>(xmalloc(static_cast<size_t>(length) + 1));
  size_t got = fread(text, 1, static_cast<size_t>(length), buffer);
  // Terminated at the count actually read, which cannot exceed length, so the write stays within
  // the length + 1 bytes.
  text[got] = '\0';
  fclose(buffer);
  return text;
}
