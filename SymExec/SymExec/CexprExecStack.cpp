// Stack operations over state sets: pushes, operators, splits, casts and
// memory reads (see CexprExec.h).
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecCast.h"
#include "SymExec/SymExec/CexprExecInternal.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/QuickFacts.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/real_lit.h"
#include "semantics/bigconst.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/array_builtin.h"

namespace {

// Added to a float kind from 0 to 2, so kind 1 gives id 30. StackPushFloatConst checks the range
// first, because a larger kind would run on into ids that stand for something else.
constexpr int32_t kFpRounding = 29;  // fp32, fp64, fp128 of a real: + float kind
// StackCast adds the target's distance from NT_FLOAT, so a target one step above NT_FLOAT gives id
// 36.
constexpr int32_t kFpIsFinite = 35;  // + float kind

// Builders, side conditions and case callbacks take their arguments over, so a term that is still
// needed afterwards is handed to them as Cp(term).
ExprVal *Cp(const ExprVal *e) { return ExprValDeepCopy(e); }

// The result belongs to the caller. Merging into a freshly initialised group leaves group with its
// state, which several successor states may copy from.
BinderGroup CopyBinders(const BinderGroup *group) {
  BinderGroup out;
  BinderGroupInit(&out);
  BinderGroupMerge(&out, group);
  return out;
}

// A popped operand; an empty stack entry counts as underflow too.
ExprVal *PopOperand(CexprExecState *state) {
  // StackPushNone pushes null entries, so an operator applied to the result of a void expression
  // ends here instead of working on a null term.
  ExprVal *v = StackPop(state);
  if (v == nullptr) FatalSymexecError("StackPop: stack underflow");
  return v;
}

// A safety witness on a copy of the state's assertion, at the end of the
// set's list (the order in which the operators were met).
void AppendSafety(WitnessSet *w, const Assertion *a, PropList *conds, SymbolEnv *env) {
  // A null list means that the operator has no condition, and then no witness is made. The witness
  // is built from the assertion as it stands at this moment, so callers must append it before they
  // move the assertion away or add facts that the condition may not rely on.
  if (conds == nullptr) return;
  WitnessSetAppendSafety(w, SafetyCheckerWitOver(a, conds, nullptr, env));
}

// The result belongs to the caller, who frees it with StoreCTypeFree.
StoreCType *ReadStoreType(const Nimbratype *type) {
  return StoreCTypeRequireScalar(StoreCTypeFromNimbratype(type));
}

// Signedness is left out on purpose of the test: both signed and unsigned 8-bit reads pass, and
// AsReadByte tells them apart later.
bool IsChar(const Nimbratype *t) { return t != nullptr && t->t == NT_INT8; }

// Takes set's witnesses into a new set.
CexprExecStateSet *SetWithWitnessesOf(CexprExecStateSet *set) {
  // The new set's own witness set is freed before it is replaced, or it would leak. Afterwards set
  // has null witnesses, so new witnesses must go to the returned set, and set is only good for
  // handing over its states and being freed.
  CexprExecStateSet *out = CexprExecStateSetNew();
  WitnessSetFree(out->witnesses);
  out->witnesses = set->witnesses;
  set->witnesses = nullptr;
  return out;
}

// The set's states, detached.
CexprExecState *TakeStates(CexprExecStateSet *set) {
  // Clearing the field lets the caller free the set later without freeing the states it is still
  // walking over.
  CexprExecState *s = set->states;
  set->states = nullptr;
  return s;
}

// The state may still be linked to the rest of a detached chain. Without clearing the link, the
// states behind it would be pulled into set as well.
void AppendState(CexprExecStateSet *set, CexprExecState *state) {
  state->next = nullptr;
  set->states = CexprExecStateListConcat(set->states, state);
}

// Splits one state by its cases (the operands already popped; cases
// consumed), appending the possible ones to result. A state that a
// refutation check found not refuted, its facts unchanged since, is not
// asked again where a case is the state itself: one that adds no fact, and
// one of two complementary cases whose other one the facts' bounds refute
// (the facts then imply its condition). A case refuted so needs no state of
// its own unless states are printed.
void SplitByCases(CexprExecState *state, ValueCase *cases, CexprExecStateSet *result,
                  SymbolEnv *env) {
  // Bookkeeping for one case while the state is shared out. A null assertion or stack means that
  // none was made for this case, which is normal for a refuted one.
  struct Case {
    ValueCase *c;
    bool known = false;  // not refuted, without asking
    bool read = false;   // quick holds its facts' quick answer
    QuickStateAnswer quick{};
    bool refuted = false;  // by that answer
    Assertion *assertion = nullptr;
    ExprValList *stack = nullptr;
  };
  // The vector keeps the order of the case list, and successors are appended in that order.
  std::vector<Case> split;
  for (ValueCase *c = cases; c != nullptr; c = c->next) split.push_back(Case{c});
  // The shortcuts below rest on an earlier answer for exactly these facts. If the facts have
  // changed since, each case goes through a full refutation check instead.
  bool checked = CexprExecStateFactsAsChecked(state);
  // A lone case without a condition leaves the facts as they were, so the earlier answer still
  // holds for it.
  if (checked && split.size() == 1 && split[0].c->cond == nullptr) split[0].known = true;
  if (checked && split.size() == 2 && split[0].c->cond != nullptr && split[1].c->cond != nullptr) {
    // At most one of the two is refuted so; an equality, the narrower
    // condition, is the likelier one and is read first.
    const Prop *second = split[1].c->cond->prop;
    // Only the first proposition of the second case's condition is looked at. This just picks the
    // reading order, so a wrong guess costs time and does not change the result.
    bool equality_second =
        second != nullptr && second->tag == PROP_KIND_COMPARE && second->compare.op == PROP_EQ;
    // The reader is set up once over the state's facts and memory, and is then asked with the
    // condition of one case or the other added in front.
    QuickStateReader reader(state->assertion->prop_list, state->assertion->sep_list, env);
    // With cases such as x != 0 and x == 0 the order is 1, 0. In other pairings it is 0, 1.
    for (size_t i : equality_second ? std::array<size_t, 2>{1, 0} : std::array<size_t, 2>{0, 1}) {
      split[i].read = true;
      // The case's facts: its condition in front of the state's, as the
      // case's own state will hold them.
      split[i].quick = reader.With(split[i].c->cond);
      // QUICK_YES means that the facts contradict each other. Any other answer is kept in quick
      // and handed to DropIfRefutedGiven below, so the quick work is not done twice.
      if (split[i].quick.facts == QUICK_YES) {
        split[i].refuted = true;
        // The other case is now marked as known and skips its own check. The loop stops here,
        // since reading it would add nothing.
        split[1 - i].known = true;
        break;
      }
    }
  }
  // The last case that needs the state's assertion (or stack) takes it; the
  // ones before it copy.
  auto needs_state = [](const Case &one) { return !one.refuted || ParasWitnessStatesPrinted; };
  // The stack is needed just for a successor state, while the assertion is also needed for a
  // refuted case when witness states are printed.
  auto needs_stack = [](const Case &one) { return !one.refuted; };
  // The value split.size() stands for nobody. If it remains, the state keeps its assertion or
  // stack, and the caller frees it together with the state.
  size_t take_state = split.size(), take_stack = split.size();
  for (size_t i = 0; i < split.size(); ++i) {
    if (needs_state(split[i])) take_state = i;
    if (needs_stack(split[i])) take_stack = i;
  }
  for (size_t i = 0; i < split.size(); ++i) {
    Case &one = split[i];
    if (needs_state(one)) {
      // The taker is the last case that needs the assertion, so the copies for earlier cases are
      // made before the taker's condition is put in front. The other order would leak one case's
      // condition into another case's facts.
      one.assertion =
          i == take_state ? state->assertion : AssertionCopySharingFacts(state->assertion);
      // The condition is copied because c->cond is used again for the side propositions below. It
      // goes in front, which is the order the quick reader saw.
      one.assertion->prop_list =
          PropListConcat(PropListDeepCopy(one.c->cond), one.assertion->prop_list);
    }
    if (needs_stack(one)) {
      one.stack = i == take_stack ? state->stack : ExprValListDeepCopy(state->stack);
    }
  }
  // What a case has taken must be cleared here, since the caller still frees the state and would
  // otherwise free it a second time.
  if (take_state < split.size()) state->assertion = nullptr;
  if (take_stack < split.size()) state->stack = nullptr;
  // The checks start only after each case has its own assertion and stack, because a check may
  // take its assertion away.
  for (Case &one : split) {
    ValueCase *c = one.c;
    bool dropped = one.refuted;
    if (dropped) {
      // The assertion is null here unless witness states are printed.
      RecordRefuted(one.assertion, result->witnesses, env);
    } else if (!one.known) {
      // Only the answer 1 drops the case. An undecided check keeps it, so a path is lost just when
      // its facts are shown to contradict each other.
      dropped = (one.read ? DropIfRefutedGiven(one.assertion, one.quick, result->witnesses, env)
                          : DropIfRefuted(one.assertion, result->witnesses, env)) == 1;
    }
    // The assertion of a dropped case went to the call that recorded it, so just the stack copy
    // and the value are left to free.
    if (dropped) {
      ExprValListFree(one.stack);
      ExprValFree(c->value);
    } else {
      // The state may have had no stack list at all, in which case the value starts a new one.
      ExprValList *stack = one.stack != nullptr ? one.stack : ExprValListNew();
      stack = ExprValListPrepend(c->value, stack);
      // Side propositions pile up along the path: those of the state come first, then this case's
      // condition. The originals are copied because the next case needs them too.
      PropList *side = PropListConcat(PropListDeepCopy(state->side_props), PropListDeepCopy(c->cond));
      CexprExecState *fresh =
          CexprExecStateNew(one.assertion, stack, side, CopyBinders(&state->binders), nullptr);
      CexprExecStateCopyTemps(fresh, state);
      // The facts of this state have just been checked or are known not to be refuted. The mark
      // lets the next split on it use the shortcuts above, as long as nothing changes the facts in
      // between.
      CexprExecStateMarkChecked(fresh);
      AppendState(result, fresh);
    }
    // The condition was copied wherever it was used, so the original is freed here. The value was
    // either pushed or freed above, so a plain free of the node is enough.
    PropListFree(c->cond);
    free(c);
  }
}

// Builds the application of id to args, in the order given, and takes over both the arguments and
// the type list. Null types stand for an empty list.
ExprVal *App(int32_t id, PolyTypeList *types, std::initializer_list<ExprVal *> args) {
  ExprValList *list = ExprValListNew();
  for (ExprVal *a : args) ExprValListAppend(a, list);
  return ExprValNewApp(id, types != nullptr ? types : PolyTypeListNew(), list);
}

// A type argument list with a single entry, the type atype_id without arguments of its own.
PolyTypeList *OneType(uint32_t atype_id) {
  return PolyTypeListAppend(PolyTypeApp(atype_id, PolyTypeListNew()), PolyTypeListNew());
}

}  // namespace

