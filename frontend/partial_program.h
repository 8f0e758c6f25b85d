// Top-level items: the parser hands every finished item to its callback.
//
// A function body is not one item: the head of a definition is one, and each
// statement piece of the body (`{`, `while (...)`, an expression statement,
// `}`, an annotation comment) is another. Consumers rebuild the nesting from
// the order of the items.
//
// Ownership: the callback owns every item it receives. Whoever consumes an
// item takes the parts it keeps and sets their slots to null; PartialProgramFree
// then releases everything still in the item, completely.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"

struct ParsedAsmStmt;

enum PartialProgramKind : int32_t {
  PP_PROOF_TAG = 0,            // proof_tag
  PP_DIRECTIVE = 1,            // directive
  PP_DECLARATION = 2,          // declaration.is_typedef, .spec, .declarators
  PP_EXPR_STMT = 3,            // command
  PP_BREAK = 4,                // none
  PP_GOTO = 5,                 // label
  PP_LABEL = 6,                // label
  PP_CONTINUE = 7,             // transitions (may be null)
  PP_RETURN = 8,               // ret.expr, ret.by_names (both may be null)
  PP_WHILE = 9,                // expr
  PP_IF = 10,                  // expr
  PP_ELSE = 11,                // flag (1 for the virtual else of an annotation)
  PP_DO = 12,                  // none
  PP_FOR = 13,                 // for_stmt.init, .cond, .step (each may be null)
  PP_SWITCH = 14,              // expr
  PP_CASE = 15,                // expr
  PP_DEFAULT = 16,             // none
  PP_BLOCK_BEGIN = 17,         // none
  PP_BLOCK_END = 18,           // none
  PP_ASSERT = 19,              // assert_stmt.items, .branch_selectors, .mark
  PP_INV = 20,                 // inv.items, inv.transitions
  PP_WHICH_IMPLIES = 21,       // which_implies.*
  PP_PROOF_LINE = 22,          // text
  PP_FILL_INV = 23,            // none
  PP_PRINT_ASSERTION = 24,     // print_assertion.internal, .text
  PP_DO_STRATEGY = 25,         // do_strategy.name, .branch_selectors
  PP_GIVEN = 26,               // given.list, given.branch_selectors
  PP_CASE_TRANSITION = 27,     // transitions
  PP_EMPTY = 28,               // none
  PP_BRANCH_NAME = 29,         // branch_cases
  PP_BRANCH_CLEAR = 30,        // names
  PP_BRANCH_JOIN = 31,         // branch_join.*
  PP_DESTRUCT = 32,            // destruct.names, destruct.cases
  PP_STRUCT_DEF = 33,          // record.tag, .fields, .field_strategy
  PP_UNION_DEF = 34,           // record.tag, .fields
  PP_ENUM_DEF = 35,            // enum_def.tag, .enumerators
  PP_STRUCT_DECL = 36,         // tag
  PP_UNION_DECL = 37,          // tag
  PP_ENUM_DECL = 38,           // tag
  PP_LET = 39,                 // let.name, .type_binders, .binders, .body
  PP_FUNC_DEF = 40,            // func.type_name, func.specs
  PP_FUNC_DECL = 41,           // func.type_name, func.specs
  PP_EXTERN_COQ_TYPEDEF = 42,  // coq_typedef.name, .type
  PP_EXTERN_COQ_TERMS = 43,    // extern_terms
  PP_EXTERN_COQ_TYPES = 44,    // type_binders
  PP_EXTERN_COQ_FIELD = 45,    // extern_terms
  PP_EXTERN_COQ_RECORD = 46,   // coq_record.params, .name, .constructor, .fields
  PP_ASM = 47,                 // asm_stmt
};

enum ParsedDirectiveKind : int32_t {
  PDIR_INCLUDE = 0,              // include.path, include.path_loc
  PDIR_RAW = 1,                  // raw.sub_kind, raw.text
  PDIR_COQ_NAME = 2,             // named.name, named.text
  PDIR_LEAN_NAME = 3,            // named.name, named.text
  PDIR_STRATEGY_NAME = 4,        // named.name, named.text
  PDIR_STRATEGY_NO_AT = 5,       // named.name
  PDIR_END_PREDICATE_DEF = 6,    // none
  PDIR_INCLUDE_STRATEGIES = 7,   // include.path
  PDIR_LINE_MARKER = 8,          // line_marker.line, line_marker.file
};

// Sub-kinds of a verbatim command (PDIR_RAW).
enum ParsedRawDirectiveKind : int32_t {
  PRAW_IMPORT_COQ = 0,
  PRAW_IMPORT_LEAN = 1,
  PRAW_DEFINITION_COQ = 2,
  PRAW_IMPORT_ISABELLE = 3,
  PRAW_PRINTING_ISABELLE_NAME = 4,
};

