// The expression executor's dispatcher, the contradiction test, the removal
// of refuted branches and the lookup of called functions (see CexprExec.h).
#include "SymExec/SymExec/CexprExec.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecInternal.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/QuickFacts.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/RecordCopy.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "smt/entail.h"
#include "strategy/strategy_solver.h"

// Runs a C expression symbolically over a set of states, each holding an assertion and a stack of
// values. Operands run left to right, each state carrying its values on its stack until a Stack
// helper turns them into a result, and callers must go on with the set that is returned.
// Conditionals and short-circuit operators split the set, run each part on its own and join states
// and witnesses again. A second group of functions decides whether an assertion contradicts itself
// and leaves a witness for each state dropped as refuted. The last group maps a callee value to
// its function information.
#define EXEC_CHECK(cond) ORVO_CHECK_AT("SymExec/SymExec/CexprExec", cond)

namespace {

bool IsRecord(const Nimbratype *t) { return t != nullptr && (t->t == NT_STRUCT || t->t == NT_UNION); }

// Without an expression or an origin the last known location stays, so a later error still points
// somewhere near.
void AtExpr(const Cexpr *expr) {
  if (expr != nullptr && expr->origin != nullptr) SetCurrentLocationFrom(expr->origin);
}

// True when there is nothing to execute. Callers then return the set itself, not a new one,
// because an empty set can still carry witnesses that must reach the end.
bool Passes(const CexprExecStateSet *set) { return set == nullptr || set->states == nullptr; }

}  // namespace

// ---- Dispatcher -------------------------------------------------------------------------

CexprExecStateSet *ExprExecRightValue(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  AtExpr(expr);
  if (Passes(set)) return set;
  if (expr == nullptr) return StackPushNone(set);
  const Nimbratype *type = expr->type;
  // Arrays and functions have no value to load, so their address stands for them. A string literal
  // has array type too, but ExprExecLeftValue does not accept its kind, so it falls through to its
  // own case below.
  if ((type != nullptr && type->t == NT_ARRAY && expr->t != C_STRINGLIT) ||
      (type != nullptr && type->t == NT_FUNCTION)) {
    return ExprExecLeftValue(set, expr, env);
  }
  // A record is handled through its address. Calls, conditionals and compound literals deliver
  // their result themselves; any other kind must be something ExprExecLeftValue can locate, and is
  // materialized from there.
  if (IsRecord(type)) {
    if (expr->t == C_CALL) return ExprExecCall(set, expr, env);
    if (expr->t == C_COND) return ExprExecCond(set, expr, env);
    if (expr->t == C_COMPOUND_LITERAL) return CompoundLiteralExec(set, expr, env);
    return RecordRValueMaterialize(ExprExecLeftValue(set, expr, env), type, env);
  }
  switch (expr->t) {
    case C_CONST:
      return StackPushIntConst(set, expr->constant.value, type, env);
    case C_FLOATCONST:
      return StackPushFloatConst(set, expr->floatconst.lit.kind, expr->floatconst.lit.real, type, env);
    case C_VAR:
      return StackPushVarValue(set, expr->var.id, env);
    case C_DEREF:
      set = ExprExecRightValue(set, expr->deref.arg, env);
      // Running the operand moved the current location inward; it is set back so that a failing
      // read is reported at the dereference.
      AtExpr(expr);
      if (Passes(set)) return set;
      return StackReadMemory(set, type, env);
    case C_ADDROF:
      // Only the address is computed and no memory is read, so &*p comes down to the value of p
      // and needs no permission to read through it.
      return ExprExecLeftValue(set, expr->addrof.arg, env);
    case C_UNOP:
      // Codes 4 to 7 take the increment and decrement route and must be caught here, since
      // HandleUnaryExpr stops on a code outside its own range.
      if (expr->unop.op >= 4 && expr->unop.op <= 7) return IncDecExprExec(set, expr, env);
      return HandleUnaryExpr(set, expr, env);
    case C_BINOP:
      // These two must not reach the arithmetic handler, which runs both operands in every state;
      // here the right operand runs only where the left one has not decided the result. The number
      // passed is the value that decides: 0 for &&, 1 for ||.
      if (expr->binop.op == C_OP_LAND) return ExprExecShortCircuit(set, expr, 0, env);
      if (expr->binop.op == C_OP_LOR) return ExprExecShortCircuit(set, expr, 1, env);
      if (expr->binop.op >= C_OP_LT && expr->binop.op <= C_OP_NE) return ExprExecCompare(set, expr, env);
      return HandleArithmeticBinaryExpr(set, expr, env);
    case C_CAST:
      set = ExprExecRightValue(set, expr->cast.arg, env);
      if (Passes(set)) return set;
      return StackCast(set, expr->cast.arg->type, type, env);
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
    case C_INDEX:
      set = ExprExecLeftValue(set, expr, env);
      if (Passes(set)) return set;
      return StackReadMemory(set, type, env);
    case C_SIZEOF:
      // The measured type is only inspected and no operand is executed, so a sizeof has no effect
      // on the assertions.
      StopAtBitFieldMember(expr->size_of.measured, "this sizeof", env);
      return StackPushSizeOf(set, expr->size_of.measured);
    case C_CALL:
      return ExprExecCall(set, expr, env);
    case C_COND:
      return ExprExecCond(set, expr, env);
    case C_STRINGLIT:
      return ExprExecStringLit(set, expr, env);
    case C_COMPOUND_LITERAL:
      return CompoundLiteralExec(set, expr, env);
  }
  FatalSymexecError("ExprExecRightValue: unknown expr type %d", static_cast<int32_t>(expr->t));
}

