// Running a function body: its entry state, its verification context and
// the walk of its statement tree.
#include "SymExec/middle_end/PSTreeExec.h"

#include <cstdlib>
#include <vector>

#include "SymExec/VerifyReport.h"
#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/ControlFlow.h"
#include "SymExec/middle_end/PSExec.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower.h"
#include "assertions/lower_spec.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/nimbratype.h"

namespace {

const SpecInstance *Instances(const func_info *func) { return FuncDefInstanceList(func); }

// C compares a case label converted to the promoted type of the controlling
// expression: `case -1:` meets 4294967295 on an unsigned switch. A new
// expression; null when the label is already of that type.
Cexpr *CaseLabelInSwitchType(const Cexpr *label, const Cexpr *control) {
  // Null tells the caller to use the label as it stands. A missing expression or type is treated
  // like equal types.
  if (label == nullptr || control == nullptr || label->type == nullptr || control->type == nullptr ||
      NimbratypeEqual(label->type, control->type)) {
    return nullptr;
  }
  // Both parts are copied, so the cast can be freed as a whole without touching the statement
  // tree, which is evaluated again if the switch sits in a loop.
  return CexprNewCast(CexprDeepCopy(label), NimbratypeDeepCopy(control->type));
}

}  // namespace

// Builds one group of entry states for each specification instance and joins the groups in
// instance order. Instances are alternatives that run side by side in one list, so every branch
// must carry the name of its own specification.
AssertionList *FuncEntryState(const func_info *func, SymbolEnv *env) {
  InstallLocalListCallbacks();
  AssertionList *entry = nullptr;
  for (const SpecInstance *i = Instances(func); i != nullptr; i = i->next) {
    const OpenedFuncSpec *opened = &i->opened;
    AssertionList *states = AssertionListToAddressable(opened->require, env);
    for (AssertionList *s = states; s != nullptr; s = s->next) {
      Assertion *a = s->assertion;
      if (a == nullptr) continue;
      free(a->spec_name);
      a->spec_name = xstrdup(opened->spec->name);
      BinderGroupMerge(&a->context_binders, &opened->with_group);
      BinderGroupMerge(&a->context_binders, &opened->param_group);
      // The parameters and the cells the precondition owns hold values of
      // their types: every caller converted what it stored there.
      for (SepList *c = a->sep_list; c != nullptr; c = c->next) {
        if (c->sep->tag != SEP_DATA_AT) continue;
        StoreCTypeKind kind = c->sep->data_at.type->kind;
        // Relies on the enum order: the kinds from SCT_BOOL to SCT_U64 are taken as the ones with
        // a value range. Cells of other kinds get no range fact.
        if (kind < SCT_BOOL || kind > SCT_U64) continue;
        Nimbratype *type = StoreCTypeToNimbratype(c->sep->data_at.type);
        AssertionAddTypeRange(a, c->sep->data_at.value, type, env);
        NimbratypeFree(type);
      }
    }
    entry = AssertionListConcat(entry, states);
  }
  return entry;
}

// Copies each specification but replaces its return part by the opened one of the instance, so
// that the return check talks about the same opened variables as the entry states. The copied part
// is disposed of first, as it would otherwise leak.
FuncSpec *FuncRunSpecs(const func_info *func) {
  FuncSpec *head = nullptr;
  FuncSpec **link = &head;
  for (const SpecInstance *i = Instances(func); i != nullptr; i = i->next) {
    FuncSpec *spec = FuncSpecDeepCopy(i->opened.spec);
    SpecReturnPartDispose(&spec->post);
    SpecReturnPartCopy(&spec->post, &i->opened.post);
    *link = spec;
    link = &spec->next;
  }
  return head;
}

