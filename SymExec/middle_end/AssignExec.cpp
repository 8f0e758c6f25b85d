// Assignments and memory writes (see AssignExec.h).
#include "SymExec/middle_end/AssignExec.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/RecordCopy.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "common/trace.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "smt/entail.h"
#include "strategy/array_builtin.h"

// Turns assignments, increments, decrements and expression statements into new symbolic states
// plus the witnesses they owe. CompoundAssignCore evaluates the target address and the right
// operand on each state's value stack, then hands address and value to StoreToAddress, which tries
// ever more general ways to write and drops or stops the path when none applies. Record
// assignments take their own route in AssignExec, through a copy specification between two
// addresses. Increments and decrements are rewritten as compound assignments by the constant 1 and
// reuse the same core. Ownership moves with the states: an assertion is detached from its state
// before a callee takes it, so that freeing the state set later does not free it too.
#define ASSIGN_CHECK(cond) ORVO_CHECK_AT("SymExec/middle_end/SymExecutor", cond)

namespace {

constexpr uint32_t kAtypeZ = 1;  // the integer type

bool IsRecord(const Nimbratype *t) { return t != nullptr && NimbratypeIsRecord(t); }

// The C binary operator a compound assignment computes with.
int32_t AssignOpToBinOp(int32_t op) {
  switch (op) {
    case 1: return C_OP_ADD;
    case 2: return C_OP_SUB;
    case 3: return C_OP_MUL;
    case 4: return C_OP_DIV;
    case 5: return C_OP_MOD;
    case 6: return C_OP_BAND;
    case 7: return C_OP_BOR;
    case 8: return C_OP_XOR;
    case 9: return C_OP_SHL;
    case 10: return C_OP_SHR;
  }
  FatalSymexecError("unknown compound assignment operator %d", op);
}

// Wraps a single state in a set of its own and takes the state over. Clearing next cuts the state
// off from the list it came from, so a caller that walks that list must read the successor first,
// as CompoundAssignCore does.
CexprExecStateSet *SetOf(CexprExecState *state) {
  CexprExecStateSet *set = CexprExecStateSetNew();
  state->next = nullptr;
  set->states = state;
  return set;
}

// Moves the value depth places below the top of every state's stack to the
// top.
void StackRaise(CexprExecStateSet *set, int32_t depth) {
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    std::vector<ExprVal *> above;
    for (int32_t i = 0; i < depth; i++) above.push_back(StackPop(s));
    ExprVal *raised = StackPop(s);
    for (auto v = above.rbegin(); v != above.rend(); ++v) StackPush(s, *v);
    StackPush(s, raised);
  }
}

void AppendStates(CexprExecStateSet *to, CexprExecState *states) {
  to->states = CexprExecStateListConcat(to->states, states);
}

// Temporary records are released only where a state has some: a full
// expression without record temporaries needs no release at all.
void ReleaseTempsOf(CexprExecStateSet *set, SymbolEnv *env) {
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    if (s->temps != nullptr) {
      ReleaseStateTemps(set, env);
      return;
    }
  }
}

// A fresh state over assertion (taken over) with copies of from's side
// propositions, binders and temporary records, and an empty stack.
CexprExecState *StateLike(const CexprExecState *from, Assertion *assertion) {
  BinderGroup binders;
  BinderGroupCopy(&binders, &from->binders);
  CexprExecState *s =
      CexprExecStateNew(assertion, ExprValListNew(), PropListDeepCopy(from->side_props), binders, nullptr);
  CexprExecStateCopyTemps(s, from);
  return s;
}

// 1 when the two addresses are the same: structurally, or by the state's
// propositions.
bool SameAddress(const ExprVal *a, const ExprVal *b, const Assertion *state, SymbolEnv *env) {
  if (ExprValEqual(a, b)) return true;
  PropList *goal = PropListPrepend(PropNewCompare(PROP_EQ, ExprValDeepCopy(a), ExprValDeepCopy(b)), nullptr);
  // The trace is silenced around this internal query and then put back to its former value, so
  // that a question asked only to choose a route does not show up in the user's output.
  int32_t saved = ExecInfoOutput;
  ExecInfoOutput = 0;
  PropEntailResult *r = PropEntail(state->prop_list, goal, env);
  ExecInfoOutput = saved;
  // Only status 1 counts as proved. A null result or any other status is read as not the same.
  bool same = r != nullptr && r->status == 1;
  PropEntailResultFree(r);
  PropListFree(goal);
  return same;
}