// Leaves the address of an object on each stack. Unlike ExprExecRightValue, which accepts a null
// expression by pushing a none value, this stops on null, because there is no object to locate.
CexprExecStateSet *ExprExecLeftValue(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  if (expr == nullptr) {
    SetCurrentLocation(nullptr, 0, 0);
    // Spelled out: the macro would print how NULL expands.
    FatalInternalError("Internal check failed: %s (%s:%d)", "expr != NULL", "SymExec/SymExec/CexprExec",
                       __LINE__);
  }
  AtExpr(expr);
  // Tested before the empty-set return, so an expression of the wrong kind is reported even when
  // no state is left to run it.
  EXEC_CHECK(expr->t == C_DEREF || expr->t == C_VAR || expr->t == C_STRUCTFIELD || expr->t == C_UNIONFIELD || expr->t == C_INDEX || expr->t == C_COMPOUND_LITERAL);
  if (Passes(set)) return set;
  switch (expr->t) {
    case C_VAR:
      return StackPushVarAddress(set, expr->var.id, env);
    case C_DEREF:
      // The address of *p is the value of p, so the pointer is evaluated and nothing is read
      // through it.
      return ExprExecRightValue(set, expr->deref.arg, env);
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
      return ExprExecFieldAddress(set, expr->field.arg, expr->field.field_id, env);
    case C_INDEX:
      return ExprExecIndexAddress(set, expr->index.base, expr->index.index, expr->type, env);
    case C_COMPOUND_LITERAL:
      return CompoundLiteralExec(set, expr, env);
    default:
      break;
  }
  FatalInternalError("ExprExecLeftValue: unexpected expression kind %d", static_cast<int32_t>(expr->t));
}

// Accepts a wider range than ExprExecLeftValue: a call or a conditional is no lvalue in C, yet
// f().x still needs an address to add the field to. Empty sets are left to the functions called
// here.
CexprExecStateSet *ExprExecRecordAddress(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  if (expr == nullptr || !IsRecord(expr->type)) {
    AtExpr(expr);
    FatalSymexecError("ExprExecRecordAddress expects a record expression");
  }
  AtExpr(expr);
  switch (expr->t) {
    case C_VAR:
    case C_DEREF:
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
    case C_INDEX:
      return ExprExecLeftValue(set, expr, env);
    case C_CALL:
    case C_COND:
      // Their record value is already an address.
      return ExprExecRightValue(set, expr, env);
    case C_COMPOUND_LITERAL:
      return CompoundLiteralExec(set, expr, env);
    default:
      break;
  }
  FatalSymexecError("record expression materialization is not supported for expression type %d",
                    static_cast<int32_t>(expr->t));
}

