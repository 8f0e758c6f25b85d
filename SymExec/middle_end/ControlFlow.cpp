// Control-flow transfers between join points and the splitting of evaluated
// conditions.
#include "SymExec/middle_end/ControlFlow.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/prop.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/stmt_tree.h"
#include "semantics/env.h"
#include "strategy/array_builtin.h"
#include "strategy/record_strategy.h"

namespace {

// Merges symbolic states where control-flow paths meet and splits evaluated states by comparing
// their top values. ControlFlowExec releases the storage of the frames being left, moves the
// source's branches or return groups into the target, frees the emptied source and then refreshes
// the strategies for the whole target. ExprStmtExec moves the branches out of a state into an
// evaluation set, and the split functions turn such a set into two NORMAL states. Assertions
// mostly move rather than being copied, so a pointer that has been handed on is set to null in its
// old holder.
bool Tracing() { return ExecInfoOutput && !JsonOutput && !QuietOutput; }

// The state is rendered to text only after the tracing test, so a run without tracing does not pay
// for it.
void TraceState(const char *line, const SymState *state, SymbolEnv *env) {
  if (!Tracing()) return;
  TraceLine("%s", line);
  TraceBlockOwned("text", SymStateToString(state, env));
}

// Null when there is no environment, no ephemeral part or no current function; the caller then
// uses a message without a name.
const char *CurrentFunctionName(SymbolEnv *env) {
  if (env == nullptr || env->ephemeral == nullptr) return nullptr;
  func_info *func = env->ephemeral->current_function;
  return func != nullptr ? func->name : nullptr;
}

// ---- Releasing the storage of the frames a transfer leaves -------------------

// Every frame, innermost first, releases its storage in every branch.
AssertionList *ReleaseFramesInList(const ExecStateScope *frames, AssertionList *list,
                                   SymbolEnv *env) {
  for (const ExecStateScope *f = frames; f != nullptr; f = f->next) {
    // Each release works on the list the previous one returned, so the result must be carried on
    // and the original head not used again.
    list = ReleaseScopeInList(list, f, env);
  }
  return list;
}

void ReleaseFramesInReturns(const ExecStateScope *frames, ReturnStateList *states,
                            SymbolEnv *env) {
  // Return states are changed in place, so the list keeps its head and nothing is returned. The
  // frames form the inner loop, which gives each state the innermost release first.
  for (ReturnStateList *r = states; r != nullptr; r = r->next) {
    for (const ExecStateScope *f = frames; f != nullptr; f = f->next) {
      ReleaseScopeInReturnState(r, f, env);
    }
  }
}

// ---- Integer constants --------------------------------------------------------

// A constant or a negated constant; its sign and magnitude.
bool IntConst(const ExprVal *v, bool *negative, uint64_t *magnitude) {
  // The outputs are written only when the answer is true. Callers may read them only then.
  if (v == nullptr) return false;
  if (v->tag == EXPR_VAL_CONST) {
    *negative = false;
    *magnitude = v->const_value;
    return true;
  }
  // Just one negation directly over a constant counts: -(5) gives negative with magnitude 5, while
  // a double negation is treated as not constant.
  if (v->tag == EXPR_VAL_UNOP && v->unop.op == EXPR_UNOP_NEG && v->unop.operand != nullptr &&
      v->unop.operand->tag == EXPR_VAL_CONST) {
    *magnitude = v->unop.operand->const_value;
    *negative = *magnitude != 0;  // -0 is 0
    return true;
  }
  return false;
}

// a (taken) with left op right.
Assertion *WithProp(Assertion *a, int32_t op, const ExprVal *left, const ExprVal *right) {
  // The operands still belong to the value stacks of the evaluation states, so the proposition
  // gets its own copies and outlives those states.
  Prop *condition = PropNewCompare(op, ExprValDeepCopy(left), ExprValDeepCopy(right));
  // A condition the path holds already (if (x) inside if (x)) leaves it as
  // it was: the path keeps its size however often the condition is tested.
  for (const PropList *p = a->prop_list; p != nullptr; p = p->next) {
    if (PropositionCheckEqual(p->prop, condition)) {
      PropFree(condition);
      return a;
    }
  }
  AssertionAddProp(a, condition);
  return a;
}

// One more branch of state's assertion: its own at its last use when the
// caller gave it, else a copy.
Assertion *BranchOf(CexprExecState *state, bool last_use) {
  // Taking leaves null in the state, so the state and the new branch never both hold the same
  // assertion.
  return last_use ? std::exchange(state->assertion, nullptr) : AssertionDeepCopy(state->assertion);
}

// ValueSplit; with take, each state's assertion goes (not a copy of it) to
// the last branch made of it.
void SplitOnValues(CexprExecState *states, const CexprExecState *values, bool take,
                   SymState *origin, SymState **equal, SymState **other, SymbolEnv *env,
                   WitnessSet **witnesses);

}  // namespace

