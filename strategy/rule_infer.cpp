// Rule type inference (see rule_infer.h).
#include "strategy/rule_infer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/settings.h"
#include "assertions/binder.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "assertions/mapping.h"
#include "common/memory.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "strategy/pattern.h"
#include "strategy/pattern_print.h"
#include "strategy/strategy_fatal.h"
#include "strategy/strategy_lib.h"

namespace {

// Pattern variable names map to their types here. Inference reads and rewrites these entries in
// place, and because the map belongs to the rule, the result outlives the run while g_unify is
// dropped.
charMapping *g_types = nullptr;  // the rule's varTypes (not owned)
// Bindings of ?-variables, keyed by the name without the question mark. BindUVar is where entries
// are added.
charMapping *g_unify = nullptr;  // owned while one inference runs
// Numbers the "unk" variables that list indexing creates, so that two index expressions in one run
// get different names.
int32_t g_counter = 1;
SymbolEnv *g_env = nullptr;

bool InferTraceEnabled() { return TraceEnabled() && QuietOutput == 0; }

using TypePtr = PatternPolyType *;

// Types in messages and traces print as in the Coq statements of rules.
std::string Text(const PatternPolyType *type) {
  char *text = PatternPolyTypeToString(type, g_env);
  std::string s = text;
  free(text);
  return s;
}

// The node receives a heap copy of the name, so string literals can be passed and the node can
// still be freed by finiPatternPolyType.
TypePtr Const(const char *name) { return PatternPolyTypeConst(xstrdup(name)); }

// A null type or a type of another kind counts as no match, so an unresolved ?-variable is neither
// Prop nor Assertion to the callers.
bool IsConst(const PatternPolyType *type, const char *name) {
  return type != nullptr && type->kind == PPT_CONST && StrEqual(type->name, name);
}

std::string TypeEnvText() {
  std::string s = "Current type environment:\n";
  if (g_types == nullptr) return s + "<uninitialized>\n";
  for (const charMappingEntry *e = g_types->newest; e != nullptr; e = e->older) {
    const PatternPolyType *t =
        e->value != nullptr ? static_cast<const PatternPolyType *>(e->value->payload) : nullptr;
    s += std::string(e->key) + " -> " + (t != nullptr ? Text(t) : "NULL") + "\n";
  }
  return s;
}

std::string UnifyEnvText() {
  std::string s = "Current unification variable environment:\n";
  if (g_unify == nullptr) return s + "<uninitialized>";
  for (const charMappingEntry *e = g_unify->newest; e != nullptr; e = e->older) {
    const PatternPolyType *t =
        e->value != nullptr ? static_cast<const PatternPolyType *>(e->value->payload) : nullptr;
    s += std::string("?") + e->key + " -> " + Text(t);
    if (e->older != nullptr) s += "\n";
  }
  return s;
}

// With a null name this answers whether the type has any ?-variable at all; with a name, only that
// one counts. For list ?a, null and "a" give true and "b" gives false. The arguments of C-indexed
// types are not searched.
bool ContainsUVar(const PatternPolyType *type, const char *name) {
  if (type == nullptr) return false;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_UVAR:
      return name == nullptr || StrEqual(type->name, name);
    case PPT_APP:
      if (type->app == nullptr) return false;
      for (const PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        if (ContainsUVar(l->head, name)) return true;
      }
      return false;
    case PPT_ARROW:
      return type->arrow != nullptr &&
             (ContainsUVar(type->arrow->from, name) || ContainsUVar(type->arrow->to, name));
    case PPT_VAR:
    case PPT_INDEXED:
    case PPT_CONST:
      return false;
  }
  return false;
}

// Replaces every occurrence of ?name in *slot by a copy of by.
void SubstUVar(TypePtr *slot, const char *name, const PatternPolyType *by) {
  // The function takes a slot rather than a node because the root itself may be the variable; the
  // parent's link or the map payload must then point at the new copy.
  TypePtr type = *slot;
  if (type == nullptr) return;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_UVAR:
      if (StrEqual(type->name, name)) {
        // The old node is freed before by is copied, so by must not lie inside the type being
        // rewritten. The inserted copy is not walked again, which lets the substitution of ?x by
        // list ?x end after one step.
        finiPatternPolyType(type);
        *slot = PatternPolyTypeDeepCopy(by);
      }
      return;
    case PPT_APP:
      if (type->app == nullptr) return;
      for (PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        SubstUVar(&l->head, name, by);
      }
      return;
    case PPT_ARROW:
      if (type->arrow == nullptr) return;
      SubstUVar(&type->arrow->from, name, by);
      SubstUVar(&type->arrow->to, name, by);
      return;
    case PPT_VAR:
    case PPT_INDEXED:
    case PPT_CONST:
      return;
  }
}

// The address of the payload is returned, not the type, so that SubstUVar can replace a whole
// entry: x -> ?x_type becomes x -> Z by changing the payload pointer itself.
TypePtr *PayloadSlot(charMappingEntry *e) {
  return e->value != nullptr ? reinterpret_cast<TypePtr *>(&e->value->payload) : nullptr;
}

