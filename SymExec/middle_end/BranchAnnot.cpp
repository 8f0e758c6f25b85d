// The branch annotations. Every obligation a step claims (a local
// specification, a rewrite by a strategy, an impossible branch, an exhaustive
// split, a join) becomes a witness of the step, so nothing the proof author
// writes is trusted unchecked.
#include "SymExec/middle_end/BranchAnnot.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/InlineAsmAssertion.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/InvMerge.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower_spec.h"
#include "assertions/nameless.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/parse_render.h"
#include "frontend/parse_tree.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "smt/entail.h"
#include "strategy/strategy_solver.h"
#include "strategy/unify.h"

namespace {

// Carries out the proof annotations that reshape the set of symbolic branches, such as renaming,
// clearing, splitting or joining them. BranchAnnotExec picks the handler by statement kind, and
// each handler takes the states over and returns an outcome with the new states and the witnesses
// of the step. Selecting handlers either test each state's branch name in turn, or split the list
// into selected and remaining branches and put it together again with PutBack. Joining is the
// longest path: the given variables are aligned, each branch is solved against the annotation, and
// PartialBranchJoin then keeps what the solved branches have in common. Mistakes in an annotation
// end in fatal errors, not in a partial result.
bool Tracing() { return ExecInfoOutput && !JsonOutput && !QuietOutput; }

// Internal solver calls run with the trace off.
class TraceOff {
 public:
  TraceOff() : saved_(ExecInfoOutput) { ExecInfoOutput = 0; }
  ~TraceOff() { ExecInfoOutput = saved_; }
  TraceOff(const TraceOff &) = delete;
  TraceOff &operator=(const TraceOff &) = delete;

 private:
  int32_t saved_;
};

// Witnesses made while this lives are recorded, not checked at once: the
// statement's own check decides them.
class ImmediateCheckOff {
 public:
  ImmediateCheckOff() : saved_(ParasFullAuto) { ParasFullAuto = 0; }
  ~ImmediateCheckOff() { ParasFullAuto = saved_; }
  ImmediateCheckOff(const ImmediateCheckOff &) = delete;
  ImmediateCheckOff &operator=(const ImmediateCheckOff &) = delete;

