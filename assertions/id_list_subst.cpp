/*
 * Rewrites lists of logic-variable ids, either replacing one id by another in the list itself or
 * substituting inside the types recorded for the listed variables. The renaming edits the list
 * cells, while the type substitution leaves the list alone and changes the variables in the
 * environment.
 */
#include "assertions/id_list_subst.h"

#include <cstdint>

#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/logic_ref.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/list.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"

IdList *IdListRenameVar(IdList *list, const ExprVal *from, const ExprVal *to) {
  if (from == nullptr || to == nullptr || from->tag != EXPR_VAL_APP || to->tag != EXPR_VAL_APP) return list;
  // With from id 5 and to id 9, the list 5, 3, 5 becomes 9, 3, 9, because duplicates are renamed
  // too.
  const uint32_t old_id = LogicVarRefId(&from->app.ref);
  const uint32_t new_id = LogicVarRefId(&to->app.ref);
  for (IdList *cell = list; cell != nullptr; cell = cell->next) {
    if (cell->id == old_id) cell->id = new_id;
  }
  return list;
}

void LogicVarSubstPolyType(int id, const PolyType *pattern, const PolyType *replacement, SymbolEnv *env) {
  if (pattern == nullptr || replacement == nullptr) return;
  if (env == nullptr) FatalSymexecError("LogicVarSubstPolyType: null environment");
  LogicVar *var = EnvFindLogicVarById(id, env);
  CoreType *type = var != nullptr ? LogicVarCoreType(var) : nullptr;
  if (type == nullptr) FatalSymexecError("LogicVarSubstPolyType: unknown or untyped variable %d", id);
  CoreType *from = CoreTypeFromPolyType(pattern);
  CoreType *to = CoreTypeFromPolyType(replacement);
  // CoreTypeSubst reads the old type and both converted types, so they are released only after it
  // returns.
  var->signature->body = CoreTypeSubst(type, from, to);
  CoreTypeRelease(type);
  CoreTypeRelease(from);
  CoreTypeRelease(to);
}

void IdListSubstPolyType(const IdList *list, const PolyType *pattern, const PolyType *replacement,
                         SymbolEnv *env) {
  if (list == nullptr || pattern == nullptr || replacement == nullptr) return;
  for (const IdList *cell = list; cell != nullptr; cell = cell->next) {
    LogicVarSubstPolyType(static_cast<int>(cell->id), pattern, replacement, env);
  }
}
