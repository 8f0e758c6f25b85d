// Witness records: every proof obligation met by symbolic execution, kept
// with its source location in a WitnessSet until the function's checks run,
// together with the print caches (names and prepared copies of both sides)
// that the verification report and the proof files read. Also the result of
// an entailment solve (SolveResult) and the values of a call's prefill map
// (InstValue).
//
// Ownership: a witness owns every assertion, list, text and cache it holds; a
// set owns its witnesses; lists are linked through the witnesses' own next
// fields, newest first. Each kind has the same list operations (empty list,
// concatenate, free) and, where it has one, a printable list.
#pragma once

#include <cstdint>

#include "assertions/binder.h"

struct AsmInvocationEvidence;
struct Assertion;
struct AssertionList;
struct ExprVal;
struct FuncSpec;
struct HashMap;
struct PolyType;
struct PrintNameMap;
struct PropList;
struct ReturnStateList;
struct SourceLocation;
struct StringList;
struct SymState;
struct SymbolEnv;
struct SpecPreInstance;

// Chooses the failure-report lines of an entailment check: 0 plain check and
// loop-invariant entry, 1 invariant preservation, 2 return, which-implies and
// partial-solve obligations.
using CheckPhase = int32_t;

// ---- Print caches -----------------------------------------------------------

struct WitnessPrintItem {
  PrintNameMap *names;    // owned
  Assertion *source;      // owned printable copy
  AssertionList *targets;  // owned printable copy
  int32_t result;         // 0 until checked, 1 proved
  char *subst_text;       // owned or null: the local cells matched away
  WitnessPrintItem *next;
};

struct WitnessPrintItemList {
  WitnessPrintItem *head;
  WitnessPrintItem *tail;
};

// One implementation serves the entailment, return-check and which-implies
// caches. Builders take over names, source, targets and text.
bool WitnessPrintItemListIsEmpty(const WitnessPrintItemList *list);  // null counts as empty
int32_t WitnessPrintItemListCount(const WitnessPrintItemList *list);
// Whether one item of a checked witness is proved: by its own check, or with
// the whole witness (all_proved: an entailment witness marked proved without
// a check). The report and the Coq and Lean files all read this, so that they
// name the same obligations proved; another item of the same witness left
// unproved does not change it.
bool WitnessItemProved(const WitnessPrintItem *item, int32_t all_proved);
WitnessPrintItemList *WitnessPrintItemListNew();
WitnessPrintItem *WitnessPrintItemNew(PrintNameMap *names, Assertion *source,
                                      AssertionList *targets, int32_t result, char *text);
WitnessPrintItemList *WitnessPrintItemListPrepend(PrintNameMap *names, Assertion *source,
                                                  AssertionList *targets, int32_t result,
                                                  char *text, WitnessPrintItemList *list);
WitnessPrintItemList *WitnessPrintItemListAppend(PrintNameMap *names, Assertion *source,
                                                 AssertionList *targets, int32_t result,
                                                 char *text, WitnessPrintItemList *list);
WitnessPrintItemList *WitnessPrintItemListPrependItem(WitnessPrintItem *item,
                                                      WitnessPrintItemList *list);
WitnessPrintItemList *WitnessPrintItemListAppendItem(WitnessPrintItem *item,
                                                     WitnessPrintItemList *list);
// Unlinks item (found by identity), frees it and fixes the tail; an item not
// in the list changes nothing.
void WitnessPrintItemListRemove(WitnessPrintItemList *list, WitnessPrintItem *item);
void WitnessPrintItemFree(WitnessPrintItem *item);
// second's items after first's; second's header is freed.
WitnessPrintItemList *WitnessPrintItemListConcat(WitnessPrintItemList *first,
                                                 WitnessPrintItemList *second);
WitnessPrintItemList *WitnessPrintItemListReverse(WitnessPrintItemList *list);
// Never null: null gives a new empty list.
WitnessPrintItemList *WitnessPrintItemListDeepCopy(const WitnessPrintItemList *list);
WitnessPrintItem *WitnessPrintItemCopy(const WitnessPrintItem *item);  // next cleared
void WitnessPrintItemListFree(WitnessPrintItemList *list);  // null is ignored

// ---- Witness kinds ------------------------------------------------------------

struct SafetyPrintCache {
  PrintNameMap *names;
  // The witness's own assertion, borrowed: nothing changes it once the
  // witness is made, so printing reads it as it stands.
  Assertion *source;
  AssertionList *targets;  // one assertion whose Prop part is the conditions
  int32_t result;
};

