// The expression executor: a C expression (Cexpr) evaluated over a set of
// symbolic states at once, and the stack operations it calls per node.
//
// Every stack operation consumes the set it is given and returns the set
// that replaces it (often the same record); states may split or disappear,
// and the obligations met on the way join the set's WitnessSet. Memory is
// read through the state's cells, or else by applying an internal "Deref"
// specification; calls apply the callee's specification with the frame
// kept. A case, an outcome or a branch is dropped only when the state is
// refuted (AssertionIsInconsistent answers 1); an undecided answer keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SymExec/SymExec/CexprExecOps.h"
#include "SymExec/SymExec/QuickFacts.h"

struct Assertion;
struct AssertionList;
struct CallArgsChoice;
struct CallSpecChoice;
struct Cexpr;
struct CexprExecState;
struct CexprExecStateSet;
struct ExprVal;
struct LocalList;
struct Nimbratype;
struct PropList;
struct RealLit;
struct Sep;
struct StoreCType;
struct SymbolEnv;
struct WitnessSet;
struct func_info;
class FoldStopCapture;
enum class PathReach;

// ---- Results of the splitting steps -------------------------------------------

// What a condition sorts its states into; each list in state order.
struct ConditionResult {
  AssertionList *true_list;
  AssertionList *false_list;
  WitnessSet *witnesses;
};

// The two sets of a short-circuit split: decided and continuing.
struct ShortCircuitPair {
  CexprExecStateSet *decided;
  CexprExecStateSet *continuing;
};

// ---- Pushes -------------------------------------------------------------------
// Each consumes set and returns it; types are only read.

CexprExecStateSet *StackPushIntConst(CexprExecStateSet *set, uint64_t value, const Nimbratype *type,
                                     SymbolEnv *env);
// kind: 0 float, 1 double, 2 long double.
CexprExecStateSet *StackPushFloatConst(CexprExecStateSet *set, int32_t kind, const RealLit *lit,
                                       const Nimbratype *type, SymbolEnv *env);
CexprExecStateSet *StackPushNone(CexprExecStateSet *set);
CexprExecStateSet *StackPushVarValue(CexprExecStateSet *set, int32_t id, SymbolEnv *env);
CexprExecStateSet *StackPushVarAddress(CexprExecStateSet *set, int32_t id, SymbolEnv *env);
CexprExecStateSet *StackPushSizeOf(CexprExecStateSet *set, const Nimbratype *type);
CexprExecStateSet *StackFieldAddress(CexprExecStateSet *set, int32_t field_id);
CexprExecStateSet *StackIndexAddress(CexprExecStateSet *set, const Nimbratype *element);

// ---- Operators ------------------------------------------------------------------
// A null side condition or normaliser means none.

CexprExecStateSet *StackBinaryOp(CexprExecStateSet *set, const BinaryValueBuilder &value,
                                 const BinarySideCondition &side, const Normaliser &normalise,
                                 SymbolEnv *env);
CexprExecStateSet *StackPointerArithOp(CexprExecStateSet *set, const Nimbratype *pointee,
                                       const PtrArithValueBuilder &value,
                                       const BinarySideCondition &side, SymbolEnv *env);
// q - p of two pointers to pointee (q below p on the stack): C's difference
// in elements when both are offsets from one base, with the condition that
// both lie in the object the state holds at that base or one past its end;
// otherwise the difference of the addresses over the element size, with a
// condition that stays open.
CexprExecStateSet *StackPointerDiffOp(CexprExecStateSet *set, const Nimbratype *pointee,
                                      SymbolEnv *env);
CexprExecStateSet *StackUnaryOp(CexprExecStateSet *set, const UnaryValueBuilder &value,
                                const UnarySideCondition &side, const Normaliser &normalise,
                                SymbolEnv *env);
// Consume set; return a new set holding the possible cases.
CexprExecStateSet *StackCompareOp(CexprExecStateSet *set, const BinaryCaseCallback &cases,
                                  const BinarySideCondition &side, SymbolEnv *env);
CexprExecStateSet *StackUnarySplitOp(CexprExecStateSet *set, const UnaryCaseCallback &cases,
                                     const UnarySideCondition &side, SymbolEnv *env);
CexprExecStateSet *StackCast(CexprExecStateSet *set, const Nimbratype *from, const Nimbratype *to,
                             SymbolEnv *env);

// ---- Memory -----------------------------------------------------------------------

