/* Grammar of C with annotations: one LALR(1) push parser.
 *
 * The grammar never nests statements: the start symbol is a flat, right-
 * recursive sequence of items, and every item is reduced in a state that has
 * only a default action, so its action hands the item to the callback inside
 * the push of its last token, before the driver scans the next one (the
 * callback may bind a typedef name that the very next token depends on).
 *
 * Token numbers and their order are shared with frontend/token.h; tokens have
 * no string aliases because the error rewording maps the PT_ names. The two
 * expected shift/reduce conflicts are the call rules of expr1: a '/*@' after
 * `f()` or `f(args)` always opens the call's where-annotation.
 */

%code top {
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>
#include <vector>
}

%code requires {
#include "frontend/parser.h"
#define CPARSER_LTYPE_IS_TRIVIAL 1
}

%code {
#include "frontend/parser_actions.h"

#define YYMAXDEPTH 1000000
void cparser_error(TokenLocation *location, CParserCallback callback, void *user_data,
                   const char *message);

#define DELIVER(item, loc) DeliverItem((item), (loc), callback, user_data)
}

%define api.prefix {cparser_}
%define api.token.prefix {CPARSER_TOKEN_}
%define api.pure full
%define api.push-pull push
%define api.value.type {CParserValue}
%define api.location.type {TokenLocation}
%define parse.error verbose
%locations
%parse-param {CParserCallback callback} {void *user_data}
%expect 2

/* In the order and with the numbers of frontend/token.h. */
%token PT_ASM 258 PT_OPERANDS 259 PT_ASM_OPERAND 260 PT_EXTERN 261 PT_REGISTER 262 PT_STATIC 263
%token PT_CONST 264 PT_RESTRICT 265 PT_VOLATILE 266 PT_INLINE 267 PT_STRUCT 268 PT_UNION 269
%token PT_ENUM 270 PT_INT 271 PT_VOID 272 PT_BOOL 273 PT_CHAR 274 PT_SHORT 275 PT_SIGNED 276
%token PT_UNSIGNED 277 PT_LONG 278 PT_DOUBLE 279 PT_FLOAT 280 PT_BITINT 281 PT_INT128 282
%token PT_IF 283 PT_ELSE 284 PT_VIRTUAL_ELSE 285 PT_VIRTUAL_ELSE_END 286 PT_WHILE 287 PT_FOR 288
%token PT_BREAK 289 PT_GOTO 290 PT_CONTINUE 291 PT_RETURN 292 PT_DO 293 PT_SWITCH 294 PT_CASE 295
%token PT_DEFAULT 296 PT_SIZEOF 297 PT_TYPEDEF 298 PT_DECLARE 299 PT_WITH 300 PT_REQUIRE 301
%token PT_ENSURE 302 PT_INV 303 PT_FORALL 304 PT_EXISTS 305 PT_LET 306 PT_EMP 307 PT___RETURN 308
%token PT_ATMARK 309 PT_DATA_AT 310 PT_UNDEF_DATA_AT 311 PT_FIELD_ADDR 312 PT_POINTER_OFFSET 313
%token PT_ARR 314 PT___TIME_COST 315 PT_EXTERNCOQ 316 PT_FIELD 317 PT_RECORD 318 PT_WHERE 319
%token PT_OF 320 PT_FROM 321 PT_WHICHIMPLIES 322 PT_BY 323 PT_BRANCHNAME 324 PT_BRANCHCLEAR 325
%token PT_BRANCHJOIN 326 PT_DESTRUCT 327 PT_INTO 328 PT_SMALL_WITH 329 PT_IMPORTCOQ 330
%token PT_IMPORTLEAN 331 PT_DEFINECOQ 332 PT_COQ_NAME 333 PT_LEAN_NAME 334 PT_ISABELLE_NAME 335
%token PT_IMPORTISABELLE 336 PT_STRATEGY_NAME 337 PT_STRATEGY_NOAT 338 PT_INCLUDESTRATEGIES 339
%token PT_ENDPREDDEF 340 PT_CHECK_OPEN 341 PT_CHECK_CLOSE 342 PT_STEP_OPEN 343 PT_STEP_CLOSE 344
%token PT_SYMBOLIC_OPEN 345 PT_SYMBOLIC_CLOSE 346 PT_PROOF_OPEN 347 PT_PROOF_CLOSE 348
%token PT_END_OPEN 349 PT_END_CLOSE 350 PT_INCLUDE 351 PT_UNDEF 352 PT_PPIF 353 PT_IFDEF 354
%token PT_IFNDEF 355 PT_ELIF 356 PT_PPELSE 357 PT_ENDIF 358 PT_DEFINE 359 PT_LINE 360 PT_ERROR 361
%token PT_PRAGMA 362 PT_LINEMARK 363 PT_LPAREN 364 PT_RPAREN 365 PT_LBRACK 366 PT_RBRACK 367
%token PT_LBRACE 368 PT_RBRACE 369 PT_PLUS 370 PT_MINUS 371 PT_STAR 372 PT_SLASH 373
%token PT_PERCENT 374 PT_LESS 375 PT_LESSEQ 376 PT_GREATER 377 PT_GREATEREQ 378 PT_EQEQ 379
%token PT_EXCLAMEQ 380 PT_ANDAND 381 PT_BARBAR 382 PT_AND 383 PT_BAR 384 PT_CARET 385
%token PT_LESSLESS 386 PT_GREATERGREATER 387 PT_EXCLAM 388 PT_TLIDE 389 PT_DOT 390
%token PT_MINUSGREATER 391 PT_EQ 392 PT_PLUSEQ 393 PT_MINUSEQ 394 PT_STAREQ 395 PT_SLASHEQ 396
%token PT_PERCENTEQ 397 PT_ANDEQ 398 PT_BAREQ 399 PT_CARETEQ 400 PT_LESSLESSEQ 401
%token PT_GREATERGREATEREQ 402 PT_QUESTION 403 PT_PLUSPLUS 404 PT_MINUSMINUS 405 PT_SEMI 406
%token PT_COLON 407 PT_STARSLASH 408 UNANNOTATED_CALL 409 PT_SLASHSTARAT 410 PT_SLASHSTARAT_BY 411
%token PT_SLASHSLASHAT 412 PT_SLASHSTARPROOF 413 PT_SLASHSLASHPROOF 414 PT_FILLININV 415
%token PT_PRINT_INTERNAL_ASSERTION 416 PT_PRINT_USER_ASSERTION 417 PT_COMMA 418 PT_EQGREATER 419
%token PT_EQEQGREATER 420 PT_LESSEQGREATER 421 PT_COLONCOLON 422 PT_COLONEQ 423 PT_ASSERT 424
%token PT_GIVEN 425 PT_NEWLINE 426 PT_AT 427 PT_HASH 428 PT_DOLLAR 429 PT_NATLIT 430
%token PT_FLOATLIT 431 PT_RAW 432 PT_TIDENT 433 PT_IDENT 434 PT_STRINGLIT 435

%type <tok> PT_ASM_OPERAND PT_PRINT_INTERNAL_ASSERTION PT_PRINT_USER_ASSERTION PT_LINEMARK
%type <tok> PT_NATLIT PT_FLOATLIT PT_RAW PT_TIDENT PT_IDENT PT_STRINGLIT

%destructor { CParserDestroyValue(yykind, yyvaluep); } PT_ASM_OPERAND asm_spec_name
%destructor { CParserDestroyValue(yykind, yyvaluep); } asm_annotation asm_annotation_comment
%destructor { CParserDestroyValue(yykind, yyvaluep); } <asm_template> <asm_stmt> <asm_operands>
%destructor { CParserDestroyValue(yykind, yyvaluep); } <asm_clobbers> <asm_spec> <asm_entries>
%destructor { } <*>

%type <item> partial_program preprocess_cmd
%type <name> ident asm_spec_name string_literal
%type <spec> spec declaration_specifier field_specifier parameter_specifier
%type <num> record_field_strategy_annotation asm_qualifiers asm_head
%type <type_name> type_name
%type <decl> decl direct abstr_decl abstr_direct abstr_decl_except_function
%type <decl> abstr_direct_except_function field_decl
%type <var_decl> para
%type <var_decls> paras field_dec field_decs
%type <init_decls> decls for_decls field_declarators
%type <enums> enums
%type <init> initializer
%type <init_items> initializer_item initializer_list initializer_list_tail
%type <designators> designator
%type <expr> expr expr0 expr1 expr2 expr3 expr4 expr5 expr6 expr7 expr8 expr9 expr10
%type <expr> expr11 expr12 unary_expr bitfield_width for_cond
%type <args> exprs
%type <command> simple_cmd for_step
%type <for_init> for_init
%type <asm_template> asm_template
%type <item> asm_annotation_comment asm_annotation
%type <asm_stmt> asm_core asm_sections
%type <asm_operands> asm_operands_opt asm_operands asm_operand
%type <asm_clobbers> asm_clobbers_opt asm_clobbers asm_clobber
%type <asm_spec> asm_spec asm_spec_body
%type <asm_entries> asm_spec_operands asm_spec_operand

%type <strings> string_list
%type <cells> ident_list_space ident_list_comma
%type <sel> spec_branches
%type <item> comment inv inv_body which_implies_pre which_implies join_body join destruct sepdef
%type <assert_items> inv_case_body inv_case multi_inv
%type <transitions> branch_direct_list
%type <branch_cases> selector_list prop_list
%type <givens> given_clause given_clause_list
%type <type_args> type_arg type_arg_block
%type <bindings> varg
%type <call_annot> call_varg call_name_varg call_name_scope_varg call_name_scope_mark_varg pp_vargs
%type <func_spec> fun_contra fun_contra_body fun_contra_body0
%type <array_decls> array_declare_list
%type <kind> kind0 kind
%type <atype> atype0 atype1 atype2 atype
%type <type_binders> brace_atype_list paren_atype_list paren_atype_list_maybe_null
%type <type_binders> brace_comma_atype_list
%type <binders> comma_lvar_list paren_lvar_list semi_lvar_list
%type <extern_terms> term_list
%type <type_params> explicit_type_args
%type <assertion> ra ra0 ra1 ra2 ra3 ra4 ra5 ra6 ra7 ra8 ra9 ra10 ra11 ra12 ra13 ra14
%type <assertion> ra0_5 ras raq forall_aux exists_aux tail0 tail DATA_AT UNDEF_DATA_AT
%type <func_specs> fun_specs

%start next

%%

/* Left-recursive, so the parser stack holds one item at a time, however
   long the file. */
next:
    partial_program
  | preprocess_cmd
  | next partial_program { (void)$2; }
  | next preprocess_cmd { (void)$2; }
  ;

ident:
    PT_TIDENT { $$ = $1.text; }
  | PT_IDENT { $$ = $1.text; }
  ;

preprocess_cmd:
    PT_INCLUDE PT_STRINGLIT
      { $$ = DeliverItem(PartialProgramDirective(IncludeDirective($2.text, $2.non_decimal, @2)), @$, callback, user_data); }
  | PT_SLASHSLASHAT PT_IMPORTCOQ PT_RAW PT_NEWLINE
      { $$ = DeliverItem(RawDirective(PRAW_IMPORT_COQ, $3.text), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_IMPORTCOQ PT_RAW PT_STARSLASH
      { $$ = DeliverItem(RawDirective(PRAW_IMPORT_COQ, $3.text), @$, callback, user_data); }
  | PT_SLASHSLASHAT PT_IMPORTLEAN PT_RAW PT_NEWLINE
      { $$ = DeliverItem(RawDirective(PRAW_IMPORT_LEAN, $3.text), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_IMPORTLEAN PT_RAW PT_STARSLASH
      { $$ = DeliverItem(RawDirective(PRAW_IMPORT_LEAN, $3.text), @$, callback, user_data); }
  | PT_SLASHSLASHAT PT_IMPORTISABELLE PT_RAW PT_NEWLINE
      { $$ = DeliverItem(RawDirective(PRAW_IMPORT_ISABELLE, $3.text), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_IMPORTISABELLE PT_RAW PT_STARSLASH
      { $$ = DeliverItem(RawDirective(PRAW_IMPORT_ISABELLE, $3.text), @$, callback, user_data); }
  | PT_SLASHSLASHAT PT_ISABELLE_NAME PT_RAW PT_NEWLINE
      { $$ = DeliverItem(RawDirective(PRAW_PRINTING_ISABELLE_NAME, $3.text), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_ISABELLE_NAME PT_RAW PT_STARSLASH
      { $$ = DeliverItem(RawDirective(PRAW_PRINTING_ISABELLE_NAME, $3.text), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_DEFINECOQ PT_RAW
      { $$ = DeliverItem(RawDirective(PRAW_DEFINITION_COQ, $3.text), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_COQ_NAME PT_IDENT PT_COLONEQ PT_RAW
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveCoqName($3.text, TakeRawText($5.text))), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_LEAN_NAME PT_IDENT PT_COLONEQ PT_RAW
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveLeanName($3.text, TakeRawText($5.text))), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_STRATEGY_NAME PT_IDENT PT_COLONEQ PT_RAW
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveStrategyName($3.text, TakeRawText($5.text))), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_STRATEGY_NOAT PT_IDENT PT_STARSLASH
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveStrategyNoAt($3.text)), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_ENDPREDDEF PT_STARSLASH
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveEndPredicateDef()), @$, callback, user_data); }
  | PT_SLASHSLASHAT PT_ENDPREDDEF PT_NEWLINE
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveEndPredicateDef()), @$, callback, user_data); }
  | PT_SLASHSLASHAT PT_INCLUDESTRATEGIES PT_STRINGLIT PT_NEWLINE
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveIncludeStrategies($3.text)), @$, callback, user_data); }
  | PT_SLASHSTARAT PT_INCLUDESTRATEGIES PT_STRINGLIT PT_STARSLASH
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveIncludeStrategies($3.text)), @$, callback, user_data); }
  | PT_CHECK_OPEN PT_NATLIT PT_CHECK_CLOSE PT_NEWLINE
      { $$ = DeliverItem(PartialProgramProofTag(ParsedProofTagCheck($2.number)), @$, callback, user_data); }
  | PT_STEP_OPEN PT_NATLIT PT_STEP_CLOSE PT_NEWLINE
      { $$ = DeliverItem(PartialProgramProofTag(ParsedProofTagStep($2.number)), @$, callback, user_data); }
  | PT_SYMBOLIC_OPEN PT_NATLIT PT_SYMBOLIC_CLOSE PT_NEWLINE
      { $$ = DeliverItem(PartialProgramProofTag(ParsedProofTagSymbolic($2.number)), @$, callback, user_data); }
  | PT_PROOF_OPEN ident PT_NATLIT PT_NATLIT PT_PROOF_CLOSE PT_NEWLINE
      { $$ = DeliverItem(PartialProgramProofTag(ParsedProofTagProof($2, $3.number, $4.number)), @$, callback, user_data); }
  | PT_END_OPEN PT_END_CLOSE PT_NEWLINE
      { $$ = DeliverItem(PartialProgramProofTag(ParsedProofTagEnd()), @$, callback, user_data); }
  | PT_LINEMARK PT_STRINGLIT natlist PT_NEWLINE
      { $$ = DeliverItem(PartialProgramDirective(ParsedDirectiveLineMarker(static_cast<int32_t>($1.number), $2.text)), @$, callback, user_data); }
  ;