// Binds ?name to a copy of b and substitutes it everywhere.
void BindUVar(const std::string &name, const PatternPolyType *b) {
  // The binding goes in before the loops below, so the second loop also visits the new entry. That
  // visit is what exposes a variable bound to a type containing itself.
  charMappingInsert(name.c_str(), mappingValueOfPatternPolyType(PatternPolyTypeDeepCopy(b), 1),
                    g_unify);
  // Declared types are rewritten at once, so a later DeclaredType lookup sees what this binding
  // taught. With x -> ?x_type and ?x_type bound to Z, the entry reads x -> Z from here on.
  if (g_types != nullptr) {
    for (charMappingEntry *e = g_types->newest; e != nullptr; e = e->older) {
      if (TypePtr *slot = PayloadSlot(e)) SubstUVar(slot, name.c_str(), b);
    }
  }
  for (charMappingEntry *e = g_unify->newest; e != nullptr; e = e->older) {
    TypePtr *slot = PayloadSlot(e);
    if (slot == nullptr) continue;
    SubstUVar(slot, name.c_str(), b);
    // An entry that mentions its own key has no finite type. Binding ?x to list ?x first stores
    // that type, the substitution makes it list (list ?x), and ?x is still inside, so the run
    // stops here.
    if (ContainsUVar(*slot, e->key)) {
      AddErrorHint("Assign ?%s to %s", e->key, Text(*slot).c_str());
      FatalStrategyError("Type inference error: circular assignment\n");
    }
  }
}

// Works on values that live outside both environments (the callers pass
// copies), so the substitutions never touch them.
bool Unify(const PatternPolyType *a, const PatternPolyType *b) {
  // InferExpr and InferProp return null for a null input, so two missing types agree while a
  // missing type and a present one do not.
  if (a == nullptr || b == nullptr) return a == nullptr && b == nullptr;
  if (a->kind == PPT_UVAR) {
    // Without this case ?x against ?x would reach BindUVar and be reported as a circular
    // assignment.
    if (b->kind == PPT_UVAR && StrEqual(a->name, b->name)) return true;
    // A type computed earlier can still carry a variable that has been bound since, such as the
    // left side of an equality after its right side was inferred. The binding then stands in for
    // the variable: with ?x bound to Z, unifying ?x with b becomes unifying Z with b.
    MappingValue *bound = charMappingFind(a->name, g_unify);
    if (bound != nullptr) {
      // The bound type lives in g_unify, where a nested BindUVar may free or replace its nodes, so
      // the recursion works on a copy.
      TypePtr copy = PatternPolyTypeDeepCopy(static_cast<PatternPolyType *>(bound->payload));
      bool ok = Unify(copy, b);
      finiPatternPolyType(copy);
      return ok;
    }
    BindUVar(a->name, b);
    return true;
  }
  // The sides are swapped so that one branch handles all variable bindings. This recurses only
  // once, since a is known not to be a variable here.
  if (b->kind == PPT_UVAR) return Unify(b, a);
  if (a->kind != b->kind) return false;
  switch (static_cast<PatternPolyTypeKind>(a->kind)) {
    case PPT_VAR:
    case PPT_CONST:
      return StrEqual(a->name, b->name);
    case PPT_INDEXED:
      // C-indexed types are compared whole; nothing inside them is bound, so a variable in the C
      // type is not solved by unification.
      return PatternPolyTypeEqual(a, b) != 0;
    case PPT_APP: {
      if (a->app == nullptr || b->app == nullptr) return a->app == b->app;
      if (!StrEqual(a->app->name, b->app->name)) return false;
      const PatternPolyTypeList *x = a->app->args;
      const PatternPolyTypeList *y = b->app->args;
      // Arguments are unified left to right, and a binding made by an early pair is visible to
      // later ones. Unifying prod ?a ?a with prod Z String binds ?a to Z, then compares Z with
      // String and fails. Lists of different length fail after their common part.
      for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
        if (!Unify(x->head, y->head)) return false;
      }
      return x == nullptr && y == nullptr;
    }
    case PPT_ARROW:
      if (a->arrow == nullptr || b->arrow == nullptr) return a->arrow == b->arrow;
      return Unify(a->arrow->from, b->arrow->from) && Unify(a->arrow->to, b->arrow->to);
    case PPT_UVAR:
      return false;
  }
  return false;
}

// The copies keep the caller's types untouched and also allow arguments borrowed from the
// environments, whose nodes BindUVar may rewrite. Bindings made on the way stay in g_unify
// whatever the result.
bool TryUnify(const PatternPolyType *a, const PatternPolyType *b) {
  TypePtr x = PatternPolyTypeDeepCopy(a);
  TypePtr y = PatternPolyTypeDeepCopy(b);
  bool ok = Unify(x, y);
  finiPatternPolyType(x);
  finiPatternPolyType(y);
  return ok;
}

// "X must unify with Y".
void MustUnify(const PatternPolyType *a, const PatternPolyType *b) {
  if (TryUnify(a, b)) return;
  // Both environments are printed because the two types alone rarely show which earlier use fixed
  // a variable to the type that now clashes.
  AddErrorHint("%s\n %s\n", TypeEnvText().c_str(), UnifyEnvText().c_str());
  FatalStrategyError("Type inference error: cannot unify %s with %s\n", Text(a).c_str(),
                     Text(b).c_str());
}

// Consumes both.
void MustUnifyOwned(TypePtr a, TypePtr b) {
  MustUnify(a, b);
  finiPatternPolyType(a);
  finiPatternPolyType(b);
}

// Follows the right side of the arrows, so Z -> Z -> Prop gives Prop. The result points into type
// and must be copied before type is freed or passed to a consuming call.
const PatternPolyType *FinalCodomain(const PatternPolyType *type) {
  while (type != nullptr && type->kind == PPT_ARROW && type->arrow != nullptr) type = type->arrow->to;
  return type;
}