// The first data_at cell at an address equal to addr, or null.
Sep *DataAtCellAt(Assertion *assertion, const ExprVal *addr) {
  for (SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    if (n->sep->tag == SEP_DATA_AT && ExprValEqual(n->sep->data_at.addr, addr)) return n->sep;
  }
  return nullptr;
}

// Step 3 of a write: the direct update of a cell of the written storage
// type. Takes value over on success.
bool DirectWrite(Assertion *assertion, const ExprVal *addr, const StoreCType *type, ExprVal *value) {
  for (SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    Sep *sep = n->sep;
    if (sep->tag != SEP_DATA_AT || !ExprValEqual(sep->data_at.addr, addr)) continue;
    if (!StoreCTypeEqual(sep->data_at.type, type)) continue;
    // The old value is released before the pointer is overwritten, because the cell owns its
    // value.
    ExprValFree(sep->data_at.value);
    sep->data_at.value = value;
    return true;
  }
  return false;
}

// Whether base is the address of a local array.
bool IsLocalArray(const Assertion *assertion, const ExprVal *base, SymbolEnv *env) {
  if (assertion->local_list == nullptr) return false;
  for (const LocalListEntry *e = assertion->local_list->head; e != nullptr; e = e->next) {
    if (e->kind != T_LOCAL_PLAIN || e->value == nullptr || !ExprValEqual(e->value, base)) continue;
    const ProgVar *var = EnvFindProgVarById(e->id, env);
    const CType *type = var != nullptr ? CTypeResolveAlias(var->ctype) : nullptr;
    return type != nullptr && type->tag == CTYPE_ARRAY;
  }
  return false;
}

// The undefined whole array of a local that a write at addr (an element of
// it) falls into becomes the partly defined array with no element defined
// yet: <T>Array.mixed_full(p, n, repeat_Z(None, n)) holds exactly the cells
// of <T>Array.undef_full(p, n). The write then joins the written cell to it
// wherever the element lies. Left undefined, a write at either end splits off
// a segment beside the cell that no later read or release joins again.
void UndefArrayToMixed(Assertion *assertion, const ExprVal *addr, SymbolEnv *env) {
  // Only an address in base-plus-offset form names an element here. With any other form, a base
  // that is no local array, or an element type without a built-in array index, the assertion is
  // left as it is and the write goes on with what is there.
  if (addr->tag != EXPR_VAL_PTR_OFFSET) return;
  if (!IsLocalArray(assertion, addr->ptr_offset.base, env)) return;
  int32_t index = arrayBuiltinIndexOfStoreCType(addr->ptr_offset.element);
  if (index < 0) return;
  std::string name = std::string(arrayBuiltinTypeName(index)) + "Array.mixed_full";
  LogicVar *mixed = EnvLookupLogicVar(name.c_str(), env);
  LogicVar *repeat = EnvLookupLogicVar("repeat_Z", env);
  LogicVar *none = EnvLookupLogicVar("None", env);
  atype *option = EnvLookupAtype("option", env);
  // Each of these names must be known to the environment before anything is built. If one is
  // missing the method gives up early, so no half-made term has to be released.
  if (mixed == nullptr || repeat == nullptr || none == nullptr || option == nullptr) return;
  // The predicate's id is computed from the element type's index, for instance index 3 gives 104.
  // Any change to the numbering of the built-in predicates has to be matched here.
  const int32_t undef_full = 101 + index;
  for (SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    Sep *sep = n->sep;
    if (sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) continue;
    if (static_cast<int32_t>(sep->pred.ref.value) != undef_full) continue;
    const ExprValListNode *first = sep->pred.args != nullptr ? sep->pred.args->head : nullptr;
    // Exactly two arguments, the base and the length, are required. The rewrite below reads both
    // and carries them over.
    if (first == nullptr || first->next == nullptr || first->next->next != nullptr) continue;
    if (!ExprValEqual(first->value, addr->ptr_offset.base)) continue;
    auto z = [] { return PolyTypeApp(kAtypeZ, PolyTypeListNew()); };
    // Two type arguments are needed at different levels: None is instantiated at Z, while repeat_Z
    // is instantiated at option Z, the type of the elements it repeats. Mixing them up gives an
    // ill-typed list.
    PolyTypeList *option_z = PolyTypeListAppend(
        PolyTypeApp(static_cast<uint32_t>(option->id), PolyTypeListAppend(z(), PolyTypeListNew())),
        PolyTypeListNew());
    ExprVal *none_z =
        ExprValNewApp(none->id, PolyTypeListAppend(z(), PolyTypeListNew()), ExprValListNew());
    ExprValList *repeat_args = ExprValListAppend(none_z, ExprValListNew());
    repeat_args = ExprValListAppend(ExprValDeepCopy(first->next->value), repeat_args);
    ExprValList *args = ExprValListNew();
    args = ExprValListAppend(ExprValDeepCopy(first->value), args);
    args = ExprValListAppend(ExprValDeepCopy(first->next->value), args);
    args = ExprValListAppend(ExprValNewApp(repeat->id, option_z, repeat_args), args);
    // The copies of base and length were taken above because first points into the atom that is
    // freed here. The new atom goes into the same list node, so the order of the heap list is
    // kept.
    SepFree(sep);
    n->sep = SepNewPred(mixed->id, PolyTypeListNew(), args);
    markArrayBuiltinTriggered(env, index, "assignment target element");
    return;
  }
}

