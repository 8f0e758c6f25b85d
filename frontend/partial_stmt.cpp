// Statement pieces: construction, lists, release and invariant cases.
#include "frontend/partial_stmt.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/list.h"
#include "common/list_scheme.h"
#include "common/memory.h"
#include "frontend/inline_asm.h"
#include "frontend/parsed_assertion.h"

// ---- Constructors ----------------------------------------------------------------

namespace {

// Every piece except the PS_ASM one is built here. Zeroing makes each payload pointer start as
// null, so a constructor sets just the slots it has values for, and FreePayload can later tell a
// slot that was never filled from one that owns something. matched_names is the exception: it
// starts as a fresh list, which PartialStmtFree releases.
PartialStmt *NewStmt(PartialStmtKind kind) {
  PartialStmt *stmt = static_cast<PartialStmt *>(xmalloc(sizeof(PartialStmt)));
  memset(stmt, 0, sizeof(PartialStmt));
  stmt->kind = kind;
  stmt->matched_names = StringListNew();
  return stmt;
}

// Shared by while, if, switch and case, which keep their expression in the same cond slot;
// FreePayload releases the four kinds through one branch for that reason. cond.exec stays null
// until something else fills it.
PartialStmt *NewCond(PartialStmtKind kind, ParsedExpr *expr) {
  PartialStmt *stmt = NewStmt(kind);
  stmt->cond.expr = expr;
  return stmt;
}

// Takes over name. FreePayload passes it to free(), so it must come from malloc or a compatible
// allocator, not from a literal or a borrowed buffer.
PartialStmt *NewLabel(PartialStmtKind kind, char *name) {
  PartialStmt *stmt = NewStmt(kind);
  stmt->label.name = name;
  return stmt;
}

// The list is taken over whole: releasing the piece releases each cell, its declaration and the
// parsed parts of that declaration.
PartialStmt *NewDecls(PartialStmtKind kind, PartialDeclList *decls) {
  PartialStmt *stmt = NewStmt(kind);
  stmt->decls.list = decls;
  return stmt;
}

}  // namespace

// Only the parsed command is set. expr.exec remains null from the zeroed piece, and both are
// released with it when present.
PartialStmt *PartialStmtExpr(ParsedCommand *command) {
  PartialStmt *stmt = NewStmt(PS_EXPR);
  stmt->expr.command = command;
  return stmt;
}

PartialStmt *PartialStmtBreak() { return NewStmt(PS_BREAK); }
PartialStmt *PartialStmtGoto(char *name) { return NewLabel(PS_GOTO, name); }
PartialStmt *PartialStmtLabel(char *name) { return NewLabel(PS_LABEL, name); }
PartialStmt *PartialStmtContinue() { return NewStmt(PS_CONTINUE); }

// Both arguments may be null, as for a plain return without a value or names; the piece owns
// whatever is passed.
PartialStmt *PartialStmtReturn(ParsedExpr *expr, StringList *by_names) {
  PartialStmt *stmt = NewStmt(PS_RETURN);
  stmt->ret.expr = expr;
  stmt->ret.by_names = by_names;
  return stmt;
}

PartialStmt *PartialStmtWhile(ParsedExpr *cond) { return NewCond(PS_WHILE, cond); }
PartialStmt *PartialStmtIf(ParsedExpr *cond) { return NewCond(PS_IF, cond); }

PartialStmt *PartialStmtElse(int32_t is_virtual) {
  PartialStmt *stmt = NewStmt(PS_ELSE);
  stmt->else_stmt.is_virtual = is_virtual;
  return stmt;
}

PartialStmt *PartialStmtBlockBegin() { return NewStmt(PS_BLOCK_BEGIN); }
PartialStmt *PartialStmtBlockEnd() { return NewStmt(PS_BLOCK_END); }
PartialStmt *PartialStmtDo() { return NewStmt(PS_DO); }

// A for head is a small tree rather than a flat record: init is a list of pieces, and cond_step is
// a single piece meant to come from PartialStmtForCondStep, which in turn holds the step as
// another piece. Releasing the head therefore recurses through PartialStmtFree for all of them, so
// none of these may also be released by the caller.
PartialStmt *PartialStmtFor(PartialStmtList *init, PartialStmt *cond_step) {
  PartialStmt *stmt = NewStmt(PS_FOR);
  stmt->for_stmt.init = init;
  stmt->for_stmt.cond_step = cond_step;
  return stmt;
}

