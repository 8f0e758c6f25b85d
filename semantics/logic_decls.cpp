/*
 * Enters the logic declarations of annotations into the symbol environment. Externs, projections
 * and aliases resolve a clone of the written type, then pass the owned result to a shared step
 * that either adds it or, on a matching repeat, frees it and keeps the existing entity. Records
 * chain these steps: the type name comes first, because the constructor type mentions it, and the
 * projections are then cut out of the resolved constructor type. Separation definitions work in
 * two scopes, a temporary one for the parameters and the file scope for the definition itself.
 */
#include "semantics/logic_decls.h"

#include <vector>

#include "assertions/binder.h"
#include "assertions/lower_spec.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/settings.h"
#include "common/trace.h"
#include "compiler/cpatype.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree.h"
#include "semantics/annot_check.h"
#include "semantics/annot_ctype.h"
#include "semantics/annot_resolve.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "strategy/array_builtin.h"

namespace {

// Reached for any existing binding, even one of the same type; the old binding's kind only picks
// the message.
[[noreturn]] void RedefinedLogicVar(const EnvBinding *old, const char *name) {
  if (old->kind == ENV_BIND_LOGICVAR) FatalSyntaxError("Redefinition of logic var `%s'", name);
  FatalSyntaxError("Redefinition of logic var `%s' as different kind of symbol", name);
}

// Runs f with the global level current and its file scope innermost, so
// that what f declares outlives every scope opened since.
template <typename F>
void InFileScope(SymbolEnv *env, F f) {
  EphemeralEnv *saved_level = env->ephemeral;
  EphemeralEnv *global = saved_level->global;
  EnvScope *saved_scope = global->scope;
  // The file scope is the one with no outer scope, so following the outer links finds it however
  // many scopes are open.
  EnvScope *file = saved_scope;
  while (file->outer != nullptr) file = file->outer;
  env->ephemeral = global;
  global->scope = file;
  // The restore below is plain code that runs only if f returns normally. A fatal error inside f
  // ends the run, so nothing has to be put back then.
  f();
  global->scope = saved_scope;
  env->ephemeral = saved_level;
}

// Param1 -> ... -> ParamN -> Assertion over the parameters' own types.
Atype *SepDefType(const IdList *params, SymbolEnv *env) {
  std::vector<Atype *> types;
  for (const IdList *p = params; p != nullptr; p = p->next) {
    // Looked up by id, not by name: DeclareSepDef calls this while the file scope is current,
    // where the parameters' names are not visible.
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(p->id), env);
    if (var == nullptr) FatalSyntaxError("Unknown separation parameter id %u", p->id);
    types.push_back(LogicVarInstantiateType(var, nullptr, 0, env));
  }
  Atype *type = EnvPolyTypeAssertion(&env->tables);
  // Built from the last parameter back so that arrows nest to the right: types A, B give B ->
  // Assertion first, then A -> B -> Assertion. Without parameters the type is plain Assertion.
  for (size_t i = types.size(); i-- > 0;) type = AtypeNewArrow(types[i], type);
  return type;
}

// Callers run this after ResolveLogicType, because resolving the type that uses the binders can
// settle kinds they left open.
void CheckBinderKindsResolved(const ParsedTypeBinder *binders) {
  for (const ParsedTypeBinder *b = binders; b != nullptr; b = b->next) KindCheckResolved(b->kind);
}

// The written type resolved against the binders, of kind star.
Atype *ResolveDeclaredType(ParsedTypeBinder *binders, const Atype *written,
                           TypeParamList **quantified, SymbolEnv *env) {
  if (written == nullptr) FatalSyntaxError("Expected type");
  // ResolveLogicType takes over the type it is given, so the clone keeps the parse tree intact.
  // The caller owns both the result and the list stored in quantified.
  Atype *type = ResolveLogicType(binders, AtypeClone(written), quantified, env);
  AtypeCheckStarKind(type);
  return type;
}

}  // namespace

// ---- Separation definitions --------------------------------------------------------

