// Applying specifications to symbolic states, the entailment drivers and the
// partial solves of invariants, Asserts and which-implies steps.
//
// Every step that consumes resources from a state is one application of a
// FuncSpec (ApplyFuncSpec): a call applies the callee's specification, an
// internal step a small one built with InternalSpecNew. Applying fills the
// specification's type and With slots, entails the instantiated Require from
// the caller state (strategy solver, then unification, then the entailment
// service for the pure part), records the undecided pure remainder as a
// partial-solve witness and builds one post state per Ensure branch, each
// conjoined with the frame (what the solve left of the caller state).
//
// Only a status 1 of the entailment service counts as proved and only -1 as
// refuted. A status 0 is accepted only because its residue is recorded as a
// partial-solve witness that the checks decide later; while VcCheckingActive
// is on nothing is recorded, so every caller during checks must examine the
// target's propositions itself.
//
// Ownership is said in the first words of each operation's comment; callers
// that need an input afterwards pass a deep copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Assertion;
struct AssertionList;
struct BinderGroup;
struct CTypeList;
struct CexprCallAnnot;
struct ExprVal;
struct ExprValList;
struct FuncCallExecRes;
struct FuncSpec;
struct HashMap;
struct PartialSolveWit;
struct PropList;
struct SolveResult;
struct SpecApplyResult;
struct SpecArgs;
struct StringList;
struct SymbolEnv;
struct WitnessSet;

// 1 while witnesses are being checked: the entailment drivers then neither
// put "core" in front of the scopes nor record partial-solve witnesses. The
// checks set it; 0 at start.
extern int32_t VcCheckingActive;

// Clears the call failure texts and VcCheckingActive.
void SymExecutorReset();

// ---- Step outcomes ----------------------------------------------------------

struct ExecOutcome {
  AssertionList *states;  // owned
  WitnessSet *witnesses;  // owned, may be null
};

// Takes over both.
ExecOutcome *ExecOutcomeNew(AssertionList *states, WitnessSet *witnesses);
// Fills the record (takes over both; the old contents are not freed).
void ExecOutcomeSet(ExecOutcome *outcome, AssertionList *states, WitnessSet *witnesses);
// Consumes second: its states after first's, its witnesses merged into
// first's. Either may be null (the other is the answer); a record merged
// with itself is unchanged.
ExecOutcome *ExecOutcomeMerge(ExecOutcome *first, ExecOutcome *second);
void ExecOutcomeFree(ExecOutcome *outcome);  // null is ignored

// ---- Internal specifications ------------------------------------------------

// Takes over the With group (freed), both lists and ret: a specification
// named "default" without type parameters and parameters, closed over the
// With binders, returning ret when given.
FuncSpec *InternalSpecNew(BinderGroup *with, AssertionList *require, AssertionList *ensure,
                          ExprVal *ret);

// ---- Entailment drivers -----------------------------------------------------

// Solves source and target in place. On success the answer's residual is
// source (the frame, now owned by the answer) and its witnesses hold the
// partial-solve witness of the undecided pure remainder (none while
// checking); on failure null, source half-solved and still the caller's.
// Target always stays the caller's. extra: variables the solver may
// instantiate (read), may be null.
SolveResult *EntailPrecondition(Assertion *source, Assertion *target, const BinderGroup *extra,
                                const StringList *scopes, SymbolEnv *env);
SolveResult *EntailPreconditionPlain(Assertion *source, Assertion *target,
                                     const StringList *scopes, SymbolEnv *env);
// Scopes as given while checking, "core" in front otherwise; the witness is
// recorded in both modes.
SolveResult *EntailPreconditionInScopes(Assertion *source, Assertion *target,
                                        const StringList *scopes, SymbolEnv *env);
// Takes over source0, target0, residual and scopes; the witness's frame
// shares the facts of source; reads the rest.
PartialSolveWit *PartialSolveWitFromSolve(Assertion *source0, Assertion *target0,
                                          Assertion *source, const Assertion *target,
                                          const SolveResult *result, PropList *residual,
                                          StringList *scopes, SymbolEnv *env);

// ---- Applying specifications ------------------------------------------------

enum ApplyMode : int32_t {
  APPLY_MODE_CALL = 0,
  APPLY_MODE_MEMORY = 1,         // read, write, release, record copy
  APPLY_MODE_PARTIAL = 2,        // partial loop invariant or Assert
  APPLY_MODE_PREFILL = 3,        // answers the With instantiation, records no call witness
  APPLY_MODE_WHICH_IMPLIES = 4,
};

