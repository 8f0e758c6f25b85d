// Elaborated program records: typed commands (InternalCommand), statements
// (InternalStmt) and switch cases (InternalCase) over the typed expressions
// of semantics/internal_expr.h, with a debug printer that writes all of them
// to standard output as indented C-like text; and FuncSpecDispose.
//
// Together they form a complete, printable form of an elaborated function
// body; the verification road does not build them.
//
// Ownership: a record owns its expressions, commands, sub-statements, cases,
// texts, invariant and assertion lists and local specifications, and one
// reference on each CType slot of a command. Environment records (ProgVar,
// TypeAliasInfo, RecordInfo, EnumInfo) are borrowed.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"
#include "semantics/internal_expr.h"

struct AssertionList;
struct EnumInfo;
struct FuncSpec;
struct RecordInfo;
struct SymbolEnv;
struct TypeAliasInfo;

enum InternalCommandKind : int32_t {
  IC_EXPR = 0,    // expr
  IC_ASSIGN = 1,  // op (ParsedAssignOp), expr (target), value, types[0] (computed in), types[1] (target)
  IC_INCDEC = 2,  // op (0 ++x, 1 x++, 2 --x, 3 x--), expr (operand), types[0..2] (step, one, operand)
};

struct InternalCommand {
  int32_t kind;
  int32_t op;
  InternalExpr *expr;
  InternalExpr *value;
  CType *types[3];  // one reference each; may be null
};

// The CType arguments gain one reference each (null slots stay null).
InternalCommand *InternalCommandExpr(InternalExpr *expr);
InternalCommand *InternalCommandAssign(int32_t op, InternalExpr *target, InternalExpr *value,
                                       CType *op_type, CType *target_type);
InternalCommand *InternalCommandIncDec(int32_t code, InternalExpr *operand, CType *step_type,
                                       CType *one_type, CType *operand_type);
void InternalCommandFree(InternalCommand *command);  // null is fine

// A checked ParsedCommand as an InternalCommand: the expressions translated
// with ParsedExprToInternalExpr, the type slots the checks filled kept. A
// null command is a fatal syntax error.
InternalCommand *TranslateParsedCommand(const ParsedCommand *command);

struct InternalStmt;
struct InternalCaseList;

enum InternalStmtKind : int32_t {
  IS_DECL = 0,          // var
  IS_TYPEDEF = 1,       // alias
  IS_COMMAND = 2,       // command
  IS_SEQ = 3,           // seq.first, seq.rest
  IS_IF = 4,            // if_stmt.cond, .then_branch, .else_branch (may be null)
  IS_SWITCH = 5,        // switch_stmt.expr, .cases
  IS_WHILE = 6,         // loop.inv (may be null), .partial, .cond, .body
  IS_DO_WHILE = 7,      // loop.inv, .partial, .cond, .body
  IS_FOR = 8,           // loop.inv, .partial, .init, .cond, .step (each may be null), .body
  IS_BREAK = 9,         // none
  IS_CONTINUE = 10,     // none
  IS_RETURN = 11,       // ret (may be null)
  IS_ASSERT = 12,       // assertion.partial, .list
  IS_LOCAL_SPEC = 13,   // specs (chained through next)
  IS_DO_ANNOT = 14,     // text
  IS_SKIP = 15,         // none
  IS_BLOCK = 16,        // body
  IS_PROOF_MARKER = 17, // text (the name)
  IS_STRUCT_DEF = 18,   // record
  IS_STRUCT_DECL = 19,  // record
  IS_UNION_DEF = 20,    // record
  IS_UNION_DECL = 21,   // record
  IS_ENUM_DEF = 22,     // enum_info
  IS_ENUM_DECL = 23,    // enum_info
};

struct InternalStmt {
  int32_t kind;
  union {
    ProgVar *var;
    TypeAliasInfo *alias;
    InternalCommand *command;
    struct { InternalStmt *first; InternalStmt *rest; } seq;
    struct { InternalExpr *cond; InternalStmt *then_branch; InternalStmt *else_branch; } if_stmt;
    struct { InternalExpr *expr; InternalCaseList *cases; } switch_stmt;
    struct {
      AssertionList *inv;
      int32_t partial;
      InternalCommand *init;  // for only
      InternalExpr *cond;
      InternalCommand *step;  // for only
      InternalStmt *body;
    } loop;
    InternalExpr *ret;
    struct { int32_t partial; AssertionList *list; } assertion;
    FuncSpec *specs;
    char *text;
    InternalStmt *body;
    RecordInfo *record;
    EnumInfo *enum_info;
  };
};

