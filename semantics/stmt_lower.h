// Statement lowering: the parser's items of a function body become the
// executor's statement pieces, one item at a time, and the assertion items
// of a loop invariant or an assertion block become its invariant cases.
//
// Ownership: the parts of an item that go into pieces are moved, their slots
// in the item cleared, so releasing the item afterwards (PartialProgramFree)
// releases only what no piece took. A declaration's specifier is the one
// exception: every piece gets a copy of it and the item keeps its own.
//
// Struct, union and enum definitions and tag declarations written as items
// of their own enter the environment here; every other declaration is only
// split into pieces (the statement checks declare them).
#pragma once

#include "frontend/partial_program.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"

// The pieces the item stands for, in order (a new list, empty for items that
// give none and for a null item).
//
// A local declaration gives, per declarator, its declaration piece and, when
// its initializer is a single expression that does not stay with the
// declaration, an assignment (a string-initialization piece for an array).
// Initializers stay with struct and union variables and with arrays
// initialized by a brace list. Two forms are refused with a syntax error: a
// brace list for any other object ("Brace initializer of a scalar object is
// not supported"), and a declaration that defines a struct, union or enum
// while declaring several names, which the per-piece specifier copies would
// define once per name ("Defining a struct, union or enum in a declaration
// of several names inside a function is not supported").
//
// env may be null (the annotation items of inline assembly are lowered
// without one): a typedef name then denotes no struct or union, and a
// struct, union or enum item is an internal error.
PartialStmtList *ParsedStmtToPartialStmts(PartialProgram *item, SymbolEnv *env);

// Moves the item's two selector lists into the piece (so only the first
// piece made from an item carries them) and gives the piece copies of the
// item's start and end locations.
void PartialStmtTakeLocations(PartialProgram *item, PartialStmt *stmt);

// The cases of an assertion-item chain in the items' order: one unnamed case
// for an item without case names, one per name (in reverse order of the
// names) otherwise, none for an empty name list. Every case holds copies;
// the items are left unchanged.
InvCase *AssertItemsToInvCases(const ParsedAssertItem *items);