// The condition sits beside a nested step piece, with cond_step.exec left null. This piece is not
// a loop head by itself: PartialStmtIsLoopHead accepts PS_FOR but not PS_FOR_COND_STEP.
PartialStmt *PartialStmtForCondStep(ParsedExpr *cond, PartialStmt *step) {
  PartialStmt *stmt = NewStmt(PS_FOR_COND_STEP);
  stmt->cond_step.cond = cond;
  stmt->cond_step.step = step;
  return stmt;
}

PartialStmt *PartialStmtSwitch(ParsedExpr *expr) { return NewCond(PS_SWITCH, expr); }
PartialStmt *PartialStmtCase(ParsedExpr *expr) { return NewCond(PS_CASE, expr); }
PartialStmt *PartialStmtDefault() { return NewStmt(PS_DEFAULT); }

PartialStmt *PartialStmtInv(ParsedAssertItem *items, ParsedCaseTransition *transitions) {
  PartialStmt *stmt = NewStmt(PS_INV);
  stmt->inv.items = items;
  stmt->inv.transitions = transitions;
  return stmt;
}

PartialStmt *PartialStmtAssert(ParsedAssertItem *items, StringList *branch_selectors, char *mark) {
  PartialStmt *stmt = NewStmt(PS_ASSERT);
  stmt->assert_stmt.items = items;
  stmt->assert_stmt.branch_selectors = branch_selectors;
  stmt->assert_stmt.mark = mark;
  return stmt;
}

// The parameter order differs from PartialProgramWhichImplies: here both assertions come first and
// then both name lists, while there each assertion is followed by its own list. The four
// StringList arguments share one type, so swapping two of them still compiles.
PartialStmt *PartialStmtWhichImplies(ParsedAssertion *source, ParsedAssertion *target,
                                     StringList *source_by, StringList *target_by,
                                     StringList *selectors_before, StringList *selectors_after) {
  PartialStmt *stmt = NewStmt(PS_WHICH_IMPLIES);
  stmt->which_implies.source = source;
  stmt->which_implies.target = target;
  stmt->which_implies.source_by = source_by;
  stmt->which_implies.target_by = target_by;
  stmt->which_implies.selectors_before = selectors_before;
  stmt->which_implies.selectors_after = selectors_after;
  return stmt;
}

PartialStmt *PartialStmtDoStrategy(char *name, StringList *branch_selectors) {
  PartialStmt *stmt = NewStmt(PS_DO_STRATEGY);
  stmt->do_strategy.name = name;
  stmt->do_strategy.branch_selectors = branch_selectors;
  return stmt;
}

// given.declared is not a parameter; it starts null, and FreePayload releases it as an id list
// along with the parsed parts.
PartialStmt *PartialStmtGiven(ParsedGiven *list, StringList *branch_selectors) {
  PartialStmt *stmt = NewStmt(PS_GIVEN);
  stmt->given.list = list;
  stmt->given.branch_selectors = branch_selectors;
  return stmt;
}

PartialStmt *PartialStmtEmpty() { return NewStmt(PS_EMPTY); }

PartialStmt *PartialStmtBranchName(ParsedBranchCase *cases) {
  PartialStmt *stmt = NewStmt(PS_BRANCH_NAME);
  stmt->branch_name.cases = cases;
  return stmt;
}

PartialStmt *PartialStmtBranchClear(StringList *names) {
  PartialStmt *stmt = NewStmt(PS_BRANCH_CLEAR);
  stmt->branch_clear.names = names;
  return stmt;
}

// All pointer arguments are taken over, and target is later released with free(). plain is just a
// number stored with the piece and needs no release.
PartialStmt *PartialStmtBranchJoin(StringList *names, char *target, ParsedAssertion *assertion,
                                   int32_t plain, StringList *by_names) {
  PartialStmt *stmt = NewStmt(PS_BRANCH_JOIN);
  stmt->branch_join.names = names;
  stmt->branch_join.target = target;
  stmt->branch_join.assertion = assertion;
  stmt->branch_join.plain = plain;
  stmt->branch_join.by_names = by_names;
  return stmt;
}

PartialStmt *PartialStmtDestruct(StringList *names, ParsedBranchCase *cases) {
  PartialStmt *stmt = NewStmt(PS_DESTRUCT);
  stmt->destruct.names = names;
  stmt->destruct.cases = cases;
  return stmt;
}

PartialStmt *PartialStmtCaseTransition(ParsedCaseTransition *transitions) {
  PartialStmt *stmt = NewStmt(PS_CASE_TRANSITION);
  stmt->case_transition.transitions = transitions;
  return stmt;
}

