// Lean text of assertions and of the parts of an entailment statement.
//
// An assertion is written in the separation-logic notation of the Nimbra
// Lean libraries: "EX" binders, pure facts between “ ” joined by "&&", heap
// cells joined by "**", ending in "emp" when the assertion is exact (it
// describes the whole heap) or in "TT" when it leaves room for more, and its
// embedded function-pointer specifications. Lines start with two spaces; the
// caller gives a prefix for the first line and a suffix for the last.
//
// Every writer takes an output stream that may be null for a dry run (same
// lookups, name preparations and fatal checks, nothing written). Assertions
// are only read: the writers work on copies where they drop binders. Names
// come from the PrintNameMap, which must hold every variable (collected
// beforehand) and the default-value names of indexed element types.
#pragma once

#include <cstdint>
#include <cstdio>

struct Assertion;
struct AssertionList;
struct BinderGroup;
struct CType;
struct EntailmentContext;
struct FPSpec;
struct FuncSpec;
struct PolyTypeList;
struct PrintNameMap;
struct PropList;
struct SymbolEnv;

// With its embedded function-pointer specifications.
void LeanPrintAssertion(const Assertion *a, int32_t exact, const char *prefix, const char *suffix,
                        SymbolEnv *env, PrintNameMap *map, FILE *file, int32_t typed);
// Existentials that are used and no program addresses, Props and Seps.
void LeanPrintAssertionBody(const Assertion *a, int32_t exact, const char *prefix,
                            const char *suffix, SymbolEnv *env, PrintNameMap *map, FILE *file,
                            int32_t typed);
// "  <prefix>EX x : T, EX y : U,\n"; nothing for an empty group.
void LeanPrintExBinders(const BinderGroup *group, const char *prefix, SymbolEnv *env,
                        PrintNameMap *map, FILE *file, int32_t typed);
// Each Prop as "“ p ”", joined by " &&\n"; then end_text when it is not null.
void LeanPrintPropList(const PropList *props, const char *prefix, const char *end_text,
                       SymbolEnv *env, PrintNameMap *map, FILE *file);
// The targets joined by "  ||\n", each parenthesised when there are several;
// then final_text.
void LeanPrintTargetList(const AssertionList *list, int32_t exact, const char *prefix,
                         const char *final_text, SymbolEnv *env, PrintNameMap *map, FILE *file);
// One embedded specification: fs of the FP_SPEC_FUNC spec's function, or
// (fs null) the predicate or function-pointer constant of an FP_SPEC_PRED.
void LeanPrintEmbeddedFuncSpec(const FPSpec *spec, const FuncSpec *fs, SymbolEnv *env,
                               PrintNameMap *map, FILE *file);
// A C type of a function signature as a Nimbra CType term.
void LeanPrintCSignature(CType *ctype, SymbolEnv *env, FILE *file);
// "(pattern : T1 × T2)", "(_ : Unit)" without parameters.
void LeanPrintParamTuple(const BinderGroup *group, SymbolEnv *env, PrintNameMap *map, FILE *file);
// "_", "a", "(a, (b, c))" for the binders from index `from` on.
void LeanPrintTuplePattern(const BinderGroup *group, size_t from, SymbolEnv *env, PrintNameMap *map,
                           FILE *file);
// A Lean string literal with backslash escapes; null is "".
void LeanWriteStringLiteral(const char *text, FILE *file);
// The universally bound variables, default-value binders and hypotheses of
// an entailment context.
void LeanPrintContextPreamble(EntailmentContext *ctx, PrintNameMap *map, SymbolEnv *env,
                              FILE *file);
// One binder per distinct type ("  EX n : T,\n" with ex, else
// "forall (n : T),\n"), named by its prepared default-value name. Frees types.
void LeanPrintDefaultValueBinders(PolyTypeList *types, int32_t ex, SymbolEnv *env,
                                  PrintNameMap *map, FILE *file);
// "(PreH1 : p) (PreH2 : q) " under names not taken in the map (not registered).
void LeanPrintHypotheses(const PropList *props, SymbolEnv *env, PrintNameMap *map, FILE *file);
// Names every binder of the group under its own name when its id has none.
void LeanNameBinderGroup(const BinderGroup *group, PrintNameMap *map);