 private:
  int32_t saved_;
};

void RequireAnalysed(const PartialStmt *stmt, const char *message) {
  if (!stmt->checked) FatalInternalError("%s", message);
}

char *JoinedNames(const StringList *names) {
  if (names == nullptr) return xstrdup("");
  return StringListJoinBlank(names);
}

StringList *OneScope(const char *name) { return StringListAppend(xstrdup(name), nullptr); }

// Puts the core scope ahead of the scopes named in the annotation, so a clause with a and b gives
// core, a, b and a missing clause gives core alone. The names are copied; the parsed list is left
// to the statement.
StringList *CoreThen(const StringList *scopes) {
  StringList *out = OneScope("core");
  if (scopes != nullptr) {
    for (const StringListNode *n = scopes->head; n != nullptr; n = n->next) {
      out = StringListAppend(xstrdup(n->str), out);
    }
  }
  return out;
}

int32_t Length(const AssertionList *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// The old name is freed before the new one is copied, so name must not point to this assertion's
// own spec_name. BranchJoinExec meets this by taking the name from the selected states and setting
// it on others.
void SetSpecName(Assertion *a, const char *name) {
  if (name == nullptr) FatalInternalError("cannot clear a symbolic state's specification name");
  free(a->spec_name);
  a->spec_name = xstrdup(name);
}

// ---- Selecting branches and putting them back ----------------------------------

// Consumes the selection's rest and positions and fresh: the branches put
// back in their places (with at_first, all of fresh at the first selected
// place).
AssertionList *PutBack(BranchSelection *sel, AssertionList *fresh, bool at_first) {
  AssertionList *out = at_first ? BranchSelectionInsertAt(sel->positions, fresh, sel->rest)
                                : BranchSelectionRebuild(sel->positions, fresh, sel->rest);
  IntListFree(sel->positions);
  sel->positions = nullptr;
  sel->rest = nullptr;
  return out;
}

// ---- Existentials by name ------------------------------------------------------------

// The variable the name denotes in scope is that very variable.
bool ScopeBound(const BinderDecl *decl, SymbolEnv *env) {
  if (decl->name == nullptr) return false;
  LogicVar *var = EnvLookupLogicVar(decl->name, env);
  return var != nullptr && var->id == decl->id;
}

// Joining matches existentials across branches by name, so one without a name could not be paired
// and is refused at once.
const char *NamedOrFatal(const BinderDecl *decl) {
  if (decl->name == nullptr || decl->name[0] == '\0') {
    FatalSymexecError("partial Branch join requires named exists variables");
  }
  return decl->name;
}

// Returns the first declaration with that name and skips unnamed ones. The pointer leads into the
// assertion's own group, so it must not be used after a substitution has changed that group.
BinderDecl *FindExistByName(Assertion *a, const char *name) {
  for (size_t i = 0; i < BinderGroupSize(&a->exist_list); i++) {
    BinderDecl *d = BinderGroupAt(&a->exist_list, i);
    if (d->name != nullptr && strcmp(d->name, name) == 0) return d;
  }
  return nullptr;
}

bool GivenHasName(Assertion *a, const char *name) {
  for (size_t i = 0; i < BinderGroupSize(&a->given_vars); i++) {
    BinderDecl *d = BinderGroupAt(&a->given_vars, i);
    if (d->name != nullptr && strcmp(d->name, name) == 0) return true;
  }
  return false;
}

// 1 when the condition (one lowered assertion) holds in the branch: both
// are copied, the condition's atoms are solved away and its propositions
// proved.
bool ConditionHolds(const Assertion *branch, const Assertion *condition, SymbolEnv *env) {
  TraceOff quiet;
  Assertion *source = AssertionDeepCopy(branch);
  // Both sides are copied because solving consumes their atoms, and BranchNameExec tests the same
  // branch against several conditions.
  Assertion *target = AssertionDeepCopy(condition);
  SolveResultFree(solveEntailmentWithCore(source, target, env, nullptr));
  SolveResult *unified = unifySolveEntailment(source, target, env);
  bool holds = false;
  // Heap atoms or function specifications left over in the target mean that the branch does not
  // provide them, so the condition fails without its propositions being tried. Propositions are
  // proved last, from what is left of the source after the atoms were matched.
  if (unified != nullptr && target->sep_list == nullptr &&
      (target->fp_spec_list == nullptr || target->fp_spec_list->head == nullptr)) {
    SolveResultFree(solveEntailmentTagcancel(source, target, env));
    PropEntailResult *r = PropEntail(source->prop_list, target->prop_list, env);
    holds = r != nullptr && r->status == 1;
    PropEntailResultFree(r);
  }
  SolveResultFree(unified);
  AssertionFree(source);
  AssertionFree(target);
  return holds;
}

// The conjunction of the list (true when empty), as a new proposition.
Prop *Conjunction(const PropList *props) {
  Prop *out = nullptr;
  for (const PropList *p = props; p != nullptr; p = p->next) {
    Prop *copy = PropDeepCopy(p->prop);
    out = out == nullptr ? copy : PropNewBinop(PROP_AND, out, copy);
  }
  return out != nullptr ? out : PropNewTrue();
}

}  // namespace

// ---- Services -------------------------------------------------------------------

AssertionList *WhichImpliesSelectStates(const AssertionList *list, const StringList *selectors) {
  return FilterBranchesByName(list, selectors);
}

// Parsed items and resolved ids are walked in step, the nth id belonging to the nth item, and a
// surplus on either side is an internal error. The entries keep pointers to the parsed items, so
// the result must not outlive the statement.
GivenResolved *GivenClauseResolve(const char *spec_name, const ParsedGiven *items,
                                  const IdList *ids, SymbolEnv *env) {
  GivenResolved *head = nullptr;
  GivenResolved **tail = &head;
  const IdList *id = ids;
  for (const ParsedGiven *item = items; item != nullptr; item = item->next, id = id->next) {
    if (id == nullptr) FatalInternalError("given clause has no semantic result.");
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(id->id), env);
    if (var == nullptr) FatalInternalError("resolved given variable does not exist.");
    // With a specification name the variable is bound for that specification alone; without one
    // its name becomes visible in the general scope.
    if (spec_name != nullptr) {
      EnvBindGivenForSpec(var, spec_name, &env->ephemeral);
    } else {
      EnvBindLogicVarName(var, env);
    }
    auto *r = static_cast<GivenResolved *>(xmalloc(sizeof(GivenResolved)));
    r->item = item;
    r->id = var->id;
    r->next = nullptr;
    *tail = r;
    tail = &r->next;
  }
  if (id != nullptr) {
    GivenResolvedListFree(head);
    FatalInternalError("given semantic result count mismatch.");
  }
  return head;
}

// Frees the list nodes only. The parsed items they point to belong to the statement.
void GivenResolvedListFree(GivenResolved *list) {
  while (list != nullptr) {
    GivenResolved *next = list->next;
    free(list);
    list = next;
  }
}

// Keeps as given only the variables that every selected branch has and turns the others into
// existentials of their own branch. With givens a, b in one branch and b, c in another, both keep
// b, while a and c become existentials in the first and second. The annotation can then be lowered
// against branches that agree on their givens.
void JoinGivenNormalize(AssertionList *selected, SymbolEnv *env) {
  (void)env;
  if (selected == nullptr) return;
  Assertion *first = selected->assertion;
  std::vector<int32_t> common;
  for (size_t i = 0; i < BinderGroupSize(&first->given_vars); i++) {
    int32_t id = BinderGroupAt(&first->given_vars, i)->id;
    bool everywhere = true;
    for (AssertionList *n = selected->next; n != nullptr && everywhere; n = n->next) {
      everywhere = BinderGroupFindById(&n->assertion->given_vars, id) != nullptr;
    }
    if (everywhere) common.push_back(id);
  }
  for (AssertionList *n = selected; n != nullptr; n = n->next) {
    Assertion *a = n->assertion;
    BinderGroup kept;
    BinderGroup moved;
    BinderGroupInit(&kept);
    BinderGroupInit(&moved);
    // The kept variables are added in the order of the first branch, so all branches end up with
    // the same list in the same order.
    for (int32_t id : common) BinderGroupAddCopy(&kept, BinderGroupFindById(&a->given_vars, id));
    for (size_t i = 0; i < BinderGroupSize(&a->given_vars); i++) {
      BinderDecl *d = BinderGroupAt(&a->given_vars, i);
      if (BinderGroupFindById(&kept, d->id) == nullptr) BinderGroupAddCopy(&moved, d);
    }
    // The old group can be freed here because kept and moved hold copies of its declarations.
    BinderGroupFree(&a->given_vars);
    a->given_vars = kept;
    BinderGroupMergeFront(&a->exist_list, &moved);
    BinderGroupFree(&moved);
  }
}