// ---- Shared helpers of the executor --------------------------------------------------

QuietTrace::QuietTrace() : saved_(ExecInfoOutput) { ExecInfoOutput = 0; }
// The saved value is put back rather than a fixed one, so nested objects work and output that was
// already off stays off.
QuietTrace::~QuietTrace() { ExecInfoOutput = saved_; }

// Tests for a separation predicate that names the builtin and has arity arguments. A negative
// arity accepts whatever number of arguments the predicate has.
bool IsBuiltinPred(const Sep *sep, const char *name, int32_t arity, SymbolEnv *env) {
  if (sep == nullptr || sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) return false;
  LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(sep->pred.ref.value), env);
  if (var == nullptr || !LogicVarIsBuiltinNamed(var, env, name)) return false;
  return arity < 0 || ExprValListLength(sep->pred.args) == arity;
}

// Argument k counted from 0, still owned by sep. The result is null when the predicate has fewer
// arguments, so callers that have not checked the arity must expect that.
const ExprVal *PredArg(const Sep *sep, int32_t k) {
  int32_t i = 0;
  for (ExprValListNode *n = sep->pred.args != nullptr ? sep->pred.args->head : nullptr; n != nullptr;
       n = n->next, ++i) {
    if (i == k) return n->value;
  }
  return nullptr;
}

// ---- Pushes -------------------------------------------------------------------

CexprExecStateSet *StackPushIntConst(CexprExecStateSet *set, uint64_t value, const Nimbratype *type,
                                     SymbolEnv *env) {
  // Each state gets its own term, because its stack owns what is pushed.
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *v = ExprValNewConst(value);
    // The witness goes to the front of the list, unlike those of AppendSafety. With three states
    // that each need one, the last state's witness ends up first. ConstRangeWit only reads v, so v
    // can still be pushed afterwards.
    if (SafetyCheckerWit *wit = ConstRangeWit(v, type, s->assertion, env)) {
      wit->next = set->witnesses->safety;
      set->witnesses->safety = wit;
    }
    StackPush(s, v);
  }
  return set;
}

CexprExecStateSet *StackPushFloatConst(CexprExecStateSet *set, int32_t kind, const RealLit *lit,
                                       const Nimbratype *type, SymbolEnv *env) {
  // The kind is added to a base id below, so a kind of 3 would silently build the application of
  // an unrelated function.
  if (kind < 0 || kind > 2) FatalSymexecError("Expected floating-point type");
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    // The literal is copied for each state and wrapped in the rounding of its kind, so lit stays
    // with the caller.
    ExprVal *v = App(kFpRounding + kind, nullptr, {ExprValNewRealLit(RealLitCopy(lit))});
    if (SafetyCheckerWit *wit = ConstRangeWit(v, type, s->assertion, env)) {
      wit->next = set->witnesses->safety;
      set->witnesses->safety = wit;
    }
    StackPush(s, v);
  }
  return set;
}

CexprExecStateSet *StackPushNone(CexprExecStateSet *set) {
  // The null entry keeps the stack depth right for an expression without a value. PopOperand
  // treats it as an underflow if an operator tries to use it.
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) StackPush(s, nullptr);
  return set;
}

// The type is looked up once for the whole set, while the value is read from each state's own
// assertion, since the states can hold different values for the same variable.
CexprExecStateSet *StackPushVarValue(CexprExecStateSet *set, int32_t id, SymbolEnv *env) {
  ProgVar *var = EnvFindProgVarById(id, env);
  Nimbratype *type = var != nullptr && var->ctype != nullptr ? TransType(var->ctype) : nullptr;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *value = ReadVarValue(s->assertion, id, env);
    // Adds facts to the state's assertion, for example 0 <= v and v <= 255 for an unsigned 8-bit
    // variable. The value is only read here and is pushed next.
    AssertionAddTypeRange(s->assertion, value, type, env);
    StackPush(s, value);
  }
  NimbratypeFree(type);
  return set;
}

CexprExecStateSet *StackPushVarAddress(CexprExecStateSet *set, int32_t id, SymbolEnv *env) {
  // The address is asked for in each state separately, because a local's address term comes from
  // that state's local list.
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    StackPush(s, ReadVarAddress(s->assertion, id, env));
  }
  return set;
}