IdList *DeclareSepParams(ParsedBinder *binders, SymbolEnv *env) {
  std::vector<ParsedBinder *> order;
  for (ParsedBinder *b = binders; b != nullptr; b = b->next) order.push_back(b);
  IdList *ids = nullptr;
  // Consing from the back keeps binder order: for x, y the id of y goes in first, then that of x
  // in front of it. Of two equal names, the earlier one is therefore where the clash shows up.
  for (size_t i = order.size(); i-- > 0;) {
    ParsedBinder *b = order[i];
    if (b->name == nullptr || b->type == nullptr) {
      FatalSyntaxError("Malformed separation parameter declaration");
    }
    // Only the innermost scope is searched, so a parameter may shadow an outer name, while a
    // sibling declared in a previous turn of this loop is a clash.
    if (EnvBinding *old = EnvLookupBindingInnermost(b->name, &env->ephemeral)) {
      RedefinedLogicVar(old, b->name);
    }
    // The binder keeps its type for the later check in DeclareSepDef, so the variable gets a
    // reference of its own.
    LogicVar *var = EnvNewFreeLogicVar(b->name, AtypeRetain(b->type), env);
    ids = IdListCons(static_cast<uint32_t>(var->id), ids);
  }
  return ids;
}

// The definition is entered before its body is checked, so its name is already bound there, and
// SepDefBindTypeParams completes it afterwards. Type parameters must be declared before the binder
// types that mention them are resolved, and those types must be resolved before the parameters are
// created with them.
SepDefInfo *DeclareSepDef(const char *name, ParsedTypeBinder *type_binders,
                          ParsedBinder *binders, ParsedAssertion *body, SymbolEnv *env) {
  EnvPushScope(env);
  IdList *type_params = DeclareQuantifiedTypeNames(type_binders, env);
  ResolveBinderTypes(binders, env);
  IdList *params = DeclareSepParams(binders, env);

  SepDefInfo *def = nullptr;
  InFileScope(env, [&] {
    // Tested inside InFileScope so that innermost means the file scope; a local variable of the
    // same name is no clash.
    if (EnvBinding *old = EnvLookupBindingInnermost(name, &env->ephemeral)) {
      RedefinedLogicVar(old, name);
    }
    def = EnvAddSepDef(name, params, env);
    EnvNewSepDefLogicVar(name, nullptr, SepDefType(params, env), def, env);
  });

  CheckAnnotationAssertion(body, env);
  AsrtComputeCTypes(body);
  AssertionList *lowered = LowerAssertionAnnotation(body, nullptr, env);
  scanAssertionListArrayBuiltins(lowered, env);
  // A syntax-only run skips just the loading of strategies; the scan above still takes place.
  if (!ParasSyntaxOnly) loadTriggeredArrayStrategies(env);

  // Comes after the body check, since uses in the body may still settle a type that a binder left
  // open.
  for (ParsedBinder *b = binders; b != nullptr; b = b->next) AtypeCheckResolved(b->type);
  SepDefBindTypeParams(def, type_params, lowered, env);
  EnvPopScope(env);
  return def;
}

// ---- Given variables ---------------------------------------------------------------

int32_t DeclareGivenVar(const char *name, SymbolEnv *env) {
  LogicVar *var = EnvNewUserExistsLogicVar(name, nullptr, nullptr, env);
  // This flag sets the variable apart from an ordinary user existential made by the same call.
  var->is_given = 1;
  if (TraceEnabled()) TraceWrite("Given %s : %d\n", name, var->id);
  return var->id;
}

// ---- Logic type names and definitions ----------------------------------------------