PartialStmt *PartialStmtLocalDecl(PartialDeclList *decls) { return NewDecls(PS_LOCAL_DECL, decls); }
PartialStmt *PartialStmtTypedef(PartialDeclList *decls) { return NewDecls(PS_TYPEDEF, decls); }
PartialStmt *PartialStmtPrintBreakpoint() { return NewStmt(PS_PRINT_BREAKPOINT); }

PartialStmt *PartialStmtStringInit(char *name, ParsedExpr *init) {
  PartialStmt *stmt = NewStmt(PS_STRING_INIT);
  stmt->string_init.name = name;
  stmt->string_init.init = init;
  return stmt;
}

// Allocates directly instead of going through NewStmt, so an allocation failure is reported with
// its own message and matched_names stays null rather than pointing to an empty list.
PartialStmt *PartialStmtAsm(ParsedAsmStmt *asm_stmt) {
  PartialStmt *stmt = static_cast<PartialStmt *>(malloc(sizeof(PartialStmt)));
  if (stmt == nullptr) FatalInternalError("Cannot allocate asm source statement");
  memset(stmt, 0, sizeof(PartialStmt));
  stmt->kind = PS_ASM;
  stmt->asm_stmt.stmt = asm_stmt;
  return stmt;
}

// Stores copies, so the caller keeps ownership of start and end. The old locations are released
// before the copies are made, so neither argument may point to a location already held by this
// piece.
void PartialStmtSetLocations(PartialStmt *stmt, const SourceLocation *start,
                             const SourceLocation *end) {
  if (stmt == nullptr) return;
  SourceLocationFree(stmt->start_loc);
  SourceLocationFree(stmt->end_loc);
  stmt->start_loc = SourceLocationCopy(start);
  stmt->end_loc = SourceLocationCopy(end);
}

void PartialStmtSetExtra(PartialStmt *stmt, uint64_t extra) {
  if (stmt != nullptr) stmt->extra = extra;
}

// Null counts as no loop head, so callers can pass the result of a lookup unchecked. A do counts
// at its opening keyword, the same as while and for.
bool PartialStmtIsLoopHead(const PartialStmt *stmt) {
  return stmt != nullptr &&
         (stmt->kind == PS_WHILE || stmt->kind == PS_DO || stmt->kind == PS_FOR);
}

// Takes the raw number rather than a piece, so a caller can ask before it has built one.
// PS_ASSERT, PS_INV and PS_CASE_TRANSITION are deliberately in the false group although they too
// carry annotation data.
bool PartialStmtIsBranchAnnotation(int32_t kind) {
  // The switch has no default, which lets a compiler warn when a new enumerator is not sorted into
  // either group. A number outside the enumeration falls through to the fatal error below instead
  // of getting a silent false.
  switch (static_cast<PartialStmtKind>(kind)) {
    case PS_WHICH_IMPLIES:
    case PS_DO_STRATEGY:
    case PS_GIVEN:
    case PS_BRANCH_NAME:
    case PS_BRANCH_CLEAR:
    case PS_BRANCH_JOIN:
    case PS_DESTRUCT:
      return true;
    case PS_EXPR:
    case PS_BREAK:
    case PS_GOTO:
    case PS_LABEL:
    case PS_CONTINUE:
    case PS_RETURN:
    case PS_WHILE:
    case PS_IF:
    case PS_ELSE:
    case PS_BLOCK_BEGIN:
    case PS_BLOCK_END:
    case PS_DO:
    case PS_FOR:
    case PS_FOR_COND_STEP:
    case PS_SWITCH:
    case PS_CASE:
    case PS_DEFAULT:
    case PS_INV:
    case PS_ASSERT:
    case PS_EMPTY:
    case PS_CASE_TRANSITION:
    case PS_LOCAL_DECL:
    case PS_TYPEDEF:
    case PS_PRINT_BREAKPOINT:
    case PS_STRING_INIT:
    case PS_ASM:
    case PS_ASM_CALL:
      return false;
  }
  FatalInternalError("PartialStmtIsBranchAnnotation: unknown statement kind %d", kind);
}

// ---- Declarations ----------------------------------------------------------------

PartialDecl *PartialDeclNew(ParsedTypeSpec *spec, ParsedDeclarator *declarator) {
  return PartialDeclNewInit(spec, declarator, nullptr);
}

