// The three steps of a call (callee and specification, arguments,
// application of the specification) and the internal "Deref" read (see
// CexprExec.h).
#include <cstdlib>
#include <cstring>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecInternal.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

// One state after the callee is known.
struct CallSpecChoice {
  // Kept as a set because ExprExecArgs consumes a set and may hand back several states, or none,
  // in its place.
  CexprExecStateSet *set;         // a single state: a copy of the caller's
  const CexprCallAnnot *annot;    // borrowed from the call; may be null
  func_info *func;                // borrowed
  FuncSpec *spec;                 // borrowed from func
  ExprVal *callee;                // owned
  CallSpecChoice *next;
};

// One state after the arguments are evaluated.
struct CallArgsChoice {
  CexprExecState *state;  // owned; its stack is the rest
  const CexprCallAnnot *annot;
  func_info *func;
  FuncSpec *spec;
  ExprValList *args;  // owned, in argument order
  // Shared by all entries split from one CallSpecChoice. It must outlive them, because spec and
  // func were chosen there and the entries carry no ownership mark other than last.
  CallSpecChoice *from;
  bool last;  // the last state produced from `from`
  CallArgsChoice *next;
};

namespace {

constexpr uint32_t kAtypeZ = 1;
// DerefApply adds the distance from NT_FLOAT to this base, so the three floating types need
// consecutive ids in the same order as their NT_ constants.
constexpr uint32_t kAtypeFp32 = 10;  // fp64, fp128 follow

bool Contains(const StringList *list, const char *text) {
  for (StringListNode *n = list != nullptr ? list->head : nullptr; n != nullptr; n = n->next) {
    if (n->str != nullptr && strcmp(n->str, text) == 0) return true;
  }
  return false;
}

bool IsEmpty(const StringList *list) { return list == nullptr || list->head == nullptr; }

// The first clause that applies under the state's specification and branch.
const CexprCallAnnot *MatchAnnot(const CexprCallAnnot *chain, const Assertion *a) {
  // A state without a branch name can still be selected, by writing unnamed as the selector.
  const char *branch = a->branch_name != nullptr ? a->branch_name : "unnamed";
  for (const CexprCallAnnot *c = chain; c != nullptr; c = c->next) {
    // A clause without a caller specification name fits any state. One with a name also rejects
    // states whose own spec_name is null.
    if (c->caller_spec_name != nullptr &&
        (a->spec_name == nullptr || strcmp(c->caller_spec_name, a->spec_name) != 0)) {
      continue;
    }
    // An empty selector list and the selector "all" both mean no restriction. With selectors "a
    // b", a state on branch "b" passes and a state on branch "c" moves on to the next clause.
    if (!IsEmpty(c->branch_selectors) && !Contains(c->branch_selectors, "all") &&
        !Contains(c->branch_selectors, branch)) {
      continue;
    }
    return c;
  }
  // Null is a normal answer: ChooseSpec then falls back to the default specification.
  return nullptr;
}

FuncSpec *FindSpecNamed(func_info *func, const char *name) {
  for (FuncSpec *s = func->specs; s != nullptr; s = s->next) {
    if (s->name != nullptr && strcmp(s->name, name) == 0) return s;
  }
  return nullptr;
}

// A name given by the clause must exist, with no fallback. Without one, the specification called
// "default" wins, and failing that the first in the list. The result is non-null and has a name,
// which the failure message in FuncCallApplySpecs relies on when it appends spec->name to a
// string.
FuncSpec *ChooseSpec(func_info *func, const CexprCallAnnot *annot) {
  const char *fname = func->name != nullptr ? func->name : "<unnamed>";
  FuncSpec *spec = nullptr;
  if (annot != nullptr && annot->spec_name != nullptr) {
    spec = FindSpecNamed(func, annot->spec_name);
    if (spec == nullptr) FatalSymexecError("Cannot find the function spec name %s for function %s", annot->spec_name, fname);
  } else {
    if (func->specs == nullptr) FatalSymexecError("Cannot find the function spec name %s for function %s", "default", fname);
    spec = FindSpecNamed(func, "default");
    if (spec == nullptr) spec = func->specs;
  }
  if (spec->name == nullptr) FatalInternalError("function specification has no name");
  return spec;
}

// The copy shares the state's facts: the path goes on from it.
CexprExecState *CopyState(const CexprExecState *s) {
  // The copy gets a binder group of its own, filled by merging, because the source state is freed
  // with its set while the copy lives on in the choice.
  BinderGroup binders;
  BinderGroupInit(&binders);
  BinderGroupMerge(&binders, &s->binders);
  CexprExecState *copy = CexprExecStateNew(AssertionCopySharingFacts(s->assertion),
                                           s->stack != nullptr ? ExprValListDeepCopy(s->stack) : ExprValListNew(),
                                           PropListDeepCopy(s->side_props), binders, nullptr);
  // Temporaries are not among the constructor's arguments, so they have to be carried over
  // separately.
  CexprExecStateCopyTemps(copy, s);
  return copy;
}

// The source pointer is cleared because its witnesses now belong to the merged set; freeing the
// source set afterwards must not touch them.
void MergeWitnesses(CexprExecStateSet *into, CexprExecStateSet *from) {
  into->witnesses = WitnessSetMerge(into->witnesses, from->witnesses);
  from->witnesses = nullptr;
}

// Looks through one pointer level: a function and a pointer to a function qualify, a pointer to
// such a pointer does not.
bool IsFunctionValued(const Nimbratype *t) {
  if (t == nullptr) return false;
  if (t->t == NT_FUNCTION) return true;
  return t->t == NT_POINTER && t->pointee != nullptr && t->pointee->t == NT_FUNCTION;
}

// Adds the specification predicates of a function passed as an argument.
void AddArgumentSpecs(Assertion *a, const Cexpr *arg, const ExprVal *value, SymbolEnv *env) {
  if (!IsFunctionValued(arg->type)) return;
  func_info *func = FuncInfoByAddress(value, env);
  // An unregistered function value is acceptable for a plain argument, which then simply adds no
  // predicate. A where label asks for a particular specification, so there it is fatal.
  if (func == nullptr) {
    if (arg->label != nullptr) {
      FatalSymexecError("where (%s) on an argument requires a registered function address", arg->label);
    }
    return;
  }
  bool matched = false;
  for (FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
    // A specification lacking its precondition or postcondition yields no predicate. It also does
    // not count as a match, so a label naming just such a one ends in the fatal error below.
    if (spec->require == nullptr || spec->post.ensure == nullptr) continue;
    if (arg->label != nullptr && (spec->name == nullptr || strcmp(spec->name, arg->label) != 0)) continue;
    // Set before the duplicate test: a labelled specification whose predicate the state already
    // holds still counts as found.
    matched = true;
    FPSpec *pred = CreateFPSpecPred(static_cast<int32_t>(spec->fp_spec_id), PolyTypeListNew(), ExprValListNew());
    if (a->fp_spec_list != nullptr && FPSpecListContainsPred(pred, a->fp_spec_list)) {
      FPSpecFree(pred);
      continue;
    }
    // Prepending reverses the order: specifications A then B leave B in front of A.
    a->fp_spec_list = FPSpecListPrepend(pred, a->fp_spec_list != nullptr ? a->fp_spec_list : FPSpecListNew());
  }
  if (arg->label != nullptr && !matched) {
    FatalSymexecError("Cannot find the function spec name %s for argument %s", arg->label,
                      func->name != nullptr ? func->name : "<unnamed>");
  }
}

// Frees this one entry without following next. The annotation, function and specification are
// borrowed and stay.
void CallSpecChoiceFree(CallSpecChoice *c) {
  CexprExecStateSetFree(c->set);
  ExprValFree(c->callee);
  free(c);
}

}  // namespace

