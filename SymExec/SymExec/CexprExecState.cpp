// Expression execution states, the value stack, boolean conversion, call
// outcomes and value cases.
#include "SymExec/SymExec/CexprExecState.h"

#include <cstdlib>

#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"

namespace {

BinderGroup EmptyBinders() {
  BinderGroup group;
  BinderGroupInit(&group);
  return group;
}

// Links second behind first in place and returns the new head, so the caller must store the
// result: when first is empty, the head is second. It walks all of first on each call, which makes
// repeated appending to a long list quadratic.
template <typename T>
T *Concat(T *first, T *second) {
  if (first == nullptr) return second;
  // Joining a list to itself would point its last node back at its own head and make every later
  // walk endless. The check sees only equal heads, so second must not be a later node of first
  // either.
  if (second == nullptr || first == second) return first;
  T *last = first;
  while (last->next != nullptr) last = last->next;
  last->next = second;
  return first;
}

// Turns the next pointers around in place, without allocating. For a, b, c, done is a, then b-a,
// then c-b-a; the old head ends as the tail.
template <typename T>
T *Reverse(T *list) {
  T *done = nullptr;
  while (list != nullptr) {
    T *next = list->next;
    list->next = done;
    done = list;
    list = next;
  }
  return done;
}

// A copy of rest with the constant bit pushed on top.
ExprValList *StackWith(const ExprValList *rest, uint64_t bit) {
  // The copy gives each case a stack of its own, so two cases built from one rest can be changed
  // and freed apart. A null rest counts as an empty stack.
  ExprValList *stack = rest != nullptr ? ExprValListDeepCopy(rest) : ExprValListNew();
  return ExprValListPrepend(ExprValNewConst(bit), stack);
}

// The copy is needed because the assertion keeps the original condition in its own list, and a
// state frees both its assertion and its side propositions.
PropList *Single(const Prop *prop) { return PropListPrepend(PropDeepCopy(prop), nullptr); }

// The one or two cases of a value used as a condition, true first: the
// assertion of each case and the proposition it assumed (null for a constant,
// whose case is decided). `bits` receives 1/0 per case.
struct BoolCase {
  // The case hands this over to the state or outcome built from it.
  Assertion *assertion;
  const Prop *cond;  // borrowed from the assertion's Prop list
  uint64_t bit;
};

// Takes over assertion and value and returns how many entries of out are filled. A constant is
// decided at once: 7 gives one case with bit 1, 0 gives one case with bit 0, and no fact is added.
// Any other value gives two cases, value != 0 and value == 0, each with that fact at the front of
// its assertion's list.
int32_t SplitBool(Assertion *assertion, ExprVal *value, BoolCase out[2]) {
  if (value->tag == EXPR_VAL_CONST) {
    out[0] = {assertion, nullptr, value->const_value == 0 ? 0u : 1u};
    ExprValFree(value);
    return 1;
  }
  // Copied before either condition is added, so that neither case holds the other's condition.
  Assertion *other = AssertionCopySharingFacts(assertion);
  // The value itself goes into the true condition, so the false one needs its own copy.
  ExprVal *copy = ExprValDeepCopy(value);
  Prop *is_true = PropNewCompare(PROP_NEQ, value, ExprValNewConst(0));
  assertion->prop_list = PropListPrepend(is_true, assertion->prop_list);
  Prop *is_false = PropNewCompare(PROP_EQ, copy, ExprValNewConst(0));
  other->prop_list = PropListPrepend(is_false, other->prop_list);
  out[0] = {assertion, is_true, 1};
  out[1] = {other, is_false, 0};
  return 2;
}

}  // namespace

// ---- Value stack -------------------------------------------------------------

void StackPush(CexprExecState *state, ExprVal *value) {
  if (state == nullptr) FatalSymexecError("StackPush: state is NULL");
  state->stack = ExprValListPrepend(value, state->stack);
  // This counts operations, not depth: a push followed by a pop leaves the depth as it was but
  // adds 2. A check mark can therefore tell that the stack was touched even when its size is
  // unchanged.
  state->stack_ops++;
}

// The caller owns the returned value and must free it or pass it on. An empty stack is a fatal
// error here, while StackTop answers it with null.
ExprVal *StackPop(CexprExecState *state) {
  if (state == nullptr) FatalSymexecError("StackPop: state is NULL");
  if (state->stack == nullptr || state->stack->head == nullptr) {
    FatalSymexecError("StackPop: stack underflow");
  }
  ExprValListNode *top = state->stack->head;
  ExprVal *value = top->value;
  // Detached first, so that removing the node cannot affect the value handed to the caller.
  top->value = nullptr;
  ExprValListRemoveNode(state->stack, top);
  state->stack_ops++;
  return value;
}

