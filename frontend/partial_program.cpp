// Top-level items, their directive and proof-tag records, and their release.
#include "frontend/partial_program.h"

#include <cstdlib>

#include "common/list.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree_alloc.h"
#include "frontend/parsed_assertion.h"

using namespace parse_tree_alloc;

namespace {

// Sets the kind and nothing else; each builder then fills the slots of its own kind. The rest of
// the item must start zeroed by NewRecord: PartialProgramSetRange frees start and end before their
// first assignment, and PartialProgramFree releases both item-level selector lists, which no
// builder in this group sets.
PartialProgram *NewItem(int32_t kind) {
  auto *item = NewRecord<PartialProgram>();
  item->kind = kind;
  return item;
}

// Relies on NewRecord for zeroed fields, as NewItem does. An include directive leaves its path_loc
// unset and a strategy-no-at directive leaves its text unset, yet ParsedDirectiveFree releases
// both.
ParsedDirective *NewDirective(int32_t kind) {
  auto *directive = NewRecord<ParsedDirective>();
  directive->kind = kind;
  return directive;
}

// The name must start null: of the tag builders, only ParsedProofTagProof sets it, while
// ParsedProofTagFree frees it whatever the kind.
ParsedProofTag *NewProofTag(int32_t kind) {
  auto *tag = NewRecord<ParsedProofTag>();
  tag->kind = kind;
  return tag;
}

}  // namespace

// The item takes over the tag, and PartialProgramFree later releases it through
// ParsedProofTagFree. The caller must not free it as well.
PartialProgram *PartialProgramProofTag(ParsedProofTag *tag) {
  PartialProgram *item = NewItem(PP_PROOF_TAG);
  item->proof_tag = tag;
  return item;
}

// Wraps a finished directive, so two kinds are in play: PP_DIRECTIVE on the item selects the slot,
// and the directive's own kind selects the fields inside it.
PartialProgram *PartialProgramDirective(ParsedDirective *directive) {
  PartialProgram *item = NewItem(PP_DIRECTIVE);
  item->directive = directive;
  return item;
}

// The specifier and the whole declarator list pass to the item and are released separately, so the
// declarators must not own the same specifier. A typedef differs from other declarations just by
// the flag, not by the item kind.
PartialProgram *PartialProgramDeclaration(int32_t is_typedef, ParsedTypeSpec *spec,
                                          ParsedInitDeclarator *declarators) {
  PartialProgram *item = NewItem(PP_DECLARATION);
  item->declaration.is_typedef = is_typedef;
  item->declaration.spec = spec;
  item->declaration.declarators = declarators;
  return item;
}

PartialProgram *PartialProgramExprStmt(ParsedCommand *command) {
  PartialProgram *item = NewItem(PP_EXPR_STMT);
  item->command = command;
  return item;
}

PartialProgram *PartialProgramBreak() { return NewItem(PP_BREAK); }

// The label text goes to free() when the item is released, so it must be a heap string the caller
// gives up, not a literal or a pointer into a buffer. The same holds for every char * taken by the
// builders here.
PartialProgram *PartialProgramGoto(char *label) {
  PartialProgram *item = NewItem(PP_GOTO);
  item->label = label;
  return item;
}

PartialProgram *PartialProgramLabel(char *label) {
  PartialProgram *item = NewItem(PP_LABEL);
  item->label = label;
  return item;
}

// Uses the same transitions slot as PartialProgramCaseTransition; the kind alone tells a continue
// with transitions from a transition item that stands by itself.
PartialProgram *PartialProgramContinue(ParsedCaseTransition *transitions) {
  PartialProgram *item = NewItem(PP_CONTINUE);
  item->transitions = transitions;
  return item;
}

// The plain return is the by-form with a null name list, so consumers and the release code see one
// PP_RETURN shape and tell the two apart by ret.by_names.
PartialProgram *PartialProgramReturn(ParsedExpr *expr) { return PartialProgramReturnBy(expr, nullptr); }

PartialProgram *PartialProgramReturnBy(ParsedExpr *expr, StringList *by_names) {
  PartialProgram *item = NewItem(PP_RETURN);
  item->ret.expr = expr;
  item->ret.by_names = by_names;
  return item;
}

// Holds just the condition; no body is attached. While, if, switch and case all keep their
// expression in the same expr slot, which lets them share one release branch.
PartialProgram *PartialProgramWhile(ParsedExpr *cond) {
  PartialProgram *item = NewItem(PP_WHILE);
  item->expr = cond;
  return item;
}