CexprExecStateSet *StackPushSizeOf(CexprExecStateSet *set, const Nimbratype *type) {
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    // The size stays a symbolic term here instead of a number. Each term owns its copy of the
    // type.
    StackPush(s, ExprValNewSizeOf(NimbratypeDeepCopy(type)));
  }
  return set;
}

CexprExecStateSet *StackFieldAddress(CexprExecStateSet *set, int32_t field_id) {
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    // The address on top is replaced by the address of its field, and the popped term becomes part
    // of the new one.
    StackPush(s, ExprValNewFieldAddr(PopOperand(s), field_id));
  }
  return set;
}

namespace {

// A small constant or its negation, as a signed value.
bool SmallConstant(const ExprVal *term, int64_t *out) {
  // The limit keeps the sum of two such values inside int64_t: at most 2^62 - 1 twice, which is
  // 2^63 - 2. The negative side is bounded in the same way.
  constexpr uint64_t kSmall = uint64_t{1} << 62;
  if (term->tag == EXPR_VAL_CONST && term->const_value < kSmall) {
    *out = static_cast<int64_t>(term->const_value);
    return true;
  }
  // The recursion reads nested negations too, so the negation of the negation of 3 gives 3. The
  // value in out means something only when the result is true.
  if (term->tag == EXPR_VAL_UNOP && term->unop.op == EXPR_UNOP_NEG &&
      SmallConstant(term->unop.operand, out)) {
    *out = -*out;
    return true;
  }
  return false;
}

// The sum of two small constants that an index into an offset pointer made
// (r[-2] with r = a + 2) as one constant: the element's cell is found at the
// address any other access to it names.
void FoldConstantIndex(ExprVal *address) {
  if (address->tag != EXPR_VAL_PTR_OFFSET) return;
  ExprVal *index = address->ptr_offset.index;
  int64_t left = 0, right = 0;
  // Only a sum of exactly two small constants is folded. An index with a symbolic part stays as it
  // is.
  if (index == nullptr || index->tag != EXPR_VAL_BINOP || index->binop.op != EXPR_BINOP_ADD ||
      !SmallConstant(index->binop.left, &left) || !SmallConstant(index->binop.right, &right)) {
    return;
  }
  int64_t sum = left + right;
  // Constants are unsigned, so a negative sum is built as the negation of its absolute value. An
  // index of -5 on a + 3 gives the sum -2, stored as the negation of 2.
  ExprVal *folded = ExprValNewConst(static_cast<uint64_t>(sum < 0 ? -sum : sum));
  if (sum < 0) folded = ExprValNewUnop(EXPR_UNOP_NEG, folded);
  // Both numbers have been read out by now, so the old index can be freed before the folded one
  // takes its place.
  ExprValFree(index);
  address->ptr_offset.index = folded;
}

}  // namespace

// Expects the index on top of the stack and the base below it, and replaces the two by the address
// of the element.
CexprExecStateSet *StackIndexAddress(CexprExecStateSet *set, const Nimbratype *element) {
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *index = PopOperand(s);
    ExprVal *base = PopOperand(s);
    // The tag has to be read now, because the next call takes base over.
    bool offset = base->tag == EXPR_VAL_PTR_OFFSET;
    ExprVal *address = ExprValNewPtrOffset(base, index, NimbratypeDeepCopy(element));
    if (offset) FoldConstantIndex(address);
    StackPush(s, address);
  }
  return set;
}

// ---- Operators ------------------------------------------------------------------

CexprExecStateSet *StackBinaryOp(CexprExecStateSet *set, const BinaryValueBuilder &value,
                                 const BinarySideCondition &side, const Normaliser &normalise,
                                 SymbolEnv *env) {
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    // The right operand was pushed last, so it comes off first. Swapping the two pops would turn a
    // - b into b - a.
    ExprVal *right = PopOperand(s);
    ExprVal *left = PopOperand(s);
    // The builder and the side condition each get copies. The originals must live until both have
    // run, and are then freed here.
    ExprVal *result = value(Cp(left), Cp(right));
    // An empty callback means that this operator has no normaliser, as with an empty side
    // condition in the next step.
    if (normalise) result = normalise(result, env);
    // The condition is about the operands as they were before the operation, not about the
    // normalised result, which may already have wrapped.
    if (side) AppendSafety(set->witnesses, s->assertion, side(Cp(left), Cp(right)), env);
    ExprValFree(left);
    ExprValFree(right);
    StackPush(s, result);
  }
  // The states are changed in place and none is split. Only after the last push are the new tops
  // normalised, for the whole set at once.
  return NormalizeStackTops(set, env);
}

CexprExecStateSet *StackPointerArithOp(CexprExecStateSet *set, const Nimbratype *pointee,
                                       const PtrArithValueBuilder &value,
                                       const BinarySideCondition &side, SymbolEnv *env) {
  // Works like StackBinaryOp, but the builder also receives its own copy of the pointee, and there
  // is no normaliser step since the result is an address.
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *right = PopOperand(s);
    ExprVal *left = PopOperand(s);
    ExprVal *result = value(Cp(left), Cp(right), NimbratypeDeepCopy(pointee));
    if (side) AppendSafety(set->witnesses, s->assertion, side(Cp(left), Cp(right)), env);
    ExprValFree(left);
    ExprValFree(right);
    StackPush(s, result);
  }
  return NormalizeStackTops(set, env);
}

CexprExecStateSet *StackUnaryOp(CexprExecStateSet *set, const UnaryValueBuilder &value,
                                const UnarySideCondition &side, const Normaliser &normalise,
                                SymbolEnv *env) {
  // The one-operand form of StackBinaryOp, with the same rule that the operand outlives both
  // callbacks.
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *operand = PopOperand(s);
    ExprVal *result = value(Cp(operand));
    if (normalise) result = normalise(result, env);
    if (side) AppendSafety(set->witnesses, s->assertion, side(Cp(operand)), env);
    ExprValFree(operand);
    StackPush(s, result);
  }
  return NormalizeStackTops(set, env);
}

CexprExecStateSet *StackCompareOp(CexprExecStateSet *set, const BinaryCaseCallback &cases,
                                  const BinarySideCondition &side, SymbolEnv *env) {
  // A comparison can turn one state into several, so the results go into a new set. It takes the
  // witnesses along, which keeps the new safety conditions behind the earlier ones.
  CexprExecStateSet *result = SetWithWitnessesOf(set);
  for (CexprExecState *s = TakeStates(set); s != nullptr;) {
    // The successor is read first because s is freed at the end of the round.
    CexprExecState *next = s->next;
    s->next = nullptr;
    ExprVal *right = PopOperand(s);
    ExprVal *left = PopOperand(s);
    // This must come before the split, which may move the assertion out of s. One witness then
    // covers the operands once, instead of once for each case.
    if (side) AppendSafety(result->witnesses, s->assertion, side(Cp(left), Cp(right)), env);
    // Two states with two possible cases each give four states, those of the first state in front.
    // The cases become the new tops, and the operands are no longer on the stack at this point.
    SplitByCases(s, cases(Cp(left), Cp(right)), result, env);
    ExprValFree(left);
    ExprValFree(right);
    // Frees whatever the split has not taken, such as the side propositions and binders, which the
    // successors hold as copies.
    CexprExecStateFree(s);
    s = next;
  }
  CexprExecStateSetFree(set);
  return result;
}

CexprExecStateSet *StackUnarySplitOp(CexprExecStateSet *set, const UnaryCaseCallback &cases,
                                     const UnarySideCondition &side, SymbolEnv *env) {
  // The same scheme as StackCompareOp for a single operand: witnesses move first, the side
  // condition is recorded, and only then is the state split.
  CexprExecStateSet *result = SetWithWitnessesOf(set);
  for (CexprExecState *s = TakeStates(set); s != nullptr;) {
    CexprExecState *next = s->next;
    s->next = nullptr;
    ExprVal *operand = PopOperand(s);
    if (side) AppendSafety(result->witnesses, s->assertion, side(Cp(operand)), env);
    SplitByCases(s, cases(Cp(operand)), result, env);
    ExprValFree(operand);
    CexprExecStateFree(s);
    s = next;
  }
  CexprExecStateSetFree(set);
  return result;
}