// Sets up what the statements of a run look up in the function's level: its open specifications
// and its named assertions. Returns null when the function has no instance; FuncRunReturnCheck and
// FuncRunLeave accept that null and do nothing. A second entry before FuncRunLeave is fatal.
FuncRun *FuncRunEnter(func_info *func, SymbolEnv *env) {
  if (Instances(func) == nullptr) return nullptr;
  EphemeralEnv *level = env->ephemeral;
  if (level == nullptr || level->current_function != func) {
    FatalInternalError("function verification context needs the function's level");
  }
  if (level->verify_specs != nullptr) {
    FatalInternalError("function verification context is already active");
  }
  FuncRun *run = static_cast<FuncRun *>(xmalloc(sizeof(FuncRun)));
  run->func = func;
  run->level = level;
  run->entry = FuncEntryState(func, env);
  run->specs = FuncRunSpecs(func);
  EnvVerifySpec **link = &level->verify_specs;
  for (const SpecInstance *i = Instances(func); i != nullptr; i = i->next) {
    auto *node = static_cast<EnvVerifySpec *>(xmalloc(sizeof(EnvVerifySpec)));
    // The name and both groups are borrowed from the instance list, so that list must outlive
    // these nodes.
    node->name = i->opened.spec->name;
    node->with_group = &i->opened.with_group;
    node->param_group = &i->opened.param_group;
    node->next = nullptr;
    *link = node;
    link = &node->next;
  }
  // A table the specification checks may have left belongs to no run.
  NamedAssertionTableFree(level->named_assertions);
  level->named_assertions =
      static_cast<NamedAssertionTable *>(xmalloc(sizeof(NamedAssertionTable)));
  level->named_assertions->entries = nullptr;
  // The entry states become known under the name "pre" before any statement runs. The list itself
  // stays with the run and is freed by FuncRunLeave, so a walk that consumes its entry state needs
  // a copy.
  NamedAssertionRecord(&level->named_assertions, "pre", run->entry, env);
  return run;
}

void FuncRunReturnCheck(const FuncRun *run, SymState *end, WitnessSet *set, SymbolEnv *env) {
  if (run == nullptr || end == nullptr) return;
  ReturnCheckWitCollect(end, run->specs, env, set);
}

// Must run while the same level is current. Nulling verify_specs is what allows the next
// FuncRunEnter on this level.
void FuncRunLeave(FuncRun *run, SymbolEnv *env) {
  if (run == nullptr) return;
  EphemeralEnv *level = run->level;
  if (env->ephemeral != level) {
    FatalInternalError("function verification context left from another level");
  }
  NamedAssertionTableFree(level->named_assertions);
  level->named_assertions = nullptr;
  EnvVerifySpecListFree(level->verify_specs);
  level->verify_specs = nullptr;
  AssertionListFree(run->entry);
  FuncSpecListFree(run->specs);
  free(run);
}

// ---- The walk ----------------------------------------------------------------------------------

namespace {

bool Tracing() { return ExecInfoOutput && !JsonOutput && !QuietOutput; }

const char kUnmatchedLoop[] =
    "some paths reach the loop without matching any loop invariant case. Add an invariant case for "
    "each reachable branch or direct the branch explicitly.";

// Empties a slot and hands its state to the caller. A loop can then fill the slot afresh on its
// next pass, and ReleaseRun does not free the state a second time.
SymState *Take(SymState **slot) {
  SymState *s = *slot;
  *slot = nullptr;
  return s;
}

// A null state and a state without branches both count as empty, so a caller that stops on this
// test still has to free the record.
bool Empty(const SymState *s) { return s == nullptr || SymStateIsEmpty(s); }

// Counts cases, not items: an item with two case names and an unnamed item give 3. Zero means that
// there is no invariant to close the loop.
int32_t InvCaseCount(const PartialStmt *inv) {
  int32_t n = 0;
  if (inv == nullptr || inv->kind != PS_INV) return 0;
  for (const ParsedAssertItem *it = inv->inv.items; it != nullptr; it = it->next) {
    n += it->case_names != nullptr ? StringListLength(it->case_names) : 1;
  }
  return n;
}

// Walks the tree with one state in hand. A method that runs nodes consumes the state it gets and
// returns what falls through to the next node, null when nothing does. States that jump are parked
// in slots of the tree nodes and picked up where the jump lands, while proof obligations gather in
// *witnesses_.
class Walk {
 public:
  Walk(ASTBuilder *builder, SymbolEnv *env, WitnessSet **witnesses)
      : builder_(builder), env_(env), witnesses_(witnesses) {}