PartialProgram *PartialProgramIf(ParsedExpr *cond) {
  PartialProgram *item = NewItem(PP_IF);
  item->expr = cond;
  return item;
}

// The is_virtual value is kept as given in flag. It is a plain integer, so the item owns nothing
// that needs releasing.
PartialProgram *PartialProgramElse(int32_t is_virtual) {
  PartialProgram *item = NewItem(PP_ELSE);
  item->flag = is_virtual;
  return item;
}

PartialProgram *PartialProgramDo() { return NewItem(PP_DO); }

// The three header parts have separate owners and release functions: init is a ParsedForInit, cond
// an expression and step a command. The loop body is not part of the item.
PartialProgram *PartialProgramFor(ParsedForInit *init, ParsedExpr *cond, ParsedCommand *step) {
  PartialProgram *item = NewItem(PP_FOR);
  item->for_stmt.init = init;
  item->for_stmt.cond = cond;
  item->for_stmt.step = step;
  return item;
}

PartialProgram *PartialProgramSwitch(ParsedExpr *expr) {
  PartialProgram *item = NewItem(PP_SWITCH);
  item->expr = expr;
  return item;
}

PartialProgram *PartialProgramCase(ParsedExpr *expr) {
  PartialProgram *item = NewItem(PP_CASE);
  item->expr = expr;
  return item;
}

PartialProgram *PartialProgramDefault() { return NewItem(PP_DEFAULT); }

PartialProgram *PartialProgramBlockBegin() { return NewItem(PP_BLOCK_BEGIN); }

PartialProgram *PartialProgramBlockEnd() { return NewItem(PP_BLOCK_END); }

// The selectors go into assert_stmt, not into the item-level branch_selectors list.
// PartialProgramFree releases both places, so storing one list in both would free it twice.
PartialProgram *PartialProgramAssert(ParsedAssertItem *items, StringList *branch_selectors,
                                     char *mark) {
  PartialProgram *item = NewItem(PP_ASSERT);
  item->assert_stmt.items = items;
  item->assert_stmt.branch_selectors = branch_selectors;
  item->assert_stmt.mark = mark;
  return item;
}

// Takes no selector list, unlike PartialProgramAssert; the inv payload has just the assertion
// items and the case transitions.
PartialProgram *PartialProgramInv(ParsedAssertItem *items, ParsedCaseTransition *transitions) {
  PartialProgram *item = NewItem(PP_INV);
  item->inv.items = items;
  item->inv.transitions = transitions;
  return item;
}

// All six parts are owned and released one by one. Source and target each have their own by-list,
// and the selectors before and after are separate lists, so passing one list for two parameters
// would free it twice.
PartialProgram *PartialProgramWhichImplies(ParsedAssertion *source, StringList *source_by,
                                           ParsedAssertion *target, StringList *target_by,
                                           StringList *selectors_before,
                                           StringList *selectors_after) {
  PartialProgram *item = NewItem(PP_WHICH_IMPLIES);
  item->which_implies.source = source;
  item->which_implies.source_by = source_by;
  item->which_implies.target = target;
  item->which_implies.target_by = target_by;
  item->which_implies.selectors_before = selectors_before;
  item->which_implies.selectors_after = selectors_after;
  return item;
}

PartialProgram *PartialProgramProofLine(char *text) {
  PartialProgram *item = NewItem(PP_PROOF_LINE);
  item->text = text;
  return item;
}

PartialProgram *PartialProgramFillInv() { return NewItem(PP_FILL_INV); }

PartialProgram *PartialProgramPrintAssertion(int32_t internal, char *text) {
  PartialProgram *item = NewItem(PP_PRINT_ASSERTION);
  item->print_assertion.internal = internal;
  item->print_assertion.text = text;
  return item;
}

// The selectors are kept in the do_strategy payload rather than in the item-level list, as for
// assert and given items.
PartialProgram *PartialProgramDoStrategy(char *name, StringList *branch_selectors) {
  PartialProgram *item = NewItem(PP_DO_STRATEGY);
  item->do_strategy.name = name;
  item->do_strategy.branch_selectors = branch_selectors;
  return item;
}

PartialProgram *PartialProgramGiven(ParsedGiven *list, StringList *branch_selectors) {
  PartialProgram *item = NewItem(PP_GIVEN);
  item->given.list = list;
  item->given.branch_selectors = branch_selectors;
  return item;
}