// Consumes the list: each assertion moves into a new state with an empty value stack, and only the
// list cell is freed. Appending keeps the states in list order.
CexprExecStateSet *CexprExecStateSetFromAssertions(AssertionList *list) {
  CexprExecStateSet *set = CexprExecStateSetNew();
  while (list != nullptr) {
    AssertionList *next = list->next;
    BinderGroup binders;
    BinderGroupInit(&binders);
    set->states = CexprExecStateAppend(set->states, list->assertion, ExprValListNew(), nullptr, binders);
    free(list);
    list = next;
  }
  return set;
}

CexprExecStateSet *ExprExecFromAssertions(AssertionList *list, const Cexpr *expr, SymbolEnv *env) {
  return ExprExecRightValue(CexprExecStateSetFromAssertions(list), expr, env);
}

CexprExecStateSet *ExprExecLeftValueFromAssertions(AssertionList *list, const Cexpr *expr,
                                                   SymbolEnv *env) {
  return ExprExecLeftValue(CexprExecStateSetFromAssertions(list), expr, env);
}

// The value is turned into a truth value before the split, so a condition such as a plain integer
// or pointer can be split like a comparison. The list is consumed, and the outcome is left in out.
void ExprExecConditionFromAssertions(ConditionResult *out, AssertionList *list, const Cexpr *cond,
                                     SymbolEnv *env) {
  CexprExecStateSet *set = ExprExecFromAssertions(list, cond, env);
  StackSplitTrueFalse(StateSetValToBool(set), out, env);
}

// Arguments run in source order, so the last one ends on top of the stack. A call without an
// argument list leaves the set unchanged.
CexprExecStateSet *ExprExecArgs(CexprExecStateSet *set, const Cexpr *call, SymbolEnv *env) {
  if (call == nullptr || call->call.args == nullptr) return set;
  for (CexprListNode *n = call->call.args->head; n != nullptr; n = n->next) {
    set = ExprExecRightValue(set, n->data, env);
  }
  return set;
}

// Three stages, each feeding the next: choose specifications, run the arguments under each choice,
// apply the specifications. All three receive the same result set, and what it has gathered by the
// end is the outcome of the call.
CexprExecStateSet *ExprExecCall(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  CexprExecStateSet *result = CexprExecStateSetNew();
  CallSpecChoice *specs = FuncCallFindSpecs(set, expr, result, env);
  CallArgsChoice *args = FuncCallExecArgs(specs, expr, result, env);
  FuncCallApplySpecs(args, expr, result, env);
  return result;
}

CexprExecStateSet *ExprExecCond(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  set = StateSetValToBool(ExprExecRightValue(set, expr->cond.cond, env));
  CexprExecStateSet *yes = CexprExecStateSetNew();
  WitnessSetFree(yes->witnesses);
  // The witnesses made so far go to one side only. The other starts with an empty set, so the
  // merge at the end does not bring in the earlier ones twice.
  yes->witnesses = set->witnesses;
  set->witnesses = nullptr;
  CexprExecStateSet *no = CexprExecStateSetNew();
  CexprExecState *s = set->states;
  set->states = nullptr;
  CexprExecStateSetFree(set);
  while (s != nullptr) {
    CexprExecState *next = s->next;
    // Unlinked before it is appended to a side; otherwise the states after it would be carried
    // along, whatever their own condition says.
    s->next = nullptr;
    ExprVal *top = StackPop(s);
    // StateSetValToBool must leave an integer constant on top of each stack. A state with 0 goes
    // to the else side and one with 1 to the then side.
    if (top == nullptr || top->tag != EXPR_VAL_CONST) {
      FatalInternalError("ExprExecCond: the condition is not an integer constant");
    }
    CexprExecStateSet *side = top->const_value != 0 ? yes : no;
    ExprValFree(top);
    if (DropIfRefuted(s->assertion, side->witnesses, env)) {
      // DropIfRefuted has taken over the assertion, which may now be freed or held by a witness,
      // so the state must let go of it before being freed itself.
      s->assertion = nullptr;
      CexprExecStateFree(s);
    } else {
      side->states = CexprExecStateListConcat(side->states, s);
    }
    s = next;
  }
  // An arm that no state can reach is not executed at all, so it raises no obligations and no
  // errors.
  if (yes->states != nullptr) yes = ExprExecRightValue(yes, expr->cond.then_expr, env);
  if (no->states != nullptr) no = ExprExecRightValue(no, expr->cond.else_expr, env);
  yes->states = CexprExecStateListConcat(yes->states, no->states);
  no->states = nullptr;
  yes->witnesses = WitnessSetMerge(yes->witnesses, no->witnesses);
  no->witnesses = nullptr;
  CexprExecStateSetFree(no);
  return yes;
}