struct SafetyCheckerWit {
  SourceLocation *location;
  Assertion *assertion;  // the state in which the conditions must hold
  PropList *target;      // the conditions
  SafetyPrintCache cache;
  SafetyCheckerWit *next;
};

struct EntailWit {
  SourceLocation *location;
  int32_t all_proved;
  AssertionList *sources;
  AssertionList *targets;
  StringList *scopes;  // strategy scope names, may be null
  WitnessPrintItemList *cache;
  EntailWit *next;
};

struct ReturnCheckWit {
  SourceLocation *location;
  ReturnStateList *state;  // exactly one returned state; its assertion moves to the cache
  AssertionList *targets;  // postcondition with the return value put in
  StringList *scopes;      // always holds "core"
  WitnessPrintItemList *cache;
  ReturnCheckWit *next;
};

struct WhichImpliesPrintCache {
  WitnessPrintItemList *list;
  uint8_t prepared;
};

struct WhichImpliesWit {
  SourceLocation *location;
  AssertionList *sources;
  AssertionList *targets;
  StringList *scopes;
  WhichImpliesWit *next;
  WhichImpliesPrintCache *cache;
};

struct PartialSolveWit {
  SourceLocation *location;
  StringList *scopes;
  PartialSolveWit *next;
  Assertion *source;
  Assertion *target;
  Assertion *frame;
  Assertion *pure;  // the residual: the Props left unproved
  BinderGroup binders;
  Assertion *print_source;
  AssertionList *print_targets;
  Assertion *pure_source;         // second pair, or null
  AssertionList *pure_targets;    // second pair, or null
  int32_t result;
  char *subst_text;
  PrintNameMap *names;  // shared by both pairs
};

struct FuncCallWit {
  SpecPreInstance *pre;
  AssertionList *posts;  // the opened postcondition branches
  BinderGroup with;
  char *spec_name;
  int32_t line;
  int32_t flag;
  Assertion *caller;
  Assertion *frame;  // residual of the precondition solve, binders as existentials
  FuncCallWit *next;
};

// Where the end of each list of a set is sought from: a node of the list, or
// null for its head.
struct WitnessTails {
  SafetyCheckerWit *safety = nullptr;
  EntailWit *entail = nullptr;
  ReturnCheckWit *return_check = nullptr;
  WhichImpliesWit *which_implies = nullptr;
  PartialSolveWit *partial_solve = nullptr;
  FuncCallWit *func_call = nullptr;
};

struct WitnessSet {
  SafetyCheckerWit *safety;
  EntailWit *entail;
  ReturnCheckWit *return_check;
  WhichImpliesWit *which_implies;
  PartialSolveWit *partial_solve;
  FuncCallWit *func_call;
  AsmInvocationEvidence *asm_evidence;
  // Where appends seek each list's end, so that a set that keeps taking
  // witnesses (a function's, one set per statement; an expression's, one
  // witness per operator) walks each node once. Lists only grow at either
  // end, so it stays valid; code that cuts a list clears its node here.
  WitnessTails seek;
};

// Lists of every kind: null is empty; concatenation puts the second after the
// last of the first (either null gives the other, the same list twice gives
// it once); free follows next.
SafetyCheckerWit *SafetyCheckerWitListConcat(SafetyCheckerWit *a, SafetyCheckerWit *b);
EntailWit *EntailWitListConcat(EntailWit *a, EntailWit *b);
ReturnCheckWit *ReturnCheckWitListConcat(ReturnCheckWit *a, ReturnCheckWit *b);
WhichImpliesWit *WhichImpliesWitListConcat(WhichImpliesWit *a, WhichImpliesWit *b);
PartialSolveWit *PartialSolveWitListConcat(PartialSolveWit *a, PartialSolveWit *b);
FuncCallWit *FuncCallWitListConcat(FuncCallWit *a, FuncCallWit *b);
void SafetyCheckerWitListFree(SafetyCheckerWit *list);
void EntailWitListFree(EntailWit *list);
void ReturnCheckWitListFree(ReturnCheckWit *list);
void WhichImpliesWitListFree(WhichImpliesWit *list);
void PartialSolveWitListFree(PartialSolveWit *list);
void FuncCallWitListFree(FuncCallWit *list);

// Safety: takes over assertion and conditions; the new witness, its cache
// filled when states are printed, in front of list.
SafetyCheckerWit *SafetyCheckerWitNew(Assertion *assertion, PropList *conditions,
                                      SafetyCheckerWit *list, SymbolEnv *env);