CallSpecChoice *FuncCallFindSpecs(CexprExecStateSet *set, const Cexpr *call, CexprExecStateSet *result,
                                  SymbolEnv *env) {
  set = ExprExecRightValue(set, call->call.callee, env);
  // The witnesses must be moved out before the set is freed at the end of the function.
  MergeWitnesses(result, set);
  CallSpecChoice *head = nullptr;
  CallSpecChoice **tail = &head;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    const CexprCallAnnot *annot = MatchAnnot(call->call.annot, s->assertion);
    // Popped before CopyState runs, so the copied stack holds just what lay below the callee and
    // the arguments are pushed directly on top of that.
    ExprVal *callee = StackPop(s);
    if (callee == nullptr) FatalSymexecError("StackPop: stack underflow");
    func_info *func = FindFuncInfo(callee, s->assertion, env);
    FuncSpec *spec = ChooseSpec(func, annot);
    CallSpecChoice *c = static_cast<CallSpecChoice *>(xmalloc(sizeof(CallSpecChoice)));
    c->set = CexprExecStateSetNew();
    c->set->states = CopyState(s);
    c->annot = annot;
    c->func = func;
    c->spec = spec;
    c->callee = callee;
    c->next = nullptr;
    *tail = c;
    tail = &c->next;
  }
  // The choices hold copies of the states and own the popped callee values, so the evaluated set
  // can go.
  CexprExecStateSetFree(set);
  return head;
}

