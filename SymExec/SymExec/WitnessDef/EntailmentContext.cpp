/*
 * Builds the contexts under which proof obligations are stated: which type and value binders must
 * be declared, which names they print with and which default-value types are needed. For an
 * entailment, the assertions are copied, the variables they mention are gathered, and matching
 * binders are picked out of the assertions' own groups into one list, types first. For a pair of
 * function specifications, both are instantiated over the same parameters and return value, and
 * the binder groups are then pruned to what is used. Both paths stop with a fatal error when a
 * needed variable has no declaration. Each context is filled by its init function and released by
 * its free function.
 */
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"

#include <cstdlib>
#include <cstring>

#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/env.h"

namespace {

// The cast is there because BinderGroupAt takes a non-const group; the callers here only read the
// declaration they get.
BinderDecl *DeclAt(const BinderGroup *group, size_t i) {
  return BinderGroupAt(const_cast<BinderGroup *>(group), i);
}

bool HasDecl(const BinderGroup *group, int32_t id) {
  return BinderGroupFindById(const_cast<BinderGroup *>(group), id) != nullptr;
}

// The PolyType is a temporary built just for the collection and freed here; the returned id list
// belongs to the caller.
IdList *TypeVarsOfCoreType(const CoreType *type, SymbolEnv *env) {
  PolyType *poly = PolyTypeFromCoreType(type);
  IdList *ids = PolyTypeCollectTypeVars(poly, env);
  PolyTypeFree(poly);
  return ids;
}

// Declared value binders of a non-base type stand in the statement even
// where nothing mentions them: a record value still has to be named.
IdList *AddDeclaredValues(IdList *vars, const BinderGroup *group, SymbolEnv *env) {
  for (size_t i = 0; i < BinderGroupSize(group); ++i) {
    const BinderDecl *decl = DeclAt(group, i);
    // Type binders are gathered separately, and a value of a builtin base type is declared only if
    // something mentions it.
    if (decl->sort != BINDER_TERM || PolyTypeIsBuiltinBase(decl->type)) continue;
    const LogicVar *var = EnvFindLogicVarById(decl->id, env);
    // Ids the environment doesn't know and extern logic variables are not bound by the statement,
    // so they are left out.
    if (var == nullptr || var->category == LOGIC_EXTERN) continue;
    uint32_t id = static_cast<uint32_t>(decl->id);
    if (!IdListMember(id, vars)) vars = IdListSnoc(id, vars);
  }
  return vars;
}

int32_t PropCount(const PropList *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// Takes over both lists: they are joined into one, which is then sorted in place and stripped of
// duplicates, so the order doesn't depend on which side named a type first.
StringList *SortedUnion(StringList *first, StringList *second) {
  StringList *all = StringListConcat(first, second);
  StringListSortUnique(all);
  return all;
}

StringList *InstanceDefaultTypes(const FuncSpecInstance *instance, SymbolEnv *env) {
  return SortedUnion(AssertionListDefaultValueTypeNames(instance->require, env),
                     AssertionListDefaultValueTypeNames(instance->ensure, env));
}

// Existentials of the pre- and postcondition are excluded, since their own assertion binds them;
// what remains has to be bound outside, which SpecEntailmentCheckBound verifies.
IdList *InstanceFreeVars(const FuncSpecInstance *instance, SymbolEnv *env) {
  IdList *vars = AssertionListFreeVarsExceptExists(instance->require, env);
  vars = IdListConcat(vars, AssertionListFreeVarsExceptExists(instance->ensure, env));
  return IdListDedupe(vars);
}

}  // namespace

// ---- Entailments ---------------------------------------------------------------

void EntailmentContextInit(EntailmentContext *ctx, const Assertion *source,
                           const AssertionList *targets, int eliminate, const PrintNameMap *outer,
                           SymbolEnv *env) {
  if (ctx == nullptr || source == nullptr || env == nullptr) {
    FatalSymexecError("cannot initialize an entailment context from null input");
  }
  // Whatever ctx held before is overwritten without being freed, so a context already in use must
  // go through EntailmentContextFree first.
  memset(static_cast<void *>(ctx), 0, sizeof(*ctx));
  BinderGroupInit(&ctx->binders);
  // All later changes, from cell elimination to emptying the existentials, happen on these copies;
  // the caller's assertions stay as they are.
  ctx->source = AssertionDeepCopy(source);
  ctx->targets = AssertionListDeepCopy(targets);
  // This must come before any variable is collected: variables that occurred just in the removed
  // cells then need no binder.
  if (eliminate != 0) EliminateLocalQuiet(ctx->source, ctx->targets, env);
  Assertion *src = ctx->source;

  // Existentials of the source count only where they occur.
  BinderGroup exists = src->exist_list;
  BinderGroupInit(&src->exist_list);
  IdList *vars = AssertionCollectAllVars(src, env);
  BinderGroupFree(&src->exist_list);
  src->exist_list = exists;
  vars = IdListConcat(vars, AssertionListFreeVarsExceptExists(ctx->targets, env));
  vars = IdListDedupe(vars);
  // An existential of a non-base type is kept even when unmentioned. For example, an unused
  // existential of a base type drops out here, while an unused one of a record type is added to
  // vars.
  for (size_t i = 0; i < BinderGroupSize(&src->exist_list); ++i) {
    const BinderDecl *decl = DeclAt(&src->exist_list, i);
    if (decl->sort != BINDER_TERM || PolyTypeIsBuiltinBase(decl->type)) continue;
    uint32_t id = static_cast<uint32_t>(decl->id);
    if (!IdListMember(id, vars)) vars = IdListSnoc(id, vars);
  }
  vars = AddDeclaredValues(vars, &src->context_binders, env);
  vars = AddDeclaredValues(vars, &src->given_vars, env);

  // Type variables are gathered from the assertions first; those that appear just in the types of
  // the chosen values are added further down.
  IdList *types = CollectTypeVars(src, env);
  for (AssertionList *n = ctx->targets; n != nullptr; n = n->next) {
    if (n->assertion != nullptr) types = IdListConcat(types, CollectTypeVars(n->assertion, env));
  }
  types = IdListDedupe(types);

  // Program addresses are written by name, never bound.
  IdList *kept = nullptr;
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    if (Not_Addr(static_cast<int32_t>(n->id), env)) kept = IdListSnoc(n->id, kept);
  }
  IdListFree(vars);
  vars = kept;