natlist:
    %empty
  | natlist PT_NATLIT { (void)$2; }
  ;

partial_program:
    asm_core PT_SEMI
      { $$ = DeliverItem(PartialProgramAsm($1), @$, callback, user_data); }
  | asm_spec asm_core PT_SEMI
      { $2->operands_annotation = $1; $$ = DeliverItem(PartialProgramAsm($2), @$, callback, user_data); }
  | declaration_specifier decl PT_SEMI
      { $$ = DeliverItem(PartialProgramDeclaration(0, $1, ParsedInitDeclaratorNew($2, nullptr, nullptr)), @$, callback, user_data); }
  | declaration_specifier decl PT_EQ initializer PT_SEMI
      { $$ = DeliverItem(PartialProgramDeclaration(0, $1, ParsedInitDeclaratorNew($2, $4, nullptr)), @$, callback, user_data); }
  | declaration_specifier decl PT_COMMA decls
      { $$ = DeliverItem(PartialProgramDeclaration(0, $1, ParsedInitDeclaratorNew($2, nullptr, $4)), @$, callback, user_data); }
  | declaration_specifier decl PT_EQ initializer PT_COMMA decls
      { $$ = DeliverItem(PartialProgramDeclaration(0, $1, ParsedInitDeclaratorNew($2, $4, $6)), @$, callback, user_data); }
  | PT_TYPEDEF parameter_specifier decl PT_SEMI
      { $$ = DeliverItem(PartialProgramDeclaration(1, $2, ParsedInitDeclaratorNew($3, nullptr, nullptr)), @$, callback, user_data); }
  | PT_TYPEDEF parameter_specifier decl PT_COMMA decls
      { $$ = DeliverItem(PartialProgramDeclaration(1, $2, ParsedInitDeclaratorNew($3, nullptr, $5)), @$, callback, user_data); }
  | declaration_specifier decl PT_RBRACE { $$ = {}; (void)$1; (void)$2; FatalMissingSemicolon(@2.last_line, @2.last_column); }
  | declaration_specifier decl PT_EQ initializer PT_RBRACE { $$ = {}; (void)$1; (void)$2; (void)$4; FatalMissingSemicolon(@4.last_line, @4.last_column); }
  | simple_cmd PT_RBRACE { $$ = {}; (void)$1; FatalMissingSemicolon(@1.last_line, @1.last_column); }
  | PT_BREAK PT_RBRACE { $$ = {}; FatalMissingSemicolon(@1.last_line, @1.last_column); }
  | PT_CONTINUE PT_RBRACE { $$ = {}; FatalMissingSemicolon(@1.last_line, @1.last_column); }
  | PT_RETURN expr PT_RBRACE { $$ = {}; (void)$2; FatalMissingSemicolon(@2.last_line, @2.last_column); }
  | PT_RETURN expr PT_SLASHSTARAT_BY string_list PT_STARSLASH PT_RBRACE { $$ = {}; (void)$2; (void)$4; FatalMissingSemicolon(@5.last_line, @5.last_column); }
  | PT_RETURN PT_RBRACE { $$ = {}; FatalMissingSemicolon(@1.last_line, @1.last_column); }
  | PT_RETURN PT_SLASHSTARAT_BY string_list PT_STARSLASH PT_RBRACE { $$ = {}; (void)$3; FatalMissingSemicolon(@4.last_line, @4.last_column); }
  | simple_cmd PT_SEMI
      { $$ = DeliverItem(PartialProgramExprStmt($1), @$, callback, user_data); }
  | PT_BREAK PT_SEMI
      { $$ = DeliverItem(PartialProgramBreak(), @$, callback, user_data); }
  | PT_GOTO ident PT_SEMI
      { $$ = DeliverItem(PartialProgramGoto($2), @$, callback, user_data); }
  | ident PT_COLON
      { $$ = DeliverItem(PartialProgramLabel($1), @$, callback, user_data); }
  | PT_CONTINUE PT_SEMI
      { $$ = DeliverItem(PartialProgramContinue(nullptr), @$, callback, user_data); }
  | PT_CONTINUE PT_SLASHSTARAT branch_direct_list PT_STARSLASH PT_SEMI
      { $$ = DeliverItem(PartialProgramContinue($3), @$, callback, user_data); }
  | PT_RETURN expr PT_SEMI
      { $$ = DeliverItem(PartialProgramReturnBy($2, nullptr), @$, callback, user_data); }
  | PT_RETURN expr PT_SLASHSTARAT_BY string_list PT_STARSLASH PT_SEMI
      { $$ = DeliverItem(PartialProgramReturnBy($2, $4), @$, callback, user_data); }
  | PT_RETURN PT_SEMI
      { $$ = DeliverItem(PartialProgramReturnBy(nullptr, nullptr), @$, callback, user_data); }
  | PT_RETURN PT_SLASHSTARAT_BY string_list PT_STARSLASH PT_SEMI
      { $$ = DeliverItem(PartialProgramReturnBy(nullptr, $3), @$, callback, user_data); }
  | PT_WHILE PT_LPAREN expr PT_RPAREN
      { $$ = DeliverItem(PartialProgramWhile($3), @$, callback, user_data); }
  | PT_IF PT_LPAREN expr PT_RPAREN
      { $$ = DeliverItem(PartialProgramIf($3), @$, callback, user_data); }
  | PT_ELSE
      { $$ = DeliverItem(PartialProgramElse(0), @$, callback, user_data); }
  | PT_DO
      { $$ = DeliverItem(PartialProgramDo(), @$, callback, user_data); }
  | PT_FOR PT_LPAREN for_init for_cond for_step
      { $$ = DeliverItem(PartialProgramFor($3, $4, $5), @$, callback, user_data); }
  | PT_SWITCH PT_LPAREN expr PT_RPAREN PT_LBRACE
      { $$ = DeliverItem(PartialProgramSwitch($3), @$, callback, user_data); }
  | PT_CASE expr PT_COLON
      { $$ = DeliverItem(PartialProgramCase($2), @$, callback, user_data); }
  | PT_DEFAULT PT_COLON
      { $$ = DeliverItem(PartialProgramDefault(), @$, callback, user_data); }
  | PT_LBRACE
      { $$ = DeliverItem(PartialProgramBlockBegin(), @$, callback, user_data); }
  | PT_RBRACE
      { $$ = DeliverItem(PartialProgramBlockEnd(), @$, callback, user_data); }
  | PT_SEMI
      { $$ = DeliverItem(PartialProgramEmpty(), @$, callback, user_data); }
  | PT_UNION ident PT_LBRACE field_decs PT_RBRACE PT_SEMI
      { $$ = DeliverItem(PartialProgramUnionDef($2, $4), @$, callback, user_data); }
  | PT_UNION ident PT_LBRACE PT_RBRACE PT_SEMI
      { $$ = DeliverItem(PartialProgramUnionDef($2, nullptr), @$, callback, user_data); }
  | PT_UNION ident PT_SEMI
      { $$ = DeliverItem(PartialProgramUnionDecl($2), @$, callback, user_data); }
  | PT_STRUCT ident PT_LBRACE field_decs PT_RBRACE PT_SEMI
      { $$ = DeliverItem(PartialProgramStructDef($2, $4, 0), @$, callback, user_data); }
  | PT_STRUCT ident PT_LBRACE PT_RBRACE PT_SEMI
      { $$ = DeliverItem(PartialProgramStructDef($2, nullptr, 0), @$, callback, user_data); }
  | PT_STRUCT ident record_field_strategy_annotation PT_LBRACE field_decs PT_RBRACE PT_SEMI
      { $$ = DeliverItem(PartialProgramStructDef($2, $5, $3), @$, callback, user_data); }
  | PT_STRUCT ident record_field_strategy_annotation PT_LBRACE PT_RBRACE PT_SEMI
      { $$ = DeliverItem(PartialProgramStructDef($2, nullptr, $3), @$, callback, user_data); }
  | PT_STRUCT ident PT_SEMI
      { $$ = DeliverItem(PartialProgramStructDecl($2), @$, callback, user_data); }
  | PT_ENUM ident PT_LBRACE enums PT_RBRACE PT_SEMI
      { $$ = DeliverItem(PartialProgramEnumDef($2, $4), @$, callback, user_data); }
  | PT_ENUM ident PT_SEMI
      { $$ = DeliverItem(PartialProgramEnumDecl($2), @$, callback, user_data); }
  | declaration_specifier decl PT_LBRACE
      { $$ = DeliverItem(PartialProgramFuncDef(ParsedTypeNameNew($1, $2), nullptr), @$, callback, user_data); }
  | declaration_specifier decl fun_specs PT_LBRACE
      { $$ = DeliverItem(PartialProgramFuncDef(ParsedTypeNameNew($1, $2), $3), @$, callback, user_data); }
  | declaration_specifier decl fun_specs PT_SEMI
      { $$ = DeliverItem(PartialProgramFuncDecl(ParsedTypeNameNew($1, $2), $3), @$, callback, user_data); }
  | PT_SLASHSTARAT comment PT_STARSLASH { $$ = DELIVER($2, @$); }
  | PT_SLASHSLASHAT comment PT_NEWLINE { $$ = DELIVER($2, @$); }
  | PT_SLASHSTARAT inv PT_STARSLASH { $$ = DELIVER($2, @$); }
  | PT_SLASHSLASHAT inv PT_NEWLINE { $$ = DELIVER($2, @$); }
  | PT_SLASHSTARAT PT_INV PT_STARSLASH { $$ = {}; HintInvNeedsAssertion(@2.first_line, @2.first_column); }
  | PT_SLASHSTARAT PT_INV PT_SEMI PT_STARSLASH { $$ = {}; HintInvNeedsAssertion(@3.first_line, @3.first_column); }
  | PT_SLASHSLASHAT PT_INV PT_NEWLINE { $$ = {}; HintInvNeedsAssertion(@2.first_line, @2.first_column); }
  | PT_SLASHSLASHAT PT_INV PT_SEMI PT_NEWLINE { $$ = {}; HintInvNeedsAssertion(@3.first_line, @3.first_column); }
  | PT_SLASHSTARAT which_implies PT_STARSLASH { $$ = DELIVER($2, @$); }
  | PT_SLASHSLASHAT which_implies PT_NEWLINE { $$ = DELIVER($2, @$); }
  | PT_SLASHSTARAT which_implies_pre PT_STARSLASH
      { $$ = {}; (void)$2; HintWhichImpliesNeedsTarget(@2.last_line, @2.last_column, 0); }
  | PT_SLASHSTARAT which_implies_pre PT_SEMI PT_STARSLASH
      { $$ = {}; (void)$2; HintWhichImpliesNeedsTarget(@3.first_line, @3.first_column, 0); }
  | PT_SLASHSLASHAT which_implies_pre PT_NEWLINE
      { $$ = {}; (void)$2; HintWhichImpliesNeedsTarget(@2.last_line, @2.last_column, 1); }
  | PT_SLASHSLASHAT which_implies_pre PT_SEMI PT_NEWLINE
      { $$ = {}; (void)$2; HintWhichImpliesNeedsTarget(@3.first_line, @3.first_column, 1); }
  | PT_SLASHSTARAT branch_direct_list PT_STARSLASH
      { $$ = DELIVER(PartialProgramCaseTransition($2), @$); }
  | PT_SLASHSLASHAT branch_direct_list PT_NEWLINE
      { $$ = DELIVER(PartialProgramCaseTransition($2), @$); }
  | PT_SLASHSTARPROOF PT_RAW PT_STARSLASH { $$ = DELIVER(PartialProgramProofLine(TakeRawText($2.text)), @$); }
  | PT_SLASHSLASHPROOF PT_RAW PT_NEWLINE { $$ = DELIVER(PartialProgramProofLine(TakeRawText($2.text)), @$); }
  | PT_SLASHSTARAT PT_FILLININV PT_STARSLASH { $$ = DELIVER(PartialProgramFillInv(), @$); }
  | PT_SLASHSLASHAT PT_FILLININV PT_NEWLINE { $$ = DELIVER(PartialProgramFillInv(), @$); }
  | PT_SLASHSTARAT PT_PRINT_USER_ASSERTION PT_STARSLASH
      { $$ = DELIVER(PartialProgramPrintAssertion(0, $2.text), @$); }
  | PT_SLASHSTARAT PT_PRINT_INTERNAL_ASSERTION PT_STARSLASH
      { $$ = DELIVER(PartialProgramPrintAssertion(1, $2.text), @$); }
  | PT_SLASHSLASHAT PT_PRINT_USER_ASSERTION PT_NEWLINE
      { $$ = DELIVER(PartialProgramPrintAssertion(0, $2.text), @$); }
  | PT_SLASHSLASHAT PT_PRINT_INTERNAL_ASSERTION PT_NEWLINE
      { $$ = DELIVER(PartialProgramPrintAssertion(1, $2.text), @$); }
  | PT_SLASHSTARAT PT_DO ident PT_STARSLASH
      { $$ = DELIVER(PartialProgramDoStrategy($3, nullptr), @$); }
  | PT_SLASHSTARAT PT_DO ident spec_branches PT_STARSLASH
      { $$ = DELIVER(WithSpecSelectors(PartialProgramDoStrategy($3, $4.branch), $4.spec), @$); }
  | PT_SLASHSLASHAT PT_DO ident PT_NEWLINE
      { $$ = DELIVER(PartialProgramDoStrategy($3, nullptr), @$); }
  | PT_SLASHSLASHAT PT_DO ident spec_branches PT_NEWLINE
      { $$ = DELIVER(WithSpecSelectors(PartialProgramDoStrategy($3, $4.branch), $4.spec), @$); }
  | PT_SLASHSTARAT PT_GIVEN given_clause_list PT_STARSLASH
      { $$ = DELIVER(PartialProgramGiven($3, nullptr), @$); }
  | PT_SLASHSTARAT PT_GIVEN given_clause_list spec_branches PT_STARSLASH
      { $$ = DELIVER(WithSpecSelectors(PartialProgramGiven($3, $4.branch), $4.spec), @$); }
  | PT_SLASHSLASHAT PT_GIVEN given_clause_list PT_NEWLINE
      { $$ = DELIVER(PartialProgramGiven($3, nullptr), @$); }
  | PT_SLASHSLASHAT PT_GIVEN given_clause_list spec_branches PT_NEWLINE
      { $$ = DELIVER(WithSpecSelectors(PartialProgramGiven($3, $4.branch), $4.spec), @$); }
  | PT_SLASHSTARAT PT_EXTERNCOQ term_list PT_STARSLASH
      { $$ = DELIVER(PartialProgramExternCoqTerms($3), @$); }
  | PT_SLASHSLASHAT PT_EXTERNCOQ term_list PT_NEWLINE
      { $$ = DELIVER(PartialProgramExternCoqTerms($3), @$); }
  | PT_SLASHSTARAT PT_EXTERNCOQ paren_atype_list PT_STARSLASH
      { $$ = DELIVER(PartialProgramExternCoqTypes($3), @$); }
  | PT_SLASHSLASHAT PT_EXTERNCOQ paren_atype_list PT_NEWLINE
      { $$ = DELIVER(PartialProgramExternCoqTypes($3), @$); }
  | PT_SLASHSTARAT PT_EXTERNCOQ ident PT_COLONEQ atype PT_STARSLASH
      { $$ = DELIVER(PartialProgramExternCoqTypedef($3, $5), @$); }
  | PT_SLASHSLASHAT PT_EXTERNCOQ ident PT_COLONEQ atype PT_NEWLINE
      { $$ = DELIVER(PartialProgramExternCoqTypedef($3, $5), @$); }
  | PT_SLASHSTARAT PT_EXTERNCOQ PT_FIELD term_list PT_STARSLASH
      { $$ = DELIVER(PartialProgramExternCoqField($4), @$); }
  | PT_SLASHSLASHAT PT_EXTERNCOQ PT_FIELD term_list PT_NEWLINE
      { $$ = DELIVER(PartialProgramExternCoqField($4), @$); }
  | PT_SLASHSTARAT PT_EXTERNCOQ PT_RECORD ident paren_atype_list_maybe_null PT_LBRACE semi_lvar_list PT_RBRACE PT_STARSLASH
      { $$ = DELIVER(PartialProgramExternCoqRecord($5, $4, nullptr, $7), @$); }
  | PT_SLASHSTARAT PT_EXTERNCOQ PT_RECORD ident paren_atype_list_maybe_null PT_EQ ident PT_LBRACE semi_lvar_list PT_RBRACE PT_STARSLASH
      { $$ = DELIVER(PartialProgramExternCoqRecord($5, $4, $7, $9), @$); }
  | PT_SLASHSLASHAT PT_EXTERNCOQ PT_RECORD ident paren_atype_list_maybe_null PT_LBRACE semi_lvar_list PT_RBRACE PT_NEWLINE
      { $$ = DELIVER(PartialProgramExternCoqRecord($5, $4, nullptr, $7), @$); }
  | PT_SLASHSLASHAT PT_EXTERNCOQ PT_RECORD ident paren_atype_list_maybe_null PT_EQ ident PT_LBRACE semi_lvar_list PT_RBRACE PT_NEWLINE
      { $$ = DELIVER(PartialProgramExternCoqRecord($5, $4, $7, $9), @$); }
  | PT_SLASHSTARAT PT_BRANCHCLEAR string_list PT_STARSLASH
      { $$ = DELIVER(PartialProgramBranchClear($3), @$); }
  | PT_SLASHSTARAT PT_BRANCHCLEAR string_list spec_branches PT_STARSLASH
      { $$ = DELIVER(WithSelectors(PartialProgramBranchClear($3), $4), @$); }
  | PT_SLASHSLASHAT PT_BRANCHCLEAR string_list PT_NEWLINE
      { $$ = DELIVER(PartialProgramBranchClear($3), @$); }
  | PT_SLASHSLASHAT PT_BRANCHCLEAR string_list spec_branches PT_NEWLINE
      { $$ = DELIVER(WithSelectors(PartialProgramBranchClear($3), $4), @$); }
  | PT_SLASHSTARAT PT_BRANCHNAME selector_list PT_STARSLASH
      { $$ = DELIVER(PartialProgramBranchName($3), @$); }
  | PT_SLASHSTARAT PT_BRANCHNAME selector_list spec_branches PT_STARSLASH
      { $$ = DELIVER(WithSelectors(PartialProgramBranchName($3), $4), @$); }
  | PT_SLASHSLASHAT PT_BRANCHNAME selector_list PT_NEWLINE
      { $$ = DELIVER(PartialProgramBranchName($3), @$); }
  | PT_SLASHSLASHAT PT_BRANCHNAME selector_list spec_branches PT_NEWLINE
      { $$ = DELIVER(WithSelectors(PartialProgramBranchName($3), $4), @$); }
  | PT_SLASHSTARAT join PT_STARSLASH { $$ = DELIVER($2, @$); }
  | PT_SLASHSLASHAT join PT_NEWLINE { $$ = DELIVER($2, @$); }
  | PT_SLASHSTARAT destruct PT_STARSLASH { $$ = DELIVER($2, @$); }
  | PT_SLASHSLASHAT destruct PT_NEWLINE { $$ = DELIVER($2, @$); }
  | PT_SLASHSTARAT sepdef PT_STARSLASH { $$ = DELIVER($2, @$); }
  | PT_SLASHSLASHAT sepdef PT_NEWLINE { $$ = DELIVER($2, @$); }
  ;