CallArgsChoice *FuncCallExecArgs(CallSpecChoice *choices, const Cexpr *call, CexprExecStateSet *result,
                                 SymbolEnv *env) {
  int32_t n = CexprListLength(call->call.args);
  CallArgsChoice *head = nullptr;
  CallArgsChoice **tail = &head;
  while (choices != nullptr) {
    CallSpecChoice *choice = choices;
    choices = choices->next;
    choice->next = nullptr;
    choice->set = ExprExecArgs(choice->set, call, env);
    MergeWitnesses(result, choice->set);
    CexprExecState *states = choice->set->states;
    // Detached because each state passes to a CallArgsChoice of its own; freeing the choice later
    // would otherwise free them a second time.
    choice->set->states = nullptr;
    // Argument evaluation dropped every state of this choice. No entry will carry the last mark
    // for it, so it has to be freed here.
    if (states == nullptr) {
      CallSpecChoiceFree(choice);
      continue;
    }
    while (states != nullptr) {
      CexprExecState *s = states;
      states = states->next;
      s->next = nullptr;
      ExprValList *args = StackPopN(s, n);
      if (call->call.args != nullptr) {
        ExprValListNode *v = args->head;
        // Arguments and values are walked in step, pairing each expression's type and label with
        // its value; the walk ends at the shorter list.
        for (CexprListNode *a = call->call.args->head; a != nullptr && v != nullptr; a = a->next, v = v->next) {
          AddArgumentSpecs(s->assertion, a->data, v->value, env);
        }
      }
      CallArgsChoice *c = static_cast<CallArgsChoice *>(xmalloc(sizeof(CallArgsChoice)));
      c->state = s;
      c->annot = choice->annot;
      c->func = choice->func;
      c->spec = choice->spec;
      c->args = args;
      c->from = choice;
      // states has already advanced past s, so it is null exactly for the final one. Three states
      // give false, false, true, and the third entry releases the choice.
      c->last = states == nullptr;
      c->next = nullptr;
      *tail = c;
      tail = &c->next;
    }
  }
  return head;
}

// ---- Specification application ---------------------------------------------------------------

namespace {

// The outcome list is detached before its wrapper is freed, so it survives. A null result stays
// null, which callers read as the specification not applying.
FuncCallExecRes *TakeOutcomes(SpecApplyResult *r) {
  if (r == nullptr) return nullptr;
  FuncCallExecRes *res = r->res;
  r->res = nullptr;
  SpecApplyResultFree(r);
  return res;
}

// Consumes caller on success; null on failure, caller then still the caller's.
FuncCallExecRes *ApplyCalleeSpec(Assertion *caller, const CallArgsChoice *c, HashMap *where, SymbolEnv *env) {
  const StringList *scopes = c->annot != nullptr ? c->annot->by_names : nullptr;
  return TakeOutcomes(ApplyFuncSpec(caller, env, c->func->params, c->spec, where, c->args,
                                    APPLY_MODE_CALL, scopes));
}

void PrefillCall(Assertion *caller, const CexprCallAnnot *annot, HashMap *where, SymbolEnv *env) {
  // The outcomes are discarded; the call is made for the instantiations it leaves in where, which
  // the real application then starts from.
  FuncCallExecResFree(PrefillEvaluate(caller, annot, where, env));
}

}  // namespace