CexprExecStateSet *StackCast(CexprExecStateSet *set, const Nimbratype *from, const Nimbratype *to,
                             SymbolEnv *env) {
  // When the two types need no conversion, the set goes back untouched, without even normalising
  // the tops.
  if (CastNeedsConversion(from, to) == 0) return set;
  // A conversion to _Bool is a case split and not a term. Cases that the facts refute are dropped
  // before the tops are normalised.
  if (to != nullptr && to->t == NT_BOOL) {
    return NormalizeStackTops(DropRefutedBoolCases(StateSetValToBool(set), env), env);
  }
  // A _Bool value is 0 or 1, which fits each of these integer types unchanged, so no term is built
  // and no condition arises.
  if (from != nullptr && from->t == NT_BOOL && to != nullptr && to->t >= NT_INT8 && to->t <= NT_INT128) {
    return set;
  }
  // A converted value is a floating result like a sum's: a narrowing
  // overflows to infinity, a widening keeps an infinite operand.
  bool finite = ParasFloatFiniteVc && to != nullptr && to->t >= NT_FLOAT && to->t <= NT_LONGDOUBLE &&
                from != nullptr &&
                ((from->t >= NT_BOOL && from->t <= NT_INT128) || from->t == NT_ENUM ||
                 (from->t >= NT_FLOAT && from->t <= NT_LONGDOUBLE));
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    // The operand is popped straight into the conversion, which takes it over. Only the converted
    // value is left to work with.
    ExprVal *v = CastValue(PopOperand(s), from, to, env);
    if (finite) {
      int32_t kind = to->t - NT_FLOAT;
      // The condition speaks of the converted value and not of the operand, so a finite value that
      // becomes infinite in the narrower type is caught. It takes a copy because v itself is
      // pushed below.
      ExprValList *args = ExprValListAppend(Cp(v), ExprValListNew());
      Prop *p = PropNewPred(kFpIsFinite + kind, PolyTypeListNew(), args);
      AppendSafety(set->witnesses, s->assertion, PropListPrepend(p, nullptr), env);
    }
    StackPush(s, v);
  }
  return NormalizeStackTops(set, env);
}

// ---- Splits -------------------------------------------------------------------------

void StackSplitTrueFalse(CexprExecStateSet *set, ConditionResult *out, SymbolEnv *env) {
  // The witnesses are moved to the result before anything else, and the set's pointer is cleared
  // so that freeing the set leaves them alone.
  out->witnesses = WitnessSetMerge(WitnessSetNew(), set->witnesses);
  set->witnesses = nullptr;
  AssertionList *yes = nullptr;
  AssertionList *no = nullptr;
  for (CexprExecState *s = TakeStates(set); s != nullptr;) {
    CexprExecState *next = s->next;
    ExprVal *top = StackPop(s);
    // A condition reaches here converted to a constant; anything else would
    // be sorted arbitrarily and could drop the true path.
    if (top == nullptr || top->tag != EXPR_VAL_CONST) {
      FatalInternalError("StackSplitTrueFalse: the condition is not an integer constant");
    }
    // Only the assertion of a state survives this split. The rest of its stack, its side
    // propositions and its binders are freed with the state below, so this belongs at the end of a
    // full condition.
    Assertion *a = s->assertion;
    s->assertion = nullptr;
    // As in C, each constant other than 0 counts as true.
    if (top->const_value != 0) {
      yes = AssertionListAppend(a, yes);
    } else {
      no = AssertionListAppend(a, no);
    }
    ExprValFree(top);
    CexprExecStateFree(s);
    s = next;
  }
  CexprExecStateSetFree(set);
  // Both calls add to the same witness set, the true side first. A list is still null here when no
  // state went to that side.
  out->true_list = DiscardFalseBranches(yes, env, out->witnesses);
  out->false_list = DiscardFalseBranches(no, env, out->witnesses);
}

// Splits the states by whether the left operand already decides the result: v is 0 for && and 1
// for ||. The tops must already be 0 or 1, since they are compared with v exactly; a top of 5
// would not count as 1.
void StackShortCircuitSplit(CexprExecStateSet *set, ShortCircuitPair *out, int32_t v) {
  out->decided = SetWithWitnessesOf(set);
  // The continuing side starts with an empty witness set. The witnesses gathered so far stay with
  // the decided side, so the caller has to bring the two together again.
  out->continuing = CexprExecStateSetNew();
  for (CexprExecState *s = TakeStates(set); s != nullptr;) {
    CexprExecState *next = s->next;
    ExprVal *top = StackTop(s);
    if (top == nullptr || top->tag != EXPR_VAL_CONST) {
      FatalSymexecError("Error: StackShortCircuitSplit expects boolean EZ_VAL on stack top.");
    }
    // A decided state keeps its top, which is the value of the whole expression. In a continuing
    // state the top is dropped, so the right operand's value takes its place.
    if (top->const_value == static_cast<uint64_t>(v)) {
      AppendState(out->decided, s);
    } else {
      ExprValFree(StackPop(s));
      AppendState(out->continuing, s);
    }
    s = next;
  }
  CexprExecStateSetFree(set);
}

// ---- Variables ------------------------------------------------------------------------

namespace {

// Looks the variable up and stops with an error when the id is unknown, so callers use the result
// without a null test.
ProgVar *FindVar(int32_t id, SymbolEnv *env) {
  ProgVar *var = EnvFindProgVarById(id, env);
  if (var == nullptr) {
    FatalSymexecError("cannot find the program variable %s(%d) in assertion, please check the @pre "
                      "or related which implies",
                      "<unknown>", id);
  }
  return var;
}

const char *VarName(const ProgVar *var) { return var->name != nullptr ? var->name : "<anonymous>"; }

// Aliases are resolved first, so a typedef of a struct counts as a struct. A null type matches no
// tag.
bool CTypeIs(CType *type, CTypeTag tag) {
  CType *t = type != nullptr ? CTypeResolveAlias(type) : nullptr;
  return t != nullptr && t->tag == tag;
}

}  // namespace

// The result is a new term that the caller owns. A local's address depends on the assertion, while
// that of another variable is one fixed logic variable.
ExprVal *ReadVarAddress(Assertion *assertion, int32_t id, SymbolEnv *env) {
  ProgVar *var = FindVar(id, env);
  if (var->kind == PROGVAR_LOCAL) {
    // The term found belongs to the local list, which is why a copy is returned. Without an
    // assertion a local has no address to find, and the error below is raised.
    ExprVal *bound = assertion != nullptr ? LocalFind(id, assertion->local_list) : nullptr;
    if (bound == nullptr) {
      FatalSymexecError("cannot find the program variable %s(%d) in assertion, please check the @pre "
                        "or related which implies",
                        VarName(var), id);
    }
    return Cp(bound);
  }
  // Id 0 means that no address variable was registered. Building a term from it would name a
  // variable that does not exist.
  if (var->addr_id == 0) FatalInternalError("program variable %s has no address variable", VarName(var));
  return ExprValNewVar(var->addr_id);
}