// Finds the counterpart of one branch's existential in another branch. A variable that its name
// denotes in scope is matched by id; any other is matched by name, skipping scope-bound ones so
// that a local x is never paired with the x in scope. Null means that this branch has no
// counterpart.
BinderDecl *JoinFindExist(Assertion *branch, int32_t id, SymbolEnv *env) {
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr || var->name == nullptr) {
    FatalSymexecError("partial Branch join requires named exists variables");
  }
  LogicVar *bound = EnvLookupLogicVar(var->name, env);
  if (bound != nullptr && bound->id == id) return BinderGroupFindById(&branch->exist_list, id);
  for (size_t i = 0; i < BinderGroupSize(&branch->exist_list); i++) {
    BinderDecl *d = BinderGroupAt(&branch->exist_list, i);
    if (strcmp(NamedOrFatal(d), var->name) == 0 && !ScopeBound(d, env)) return d;
  }
  return nullptr;
}

// Reads the branches and returns a new assertion. Existentials shared by all branches become
// common ones, those private to a branch are removed with the propositions about them, and the
// branches must then agree on heap, locals and function specifications. Of the propositions, only
// those found in every branch survive, so the result claims no more than each branch does.
Assertion *PartialBranchJoin(const AssertionList *branches, SymbolEnv *env) {
  if (branches == nullptr) FatalInternalError("partial Branch join without branches");
  const char *spec = nullptr;
  if (!AssertionListCommonSpecName(branches, &spec)) {
    FatalSymexecError("selected branches from different function specifications cannot be joined");
  }
  // All changes are made on a copy, because the caller still owns the branches it passed in.
  AssertionList *work = AssertionListDeepCopy(branches);
  // Names are unique within each branch (unless one is the scoped variable).
  for (AssertionList *n = work; n != nullptr; n = n->next) {
    BinderGroup *ex = &n->assertion->exist_list;
    for (size_t i = 0; i < BinderGroupSize(ex); i++) {
      BinderDecl *a = BinderGroupAt(ex, i);
      NamedOrFatal(a);
      for (size_t j = i + 1; j < BinderGroupSize(ex); j++) {
        BinderDecl *b = BinderGroupAt(ex, j);
        if (strcmp(a->name, NamedOrFatal(b)) != 0) continue;
        // Two existentials of one name are accepted if either is the variable in scope, as
        // JoinFindExist tells these apart by id. Two plain ones called x would make the pairing by
        // name ambiguous.
        if (ScopeBound(a, env) || ScopeBound(b, env)) continue;
        FatalSymexecError("partial Branch join has duplicate exists name `%s'", a->name);
      }
    }
  }
  // The joint existentials: per joint variable of the first branch, its
  // counterpart in each branch (the first's own id in the first).
  struct Joint {
    int32_t id;                      // the variable of the joined branch
    std::string name;
    CoreType *type;                  // one reference, released at the end
    std::vector<int32_t> in_branch;  // counterpart per branch
  };
  std::vector<Joint> joints;
  Assertion *first = work->assertion;
  for (size_t i = 0; i < BinderGroupSize(&first->exist_list); i++) {
    BinderDecl *x = BinderGroupAt(&first->exist_list, i);
    Joint joint{x->id, x->name, CoreTypeRetain(x->type), {x->id}};
    bool everywhere = true;
    for (AssertionList *n = work->next; n != nullptr; n = n->next) {
      BinderDecl *c = JoinFindExist(n->assertion, x->id, env);
      if (c == nullptr) {
        everywhere = false;
        break;
      }
      // A shared name with different types is an error and does not make the variable private,
      // since the user plainly cannot mean one joint variable by it.
      if (!CoreTypeEqual(c->type, x->type)) {
        FatalSymexecError("partial Branch join has incompatible types for exists `%s'", x->name);
      }
      joint.in_branch.push_back(c->id);
    }
    // A variable missing from even one branch does not become joint. It falls to the private
    // variables of each branch that has it, and the type reference taken above is given back.
    if (!everywhere) {
      CoreTypeRelease(joint.type);
      continue;
    }
    // A fresh variable is used so that the joined id differs from the old ids in each branch and
    // replacing them one after another cannot mix them up. A scope-bound variable keeps its id,
    // because the annotations refer to that very variable.
    if (!ScopeBound(x, env)) {
      LogicVar *fresh = EnvNewLogicVar(LOGIC_GEN_EXISTS, x->name, env);
      LogicVarTypeSetMono(fresh, CoreTypeRetain(x->type));
      joint.id = fresh->id;
    }
    joints.push_back(joint);
  }
  int32_t k = 0;
  for (AssertionList *n = work; n != nullptr; n = n->next, k++) {
    Assertion *a = n->assertion;
    std::vector<int32_t> privates;
    for (size_t i = 0; i < BinderGroupSize(&a->exist_list); i++) {
      int32_t id = BinderGroupAt(&a->exist_list, i)->id;
      bool joint = false;
      // Index k is the position of the branch in the work list, and in_branch was filled in the
      // same order with the first branch at index 0. Both loops must therefore walk the list
      // alike.
      for (const Joint &j : joints) joint = joint || j.in_branch[k] == id;
      if (!joint) privates.push_back(id);
    }
    // Dropping a proposition weakens the state, which is allowed. This has to be finished for all
    // private variables before the probe below, which would otherwise find them in propositions
    // that are about to go.
    for (int32_t id : privates) {
      PropList **p = &a->prop_list;
      while (*p != nullptr) {
        if (propMentionsVar((*p)->prop, id)) {
          PropList *gone = *p;
          *p = gone->next;
          gone->next = nullptr;
          PropListFree(gone);
        } else {
          p = &(*p)->next;
        }
      }
    }
    // A temporary list node that borrows the assertion, as the search works on lists. It is never
    // freed.
    AssertionList probe{a, nullptr};
    for (int32_t id : privates) {
      // After the propositions are gone, a private variable can only remain in a resource. Those
      // cannot be dropped like a fact, since that would lose memory the branch owns, so the join
      // is refused.
      if (assertionListMentionsVar(&probe, id)) {
        AssertionListFree(work);
        FatalSymexecError(
            "partial Branch join cannot retain a heap/function-pointer or local resource "
            "referring to a branch-private exists variable");
      }
      BinderGroupRemoveById(&a->exist_list, id);
    }
    // The counterparts become the joint variables. Substituting drops the
    // old declarations, so the existentials are declared again afterwards
    // in the first branch's order.
    for (const Joint &j : joints) {
      if (j.in_branch[k] == j.id) continue;
      ExprVal *v = ExprValNewVar(j.id);
      AsrtSubstFreeVar(a, j.in_branch[k], v);
      ExprValFree(v);
    }
    BinderGroup ex;
    BinderGroupInit(&ex);
    for (const Joint &j : joints) BinderGroupAddTerm(&ex, j.id, j.name.c_str(), CoreTypeRetain(j.type));
    BinderGroupFree(&a->exist_list);
    a->exist_list = ex;
  }
  // The first branch serves as the pattern. Comparing the rest with it is enough, since all must
  // equal it up to the order of heap atoms and function specifications.
  Assertion *result = AssertionDeepCopy(first);
  for (AssertionList *n = work->next; n != nullptr; n = n->next) {
    Assertion *other = n->assertion;
    bool same_fp = FPSpecListEqualUnordered(result->fp_spec_list, other->fp_spec_list);
    if (!LocalListEqual(result->local_list, other->local_list) ||
        !SepListEqualUnordered(result->sep_list, other->sep_list) || !same_fp) {
      AssertionFree(result);
      AssertionListFree(work);
      FatalSymexecError(
          "selected branches cannot be joined because their heap/function-pointer or local "
          "postconditions differ");
    }
  }
  // Removes from the first branch's facts each one that some other branch lacks. With x > 0, y = 1
  // in the first branch and y = 1, x = 2 in the second, only y = 1 stays. The match is by equality
  // of propositions, so a fact that merely follows in another branch is dropped.
  PropList **p = &result->prop_list;
  while (*p != nullptr) {
    bool everywhere = true;
    for (AssertionList *n = work->next; n != nullptr && everywhere; n = n->next) {
      bool found = false;
      for (PropList *q = n->assertion->prop_list; q != nullptr && !found; q = q->next) {
        found = PropositionCheckEqual((*p)->prop, q->prop);
      }
      everywhere = found;
    }
    if (everywhere) {
      p = &(*p)->next;
    } else {
      PropList *gone = *p;
      *p = gone->next;
      gone->next = nullptr;
      PropListFree(gone);
    }
  }
  // The copy in result is complete, so the work list and the type references held by the joints
  // can go.
  AssertionListFree(work);
  for (Joint &j : joints) CoreTypeRelease(j.type);
  return result;
}