struct ParsedDirective {
  int32_t kind;
  union {
    // angle: the header was named in the <...> form
    struct { char *path; SourceLocation *path_loc; int32_t angle; } include;
    struct { int32_t sub_kind; char *text; } raw;
    struct { char *name; char *text; } named;
    struct { int32_t line; char *file; } line_marker;
  };
};

enum ParsedProofTagKind : int32_t {
  PTAG_CHECK = 0,     // number
  PTAG_STEP = 1,      // number
  PTAG_SYMBOLIC = 2,  // number
  PTAG_PROOF = 3,     // name, number, second
  PTAG_END = 4,       // none
};

struct ParsedProofTag {
  int32_t kind;
  char *name;
  uint64_t number;
  uint64_t second;
};

struct PartialProgram {
  StringList *spec_selectors;    // names in parentheses after `$`, or null
  StringList *branch_selectors;  // names after that group, or null
  SourceLocation *start;
  SourceLocation *end;
  int32_t kind;  // PartialProgramKind
  union {
    ParsedProofTag *proof_tag;
    ParsedDirective *directive;
    struct {
      int32_t is_typedef;
      ParsedTypeSpec *spec;
      ParsedInitDeclarator *declarators;
    } declaration;
    ParsedCommand *command;
    char *label;
    ParsedCaseTransition *transitions;
    struct { ParsedExpr *expr; StringList *by_names; } ret;
    ParsedExpr *expr;
    int32_t flag;
    struct { ParsedForInit *init; ParsedExpr *cond; ParsedCommand *step; } for_stmt;
    struct {
      ParsedAssertItem *items;
      StringList *branch_selectors;
      char *mark;
    } assert_stmt;
    struct { ParsedAssertItem *items; ParsedCaseTransition *transitions; } inv;
    struct {
      ParsedAssertion *source;
      StringList *source_by;
      ParsedAssertion *target;
      StringList *target_by;
      StringList *selectors_before;
      StringList *selectors_after;
    } which_implies;
    char *text;
    struct { int32_t internal; char *text; } print_assertion;
    struct { char *name; StringList *branch_selectors; } do_strategy;
    struct { ParsedGiven *list; StringList *branch_selectors; } given;
    ParsedBranchCase *branch_cases;
    StringList *names;
    struct {
      StringList *names;
      char *target;
      ParsedAssertion *assertion;
      int32_t plain;
      StringList *by_names;
    } branch_join;
    struct { StringList *names; ParsedBranchCase *cases; } destruct;
    struct { char *tag; ParsedVarDeclList *fields; int32_t field_strategy; } record;
    struct { char *tag; ParsedEnumerator *enumerators; } enum_def;
    char *tag;
    struct {
      char *name;
      ParsedTypeBinder *type_binders;
      ParsedBinder *binders;
      ParsedAssertion *body;
    } let;
    struct { ParsedTypeName *type_name; ParsedFuncSpecList *specs; } func;
    struct { char *name; Atype *type; } coq_typedef;
    ParsedExternTerm *extern_terms;
    ParsedTypeBinder *type_binders;
    struct {
      ParsedTypeBinder *params;
      char *name;
      char *constructor;
      ParsedBinder *fields;
    } coq_record;
    ParsedAsmStmt *asm_stmt;
  };
};

// Item constructors: a zeroed item of the kind with its payload (taken over).
PartialProgram *PartialProgramProofTag(ParsedProofTag *tag);
PartialProgram *PartialProgramDirective(ParsedDirective *directive);
PartialProgram *PartialProgramDeclaration(int32_t is_typedef, ParsedTypeSpec *spec,
                                          ParsedInitDeclarator *declarators);
PartialProgram *PartialProgramExprStmt(ParsedCommand *command);
PartialProgram *PartialProgramBreak();
PartialProgram *PartialProgramGoto(char *label);
PartialProgram *PartialProgramLabel(char *label);
PartialProgram *PartialProgramContinue(ParsedCaseTransition *transitions);
PartialProgram *PartialProgramReturn(ParsedExpr *expr);
PartialProgram *PartialProgramReturnBy(ParsedExpr *expr, StringList *by_names);
PartialProgram *PartialProgramWhile(ParsedExpr *cond);
PartialProgram *PartialProgramIf(ParsedExpr *cond);
PartialProgram *PartialProgramElse(int32_t is_virtual);
PartialProgram *PartialProgramDo();
PartialProgram *PartialProgramFor(ParsedForInit *init, ParsedExpr *cond, ParsedCommand *step);
PartialProgram *PartialProgramSwitch(ParsedExpr *expr);
PartialProgram *PartialProgramCase(ParsedExpr *expr);
PartialProgram *PartialProgramDefault();
PartialProgram *PartialProgramBlockBegin();
PartialProgram *PartialProgramBlockEnd();
PartialProgram *PartialProgramAssert(ParsedAssertItem *items, StringList *branch_selectors,
                                     char *mark);