CexprExecStateSet *ExprExecShortCircuit(CexprExecStateSet *set, const Cexpr *expr, int32_t v,
                                        SymbolEnv *env) {
  // a1 && a2 && ... && an nests to the left; its levels are taken in a loop,
  // innermost first, each exactly as one level alone: recursing, each level
  // would walk every witness the ones inside it made.
  std::vector<const Cexpr *> rights;
  const Cexpr *innermost = expr;
  // For a && b && c this collects c, then b, and stops with a as the innermost; the loop below
  // walks backwards, taking b before c. Only the left side is unrolled, so in a && (b && c) the
  // right operand goes through a call of its own.
  while (innermost->t == C_BINOP && innermost->binop.op == expr->binop.op) {
    rights.push_back(innermost->binop.right);
    innermost = innermost->binop.left;
  }
  CexprExecStateSet *result = ExprExecRightValue(set, innermost, env);
  for (auto right = rights.rbegin(); right != rights.rend(); ++right) {
    // Refuted cases go before the split, so the right operand is not run on a path that cannot be
    // taken.
    result = DropRefutedBoolCases(StateSetValToBool(result), env);
    ShortCircuitPair pair;
    StackShortCircuitSplit(result, &pair, v);
    CexprExecStateSet *rest = pair.continuing;
    if (rest->states != nullptr) {
      rest = DropRefutedBoolCases(StateSetValToBool(ExprExecRightValue(rest, *right, env)), env);
    }
    // Decided states come first, then those that ran the right operand. The joined set is the left
    // operand of the next level: for a && b && c, states where a is 0 skip b, pass through here,
    // and are decided again at c.
    result = pair.decided;
    result->states = CexprExecStateListConcat(result->states, rest->states);
    rest->states = nullptr;
    result->witnesses = WitnessSetMerge(result->witnesses, rest->witnesses);
    rest->witnesses = nullptr;
    CexprExecStateSetFree(rest);
  }
  return result;
}

CexprExecStateSet *ExprExecCompare(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  int32_t op = expr->binop.op;
  if (op < C_OP_LT || op > C_OP_NE) FatalSymexecError("Invalid comparison op");
  const Nimbratype *lt = expr->binop.left->type;
  const Nimbratype *rt = expr->binop.right->type;
  BinaryCaseCallback cases = GetCompareCases(op, lt, rt);
  BinarySideCondition side = GetCompareSideCondition(lt, rt);
  // The left operand runs first, so the right value lies on top of the stack when the comparison
  // takes both.
  set = ExprExecRightValue(set, expr->binop.left, env);
  set = ExprExecRightValue(set, expr->binop.right, env);
  if (Passes(set)) return set;
  return StackCompareOp(set, cases, side, env);
}

CexprExecStateSet *HandleUnaryExpr(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  int32_t op = expr->unop.op;
  if (op < C_UNOP_NEG || op > C_UNOP_BNOT) FatalSymexecError("HandleUnaryExpr: unknown unary op %d", op);
  const Nimbratype *type = expr->unop.arg->type;
  UnarySideCondition side;
  Normaliser normalise;
  UnaryValueBuilder value;
  // Logical not has no value builder: its result depends on a case split on the operand, and it
  // returns below before these three callbacks would be used.
  if (op != C_UNOP_NOT) {
    GetUnaryOpCallbacks(op, type, &side, &normalise);
    value = GetUnaryValueBuilder(op, type);
  }
  set = ExprExecRightValue(set, expr->unop.arg, env);
  if (Passes(set)) return set;
  if (op == C_UNOP_NOT) return StackUnarySplitOp(set, GetLogicalNotCases(), nullptr, env);
  return StackUnaryOp(set, value, side, normalise, env);
}

