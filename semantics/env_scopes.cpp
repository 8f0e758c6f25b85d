// The symbol environment's levels, scopes and lookups.
#include <cstdlib>
#include <cstring>

#include "SymExec/middle_end/SymState.h"
#include "assertions/lower.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/env_internal.h"

namespace {

// Pops from the innermost scope outwards. The outer link is read before EnvScopeFree, since the
// released scope can no longer be asked for it. The level ends with a null scope pointer.
void FreeLevelScopes(EphemeralEnv *level) {
  while (level->scope != nullptr) {
    EnvScope *outer = level->scope->outer;
    EnvScopeFree(level->scope);
    level->scope = outer;
  }
}

// The levels a lookup searches: the current one, then the global one.
template <class Visit>
void ForEachSearchedScope(EphemeralEnv *current, Visit visit) {
  // A visit that returns true ends the whole walk, so an entry in the current level hides one in
  // the global level. The outer link of a level is not followed: the scopes of an enclosing level
  // that is neither current nor global are not searched.
  if (current == nullptr) return;
  for (EnvScope *scope = current->scope; scope != nullptr; scope = EnvNextSearchedScope(scope)) {
    if (visit(scope)) return;
  }
  EphemeralEnv *global = current->global;
  // The global level names itself as its global (see EnvLevelNew), so without this test its scopes
  // would be visited twice.
  if (global == nullptr || global == current) return;
  for (EnvScope *scope = global->scope; scope != nullptr; scope = EnvNextSearchedScope(scope)) {
    if (visit(scope)) return;
  }
}

// Within one scope the givens of the active specification win over the ordinary identifiers. A
// given matches only when both its specification name and its logic variable's name agree; with no
// active specification the givens are skipped entirely.
EnvBinding *FindIdentInScope(EnvScope *scope, const char *name, const char *spec_name,
                             bool (*accept)(const EnvBinding *)) {
  if (spec_name != nullptr) {
    for (EnvGivenBinding *given = scope->givens; given != nullptr; given = given->next) {
      if (!StrEqual(given->spec_name, spec_name)) continue;
      if (given->binding.logicvar == nullptr || !StrEqual(given->binding.logicvar->name, name)) {
        continue;
      }
      if (accept(&given->binding)) return &given->binding;
    }
  }
  EnvBinding *binding = static_cast<EnvBinding *>(EnvMapFindString(scope->idents, name, nullptr));
  if (binding != nullptr && accept(binding)) return binding;
  return nullptr;
}

// A binding that accept refuses does not hide one further out. With a variable T in a block and a
// type alias T in the file scope, EnvLookupTypeAlias walks past the variable and returns the
// alias.
EnvBinding *SearchIdents(const char *name, EphemeralEnv **level,
                         bool (*accept)(const EnvBinding *)) {
  if (level == nullptr || *level == nullptr || name == nullptr) return nullptr;
  EnvBinding *found = nullptr;
  // The specification name comes from the level where the search starts and stays in force for the
  // global level's givens too.
  const char *spec_name = (*level)->spec_name;
  ForEachSearchedScope(*level, [&](EnvScope *scope) {
    found = FindIdentInScope(scope, name, spec_name, accept);
    return found != nullptr;
  });
  return found;
}

// The member pointer selects which table of each scope is searched, so one walk serves tags,
// fields, types and projections.
void *SearchMap(const char *name, EphemeralEnv **level, HashMap *EnvScope::*map) {
  if (level == nullptr || *level == nullptr || name == nullptr) return nullptr;
  void *found = nullptr;
  ForEachSearchedScope(*level, [&](EnvScope *scope) {
    bool hit = false;
    void *value = EnvMapFindString(scope->*map, name, &hit);
    // The hit flag decides, not the value: a name stored with a null value stops the search and
    // yields null, hiding an entry of the same name further out.
    if (hit) found = value;
    return hit;
  });
  return found;
}

// Entries in outer scopes are not considered. A null result does not tell a missing name from one
// stored with a null value.
void *SearchInnermostMap(const char *name, EphemeralEnv **level, HashMap *EnvScope::*map) {
  if (level == nullptr || *level == nullptr || (*level)->scope == nullptr) return nullptr;
  return EnvMapFindString((*level)->scope->*map, name, nullptr);
}

bool AnyKind(const EnvBinding *) { return true; }
bool IsProgVarBinding(const EnvBinding *b) { return b->kind == ENV_BIND_PROGVAR; }
bool LogicVarKind(const EnvBinding *b) { return b->kind == ENV_BIND_LOGICVAR; }
bool TypeAliasKind(const EnvBinding *b) { return b->kind == ENV_BIND_TYPEALIAS; }
// Logic variables count as values here, while CValueKind below leaves them out.
bool ValueKind(const EnvBinding *b) { return b->kind != ENV_BIND_TYPEALIAS; }
bool CValueKind(const EnvBinding *b) {
  return b->kind == ENV_BIND_PROGVAR || b->kind == ENV_BIND_ENUMERATOR;
}

}  // namespace

