// Dump printers of parse trees: annotated C text written to a stream.
//
// Expressions print fully parenthesised; annotations print with only the
// parentheses their binding strengths need (frontend/annot_print.h). Every
// printer has a standard-output twin that writes the same text. The
// printers never change the trees. Null trees print nothing unless a
// placeholder is named ("<unknown type>", "<unknown kind>", "<implicit>").
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/parse_tree.h"
#include "frontend/partial_program.h"

struct StringList;

// Process-wide indentation (blanks) of the dump printers, 0 at start. The
// item printer raises it inside struct, union and enum bodies (2), Branch
// and Destruct cases (4) and Let bodies (6).
extern int32_t PrintIndentLevel;
void PrintIndentReset();  // back to 0
void PrintIndent(FILE *out);
void PrintIndentStdout();

// One item with its header "(pp type K start at line L, column C, end at
// line L, column C) ".
void PartialProgramPrint(FILE *out, const PartialProgram *item);
void PartialProgramPrintStdout(const PartialProgram *item);

void ParsedExprPrint(FILE *out, const ParsedExpr *e);
void ParsedExprPrintStdout(const ParsedExpr *e);
void ParsedExprListPrint(FILE *out, const ParsedArg *list, const char *separator);
void ParsedExprListPrintStdout(const ParsedArg *list, const char *separator);

void ParsedTypeSpecPrint(FILE *out, const ParsedTypeSpec *spec);
void ParsedDeclaratorPrint(FILE *out, const ParsedDeclarator *d);
void ParsedDeclaratorPrintStdout(const ParsedDeclarator *d);
void ParsedTypeNamePrint(FILE *out, const ParsedTypeName *type_name);
void ParsedTypeNamePrintStdout(const ParsedTypeName *type_name);
void ParsedVarDeclTypePrint(FILE *out, const ParsedVarDecl *decl);
void ParsedVarDeclTypePrintStdout(const ParsedVarDecl *decl);
void ParsedVarDeclListPrint(FILE *out, const ParsedVarDeclList *list, const char *separator);
void ParsedVarDeclListPrintStdout(const ParsedVarDeclList *list, const char *separator);
void EnumeratorListPrint(FILE *out, const ParsedEnumerator *list);
void EnumeratorListPrintStdout(const ParsedEnumerator *list);

void ParsedInitializerPrint(FILE *out, const ParsedInitializer *init);
void ParsedInitializerPrintStdout(const ParsedInitializer *init);
void ParsedInitItemListPrint(FILE *out, const ParsedInitItem *list);
void ParsedInitItemListPrintStdout(const ParsedInitItem *list);
void ParsedDesignatorListPrint(FILE *out, const ParsedDesignator *list);
void ParsedDesignatorListPrintStdout(const ParsedDesignator *list);
void ParsedCommandPrint(FILE *out, const ParsedCommand *command);
void ParsedCommandPrintStdout(const ParsedCommand *command);

// in_comment: between "/*@" and "*/"; final_newline: a line break at the end.
void ParsedFuncSpecPrint(FILE *out, const ParsedFuncSpec *spec, bool in_comment,
                         bool final_newline);
void ParsedFuncSpecPrintComment(FILE *out, const ParsedFuncSpec *spec);  // comment, newline
void ParsedFuncSpecPrintBare(FILE *out, const ParsedFuncSpec *spec);     // neither
void ParsedFuncSpecListPrint(FILE *out, const ParsedFuncSpecList *list);
void ParsedFuncSpecPrintStdout(const ParsedFuncSpec *spec);
void ParsedCallAnnotationPrint(FILE *out, const ParsedCallAnnotation *chain);

void AtypePrint(FILE *out, const Atype *type);
void AtypePrintStdout(const Atype *type);
void KindPrint(FILE *out, const Kind *kind);
void KindPrintStdout(const Kind *kind);
void TypeBinderListPrint(FILE *out, const ParsedTypeBinder *list, const char *prefix,
                         const char *suffix, const char *separator);
void TypeBinderListPrintStdout(const ParsedTypeBinder *list, const char *prefix,
                               const char *suffix, const char *separator);
void TermBinderListPrint(FILE *out, const ParsedBinder *list, const char *prefix,
                         const char *suffix, const char *separator);
void TermBinderListPrintStdout(const ParsedBinder *list, const char *prefix,
                               const char *suffix, const char *separator);
void ExternCoqDeclListPrint(FILE *out, const ParsedExternTerm *list);
void ExternCoqDeclListPrintStdout(const ParsedExternTerm *list);
void TypeArgBindingsPrint(FILE *out, const ParsedTypeArg *list);
void TypeArgBindingsPrintStdout(const ParsedTypeArg *list);
void TermBindingsPrint(FILE *out, const ParsedTermBinding *list);
void TermBindingsPrintStdout(const ParsedTermBinding *list);

void ParsedAssertItemListPrint(FILE *out, const ParsedAssertItem *list);
void CaseTransitionListPrint(FILE *out, const ParsedCaseTransition *list);
void ParsedBranchCaseListPrint(FILE *out, const ParsedBranchCase *list);
void ParsedGivenListPrint(FILE *out, const ParsedGiven *list);

void NameListPrint(FILE *out, const StringList *list);  // names separated by blanks
void StringListPrintSep(FILE *out, const StringList *list, const char *separator);
void StringListPrintSepStdout(const StringList *list, const char *separator);
void ByNamesPrint(FILE *out, const StringList *list);  // " by" and " NAME" per name
void ByNamesPrintStdout(const StringList *list);

// Operator spellings; codes outside the tables write nothing.
void PrintUnOp(FILE *out, int32_t op);
void PrintUnOpStdout(int32_t op);
void PrintBinOp(FILE *out, int32_t op);
void PrintBinOpStdout(int32_t op);
void PrintAssignOp(FILE *out, int32_t op);
void PrintAssignOpStdout(int32_t op);
void IncDecPrint(FILE *out, int32_t code);

// Chains of PtrCell (PtrCellNew is in parse_tree.h). The first frees the
// cells only; the second also frees the name held by the first cell.
void PtrCellListFree(PtrCell *list);
void NamedCellListFree(PtrCell *list);
