// Checking the recorded proof obligations, and explaining the ones that fail.
//
// Separation entailments go through EntailSolveHook (a strategy-solver
// driver, separation-atom unification behind it), pure conditions through
// PropEntailHook; each answer is stored in its witness's result flag, where
// the proof writers and the report read it. Only a status 1 proves; a
// source refuted against True proves vacuously; a 0 never proves. Target
// branches that contradict the source are pruned first; when all do, only a
// path shown reachable stops the run, and one the solver can neither refute
// nor show reachable leaves the obligation unproved. A check that meets a
// division by zero made only by its path's facts judges the path the same
// way. With --full-auto the first unproved obligation stops the run with its
// explanation.
//
// The hooks are empty at start; the program that checks installs them
// (VcCheckInstallHooks gives the verifier's choice). Calling through an
// empty hook is the fatal internal error "<hook> is not installed".
//
// Every check runs in one bracket: the trace switch off and VcCheckingActive
// (owned by the entailment drivers' module) on, both restored afterwards, so
// a check entered from another check keeps the outer values.
#pragma once

#include <cstdint>

#include "SymExec/SymExec/Witness.h"

struct PropEntailResult;

// ---- Hooks ------------------------------------------------------------------

// Changes source and target in place; reads scopes. The answer's residual is
// the caller's source record itself (cleared by the caller before freeing).
using VcEntailSolveFn = SolveResult *(*)(Assertion *source, Assertion *target,
                                         const StringList *scopes, SymbolEnv *env);
// Reads both lists; the answer is the caller's.
using VcPropEntailFn = PropEntailResult *(*)(const PropList *sources, const PropList *targets,
                                             SymbolEnv *env);

extern VcEntailSolveFn EntailSolveHook;
extern VcPropEntailFn PropEntailHook;
extern VcEntailSolveFn BranchReportSolveHook;  // the failure reports only

// PropEntailHook = PropEntail, the two solve hooks = EntailPreconditionPlain.
void VcCheckInstallHooks();
// Empties the three hooks, as at start.
void VcCheckReset();

// ---- Checking witnesses -----------------------------------------------------

// Checks every witness of the set: entailments (phase 0), returns,
// which-implies, safety, partial solves. Null is ignored.
void WitnessSetCheck(WitnessSet *set, SymbolEnv *env);
// The same under the VC names of function: the Auto-VC-Checking report
// records a function's obligations only under its name, so every writer
// that checks a set (Coq, Lean, none) goes through here and the report does
// not depend on which proof files are written.
void WitnessSetCheckNamed(const char *function, WitnessSet *set, SymbolEnv *env);
// For the Auto-VC-Checking report; nothing unless its file is open. From the
// last node to the first, each set checked under its function's VC names.
void WitnessSetListCheck(VerifiedProgram *list, SymbolEnv *env);

void EntailWitListCheck(EntailWit *list, SymbolEnv *env, CheckPhase phase);
void EntailWitCheck(EntailWit *wit, SymbolEnv *env, CheckPhase phase);
void ReturnCheckWitCheck(ReturnCheckWit *list, SymbolEnv *env);  // the whole list
void WhichImpliesWitCheck(WhichImpliesWit *wit, SymbolEnv *env);
void WhichImpliesWitListCheck(WhichImpliesWit *list, SymbolEnv *env);
void SafetyCheckerWitCheck(SafetyCheckerWit *wit, SymbolEnv *env);
void SafetyCheckerWitListCheck(SafetyCheckerWit *list, SymbolEnv *env);
void PartialSolveWitCheck(PartialSolveWit *wit, SymbolEnv *env);
void PartialSolveWitListCheck(PartialSolveWit *list, SymbolEnv *env);

// ---- One obligation ---------------------------------------------------------

// Consumes source and targets; reads the rest (vc_name, scopes and
// subst_text may be null). 1 proved, 0 not. A success is recorded in the
// report unless kind is "which_implies".
int32_t VcCheckOne(const char *kind, const char *vc_name, int32_t line, Assertion *source,
                   AssertionList *targets, SymbolEnv *env, const StringList *scopes,
                   int32_t partial, const char *subst_text);
// Consume source and targets. 1 when some branch holds; the texts (new
// strings) are set only then, and only where a place is given.
int32_t VcCheckAnyBranch(Assertion *source, AssertionList *targets, SymbolEnv *env,
                         const StringList *scopes, char **mapping_text, char **leftover_text);
int32_t VcCheckAnyBranchPartial(Assertion *source, AssertionList *targets, SymbolEnv *env,
                                const StringList *scopes, char **mapping_text,
                                char **leftover_text);
// Change source and target in place. The partial form lets the source keep
// separation atoms (the frame).
int32_t VcBranchCheck(Assertion *source, Assertion *target, SymbolEnv *env,
                      const StringList *scopes, char **mapping_text, char **leftover_text);
int32_t VcBranchCheckPartial(Assertion *source, Assertion *target, SymbolEnv *env,
                             const StringList *scopes, char **mapping_text,
                             char **leftover_text);

// Reads source; changes *targets in place: the branches that contradict the
// source go. When none would be left, the path is judged by its facts: shown
// reachable (values found that make them true), the run stops, with or
// without --full-auto; refuted, the targets stay and the obligation holds
// vacuously; neither, the targets stay and the explanation is a warning
// (under --full-auto the run stops). location may be null (the current one
// is used).
void VcTargetPrune(Assertion *source, AssertionList **targets, SymbolEnv *env,
                   const StringList *scopes, const char *kind, const SourceLocation *location);
// Read only. 1 when the target's propositions, added to the source's (raw,
// then after a solve of copies in "local" and the scopes), refute True.
int32_t TargetBranchContradicts(const Assertion *source, const Assertion *target, SymbolEnv *env,
                                const StringList *scopes);
int32_t PropsBecomeContradictory(const PropList *source, const PropList *target, SymbolEnv *env);

// ---- Paths ------------------------------------------------------------------

// Whether a path can be taken, judged by its facts: refuted, shown to have
// values that make each fact true, or neither. Every stop that a path's
// facts could make vacuous is judged so before it is made: a dead path goes
// (its refutation kept as an obligation), a reachable one stops the run, an
// undecided one leaves an obligation unproved (and --full-auto stops).
enum class PathReach { kDead, kReachable, kUndecided };
PathReach VcPathReach(const PropList *facts, SymbolEnv *env);
// The reason printed under an undecided path's explanation (new string).
char *VcUndecidedPathReason(const char *kind);

// Takes list over (null starts a new one): name copied in front unless held.
StringList *ScopeListAddUnique(StringList *list, const char *name);

// ---- Failure explanations ---------------------------------------------------

// Reads all: three hints on the pending error (word, source, targets).
void VcExplainFailure(const char *word, Assertion *source, AssertionList *targets,
                      SymbolEnv *env);
// Reads all: the warning headline (at the current location) and, outside
// JSON output, the same explanation followed by reason on standard error.
// A warning given before with the same text and place is not repeated (the
// checks run again for every proof file written).
void VcWarnUnproved(const char *headline, const char *word, Assertion *source,
                    AssertionList *targets, const char *reason, SymbolEnv *env);
// Forgets the warnings given.
void VcWarnUnprovedReset();
// Consume source and targets; print to standard output what each target
// branch leaves after a solve through BranchReportSolveHook.
void BranchFailureReport(Assertion *source, AssertionList *targets, SymbolEnv *env,
                         const StringList *scopes, CheckPhase phase);
void PartialBranchFailureReport(Assertion *source, AssertionList *targets, SymbolEnv *env,
                                const StringList *scopes, CheckPhase phase);
