/*
 * Turns one parsed item of a function body into the statement pieces that the semantic checks work
 * on. ParsedStmtToPartialStmts switches on the item's kind and moves its parts into new pieces,
 * leaving null behind, so an item can be lowered only once. A declaration is split by name, with
 * initializers either kept in the declaration piece or turned into a piece of their own, and a for
 * loop becomes nested pieces. Aggregate items change the environment and give no piece.
 * AssertItemsToInvCases stands apart: it copies assertion items into a list of invariant cases and
 * leaves its input as it was.
 */
#include "semantics/stmt_lower.h"

#include <cstdlib>

#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parsed_assertion.h"
#include "semantics/ctype.h"
#include "semantics/declarations.h"

namespace {

// The pieces of one item as they are made: each goes through
// PartialStmtTakeLocations first.
struct Lowering {
  PartialProgram *item;
  SymbolEnv *env;

  // The item's selectors move to the first piece that comes through here, and later ones get null
  // lists. The order in which pieces are made therefore matters: for a continue the
  // case-transition piece gets them, not the continue piece.
  PartialStmt *Made(PartialStmt *stmt) {
    PartialStmtTakeLocations(item, stmt);
    return stmt;
  }
  void Add(PartialStmtList *list, PartialStmt *stmt) { PartialStmtListAppend(Made(stmt), list); }
};

// Copying a null list would give an empty header, which InvCaseSelectorIndex
// reads as a present list that selects nothing; an absent list stays absent.
StringList *CopyNames(const StringList *list) {
  return list != nullptr ? StringListCopy(list) : nullptr;
}

// Moves a pointer out of the item. With the slot nulled only the new holder has it, so the two
// cannot both release it.
template <typename T>
T *Take(T **slot) {
  T *value = *slot;
  *slot = nullptr;
  return value;
}

// Falls back from the name's position to the declarator's and then to the item's start, so an
// unnamed or missing declarator can still give a place for the error.
void SetLocationAtDeclarator(const ParsedDeclarator *declarator, const PartialProgram *item) {
  const SourceLocation *loc = ParsedDeclaratorNameLocation(declarator);
  if (loc == nullptr && declarator != nullptr) loc = declarator->loc;
  if (loc == nullptr) loc = item->start;
  SetCurrentLocationFrom(loc);
}

bool SpecDefinesAggregate(const ParsedTypeSpec *spec) {
  return spec != nullptr && (spec->kind == PTS_STRUCT_DEF || spec->kind == PTS_UNION_DEF ||
                             spec->kind == PTS_ENUM_DEF);
}

// A struct or union reference or definition, or a typedef name whose alias
// resolves to a struct or union.
bool SpecDenotesRecord(const ParsedTypeSpec *spec, SymbolEnv *env) {
  if (spec == nullptr) return false;
  switch (static_cast<ParsedTypeSpecKind>(spec->kind)) {
    case PTS_STRUCT:
    case PTS_UNION:
    case PTS_STRUCT_DEF:
    case PTS_UNION_DEF:
      return true;
    case PTS_TYPEDEF_NAME: {
      // Annotation items of inline assembly are lowered without one.
      if (env == nullptr) return false;
      TypeAliasInfo *alias = EnvLookupTypeAlias(spec->named.name, env);
      return alias != nullptr && CTypeIsRecord(alias->ctype);
    }
    case PTS_BASIC:
    case PTS_ENUM:
    case PTS_ENUM_DEF:
      return false;
  }
  FatalInternalError("SpecDenotesRecord: unknown specifier kind %d", spec->kind);
}

// A typedef name of an array type: its objects are arrays as much as those
// of an array declarator.
bool SpecDenotesArray(const ParsedTypeSpec *spec, SymbolEnv *env) {
  if (spec == nullptr || spec->kind != PTS_TYPEDEF_NAME || env == nullptr) return false;
  TypeAliasInfo *alias = EnvLookupTypeAlias(spec->named.name, env);
  // Resolved first so that a typedef of an array typedef counts as an array too.
  CType *type = alias != nullptr ? CTypeResolveAlias(alias->ctype) : nullptr;
  return type != nullptr && type->tag == CTYPE_ARRAY;
}

// Tells whether the initializer travels inside the declaration piece. struct S a = b and int a[2]
// = {1, 2} stay; int n = 1 and char s[4] = "abc" do not, and LowerDeclaration makes a second piece
// for them.
bool InitStays(const ParsedTypeSpec *spec, const ParsedInitDeclarator *d, SymbolEnv *env) {
  if (d->init == nullptr || d->declarator == nullptr) return false;
  if (d->declarator->kind == PD_IDENT && SpecDenotesRecord(spec, env)) return true;
  if (d->init->kind != PI_LIST) return false;
  return d->declarator->kind == PD_ARRAY ||
         (d->declarator->kind == PD_IDENT && SpecDenotesArray(spec, env));
}

// Refuses, before any piece is made, the two declarations whose pieces
// would not mean what was written: a definition repeated once per name by
// the per-piece specifier copies, and a brace list that no piece would keep.
void CheckDeclaration(int32_t is_typedef, const ParsedTypeSpec *spec,
                      const ParsedInitDeclarator *declarators, const PartialProgram *item,
                      SymbolEnv *env) {
  // struct S { int x; } a, b would become two pieces that each define S. The error is placed at
  // the second name; with a single name the definition is copied once and passes.
  if (SpecDefinesAggregate(spec) && declarators != nullptr && declarators->next != nullptr) {
    SetLocationAtDeclarator(declarators->next->declarator, item);
    FatalSyntaxError(
        "Defining a struct, union or enum in a declaration of several names inside a function "
        "is not supported");
  }
  if (is_typedef) return;
  for (const ParsedInitDeclarator *d = declarators; d != nullptr; d = d->next) {
    // int n = {1} is refused here: a list that does not stay would otherwise be dropped, as
    // LowerDeclaration makes a second piece only from a single expression.
    if (d->init == nullptr || d->init->kind != PI_LIST || InitStays(spec, d, env)) continue;
    SetLocationAtDeclarator(d->declarator, item);
    FatalSyntaxError("Brace initializer of a scalar object is not supported");
  }
}

// The assignment `name = expr` for an initializer that does not stay.
ParsedCommand *InitAssignment(const ParsedDeclarator *declarator, ParsedExpr *expr) {
  ParsedExpr *target = ParsedExprVar(xstrdup(ParsedDeclaratorName(declarator)));
  const SourceLocation *loc = ParsedDeclaratorNameLocation(declarator);
  if (loc != nullptr) ParsedExprSetLocation(target, loc->file, loc->line, loc->column);
  return ParsedCommandAssign(PAO_ASSIGN, target, expr);
}

// The pieces of a declaration; in a for-initialization an array's single
// expression becomes an assignment as well.
void LowerDeclaration(Lowering *low, int32_t is_typedef, const ParsedTypeSpec *spec,
                      ParsedInitDeclarator *declarators, bool in_for, PartialStmtList *out) {
  CheckDeclaration(is_typedef, spec, declarators, low->item, low->env);
  // A name whose initializer does not stay gives two pieces in a row, so int a = 1, b = a becomes:
  // declare a, assign 1 to a, declare b, assign a to b. Each initializer thus runs before the next
  // name is declared.
  for (ParsedInitDeclarator *d = declarators; d != nullptr; d = d->next) {
    if (is_typedef) {
      PartialDecl *decl = PartialDeclNew(ParsedTypeSpecCopy(spec), Take(&d->declarator));
      low->Add(out, PartialStmtTypedef(PartialDeclListCons(decl, nullptr)));
      continue;
    }
    // Has to be asked before the Takes below: InitStays reads the declarator and the initializer,
    // and answers false once either is null.
    bool stays = InitStays(spec, d, low->env);
    ParsedDeclarator *declarator = Take(&d->declarator);
    ParsedInitializer *kept = stays ? Take(&d->init) : nullptr;
    low->Add(out, PartialStmtLocalDecl(PartialDeclListCons(
                      PartialDeclNewInit(ParsedTypeSpecCopy(spec), declarator, kept), nullptr)));
    // A kept initializer was moved out above, so d->init is null then and no second piece follows.
    if (d->init == nullptr || d->init->kind != PI_EXPR) continue;
    ParsedExpr *expr = Take(&d->init->expr);
    if (declarator != nullptr && declarator->kind == PD_ARRAY && !in_for) {
      low->Add(out,
               PartialStmtStringInit(xstrdup(ParsedDeclaratorName(declarator)), expr));
    } else {
      low->Add(out, PartialStmtExpr(InitAssignment(declarator, expr)));
    }
  }
}

// Pieces are made in the order init, step, condition with step, for; the item's selectors
// therefore go to the first init piece, or to the step when there is none.
PartialStmt *LowerFor(Lowering *low) {
  PartialProgram *item = low->item;
  PartialStmtList *init = PartialStmtListNew();
  if (ParsedForInit *fi = item->for_stmt.init; fi != nullptr) {
    switch (static_cast<ParsedForInitKind>(fi->kind)) {
      case PFI_COMMAND:
        low->Add(init, PartialStmtExpr(Take(&fi->command)));
        break;
      case PFI_DECLARATION:
        LowerDeclaration(low, 0, fi->decl.spec, fi->decl.declarators, true, init);
        break;
    }
  }
  ParsedExpr *cond = Take(&item->for_stmt.cond);
  // An omitted condition becomes the literal 1, so for (;;) is treated as for (; 1;) and the loop
  // has a condition to check and convert.
  if (cond == nullptr) cond = ParsedExprIntLiteral(1, 0, 0, 0);
  // An omitted step still gives a piece, with a null command that CheckParsedCommand passes over.
  PartialStmt *step = low->Made(PartialStmtExpr(Take(&item->for_stmt.step)));
  PartialStmt *cond_step = low->Made(PartialStmtForCondStep(cond, step));
  return low->Made(PartialStmtFor(init, cond_step));
}

// Struct, union and enum items enter the environment and give no piece.
void EnterAggregate(PartialProgram *item, SymbolEnv *env) {
  switch (item->kind) {
    case PP_STRUCT_DEF:
      DefineStruct(item->record.tag, item->record.fields, item->record.field_strategy, env);
      return;
    case PP_UNION_DEF:
      DefineUnion(item->record.tag, item->record.fields, env);
      return;
    case PP_ENUM_DEF:
      DefineEnum(item->enum_def.tag, item->enum_def.enumerators, env);
      return;
    case PP_STRUCT_DECL:
      DeclareStructTag(item->tag, env);
      return;
    case PP_UNION_DECL:
      DeclareUnionTag(item->tag, env);
      return;
    case PP_ENUM_DECL:
      DeclareEnumTag(item->tag, env);
      return;
    default:
      return;
  }
}

}  // namespace