// Consumes set: every top address is replaced by the value of type stored
// there (a direct read, else the "Deref" specification).
CexprExecStateSet *StackReadMemory(CexprExecStateSet *set, const Nimbratype *type, SymbolEnv *env);
// Reads only: the value of a scalar variable (a copy), or the address of a
// record or array variable. Fatal when the state owns no cell of the
// variable's own type.
ExprVal *ReadVarValue(Assertion *assertion, int32_t id, SymbolEnv *env);
// Reads only: the variable's address (a copy), as StackPushVarAddress finds it.
ExprVal *ReadVarAddress(Assertion *assertion, int32_t id, SymbolEnv *env);
// Reads only: the value of type stored at addr without solving, or null. A
// read of an element at a symbolic offset adds its bounds condition to
// *bounds (when bounds is given; else such a read is refused).
ExprVal *AssertionValueAt(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                          SymbolEnv *env, PropList **bounds);
// Reads only. Memory the state holds whole, at an index the address search
// cannot place: addr is p + i with a step of type's own storage type, and the
// assertion holds <T>Array.full(p, n, l) of that element family (the solver
// may not see that x % 4 or x & 3 lies in the array). Returns that atom
// (the assertion's), the index i in *index and 0 <= i && i < n in *bounds
// (both new), which the caller leaves as an obligation of its own. Null,
// with both untouched, for another shape or element type, and for an index
// that the state's facts put outside [0, n): such an access stops as any
// access to memory not owned.
const Sep *WholeArrayElement(const Assertion *assertion, const ExprVal *addr,
                             const Nimbratype *type, SymbolEnv *env, ExprVal **index,
                             PropList **bounds);
// The offset of address a from base b in elements, or null when unknown.
// With an element type, byte sums and pointer steps must be in units of it.
ExprVal *AddressOffsetFrom(const ExprVal *a, const ExprVal *b, const StoreCType *element,
                           SymbolEnv *env);

// ---- Splits -------------------------------------------------------------------------

// Consumes set; fills out (witnesses merged into a new set).
void StackSplitTrueFalse(CexprExecStateSet *set, ConditionResult *out, SymbolEnv *env);
// Consumes set; v is 0 or 1. Tops equal to v stay and their states are decided.
void StackShortCircuitSplit(CexprExecStateSet *set, ShortCircuitPair *out, int32_t v);

// ---- Calls ----------------------------------------------------------------------------
// call is a C_CALL expression (read only); result receives the witnesses and
// the final states.

CallSpecChoice *FuncCallFindSpecs(CexprExecStateSet *set, const Cexpr *call,
                                  CexprExecStateSet *result, SymbolEnv *env);
CallArgsChoice *FuncCallExecArgs(CallSpecChoice *choices, const Cexpr *call,
                                 CexprExecStateSet *result, SymbolEnv *env);
void FuncCallApplySpecs(CallArgsChoice *choices, const Cexpr *call, CexprExecStateSet *result,
                        SymbolEnv *env);

// ---- The executor -----------------------------------------------------------------------
// Each consumes set and returns the set with the expression's value (or
// address) pushed on every state; null gives null, no states pass through.