type_qualifier: PT_CONST | PT_RESTRICT | PT_VOLATILE ;

function_specifier: PT_INLINE ;

declaration_specifier:
    spec
  | PT_EXTERN declaration_specifier { $$ = ParsedTypeSpecSetExtern($2); }
  | PT_STATIC declaration_specifier { $$ = $2; $$->storage = PSC_STATIC; }
  | type_qualifier declaration_specifier { $$ = $2; }
  | function_specifier declaration_specifier { $$ = $2; }
  | PT_REGISTER spec { $$ = $2; }
  ;

field_specifier:
    spec
  | type_qualifier declaration_specifier { $$ = $2; }
  ;

parameter_specifier:
    spec
  | type_qualifier declaration_specifier { $$ = $2; }
  | function_specifier declaration_specifier { $$ = $2; }
  ;

type_name:
    declaration_specifier { $$ = ParsedTypeNameNew($1, ParsedDeclaratorIdent(nullptr)); }
  | declaration_specifier abstr_decl { $$ = ParsedTypeNameNew($1, $2); }
  ;

record_field_strategy_annotation:
    PT_SLASHSTARAT ident ident PT_STARSLASH { $$ = ParseFieldStrategyAnnotation($2, $3, @2); }
  ;

spec:
    PT_VOID { $$ = BasicSpec(PBT_VOID, @1); }
  | PT_BOOL { $$ = BasicSpec(PBT_BOOL, @1); }
  | PT_CHAR { $$ = BasicSpec(PBT_CHAR, @1); }
  | PT_SIGNED PT_CHAR { $$ = BasicSpec(PBT_CHAR, @1); }
  | PT_UNSIGNED PT_CHAR { $$ = BasicSpec(PBT_UCHAR, @1); }
  | PT_SHORT { $$ = BasicSpec(PBT_SHORT, @1); }
  | PT_SHORT PT_INT { $$ = BasicSpec(PBT_SHORT, @1); }
  | PT_SIGNED PT_SHORT { $$ = BasicSpec(PBT_SHORT, @1); }
  | PT_SIGNED PT_SHORT PT_INT { $$ = BasicSpec(PBT_SHORT, @1); }
  | PT_UNSIGNED PT_SHORT { $$ = BasicSpec(PBT_USHORT, @1); }
  | PT_UNSIGNED PT_SHORT PT_INT { $$ = BasicSpec(PBT_USHORT, @1); }
  | PT_INT { $$ = BasicSpec(PBT_INT, @1); }
  | PT_SIGNED { $$ = BasicSpec(PBT_INT, @1); }
  | PT_SIGNED PT_INT { $$ = BasicSpec(PBT_INT, @1); }
  | PT_LONG { $$ = BasicSpec(PBT_LONG, @1); }
  | PT_LONG PT_LONG { $$ = BasicSpec(PBT_LONGLONG, @1); }
  | PT_LONG PT_INT { $$ = BasicSpec(PBT_LONG, @1); }
  | PT_SIGNED PT_LONG { $$ = BasicSpec(PBT_LONG, @1); }
  | PT_SIGNED PT_LONG PT_INT { $$ = BasicSpec(PBT_LONG, @1); }
  | PT_LONG PT_LONG PT_INT { $$ = BasicSpec(PBT_LONGLONG, @1); }
  | PT_SIGNED PT_LONG PT_LONG { $$ = BasicSpec(PBT_LONGLONG, @1); }
  | PT_SIGNED PT_LONG PT_LONG PT_INT { $$ = BasicSpec(PBT_LONGLONG, @1); }
  | PT_UNSIGNED { $$ = BasicSpec(PBT_UINT, @1); }
  | PT_UNSIGNED PT_INT { $$ = BasicSpec(PBT_UINT, @1); }
  | PT_UNSIGNED PT_LONG { $$ = BasicSpec(PBT_ULONG, @1); }
  | PT_UNSIGNED PT_LONG PT_LONG { $$ = BasicSpec(PBT_ULONGLONG, @1); }
  | PT_UNSIGNED PT_LONG PT_INT { $$ = BasicSpec(PBT_ULONG, @1); }
  | PT_UNSIGNED PT_LONG PT_LONG PT_INT { $$ = BasicSpec(PBT_ULONGLONG, @1); }
  | PT_BITINT PT_LPAREN PT_NATLIT PT_RPAREN
      { $$ = BitIntSpec(PBT_INT128, $3, "Only _BitInt(128) is supported currently", @1, @3); }
  | PT_SIGNED PT_BITINT PT_LPAREN PT_NATLIT PT_RPAREN
      { $$ = BitIntSpec(PBT_INT128, $4, "Only signed _BitInt(128) is supported currently", @1, @4); }
  | PT_UNSIGNED PT_BITINT PT_LPAREN PT_NATLIT PT_RPAREN
      { $$ = BitIntSpec(PBT_UINT128, $4, "Only unsigned _BitInt(128) is supported currently", @1, @4); }
  | PT_INT128 { $$ = BasicSpec(PBT_INT128, @1); }
  | PT_SIGNED PT_INT128 { $$ = BasicSpec(PBT_INT128, @1); }
  | PT_UNSIGNED PT_INT128 { $$ = BasicSpec(PBT_UINT128, @1); }
  | PT_DOUBLE { $$ = BasicSpec(PBT_DOUBLE, @1); }
  | PT_LONG PT_DOUBLE { $$ = BasicSpec(PBT_LONGDOUBLE, @1); }
  | PT_FLOAT { $$ = BasicSpec(PBT_FLOAT, @1); }
  | PT_STRUCT ident { $$ = LocatedSpec(ParsedTypeSpecStruct($2), @2); }
  | PT_UNION ident { $$ = LocatedSpec(ParsedTypeSpecUnion($2), @2); }
  | PT_ENUM ident { $$ = LocatedSpec(ParsedTypeSpecEnum($2), @2); }
  | PT_STRUCT PT_LBRACE PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecStructDef(nullptr, nullptr, 0), @1); }
  | PT_STRUCT PT_LBRACE field_decs PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecStructDef(nullptr, $3, 0), @1); }
  | PT_STRUCT ident PT_LBRACE PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecStructDef($2, nullptr, 0), @2); }
  | PT_STRUCT ident PT_LBRACE field_decs PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecStructDef($2, $4, 0), @2); }
  | PT_STRUCT record_field_strategy_annotation PT_LBRACE PT_RBRACE
      { $$ = LocatedSpec(ParsedTypeSpecStructDef(nullptr, nullptr, $2), @1); }
  | PT_STRUCT record_field_strategy_annotation PT_LBRACE field_decs PT_RBRACE
      { $$ = LocatedSpec(ParsedTypeSpecStructDef(nullptr, $4, $2), @1); }
  | PT_STRUCT ident record_field_strategy_annotation PT_LBRACE PT_RBRACE
      { $$ = LocatedSpec(ParsedTypeSpecStructDef($2, nullptr, $3), @2); }
  | PT_STRUCT ident record_field_strategy_annotation PT_LBRACE field_decs PT_RBRACE
      { $$ = LocatedSpec(ParsedTypeSpecStructDef($2, $5, $3), @2); }
  | PT_UNION PT_LBRACE PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecUnionDef(nullptr, nullptr), @1); }
  | PT_UNION PT_LBRACE field_decs PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecUnionDef(nullptr, $3), @1); }
  | PT_UNION ident PT_LBRACE PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecUnionDef($2, nullptr), @2); }
  | PT_UNION ident PT_LBRACE field_decs PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecUnionDef($2, $4), @2); }
  | PT_ENUM PT_LBRACE enums PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecEnumDef(nullptr, $3), @1); }
  | PT_ENUM ident PT_LBRACE enums PT_RBRACE { $$ = LocatedSpec(ParsedTypeSpecEnumDef($2, $4), @2); }
  | PT_TIDENT { $$ = LocatedSpec(ParsedTypeSpecTypedefName($1.text), @1); }
  ;