PartialProgram *PartialProgramCaseTransition(ParsedCaseTransition *transitions) {
  PartialProgram *item = NewItem(PP_CASE_TRANSITION);
  item->transitions = transitions;
  return item;
}

PartialProgram *PartialProgramEmpty() { return NewItem(PP_EMPTY); }

PartialProgram *PartialProgramBranchName(ParsedBranchCase *cases) {
  PartialProgram *item = NewItem(PP_BRANCH_NAME);
  item->branch_cases = cases;
  return item;
}

PartialProgram *PartialProgramBranchClear(StringList *names) {
  PartialProgram *item = NewItem(PP_BRANCH_CLEAR);
  item->names = names;
  return item;
}

// Names, target, assertion and by_names become owned by the item; plain is a bare integer stored
// unchanged and plays no part in the release.
PartialProgram *PartialProgramBranchJoin(StringList *names, char *target,
                                         ParsedAssertion *assertion, int32_t plain,
                                         StringList *by_names) {
  PartialProgram *item = NewItem(PP_BRANCH_JOIN);
  item->branch_join.names = names;
  item->branch_join.target = target;
  item->branch_join.assertion = assertion;
  item->branch_join.plain = plain;
  item->branch_join.by_names = by_names;
  return item;
}

PartialProgram *PartialProgramDestruct(StringList *names, ParsedBranchCase *cases) {
  PartialProgram *item = NewItem(PP_DESTRUCT);
  item->destruct.names = names;
  item->destruct.cases = cases;
  return item;
}

// Struct and union definitions share the record payload and its release branch. The strategy is an
// integer code, so it needs no release.
PartialProgram *PartialProgramStructDef(char *tag, ParsedVarDeclList *fields, int32_t strategy) {
  PartialProgram *item = NewItem(PP_STRUCT_DEF);
  item->record.tag = tag;
  item->record.fields = fields;
  item->record.field_strategy = strategy;
  return item;
}

// Leaves record.field_strategy at the value NewRecord gave it, since a union definition takes no
// strategy argument.
PartialProgram *PartialProgramUnionDef(char *tag, ParsedVarDeclList *fields) {
  PartialProgram *item = NewItem(PP_UNION_DEF);
  item->record.tag = tag;
  item->record.fields = fields;
  return item;
}

PartialProgram *PartialProgramEnumDef(char *tag, ParsedEnumerator *enumerators) {
  PartialProgram *item = NewItem(PP_ENUM_DEF);
  item->enum_def.tag = tag;
  item->enum_def.enumerators = enumerators;
  return item;
}

// A bare declaration keeps its tag in item->tag, while a definition keeps it in record.tag or
// enum_def.tag. Code that wants the tag must look at the kind first.
PartialProgram *PartialProgramStructDecl(char *tag) {
  PartialProgram *item = NewItem(PP_STRUCT_DECL);
  item->tag = tag;
  return item;
}

PartialProgram *PartialProgramUnionDecl(char *tag) {
  PartialProgram *item = NewItem(PP_UNION_DECL);
  item->tag = tag;
  return item;
}

PartialProgram *PartialProgramEnumDecl(char *tag) {
  PartialProgram *item = NewItem(PP_ENUM_DECL);
  item->tag = tag;
  return item;
}

PartialProgram *PartialProgramLet(char *name, ParsedTypeBinder *type_binders,
                                  ParsedBinder *binders, ParsedAssertion *body) {
  PartialProgram *item = NewItem(PP_LET);
  item->let.name = name;
  item->let.type_binders = type_binders;
  item->let.binders = binders;
  item->let.body = body;
  return item;
}

// Definition and declaration carry the same payload, the declared name with its type and the
// specifications; just the kind differs. No part of a function body is stored here.
PartialProgram *PartialProgramFuncDef(ParsedTypeName *type_name, ParsedFuncSpecList *specs) {
  PartialProgram *item = NewItem(PP_FUNC_DEF);
  item->func.type_name = type_name;
  item->func.specs = specs;
  return item;
}

PartialProgram *PartialProgramFuncDecl(ParsedTypeName *type_name, ParsedFuncSpecList *specs) {
  PartialProgram *item = NewItem(PP_FUNC_DECL);
  item->func.type_name = type_name;
  item->func.specs = specs;
  return item;
}