// ---- which implies --------------------------------------------------------------

ExecOutcome *WhichImpliesExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env) {
  const auto &w = stmt->which_implies;
  if (!stmt->checked || w.annot == nullptr) {
    FatalInternalError("which-implies reached execution before semantic analysis.");
  }
  AssertionList *selected = w.selectors_before != nullptr
                                ? WhichImpliesSelectStates(states, w.selectors_before)
                                : AssertionListDeepCopy(states);
  // If the annotation selects nothing, the states pass through unchanged and no witness is made.
  // The states are handed on, not copied.
  if (selected == nullptr) return ExecOutcomeNew(states, WitnessSetNew());
  // The annotation is lowered against the selected branches only, so it can refer to variables
  // those branches have.
  FuncSpec *specs = LowerWhichImpliesStmt(w.annot, selected, env);
  if (Tracing()) TraceHeading(4, "Which Implies");
  if (stmt->start_loc != nullptr) SetCurrentLocationFrom(stmt->start_loc);
  ExecOutcome *out =
      WhichImpliesPartialSolve(states, specs, w.source_by, w.selectors_before, w.selectors_after,
                               env);
  if (out == nullptr) {
    // A null outcome means that the precondition could not be taken from a selected state. Going
    // on would add the postcondition without its ground, hence the fatal error.
    FatalSymexecError(
        "the current symbolic state does not imply the local specification in this "
        "which-implies annotation");
  }
  if (Tracing()) TraceLine("Finished Which Implies");
  if (stmt->end_loc != nullptr) SetCurrentLocationFrom(stmt->end_loc);
  // The local claim itself: its precondition implies its postcondition.
  FuncSpecInstance instance;
  // Solving has only shown that the states provide the precondition. That the precondition implies
  // the postcondition is a separate claim, recorded below from instantiated copies with the scopes
  // of the target side.
  FuncSpecInstantiate(&instance, specs, env);
  if (out->witnesses == nullptr) out->witnesses = WitnessSetNew();
  out->witnesses->which_implies =
      WhichImpliesWitNew(AssertionListDeepCopy(instance.require),
                         AssertionListDeepCopy(instance.ensure), CoreThen(w.target_by),
                         out->witnesses->which_implies, env);
  FuncSpecInstanceFree(&instance);
  FuncSpecListFree(specs);
  AssertionListFree(selected);
  // The outcome holds its own states, so the incoming list and the selected list are both released
  // here.
  AssertionListFree(states);
  return out;
}