decl:
    PT_STAR decl { $$ = DeclNest(ParsedDeclaratorPointer($2), @1); }
  | type_qualifier decl { $$ = $2; }
  | direct
  ;

abstr_decl:
    PT_STAR abstr_decl { $$ = DeclNest(ParsedDeclaratorPointer($2), @1); }
  | abstr_direct
  | PT_STAR { $$ = ParsedDeclaratorPointer(ParsedDeclaratorIdent(nullptr)); }
  ;

abstr_decl_except_function:
    PT_STAR abstr_decl_except_function { $$ = DeclNest(ParsedDeclaratorPointer($2), @1); }
  | abstr_direct_except_function
  | PT_STAR { $$ = ParsedDeclaratorPointer(ParsedDeclaratorIdent(nullptr)); }
  ;

direct:
    PT_LPAREN decl PT_RPAREN { $$ = DeclParen($2, @1); }
  | ident { $$ = IdentDeclarator($1, @1); }
  | direct PT_LBRACK expr PT_RBRACK { $$ = DeclNest(ParsedDeclaratorArray($1, $3), @2); }
  | direct PT_LBRACK PT_RBRACK { $$ = DeclNest(ParsedDeclaratorArray($1, nullptr), @2); }
  | direct PT_LPAREN PT_RPAREN { $$ = DeclNest(ParsedDeclaratorFunction($1, nullptr), @2); }
  | direct PT_LPAREN paras PT_RPAREN { $$ = DeclNest(ParsedDeclaratorFunction($1, $3), @2); }
  ;

abstr_direct:
    PT_LPAREN abstr_decl PT_RPAREN { $$ = DeclParen($2, @1); }
  | abstr_direct PT_LBRACK expr PT_RBRACK { $$ = DeclNest(ParsedDeclaratorArray($1, $3), @2); }
  | abstr_direct PT_LBRACK PT_RBRACK { $$ = DeclNest(ParsedDeclaratorArray($1, nullptr), @2); }
  | PT_LBRACK expr PT_RBRACK { $$ = DeclNest(ParsedDeclaratorArray(ParsedDeclaratorIdent(nullptr), $2), @1); }
  | PT_LBRACK PT_RBRACK { $$ = ParsedDeclaratorArray(ParsedDeclaratorIdent(nullptr), nullptr); }
  | abstr_direct PT_LPAREN PT_RPAREN { $$ = DeclNest(ParsedDeclaratorFunction($1, nullptr), @2); }
  | abstr_direct PT_LPAREN paras PT_RPAREN { $$ = DeclNest(ParsedDeclaratorFunction($1, $3), @2); }
  | PT_LPAREN PT_RPAREN { $$ = ParsedDeclaratorFunction(ParsedDeclaratorIdent(nullptr), nullptr); }
  | PT_LPAREN paras PT_RPAREN { $$ = DeclNest(ParsedDeclaratorFunction(ParsedDeclaratorIdent(nullptr), $2), @1); }
  ;

abstr_direct_except_function:
    PT_LPAREN abstr_decl_except_function PT_RPAREN { $$ = DeclParen($2, @1); }
  | abstr_direct_except_function PT_LBRACK expr PT_RBRACK { $$ = DeclNest(ParsedDeclaratorArray($1, $3), @2); }
  | abstr_direct_except_function PT_LBRACK PT_RBRACK { $$ = DeclNest(ParsedDeclaratorArray($1, nullptr), @2); }
  | PT_LBRACK expr PT_RBRACK { $$ = DeclNest(ParsedDeclaratorArray(ParsedDeclaratorIdent(nullptr), $2), @1); }
  | PT_LBRACK PT_RBRACK { $$ = ParsedDeclaratorArray(ParsedDeclaratorIdent(nullptr), nullptr); }
  | abstr_direct_except_function PT_LPAREN PT_RPAREN { $$ = DeclNest(ParsedDeclaratorFunction($1, nullptr), @2); }
  | abstr_direct_except_function PT_LPAREN paras PT_RPAREN { $$ = DeclNest(ParsedDeclaratorFunction($1, $3), @2); }
  ;

para:
    parameter_specifier decl { $$ = ParsedVarDeclNew(ParsedTypeNameNew($1, $2)); }
  | parameter_specifier abstr_decl_except_function { $$ = ParsedVarDeclNew(ParsedTypeNameNew($1, $2)); }
  | parameter_specifier { $$ = ParsedVarDeclNew(ParsedTypeNameNew($1, ParsedDeclaratorIdent(nullptr))); }
  ;

paras:
    para { $$ = ParsedVarDeclListCons($1, ParsedVarDeclListNil()); }
  | para PT_COMMA paras { $$ = ParsedVarDeclListCons($1, $3); }
  ;

decls:
    decl PT_COMMA decls { $$ = ParsedInitDeclaratorNew($1, nullptr, $3); }
  | decl PT_EQ initializer PT_COMMA decls { $$ = ParsedInitDeclaratorNew($1, $3, $5); }
  | decl PT_SEMI { $$ = ParsedInitDeclaratorNew($1, nullptr, nullptr); }
  | decl PT_EQ initializer PT_SEMI { $$ = ParsedInitDeclaratorNew($1, $3, nullptr); }
  ;

for_decls:
    decl PT_COMMA for_decls { $$ = ParsedInitDeclaratorNew($1, nullptr, $3); }
  | decl PT_EQ initializer PT_COMMA for_decls { $$ = ParsedInitDeclaratorNew($1, $3, $5); }
  | decl PT_SEMI { $$ = ParsedInitDeclaratorNew($1, nullptr, nullptr); }
  | decl PT_EQ initializer PT_SEMI { $$ = ParsedInitDeclaratorNew($1, $3, nullptr); }
  ;

field_declarators:
    field_decl { $$ = ParsedInitDeclaratorNew($1, nullptr, nullptr); }
  | field_decl PT_COMMA field_declarators { $$ = ParsedInitDeclaratorNew($1, nullptr, $3); }
  ;

field_decl:
    decl
  | decl PT_COLON bitfield_width
      { SyntaxWarning("bitfield width is ignored for this declaration"); ParsedExprFree($3);
        $1->bitfield = 1; $$ = $1; }
  ;

bitfield_width:
    expr { $$ = $1; CParserCheckConstExpr(&$$, user_data); }
  ;

field_dec:
    field_specifier field_declarators { $$ = ParsedVarDeclListFromDeclarators($1, $2); }
  ;

field_decs:
    field_dec PT_SEMI
  | field_dec PT_SEMI field_decs { $$ = VarDeclListAppend($1, $3); }
  ;

enums:
    ident { $$ = NewEnumerator($1, @1, 0, 0, 0, nullptr, @1, nullptr); }
  | ident PT_COMMA { $$ = NewEnumerator($1, @1, 0, 0, 0, nullptr, @1, nullptr); }
  | ident PT_COMMA enums { $$ = NewEnumerator($1, @1, 0, 0, 0, nullptr, @1, $3); }
  | ident PT_EQ PT_NATLIT { $$ = NewEnumerator($1, @1, 1, $3.negated, $3.number, nullptr, @3, nullptr); }
  | ident PT_EQ PT_NATLIT PT_COMMA { $$ = NewEnumerator($1, @1, 1, $3.negated, $3.number, nullptr, @3, nullptr); }
  | ident PT_EQ PT_NATLIT PT_COMMA enums { $$ = NewEnumerator($1, @1, 1, $3.negated, $3.number, nullptr, @3, $5); }
  | ident PT_EQ PT_MINUS PT_NATLIT { $$ = NewEnumerator($1, @1, 1, !$4.negated, $4.number, nullptr, @4, nullptr); }
  | ident PT_EQ PT_MINUS PT_NATLIT PT_COMMA { $$ = NewEnumerator($1, @1, 1, !$4.negated, $4.number, nullptr, @4, nullptr); }
  | ident PT_EQ PT_MINUS PT_NATLIT PT_COMMA enums { $$ = NewEnumerator($1, @1, 1, !$4.negated, $4.number, nullptr, @4, $6); }
  | ident PT_EQ ident { $$ = NewEnumerator($1, @1, 1, 0, 0, $3, @3, nullptr); }
  | ident PT_EQ ident PT_COMMA { $$ = NewEnumerator($1, @1, 1, 0, 0, $3, @3, nullptr); }
  | ident PT_EQ ident PT_COMMA enums { $$ = NewEnumerator($1, @1, 1, 0, 0, $3, @3, $5); }
  ;

initializer:
    expr { $$ = ParsedInitializerExpr($1); }
  | PT_LBRACE initializer_list PT_RBRACE { $$ = ParsedInitializerList($2); }
  ;

initializer_item:
    initializer { $$ = ParsedInitItemNew($1, nullptr); }
  | designator PT_EQ initializer { $$ = ParsedInitItemDesignated($1, $3, nullptr); }
  ;

initializer_list:
    initializer_item initializer_list_tail { $$ = $1; $$->next = $2; }
  ;

initializer_list_tail:
    %empty { $$ = nullptr; }
  | PT_COMMA { $$ = nullptr; }
  | PT_COMMA initializer_item initializer_list_tail { $$ = $2; $$->next = $3; }
  ;

designator:
    PT_LBRACK expr PT_RBRACK { $$ = ParsedDesignatorIndex($2, nullptr); }
  | PT_DOT ident { $$ = ParsedDesignatorField($2, nullptr); }
  | PT_LBRACK expr PT_RBRACK designator { $$ = ParsedDesignatorIndex($2, $4); }
  | PT_DOT ident designator { $$ = ParsedDesignatorField($2, $3); }
  ;

simple_cmd:
    expr { $$ = ParsedCommandFromExpr($1); }
  | expr PT_EQ expr { $$ = ParsedCommandAssign(PAO_ASSIGN, $1, $3); }
  | expr PT_PLUSEQ expr { $$ = ParsedCommandAssign(PAO_ADD, $1, $3); }
  | expr PT_MINUSEQ expr { $$ = ParsedCommandAssign(PAO_SUB, $1, $3); }
  | expr PT_STAREQ expr { $$ = ParsedCommandAssign(PAO_MUL, $1, $3); }
  | expr PT_SLASHEQ expr { $$ = ParsedCommandAssign(PAO_DIV, $1, $3); }
  | expr PT_PERCENTEQ expr { $$ = ParsedCommandAssign(PAO_MOD, $1, $3); }
  | expr PT_ANDEQ expr { $$ = ParsedCommandAssign(PAO_AND, $1, $3); }
  | expr PT_BAREQ expr { $$ = ParsedCommandAssign(PAO_OR, $1, $3); }
  | expr PT_CARETEQ expr { $$ = ParsedCommandAssign(PAO_XOR, $1, $3); }
  | expr PT_LESSLESSEQ expr { $$ = ParsedCommandAssign(PAO_SHL, $1, $3); }
  | expr PT_GREATERGREATEREQ expr { $$ = ParsedCommandAssign(PAO_SHR, $1, $3); }
  ;