// The same over a borrowed state, copied unless nothing prints it and the
// conditions hold by evaluation: then the witness is SafetyCheckerWitProved.
SafetyCheckerWit *SafetyCheckerWitOver(const Assertion *state, PropList *conditions,
                                       SafetyCheckerWit *list, SymbolEnv *env);
// Proved already, keeping no state, for a run that prints none: its result
// is settled when made and its check asks nothing again.
SafetyCheckerWit *SafetyCheckerWitProved(PropList *conditions, SafetyCheckerWit *list);
// Without print preparation: empty cache.
SafetyCheckerWit *SafetyCheckerWitMake(Assertion *assertion, PropList *conditions,
                                       SafetyCheckerWit *next);
void SafetyPrintCacheInit(SafetyPrintCache *cache);
void SafetyCheckerWitGetPrinting(SafetyCheckerWit *wit, SymbolEnv *env);

// Entailment: sources and targets copied, scopes taken over; the new list.
EntailWit *EntailWitAdd(const AssertionList *sources, const AssertionList *targets,
                        StringList *scopes, SymbolEnv *env, EntailWit *list, CheckPhase phase);
// Without print preparation; all taken over.
EntailWit *EntailWitMake(AssertionList *sources, AssertionList *targets, StringList *scopes,
                         EntailWit *next);
EntailWit *EntailWitAppend(AssertionList *sources, AssertionList *targets, StringList *scopes,
                           EntailWit *list);
void EntailWitGetPrinting(EntailWit *wit, SymbolEnv *env);

// Return checks.
ReturnCheckWit *ReturnCheckWitNew(ReturnStateList *state, AssertionList *targets,
                                  StringList *scopes, ReturnCheckWit *next);
// Builds, prepares and checks the return witnesses of a post state against
// the function's specification instances (linked through next) and appends
// them to the set's return-check list.
void ReturnCheckWitCollect(SymState *post, FuncSpec *specs, SymbolEnv *env, WitnessSet *set);
// The same, taking the post state's assertions and values (left null) where
// the collection would copy them: for a caller that reads the state no more.
void ReturnCheckWitCollectTaking(SymState *post, FuncSpec *specs, SymbolEnv *env, WitnessSet *set);
ReturnCheckWit *ReturnCheckWitBuild(ReturnStateList *states, const StringList *scopes,
                                    FuncSpec *specs, SymbolEnv *env);
// Takes each returned state's assertion into the print cache (left null).
void ReturnCheckWitGetPrinting(ReturnCheckWit *list, SymbolEnv *env);
int32_t ReturnCheckWitCount(const ReturnCheckWit *wit);

// Which-implies: all taken over; the new witness, prepared, in front of list.
WhichImpliesWit *WhichImpliesWitNew(AssertionList *sources, AssertionList *targets,
                                    StringList *scopes, WhichImpliesWit *list, SymbolEnv *env);
WhichImpliesWit *WhichImpliesWitMake(AssertionList *sources, AssertionList *targets,
                                     StringList *scopes, WhichImpliesWit *next);
WhichImpliesPrintCache *WhichImpliesPrintCacheNew();
void WhichImpliesWitGetPrinting(WhichImpliesWit *wit, SymbolEnv *env);
int32_t WhichImpliesWitCount(const WhichImpliesWit *wit);

// Partial solve: the four assertions and the scopes taken over, the binders
// copied; a single prepared witness.
PartialSolveWit *PartialSolveWitNew(Assertion *source, Assertion *target, Assertion *frame,
                                    Assertion *pure, const BinderGroup *binders,
                                    StringList *scopes, SymbolEnv *env);

// Function calls: everything taken over except the name, which is copied.
FuncCallWit *FuncCallWitNew(SpecPreInstance *pre, AssertionList *posts, BinderGroup with,
                            const char *spec_name, Assertion *caller, Assertion *frame,
                            FuncCallWit *list);
// Each postcondition branch, in order, merged with a copy of the frame.
AssertionList *FuncCallWitPostStates(const FuncCallWit *wit);
AssertionList *FuncCallWitListPostStates(const FuncCallWit *list);

// ---- Witness sets -------------------------------------------------------------

WitnessSet *WitnessSetNew();
void WitnessSetFree(WitnessSet *set);  // null is ignored
// a with each of b's lists appended to the list of its kind; b's record freed.
WitnessSet *WitnessSetMerge(WitnessSet *a, WitnessSet *b);
// wit (taken over) at the end of set's safety list.
void WitnessSetAppendSafety(WitnessSet *set, SafetyCheckerWit *wit);
int32_t WitnessSetAsmObligationCount(const WitnessSet *set);