// ---- do -----------------------------------------------------------------------------

ExecOutcome *DoStrategyExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env) {
  WitnessSet *witnesses = WitnessSetNew();
  if (states == nullptr) return ExecOutcomeNew(states, witnesses);
  // A copy is needed as the strategies rewrite the states in place, while the witness compares the
  // states before and after.
  AssertionList *before = AssertionListDeepCopy(states);
  StringList *scope = OneScope(stmt->do_strategy.name);
  for (AssertionList *n = states; n != nullptr; n = n->next) {
    if (InvCaseSelectorIndex(n->assertion->branch_name, stmt->do_strategy.branch_selectors) <= 0) {
      continue;
    }
    // Solving against an empty target leaves nothing to match, so the strategies of the named
    // scope only rewrite the source side. States that the selectors do not match keep their form.
    Assertion *empty = AssertionNew();
    SolveResultFree(solveEntailmentInScopes(n->assertion, empty, env, scope));
    AssertionFree(empty);
  }
  {
    ImmediateCheckOff deferred;
    witnesses->entail = EntailWitAdd(before, states, scope, env, witnesses->entail, 0);
  }
  witnesses->entail->all_proved = 1;
  AssertionListFree(before);
  return ExecOutcomeNew(states, witnesses);
}

// ---- Given ----------------------------------------------------------------------------