// Lends the top value without removing it. The state still owns it, so it must not be freed, and
// the operation count stays the same.
ExprVal *StackTop(CexprExecState *state) {
  if (state == nullptr || state->stack == nullptr || state->stack->head == nullptr) return nullptr;
  return state->stack->head->value;
}

// Removes the top n values and returns them as a new list in the order they were pushed: after
// pushing a, b, c, n = 2 gives b, c and leaves a. For n of 0 or less the list is empty and state
// is not looked at.
ExprValList *StackPopN(CexprExecState *state, int32_t n) {
  ExprValList *result = ExprValListNew();
  if (n <= 0) return result;
  if (state == nullptr) FatalSymexecError("StackPop: state is NULL");
  // Checked up front, so a stack that is too short is reported before any value has been taken
  // off.
  if (ExprValListLength(state->stack) < n) FatalSymexecError("StackPop: stack underflow");
  // Popping gives the former top first; prepending restores push order.
  for (int32_t i = 0; i < n; ++i) result = ExprValListPrepend(StackPop(state), result);
  return result;
}

// ---- States and sets -----------------------------------------------------------

CexprExecState *CexprExecStateListEmpty() { return nullptr; }

// Stores the pointers without copying, and CexprExecStateFree later releases them, so the caller
// gives them up. The state starts unchecked and without temporaries; passing a list as next puts
// the new state at its front.
CexprExecState *CexprExecStateNew(Assertion *assertion, ExprValList *stack, PropList *side_props,
                                  BinderGroup binders, CexprExecState *next) {
  CexprExecState *state = static_cast<CexprExecState *>(xmalloc(sizeof(CexprExecState)));
  state->assertion = assertion;
  state->stack = stack;
  state->side_props = side_props;
  state->binders = binders;
  state->temps = nullptr;
  state->stack_ops = 0;
  state->checked = false;
  state->checked_ops = 0;
  state->checked_last_prop = nullptr;
  state->checked_props = 0;
  state->next = next;
  return state;
}

CexprExecState *CexprExecStateAppend(CexprExecState *list, Assertion *assertion,
                                     ExprValList *stack, PropList *side_props,
                                     BinderGroup binders) {
  return Concat(list, CexprExecStateNew(assertion, stack, side_props, binders, nullptr));
}

CexprExecState *CexprExecStateListConcat(CexprExecState *first, CexprExecState *second) {
  return Concat(first, second);
}

// Useful after building a list by prepending, which leaves it back to front.
CexprExecState *CexprExecStateListReverse(CexprExecState *list) { return Reverse(list); }

TempRecordEntry *TempRecordListCopy(const TempRecordEntry *list) {
  TempRecordEntry *head = nullptr;
  // slot points at the link to fill next, first head and then each entry's next, so the copy keeps
  // the order and needs no special case for the first entry.
  TempRecordEntry **slot = &head;
  for (; list != nullptr; list = list->next) {
    TempRecordEntry *entry = static_cast<TempRecordEntry *>(xmalloc(sizeof(TempRecordEntry)));
    entry->addr = ExprValDeepCopy(list->addr);
    entry->type = NimbratypeDeepCopy(list->type);
    entry->next = nullptr;
    *slot = entry;
    slot = &entry->next;
  }
  return head;
}

void TempRecordListFree(TempRecordEntry *list) {
  while (list != nullptr) {
    TempRecordEntry *next = list->next;
    ExprValFree(list->addr);
    NimbratypeFree(list->type);
    free(list);
    list = next;
  }
}

// Copies both arguments, so the caller keeps its own. The newest record goes to the front; a null
// argument makes the call do nothing.
void CexprExecStateAddTemp(CexprExecState *state, const ExprVal *addr, const Nimbratype *type) {
  if (state == nullptr || addr == nullptr || type == nullptr) return;
  TempRecordEntry *entry = static_cast<TempRecordEntry *>(xmalloc(sizeof(TempRecordEntry)));
  entry->addr = ExprValDeepCopy(addr);
  entry->type = NimbratypeDeepCopy(type);
  entry->next = state->temps;
  state->temps = entry;
}