for_init:
    PT_SEMI { $$ = nullptr; }
  | simple_cmd PT_SEMI { $$ = ParsedForInitCommand($1); }
  | declaration_specifier decl PT_SEMI
      { $$ = ForInitDeclared(ParsedForInitDeclaration($1, ParsedInitDeclaratorNew($2, nullptr, nullptr)), user_data); }
  | declaration_specifier decl PT_EQ initializer PT_SEMI
      { $$ = ForInitDeclared(ParsedForInitDeclaration($1, ParsedInitDeclaratorNew($2, $4, nullptr)), user_data); }
  | declaration_specifier decl PT_COMMA for_decls
      { $$ = ForInitDeclared(ParsedForInitDeclaration($1, ParsedInitDeclaratorNew($2, nullptr, $4)), user_data); }
  | declaration_specifier decl PT_EQ initializer PT_COMMA for_decls
      { $$ = ForInitDeclared(ParsedForInitDeclaration($1, ParsedInitDeclaratorNew($2, $4, $6)), user_data); }
  ;

for_cond:
    PT_SEMI { $$ = nullptr; }
  | expr PT_SEMI
  ;

for_step:
    PT_RPAREN { $$ = nullptr; }
  | simple_cmd PT_RPAREN
  ;

exprs:
    expr { $$ = ParsedArgCons($1, ParsedArgListNil()); }
  | expr PT_COMMA exprs { $$ = ParsedArgCons($1, $3); }
  | expr PT_SLASHSTARAT PT_WHERE PT_LPAREN ident PT_RPAREN PT_STARSLASH
      { $$ = ParsedArgCons($1, ParsedArgListNil()); $$->where_name = $5; }
  | expr PT_SLASHSTARAT PT_WHERE PT_LPAREN ident PT_RPAREN PT_STARSLASH PT_COMMA exprs
      { $$ = ParsedArgCons($1, $9); $$->where_name = $5; }
  ;

expr0:
    PT_LPAREN expr PT_RPAREN { $$ = ParenExpr($2, @1); }
  | PT_NATLIT { $$ = IntLiteralExpr($1, @1); }
  | PT_FLOATLIT { $$ = LocExpr(ParsedExprFloatLiteral($1.text), @1); }
  | string_literal { $$ = LocExpr(ParsedExprStringLiteral($1), @1); }
  | PT_IDENT { $$ = LocExpr(ParsedExprVar($1.text), @1); }
  ;

/* Adjacent literals after preprocessing, whatever made them adjacent (a
   macro, a comment): placed as the scanner places a joined one, at the last
   closing quote. */
string_literal:
    PT_STRINGLIT { $$ = $1.text; }
  | string_literal PT_STRINGLIT { $$ = JoinStringLiterals($1, $2.text, @2); @$ = @2; }
  ;

expr1:
    expr0
  | expr1 PT_LBRACK expr PT_RBRACK { $$ = LocExpr(ParsedExprIndex($1, $3), @2); }
  | expr1 PT_PLUSPLUS { $$ = LocExpr(ParsedExprUnary(PUO_POST_INC, $1), @2); }
  | expr1 PT_MINUSMINUS { $$ = LocExpr(ParsedExprUnary(PUO_POST_DEC, $1), @2); }
  | expr1 PT_DOT ident { $$ = LocExpr(ParsedExprDot($1, $3), @3); }
  | expr1 PT_MINUSGREATER ident { $$ = LocExpr(ParsedExprArrow($1, $3), @3); }
  | expr1 PT_LPAREN PT_RPAREN { $$ = LocExpr(ParsedExprCall($1, nullptr, nullptr), @2); }
  | expr1 PT_LPAREN exprs PT_RPAREN { $$ = LocExpr(ParsedExprCall($1, $3, nullptr), @2); }
  | expr1 PT_LPAREN PT_RPAREN PT_SLASHSTARAT pp_vargs PT_STARSLASH
      { $$ = LocExpr(ParsedExprCall($1, nullptr, $5), @2); }
  | expr1 PT_LPAREN exprs PT_RPAREN PT_SLASHSTARAT pp_vargs PT_STARSLASH
      { $$ = LocExpr(ParsedExprCall($1, $3, $6), @2); }
  ;

expr2:
    unary_expr
  | PT_LPAREN type_name PT_RPAREN expr2 { $$ = LocExpr(ParsedExprCast($2, $4), @1); }
  | PT_LPAREN type_name PT_RPAREN PT_LBRACE initializer_list PT_RBRACE
      { $$ = LocExpr(ParsedExprCompoundLiteral($2, ParsedInitializerList($5)), @1); }
  ;

unary_expr:
    expr1
  | PT_PLUSPLUS unary_expr { $$ = LocExpr(ParsedExprUnary(PUO_PRE_INC, $2), @1); }
  | PT_MINUSMINUS unary_expr { $$ = LocExpr(ParsedExprUnary(PUO_PRE_DEC, $2), @1); }
  | PT_SIZEOF unary_expr { $$ = LocExpr(ParsedExprSizeofExpr($2), @1); }
  | PT_SIZEOF PT_LPAREN type_name PT_RPAREN { $$ = LocExpr(ParsedExprSizeofType($3), @1); }
  | PT_MINUS expr2 { $$ = LocExpr(ParsedExprUnary(PUO_NEG, $2), @1); }
  | PT_PLUS expr2 { $$ = LocExpr(ParsedExprUnary(PUO_PLUS, $2), @1); }
  | PT_EXCLAM expr2 { $$ = LocExpr(ParsedExprUnary(PUO_NOT, $2), @1); }
  | PT_TLIDE expr2 { $$ = LocExpr(ParsedExprUnary(PUO_BNOT, $2), @1); }
  | PT_STAR expr2 { $$ = LocExpr(ParsedExprDeref($2), @1); }
  | PT_AND expr2 { $$ = LocExpr(ParsedExprAddressOf($2), @1); }
  ;

expr3:
    expr2
  | expr3 PT_STAR expr2 { $$ = BinExpr(PBO_MUL, $1, $3, @2); }
  | expr3 PT_SLASH expr2 { $$ = BinExpr(PBO_DIV, $1, $3, @2); }
  | expr3 PT_PERCENT expr2 { $$ = BinExpr(PBO_MOD, $1, $3, @2); }
  ;
expr4:
    expr3
  | expr4 PT_PLUS expr3 { $$ = BinExpr(PBO_ADD, $1, $3, @2); }
  | expr4 PT_MINUS expr3 { $$ = BinExpr(PBO_SUB, $1, $3, @2); }
  ;
expr5:
    expr4
  | expr5 PT_LESSLESS expr4 { $$ = BinExpr(PBO_SHL, $1, $3, @2); }
  | expr5 PT_GREATERGREATER expr4 { $$ = BinExpr(PBO_SHR, $1, $3, @2); }
  ;
expr6:
    expr5
  | expr6 PT_LESS expr5 { $$ = BinExpr(PBO_LT, $1, $3, @2); }
  | expr6 PT_GREATER expr5 { $$ = BinExpr(PBO_GT, $1, $3, @2); }
  | expr6 PT_LESSEQ expr5 { $$ = BinExpr(PBO_LE, $1, $3, @2); }
  | expr6 PT_GREATEREQ expr5 { $$ = BinExpr(PBO_GE, $1, $3, @2); }
  ;
expr7:
    expr6
  | expr7 PT_EQEQ expr6 { $$ = BinExpr(PBO_EQ, $1, $3, @2); }
  | expr7 PT_EXCLAMEQ expr6 { $$ = BinExpr(PBO_NE, $1, $3, @2); }
  ;
expr8:
    expr7
  | expr8 PT_AND expr7 { $$ = BinExpr(PBO_BAND, $1, $3, @2); }
  ;
expr9:
    expr8
  | expr9 PT_CARET expr8 { $$ = BinExpr(PBO_XOR, $1, $3, @2); }
  ;
expr10:
    expr9
  | expr10 PT_BAR expr9 { $$ = BinExpr(PBO_BOR, $1, $3, @2); }
  ;
expr11:
    expr10
  | expr11 PT_ANDAND expr10 { $$ = BinExpr(PBO_LAND, $1, $3, @2); }
  ;
expr12:
    expr11
  | expr12 PT_BARBAR expr11 { $$ = BinExpr(PBO_LOR, $1, $3, @2); }
  ;

expr:
    expr12
  | expr12 PT_QUESTION expr PT_COLON expr { $$ = LocExpr(ParsedExprConditional($1, $3, $5), @2); }
  ;

asm_qualifiers:
    %empty { $$ = 0; }
  | asm_qualifiers PT_VOLATILE { $$ = $1 | ASM_QUAL_VOLATILE; }
  | asm_qualifiers PT_INLINE { $$ = $1 | ASM_QUAL_INLINE; }
  | asm_qualifiers PT_GOTO { $$ = $1 | ASM_QUAL_GOTO; }
  ;

asm_head:
    PT_ASM asm_qualifiers { $$ = CheckAsmQualifiers($2, @1); }
  ;

asm_template:
    PT_STRINGLIT { $$ = ParsedAsmTemplateNew($1.text, @1.first_line, @1.first_column); }
  | asm_annotation_comment
      { $$ = ParsedAsmTemplateAddAnnotation(ParsedAsmTemplateNew(xstrdup(""), @1.first_line, @1.first_column), $1); }
  | asm_template PT_STRINGLIT
      { $$ = ParsedAsmTemplateConcat($1, ParsedAsmTemplateNew($2.text, @2.first_line, @2.first_column)); }
  | asm_template asm_annotation_comment { $$ = ParsedAsmTemplateAddAnnotation($1, $2); }
  ;

asm_annotation_comment:
    PT_SLASHSTARAT asm_annotation PT_STARSLASH { $$ = SetItemRange($2, @$); }
  | PT_SLASHSLASHAT asm_annotation PT_NEWLINE { $$ = SetItemRange($2, @$); }
  ;

asm_annotation:
    inv
  | comment
  | branch_direct_list { $$ = PartialProgramCaseTransition($1); }
  | PT_BRANCHNAME selector_list { $$ = PartialProgramBranchName($2); }
  | PT_BRANCHCLEAR string_list { $$ = PartialProgramBranchClear($2); }
  | join
  | destruct
  ;

asm_core:
    asm_head PT_LPAREN asm_template asm_sections PT_RPAREN { $$ = CompleteAsmStmt($4, $3, $1, @1); }
  | asm_head PT_LPAREN asm_template PT_RPAREN { $$ = {}; (void)$1; ParsedAsmTemplateFree($3); FatalBasicAsm(@1); }
  ;

asm_sections:
    PT_COLON asm_operands_opt { $$ = NewAsmStmt($2, nullptr, nullptr); }
  | PT_COLON asm_operands_opt PT_COLON asm_operands_opt { $$ = NewAsmStmt($2, $4, nullptr); }
  | PT_COLON asm_operands_opt PT_COLON asm_operands_opt PT_COLON asm_clobbers_opt
      { $$ = NewAsmStmt($2, $4, $6); }
  ;

asm_operands_opt:
    %empty { $$ = nullptr; }
  | asm_operands
  ;

asm_operands:
    asm_operand
  | asm_operand PT_COMMA asm_operands { $$ = $1; $$->next = $3; }
  ;

asm_operand:
    asm_template PT_LPAREN expr PT_RPAREN
      { $$ = LocatedAsmOperand(ParsedAsmOperandNew(nullptr, ParsedAsmTemplateTakeText($1), $3), @1); }
  | PT_LBRACK ident PT_RBRACK asm_template PT_LPAREN expr PT_RPAREN
      { $$ = LocatedAsmOperand(ParsedAsmOperandNew($2, ParsedAsmTemplateTakeText($4), $6), @1); }
  ;

asm_clobbers_opt:
    %empty { $$ = nullptr; }
  | asm_clobbers
  ;

asm_clobbers:
    asm_clobber
  | asm_clobber PT_COMMA asm_clobbers { $$ = $1; $$->next = $3; }
  ;

asm_clobber:
    asm_template { $$ = LocatedAsmClobber(ParsedAsmClobberNew(ParsedAsmTemplateTakeText($1)), @1); }
  ;

asm_spec:
    PT_SLASHSTARAT asm_spec_body PT_STARSLASH { $$ = $2; }
  ;

asm_spec_body:
    PT_OPERANDS asm_spec_operands { $$ = ParsedAsmOperandsNew($2); }
  ;

asm_spec_operands:
    %empty { $$ = nullptr; }
  | asm_spec_operand asm_spec_operands { $$ = $1; $$->next = $2; }
  ;

asm_spec_name:
    ident
  | PT_ASM_OPERAND { $$ = $1.text; }
  ;

asm_spec_operand:
    asm_spec_name PT_COLON ident PT_LESS type_name PT_GREATER PT_LPAREN expr PT_COMMA PT_STRINGLIT PT_RPAREN
      { $$ = NewAsmOperandsEntry($1, $3, $5, $8, $10.text, @1); }
  ;

string_list:
    ident { $$ = StringListPrepend($1, StringListNew()); }
  | ident string_list { $$ = StringListPrepend($1, $2); }
  ;

ident_list_space:
    ident { $$ = PtrCellNew($1, nullptr); }
  | ident ident_list_space { $$ = PtrCellNew($1, $2); }
  ;

ident_list_comma:
    ident { $$ = PtrCellNew($1, nullptr); }
  | ident PT_COMMA ident_list_comma { $$ = PtrCellNew($1, $3); }
  ;