ExprVal *ReadVarValue(Assertion *assertion, int32_t id, SymbolEnv *env) {
  ProgVar *var = FindVar(id, env);
  // A function used as a value stands for its address, so no memory cell is looked for.
  if (CTypeIs(var->ctype, CTYPE_FUNCTION)) {
    if (var->addr_id == 0) FatalInternalError("function %s has no address variable", VarName(var));
    return ExprValNewVar(var->addr_id);
  }
  ExprVal *addr = ReadVarAddress(assertion, id, env);
  // Objects of these types are not held in one scalar cell. Their address stands for them, and
  // later field or index steps build on it.
  if (CTypeIs(var->ctype, CTYPE_STRUCT) || CTypeIs(var->ctype, CTYPE_UNION) ||
      CTypeIs(var->ctype, CTYPE_ARRAY)) {
    return addr;
  }
  // Only a cell of the variable's own storage type holds its value.
  Sep *cell = AssertionFindDataAt(assertion, addr);
  // The cell found at the address may have been stored with another type, and its value would then
  // not be the variable's. Treating it as not found leads to the error below instead of a wrong
  // value.
  if (cell != nullptr) {
    Nimbratype *own = TransType(var->ctype);
    StoreCType *store = ReadStoreType(own);
    bool same = StoreCTypeEqual(store, cell->data_at.type);
    StoreCTypeFree(store);
    NimbratypeFree(own);
    if (!same) cell = nullptr;
  }
  if (cell == nullptr) {
    char *where = ExprValToStrInner(addr, env);
    char *state = AssertionToStr(assertion, env);
    AddErrorHint("Resolved variable address: %s\n", where);
    AddErrorHint("Current assertion:\n%s\n", state);
    free(where);
    free(state);
    ExprValFree(addr);
    FatalSymexecError("cannot read variable `%s` because the current assertion has no data_at "
                      "predicate for its address. Initialize the variable before reading it or add a "
                      "Require/Assert predicate that owns the memory cell.",
                      VarName(var));
  }
  // The cell belongs to the assertion and not to addr, so it can still be read after addr is
  // freed.
  ExprValFree(addr);
  return Cp(cell->data_at.value);
}

// ---- Addresses and direct reads -----------------------------------------------------

namespace {

int32_t SizeOf(const StoreCType *t, SymbolEnv *env) { return StoreCTypeSizeOf(t, env); }

// A cheap test on the shape of a, used to skip arrays that have nothing to do with an address.
// True does not yet mean that an offset can be worked out.
bool AddressMentions(const ExprVal *a, const ExprVal *b) {
  if (a == nullptr) return false;
  if (ExprValEqual(a, b)) return true;
  switch (a->tag) {
    case EXPR_VAL_BINOP:
      return AddressMentions(a->binop.left, b) || AddressMentions(a->binop.right, b);
    case EXPR_VAL_UNOP:
      return AddressMentions(a->unop.operand, b);
    case EXPR_VAL_PTR_OFFSET:
      // The index is left out: a term that occurs there is a number of steps and not the object
      // that the address points into.
      return AddressMentions(a->ptr_offset.base, b);
    default:
      return false;
  }
}

bool IsConst(const ExprVal *e, uint64_t value) { return e != nullptr && e->tag == EXPR_VAL_CONST && e->const_value == value; }

// x + y with a constant 0 dropped and two constants folded; takes both over.
ExprVal *OffsetAdd(ExprVal *x, ExprVal *y) {
  // Dropping zeros keeps offsets in their simplest form, so the 0 that AddressOffsetFrom returns
  // for equal addresses does not show up in the result.
  if (IsConst(x, 0)) {
    ExprValFree(x);
    return y;
  }
  if (IsConst(y, 0)) {
    ExprValFree(y);
    return x;
  }
  // The comparison is arranged so that it cannot overflow itself. 3 and 4 fold to 7, while a sum
  // beyond 64 bits stays a symbolic addition.
  if (x->tag == EXPR_VAL_CONST && y->tag == EXPR_VAL_CONST &&
      x->const_value <= UINT64_MAX - y->const_value) {
    uint64_t sum = x->const_value + y->const_value;
    ExprValFree(x);
    ExprValFree(y);
    return ExprValNewConst(sum);
  }
  return ExprValNewBinop(EXPR_BINOP_ADD, x, y);
}

// True when e folds to a constant equal to want, and false when it does not fold at all. want is
// converted to unsigned, so it must not be negative; the callers pass type sizes.
bool FoldsTo(const ExprVal *e, int64_t want, SymbolEnv *env) {
  BigConst *c = ConstantFold(e, env);
  if (c == nullptr) return false;
  BigConst *w = BigConstFromUint64(static_cast<uint64_t>(want));
  bool same = BigConstCompare(c, w) == 0;
  BigConstFree(c);
  BigConstFree(w);
  return same;
}

// The index part of a byte sum's operand, in elements (null when its unit
// is not the element's).
ExprVal *OffsetTerm(const ExprVal *t, const StoreCType *element, SymbolEnv *env) {
  // A null element accepts whatever unit the operand has, and the unit check is then skipped in
  // all three forms.
  if (t->tag == EXPR_VAL_PTR_OFFSET) {
    if (element != nullptr && SizeOf(t->ptr_offset.element, env) != SizeOf(element, env)) return nullptr;
    return Cp(t->ptr_offset.index);
  }
  // The size must be the right factor. With a 4-byte element, i * 4 gives i, while 4 * i is
  // refused unless i itself folds to 4.
  if (t->tag == EXPR_VAL_BINOP && t->binop.op == EXPR_BINOP_MUL) {
    if (element != nullptr && !FoldsTo(t->binop.right, SizeOf(element, env), env)) return nullptr;
    return Cp(t->binop.left);
  }
  // A bare term counts bytes, which are elements only when an element is one byte long.
  if (element != nullptr && SizeOf(element, env) != 1) return nullptr;
  return Cp(t);
}

}  // namespace

// The distance from b to a in elements, as a new term that the caller owns. For (b + 2) + i in
// matching steps it goes down to b, which gives 0, then adds 2 and i on the way back and returns 2
// + i. Null means that no distance could be shown, not that the two addresses are unrelated.
ExprVal *AddressOffsetFrom(const ExprVal *a, const ExprVal *b, const StoreCType *element,
                           SymbolEnv *env) {
  if (a == nullptr || b == nullptr) return nullptr;
  if (ExprValEqual(a, b)) return ExprValNewConst(0);
  if (a->tag == EXPR_VAL_PTR_OFFSET) {
    // A step in other units would count bytes as elements.
    if (element != nullptr && SizeOf(a->ptr_offset.element, env) != SizeOf(element, env)) return nullptr;
    ExprVal *base = AddressOffsetFrom(a->ptr_offset.base, b, element, env);
    if (base == nullptr) return nullptr;
    return OffsetAdd(base, Cp(a->ptr_offset.index));
  }
  // A plain sum counts bytes, so the operand that is not the address goes through OffsetTerm to
  // become a number of elements.
  if (a->tag == EXPR_VAL_BINOP && a->binop.op == EXPR_BINOP_ADD) {
    // Either operand may hold the address. Once one side is traced back to b, the other must be an
    // offset in matching units; if it is not, the answer is null and the partial term is freed.
    if (ExprVal *left = AddressOffsetFrom(a->binop.left, b, element, env)) {
      if (ExprVal *index = OffsetTerm(a->binop.right, element, env)) return OffsetAdd(left, index);
      ExprValFree(left);
      return nullptr;
    }
    if (ExprVal *right = AddressOffsetFrom(a->binop.right, b, element, env)) {
      if (ExprVal *index = OffsetTerm(a->binop.left, element, env)) return OffsetAdd(index, right);
      ExprValFree(right);
      return nullptr;
    }
  }
  return nullptr;
}