void CexprExecStateCopyTemps(CexprExecState *state, const CexprExecState *from) {
  // With state and from the same, the free below would destroy the list about to be copied.
  if (state == nullptr || from == nullptr || state == from) return;
  TempRecordListFree(state->temps);
  state->temps = TempRecordListCopy(from->temps);
}

// Each state gets a separate copy, since each frees its own list. The caller keeps temps.
void CexprExecStateListSetTemps(CexprExecState *list, const TempRecordEntry *temps) {
  for (; list != nullptr; list = list->next) {
    // Copying before freeing keeps the source readable for this copy even if temps is this state's
    // own list.
    TempRecordEntry *copy = TempRecordListCopy(temps);
    TempRecordListFree(list->temps);
    list->temps = copy;
  }
}

namespace {

// The number of facts and the last of them.
size_t CountProps(const PropList *list, const PropList **last) {
  size_t n = 0;
  *last = nullptr;
  for (; list != nullptr; list = list->next, ++n) *last = list;
  return n;
}

}  // namespace

// Records the stack operation count, the number of facts and the last fact node. The two tests
// below compare the state with these marks later, so a repeated check can be recognised without
// storing a copy of the facts.
void CexprExecStateMarkChecked(CexprExecState *state) {
  state->checked = true;
  state->checked_ops = state->stack_ops;
  state->checked_props =
      CountProps(state->assertion != nullptr ? state->assertion->prop_list : nullptr,
                 &state->checked_last_prop);
}

// Stricter than the facts test alone: a single push or pop since the mark makes it false, even if
// the facts are the same.
bool CexprExecStateCheckedAsIs(const CexprExecState *state) {
  return state->stack_ops == state->checked_ops && CexprExecStateFactsAsChecked(state);
}

bool CexprExecStateFactsAsChecked(const CexprExecState *state) {
  if (!state->checked || state->assertion == nullptr) return false;
  const PropList *last = nullptr;
  size_t n = CountProps(state->assertion->prop_list, &last);
  // Compares the length and the identity of the last node, not the propositions. Prepending to 4
  // facts gives 5 and fails on the count; a rebuilt list of equal length fails on the node
  // address.
  return n == state->checked_props && last == state->checked_last_prop;
}

// Frees one state and all it owns, but not its successors. To keep a part, set its field to null
// first, as StateSetValToBool does with the assertion.
void CexprExecStateFree(CexprExecState *state) {
  if (state == nullptr) return;
  AssertionFree(state->assertion);
  ExprValListFree(state->stack);
  PropListFree(state->side_props);
  BinderGroupFree(&state->binders);
  TempRecordListFree(state->temps);
  free(state);
}

void CexprExecStateListFree(CexprExecState *list) {
  while (list != nullptr) {
    CexprExecState *next = list->next;
    CexprExecStateFree(list);
    list = next;
  }
}

// Compares state by state, so order matters. Assertions, temporaries and check marks play no part
// in the result.
bool CexprExecStateListEqual(const CexprExecState *a, const CexprExecState *b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!PropListEqual(a->side_props, b->side_props)) return false;
    if (!ExprValListEqual(a->stack, b->stack)) return false;
    if (!BinderGroupEqual(&a->binders, &b->binders)) return false;
  }
  // Both must have run out together: lists of 2 and 3 states differ even if the first 2 match, and
  // two empty lists are equal.
  return a == nullptr && b == nullptr;
}

AssertionList *CexprExecStateListAssertions(const CexprExecState *list) {
  AssertionList *result = nullptr;
  for (; list != nullptr; list = list->next) {
    // Deep copies leave the states their own assertions, so the result can outlive them.
    result = AssertionListAppend(AssertionDeepCopy(list->assertion), result);
  }
  return result;
}

CexprExecStateSet *CexprExecStateSetNew() {
  CexprExecStateSet *set = static_cast<CexprExecStateSet *>(xmalloc(sizeof(CexprExecStateSet)));
  set->states = nullptr;
  set->witnesses = WitnessSetNew();
  return set;
}

void CexprExecStateSetFree(CexprExecStateSet *set) {
  if (set == nullptr) return;
  CexprExecStateListFree(set->states);
  free(set);
}

// ---- Boolean conversion ------------------------------------------------------

