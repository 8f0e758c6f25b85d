// Coq and Lean text of rule patterns: expressions, logic types, storage
// types, sizes, propositions, separation atoms and groups of them, for the
// soundness statements of rules and the messages of rule type inference.
//
// Text results are new strings the caller frees. Stream printers write
// nothing for a null stream or pattern. The environment may be null: then no
// renaming is looked up and no "@" is printed. The variable type mapping is a
// rule's varTypes (may be null); a list element needs the list's inferred
// type from it. Every failure is FatalSymexecError.
//
// The Lean spelling of names lives with the Lean printers above this layer:
// they install it with StrategySetLeanNames before any Lean text is printed
// here; printing Lean text without it is an internal error.
#pragma once

#include <cstdint>
#include <cstdio>

struct charMapping;
struct PatternExpr;
struct PatternExprList;
struct PatternPolyType;
struct PatternPolyTypeList;
struct PatternProp;
struct PatternPropList;
struct PatternPropGroupList;
struct PatternSep;
struct PatternSepList;
struct PatternSepGroupList;
struct PatternStoreCType;
struct StoreCType;
struct SymbolEnv;

// ---- Coq -----------------------------------------------------------------------

char *PatternExprToString(const PatternExpr *expr, charMapping *types, SymbolEnv *env);
char *PatternExprListToString(const PatternExprList *list, charMapping *types, SymbolEnv *env);
char *PatternPolyTypeToString(const PatternPolyType *type, SymbolEnv *env);
char *PatternPolyTypeListToString(const PatternPolyTypeList *list, SymbolEnv *env);
char *PatternSizeofToString(const PatternStoreCType *type, SymbolEnv *env);
char *PatternStoreCTypeToString(const PatternStoreCType *type, SymbolEnv *env);
// The display name of a struct or union storage type.
char *strategyRecordTypeName(const StoreCType *type, SymbolEnv *env);

void printPatternExprTo(const PatternExpr *expr, FILE *out, charMapping *types, SymbolEnv *env);
void printPatternExprListTo(const PatternExprList *list, FILE *out, charMapping *types,
                            SymbolEnv *env);
void printPatternPolyType(const PatternPolyType *type, FILE *out, SymbolEnv *env);
void printPatternPolyTypeList(const PatternPolyTypeList *list, FILE *out, SymbolEnv *env);
void printPatternStoreCType(const PatternStoreCType *type, FILE *out, SymbolEnv *env);
void printPatternProp(const PatternProp *prop, FILE *out, charMapping *types, SymbolEnv *env);
void printPatternSep(const PatternSep *sep, FILE *out, charMapping *types, SymbolEnv *env);

// A group: "TT" (props) or "emp" (seps) when empty, else its members joined
// by " || " (connective 1) or " && " (0); props between "“ " and " ”".
void printPropGroupCoq(const PatternPropList *group, FILE *out, int32_t connective,
                       charMapping *types, SymbolEnv *env);
void printSepGroupCoq(const PatternSepList *group, FILE *out, int32_t connective,
                      charMapping *types, SymbolEnv *env);
// Group lists are built newest first and print oldest first, at an indent level.
void printPropGroupListCoq(const PatternPropGroupList *groups, FILE *out, int32_t level,
                           charMapping *types, SymbolEnv *env);
void printSepGroupListCoq(const PatternSepGroupList *groups, FILE *out, int32_t level,
                          charMapping *types, SymbolEnv *env);
// The group lists' text in Coq (lean 0) or Lean (lean 1). New strings.
char *PatternPropGroupListToString(const PatternPropGroupList *groups, int32_t level, int32_t lean,
                                   charMapping *types, SymbolEnv *env);
char *PatternSepGroupListToString(const PatternSepGroupList *groups, int32_t level, int32_t lean,
                                  charMapping *types, SymbolEnv *env);
// count times two blanks.
void printIndent(int32_t count, FILE *out);

// ---- Lean ----------------------------------------------------------------------

char *PatternExprToLeanString(const PatternExpr *expr, charMapping *types, SymbolEnv *env);
char *PatternPolyTypeToLeanString(const PatternPolyType *type, SymbolEnv *env);
char *PatternSizeofToLeanString(const PatternStoreCType *type, SymbolEnv *env);
// Null for a null type; sizeofMode selects the size-name column.
char *PatternStoreCTypeToLeanString(const PatternStoreCType *type, SymbolEnv *env,
                                    int32_t sizeofMode);
void printPatternPropLean(const PatternProp *prop, FILE *out, charMapping *types, SymbolEnv *env);
void printPatternSepLean(const PatternSepList *group, FILE *out, int32_t connective,
                         charMapping *types, SymbolEnv *env);
void printPropGroupLean(const PatternPropList *group, FILE *out, int32_t connective,
                        charMapping *types, SymbolEnv *env);
void printPropGroupListLean(const PatternPropGroupList *groups, FILE *out, int32_t level,
                            charMapping *types, SymbolEnv *env);
void printSepGroupListLean(const PatternSepGroupList *groups, FILE *out, int32_t level,
                           charMapping *types, SymbolEnv *env);

// The Lean name helpers, installed by the Lean printers.
struct StrategyLeanNames {
  char *(*functionName)(const char *name);     // new string
  const char *(*typeName)(const char *name);   // borrowed
  char *(*stringLiteral)(const char *text);    // new string
  bool (*isQualifiedIdent)(const char *text);
};
// Copies the table; null uninstalls.
void StrategySetLeanNames(const StrategyLeanNames *names);
