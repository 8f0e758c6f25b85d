// Extern Coq items, renamings and marked names.
#include "semantics/renaming.h"

#include <cstdlib>

#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/list_scheme.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "compiler/logic_type.h"
#include "semantics/env_internal.h"
#include "semantics/func_specs.h"

namespace {

// The built-in atype FpSpec, the type of function-pointer specification
// constants.
const uint32_t kFpSpecAtypeId = 111;

// A name that already has a renaming is fatal, after a hint naming the
// earlier printed name.
void RequireNewRenaming(HashMap *map, const char *name, const char *hint, const char *error) {
  // The separate flag, not a null result, decides whether the name is taken, so an entry stored
  // with a null printed name still counts as a duplicate.
  bool found = false;
  const char *old = static_cast<const char *>(EnvMapFindString(map, name, &found));
  if (found) {
    // The first %s of the hint receives the earlier printed name and the second the name being
    // renamed now, in that order. A null printed name is shown as empty text.
    AddErrorHint(hint, old != nullptr ? old : "", name);
    FatalSyntaxError(error, name);
  }
}

// Inserts a renaming that the map owns from then on.
void AddRenaming(HashMap *map, char *name, char *printed, const char *hint, const char *error) {
  // The check has to precede the insert. Both pointers go into the map as they are, so a caller
  // hands over strings that it must not free afterwards.
  RequireNewRenaming(map, name, hint, error);
  HashMapInsert(map, name, printed);
}

const char *FindRenaming(HashMap *map, const char *name) {
  return static_cast<const char *>(EnvMapFindString(map, name, nullptr));
}

}  // namespace

// Prepending needs no walk: adding A and then B leaves the list as B, A. The item is also returned
// so that the caller can still fill in file and line, which start out empty.
ExternCoqItem *EnvAddExternCoqItem(int32_t kind, char *text, ExternCoqItem **list) {
  ExternCoqItem *item = static_cast<ExternCoqItem *>(xmalloc(sizeof(ExternCoqItem)));
  item->kind = kind;
  item->text = text;
  item->file = nullptr;
  item->line = 0;
  item->next = *list;
  *list = item;
  return item;
}

ExternCoqItem *ExternCoqItemListReverse(ExternCoqItem *list) {
  return list_scheme::ReverseNodes(list);
}

void EnvPrintExternCoqItems(SymbolEnv *env, FILE *stream) {
  if (stream == nullptr || env == nullptr) return;
  for (ExternCoqItem *item = env->extern_items; item != nullptr; item = item->next) {
    // Lean and Isabelle items are passed over. What remains is written as a Coq sentence; the
    // period is added here, so the stored text must not carry its own.
    if (item->kind == EXTERN_IMPORT_LEAN || item->kind == EXTERN_IMPORT_ISABELLE ||
        item->kind == EXTERN_PRINTING_ISABELLE_NAME) {
      continue;
    }
    fprintf(stream, "%s.\n", item->text != nullptr ? item->text : "");
  }
}

void EnvAddCoqRenaming(char *name, char *printed, SymbolEnv *env) {
  AddRenaming(env->coq_renamings, name, printed, "The name %s is already used for renaming %s\n",
              "Warning: renaming %s already exists");
}

void EnvAddLeanRenaming(const char *name, const char *printed, SymbolEnv *env) {
  // The duplicate check runs on the caller's strings, before either is copied.
  RequireNewRenaming(env->lean_renamings, name,
                     "The name %s is already used for Lean renaming %s\n",
                     "Lean renaming %s already exists");
  HashMapInsert(env->lean_renamings, xstrdup(name), xstrdup(printed));
}

void EnvAddStrategyRenaming(char *name, char *printed, SymbolEnv *env) {
  AddRenaming(env->strategy_renamings, name, printed,
              "The name %s is already used for strategy renaming %s\n",
              "Warning: strategy renaming %s already exists");
}

// Marking a name twice has no further effect. The stored 1 is only a filler, since EnvIsMarkedName
// looks at the presence of the key and not at its value.
void EnvAddMarkedName(const char *name, SymbolEnv *env) {
  bool found = false;
  EnvMapFindString(env->marked_names, name, &found);
  if (!found) HashMapInsert(env->marked_names, xstrdup(name), IntToHashKey(1));
}

const char *EnvFindCoqRenaming(const char *name, SymbolEnv *env) {
  return FindRenaming(env->coq_renamings, name);
}