  // Runs the chain that starts at head on state (consumed); the state that
  // falls off its end.
  SymState *Chain(PSTreeNode *head, SymState *state) {
    for (PSTreeNode *n = head; n != nullptr; n = n->next) {
      if (n->kind == PSN_END) break;
      // Once no state is left, statements are skipped without being executed. A label is still
      // visited, because a goto may have parked states there that bring the chain back to life.
      if (Empty(state) && n->kind != PSN_LABEL) {
        SymStateFree(state);
        state = nullptr;
        continue;
      }
      state = Node(n, state);
    }
    return state;
  }

  void CheckAndMerge(WitnessSet *fresh) {
    // Obligations are checked while they are still apart and only then joined to the function's
    // set. The callers do not touch fresh after this call.
    WitnessSetCheck(fresh, env_);
    *witnesses_ = WitnessSetMerge(*witnesses_, fresh);
  }

  // Opens a frame and its semantic scope.
  void Enter() {
    EnvExecStateScopePush(env_);
    EnvPushScope(env_);
    depth_++;
  }
  void Leave() {
    // Undoes Enter in the reverse order. States that leave the frame must be sent on before this
    // call, while the frame's scopes are still open.
    depth_--;
    EnvPopScope(env_);
    EnvExecStateScopePop(env_);
  }

  // A nested declaration is visible by name to the statements after it in
  // its scope (a string initialisation looks its array up).
  void BindDeclared(const PartialStmt *stmt) {
    // Declarations directly in the function's outermost chain are not bound here; only frames
    // opened by Enter count.
    if (depth_ == 0 || stmt->kind != PS_LOCAL_DECL) return;
    for (const PartialDeclList *d = stmt->decls.list; d != nullptr; d = d->next) {
      if (d->decl != nullptr && d->decl->var != nullptr) EnvBindLocalProgVar(d->decl->var, env_);
    }
  }

  SymState *Exec(PartialStmt *stmt, SymState *state) {
    // A missing statement leaves the state as it is, so Loop can pass a loop's invariant here
    // without testing for it.
    if (stmt == nullptr) return state;
    if (stmt->kind == PS_PRINT_BREAKPOINT) {
      if (Tracing()) SymStatePrint(state, env_);
      return state;
    }
    BindDeclared(stmt);
    SymState *post = nullptr;
    // The answer of PSExec is not needed: Chain and Loop see from an empty post state that
    // execution does not continue.
    PSExec(state, &post, stmt, env_, witnesses_);
    return post;
  }

  // Condition split: the true and false states of state (consumed).
  void Split(const Cexpr *cond, SymState *state, SymState **t, SymState **f) {
    // A missing condition, as in `for (;;)`, counts as true: the whole state goes to the true
    // side, and the loop can be left only by a jump.
    if (cond == nullptr) {
      *t = state;
      *f = nullptr;
      return;
    }
    // The state is passed by address because evaluation may replace it, so the split has to use
    // the variable as it stands after the call.
    CexprExecStateSet *set = ExprStmtExec(&state, cond, env_, witnesses_);
    WitnessSet *fresh = nullptr;
    CondSplit(set->states, state, t, f, env_, &fresh);
    CheckAndMerge(fresh);
    CexprExecStateSetRelease(set);
  }

