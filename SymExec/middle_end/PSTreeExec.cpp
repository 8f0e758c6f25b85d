#include "SymExec/middle_end/PSTreeExec.h"

#include <cstdlib>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/lower.h"
#include "assertions/lower_spec.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"

namespace {

const SpecInstance *Instances(const func_info *func) {
  if (func == nullptr || func->instances == nullptr) return nullptr;
  return static_cast<const SpecInstance *>(func->instances->instances);
}

}  // namespace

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
    }
    entry = AssertionListConcat(entry, states);
  }
  return entry;
}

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
  NamedAssertionRecord(&level->named_assertions, "pre", run->entry, env);
  return run;
}

void FuncRunReturnCheck(const FuncRun *run, SymState *end, WitnessSet *set, SymbolEnv *env) {
  if (run == nullptr || end == nullptr) return;
  ReturnCheckWitCollect(end, run->specs, env, set);
}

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
