// Entry points of the strategy solver: entailments solved by rules, in the
// scopes the caller names ("core" first unless checking is under way).
// Each changes source and target in place and returns a new result.
#pragma once

struct Assertion;
struct BinderGroup;
struct SolveResult;
struct StringList;
struct SymbolEnv;

SolveResult *solveEntailmentCoreOpt(Assertion *source, Assertion *target, SymbolEnv *env, const StringList *scopes, int withCore, BinderGroup *scopeVars);
SolveResult *solveEntailmentWithCore(Assertion *source, Assertion *target, SymbolEnv *env, const StringList *scopes);
SolveResult *solveEntailmentInScopes(Assertion *source, Assertion *target, SymbolEnv *env, const StringList *scopes);
SolveResult *solveEntailmentPost(Assertion *source, Assertion *target, SymbolEnv *env);
SolveResult *solveEntailmentPcancel(Assertion *source, Assertion *target, SymbolEnv *env);
SolveResult *solveEntailmentTagcancel(Assertion *source, Assertion *target, SymbolEnv *env);
