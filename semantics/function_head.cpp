// Function heads and their specifications.
#include "semantics/function_head.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "assertions/assertion.h"
#include "assertions/func_spec.h"
#include "assertions/lower_spec.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "semantics/check_support.h"
#include "semantics/const_eval.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/report_hooks.h"
#include "semantics/func_specs.h"
#include "semantics/resolve.h"

namespace {

struct FuncSpecDeleter {
  void operator()(ParsedFuncSpec *spec) const { ParsedFuncSpecFree(spec); }
};

// Gives null when the declaration, its type name or the type is absent, and callers pass over such
// a parameter.
ParsedType *ParamType(const ParsedVarDecl *decl) {
  return decl != nullptr && decl->type_name != nullptr ? decl->type_name->type : nullptr;
}

// The parameter check of a head: invalid void parameters are fatal, and a
// single unnamed void parameter is taken out of the list.
void CheckHeadParams(ParsedType *t) {
  ParsedVarDeclList *params = t->function.params;
  int32_t n = 0;
  // The total is needed before any parameter is judged, since void is acceptable only when it
  // stands alone.
  for (ParsedVarDeclList *p = params; p != nullptr; p = p->next) n++;
  for (ParsedVarDeclList *p = params; p != nullptr; p = p->next) {
    ParsedType *type = ParamType(p->decl);
    if (type == nullptr || !ParsedTypeIsVoid(type)) continue;
    // For (void), n is 1 and there is no name, so the list is emptied and the function takes no
    // parameters. For (void, int), n is 2 and the head is rejected, as is a single named void
    // parameter.
    if (n > 1 || p->decl->name != nullptr) InvalidVoidParamError(p->decl, n);
    ParsedVarDeclListFree(params);
    t->function.params = nullptr;
    return;
  }
}

// Resolution shared by both heads; returns the declared name, which the
// converted type name no longer frees.
char *ResolveHead(ParsedTypeName *type_name, SymbolEnv *env) {
  char *name = const_cast<char *>(ParsedTypeNameConvert(type_name));
  ParsedType *type = type_name->type;
  // Names must be resolved before the later steps, which look at what the types really are. All of
  // them change the type in place.
  ResolveTypeNames(type, env);
  AdjustArrayParams(type);
  CheckObjectType(type);
  ArrayBoundsEvalInType(type);
  return name;
}

// Every precondition branch carries the specification's name as its branch
// and specification name; every postcondition branch as its specification
// name only.
void NameBranches(FuncSpec *f) {
  // The old strings are freed and each field gets a copy of its own, because every branch frees
  // its names independently.
  for (AssertionList *b = f->require; b != nullptr; b = b->next) {
    free(b->assertion->branch_name);
    free(b->assertion->spec_name);
    b->assertion->branch_name = xstrdup(f->name);
    b->assertion->spec_name = xstrdup(f->name);
  }
  for (AssertionList *b = f->post.ensure; b != nullptr; b = b->next) {
    free(b->assertion->branch_name);
    free(b->assertion->spec_name);
    b->assertion->branch_name = nullptr;
    b->assertion->spec_name = xstrdup(f->name);
  }
}

// The written specifications lowered in order, each in a scope of its own
// and at its own comment's location, consuming their trees; a bare name is
// a stub that a definition resolves against the declared specifications.
FuncSpec *LowerHeadSpecs(ParsedFuncSpecList *specs, PtrList *params, CType *ret, SymbolEnv *env,
                         int32_t definition) {
  // tail points at the link to fill next, so the lowered chain keeps the written order.
  FuncSpec *first = nullptr;
  FuncSpec **tail = &first;
  for (ParsedFuncSpecList *s = specs; s != nullptr; s = s->next) {
    ParsedFuncSpec *spec = s->spec;
    FuncSpec *f = nullptr;
    if (spec->require != nullptr) {
      // Line and column are kept apart from the saved location and put back last, so they hold
      // their entry values whatever restoring the location sets.
      int32_t line = CurrentLine;
      int32_t column = CurrentColumn;
      SourceLocation *saved = CopyCurrentLocation();
      // A specification without a recorded line is reported at the location of the head.
      if (spec->first_line > 0) {
        SetCurrentLocation(CurrentFileName, spec->first_line, spec->first_column);
      }
      // With a scope for each, two specifications of one head can both declare a variable n
      // without clashing.
      EnvPushScope(env);
      f = LowerParsedSpec(spec, params, ret, env);
      EnvPopScope(env);
      SetCurrentLocationFrom(saved);
      SourceLocationFree(saved);
      CurrentLine = line;
      CurrentColumn = column;
      NameBranches(f);
    } else if (!definition) {
      // Only a definition may refer to a specification by its name alone; a declaration has to
      // write it out.
      FatalSyntaxError("It is meaning less to specify a specified specification");
    } else {
      // The stub uses the same fallback name as LowerParsedSpec, so an unnamed reference and an
      // unnamed written specification both go by "default".
      f = NewFuncSpec(spec->name != nullptr ? spec->name : "default");
    }
    *tail = f;
    tail = &f->next;
  }
  return first;
}

}  // namespace