CexprExecStateSet *HandleArithmeticBinaryExpr(CexprExecStateSet *set, const Cexpr *expr,
                                              SymbolEnv *env) {
  const Cexpr *left = expr->binop.left;
  const Cexpr *right = expr->binop.right;
  BinaryValueBuilder value;
  PtrArithValueBuilder ptr_value;
  BinarySideCondition side;
  Normaliser normalise;
  GetBinaryOpCallbacks(expr->binop.op, expr->type, left->type, right->type, env, &value, &ptr_value,
                       &side, &normalise);
  set = ExprExecRightValue(set, left, env);
  set = ExprExecRightValue(set, right, env);
  if (Passes(set)) return set;
  // An empty value builder is the sign that a pointer takes part. Two pointers mean a difference,
  // one means an offset, as in p + 3 or 3 + p, where the pointee type is taken from whichever side
  // is the pointer.
  if (value) return StackBinaryOp(set, value, side, normalise, env);
  if (NimbratypeIsPointer(left->type) && NimbratypeIsPointer(right->type)) {
    Nimbratype *pointee = GetPointedType(left->type);
    set = StackPointerDiffOp(set, pointee, env);
    return set;
  }
  Nimbratype *pointee = nullptr;
  if (NimbratypeIsPointer(left->type)) {
    pointee = GetPointedType(left->type);
  } else if (NimbratypeIsPointer(right->type)) {
    pointee = GetPointedType(right->type);
  } else {
    FatalSymexecError("HandleArithmeticBinaryExpr: Cannot deduce pointed type for pointer arithmetic.");
  }
  return StackPointerArithOp(set, pointee, ptr_value, side, env);
}

// ---- Small wrappers -------------------------------------------------------------------------

CexprExecStateSet *ExprExecVarValue(CexprExecStateSet *set, int32_t id, SymbolEnv *env) {
  return Passes(set) ? set : StackPushVarValue(set, id, env);
}

CexprExecStateSet *ExprExecVarAddress(CexprExecStateSet *set, int32_t id, SymbolEnv *env) {
  return Passes(set) ? set : StackPushVarAddress(set, id, env);
}

CexprExecStateSet *ExprExecSizeOf(CexprExecStateSet *set, const Nimbratype *type) {
  return Passes(set) ? set : StackPushSizeOf(set, type);
}

// Bit-fields are refused before the record is executed, since C gives them no address. Otherwise
// the record's address is put on the stack first and the field is applied to it.
CexprExecStateSet *ExprExecFieldAddress(CexprExecStateSet *set, const Cexpr *record,
                                        int32_t field_id, SymbolEnv *env) {
  FieldInfo *field = EnvFindFieldById(field_id, env);
  if (field != nullptr && field->bitfield_at != nullptr) {
    FatalBitFieldMember(field, "this member access");
  }
  set = ExprExecRecordAddress(set, record, env);
  return Passes(set) ? set : StackFieldAddress(set, field_id);
}

// The base is run for its value, which for an array is its address, so a[i] and p[i] take the same
// path. The index ends on top of the base.
CexprExecStateSet *ExprExecIndexAddress(CexprExecStateSet *set, const Cexpr *base,
                                        const Cexpr *index, const Nimbratype *element,
                                        SymbolEnv *env) {
  set = ExprExecRightValue(set, base, env);
  set = ExprExecRightValue(set, index, env);
  return Passes(set) ? set : StackIndexAddress(set, element);
}

// ---- Contradictions and branches ------------------------------------------------------------

namespace {

// A missing assertion gives the default answer, with nothing read from it.
QuickStateAnswer QuickReading(const Assertion *assertion, SymbolEnv *env) {
  if (assertion == nullptr) return QuickStateAnswer{};
  return QuickStateRead(assertion->prop_list, nullptr, assertion->sep_list, env);
}

}  // namespace