  SymState *Node(PSTreeNode *n, SymState *state) {
    switch (static_cast<PSTreeNodeKind>(n->kind)) {
      case PSN_SIMPLE:
        return Exec(n->stmt, state);
      case PSN_BREAK:
      case PSN_CONTINUE:
        // Closes the frames between the jump and its target and adds the states to the target's
        // slot. Nothing falls through, hence null.
        ControlFlowExecWithScopes(state, n->jump.target, n->jump.exit_depth, env_);
        return nullptr;
      case PSN_RETURN: {
        // The return statement itself runs first, with its scopes still open, and only its post
        // state goes to the return slot.
        SymState *post = Exec(n->stmt, state);
        ControlFlowExecWithScopes(post, n->ret.target, -1, env_);
        return nullptr;
      }
      case PSN_GOTO:
        return Goto(n, state);
      case PSN_LABEL: {
        // States parked by gotos join the state that falls into the label. The slot is emptied so
        // that the same arrivals are not run twice.
        SymState *arrived = Take(&n->label.states);
        ControlFlowExec(arrived, &state, nullptr, env_);
        return state;
      }
      case PSN_WHILE:
      case PSN_FOR:
        return Loop(n, state, false);
      case PSN_DO_WHILE:
        return Loop(n, state, true);
      case PSN_IF:
        return If(n, state);
      case PSN_BRANCH_HEAD:
        return state;
      case PSN_END:
        return state;
      case PSN_SWITCH:
        return Switch(n, state);
      case PSN_CASE:
      case PSN_DEFAULT:
        // Switch goes through its labels itself and never passes one to Node, so a label seen here
        // stands outside a switch body's top level.
        FatalInternalError("case label outside its switch reached execution");
      case PSN_BLOCK:
        return Block(n, state);
    }
    FatalInternalError("PSTreeExecFunction: unknown tree node tag %d", n->kind);
  }

  SymState *Block(PSTreeNode *n, SymState *state) {
    Enter();
    SymState *out = Chain(n->block.body, state);
    // What falls off the end goes through the block's own slot, joining anything already there.
    // This must precede Leave, since it closes the scope that Enter opened.
    ControlFlowExecWithScopes(out, &n->block.states, 1, env_);
    Leave();
    return Take(&n->block.states);
  }

  // A chain run in a frame of its own, its fall-through joined into *join.
  void Framed(PSTreeNode *head, SymState *state, SymState **join) {
    // Works like Block, but the fall-through is added to a slot of the caller's choice, so several
    // chains can meet in one join: both arms of an if, or a loop body and its continues.
    Enter();
    SymState *out = Chain(head, state);
    ControlFlowExecWithScopes(out, join, 1, env_);
    Leave();
  }

  // Runs each arm only if some state reaches it and joins what falls out of both. When both arms
  // end in jumps, the join stays null and Chain skips what follows.
  SymState *If(PSTreeNode *n, SymState *state) {
    SymState *t = nullptr;
    SymState *f = nullptr;
    Split(n->stmt != nullptr ? n->stmt->cond.exec : nullptr, state, &t, &f);
    SymState *join = nullptr;
    if (!Empty(t)) {
      Framed(n->branch.then_branch, t, &join);
    } else {
      SymStateFree(t);
    }
    if (n->branch.else_branch != nullptr) {
      if (!Empty(f)) {
        Framed(n->branch.else_branch, f, &join);
      } else {
        SymStateFree(f);
      }
    } else {
      // Without an else, the states where the condition is false go straight to the join.
      ControlFlowExec(f, &join, nullptr, env_);
    }
    return join;
  }

  SymState *Goto(PSTreeNode *n, SymState *state) {
    ControlFlowExec(state, &n->go.states, nullptr, env_);
    // A goto inside a loop body can run more than once, so the scopes saved by the earlier run are
    // freed before the current ones are copied.
    ExecStateScopeListFree(n->go.scopes);
    n->go.scopes = ExecStateScopeListCopy(env_->exec_scopes, -1);
    PSTreeNode *label = nullptr;
    for (JumpRecord *r = builder_->context->labels; r != nullptr; r = r->next) {
      // The goto knows its label only by the address of the label's state slot, so the label node
      // is found by comparing addresses.
      if (r->node != nullptr && &r->node->label.states == n->go.target) label = r->node;
    }
    if (label == nullptr) FatalInternalError("goto target label not found");
    PSTreeGotoTransfer(builder_, label, env_);
    return nullptr;
  }

