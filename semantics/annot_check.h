// The checking pipelines of annotations: the passes an annotation goes
// through, in a fixed order, before it is lowered into the assertion
// language. Each works on the whole tree it is given and mutates it.
#pragma once

struct CType;
struct ParsedAssertion;
struct SymbolEnv;

// More branches than this in one annotation end the run.
constexpr int kAnnotationBranchLimit = 100;

// Branch count, type names, names, type checking, store predicates, bounds.
void CheckAnnotationAssertion(ParsedAssertion *a, SymbolEnv *env);
// CheckAnnotationAssertion, then the C types of the terms.
void CheckAnnotationExpr(ParsedAssertion *a, SymbolEnv *env);
// A Require or Ensure part: as CheckAnnotationExpr, with `__return` typed
// by the function's result type before type checking.
void CheckSpecAssertion(ParsedAssertion *a, CType *result, SymbolEnv *env);