ExecOutcome *GivenExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env) {
  RequireAnalysed(stmt, "given reached execution before semantic analysis.");
  const auto &g = stmt->given;
  GivenResolved *resolved = GivenClauseResolve(stmt->spec_name, g.list, g.declared, env);
  // Names of the existentials before any is replaced, for the messages.
  std::vector<std::string> exist_names;
  for (AssertionList *n = states; n != nullptr; n = n->next) {
    BinderGroup *ex = &n->assertion->exist_list;
    for (size_t i = 0; i < BinderGroupSize(ex); i++) {
      const char *name = BinderGroupAt(ex, i)->name;
      if (name != nullptr) exist_names.emplace_back(name);
    }
  }
  bool any = false;
  for (AssertionList *n = states; n != nullptr; n = n->next) {
    Assertion *a = n->assertion;
    if (InvCaseSelectorIndex(a->branch_name, g.branch_selectors) <= 0) continue;
    any = true;
    for (GivenResolved *r = resolved; r != nullptr; r = r->next) {
      LogicVar *var = EnvFindLogicVarById(r->id, env);
      if (GivenHasName(a, var->name)) {
        FatalSymexecError("Given variable '%s' duplicated in the assertion's given list",
                          var->name);
      }
      // With a source name the existential of that name is replaced, otherwise the one with the
      // given variable's own name. An item n with source m looks for the existential m and turns
      // it into n.
      const char *replaced = r->item->source != nullptr ? r->item->source : r->item->name;
      BinderDecl *x = FindExistByName(a, replaced);
      if (x == nullptr) {
        bool elsewhere = false;
        for (const std::string &e : exist_names) elsewhere = elsewhere || e == replaced;
        if (elsewhere) {
          FatalSymexecError("Given variable '%s' from source is not in current target branch",
                            replaced);
        }
        FatalSymexecError("Given variable '%s' not found in the source exist list", replaced);
      }
      // The first branch handled fixes the type of a variable that has none yet, and later
      // branches must then agree with it. If the first has n at Z, a later one with n at another
      // type is an error.
      CoreType *declared = LogicVarCoreType(var);
      if (declared == nullptr) {
        LogicVarTypeSetMono(var, CoreTypeRetain(x->type));
      } else if (!CoreTypeEqual(declared, x->type)) {
        FatalSymexecError("Given variable '%s' does not have the type of the existential '%s'",
                          var->name, replaced);
      }
      // The id is saved before the substitution, which can drop the declaration that x points to.
      int32_t old_id = x->id;
      ExprVal *term = ExprValNewVar(var->id);
      AsrtSubstFreeVar(a, old_id, term);
      ExprValFree(term);
      AssertionDeclareGivenVar(a, var->id, env);
    }
  }
  if (stmt->spec_name == nullptr && g.branch_selectors != nullptr && !any) {
    GivenResolvedListFree(resolved);
    FatalSymexecError("Given target branch does not exist");
  }
  ExecStateScope *scope = env->exec_scopes;
  if (scope == nullptr) {
    GivenResolvedListFree(resolved);
    FatalInternalError("given executed without execution state scope.");
  }
  for (GivenResolved *r = resolved; r != nullptr; r = r->next) {
    // The given variables are recorded once each in the innermost execution scope, so repeated
    // annotations for the same variable add no second entry.
    if (!IdListMember(static_cast<uint32_t>(r->id), scope->givens)) {
      scope->givens = IdListSnoc(static_cast<uint32_t>(r->id), scope->givens);
    }
  }
  GivenResolvedListFree(resolved);
  return ExecOutcomeNew(states, WitnessSetNew());
}

// ---- Branch name ----------------------------------------------------------------------

ExecOutcome *BranchNameExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env) {
  RequireAnalysed(stmt, "branch annotation reached execution before semantic analysis.");
  // All conditions are lowered first, while the states still carry their old names. The vector has
  // one entry per case, null for a case without condition, so index k below stays in step with the
  // cases.
  std::vector<AssertionList *> conditions;
  for (const ParsedBranchCase *c = stmt->branch_name.cases; c != nullptr; c = c->next) {
    conditions.push_back(c->assertion != nullptr ? CheckAssertionAnnot(c->assertion, states, env)
                                                 : nullptr);
  }
  std::vector<char *> old_names;
  std::vector<bool> named;
  for (AssertionList *n = states; n != nullptr; n = n->next) {
    // The names are moved out, not copied. From here each one is owned by old_names until it is
    // either freed or put back at the end.
    old_names.push_back(n->assertion->branch_name);
    n->assertion->branch_name = nullptr;
    named.push_back(false);
  }
  size_t k = 0;
  for (const ParsedBranchCase *c = stmt->branch_name.cases; c != nullptr; c = c->next, k++) {
    const char *name =
        c->names != nullptr && c->names->head != nullptr ? c->names->head->str : "unnamed";
    // These two words are reserved. A case without a name falls back to the second and is rejected
    // by the same test.
    if (strcmp(name, "all") == 0 || strcmp(name, "unnamed") == 0) {
      AddErrorHint("The branch name is %s.\n", name);
      FatalSymexecError("invalid branch name");
    }
    bool some = false;
    size_t i = 0;
    for (AssertionList *n = states; n != nullptr; n = n->next, i++) {
      // A case without a condition takes every state, so with more than one case it collides with
      // any other that matches, and the check below reports the state as named twice.
      bool holds = c->assertion == nullptr;
      for (AssertionList *d = conditions[k]; d != nullptr && !holds; d = d->next) {
        holds = ConditionHolds(n->assertion, d->assertion, env);
      }
      if (!holds) continue;
      if (named[i]) {
        FatalSymexecError("naming a branch %s again with %s", n->assertion->branch_name, name);
      }
      named[i] = true;
      some = true;
      AssertionSetBranchName(n->assertion, name);
    }
    // A case that matches nothing is reported as a mistake, except when there are no states at
    // all, where no case could match.
    if (!some && states != nullptr) {
      FatalSymexecError("no branch satisfying the condition of %s", name);
    }
  }
  size_t i = 0;
  for (AssertionList *n = states; n != nullptr; n = n->next, i++) {
    if (named[i]) {
      free(old_names[i]);
    } else {
      n->assertion->branch_name = old_names[i];
    }
  }
  for (AssertionList *c : conditions) AssertionListFree(c);
  return ExecOutcomeNew(states, WitnessSetNew());
}

// ---- Branch clear ---------------------------------------------------------------------

