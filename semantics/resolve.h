// Name and type resolution of C type names and expressions.
//
// The passes run before type checking and mutate the tree they are given:
// conversion turns a specifier plus declarator into a ParsedType, resolution
// binds tags, typedef names and identifiers to their environment entities
// (defining the aggregates a type spells out inline), parameter adjustment
// turns array and function parameters into pointers, and folding replaces an
// integer constant expression by a literal of its value. Each pass makes the
// node it visits the current location before it reports, so every fatal
// error names that node.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"

struct SymbolEnv;

// ---- Conversion -------------------------------------------------------------

// Fills the resolved-type slot from the specifier and the declarator, whose
// parts move into the tree while the type name keeps both as shells (see
// ParsedTypeNameFree). Returns the declared identifier or null; the shell
// never frees it, so whoever keeps it takes it over.
const char *ParsedTypeNameConvert(ParsedTypeName *type_name);
// Converts each element's type name and sets its name and location.
void ParsedVarDeclListConvert(ParsedVarDeclList *list);
// Wraps *slot in the declarator chain (outermost first); returns the
// identifier. The declarator's sizes and parameter lists move into the tree;
// the declarator keeps seeing them and is released as a shell only.
const char *ParsedDeclaratorApply(ParsedType **slot, ParsedDeclarator *declarator);
// Converts every type name inside an expression.
void ExprConvertTypeNames(ParsedExpr *e);

// ---- Resolution -------------------------------------------------------------

void ResolveTypeNames(ParsedType *type, SymbolEnv *env);
// The pass of a declarator over an already resolved specifier: only array
// sizes and parameter types.
void ResolveDeclaratorTypeNames(ParsedType *type, SymbolEnv *env);
void ResolveExprNames(ParsedExpr *e, SymbolEnv *env);

// ---- Adjustment and object types ----------------------------------------------

void AdjustArrayParams(ParsedType *type);
// Returns the adjusted tree, which replaces type (the old one is released
// when it was replaced).
ParsedType *AdjustParamType(ParsedType *type);
void AdjustParamList(ParsedVarDeclList *params);
void CheckObjectType(ParsedType *type);

// ---- Predicates ---------------------------------------------------------------

int32_t ParsedTypeIsIncomplete(ParsedType *type);
int32_t ParsedTypeIsVoid(ParsedType *type);
int32_t ParsedTypeIsFunction(ParsedType *type);

// ---- Integer constants --------------------------------------------------------

// Types the expression when it is untyped, evaluates it and turns the node
// into an integer literal of its value, cut to its type.
void FoldIntegerConstantExpr(ParsedExpr *e);
[[noreturn]] void ReportNotIntegerConstant(ParsedExpr *e);
