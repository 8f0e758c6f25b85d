// Entailments and specification derivations prepared for printing as one
// closed proof statement.
//
// An EntailmentContext owns copies of an entailment's source and targets:
// printers may change them (detach the source's propositions to print them
// as hypotheses) without touching the witness they came from. Its binders
// are the statement's universally bound variables, type binders first; its
// map names every variable of the statement once.
//
// A SpecEntailmentContext prepares "the source specification derives the
// target one": the target is instantiated, the source is instantiated over
// the target's parameters and return binder, and the binders of both are
// pruned to those the statement needs. The source FuncSpec is borrowed.
//
// Failures end the run (FatalSymexecError); an undeclared value or type
// binder of a condition is an internal error.
#pragma once

#include <cstdint>

#include "assertions/binder.h"
#include "assertions/spec_instance.h"

struct Assertion;
struct AssertionList;
struct FuncSpec;
struct IdList;
struct PrintNameMap;
struct PropList;
struct StringList;
struct SymbolEnv;

struct EntailmentContext {
  Assertion *source;           // owned copy; its EX group is empty after init
  AssertionList *targets;      // owned copy
  BinderGroup binders;         // type binders first, then value binders
  PrintNameMap *map;           // owned
  StringList *default_types;   // owned: sorted mangled names of types needing a default
  PropList *props;             // the source's Prop list as at init (owned by the source)
  int32_t prop_count;
};

struct SpecEntailmentContext {
  const FuncSpec *source_spec;       // borrowed
  FuncSpecInstance target;           // owned
  FuncSpecInstance source;           // owned; shares target's parameters and return binder
  char *name;                        // owned
  PrintNameMap *map;                 // owned
  BinderGroup target_binders;        // type parameters, With variables, parameters (pruned)
  BinderGroup source_binders;        // type parameters, With variables (pruned)
  StringList *target_default_types;  // owned, sorted
  StringList *source_default_types;  // owned, sorted
};

// Reads source and targets only (they are copied). eliminate non-zero drops
// matching local cells from the copies first; outer (may be null only when
// there is nothing to bind) supplies preferred names for the binders.
void EntailmentContextInit(EntailmentContext *ctx, const Assertion *source,
                           const AssertionList *targets, int eliminate, const PrintNameMap *outer,
                           SymbolEnv *env);
bool EntailmentContextHasContent(const EntailmentContext *ctx);
// Empties the source's Prop list; the Props stay in ctx->props.
void EntailmentContextDetachProps(EntailmentContext *ctx);
// Gives the source its Props back, frees everything and zeroes ctx; null is ignored.
void EntailmentContextFree(EntailmentContext *ctx);

// Reads both specifications only; name is copied.
void SpecEntailmentContextInit(SpecEntailmentContext *ctx, const FuncSpec *source_spec,
                               const FuncSpec *target_spec, const char *name, SymbolEnv *env);
void SpecEntailmentContextFree(SpecEntailmentContext *ctx);  // null is ignored
// Reads only. Every id of vars must be a binder of the statement, a return
// binder, a program address, an Extern constant or a projection; otherwise
// fatal "unbound variable %d in <which> specification entailment".
void SpecEntailmentCheckBound(const IdList *vars, const SpecEntailmentContext *ctx,
                              const char *which, SymbolEnv *env);

// ---- Steps of the initialisations ----------------------------------------------

// Appends copies of from's binders of that sort whose ids are in ids and
// not yet in group.
void BinderGroupAddCopiesOf(BinderGroup *group, const BinderGroup *from, const IdList *ids,
                            BinderSort sort);
// Type variables of the instance's precondition list, then postcondition list.
IdList *SpecInstanceCollectTypeVars(const FuncSpecInstance *instance, SymbolEnv *env);
// Removes value binders of built-in base type not in vars and type binders
// not in types (extended by the type variables of the remaining value
// binders' types).
void SpecBinderGroupPrune(BinderGroup *group, const IdList *vars, const IdList *types,
                          SymbolEnv *env);
// Names each binder by its own name when its id has no name yet.
void PrintNameMapAddGroup(const BinderGroup *group, PrintNameMap *map);