spec_branches:
    PT_DOLLAR string_list { $$.spec = nullptr; $$.branch = $2; }
  | PT_DOLLAR PT_LPAREN string_list PT_RPAREN { $$.spec = $3; $$.branch = nullptr; }
  | PT_DOLLAR PT_LPAREN string_list PT_RPAREN string_list { $$.spec = $3; $$.branch = $5; }
  ;

inv_case_body:
    ra { $$ = ParsedAssertItemNew(nullptr, $1, 1, nullptr, nullptr); }
  | ra PT_BY string_list { $$ = ParsedAssertItemNew(nullptr, $1, 1, $3, nullptr); }
  | PT_ASSERT ra { $$ = ParsedAssertItemNew(nullptr, $2, 0, nullptr, nullptr); }
  | PT_ASSERT ra PT_BY string_list { $$ = ParsedAssertItemNew(nullptr, $2, 0, $4, nullptr); }
  ;

inv_case:
    string_list PT_COLON inv_case_body { $$ = $3; $$->case_names = $1; }
  | PT_DOLLAR PT_LPAREN string_list PT_RPAREN string_list PT_COLON inv_case_body
      { $$ = $7; $$->case_names = $5; $$->spec_selectors = $3; }
  ;

multi_inv:
    inv_case
  | inv_case PT_SEMI multi_inv { $$ = $1; $$->next = $3; }
  ;

comment:
    multi_inv { $$ = PartialProgramAssert($1, nullptr, nullptr); }
  | multi_inv spec_branches { $$ = AssertWithSuffix($1, $2, nullptr); }
  | inv_case_body { $$ = PartialProgramAssert($1, nullptr, nullptr); }
  | inv_case_body spec_branches { $$ = AssertWithSuffix($1, $2, nullptr); }
  | inv_case_body PT_ATMARK ident { $$ = PartialProgramAssert($1, nullptr, $3); }
  | inv_case_body spec_branches PT_ATMARK ident { $$ = AssertWithSuffix($1, $2, $4); }
  | PT_VIRTUAL_ELSE { $$ = PartialProgramElse(1); }
  | PT_VIRTUAL_ELSE_END { $$ = PartialProgramBlockEnd(); }
  ;

inv_body:
    PT_INV multi_inv { $$ = PartialProgramInv($2, nullptr); }
  | PT_INV multi_inv PT_SMALL_WITH branch_direct_list { $$ = PartialProgramInv($2, $4); }
  | PT_INV inv_case_body { $$ = PartialProgramInv($2, nullptr); }
  ;

inv:
    inv_body
  | inv_body spec_branches { $$ = InvWithSuffix($1, $2); }
  ;

branch_direct_list:
    string_list PT_EQEQGREATER ident { $$ = ParsedCaseTransitionNew($1, $3, nullptr); }
  | string_list PT_EQEQGREATER ident branch_direct_list { $$ = ParsedCaseTransitionNew($1, $3, $4); }
  ;

which_implies_pre:
    inv_case_body PT_WHICHIMPLIES { $$ = WhichImpliesSource($1, nullptr); }
  | inv_case_body spec_branches PT_WHICHIMPLIES { $$ = WhichImpliesSource($1, &$2); }
  ;

which_implies:
    which_implies_pre ra { $$ = WhichImpliesTarget($1, $2, nullptr, nullptr); }
  | which_implies_pre ra PT_BY string_list { $$ = WhichImpliesTarget($1, $2, $4, nullptr); }
  | which_implies_pre ra spec_branches { $$ = WhichImpliesTarget($1, $2, nullptr, &$3); }
  | which_implies_pre ra PT_BY string_list spec_branches { $$ = WhichImpliesTarget($1, $2, $4, &$5); }
  ;

selector_list:
    ident { $$ = ParsedBranchCaseNew(StringListPrepend($1, StringListNew()), nullptr, nullptr); }
  | ident PT_COLON ra { $$ = ParsedBranchCaseNew(StringListPrepend($1, StringListNew()), $3, nullptr); }
  | ident PT_SEMI selector_list { $$ = ParsedBranchCaseNew(StringListPrepend($1, StringListNew()), nullptr, $3); }
  | ident PT_COLON ra PT_SEMI selector_list
      { $$ = ParsedBranchCaseNew(StringListPrepend($1, StringListNew()), $3, $5); }
  ;

join_body:
    PT_BRANCHJOIN string_list PT_SMALL_WITH ra { $$ = PartialProgramBranchJoin($2, nullptr, $4, 1, nullptr); }
  | PT_BRANCHJOIN string_list PT_INTO ident PT_SMALL_WITH ra { $$ = PartialProgramBranchJoin($2, $4, $6, 1, nullptr); }
  | PT_BRANCHJOIN string_list PT_SMALL_WITH PT_ASSERT ra { $$ = PartialProgramBranchJoin($2, nullptr, $5, 0, nullptr); }
  | PT_BRANCHJOIN string_list PT_INTO ident PT_SMALL_WITH PT_ASSERT ra
      { $$ = PartialProgramBranchJoin($2, $4, $7, 0, nullptr); }
  ;

join:
    join_body spec_branches { $$ = WithSelectors($1, $2); }
  | join_body PT_BY string_list spec_branches { $$ = WithSelectors($1, $4); $$->branch_join.by_names = $3; }
  | join_body
  | join_body PT_BY string_list { $$ = $1; $$->branch_join.by_names = $3; }
  ;

prop_list:
    string_list PT_COLON ra { $$ = ParsedBranchCaseNew($1, $3, nullptr); }
  | string_list PT_COLON ra PT_SEMI prop_list { $$ = ParsedBranchCaseNew($1, $3, $5); }
  ;

destruct:
    PT_DESTRUCT spec_branches PT_SMALL_WITH prop_list
      { $$ = WithSpecSelectors(PartialProgramDestruct($2.branch, $4), $2.spec); }
  | PT_DESTRUCT PT_SMALL_WITH prop_list
      { $$ = PartialProgramDestruct(StringListPrepend(xstrdup("all"), StringListNew()), $3); }
  ;

given_clause:
    ident { $$ = ParsedGivenNew($1, nullptr, nullptr); }
  | ident PT_FROM ident { $$ = ParsedGivenNew($1, $3, nullptr); }
  | ident PT_OF ident { $$ = {}; (void)$1; (void)$3; FatalSyntaxError("marked Given sources have been removed"); }
  | ident PT_FROM ident PT_OF ident { $$ = {}; (void)$1; (void)$3; (void)$5; FatalSyntaxError("marked Given sources have been removed"); }
  ;

given_clause_list:
    given_clause
  | given_clause given_clause_list { $$ = $1; $$->next = $2; }
  ;

type_arg:
    ident PT_EQ atype { $$ = ParsedTypeArgCons($1, $3, nullptr); }
  | ident PT_EQ atype PT_COMMA type_arg { $$ = ParsedTypeArgCons($1, $3, $5); }
  ;

type_arg_block:
    PT_LBRACE type_arg PT_RBRACE { $$ = $2; }
  ;

varg:
    ident PT_EQ ra { $$ = ParsedTermBindingCons($1, $3, nullptr); }
  | ident PT_EQ ra PT_COMMA varg { $$ = ParsedTermBindingCons($1, $3, $5); }
  ;

call_varg:
    varg { $$ = ParsedCallAnnotationNew(nullptr, nullptr, nullptr, nullptr, $1); }
  | type_arg_block { $$ = ParsedCallAnnotationNew(nullptr, nullptr, nullptr, $1, nullptr); }
  | type_arg_block varg { $$ = ParsedCallAnnotationNew(nullptr, nullptr, nullptr, $1, $2); }
  ;

call_name_varg:
    call_varg
  | PT_LPAREN ident PT_RPAREN call_varg { $$ = $4; $$->spec_name = $2; }
  | PT_LPAREN ident PT_RPAREN { $$ = ParsedCallAnnotationNew($2, nullptr, nullptr, nullptr, nullptr); }
  ;

call_name_scope_varg:
    call_name_varg
  | call_name_varg PT_BY string_list { $$ = $1; $$->by_names = $3; }
  | PT_BY string_list { $$ = ParsedCallAnnotationNew(nullptr, nullptr, $2, nullptr, nullptr); }
  ;

call_name_scope_mark_varg:
    call_name_scope_varg
  | PT_ATMARK ident { $$ = ParsedCallAnnotationNew(nullptr, $2, nullptr, nullptr, nullptr); }
  | call_name_scope_varg PT_ATMARK ident { $$ = $1; $$->mark_name = $3; }
  ;

pp_vargs:
    PT_WHERE call_name_scope_mark_varg { $$ = $2; }
  | PT_WHERE call_name_scope_mark_varg pp_vargs { $$ = $2; $$->next = $3; }
  | PT_WHERE call_name_scope_mark_varg spec_branches
      { $$ = $2; $$->spec_selectors = $3.spec; $$->branch_selectors = $3.branch; }
  | PT_WHERE call_name_scope_mark_varg spec_branches pp_vargs
      { $$ = $2; $$->spec_selectors = $3.spec; $$->branch_selectors = $3.branch; $$->next = $4; }
  ;