// The memory is not zeroed here, so a field added to PartialDecl must also be given a value in
// this function. var and alias start null and are not among the arguments.
PartialDecl *PartialDeclNewInit(ParsedTypeSpec *spec, ParsedDeclarator *declarator,
                                ParsedInitializer *init) {
  PartialDecl *decl = static_cast<PartialDecl *>(xmalloc(sizeof(PartialDecl)));
  decl->spec = spec;
  decl->declarator = declarator;
  decl->init = init;
  decl->var = nullptr;
  decl->alias = nullptr;
  return decl;
}

// Releases only the parsed parts. var and alias are left alone, so whoever sets them must keep
// their targets owned elsewhere.
void PartialDeclFree(PartialDecl *decl) {
  if (decl == nullptr) return;
  ParsedTypeSpecFree(decl->spec);
  ParsedDeclaratorFree(decl->declarator);
  ParsedInitializerFree(decl->init);
  free(decl);
}

// Adds at the front, so building a list by repeated calls reverses it: adding a and then b gives
// b, a. To keep source order, add the last declaration first.
PartialDeclList *PartialDeclListCons(PartialDecl *decl, PartialDeclList *list) {
  PartialDeclList *cell = static_cast<PartialDeclList *>(xmalloc(sizeof(PartialDeclList)));
  cell->decl = decl;
  cell->next = list;
  return cell;
}

void PartialDeclListFree(PartialDeclList *list) {
  // The next pointer is read before the cell is freed, and the loop avoids recursion, so a long
  // list costs no stack.
  while (list != nullptr) {
    PartialDeclList *next = list->next;
    PartialDeclFree(list->decl);
    free(list);
    list = next;
  }
}

// ---- Statement lists -------------------------------------------------------------

template <>
struct list_scheme::Elements<PartialStmtListNode> {
  // The element hook for the generic list code: releasing a list releases the statements in it,
  // not just the nodes. With the PS_FOR branch of FreePayload this makes release mutually
  // recursive.
  static void Release(PartialStmtListNode *node) { PartialStmtFree(node->stmt); }
};

PartialStmtList *PartialStmtListNew() { return list_scheme::NewHeader<PartialStmtList>(); }

// The statement comes first and the list second. The node stores the pointer itself, so one
// statement must not be put in two lists that are both released.
PartialStmtList *PartialStmtListAppend(PartialStmt *stmt, PartialStmtList *list) {
  PartialStmtListNode *cell = list_scheme::NewNode<PartialStmtListNode>();
  cell->stmt = stmt;
  return list_scheme::AppendNode(cell, list);
}

bool PartialStmtListIsEmpty(const PartialStmtList *list) { return list_scheme::IsEmpty(list); }

void PartialStmtListRemove(PartialStmtList *list, PartialStmtListNode *cell) {
  list_scheme::RemoveNode(list, cell);
}

PartialStmtList *PartialStmtListConcat(PartialStmtList *first, PartialStmtList *second) {
  return list_scheme::Concat(first, second);
}

PartialStmtList *PartialStmtListReverse(PartialStmtList *list) {
  return list_scheme::Reverse(list);
}

PartialStmtList *PartialStmtListDeepCopy(const PartialStmtList *list) {
  if (!PartialStmtListIsEmpty(list)) {
    FatalSyntaxError("PartialStmtListNodeDeepCopy not implemented yet");
  }
  return PartialStmtListNew();
}

void PartialStmtListFree(PartialStmtList *list) { list_scheme::Free(list); }

namespace {

// The releasers of the parts that other layers own.
void (*cexpr_free)(Cexpr *) = nullptr;
// These pointers have constant initialisers, so they are null before any dynamic initialisation
// runs. A setter called from another file's static initialiser therefore cannot have its value
// overwritten afterwards.
void (*simple_command_free)(CSimpleCommand *) = nullptr;
void (*which_implies_annot_free)(WhichImpliesAnnot *) = nullptr;
void (*branch_groups_free)(BranchGroupList *) = nullptr;

}  // namespace

// Installed statically by the owners of the parts (see the header).
void PartialStmtSetCexprFree(void (*release)(Cexpr *expr)) { cexpr_free = release; }

// Keeps one releaser per part type; a second call replaces the first. It has to run before the
// first piece with a non-null expr.exec is released.
void PartialStmtSetSimpleCommandFree(void (*release)(CSimpleCommand *command)) {
  simple_command_free = release;
}

void PartialStmtSetWhichImpliesAnnotFree(void (*release)(WhichImpliesAnnot *record)) {
  which_implies_annot_free = release;
}