namespace {

// The element at offset of list, when the offset lies in [0, length) or is
// symbolic (its bounds then go to *bounds). Takes offset and length over;
// reads list.
ExprVal *ElementAt(const ExprVal *list, ExprVal *offset, ExprVal *length, SymbolEnv *env,
                   PropList **bounds) {
  // The owning pointers free both simplified terms on each early return. The simplifier returns
  // new terms, so the originals are freed separately just below.
  std::unique_ptr<ExprVal, void (*)(ExprVal *)> off(ExprValSimplify(offset, env), ExprValFree);
  std::unique_ptr<ExprVal, void (*)(ExprVal *)> len(ExprValSimplify(length, env), ExprValFree);
  ExprValFree(offset);
  ExprValFree(length);
  // With both numbers known the question is settled here: offset 2 of length 3 is read, offset 3
  // is refused, and no condition is left over.
  if (off->tag == EXPR_VAL_CONST && len->tag == EXPR_VAL_CONST) {
    if (off->const_value >= len->const_value) return nullptr;
  } else if (off->tag == EXPR_VAL_UNOP && off->unop.op == EXPR_UNOP_NEG && off->unop.operand->tag == EXPR_VAL_CONST &&
             off->unop.operand->const_value != 0) {
    return nullptr;  // a constant below 0
  } else {
    // A caller that passes no bounds cannot take on an obligation, so it gets an answer only for
    // offsets that are settled.
    if (bounds == nullptr) return nullptr;
    // This branch also covers a constant offset into a list of unknown length: for offset 2 the
    // conditions are 0 <= 2 and 2 < length. They are added behind those already in bounds.
    Prop *low = PropNewCompare(PROP_LE, ExprValNewConst(0), Cp(off.get()));
    Prop *high = PropNewCompare(PROP_LT, Cp(off.get()), Cp(len.get()));
    *bounds = PropListConcat(*bounds, PropListPrepend(low, PropListPrepend(high, nullptr)));
  }
  // The index term takes the offset over, hence the release. The list is copied because the caller
  // keeps it.
  ExprVal *index = ExprValNewIndex(Cp(list), off.release());
  ExprVal *value = ExprValSimplify(index, env);
  ExprValFree(index);
  return value;
}

// Zlength(list) folded when the list is a known chain.
ExprVal *ListLength(const ExprVal *list, SymbolEnv *env) {
  // The simplified form is only used for counting. If the length is not known, the symbolic
  // application is built on the list as given.
  ExprVal *simple = ExprValSimplify(list, env);
  uint64_t count = 0;
  bool known = ExprValConsListLength(simple, env, &count);
  ExprValFree(simple);
  if (known) return ExprValNewConst(count);
  LogicVar *zlength = EnvFindBuiltinExtern("Zlength", env);
  // Null when the builtin is not available, and callers then have to give up on this list.
  if (zlength == nullptr) return nullptr;
  return App(zlength->id, OneType(1), {Cp(list)});
}

// A byte of a string as the read type sees it: bytes are 0-255 and a signed
// 8-bit read wraps (folded when the byte is known).
ExprVal *AsReadByte(ExprVal *byte, const Nimbratype *type, SymbolEnv *env) {
  // Null is passed through, so a failed element read stays a failed read. An unsigned read needs
  // no change either, because bytes are already in 0 to 255.
  if (byte == nullptr || type->is_unsigned) return byte;
  // A stored byte of 200 read as a signed 8-bit value becomes 200 - 256 = -56.
  ExprVal *wrapped = ExprValNewPreludeApp2(kPreludeSignedLastNbits, byte, ExprValNewConst(8));
  if (BigConst *c = ConstantFold(wrapped, env)) {
    ExprValFree(wrapped);
    return ExprValFromConstant(c);
  }
  return wrapped;
}

}  // namespace

// Tries to read without any solving: first a cell at exactly this address, then arrays and strings
// that contain it. The result is a new term, and conditions that could not be settled go to
// bounds. Null means that another way of reading must decide, not that the read is wrong.
ExprVal *AssertionValueAt(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                          SymbolEnv *env, PropList **bounds) {
  if (assertion == nullptr || addr == nullptr || type == nullptr) return nullptr;
  // An address with an entry of this kind in the local list is not answered from the memory
  // predicates.
  if (LocalHasAsmValue(assertion->local_list, addr)) return nullptr;
  StoreCType *store = ReadStoreType(type);
  std::unique_ptr<StoreCType, void (*)(StoreCType *)> hold(store, StoreCTypeFree);
  if (Sep *cell = AssertionFindDataAt(assertion, addr)) {
    // A cell of another type is a punned read: the "Deref" specification decides.
    if (!StoreCTypeEqual(cell->data_at.type, store)) return nullptr;
    return Cp(cell->data_at.value);
  }
  for (SepList *node = assertion->sep_list; node != nullptr; node = node->next) {
    Sep *sep = node->sep;
    if (sep == nullptr) continue;
    if (sep->tag == SEP_ARR) {
      // An array that the address does not mention is passed over. The first one it does mention
      // decides the read, with a value or with null, and later predicates are not tried.
      if (!AddressMentions(addr, sep->arr.addr)) continue;
      ExprVal *offset = AddressOffsetFrom(addr, sep->arr.addr, sep->arr.element, env);
      if (offset == nullptr || !StoreCTypeEqual(sep->arr.element, store)) {
        ExprValFree(offset);
        return nullptr;
      }
      // The bound comes from the length of the list of values the array holds.
      ExprVal *length = ListLength(sep->arr.value, env);
      if (length == nullptr) {
        ExprValFree(offset);
        return nullptr;
      }
      return ElementAt(sep->arr.value, offset, length, env, bounds);
    }
    bool literal = IsBuiltinPred(sep, "store_stringLit", 2, env);
    bool string = !literal && IsBuiltinPred(sep, "store_string", 2, env);
    if (!literal && !string) continue;
    // Only the size of this type matters for the distance: the string is measured in steps of one
    // byte.
    StoreCType *byte = StoreCTypeInt8(1);
    ExprVal *offset = AddressOffsetFrom(addr, PredArg(sep, 0), byte, env);
    StoreCTypeFree(byte);
    // Unlike the array case, a string at an unrelated address does not end the search, and the
    // next predicate is tried.
    if (offset == nullptr) continue;
    // A wider read would combine several bytes, which a single list element cannot express.
    if (!IsChar(type)) {
      ExprValFree(offset);
      return nullptr;
    }
    const ExprVal *s = PredArg(sep, 1);
    ExprVal *list = nullptr;
    ExprVal *length = nullptr;
    if (literal) {
      // Without these builtins the list of characters cannot be written down, so this predicate is
      // skipped.
      LogicVar *to_list = EnvFindBuiltinExtern("StringToList", env);
      LogicVar *str_len = EnvFindBuiltinExtern("StringLength", env);
      if (to_list == nullptr || str_len == nullptr) {
        ExprValFree(offset);
        continue;
      }
      // The literal's terminating 0 is an element too.
      length = ExprValNewBinop(EXPR_BINOP_ADD, App(str_len->id, nullptr, {Cp(s)}), ExprValNewConst(1));
      // The length goes into the list term and is used again as the bound, so the term gets a
      // copy. For a literal of two characters it comes to 3, and index 2 reads the terminating 0.
      list = App(to_list->id, nullptr, {Cp(s), Cp(length)});
    } else {
      LogicVar *c_string = EnvFindBuiltinExtern("c_string", env);
      if (c_string == nullptr) {
        ExprValFree(offset);
        continue;
      }
      list = App(c_string->id, nullptr, {Cp(s)});
      length = ListLength(list, env);
      if (length == nullptr) {
        ExprValFree(list);
        ExprValFree(offset);
        continue;
      }
    }
    // ElementAt takes offset and length over but only reads the list, which is therefore freed
    // here.
    ExprVal *value = ElementAt(list, offset, length, env, bounds);
    ExprValFree(list);
    return AsReadByte(value, type, env);
  }
  return nullptr;
}