// A level starts with one scope already in place, so lookups and bindings work before the first
// EnvPushScope. The self-reference in global is how EnvPopScope and ForEachSearchedScope recognise
// the global level.
EphemeralEnv *EnvLevelNew(EphemeralEnv *global, EphemeralEnv *outer) {
  EphemeralEnv *level = Zalloc<EphemeralEnv>();
  level->global = global != nullptr ? global : level;
  level->outer = outer;
  level->scope = EnvScopeNew();
  return level;
}

// Releases the list nodes only; a null list is allowed.
void EnvVerifySpecListFree(EnvVerifySpec *list) {
  while (list != nullptr) {
    EnvVerifySpec *next = list->next;
    free(list);
    list = next;
  }
}

// The level record goes last because the other releases read their pointers from it. The outer and
// global levels are left alone, and callers holding a pointer to this level must move it first, as
// EnvLeaveEphemeralEnv does.
void EnvLevelFree(EphemeralEnv *level) {
  FreeLevelScopes(level);
  HashMapFree(level->local_names);
  free(level->function_name);
  EnvVerifySpecListFree(level->verify_specs);
  NamedAssertionTableFree(level->named_assertions);
  free(level);
}

// ---- Scopes and levels ------------------------------------------------------------

namespace {

// A table that was never created counts as empty. Every table that lookups search has to be listed
// here, or a scope holding entries only in that table could be skipped.
bool ScopeIsEmpty(const EnvScope *scope) {
  const HashMap *maps[] = {scope->idents, scope->record_tags,     scope->enum_tags,
                           scope->fields, scope->atypes,          scope->logic_type_defs,
                           scope->projections};
  for (const HashMap *map : maps) {
    if (map != nullptr && map->count != 0) return false;
  }
  return scope->givens == nullptr;
}

// The first scope from scope outwards that a lookup must search: scope
// itself unless it is empty. The outermost scope is never skipped, nor
// taken as the target: it may gain entries or be detached (a specification
// scope) while inner scopes live.
EnvScope *SearchedFrom(EnvScope *scope) {
  // Example: file scope F holds A, which holds B, and A and B are empty. For a scope pushed inside
  // B, the loop moves from B to A, then stops because the next scope is F; the new scope searches
  // A, then F, and never B. Following the recorded search links also jumps over runs of empty
  // scopes that were skipped earlier.
  while (scope != nullptr && scope->outer != nullptr && ScopeIsEmpty(scope)) {
    EnvScope *next = EnvNextSearchedScope(scope);
    if (next->outer == nullptr) break;
    scope = next;
  }
  return scope;
}

}  // namespace

// Falls back to the plain outer link when no shortcut is recorded. In an outermost scope both are
// null, which ends the walk.
EnvScope *EnvNextSearchedScope(const EnvScope *scope) {
  return scope->searched_outer != nullptr ? scope->searched_outer : scope->outer;
}

void EnvPushScope(EphemeralEnv **level) {
  if (level == nullptr || *level == nullptr) {
    FatalInternalError("EnvPushScope: no ephemeral environment");
  }
  EnvScope *scope = EnvScopeNew();
  scope->outer = (*level)->scope;
  // The shortcut is computed once, from what the enclosing scopes hold now. An entry added to a
  // skipped scope while this one lives would not be found by lookups starting here, so new
  // bindings belong in the innermost scope.
  scope->searched_outer = SearchedFrom(scope->outer);
  (*level)->scope = scope;
}