// ---- Verified programs -------------------------------------------------------

// One node per verified function, newest first: the function's name and its
// witness set, both owned. The checks for the report (WitnessSetListCheck),
// the proof-file writers and the verifier driver share it.
struct VerifiedProgram {
  char *function;
  WitnessSet *witnesses;
  VerifiedProgram *next;
};

// The name is copied, the set taken over; the new node in front of list.
VerifiedProgram *VerifiedProgramPrepend(const char *function, WitnessSet *set,
                                        VerifiedProgram *list);
void VerifiedProgramFree(VerifiedProgram *list);  // null is ignored

// ---- Printable copies ---------------------------------------------------------

struct PrintableWitness {
  SourceLocation *location;
  int32_t result;
  char *source;
  char *target;
  PrintableWitness *next;
};

struct PrintableWitnessSet {
  int32_t asm_obligations;
  PrintableWitness *entail;
  PrintableWitness *safety;
  PrintableWitness *return_check;
  PrintableWitness *which_implies;
  PrintableWitness *partial_solve;
};

// Location copied, both texts duplicated.
PrintableWitness *PrintableWitnessNew(const SourceLocation *location, int32_t result,
                                      const char *source, const char *target,
                                      PrintableWitness *next);
PrintableWitness *PrintableWitnessListConcat(PrintableWitness *a, PrintableWitness *b);
void PrintableWitnessListFree(PrintableWitness *list);
PrintableWitnessSet *WitnessSetToPrintable(WitnessSet *set, SymbolEnv *env);  // null for null
// The same with locations and results only (both texts null): what the
// counts and verdicts read, without printing every obligation's state.
PrintableWitnessSet *WitnessSetToPrintableResults(WitnessSet *set, SymbolEnv *env);
void PrintableWitnessSetFree(PrintableWitnessSet *set);                        // null is ignored
// Frees every source and target text (left null); locations and results stay.
void PrintableWitnessSetDropTexts(PrintableWitnessSet *set);  // null is ignored

// ---- Solve results --------------------------------------------------------------

struct SolveResult {
  Assertion *residual;
  BinderGroup binders;
  HashMap *exist_mapping;  // IntToHashKey(id) -> ExprVal; may be null
  WitnessSet *witnesses;
};

// Everything taken over (the binders by value).
SolveResult *SolveResultNew(Assertion *residual, BinderGroup binders, HashMap *mapping,
                            WitnessSet *witnesses);
void SolveResultFree(SolveResult *result);       // null is ignored
void SolveResultFreeShell(SolveResult *result);  // residual and witnesses taken out before
// A mapping whose values are ExprVals freed with ExprValFree.
HashMap *SolveResultMappingNew();
// Moves the instantiations of source's mapping into destination's, removing
// the instantiated binders from target's existentials.
void SolveResultAbsorbMapping(SolveResult *destination, SolveResult *source, Assertion *target);

// ---- Prefill values -------------------------------------------------------------

enum InstValueTag : int32_t {
  INST_VALUE_EXPR = 0,
  INST_VALUE_TYPE = 1,
};

struct InstValue {
  int32_t tag;
  union {
    ExprVal *expr;
    PolyType *type;
  };
};

struct InstPair {
  void *first;
  void *second;
};

constexpr InstValue *kInstValueListEmpty = nullptr;

InstValue *InstValueOfExprVal(ExprVal *expr);   // takes over
InstValue *InstValueOfPolyType(PolyType *type);  // takes over
void InstValueFree(void *value);                 // null is ignored; HashMap release callback
InstPair *InstPairNew(void *first, void *second);

// ---- Entailment contexts ---------------------------------------------------------

// Removes from every assertion of list each EX binder whose id is an EX
// binder of assertion.
void AssertionListRemoveExistsOf(Assertion *assertion, AssertionList *list);

// ---- Local-cell elimination ----------------------------------------------------
// For each local of the source's table (newest first) whose address holds a
// data_at or undef_data_at cell in the source: without targets the cell goes;
// otherwise, when every target holds a cell of the same kind there whose
// value is equal or one of its existentials, the cells go from all sides, an
// existential being replaced by the source's value and noted in text
// ("var -> value" lines, when text is given). Cells of different storage
// types never cancel: the checks read these prepared copies.
void EliminateLocal(Assertion *source, AssertionList *targets, SymbolEnv *env, char **text);
void EliminateLocalQuiet(Assertion *source, AssertionList *targets, SymbolEnv *env);
