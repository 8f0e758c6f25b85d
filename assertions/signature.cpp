// Logic signatures and the types of logic variables.
//
// A logic variable's type moves from none, through a pending inferred Atype
// (kept until type inference has resolved its unification variables), to a
// frozen signature. Types made here for one use of a symbol own copies of
// the names they show, since the signature or pending record they were
// named after may be cleared while the use lives on.
#include "assertions/binder.h"

#include "common/diag.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

#include <cstdlib>
#include <vector>

namespace {

// Follows variable bindings to the end before judging a kind, and recurses only on the left of an
// arrow while looping down its right side. (* -> *) -> * is complete, but * -> k with k unbound is
// not. A null kind counts as incomplete, so a caller may pass a kind that was not filled in.
bool KindIsComplete(const Kind *kind) {
  for (;;) {
    while (kind != nullptr && kind->tag == KIND_VAR && kind->var.binding != nullptr) {
      kind = kind->var.binding;
    }
    if (kind == nullptr) return false;
    switch (static_cast<KindTag>(kind->tag)) {
      case KIND_STAR:
        return true;
      case KIND_ARROW:
        if (!KindIsComplete(kind->arrow.from)) return false;
        kind = kind->arrow.to;
        continue;
      case KIND_VAR:
        return false;
    }
    return false;
  }
}

// Keeps list order, because positions in this vector are what tie a parameter to its binder or its
// replacement later. The pointers are borrowed from the list, which must outlive the vector.
std::vector<Atype *> ParamVector(const TypeParamList *params) {
  std::vector<Atype *> vars;
  for (const TypeParamList *p = params; p != nullptr; p = p->next) vars.push_back(p->type);
  return vars;
}

LogicSignature *NewSignature() {
  LogicSignature *signature = static_cast<LogicSignature *>(xmalloc(sizeof(LogicSignature)));
  return LogicSignatureInit(signature);
}

void FreeSignature(LogicSignature *signature) {
  if (signature == nullptr) return;
  LogicSignatureClear(signature);
  free(signature);
}

// Frees the parameter list, the type and the record, then nulls the field, since a non-null
// pending field is what marks the type as unresolved elsewhere.
void DropPending(LogicVar *var) {
  if (var->pending == nullptr) return;
  TypeParamListFree(var->pending->params);
  AtypeRelease(var->pending->type);
  free(var->pending);
  var->pending = nullptr;
}

// Freezes the pending type into the signature; false when it cannot be frozen.
bool FreezePending(LogicVar *var) {
  // The attempt goes into a separate signature, so a failed freeze leaves the pending type as it
  // was and a later call can try again.
  LogicSignature *signature = NewSignature();
  if (!LogicSignatureFromInferred(signature, var->pending->params, var->pending->type)) {
    FreeSignature(signature);
    return false;
  }
  // The pending parts may go only now, because the freeze above read its parameters and type from
  // them.
  DropPending(var);
  FreeSignature(var->signature);
  var->signature = signature;
  return true;
}

// A copy of a pending type with its quantified variables replaced by the
// fresh unification variables at the same positions.
Atype *InstantiatePending(Atype *type, const std::vector<Atype *> &quantified,
                          const std::vector<Atype *> &fresh) {
  // Resolving at each level follows variables that were solved after the type was recorded, so the
  // copy shows what is known at this moment.
  type = AtypeResolve(type);
  if (type == nullptr) return nullptr;
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST:
    case ATYPE_UVAR:
    case ATYPE_BOUND:
      // An unquantified unification variable is shared, not copied. Solving it through one use
      // therefore refines the pending type itself and its other uses. The caller gets a new
      // reference in this case as in the others.
      return AtypeRetain(type);
    case ATYPE_QVAR:
      for (size_t i = 0; i < quantified.size(); i++) {
        // Variables are matched by pointer identity, not by name, so two parameters with the same
        // name stay apart. The fresh variable at the same position is the replacement.
        if (quantified[i] == type) return AtypeRetain(fresh[i]);
      }
      FatalInternalError("quantified type variable outside its declaration");
    case ATYPE_ARROW: {
      Atype *from = InstantiatePending(type->arrow.from, quantified, fresh);
      return AtypeNewArrow(from, InstantiatePending(type->arrow.to, quantified, fresh));
    }
    case ATYPE_APP: {
      Atype *function = InstantiatePending(type->app.function, quantified, fresh);
      return AtypeNewApp(function, InstantiatePending(type->app.argument, quantified, fresh));
    }
  }
  FatalInternalError("unknown assertion type");
}

