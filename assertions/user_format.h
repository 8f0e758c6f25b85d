// The user assertion format: assertions, returned states and specifications
// rebuilt as annotation trees (ParsedAssertion, ParsedFuncSpec) in the syntax
// users write, for the front end's annotation printer to render.
//
// The rebuilding hides the internal machinery: an existential that only
// names the content of a memory cell shows as a dereference of the cell's
// address (`*p` instead of an existential and a store), program variables
// show by name through their address bindings (`&x`, `&#x` when an inner
// declaration hides x), the return value as `__return` and parameters by
// their names.
//
// Reconstruction map: a HashMap from logic-variable id (IntToHashKey) to an
// owned ReconEntry; ReconMapNew makes one whose release frees the entries.
// Each reconstructed Assertion uses a map of its own.
//
// Print names: every operation takes a PrintNameContext. Over a prepared map
// (print_names.h) ids print by their prepared names; an operation that builds
// whole assertions prepares a map of its own when it is given none. A null
// context is the empty one (plain names: "x_12" for generated variables).
//
// Every tree returned is new and owned by the caller. Failures are fatal
// syntax errors, except the asm LOCAL one, a symexec error.
#pragma once

#include <cstdint>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/user_failures.h"
#include "assertions/user_type_names.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"

struct Assertion;
struct AssertionList;
struct Atype;
struct BinderGroup;
struct CType;
struct CTypeList;
struct ExprVal;
struct FPSpec;
struct FuncSpec;
struct HashMap;
struct Nimbratype;
struct Prop;
struct ReconDep;
struct Sep;
struct SymbolEnv;
struct func_info;

enum ReconSortState : int32_t {
  RECON_NEW = 0,
  RECON_VISITING = 1,
  RECON_DONE = 2,
};

// What a logic variable is shown as.
struct ReconEntry {
  int32_t sort_state;      // a ReconSortState
  int32_t emitted;         // 1 once a shown term used the replacement
  const ExprVal *addr;     // the defining cell's address, borrowed
  const Sep *cell;         // the defining cell, borrowed; null for fixed terms
  ParsedAssertion *term;   // the replacement term, owned; may be null
  ReconDep *deps;          // the entries the address mentions, owned cells
};

struct ReconDep {
  ReconEntry *entry;  // borrowed from the map
  ReconDep *next;
};

// How the local bindings of an Assertion show.
enum UserLocalView : int32_t {
  USER_VIEW_ADDRESS = 0,  // a local bound to its address variable a: a shows as &x
  USER_VIEW_VALUE = 1,    // a local bound to its value v: v shows as x
};

HashMap *ReconMapNew();
// A fixed term for id, made done and emitted; an id already present keeps
// its entry and term is freed.
void ReconBindTerm(HashMap *map, int32_t id, ParsedAssertion *term);

// ---- Whole assertions ----------------------------------------------------------

// The branches joined with `||`, locals by address; empty list: emp.
ParsedAssertion *AssertionListToUserAnnot(AssertionList *list, SymbolEnv *env);
// One state with its return value (may be null), locals by value.
ParsedAssertion *AssertionWithReturnToUserAnnot(Assertion *assertion, const ExprVal *ret,
                                                SymbolEnv *env);
ParsedAssertion *AssertionListToUserAnnotWith(int32_t view, const ExprVal *ret,
                                              AssertionList *list, SymbolEnv *env,
                                              const PrintNameContext *ctx);
// params and param_types (both may be null) walk together: a named binder
// shows as its name, with `&` for a struct or union parameter.
ParsedAssertion *AssertionToUserAnnot(int32_t view, const ExprVal *ret, Assertion *assertion,
                                      BinderGroup *params, const CTypeList *param_types,
                                      SymbolEnv *env, const PrintNameContext *ctx);
ParsedAssertion *BranchesToUserAnnot(int32_t view, const ExprVal *ret, AssertionList *list,
                                     BinderGroup *params, const CTypeList *param_types,
                                     SymbolEnv *env, const PrintNameContext *ctx);

// ---- Specifications ----------------------------------------------------------------

// Both trees in the value view; each only when its list is non-empty (null
// otherwise). ret_group (may be null) holds the return variable.
void FuncSpecToUserAssertions(AssertionList *require, AssertionList *ensure, BinderGroup *params,
                              const CTypeList *param_types, BinderGroup *ret_group,
                              SymbolEnv *env, ParsedAssertion **require_out,
                              ParsedAssertion **ensure_out);
// Prints a fresh instance of spec (FuncSpecInstantiate: it adds symbols to
// the environment). params_out (may be null) receives the parameter
// declarations named after the instance's parameters.
ParsedFuncSpec *FuncSpecToParsedFuncSpec(const func_info *info, const FuncSpec *spec,
                                         SymbolEnv *env, ParsedVarDeclList **params_out,
                                         const PrintNameContext *ctx);
ParsedAssertion *FPSpecToUserAnnot(const FPSpec *spec, HashMap *map, SymbolEnv *env,
                                   const PrintNameContext *ctx);

// ---- Pieces (emit 1 marks the replacements used as shown) --------------------------

ParsedAssertion *cpu_exprval(const ExprVal *expr, HashMap *map, int32_t emit, SymbolEnv *env,
                             const PrintNameContext *ctx);
ParsedAssertion *PropToUserAnnot(const Prop *prop, HashMap *map, int32_t emit, SymbolEnv *env,
                                 const PrintNameContext *ctx);
// A store shows as `*a == v` (no earlier store at a in this call).
ParsedAssertion *SepToUserAnnot(const Sep *sep, HashMap *map, int32_t emit, SymbolEnv *env,
                                const PrintNameContext *ctx);
// New string.
char *LogicVarUserName(int32_t id, SymbolEnv *env, const PrintNameContext *ctx);
ParsedAssertion *ProgVarToUserAnnot(int32_t id, SymbolEnv *env);
// A copy in which every type parameter shows as a variable named by
// LogicVarUserName; one reference for the caller.
Atype *AtypeToUserAnnot(Atype *type, SymbolEnv *env, const PrintNameContext *ctx);

// Type names: assertions/user_type_names.h (included).

// ---- Trees ------------------------------------------------------------------------

ParsedAssertion *UserAnnotClone(const ParsedAssertion *node);
bool UserAnnotMentionsName(const ParsedAssertion *node, const char *name);
// `*&e` and `&*e` become e, `(*p).f` becomes p->f and `(&s)->f` s.f; takes
// the tree over and returns the simplified one.
ParsedAssertion *UserAnnotSimplify(ParsedAssertion *node);

// ---- Entailment failures -------------------------------------------------------------
// assertions/user_failures.h (included).

// ---- Thin variants: plain names, no map ---------------------------------------------

ParsedAssertion *ExprValToUserAnnotPlain(const ExprVal *expr, SymbolEnv *env);
ParsedAssertion *PropToUserAnnotPlain(const Prop *prop, SymbolEnv *env);
ParsedAssertion *SepToUserAnnotPlain(const Sep *sep, SymbolEnv *env);
char *LogicVarUserNamePlain(int32_t id, SymbolEnv *env);
ParsedFuncSpec *FuncSpecToParsedFuncSpecPlain(const func_info *info, const FuncSpec *spec,
                                              SymbolEnv *env);
