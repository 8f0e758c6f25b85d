// The binders of an assertion record: closing the given variables and the
// existentials of a specification branch, opening them again, and giving a
// closed branch fresh logic variables.
//
// Inside an assertion the existentials take the innermost slots and the
// given variables the next ones, whether the existentials are open (in
// exist_list, with ids) or closed (in closed_exists). A branch holds its
// existentials in one of the two forms, never in both.
#include <cstdlib>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/nameless.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"

namespace {

const char *const kPath = "assertions/nameless_binders";

void RequireTermBinder(const BinderDecl *decl) {
  if (decl->sort != BINDER_TERM) FatalInternalError("term binder group contains a type declaration");
}

void RequireOneExistentialForm(const Assertion *a) {
  ORVO_CHECK_AT(kPath, BinderGroupSize(&a->exist_list) == 0 ||
                           ClosedBinderListSize(&a->closed_exists) == 0);
}

void CloseAt(Assertion *a, uint64_t index, int32_t id) {
  BinderAction action{};
  action.mode = BINDER_CLOSE;
  action.bind_id = id;
  AsrtTermBinderApply(a, index, &action);
}

// A new logic variable typed with the binder's closed type.
LogicVar *FreshVar(LogicVarCategory category, const char *name, CoreType *type, SymbolEnv *env) {
  if (type == nullptr || !CoreTypeIsLocallyClosed(type)) {
    FatalInternalError("cannot open an uninstantiated term-binder type");
  }
  LogicVar *var = EnvNewLogicVar(category, name, env);
  LogicVarTypeSetMono(var, CoreTypeRetain(type));
  return var;
}

// Replaces a context declaration of old_id by a copy of decl, in place.
void ReplaceContextDecl(BinderGroup *context, int32_t old_id, const BinderDecl *decl) {
  BinderDecl *held = BinderGroupFindById(context, old_id);
  if (held == nullptr) return;
  free(held->name);
  if (held->sort == BINDER_TERM) {
    CoreTypeRelease(held->type);
  } else {
    CoreKindRelease(held->kind);
  }
  held->name = xstrdup(decl->name);
  held->sort = BINDER_TERM;
  held->type = CoreTypeRetain(decl->type);
  held->id = decl->id;
}

void FreshenAssertion(Assertion *a, SymbolEnv *env) {
  RequireOneExistentialForm(a);
  size_t g = BinderGroupSize(&a->given_vars);
  for (size_t i = 0; i < g; i++) {
    BinderDecl *decl = BinderGroupAt(&a->given_vars, i);
    RequireTermBinder(decl);
    int32_t old_id = decl->id;
    LogicVar *var = FreshVar(LOGIC_FORALL, decl->name, decl->type, env);
    LogicVar *old = EnvFindLogicVarById(old_id, env);
    if (old != nullptr) var->pre_state = old->pre_state;
    decl->id = var->id;
    ReplaceContextDecl(&a->context_binders, old_id, decl);
  }
  size_t c = ClosedBinderListSize(&a->closed_exists);
  if (c > 0) {
    std::vector<int32_t> ids(c);
    for (size_t j = 0; j < c; j++) {
      ClosedBinder *binder = ClosedBinderListAt(&a->closed_exists, j);
      if (binder->sort != BINDER_TERM) {
        FatalInternalError("cannot open an uninstantiated term-binder type");
      }
      ids[j] = FreshVar(LOGIC_USER_EXISTS, binder->name, binder->type, env)->id;
    }
    BinderGroupFree(&a->exist_list);
    BinderGroupFromClosedTerms(&a->exist_list, &a->closed_exists, ids.data());
    ClosedBinderListFree(&a->closed_exists);
    ClosedBinderListInit(&a->closed_exists);
  }
  uint64_t e = BinderGroupSize(&a->exist_list);
  AsrtOpenGroup(a, &a->given_vars, e);
  if (c > 0) AsrtOpenGroup(a, &a->exist_list, 0);
}

}  // namespace

Assertion *AsrtCloseTermBinders(Assertion *a) {
  if (a == nullptr) return nullptr;
  RequireOneExistentialForm(a);
  size_t g = BinderGroupSize(&a->given_vars);
  size_t e = BinderGroupSize(&a->exist_list);
  // Already closed existentials keep their slots below the given variables.
  uint64_t slots = BinderDepthAdd(e, ClosedBinderListSize(&a->closed_exists));
  for (size_t i = 0; i < g; i++) {
    const BinderDecl *decl = BinderGroupAt(&a->given_vars, i);
    RequireTermBinder(decl);
    CloseAt(a, BinderDepthAdd(slots, g - 1 - i), decl->id);
  }
  for (size_t j = 0; j < e; j++) {
    const BinderDecl *decl = BinderGroupAt(&a->exist_list, j);
    RequireTermBinder(decl);
    CloseAt(a, e - 1 - j, decl->id);
  }
  if (e == 0) return a;
  ClosedBinderListFree(&a->closed_exists);
  ClosedBinderListFromGroup(&a->closed_exists, &a->exist_list);
  BinderGroupFree(&a->exist_list);
  BinderGroupInit(&a->exist_list);
  return a;
}

Assertion *AsrtOpenTermBinders(Assertion *a, const int32_t *ids) {
  if (a == nullptr) return nullptr;
  RequireOneExistentialForm(a);
  size_t c = ClosedBinderListSize(&a->closed_exists);
  if (c > 0) {
    BinderGroupFree(&a->exist_list);
    BinderGroupFromClosedTerms(&a->exist_list, &a->closed_exists, ids);
    ClosedBinderListFree(&a->closed_exists);
    ClosedBinderListInit(&a->closed_exists);
  }
  AsrtOpenGroup(a, &a->given_vars, BinderGroupSize(&a->exist_list));
  if (c > 0) AsrtOpenGroup(a, &a->exist_list, 0);
  return a;
}

Assertion *AsrtOpenGroup(Assertion *a, const BinderGroup *group, uint64_t base) {
  if (a == nullptr) return nullptr;
  size_t n = BinderGroupSize(group);
  if (n == 0) return a;
  OpenVarsAction open(n);
  for (size_t i = 0; i < n; i++) {
    const BinderDecl *decl = BinderGroupAt(const_cast<BinderGroup *>(group), i);
    RequireTermBinder(decl);
    open.Id(i) = decl->id;
  }
  BinderDepthAdd(base, n - 1);  // the outermost index, checked as each opening would
  AsrtTermBinderApply(a, base, open.Action());
  return a;
}

void AsrtListFreshenBinders(AssertionList *list, SymbolEnv *env) {
  for (; list != nullptr; list = list->next) {
    if (list->assertion != nullptr) FreshenAssertion(list->assertion, env);
  }
}