const char *EnvFindLeanRenaming(const char *name, SymbolEnv *env) {
  return FindRenaming(env->lean_renamings, name);
}

const char *EnvFindStrategyRenaming(const char *name, SymbolEnv *env) {
  return FindRenaming(env->strategy_renamings, name);
}

bool EnvIsMarkedName(const char *name, SymbolEnv *env) {
  bool found = false;
  EnvMapFindString(env->marked_names, name, &found);
  return found;
}

void EnvRegisterFnPtrSpec(func_info *func, FuncSpec *spec, SymbolEnv *env) {
  // A nonzero id means that the constant exists already. Leaving here keeps a repeated call from
  // reaching EnvAddCoqRenaming with the same name, which would be fatal.
  if (spec->fp_spec_id != 0 || spec->require == nullptr || spec->post.ensure == nullptr) return;
  const char *func_prefix = CoqReservedNamePrefix(func->name);
  const char *spec_prefix = CoqReservedNamePrefix(spec->name);
  // With empty prefixes, function f and specification s give "FnPtrSpec::f::s" here and
  // "FnPtrSpec.f.s" below.
  char *internal = xformat("FnPtrSpec::%s%s::%s%s", func_prefix, func->name, spec_prefix,
                           spec->name);
  char *display = xformat("FnPtrSpec.%s%s.%s%s", func_prefix, func->name, spec_prefix,
                          spec->name);
  LogicVar *var = EnvNewLogicVar(LOGIC_EXTERN, internal, env);
  LogicVarTypeSetMono(var, CoreTypeNewFreeRef(kFpSpecAtypeId));
  // The link goes both ways: the constant points to its function and specification, and the
  // specification keeps the id of the constant.
  var->func = func;
  var->spec = spec;
  spec->fp_spec_id = static_cast<uint32_t>(var->id);
  EnvBindLogicAlias(display, var, &env->ephemeral);  // not over a program variable
  // The renaming map takes over both strings, which is why neither is freed here.
  EnvAddCoqRenaming(internal, display, env);
}