// The result is borrowed from g_types, or null if the name has no entry. Copy it before inferring
// or unifying anything further, since BindUVar may free the nodes it points to.
const PatternPolyType *DeclaredType(const char *name) {
  MappingValue *v = g_types != nullptr ? charMappingFind(name, g_types) : nullptr;
  return v != nullptr ? static_cast<const PatternPolyType *>(v->payload) : nullptr;
}

// The environment takes over type; the caller must not free it or go on using it.
void SetDeclaredType(const char *name, TypePtr type) {
  charMappingInsert(name, mappingValueOfPatternPolyType(type, 1), g_types);
}

// Declared early because applying a function type infers its arguments, and inferring an
// application applies a type.
TypePtr InferExpr(const PatternExpr *expr);

// The name's type, or a new "<name>_type" recorded for it.
TypePtr VarType(const char *name) {
  if (name == nullptr) FatalStrategyError("Type inference error: missing pattern variable name\n");
  // Each later use of a name gets a copy of the one recorded type, which is how separate uses of a
  // variable constrain each other.
  if (const PatternPolyType *t = DeclaredType(name)) return PatternPolyTypeDeepCopy(t);
  std::string fresh = std::string(name) + "_type";
  // Two separate nodes with the same variable name are made, one owned by the environment and one
  // by the caller. For x both are ?x_type, so binding that name through the caller's node also
  // resolves the recorded entry.
  SetDeclaredType(name, PatternPolyTypeUVar(xstrdup(fresh.c_str())));
  return PatternPolyTypeUVar(xstrdup(fresh.c_str()));
}

// Peels off one arrow per argument and returns the type left over, which the caller frees.
// Applying Z -> list Z -> Prop to one argument yields list Z -> Prop, so partial application is
// accepted; one argument too many meets a non-arrow type and is fatal. The type passed in is only
// copied.
TypePtr ApplyPatternType(const PatternPolyType *type, const PatternExprList *args) {
  TypePtr current = PatternPolyTypeDeepCopy(type);
  for (; args != nullptr; args = args->next) {
    if (current == nullptr || current->kind != PPT_ARROW || current->arrow == nullptr) {
      AddErrorHint("The type is %s\n", Text(current).c_str());
      FatalStrategyError("Type inference error: cannot apply non-arrow type\n");
    }
    TypePtr arg = InferExpr(args->head);
    MustUnify(current->arrow->from, arg);
    finiPatternPolyType(arg);
    TypePtr to = current->arrow->to;
    // The codomain is detached first, since freeing the arrow would otherwise free the part that
    // becomes the new current type.
    current->arrow->to = nullptr;
    finiPatternPolyType(current);
    current = to;
    // What the unification learnt about ?-variables reaches the rest.
    for (charMappingEntry *e = g_unify->newest; e != nullptr; e = e->older) {
      // Current is a private copy that BindUVar does not reach. If it was ?a -> ?a and the
      // argument was Z, the remaining ?a has to be replaced by Z here before the next argument or
      // the caller sees it.
      SubstUVar(&current, e->key, static_cast<PatternPolyType *>(e->value->payload));
    }
  }
  return current;
}

// The arrow from the arguments' types to result (consumed).
TypePtr ArrowOfArgumentTypes(const PatternExprList *args, TypePtr result) {
  // The recursion ends by returning result itself, so with no arguments there is no arrow. For
  // arguments of types Z and list Z and result Prop it builds Z -> list Z -> Prop, owning all
  // parts.
  if (args == nullptr) return result;
  TypePtr from = InferExpr(args->head);
  return PatternPolyTypeArrow(from, ArrowOfArgumentTypes(args->next, result));
}

// Walks nested array types from the outside in and stops at the first element that is not an
// array. For an array of n arrays of m, both n and m are given type Z, or checked against it if
// already declared; dimensions without a length variable are skipped.
void TypeArrayLengthVars(const PatternStoreCType *type) {
  for (; type != nullptr && type->kind == PSCT_ARRAY; type = type->array.element) {
    const char *len = type->array.length_var;
    if (len == nullptr) continue;
    if (const PatternPolyType *t = DeclaredType(len)) {
      MustUnifyOwned(PatternPolyTypeDeepCopy(t), Const("Z"));
    } else {
      SetDeclaredType(len, Const("Z"));
    }
  }
}

TypePtr Instantiate(const LogicVar *symbol, const PatternPolyTypeList *types, int32_t mayFail) {
  return instantiateLogicSignature(symbol, types, mayFail, g_env);
}

// A projection's candidates in order; the first whose signature takes the
// first argument's type. Sets id when unresolved; returns the candidate's
// codomain (caller frees).
TypePtr ProjectionCodomain(const ProjectionInfo *proj, const char *name, int32_t *id,
                           const PatternPolyTypeList *types, const PatternExprList *args,
                           const char *what) {
  if (args == nullptr) {
    FatalStrategyError("Type inference error: field %s %s should have at least one argument\n", what,
                       name);
  }
  TypePtr first = InferExpr(args->head);
  // An unresolved type could unify with the first candidate's parameter whatever it is, so the
  // choice of field would depend on declaration order. The type must therefore be known at this
  // point; information from later patterns comes too late.
  if (ContainsUVar(first, nullptr)) {
    finiPatternPolyType(first);
    FatalStrategyError(
        "Type inference error: the type of 1st argument of field %s %s should be explicitly "
        "annotated\n",
        what, name);
  }
  for (const ProjectionInfo *cand = proj; cand != nullptr; cand = cand->shadowed) {
    if (cand->var == nullptr) continue;
    // A candidate whose signature cannot be built from these type arguments comes back as null and
    // is passed over, so the search can go on to the one it shadows.
    TypePtr sig = Instantiate(cand->var, types, 1);
    if (sig != nullptr && sig->kind == PPT_ARROW && sig->arrow != nullptr &&
        TryUnify(sig->arrow->from, first)) {
      // Only an id of -1 is filled in; one already set is kept, also when the same pattern is
      // inferred a second time.
      if (*id == -1) *id = cand->var->id;
      TypePtr to = sig->arrow->to;
      // Detaching the codomain lets it outlive the signature that is freed next.
      sig->arrow->to = nullptr;
      finiPatternPolyType(sig);
      finiPatternPolyType(first);
      return to;
    }
    finiPatternPolyType(sig);
  }
  finiPatternPolyType(first);
  FatalStrategyError("Type inference error: cannot find a corresponding type for field %s %s", what,
                     name);
}