  // Repeats invariant, condition, body and step until no state comes round again. With body_first
  // the body runs ahead of the invariant, which then stands just before the condition. Exits by a
  // false condition and by break meet in break_states, which is the result.
  SymState *Loop(PSTreeNode *n, SymState *state, bool body_first) {
    PartialStmt *head = n->stmt;
    const Cexpr *cond = nullptr;
    PartialStmt *step = nullptr;
    if (head != nullptr && head->kind == PS_FOR_COND_STEP) {
      cond = head->cond_step.exec;
      step = head->cond_step.step;
    } else if (head != nullptr) {
      cond = head->cond.exec;
    }
    int32_t cases = InvCaseCount(n->loop.inv);
    int32_t arrivals = 0;
    for (int32_t pass = 0;; pass++) {
      // A backstop for an invariant that keeps letting states through. With 2 cases, passes 0 to 4
      // may run and pass 5 is fatal.
      if (cases > 0 && pass > cases + 2) {
        FatalInternalError("loop invariant did not close after %d passes", pass);
      }
      if (body_first) {
        Framed(n->loop.body, state, &n->loop.continue_states);
        state = Take(&n->loop.continue_states);
      }
      // Without an invariant, only arrivals that carry states are counted. The first two may go on
      // and the third is fatal.
      if (!Empty(state) && cases == 0 && ++arrivals >= 3) {
        // A branch matched before the loop stays matched: it would go round
        // for ever.
        if (n->start_loc != nullptr) SetCurrentLocationFrom(n->start_loc);
        FatalSymexecError("%s", kUnmatchedLoop);
      }
      state = Exec(n->loop.inv, state);
      // Has to come before the empty test below: when no case accepts any branch, the state is
      // empty too, and leaving the loop then would drop those branches silently.
      SymState *unmatched = InvariantTakeUnmatched(n->loop.inv);
      if (!Empty(unmatched)) FatalSymexecError("%s", kUnmatchedLoop);
      SymStateFree(unmatched);
      if (Empty(state)) {
        SymStateFree(state);
        break;
      }
      SymState *t = nullptr;
      SymState *f = nullptr;
      Split(cond, state, &t, &f);
      // The states that fail the condition join those that left by break, also on later passes, so
      // the slot collects the exits of the whole loop.
      ControlFlowExec(f, &n->loop.break_states, nullptr, env_);
      if (Empty(t)) {
        SymStateFree(t);
        break;
      }
      if (body_first) {
        state = t;
        continue;
      }
      // The body's fall-through and its continue states meet in one slot. The step therefore runs
      // once on both, as a continue in a for loop requires.
      Framed(n->loop.body, t, &n->loop.continue_states);
      state = Take(&n->loop.continue_states);
      if (step != nullptr) state = Exec(step, state);
    }
    return Take(&n->loop.break_states);
  }

