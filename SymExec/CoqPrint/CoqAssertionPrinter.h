// Assertions, target disjunctions, binder lines and whole entailment
// statements as Coq text of the proof library.
//
// An assertion is written from a pruned copy (the argument is not changed):
// existential line, lifted propositions joined by "&&", atoms joined by "**"
// and, when it carries function-pointer specifications, their HoareFun
// terms (CoqSpecPrinter.h). exact 0 writes a target that may leave a frame
// ("** TT"); typed 1 writes existential binders with their types; expand 1
// expands named function-pointer specifications.
//
// Every writer accepts a null stream: it walks, looks up and fails exactly
// as with a stream and writes nothing. Failures are fatal errors of kind coq;
// those of the term printer and the entailment contexts pass through.
#pragma once

#include <cstdint>
#include <cstdio>

struct Assertion;
struct AssertionList;
struct BinderDecl;
struct BinderGroup;
struct EntailmentContext;
struct IdList;
struct PolyTypeList;
struct PrintNameMap;
struct Prop;
struct PropList;
struct SepList;
struct SymbolEnv;

// Reads assertion only. prefix and suffix may be null (empty).
void CoqPrintAssertion(const Assertion *assertion, int exact, const char *prefix,
                       const char *suffix, SymbolEnv *env, const PrintNameMap *map, FILE *out,
                       int typed, int expand);
void CoqPrintAssertionPlain(const Assertion *assertion, int exact, const char *prefix,
                            const char *suffix, SymbolEnv *env, const PrintNameMap *map,
                            FILE *out, int typed);
void CoqPrintAssertionDisjunction(const AssertionList *list, int exact, const char *prefix,
                                  const char *suffix, SymbolEnv *env, const PrintNameMap *map,
                                  FILE *out, int typed);
void CoqPrintAssertionBody(const Assertion *assertion, int exact, const char *prefix,
                           const char *suffix, SymbolEnv *env, const PrintNameMap *map, FILE *out,
                           int typed);
void CoqPrintExistsBinders(const BinderGroup *group, const char *prefix, const char *suffix,
                           SymbolEnv *env, const PrintNameMap *map, FILE *out, int typed);
// "(name: type) " or "(name: kind) ".
void CoqPrintBinderDecl(const BinderDecl *decl, SymbolEnv *env, const PrintNameMap *map,
                        FILE *out);
void CoqPrintPropList(const PropList *first, const char *prefix, const char *suffix,
                      SymbolEnv *env, const PrintNameMap *map, FILE *out);
void CoqPrintSepList(const SepList *list, int exact, const char *prefix, const char *suffix,
                     SymbolEnv *env, const PrintNameMap *map, FILE *out);
// The "forall" line of a prepared entailment; nothing without content.
void CoqPrintEntailmentBinders(const EntailmentContext *ctx, const PrintNameMap *map,
                               SymbolEnv *env, FILE *out);
// A "forall" line from explicit lists (each may be null).
void CoqPrintForallHeader(const IdList *type_vars, const IdList *value_vars,
                          const PolyTypeList *default_types, const PropList *hypotheses,
                          SymbolEnv *env, const PrintNameMap *map, FILE *out);
// " (PreH<i> : prop)" per proposition, names proposed by the map.
void CoqPrintPreHypotheses(const PropList *props, SymbolEnv *env, const PrintNameMap *map,
                           FILE *out);
void CoqPrintTypedVar(int32_t id, SymbolEnv *env, const PrintNameMap *map, FILE *out);
// Reads source and targets only.
void CoqPrintEntailment(const Assertion *source, const AssertionList *targets, int eliminate,
                        int target_exact, const PrintNameMap *outer, SymbolEnv *env, FILE *out);
void CoqPrintEntailmentDefinition(const char *name, const Assertion *source,
                                  const AssertionList *targets, int eliminate, int target_exact,
                                  const PrintNameMap *outer, SymbolEnv *env, FILE *out);
// A statement with the pure conclusion target; reads its inputs only.
void CoqPrintPureSplitGoal(const Assertion *source, const Prop *target, const PrintNameMap *outer,
                           SymbolEnv *env, FILE *out);
// Changes assertion in place: drops existentials that no longer occur and
// program-address existentials.
void AssertionPruneExistsForPrint(Assertion *assertion, SymbolEnv *env);