// Returns a type the caller must free, or null for a null expression. Operands that have to be
// integers are unified with Z on the spot, so inferring x + 1 also records x as Z; the constructs
// below thus teach types to the environment as well as report their own.
TypePtr InferExpr(const PatternExpr *expr) {
  if (expr == nullptr) return nullptr;
  switch (static_cast<PatternExprKind>(expr->kind)) {
    case PEXPR_CONST:
      return Const("Z");
    case PEXPR_STRING:
      return Const("String");
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
    case PEXPR_NAME:
      return VarType(expr->name);
    case PEXPR_FIELD_ADDR:
      MustUnifyOwned(InferExpr(expr->field_addr.base), Const("Z"));
      return Const("Z");
    case PEXPR_BINOP:
      MustUnifyOwned(InferExpr(expr->binop.left), Const("Z"));
      MustUnifyOwned(InferExpr(expr->binop.right), Const("Z"));
      return Const("Z");
    case PEXPR_UNOP:
      MustUnifyOwned(InferExpr(expr->unop.operand), Const("Z"));
      return Const("Z");
    case PEXPR_INDEX: {
      std::string name = "unk" + std::to_string(g_counter++);
      if (InferTraceEnabled()) TraceLine("Create unknown type variable: %s", name.c_str());
      // The list must have type list ?unkN. If it is already list Z, this binds ?unk1 to Z; if it
      // is an undeclared l, ?l_type is bound to list ?unk1 and the element stays open for later
      // uses to settle.
      MustUnifyOwned(InferExpr(expr->index.list),
                     PatternPolyTypeApp(xstrdup("list"),
                                        PatternPolyTypeListCons(PatternPolyTypeUVar(xstrdup(name.c_str())),
                                                                nullptr)));
      MustUnifyOwned(InferExpr(expr->index.index), Const("Z"));
      TypePtr result = PatternPolyTypeUVar(xstrdup(name.c_str()));
      // The local result node lies outside the environments, so a binding made just above has to
      // be looked up by hand. Returning the bound type spares callers such as the field lookup,
      // which reject open variables.
      MappingValue *bound = charMappingFind(name.c_str(), g_unify);
      if (bound != nullptr) {
        finiPatternPolyType(result);
        return PatternPolyTypeDeepCopy(static_cast<PatternPolyType *>(bound->payload));
      }
      return result;
    }
    case PEXPR_APP: {
      PatternExpr *app = const_cast<PatternExpr *>(expr);  // the id is filled in
      const char *name = expr->app.name;
      // Projections are tried before ordinary logic variables, and program variables come last, so
      // a name known as a field resolves as a field.
      if (ProjectionInfo *proj = g_env != nullptr ? EnvLookupProjection(name, g_env) : nullptr) {
        TypePtr codomain =
            ProjectionCodomain(proj, name, &app->app.id, expr->app.types, expr->app.args, "function");
        // The first argument was already matched while choosing the candidate, so only the rest is
        // applied. For a field of type R -> Z -> Z used with two arguments, the codomain Z -> Z
        // takes the second and gives Z. ProjectionCodomain has ruled out an empty argument list.
        TypePtr result = ApplyPatternType(codomain, expr->app.args->next);
        finiPatternPolyType(codomain);
        return result;
      }
      if (LogicVar *var = g_env != nullptr ? EnvLookupLogicVar(name, g_env) : nullptr) {
        if (app->app.id == -1) app->app.id = var->id;
        TypePtr sig = Instantiate(var, expr->app.types, 0);
        TypePtr result = ApplyPatternType(sig, expr->app.args);
        finiPatternPolyType(sig);
        return result;
      }
      // A program variable types as Z whatever follows it; its arguments are not inferred here.
      if (g_env != nullptr && EnvLookupProgVar(name, g_env) != nullptr) return Const("Z");
      AddErrorHint("Type inference error: cannot find type info for function %s\n", name);
      FatalStrategyError("Function with type argument cannot be patterned\n");
    }
    case PEXPR_VAR_APP: {
      const char *name = expr->var_app.name;
      if (name == nullptr) FatalStrategyError("Type inference error: missing pattern variable name\n");
      // Once the name has a type, later applications are checked against it argument by argument
      // instead of declaring a new one.
      if (const PatternPolyType *t = DeclaredType(name)) {
        TypePtr copy = PatternPolyTypeDeepCopy(t);
        TypePtr result = ApplyPatternType(copy, expr->var_app.args);
        finiPatternPolyType(copy);
        return result;
      }
      std::string ret = std::string(name) + "_ret";
      // The first use fixes the arity: f applied to x of type Z records f : Z -> ?f_ret and
      // returns ?f_ret. The shared name ties the two, so using the result as a list later also
      // completes the recorded type of f.
      SetDeclaredType(name, ArrowOfArgumentTypes(expr->var_app.args,
                                                 PatternPolyTypeUVar(xstrdup(ret.c_str()))));
      return PatternPolyTypeUVar(xstrdup(ret.c_str()));
    }
    case PEXPR_SIZEOF:
      TypeArrayLengthVars(expr->sizeof_type);
      return Const("Z");
    case PEXPR_POINTER_OFFSET:
      TypeArrayLengthVars(expr->pointer_offset.type);
      MustUnifyOwned(InferExpr(expr->pointer_offset.pointer), Const("Z"));
      MustUnifyOwned(InferExpr(expr->pointer_offset.index), Const("Z"));
      return Const("Z");
  }
  FatalSymexecError("Unknown PatternExpr type in type inference");
}