// Builds a throwaway specification with one logical variable v: it requires a cell of type at addr
// holding v, ensures the same cell, and returns v. Matching the cell therefore finds the stored
// value, and the memory is given back unchanged. If the cell holds 5, v becomes 5 and the outcome
// returns 5. Null means the specification could not be applied.
FuncCallExecRes *DerefApply(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                            SymbolEnv *env) {
  // Offset within the floating types, or -1 for any other type: float gives 0 and so id 10, long
  // double gives 2 and so id 12. All other types use kAtypeZ.
  int32_t kind = type->t >= NT_FLOAT && type->t <= NT_LONGDOUBLE ? type->t - NT_FLOAT : -1;
  LogicVar *v = EnvNewLogicVar(LOGIC_FREE, "v", env);
  CoreType *vt = LogicVarTypeSetMono(v, CoreTypeNewFreeRef(kind < 0 ? kAtypeZ : kAtypeFp32 + kind));
  BinderGroup with;
  BinderGroupInit(&with);
  BinderGroupAddTerm(&with, v->id, "v", CoreTypeRetain(vt));
  // Called twice below, so precondition and postcondition are separate trees that the
  // specification can free independently.
  auto cell = [&]() {
    Assertion *a = AssertionNew();
    AssertionAddSep(a, SepNewDataAt(ExprValDeepCopy(addr), NimbratypeDeepCopy(type), ExprValNewVar(v->id)));
    return AssertionListPrepend(a, nullptr);
  };
  FuncSpec *spec = InternalSpecNew(&with, cell(), cell(), ExprValNewVar(v->id));
  free(spec->name);
  spec->name = xstrdup("Deref");
  // Application consumes its caller on success, so it works on a copy and the assertion passed in
  // remains the caller's either way.
  Assertion *caller = AssertionDeepCopy(assertion);
  ExprValList *no_args = ExprValListNew();
  FuncCallExecRes *res =
      TakeOutcomes(ApplyFuncSpec(caller, env, nullptr, spec, nullptr, no_args, APPLY_MODE_MEMORY, nullptr));
  // On failure the copy was not consumed and is still ours to free.
  if (res == nullptr) AssertionFree(caller);
  ExprValListFree(no_args);
  FuncSpecFree(spec);
  return res;
}