void EnvPopScope(EphemeralEnv **level) {
  if (level == nullptr || *level == nullptr || (*level)->scope == nullptr) {
    FatalInternalError("EnvPopScope: no scope to pop");
  }
  EphemeralEnv *current = *level;
  // The file scope of the global level lives for the whole run.
  if (current->global == current && current->scope->outer == nullptr) {
    FatalInternalError("EnvPopScope: the file scope cannot be popped");
  }
  // The level is moved to the outer scope before the release, so it does not point at a freed one.
  // A level other than the global one may lose its last scope; lookups from it then go straight to
  // the global level.
  EnvScope *scope = current->scope;
  current->scope = scope->outer;
  EnvScopeFree(scope);
}

// The SymbolEnv forms do not test env, so it must not be null.
void EnvPushScope(SymbolEnv *env) { EnvPushScope(&env->ephemeral); }
void EnvPopScope(SymbolEnv *env) { EnvPopScope(&env->ephemeral); }

// The new level inherits the global level of the current one and remembers the current one as
// outer, to be restored on leaving. The very first level cannot be made here; it needs EnvLevelNew
// with a null global.
void EnvEnterEphemeralEnv(EphemeralEnv **level) {
  if (level == nullptr) FatalSyntaxError("Cannot enter scope without an ephemeral environment.");
  if (*level == nullptr) {
    FatalSyntaxError("Cannot enter nested scope before global scope is initialized.");
  }
  *level = EnvLevelNew((*level)->global, *level);
}

void EnvEnterFunctionLevel(const char *name, EphemeralEnv **level) {
  EnvEnterEphemeralEnv(level);
  // The level owns this copy, and EnvLevelFree releases it. Without a name the field stays null
  // from the zeroed record.
  if (name != nullptr) (*level)->function_name = xstrdup(name);
}

// Scopes still open in the level are released with it, so they need not be popped first.
void EnvLeaveEphemeralEnv(EphemeralEnv **level) {
  if (level == nullptr || *level == nullptr) {
    FatalInternalError("EnvLeaveEphemeralEnv: no ephemeral environment");
  }
  EphemeralEnv *left = *level;
  if (left->outer == nullptr) {
    FatalInternalError("EnvLeaveEphemeralEnv: the global level cannot be left");
  }
  *level = left->outer;
  EnvLevelFree(left);
}

void EnvPushExecScope(SymbolEnv *env) {
  if (env == nullptr) FatalInternalError("execution state stack underflow.");
  ExecStateScope *frame = static_cast<ExecStateScope *>(xmalloc(sizeof(ExecStateScope)));
  ExecStateScopeInit(frame);
  // The link is set after ExecStateScopeInit so that initialisation cannot overwrite it.
  frame->next = env->exec_scopes;
  env->exec_scopes = frame;
}

void EnvPopExecScope(SymbolEnv *env) {
  if (env == nullptr || env->exec_scopes == nullptr) {
    FatalInternalError("execution state stack underflow.");
  }
  ExecStateScope *frame = env->exec_scopes;
  env->exec_scopes = frame->next;
  // ExecStateScopeListFree releases a whole chain, so the frame is cut off first; otherwise the
  // frames below it would go too.
  frame->next = nullptr;
  ExecStateScopeListFree(frame);
}

void EnvClearExecScopes(SymbolEnv *env) {
  if (env == nullptr) return;
  ExecStateScopeListFree(env->exec_scopes);
  // Clearing the head lets a later pop report an underflow instead of touching released frames.
  env->exec_scopes = nullptr;
}

// Returns the frame that was on top before the push, not the new one; null means the stack was
// empty. A null env ends in the fatal error of EnvPushExecScope.
ExecStateScope *EnvExecStateScopePush(SymbolEnv *env) {
  ExecStateScope *previous = env != nullptr ? env->exec_scopes : nullptr;
  EnvPushExecScope(env);
  return previous;
}

void EnvExecStateScopePop(SymbolEnv *env) { EnvPopExecScope(env); }

void EnvExecStateScopeStackFree(SymbolEnv *env) { EnvClearExecScopes(env); }

// ---- Lookups ---------------------------------------------------------------------

EnvBinding *EnvLookupBinding(const char *name, EphemeralEnv **level) {
  return SearchIdents(name, level, AnyKind);
}

ProgVar *EnvLookupProgVar(const char *name, EphemeralEnv **level) {
  EnvBinding *b = SearchIdents(name, level, IsProgVarBinding);
  // The progvar member is read only because the filter has already confirmed the binding's kind;
  // the lookups below follow the same rule.
  return b != nullptr ? b->progvar : nullptr;
}