// Named predicates of propositions and separation atoms (the id is filled in).
void InferNamedPredicate(const char *name, int32_t *id, const PatternPolyTypeList *types,
                         const PatternExprList *args) {
  if (ProjectionInfo *proj = g_env != nullptr ? EnvLookupProjection(name, g_env) : nullptr) {
    TypePtr codomain = ProjectionCodomain(proj, name, id, types, args, "predicate");
    // The copy is taken before codomain is consumed below. Using the signature's own final type as
    // the result means that only the arguments and their number are tested.
    TypePtr final = PatternPolyTypeDeepCopy(FinalCodomain(codomain));
    MustUnifyOwned(codomain, ArrowOfArgumentTypes(args->next, final));
    return;
  }
  LogicVar *var = g_env != nullptr ? EnvLookupLogicVar(name, g_env) : nullptr;
  if (var == nullptr) {
    AddErrorHint("Type inference error: cannot find type info for predicate %s\n", name);
    FatalStrategyError("Predicate with type argument cannot be patterned\n");
  }
  if (*id == -1) *id = var->id;
  TypePtr sig = Instantiate(var, types, 0);
  TypePtr final = PatternPolyTypeDeepCopy(FinalCodomain(sig));
  // Unlike function application, the arity must match exactly. For Z -> list Z -> Assertion, the
  // arguments 1 and l build Z -> ?l_type -> Assertion and bind ?l_type to list Z; with 1 alone,
  // Assertion meets list Z -> Assertion and the run stops.
  MustUnifyOwned(sig, ArrowOfArgumentTypes(args, final));
}

// A pattern-variable predicate; returns its result type (caller frees).
TypePtr InferVarPredicate(const char *name, const PatternExprList *args, bool spatial) {
  if (name == nullptr) FatalStrategyError("Type inference error: missing pattern variable name\n");
  if (const PatternPolyType *t = DeclaredType(name)) {
    TypePtr copy = PatternPolyTypeDeepCopy(t);
    // Two copies of the final type are needed: the arrow built below consumes one, and a pure use
    // returns the other, which may still be a ?-variable.
    TypePtr final = PatternPolyTypeDeepCopy(FinalCodomain(copy));
    MustUnifyOwned(copy, ArrowOfArgumentTypes(args, PatternPolyTypeDeepCopy(final)));
    if (spatial) {
      finiPatternPolyType(final);
      return Const("Assertion");
    }
    return final;
  }
  if (spatial) {
    // A separation use settles the result type at once, so a pure use of the same name met
    // afterwards yields Assertion. The second walk in inferStrategyRuleTypes relies on this to
    // move that pattern to the spatial side.
    SetDeclaredType(name, ArrowOfArgumentTypes(args, Const("Assertion")));
    return Const("Assertion");
  }
  std::string ret = std::string(name) + "_ret";
  // A pure use cannot tell yet whether the predicate is Prop or Assertion, so its result stays
  // open as ?name_ret until another use decides.
  SetDeclaredType(name, ArrowOfArgumentTypes(args, PatternPolyTypeUVar(xstrdup(ret.c_str()))));
  return PatternPolyTypeUVar(xstrdup(ret.c_str()));
}

// A pattern-variable predicate is the one kind whose result can differ from Prop. As an operand of
// a connective it is unified with Prop, which settles an open ?P_ret; at the top level the open
// type is passed up.
TypePtr InferProp(PatternProp *prop) {
  if (prop == nullptr) return nullptr;
  switch (static_cast<PatternPropKind>(prop->kind)) {
    case PPROP_TRUE:
    case PPROP_FALSE:
      return Const("Prop");
    case PPROP_UNARY:
      MustUnifyOwned(InferProp(prop->unary.operand), Const("Prop"));
      return Const("Prop");
    case PPROP_BINARY:
      MustUnifyOwned(InferProp(prop->binary.left), Const("Prop"));
      MustUnifyOwned(InferProp(prop->binary.right), Const("Prop"));
      return Const("Prop");
    case PPROP_PTR_TEST:
      FatalStrategyError("Currently pointer-prop-type is not supported");
    case PPROP_COMPARE: {
      // == and != compare any two values of one type.
      if (prop->compare.op == PROP_EQ || prop->compare.op == PROP_NEQ) {
        TypePtr left = InferExpr(prop->compare.left);
        // The sides need only agree, so either one can teach the other: in l == m with m known as
        // list Z, ?l_type is bound to list Z.
        MustUnifyOwned(left, InferExpr(prop->compare.right));
      } else {
        MustUnifyOwned(InferExpr(prop->compare.left), Const("Z"));
        MustUnifyOwned(InferExpr(prop->compare.right), Const("Z"));
      }
      return Const("Prop");
    }
    case PPROP_PRED:
      InferNamedPredicate(prop->pred.name, &prop->pred.id, prop->pred.types, prop->pred.args);
      return Const("Prop");
    case PPROP_VAR_PRED:
      return InferVarPredicate(prop->var_pred.name, prop->var_pred.args, false);
  }
  FatalSymexecError("Unknown PatternProp type in type inference");
}