// Takes over the caller's reference to the type: none is added here, and the release drops exactly
// one. A caller that wants to go on using the type needs a reference of its own.
PartialProgram *PartialProgramExternCoqTypedef(char *name, Atype *type) {
  PartialProgram *item = NewItem(PP_EXTERN_COQ_TYPEDEF);
  item->coq_typedef.name = name;
  item->coq_typedef.type = type;
  return item;
}

// Shares the extern_terms slot with PartialProgramExternCoqField, so the kind is the sole
// difference between a list of terms and a field item.
PartialProgram *PartialProgramExternCoqTerms(ParsedExternTerm *terms) {
  PartialProgram *item = NewItem(PP_EXTERN_COQ_TERMS);
  item->extern_terms = terms;
  return item;
}

PartialProgram *PartialProgramExternCoqTypes(ParsedTypeBinder *binders) {
  PartialProgram *item = NewItem(PP_EXTERN_COQ_TYPES);
  item->type_binders = binders;
  return item;
}

PartialProgram *PartialProgramExternCoqField(ParsedExternTerm *terms) {
  PartialProgram *item = NewItem(PP_EXTERN_COQ_FIELD);
  item->extern_terms = terms;
  return item;
}

// Params and fields are lists of different types, ParsedTypeBinder and ParsedBinder, and each
// needs its own list release.
PartialProgram *PartialProgramExternCoqRecord(ParsedTypeBinder *params, char *name,
                                              char *constructor, ParsedBinder *fields) {
  PartialProgram *item = NewItem(PP_EXTERN_COQ_RECORD);
  item->coq_record.params = params;
  item->coq_record.name = name;
  item->coq_record.constructor = constructor;
  item->coq_record.fields = fields;
  return item;
}

// May be called again on the same item: the old locations are freed before the new ones are made,
// so a later, wider range replaces an earlier one without a leak. A null item is ignored.
void PartialProgramSetRange(PartialProgram *item, int32_t first_line, int32_t first_column,
                            int32_t last_line, int32_t last_column) {
  if (item == nullptr) return;
  SourceLocationFree(item->start);
  SourceLocationFree(item->end);
  // The file name is whatever CurrentFileName holds at the time of the call, for both ends. The
  // range must therefore be set before the parser moves on to another file.
  item->start = SourceLocationNew(CurrentFileName, first_line, first_column);
  item->end = SourceLocationNew(CurrentFileName, last_line, last_column);
}

// ---------------------------------------------------------------------------
// Directives and proof tags

ParsedDirective *ParsedDirectiveInclude(char *path) {
  // The path location stays unset here; whoever fills include.path_loc afterwards hands it to the
  // directive, which frees it together with the path.
  ParsedDirective *d = NewDirective(PDIR_INCLUDE);
  d->include.path = path;
  return d;
}

// The text is freed with the directive, so text that still lives in a scanner buffer has to be
// copied before it gets here. The sub_kind is stored unchecked.
ParsedDirective *ParsedDirectiveRaw(int32_t sub_kind, char *text) {
  ParsedDirective *d = NewDirective(PDIR_RAW);
  d->raw.sub_kind = sub_kind;
  d->raw.text = text;
  return d;
}

// Coq names, Lean names and strategy names all use the named payload, so one release branch serves
// them and the kind tells them apart.
ParsedDirective *ParsedDirectiveCoqName(char *name, char *text) {
  ParsedDirective *d = NewDirective(PDIR_COQ_NAME);
  d->named.name = name;
  d->named.text = text;
  return d;
}

ParsedDirective *ParsedDirectiveLeanName(char *name, char *text) {
  ParsedDirective *d = NewDirective(PDIR_LEAN_NAME);
  d->named.name = name;
  d->named.text = text;
  return d;
}

ParsedDirective *ParsedDirectiveStrategyName(char *name, char *text) {
  ParsedDirective *d = NewDirective(PDIR_STRATEGY_NAME);
  d->named.name = name;
  d->named.text = text;
  return d;
}

// Fills the name alone. The text stays null, and freeing null does nothing, so this kind can share
// the release branch of the kinds that have a text.
ParsedDirective *ParsedDirectiveStrategyNoAt(char *name) {
  ParsedDirective *d = NewDirective(PDIR_STRATEGY_NO_AT);
  d->named.name = name;
  return d;
}

ParsedDirective *ParsedDirectiveEndPredicateDef() { return NewDirective(PDIR_END_PREDICATE_DEF); }