  BinderGroup values;
  BinderGroupInit(&values);
  // The order of these calls decides both the order of the binders and which declaration wins,
  // because BinderGroupAddCopiesOf skips an id already in the group: contexts first, then given
  // variables, then the source's existentials.
  BinderGroupAddCopiesOf(&values, &src->context_binders, vars, BINDER_TERM);
  if (ctx->targets != nullptr) {
    for (const AssertionList *n = ctx->targets; n != nullptr; n = n->next) {
      if (n->assertion != nullptr) {
        BinderGroupAddCopiesOf(&values, &n->assertion->context_binders, vars, BINDER_TERM);
      }
    }
    BinderGroupAddCopiesOf(&values, &src->given_vars, vars, BINDER_TERM);
    for (const AssertionList *n = ctx->targets; n != nullptr; n = n->next) {
      if (n->assertion != nullptr) {
        BinderGroupAddCopiesOf(&values, &n->assertion->given_vars, vars, BINDER_TERM);
      }
    }
  } else {
    BinderGroupAddCopiesOf(&values, &src->given_vars, vars, BINDER_TERM);
  }
  BinderGroupAddCopiesOf(&values, &src->exist_list, vars, BINDER_TERM);
  // Every remaining variable must have found a declaration in one of the groups above; otherwise
  // the printed statement would mention an unbound name, so generation stops.
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    if (!HasDecl(&values, static_cast<int32_t>(n->id))) {
      FatalInternalError("VC has an undeclared value binder %d", static_cast<int32_t>(n->id));
    }
  }

  // A chosen value can bring in a type variable that no assertion mentions: if x has a type built
  // from A, then A must be bound too. This is why values are selected before type binders.
  for (size_t i = 0; i < BinderGroupSize(&values); ++i) {
    types = IdListConcat(types, TypeVarsOfCoreType(DeclAt(&values, i)->type, env));
  }
  types = IdListDedupe(types);
  // Type binders are taken from the context binders of the source and the targets, not from given
  // variables or existentials; a type variable declared in none of them is fatal below.
  BinderGroupAddCopiesOf(&ctx->binders, &src->context_binders, types, BINDER_TYPE);
  for (const AssertionList *n = ctx->targets; n != nullptr; n = n->next) {
    if (n->assertion != nullptr) {
      BinderGroupAddCopiesOf(&ctx->binders, &n->assertion->context_binders, types, BINDER_TYPE);
    }
  }
  for (const IdList *n = types; n != nullptr; n = n->next) {
    if (!HasDecl(&ctx->binders, static_cast<int32_t>(n->id))) {
      FatalInternalError("VC has an undeclared type binder %d", static_cast<int32_t>(n->id));
    }
  }
  // Types go in before values, since the type of a value may refer to a type binder and so has to
  // come after it.
  BinderGroupMerge(&ctx->binders, &values);
  BinderGroupFree(&values);
  IdListFree(vars);
  IdListFree(types);
  // The source's existentials that matter are now among ctx->binders, quantified over the whole
  // statement. Leaving them in the source as well would bind them twice.
  BinderGroupFree(&src->exist_list);
  BinderGroupInit(&src->exist_list);

  ctx->map = PrintNameMapNew(env);
  for (size_t i = 0; i < BinderGroupSize(&ctx->binders); ++i) {
    const BinderDecl *decl = DeclAt(&ctx->binders, i);
    // A name already chosen in the outer map wins over the declared one, so a variable reads the
    // same here as in the surrounding text.
    const PrintName *preferred = PrintNameMapFind(outer, decl->id);
    const char *text = preferred != nullptr ? PrintNameGetPreferredText(preferred) : decl->name;
    PrintNameMapAdd(ctx->map, PRINT_NAME_IDENTIFIER, xstrdup(text), decl->id);
  }
  CollectAssertionPrintNames(src, ctx->map, env);
  CollectAssertionListPrintNames(ctx->targets, ctx->map, env);

  ctx->default_types = SortedUnion(AssertionDefaultValueTypeNames(src, env),
                                   AssertionListDefaultValueTypeNames(ctx->targets, env));
  // This is a second pointer to the source's list, not a copy. The source still owns it until
  // EntailmentContextDetachProps empties that field.
  ctx->props = src->prop_list;
  ctx->prop_count += PropCount(src->prop_list);
}