CexprExecState *ExprValToBool(Assertion *assertion, ExprVal *value, const ExprValList *rest) {
  if (value == nullptr) FatalSymexecError("Invalid Input for ExprValToBool.");
  BoolCase cases[2];
  // From here on assertion and value belong to the cases; rest is only read and stays with the
  // caller.
  int32_t count = SplitBool(assertion, value, cases);
  CexprExecState *result = nullptr;
  // Runs backwards because each new state is put in front of result, which leaves the true case
  // first.
  for (int32_t i = count - 1; i >= 0; --i) {
    PropList *side = cases[i].cond != nullptr ? Single(cases[i].cond) : nullptr;
    result = CexprExecStateNew(cases[i].assertion, StackWith(rest, cases[i].bit), side,
                               EmptyBinders(), result);
  }
  return result;
}

// Replaces the top of each state's stack by 1 or 0, splitting a state whose top is not constant.
// Groups come out in reverse order with the true case first inside each: states A, B, both split,
// become B true, B false, A true, A false.
CexprExecStateSet *StateSetValToBool(CexprExecStateSet *set) {
  CexprExecState *produced = nullptr;
  CexprExecState *state = set->states;
  set->states = nullptr;
  while (state != nullptr) {
    CexprExecState *next = state->next;
    if (state->stack == nullptr || state->stack->head == nullptr) {
      FatalSymexecError("Stack underflow during boolean conversion (Empty Stack).");
    }
    ExprVal *top = StackPop(state);
    // The popped value and the assertion move into the new states, while the remaining stack is
    // copied and is freed with the old state below.
    CexprExecState *fresh = ExprValToBool(state->assertion, top, state->stack);
    // Cleared so that freeing the old state does not free the assertion now held by the new one.
    state->assertion = nullptr;
    // Only a constant yields a single state with no side condition. The pop has already been
    // counted, and the extra 1 stands for pushing the bit: a state marked at 5 operations goes on
    // with 7, so the facts still count as checked but the state as a whole does not. The copied
    // node pointer still matches because the assertion was moved, not copied.
    if (fresh->next == nullptr && fresh->side_props == nullptr) {
      // A constant converted: the same facts go on, and so does what their
      // last check saw.
      fresh->stack_ops = state->stack_ops + 1;
      fresh->checked = state->checked;
      fresh->checked_ops = state->checked_ops;
      fresh->checked_last_prop = state->checked_last_prop;
      fresh->checked_props = state->checked_props;
    }
    CexprExecState *last = fresh;
    for (CexprExecState *s = fresh; s != nullptr; s = s->next) {
      BinderGroupMerge(&s->binders, &state->binders);
      s->temps = TempRecordListCopy(state->temps);
      last = s;
    }
    last->next = produced;
    produced = fresh;
    CexprExecStateFree(state);
    state = next;
  }
  set->states = produced;
  return set;
}

// Works like ExprValToBool, but the bit becomes the return value of each outcome and there is no
// stack to carry over.
FuncCallExecVal *FuncCallExecValToBool(Assertion *assertion, ExprVal *value) {
  if (value == nullptr) FatalSymexecError("Invalid Input for FuncCallExecValToBool.");
  BoolCase cases[2];
  int32_t count = SplitBool(assertion, value, cases);
  FuncCallExecVal *result = nullptr;
  for (int32_t i = count - 1; i >= 0; --i) {
    PropList *side = cases[i].cond != nullptr ? Single(cases[i].cond) : nullptr;
    result = FuncCallExecValNew(cases[i].assertion, ExprValNewConst(cases[i].bit), side,
                                EmptyBinders(), result);
  }
  return result;
}

// Converts each outcome's return value and stores the new list through the pointer. As with
// StateSetValToBool, groups come out in reverse order, true before false in each.
void FuncCallExecValListToBool(FuncCallExecVal **list) {
  FuncCallExecVal *produced = nullptr;
  FuncCallExecVal *outcome = *list;
  *list = nullptr;
  while (outcome != nullptr) {
    FuncCallExecVal *next = outcome->next;
    FuncCallExecVal *fresh = FuncCallExecValToBool(outcome->assertion, outcome->ret);
    FuncCallExecVal *last = fresh;
    for (FuncCallExecVal *o = fresh; o != nullptr; o = o->next) {
      BinderGroupMerge(&o->binders, &outcome->binders);
      last = o;
    }
    last->next = produced;
    produced = fresh;
    // Released field by field because the assertion and return value were already taken over by
    // the conversion; FuncCallExecValFree would free them a second time.
    PropListFree(outcome->side_props);
    BinderGroupFree(&outcome->binders);
    free(outcome);
    outcome = next;
  }
  *list = produced;
}