// Uses the include payload as ParsedDirectiveInclude does, including the optional path_loc.
ParsedDirective *ParsedDirectiveIncludeStrategies(char *path) {
  ParsedDirective *d = NewDirective(PDIR_INCLUDE_STRATEGIES);
  d->include.path = path;
  return d;
}

ParsedDirective *ParsedDirectiveLineMarker(int32_t line, char *file) {
  ParsedDirective *d = NewDirective(PDIR_LINE_MARKER);
  d->line_marker.line = line;
  d->line_marker.file = file;
  return d;
}

// The kind decides which payload is read, so it must not change after building. A kind outside the
// switch loses just the record itself, and its payload is not released.
void ParsedDirectiveFree(ParsedDirective *directive) {
  if (directive == nullptr) return;
  switch (directive->kind) {
    case PDIR_INCLUDE:
    case PDIR_INCLUDE_STRATEGIES:
      free(directive->include.path);
      SourceLocationFree(directive->include.path_loc);
      break;
    case PDIR_RAW:
      free(directive->raw.text);
      break;
    case PDIR_COQ_NAME:
    case PDIR_LEAN_NAME:
    case PDIR_STRATEGY_NAME:
    case PDIR_STRATEGY_NO_AT:
      free(directive->named.name);
      free(directive->named.text);
      break;
    case PDIR_END_PREDICATE_DEF:
      break;
    case PDIR_LINE_MARKER:
      free(directive->line_marker.file);
      break;
  }
  free(directive);
}

// Check, step and symbolic tags keep their one number in the same field; second stays at its
// initial value.
ParsedProofTag *ParsedProofTagCheck(uint64_t n) {
  ParsedProofTag *tag = NewProofTag(PTAG_CHECK);
  tag->number = n;
  return tag;
}

ParsedProofTag *ParsedProofTagStep(uint64_t n) {
  ParsedProofTag *tag = NewProofTag(PTAG_STEP);
  tag->number = n;
  return tag;
}

ParsedProofTag *ParsedProofTagSymbolic(uint64_t n) {
  ParsedProofTag *tag = NewProofTag(PTAG_SYMBOLIC);
  tag->number = n;
  return tag;
}

// The one builder that uses every field: a call with first 2 and second 5 stores number 2 and
// second 5, and the tag takes over the name.
ParsedProofTag *ParsedProofTagProof(char *name, uint64_t first, uint64_t second) {
  ParsedProofTag *tag = NewProofTag(PTAG_PROOF);
  tag->name = name;
  tag->number = first;
  tag->second = second;
  return tag;
}

ParsedProofTag *ParsedProofTagEnd() { return NewProofTag(PTAG_END); }

// Needs no switch on the kind, because the name is the sole owned part and is null in the tags
// built without one.
void ParsedProofTagFree(ParsedProofTag *tag) {
  if (tag == nullptr) return;
  free(tag->name);
  free(tag);
}

// ---------------------------------------------------------------------------
// Release

