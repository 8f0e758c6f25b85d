// Statement pieces of a function body (PartialStmt), their lists, their text
// and the invariant cases (InvCase) through which the executor selects the
// cases of a loop invariant or an assertion block by name.
//
// The statement lowering turns each statement item of the parser into one or
// more pieces; the statement checks fill the executor forms (Cexpr,
// CSimpleCommand), the per-specification copies and the which-implies record;
// the statement-tree builder links the pieces; the executor runs them.
//
// Ownership: constructors take over what they are given, and PartialStmtFree
// releases every part of the payload, the executor forms included, except
// three things that belong to others: `exec_record` (the executor's), the
// asm unit of a PS_ASM_CALL (the executor's analysis), and the declared
// entities a PartialDecl records (the symbol environment's).
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/parse_tree.h"

struct BranchGroupList;
struct CSimpleCommand;
struct Cexpr;
struct IdList;
struct ParsedAsmStmt;
struct StringList;
struct SymbolEnv;
struct TypeAliasInfo;
struct WhichImpliesAnnot;

struct PartialStmt;
struct PartialStmtList;

enum PartialStmtKind : int32_t {
  PS_EXPR = 0,               // expr.command, expr.exec
  PS_BREAK = 1,              // none
  PS_GOTO = 2,               // label.name
  PS_LABEL = 3,              // label.name
  PS_CONTINUE = 4,           // none
  PS_RETURN = 5,             // ret.expr (may be null), ret.exec, ret.by_names (may be null)
  PS_WHILE = 6,              // cond.expr, cond.exec
  PS_IF = 7,                 // cond.expr, cond.exec
  PS_ELSE = 8,               // else_stmt.is_virtual
  PS_BLOCK_BEGIN = 9,        // none
  PS_BLOCK_END = 10,         // none
  PS_DO = 11,                // none
  PS_FOR = 12,               // for_stmt.init, for_stmt.cond_step (a PS_FOR_COND_STEP)
  PS_FOR_COND_STEP = 13,     // cond_step.cond (may be null), cond_step.exec, cond_step.step
  PS_SWITCH = 14,            // cond.expr, cond.exec
  PS_CASE = 15,              // cond.expr, cond.exec
  PS_DEFAULT = 16,           // none
  PS_INV = 17,               // inv.items, inv.transitions (may be null)
  PS_ASSERT = 18,            // assert_stmt.items, .branch_selectors, .mark
  PS_WHICH_IMPLIES = 19,     // which_implies.*
  PS_DO_STRATEGY = 20,       // do_strategy.name, .branch_selectors
  PS_GIVEN = 21,             // given.list, .branch_selectors, .declared
  PS_EMPTY = 22,             // none
  PS_BRANCH_NAME = 23,       // branch_name.cases
  PS_BRANCH_CLEAR = 24,      // branch_clear.names
  PS_BRANCH_JOIN = 25,       // branch_join.*
  PS_DESTRUCT = 26,          // destruct.names, destruct.cases
  PS_CASE_TRANSITION = 27,   // case_transition.transitions
  PS_LOCAL_DECL = 28,        // decls.list
  PS_TYPEDEF = 29,           // decls.list
  PS_PRINT_BREAKPOINT = 30,  // none
  PS_STRING_INIT = 31,       // string_init.name, string_init.init
  PS_ASM = 32,               // asm_stmt.stmt
  PS_ASM_CALL = 33,          // asm_call.unit (borrowed; made from a PS_ASM by the checks)
};

// One declaration of a PS_LOCAL_DECL or PS_TYPEDEF piece. The two entity
// slots are filled by the declaration check and borrowed.
struct PartialDecl {
  ParsedTypeSpec *spec;  // the piece's own copy
  ParsedDeclarator *declarator;
  ParsedInitializer *init;  // may be null
  ProgVar *var;
  TypeAliasInfo *alias;
};

struct PartialDeclList {
  PartialDecl *decl;
  PartialDeclList *next;
};