// ---- Call outcomes -------------------------------------------------------------

FuncCallExecVal *FuncCallExecValListEmpty() { return nullptr; }

// Takes over its arguments without copying, as CexprExecStateNew does; FuncCallExecValFree
// releases them.
FuncCallExecVal *FuncCallExecValNew(Assertion *assertion, ExprVal *ret, PropList *side_props,
                                    BinderGroup binders, FuncCallExecVal *next) {
  FuncCallExecVal *outcome = static_cast<FuncCallExecVal *>(xmalloc(sizeof(FuncCallExecVal)));
  outcome->assertion = assertion;
  outcome->ret = ret;
  outcome->side_props = side_props;
  outcome->binders = binders;
  outcome->next = next;
  return outcome;
}

FuncCallExecVal *FuncCallExecValAppend(FuncCallExecVal *list, Assertion *assertion, ExprVal *ret,
                                       PropList *side_props, BinderGroup binders) {
  return Concat(list, FuncCallExecValNew(assertion, ret, side_props, binders, nullptr));
}

FuncCallExecVal *FuncCallExecValListReverse(FuncCallExecVal *list) { return Reverse(list); }

FuncCallExecVal *FuncCallExecValListConcat(FuncCallExecVal *first, FuncCallExecVal *second) {
  return Concat(first, second);
}

void FuncCallExecValFree(FuncCallExecVal *outcome) {
  if (outcome == nullptr) return;
  AssertionFree(outcome->assertion);
  ExprValFree(outcome->ret);
  PropListFree(outcome->side_props);
  BinderGroupFree(&outcome->binders);
  free(outcome);
}

void FuncCallExecValListFree(FuncCallExecVal *list) {
  while (list != nullptr) {
    FuncCallExecVal *next = list->next;
    FuncCallExecValFree(list);
    list = next;
  }
}

AssertionList *FuncCallExecValListAssertions(const FuncCallExecVal *list) {
  AssertionList *result = nullptr;
  for (; list != nullptr; list = list->next) {
    // Outcomes without an assertion are left out, so the result can be shorter than the list and
    // its positions need not match.
    if (list->assertion == nullptr) continue;
    result = AssertionListAppend(AssertionDeepCopy(list->assertion), result);
  }
  return result;
}

// Pairwise like the comparison of states, with the return value in place of the stack; assertions
// are not compared.
bool FuncCallExecValListEqual(const FuncCallExecVal *a, const FuncCallExecVal *b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!PropListEqual(a->side_props, b->side_props)) return false;
    if (!ExprValEqual(a->ret, b->ret)) return false;
    if (!BinderGroupEqual(&a->binders, &b->binders)) return false;
  }
  return a == nullptr && b == nullptr;
}

FuncCallExecRes *FuncCallExecResNew() {
  FuncCallExecRes *res = static_cast<FuncCallExecRes *>(xmalloc(sizeof(FuncCallExecRes)));
  res->outcomes = nullptr;
  res->witnesses = WitnessSetNew();
  return res;
}

void FuncCallExecResFree(FuncCallExecRes *res) {
  if (res == nullptr) return;
  FuncCallExecValListFree(res->outcomes);
  WitnessSetFree(res->witnesses);
  free(res);
}

// Frees the call result too, with its outcomes and witnesses. A caller that wants to keep res must
// set the field to null first, which FuncCallExecResFree accepts.
void SpecApplyResultFree(SpecApplyResult *result) {
  if (result == nullptr) return;
  FuncCallExecResFree(result->res);
  HashMapFree(result->exist_map);
  free(result);
}

// ---- Value cases ---------------------------------------------------------------

ValueCase *ValueCaseListEmpty() { return nullptr; }

ValueCase *ValueCaseNew(ExprVal *value, PropList *cond, ValueCase *next) {
  ValueCase *c = static_cast<ValueCase *>(xmalloc(sizeof(ValueCase)));
  c->value = value;
  c->cond = cond;
  c->next = next;
  return c;
}

ValueCase *ValueCaseListConcat(ValueCase *first, ValueCase *second) {
  return Concat(first, second);
}

// Frees only the links. The values and conditions stay allocated, so their pointers must already
// be held elsewhere before this call.
void ValueCaseListFreeNodes(ValueCase *list) {
  while (list != nullptr) {
    ValueCase *next = list->next;
    free(list);
    list = next;
  }
}
