// Expression execution states: an expression is evaluated over a set of
// symbolic states at once, each with its own assertion and stack of logic
// values. Also the outcomes of a function call and the value cases that
// splitting operators return.
//
// Every record owns its parts; constructors take their arguments over (binder
// groups by value). Lists are headerless, null is empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assertions/binder.h"

struct Assertion;
struct AssertionList;
struct ExprVal;
struct ExprValList;
struct HashMap;
struct Nimbratype;
struct PropList;
struct WitnessSet;

// Storage of a temporary record (a struct or union a call returned), released
// when the full expression ends; newest first.
struct TempRecordEntry {
  ExprVal *addr;     // owned
  Nimbratype *type;  // owned
  TempRecordEntry *next;
};

struct CexprExecState {
  Assertion *assertion;
  ExprValList *stack;  // top first; may be null (empty for readers, underflow for poppers)
  PropList *side_props;  // the case conditions this state assumed
  BinderGroup binders;   // become existentials of the resulting assertion
  TempRecordEntry *temps;
  uint64_t stack_ops;  // pushes and pops so far
  // What the refutation check that last found this state not refuted saw:
  // the stack operations then and the facts. See CexprExecStateCheckedAsIs.
  bool checked;
  uint64_t checked_ops;
  const PropList *checked_last_prop;
  size_t checked_props;
  CexprExecState *next;
};

struct CexprExecStateSet {
  CexprExecState *states;
  WitnessSet *witnesses;  // never null after construction
};

struct ValueCase {
  ExprVal *value;
  PropList *cond;
  ValueCase *next;
};

// One outcome of a call.
struct FuncCallExecVal {
  Assertion *assertion;
  ExprVal *ret;  // null for no value
  PropList *side_props;
  BinderGroup binders;
  FuncCallExecVal *next;
};

struct FuncCallExecRes {
  FuncCallExecVal *outcomes;
  WitnessSet *witnesses;
};

// What specification application returns: the outcomes and the exist mapping
// (variable id to ExprVal).
struct SpecApplyResult {
  FuncCallExecRes *res;
  HashMap *exist_map;
};

// ---- Value stack -------------------------------------------------------------

void StackPush(CexprExecState *state, ExprVal *value);
ExprVal *StackPop(CexprExecState *state);
ExprVal *StackTop(CexprExecState *state);  // borrowed; null for none
// The n top values, the deepest first; n <= 0 gives an empty list.
ExprValList *StackPopN(CexprExecState *state, int32_t n);

// ---- States and sets -----------------------------------------------------------

CexprExecState *CexprExecStateListEmpty();
CexprExecState *CexprExecStateNew(Assertion *assertion, ExprValList *stack, PropList *side_props,
                                  BinderGroup binders, CexprExecState *next);
CexprExecState *CexprExecStateAppend(CexprExecState *list, Assertion *assertion,
                                     ExprValList *stack, PropList *side_props,
                                     BinderGroup binders);
CexprExecState *CexprExecStateListConcat(CexprExecState *first, CexprExecState *second);
CexprExecState *CexprExecStateListReverse(CexprExecState *list);
void CexprExecStateAddTemp(CexprExecState *state, const ExprVal *addr, const Nimbratype *type);
void CexprExecStateCopyTemps(CexprExecState *state, const CexprExecState *from);
void CexprExecStateListSetTemps(CexprExecState *list, const TempRecordEntry *temps);
TempRecordEntry *TempRecordListCopy(const TempRecordEntry *list);
void TempRecordListFree(TempRecordEntry *list);
// Call when a refutation check has just found the state not refuted, its
// value pushed.
void CexprExecStateMarkChecked(CexprExecState *state);
// True while no value has been pushed or popped since and the facts are as
// many, ending in the same fact: nothing has been evaluated on the state
// since (a top value normalised in place or a temporary's cells released add
// no fact), so asking again whether it is refuted finds what the check found.
bool CexprExecStateCheckedAsIs(const CexprExecState *state);
// The facts part of that: values may have been pushed and popped since.
bool CexprExecStateFactsAsChecked(const CexprExecState *state);
void CexprExecStateFree(CexprExecState *state);  // one state; null is fine
void CexprExecStateListFree(CexprExecState *list);
bool CexprExecStateListEqual(const CexprExecState *a, const CexprExecState *b);
AssertionList *CexprExecStateListAssertions(const CexprExecState *list);

CexprExecStateSet *CexprExecStateSetNew();
// Frees the states and the record; the WitnessSet belongs to whoever took it out.
void CexprExecStateSetFree(CexprExecStateSet *set);

// ---- Boolean conversion ------------------------------------------------------

// The states replacing one whose top value is used as a condition: assertion
// and value taken over, rest only read.
CexprExecState *ExprValToBool(Assertion *assertion, ExprVal *value, const ExprValList *rest);
CexprExecStateSet *StateSetValToBool(CexprExecStateSet *set);
FuncCallExecVal *FuncCallExecValToBool(Assertion *assertion, ExprVal *value);
void FuncCallExecValListToBool(FuncCallExecVal **list);

// ---- Call outcomes -------------------------------------------------------------

FuncCallExecVal *FuncCallExecValListEmpty();
FuncCallExecVal *FuncCallExecValNew(Assertion *assertion, ExprVal *ret, PropList *side_props,
                                    BinderGroup binders, FuncCallExecVal *next);
FuncCallExecVal *FuncCallExecValAppend(FuncCallExecVal *list, Assertion *assertion, ExprVal *ret,
                                       PropList *side_props, BinderGroup binders);
FuncCallExecVal *FuncCallExecValListReverse(FuncCallExecVal *list);
FuncCallExecVal *FuncCallExecValListConcat(FuncCallExecVal *first, FuncCallExecVal *second);
void FuncCallExecValFree(FuncCallExecVal *outcome);
void FuncCallExecValListFree(FuncCallExecVal *list);
AssertionList *FuncCallExecValListAssertions(const FuncCallExecVal *list);
bool FuncCallExecValListEqual(const FuncCallExecVal *a, const FuncCallExecVal *b);

FuncCallExecRes *FuncCallExecResNew();
void FuncCallExecResFree(FuncCallExecRes *res);
void SpecApplyResultFree(SpecApplyResult *result);

// ---- Value cases ---------------------------------------------------------------

ValueCase *ValueCaseListEmpty();
ValueCase *ValueCaseNew(ExprVal *value, PropList *cond, ValueCase *next);
ValueCase *ValueCaseListConcat(ValueCase *first, ValueCase *second);
void ValueCaseListFreeNodes(ValueCase *list);