// The count taken at init is tested, not the source's list, so detaching the propositions doesn't
// change the answer.
bool EntailmentContextHasContent(const EntailmentContext *ctx) {
  return ctx != nullptr &&
         (BinderGroupSize(&ctx->binders) > 0 || ctx->prop_count != 0 ||
          !StringListIsEmpty(ctx->default_types));
}

// Lets the source be printed without its propositions, which stay reachable through ctx->props and
// are handed back to the source when the context is freed.
void EntailmentContextDetachProps(EntailmentContext *ctx) {
  if (ctx == nullptr || ctx->source == nullptr) {
    FatalSymexecError("cannot detach propositions from an empty entailment context");
  }
  ctx->source->prop_list = PropListEmpty();
}

void EntailmentContextFree(EntailmentContext *ctx) {
  if (ctx == nullptr) return;
  // Detached propositions are put back so that AssertionFree releases them with the source. If
  // they were never detached, the source still holds them and nothing needs restoring.
  if (ctx->source != nullptr && ctx->source->prop_list == nullptr) {
    ctx->source->prop_list = ctx->props;
  }
  PrintNameMapFree(ctx->map);
  BinderGroupFree(&ctx->binders);
  StringListFree(ctx->default_types);
  AssertionFree(ctx->source);
  AssertionListFree(ctx->targets);
  memset(static_cast<void *>(ctx), 0, sizeof(*ctx));
}

// ---- Specification derivations ---------------------------------------------------

void BinderGroupAddCopiesOf(BinderGroup *group, const BinderGroup *from, const IdList *ids,
                            BinderSort sort) {
  // The result follows the order of from, not of ids. With from holding a, b, c and ids listing c,
  // a, the group gains a and then c; an id it already holds is skipped.
  for (size_t i = 0; i < BinderGroupSize(from); ++i) {
    const BinderDecl *decl = DeclAt(from, i);
    if (decl->sort != sort || !IdListMember(static_cast<uint32_t>(decl->id), ids)) continue;
    if (!HasDecl(group, decl->id)) BinderGroupAddCopy(group, decl);
  }
}