atype *DeclareLogicTypeName(const char *name, Kind *kind, SymbolEnv *env) {
  // Type names and type definitions are looked up separately but share one name space: a name held
  // by a definition is refused here, and DeclareLogicTypeDef refuses the reverse.
  if (EnvLookupLogicTypeDef(name, env) != nullptr) FatalSyntaxError("Redefinition of %s", name);
  if (atype *old = EnvLookupAtype(name, env)) {
    if (!KindEqual(old->kind, kind)) {
      FatalSyntaxError("Redefinition of `%s' with a different kind", name);
    }
    // The caller has given up its kind either way: a repeat drops it, a new name passes it on to
    // the environment.
    KindRelease(kind);
    return old;
  }
  return EnvAddAtype(name, kind, env);
}

atype *DeclareLogicAtype(const char *name, Kind *kind, SymbolEnv *env) {
  if (kind == nullptr) FatalSyntaxError("Expected kind");
  // DeclareLogicTypeName consumes one reference, and the parse tree still needs its own.
  return DeclareLogicTypeName(name, KindRetain(kind), env);
}

void DeclareLogicTypeDef(const char *name, Atype *type, SymbolEnv *env) {
  if (EnvLookupAtype(name, env) != nullptr) FatalSyntaxError("Redefinition of %s", name);
  if (Atype *old = EnvLookupLogicTypeDef(name, env)) {
    // Alpha equality ignores the names of bound variables, so a repeat that differs only in those
    // is accepted.
    if (!AtypeAlphaEqual(old, type)) {
      FatalSyntaxError("Redefinition of `%s' as a different type", name);
    }
  } else {
    EnvAddLogicTypeDef(name, type, &env->ephemeral);
  }
  // Runs after both branches, so EnvAddLogicTypeDef has to keep its own hold on the type.
  AtypeRelease(type);
}

void DeclareLogicTypeAlias(const char *name, Atype *type, SymbolEnv *env) {
  if (type == nullptr) FatalSyntaxError("Expected type");
  // An alias has no binders, hence no list for quantified parameters either. Unlike
  // ResolveDeclaredType, this path adds no star-kind check of its own.
  DeclareLogicTypeDef(name, ResolveLogicType(nullptr, AtypeClone(type), nullptr, env), env);
}

// ---- Extern symbols and projections ------------------------------------------------

LogicVar *DeclareExternSymbol(const char *name, TypeParamList *type_params, Atype *type,
                              SymbolEnv *env) {
  // An outer binding of the same name is shadowed rather than compared.
  EnvBinding *old = EnvLookupBindingInnermost(name, &env->ephemeral);
  if (old == nullptr) return EnvDeclareExternLogicVar(name, type_params, type, env);
  if (old->kind != ENV_BIND_LOGICVAR) {
    FatalSyntaxError("Redefinition of `%s' as different kind of symbol", name);
  }
  if (!LogicVarTypeMatches(old->logicvar, type_params, type)) {
    FatalSyntaxError("Redefinition of `%s' with a different type", name);
  }
  // The existing variable has its own type, so the arguments taken over are dropped here.
  TypeParamListFree(type_params);
  AtypeRelease(type);
  return old->logicvar;
}

LogicVar *DeclareExternLogicVar(const char *name, ParsedTypeBinder *type_binders, Atype *type,
                                SymbolEnv *env) {
  TypeParamList *quantified = nullptr;
  Atype *resolved = ResolveDeclaredType(type_binders, type, &quantified, env);
  CheckBinderKindsResolved(type_binders);
  return DeclareExternSymbol(name, quantified, resolved, env);
}

ProjectionInfo *DeclareProjectionOnce(const char *name, TypeParamList *type_params, Atype *type,
                                      SymbolEnv *env) {
  ProjectionInfo *old = EnvLookupProjection(name, env);
  // A name known with a different type is not settled here; it goes on to EnvAddProjection just as
  // a new name does.
  if (old != nullptr && LogicVarTypeMatches(old->var, type_params, type)) {
    TypeParamListFree(type_params);
    AtypeRelease(type);
    return old;
  }
  return EnvAddProjection(name, type_params, type, env);
}