// ---- Transfers -------------------------------------------------------------------------------

void ControlFlowExec(SymState *source, SymState **target, const ExecStateScope *frames,
                     SymbolEnv *env) {
  // Nothing at all changes for a null source: a null target stays null and no strategies are
  // refreshed.
  if (source == nullptr) return;
  if (Tracing()) TraceHeading(4, "Control flow");
  TraceState("Before control flow:", source, env);
  if (source->t == WITH_VAL) {
    // One return state with a value is enough to make the source a value-returning one.
    bool has_value = false;
    if (source->with_val != nullptr) {
      for (ReturnStateList *r = source->with_val->states; r != nullptr; r = r->next) {
        if (r->value != nullptr) has_value = true;
      }
    }
    SymState *t = *target;
    if (t == nullptr) {
      *target = SymStateNewWithVal(nullptr);
    } else if (t->t == NORMAL && has_value) {
      // Branches in a NORMAL target have run to the end of the body without a return. Together
      // with a returned value that is an error, whereas a NORMAL target without branches is simply
      // replaced.
      if (t->normal != nullptr) {
        AddErrorHint(
            "At least one control-flow path reaches the end of the function without executing a "
            "return statement with a value.\n");
        AddErrorHint(
            "Other paths do return a value, so symbolic execution cannot merge the function "
            "result states.\n");
        const char *name = CurrentFunctionName(env);
        if (name != nullptr) {
          FatalSymexecError("Non-void function `%s' may reach the end without returning a value",
                            name);
        }
        FatalSymexecError("Non-void function may reach the end without returning a value");
      }
      SymStateFree(t);
      *target = SymStateNewWithVal(nullptr);
    } else if (t->t == NORMAL) {
      // No value is returned here, so falling off the end counts as a plain return: the target's
      // branches become one return group without a value. A target without branches gets no group.
      AssertionList *branches = t->normal;
      t->normal = nullptr;
      ReturnGroupList *group =
          branches != nullptr
              ? ReturnGroupNew(ReturnStateListTakingAssertions(branches), nullptr, nullptr)
              : nullptr;
      // The assertions have moved into the return states, which leaves only the list itself to
      // free.
      AssertionListFree(branches);
      SymStateSetWithVal(t, group);
    }
    // The release comes before the concatenation so that it touches the arriving return states and
    // not those already in the target.
    if (source->with_val != nullptr) ReleaseFramesInReturns(frames, source->with_val->states, env);
    (*target)->with_val = ReturnGroupListConcat(source->with_val, (*target)->with_val);
    // The target holds the groups now; without this, freeing the source below would free them too.
    source->with_val = nullptr;
  } else {
    if (*target == nullptr) {
      *target = SymStateNewNormal(nullptr);
    } else if ((*target)->t == WITH_VAL) {
      // The kinds mix in one order only: a NORMAL target can be turned into WITH_VAL above, but
      // normal branches cannot join a target that already holds returns.
      FatalSymexecError(
          "unexpected target state type in control flow exec, target type is WITH_VAL, but "
          "expected NORMAL");
    }
    // As with returns, only the arriving branches lose the storage of these frames; branches that
    // joined earlier went through their own release.
    source->normal = ReleaseFramesInList(frames, source->normal, env);
    (*target)->normal = AssertionListConcat((*target)->normal, source->normal);
    source->normal = nullptr;
    TraceState("After control flow:", *target, env);
  }
  SymStateFree(source);
  ControlFlowStrategyRefresh(*target, env);
  TraceState("After control flow:", *target, env);
}