// The list may hold duplicates; the caller removes them after joining both instances.
IdList *SpecInstanceCollectTypeVars(const FuncSpecInstance *instance, SymbolEnv *env) {
  IdList *types = AssertionListCollectTypeVars(instance->require, env);
  return IdListConcat(types, AssertionListCollectTypeVars(instance->ensure, env));
}

// Drops the binders the statement doesn't need. Take a type binder A, an unused n of a base type
// and an unused r whose type mentions A: r stays because its type is not a base type, that puts A
// into extended so A stays as well, and n goes.
void SpecBinderGroupPrune(BinderGroup *group, const IdList *vars, const IdList *types,
                          SymbolEnv *env) {
  IdList *extended = IdListCopy(types);
  for (size_t i = 0; i < BinderGroupSize(group); ++i) {
    const BinderDecl *decl = DeclAt(group, i);
    if (decl->sort == BINDER_TERM && !PolyTypeIsBuiltinBase(decl->type)) {
      extended = IdListConcat(extended, TypeVarsOfCoreType(decl->type, env));
    }
  }
  // Walking from the end keeps the indexes still to be visited valid while binders are removed.
  for (size_t i = BinderGroupSize(group); i-- > 0;) {
    const BinderDecl *decl = DeclAt(group, i);
    uint32_t id = static_cast<uint32_t>(decl->id);
    bool drop = decl->sort == BINDER_TERM
                    ? PolyTypeIsBuiltinBase(decl->type) && !IdListMember(id, vars)
                    : !IdListMember(id, extended);
    if (drop) BinderGroupRemoveById(group, decl->id);
  }
  IdListFree(extended);
}

void PrintNameMapAddGroup(const BinderGroup *group, PrintNameMap *map) {
  for (size_t i = 0; i < BinderGroupSize(group); ++i) {
    const BinderDecl *decl = DeclAt(group, i);
    // The first group to register an id fixes its name, so the order of calls matters when groups
    // share binders.
    if (PrintNameMapFind(map, decl->id) != nullptr) continue;
    PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(decl->name), decl->id);
  }
}