namespace {

bool FilterHas(const StringList *filter, const char *name) {
  for (const StringListNode *n = filter->head; n != nullptr; n = n->next) {
    if (n->str != nullptr && StrEqual(n->str, name)) return true;
  }
  return false;
}

// An unnamed specification yields an empty string instead of null, so the result can be compared
// and stored as the level's specification name without a test.
const char *InstanceSpecName(const SpecInstance *instance) {
  return instance->opened.spec != nullptr && instance->opened.spec->name != nullptr
             ? instance->opened.spec->name
             : "";
}

LogicVar *BinderVar(const BinderDecl *decl, SymbolEnv *env) {
  LogicVar *var = EnvFindLogicVarById(decl->id, env);
  if (var == nullptr) FatalInternalError("specification binder %d has no logic variable", decl->id);
  return var;
}

// Pushes the instance's specification scope as the only scope of the level,
// fills it, then appends it below the level's own scopes so that they
// shadow it. Returns the scope.
EnvScope *EnterSpecScope(SpecInstance *instance, SymbolEnv *env) {
  // The level's own scopes are set aside first, so that the bindings made below land in the new
  // scope and not in the function's innermost one.
  EphemeralEnv *level = env->ephemeral;
  EnvScope *detached = level->scope;
  EnvScope *scope = EnvScopeNew();
  scope->outer = nullptr;
  level->scope = scope;
  const char *spec_name = InstanceSpecName(instance);
  // The previous name is kept in the scope itself, from where LeaveSpecScope restores it. While
  // the scope is open, the level's name identifies the instance in hand to the callback.
  scope->saved_spec_name = level->spec_name;
  level->spec_name = spec_name;

  OpenedFuncSpec *opened = &instance->opened;
  for (size_t i = 0; i < vec_length(&opened->type_group.decls); i++) {
    auto *decl = static_cast<BinderDecl *>(vec_at(&opened->type_group.decls, i));
    atype *type = EnvFindAtypeById(decl->id, env);
    if (type == nullptr) FatalInternalError("specification type binder %d is unknown", decl->id);
    HashMapInsert(scope->atypes, type->name, type);
  }
  // The With variables, then the parameter variables.
  const Vec *groups[2] = {&opened->with_group.decls, &opened->param_group.decls};
  for (int g = 0; g < 2; g++) {
    Vec *decls = const_cast<Vec *>(groups[g]);
    for (size_t i = 0; i < vec_length(decls); i++) {
      LogicVar *var = BinderVar(static_cast<BinderDecl *>(vec_at(decls, i)), env);
      if (g == 0) {
        EnvBindLogicVar(var, env);
      } else {
        EnvBindLogicAlias(var->name, var, &env->ephemeral);
      }
    }
  }
  // Outside the default specification each variable also gets a qualified name: x of specification
  // "high" can be written x_high as well.
  if (!StrEqual(spec_name, "default")) {
    for (int g = 0; g < 2; g++) {
      Vec *decls = const_cast<Vec *>(groups[g]);
      for (size_t i = 0; i < vec_length(decls); i++) {
        LogicVar *var = BinderVar(static_cast<BinderDecl *>(vec_at(decls, i)), env);
        char *alias = xformat("%s_%s", var->name, spec_name);
        // A binding that exists already wins over the alias. All plain names are bound before this
        // loop, so a real variable called x_high is not displaced by the alias of x.
        if (EnvLookupBinding(alias, env) == nullptr) {
          EnvBindLogicAlias(alias, var, &env->ephemeral);
        }
        free(alias);
      }
    }
  }
  // The new scope is hung under the outermost of the function's own scopes. When the function had
  // none, it simply stays the only scope of the level.
  if (detached != nullptr) {
    EnvScope *outermost = detached;
    while (outermost->outer != nullptr) outermost = outermost->outer;
    outermost->outer = scope;
    level->scope = detached;
  }
  return scope;
}

// Undoes EnterSpecScope. The scope must again be the outermost of the level, as everything linked
// below it would be cut off with it.
void LeaveSpecScope(EnvScope *scope, SymbolEnv *env) {
  EphemeralEnv *level = env->ephemeral;
  level->spec_name = scope->saved_spec_name;
  if (level->scope == scope) {
    level->scope = nullptr;
  } else {
    EnvScope *s = level->scope;
    while (s != nullptr && s->outer != scope) s = s->outer;
    // This is reached when the callback left the chain without the scope it was given.
    if (s == nullptr) FatalInternalError("specification scope is not in the scope chain");
    s->outer = nullptr;
  }
  EnvScopeFree(scope);
}

// The opened specifications of the function being checked; null outside one.
SpecInstance *CurrentInstances(SymbolEnv *env) {
  func_info *func =
      env != nullptr && env->ephemeral != nullptr ? env->ephemeral->current_function : nullptr;
  return FuncDefInstanceList(func);
}

}  // namespace

int32_t EnvForEachFunctionSpec(SymbolEnv *env, StringList *filter,
                               void (*callback)(void *instance, SymbolEnv *env, void *data),
                               void *data) {
  SpecInstance *instances = CurrentInstances(env);
  // The 0 tells the caller that no callback ran and that it has to do the work itself in the
  // current scope.
  if (instances == nullptr) return 0;
  // The whole filter is checked before the first callback, so an unknown name is reported before
  // anything has been done for the known ones.
  if (filter != nullptr) {
    for (const StringListNode *n = filter->head; n != nullptr; n = n->next) {
      const char *wanted = n->str != nullptr ? n->str : "";
      bool known = false;
      for (SpecInstance *i = instances; i != nullptr && !known; i = i->next) {
        known = StrEqual(InstanceSpecName(i), wanted);
      }
      if (!known) FatalSyntaxError("Unknown caller specification %s", wanted);
    }
  }
  for (SpecInstance *i = instances; i != nullptr; i = i->next) {
    if (filter != nullptr && !FilterHas(filter, InstanceSpecName(i))) continue;
    // Each scope is closed before the next is opened, so one instance never sees the variables of
    // another.
    EnvScope *scope = EnterSpecScope(i, env);
    callback(i, env, data);
    LeaveSpecScope(scope, env);
  }
  return 1;
}

int32_t EnvCountFunctionSpecs(SymbolEnv *env, const StringList *filter) {
  int32_t count = 0;
  // The loop runs over instances and not over filter entries, so a name repeated in the filter
  // does not raise the count. No scope is opened.
  for (SpecInstance *i = CurrentInstances(env); i != nullptr; i = i->next) {
    if (filter == nullptr || FilterHas(filter, InstanceSpecName(i))) count++;
  }
  return count;
}