void InvCaseSetStatesFree(void (*release)(BranchGroupList *states)) {
  branch_groups_free = release;
}

// ---- Release -----------------------------------------------------------------------

namespace {

// Null is checked before the releaser, so a program that never attaches such a part needs no
// releaser installed. A part that is present without a releaser is fatal rather than silently
// leaked.
template <typename T>
void ReleaseOwned(T *part, void (*release)(T *), const char *what) {
  if (part == nullptr) return;
  if (release == nullptr) FatalInternalError("no releaser of %s is installed", what);
  release(part);
}

void CexprFree(Cexpr *expr) { ReleaseOwned(expr, cexpr_free, "Cexpr"); }

void CSimpleCommandFree(CSimpleCommand *command) {
  ReleaseOwned(command, simple_command_free, "CSimpleCommand");
}

void WhichImpliesAnnotFree(WhichImpliesAnnot *record) {
  ReleaseOwned(record, which_implies_annot_free, "WhichImpliesAnnot");
}

void BranchGroupListFree(BranchGroupList *states) {
  ReleaseOwned(states, branch_groups_free, "BranchGroupList");
}

// The payload of the kind. A kind outside the table owns nothing that this
// module knows of and releases nothing of its own.
bool FreePayload(PartialStmt *stmt) {
  // kind alone decides which slots are released, so changing kind after construction without
  // moving the payload would release the wrong ones. As in PartialStmtIsBranchAnnotation, leaving
  // out a default lets a compiler point out a missing kind.
  switch (static_cast<PartialStmtKind>(stmt->kind)) {
    case PS_EXPR:
      ParsedCommandFree(stmt->expr.command);
      CSimpleCommandFree(stmt->expr.exec);
      return true;
    case PS_GOTO:
    case PS_LABEL:
      free(stmt->label.name);
      return true;
    case PS_RETURN:
      ParsedExprFree(stmt->ret.expr);
      CexprFree(stmt->ret.exec);
      StringListFree(stmt->ret.by_names);
      return true;
    case PS_WHILE:
    case PS_IF:
    case PS_SWITCH:
    case PS_CASE:
      ParsedExprFree(stmt->cond.expr);
      CexprFree(stmt->cond.exec);
      return true;
    case PS_FOR:
      // The init list and the nested condition piece go back through PartialStmtFree, which
      // handles their own locations, names and payloads too.
      PartialStmtListFree(stmt->for_stmt.init);
      PartialStmtFree(stmt->for_stmt.cond_step);
      return true;
    case PS_FOR_COND_STEP:
      ParsedExprFree(stmt->cond_step.cond);
      CexprFree(stmt->cond_step.exec);
      PartialStmtFree(stmt->cond_step.step);
      return true;
    case PS_INV:
      ParsedAssertItemListFree(stmt->inv.items);
      ParsedCaseTransitionListFree(stmt->inv.transitions);
      return true;
    case PS_ASSERT:
      ParsedAssertItemListFree(stmt->assert_stmt.items);
      StringListFree(stmt->assert_stmt.branch_selectors);
      free(stmt->assert_stmt.mark);
      return true;
    case PS_WHICH_IMPLIES:
      ParsedAssertionFree(stmt->which_implies.source);
      ParsedAssertionFree(stmt->which_implies.target);
      WhichImpliesAnnotFree(stmt->which_implies.annot);
      StringListFree(stmt->which_implies.source_by);
      StringListFree(stmt->which_implies.target_by);
      StringListFree(stmt->which_implies.selectors_before);
      StringListFree(stmt->which_implies.selectors_after);
      return true;
    case PS_DO_STRATEGY:
      free(stmt->do_strategy.name);
      StringListFree(stmt->do_strategy.branch_selectors);
      return true;
    case PS_GIVEN:
      ParsedGivenListFree(stmt->given.list);
      StringListFree(stmt->given.branch_selectors);
      IdListFree(stmt->given.declared);
      return true;
    // NOTE: the cases of Branch name and Destruct are released whole, names
    // and assertions included; nothing takes them out of a piece, so
    // releasing only the cells would lose them.
    case PS_BRANCH_NAME:
      ParsedBranchCaseListFree(stmt->branch_name.cases);
      return true;
    case PS_BRANCH_CLEAR:
      StringListFree(stmt->branch_clear.names);
      return true;
    case PS_BRANCH_JOIN:
      StringListFree(stmt->branch_join.names);
      free(stmt->branch_join.target);
      ParsedAssertionFree(stmt->branch_join.assertion);
      StringListFree(stmt->branch_join.by_names);
      return true;
    case PS_DESTRUCT:
      StringListFree(stmt->destruct.names);
      ParsedBranchCaseListFree(stmt->destruct.cases);
      return true;
    case PS_CASE_TRANSITION:
      ParsedCaseTransitionListFree(stmt->case_transition.transitions);
      return true;
    case PS_LOCAL_DECL:
    case PS_TYPEDEF:
      PartialDeclListFree(stmt->decls.list);
      return true;
    case PS_STRING_INIT:
      free(stmt->string_init.name);
      ParsedExprFree(stmt->string_init.init);
      return true;
    case PS_ASM:
      ParsedAsmStmtFree(stmt->asm_stmt.stmt);
      return true;
    case PS_BREAK:
    case PS_CONTINUE:
    case PS_ELSE:
    case PS_BLOCK_BEGIN:
    case PS_BLOCK_END:
    case PS_DO:
    case PS_DEFAULT:
    case PS_EMPTY:
    case PS_PRINT_BREAKPOINT:
    case PS_ASM_CALL:  // the unit is the executor's analysis
      return true;
  }
  return false;
}

}  // namespace

