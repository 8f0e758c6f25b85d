// Print names: the names under which logic variables, type variables and
// program addresses appear in printed proof text and assertion texts.
//
// A PrintNameMap serves one printed statement. It maps ids to PrintNames and
// keeps the set of identifiers already taken: it starts with a fixed list of
// reserved texts and, for an environment, every identifier in the names and
// renamings of its Extern constants, projections, separation definitions,
// type constants and functions as they are when the map is made (those texts
// are collected once and shared by the maps, not gathered for each). A kind-0 name is made unique against that
// set (keywords get "_" appended, "%" becomes "_", then "_2", "_3", ...) and
// joins it; a kind-1 name (a program address) keeps its text and reserves
// nothing. Names only grow: an id keeps its name except through
// PrintNameMapRenameIdentifier.
//
// A PrintNameContext lives on a printer's stack. It borrows the map and the
// scope chain; a context made by PrintNameContextBind owns the fresh name of
// its bound variable and holds the scope frame for it, so it must stay where
// it was bound until PrintNameContextUnbind.
//
// Every failure is a fatal symexec error naming the operation.
#pragma once

#include <cstdint>
#include <cstdio>

#include "assertions/binder.h"

struct Assertion;
struct AssertionList;
struct ExprVal;
struct HashMap;
struct PolyType;
struct StoreCType;
struct SymbolEnv;

enum PrintNameKind : uint32_t {
  PRINT_NAME_IDENTIFIER = 0,       // printed: unique within the map
  PRINT_NAME_PROGRAM_ADDRESS = 1,  // printed: a copy of source, the program variable's name
};

// Complete when both texts are non-null; both owned.
struct PrintName {
  uint32_t kind;  // a PrintNameKind; any other value is invalid
  char *source;   // the text asked for
  char *printed;  // the text used in output
};

// One type that needs a default element value, newest first.
struct PrintNameDefault {
  PolyType *type;  // owned
  char *name;      // owned
  PrintNameDefault *next;
};

// The reserved texts of maps made for an environment, shared by the maps.
struct PrintNameReserved;

struct PrintNameMap {
  PrintNameDefault *defaults;
  HashMap *names;  // id (IntToHashKey) -> PrintName, released with the map
  HashMap *used;   // text (owned) -> owner id as IntToHashKey; 0 for fresh texts
  // The reserved texts (a reference): those of generations up to `generation`.
  PrintNameReserved *reserved;
  int32_t generation;
};

struct PrintNameContext {
  PrintNameMap *map;           // borrowed, may be null
  const LexicalScope *scope;   // head of the binders in force; borrowed
  ClosedBinder bound;          // set by PrintNameContextBind: the binder under its fresh name
  LexicalScope frame;          // set by PrintNameContextBind: the frame of `bound`
  char *fresh_name;            // the same text as bound.name; owned
};

// A head/tail list of maps; each cell owns its map. A null list is empty.
struct PrintNameMapListNode {
  PrintNameMap *map;
  PrintNameMapListNode *next;
};

struct PrintNameMapList {
  PrintNameMapListNode *head;
  PrintNameMapListNode *tail;
};

// ---- Maps -----------------------------------------------------------------

PrintNameMap *PrintNameMapNew(SymbolEnv *env);  // env may be null
PrintNameMap *PrintNameMapDeepCopy(const PrintNameMap *map);  // null gives null
void PrintNameMapFree(PrintNameMap *map);                    // null is ignored
// Marks every identifier of text as used: runs of letters, digits, "'" and
// "_" that start with a letter or "_"; null does nothing.
void PrintNameMapReserveText(PrintNameMap *map, const char *text);
char *PrintNameEscapeKeyword(const char *name);  // new string
bool PrintNameMapIsUsed(const PrintNameMap *map, const char *text);  // false for a null map
// New unique identifier for name; not registered.
char *PrintNameMapUniqueIdentifier(const PrintNameMap *map, const char *name);
char *PrintNameMapProposeIdentifier(const PrintNameMap *map, const char *name);
// New unique identifier, registered as used (owner 0); the caller owns it.
char *PrintNameMapFreshIdentifier(PrintNameMap *map, const char *name);
// Gives id the name text (taken over). Re-adding the same kind and text
// changes nothing; anything else for a named id is fatal.
void PrintNameMapAdd(PrintNameMap *map, uint32_t kind, char *text, int32_t id);
void PrintNameMapRenameIdentifier(PrintNameMap *map, int32_t id, const char *text);
const PrintName *PrintNameMapFind(const PrintNameMap *map, int32_t id);  // null when none
uint32_t PrintNameGetKind(const PrintName *name);
const char *PrintNameGetText(const PrintName *name);
const char *PrintNameGetPreferredText(const PrintName *name);
// The name of type's default element value, made on first request: "__default",
// then "__default_2" and so on. Owned by the map.
const char *PrintNameMapPrepareDefaultValueName(PrintNameMap *map, const PolyType *type);
const char *PrintNameMapDefaultValueName(const PrintNameMap *map, const PolyType *type);
// Debug listing on standard output: one line per named id, oldest first.
void PrintNameMapDump(const PrintNameMap *map, SymbolEnv *env);