// ---- Memory reads -----------------------------------------------------------------------

namespace {

// The application fn(args) when term is one of the builtin name with that
// many arguments, else null.
const ExprValList *BuiltinApp(const ExprVal *term, const char *name, int32_t arity,
                              SymbolEnv *env) {
  // The argument list returned still belongs to term and must not be freed. The exact count is
  // checked, so callers may index it with Arg without further tests.
  if (term == nullptr || term->tag != EXPR_VAL_APP || term->app.ref.kind != LOGIC_REF_FREE)
    return nullptr;
  LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(term->app.ref.value), env);
  if (var == nullptr || !LogicVarIsBuiltinNamed(var, env, name)) return nullptr;
  if (ExprValListLength(term->app.args) != arity) return nullptr;
  return term->app.args;
}

// There is no bounds check: the caller must already know that the list has more than at entries.
const ExprVal *Arg(const ExprValList *args, int32_t at) {
  const ExprValListNode *n = args->head;
  for (; at > 0; at--) n = n->next;
  return n->value;
}

// The element family of a read at a pointer offset whose step is the read's
// own type (-1 for anything else).
int32_t ElementReadFamily(const ExprVal *addr, const Nimbratype *type) {
  if (addr == nullptr || addr->tag != EXPR_VAL_PTR_OFFSET) return -1;
  int32_t family = arrayBuiltinIndexOfNimbratype(type);
  // The step of the offset must belong to the same family as the read. Otherwise the index would
  // count in units other than the array's elements.
  if (family < 0 || arrayBuiltinIndexOfStoreCType(addr->ptr_offset.element) != family) return -1;
  // The family alone is not enough, so the storage types are compared as well.
  StoreCType *read = ReadStoreType(type);
  bool same = StoreCTypeEqual(read, addr->ptr_offset.element);
  StoreCTypeFree(read);
  return same ? family : -1;
}

// The arguments (p, n, l) of the first <T>Array.<shape>(p, n, l) atom of the
// family for which at(p) holds; null when there is none. With found given, the
// atom itself goes there.
template <typename At>
const ExprValList *ArrayAtom(const Assertion *assertion, int32_t family, const char *shape,
                             SymbolEnv *env, At at, const Sep **found = nullptr) {
  std::string name = std::string(arrayBuiltinTypeName(family)) + "Array." + shape;
  for (const SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    const Sep *sep = n->sep;
    if (sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) continue;
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(sep->pred.ref.value), env);
    if (var == nullptr || var->name == nullptr || name != var->name) continue;
    // The three arguments p, n and l are read by position by the callers, so an atom of another
    // arity is skipped.
    if (ExprValListLength(sep->pred.args) != 3) continue;
    // The callback may keep a result of its own, as in WholeArrayElement. The search therefore
    // ends at the first atom it accepts and does not call it again.
    if (!at(Arg(sep->pred.args, 0))) continue;
    if (found != nullptr) *found = sep;
    return sep->pred.args;
  }
  return nullptr;
}

// A read of a local array written element by element:
// <T>Array.mixed_full(p, n, l) with l the written values
// replace_Znth(k, Some(v), ...) over repeat_Z(None, n). The read has the
// value of the newest write at its index, one case per written index, and is
// safe when the index is in the array and one that was written; an element
// never written has no value to read. Null (with *safety untouched) for any
// other read: another shape, another element type.
ValueCase *WrittenElementCases(const Assertion *assertion, const ExprVal *addr,
                               const Nimbratype *type, SymbolEnv *env, PropList **safety) {
  int32_t family = ElementReadFamily(addr, type);
  if (family < 0) return nullptr;
  const ExprVal *index = addr->ptr_offset.index;
  const ExprValList *pred = ArrayAtom(assertion, family, "mixed_full", env, [&](const ExprVal *p) {
    return ExprValEqual(p, addr->ptr_offset.base);
  });
  if (pred == nullptr) return nullptr;
  // Holds pairs of index and value that point into the assertion. Terms are copied only once the
  // whole list has the expected shape, so the early returns have nothing to free.
  std::vector<std::pair<const ExprVal *, const ExprVal *>> written;  // newest first
  const ExprVal *list = Arg(pred, 2);
  // Peels one write off in each round. After a[1] = v1 and a[2] = v2 the outermost step is the one
  // at 2, so the newest write is met first.
  while (const ExprValList *step = BuiltinApp(list, "replace_Znth", 3, env)) {
    const ExprValList *some = BuiltinApp(Arg(step, 1), "Some", 1, env);
    if (some == nullptr) return nullptr;
    // An older write at the same index term has been overwritten and is left out. Only equal terms
    // are recognised here; two different terms may still have the same value, which the conditions
    // below take care of.
    bool newer = false;
    for (const auto &w : written) newer = newer || ExprValEqual(w.first, Arg(step, 0));
    if (!newer) written.emplace_back(Arg(step, 0), Arg(some, 0));
    list = Arg(step, 2);
  }
  const ExprValList *rest = BuiltinApp(list, "repeat_Z", 2, env);
  // Below the writes there must be the untouched array, and at least one write is needed, since
  // otherwise no case could give a value.
  if (rest == nullptr || BuiltinApp(Arg(rest, 0), "None", 0, env) == nullptr || written.empty())
    return nullptr;
  Prop *any = nullptr;
  ValueCase *cases = nullptr;
  ValueCase **tail = &cases;
  for (size_t m = 0; m < written.size(); m++) {
    PropList *cond =
        PropListPrepend(PropNewCompare(PROP_EQ, Cp(index), Cp(written[m].first)), nullptr);
    // An older write counts only if no newer one hit the same index. With writes at 1 and then 2,
    // reading at i gives v2 when i == 2, and v1 when i != 2 and i == 1.
    for (size_t j = 0; j < m; j++) {
      cond = PropListPrepend(PropNewCompare(PROP_NEQ, Cp(index), Cp(written[j].first)), cond);
    }
    *tail = ValueCaseNew(Cp(written[m].second), cond, nullptr);
    // Appending at the tail keeps the cases in the order of the writes, newest first.
    tail = &(*tail)->next;
    Prop *at = PropNewCompare(PROP_EQ, Cp(index), Cp(written[m].first));
    // Collects the condition that the index is one of the written ones. For the example with
    // writes at 2 and 1 it becomes i == 2 or i == 1.
    any = any == nullptr ? at : PropNewBinop(PROP_OR, any, at);
  }
  PropList *conds = PropListPrepend(any, nullptr);
  // The conditions are built from the back, so the final order is 0 <= i, i < n, and then the
  // choice among the written indexes.
  conds = PropListPrepend(PropNewCompare(PROP_LT, Cp(index), Cp(Arg(pred, 1))), conds);
  conds = PropListPrepend(PropNewCompare(PROP_LE, ExprValNewConst(0), Cp(index)), conds);
  *safety = conds;
  return cases;
}

// A read of an array that holds all its values at an index that the "Deref"
// search cannot place: the value is l[i], and 0 <= i < n goes to *safety,
// an obligation of its own (see WholeArrayElement). Null (with *safety
// untouched) where WholeArrayElement finds none.
ExprVal *FullArrayElement(const Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                          SymbolEnv *env, PropList **safety) {
  ExprVal *index = nullptr;
  const Sep *atom = WholeArrayElement(assertion, addr, type, env, &index, safety);
  if (atom == nullptr) return nullptr;
  // The index from WholeArrayElement becomes part of this term, so it is not freed separately. The
  // list belongs to the assertion and is copied.
  ExprVal *at = ExprValNewIndex(Cp(Arg(atom->pred.args, 2)), index);
  ExprVal *value = ExprValSimplify(at, env);
  ExprValFree(at);
  return value;
}

}  // namespace

