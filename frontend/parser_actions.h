// Helpers of the grammar actions in frontend/grammar.y (not for other modules).
//
// They keep the actions one line long: item delivery, node locations, the
// specifier and enumerator builders, the selector-suffix rules of annotation
// items, quantifier groups and the inline-asm statement parts. Locations are
// the parser's symbol locations; every node gets the current file name.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "frontend/inline_asm.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "frontend/parser.h"
#include "frontend/partial_program.h"
#include "semantics/ctype.h"

struct SymbolEnv;

// Sets the item's range and hands it to the callback; returns the item for
// the symbol's value (the callback owns it from now on).
PartialProgram *DeliverItem(PartialProgram *item, const TokenLocation &loc,
                            CParserCallback callback, void *user_data);
PartialProgram *SetItemRange(PartialProgram *item, const TokenLocation &loc);

// A PT_RAW text the scanner keeps in its raw buffer is copied, any other is
// taken over.
char *TakeRawText(char *text);
// String literals that preprocessing left adjacent are one literal (what
// blanks alone separate, the scanner joined already): takes both texts and
// returns the joined one, which holds at most 65535 bytes as every literal.
char *JoinStringLiterals(char *first, char *second, const TokenLocation &second_loc);
ParsedDirective *IncludeDirective(char *path, int32_t angle, const TokenLocation &loc);
PartialProgram *RawDirective(int32_t sub_kind, char *text);

// The selector suffix `$ (spec) branch` of an annotation item.
PartialProgram *WithSpecSelectors(PartialProgram *item, StringList *spec);
PartialProgram *WithSelectors(PartialProgram *item, CParserSelectors selectors);
PartialProgram *AssertWithSuffix(ParsedAssertItem *items, CParserSelectors selectors, char *mark);
PartialProgram *InvWithSuffix(PartialProgram *inv, CParserSelectors selectors);
PartialProgram *WhichImpliesSource(ParsedAssertItem *item, const CParserSelectors *selectors);
PartialProgram *WhichImpliesTarget(PartialProgram *item, ParsedAssertion *target,
                                   StringList *target_by, const CParserSelectors *selectors);

// Specifiers and declarators.
ParsedTypeSpec *BasicSpec(int32_t code, const TokenLocation &loc);
ParsedTypeSpec *LocatedSpec(ParsedTypeSpec *spec, const TokenLocation &loc);
ParsedTypeSpec *BitIntSpec(int32_t code, const TokenValue &width, const char *message,
                           const TokenLocation &loc, const TokenLocation &width_loc);
int32_t ParseFieldStrategyAnnotation(char *keyword, char *strategy, const TokenLocation &loc);
ParsedDeclarator *IdentDeclarator(char *name, const TokenLocation &loc);
// DeclNest stops a declarator deeper than kDeclaratorMaxDepth at loc;
// DeclParen adds the level of a pair of parentheses opened at open first.
ParsedDeclarator *DeclNest(ParsedDeclarator *d, const TokenLocation &loc);
ParsedDeclarator *DeclParen(ParsedDeclarator *d, const TokenLocation &open);
ParsedVarDeclList *VarDeclListAppend(ParsedVarDeclList *first, ParsedVarDeclList *second);
ParsedEnumerator *NewEnumerator(char *name, const TokenLocation &name_loc, int32_t has_value,
                                int32_t negative, uint64_t value, char *value_name,
                                const TokenLocation &value_loc, ParsedEnumerator *next);

// Hands a for-initialisation declaration to the installed hook.
ParsedForInit *ForInitDeclared(ParsedForInit *init, void *user_data);

// Expressions. Both stop a tree deeper than kParseMaxDepth at loc.
ParsedExpr *LocExpr(ParsedExpr *e, const TokenLocation &loc);
// `( e )`: one level more than e.
ParsedExpr *ParenExpr(ParsedExpr *e, const TokenLocation &open);
ParsedExpr *BinExpr(int32_t op, ParsedExpr *left, ParsedExpr *right, const TokenLocation &loc);
// An integer literal or character constant; a negated one is the negation of
// its magnitude, the form every negative constant has.
ParsedExpr *IntLiteralExpr(const TokenValue &literal, const TokenLocation &loc);