void PartialStmtTakeLocations(PartialProgram *item, PartialStmt *stmt) {
  if (item == nullptr || stmt == nullptr) return;
  // The piece's own lists are released since the item's replace them. A second call for the same
  // piece would free what the first gave it and store null. The start and end locations are not
  // taken, so they serve each piece of the item.
  StringListFree(stmt->spec_selectors);
  StringListFree(stmt->branch_selectors);
  stmt->spec_selectors = Take(&item->spec_selectors);
  stmt->branch_selectors = Take(&item->branch_selectors);
  PartialStmtSetLocations(stmt, item->start, item->end);
}

// The caller keeps the item, emptied of the parts its pieces took. The returned list is never
// null; it is empty for a null item and for items that give no piece.
PartialStmtList *ParsedStmtToPartialStmts(PartialProgram *item, SymbolEnv *env) {
  PartialStmtList *out = PartialStmtListNew();
  if (item == nullptr) return out;
  if (item->start != nullptr) SetCurrentLocationFrom(item->start);
  Lowering low{item, env};
  switch (static_cast<PartialProgramKind>(item->kind)) {
    case PP_DECLARATION:
      LowerDeclaration(&low, item->declaration.is_typedef, item->declaration.spec,
                       item->declaration.declarators, false, out);
      return out;
    case PP_EXPR_STMT:
      low.Add(out, PartialStmtExpr(Take(&item->command)));
      return out;
    case PP_BREAK:
      low.Add(out, PartialStmtBreak());
      return out;
    case PP_CONTINUE:
      // One item, two pieces: the transition goes in ahead of the jump, and is made even when the
      // item's transitions are null.
      low.Add(out, PartialStmtCaseTransition(Take(&item->transitions)));
      low.Add(out, PartialStmtContinue());
      return out;
    case PP_GOTO:
      low.Add(out, PartialStmtGoto(Take(&item->label)));
      return out;
    case PP_LABEL:
      low.Add(out, PartialStmtLabel(Take(&item->label)));
      return out;
    case PP_RETURN: {
      ParsedExpr *expr = Take(&item->ret.expr);
      low.Add(out, PartialStmtReturn(expr, Take(&item->ret.by_names)));
      return out;
    }
    case PP_WHILE:
      low.Add(out, PartialStmtWhile(Take(&item->expr)));
      return out;
    case PP_IF:
      low.Add(out, PartialStmtIf(Take(&item->expr)));
      return out;
    case PP_SWITCH:
      low.Add(out, PartialStmtSwitch(Take(&item->expr)));
      return out;
    case PP_CASE:
      low.Add(out, PartialStmtCase(Take(&item->expr)));
      return out;
    case PP_ELSE:
      low.Add(out, PartialStmtElse(item->flag));
      return out;
    case PP_DO:
      low.Add(out, PartialStmtDo());
      return out;
    case PP_DEFAULT:
      low.Add(out, PartialStmtDefault());
      return out;
    case PP_BLOCK_BEGIN:
      low.Add(out, PartialStmtBlockBegin());
      return out;
    case PP_BLOCK_END:
      low.Add(out, PartialStmtBlockEnd());
      return out;
    case PP_EMPTY:
      low.Add(out, PartialStmtEmpty());
      return out;
    case PP_FOR:
      // LowerFor has already put the piece through Made, so it is appended directly and not
      // through Add, which would do so again.
      PartialStmtListAppend(LowerFor(&low), out);
      return out;
    case PP_ASSERT: {
      ParsedAssertItem *items = Take(&item->assert_stmt.items);
      StringList *selectors = Take(&item->assert_stmt.branch_selectors);
      low.Add(out, PartialStmtAssert(items, selectors, Take(&item->assert_stmt.mark)));
      return out;
    }
    case PP_INV: {
      ParsedAssertItem *items = Take(&item->inv.items);
      low.Add(out, PartialStmtInv(items, Take(&item->inv.transitions)));
      return out;
    }
    case PP_FILL_INV:
      low.Add(out, PartialStmtInv(nullptr, nullptr));
      return out;
    case PP_WHICH_IMPLIES: {
      // A reference, because Take must null the item's own fields and not those of a copy.
      auto &w = item->which_implies;
      ParsedAssertion *source = Take(&w.source);
      ParsedAssertion *target = Take(&w.target);
      StringList *source_by = Take(&w.source_by);
      StringList *target_by = Take(&w.target_by);
      StringList *before = Take(&w.selectors_before);
      low.Add(out, PartialStmtWhichImplies(source, target, source_by, target_by, before,
                                           Take(&w.selectors_after)));
      return out;
    }
    case PP_PRINT_ASSERTION:
      low.Add(out, PartialStmtPrintBreakpoint());
      return out;
    case PP_DO_STRATEGY: {
      char *name = Take(&item->do_strategy.name);
      low.Add(out, PartialStmtDoStrategy(name, Take(&item->do_strategy.branch_selectors)));
      return out;
    }
    case PP_GIVEN: {
      ParsedGiven *list = Take(&item->given.list);
      low.Add(out, PartialStmtGiven(list, Take(&item->given.branch_selectors)));
      return out;
    }
    case PP_CASE_TRANSITION:
      low.Add(out, PartialStmtCaseTransition(Take(&item->transitions)));
      return out;
    case PP_BRANCH_NAME:
      low.Add(out, PartialStmtBranchName(Take(&item->branch_cases)));
      return out;
    case PP_BRANCH_CLEAR:
      low.Add(out, PartialStmtBranchClear(Take(&item->names)));
      return out;
    case PP_BRANCH_JOIN: {
      auto &j = item->branch_join;
      StringList *names = Take(&j.names);
      char *target = Take(&j.target);
      ParsedAssertion *assertion = Take(&j.assertion);
      low.Add(out, PartialStmtBranchJoin(names, target, assertion, j.plain, Take(&j.by_names)));
      return out;
    }
    case PP_DESTRUCT: {
      StringList *names = Take(&item->destruct.names);
      low.Add(out, PartialStmtDestruct(names, Take(&item->destruct.cases)));
      return out;
    }
    case PP_ASM:
      // The asm statement changes hands twice: to the piece here, and from it to GnuAsmAnalyze
      // when CheckPartialStmt checks the piece.
      low.Add(out, PartialStmtAsm(Take(&item->asm_stmt)));
      return out;
    case PP_STRUCT_DEF:
    case PP_UNION_DEF:
    case PP_ENUM_DEF:
    case PP_STRUCT_DECL:
    case PP_UNION_DECL:
    case PP_ENUM_DECL:
      // Only these kinds insist on an environment; the typedef look-ups for declarations settle
      // for false without one.
      ORVO_CHECK_AT("semantics/stmt_lower", env != nullptr);
      EnterAggregate(item, env);
      return out;
    case PP_PROOF_TAG:
    case PP_DIRECTIVE:
    case PP_PROOF_LINE:
    case PP_LET:
    case PP_FUNC_DEF:
    case PP_FUNC_DECL:
    case PP_EXTERN_COQ_TYPEDEF:
    case PP_EXTERN_COQ_TERMS:
    case PP_EXTERN_COQ_TYPES:
    case PP_EXTERN_COQ_FIELD:
    case PP_EXTERN_COQ_RECORD:
      return out;
  }
  FatalInternalError("ParsedStmtToPartialStmts: unknown item kind %d", item->kind);
}