CexprExecStateSet *ExprExecRightValue(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
CexprExecStateSet *ExprExecLeftValue(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
CexprExecStateSet *ExprExecRecordAddress(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
// Consume the list: one fresh state per assertion, in order.
CexprExecStateSet *CexprExecStateSetFromAssertions(AssertionList *list);
CexprExecStateSet *ExprExecFromAssertions(AssertionList *list, const Cexpr *expr, SymbolEnv *env);
CexprExecStateSet *ExprExecLeftValueFromAssertions(AssertionList *list, const Cexpr *expr,
                                                   SymbolEnv *env);
// Consumes list; fills out.
void ExprExecConditionFromAssertions(ConditionResult *out, AssertionList *list, const Cexpr *cond,
                                     SymbolEnv *env);
CexprExecStateSet *ExprExecArgs(CexprExecStateSet *set, const Cexpr *call, SymbolEnv *env);
CexprExecStateSet *ExprExecCall(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
CexprExecStateSet *ExprExecCond(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
// v: 0 for &&, 1 for ||.
CexprExecStateSet *ExprExecShortCircuit(CexprExecStateSet *set, const Cexpr *expr, int32_t v,
                                        SymbolEnv *env);
CexprExecStateSet *ExprExecCompare(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
CexprExecStateSet *HandleUnaryExpr(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
CexprExecStateSet *HandleArithmeticBinaryExpr(CexprExecStateSet *set, const Cexpr *expr,
                                              SymbolEnv *env);
CexprExecStateSet *ExprExecStringLit(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
// Before a failed write's fatal error: when the state holds a string literal
// whose storage contains addr, a hint names the literal (its memory is only
// ever readable). Otherwise nothing.
void StringLiteralWriteHint(const Assertion *assertion, const ExprVal *addr, SymbolEnv *env);
// The same hint's text ("" for none), attached to nothing.
std::string StringLiteralWriteHintText(const Assertion *assertion, const ExprVal *addr,
                                       SymbolEnv *env);

// Small wrappers of single dispatcher cases (library interface).
CexprExecStateSet *ExprExecVarValue(CexprExecStateSet *set, int32_t id, SymbolEnv *env);
CexprExecStateSet *ExprExecVarAddress(CexprExecStateSet *set, int32_t id, SymbolEnv *env);
CexprExecStateSet *ExprExecSizeOf(CexprExecStateSet *set, const Nimbratype *type);
CexprExecStateSet *ExprExecFieldAddress(CexprExecStateSet *set, const Cexpr *record,
                                        int32_t field_id, SymbolEnv *env);
CexprExecStateSet *ExprExecIndexAddress(CexprExecStateSet *set, const Cexpr *base,
                                        const Cexpr *index, const Nimbratype *element,
                                        SymbolEnv *env);

// ---- Contradictions, branches, callees ----------------------------------------------------

// Reads only. 1 exactly when the propositions (after a "core" solve of a
// copy) refute true; 0 for consistent or undecided. A division by zero that
// only the facts make (x % y with y == 0) has no value while they are read,
// and then the path is judged as before any other stop: refuted gives 1,
// shown reachable (or undecided under --full-auto) stops the run with the
// folding message.
int32_t AssertionIsInconsistent(const Assertion *assertion, SymbolEnv *env);
// The same, the state's quick reading (QuickStateRead of its propositions
// and cells) already made.
int32_t AssertionIsInconsistentGiven(const Assertion *assertion, QuickStateAnswer quick,
                                     SymbolEnv *env);
// A stop of folding that capture caught while a step worked on the state
// of assertion, which only its path's facts make (x / 0 with x known):
// the path is judged by its facts. Shown reachable, or undecided under
// --full-auto, the run stops as folding would have stopped it; otherwise
// the answer (dead or undecided) is the caller's to act on.
PathReach JudgeCaughtFoldStop(const FoldStopCapture &capture, const Assertion *assertion,
                              SymbolEnv *env);
// A refuted state is unreachable: 1 after putting, in front of witnesses'
// safety list, the obligation that the assertion (taken over) entails False;
// 0 (consistent or undecided) leaves the assertion the caller's. Quiet.
int32_t DropIfRefuted(Assertion *assertion, WitnessSet *witnesses, SymbolEnv *env);
// Puts the obligation that the refuted assertion (taken over) entails False
// in front of the witnesses' safety list. When nothing prints it, the
// refutation just found is its proof, and the state goes now (it may be
// null then) instead of living until the function is done.
void RecordRefuted(Assertion *assertion, WitnessSet *witnesses, SymbolEnv *env);
int32_t DropIfRefutedGiven(Assertion *assertion, QuickStateAnswer quick, WitnessSet *witnesses,
                           SymbolEnv *env);
// A stop that a state's facts could make vacuous (a read, a write or a call
// that finds nothing): its message, the hints given before it, and the word
// that names the step in an explanation ("memory read", "call" ...).
struct PathStop {
  std::string message;
  std::vector<std::string> hints;
  const char *step;
};
// Before such a stop, once DropIfRefuted has not refuted the state, its
// path is judged by its facts. Refuted: the state (taken over) goes as
// DropIfRefuted drops it. Neither refuted nor shown reachable,
// without --full-auto: the state goes too, the obligation that it entails
// False is kept unproved, and the stop with its hints is given as a warning
// with the reason. Otherwise (values found for its facts, or --full-auto)
// the hints are added and the run stops with the message as it is. Returns
// only when the state went.
void DropPathOrStop(Assertion *assertion, WitnessSet *witnesses, const PathStop &stop,
                    SymbolEnv *env);
// Consumes set: a state that a boolean conversion split (its side
// propositions are its case's condition alone, StateSetValToBool) and the
// solver refutes is dropped by DropIfRefuted; decided states are not asked.
CexprExecStateSet *DropRefutedBoolCases(CexprExecStateSet *set, SymbolEnv *env);
// Consumes list: the assertions not refuted, in order; the refuted ones
// become false-target witnesses in witnesses. A branch that known marks true
// (by its position) is already known not to be refuted and is not asked.
AssertionList *DiscardFalseBranches(AssertionList *list, SymbolEnv *env, WitnessSet *witnesses,
                                    const std::vector<bool> *known = nullptr);
// Borrowed results.
func_info *FindFuncInfo(const ExprVal *callee, const Assertion *assertion, SymbolEnv *env);
func_info *FindFuncInfoOpt(const ExprVal *callee, const Assertion *assertion, SymbolEnv *env);
func_info *FuncInfoByAddress(const ExprVal *value, SymbolEnv *env);
// Copies of the states' assertions in order.
AssertionList *CexprExecStateListAssertionsCopy(const CexprExecState *list);

// ---- Operations of the statement executor (SymExec/middle_end) ------------------------------

// A struct compound literal: its storage is initialised and recorded with the
// innermost execution-state frame, its address pushed on every state.
CexprExecStateSet *CompoundLiteralExec(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
// ++ and -- as operands (operators 4-7): the value before (postfix) or after
// (prefix) the write is pushed.
CexprExecStateSet *IncDecExprExec(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env);