int32_t AssertionIsInconsistent(const Assertion *assertion, SymbolEnv *env) {
  return AssertionIsInconsistentGiven(assertion, QuickReading(assertion, env), env);
}

// Returns 1 only for a proved contradiction; 0 means satisfiable or merely undecided. The quick
// answer must have been read from this same assertion, unchanged since, because it can settle the
// result without another look at the facts.
int32_t AssertionIsInconsistentGiven(const Assertion *assertion, QuickStateAnswer before,
                                     SymbolEnv *env) {
  // The solve works in place, so it needs a copy of the whole state; two
  // answers need neither. Facts whose bounds contradict are refuted. A
  // state with a model (facts each a plain variable against a constant, at
  // most plain cells of program objects) and without function-pointer
  // specifications is satisfiable, and a sound solve derives nothing that
  // contradicts it.
  if (assertion != nullptr) {
    if (before.facts == QUICK_YES) return 1;
    if (before.model && FPSpecListIsEmpty(assertion->fp_spec_list)) return 0;
  }
  // A division by zero that only these facts make (x % y with y == 0) has
  // no value meanwhile; the path is judged below.
  FoldStopCapture capture;
  Assertion *copy = AssertionDeepCopy(assertion);
  Assertion *empty = AssertionNew();
  // The target is empty and the result is freed unread: the solve is run only for what it does to
  // the facts of the copy, which are judged next.
  SolveResultFree(solveEntailmentWithCore(copy, empty, env, nullptr));
  int32_t refuted = 0;
  // Bounds and a model of plain comparisons settle most branches; the
  // solver takes the rest. The solve leaves most fact lists as they were,
  // and then the facts' bounds say what they said above.
  int32_t quick = assertion != nullptr && PropListEqual(copy->prop_list, assertion->prop_list)
                      ? before.facts
                      : QuickFactsRefuted(copy->prop_list, env);
  if (quick == QUICK_YES) {
    refuted = 1;
  } else if (quick == QUICK_UNKNOWN) {
    // A goal of True asks for nothing, so the solver's verdict rests on the facts alone.
    PropList *truth = PropListPrepend(PropNewTrue(), nullptr);
    PropList *facts = QuickCondensed(copy->prop_list, env);
    PropEntailResult *answer = PropEntail(facts, truth, env);
    PropListFree(facts);
    // Only a refutation counts: an undecided answer keeps the state.
    refuted = answer != nullptr && answer->status == -1 ? 1 : 0;
    PropEntailResultFree(answer);
    PropListFree(truth);
  }
  AssertionFree(empty);
  AssertionFree(copy);
  // A state already refuted needs no judging. For the others a division that stopped folding
  // matters only if the path can be taken.
  if (capture.Caught() && refuted == 0 && assertion != nullptr) {
    // Undecided, the answer stands: whatever it proves holds for any value
    // of the division, and the checks of the path judge it again.
    if (JudgeCaughtFoldStop(capture, assertion, env) == PathReach::kDead) refuted = 1;
  }
  return refuted;
}

// Raises the captured stop when the path is reachable, and in full-auto mode also when that is
// undecided. Otherwise the verdict goes back to the caller, who must treat kDead as refuted. The
// assertion must not be null.
PathReach JudgeCaughtFoldStop(const FoldStopCapture &capture, const Assertion *assertion,
                              SymbolEnv *env) {
  PathReach reach = VcPathReach(assertion->prop_list, env);
  if (reach == PathReach::kReachable || (reach == PathReach::kUndecided && ParasFullAuto)) {
    capture.Raise();
  }
  return reach;
}

namespace {

int32_t RefutedQuietly(const Assertion *assertion, SymbolEnv *env) {
  QuietTrace quiet;
  return AssertionIsInconsistent(assertion, env);
}

}  // namespace