ProjectionInfo *DeclareProjection(const char *name, ParsedTypeBinder *type_binders, Atype *type,
                                  SymbolEnv *env) {
  TypeParamList *quantified = nullptr;
  Atype *resolved = ResolveDeclaredType(type_binders, type, &quantified, env);
  if (AtypeResolve(resolved)->tag != ATYPE_ARROW) {
    FatalSyntaxError("Declared projection `%s' does not have an arrow type", name);
  }
  CheckBinderKindsResolved(type_binders);
  return DeclareProjectionOnce(name, quantified, resolved, env);
}

// ---- Logic records -------------------------------------------------------------------

Atype *AtypeApplyToBinderNames(Atype *type, const ParsedTypeBinder *binders) {
  for (const ParsedTypeBinder *b = binders; b != nullptr; b = b->next) {
    // Each turn wraps the result so far, so application nests to the left: T with binders a, b
    // becomes (T a) b. The variables carry only names, which ResolveLogicType matches to the
    // binders.
    type = AtypeNewApp(type, AtypeNewUnifVarCopyName(b->name, nullptr));
  }
  return type;
}

void DeclareLogicRecord(ParsedTypeBinder *type_binders, const char *record_name,
                        const char *constructor_name, ParsedBinder *fields, SymbolEnv *env) {
  std::vector<ParsedTypeBinder *> binders;
  for (ParsedTypeBinder *b = type_binders; b != nullptr; b = b->next) {
    // Named after the binder for the message should it stay unresolved;
    // resolving the constructor type binds it.
    if (b->kind == nullptr) b->kind = KindNamedVar(b->name);
    binders.push_back(b);
  }
  Kind *kind = KindStar();
  // Folded from the last binder: two binders of kind star give star -> (star -> star), and no
  // binders give star. The binders' kinds are shared, not copied, so settling an open one later
  // settles it in the record's kind too.
  for (size_t i = binders.size(); i-- > 0;) kind = KindArrow(KindRetain(binders[i]->kind), kind);
  atype *decl = DeclareLogicTypeName(record_name, kind, env);

  // The constructor's written type: field types in order, ending in the
  // record applied to the binders.
  std::vector<ParsedBinder *> field_list;
  for (ParsedBinder *f = fields; f != nullptr; f = f->next) {
    if (f->type == nullptr) FatalSyntaxError("Expected type");
    field_list.push_back(f);
  }
  Atype *written = AtypeApplyToBinderNames(AtypeNewConst(decl), type_binders);
  // For a record R with binder A and fields of types T, U this yields T -> U -> R A.
  for (size_t i = field_list.size(); i-- > 0;) {
    written = AtypeNewArrow(AtypeClone(field_list[i]->type), written);
  }
  TypeParamList *quantified = nullptr;
  Atype *constructor = ResolveLogicType(type_binders, written, &quantified, env);
  AtypeCheckStarKind(constructor);
  CheckBinderKindsResolved(type_binders);

  // The resolved constructor type holds the resolved field types and the
  // record type the projections map from.
  std::vector<Atype *> field_types;
  Atype *record = AtypeResolve(constructor);
  // Peels one arrow per field instead of looping while arrows remain: T -> U -> R A gives field
  // types T, U and leaves record at R A. The pointers are borrowed from constructor, which must
  // stay alive until the projections are built.
  for (size_t i = 0; i < field_list.size(); i++) {
    field_types.push_back(record->arrow.from);
    record = AtypeResolve(record->arrow.to);
  }
  for (size_t i = 0; i < field_list.size(); i++) {
    Atype *projection = AtypeNewArrow(AtypeRetain(record), AtypeRetain(field_types[i]));
    // Each call takes over its list, and quantified itself is still needed for the constructor, so
    // every projection gets a copy.
    DeclareProjectionOnce(field_list[i]->name, TypeParamListDeepCopy(quantified), projection,
                          env);
  }
  if (constructor_name != nullptr) {
    DeclareExternSymbol(constructor_name, quantified, constructor, env);
  } else {
    // Without a name the constructor type served only to derive the projections.
    TypeParamListFree(quantified);
    AtypeRelease(constructor);
  }
}
