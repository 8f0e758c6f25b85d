// Lean spelling of names and logic types.
//
// How identifiers are quoted (guillemets around a segment that is a keyword
// or no plain identifier), how the names of the Coq-oriented libraries map
// to their Lean counterparts, how an id (type constant, type parameter,
// function, Extern symbol, variable, program address) is written, and how a
// PolyType becomes a Lean type.
//
// Every writer takes an output stream that may be null: it then performs the
// same lookups, fatal checks and name preparations without writing (a dry
// run, which the Lean printers use to prepare names before printing). Name
// lookups that fail end the run through FatalSymexecError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "assertions/logic_ref.h"

struct BinderDecl;
struct PolyType;
struct PolyTypeList;
struct PrintNameContext;
struct PrintNameMap;
struct SymbolEnv;

// ---- Null-stream writes ------------------------------------------------------

void LeanPut(FILE *file, const char *text);  // nothing for a null stream or text
void LeanPrintf(FILE *file, const char *format, ...) __attribute__((format(printf, 2, 3)));

// ---- Names ------------------------------------------------------------------

// New string: every dot-separated segment bare when it is a plain identifier
// (ASCII letters, digits, "'", "_", bytes from 128; no digit first; not a
// Lean keyword), else between "«" and "»". Null gives "".
char *LeanQuoteName(const char *name);
void LeanWriteQuotedName(const char *name, FILE *file);
// The name, in parentheses unless it is a qualified identifier.
void LeanWriteNameOrParen(const char *name, FILE *file);
// Lean form of a built-in type name; other names (and null) come back as given.
const char *LeanTypeName(const char *name);
// New string (null for null): the Lean form of a Coq-side function or module
// path (the C rules' string tables, the array modules, the function table).
char *LeanFunctionName(const char *name);
// LeanFunctionName, quoted when the result is a qualified identifier.
void LeanWriteFunctionName(const char *name, FILE *file);
// Lean text of special constants (SIZE_MAX by pointer width, INT64_MIN, bind,
// ...); other names (and null) come back as given.
const char *LeanSpecialName(const char *name);
// New string: the module name of an output file, under the prefix when it is
// non-empty.
char *LeanModuleName(const char *prefix, const char *path);

// The array modules of the C rules, in table order: their count and, by
// index, the Coq and the Lean spellings (static texts).
size_t LeanArrayModuleCount();
const char *LeanArrayModuleCoq(size_t index);
const char *LeanArrayModuleLean(size_t index);

// A name's renaming: the Lean one (Lean text, written as it is) or else the
// Coq one (to be translated by LeanFunctionName). Texts are borrowed.
struct LeanRenaming {
  const char *text;    // null without a renaming
  int32_t is_lean;     // 1 for a Lean renaming
  int32_t translated;  // set by a printer once the text is a translated Coq renaming
};
void LeanRenamingOf(LeanRenaming *out, const char *name, SymbolEnv *env);

// ---- Ids and types ------------------------------------------------------------

// Writes the Lean text of an id: a type constant or parameter, a function, a
// projection or Extern symbol, a variable or a program address ("( &( "p" ) )").
// An id that is none of these stops with "LeanPrintVari: unknown id %d".
void LeanPrintVari(int32_t id, SymbolEnv *env, PrintNameMap *map, FILE *file);
// A bound reference by its name in the context; a free id declared in the
// context's scope by its print name; any other id through LeanPrintVari.
void LeanPrintVarRef(LogicVarRef ref, SymbolEnv *env, FILE *file, const PrintNameContext *ctx);
// map must not be null.
void LeanPrintPolyType(const PolyType *type, SymbolEnv *env, PrintNameMap *map, FILE *file);
void LeanPrintPolyTypeArgs(const PolyTypeList *list, SymbolEnv *env, PrintNameMap *map,
                           FILE *file);  // separated by " "
// The binder's name, " : " and its type or kind.
void LeanPrintBinder(const BinderDecl *binder, SymbolEnv *env, PrintNameMap *map, FILE *file);
