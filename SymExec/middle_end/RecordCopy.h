// Internal specifications that copy records between addresses, and the
// fresh variables that stand for materialised record values.
//
// A copy specification requires the source's storage and an undefined
// destination and ensures both hold the same value, field by field, so the
// strategy solver can satisfy it from whatever shape the state holds the
// source in. Addresses are borrowed.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct ExprVal;
struct FuncSpec;
struct Nimbratype;
struct SymbolEnv;

// The copy specification from src to dst aware of the source's storage in
// the state (read): undefined fields stay undefined on both sides and get no
// With variable, a "mixed_full" array field copies its option list, every
// other field its value through a fresh "record_%s" variable.
FuncSpec *RecordCopySpecNew(const Assertion *state, const ExprVal *dst, const ExprVal *src,
                            const Nimbratype *record, SymbolEnv *env);
// The same shape for an initialized source without looking at a state (a
// union copies its first member only).
FuncSpec *RecordCopySpecInitialized(const ExprVal *dst, const ExprVal *src,
                                    const Nimbratype *record, SymbolEnv *env);
// Require the undefined record predicate at dst, Ensure the record predicate
// over (dst, value); value taken over.
FuncSpec *RecordValueStoreSpec(const ExprVal *dst, ExprVal *value, const Nimbratype *record,
                               SymbolEnv *env);

// A new "record_return" variable (type Z) standing for the address of a
// materialised record, declared existential in every branch; answers a new
// reference to it.
ExprVal *RecordReturnVarNew(AssertionList *branches, SymbolEnv *env);