void ControlFlowExecWithScopes(SymState *source, SymState **target, int32_t n, SymbolEnv *env) {
  // The copy ends after n frames, which is what stops the release loops. It is needed only during
  // the transfer and is freed right after it.
  ExecStateScope *frames =
      ExecStateScopeListCopy(env != nullptr ? env->exec_scopes : nullptr, n);
  ControlFlowExec(source, target, frames, env);
  ExecStateScopeListFree(frames);
}

void ControlFlowStrategyRefresh(const SymState *state, SymbolEnv *env) {
  if (state == nullptr || env == nullptr) return;
  if (state->t == NORMAL) {
    for (AssertionList *b = state->normal; b != nullptr; b = b->next) {
      scanAssertionArrayBuiltins(b->assertion, env);
    }
  } else {
    for (ReturnGroupList *g = state->with_val; g != nullptr; g = g->next) {
      for (ReturnStateList *r = g->states; r != nullptr; r = r->next) {
        scanAssertionArrayBuiltins(r->assertion, env);
      }
    }
  }
  // Loading follows the scans because it acts on the element types they have marked.
  loadTriggeredArrayStrategies(env);
  // The export stands first in the condition, so it runs whatever the two settings are; they only
  // decide whether the message is printed.
  if (exportRecordStrategies(env) && ParasExportRecordStrategyDir != nullptr &&
      ParasStrategyFilePath == nullptr) {
    printf("Successfully exported record strategies to %s\n", ParasExportRecordStrategyDir);
  }
}

// ---- Conditions ------------------------------------------------------------------------------

CexprExecStateSet *ExprStmtExec(SymState **state, const Cexpr *expr, SymbolEnv *env,
                                WitnessSet **witnesses) {
  SymState *s = *state;
  if (s == nullptr || s->t != NORMAL) {
    FatalInternalError("Internal check failed: %s (%s:%d)", "state->t == NORMAL",
                       "SymExec/middle_end/SymExecutor", 4707);
  }
  // The branches go to the evaluator and the state stays behind NORMAL but empty, a form CondSplit
  // accepts as its origin.
  AssertionList *branches = s->normal;
  s->normal = nullptr;
  CexprExecStateSet *set = ExprExecFromAssertions(branches, expr, env);
  WitnessSet *found = set->witnesses;
  set->witnesses = nullptr;  // checked and handed on below
  // Checking before the merge covers just the witnesses of this evaluation, not the ones the
  // caller has collected already.
  WitnessSetCheck(found, env);
  *witnesses = WitnessSetMerge(found, *witnesses);
  ReleaseStateTemps(set, env);
  return set;
}