// Consumes caller on success (on failure it stays the caller's); empties
// where (may be null); reads the rest. params: the callee's C parameter
// types, or null for internal applications (which need a specification
// without parameters and no arguments). Null when no Require branch can be
// entailed; the call failure texts then describe the last attempt.
SpecApplyResult *ApplyFuncSpec(Assertion *caller, SymbolEnv *env, const CTypeList *params,
                               const FuncSpec *spec, HashMap *where, const ExprValList *args,
                               int32_t mode, const StringList *scopes);

// Reads value, caller and extra (may be null): checks value against term slot
// index and assigns it; every failure is fatal.
void WithArgCheck(SpecArgs *args, size_t index, const ExprVal *value, const Assertion *caller,
                  const BinderGroup *extra, SymbolEnv *env);

// ---- Failure texts and hints ------------------------------------------------

// The texts of the last failed precondition branch (null while unset).
const char *CallFailureCallerText();
const char *CallFailurePreconditionText();
const char *CallFailureArgumentText();
// Replaces the three texts as a failed Require branch does: caller and
// precondition in the selected format ("<no caller assertion>", "<no callee
// precondition>" for null), one argument line per position of the larger of
// spec's parameter count and the argument count. Reads only.
void CallFailureTextsSet(const Assertion *caller, const Assertion *precondition,
                         const FuncSpec *spec, const ExprValList *args, SymbolEnv *env);
// Attaches the call-failure hints for the texts that are set.
void CallFailureHintsPrint();
// operation: e.g. "Memory write"; null gives "Internal specification application".
void MemoryFailureHintsPrint(const char *operation);
// The texts of those hints, in order, attached to nothing.
std::vector<std::string> CallFailureHintTexts();
std::vector<std::string> MemoryFailureHintTexts(const char *operation);
void CallFailureTextsClear();

// ---- Prefill evaluation -------------------------------------------------------

// Consumes caller; reads annot (may be null); fills where ("v:" and "t:"
// keys, InstValue values). The answer is the application's outcomes, which
// callers discard.
FuncCallExecRes *PrefillEvaluate(Assertion *caller, const CexprCallAnnot *annot, HashMap *where,
                                 SymbolEnv *env);
// Debug printers of instantiation maps (name keys or With-slot index keys).
void PrefillPrintByName(const HashMap *map, SymbolEnv *env);
void PrefillPrintByIndex(const HashMap *map, SymbolEnv *env);
// 1 for a plain free logic variable without arguments that is not LOGIC_EXTERN.
int32_t ExprValIsNonExternVar(const ExprVal *value, SymbolEnv *env);

struct PointerPair {
  void *first;
  void *second;
};
PointerPair *PointerPairNew(void *first, void *second);

// ---- Partial solves -----------------------------------------------------------

// Read only (copies are applied): the outcome states in order and the
// witnesses, or null when the specification does not apply.
ExecOutcome *PartialSolveApply(const Assertion *state, const FuncSpec *spec,
                               const StringList *scopes, SymbolEnv *env, int32_t mode);
// Applies again with the trace on, only for its trace and hints.
void PartialSolveReplay(const Assertion *state, const FuncSpec *spec, const StringList *scopes,
                        SymbolEnv *env, int32_t mode);
// Read only. Fatal when a pair fails.
ExecOutcome *PartialInvariantSolve(const AssertionList *states, const AssertionList *invariant,
                                   const StringList *scopes, SymbolEnv *env);
ExecOutcome *PartialAssertSolve(const AssertionList *states, const AssertionList *target,
                                const StringList *scopes, SymbolEnv *env);
ExecOutcome *PartialInvariantSolveOne(const Assertion *state, const Assertion *invariant,
                                      const StringList *scopes, SymbolEnv *env);
void PartialInvariantSolveOneReplay(const Assertion *state, const Assertion *invariant,
                                    const StringList *scopes, SymbolEnv *env);
ExecOutcome *PartialAssertSolveOne(const Assertion *state, const Assertion *target,
                                   const StringList *scopes, SymbolEnv *env);
void PartialAssertSolveOneReplay(const Assertion *state, const Assertion *target,
                                 const StringList *scopes, SymbolEnv *env);
// Changes assertion in place: its LOGIC_GEN_EXISTS existentials move, in
// order, into out.
void GenExistsToWith(BinderGroup *out, Assertion *assertion, SymbolEnv *env);
// Read only. specs: linked through next; selectors and names may be null.
ExecOutcome *WhichImpliesPartialSolve(const AssertionList *states, const FuncSpec *specs,
                                      const StringList *scopes, const StringList *selectors,
                                      const StringList *names, SymbolEnv *env);