// Takes over the assertion: when states are printed it goes into a witness whose goal is False,
// otherwise it is freed and only a proved witness remains. Callers must not touch it afterwards.
void RecordRefuted(Assertion *assertion, WitnessSet *witnesses, SymbolEnv *env) {
  PropList *falsity = PropListPrepend(PropNewFalse(), nullptr);
  if (ParasWitnessStatesPrinted) {
    if (assertion == nullptr) FatalInternalError("RecordRefuted: a printed state is missing");
    witnesses->safety = SafetyCheckerWitNew(assertion, falsity, witnesses->safety, env);
    return;
  }
  witnesses->safety = SafetyCheckerWitProved(falsity, witnesses->safety);
  AssertionFree(assertion);
}

// On 1 the assertion has been taken over and a witness added; on 0 it still belongs to the caller,
// unchanged.
int32_t DropIfRefuted(Assertion *assertion, WitnessSet *witnesses, SymbolEnv *env) {
  return DropIfRefutedGiven(assertion, QuickReading(assertion, env), witnesses, env);
}

int32_t DropIfRefutedGiven(Assertion *assertion, QuickStateAnswer quick, WitnessSet *witnesses,
                           SymbolEnv *env) {
  QuietTrace quiet;
  if (AssertionIsInconsistentGiven(assertion, quick, env) != 1) return 0;
  RecordRefuted(assertion, witnesses, env);
  return 1;
}

// Ends one path at a step that cannot go on. A dead path is recorded as refuted, and a reachable
// one stops the whole run with the message and hints. An undecided one stops the run in full-auto
// mode only; otherwise it warns and keeps the assertion as an obligation to prove False.
void DropPathOrStop(Assertion *assertion, WitnessSet *witnesses, const PathStop &stop,
                    SymbolEnv *env) {
  PathReach reach = PathReach::kReachable;
  {
    // The inner scope ends the silence before any message below is printed.
    QuietTrace quiet;
    reach = VcPathReach(assertion->prop_list, env);
  }
  if (reach == PathReach::kDead) {
    RecordRefuted(assertion, witnesses, env);
    return;
  }
  if (reach == PathReach::kReachable || ParasFullAuto) {
    for (const std::string &hint : stop.hints) AddErrorHint("%s", hint.c_str());
    FatalSymexecError("%s", stop.message.c_str());
  }
  WarningKindAt(DIAG_SYMEXEC, nullptr, 0, -1,
                "the %s stops on a path which the solver can neither refute nor show reachable: "
                "the path ends there, and the obligation that it cannot be taken is left unproved",
                stop.step);
  // Plain text is left out in JSON mode, where it would mix with the structured output.
  if (!JsonOutput) {
    fprintf(stderr, "%s\n", stop.message.c_str());
    for (const std::string &hint : stop.hints) fputs(hint.c_str(), stderr);
    char *reason = VcUndecidedPathReason(stop.step);
    fputs(reason, stderr);
    free(reason);
  }
  // Checked with the rest, it stays unproved unless the solver refutes it then.
  witnesses->safety =
      SafetyCheckerWitNew(assertion, PropListPrepend(PropNewFalse(), nullptr), witnesses->safety, env);
}

CexprExecStateSet *DropRefutedBoolCases(CexprExecStateSet *set, SymbolEnv *env) {
  CexprExecState **link = &set->states;
  while (*link != nullptr) {
    CexprExecState *s = *link;
    // Only a split case has a condition of its own to refute.
    if (s->side_props != nullptr) {
      // After a removal the link stays where it is, as it already refers to the successor; it
      // moves on only past a state that is kept.
      if (DropIfRefuted(s->assertion, set->witnesses, env)) {
        s->assertion = nullptr;
        *link = s->next;
        s->next = nullptr;
        CexprExecStateFree(s);
        continue;
      }
      CexprExecStateMarkChecked(s);
    }
    link = &s->next;
  }
  return set;
}