namespace {

// Every slot a consumer left in the item is released in full: a part that
// someone took over must have had its slot cleared first.
void ReleasePayload(PartialProgram *item) {
  // Mirrors the builders: a new owned slot in a payload needs a matching release in its case, or
  // it leaks. Reading a slot of another kind would release the wrong pointer.
  switch (item->kind) {
    case PP_PROOF_TAG:
      ParsedProofTagFree(item->proof_tag);
      return;
    case PP_DIRECTIVE:
      ParsedDirectiveFree(item->directive);
      return;
    case PP_DECLARATION:
      ParsedTypeSpecFree(item->declaration.spec);
      ParsedInitDeclaratorListFree(item->declaration.declarators);
      return;
    case PP_EXPR_STMT:
      ParsedCommandFree(item->command);
      return;
    // These kinds own no memory; the flag of an else item is a plain integer.
    case PP_BREAK:
    case PP_ELSE:
    case PP_DO:
    case PP_DEFAULT:
    case PP_BLOCK_BEGIN:
    case PP_BLOCK_END:
    case PP_FILL_INV:
    case PP_EMPTY:
      return;
    case PP_GOTO:
    case PP_LABEL:
      free(item->label);
      return;
    case PP_CONTINUE:
    case PP_CASE_TRANSITION:
      ParsedCaseTransitionListFree(item->transitions);
      return;
    case PP_RETURN:
      ParsedExprFree(item->ret.expr);
      StringListFree(item->ret.by_names);
      return;
    case PP_WHILE:
    case PP_IF:
    case PP_SWITCH:
    case PP_CASE:
      ParsedExprFree(item->expr);
      return;
    case PP_FOR:
      ParsedForInitFree(item->for_stmt.init);
      ParsedExprFree(item->for_stmt.cond);
      ParsedCommandFree(item->for_stmt.step);
      return;
    // Frees the list inside the assert payload; the item-level selectors have already been
    // released by PartialProgramFree.
    case PP_ASSERT:
      ParsedAssertItemListFree(item->assert_stmt.items);
      StringListFree(item->assert_stmt.branch_selectors);
      free(item->assert_stmt.mark);
      return;
    case PP_INV:
      ParsedAssertItemListFree(item->inv.items);
      ParsedCaseTransitionListFree(item->inv.transitions);
      return;
    case PP_WHICH_IMPLIES:
      ParsedAssertionFree(item->which_implies.source);
      StringListFree(item->which_implies.source_by);
      ParsedAssertionFree(item->which_implies.target);
      StringListFree(item->which_implies.target_by);
      StringListFree(item->which_implies.selectors_before);
      StringListFree(item->which_implies.selectors_after);
      return;
    case PP_PROOF_LINE:
      free(item->text);
      return;
    case PP_PRINT_ASSERTION:
      free(item->print_assertion.text);
      return;
    case PP_DO_STRATEGY:
      free(item->do_strategy.name);
      StringListFree(item->do_strategy.branch_selectors);
      return;
    case PP_GIVEN:
      ParsedGivenListFree(item->given.list);
      StringListFree(item->given.branch_selectors);
      return;
    case PP_BRANCH_NAME:
      ParsedBranchCaseListFree(item->branch_cases);
      return;
    case PP_BRANCH_CLEAR:
      StringListFree(item->names);
      return;
    case PP_BRANCH_JOIN:
      StringListFree(item->branch_join.names);
      free(item->branch_join.target);
      ParsedAssertionFree(item->branch_join.assertion);
      StringListFree(item->branch_join.by_names);
      return;
    case PP_DESTRUCT:
      StringListFree(item->destruct.names);
      ParsedBranchCaseListFree(item->destruct.cases);
      return;
    case PP_STRUCT_DEF:
    case PP_UNION_DEF:
      free(item->record.tag);
      ParsedVarDeclListFree(item->record.fields);
      return;
    case PP_ENUM_DEF:
      free(item->enum_def.tag);
      ParsedEnumeratorListFree(item->enum_def.enumerators);
      return;
    case PP_STRUCT_DECL:
    case PP_UNION_DECL:
    case PP_ENUM_DECL:
      free(item->tag);
      return;
    case PP_LET:
      free(item->let.name);
      ParsedTypeBinderListFree(item->let.type_binders);
      ParsedBinderListFree(item->let.binders);
      ParsedAssertionFree(item->let.body);
      return;
    case PP_FUNC_DEF:
    case PP_FUNC_DECL:
      ParsedTypeNameFree(item->func.type_name);
      ParsedFuncSpecListFree(item->func.specs);
      return;
    case PP_EXTERN_COQ_TYPEDEF:
      free(item->coq_typedef.name);
      // Drops one reference instead of freeing, since other holders may still share the type.
      AtypeRelease(item->coq_typedef.type);
      return;
    case PP_EXTERN_COQ_TERMS:
    case PP_EXTERN_COQ_FIELD:
      ParsedExternTermListFree(item->extern_terms);
      return;
    case PP_EXTERN_COQ_TYPES:
      ParsedTypeBinderListFree(item->type_binders);
      return;
    case PP_EXTERN_COQ_RECORD:
      ParsedTypeBinderListFree(item->coq_record.params);
      free(item->coq_record.name);
      free(item->coq_record.constructor);
      ParsedBinderListFree(item->coq_record.fields);
      return;
    case PP_ASM:
      ParsedAsmStmtFree(item->asm_stmt);
      return;
  }
  // Releases never fail: an unknown kind keeps its payload.
}

}  // namespace

// The selector lists are released outside the switch because they belong to the item itself and
// not to the payload of one kind. The record goes last, as ReleasePayload still reads its kind and
// slots. A null item is ignored.
void PartialProgramFree(PartialProgram *item) {
  if (item == nullptr) return;
  StringListFree(item->spec_selectors);
  StringListFree(item->branch_selectors);
  ReleasePayload(item);
  SourceLocationFree(item->start);
  SourceLocationFree(item->end);
  free(item);
}