// Releases one piece and what it owns, but does not follow stmt->next; walking a chain is up to
// its holder. The extra value is a plain number and is not released.
void PartialStmtFree(PartialStmt *stmt) {
  if (stmt == nullptr) return;
  StringListFree(stmt->spec_selectors);
  StringListFree(stmt->branch_selectors);
  free(stmt->spec_name);
  // The copies are chained through their own next fields, so next must be read before the copy is
  // freed. With copies A and B, A is released, then B, then the rest of this piece; copies nested
  // under A go with A.
  for (PartialStmt *copy = stmt->spec_copies; copy != nullptr;) {
    PartialStmt *next = copy->next;
    PartialStmtFree(copy);
    copy = next;
  }
  FreePayload(stmt);
  SourceLocationFree(stmt->start_loc);
  SourceLocationFree(stmt->end_loc);
  StringListFree(stmt->matched_names);
  free(stmt);
}

// ---- Invariant cases -----------------------------------------------------------

bool InvCaseNameMatches(const char *case_name, const char *selector) {
  if (selector == nullptr) return false;
  return strcmp(selector, "all") == 0 ||
         strcmp(selector, case_name != nullptr ? case_name : "unnamed") == 0;
}

// Returns a 1-based position so that 0 can mean no match. A null list means no restriction and
// gives 1, whereas a list that exists but is empty gives 0. For the selectors x, all, the case x
// gives 1 and the case y gives 2; the first match wins, so all, x gives 1 for both.
int32_t InvCaseSelectorIndex(const char *case_name, const StringList *selectors) {
  if (selectors == nullptr) return 1;
  int32_t position = 1;
  for (const StringListNode *n = selectors->head; n != nullptr; n = n->next, position++) {
    if (InvCaseNameMatches(case_name, n->str)) return position;
  }
  return 0;
}

InvCase *InvCaseListEmpty() { return nullptr; }

// Puts the new case in front of next, so a list is built from its last case backwards, starting
// from InvCaseListEmpty(). The strings, assertion and name list are taken over. The memory is not
// zeroed, so any new field needs a value here.
InvCase *InvCaseNew(char *case_name, ParsedAssertion *assertion, int32_t plain,
                    StringList *by_names, InvCase *next) {
  InvCase *c = static_cast<InvCase *>(xmalloc(sizeof(InvCase)));
  c->branch_selectors = nullptr;
  c->spec_name = nullptr;
  c->case_name = case_name;
  c->assertion = assertion;
  c->plain = plain;
  c->by_names = by_names;
  c->states = nullptr;
  c->next = next;
  return c;
}

// Releases every case in the chain along with its parts, including branch_selectors, spec_name and
// states that were filled in after InvCaseNew; whatever is stored there must be owned by the case.
// A non-null states needs the releaser set through InvCaseSetStatesFree.
void InvCaseListFree(InvCase *list) {
  while (list != nullptr) {
    InvCase *next = list->next;
    BranchGroupListFree(list->states);
    StringListFree(list->branch_selectors);
    free(list->spec_name);
    free(list->case_name);
    ParsedAssertionFree(list->assertion);
    StringListFree(list->by_names);
    free(list);
    list = next;
  }
}