// On success the atom returned still belongs to the assertion, while index and bounds are new and
// belong to the caller. On null neither of them is touched. The bounds are not proved here, so the
// caller has to record them as a condition.
const Sep *WholeArrayElement(const Assertion *assertion, const ExprVal *addr,
                             const Nimbratype *type, SymbolEnv *env, ExprVal **index,
                             PropList **bounds) {
  int32_t family = ElementReadFamily(addr, type);
  if (family < 0) return nullptr;
  ExprVal *at = nullptr;
  const Sep *atom = nullptr;
  const ExprValList *pred = ArrayAtom(
      assertion, family, "full", env,
      [&](const ExprVal *p) {
        // The offset is kept for use after the search. It is measured from the array's own start,
        // so a pointer already moved into the array, such as (p + j) + i, gives j + i.
        at = AddressOffsetFrom(addr, p, addr->ptr_offset.element, env);
        return at != nullptr;
      },
      &atom);
  if (pred == nullptr) return nullptr;
  PropList *inside = PropListPrepend(PropNewCompare(PROP_LT, Cp(at), Cp(Arg(pred, 1))), nullptr);
  inside = PropListPrepend(PropNewCompare(PROP_LE, ExprValNewConst(0), Cp(at)), inside);
  // The bounds are added to a copy of the path's facts to see whether the index can lie inside the
  // array at all. The originals are still needed for the result.
  PropList *facts = PropListConcat(PropListDeepCopy(assertion->prop_list), PropListDeepCopy(inside));
  PathReach reach = PathReach::kUndecided;
  {
    // The output of the executor is switched off for this query only, and the end of the block
    // restores it.
    QuietTrace quiet;
    reach = VcPathReach(facts, env);
  }
  PropListFree(facts);
  // Only a proven contradiction rejects the array, for example when the facts say i >= n. An
  // undecided answer is accepted, and the bounds then remain to be proved.
  if (reach == PathReach::kDead) {
    PropListFree(inside);
    ExprValFree(at);
    return nullptr;
  }
  *index = at;
  *bounds = inside;
  return atom;
}

// Tries the ways of reading in a fixed order: a direct lookup, the cases of a partly written
// array, the "Deref" specification, and last an array held whole. The cheap ones come first, and a
// state for which none works is dropped or stops the run.
CexprExecStateSet *StackReadMemory(CexprExecStateSet *set, const Nimbratype *type, SymbolEnv *env) {
  CexprExecStateSet *result = SetWithWitnessesOf(set);
  // A value found without solving: pushed, with the conditions of the read.
  auto found = [&](CexprExecState *s, ExprVal *value, PropList *conds) {
    // The condition is recorded before the type's range is added, so the proof that the read is
    // allowed does not lean on a fact about the value it reads.
    AppendSafety(result->witnesses, s->assertion, conds, env);
    AssertionAddTypeRange(s->assertion, value, type, env);
    StackPush(s, value);
    // A state that is kept goes to the front of the result, while split and specification outcomes
    // are appended at the end. The order of states therefore need not match the input.
    s->next = result->states;
    result->states = s;
  };
  for (CexprExecState *s = TakeStates(set); s != nullptr;) {
    CexprExecState *next = s->next;
    s->next = nullptr;
    ExprVal *addr = PopOperand(s);
    PropList *bounds = nullptr;
    // The state is reused as it is here, and bounds stays null when the offset was settled, in
    // which case no witness is added.
    if (ExprVal *value = AssertionValueAt(s->assertion, addr, type, env, &bounds)) {
      found(s, value, bounds);
      ExprValFree(addr);
      s = next;
      continue;
    }
    PropList *safety = nullptr;
    if (ValueCase *cases = WrittenElementCases(s->assertion, addr, type, env, &safety)) {
      // Recorded before the split for the same reason as in StackCompareOp: the split takes the
      // assertion away.
      AppendSafety(result->witnesses, s->assertion, safety, env);
      SplitByCases(s, cases, result, env);
      ExprValFree(addr);
      CexprExecStateFree(s);
      s = next;
      continue;
    }
    FuncCallExecRes *res = DerefApply(s->assertion, addr, type, env);
    // A state whose facts contradict each other reads nothing: it is
    // unreachable. A read on a path that cannot be shown taken stops nothing.
    if (res == nullptr && DropIfRefuted(s->assertion, result->witnesses, env)) {
      // The check has taken the refuted assertion over, so it must not be freed again with the
      // state.
      s->assertion = nullptr;
      ExprValFree(addr);
      CexprExecStateFree(s);
      s = next;
      continue;
    }
    if (res == nullptr) {
      // Comes after the refutation check, so an unreachable state does not leave an index
      // condition behind. safety is still null here, because a failed WrittenElementCases does not
      // touch it.
      if (ExprVal *value = FullArrayElement(s->assertion, addr, type, env, &safety)) {
        found(s, value, safety);
        ExprValFree(addr);
        s = next;
        continue;
      }
      char *where = ExprValToStrInner(addr, env);
      char *state = AssertionToStr(s->assertion, env);
      PathStop stop{"cannot read memory through this pointer because the current assertion does "
                    "not prove readable memory at the target address. Add a Require/Assert memory "
                    "predicate such as data_at(pointer, value), or prove that the pointer aliases an "
                    "owned memory cell.",
                    {std::string("Read address: ") + where + "\n",
                     std::string("Current assertion:\n") + state + "\n"},
                    "memory read"};
      // The message holds its own copies of both texts, so the buffers can go before the path is
      // dropped or the run stops.
      free(where);
      free(state);
      // If the call returns, the path has been dropped. Its assertion was handed over, and only
      // the rest of the state is freed.
      DropPathOrStop(s->assertion, result->witnesses, stop, env);
      s->assertion = nullptr;
      ExprValFree(addr);
      CexprExecStateFree(s);
      s = next;
      continue;
    }
    // The witnesses move into the result, and the pointer is cleared so that freeing res does not
    // free them too.
    result->witnesses = WitnessSetMerge(result->witnesses, res->witnesses);
    res->witnesses = nullptr;
    // Each outcome becomes a state of its own. The old stack, binders and side propositions are
    // copied for each one, because all outcomes start from the same state.
    for (FuncCallExecVal *o = res->outcomes; o != nullptr; o = o->next) {
      Assertion *a = AssertionNormalizePost(AssertionDeepCopy(o->assertion), env);
      AssertionAddTypeRange(a, o->ret, type, env);
      ExprValList *stack = s->stack != nullptr ? ExprValListDeepCopy(s->stack) : ExprValListNew();
      // An outcome without a value pushes nothing, which leaves the stack one entry shorter than
      // after a normal read.
      if (o->ret != nullptr) stack = ExprValListPrepend(Cp(o->ret), stack);
      BinderGroup binders = CopyBinders(&s->binders);
      // Binders and side propositions of the path are kept and those of the outcome are added, so
      // what earlier steps introduced stays known.
      BinderGroupMerge(&binders, &o->binders);
      PropList *side = PropListConcat(PropListDeepCopy(s->side_props), PropListDeepCopy(o->side_props));
      CexprExecState *fresh = CexprExecStateNew(a, stack, side, binders, nullptr);
      CexprExecStateCopyTemps(fresh, s);
      AppendState(result, fresh);
    }
    // Safe for the new states, which hold copies of what they use from res and s.
    FuncCallExecResFree(res);
    ExprValFree(addr);
    CexprExecStateFree(s);
    s = next;
  }
  CexprExecStateSetFree(set);
  return result;
}