LogicVar *EnvLookupLogicVar(const char *name, EphemeralEnv **level) {
  EnvBinding *b = SearchIdents(name, level, LogicVarKind);
  return b != nullptr ? b->logicvar : nullptr;
}

TypeAliasInfo *EnvLookupTypeAlias(const char *name, EphemeralEnv **level) {
  EnvBinding *b = SearchIdents(name, level, TypeAliasKind);
  return b != nullptr ? b->alias : nullptr;
}

EnvBinding *EnvLookupValueBinding(const char *name, EphemeralEnv **level) {
  return SearchIdents(name, level, ValueKind);
}

EnvBinding *EnvLookupCValueBinding(const char *name, EphemeralEnv **level) {
  return SearchIdents(name, level, CValueKind);
}

RecordInfo *EnvLookupRecordTag(const char *name, EphemeralEnv **level) {
  return static_cast<RecordInfo *>(SearchMap(name, level, &EnvScope::record_tags));
}

EnumInfo *EnvLookupEnumTag(const char *name, EphemeralEnv **level) {
  return static_cast<EnumInfo *>(SearchMap(name, level, &EnvScope::enum_tags));
}

FieldInfo *EnvLookupField(const char *name, EphemeralEnv **level) {
  return static_cast<FieldInfo *>(SearchMap(name, level, &EnvScope::fields));
}

atype *EnvLookupAtype(const char *name, EphemeralEnv **level) {
  return static_cast<atype *>(SearchMap(name, level, &EnvScope::atypes));
}

Atype *EnvLookupLogicTypeDef(const char *name, EphemeralEnv **level) {
  return static_cast<Atype *>(SearchMap(name, level, &EnvScope::logic_type_defs));
}

ProjectionInfo *EnvLookupProjection(const char *name, EphemeralEnv **level) {
  return static_cast<ProjectionInfo *>(SearchMap(name, level, &EnvScope::projections));
}

EnvBinding *EnvLookupBindingInnermost(const char *name, EphemeralEnv **level) {
  if (level == nullptr || *level == nullptr || (*level)->scope == nullptr) return nullptr;
  // The givens of the active specification are included, as in a full search.
  return FindIdentInScope((*level)->scope, name, (*level)->spec_name, AnyKind);
}

RecordInfo *EnvLookupRecordTagInnermost(const char *name, EphemeralEnv **level) {
  return static_cast<RecordInfo *>(SearchInnermostMap(name, level, &EnvScope::record_tags));
}

EnumInfo *EnvLookupEnumTagInnermost(const char *name, EphemeralEnv **level) {
  return static_cast<EnumInfo *>(SearchInnermostMap(name, level, &EnvScope::enum_tags));
}

// Defines an overload taking the whole SymbolEnv. The inner call passes an EphemeralEnv**, so
// overload resolution picks the level version and there is no recursion. A null env yields null,
// just like a failed lookup.
#define ENV_LOOKUP_ENV(Type, Name)                                 \
  Type *Name(const char *name, SymbolEnv *env) {                   \
    return env != nullptr ? Name(name, &env->ephemeral) : nullptr; \
  }
ENV_LOOKUP_ENV(EnvBinding, EnvLookupBinding)
ENV_LOOKUP_ENV(ProgVar, EnvLookupProgVar)
ENV_LOOKUP_ENV(LogicVar, EnvLookupLogicVar)
ENV_LOOKUP_ENV(TypeAliasInfo, EnvLookupTypeAlias)
ENV_LOOKUP_ENV(EnvBinding, EnvLookupValueBinding)
ENV_LOOKUP_ENV(EnvBinding, EnvLookupCValueBinding)
ENV_LOOKUP_ENV(RecordInfo, EnvLookupRecordTag)
ENV_LOOKUP_ENV(EnumInfo, EnvLookupEnumTag)
ENV_LOOKUP_ENV(FieldInfo, EnvLookupField)
ENV_LOOKUP_ENV(atype, EnvLookupAtype)
ENV_LOOKUP_ENV(Atype, EnvLookupLogicTypeDef)
ENV_LOOKUP_ENV(ProjectionInfo, EnvLookupProjection)
#undef ENV_LOOKUP_ENV
