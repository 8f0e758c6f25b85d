// Named assertions: the states recorded under a name ("pre", loop
// invariants, marked calls) and the references e@name evaluated in them.
//
// A reference is kept after it is resolved: recording the same name again
// (a loop reached a second time) evaluates every earlier reference of the
// same specification in the new state, and the value must not change.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "SymExec/Trans/Cexpr.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/lower_spec.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/env.h"

namespace {

NamedAssertion *FindEntry(NamedAssertionTable *table, const char *name) {
  if (table == nullptr) return nullptr;
  for (NamedAssertion *e = table->entries; e != nullptr; e = e->next) {
    if (strcmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

void RefListFree(NamedAssertionRef *ref) {
  while (ref != nullptr) {
    NamedAssertionRef *next = ref->next;
    CexprFree(ref->expr);
    AssertionListFree(ref->states);
    IdListFree(ref->ids);
    ExprValFree(ref->value);
    free(ref);
    ref = next;
  }
}

// The one specification name the states share; both failures are fatal.
const char *CommonSpecName(const AssertionList *states) {
  const char *name = nullptr;
  if (!AssertionListCommonSpecName(states, &name)) {
    FatalSyntaxError("named assertion reference is ambiguous across function specifications");
  }
  if (name == nullptr) FatalSyntaxError("named assertion reference requires a current specification");
  return name;
}

// The id of a bare variable (an application of a free variable without
// arguments), else 0.
int32_t BareVarId(const ExprVal *v) {
  if (v == nullptr || v->tag != EXPR_VAL_APP || v->app.ref.kind != LOGIC_REF_FREE) return 0;
  if (v->app.args != nullptr && v->app.args->head != nullptr) return 0;
  return static_cast<int32_t>(LogicVarRefId(&v->app.ref));
}

bool InExistList(const Assertion *a, int32_t id) {
  return BinderGroupFindById(const_cast<BinderGroup *>(&a->exist_list), id) != nullptr;
}

bool AvailableEverywhere(int32_t id, const NamedAssertionRef *ref, SymbolEnv *env) {
  for (const AssertionList *s = ref->states; s != nullptr; s = s->next) {
    if (s->assertion == nullptr) continue;
    if (!NamedAssertionSymbolAvailable(id, s->assertion, ref->ids, env)) return false;
  }
  return true;
}

// Whether y may replace an existential of the recorded state: every free
// variable of y lies outside the state's existentials and is available in
// every state of the reference.
bool UsableReplacement(const ExprVal *y, const Assertion *recorded, const NamedAssertionRef *ref,
                       SymbolEnv *env) {
  IdList *vars = ExprValFreeVars(y, env);
  bool ok = true;
  for (const IdList *v = vars; v != nullptr && ok; v = v->next) {
    int32_t id = static_cast<int32_t>(v->id);
    ok = !InExistList(recorded, id) && AvailableEverywhere(id, ref, env);
  }
  IdListFree(vars);
  return ok;
}

// The existentials of the recorded state that its equalities fix, each with
// a usable replacement, in the order they were found.
struct Solutions {
  std::vector<std::pair<ExprVal *, ExprVal *>> pairs;
  ~Solutions() {
    for (auto &p : pairs) {
      ExprValFree(p.first);
      ExprValFree(p.second);
    }
  }
  bool Solved(int32_t id) const {
    for (const auto &p : pairs) {
      if (BareVarId(p.first) == id) return true;
    }
    return false;
  }
  ExprVal *Apply(ExprVal *term) const {
    for (const auto &p : pairs) term = ExprValSubst(term, p.first, p.second);
    return term;
  }
};

bool TrySolve(Solutions *sol, const ExprVal *x, const ExprVal *y, const Assertion *recorded,
              const NamedAssertionRef *ref, SymbolEnv *env) {
  int32_t id = BareVarId(x);
  if (id == 0 || !InExistList(recorded, id) || sol->Solved(id)) return false;
  if (!UsableReplacement(y, recorded, ref, env)) return false;
  sol->pairs.emplace_back(ExprValDeepCopy(x), ExprValDeepCopy(y));
  return true;
}

// Solves the recorded equalities for the state's existentials until nothing
// new is found. One pass in prop order is not enough: in `i == 0 && p_v ==
// v + 1 + i` the second equality becomes usable only once the first has
// fixed i. Every replacement is an equality of the recorded state and holds
// no existential, so each is applied once; a value that still names an
// existential afterwards is refused by the caller.
void SolveEqualities(Solutions *sol, const Assertion *recorded, const NamedAssertionRef *ref,
                     SymbolEnv *env) {
  for (bool progress = true; progress;) {
    progress = false;
    for (const PropList *p = recorded->prop_list; p != nullptr; p = p->next) {
      const Prop *prop = p->prop;
      if (prop == nullptr || prop->tag != PROP_KIND_COMPARE || prop->compare.op != PROP_EQ) continue;
      ExprVal *left = sol->Apply(ExprValDeepCopy(prop->compare.left));
      ExprVal *right = sol->Apply(ExprValDeepCopy(prop->compare.right));
      if (TrySolve(sol, left, right, recorded, ref, env) ||
          TrySolve(sol, right, left, recorded, ref, env)) {
        progress = true;
      }
      ExprValFree(left);
      ExprValFree(right);
    }
  }
}

}  // namespace

void NamedAssertionTableFree(NamedAssertionTable *table) {
  if (table == nullptr) return;
  InstallLocalListCallbacks();
  NamedAssertion *e = table->entries;
  while (e != nullptr) {
    NamedAssertion *next = e->next;
    free(e->name);
    AssertionListFree(e->states);
    RefListFree(e->refs);
    free(e);
    e = next;
  }
  free(table);
}

void NamedAssertionRecord(NamedAssertionTable **table, const char *name,
                          const AssertionList *states, SymbolEnv *env) {
  if (states == nullptr || name == nullptr) return;
  InstallLocalListCallbacks();
  if (*table == nullptr) {
    *table = static_cast<NamedAssertionTable *>(xmalloc(sizeof(NamedAssertionTable)));
    (*table)->entries = nullptr;
  }
  NamedAssertion *entry = FindEntry(*table, name);
  if (entry == nullptr) {
    entry = static_cast<NamedAssertion *>(xmalloc(sizeof(NamedAssertion)));
    entry->name = xstrdup(name);
    entry->states = nullptr;
    entry->refs = nullptr;
    entry->next = (*table)->entries;
    (*table)->entries = entry;
  } else if (strcmp(name, "pre") == 0) {
    FatalSyntaxError("`pre' is reserved for the function entry assertion");
  }
  for (const AssertionList *s = states; s != nullptr; s = s->next) {
    const Assertion *state = s->assertion;
    if (state == nullptr || state->spec_name == nullptr) {
      FatalInternalError("named assertion has no specification identity");
    }
    for (NamedAssertionRef *ref = entry->refs; ref != nullptr; ref = ref->next) {
      if (strcmp(CommonSpecName(ref->states), state->spec_name) != 0) continue;
      ExprVal *value = NamedAssertionEval(state, ref, name, env);
      bool same = ExprValEqual(value, ref->value);
      ExprValFree(value);
      if (!same) FatalSyntaxError("expression has different values in named assertion `%s'", name);
    }
    entry->states = AssertionListPrepend(AssertionDeepCopy(state), entry->states);
  }
}

ExprVal *NamedAssertionResolve(NamedAssertionTable *table, const char *name, const Cexpr *expr,
                               AssertionList *states, const IdList *ids, SymbolEnv *env) {
  InstallLocalListCallbacks();
  const char *spec = CommonSpecName(states);
  NamedAssertion *entry = FindEntry(table, name);
  if (entry == nullptr) FatalSyntaxError("No such named assertion `%s'", name);
  auto *ref = static_cast<NamedAssertionRef *>(xmalloc(sizeof(NamedAssertionRef)));
  ref->expr = CexprDeepCopy(expr);
  ref->states = AssertionListDeepCopy(states);
  ref->ids = IdListCopy(ids);
  ref->value = nullptr;
  ref->next = nullptr;
  for (const AssertionList *r = entry->states; r != nullptr; r = r->next) {
    const Assertion *recorded = r->assertion;
    if (recorded == nullptr || recorded->spec_name == nullptr) continue;
    if (strcmp(recorded->spec_name, spec) != 0) continue;
    ExprVal *value = NamedAssertionEval(recorded, ref, name, env);
    if (ref->value == nullptr) {
      ref->value = value;
      continue;
    }
    bool same = ExprValEqual(value, ref->value);
    ExprValFree(value);
    if (!same) FatalSyntaxError("expression has different values in named assertion `%s'", name);
  }
  if (ref->value == nullptr) {
    FatalSyntaxError("named assertion `%s' has no branch in the current specification", name);
  }
  ref->next = entry->refs;
  entry->refs = ref;
  return ExprValDeepCopy(ref->value);
}

namespace {

// A named assertion denotes a value of a recorded state: only an evaluation
// that reads no memory through a specification and calls nothing qualifies.
bool HasEffect(const WitnessSet *set) {
  return set->entail != nullptr || set->return_check != nullptr ||
         set->which_implies != nullptr || set->partial_solve != nullptr ||
         set->func_call != nullptr || set->asm_evidence != nullptr;
}

}  // namespace

ExprVal *NamedAssertionEval(const Assertion *recorded, const NamedAssertionRef *ref,
                            const char *name, SymbolEnv *env) {
  if (ref->expr != nullptr) SetCurrentLocationFrom(ref->expr->origin);
  AssertionList *start = AssertionListPrepend(AssertionDeepCopy(recorded), AssertionListEmpty());
  CexprExecStateSet *set = ExprExecFromAssertions(start, ref->expr, env);
  // The set frees its states only: the witnesses are released here.
  std::unique_ptr<WitnessSet, decltype(&WitnessSetFree)> witnesses(
      set != nullptr ? set->witnesses : nullptr, WitnessSetFree);
  if (set != nullptr) set->witnesses = nullptr;
  if (witnesses != nullptr && HasEffect(witnesses.get())) {
    CexprExecStateSetFree(set);
    FatalSyntaxError("unsupported effect while evaluating named assertion `%s'", name);
  }
  WitnessSetCheck(witnesses.get(), env);
  for (SafetyCheckerWit *w = witnesses != nullptr ? witnesses->safety : nullptr; w != nullptr;
       w = w->next) {
    if (w->cache.result != 1) {
      CexprExecStateSetFree(set);
      FatalSyntaxError("cannot prove safe evaluation in named assertion `%s'", name);
    }
  }
  ExprVal *result = nullptr;
  bool any = false;
  for (CexprExecState *s = set != nullptr ? set->states : nullptr; s != nullptr; s = s->next) {
    ExprVal *top = StackTop(s);
    if (top == nullptr) continue;
    ExprVal *value = NamedAssertionCheckValue(ExprValDeepCopy(top), recorded, ref, name, env);
    if (!any) {
      result = value;
      any = true;
      continue;
    }
    bool same = ExprValEqual(value, result);
    ExprValFree(value);
    if (!same) {
      ExprValFree(result);
      CexprExecStateSetFree(set);
      FatalSyntaxError("expression has different values in named assertion `%s'", name);
    }
  }
  CexprExecStateSetFree(set);
  if (result == nullptr) FatalSyntaxError("named assertion `%s' has no expression value", name);
  return result;
}

ExprVal *NamedAssertionCheckValue(ExprVal *value, const Assertion *recorded,
                                  const NamedAssertionRef *ref, const char *name,
                                  SymbolEnv *env) {
  if (value == nullptr) FatalSyntaxError("named assertion `%s' has no expression value", name);
  {
    Solutions sol;
    SolveEqualities(&sol, recorded, ref, env);
    value = sol.Apply(value);
  }
  IdList *vars = ExprValFreeVars(value, env);
  for (const IdList *v = vars; v != nullptr; v = v->next) {
    if (InExistList(recorded, static_cast<int32_t>(v->id))) {
      FatalSyntaxError("reference to `%s' depends on an assertion-local existential", name);
    }
  }
  for (const IdList *v = vars; v != nullptr; v = v->next) {
    if (!AvailableEverywhere(static_cast<int32_t>(v->id), ref, env)) {
      FatalSyntaxError("reference to `%s' depends on a symbol unavailable in the current state",
                       name);
    }
  }
  IdListFree(vars);
  return value;
}

bool NamedAssertionSymbolAvailable(int32_t id, const Assertion *state, const IdList *ids,
                                   SymbolEnv *env) {
  auto *a = const_cast<Assertion *>(state);
  if (BinderGroupFindById(&a->exist_list, id) != nullptr) return false;
  if (IdListMember(static_cast<uint32_t>(id), ids)) return true;
  if (BinderGroupFindById(&a->given_vars, id) != nullptr) return true;
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) return false;
  if (var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ ||
      var->category == LOGIC_SEPDEF) {
    return true;
  }
  if (var->owner == nullptr) return false;
  if (var->owner->kind == PROGVAR_GLOBAL) return true;
  if (var->owner->kind != PROGVAR_LOCAL || a->local_list == nullptr) return false;
  return BareVarId(LocalFind(var->owner->id, a->local_list)) == id;
}

IdList *NamedAssertionAvailableIds(const BinderGroup *with_group, const BinderGroup *param_group) {
  return IdListConcat(BinderGroupIdList(param_group), BinderGroupIdList(with_group));
}