PartialProgram *PartialProgramInv(ParsedAssertItem *items, ParsedCaseTransition *transitions);
PartialProgram *PartialProgramWhichImplies(ParsedAssertion *source, StringList *source_by,
                                           ParsedAssertion *target, StringList *target_by,
                                           StringList *selectors_before,
                                           StringList *selectors_after);
PartialProgram *PartialProgramProofLine(char *text);
PartialProgram *PartialProgramFillInv();
PartialProgram *PartialProgramPrintAssertion(int32_t internal, char *text);
PartialProgram *PartialProgramDoStrategy(char *name, StringList *branch_selectors);
PartialProgram *PartialProgramGiven(ParsedGiven *list, StringList *branch_selectors);
PartialProgram *PartialProgramCaseTransition(ParsedCaseTransition *transitions);
PartialProgram *PartialProgramEmpty();
PartialProgram *PartialProgramBranchName(ParsedBranchCase *cases);
PartialProgram *PartialProgramBranchClear(StringList *names);
PartialProgram *PartialProgramBranchJoin(StringList *names, char *target,
                                         ParsedAssertion *assertion, int32_t plain,
                                         StringList *by_names);
PartialProgram *PartialProgramDestruct(StringList *names, ParsedBranchCase *cases);
PartialProgram *PartialProgramStructDef(char *tag, ParsedVarDeclList *fields, int32_t strategy);
PartialProgram *PartialProgramUnionDef(char *tag, ParsedVarDeclList *fields);
PartialProgram *PartialProgramEnumDef(char *tag, ParsedEnumerator *enumerators);
PartialProgram *PartialProgramStructDecl(char *tag);
PartialProgram *PartialProgramUnionDecl(char *tag);
PartialProgram *PartialProgramEnumDecl(char *tag);
PartialProgram *PartialProgramLet(char *name, ParsedTypeBinder *type_binders,
                                  ParsedBinder *binders, ParsedAssertion *body);
PartialProgram *PartialProgramFuncDef(ParsedTypeName *type_name, ParsedFuncSpecList *specs);
PartialProgram *PartialProgramFuncDecl(ParsedTypeName *type_name, ParsedFuncSpecList *specs);
PartialProgram *PartialProgramExternCoqTypedef(char *name, Atype *type);
PartialProgram *PartialProgramExternCoqTerms(ParsedExternTerm *terms);
PartialProgram *PartialProgramExternCoqTypes(ParsedTypeBinder *binders);
PartialProgram *PartialProgramExternCoqField(ParsedExternTerm *terms);
PartialProgram *PartialProgramExternCoqRecord(ParsedTypeBinder *params, char *name,
                                              char *constructor, ParsedBinder *fields);

// Stores a fresh start {current file, first line, first column} and end
// {current file, last line, last column}; no effect on null.
void PartialProgramSetRange(PartialProgram *item, int32_t first_line, int32_t first_column,
                            int32_t last_line, int32_t last_column);

// Releases the selector lists, everything left in the payload, the locations
// and the item; null is ignored.
void PartialProgramFree(PartialProgram *item);

ParsedDirective *ParsedDirectiveInclude(char *path);  // the caller sets path_loc
ParsedDirective *ParsedDirectiveRaw(int32_t sub_kind, char *text);
ParsedDirective *ParsedDirectiveCoqName(char *name, char *text);
ParsedDirective *ParsedDirectiveLeanName(char *name, char *text);
ParsedDirective *ParsedDirectiveStrategyName(char *name, char *text);
ParsedDirective *ParsedDirectiveStrategyNoAt(char *name);
ParsedDirective *ParsedDirectiveEndPredicateDef();
ParsedDirective *ParsedDirectiveIncludeStrategies(char *path);
ParsedDirective *ParsedDirectiveLineMarker(int32_t line, char *file);
void ParsedDirectiveFree(ParsedDirective *directive);

ParsedProofTag *ParsedProofTagCheck(uint64_t n);
ParsedProofTag *ParsedProofTagStep(uint64_t n);
ParsedProofTag *ParsedProofTagSymbolic(uint64_t n);
ParsedProofTag *ParsedProofTagProof(char *name, uint64_t first, uint64_t second);
ParsedProofTag *ParsedProofTagEnd();
void ParsedProofTagFree(ParsedProofTag *tag);

// Released through the inline-assembly support.
void ParsedAsmStmtFree(ParsedAsmStmt *stmt);