  SymState *Switch(PSTreeNode *n, SymState *state) {
    // Works in three stages: run what stands before the first label, sort the states by the label
    // they enter at, then run the bodies in order. The frame opened here spans all of them, so a
    // declaration before the first label is visible in every body.
    Enter();
    // Declarations before the first label.
    PSTreeNode *first = n->sw.body;
    while (first != nullptr && first->kind != PSN_CASE && first->kind != PSN_DEFAULT &&
           first->kind != PSN_END) {
      if (first->kind != PSN_BRANCH_HEAD) state = Node(first, state);
      first = first->next;
    }
    // Which label each state enters by.
    std::vector<SymState *> entries;
    SymState *rest = nullptr;
    if (!Empty(state)) {
      CexprExecStateSet *value = ExprStmtExec(&state, n->stmt->cond.exec, env_, witnesses_);
      SymStateFree(state);
      // The evaluated states, each with the switch value on its stack, are taken out of the set.
      // From here on pending holds the states that have matched no label so far.
      CexprExecState *pending = value->states;
      value->states = nullptr;
      for (PSTreeNode *c = first; c != nullptr && c->kind != PSN_END; c = c->next) {
        // A default only reserves its place, which keeps the index in entries equal to the label's
        // position. Its states are known only after all case labels have been tried, wherever the
        // default stands.
        if (c->kind != PSN_CASE) {
          entries.push_back(nullptr);
          continue;
        }
        Cexpr *converted = CaseLabelInSwitchType(c->case_node.piece->cond.exec, n->stmt->cond.exec);
        const Cexpr *label_expr = converted != nullptr ? converted : c->case_node.piece->cond.exec;
        SymState *matched = nullptr;
        CexprExecState *left = nullptr;
        for (CexprExecState *e = pending; e != nullptr; e = e->next) {
          // The pending state is done with once split: one borrows its
          // assertion, and the split's last branch takes it.
          CexprExecState *one = CexprExecStateNew(e->assertion, nullptr, nullptr, BinderGroup{},
                                                  nullptr);
          // The value is copied because the original is needed again below, for the states that do
          // not match this label.
          StackPush(one, ExprValDeepCopy(StackTop(e)));
          // A constant label reads the state only for its range's witness:
          // it is evaluated on the pending state itself, not on a copy.
          bool constant = label_expr->t == C_CONST;
          AssertionList *at = AssertionListPrepend(
              constant ? e->assertion : AssertionDeepCopy(e->assertion), nullptr);
          CexprExecStateSet *label = ExprExecFromAssertions(at, label_expr, env_);
          if (constant) {
            // The shortcut holds only if evaluation gave back the one borrowed assertion. Anything
            // else would break the ownership steps that follow, so it is fatal.
            if (label->states == nullptr || label->states->next != nullptr ||
                label->states->assertion != e->assertion) {
              FatalInternalError("a constant case label changed the state it was read in");
            }
            // The assertion still belongs to the pending state, so it is detached before the
            // label's set is released.
            label->states->assertion = nullptr;
          }
          // The witnesses of the label's evaluation move to fresh, where the split adds its own,
          // so both are checked together.
          WitnessSet *fresh = label->witnesses;
          label->witnesses = nullptr;
          SymState *eq = nullptr;
          SymState *ne = nullptr;
          ValueSplitTaking(one, label->states, SymStateNewNormal(nullptr), &eq, &ne, env_, &fresh);
          // When the split has taken the assertion, the pending state must forget it too, or
          // freeing the pending list would free it again.
          if (one->assertion == nullptr) e->assertion = nullptr;
          CheckAndMerge(fresh);
          CexprExecStateSetRelease(label);
          ControlFlowExec(eq, &matched, nullptr, env_);
          for (AssertionList *b = ne != nullptr ? ne->normal : nullptr; b != nullptr; b = b->next) {
            // The states that differ from the label go on to the next one with the same switch
            // value. Their assertions move over, so the cells left in ne are nulled.
            left = CexprExecStateAppend(left, b->assertion,
                                        ExprValListAppend(ExprValDeepCopy(StackTop(e)), ExprValListNew()),
                                        nullptr, BinderGroup{});
            b->assertion = nullptr;
          }
          SymStateFree(ne);
          // If the split did not take the assertion, it is still owned by the pending state and is
          // freed with that list, not here.
          one->assertion = nullptr;
          CexprExecStateFree(one);
        }
        CexprExecStateListFree(pending);
        CexprFree(converted);
        // With `case 1` and `case 2`, pending holds the states with a value other than 1 after the
        // first label, and those with neither 1 nor 2 after the second.
        pending = left;
        entries.push_back(matched);
      }
      rest = SymStateNewNormal(CexprExecStateListAssertionsCopy(pending));
      CexprExecStateListFree(pending);
      CexprExecStateSetRelease(value);
    }
    // The default body takes what matched no label.
    size_t index = 0;
    bool has_default = false;
    for (PSTreeNode *c = first; c != nullptr && c->kind != PSN_END; c = c->next, index++) {
      if (c->kind == PSN_DEFAULT) {
        has_default = true;
        ControlFlowExec(rest, &entries[index], nullptr, env_);
        rest = nullptr;
      }
    }
    // Without a default, the states that matched no label skip all bodies and leave the switch as
    // if by break.
    if (!has_default) ControlFlowExecWithScopes(rest, &n->sw.break_states, 1, env_);
    // Bodies in order, falling through.
    SymState *fall = nullptr;
    index = 0;
    for (PSTreeNode *c = first; c != nullptr && c->kind != PSN_END; c = c->next, index++) {
      SymState *in = fall;
      fall = nullptr;
      // A body starts with what fell out of the body before it, joined with the states that enter
      // at its own label. It is walked even without any state, since a label inside may have goto
      // arrivals.
      ControlFlowExec(index < entries.size() ? entries[index] : nullptr, &in, nullptr, env_);
      PSTreeNode *body = c->kind == PSN_CASE ? c->case_node.body : c->dflt.body;
      Framed(body, in, &fall);
    }
    // The fall-through of the last body joins the breaks, closing the switch's frame on the way.
    ControlFlowExecWithScopes(fall, &n->sw.break_states, 1, env_);
    Leave();
    return Take(&n->sw.break_states);
  }