namespace {

void SplitOnValues(CexprExecState *states, const CexprExecState *values, bool take,
                   SymState *origin, SymState **equal, SymState **other, SymbolEnv *env,
                   WitnessSet **witnesses) {
  AssertionList *eq = nullptr;
  AssertionList *ne = nullptr;
  // A branch that the values decide gains no fact: when the split that made
  // its state found that state not refuted and nothing ran on it since, the
  // answer stands (an else-if chain asked it twice per branch).
  std::vector<bool> eq_known;
  // Each flag vector gets one entry for each branch added to its list, so every append below needs
  // its matching push_back.
  std::vector<bool> ne_known;
  for (CexprExecState *e = states; e != nullptr; e = e->next) {
    for (const CexprExecState *c = values; c != nullptr; c = c->next) {
      // Earlier comparison values still need the state's assertion. With two values, the first
      // pair works on a copy and only the second may take the original.
      bool last_use = take && c->next == nullptr;
      const ExprVal *a = StackTop(e);
      const ExprVal *b = StackTop(const_cast<CexprExecState *>(c));
      if (a == nullptr || b == nullptr) FatalInternalError("ValueSplit: a state has no value");
      bool an = false, bn = false;
      uint64_t am = 0, bm = 0;
      bool a_const = IntConst(a, &an, &am);
      bool b_const = IntConst(b, &bn, &bm);
      // The second test catches constants that are written differently, such as 0 and a negated 0,
      // which agree in sign and magnitude.
      if (ExprValEqual(a, b) || (a_const && b_const && an == bn && am == bm)) {
        // The flag is read while the state still holds its assertion, before BranchOf may take it.
        eq_known.push_back(CexprExecStateCheckedAsIs(e));
        eq = AssertionListAppend(BranchOf(e, last_use), eq);
      } else if (!a_const || !b_const) {
        // For x against 3 one branch gains x == 3 and the other x != 3. The equal side must copy
        // first, because BranchOf may leave the state's assertion null.
        eq = AssertionListAppend(WithProp(AssertionDeepCopy(e->assertion), PROP_EQ, a, b), eq);
        ne = AssertionListAppend(WithProp(BranchOf(e, last_use), PROP_NEQ, a, b), ne);
        // Both branches have gained a proposition, so an earlier answer about the state no longer
        // covers them.
        eq_known.push_back(false);
        ne_known.push_back(false);
      } else {
        // Two different constants, such as 5 and 3, decide the pair: it goes to the other side
        // alone and gains no proposition.
        ne_known.push_back(CexprExecStateCheckedAsIs(e));
        ne = AssertionListAppend(BranchOf(e, last_use), ne);
      }
    }
  }
  if (*witnesses == nullptr) *witnesses = WitnessSetNew();
  eq = DiscardFalseBranches(eq, env, *witnesses, &eq_known);
  ne = DiscardFalseBranches(ne, env, *witnesses, &ne_known);
  *equal = SymStateNewNormal(eq);
  *other = SymStateNewNormal(ne);
  // The new branches hold assertions taken or copied from the evaluation states, so origin can go.
  // The two outputs are overwritten, not merged with what they held before.
  SymStateFree(origin);
}

}  // namespace

void ValueSplit(const CexprExecState *states, const CexprExecState *values, SymState *origin,
                SymState **equal, SymState **other, SymbolEnv *env, WitnessSet **witnesses) {
  // Without take nothing of the states changes.
  SplitOnValues(const_cast<CexprExecState *>(states), values, false, origin, equal, other, env,
                witnesses);
}

// The states keep their value stacks, but a state whose assertion was taken can no longer be
// executed on.
void ValueSplitTaking(CexprExecState *states, const CexprExecState *values, SymState *origin,
                      SymState **equal, SymState **other, SymbolEnv *env,
                      WitnessSet **witnesses) {
  SplitOnValues(states, values, true, origin, equal, other, env, witnesses);
}

// Equality with 0 means false, so when_false is passed in the equal position. A constant 7 yields
// a true branch only; an undecided x yields x == 0 on the false side and x != 0 on the true side.
void CondSplit(CexprExecState *states, SymState *origin, SymState **when_true,
               SymState **when_false, SymbolEnv *env, WitnessSet **witnesses) {
  if (origin == nullptr || origin->t != NORMAL) {
    FatalInternalError("Internal check failed: %s (%s:%d)",
                       "((struct SymState *)pre.ptr)->t == NORMAL",
                       "SymExec/middle_end/SymExecutor", 4762);
  }
  // A stand-alone comparison state with an empty assertion; the split reads nothing from it but
  // the value on top of its stack.
  CexprExecState *zero = CexprExecStateNew(AssertionNew(), nullptr, nullptr, BinderGroup{}, nullptr);
  StackPush(zero, ExprValNewConst(0));
  SplitOnValues(states, zero, true, origin, when_false, when_true, env, witnesses);
  // Propositions hold copies of the 0, so this state can be freed once the split is done.
  CexprExecStateFree(zero);
}

// ---- The statement tree's hook ------------------------------------------------------------------

namespace {

// ControlFlowExec takes the frames as a pointer to const, and function pointers with different
// parameter types do not convert, so this adapter supplies the non-const signature.
void TreeControlFlowExec(SymState *states, SymState **target, ExecStateScope *scopes,
                         SymbolEnv *env) {
  ControlFlowExec(states, target, scopes, env);
}

}  // namespace

void ControlFlowInstallHook() { PSTreeSetControlFlowExec(TreeControlFlowExec); }