// The write through the internal specification undef_data_at(a, T) ->
// data_at(a, T, v); null when it cannot be applied (assertion then still
// the caller's).
SpecApplyResult *WriteBySpec(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                             const ExprVal *value, SymbolEnv *env) {
  Assertion *pre = AssertionNew();
  AssertionAddSep(pre, SepNewUndefDataAt(ExprValDeepCopy(addr), NimbratypeDeepCopy(type)));
  Assertion *post = AssertionNew();
  AssertionAddSep(post, SepNewDataAt(ExprValDeepCopy(addr), NimbratypeDeepCopy(type), ExprValDeepCopy(value)));
  FuncSpec *spec = InternalSpecNew(nullptr, AssertionListPrepend(pre, nullptr),
                                   AssertionListPrepend(post, nullptr), nullptr);
  int32_t index = arrayBuiltinIndexOfNimbratype(type);
  if (index >= 0) markArrayBuiltinTriggered(env, index, "assignment target element");
  // The array is rewritten before the scan and the loading of strategies, so that both work on the
  // heap in its final form, with the mixed array in place of the undefined one.
  UndefArrayToMixed(assertion, addr, env);
  scanAssertionArrayBuiltins(assertion, env);
  loadTriggeredArrayStrategies(env);
  // Texts left from an earlier call are dropped, so that a failure reported by StoreToAddress
  // speaks of this write only.
  CallFailureTextsClear();
  ExprValList *no_args = ExprValListNew();
  SpecApplyResult *r =
      ApplyFuncSpec(assertion, env, nullptr, spec, nullptr, no_args, APPLY_MODE_MEMORY, nullptr);
  ExprValListFree(no_args);
  FuncSpecFree(spec);
  return r;
}