ExecOutcome *BranchClearExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env) {
  const StringList *selectors = stmt->branch_clear.names;
  bool tracing = Tracing();
  if (tracing) {
    TraceHeading(4, "Branch clear");
    char *names = JoinedNames(selectors);
    TraceLine("Target branches: `%s`", names);
    free(names);
  }
  WitnessSet *witnesses = WitnessSetNew();
  AssertionList *remaining = nullptr;
  int32_t total = 0;
  int32_t cleared = 0;
  bool all_contradictory = true;
  for (AssertionList *n = states; n != nullptr; n = n->next) {
    total++;
    Assertion *a = n->assertion;
    if (InvCaseSelectorIndex(a->branch_name, selectors) <= 0) {
      // Unselected states are copied, since the original list is still needed whole as the left
      // side of the entailment witness and is freed at the end.
      remaining = AssertionListAppend(AssertionDeepCopy(a), remaining);
      continue;
    }
    cleared++;
    if (tracing) TraceLine("Clear branch: `%s`", a->branch_name != nullptr ? a->branch_name : "unnamed");
    // Clearing claims the branch is impossible.
    witnesses->safety =
        SafetyCheckerWitOver(a, PropListPrepend(PropNewFalse(), nullptr), witnesses->safety, env);
    // After the first branch that is not shown contradictory the solver is no longer asked, as the
    // flag can only stay false. It decides below whether the entailment is marked as proved.
    if (all_contradictory) {
      TraceOff quiet;
      all_contradictory = AssertionIsInconsistent(a, env) == 1;
    }
  }
  if (tracing) {
    TraceLine("Total branch count: %d", total);
    TraceLine("Cleared branch count: %d", cleared);
    TraceLine("Remaining branch count: %d", total - cleared);
  }
  // Without remaining states there is no right side for an entailment, so only the safety
  // witnesses stand for the step.
  if (remaining != nullptr) {
    if (cleared == 0) {
      Warning("Warning: no branch to clear");
    } else {
      if (tracing) TraceLine("Branch cleared");
      {
        ImmediateCheckOff deferred;
        witnesses->entail =
            EntailWitAdd(states, remaining, OneScope("core"), env, witnesses->entail, 0);
      }
      witnesses->entail->all_proved = all_contradictory ? 1 : 0;
    }
  }
  AssertionListFree(states);
  return ExecOutcomeNew(remaining, witnesses);
}

// ---- Branch join ----------------------------------------------------------------------

ExecOutcome *BranchJoinExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env) {
  RequireAnalysed(stmt, "branch join reached execution before semantic analysis.");
  const auto &j = stmt->branch_join;
  if (Tracing()) {
    TraceHeading(4, "Branch join");
    char *names = JoinedNames(j.names);
    TraceLine("Target branches: `%s`", names);
    free(names);
  }
  BranchSelection sel;
  BranchSelectByName(&sel, states, j.names);
  if (sel.selected == nullptr) {
    Warning("Warning: no branch to join");
    return ExecOutcomeNew(PutBack(&sel, nullptr, false), WitnessSetNew());
  }
  const char *spec = CommonSpecNameOf(sel.selected);
  // Must run before the annotation is lowered, because lowering works against the selected
  // branches and should see their given variables already aligned.
  JoinGivenNormalize(sel.selected, env);
  AssertionList *lowered = CheckAssertionAnnot(j.assertion, sel.selected, env);
  // Inside an inline assembly call the annotation need not spell out the whole frame; the missing
  // part is inferred from the selected states before anything is solved.
  if (env->asm_invocation != nullptr) {
    AsmAnnotationFrameInfer(lowered, sel.selected,
                            static_cast<AsmInvocation *>(env->asm_invocation), j.by_names, env);
  }
  WitnessSet *witnesses = WitnessSetNew();
  AssertionList *joined = nullptr;
  // In this form the annotation itself is taken as the complete new state, and it may have several
  // branches, each given the target name and the specification's name. The entailment witness
  // below has to justify them.
  if (!j.plain) {
    for (AssertionList *n = lowered; n != nullptr; n = n->next) {
      AssertionSetBranchName(n->assertion, j.target);
      SetSpecName(n->assertion, spec);
    }
    joined = lowered;
  } else {
    // The partial form describes only a part of the state, and the remainder comes from solving.
    // Exactly one assertion is needed, as each selected branch is solved against the same one.
    if (Length(lowered) != 1) FatalSymexecError("Join state is branching");
    SetSpecName(lowered->assertion, spec);
    ExecOutcome *solved = nullptr;
    for (AssertionList *n = sel.selected; n != nullptr; n = n->next) {
      ExecOutcome *one = PartialAssertSolveOne(n->assertion, lowered->assertion, j.by_names, env);
      if (one == nullptr) {
        ExecOutcomeFree(solved);
        FatalSymexecError(
            "partial Branch join annotation cannot be derived from the selected branch states");
      }
      solved = ExecOutcomeMerge(solved, one);
    }
    AssertionListFree(lowered);
    // There is at least one selected state at this point, so solved has been set by the loop. Its
    // witnesses are taken out before the outcome is freed.
    witnesses = WitnessSetMerge(witnesses, solved->witnesses);
    solved->witnesses = nullptr;
    if (solved->states == nullptr) {
      // No state to join: the unselected branches go on; the solve's
      // witnesses are this step's and are checked with it.
      ExecOutcomeFree(solved);
      AssertionListFree(sel.selected);
      IntListFree(sel.positions);
      return ExecOutcomeNew(sel.rest, witnesses);
    }
    Assertion *join = PartialBranchJoin(solved->states, env);
    // The solved states can go because PartialBranchJoin returned an assertion of its own.
    ExecOutcomeFree(solved);
    AssertionSetBranchName(join, j.target);
    joined = AssertionListPrepend(join, nullptr);
  }
  // Claims that the selected branches together imply the joined state. They must therefore still
  // be alive here and are freed only afterwards.
  witnesses->entail =
      EntailWitAdd(sel.selected, joined, CoreThen(j.by_names), env, witnesses->entail, 0);
  AssertionListFree(sel.selected);
  return ExecOutcomeNew(PutBack(&sel, joined, !j.plain), witnesses);
}

