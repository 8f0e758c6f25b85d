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
struct Cexpr;
struct CexprExecStateSet;
struct ExecOutcome;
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

// ---- Applying copies ------------------------------------------------------------

// Consumes assertion; reads spec. Applies the internal specification in
// memory mode and fills out (its old contents are not freed) with every
// outcome assertion, in reverse order of the outcomes, and the application's
// witnesses. When no Require branch holds, the state's path is judged
// (DropPathOrStop): refuted or undecided, out gets no state and the
// obligation of the path; shown reachable, the memory-failure hints of the
// operation and the fatal "cannot establish the memory requirements for %s"
// (operation, or "record operation" for null).
void RecordSpecApplyAll(ExecOutcome *out, Assertion *assertion, const FuncSpec *spec,
                        const char *operation, SymbolEnv *env);

// Consumes set; reads record. Each state's top value is the address of a
// record value: it is copied into fresh undefined storage at a new
// "record_return" address, which replaces it on the stack and joins the
// state's temporary records. One new state per outcome of the copy; the set's
// witnesses and those of the copies go to the new set. A set without states
// is answered as it is.
CexprExecStateSet *RecordRValueMaterialize(CexprExecStateSet *set, const Nimbratype *record,
                                           SymbolEnv *env);

// Consumes branches (which must hold undefined storage for the record at dst);
// reads the rest. Evaluates expr on every branch and copies each value into
// dst: a struct by the state-aware copy specification, a union from a call by
// the whole-value store (which supports structs only), any other union by
// the initialized copy. The temporary records of each evaluation are released
// in its outcomes. Fills out (its old contents are not freed): the outcome
// states, those of later evaluation states first, and every witness.
void RecordCopyInit(ExecOutcome *out, AssertionList *branches, const ExprVal *dst,
                    const Cexpr *expr, const Nimbratype *record, SymbolEnv *env);