// A write at an index the address search cannot place into memory the
// state holds whole (see WholeArrayElement): the element is replaced,
// <T>Array.full(p, n, replace_Znth(i, v, l)), and 0 <= i < n becomes a
// safety obligation of its own on the state before the write, in witnesses.
// Changes assertion in place; reads the rest. False, with nothing changed,
// where WholeArrayElement finds no such array.
bool WholeArrayWrite(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                     const ExprVal *value, WitnessSet *witnesses, SymbolEnv *env) {
  LogicVar *replace = EnvFindBuiltinExtern("replace_Znth", env);
  if (replace == nullptr) return false;
  ExprVal *index = nullptr;
  PropList *bounds = nullptr;
  const Sep *atom = WholeArrayElement(assertion, addr, type, env, &index, &bounds);
  if (atom == nullptr) return false;
  // The bounds obligation has to be made before the list is changed below, because it speaks about
  // the state before the write. The element is replaced without the bounds being proved here; this
  // witness carries that duty.
  WitnessSetAppendSafety(witnesses, SafetyCheckerWitOver(assertion, bounds, nullptr, env));
  // The third argument of the array predicate is its list of elements. The old list is moved into
  // the new replace_Znth term, not copied, and the node is then pointed at that term. For a write
  // of v at index i, the list l becomes replace_Znth(i, v, l).
  ExprValListNode *list = atom->pred.args->head->next->next;
  ExprValList *args = ExprValListNew();
  args = ExprValListAppend(index, args);
  args = ExprValListAppend(ExprValDeepCopy(value), args);
  args = ExprValListAppend(list->value, args);
  PolyTypeList *z = PolyTypeListAppend(PolyTypeApp(kAtypeZ, PolyTypeListNew()), PolyTypeListNew());
  list->value = ExprValNewApp(replace->id, z, args);
  return true;
}

}  // namespace

// Each assertion is detached and the witnesses are cleared in the set before it is freed, so only
// the emptied shells go. The binders must be merged into the existentials first: the assertion can
// mention variables they declare, and those would be left undeclared. A null set gives a null list
// and leaves *witnesses alone.
AssertionList *ExecStatesToAssertions(CexprExecStateSet *set, WitnessSet **witnesses) {
  if (set == nullptr) return nullptr;
  *witnesses = WitnessSetMerge(*witnesses, set->witnesses);
  set->witnesses = nullptr;
  AssertionList *list = nullptr;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    Assertion *a = s->assertion;
    s->assertion = nullptr;
    BinderGroupMerge(&a->exist_list, &s->binders);
    list = AssertionListAppend(a, list);
  }
  CexprExecStateSetFree(set);
  return list;
}

// ---- Writes -----------------------------------------------------------------------