// Logic types and binders; the typed forms release the caller's reference.
Atype *NamedAtype(char *name);
ParsedBinder *BinderTyped(char *name, Atype *type, ParsedBinder *rest);
ParsedBinder *BindersTyped(PtrCell *names, Atype *type, ParsedBinder *rest);
ParsedExternTerm *ExternTerms(PtrCell *names, ParsedTypeBinder *binders, Atype *type,
                              ParsedExternTerm *rest);
ParsedFuncSpec *SpecRange(ParsedFuncSpec *spec, const TokenLocation &open,
                          const TokenLocation &close);

// Assertions. AssnNest stops a tree deeper than kParseMaxDepth at the current
// location; AssnParen adds the level of a pair of parentheses first.
ParsedAssertion *AssnNest(ParsedAssertion *a);
ParsedAssertion *AssnParen(ParsedAssertion *a);
ParsedAssertion *LocAssn(ParsedAssertion *a, const TokenLocation &loc);
// Located on the line of loc, delta columns after its start.
ParsedAssertion *LocAssnAfter(ParsedAssertion *a, const TokenLocation &loc, int32_t delta);
ParsedTypeName *TypeNameOfIdent(char *name);
ParsedAssertion *FloatAssertion(char *text, const TokenLocation &loc);
ParsedAssertion *NegateAssertion(ParsedAssertion *operand, const TokenLocation &minus);
// An integer literal or character constant in an annotation, negated like
// IntLiteralExpr.
ParsedAssertion *IntLiteralAssertion(const TokenValue &literal, const TokenLocation &loc);
ParsedAssertion *PlusAssertion(ParsedAssertion *operand);

// Quantifier groups. `rest` is the body after the comma when is_body, else
// the rest of the group; the rebinding checks run before building.
ParsedAssertion *QuantName(int32_t quantifier, int32_t bracketed, char *name,
                           const TokenLocation &loc, ParsedAssertion *rest, bool is_body);
ParsedAssertion *QuantList(int32_t quantifier, int32_t bracketed, PtrCell *names,
                           ParsedTypeBinder *binders, Atype *type, const TokenLocation &after_list,
                           ParsedAssertion *rest, bool is_body);
ParsedAssertion *QuantGroupClose(ParsedAssertion *group);

// An assignment (at its operator) or a comma operator (at the comma) in the
// parentheses after sizeof: refused with a message naming the form.
[[noreturn]] void FatalSizeofAssignment(const TokenLocation &op);
[[noreturn]] void FatalSizeofComma(const TokenLocation &comma);

// Inline assembly.
int32_t CheckAsmQualifiers(int32_t flags, const TokenLocation &asm_loc);
[[noreturn]] void FatalBasicAsm(const TokenLocation &asm_loc);
ParsedAsmStmt *NewAsmStmt(ParsedAsmOperand *outputs, ParsedAsmOperand *inputs,
                          ParsedAsmClobber *clobbers);
ParsedAsmStmt *CompleteAsmStmt(ParsedAsmStmt *stmt, ParsedAsmTemplate *tmpl, int32_t flags,
                               const TokenLocation &asm_loc);
ParsedAsmOperand *LocatedAsmOperand(ParsedAsmOperand *operand, const TokenLocation &loc);
ParsedAsmClobber *LocatedAsmClobber(ParsedAsmClobber *clobber, const TokenLocation &loc);
ParsedAsmOperandsEntry *NewAsmOperandsEntry(char *name, char *kind_word, ParsedTypeName *type,
                                            ParsedExpr *expr, char *direction,
                                            const TokenLocation &name_loc);