// Consumes the list and returns the consistent branches in their order. An entry of known that is
// true vouches for the branch at the same index and saves its check; a missing vector or one that
// is too short means the branch is checked.
AssertionList *DiscardFalseBranches(AssertionList *list, SymbolEnv *env, WitnessSet *witnesses,
                                    const std::vector<bool> *known) {
  bool trace = TraceEnabled() && QuietOutput == 0;
  if (trace) TraceLine("Start to Discard False Branch");
  // The branches as they came in, borrowed: the witness below reads (and
  // copies) them all, so the refuted ones are recorded only after it, in
  // their order; a kept one is not changed by its check.
  AssertionList *original = nullptr;
  AssertionList **original_end = &original;
  AssertionList *kept = nullptr;
  AssertionList **kept_end = &kept;
  AssertionList *dropped = nullptr;
  AssertionList **dropped_end = &dropped;
  for (size_t i = 0; list != nullptr; ++i) {
    AssertionList *next = list->next;
    // The cell is about to become the end of the kept or the dropped list, so it must not pull the
    // unchecked rest along.
    list->next = nullptr;
    *original_end = AssertionListPrepend(list->assertion, nullptr);
    original_end = &(*original_end)->next;
    bool consistent = known != nullptr && i < known->size() && (*known)[i];
    if (!consistent && RefutedQuietly(list->assertion, env) == 1) {
      *dropped_end = list;
      dropped_end = &list->next;
    } else {
      *kept_end = list;
      kept_end = &list->next;
    }
    list = next;
  }
  // With three branches and the second refuted, the witness relates all three to the first and
  // third. It is needed only when some went and some stayed: if none went nothing changed, and if
  // none stayed the refutations recorded below cover them all.
  if (dropped != nullptr && kept != nullptr && !ParasFullAuto) {
    // EntailWitAdd copies what it keeps.
    StringList *scopes = StringListAppend(xstrdup("core"), StringListNew());
    witnesses->entail = EntailWitAdd(original, kept, scopes, env, witnesses->entail, 0);
  }
  // Only the cells are freed here; the assertions belong to the kept and dropped lists.
  while (original != nullptr) {
    AssertionList *next = original->next;
    free(original);
    original = next;
  }
  while (dropped != nullptr) {
    AssertionList *next = dropped->next;
    RecordRefuted(dropped->assertion, witnesses, env);
    free(dropped);
    dropped = next;
  }
  if (trace) {
    PrintAssertionListByFormat(kept, env);
    TraceLine("End to Discard False Branch");
  }
  return kept;
}

// ---- Callees ------------------------------------------------------------------------------------

func_info *FuncInfoByAddress(const ExprVal *value, SymbolEnv *env) {
  // Only a bare free symbol can name a function: a value with type arguments or arguments is a
  // computed term and yields null.
  if (value == nullptr || value->tag != EXPR_VAL_APP || value->app.ref.kind != LOGIC_REF_FREE) return nullptr;
  if (!PolyTypeListIsEmpty(value->app.type_args) || !ExprValListIsEmpty(value->app.args)) return nullptr;
  int32_t id = static_cast<int32_t>(value->app.ref.value);
  func_info *func = EnvFindFuncInfoById(id, env);
  // Function information without specifications is not returned at once; the symbol is then looked
  // up as a logic variable, whose owner may be a function program variable with its own
  // information.
  if (func != nullptr && func->specs != nullptr) return func;
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var != nullptr && var->owner != nullptr && var->owner->kind == PROGVAR_FUNCTION) return var->owner->func;
  return nullptr;
}

// Function-pointer specifications held by the assertion are searched first, so what the current
// state says about an address wins over the environment. Null means neither source knows it.
func_info *FindFuncInfoOpt(const ExprVal *callee, const Assertion *assertion, SymbolEnv *env) {
  if (assertion != nullptr) {
    if (func_info *f = FPSpecListFindFuncByAddr(callee, assertion->fp_spec_list)) return f;
  }
  return FuncInfoByAddress(callee, env);
}

// For callers that cannot go on without a function: a failed lookup stops the run, so the result
// is not null.
func_info *FindFuncInfo(const ExprVal *callee, const Assertion *assertion, SymbolEnv *env) {
  func_info *f = FindFuncInfoOpt(callee, assertion, env);
  if (f == nullptr) FatalSymexecError("FindFuncInfo: func_info not found");
  return f;
}

AssertionList *CexprExecStateListAssertionsCopy(const CexprExecState *list) {
  return CexprExecStateListAssertions(list);
}