// ---- Destruct -------------------------------------------------------------------------

ExecOutcome *DestructExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env) {
  RequireAnalysed(stmt, "branch destruct reached execution before semantic analysis.");
  BranchSelection sel;
  BranchSelectByName(&sel, states, stmt->destruct.names);
  WitnessSet *witnesses = WitnessSetNew();
  if (sel.selected == nullptr) {
    return ExecOutcomeNew(PutBack(&sel, nullptr, false), witnesses);
  }
  int32_t count = Length(sel.selected);
  // Each case must give one name for each selected branch. With 2 selected branches, 3 cases need
  // 2 names each and produce 6 new branches. The check comes first, so the walk to the ith name
  // below cannot run off the list.
  for (const ParsedBranchCase *c = stmt->destruct.cases; c != nullptr; c = c->next) {
    int32_t got = StringListLength(c->names);
    if (got != count) {
      FatalSymexecError("Destruct branch name count mismatch: expected %d names but got %d", count,
                        got);
    }
  }
  AssertionList *fresh = nullptr;
  int32_t i = 0;
  for (AssertionList *n = sel.selected; n != nullptr; n = n->next, i++) {
    Assertion *s = n->assertion;
    Prop *cover = nullptr;
    // Each case yields a copy of the state with its proposition added, and the propositions are
    // gathered in a disjunction. For the cases x > 0 and x <= 0 the cover is x > 0 or x <= 0.
    for (const ParsedBranchCase *c = stmt->destruct.cases; c != nullptr; c = c->next) {
      AssertionList *lowered = LowerPropAgainstState(c->assertion, s, env);
      if (Length(lowered) != 1) FatalSymexecError("Destructed proposition is branching");
      Assertion *p = lowered->assertion;
      // The proposition is used again in the cover without any binders, so an existential in it
      // would be left unbound there.
      if (BinderGroupSize(&p->exist_list) != 0 || ClosedBinderListSize(&p->closed_exists) != 0) {
        FatalSymexecError("Destructed proposition is not expressable");
      }
      Assertion *branch = AssertionDeepCopy(s);
      branch->prop_list = PropListConcat(branch->prop_list, PropListDeepCopy(p->prop_list));
      // The names of a case are ordered by selected branch, so the state at index i takes the ith
      // name, counted from 0.
      const StringListNode *name = c->names->head;
      for (int32_t k = 0; k < i; k++) name = name->next;
      AssertionSetBranchName(branch, name->str);
      fresh = AssertionListAppend(branch, fresh);
      Prop *conj = Conjunction(p->prop_list);
      cover = cover == nullptr ? conj : PropNewBinop(PROP_OR, cover, conj);
      AssertionListFree(lowered);
    }
    // The split must be exhaustive.
    if (cover == nullptr) cover = PropNewFalse();
    // The cover is claimed over the original state s, not over the new branches, where each case
    // already holds by its own assumption.
    witnesses->safety =
        SafetyCheckerWitOver(s, PropListPrepend(cover, nullptr), witnesses->safety, env);
  }
  AssertionListFree(sel.selected);
  return ExecOutcomeNew(PutBack(&sel, fresh, false), witnesses);
}

// ---- Dispatch -------------------------------------------------------------------------

ExecOutcome *BranchAnnotExec(const PartialStmt *stmt, AssertionList *states, SymbolEnv *env) {
  if (!PartialStmtIsBranchAnnotation(stmt->kind)) {
    FatalInternalError("BranchAnnotExec: statement kind %d is no branch annotation", stmt->kind);
  }
  switch (static_cast<PartialStmtKind>(stmt->kind)) {
    case PS_WHICH_IMPLIES:
      return WhichImpliesExec(stmt, states, env);
    case PS_DO_STRATEGY:
      return DoStrategyExec(stmt, states, env);
    case PS_GIVEN:
      return GivenExec(stmt, states, env);
    case PS_BRANCH_NAME:
      return BranchNameExec(stmt, states, env);
    case PS_BRANCH_CLEAR:
      return BranchClearExec(stmt, states, env);
    case PS_BRANCH_JOIN:
      return BranchJoinExec(stmt, states, env);
    case PS_DESTRUCT:
      return DestructExec(stmt, states, env);
    default:
      break;  // every kind the check above lets through has its case
  }
  FatalInternalError("BranchAnnotExec: unknown statement kind %d", stmt->kind);
}