struct PartialStmt {
  int32_t kind;     // PartialStmtKind
  int32_t checked;  // set by the statement checks
  StringList *spec_selectors;
  StringList *branch_selectors;
  char *spec_name;           // the specification a per-specification copy belongs to
  PartialStmt *spec_copies;  // per-specification copies, chained through next
  PartialStmt *next;
  SourceLocation *start_loc;
  SourceLocation *end_loc;
  union {
    struct { ParsedCommand *command; CSimpleCommand *exec; } expr;
    struct { char *name; } label;
    struct { ParsedExpr *expr; Cexpr *exec; StringList *by_names; } ret;
    struct { ParsedExpr *expr; Cexpr *exec; } cond;
    struct { int32_t is_virtual; } else_stmt;
    struct { PartialStmtList *init; PartialStmt *cond_step; } for_stmt;
    struct { ParsedExpr *cond; Cexpr *exec; PartialStmt *step; } cond_step;
    struct { ParsedAssertItem *items; ParsedCaseTransition *transitions; } inv;
    struct {
      ParsedAssertItem *items;
      StringList *branch_selectors;
      char *mark;
    } assert_stmt;
    struct {
      ParsedAssertion *source;
      ParsedAssertion *target;
      WhichImpliesAnnot *annot;  // filled by the checks
      StringList *source_by;
      StringList *target_by;
      StringList *selectors_before;
      StringList *selectors_after;
    } which_implies;
    struct { char *name; StringList *branch_selectors; } do_strategy;
    struct {
      ParsedGiven *list;
      StringList *branch_selectors;
      IdList *declared;  // filled by the checks
    } given;
    struct { ParsedBranchCase *cases; } branch_name;
    struct { StringList *names; } branch_clear;
    struct {
      StringList *names;
      char *target;
      ParsedAssertion *assertion;
      int32_t plain;  // 0 when written with Assert
      StringList *by_names;
    } branch_join;
    struct { StringList *names; ParsedBranchCase *cases; } destruct;
    struct { ParsedCaseTransition *transitions; } case_transition;
    struct { PartialDeclList *list; } decls;
    struct { char *name; ParsedExpr *init; } string_init;
    struct { ParsedAsmStmt *stmt; } asm_stmt;
    struct { void *unit; } asm_call;
  };
  void *exec_record;          // the executor's; never released here
  StringList *matched_names;  // empty list from every constructor but PS_ASM's
  uint64_t extra;
};

struct PartialStmtListNode {
  PartialStmt *stmt;
  PartialStmtListNode *next;
};

// The empty list is null or a header without cells.
struct PartialStmtList {
  PartialStmtListNode *head;
  PartialStmtListNode *tail;
};

// ---- Constructors: a zeroed piece of the kind, locations empty ------------

PartialStmt *PartialStmtExpr(ParsedCommand *command);
PartialStmt *PartialStmtBreak();
PartialStmt *PartialStmtGoto(char *name);
PartialStmt *PartialStmtLabel(char *name);
PartialStmt *PartialStmtContinue();
PartialStmt *PartialStmtReturn(ParsedExpr *expr, StringList *by_names);
PartialStmt *PartialStmtWhile(ParsedExpr *cond);
PartialStmt *PartialStmtIf(ParsedExpr *cond);
PartialStmt *PartialStmtElse(int32_t is_virtual);
PartialStmt *PartialStmtBlockBegin();
PartialStmt *PartialStmtBlockEnd();
PartialStmt *PartialStmtDo();
PartialStmt *PartialStmtFor(PartialStmtList *init, PartialStmt *cond_step);
PartialStmt *PartialStmtForCondStep(ParsedExpr *cond, PartialStmt *step);
PartialStmt *PartialStmtSwitch(ParsedExpr *expr);
PartialStmt *PartialStmtCase(ParsedExpr *expr);
PartialStmt *PartialStmtDefault();
PartialStmt *PartialStmtInv(ParsedAssertItem *items, ParsedCaseTransition *transitions);
PartialStmt *PartialStmtAssert(ParsedAssertItem *items, StringList *branch_selectors, char *mark);
PartialStmt *PartialStmtWhichImplies(ParsedAssertion *source, ParsedAssertion *target,
                                     StringList *source_by, StringList *target_by,
                                     StringList *selectors_before, StringList *selectors_after);
PartialStmt *PartialStmtDoStrategy(char *name, StringList *branch_selectors);
PartialStmt *PartialStmtGiven(ParsedGiven *list, StringList *branch_selectors);
PartialStmt *PartialStmtEmpty();
PartialStmt *PartialStmtBranchName(ParsedBranchCase *cases);
PartialStmt *PartialStmtBranchClear(StringList *names);
PartialStmt *PartialStmtBranchJoin(StringList *names, char *target, ParsedAssertion *assertion,
                                   int32_t plain, StringList *by_names);
PartialStmt *PartialStmtDestruct(StringList *names, ParsedBranchCase *cases);
PartialStmt *PartialStmtCaseTransition(ParsedCaseTransition *transitions);
PartialStmt *PartialStmtLocalDecl(PartialDeclList *decls);
PartialStmt *PartialStmtTypedef(PartialDeclList *decls);
PartialStmt *PartialStmtPrintBreakpoint();
PartialStmt *PartialStmtStringInit(char *name, ParsedExpr *init);
// matched_names stays null; running out of memory is the fatal internal
// error "Cannot allocate asm source statement".
PartialStmt *PartialStmtAsm(ParsedAsmStmt *stmt);

// Replaces both locations by copies of the given ones (null leaves a slot
// empty); no effect on a null statement.
void PartialStmtSetLocations(PartialStmt *stmt, const SourceLocation *start,
                             const SourceLocation *end);