TypeParamList *ListOf(const std::vector<Atype *> &types) {
  TypeParamList *list = nullptr;
  // Consing from the last element to the first keeps the vector's order: for [a, b] it builds (b),
  // then (a, b). The test runs before the decrement takes effect, so the unsigned index handles an
  // empty vector.
  for (size_t i = types.size(); i-- > 0;) list = TypeParamListCons(types[i], list);
  return list;
}

}  // namespace

LogicSignature *LogicSignatureInit(LogicSignature *signature) {
  ClosedBinderListInit(&signature->params);
  signature->body = nullptr;
  return signature;
}

// Leaves an empty signature that can be filled or cleared again. The struct itself stays with its
// owner; FreeSignature is the variant that also frees it.
void LogicSignatureClear(LogicSignature *signature) {
  ClosedBinderListFree(&signature->params);
  ClosedBinderListInit(&signature->params);
  CoreTypeRelease(signature->body);
  signature->body = nullptr;
}

// Compares the number of binders, the bodies and the kinds by position, but not the binder names.
// Since bodies refer to binders by index, forall A. A -> A and forall B. B -> B come out equal.
bool LogicSignatureEqual(const LogicSignature *a, const LogicSignature *b) {
  size_t n = ClosedBinderListSize(&a->params);
  if (n != ClosedBinderListSize(&b->params)) return false;
  if (!CoreTypeEqual(a->body, b->body)) return false;
  for (size_t i = 0; i < n; i++) {
    const ClosedBinder *x = ClosedBinderListAt(const_cast<ClosedBinderList *>(&a->params), i);
    const ClosedBinder *y = ClosedBinderListAt(const_cast<ClosedBinderList *>(&b->params), i);
    if (!CoreKindEqual(x->kind, y->kind)) return false;
  }
  return true;
}

// Builds the body and binders on the side and touches the signature only when nothing more can
// fail, so a result of 0 leaves its old contents in place. Both params and type stay owned by the
// caller whatever the result.
int LogicSignatureFromInferred(LogicSignature *signature, const TypeParamList *params,
                               Atype *type) {
  std::vector<Atype *> vars = ParamVector(params);
  for (Atype *var : vars) {
    // Each parameter must be a quantified variable with a fully known kind, because the binder
    // list built below stores frozen kinds, which have no room for an unsolved one.
    if (var == nullptr || var->tag != ATYPE_QVAR || !KindIsComplete(var->var.kind)) return 0;
  }
  CoreType *body = AtypeFreeze(type, vars.data(), vars.size(), nullptr);
  if (body == nullptr) return 0;
  // With two parameters only binder indices 0 and 1 have a meaning. A body that reaches further
  // could not be instantiated, so it is released and refused.
  if (!CoreTypeClosedBelow(body, vars.size())) {
    CoreTypeRelease(body);
    return 0;
  }
  ClosedBinderList binders;
  ClosedBinderListInit(&binders);
  for (Atype *var : vars) {
    ClosedBinder binder;
    ClosedBinderInitType(&binder, var->var.name, KindFreeze(var->var.kind));
    ClosedBinderListAppend(&binders, binder);
  }
  LogicSignatureClear(signature);
  signature->params = binders;
  signature->body = body;
  return 1;
}

