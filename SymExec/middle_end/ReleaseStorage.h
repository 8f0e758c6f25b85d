// Release of storage when an object's lifetime ends: the queries that find
// the atoms describing an object at an address.
//
// Arguments are borrowed unless said otherwise.
#pragma once

#include <cstdint>

struct Assertion;
struct ExprVal;
struct SymbolEnv;

// 1 when the term equals the address or contains it as a sub-term (through
// field addresses, pointer offsets, unary and binary operators, application
// arguments and element accesses).
int32_t ExprValMentions(const ExprVal *term, const ExprVal *addr);
// 1 when a data_at, undef_data_at or Arr atom has an address that mentions
// the address, or a predicate atom has an argument that mentions it.
int32_t AssertionMentionsAddress(const Assertion *assertion, const ExprVal *addr);
// Removes the first predicate atom over the address (first argument) whose
// predicate is a whole-record one ("StructPred", "UnionPred",
// "UndefStructPred" or "UndefUnionPred" names); answers the assertion, or
// null (the assertion unchanged) when there is none.
Assertion *RecordWholePredRemove(Assertion *assertion, const ExprVal *addr, SymbolEnv *env);
