/*
 * Chains the annotation passes over one tree; results stay in its nodes, and names are resolved
 * before the type checks that use them.
 */
#include "semantics/annot_check.h"

#include "common/diag.h"
#include "compiler/cpatype.h"
#include "semantics/annot_ctype.h"
#include "semantics/annot_resolve.h"

namespace {

void CheckBranchCount(const ParsedAssertion *a) {
  // Exactly 100 branches pass; 101 is fatal.
  if (CountAssertionBranches(a, kAnnotationBranchLimit) > kAnnotationBranchLimit) {
    FatalSyntaxError("too much branches");
  }
}

}  // namespace

void CheckAnnotationAssertion(ParsedAssertion *a, SymbolEnv *env) {
  CheckBranchCount(a);
  AsrtConvertTypeNames(a);
  ResolveAnnotationNames(a, env);
  TypeCheckAsrtExpr(a, env);
  AsrtRewriteStorePredicates(a, env);
  ArrayBoundsEvalInAnnotation(a);
}

void CheckAnnotationExpr(ParsedAssertion *a, SymbolEnv *env) {
  CheckAnnotationAssertion(a, env);
  AsrtComputeCTypes(a);
}

void CheckSpecAssertion(ParsedAssertion *a, CType *result, SymbolEnv *env) {
  CheckBranchCount(a);
  AsrtConvertTypeNames(a);
  ResolveAnnotationNames(a, env);
  // AsrtComputeCTypes derives no type for `__return` and ends with an internal error if it has
  // none.
  cpreturn(a, result);
  TypeCheckAsrtExpr(a, env);
  AsrtRewriteStorePredicates(a, env);
  ArrayBoundsEvalInAnnotation(a);
  AsrtComputeCTypes(a);
}