func_info *CheckFunctionDecl(ParsedType *t, const char *name, ParsedFuncSpecList *specs,
                             SymbolEnv *env, int32_t definition, int32_t bind) {
  // Lowering moves the current location, so the head's is saved here and restored before binding,
  // whose messages then point at the head.
  SourceLocation *saved = CopyCurrentLocation();
  if (t == nullptr || t->kind != PTY_FUNCTION) {
    FatalSyntaxError("Function declaration does not have function type");
  }
  const SemanticReportHooks *report = SemanticReportHooksInstalled();
  if (name != nullptr && JsonOutput && report != nullptr) report->set_function(name);
  // Adjustment and the void check come before DeclareParams, so a lone void never becomes a
  // variable.
  AdjustParamList(t->function.params);
  CheckHeadParams(t);
  ParsedType *result = t->function.result;
  if (ParsedTypeIsFunction(result)) FatalSyntaxError("Function cannot return function type");
  // C lets a prototype use a struct that is not complete yet, so completeness is required of
  // definitions only. A void result is exempt, as it returns no value.
  if (definition) {
    if (!ParsedTypeIsVoid(result) && ParsedTypeIsIncomplete(result)) {
      IncompleteTypeError("Incomplete result type in function definition", result,
                          "function return type");
    }
    for (ParsedVarDeclList *p = t->function.params; p != nullptr; p = p->next) {
      ParsedType *type = ParamType(p->decl);
      if (type != nullptr && ParsedTypeIsIncomplete(type)) {
        IncompleteTypeError("Function parameter has incomplete type", type,
                            "function parameter passed by value");
      }
    }
  }
  CType *ret = ParsedTypeToCType(result);
  // Without this reference, lowering code that takes and drops one of its own could bring the
  // count to zero and free the type while it is still needed.
  ret->references++;  // held while the specifications would be lowered
  // The flags choose the scope: a bound definition enters a level of its own that its body goes on
  // using, a bound declaration gets a temporary environment, and an unbound signature a plain
  // scope.
  if (definition && bind) {
    EnvEnterFunctionLevel(name, &env->ephemeral);
  } else if (definition || bind) {
    EnvEnterEphemeralEnv(&env->ephemeral);
  } else {
    EnvPushScope(env);
  }
  // Must follow the scope entry and precede the specifications, whose array declarations look the
  // parameters up by name.
  PtrList *params = DeclareParams(t->function.params, env);
  FuncSpec *lowered = LowerHeadSpecs(specs, params, ret, env, definition);
  // A bare decrement, not a release: the count may return to its starting value without the type
  // being freed.
  ret->references--;  // the binding takes the type over
  func_info *func = nullptr;
  if (definition && bind) {
    SetCurrentLocationFrom(saved);
    func = BindFunctionDefinition(ret, name, params, lowered, env);
  } else if (bind) {
    // The temporary environment is left before binding, so the function's name lands in the
    // surrounding scope and the parameters do not.
    EnvLeaveEphemeralEnv(&env->ephemeral);
    SetCurrentLocationFrom(saved);
    func = BindFunctionDeclaration(ret, name, params, lowered, env);
  } else {
    EnvPopScope(env);
    // With no binding to record, the signature is built here from the parameters' C types, in
    // order. The variables are still read after their scope was popped.
    CTypeList *types = nullptr;
    CTypeList **tail = &types;
    for (PtrListNode *n = params->head; n != nullptr; n = n->next) {
      auto *var = static_cast<ProgVar *>(n->ptr);
      if (var == nullptr || var->ctype == nullptr) {
        FatalSyntaxError("Malformed function parameter while creating signature");
      }
      *tail = CTypeListCons(var->ctype, nullptr);
      tail = &(*tail)->next;
    }
    // Only this path frees the list; the two binding paths pass it on.
    PtrListFree(params);
    func = EnvNewFuncInfo(const_cast<char *>(name), ret, types, lowered, env);
  }
  SourceLocationFree(saved);
  return func;
}

func_info *DeclareFunctionDefinition(ParsedTypeName *type_name, ParsedFuncSpecList *specs,
                                     SymbolEnv *env) {
  char *name = ResolveHead(type_name, env);
  // Messages raised while the head is resolved use the earlier location; from here on they point
  // at the declared name, if its place is known.
  const SourceLocation *at = ParsedDeclaratorNameLocation(type_name->declarator);
  if (at != nullptr) SetCurrentLocationFrom(at);
  func_info *func = CheckFunctionDecl(type_name->type, name, specs, env, 1, 1);
  free(name);
  return func;
}

func_info *DeclareFunction(ParsedTypeName *type_name, ParsedFuncSpecList *specs, SymbolEnv *env) {
  char *name = ResolveHead(type_name, env);
  // The progress line belongs to the default output alone and waits until the conversion has
  // yielded the name.
  if (!PlainOutput && !JsonOutput && !ParasSyntaxOnly) {
    printf("Start to parse function declaration of function %s\n", name);
  }
  const SourceLocation *at = ParsedDeclaratorNameLocation(type_name->declarator);
  if (at != nullptr) SetCurrentLocationFrom(at);
  func_info *func = CheckFunctionDecl(type_name->type, name, specs, env, 0, 1);
  free(name);
  return func;
}

func_info *DeclareAnonymousFunction(ParsedTypeName *type_name, const ParsedFuncSpec *spec,
                                    SymbolEnv *env) {
  // The declared name is not used, since the signature gets a fixed one, but the resolution itself
  // is still needed.
  free(ResolveHead(type_name, env));
  // The annotation keeps its written specification: the head lowers a copy.
  std::unique_ptr<ParsedFuncSpec, FuncSpecDeleter> copy(ParsedFuncSpecCopy(spec));
  // The one-element list lives on the stack and only borrows the copy. Lowering empties the copy's
  // trees, and the holder frees what remains on return.
  ParsedFuncSpecList one = {copy.get(), nullptr};
  return CheckFunctionDecl(type_name->type, "<anonymous function>", &one, env, 0, 0);
}
