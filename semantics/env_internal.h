// Helpers shared by the environment's own source files (env, prelude,
// renamings). Not for use outside semantics/.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/memory.h"
#include "semantics/env.h"

// Maps keyed by owned strings / by ids; the value release may be null.
HashMap *EnvStringMapNew(void (*release_value)(void *));
HashMap *EnvBorrowedStringMapNew();
HashMap *EnvIdMapNew(void (*release_value)(void *));
void *EnvMapFindString(HashMap *map, const char *name, bool *found);
void *EnvMapFindId(HashMap *map, int32_t id);
void EnvMapPutId(HashMap *map, int32_t id, void *value);
void EnvMapFree(HashMap *map);
// Calls visit(value, data) for every entry, newest first.
void EnvMapForEachValue(HashMap *map, void (*visit)(void *value, void *data), void *data);

// Binds name (copied) to the entity in the innermost scope of the level,
// replacing a binding of the name there.
EnvBinding *EnvBindInScope(EnvScope *scope, const char *name, EnvBindingKind kind, void *entity);
// A zeroed record of the type (xmalloc: allocation failure is fatal).
template <class T>
T *Zalloc() {
  T *p = static_cast<T *>(xmalloc(sizeof(T)));
  memset(static_cast<void *>(p), 0, sizeof(T));
  return p;
}

// A level: its own file or block scope, inside outer, with its global level
// (itself when global is null). Freeing releases its scopes and named
// assertions (env_scopes.cpp).
EphemeralEnv *EnvLevelNew(EphemeralEnv *global, EphemeralEnv *outer);
void EnvLevelFree(EphemeralEnv *level);

EnvScope *EnvScopeNew();
void EnvScopeFree(EnvScope *scope);
