// Annotation lowering of terms: values, addresses, cells, arrays, references.
#include "assertions/lower.h"

#include "common/diag.h"

void LoweringContextInit(LoweringContext *ctx, ReturnBinding *ret, Assertion *source, Assertion *target, AssertionList *states, SymbolEnv *env, SpecBindings *bindings, int32_t mode, int32_t postcondition) {
  FatalInternalError("LoweringContextInit is not available yet");
}

void LoweringContextDispose(LoweringContext *ctx) {
  FatalInternalError("LoweringContextDispose is not available yet");
}

ExprVal * LoweringCreatedReplacement(const LoweringContext *ctx, int32_t id, int *found) {
  FatalInternalError("LoweringCreatedReplacement is not available yet");
}

void LoweringSetCreatedReplacement(LoweringContext *ctx, int32_t id, ExprVal *replacement) {
  FatalInternalError("LoweringSetCreatedReplacement is not available yet");
}

SpecBindings * SpecBindingsNew(PtrList *params, SymbolEnv *env) {
  FatalInternalError("SpecBindingsNew is not available yet");
}

void SpecBindingsFree(SpecBindings *bindings) {
  FatalInternalError("SpecBindingsFree is not available yet");
}

LogicVar * SpecParamBindingLookup(SpecBindings *bindings, ProgVar *var, SymbolEnv *env) {
  FatalInternalError("SpecParamBindingLookup is not available yet");
}

ExprVal * LowerValue(ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerValue is not available yet");
}

ExprVal * LowerAddress(ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerAddress is not available yet");
}

ExprVal * LowerProgVarAddress(ProgVar *var, LoweringContext *ctx) {
  FatalInternalError("LowerProgVarAddress is not available yet");
}

ExprVal * LowerLoadCell(ExprVal *addr, CType *type, const char *format, const char *name, LoweringContext *ctx) {
  FatalInternalError("LowerLoadCell is not available yet");
}

ExprVal * LowerArrayValue(ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerArrayValue is not available yet");
}

ExprVal * LowerArrayContents(ExprVal *addr, ExprVal *length, CType *element, const char *name, LoweringContext *ctx) {
  FatalInternalError("LowerArrayContents is not available yet");
}

ExprVal * LowerFunctionApp(ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerFunctionApp is not available yet");
}

ExprVal * LowerNamedAssertionRef(const char *name, ParsedAssertion *term, AssertionList *states, LoweringContext *ctx) {
  FatalInternalError("LowerNamedAssertionRef is not available yet");
}

AssertionList * SelectBranchByName(AssertionList *states, const char *branch) {
  FatalInternalError("SelectBranchByName is not available yet");
}

ExprVal * LowerBranchQualifiedValue(AssertionList *states, const char *branch, ParsedAssertion *term, LoweringContext *ctx) {
  FatalInternalError("LowerBranchQualifiedValue is not available yet");
}

Cexpr * AnnotToCexpr(const ParsedAssertion *term) {
  FatalInternalError("AnnotToCexpr is not available yet");
}

PolyTypeList * AnnotTypeArgsToPolyTypeList(const TypeParamList *args, SymbolEnv *env) {
  FatalInternalError("AnnotTypeArgsToPolyTypeList is not available yet");
}

void LowerDeclareCreatedExist(int32_t id, LoweringContext *ctx) {
  FatalInternalError("LowerDeclareCreatedExist is not available yet");
}

const char * ExprValVarName(const ExprVal *value, SymbolEnv *env) {
  FatalInternalError("ExprValVarName is not available yet");
}

void ExprValMarkExistsFree(const ExprVal *value, SymbolEnv *env) {
  FatalInternalError("ExprValMarkExistsFree is not available yet");
}

Atype * LowerCellValueType(CType *type, SymbolEnv *env) {
  FatalInternalError("LowerCellValueType is not available yet");
}

int32_t AnnotIsLogicTerm(const ParsedAssertion *term) {
  FatalInternalError("AnnotIsLogicTerm is not available yet");
}

int32_t AnnotIsMemoryLvalue(const ParsedAssertion *term, const LoweringContext *ctx) {
  FatalInternalError("AnnotIsMemoryLvalue is not available yet");
}

ExprVal * CancelSizeofFactor(ExprVal *index, const StoreCType *element) {
  FatalInternalError("CancelSizeofFactor is not available yet");
}

ExprVal * LowerPointerAdd(ExprVal *pointer, ExprVal *index, CType *pointee) {
  FatalInternalError("LowerPointerAdd is not available yet");
}

ParsedAssertion * ParsedAssertionCloneResolved(const ParsedAssertion *node) {
  FatalInternalError("ParsedAssertionCloneResolved is not available yet");
}

IdList * IdListAppendUnique(IdList *list, uint32_t id) {
  FatalInternalError("IdListAppendUnique is not available yet");
}
