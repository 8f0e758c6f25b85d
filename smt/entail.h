// The entailment service: which target propositions follow from a list of
// source propositions, which stay undecided and whether one is refuted.
//
// Before anything reaches the solver the sources' equalities between
// non-floating terms become substitutions, universally quantified sources
// are instantiated at the list positions that a target reads, opposite
// inequalities among the sources yield equalities, and quantified targets
// are matched against quantified sources. Each resulting target is decided
// by SingleSmtPropCheck, which runs the solver twice.
//
// Undecided checks are queued while a dump path is set and written at exit;
// ORVO_DEBUG_SMT (non-empty, not beginning with "0", read at each trace
// point) traces every check on standard output.
//
// Inputs are only read; results are new and the caller's.
#pragma once

#include <cstdint>

#include "smt/prop_translate.h"
#include "smt/smt_term.h"

struct ExprVal;
struct Prop;
struct PropList;
struct SymbolEnv;

struct PropEntailResult {
  int32_t status;      // 1 every target proved; 0 some undecided; -1 one refuted
  PropList *residual;  // owned: status 0 the undecided targets, last first;
                       // status -1 the refuted target alone; status 1 empty
};

// One substitution taken from a source equality; both terms owned.
struct SubstEq {
  ExprVal *pattern;
  ExprVal *replacement;
  SubstEq *next;
};

// Kept in the order of collection and always applied in that order.
struct SubstEqList {
  SubstEq *head;
  SubstEq **tail;
};

// Null lists are empty; empty targets give status 1.
PropEntailResult *PropEntail(const PropList *sources, const PropList *targets, SymbolEnv *env);
void PropEntailResultFree(PropEntailResult *result);  // null is fine
// 1 when the sources are consistent and refute some expanded target, else 0.
int32_t PropTargetContradicts(const PropList *sources, const PropList *targets, SymbolEnv *env);
// -1 the target is false under the source; 0 it follows; 1 unknown. The
// arguments are neither changed nor freed; a null target is unknown. The
// answer of a pair asked before under the same solver limits is given again
// without running the solver (not while solver diagnostics are on).
int32_t SingleSmtPropCheck(const SmtProp *source, const SmtProp *target);

struct SmtProofResult;
// The same check with proofs; the proof-producing search is not part of this
// program yet, so it stops with an internal error. Nothing calls it.
SmtProofResult *SingleSmtPropCheckProof(const SmtProp *source, const SmtProp *target);

// Debugging aids with no caller. SmtPropListCheckDebug prints "Success" for
// no targets, "Fail" when a target is refuted by the conjunction of the
// sources, else one line of "T" (proved) and "F" (unknown) per target; a
// node without proposition ends a list.
void SmtPropListCheckDebug(const SmtPropList *targets, const SmtPropList *sources);
int32_t SmtPropListCountNonNull(const SmtPropList *list);

// Called after every check that PropEntail and PropTargetContradicts make,
// with the source and target as checked (the target may be null) and the
// answer. Test drivers watch the checks through it; null removes it.
using SmtEntailCheckObserver = void (*)(const SmtProp *source, const SmtProp *target,
                                        int32_t answer);
void SmtEntailSetCheckObserver(SmtEntailCheckObserver observer);
// Whether a check leaves more behind than its answer: the ORVO_DEBUG_SMT
// trace, the dump of undecided checks or a call of the observer. A caller
// may skip a check whose answer it knows only while this is false.
bool SmtEntailChecksObserved();

// Registers the at-exit dump writer once per process.
void SmtUnknownDumpRegister();
// Writes the queue to the dump path (when set) and empties it, once: later
// calls do nothing until SmtUnknownDumpReset. False when the file could not
// be opened or written in full (errno says why); the exit handler drops that
// answer, the end of a run reports it.
bool SmtUnknownDumpWrite();
// The number of queued undecided checks.
int32_t SmtUnknownDumpQueued();
// Empties the queue without writing and removes the check observer. For tests.
void SmtUnknownDumpReset();
// Forgets the answers SingleSmtPropCheck keeps for pairs it was asked before.
void SmtCheckCacheReset();

// ---- Steps of a check ---------------------------------------------------------

void SubstEqListInit(SubstEqList *list);
void SubstEqListFree(SubstEqList *list);
// Appends copies unless the pair is unusable or its pattern is present.
void SubstEqListAdd(SubstEqList *list, const ExprVal *pattern, const ExprVal *replacement);
// The equalities of prop's top-level conjunction that can be substituted.
void PropCollectSubstEqs(const Prop *prop, SubstEqList *list, SymbolEnv *env);
int32_t ExprValIsPlainArith(const ExprVal *expr);
// Rewrites in place and returns the new root. under_binders 1 also enters
// quantifiers whose variable neither side mentions.
Prop *SmtEqSubstProp(Prop *prop, const ExprVal *pattern, const ExprVal *replacement,
                     SymbolEnv *env, int32_t under_binders);
ExprVal *SmtEqSubstExprExact(ExprVal *expr, const ExprVal *pattern, const ExprVal *replacement,
                             SymbolEnv *env);
// The source conjunction; extra (may be null) adds the element-access
// instances of the quantified sources.
SmtProp *PropEntailSourceConj(const PropList *sources, const PropList *extra,
                              const SubstEqList *eqs, SymbolEnv *env, SmtQuantRegistry *registry);
PropList *PropEntailExpandTarget(const PropList *targets, const PropList *sources,
                                 const SubstEqList *eqs, SymbolEnv *env);