enum InternalCaseKind : int32_t {
  ICASE_CASE = 0,     // label, body
  ICASE_DEFAULT = 1,  // body
};

struct InternalCase {
  int32_t kind;
  InternalExpr *label;
  InternalStmt *body;
};

// Cells {case, next}; null is the empty list.
struct InternalCaseList {
  InternalCase *item;
  InternalCaseList *next;
};

// Constructors, one per kind, payload in the order of the kinds above.
InternalStmt *InternalStmtDecl(ProgVar *var);
InternalStmt *InternalStmtTypedef(TypeAliasInfo *alias);
InternalStmt *InternalStmtCommand(InternalCommand *command);
InternalStmt *InternalStmtSeq(InternalStmt *first, InternalStmt *rest);
InternalStmt *InternalStmtIf(InternalExpr *cond, InternalStmt *then_branch,
                             InternalStmt *else_branch);
InternalStmt *InternalStmtSwitch(InternalExpr *expr, InternalCaseList *cases);
InternalStmt *InternalStmtWhile(AssertionList *inv, int32_t partial, InternalExpr *cond,
                                InternalStmt *body);
InternalStmt *InternalStmtDoWhile(AssertionList *inv, int32_t partial, InternalExpr *cond,
                                  InternalStmt *body);
InternalStmt *InternalStmtFor(AssertionList *inv, int32_t partial, InternalCommand *init,
                              InternalExpr *cond, InternalCommand *step, InternalStmt *body);
InternalStmt *InternalStmtBreak();
InternalStmt *InternalStmtContinue();
InternalStmt *InternalStmtReturn(InternalExpr *expr);
InternalStmt *InternalStmtAssert(int32_t partial, AssertionList *list);
InternalStmt *InternalStmtLocalSpec(FuncSpec *specs);
InternalStmt *InternalStmtDoAnnot(char *text);
InternalStmt *InternalStmtSkip();
InternalStmt *InternalStmtBlock(InternalStmt *body);
InternalStmt *InternalStmtProofMarker(char *name);
InternalStmt *InternalStmtStructDef(RecordInfo *record);
InternalStmt *InternalStmtStructDecl(RecordInfo *record);
InternalStmt *InternalStmtUnionDef(RecordInfo *record);
InternalStmt *InternalStmtUnionDecl(RecordInfo *record);
InternalStmt *InternalStmtEnumDef(EnumInfo *enum_info);
InternalStmt *InternalStmtEnumDecl(EnumInfo *enum_info);
void InternalStmtFree(InternalStmt *stmt);  // null is fine

InternalCase *InternalCaseNew(InternalExpr *label, InternalStmt *body);
InternalCase *InternalCaseDefault(InternalStmt *body);
InternalCaseList *InternalCaseListCons(InternalCase *item, InternalCaseList *rest);
void InternalCaseFree(InternalCase *item);
void InternalCaseListFree(InternalCaseList *list);  // cells and cases

// ---- Debug printers (standard output) ----------------------------------------
//
// Expressions print fully parenthesised; statements start at the front end's
// print indentation (PrintIndentLevel), which nested parts raise by 2.
// Verbose statements print their assertions and local specifications, whose
// printers have not landed yet: that path stops with an internal error.

void InternalExprPrint(const InternalExpr *e, SymbolEnv *env);
void InternalExprListPrint(const InternalExprList *list, const char *separator, SymbolEnv *env);
void InternalCommandPrint(const InternalCommand *command, SymbolEnv *env);
void InternalCasePrint(const InternalCase *item, int32_t verbose, SymbolEnv *env);
void InternalCaseListPrint(const InternalCaseList *list, const char *separator, int32_t verbose,
                           SymbolEnv *env);
void InternalStmtPrint(const InternalStmt *stmt, int32_t verbose, SymbolEnv *env);
// "N case(s)", then each branch under "case NAME:" (unnamed ones numbered
// from 0) in the Unicode debug form, indented by 2; flag marks plain
// bindings as bound to addresses.
void AssertionListPrintCases(AssertionList *list, int32_t flag, SymbolEnv *env);

// ---- Specifications -------------------------------------------------------------

// Installs the local-table callbacks the release needs, then frees the one
// specification; null does nothing.
void FuncSpecDispose(FuncSpec *spec);