TypePtr InferSep(PatternSep *sep) {
  if (sep == nullptr) return nullptr;
  switch (static_cast<PatternSepKind>(sep->kind)) {
    case PSEP_DATA_AT:
      MustUnifyOwned(InferExpr(sep->data_at.addr), Const("Z"));
      // The stored value gets a type indexed by the C type at the address, not Z. A variable v
      // stored this way is recorded as front_end_type_value of that C type, and a second use of v
      // at another address must have an equal index. The C type is copied, as the pattern keeps
      // its own.
      MustUnifyOwned(InferExpr(sep->data_at.value),
                     PatternPolyTypeIndexed(xstrdup("front_end_type_value"),
                                            PatternStoreCTypeDeepCopy(sep->data_at.type)));
      return Const("Assertion");
    case PSEP_UNDEF_DATA_AT:
      MustUnifyOwned(InferExpr(sep->undef_data_at.addr), Const("Z"));
      return Const("Assertion");
    case PSEP_ARR:
      FatalStrategyError("Currently array-sep-type is not supported in type inference");
    case PSEP_PRED:
      InferNamedPredicate(sep->pred.name, &sep->pred.id, sep->pred.types, sep->pred.args);
      return Const("Assertion");
    case PSEP_VAR_PRED:
      // The result is freed unread because a separation atom counts as Assertion; the call matters
      // for what it records and checks about the arguments.
      finiPatternPolyType(InferVarPredicate(sep->var_pred.name, sep->var_pred.args, true));
      return Const("Assertion");
  }
  FatalSymexecError("Unknown PatternSep type in type inference");
}

TypePtr InferPattern(StrategyLibPattern *pattern) {
  return pattern->side == STRATEGY_LIB_SPATIAL ? InferSep(pattern->sep) : InferProp(pattern->prop);
}

void CheckIndexedTypes(const PatternPolyType *type) {
  if (type == nullptr) return;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_INDEXED: {
      if (!StrEqual(type->indexed.family, "front_end_type_value")) {
        FatalStrategyError("Unknown C-indexed type family %s",
                           type->indexed.family != nullptr ? type->indexed.family : "<null>");
      }
      const PatternStoreCType *arg = type->indexed.arg;
      // C type variables and expression variables must not share a name within a rule. If T
      // indexes a value's type and is also a pattern variable with an entry in g_types, the rule
      // is rejected.
      if (arg != nullptr && arg->kind == PSCT_VAR && arg->var.name != nullptr &&
          charMappingFind(arg->var.name, g_types) != nullptr) {
        FatalStrategyError("C type index %s conflicts with an expression variable", arg->var.name);
      }
      return;
    }
    case PPT_APP:
      if (type->app == nullptr) return;
      for (const PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        CheckIndexedTypes(l->head);
      }
      return;
    case PPT_ARROW:
      if (type->arrow == nullptr) return;
      CheckIndexedTypes(type->arrow->from);
      CheckIndexedTypes(type->arrow->to);
      return;
    case PPT_VAR:
    case PPT_CONST:
    case PPT_UVAR:
      return;
  }
}

// A pure pattern-variable predicate typed Assertion becomes a separation one.
void MakeSpatial(StrategyLibPattern *pattern) {
  PatternProp *prop = pattern->prop;
  // InferProp gives Assertion for no other kind, so a pattern that reaches this point for
  // conversion passes the test.
  if (prop->kind != PPROP_VAR_PRED) return;
  pattern->sep = PatternSepVarPred(prop->var_pred.name, prop->var_pred.args);
  pattern->side = STRATEGY_LIB_SPATIAL;
  // Name and arguments now belong to the separation atom. Clearing them keeps finiPatternProp from
  // freeing what that atom points to.
  prop->var_pred.name = nullptr;
  prop->var_pred.args = nullptr;
  finiPatternProp(prop);
}

void TraceRule(const StrategyLibRule *rule) {
  if (!InferTraceEnabled()) return;
  const char *file = rule->file != nullptr ? rule->file : "<unknown>";
  if (strategyTraceNamesNewFile(file)) TraceHeading(4, "Strategy file `%s`", file);
  TraceHeading(5, "Type inference result for strategy (%s, %d)", file, rule->id);
  TraceBlock("text", (TypeEnvText() + UnifyEnvText()).c_str());
}

// Sets up the shared state for one run and clears it on exit. Runs must not nest: an inner scope
// would free the outer g_unify, and its destructor would leave the outer run with null
// environments.
struct InferScope {
  explicit InferScope(charMapping *types, SymbolEnv *env) {
    g_types = types;
    // Releases a table left over from a run whose destructor did not execute.
    charMappingFree(g_unify);
    g_unify = charMappingNew(1);
    g_counter = 1;
    g_env = env;
  }
  ~InferScope() {
    charMappingFree(g_unify);
    g_unify = nullptr;
    g_types = nullptr;
    g_env = nullptr;
  }
};

}  // namespace