fun_contra:
    fun_contra_body
  | ident { $$ = ParsedFuncSpecNew($1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }
  | ident fun_contra_body { $$ = $2; $$->name = $1; }
  | ident PT_LESSEQ ident fun_contra_body { $$ = $4; $$->name = $1; $$->derived_from = $3; }
  ;

fun_contra_body:
    fun_contra_body0
  | PT_DECLARE array_declare_list fun_contra_body0 { $$ = $3; $$->arrays = $2; }
  ;

fun_contra_body0:
    PT_REQUIRE ra PT_ENSURE ra { $$ = ParsedFuncSpecNew(nullptr, nullptr, nullptr, nullptr, $2, $4, nullptr); }
  | PT_WITH brace_atype_list paren_lvar_list PT_REQUIRE ra PT_ENSURE ra
      { $$ = ParsedFuncSpecNew(nullptr, nullptr, $2, $3, $5, $7, nullptr); }
  | PT_WITH brace_atype_list PT_REQUIRE ra PT_ENSURE ra
      { $$ = ParsedFuncSpecNew(nullptr, nullptr, $2, nullptr, $4, $6, nullptr); }
  | PT_WITH paren_lvar_list PT_REQUIRE ra PT_ENSURE ra
      { $$ = ParsedFuncSpecNew(nullptr, nullptr, nullptr, $2, $4, $6, nullptr); }
  ;

array_declare_list:
    PT_LPAREN PT_IDENT PT_COLON PT_LPAREN type_name PT_RPAREN PT_LBRACK ra PT_RBRACK PT_RPAREN
      { $$ = ParsedArrayDeclNew($2.text, $5, $8, nullptr); }
  | PT_LPAREN PT_IDENT PT_COLON PT_LPAREN type_name PT_RPAREN PT_LBRACK ra PT_RBRACK PT_RPAREN array_declare_list
      { $$ = ParsedArrayDeclNew($2.text, $5, $8, $11); }
  ;

kind0:
    PT_STAR { $$ = KindStar(); }
  | PT_LPAREN kind PT_RPAREN { $$ = $2; }
  ;

kind:
    kind0
  | kind0 PT_EQGREATER kind { $$ = KindArrow($1, $3); }
  ;

atype0:
    ident { $$ = NamedAtype($1); }
  | PT_LPAREN atype PT_RPAREN { $$ = $2; }
  ;

atype1:
    atype0
  | atype1 atype0 { $$ = AtypeNewApp($1, $2); }
  ;

atype2:
    atype1
  | atype2 PT_STAR atype1 { $$ = AtypeNewApp(AtypeNewApp(NamedAtype(xstrdup("prod")), $1), $3); }
  ;

atype:
    atype2
  | atype2 PT_MINUSGREATER atype { $$ = AtypeNewArrow($1, $3); }
  ;

brace_atype_list:
    PT_LBRACE ident_list_space PT_COLONCOLON kind PT_RBRACE { $$ = ParsedTypeBindersFromNames($2, $4, nullptr); }
  | PT_LBRACE ident_list_space PT_COLONCOLON kind PT_RBRACE brace_atype_list { $$ = ParsedTypeBindersFromNames($2, $4, $6); }
  | PT_LBRACE ident_list_space PT_RBRACE { $$ = ParsedTypeBindersFromNames($2, nullptr, nullptr); }
  | PT_LBRACE ident_list_space PT_RBRACE brace_atype_list { $$ = ParsedTypeBindersFromNames($2, nullptr, $4); }
  ;

paren_atype_list:
    PT_LPAREN ident_list_space PT_COLONCOLON kind PT_RPAREN { $$ = ParsedTypeBindersFromNames($2, $4, nullptr); }
  | PT_LPAREN ident_list_space PT_COLONCOLON kind PT_RPAREN paren_atype_list { $$ = ParsedTypeBindersFromNames($2, $4, $6); }
  ;

brace_comma_atype_list:
    PT_LBRACE ident_list_comma PT_COLONCOLON kind PT_RBRACE { $$ = ParsedTypeBindersFromNames($2, $4, nullptr); }
  | PT_LBRACE ident_list_comma PT_COLONCOLON kind PT_RBRACE PT_COMMA brace_comma_atype_list
      { $$ = ParsedTypeBindersFromNames($2, $4, $7); }
  | PT_LBRACE ident_list_comma PT_RBRACE { $$ = ParsedTypeBindersFromNames($2, nullptr, nullptr); }
  | PT_LBRACE ident_list_comma PT_RBRACE PT_COMMA brace_comma_atype_list { $$ = ParsedTypeBindersFromNames($2, nullptr, $5); }
  ;

paren_atype_list_maybe_null:
    %empty { $$ = nullptr; }
  | ident paren_atype_list_maybe_null { $$ = ParsedTypeBinderCons($1, nullptr, $2); }
  | PT_LPAREN ident_list_space PT_COLONCOLON kind PT_RPAREN paren_atype_list_maybe_null
      { $$ = ParsedTypeBindersFromNames($2, $4, $6); }
  ;

comma_lvar_list:
    ident { $$ = ParsedBinderCons($1, nullptr, nullptr); }
  | ident PT_COLON atype { $$ = BinderTyped($1, $3, nullptr); }
  | ident PT_COMMA comma_lvar_list { $$ = ParsedBinderCons($1, nullptr, $3); }
  | ident PT_COLON atype PT_COMMA comma_lvar_list { $$ = BinderTyped($1, $3, $5); }
  ;

paren_lvar_list:
    ident { $$ = ParsedBinderCons($1, nullptr, nullptr); }
  | PT_LPAREN ident_list_space PT_COLON atype PT_RPAREN { $$ = BindersTyped($2, $4, nullptr); }
  | ident paren_lvar_list { $$ = ParsedBinderCons($1, nullptr, $2); }
  | PT_LPAREN ident_list_space PT_COLON atype PT_RPAREN paren_lvar_list { $$ = BindersTyped($2, $4, $6); }
  ;

semi_lvar_list:
    ident PT_COLON atype PT_SEMI { $$ = BinderTyped($1, $3, nullptr); }
  | ident PT_COLON atype PT_SEMI semi_lvar_list { $$ = BinderTyped($1, $3, $5); }
  ;

term_list:
    ident { $$ = ParsedExternTermNew($1, nullptr, nullptr, nullptr); }
  | PT_LPAREN ident_list_space PT_COLON atype PT_RPAREN { $$ = ExternTerms($2, nullptr, $4, nullptr); }
  | PT_LPAREN ident_list_space PT_COLON brace_atype_list PT_MINUSGREATER atype PT_RPAREN
      { $$ = ExternTerms($2, $4, $6, nullptr); }
  | ident term_list { $$ = ParsedExternTermNew($1, nullptr, nullptr, $2); }
  | PT_LPAREN ident_list_space PT_COLON atype PT_RPAREN term_list { $$ = ExternTerms($2, nullptr, $4, $6); }
  | PT_LPAREN ident_list_space PT_COLON brace_atype_list PT_MINUSGREATER atype PT_RPAREN term_list
      { $$ = ExternTerms($2, $4, $6, $8); }
  ;

sepdef:
    PT_LET ident PT_LPAREN brace_comma_atype_list PT_SEMI comma_lvar_list PT_RPAREN PT_EQ ra
      { $$ = PartialProgramLet($2, $4, $6, $9); }
  | PT_LET ident PT_LPAREN comma_lvar_list PT_RPAREN PT_EQ ra { $$ = PartialProgramLet($2, nullptr, $4, $7); }
  | PT_LET ident PT_LPAREN brace_comma_atype_list PT_RPAREN PT_EQ ra { $$ = PartialProgramLet($2, $4, nullptr, $7); }
  | PT_LET ident PT_LPAREN PT_RPAREN PT_EQ ra { $$ = PartialProgramLet($2, nullptr, nullptr, $6); }
  ;

ra0_5:
    PT_IDENT { $$ = AssnNest(LocAssn(ParsedAssertionVar($1.text), @1)); }
  | PT_HASH ra0_5 { $$ = AssnNest(ParsedAssertionShadow($2)); }
  ;

DATA_AT:
    PT_DATA_AT PT_LPAREN ra PT_COMMA ra PT_RPAREN { $$ = AssnNest(ParsedAssertionStore(nullptr, $3, $5)); }
  | PT_DATA_AT PT_LPAREN ra PT_COMMA type_name PT_COMMA ra PT_RPAREN { $$ = AssnNest(ParsedAssertionStore($5, $3, $7)); }
  | PT_DATA_AT PT_LPAREN ra PT_COMMA PT_IDENT PT_COMMA ra PT_RPAREN
      { $$ = AssnNest(ParsedAssertionStore(TypeNameOfIdent($5.text), $3, $7)); }
  ;

UNDEF_DATA_AT:
    PT_UNDEF_DATA_AT PT_LPAREN ra PT_RPAREN { $$ = AssnNest(ParsedAssertionHasPermission(nullptr, $3)); }
  | PT_UNDEF_DATA_AT PT_LPAREN ra PT_COMMA type_name PT_RPAREN { $$ = AssnNest(ParsedAssertionHasPermission($5, $3)); }
  | PT_UNDEF_DATA_AT PT_LPAREN ra PT_COMMA PT_IDENT PT_RPAREN
      { $$ = AssnNest(ParsedAssertionHasPermission(TypeNameOfIdent($5.text), $3)); }
  ;

ra0:
    ra0_5
  | PT_ASM_OPERAND { $$ = AssnNest(LocAssn(ParsedAssertionVar($1.text), @1)); }
  | PT_LPAREN ra PT_RPAREN { $$ = AssnParen($2); }
  | PT_LPAREN ra PT_COLON atype PT_RPAREN { $$ = AssnNest(ParsedAssertionTyped($4, $2)); AtypeRelease($4); }
  | PT___TIME_COST { $$ = AssnNest(LocAssn(ParsedAssertionTimeCost(), @1)); }
  | PT_NATLIT { $$ = AssnNest(IntLiteralAssertion($1, @1)); }
  | PT_FLOATLIT { $$ = FloatAssertion($1.text, @1); }
  | string_literal { $$ = AssnNest(LocAssn(ParsedAssertionStringLiteral($1), @1)); }
  | DATA_AT
  | UNDEF_DATA_AT
  | PT_FIELD_ADDR PT_LPAREN ra PT_COMMA ident PT_RPAREN { $$ = AssnNest(ParsedAssertionFieldAddress($3, nullptr, $5)); }
  | PT_FIELD_ADDR PT_LPAREN ra PT_COMMA type_name PT_COMMA ident PT_RPAREN
      { $$ = AssnNest(ParsedAssertionFieldAddress($3, $5, $7)); }
  | PT_FIELD_ADDR PT_LPAREN ra PT_COMMA PT_IDENT PT_COMMA ident PT_RPAREN
      { $$ = AssnNest(ParsedAssertionFieldAddress($3, TypeNameOfIdent($5.text), $7)); }
  | PT_POINTER_OFFSET PT_LPAREN ra PT_COMMA ra PT_COMMA type_name PT_RPAREN
      { $$ = AssnNest(ParsedAssertionPointerOffset($3, $5, $7)); }
  | PT_ARR PT_LPAREN ra PT_COMMA ra PT_COMMA ra PT_RPAREN { $$ = AssnNest(ParsedAssertionArr($3, nullptr, $5, $7)); }
  | PT_ARR PT_LPAREN ra PT_COMMA type_name PT_COMMA ra PT_COMMA ra PT_RPAREN
      { $$ = AssnNest(ParsedAssertionArr($3, $5, $7, $9)); }
  | PT_EMP { $$ = AssnNest(LocAssn(ParsedAssertionEmp(), @1)); }
  | PT___RETURN { $$ = AssnNest(LocAssn(ParsedAssertionReturn(), @1)); }
  | PT_SIZEOF PT_LPAREN type_name PT_RPAREN { $$ = AssnNest(LocAssn(ParsedAssertionSizeof($3), @1)); }
  ;

ra1:
    ra0
  | ra1 PT_LBRACE explicit_type_args PT_RBRACE { $$ = AssnNest(LocAssn(ParsedAssertionTypeApply($1, $3), @2)); }
  | ra1 PT_LBRACK ra PT_RBRACK { $$ = AssnNest(LocAssn(ParsedAssertionIndex($1, $3), @2)); }
  | ra1 PT_DOT PT_LBRACE type_name PT_DOT ident PT_RBRACE
      { $$ = AssnNest(LocAssnAfter(ParsedAssertionDot($1, $6, $4), @5, 1)); }
  | ra1 PT_DOT PT_LBRACE PT_IDENT PT_DOT ident PT_RBRACE
      { $$ = AssnNest(LocAssnAfter(ParsedAssertionDot($1, $6, TypeNameOfIdent($4.text)), @5, 1)); }
  | ra1 PT_MINUSGREATER PT_LBRACE type_name PT_DOT ident PT_RBRACE
      { $$ = AssnNest(LocAssnAfter(ParsedAssertionArrow($1, $6, $4), @5, 1)); }
  | ra1 PT_MINUSGREATER PT_LBRACE PT_IDENT PT_DOT ident PT_RBRACE
      { $$ = AssnNest(LocAssnAfter(ParsedAssertionArrow($1, $6, TypeNameOfIdent($4.text)), @5, 1)); }
  | ra1 PT_DOT ident { $$ = AssnNest(LocAssnAfter(ParsedAssertionDot($1, $3, nullptr), @2, 1)); }
  | ra1 PT_MINUSGREATER ident { $$ = AssnNest(LocAssnAfter(ParsedAssertionArrow($1, $3, nullptr), @2, 2)); }
  | ra1 PT_AT ident { $$ = AssnNest(ParsedAssertionAtName($3, $1)); }
  | ra1 PT_LPAREN PT_RPAREN { $$ = $1; }
  | ras PT_RPAREN { $$ = $1; }
  ;

explicit_type_args:
    atype { $$ = TypeParamListCons($1, nullptr); }
  | atype PT_COMMA explicit_type_args { $$ = TypeParamListCons($1, $3); }
  ;

ras:
    ra1 PT_LPAREN ra { $$ = AssnNest(ParsedAssertionApply($1, $3)); }
  | ras PT_COMMA ra { $$ = AssnNest(ParsedAssertionApply($1, $3)); }
  ;

ra2:
    ra1
  | PT_MINUS ra2 { $$ = AssnNest(NegateAssertion($2, @1)); }
  | PT_PLUS ra2 { $$ = AssnNest(PlusAssertion($2)); }
  | PT_EXCLAM ra2 { $$ = AssnNest(ParsedAssertionUnary(PUO_NOT, $2)); }
  | PT_TLIDE ra2 { $$ = AssnNest(ParsedAssertionUnary(PUO_BNOT, $2)); }
  | PT_STAR PT_LBRACE type_name PT_RBRACE ra2 { $$ = AssnNest(ParsedAssertionDeref($3, $5)); }
  | PT_STAR ra2 { $$ = AssnNest(ParsedAssertionDeref(nullptr, $2)); }
  | PT_AND ra2 { $$ = AssnNest(ParsedAssertionAddressOf($2)); }
  | PT_LPAREN type_name PT_RPAREN ra2 { $$ = AssnNest(ParsedAssertionCast($2, $4)); }
  ;

ra3:
    ra2
  | ra3 PT_STAR ra2 { $$ = AssnNest(ParsedAssertionBinary(PBO_MUL, $1, $3)); }
  | ra3 PT_SLASH ra2 { $$ = AssnNest(ParsedAssertionBinary(PBO_DIV, $1, $3)); }
  | ra3 PT_PERCENT ra2 { $$ = AssnNest(ParsedAssertionBinary(PBO_MOD, $1, $3)); }
  ;
ra4:
    ra3
  | ra4 PT_PLUS ra3 { $$ = AssnNest(ParsedAssertionBinary(PBO_ADD, $1, $3)); }
  | ra4 PT_MINUS ra3 { $$ = AssnNest(ParsedAssertionBinary(PBO_SUB, $1, $3)); }
  ;
ra5:
    ra4
  | ra5 PT_LESSLESS ra4 { $$ = AssnNest(ParsedAssertionBinary(PBO_SHL, $1, $3)); }
  | ra5 PT_GREATERGREATER ra4 { $$ = AssnNest(ParsedAssertionBinary(PBO_SHR, $1, $3)); }
  ;
ra6:
    ra5
  | ra6 PT_LESS ra5 { $$ = AssnNest(ParsedAssertionBinary(PBO_LT, $1, $3)); }
  | ra6 PT_GREATER ra5 { $$ = AssnNest(ParsedAssertionBinary(PBO_GT, $1, $3)); }
  | ra6 PT_LESSEQ ra5 { $$ = AssnNest(ParsedAssertionBinary(PBO_LE, $1, $3)); }
  | ra6 PT_GREATEREQ ra5 { $$ = AssnNest(ParsedAssertionBinary(PBO_GE, $1, $3)); }
  ;
ra7:
    ra6
  | ra7 PT_EQEQ ra6 { $$ = AssnNest(ParsedAssertionBinary(PBO_EQ, $1, $3)); }
  | ra7 PT_EXCLAMEQ ra6 { $$ = AssnNest(ParsedAssertionBinary(PBO_NE, $1, $3)); }
  ;
ra8:
    ra7
  | ra8 PT_AND ra7 { $$ = AssnNest(ParsedAssertionBinary(PBO_BAND, $1, $3)); }
  ;
ra9:
    ra8
  | ra9 PT_CARET ra8 { $$ = AssnNest(ParsedAssertionBinary(PBO_XOR, $1, $3)); }
  ;
ra10:
    ra9
  | ra10 PT_BAR ra9 { $$ = AssnNest(ParsedAssertionBinary(PBO_BOR, $1, $3)); }
  ;
ra11:
    ra10
  | ra11 PT_ANDAND ra10 { $$ = AssnNest(ParsedAssertionBinary(PBO_LAND, $1, $3)); }
  ;
ra12:
    ra11
  | ra12 PT_BARBAR ra11 { $$ = AssnNest(ParsedAssertionBinary(PBO_LOR, $1, $3)); }
  ;
ra13:
    ra12
  | ra12 PT_EQGREATER ra13 { $$ = AssnNest(ParsedAssertionConnective(0, $1, $3)); }
  | ra12 PT_LESSEQGREATER ra13 { $$ = AssnNest(ParsedAssertionConnective(1, $1, $3)); }
  ;

ra14:
    ra1 PT_BAREQ type_name fun_contra_body { $$ = AssnNest(ParsedAssertionSatisfies($1, $3, $4)); }
  ;

raq:
    PT_FORALL forall_aux { $$ = AssnNest(QuantGroupClose($2)); }
  | PT_EXISTS exists_aux { $$ = AssnNest(QuantGroupClose($2)); }
  ;

forall_aux:
    ident PT_COMMA ra { $$ = QuantName(PQ_FORALL, 0, $1, @1, $3, true); }
  | ident PT_COMMA PT_ANDAND { $$ = {}; (void)$1; FatalQuantifierBodyAndAnd(@3.first_line, @3.first_column); }
  | ident forall_aux { $$ = QuantName(PQ_FORALL, 0, $1, @1, $2, false); }
  | PT_LPAREN ident_list_space PT_COLON atype PT_RPAREN PT_COMMA ra
      { $$ = QuantList(PQ_FORALL, 0, $2, nullptr, $4, @3, $7, true); }
  | PT_LPAREN ident_list_space PT_COLON atype PT_RPAREN forall_aux
      { $$ = QuantList(PQ_FORALL, 0, $2, nullptr, $4, @3, $6, false); }
  | PT_LPAREN ident_list_space PT_COLON brace_atype_list PT_MINUSGREATER atype PT_RPAREN PT_COMMA ra
      { $$ = QuantList(PQ_FORALL, 0, $2, $4, $6, @3, $9, true); }
  | PT_LPAREN ident_list_space PT_COLON brace_atype_list PT_MINUSGREATER atype PT_RPAREN forall_aux
      { $$ = QuantList(PQ_FORALL, 0, $2, $4, $6, @3, $8, false); }
  ;

exists_aux:
    ident PT_COMMA ra { $$ = QuantName(PQ_EXISTS, 0, $1, @1, $3, true); }
  | ident PT_COMMA PT_ANDAND { $$ = {}; (void)$1; FatalQuantifierBodyAndAnd(@3.first_line, @3.first_column); }
  | ident exists_aux { $$ = QuantName(PQ_EXISTS, 0, $1, @1, $2, false); }
  | PT_LPAREN ident_list_space PT_COLON atype PT_RPAREN PT_COMMA ra
      { $$ = QuantList(PQ_EXISTS, 0, $2, nullptr, $4, @3, $7, true); }
  | PT_LPAREN ident_list_space PT_COLON atype PT_RPAREN exists_aux
      { $$ = QuantList(PQ_EXISTS, 0, $2, nullptr, $4, @3, $6, false); }
  | PT_LPAREN ident_list_space PT_COLON brace_atype_list PT_MINUSGREATER atype PT_RPAREN PT_COMMA ra
      { $$ = QuantList(PQ_EXISTS, 0, $2, $4, $6, @3, $9, true); }
  | PT_LPAREN ident_list_space PT_COLON brace_atype_list PT_MINUSGREATER atype PT_RPAREN exists_aux
      { $$ = QuantList(PQ_EXISTS, 0, $2, $4, $6, @3, $8, false); }
  | PT_LBRACK ident PT_RBRACK PT_COMMA ra { $$ = QuantName(PQ_EXISTS, 1, $2, @2, $5, true); }
  | PT_LBRACK ident PT_COMMA { $$ = {}; (void)$2; FatalBracketBinderComma(@3.first_line, @3.first_column); }
  | PT_LBRACK ident PT_RBRACK exists_aux { $$ = QuantName(PQ_EXISTS, 1, $2, @2, $4, false); }
  | PT_LBRACK ident_list_space PT_COLON atype PT_RBRACK PT_COMMA ra
      { $$ = QuantList(PQ_EXISTS, 1, $2, nullptr, $4, @3, $7, true); }
  | PT_LBRACK ident_list_space PT_COLON atype PT_RBRACK exists_aux
      { $$ = QuantList(PQ_EXISTS, 1, $2, nullptr, $4, @3, $6, false); }
  | PT_LBRACK ident_list_space PT_COLON brace_atype_list PT_MINUSGREATER atype PT_RBRACK PT_COMMA ra
      { $$ = QuantList(PQ_EXISTS, 1, $2, $4, $6, @3, $9, true); }
  | PT_LBRACK ident_list_space PT_COLON brace_atype_list PT_MINUSGREATER atype PT_RBRACK exists_aux
      { $$ = QuantList(PQ_EXISTS, 1, $2, $4, $6, @3, $8, false); }
  ;

tail0:
    raq
  | ra14
  | PT_MINUS tail0 { $$ = AssnNest(ParsedAssertionUnary(PUO_NEG, $2)); }
  | PT_PLUS tail0 { $$ = AssnNest(ParsedAssertionUnary(PUO_PLUS, $2)); }
  | PT_EXCLAM tail0 { $$ = AssnNest(ParsedAssertionUnary(PUO_NOT, $2)); }
  | PT_TLIDE tail0 { $$ = AssnNest(ParsedAssertionUnary(PUO_BNOT, $2)); }
  | PT_STAR PT_LBRACE type_name PT_RBRACE tail0 { $$ = AssnNest(ParsedAssertionDeref($3, $5)); }
  | PT_STAR tail0 { $$ = AssnNest(ParsedAssertionDeref(nullptr, $2)); }
  | PT_AND tail0 { $$ = AssnNest(ParsedAssertionAddressOf($2)); }
  | PT_LPAREN type_name PT_RPAREN tail0 { $$ = AssnNest(ParsedAssertionCast($2, $4)); }
  ;

tail:
    tail0
  | ra3 PT_STAR tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_MUL, $1, $3)); }
  | ra3 PT_SLASH tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_DIV, $1, $3)); }
  | ra3 PT_PERCENT tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_MOD, $1, $3)); }
  | ra4 PT_PLUS tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_ADD, $1, $3)); }
  | ra4 PT_MINUS tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_SUB, $1, $3)); }
  | ra5 PT_LESSLESS tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_SHL, $1, $3)); }
  | ra5 PT_GREATERGREATER tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_SHR, $1, $3)); }
  | ra6 PT_LESS tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_LT, $1, $3)); }
  | ra6 PT_GREATER tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_GT, $1, $3)); }
  | ra6 PT_LESSEQ tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_LE, $1, $3)); }
  | ra6 PT_GREATEREQ tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_GE, $1, $3)); }
  | ra7 PT_EQEQ tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_EQ, $1, $3)); }
  | ra7 PT_EXCLAMEQ tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_NE, $1, $3)); }
  | ra8 PT_AND tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_BAND, $1, $3)); }
  | ra9 PT_CARET tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_XOR, $1, $3)); }
  | ra10 PT_BAR tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_BOR, $1, $3)); }
  | ra11 PT_ANDAND tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_LAND, $1, $3)); }
  | ra12 PT_BARBAR tail0 { $$ = AssnNest(ParsedAssertionBinary(PBO_LOR, $1, $3)); }
  | ra12 PT_EQGREATER tail { $$ = AssnNest(ParsedAssertionConnective(0, $1, $3)); }
  | ra12 PT_LESSEQGREATER tail { $$ = AssnNest(ParsedAssertionConnective(1, $1, $3)); }
  ;