 private:
  ASTBuilder *builder_;
  SymbolEnv *env_;
  // A pointer to the caller's variable, because each merge may replace the set.
  WitnessSet **witnesses_;
  int32_t depth_ = 0;  // frames open below the root
};

// After the run: every state left in a slot.
void ReleaseRun(PSTreeNode *node) {
  // Goes through the whole tree and frees what is still parked. Breaks, continues and returns only
  // point at slots that belong to other nodes, so they have nothing of their own to free.
  for (; node != nullptr; node = node->next) {
    switch (static_cast<PSTreeNodeKind>(node->kind)) {
      case PSN_SIMPLE:
      case PSN_BREAK:
      case PSN_CONTINUE:
      case PSN_RETURN:
      case PSN_BRANCH_HEAD:
      case PSN_END:
        break;
      case PSN_GOTO:
        SymStateFree(Take(&node->go.states));
        ExecStateScopeListFree(node->go.scopes);
        node->go.scopes = nullptr;
        break;
      case PSN_LABEL:
        SymStateFree(Take(&node->label.states));
        break;
      case PSN_WHILE:
      case PSN_FOR:
      case PSN_DO_WHILE:
        SymStateFree(Take(&node->loop.break_states));
        SymStateFree(Take(&node->loop.continue_states));
        ReleaseRun(node->loop.body);
        break;
      case PSN_IF:
        ReleaseRun(node->branch.then_branch);
        ReleaseRun(node->branch.else_branch);
        break;
      case PSN_SWITCH:
        SymStateFree(Take(&node->sw.break_states));
        ReleaseRun(node->sw.body);
        break;
      case PSN_CASE:
        ReleaseRun(node->case_node.body);
        break;
      case PSN_DEFAULT:
        ReleaseRun(node->dflt.body);
        break;
      case PSN_BLOCK:
        SymStateFree(Take(&node->block.states));
        ReleaseRun(node->block.body);
        break;
    }
  }
}

}  // namespace

// Consumes entry and runs the body as one chain, not through Block, so the walk's depth stays 0
// for the outermost statements. The end state joins what falls off the closing brace with the
// states parked in the root's slot, and the return check then covers both at once.
void PSTreeExecFunction(SymState *entry, ASTBuilder *builder, FuncSpec *instances, SymbolEnv *env,
                        WitnessSet **witnesses) {
  ControlFlowInstallHook();
  if (*witnesses == nullptr) *witnesses = WitnessSetNew();
  PSTreeNode *root = builder->root;
  ExecScopeEnter(nullptr, nullptr, env);
  Walk walk(builder, env, witnesses);
  SymState *out = walk.Chain(root->block.body, entry);
  // The closing brace is where the end-of-function checks stand.
  if (root->end_loc != nullptr) SetCurrentLocationFrom(root->end_loc);
  SymState *end = nullptr;
  ControlFlowExecWithScopes(out, &end, 1, env);
  ControlFlowExec(Take(&root->block.states), &end, nullptr, env);
  if (end != nullptr) {
    // The JSON report reads the end state after its checks; nothing else does.
    if (JsonOutput) {
      ReturnCheckWitCollect(end, instances, env, *witnesses);
    } else {
      ReturnCheckWitCollectTaking(end, instances, env, *witnesses);
    }
  }
  // The JSON report shows where the function ended.
  if (JsonOutput) VerifyReportSetOutcome(VerifyReportCurrent(), end);
  SymStateFree(end);
  // Takes the witness set as well, so the caller's set is complete only after this call.
  ExecScopeLeave(env, witnesses);
  ReleaseRun(root);
  // The records have to last for the whole walk, since loop passes rely on them to tell a first
  // execution from a later one. Clearing them lets another run of the tree start afresh.
  StmtRuntimeRecordsRelease(root);
}