// Translates a signature body into a pattern type, with the n type parameters replaced by copies
// of typeArguments. Null means that some part could not be translated, and it spreads upwards:
// partial results are freed and the whole type becomes null. The caller frees the result.
PatternPolyType *patternTypeOfCoreType(const CoreType *body, int32_t n,
                                       const PatternPolyTypeList *typeArguments, SymbolEnv *env) {
  if (body == nullptr) return nullptr;
  switch (body->tag) {
    case CORE_TYPE_FREE_REF: {
      atype *decl = env != nullptr ? EnvFindAtypeById(static_cast<int32_t>(body->free.id), env) : nullptr;
      return decl != nullptr ? PatternPolyTypeConst(xstrdup(decl->name)) : nullptr;
    }
    case CORE_TYPE_BOUND_REF: {
      uint64_t i = body->bound.index;
      if (n <= 0 || i >= static_cast<uint64_t>(n)) return nullptr;
      // Index 0 is the innermost, that is the last, parameter, while typeArguments starts with the
      // first. With n = 3, index 0 selects position 2 and index 2 selects position 0. If fewer
      // arguments were given than needed, the walk runs off the list and the result is null.
      int32_t at = n - 1 - static_cast<int32_t>(i);
      const PatternPolyTypeList *l = typeArguments;
      for (int32_t k = 0; l != nullptr && k < at; ++k) l = l->next;
      return l != nullptr ? PatternPolyTypeDeepCopy(l->head) : nullptr;
    }
    case CORE_TYPE_APP: {
      TypePtr f = patternTypeOfCoreType(body->app.function, n, typeArguments, env);
      TypePtr a = patternTypeOfCoreType(body->app.argument, n, typeArguments, env);
      // Core applications take one argument at a time, while a pattern application holds a flat
      // list. For prod A B the inner step turns the constant prod into prod [A], and the outer
      // step appends B at the tail, giving prod [A, B] in source order.
      if (f != nullptr && a != nullptr && f->kind == PPT_APP && f->app != nullptr) {
        PatternPolyTypeList **tail = &f->app->args;
        while (*tail != nullptr) tail = &(*tail)->next;
        *tail = PatternPolyTypeListCons(a, nullptr);
        return f;
      }
      if (f != nullptr && a != nullptr && f->kind == PPT_CONST) {
        TypePtr app = PatternPolyTypeApp(xstrdup(f->name), PatternPolyTypeListCons(a, nullptr));
        finiPatternPolyType(f);
        return app;
      }
      finiPatternPolyType(f);
      finiPatternPolyType(a);
      return nullptr;
    }
    case CORE_TYPE_ARROW: {
      TypePtr from = patternTypeOfCoreType(body->arrow.from, n, typeArguments, env);
      TypePtr to = patternTypeOfCoreType(body->arrow.to, n, typeArguments, env);
      if (from == nullptr || to == nullptr) {
        finiPatternPolyType(from);
        finiPatternPolyType(to);
        return nullptr;
      }
      return PatternPolyTypeArrow(from, to);
    }
  }
  return nullptr;
}

PatternPolyType *instantiateLogicSignature(const LogicVar *symbol,
                                           const PatternPolyTypeList *typeArguments,
                                           int32_t mayFail, SymbolEnv *env) {
  TypePtr result = nullptr;
  if (symbol->signature != nullptr) {
    int32_t n = static_cast<int32_t>(ClosedBinderListSize(&symbol->signature->params));
    result = patternTypeOfCoreType(symbol->signature->body, n, typeArguments, env);
  }
  // With mayFail set, the caller gets null and must handle it; otherwise a missing signature or an
  // untranslatable body ends the compilation here.
  if (result == nullptr && !mayFail) {
    FatalStrategyError("Type inference error: cannot instantiate signature of %s",
                       symbol->name != nullptr ? symbol->name : "<null>");
  }
  return result;
}