// Makes one variable per binder in binder order, which LogicSignatureInstantiate relies on to pair
// them. A nonzero quantified gives rigid quantified variables, and zero gives unification
// variables that a use can solve.
TypeParamList *LogicSignatureFreshVars(const ClosedBinderList *params, int quantified) {
  std::vector<Atype *> vars;
  size_t n = ClosedBinderListSize(params);
  for (size_t i = 0; i < n; i++) {
    const ClosedBinder *param = ClosedBinderListAt(const_cast<ClosedBinderList *>(params), i);
    Kind *kind = KindFromCoreKind(param->kind);
    vars.push_back(quantified ? AtypeNewQuantVarCopyName(param->name, kind)
                              : AtypeNewUnifVarCopyName(param->name, kind));
  }
  return ListOf(vars);
}

Atype *LogicSignatureInstantiate(const LogicSignature *signature, const TypeParamList *args,
                                 SymbolEnv *env) {
  std::vector<Atype *> vars = ParamVector(args);
  if (vars.size() != ClosedBinderListSize(&signature->params)) {
    FatalInternalError("signature argument count mismatch");
  }
  return CoreTypeInstantiate(signature->body, vars.data(), vars.size(), env);
}

// Replaces binder references with the given types while copying the rest of the structure. The
// arguments are borrowed, and the result holds its own references to those it uses.
Atype *CoreTypeInstantiate(const CoreType *type, Atype *const *args, size_t count,
                           SymbolEnv *env) {
  if (type == nullptr) return nullptr;
  switch (static_cast<CoreTypeNodeTag>(type->tag)) {
    case CORE_TYPE_FREE_REF:
      return AtypeFromCoreType(type, env);
    case CORE_TYPE_BOUND_REF:
      if (type->bound.index >= count) FatalInternalError("invalid signature binder index");
      // Index 0 means the innermost binder, which is the last argument. With three arguments,
      // index 0 picks args[2] and index 2 picks args[0].
      return AtypeRetain(args[count - 1 - type->bound.index]);
    case CORE_TYPE_APP: {
      Atype *function = CoreTypeInstantiate(type->app.function, args, count, env);
      return AtypeNewApp(function, CoreTypeInstantiate(type->app.argument, args, count, env));
    }
    case CORE_TYPE_ARROW: {
      Atype *from = CoreTypeInstantiate(type->arrow.from, args, count, env);
      return AtypeNewArrow(from, CoreTypeInstantiate(type->arrow.to, args, count, env));
    }
  }
  FatalInternalError("unknown core type");
}

// ---------------------------------------------------------------------------
// Types of logic variables

void LogicVarTypeClear(LogicVar *var) {
  DropPending(var);
  FreeSignature(var->signature);
  var->signature = nullptr;
}

// Takes ownership of params and type on each path: they are freed with a null type, released after
// a successful freeze, or kept in the pending record. A type that cannot be frozen yet is no error
// here, unlike in LogicVarTypeSet.
void LogicVarTypeSetInferred(LogicVar *var, TypeParamList *params, Atype *type) {
  LogicVarTypeClear(var);
  if (type == nullptr) {
    TypeParamListFree(params);
    return;
  }
  LogicSignature *signature = NewSignature();
  if (LogicSignatureFromInferred(signature, params, type)) {
    var->signature = signature;
    TypeParamListFree(params);
    AtypeRelease(type);
    return;
  }
  FreeSignature(signature);
  var->pending = static_cast<PendingLogicType *>(xmalloc(sizeof(PendingLogicType)));
  var->pending->params = params;
  var->pending->type = type;
}

// Asks for the core type at once, so a type with unresolved parts is a fatal error here instead of
// staying pending.
CoreType *LogicVarTypeSet(LogicVar *var, TypeParamList *params, Atype *type) {
  LogicVarTypeSetInferred(var, params, type);
  return LogicVarCoreType(var);
}

// Freezes a pending type on demand, after which further inference can no longer refine it. The
// returned body is borrowed from the variable and lasts until its type is cleared or replaced;
// null means that no type was set.
CoreType *LogicVarCoreType(LogicVar *var) {
  if (var->pending != nullptr && !FreezePending(var)) {
    FatalSyntaxError("Cannot resolve the type of logic variable %s",
                     var->name != nullptr ? var->name : "");
  }
  return var->signature == nullptr ? nullptr : var->signature->body;
}

