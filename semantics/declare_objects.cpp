// Declarations of objects, typedef names and parameters, and the binding of
// declared and defined functions to their names.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assertions/func_spec.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_tree_alloc.h"
#include "semantics/check_support.h"
#include "semantics/const_eval.h"
#include "semantics/declarations.h"
#include "semantics/func_specs.h"
#include "semantics/function_head.h"
#include "semantics/renaming.h"
#include "semantics/resolve.h"

using check_support::DropType;
using check_support::TypeText;

namespace {

// Turns parsed declarators into entries of the symbol environment. CheckDeclSpecType builds the
// specifier type once per declaration; DeclareObject and DeclareTypedef then wrap one declarator
// at a time around that shared type, convert the result to a CType, release the declarator's own
// layers and bind the name. Objects of function type branch off to CheckFunctionDecl.
// BindFunctionDeclaration and BindFunctionDefinition take a head that is already converted and
// either create the function entry or merge into an existing one of equal signature. A CType
// passed to a binder is handed over: it goes into the new entry, or is dropped when an equal one
// is already bound.
const char kParamNameHint[] =
    "A program variable named `%s' is already visible in this scope.\nRename the new declaration "
    "or remove the earlier declaration; function parameter names must be unique.\n";

const char kUnknownBoundHint[] =
    "Array type has no explicit bound. Local arrays must specify a constant size, for example "
    "`int a[10]`.\n";

// A declarator applied to the shared specifier type. The declarator is a
// private copy whose parts moved into the chain; its identifier and that
// identifier's location belong to this record.
struct AppliedDeclarator {
  // Starts as the shared specifier type and ends as the outermost layer: for `int *a[3]` it runs
  // array, pointer, int. A declarator without layers leaves it equal to the specifier type.
  ParsedType *chain = nullptr;
  char *name = nullptr;
  SourceLocation *name_loc = nullptr;