void StoreToAddress(ExecOutcome *out, Assertion *assertion, ExprVal *addr, const Nimbratype *type,
                    ExprVal *value, SymbolEnv *env, const SourceLocation *loc) {
  // A local held in a register has no place in the heap, so such an address is rejected before any
  // search for a cell.
  if (assertion->local_list != nullptr && addr != nullptr &&
      LocalHasAsmValue(assertion->local_list, addr)) {
    FatalSymexecError("A register location is not a C memory address");
  }
  // The message is built while addr and the assertion are still intact. DirectWrite would
  // otherwise store the null in the cell, where it would only be noticed by a later read.
  if (value == nullptr) {
    char *where = ExprValToStrInner(addr, env);
    char *state = AssertionToUserStr(assertion, env);
    AddErrorHint("Write to Address : %s\n", where);
    AddErrorHint("Current Assertion : %s\n", state);
    free(where);
    free(state);
    FatalSymexecError(
        "cannot write null value to memory, maybe you try to read from an uninitialized program "
        "variable");
  }
  StoreCType *store = StoreCTypeFromNimbratype(type);
  if (DirectWrite(assertion, addr, store, value)) {
    StoreCTypeFree(store);
    ExprValFree(addr);
    ExecOutcomeSet(out, AssertionListPrepend(assertion, nullptr), WitnessSetNew());
    return;
  }
  // A field or element address is cut back to its base, because the split works on the record that
  // starts there. The direct write is tried again only if the split reports success; otherwise the
  // general route follows.
  const ExprVal *base = addr->tag == EXPR_VAL_PTR_OFFSET ? addr->ptr_offset.base : addr;
  if (FieldWriteSplitRecord(assertion, base, env) && DirectWrite(assertion, addr, store, value)) {
    StoreCTypeFree(store);
    ExprValFree(addr);
    ExecOutcomeSet(out, AssertionListPrepend(assertion, nullptr), WitnessSetNew());
    return;
  }
  // A cell of another storage type at the address is named in the failure.
  Sep *other = DataAtCellAt(assertion, addr);
  char *other_type = other != nullptr ? StoreCTypeToString(other->data_at.type, env) : nullptr;
  char *written_type = StoreCTypeToString(store, env);
  StoreCTypeFree(store);
  SpecApplyResult *r = WriteBySpec(assertion, addr, type, value, env);
  // One witness set serves the refuted path, the whole-array write and the dropped path alike. It
  // is freed unused when the specification applies.
  WitnessSet *refutation = WitnessSetNew();
  if (r == nullptr && DropIfRefuted(assertion, refutation, env)) {
    // A state whose facts contradict each other writes nothing: it is unreachable.
    CallFailureTextsClear();
    free(other_type);
    free(written_type);
    ExprValFree(addr);
    ExprValFree(value);
    ExecOutcomeSet(out, nullptr, refutation);
    return;
  }
  if (r == nullptr) {
    // Obligations and messages made from here on are placed at the assignment itself. Evaluating
    // the operands may have moved the current location.
    if (loc != nullptr) SetCurrentLocationFrom(loc);
    if (WholeArrayWrite(assertion, addr, type, value, refutation, env)) {
      CallFailureTextsClear();
      free(other_type);
      free(written_type);
      ExprValFree(addr);
      ExprValFree(value);
      ExecOutcomeSet(out, AssertionListPrepend(assertion, nullptr), refutation);
      return;
    }
    // The failure texts are copied into the stop before they are cleared further down. The other
    // hints are rendered here too, while the address and both type names still exist.
    PathStop stop{"cannot derive writable memory permission for the assignment target",
                  MemoryFailureHintTexts("assignment memory permission derivation"), "memory write"};
    char *where = ExprValToStrInner(addr, env);
    stop.hints.push_back(std::string("Write address: ") + where + "\n");
    free(where);
    std::string literal = StringLiteralWriteHintText(assertion, addr, env);
    if (!literal.empty()) stop.hints.push_back(literal);
    if (other_type != nullptr) {
      stop.hints.push_back(std::string("The cell at the write address holds storage type ") +
                           other_type + ", the write stores " + written_type + "\n");
    }
    stop.hints.emplace_back(
        "The assignment target needs writable memory, for example a matching `data_at`/store "
        "resource in the current assertion.\n");
    CallFailureTextsClear();
    free(other_type);
    free(written_type);
    // A write on a path that cannot be shown taken stops nothing.
    DropPathOrStop(assertion, refutation, stop, env);
    ExprValFree(addr);
    ExprValFree(value);
    ExecOutcomeSet(out, nullptr, refutation);
    return;
  }
  WitnessSetFree(refutation);
  free(other_type);
  free(written_type);
  ExprValFree(addr);
  ExprValFree(value);
  FuncCallExecRes *res = r->res;
  AssertionList *states = nullptr;
  // The specification can yield several outcomes. Each assertion is detached before the result is
  // freed, and the binders its application introduced become existentials of that state.
  for (FuncCallExecVal *o = res->outcomes; o != nullptr; o = o->next) {
    Assertion *a = o->assertion;
    o->assertion = nullptr;
    BinderGroupMerge(&a->exist_list, &o->binders);
    states = AssertionListAppend(a, states);
  }
  WitnessSet *w = res->witnesses;
  res->witnesses = nullptr;
  SpecApplyResultFree(r);
  ExecOutcomeSet(out, states, w != nullptr ? w : WitnessSetNew());
}

// ---- Compound assignment core --------------------------------------------------------

