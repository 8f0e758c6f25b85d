// Shared writers of the parse-tree printers (internal to frontend/).
//
// The stream printers, the annotation printer and the string renderings are
// one set of writers over a PrintOut, which is either a stream or a string
// buffer. The few places where the string renderings spell things
// differently (the "%%" remainder, logic types without "<unknown ...>",
// escaped string assertions, compound literals as "{...}") ask
// PrintOutIsString, so the two families cannot drift apart anywhere else.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"

struct StringList;

// Exactly one of file and buf is set.
struct PrintOut {
  FILE *file;
  StrBuf *buf;
};

inline bool PrintOutIsString(const PrintOut *out) { return out->buf != nullptr; }

void OutPuts(PrintOut *out, const char *text);  // null writes nothing
void OutPrintf(PrintOut *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void OutSpaces(PrintOut *out, int32_t count);
void OutIndent(PrintOut *out);  // PrintIndentLevel blanks

// Operator spellings of the current form (stream or string).
void OutBinOp(PrintOut *out, int32_t op);
void OutUnOp(PrintOut *out, int32_t op);

void WriteExpr(PrintOut *out, const ParsedExpr *e);
void WriteArgList(PrintOut *out, const ParsedArg *list, const char *separator);
void WriteTypeSpec(PrintOut *out, const ParsedTypeSpec *spec);
void WriteDeclarator(PrintOut *out, const ParsedDeclarator *d);
void WriteTypeName(PrintOut *out, const ParsedTypeName *type_name);
void WriteVarDeclList(PrintOut *out, const ParsedVarDeclList *list, const char *separator);
void WriteEnumeratorList(PrintOut *out, const ParsedEnumerator *list);
void WriteInitializer(PrintOut *out, const ParsedInitializer *init);
void WriteInitItemList(PrintOut *out, const ParsedInitItem *list);
void WriteDesignatorList(PrintOut *out, const ParsedDesignator *list);
void WriteCommand(PrintOut *out, const ParsedCommand *command);
void WriteInitDeclarators(PrintOut *out, const ParsedInitDeclarator *list);

void WriteAtype(PrintOut *out, const Atype *type);
void WriteKind(PrintOut *out, const Kind *kind);
void WriteTypeBinders(PrintOut *out, const ParsedTypeBinder *list, const char *prefix,
                      const char *suffix, const char *separator);
void WriteTermBinders(PrintOut *out, const ParsedBinder *list, const char *prefix,
                      const char *suffix, const char *separator);
void WriteExternTerms(PrintOut *out, const ParsedExternTerm *list);
void WriteTypeArgBindings(PrintOut *out, const ParsedTypeArg *list);
void WriteTermBindings(PrintOut *out, const ParsedTermBinding *list);
void WriteTypeArgList(PrintOut *out, const TypeParamList *list);

// in_comment and final_newline as ParsedFuncSpecPrint.
void WriteFuncSpec(PrintOut *out, const ParsedFuncSpec *spec, bool in_comment,
                   bool final_newline);
void WriteCallAnnotation(PrintOut *out, const ParsedCallAnnotation *chain);

void WriteNames(PrintOut *out, const StringList *list, const char *separator);
void WriteByNames(PrintOut *out, const StringList *list);  // " by" and " name" each; empty: nothing
bool NamesPresent(const StringList *list);

void WriteAssertItems(PrintOut *out, const ParsedAssertItem *list);
void WriteCaseTransitions(PrintOut *out, const ParsedCaseTransition *list);
void WriteBranchCases(PrintOut *out, const ParsedBranchCase *list);
void WriteGivenList(PrintOut *out, const ParsedGiven *list);

// Annotation writer (annot_print.cpp). `level`: the node is put in
// parentheses when its binding strength is greater; kBare never does.
constexpr int32_t kBare = 1 << 30;
void WriteAssertion(PrintOut *out, const ParsedAssertion *node, int32_t level);
void WriteAssertionLines(PrintOut *out, const ParsedAssertion *node);
