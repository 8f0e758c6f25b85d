// The push parser of C with annotations and its syntax-error reporting.
//
// The tables come from bison (frontend/grammar.y, C push skeleton compiled as
// C++). A driver owns one CParserState per parsed file and pushes every token
// with its value and location; the grammar actions build the parse trees and
// hand each finished top-level item to the callback inside the push of the
// item's last token, before the driver scans the next one. Every syntax error
// is fatal: there is no error recovery.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/token.h"

struct Atype;
struct Kind;
struct ParsedArg;
struct ParsedArrayDecl;
struct ParsedAsmClobber;
struct ParsedAsmOperand;
struct ParsedAsmOperands;
struct ParsedAsmOperandsEntry;
struct ParsedAsmStmt;
struct ParsedAsmTemplate;
struct ParsedAssertItem;
struct ParsedAssertion;
struct ParsedBinder;
struct ParsedBranchCase;
struct ParsedCallAnnotation;
struct ParsedCaseTransition;
struct ParsedCommand;
struct ParsedDeclarator;
struct ParsedDesignator;
struct ParsedEnumerator;
struct ParsedExpr;
struct ParsedExternTerm;
struct ParsedForInit;
struct ParsedFuncSpec;
struct ParsedFuncSpecList;
struct ParsedGiven;
struct ParsedInitDeclarator;
struct ParsedInitItem;
struct ParsedInitializer;
struct ParsedTermBinding;
struct ParsedTypeArg;
struct ParsedTypeBinder;
struct ParsedTypeName;
struct ParsedTypeSpec;
struct ParsedVarDecl;
struct ParsedVarDeclList;
struct PartialProgram;
struct PtrCell;
struct SourceLocation;
struct StringList;
struct SymbolEnv;
struct TypeParamList;

// The `$ (spec) branch` suffix of an annotation.
struct CParserSelectors {
  StringList *spec;
  StringList *branch;
};

// The semantic value of a grammar symbol; which member is live is fixed by
// the grammar. Tokens carry their scanner value.
union CParserValue {
  TokenValue tok;
  int32_t num;
  char *name;
  CParserSelectors sel;
  PartialProgram *item;
  StringList *strings;
  PtrCell *cells;
  ParsedTypeSpec *spec;
  ParsedTypeName *type_name;
  ParsedDeclarator *decl;
  ParsedVarDecl *var_decl;
  ParsedVarDeclList *var_decls;
  ParsedInitDeclarator *init_decls;
  ParsedEnumerator *enums;
  ParsedInitializer *init;
  ParsedInitItem *init_items;
  ParsedDesignator *designators;
  ParsedExpr *expr;
  ParsedArg *args;
  ParsedCommand *command;
  ParsedForInit *for_init;
  ParsedAssertItem *assert_items;
  ParsedCaseTransition *transitions;
  ParsedBranchCase *branch_cases;
  ParsedGiven *givens;
  ParsedTypeArg *type_args;
  ParsedTermBinding *bindings;
  ParsedCallAnnotation *call_annot;
  ParsedFuncSpecList *func_specs;
  ParsedFuncSpec *func_spec;
  ParsedArrayDecl *array_decls;
  Kind *kind;
  Atype *atype;
  ParsedTypeBinder *type_binders;
  ParsedBinder *binders;
  ParsedExternTerm *extern_terms;
  TypeParamList *type_params;
  ParsedAssertion *assertion;
  ParsedAsmTemplate *asm_template;
  ParsedAsmStmt *asm_stmt;
  ParsedAsmOperand *asm_operands;
  ParsedAsmClobber *asm_clobbers;
  ParsedAsmOperands *asm_spec;
  ParsedAsmOperandsEntry *asm_entries;
};
static_assert(sizeof(CParserValue) == 24);

// Receives each finished item (owning it) with the driver's user data.
using CParserCallback = void (*)(PartialProgram *item, void *user_data);

struct CParserState;

// Push results.
enum : int {
  CPARSER_ACCEPTED = 0,
  CPARSER_ABORTED = 1,
  CPARSER_PUSH_MORE = 4,
};

// Capacity 200 embedded, growing to at most 1,000,000 entries. Null when the
// allocation fails (no diagnostic).
CParserState *CParserStateNew();
void CParserStateFree(CParserState *state);  // null is ignored
// Pushes one token; value and location are copied and may be null (a zero
// value, location {1, 1, 1, 1}). Returns CPARSER_PUSH_MORE while the parse
// needs more tokens, CPARSER_ACCEPTED after the end-of-file token.
int CParserPush(CParserState *state, int32_t token, const CParserValue *value,
                const TokenLocation *location, CParserCallback callback, void *user_data);
// Releases the value of a symbol the parser discards. Only the inline-asm
// symbols own values there; every other symbol is left alone.
void CParserDestroyValue(int32_t symbol, CParserValue *value);

// Current capacity of the three stacks, in entries.
int64_t CParserStackCapacity(const CParserState *state);

// Called with the declaration of a for-initialisation as soon as its ';' has
// been read, before the token after it is scanned: the names it declares are
// in scope for the condition and the step, so a consumer that classifies
// identifiers must bind them now (the PP_FOR item arrives only after the
// closing parenthesis). The hook gets the driver's user data and must not
// keep the record. Process-wide; none at start.
using CParserForInitHook = void (*)(const ParsedForInit *init, void *user_data);
void CParserSetForInitHook(CParserForInitHook hook);  // null removes it
void CParserForInitHookReset();

// The width of a bit-field goes to semantic analysis as soon as it has been
// read, to be checked (and rewritten in place) as an expression of a constant
// context (semantics/const_context.h) in the parse's environment. The parser
// gets that environment from the driver's user data through this hook,
// which the driver installs; with none the check runs without an
// environment. Process-wide; none at start.
using CParserEnvHook = SymbolEnv *(*)(void *user_data);
void CParserSetEnvHook(CParserEnvHook hook);  // null removes it
void CParserEnvHookReset();
void CParserCheckConstExpr(ParsedExpr **slot, void *user_data);

// Extern Coq form flags: set by the scanner, read by the error reporter.
struct ExternCoqFormFlags {
  int32_t inside;
  int32_t colon;
  int32_t colon_colon;
};
extern ExternCoqFormFlags ExternCoqForms;
void ExternCoqFormReset();
void ExternCoqFormBegin();
void ExternCoqFormNoteColon();
void ExternCoqFormNoteColonColon();

// The user-facing rewording of a bison message ("syntax error, unexpected
// PT_X, expecting PT_Y" -> "Syntax error: unexpected token 'x'; expected
// 'y'"); a new string.
char *CParserRewordSyntaxError(const char *message);
// The description of a token name ("PT_SEMI" -> "';'"), or null.
const char *CParserTokenDescription(const char *name);
// Attaches the hints and raises the fatal syntax error for a bison message;
// location may be null (the current location is used).
[[noreturn]] void CParserReportSyntaxError(const TokenLocation *location, const char *message);

// Errors the grammar actions raise themselves.
[[noreturn]] void FatalMissingSemicolon(int32_t line, int32_t column);
[[noreturn]] void HintInvNeedsAssertion(int32_t line, int32_t column);
[[noreturn]] void HintWhichImpliesNeedsTarget(int32_t line, int32_t column, int32_t line_form);
[[noreturn]] void FatalQuantifierBodyAndAnd(int32_t line, int32_t column);
[[noreturn]] void FatalBracketBinderComma(int32_t line, int32_t column);