CexprExecStateSet *CompoundAssignCore(const CSimpleCommand *c, CexprExecStateSet *set, int32_t mode,
                                      SymbolEnv *env) {
  // Saved before anything is evaluated, as calls inside the operands can change the current
  // location, and StoreToAddress needs the one of the assignment.
  SourceLocation *loc = CopyCurrentLocation();
  const Cexpr *target = c->assign.target;
  const Nimbratype *left_type = target->type;
  set = ExprExecLeftValue(set, target, env);
  CexprExecStateSet *result = CexprExecStateSetNew();
  if (set == nullptr) {
    SourceLocationFree(loc);
    return result;
  }
  result->witnesses = WitnessSetMerge(result->witnesses, set->witnesses);
  set->witnesses = nullptr;
  CexprExecState *pending = set->states;
  set->states = nullptr;
  CexprExecStateSetFree(set);
  while (pending != nullptr) {
    CexprExecState *state = pending;
    // The successor is read before SetOf clears the state's next pointer. In the other order the
    // remaining states would be lost.
    pending = pending->next;
    CexprExecStateSet *one = SetOf(state);
    if (c->op != 0) {
      // Without a separate operation type, the arithmetic is done in the type of the target
      // itself.
      const Nimbratype *op_type = c->assign.op_type != nullptr ? c->assign.op_type : left_type;
      BinaryValueBuilder value;
      PtrArithValueBuilder ptr_value;
      BinarySideCondition side;
      Normaliser normalise;
      GetBinaryOpCallbacks(AssignOpToBinOp(c->op), op_type, op_type, c->assign.value->type, env,
                           &value, &ptr_value, &side, &normalise);
      // The right operand first: the read-modify-write of the target is one
      // evaluation after every call in it, so the read sees what they wrote.
      one = ExprExecRightValue(one, c->assign.value, env);
      // A copy of the address is put above the right operand, so the stack goes from address,
      // right to address, right, address. The read uses up the upper copy and the lower one is
      // left for the write.
      for (CexprExecState *s = one->states; s != nullptr; s = s->next) {
        ExprVal *right = StackPop(s);
        ExprVal *address = ExprValDeepCopy(StackTop(s));
        StackPush(s, right);
        StackPush(s, address);
      }
      one = StackReadMemory(one, left_type, env);
      // The old value is doubled before the cast, so the copy handed back has the type of the
      // target and not the operation's. The stack is now address, right, old, old, and the cast
      // below touches only the topmost.
      if (mode == ASSIGN_MODE_OLD_VALUE) {
        for (CexprExecState *s = one->states; s != nullptr; s = s->next) {
          StackPush(s, ExprValDeepCopy(StackTop(s)));
        }
      }
      if (c->assign.op_type != nullptr) one = StackCast(one, left_type, c->assign.op_type, env);
      // The operands were evaluated right first, but the operator wants the left one beneath the
      // right. Depth 2 turns address, right, old, old into address, old, old, right; depth 1 turns
      // address, right, old into address, old, right.
      StackRaise(one, mode == ASSIGN_MODE_OLD_VALUE ? 2 : 1);
      // An empty value builder means that the operation is pointer arithmetic, which needs the
      // pointed-to type to scale the offset.
      if (value) {
        one = StackBinaryOp(one, value, side, normalise, env);
      } else {
        Nimbratype *left = const_cast<Nimbratype *>(left_type);
        one = StackPointerArithOp(one, GetPointedType(left), ptr_value, side, env);
      }
      // The result is brought back to the target's type before it is stored, as the storage type
      // of the written value has to fit the cell.
      if (c->assign.target_type != nullptr) {
        one = StackCast(one, op_type, c->assign.target_type, env);
      }
    } else {
      one = ExprExecRightValue(one, c->assign.value, env);
    }
    result->witnesses = WitnessSetMerge(result->witnesses, one->witnesses);
    one->witnesses = nullptr;
    CexprExecStateSet *written = CexprExecStateSetNew();
    for (CexprExecState *s = one->states; s != nullptr; s = s->next) {
      // The pops mirror the pushes: the new value on top, then the saved old value if there is
      // one, then the address. The copy for ASSIGN_MODE_NEW_VALUE is made here because
      // StoreToAddress consumes v.
      ExprVal *v = StackPop(s);
      ExprVal *kept = nullptr;
      if (mode == ASSIGN_MODE_NEW_VALUE) kept = ExprValDeepCopy(v);
      if (mode == ASSIGN_MODE_OLD_VALUE) kept = StackPop(s);
      ExprVal *a = StackPop(s);
      ExecOutcome out{};
      Assertion *assertion = s->assertion;
      s->assertion = nullptr;
      StoreToAddress(&out, assertion, a, left_type, v, env, loc);
      result->witnesses = WitnessSetMerge(result->witnesses, out.witnesses);
      for (AssertionList *n = out.states; n != nullptr; n = n->next) {
        CexprExecState *fresh = StateLike(s, n->assertion);
        n->assertion = nullptr;
        // StateLike starts with an empty stack, but values of an enclosing expression may still
        // lie beneath this assignment. They are copied into each resulting state so that the outer
        // evaluation can go on.
        ExprValListFree(fresh->stack);
        fresh->stack = ExprValListDeepCopy(s->stack);
        if (mode != ASSIGN_MODE_STATEMENT) StackPush(fresh, ExprValDeepCopy(kept));
        AppendStates(written, fresh);
      }
      AssertionListFree(out.states);
      ExprValFree(kept);
    }
    CexprExecStateSetFree(one);
    // Only a statement ends the full expression. In the other modes an enclosing expression may
    // still use the temporary records, so they stay.
    if (mode == ASSIGN_MODE_STATEMENT) ReleaseTempsOf(written, env);
    result->witnesses = WitnessSetMerge(result->witnesses, written->witnesses);
    written->witnesses = nullptr;
    AppendStates(result, written->states);
    written->states = nullptr;
    CexprExecStateSetFree(written);
  }
  SourceLocationFree(loc);
  return result;
}

