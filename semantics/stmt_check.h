// Checks of the statement pieces of a function body: expression commands,
// returns against the current function's result type, controlling, switch
// and case expressions, local declarations and typedefs, string
// initialisations; each checked piece gets its executor form (Cexpr,
// CSimpleCommand). An incremental driver keeps the environment's scopes in
// step with the statement-tree builder's control contexts.
//
// A piece is checked once: the checked flag is set at the end and a checked
// piece is left alone. Errors are fatal syntax errors at the piece's start
// (or at the expression), with their hints first.
//
// Annotation statements (which implies, do, Given, Branch name, clear and
// join, Destruct) and the assertion items of invariants and assertion blocks
// are checked once per specification of the function being defined, with
// that specification's variables in scope; a function without
// specifications checks them once as written.
//
// An asm statement goes to the inline-asm analysis (GnuAsmAnalyze), which
// takes its ParsedAsmStmt over; the piece becomes a PS_ASM_CALL borrowing
// the registered unit.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"

struct ASTBuilder;
struct PartialDeclList;
struct PartialStmt;
struct PartialStmtList;
struct StringList;
struct SymbolEnv;

// Checks one piece (nothing for null or an already checked piece).
void CheckPartialStmt(PartialStmt *stmt, SymbolEnv *env);
// The annotation part of a which-implies, Given, Branch name, Branch join or
// Destruct piece (nothing for the other kinds or null): the which-implies
// record is stored in the piece, which owns it; Given variables are declared
// (bound only for the piece's specification when it has one) and their ids
// appended to the piece's list; the assertions of cases and joins go through
// the annotation pipeline.
void CheckAnnotationStmt(PartialStmt *stmt, SymbolEnv *env);
// One checked copy of an annotation piece per specification that its "$"
// list selects (every one without a list), appended to the piece's copies
// under the specification's name; without specifications to iterate,
// CheckAnnotationStmt on the piece itself. A "$" list naming a
// specification the function lacks is "Unknown caller specification %s".
void CheckAnnotationStmtPerSpec(PartialStmt *stmt, SymbolEnv *env);
// The assertion items of an invariant or assertion block, each checked per
// selected specification: the item itself takes the first, a new item
// inserted after it each further one, every one with its own copy of the
// written assertion and the specification's name.
void CheckAssertItemsPerSpec(ParsedAssertItem *items, SymbolEnv *env);
// CheckPartialStmt on every piece of the list, in order; null is empty.
void CheckStmtList(PartialStmtList *list, SymbolEnv *env);
// The command of an expression statement: the expression passes on its
// parts, then the access, assignability, typing and pointer-arithmetic
// checks of commands. Null is nothing.
void CheckParsedCommand(ParsedCommand *command, SymbolEnv *env);
// Declares the items of a PS_LOCAL_DECL (typedef 0) or PS_TYPEDEF
// (typedef 1) piece in the innermost scope; each item records its ProgVar
// or TypeAliasInfo. Initializers are checked as full expressions, brace
// lists also across their elements.
void DeclareLocalDecls(PartialDeclList *items, SymbolEnv *env, int32_t is_typedef);
// True when the list is absent (null) or holds an entry equal to name; a
// null name matches nothing.
bool NameFilterAccepts(const StringList *names, const char *name);

// ---- Incremental checking with the statement-tree builder -------------------------

// What the incremental check reads of the builder before linking a piece.
struct StmtBuilderState {
  int32_t *scope_count;      // the builder's count, equal to the open scopes
  int32_t target_depth;      // contexts on the stack that open a scope
  int32_t top_context;       // the top context's kind code
  PartialStmt *pending_inv;  // the piece of a top pending-invariant context
};

// Pushes or pops scopes until *scope_count equals the target (at least 1).
// Popping the last scope of the current level is the internal error
// "semantic scope stack underflow.".
void StmtScopesSync(int32_t *scope_count, int32_t target_depth, SymbolEnv *env);
// The steps between closing an if without else and linking the piece:
// scopes brought to the target, the previous case block left before a case
// or default, a scope opened for a for statement's declarations, and the
// piece checked. A pending invariant is checked with its while or for; an
// invariant waits for its loop unless it follows a do body.
void CheckStmtIncrementalPrepare(StmtBuilderState *state, PartialStmt *stmt, SymbolEnv *env);

// The incremental driver: checks one piece of a function body (taken over)
// with the environment's scopes kept in step with the builder's contexts,
// then links it into the builder's tree. Returns 1 when the piece was the
// function's closing brace. A missing argument is the internal error
// "invalid incremental semantic input.".
// checked, when given, sees the piece once it is checked and before the
// builder takes it (the builder may release it at once).
int32_t CheckStmtIncremental(ASTBuilder *builder, PartialStmt *stmt, SymbolEnv *env,
                             void (*checked)(const PartialStmt *, SymbolEnv *) = nullptr);