// The largest suffix number tried before a name counts as exhausted
// (2147483647 at start); tests lower it to reach the exhaustion paths.
void PrintNameSetSuffixLimit(int32_t limit);
void PrintNameReset();

// ---- Map lists --------------------------------------------------------------

PrintNameMapList *PrintNameMapListNew();
bool PrintNameMapListIsEmpty(const PrintNameMapList *list);
int32_t PrintNameMapListLength(const PrintNameMapList *list);
PrintNameMapList *PrintNameMapListPrepend(PrintNameMap *map, PrintNameMapList *list);  // takes it
PrintNameMapList *PrintNameMapListAppend(PrintNameMap *map, PrintNameMapList *list);   // takes it
PrintNameMapList *PrintNameMapListPrependNode(PrintNameMapListNode *node, PrintNameMapList *list);
PrintNameMapList *PrintNameMapListAppendNode(PrintNameMapListNode *node, PrintNameMapList *list);
void PrintNameMapListRemoveNode(PrintNameMapList *list, PrintNameMapListNode *node);  // frees it
void PrintNameMapListNodeFree(PrintNameMapListNode *node);
// Consumes both headers.
PrintNameMapList *PrintNameMapListConcat(PrintNameMapList *first, PrintNameMapList *second);
PrintNameMapList *PrintNameMapListReverse(PrintNameMapList *list);  // in place
PrintNameMapList *PrintNameMapListCopy(const PrintNameMapList *list);  // deep; null gives empty
PrintNameMapListNode *PrintNameMapListNodeCopy(const PrintNameMapListNode *node);
void PrintNameMapListFree(PrintNameMapList *list);

// ---- Collection -----------------------------------------------------------

// Names one id from the environment when it has none yet.
void PrintNameMapAddForId(int32_t id, PrintNameMap *map, SymbolEnv *env);
// Names every variable and type variable of the assertion, declared binders
// first (context, GIVEN, EX), then the specifications of its function
// pointers.
void CollectAssertionPrintNames(Assertion *assertion, PrintNameMap *map, SymbolEnv *env);
void CollectAssertionListPrintNames(AssertionList *list, PrintNameMap *map, SymbolEnv *env);
void CollectEntailmentPrintNames(Assertion *source, AssertionList *targets, PrintNameMap *map,
                                 SymbolEnv *env);

// ---- Contexts -------------------------------------------------------------

void PrintNameContextInit(PrintNameContext *ctx, PrintNameMap *map, const LexicalScope *scope);
// inner = outer plus binder under a fresh name (distinct from the map's used
// identifiers and from every name bound in outer's chain); returns outer's
// chain head.
const LexicalScope *PrintNameContextBind(PrintNameContext *inner, const PrintNameContext *outer,
                                         const ClosedBinder *binder);
void PrintNameContextUnbind(PrintNameContext *inner);
// The printed name of a bound reference (borrowed from the chain).
const char *PrintNameContextBoundValueName(const PrintNameContext *ctx, LogicVarRef ref);
const PrintName *PrintNameContextFind(const PrintNameContext *ctx, int32_t id);

// ---- Address variables and small texts -------------------------------------

// False exactly for the address variable of a program variable.
bool Not_Addr(int32_t id, SymbolEnv *env);
bool Not_Addr_Var(const ExprVal *expr, SymbolEnv *env);
const char *StoreCTypeModuleName(const StoreCType *type);  // static text
void CoreKindToText(const CoreKind *kind, FILE *file);