// ---- Statements -------------------------------------------------------------------------

void AssignExec(ExecOutcome *out, const CSimpleCommand *comd, AssertionList *branches, SymbolEnv *env) {
  ASSIGN_CHECK(comd->t == C_Assign);
  const CSimpleCommand *c = comd;
  WitnessSet *witnesses = WitnessSetNew();
  const Nimbratype *type = c->assign.target->type;
  if (!IsRecord(type)) {
    CexprExecStateSet *set =
        CompoundAssignCore(c, CexprExecStateSetFromAssertions(branches), ASSIGN_MODE_STATEMENT, env);
    AssertionList *states = ExecStatesToAssertions(set, &witnesses);
    ExecOutcomeSet(out, states, witnesses);
    return;
  }
  if (c->op != 0) FatalSymexecError("record compound assignment is not supported");
  CexprExecStateSet *values = ExprExecRightValue(CexprExecStateSetFromAssertions(branches), c->assign.value, env);
  witnesses = WitnessSetMerge(witnesses, values->witnesses);
  values->witnesses = nullptr;
  AssertionList *result = nullptr;
  for (CexprExecState *s = values->states; s != nullptr; s = s->next) {
    ExprVal *v = StackPop(s);
    // The target is evaluated on a copy with an empty stack, so that its address is the only value
    // there afterwards. The original state stays with values and is freed along with it.
    CexprExecStateSet *lefts = SetOf(StateLike(s, AssertionDeepCopy(s->assertion)));
    lefts = ExprExecLeftValue(lefts, c->assign.target, env);
    witnesses = WitnessSetMerge(witnesses, lefts->witnesses);
    lefts->witnesses = nullptr;
    for (CexprExecState *l = lefts->states; l != nullptr; l = l->next) {
      ExprVal *a = StackPop(l);
      // This case has to come before the specification, which describes source and target as two
      // separate pieces of memory that one record cannot supply twice.
      if (SameAddress(a, v, l->assertion, env)) {
        // A record copied onto itself: nothing moves.
        CexprExecStateSet *self = SetOf(StateLike(l, l->assertion));
        l->assertion = nullptr;
        ReleaseTempsOf(self, env);
        AssertionList *kept = ExecStatesToAssertions(self, &witnesses);
        result = AssertionListConcat(kept, result);
        ExprValFree(a);
        continue;
      }
      FuncSpec *spec;
      // The struct specification is built by looking at the current assertion, which is why the
      // choice is made before the assertion is detached below. For other record types, the result
      // of a call is stored as a value, and any other source is copied as an initialized record.
      if (type->t == NT_STRUCT) {
        spec = RecordCopySpecNew(l->assertion, a, v, type, env);
      } else if (c->assign.value->t == C_CALL) {
        spec = RecordValueStoreSpec(a, ExprValDeepCopy(v), type, env);
      } else {
        spec = RecordCopySpecInitialized(a, v, type, env);
      }
      ExecOutcome applied{};
      Assertion *assertion = l->assertion;
      l->assertion = nullptr;
      RecordSpecApplyAll(&applied, assertion, spec, "record assignment", env);
      FuncSpecFree(spec);
      witnesses = WitnessSetMerge(witnesses, applied.witnesses);
      CexprExecStateSet *posts = CexprExecStateSetNew();
      for (AssertionList *n = applied.states; n != nullptr; n = n->next) {
        AppendStates(posts, StateLike(l, n->assertion));
        n->assertion = nullptr;
      }
      AssertionListFree(applied.states);
      // Temporaries are released only after the copy, since the source may itself be a temporary
      // record, such as one returned by a call.
      ReleaseTempsOf(posts, env);
      // The binders of the evaluation become existentials of each state.
      AssertionList *states = ExecStatesToAssertions(posts, &witnesses);
      result = AssertionListConcat(states, result);
      ExprValFree(a);
    }
    CexprExecStateSetFree(lefts);
    ExprValFree(v);
  }
  CexprExecStateSetFree(values);
  ExecOutcomeSet(out, result, witnesses);
}