// Applies the chosen specification to each entry and turns each surviving outcome into a new state
// in result. The entries are consumed as the loop goes, so they must arrive in the order
// FuncCallExecArgs built them: those sharing a choice stand together, with the last-marked one at
// the end.
void FuncCallApplySpecs(CallArgsChoice *choices, const Cexpr *call, CexprExecStateSet *result,
                        SymbolEnv *env) {
  bool record = call->type != nullptr && (call->type->t == NT_STRUCT || call->type->t == NT_UNION);
  while (choices != nullptr) {
    CallArgsChoice *c = choices;
    choices = choices->next;
    CexprExecState *s = c->state;
    // Copied now because the application takes over the assertion, and outcomes without a branch
    // name still need the caller's.
    char *branch = s->assertion->branch_name != nullptr ? xstrdup(s->assertion->branch_name) : nullptr;
    HashMap *where = HashMapNew(StrKeyHash, StrKeyEqual, StrKeyFree, InstValueFree);
    // Works on a copy, since the state's own assertion is needed intact for the application that
    // follows.
    PrefillCall(AssertionDeepCopy(s->assertion), c->annot, where, env);
    const char *fname = c->func->name != nullptr ? c->func->name : "<unnamed>";
    // Set just around the application, so that anything reported during it is attributed to this
    // callee, and reset on success and failure alike.
    ReportSetCurrentCallee(fname);
    FuncCallExecRes *res = ApplyCalleeSpec(s->assertion, c, where, env);
    ReportSetCurrentCallee(nullptr);
    // From a state whose facts contradict each other no call is made: it is
    // unreachable, and nothing needs the callee's precondition.
    if (res == nullptr) {
      if (!DropIfRefuted(s->assertion, result->witnesses, env)) {
        // A call on a path that cannot be shown taken stops nothing.
        PathStop stop{std::string("Cannot derive the precondition of function ") + fname +
                          " for spec " + c->spec->name,
                      CallFailureHintTexts(), "call"};
        CallFailureTextsClear();
        // Returns only if the state was given up. Execution then goes on with res still null, so
        // no outcome is kept and this entry adds no state.
        DropPathOrStop(s->assertion, result->witnesses, stop, env);
      }
      CallFailureTextsClear();
    }
    // The application took the assertion over (or the refutation did).
    s->assertion = nullptr;
    HashMapFree(where);
    FuncCallExecVal *kept = nullptr;
    if (res != nullptr) {
      result->witnesses = WitnessSetMerge(result->witnesses, res->witnesses);
      res->witnesses = nullptr;
      for (FuncCallExecVal *o = res->outcomes; o != nullptr;) {
        FuncCallExecVal *next = o->next;
        o->next = nullptr;
        // A branch name set by the outcome takes precedence. Otherwise the caller's is inherited,
        // so that MatchAnnot can still select clauses by branch at later calls.
        if (o->assertion->branch_name == nullptr && branch != nullptr) o->assertion->branch_name = xstrdup(branch);
        // Added before the refutation test so that the test can use it. Struct and union results
        // are excluded.
        if (!record) AssertionAddTypeRange(o->assertion, o->ret, call->type, env);
        if (DropIfRefuted(o->assertion, result->witnesses, env)) {
          // DropIfRefuted took the assertion over, so the outcome must let go of it before being
          // freed.
          o->assertion = nullptr;
          FuncCallExecValFree(o);
        } else {
          kept = FuncCallExecValListConcat(kept, o);
        }
        o = next;
      }
      res->outcomes = nullptr;
      FuncCallExecResFree(res);
    }
    if (c->annot != nullptr && c->annot->mark_name != nullptr) {
      if (env->ephemeral == nullptr) FatalSyntaxError("Named assertions require a function verification context");
      // Taken after the refuted outcomes are gone, so the mark names just the surviving states.
      // With no survivors it is still recorded.
      AssertionList *states = FuncCallExecValListAssertions(kept);
      NamedAssertionRecord(&env->ephemeral->named_assertions, c->annot->mark_name, states, env);
      AssertionListFree(states);
    }
    for (FuncCallExecVal *o = kept; o != nullptr; o = o->next) {
      // One call can have several outcomes, and each new state needs a stack of its own. With x on
      // the stack and outcomes returning 0 and 1, the results are 0 above x and 1 above x.
      ExprValList *stack = s->stack != nullptr ? ExprValListDeepCopy(s->stack) : ExprValListNew();
      // An outcome without a return value pushes nothing, so code that pops a result must know
      // that the call yields one.
      if (o->ret != nullptr) stack = ExprValListPrepend(ExprValDeepCopy(o->ret), stack);
      CexprExecState *fresh = CexprExecStateNew(o->assertion, stack, o->side_props, o->binders, nullptr);
      // The new state now owns the assertion, side propositions and binders. They are emptied here
      // so that freeing the kept list releases just the nodes and what is left in them, such as
      // ret.
      o->assertion = nullptr;
      o->side_props = nullptr;
      BinderGroupInit(&o->binders);
      CexprExecStateCopyTemps(fresh, s);
      // A returned record is also registered as a temporary of the state with its type, in
      // addition to being pushed.
      if (record && o->ret != nullptr) CexprExecStateAddTemp(fresh, o->ret, call->type);
      result->states = CexprExecStateListConcat(result->states, fresh);
    }
    FuncCallExecValListFree(kept);
    free(branch);
    ExprValListFree(c->args);
    // Earlier entries from the same choice leave it alone, so it is freed once, after its final
    // use.
    if (c->last) CallSpecChoiceFree(c->from);
    // Its assertion is already null, so this releases the remaining stack and the other parts of
    // the old state, which the new states copied.
    CexprExecStateFree(s);
    free(c);
  }
}
