// The item printer: one top-level item of the parser with its header.
#include "common/list.h"
#include "frontend/inline_asm.h"
#include "frontend/parse_print.h"
#include "frontend/parse_print_core.h"

namespace {

// Prints one top-level parser item as text, after a header giving its kind number and source
// positions. PartialProgramPrint wraps the stream in a PrintOut, writes the header and hands over
// to WriteItem, which switches on the kind and reads the fields that go with it. Items stand
// alone: a loop head or a function's opening brace is written without its body or closing brace.
// PrintIndentLevel is shared with the other writers, so each case that raises it must lower it by
// the same amount. Or turns a null string into an empty one, because null is not a valid argument
// for %s.
const char *Or(const char *text) { return text != nullptr ? text : ""; }

constexpr const char *kEnd = " */\n";

// Include lines and line markers are written without OutIndent, while the annotation forms take
// the current indentation. A null directive or a kind not listed here writes nothing.
void WriteDirective(PrintOut *out, const ParsedDirective *d) {
  if (d == nullptr) return;
  switch (d->kind) {
    case PDIR_INCLUDE:
      // Both formats take exactly one string, so the choice between angle brackets and quotes can
      // sit in the format argument.
      OutPrintf(out, d->include.angle ? "#include <%s>\n" : "#include \"%s\"\n",
                Or(d->include.path));
      return;
    case PDIR_RAW: {
      // Indexed directly by sub_kind, so the order of the words must follow the numbering of the
      // PRAW_ codes, and every code up to PRAW_PRINTING_ISABELLE_NAME needs an entry.
      static const char *const kWords[] = {"Import Coq", "Import Lean", "Definition Coq",
                                           "Import Isabelle", "Printing Isabelle Name"};
      int32_t sub = d->raw.sub_kind;
      // The range test comes before the lookup and covers both ends: 1 selects "Import Lean",
      // while -1 or a code above PRAW_PRINTING_ISABELLE_NAME falls back to "Coq Command" without
      // touching the table.
      const char *word = sub >= 0 && sub <= PRAW_PRINTING_ISABELLE_NAME ? kWords[sub] : "Coq Command";
      OutIndent(out);
      OutPrintf(out, "/*@ %s %s", word, Or(d->raw.text));
      OutPuts(out, kEnd);
      return;
    }
    case PDIR_COQ_NAME:
    case PDIR_LEAN_NAME:
    case PDIR_STRATEGY_NAME:
      OutIndent(out);
      OutPrintf(out, "/*@ Printing %s Name %s := %s",
                d->kind == PDIR_COQ_NAME ? "Coq" : d->kind == PDIR_LEAN_NAME ? "Lean" : "Strategy",
                Or(d->named.name), Or(d->named.text));
      OutPuts(out, kEnd);
      return;
    case PDIR_STRATEGY_NO_AT:
      OutIndent(out);
      OutPrintf(out, "/*@ Printing Strategy No @ %s", Or(d->named.name));
      OutPuts(out, kEnd);
      return;
    case PDIR_END_PREDICATE_DEF:
      OutIndent(out);
      OutPuts(out, "/*@ End Predicate Def");
      OutPuts(out, kEnd);
      return;
    case PDIR_INCLUDE_STRATEGIES:
      OutIndent(out);
      OutPrintf(out, "/*@ include strategies \"%s\"", Or(d->include.path));
      OutPuts(out, kEnd);
      return;
    case PDIR_LINE_MARKER:
      // The cast makes the argument match %llu whatever integer width the line field has.
      OutPrintf(out, "# %llu \"%s\"\n", static_cast<unsigned long long>(d->line_marker.line),
                Or(d->line_marker.file));
      return;
  }
}

// Tags are written without indentation, each on its own line. Only the proof form uses name and
// second: name "foo", number 3 and second 7 give "<proof> foo 3 7 </proof>".
void WriteProofTag(PrintOut *out, const ParsedProofTag *tag) {
  if (tag == nullptr) return;
  unsigned long long number = tag->number;
  switch (tag->kind) {
    case PTAG_CHECK:
      OutPrintf(out, "<check>%llu</check>\n", number);
      return;
    case PTAG_STEP:
      OutPrintf(out, "<step>%llu</step>\n", number);
      return;
    case PTAG_SYMBOLIC:
      OutPrintf(out, "<symbolic>%llu</symbolic>\n", number);
      return;
    case PTAG_PROOF:
      OutPrintf(out, "<proof> %s %llu %llu </proof>\n", Or(tag->name), number,
                static_cast<unsigned long long>(tag->second));
      return;
    case PTAG_END:
      OutPuts(out, "<end></end>\n");
      return;
  }
}

void WriteDollarNames(PrintOut *out, const StringList *names) {
  // Without this test an empty list would leave a dangling " $ " in the annotation.
  if (!NamesPresent(names)) return;
  OutPuts(out, " $ ");
  WriteNames(out, names, " ");
}

void WriteRecordDef(PrintOut *out, const PartialProgram *item) {
  OutIndent(out);
  OutPrintf(out, "%s %s", item->kind == PP_STRUCT_DEF ? "struct" : "union", Or(item->record.tag));
  // The strategy note is written for structs only, and only for the value 1; on a union the field
  // is not looked at.
  if (item->kind == PP_STRUCT_DEF && item->record.field_strategy == 1) {
    OutPuts(out, " /*@ field_strategy update */");
  }
  OutPuts(out, "\n");
  OutIndent(out);
  OutPuts(out, "{\n");
  // Raised only after the opening brace is out, and lowered again before the closing one, so both
  // braces line up with the header. An early return in between would shift all later output by 2.
  PrintIndentLevel += 2;
  for (const ParsedVarDeclList *f = item->record.fields; f != nullptr; f = f->next) {
    OutIndent(out);
    // A list cell without a declaration still gives a line holding just the indentation and ";".
    if (f->decl != nullptr) WriteTypeName(out, f->decl->type_name);
    OutPuts(out, ";\n");
  }
  PrintIndentLevel -= 2;
  OutIndent(out);
  OutPuts(out, "};\n");
}

void WriteEnumDef(PrintOut *out, const PartialProgram *item) {
  OutIndent(out);
  OutPrintf(out, "enum %s\n", Or(item->enum_def.tag));
  OutIndent(out);
  OutPuts(out, "{\n");
  PrintIndentLevel += 2;
  for (const ParsedEnumerator *e = item->enum_def.enumerators; e != nullptr; e = e->next) {
    OutIndent(out);
    OutPuts(out, e->name);
    if (e->has_value) {
      // A named value takes precedence over the number. For numbers the minus sign comes from the
      // negative flag rather than from value: value 5 with the flag set prints " = -5", without it
      // " = 5".
      if (e->value_name != nullptr) {
        OutPrintf(out, " = %s", e->value_name);
      } else {
        OutPrintf(out, e->negative ? " = -%lld" : " = %lld", static_cast<long long>(e->value));
      }
    }
    // The comma depends on a following enumerator, so the last one has none.
    if (e->next != nullptr) OutPuts(out, ",");
    OutPuts(out, "\n");
  }
  PrintIndentLevel -= 2;
  OutIndent(out);
  OutPuts(out, "};\n");
}

// Writes no separator after the clause; the PP_FOR case adds "; " itself. A null init therefore
// gives "for (; ".
void WriteForInit(PrintOut *out, const ParsedForInit *init) {
  if (init == nullptr) return;
  switch (init->kind) {
    case PFI_COMMAND:
      WriteCommand(out, init->command);
      return;
    case PFI_DECLARATION:
      WriteTypeSpec(out, init->decl.spec);
      OutPuts(out, " ");
      WriteInitDeclarators(out, init->decl.declarators);
      return;
  }
}

// Writes the function's head only. With specs, the "{" or ";" goes on a line of its own below
// them; without specs it follows the declarator on the same line. A definition gets its opening
// brace here but no closing one.
void WriteFunction(PrintOut *out, const PartialProgram *item) {
  OutIndent(out);
  WriteTypeName(out, item->func.type_name);
  bool definition = item->kind == PP_FUNC_DEF;
  if (item->func.specs != nullptr) {
    OutPuts(out, "\n");
    for (const ParsedFuncSpecList *s = item->func.specs; s != nullptr; s = s->next) {
      WriteFuncSpec(out, s->spec, true, true);
    }
    if (definition) {
      OutIndent(out);
      OutPuts(out, "{\n");
    } else {
      OutPuts(out, ";\n");
    }
  } else {
    OutPuts(out, definition ? " {\n" : ";\n");
  }
}

void WriteItem(PrintOut *out, const PartialProgram *item) {
  // The cast to the enum type, together with the absence of a default label, lets compilers that
  // check enum switches report a kind that has no case.
  switch (static_cast<PartialProgramKind>(item->kind)) {
    case PP_PROOF_TAG:
      WriteProofTag(out, item->proof_tag);
      return;
    case PP_DIRECTIVE:
      WriteDirective(out, item->directive);
      return;
    case PP_DECLARATION:
      OutIndent(out);
      if (item->declaration.is_typedef) OutPuts(out, "typedef ");
      WriteTypeSpec(out, item->declaration.spec);
      OutPuts(out, " ");
      WriteInitDeclarators(out, item->declaration.declarators);
      OutPuts(out, ";\n");
      return;
    case PP_EXPR_STMT:
      OutIndent(out);
      WriteCommand(out, item->command);
      OutPuts(out, ";\n");
      return;
    case PP_BREAK:
      OutIndent(out);
      OutPuts(out, "break;\n");
      return;
    case PP_GOTO:
      OutIndent(out);
      OutPrintf(out, "goto %s;\n", Or(item->label));
      return;
    case PP_LABEL:
      OutIndent(out);
      OutPrintf(out, "%s:\n", Or(item->label));
      return;
    case PP_CONTINUE:
      OutIndent(out);
      OutPuts(out, "continue");
      // The test keeps a plain continue free of an empty annotation.
      if (item->transitions != nullptr) {
        OutPuts(out, " /*@ ");
        WriteCaseTransitions(out, item->transitions);
        OutPuts(out, " */ ");
      }
      OutPuts(out, ";\n");
      return;
    case PP_RETURN:
      OutIndent(out);
      OutPuts(out, "return");
      if (item->ret.expr != nullptr) {
        OutPuts(out, " ");
        WriteExpr(out, item->ret.expr);
      }
      if (NamesPresent(item->ret.by_names)) {
        OutPuts(out, " /*@");
        WriteByNames(out, item->ret.by_names);
        OutPuts(out, " */");
      }
      OutPuts(out, ";\n");
      return;
    case PP_WHILE:
    case PP_IF:
    case PP_SWITCH:
      OutIndent(out);
      OutPuts(out, item->kind == PP_WHILE ? "while (" : item->kind == PP_IF ? "if (" : "switch (");
      WriteExpr(out, item->expr);
      OutPuts(out, ")\n");
      return;
    case PP_ELSE:
      OutIndent(out);
      OutPuts(out, item->flag ? "else /* virtual */\n" : "else\n");
      return;
    case PP_DO:
      OutIndent(out);
      OutPuts(out, "do\n");
      return;
    case PP_FOR:
      OutIndent(out);
      OutPuts(out, "for (");
      WriteForInit(out, item->for_stmt.init);
      OutPuts(out, "; ");
      // A missing condition leaves its place empty but keeps both semicolons, so the three clauses
      // stay distinguishable.
      if (item->for_stmt.cond != nullptr) WriteExpr(out, item->for_stmt.cond);
      OutPuts(out, "; ");
      WriteCommand(out, item->for_stmt.step);
      OutPuts(out, ")\n");
      return;
    case PP_CASE:
      OutIndent(out);
      OutPuts(out, "case ");
      WriteExpr(out, item->expr);
      OutPuts(out, ":\n");
      return;
    case PP_DEFAULT:
      OutIndent(out);
      OutPuts(out, "default:\n");
      return;
    case PP_BLOCK_BEGIN:
      OutIndent(out);
      OutPuts(out, "{\n");
      return;
    case PP_BLOCK_END:
      OutIndent(out);
      OutPuts(out, "}\n");
      return;
    case PP_EMPTY:
      OutIndent(out);
      OutPuts(out, ";\n");
      return;
    case PP_ASSERT:
      OutIndent(out);
      OutPuts(out, "/*@ ");
      WriteAssertItems(out, item->assert_stmt.items);
      if (item->assert_stmt.mark != nullptr) OutPrintf(out, " @mark %s", item->assert_stmt.mark);
      OutPuts(out, "*/\n");
      return;
    case PP_INV:
      OutIndent(out);
      OutPuts(out, "/*@ Inv ");
      WriteAssertItems(out, item->inv.items);
      // The word "with" is written only when transitions follow it.
      if (item->inv.transitions != nullptr) {
        OutPuts(out, " with ");
        WriteCaseTransitions(out, item->inv.transitions);
      }
      OutPuts(out, kEnd);
      return;
    case PP_WHICH_IMPLIES:
      OutIndent(out);
      OutPuts(out, "/*@ ");
      // Source and target are both passed kBare, so neither gets outer parentheses; the words
      // around them already mark where each ends. The by-names need no test, since WriteByNames
      // writes nothing for an empty list.
      WriteAssertion(out, item->which_implies.source, kBare);
      WriteByNames(out, item->which_implies.source_by);
      OutPuts(out, "\n");
      OutIndent(out);
      OutPuts(out, "    which implies ");
      WriteAssertion(out, item->which_implies.target, kBare);
      WriteByNames(out, item->which_implies.target_by);
      WriteDollarNames(out, item->which_implies.selectors_after);
      OutPuts(out, kEnd);
      return;
    case PP_PROOF_LINE:
      OutIndent(out);
      OutPrintf(out, "// Proof %s\n", Or(item->text));
      return;
    case PP_FILL_INV:
      OutIndent(out);
      OutPuts(out, "/*@ FILL IN INVARIANT */\n");
      return;
    case PP_PRINT_ASSERTION:
      OutIndent(out);
      OutPuts(out, item->print_assertion.internal ? "/*@ Print internal assertion here"
                                                  : "/*@ Print user assertion here");
      OutPrintf(out, "w/ number %s */", Or(item->print_assertion.text));
      return;
    case PP_DO_STRATEGY:
      OutIndent(out);
      OutPrintf(out, "/*@ do %s", Or(item->do_strategy.name));
      WriteDollarNames(out, item->do_strategy.branch_selectors);
      OutPuts(out, kEnd);
      return;
    case PP_GIVEN:
      OutIndent(out);
      // This is a line comment, so the line break closes it and kEnd is not used.
      OutPuts(out, "//@ Given ");
      WriteGivenList(out, item->given.list);
      OutPuts(out, "\n");
      return;
    case PP_CASE_TRANSITION:
      OutIndent(out);
      OutPuts(out, "/*@ ");
      WriteCaseTransitions(out, item->transitions);
      OutPuts(out, kEnd);
      return;
    case PP_BRANCH_NAME:
      OutIndent(out);
      OutPuts(out, "/*@ Branch name");
      // Raised after this item's own indentation has been written, so the 4 extra blanks apply
      // only to lines that WriteBranchCases starts.
      PrintIndentLevel += 4;
      WriteBranchCases(out, item->branch_cases);
      PrintIndentLevel -= 4;
      OutPuts(out, kEnd);
      return;
    case PP_BRANCH_CLEAR:
      OutIndent(out);
      OutPuts(out, "/*@ Branch clear ");
      WriteNames(out, item->names, " ");
      OutPuts(out, kEnd);
      return;
    case PP_BRANCH_JOIN:
      OutIndent(out);
      OutPuts(out, "/*@ Branch join ");
      WriteNames(out, item->branch_join.names, " ");
      if (item->branch_join.target != nullptr) OutPrintf(out, " into %s", item->branch_join.target);
      OutPuts(out, "\n");
      OutIndent(out);
      OutPuts(out, "    with ");
      if (!item->branch_join.plain) OutPuts(out, "Assert ");
      WriteAssertion(out, item->branch_join.assertion, kBare);
      WriteByNames(out, item->branch_join.by_names);
      OutPuts(out, kEnd);
      return;
    case PP_DESTRUCT:
      OutIndent(out);
      OutPuts(out, "/*@ Destruct $ ");
      WriteNames(out, item->destruct.names, " ");
      OutPuts(out, " with");
      PrintIndentLevel += 4;
      WriteBranchCases(out, item->destruct.cases);
      PrintIndentLevel -= 4;
      OutPuts(out, kEnd);
      return;
    case PP_STRUCT_DEF:
    case PP_UNION_DEF:
      WriteRecordDef(out, item);
      return;
    case PP_ENUM_DEF:
      WriteEnumDef(out, item);
      return;
    case PP_STRUCT_DECL:
      OutIndent(out);
      OutPrintf(out, "struct %s;\n", Or(item->tag));
      return;
    case PP_UNION_DECL:
      OutIndent(out);
      OutPrintf(out, "union %s;\n", Or(item->tag));
      return;
    case PP_ENUM_DECL:
      OutIndent(out);
      OutPrintf(out, "enum %s;\n", Or(item->tag));
      return;
    case PP_LET:
      OutIndent(out);
      OutPrintf(out, "/*@ Let %s(", Or(item->let.name));
      // The "; " belongs to the type binders and is written only with them; otherwise the
      // parameter list would open with a stray separator.
      if (item->let.type_binders != nullptr) {
        WriteTypeBinders(out, item->let.type_binders, "{", "}", ",");
        OutPuts(out, "; ");
      }
      WriteTermBinders(out, item->let.binders, "", "", ", ");
      OutPuts(out, ") =\n");
      PrintIndentLevel += 6;
      OutIndent(out);
      WriteAssertion(out, item->let.body, kBare);
      OutPuts(out, kEnd);
      PrintIndentLevel -= 6;
      return;
    case PP_FUNC_DEF:
    case PP_FUNC_DECL:
      WriteFunction(out, item);
      return;
    case PP_EXTERN_COQ_TYPEDEF:
      OutIndent(out);
      OutPrintf(out, "/*@ Extern Coq %s := ", Or(item->coq_typedef.name));
      WriteAtype(out, item->coq_typedef.type);
      OutPuts(out, kEnd);
      return;
    case PP_EXTERN_COQ_TERMS:
    case PP_EXTERN_COQ_FIELD:
      OutIndent(out);
      OutPuts(out, item->kind == PP_EXTERN_COQ_TERMS ? "/*@ Extern Coq " : "/*@ Extern Coq Field ");
      WriteExternTerms(out, item->extern_terms);
      OutPuts(out, kEnd);
      return;
    case PP_EXTERN_COQ_TYPES:
      OutIndent(out);
      OutPuts(out, "/*@ Extern Coq ");
      WriteTypeBinders(out, item->type_binders, "(", ")", " ");
      OutPuts(out, kEnd);
      return;
    case PP_EXTERN_COQ_RECORD:
      OutIndent(out);
      OutPuts(out, "/*@ Extern Coq Record ");
      WriteTypeBinders(out, item->coq_record.params, "(", ")", " ");
      OutPrintf(out, " %s", Or(item->coq_record.name));
      if (item->coq_record.constructor != nullptr) {
        OutPrintf(out, " %s", item->coq_record.constructor);
      }
      // The six blanks are fixed and repeated in the separator below, so the fields line up with
      // one another whatever PrintIndentLevel is.
      OutPuts(out, " {\n      ");
      WriteTermBinders(out, item->coq_record.fields, "", "", ";\n      ");
      OutIndent(out);
      OutPuts(out, ";\n} */\n");
      return;
    // The weak ParsedAsmStmtPrint calls FatalInternalError for a non-null statement, so printing
    // such an item depends on a strong definition being linked in.
    case PP_ASM:
      // The asm support writes to a stream; the item printer is a stream form.
      if (!PrintOutIsString(out)) ParsedAsmStmtPrint(out->file, item->asm_stmt);
      return;
  }
  // Kinds outside 0-47 print only the header.
}

}  // namespace

// A null item writes nothing, not even the header.
void PartialProgramPrint(FILE *out, const PartialProgram *item) {
  if (item == nullptr) return;
  // With file set and buf null, PrintOutIsString is false, which selects the stream spellings in
  // all the shared writers.
  PrintOut o{out, nullptr};
  const SourceLocation *start = item->start;
  const SourceLocation *end = item->end;
  OutPrintf(&o, "(pp type %d start at line %d, column %d, end at line %d, column %d) ",
            item->kind, start != nullptr ? start->line : -1, start != nullptr ? start->column : -1,
            end != nullptr ? end->line : -1, end != nullptr ? end->column : -1);
  // The header ends in a blank, not a line break, so the item's first line continues it and any
  // indentation appears between the two.
  WriteItem(&o, item);
}

void PartialProgramPrintStdout(const PartialProgram *item) { PartialProgramPrint(stdout, item); }