// Works in two walks over the rule. The first collects constraints from patterns, checks and
// actions into varTypes; then every entry must be fully known; the second uses the finished types
// to sort pure patterns into Prop and Assertion and to fill in existential declarations. It
// changes the rule in place and returns the same pointer.
StrategyLibRule *inferStrategyRuleTypes(StrategyLibRule *rule, SymbolEnv *env) {
  if (rule->varTypes == nullptr) rule->varTypes = charMappingNew(1);
  InferScope scope(rule->varTypes, env);
  for (StrategyLibPatternGroup *g = rule->groups; g != nullptr; g = g->next) {
    for (StrategyLibPatternList *p = g->patterns; p != nullptr; p = p->next) {
      // The result is not compared with Prop yet, because a pure variable predicate may prove to
      // be an Assertion through a later pattern or action.
      finiPatternPolyType(InferPattern(p->pattern));
    }
  }
  for (StrategyLibCheckList *k = rule->checks; k != nullptr; k = k->next) {
    // Checks, unlike patterns, must be propositions, so a variable predicate used as a check has
    // its open result type bound to Prop.
    MustUnifyOwned(InferProp(k->check->prop), Const("Prop"));
  }
  for (StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    StrategyLibAction *action = a->action;
    switch (static_cast<StrategyLibActionKind>(action->kind)) {
      case STRATEGY_ACTION_INSTANTIATE:
      case STRATEGY_ACTION_SUBSTITUTE: {
        TypePtr t = InferExpr(action->pair.expr);
        // A variable that already has a type must agree with the expression assigned to it;
        // otherwise the expression's type becomes its declaration. Either way t is handed over and
        // is not freed here.
        if (const PatternPolyType *declared = DeclaredType(action->pair.name)) {
          MustUnifyOwned(PatternPolyTypeDeepCopy(declared), t);
        } else {
          SetDeclaredType(action->pair.name, t);
        }
        break;
      }
      case STRATEGY_ACTION_LEFT_ADD:
      case STRATEGY_ACTION_RIGHT_ADD:
        finiPatternPolyType(InferPattern(action->pattern));
        break;
      // Erasing teaches no types, and added existentials are handled after the whole rule has been
      // read, when the uses of their names are known.
      case STRATEGY_ACTION_LEFT_ERASE:
      case STRATEGY_ACTION_RIGHT_ERASE:
      case STRATEGY_ACTION_LEFT_EXIST_ADD:
      case STRATEGY_ACTION_RIGHT_EXIST_ADD:
        break;
    }
  }
  // Traced before the checks below, so the environments are on record even when one of them stops
  // the run.
  TraceRule(rule);
  for (const charMappingEntry *e = rule->varTypes->newest; e != nullptr; e = e->older) {
    const PatternPolyType *t =
        e->value != nullptr ? static_cast<const PatternPolyType *>(e->value->payload) : nullptr;
    if (t == nullptr) {
      FatalStrategyError(
          "Type inference error: type of pattern variable is not inferred in type environment %s -> "
          "NULL",
          e->key);
    }
    CheckIndexedTypes(t);
    // An open variable means that the rule's uses do not determine the type. If x appears only in
    // x == y, and y nowhere else, both entries keep a ?-variable and the rule is rejected; an
    // annotation or a more specific use is needed.
    if (ContainsUVar(t, nullptr)) {
      FatalStrategyError(
          "Type inference error: unresolved unification variable in type environment %s -> %s",
          e->key, Text(t).c_str());
    }
  }
  int32_t groupNumber = 0;
  for (StrategyLibPatternGroup *g = rule->groups; g != nullptr; g = g->next, ++groupNumber) {
    for (StrategyLibPatternList *p = g->patterns; p != nullptr; p = p->next) {
      if (p->pattern->side != STRATEGY_LIB_PURE) continue;
      // Inferred again because the first walk may have returned ?P_ret. Every entry is now free of
      // ?-variables, so a variable predicate yields its final result type.
      TypePtr t = InferProp(p->pattern->prop);
      bool assertion = IsConst(t, "Assertion");
      if (!assertion && !IsConst(t, "Prop")) {
        AddErrorHint("%s", Text(t).c_str());
        FatalStrategyError("Type inference error: left pattern should be of type Prop or Assertion\n");
      }
      finiPatternPolyType(t);
      if (assertion) {
        if (InferTraceEnabled()) TraceLine("Pattern %d is Assertion", groupNumber);
        MakeSpatial(p->pattern);
      }
    }
  }
  int32_t actionNumber = 0;
  for (StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next, ++actionNumber) {
    StrategyLibAction *action = a->action;
    if (action->kind == STRATEGY_ACTION_LEFT_EXIST_ADD ||
        action->kind == STRATEGY_ACTION_RIGHT_EXIST_ADD) {
      PatternVarDecl *decl = action->decl;
      // The type comes from the uses of the name elsewhere in the rule. A name that is added but
      // never used has no entry and is an error.
      const PatternPolyType *t = DeclaredType(decl->name);
      if (t == nullptr) {
        FatalStrategyError(
            "Type inference error: type of pattern variable %s is not inferred in type environment\n",
            decl->name);
      }
      // A written type is compared, not unified: it has to equal the inferred type and cannot
      // contribute to it at this stage.
      if (decl->type != nullptr && !PatternPolyTypeEqual(decl->type, t)) {
        AddErrorHint("The original type is : %s\n", Text(decl->type).c_str());
        AddErrorHint("The type in type environment is : %s\n", Text(t).c_str());
        FatalStrategyError(
            "Type inference error: type of pattern variable %s is not consistent with the type in "
            "type environment\n",
            decl->name);
      }
      finiPatternPolyType(decl->type);
      // The declaration gets its own copy, since t still belongs to varTypes.
      decl->type = PatternPolyTypeDeepCopy(t);
    } else if ((action->kind == STRATEGY_ACTION_LEFT_ADD ||
                action->kind == STRATEGY_ACTION_RIGHT_ADD) &&
               action->pattern->side == STRATEGY_LIB_PURE) {
      // Added patterns are sorted like the matched ones: P(x) written as a pure action becomes a
      // separation atom if P was found to return Assertion elsewhere.
      TypePtr t = InferProp(action->pattern->prop);
      bool assertion = IsConst(t, "Assertion");
      bool prop = IsConst(t, "Prop");
      finiPatternPolyType(t);
      if (!assertion && !prop) {
        FatalStrategyError("Type inference error: action add pattern should be of type Prop or Assertion\n");
      }
      if (assertion) {
        if (InferTraceEnabled()) TraceLine("Action %d is Assertion", actionNumber);
        MakeSpatial(action->pattern);
      }
    }
  }
  return rule;
}

// Types a single expression against varTypes, which may gain or change entries as a result.
// Nothing is checked for completeness: the returned type, which the caller frees, can still hold
// ?-variables, and their bindings are gone once the scope closes.
PatternPolyType *inferPatternExprType(const PatternExpr *expr, charMapping *varTypes,
                                      SymbolEnv *env) {
  InferScope scope(varTypes, env);
  return InferExpr(expr);
}

// Also forgets which strategy file the trace named last, so that the file heading can be printed
// again.
void RuleInferReset() {
  charMappingFree(g_unify);
  g_unify = nullptr;
  g_types = nullptr;
  g_env = nullptr;
  g_counter = 1;
  resetStrategyTraceFile();
}