// Moves the contents out of the given signature and leaves it empty, so the struct may live on the
// caller's stack, as in LogicVarTypeSetMono. It must not be the variable's own signature, which is
// freed before the contents are read.
CoreType *LogicVarSetSignature(LogicVar *var, LogicSignature *signature) {
  if (signature->body == nullptr ||
      !CoreTypeClosedBelow(signature->body, ClosedBinderListSize(&signature->params))) {
    FatalInternalError("unbound type in signature of %s", var->name != nullptr ? var->name : "");
  }
  LogicVarTypeClear(var);
  var->signature = static_cast<LogicSignature *>(xmalloc(sizeof(LogicSignature)));
  *var->signature = *signature;
  LogicSignatureInit(signature);
  return var->signature->body;
}

// Consumes the caller's reference to type. With no binders the closedness check allows no bound
// index at all, so the type must be fully closed.
CoreType *LogicVarTypeSetMono(LogicVar *var, CoreType *type) {
  LogicSignature signature;
  LogicSignatureInit(&signature);
  signature.body = type;
  return LogicVarSetSignature(var, &signature);
}

void LogicVarCopyType(LogicVar *target, LogicVar *source) {
  // Clearing the target would destroy the source if both were the same variable.
  if (target == source) return;
  // The source is frozen first, so the two variables do not end up sharing unsolved unification
  // variables. This is fatal when its type cannot be resolved yet.
  LogicVarCoreType(source);
  LogicVarTypeClear(target);
  if (source->signature == nullptr) return;
  target->signature = static_cast<LogicSignature *>(xmalloc(sizeof(LogicSignature)));
  ClosedBinderListCopy(&target->signature->params, &source->signature->params);
  target->signature->body = CoreTypeRetain(source->signature->body);
}

// Gives one use of the symbol its own instance of the type, so solving that use's variables does
// not disturb another use of a polymorphic symbol. The caller owns the result, and also the
// variable list when it passes fresh.
Atype *LogicVarInstantiateType(LogicVar *var, TypeParamList **fresh, int quantified,
                               SymbolEnv *env) {
  bool has_body = var->signature != nullptr && var->signature->body != nullptr;
  if (!has_body && var->pending == nullptr) {
    // Only a variable of this category may be used before it has a type. For the others a missing
    // type is an internal error, not something to infer.
    if (var->category != LOGIC_USER_EXISTS) {
      FatalInternalError("missing type for logic symbol %s", var->name != nullptr ? var->name : "");
    }
    // Stays pending: every later use refines this one variable.
    LogicVarTypeSetInferred(var, nullptr, AtypeNewUnifVarCopyName(var->name, KindStar()));
  }
  TypeParamList *vars = nullptr;
  Atype *result = nullptr;
  if (var->pending != nullptr) {
    std::vector<Atype *> quantified_vars = ParamVector(var->pending->params);
    std::vector<Atype *> fresh_vars;
    for (Atype *q : quantified_vars) {
      fresh_vars.push_back(AtypeNewUnifVarCopyName(q->var.name, KindRetain(q->var.kind)));
    }
    result = InstantiatePending(var->pending->type, quantified_vars, fresh_vars);
    vars = ListOf(fresh_vars);
  } else {
    vars = LogicSignatureFreshVars(&var->signature->params, quantified);
    result = LogicSignatureInstantiate(var->signature, vars, env);
  }
  if (fresh != nullptr) {
    *fresh = vars;
  } else {
    // The result keeps its own references to the variables it mentions, so the list can go when
    // the caller does not want it.
    TypeParamListFree(vars);
  }
  return result;
}

// Freezes the variable's type as a side effect, then compares it with a temporary signature built
// from the arguments. Params and type stay with the caller, and a candidate that cannot be frozen
// does not match.
bool LogicVarTypeMatches(LogicVar *var, const TypeParamList *params, Atype *type) {
  if (LogicVarCoreType(var) == nullptr) return false;
  LogicSignature candidate;
  LogicSignatureInit(&candidate);
  bool equal = LogicSignatureFromInferred(&candidate, params, type) &&
               LogicSignatureEqual(var->signature, &candidate);
  LogicSignatureClear(&candidate);
  return equal;
}
