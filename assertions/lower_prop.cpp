// Annotation lowering of branches, propositions and atoms.
#include "assertions/lower.h"

#include "common/diag.h"

ParsedAssertion * SplitBranches(ParsedAssertion *tree) {
  FatalInternalError("SplitBranches is not available yet");
}

ParsedAssertion * BranchChainToTree(ParsedAssertion *chain) {
  FatalInternalError("BranchChainToTree is not available yet");
}

ParsedAssertion * BranchChainProduct(int32_t op, ParsedAssertion *left, ParsedAssertion *right) {
  FatalInternalError("BranchChainProduct is not available yet");
}

ParsedAssertion * BranchChainAppend(ParsedAssertion *first, ParsedAssertion *second) {
  FatalInternalError("BranchChainAppend is not available yet");
}

void BranchChainFree(ParsedAssertion *chain) {
  FatalInternalError("BranchChainFree is not available yet");
}

ParsedAssertion * SplitBranchesToTree(ParsedAssertion *tree) {
  FatalInternalError("SplitBranchesToTree is not available yet");
}

void LowerAtom(ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerAtom is not available yet");
}

Prop * LowerProp(ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerProp is not available yet");
}

Prop * LowerPredicateApp(ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerPredicateApp is not available yet");
}

void LowerSepPredicateApp(ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerSepPredicateApp is not available yet");
}

void LowerRecordStore(Assertion *target, RecordInfo *record, ExprVal *addr, ExprVal *value, SymbolEnv *env) {
  FatalInternalError("LowerRecordStore is not available yet");
}

void LowerRecordUndef(Assertion *target, RecordInfo *record, ExprVal *addr, SymbolEnv *env) {
  FatalInternalError("LowerRecordUndef is not available yet");
}

RecordInfo * RecordOfMakeRecordApp(const ParsedAssertion *value, SymbolEnv *env) {
  FatalInternalError("RecordOfMakeRecordApp is not available yet");
}

int32_t ArrayPredIdForElemType(CType *type) {
  FatalInternalError("ArrayPredIdForElemType is not available yet");
}

int32_t UndefArrayPredIdForElemType(CType *type) {
  FatalInternalError("UndefArrayPredIdForElemType is not available yet");
}

bool SepIsArrayPredAtom(const Sep *sep) {
  FatalInternalError("SepIsArrayPredAtom is not available yet");
}

void MarkRecordArraysByPredName(const char *name, SymbolEnv *env) {
  FatalInternalError("MarkRecordArraysByPredName is not available yet");
}

void CheckMemoryUnrelatedSeps(const Assertion *assertion, SymbolEnv *env) {
  FatalInternalError("CheckMemoryUnrelatedSeps is not available yet");
}

void CheckMemoryUnrelatedExprVal(const ExprVal *value, SymbolEnv *env) {
  FatalInternalError("CheckMemoryUnrelatedExprVal is not available yet");
}

int32_t ParsedBinOpIsComparison(int32_t op) {
  FatalInternalError("ParsedBinOpIsComparison is not available yet");
}

int32_t ParsedBinOpIsAssertionConnective(int32_t op) {
  FatalInternalError("ParsedBinOpIsAssertionConnective is not available yet");
}

void BinderGroupDropFreeVars(BinderGroup *group, SymbolEnv *env) {
  FatalInternalError("BinderGroupDropFreeVars is not available yet");
}