// The constant is made as an int and cast only if one_type is given, so with pointer operands and
// other types the caller decides what the 1 becomes. The operand is copied, which lets the caller
// free the command without touching its own expression.
CSimpleCommand *IncDecCommandNew(int32_t increment, const Cexpr *operand, const Nimbratype *op_type,
                                 const Nimbratype *one_type, const Nimbratype *result_type) {
  Cexpr *one = CexprNewConst(1, NimbratypeInt(0));
  if (one_type != nullptr) one = CexprNewCast(one, NimbratypeDeepCopy(one_type));
  return CSimpleCommandNewAssign(increment ? 1 : 2, CexprDeepCopy(operand), one,
                                 op_type != nullptr ? NimbratypeDeepCopy(op_type) : nullptr,
                                 result_type != nullptr ? NimbratypeDeepCopy(result_type) : nullptr);
}

void IncDecExec(ExecOutcome *out, const CSimpleCommand *c, AssertionList *branches, SymbolEnv *env) {
  // Operators 0 and 1 of the statement form are increments and higher ones are decrements. As a
  // statement leaves no value behind, prefix and postfix need no distinction here.
  CSimpleCommand *assign = IncDecCommandNew(c->op < 2, c->incdec.target, c->incdec.op_type,
                                            c->incdec.one_type, c->incdec.target_type);
  AssignExec(out, assign, branches, env);
  CSimpleCommandFree(assign);
}

CexprExecStateSet *IncDecExprExec(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  int32_t op = expr->unop.op;
  // Operators 4 and 5 increment, 6 and 7 decrement. Within each pair the odd one yields the value
  // before the write and the even one the value after it, so 7 subtracts 1 and hands back the old
  // value.
  if (op < 4 || op > 7) FatalSymexecError("IncDecExprExec: operator %d is no increment or decrement", op);
  CSimpleCommand *assign = IncDecCommandNew(op == 4 || op == 5, expr->unop.arg, expr->unop.op_type,
                                            expr->unop.one_type, expr->unop.arg_type);
  int32_t mode = op == 5 || op == 7 ? ASSIGN_MODE_OLD_VALUE : ASSIGN_MODE_NEW_VALUE;
  CexprExecStateSet *result = CompoundAssignCore(assign, set, mode, env);
  CSimpleCommandFree(assign);
  return result;
}

// The expression is run for its effects on the states only. Temporaries go first and the binders
// are merged afterwards, so the release still works on full evaluation states with their temporary
// lists.
void ExprCmdExec(ExecOutcome *out, const Cexpr *expr, AssertionList *branches, SymbolEnv *env) {
  CexprExecStateSet *set = ExprExecFromAssertions(branches, expr, env);
  WitnessSet *witnesses = WitnessSetNew();
  if (set == nullptr) {
    ExecOutcomeSet(out, nullptr, witnesses);
    return;
  }
  ReleaseTempsOf(set, env);
  AssertionList *states = ExecStatesToAssertions(set, &witnesses);
  ExecOutcomeSet(out, states, witnesses);
}