ra:
    ra13
  | tail
  ;

fun_specs:
    PT_SLASHSTARAT fun_contra PT_STARSLASH { $$ = ParsedFuncSpecCons(SpecRange($2, @1, @3), nullptr); }
  | PT_SLASHSTARAT fun_contra PT_STARSLASH fun_specs { $$ = ParsedFuncSpecCons(SpecRange($2, @1, @3), $4); }
  ;

%%

// C takes an assignment or a comma operator in the parentheses after sizeof
// (unevaluated); neither is an expression here, and the syntax error there
// names the form. What that needs of the tokens before the error, per
// parser state: for every parenthesis still open, whether sizeof stood right
// before it; the token before; the token being pushed.
struct SizeofParens {
  std::vector<bool> open;
  int32_t last = 0;
  int32_t pushing = 0;
};

struct CParserState {
  cparser_pstate *bison;
  SizeofParens parens;
};

namespace {

SizeofParens *PushingParens = nullptr;

void TrackParens(SizeofParens *parens, int32_t token) {
  if (token == CPARSER_TOKEN_PT_LPAREN) {
    parens->open.push_back(parens->last == CPARSER_TOKEN_PT_SIZEOF);
  } else if (token == CPARSER_TOKEN_PT_RPAREN && !parens->open.empty()) {
    parens->open.pop_back();
  }
  parens->last = token;
}

bool IsAssignmentToken(int32_t token) {
  switch (token) {
    case CPARSER_TOKEN_PT_EQ:
    case CPARSER_TOKEN_PT_PLUSEQ:
    case CPARSER_TOKEN_PT_MINUSEQ:
    case CPARSER_TOKEN_PT_STAREQ:
    case CPARSER_TOKEN_PT_SLASHEQ:
    case CPARSER_TOKEN_PT_PERCENTEQ:
    case CPARSER_TOKEN_PT_ANDEQ:
    case CPARSER_TOKEN_PT_BAREQ:
    case CPARSER_TOKEN_PT_CARETEQ:
    case CPARSER_TOKEN_PT_LESSLESSEQ:
    case CPARSER_TOKEN_PT_GREATERGREATEREQ:
      return true;
    default:
      return false;
  }
}

}  // namespace

void cparser_error(TokenLocation *location, CParserCallback callback, void *user_data,
                   const char *message) {
  (void)callback;
  (void)user_data;
  // An expression read whole in sizeof's parentheses, where only ')' may
  // follow, and then an assignment operator or a comma.
  const std::string text = message != nullptr ? message : "";
  const std::string closing = ", expecting PT_RPAREN";
  SizeofParens *parens = PushingParens;
  if (location != nullptr && parens != nullptr && !parens->open.empty() && parens->open.back() &&
      text.size() >= closing.size() &&
      text.compare(text.size() - closing.size(), closing.size(), closing) == 0) {
    if (IsAssignmentToken(parens->pushing)) FatalSizeofAssignment(*location);
    if (parens->pushing == CPARSER_TOKEN_PT_COMMA) FatalSizeofComma(*location);
  }
  CParserReportSyntaxError(location, message);
}

CParserState *CParserStateNew() {
  cparser_pstate *bison = cparser_pstate_new();
  if (bison == nullptr) return nullptr;
  CParserState *state = new (std::nothrow) CParserState{bison, {}};
  if (state == nullptr) cparser_pstate_delete(bison);
  return state;
}

void CParserStateFree(CParserState *state) {
  if (state == nullptr) return;
  cparser_pstate_delete(state->bison);
  delete state;
}

int CParserPush(CParserState *state, int32_t token, const CParserValue *value,
                const TokenLocation *location, CParserCallback callback, void *user_data) {
  // The skeleton reads the first pushed location unconditionally.
  TokenLocation where = location != nullptr ? *location : TokenLocation{1, 1, 1, 1};
  // A parse nested in a delivery has its own state: the outer one's record
  // comes back however the push ends.
  struct Pushing {
    SizeofParens *outer = PushingParens;
    ~Pushing() { PushingParens = outer; }
  } pushing;
  SizeofParens *parens = &state->parens;
  parens->pushing = token;
  PushingParens = parens;
  int result = cparser_push_parse(state->bison, token, value, &where, callback, user_data);
  TrackParens(parens, token);
  return result;
}

void CParserDestroyValue(int32_t symbol, CParserValue *value) {
  switch (symbol) {
    case YYSYMBOL_PT_ASM_OPERAND:
      free(value->tok.text);
      return;
    case YYSYMBOL_asm_spec_name:
      free(value->name);
      return;
    case YYSYMBOL_asm_template:
      ParsedAsmTemplateFree(value->asm_template);
      return;
    case YYSYMBOL_asm_annotation_comment:
    case YYSYMBOL_asm_annotation:
      PartialProgramFree(value->item);
      return;
    case YYSYMBOL_asm_core:
    case YYSYMBOL_asm_sections:
      ParsedAsmStmtFree(value->asm_stmt);
      return;
    case YYSYMBOL_asm_operands_opt:
    case YYSYMBOL_asm_operands:
    case YYSYMBOL_asm_operand:
      ParsedAsmOperandListFree(value->asm_operands);
      return;
    case YYSYMBOL_asm_clobbers_opt:
    case YYSYMBOL_asm_clobbers:
    case YYSYMBOL_asm_clobber:
      ParsedAsmClobberListFree(value->asm_clobbers);
      return;
    case YYSYMBOL_asm_spec:
    case YYSYMBOL_asm_spec_body:
      ParsedAsmOperandsFree(value->asm_spec);
      return;
    case YYSYMBOL_asm_spec_operands:
    case YYSYMBOL_asm_spec_operand:
      ParsedAsmOperandsEntryListFree(value->asm_entries);
      return;
    default:
      // Every other symbol's value is owned elsewhere or by nobody.
      return;
  }
}

int64_t CParserStackCapacity(const CParserState *state) {
  return static_cast<int64_t>(state->bison->yystacksize);
}