// The items are only read: each case gets its own copies of the name, assertion and lists, even
// when several cases come from one item.
InvCase *AssertItemsToInvCases(const ParsedAssertItem *items) {
  // Converted from the last item to the first, each prepending its cases.
  int32_t count = 0;
  for (const ParsedAssertItem *it = items; it != nullptr; it = it->next) count++;
  // One slot more than needed, so an empty list does not ask for zero bytes.
  const ParsedAssertItem **order =
      static_cast<const ParsedAssertItem **>(xmalloc(sizeof(ParsedAssertItem *) * (count + 1)));
  count = 0;
  for (const ParsedAssertItem *it = items; it != nullptr; it = it->next) order[count++] = it;
  InvCase *cases = InvCaseListEmpty();
  auto prepend = [&cases](const ParsedAssertItem *it, const char *name) {
    cases = InvCaseNew(xstrdup(name), ParsedAssertionCopy(it->assertion), it->plain,
                       CopyNames(it->by_names), cases);
    cases->spec_name = xstrdup(it->spec_name);
    cases->branch_selectors = CopyNames(it->branch_selectors);
  };
  for (int32_t i = count - 1; i >= 0; i--) {
    const ParsedAssertItem *it = order[i];
    // A missing name list gives one case without a name; a list that is present but empty gives no
    // case at all.
    if (it->case_names == nullptr) {
      prepend(it, nullptr);
      continue;
    }
    // Names are walked forwards and each case is put in front, so an item with the names x and y
    // gives the case for y ahead of the one for x.
    for (const StringListNode *n = it->case_names->head; n != nullptr; n = n->next) {
      prepend(it, n->str);
    }
  }
  free(order);
  return cases;
}