  // Works on a copy because applying a declarator takes it apart, while the parse tree keeps its
  // own. The name's location is copied out before the shell that holds it is freed.
  AppliedDeclarator(ParsedType *spec_type, const ParsedDeclarator *declarator) {
    ParsedDeclarator *copy = ParsedDeclaratorCopy(declarator);
    chain = spec_type;
    name = const_cast<char *>(ParsedDeclaratorApply(&chain, copy));
    name_loc = SourceLocationCopy(ParsedDeclaratorNameLocation(copy));
    ParsedDeclaratorShellFree(copy);
  }
  // The chain is not released here, since its leaf is shared with the other declarators; the
  // declaring methods pass it to ReleaseDeclaratorType.
  ~AppliedDeclarator() {
    free(name);
    SourceLocationFree(name_loc);
  }
  // A copied record would free the same name and location twice.
  AppliedDeclarator(const AppliedDeclarator &) = delete;
  AppliedDeclarator &operator=(const AppliedDeclarator &) = delete;
};

// Releases the declarator's layers of a chain whose leaf is the shared
// specifier type, which survives.
void ReleaseDeclaratorType(ParsedType *chain, ParsedType *leaf) {
  // The walk holds the link to a node, not the node itself, so that the leaf can be replaced in
  // place once it is found.
  ParsedType **slot = &chain;
  for (;;) {
    ParsedType *t = *slot;
    if (t == leaf || t == nullptr) break;
    if (t->kind == PTY_POINTER) {
      slot = &t->pointer.pointee;
    } else if (t->kind == PTY_ARRAY) {
      slot = &t->array.element;
    } else if (t->kind == PTY_FUNCTION) {
      slot = &t->function.result;
    } else {
      break;
    }
  }
  ParsedType *end = *slot;
  // This test comes before the early return, so it applies to a leaf with declarator layers around
  // it and to one without.
  if (end != nullptr &&
      (end->kind == PTY_STRUCT_DEF || end->kind == PTY_UNION_DEF || end->kind == PTY_ENUM_DEF)) {
    FatalSyntaxError("Anonymous type cannot be used as a global object type.");
  }
  // The link never moved, so the chain is the shared leaf itself and freeing it would take the
  // type away from the caller.
  if (slot == &chain) return;  // no layers of the declarator's own
  *slot = ParsedTypeBasic(PBT_INT);
  // A throwaway int now stands where the shared leaf was, so the free cannot reach the leaf. For
  // `int *p`, the pointer and the new int go, and the specifier's int stays.
  ParsedTypeFree(chain);
}

// Steps shared by objects and typedefs: the bound check and the resolution
// of the declarator's own parts.
void ResolveDeclarator(AppliedDeclarator &d, SymbolEnv *env) {
  // Only pointers are stepped over, so `int a[]` and `int (*p)[]` both stop here, whereas an array
  // with an explicit outer size passes. No initializer is consulted: `int a[] = {1, 2};` stops as
  // well.
  ParsedType *t = d.chain;
  while (t != nullptr && t->kind == PTY_POINTER) t = t->pointer.pointee;
  if (t != nullptr && t->kind == PTY_ARRAY && t->array.size == nullptr) {
    SetCurrentLocationFrom(t->loc);
    AddErrorHint(kUnknownBoundHint);
    FatalSyntaxError("Array with unknown size");
  }
  ResolveDeclaratorTypeNames(d.chain, env);
}

// Leaves the current location as it was when neither argument is given.
void LocateAt(const SourceLocation *primary, const SourceLocation *fallback) {
  if (primary != nullptr) {
    SetCurrentLocationFrom(primary);
  } else if (fallback != nullptr) {
    SetCurrentLocationFrom(fallback);
  }
}

// Reads the types in order and then conses from the back, since each cons puts its element in
// front: for (int, char) it adds char, then int, which yields int, char. A null or empty parameter
// list gives a null type list.
CTypeList *ParamTypesOf(PtrList *params) {
  std::vector<CType *> types;
  if (params != nullptr) {
    for (PtrListNode *n = params->head; n != nullptr; n = n->next) {
      auto *var = static_cast<ProgVar *>(n->ptr);
      if (var == nullptr || var->ctype == nullptr) {
        FatalSyntaxError("Malformed function parameter while creating signature");
      }
      types.push_back(var->ctype);
    }
  }
  CTypeList *list = nullptr;
  for (size_t i = types.size(); i-- > 0;) list = CTypeListCons(types[i], list);
  return list;
}

// Runs fn with the global level current and its file scope innermost.
template <typename Fn>
auto AtFileScope(SymbolEnv *env, Fn fn) {
  // Both the level and the global level's scope pointer are switched, because new names are bound
  // in the innermost scope of the current level. The file scope is the one with no outer scope.
  EphemeralEnv *saved_level = env->ephemeral;
  EphemeralEnv *global = saved_level->global;
  EnvScope *saved_scope = global->scope;
  EnvScope *file_scope = saved_scope;
  while (file_scope != nullptr && file_scope->outer != nullptr) file_scope = file_scope->outer;
  env->ephemeral = global;
  global->scope = file_scope;
  // The result is kept while the two pointers are put back, so fn has to return a value; a
  // callback with nothing to report returns 0.
  auto result = fn();
  global->scope = saved_scope;
  env->ephemeral = saved_level;
  return result;
}

// Objects and functions are both bound as ProgVars, so the binding kind alone does not decide:
// with `int f;` in force, a head `int f(void)` is refused by the test on the ProgVar's kind.
func_info *ExistingFunction(EnvBinding *binding, const char *name) {
  if (binding->kind != ENV_BIND_PROGVAR || binding->progvar->kind != PROGVAR_FUNCTION ||
      binding->progvar->func == nullptr) {
    FatalSyntaxError("Redefinition of `%s' as different kind of symbol", name);
  }
  return binding->progvar->func;
}

// Compares the result and parameter types, not parameter names, so `int f(int a)` and `int f(int
// b)` agree. The hints have to be added before the fatal error, which does not return.
void CheckSameSignature(CType *ret, const CTypeList *params, func_info *func, const char *name) {
  if (!CTypeEqual(ret, func->result) || !CTypeListEqual(params, func->params)) {
    PrintSignatureMismatch(ret, params, func);
    FatalSyntaxError("Conflicting types for `%s'", name);
  }
}

// A new function entry bound at the current innermost scope; its name is
// the one the function's ProgVar owns.
func_info *NewBoundFunction(CType *ret, const char *name, CTypeList *params, FuncSpec *specs,
                            SymbolEnv *env) {
  // The entry is made first because the ProgVar is created with a pointer to it. The parameter
  // list is copied for the function type, as the entry keeps the original.
  func_info *func = EnvNewFuncInfo(const_cast<char *>(name), ret, params, specs, env);
  ProgVar *var = EnvNewFunctionProgVar(name, CTypeFunction(ret, CTypeListCopy(params)), func, env);
  // The caller's string may be gone soon: DeclareObject passes the name of its AppliedDeclarator,
  // which is freed when that method returns.
  func->name = var->name;
  return func;
}

// Gives null for an empty list; BindFunctionDeclaration dereferences the result and so calls it
// with a non-empty list.
FuncSpec *LastSpec(FuncSpec *list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// Opens the chosen specification into a new instance at the end of the
// record's list, its precondition branches binding the parameters.
void AppendInstance(FuncDefInstances *record, const FuncSpec *spec, PtrList *params,
                    SymbolEnv *env) {
  // Walks to the end of the list before linking, so the instances keep the order in which the
  // definition's specifications are processed.
  auto *node = static_cast<SpecInstance *>(xmalloc(sizeof(SpecInstance)));
  node->next = nullptr;
  FuncSpecOpen(&node->opened, spec, env);
  SpecInstance **slot = reinterpret_cast<SpecInstance **>(&record->instances);
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = node;
  // The node is already linked at this point, so it belongs to the record if binding stops with an
  // error.
  BindSpecInstanceParams(node, params);
}

}  // namespace

// ---- Declarations -------------------------------------------------------------------

ParsedType *CheckDeclSpecType(ParsedTypeSpec *spec, SymbolEnv *env) {
  // A storage class is refused whenever the environment is not at file scope, before any type is
  // built.
  if (spec->storage != PSC_NONE && env->at_file_scope == 0) {
    FatalSyntaxError("Declaring variable with global storage in function is not supported yet");
  }
  // The specifier is wrapped in a type name without a declarator so that the ordinary type-name
  // conversion can build the type. The copy keeps the parse tree intact.
  ParsedTypeName *type_name = ParsedTypeNameNew(ParsedTypeSpecCopy(spec), nullptr);
  ParsedTypeNameConvert(type_name);
  ParsedType *type = type_name->type;
  type_name->type = nullptr;
  // The shell's parts moved into the type; only the records remain.
  SourceLocationFree(type_name->spec->loc);
  free(type_name->spec);
  free(type_name);
  // Names are resolved first, so the later steps look at resolved types. The declarator paths
  // repeat the last three steps on the whole chain, because a declarator can add arrays and
  // functions around this type. The result is the caller's to free, after its last declarator.
  ResolveTypeNames(type, env);
  AdjustArrayParams(type);
  CheckObjectType(type);
  ArrayBoundsEvalInType(type);
  return type;
}

// On return spec_type still belongs to the caller, ready for the next declarator. The result is
// null when CheckFunctionDecl yields no function; otherwise it is the new or already bound
// variable.
ProgVar *DeclareObject(ParsedType *spec_type, const ParsedDeclarator *declarator,
                       SymbolEnv *env) {
  AppliedDeclarator d(spec_type, declarator);
  ResolveDeclarator(d, env);
  ParsedType *type = d.chain;
  bool file_scope = env->at_file_scope != 0;
  if (ParsedTypeIsFunction(type)) {
    if (!file_scope) FatalSyntaxError("Variable declared as a function is not supported yet");
    LocateAt(d.name_loc, nullptr);
    func_info *func = nullptr;
    if (type->kind == PTY_FUNCTION) {
      func = CheckFunctionDecl(type, d.name, nullptr, env, 0, 1);
      ReleaseDeclaratorType(type, spec_type);
    } else {
      // A function type that is not spelled as one comes from a typedef, as in `typedef int
      // F(int); F f;`. CheckFunctionDecl reads parsed types, so the alias's CType is resolved and
      // turned back into a temporary parsed type, freed right after the call.
      auto *alias = static_cast<TypeAliasInfo *>(type->named.resolved);
      ParsedType *parsed = CTypeToParsedType(CTypeResolveAlias(alias->ctype));
      func = CheckFunctionDecl(parsed, d.name, nullptr, env, 0, 1);
      ParsedTypeFree(parsed);
      ReleaseDeclaratorType(type, spec_type);
    }
    return func != nullptr ? func->progvar : nullptr;
  }
  AdjustArrayParams(type);
  CheckObjectType(type);
  ArrayBoundsEvalInType(type);
  // Tests the finished chain, so `void x;` is refused while `void *p;` passes, its outermost layer
  // being a pointer.
  if (ParsedTypeIsVoid(type)) {
    LocateAt(d.name_loc, type->loc);
    if (d.name != nullptr) AddErrorHint("Declared identifier: %s\n", d.name);
    // Converted just to print the type; it is dropped before the fatal error, after which nothing
    // here would run.
    CType *ctype = ParsedTypeToCType(type);
    AddErrorHint("Declared type: %s\n", TypeText(ctype).c_str());
    DropType(ctype);
    AddErrorHint(
        "%s objects must have a complete object type; `void` is only valid as a function result "
        "type, as the sole unnamed parameter in an empty parameter list, or behind a pointer such "
        "as `void *`.\n",
        file_scope ? "Global" : "Local");
    FatalSyntaxError("Object declared with void type");
  }
  if (ParsedTypeIsIncomplete(type)) {
    IncompleteTypeError("Variable has incomplete type", type,
                        file_scope ? "global object declaration" : "local object declaration");
  }
  CType *ctype = ParsedTypeToCType(type);
  // The conversion has to come first, because this frees layers it reads. The location then
  // returns to the name, so that a clash found while binding is reported there.
  ReleaseDeclaratorType(type, spec_type);
  LocateAt(d.name_loc, nullptr);
  return file_scope ? DeclareGlobalObject(ctype, d.name, env)
                    : DeclareLocalObject(d.name, ctype, env);
}

// Repeating a global with an equal type is accepted and yields the first variable: `int a; int a;`
// makes one entry, and the second CType is dropped. A function of the same name also gets past the
// kind test, but its function type differs from an object's.
ProgVar *DeclareGlobalObject(CType *ctype, const char *name, SymbolEnv *env) {
  EnvBinding *binding = EnvLookupBindingInnermost(name, &env->ephemeral);
  if (binding == nullptr) return EnvNewGlobalProgVar(name, ctype, env);
  if (binding->kind != ENV_BIND_PROGVAR) {
    FatalSyntaxError("Redefinition of `%s' as different kind of symbol", name);
  }
  ProgVar *existing = binding->progvar;
  if (CTypeEqual(ctype, existing->ctype)) {
    DropType(ctype);
    return existing;
  }
  AddErrorHint("Previous declaration type: %s\n", TypeText(existing->ctype).c_str());
  AddErrorHint("Current declaration type: %s\n", TypeText(ctype).c_str());
  FatalSyntaxError("Redefinition of `%s' with a different type", name);
}

// Unlike a global, a local may not be repeated in its scope even with the same type. Only the
// innermost scope is searched, so `int x; { int x; }` hides the outer x without an error.
ProgVar *DeclareLocalObject(const char *name, CType *ctype, SymbolEnv *env) {
  if (name == nullptr || ctype == nullptr) FatalSyntaxError("Malformed local variable definition");
  EnvBinding *binding = EnvLookupBindingInnermost(name, &env->ephemeral);
  if (binding == nullptr) return EnvNewLocalProgVar(name, ctype, env);
  if (binding->kind != ENV_BIND_PROGVAR) {
    FatalSyntaxError("Redefinition of program var `%s' as different kind of symbol", name);
  }
  AddErrorHint(kParamNameHint, name);
  FatalSyntaxError("Redefinition of program var `%s'", name);
}

// Follows DeclareObject's route without its function, void and incomplete-type branches, so a name
// for a function type can be declared here and later used to declare a function.
TypeAliasInfo *DeclareTypedef(ParsedType *spec_type, const ParsedDeclarator *declarator,
                              SymbolEnv *env) {
  AppliedDeclarator d(spec_type, declarator);
  ResolveDeclarator(d, env);
  ParsedType *type = d.chain;
  AdjustArrayParams(type);
  CheckObjectType(type);
  ArrayBoundsEvalInType(type);
  CType *ctype = ParsedTypeToCType(type);
  ReleaseDeclaratorType(type, spec_type);
  LocateAt(d.name_loc, nullptr);
  return DeclareTypedefName(d.name, ctype, env);
}

TypeAliasInfo *DeclareTypedefName(const char *name, CType *ctype, SymbolEnv *env) {
  if (name == nullptr || ctype == nullptr) FatalSyntaxError("Malformed typedef definition");
  EnvBinding *binding = EnvLookupBindingInnermost(name, &env->ephemeral);
  // The alias gets its own copy of the name, since DeclareTypedef's string is freed on return.
  if (binding == nullptr) return EnvAddTypeAlias(xstrdup(name), ctype, env);
  if (binding->kind != ENV_BIND_TYPEALIAS) {
    FatalSyntaxError("Redefinition of `%s' as different kind of symbol", name);
  }
  // Restating a typedef with an equal type is harmless and returns the first alias; the new CType
  // has no owner and is dropped.
  if (CTypeEqual(ctype, binding->alias->ctype)) {
    DropType(ctype);
    return binding->alias;
  }
  FatalSyntaxError("Typedef redefinition with different types");
}

PtrList *DeclareParams(ParsedVarDeclList *params, SymbolEnv *env) {
  std::vector<ParsedVarDecl *> decls;
  for (ParsedVarDeclList *p = params; p != nullptr; p = p->next) {
    if (p->decl == nullptr) FatalSyntaxError("Malformed function parameter declaration");
    decls.push_back(p->decl);
  }
  // Duplicates are looked for before anything is bound, so the error points at the later one. The
  // loop below binds from the back and would report the earlier: in `f(int a, int a)` the second
  // is bound first.
  for (size_t i = 0; i < decls.size(); i++) {
    if (decls[i]->name == nullptr) continue;
    for (size_t j = i + 1; j < decls.size(); j++) {
      if (decls[j]->name == nullptr || strcmp(decls[i]->name, decls[j]->name) != 0) continue;
      SetCurrentLocationFrom(decls[j]->loc);
      AddErrorHint(kParamNameHint, decls[j]->name);
      FatalSyntaxError("Redefinition of program var `%s'", decls[j]->name);
    }
  }
  // The last parameter is declared first, so it gets the lowest ids.
  std::vector<ProgVar *> vars(decls.size(), nullptr);
  // For three parameters this runs i = 2, 1, 0; storing by index keeps the returned list in source
  // order regardless.
  for (size_t i = decls.size(); i-- > 0;) {
    ParsedVarDecl *decl = decls[i];
    ParsedType *type = decl->type_name != nullptr ? decl->type_name->type : nullptr;
    if (type == nullptr) FatalSyntaxError("Malformed function parameter declaration");
    ProgVar *var = nullptr;
    if (decl->name != nullptr) {
      SetCurrentLocationFrom(decl->loc);
      EnvBinding *binding = EnvLookupBindingInnermost(decl->name, &env->ephemeral);
      if (binding != nullptr && binding->kind != ENV_BIND_PROGVAR) {
        FatalSyntaxError("Redefinition of program var `%s' as different kind of symbol",
                         decl->name);
      }
      if (binding != nullptr) {
        AddErrorHint(kParamNameHint, decl->name);
        FatalSyntaxError("Redefinition of program var `%s'", decl->name);
      }
      var = EnvNewLocalProgVar(decl->name, ParsedTypeToCType(type), env);
    } else {
      // An unnamed parameter still needs a variable, because ParamTypesOf takes the signature from
      // this list. It is not bound to a name, so several can share the placeholder text.
      var = EnvNewUnboundProgVar(PROGVAR_LOCAL, "<anonymous parameter>", ParsedTypeToCType(type),
                                 env);
    }
    var->is_param = 1;
    vars[i] = var;
  }
  // With no parameters the result is an empty list, not null.
  PtrList *list = PtrListNew();
  for (ProgVar *var : vars) PtrListAppend(var, list);
  return list;
}

// ---- Function bindings --------------------------------------------------------------

func_info *BindFunctionDeclaration(CType *ret, const char *name, PtrList *params, FuncSpec *specs,
                                   SymbolEnv *env) {
  // The types must be collected before the loop below releases the variables that carry them.
  CTypeList *types = ParamTypesOf(params);
  // A declaration's parameters serve its head only: its specifications are
  // closed over them, and no body will name them.
  for (PtrListNode *n = params->head; n != nullptr; n = n->next) {
    EnvReleaseProgVar(static_cast<ProgVar *>(n->ptr), env);
  }
  PtrListFree(params);
  EnvBinding *binding = EnvLookupBindingInnermost(name, &env->ephemeral);
  func_info *func = nullptr;
  if (binding == nullptr) {
    func = NewBoundFunction(ret, name, types, specs, env);
  } else {
    func = ExistingFunction(binding, name);
    CheckSameSignature(ret, types, func, name);
    DropType(ret);
    CTypeListFree(types);
    // A repeated head without specifications adds nothing, and the existing entry stands.
    if (specs == nullptr) return func;
    FuncSpecListCheckNames(specs, nullptr);
    // A specification an earlier head wrote the same way is kept once.
    specs = FuncSpecListDropRestated(specs, func->specs);
    if (specs == nullptr) return func;
    // New specifications go ahead of the old ones: N1, N2 joined to O1 gives N1, N2, O1. The
    // registration loop starts at N1 and therefore runs over O1 too.
    LastSpec(specs)->next = func->specs;
    func->specs = specs;
  }
  // Specifications registered before are passed over.
  for (FuncSpec *spec = specs; spec != nullptr; spec = spec->next) {
    EnvRegisterFnPtrSpec(func, spec, env);
  }
  return func;
}

func_info *BindFunctionDefinition(CType *ret, const char *name, PtrList *params, FuncSpec *specs,
                                  SymbolEnv *env) {
  CTypeList *types = ParamTypesOf(params);
  // The lookup starts at file scope, so a parameter or other inner name spelled like the function
  // cannot answer it.
  EnvBinding *binding =
      AtFileScope(env, [&] { return EnvLookupBinding(name, &env->ephemeral); });
  func_info *func = nullptr;
  if (binding != nullptr) {
    func = ExistingFunction(binding, name);
    // The record is set further down by the first definition, so its presence marks the function
    // as defined, even if it holds no instances.
    if (func->instances != nullptr) FatalSyntaxError("Redefinition of `%s'", name);
    CheckSameSignature(ret, types, func, name);
    DropType(ret);
    CTypeListFree(types);
  } else {
    // Created without specifications, because the loop below adds them one at a time; passing them
    // here would enter them twice.
    func = AtFileScope(env, [&] { return NewBoundFunction(ret, name, types, nullptr, env); });
  }
  FuncSpecListCheckNames(specs, nullptr);
  auto *record = static_cast<FuncDefInstances *>(xmalloc(sizeof(FuncDefInstances)));
  record->func = func;
  // Unlike a declaration, a definition keeps its parameter variables, as the instances are bound
  // to them.
  record->params = params;
  record->instances = nullptr;
  record->released = 0;
  // The record belongs to the function from here on, so that what follows
  // releases with it.
  func->instances = record;
  // Each specification is cut from the list before use, so freeing or relinking it leaves the rest
  // alone. It then takes one of three ways: a restatement uses the earlier one, a new one with a
  // precondition is added to the function, and one without a precondition names an existing one.
  while (specs != nullptr) {
    FuncSpec *spec = specs;
    specs = spec->next;
    spec->next = nullptr;
    FuncSpec *chosen = spec;
    const FuncSpec *restated = nullptr;
    if (spec->require != nullptr) {
      try {
        // The cut-off specification and the remaining list hang from nothing else at this moment,
        // so a throw would lose them unless they are freed here.
        restated = FuncSpecRestated(spec, func->specs);
      } catch (...) {
        FuncSpecFree(spec);
        FuncSpecListFree(specs);
        throw;
      }
    }
    if (restated != nullptr) {
      // Written again as an earlier head wrote it: that one is verified.
      chosen = const_cast<FuncSpec *>(restated);
      FuncSpecFree(spec);
    } else if (spec->require != nullptr) {
      // Added at the front, while instances are appended: new S1 and S2 leave the function's list
      // as S2, S1 and the instances as S1, S2.
      spec->next = func->specs;
      func->specs = spec;
      AtFileScope(env, [&] {
        EnvRegisterFnPtrSpec(func, spec, env);
        return 0;
      });
    } else {
      // The name-only record is freed after the lookup and the error message, which both read its
      // name.
      chosen = FuncInfoFindSpecByName(func, spec->name);
      if (chosen == nullptr) FatalSyntaxError("No such function specification %s", spec->name);
      FuncSpecFree(spec);
    }
    AppendInstance(record, chosen, params, env);
  }
  // A definition whose head chose nothing takes the function's specification if there is exactly
  // one. With two or more the choice is open, and no instance is made.
  if (record->instances == nullptr && func->specs != nullptr && func->specs->next == nullptr) {
    AppendInstance(record, func->specs, params, env);
  }
  return func;
}

void PrintSignatureMismatch(CType *ret, const CTypeList *params, const func_info *func) {
  // Copies the text into a std::string so that the allocated buffer can be freed at once; a null
  // text prints as empty.
  auto list_text = [](const CTypeList *list) {
    char *text = CTypeListToString(list);
    std::string out = text != nullptr ? text : "";
    free(text);
    return out;
  };
  auto count = [](const CTypeList *list) {
    int32_t n = 0;
    for (; list != nullptr; list = list->next) n++;
    return n;
  };
  AddErrorHint("Previous return type: %s\n", TypeText(func->result).c_str());
  AddErrorHint("Current return type: %s\n", TypeText(ret).c_str());
  AddErrorHint("Previous parameter count: %d\n", count(func->params));
  AddErrorHint("Current parameter count: %d\n", count(params));
  AddErrorHint("Previous parameter types: %s\n", list_text(func->params).c_str());
  AddErrorHint("Current parameter types: %s\n", list_text(params).c_str());
}