void PartialStmtSetExtra(PartialStmt *stmt, uint64_t extra);
bool PartialStmtIsLoopHead(const PartialStmt *stmt);  // while, do, for
// The branch annotations: which-implies, do-strategy, Given, branch name,
// clear and join, destruct. They are checked once per specification and
// run by the branch annotation executor. An unknown kind is the fatal
// internal error "PartialStmtIsBranchAnnotation: unknown statement kind %d".
bool PartialStmtIsBranchAnnotation(int32_t kind);

void PartialStmtFree(PartialStmt *stmt);  // null is fine

PartialDecl *PartialDeclNew(ParsedTypeSpec *spec, ParsedDeclarator *declarator);
PartialDecl *PartialDeclNewInit(ParsedTypeSpec *spec, ParsedDeclarator *declarator,
                                ParsedInitializer *init);
void PartialDeclFree(PartialDecl *decl);
PartialDeclList *PartialDeclListCons(PartialDecl *decl, PartialDeclList *list);
void PartialDeclListFree(PartialDeclList *list);  // cells and declarations

// ---- Statement lists -------------------------------------------------------

PartialStmtList *PartialStmtListNew();
// Appends at the tail, creating the header for a null list; returns the list.
PartialStmtList *PartialStmtListAppend(PartialStmt *stmt, PartialStmtList *list);
bool PartialStmtListIsEmpty(const PartialStmtList *list);
// Unlinks the cell and frees it with its statement.
void PartialStmtListRemove(PartialStmtList *list, PartialStmtListNode *cell);
PartialStmtList *PartialStmtListConcat(PartialStmtList *first, PartialStmtList *second);
PartialStmtList *PartialStmtListReverse(PartialStmtList *list);
// Only empty lists can be copied (to a new empty header); a list with cells
// is the fatal error "PartialStmtListNodeDeepCopy not implemented yet".
PartialStmtList *PartialStmtListDeepCopy(const PartialStmtList *list);
void PartialStmtListFree(PartialStmtList *list);  // statements, cells, header

// ---- Text --------------------------------------------------------------------

// "(ps type K): ", PrintIndentLevel blanks (not for for-statements and asm),
// then the piece; "PartialStmt: NULL\n" for null. Caller frees.
char *PartialStmtToString(const PartialStmt *stmt);
void PartialStmtPrint(FILE *out, const PartialStmt *stmt);
void PartialStmtPrintStdout(const PartialStmt *stmt);
char *PartialStmtListToString(const PartialStmtList *list);
void PartialStmtListPrint(FILE *out, const PartialStmtList *list);
void PartialStmtListPrintStdout(const PartialStmtList *list);
// The numbers a PS_ASM_CALL shows (unit id, operand count, group count) live
// in the executor's analysis, which installs this hook; without one the
// rendering of a PS_ASM_CALL is a fatal internal error. Null removes it.
using PartialStmtAsmCallCounts = void (*)(const void *unit, uint32_t *id, uint32_t *operands,
                                          uint32_t *groups);
void PartialStmtSetAsmCallHook(PartialStmtAsmCallCounts hook);
void PartialStmtAsmCallHookReset();
// A command as written: "++x", "x--", "x += 1", or its expression; "" for null.
char *ParsedCommandToString(const ParsedCommand *command);

// ---- Parts that other layers own ----------------------------------------------

// A piece holds the executor's forms (Cexpr, CSimpleCommand) and semantic
// analysis's which-implies record, and an invariant case the states gathered
// at it; the front end knows none of them, so it releases them through these
// releasers, which the owning modules install as they are linked in. A part
// present without its releaser is a fatal internal error.
void PartialStmtSetCexprFree(void (*release)(Cexpr *expr));
void PartialStmtSetSimpleCommandFree(void (*release)(CSimpleCommand *command));
void PartialStmtSetWhichImpliesAnnotFree(void (*release)(WhichImpliesAnnot *record));
void InvCaseSetStatesFree(void (*release)(BranchGroupList *states));

// ---- Invariant cases ---------------------------------------------------------

// One case of a loop invariant or an assertion block as the executor sees it.
struct InvCase {
  StringList *branch_selectors;
  char *spec_name;
  char *case_name;  // null for an unnamed case
  ParsedAssertion *assertion;
  int32_t plain;
  StringList *by_names;
  BranchGroupList *states;  // the states gathered for the case; null is empty
  InvCase *next;
};

// True when the selector is present and is "all" or names the case; an
// unnamed case answers to "unnamed".
bool InvCaseNameMatches(const char *case_name, const char *selector);
// 1 for an absent list; else the 1-based position of the first selector
// that matches the case, 0 when none does.
int32_t InvCaseSelectorIndex(const char *case_name, const StringList *selectors);
InvCase *InvCaseListEmpty();
// No selectors, no specification name, no states; takes over its arguments.
InvCase *InvCaseNew(char *case_name, ParsedAssertion *assertion, int32_t plain,
                    StringList *by_names, InvCase *next);
// Releases every case with what it holds, the gathered states included.
void InvCaseListFree(InvCase *list);
// The gathered states print in the selected assertion format through
// InvCaseStatesPrintByFormat (assertions/format_dispatch.h).