void SpecEntailmentContextInit(SpecEntailmentContext *ctx, const FuncSpec *source_spec,
                               const FuncSpec *target_spec, const char *name, SymbolEnv *env) {
  if (ctx == nullptr || source_spec == nullptr || target_spec == nullptr || name == nullptr ||
      env == nullptr) {
    FatalSymexecError("cannot prepare a specification entailment from null input");
  }
  memset(static_cast<void *>(ctx), 0, sizeof(*ctx));
  // The specification is borrowed and must outlive the context; the name is copied and freed with
  // it.
  ctx->source_spec = source_spec;
  ctx->name = xstrdup(name);
  BinderGroupInit(&ctx->target_binders);
  BinderGroupInit(&ctx->source_binders);
  // The source is instantiated over the target's parameters and return value below, which makes
  // sense only if both specifications have equally many parameters and the same kind of return.
  if (ClosedBinderListSize(&source_spec->param_binders) !=
      ClosedBinderListSize(&target_spec->param_binders)) {
    FatalSymexecError("function specs have mismatched parameter bindings");
  }
  if (source_spec->post.ret.kind != target_spec->post.ret.kind) {
    FatalSymexecError("function specs disagree about the return binder");
  }
  // The target goes first because its parameter and return groups are passed on to the source's
  // instantiation, so both sides speak of the same variables.
  FuncSpecInstantiate(&ctx->target, target_spec, env);
  FuncSpecInstantiateShared(&ctx->source, source_spec, &ctx->target.param_group,
                            &ctx->target.return_group, env);

  // Parameters are listed with the target's binders only; the source's group holds just its own
  // type and with binders.
  BinderGroupMerge(&ctx->target_binders, &ctx->target.type_group);
  BinderGroupMerge(&ctx->target_binders, &ctx->target.with_group);
  BinderGroupMerge(&ctx->target_binders, &ctx->target.param_group);
  ctx->target_default_types = InstanceDefaultTypes(&ctx->target, env);
  BinderGroupMerge(&ctx->source_binders, &ctx->source.type_group);
  BinderGroupMerge(&ctx->source_binders, &ctx->source.with_group);

  // Usage is gathered over both instances before either group is pruned. A parameter mentioned
  // just by the source's precondition is declared in the target's group and would otherwise be
  // lost.
  IdList *vars = AssertionListFreeVarsExceptExists(ctx->target.require, env);
  vars = IdListConcat(vars, AssertionListFreeVarsExceptExists(ctx->target.ensure, env));
  vars = IdListConcat(vars, AssertionListFreeVarsExceptExists(ctx->source.require, env));
  vars = IdListConcat(vars, AssertionListFreeVarsExceptExists(ctx->source.ensure, env));
  vars = IdListDedupe(vars);
  IdList *types = SpecInstanceCollectTypeVars(&ctx->target, env);
  types = IdListConcat(types, SpecInstanceCollectTypeVars(&ctx->source, env));
  types = IdListDedupe(types);
  SpecBinderGroupPrune(&ctx->target_binders, vars, types, env);
  SpecBinderGroupPrune(&ctx->source_binders, vars, types, env);
  IdListFree(vars);
  IdListFree(types);

  ctx->map = PrintNameMapNew(env);
  PrintNameMapAddGroup(&ctx->target_binders, ctx->map);
  PrintNameMapAddGroup(&ctx->source_binders, ctx->map);
  PrintNameMapAddGroup(&ctx->target.return_group, ctx->map);
  PrintNameMapAddGroup(&ctx->source.return_group, ctx->map);
  CollectAssertionListPrintNames(ctx->target.require, ctx->map, env);
  CollectAssertionListPrintNames(ctx->target.ensure, ctx->map, env);
  CollectAssertionListPrintNames(ctx->source.require, ctx->map, env);
  CollectAssertionListPrintNames(ctx->source.ensure, ctx->map, env);
  ctx->source_default_types = InstanceDefaultTypes(&ctx->source, env);

  // The check runs after pruning, so it also catches a binder that was removed although an
  // assertion still mentions it.
  IdList *target_vars = InstanceFreeVars(&ctx->target, env);
  SpecEntailmentCheckBound(target_vars, ctx, "target", env);
  IdListFree(target_vars);
  IdList *source_vars = InstanceFreeVars(&ctx->source, env);
  SpecEntailmentCheckBound(source_vars, ctx, "source", env);
  IdListFree(source_vars);
}

void SpecEntailmentContextFree(SpecEntailmentContext *ctx) {
  if (ctx == nullptr) return;
  BinderGroupFree(&ctx->target_binders);
  BinderGroupFree(&ctx->source_binders);
  StringListFree(ctx->target_default_types);
  StringListFree(ctx->source_default_types);
  PrintNameMapFree(ctx->map);
  FuncSpecInstanceFree(&ctx->target);
  FuncSpecInstanceFree(&ctx->source);
  free(ctx->name);
  memset(static_cast<void *>(ctx), 0, sizeof(*ctx));
}

// A variable passes if it is declared in either binder group, is the return value, is a program
// address, or is an extern or projection logic variable. Anything else is fatal, and which names
// the side in the message.
void SpecEntailmentCheckBound(const IdList *vars, const SpecEntailmentContext *ctx,
                              const char *which, SymbolEnv *env) {
  // Only the first declaration of a return group counts as the return value; an empty group
  // matches nothing.
  auto first_return = [](const BinderGroup *group, int32_t id) {
    return BinderGroupSize(group) > 0 && DeclAt(group, 0)->id == id;
  };
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    int32_t id = static_cast<int32_t>(n->id);
    if (HasDecl(&ctx->target_binders, id) || HasDecl(&ctx->source_binders, id)) continue;
    if (first_return(&ctx->target.return_group, id) ||
        first_return(&ctx->source.return_group, id)) {
      continue;
    }
    if (!Not_Addr(id, env)) continue;
    const LogicVar *var = EnvFindLogicVarById(id, env);
    if (var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ) continue;
    FatalSymexecError("unbound variable %d in %s specification entailment", id, which);
  }
}
