// Text renderings of parse trees: new strings the caller frees.
//
// These are the string twins of the stream printers (frontend/parse_print.h,
// frontend/annot_print.h) and give the same text except for a few fixed
// spellings: the remainder operator is the two characters "%%", string
// assertions are escaped, a compound literal's initializer is "{...}",
// logic types and kinds have no "<unknown ...>" placeholders and kind
// variables are not followed to their bindings, and call annotations leave
// out their mark. Contract fingerprints embed these texts and are compared
// with stored ones, so every spelling here is a stored format.
//
// Unless stated otherwise a null tree or list renders as null.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"

struct StringList;

char *ParsedExprToString(const ParsedExpr *e);  // null: "<missing expression>"
char *ParsedExprListToString(const ParsedArg *list, const char *separator);
char *ParsedTypeNameToString(const ParsedTypeName *type_name);
char *ParsedVarDeclTypeToString(const ParsedVarDecl *decl);
char *ParsedVarDeclListToString(const ParsedVarDeclList *list, const char *separator);
char *ParsedDeclaratorToString(const ParsedDeclarator *d);
char *EnumeratorListToString(const ParsedEnumerator *list);

char *ParsedAssertionToString(const ParsedAssertion *node);
// In parentheses when the node binds more loosely than level.
char *ParsedAssertionToStringLevel(const ParsedAssertion *node, int32_t level);
// One conjunct or separating factor per line, ending with a line break.
char *ParsedAssertionToLinesString(const ParsedAssertion *node);

char *ParsedFuncSpecToString(const ParsedFuncSpec *spec);  // bare form, PrintIndentLevel lines
char *ParsedCallAnnotationToString(const ParsedCallAnnotation *chain);

char *LogicTypeToString(const Atype *type);
char *KindToString(const Kind *kind);
char *TypeBinderListToString(const ParsedTypeBinder *list, const char *prefix,
                             const char *suffix, const char *separator);
char *TermBinderListToString(const ParsedBinder *list, const char *prefix, const char *suffix,
                             const char *separator);
char *TypeArgBindingsToString(const ParsedTypeArg *list);
char *TermBindingsToString(const ParsedTermBinding *list);
char *TypeArgListToString(const TypeParamList *list);  // "{T1,T2}"

char *StringListJoinBlank(const StringList *list);
char *StringLiteralToString(const char *text);  // null text: "\"\""
char *IntToDecimalText(int64_t value);
char *ByNamesToString(const StringList *list);
char *PrintIndentText();      // PrintIndentLevel blanks
char *AssertionIndentText();  // ParsedAssertionPrintIndent blanks

// Fixed spellings (not copies). Codes outside a table get the first entry:
// "+", "-", " <=> " for every code but 0, "forall" for every code but 1.
const char *BinOpSpelling(int32_t op);
const char *UnOpSpelling(int32_t op);
const char *ConnectiveSpelling(int32_t op);
const char *QuantifierWord(int32_t quantifier);
