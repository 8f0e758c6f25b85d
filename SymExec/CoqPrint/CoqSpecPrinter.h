// Function specifications as Coq text: the Specs and FnPtrSpec modules of
// the goal file, HoareFun terms, the shallow specifications and the
// derivation entailments of derived specifications (whose admitted lemmas
// go to the manual proof file), and the function-pointer specifications
// embedded in assertions.
//
// Specifications are printed from fresh instances (FuncSpecInstantiate adds
// symbols to the environment) under their own PrintNameMap. Every writer
// accepts a null stream: it walks, looks up and fails exactly as with a
// stream and writes nothing. Failures are fatal errors of kind coq.
#pragma once

#include <cstdint>
#include <cstdio>

struct Assertion;
struct AssertionList;
struct BinderGroup;
struct CType;
struct CTypeList;
struct FPSpecListNode;
struct FuncSpec;
struct FuncSpecInstance;
struct PrintNameMap;
struct SymbolEnv;
struct func_info;

void CoqPrintSpecModules(SymbolEnv *env, FILE *goal);
void CoqPrintSpecEntailments(SymbolEnv *env, FILE *goal, FILE *manual);
void CoqPrintHoareFun(const func_info *func, const FuncSpecInstance *instance, const char *f_name,
                      const PrintNameMap *map, SymbolEnv *env, FILE *out, int expand);
// "([params], result)%ctype"
void CoqPrintFuncSig(const CTypeList *params, CType *result, SymbolEnv *env, FILE *out);
void CoqPrintParamTypeList(const CTypeList *params, SymbolEnv *env, FILE *out);
void CoqPrintParamPattern(const BinderGroup *params, const PrintNameMap *map, SymbolEnv *env,
                          FILE *out);
// ret_id -1 when no return value is bound by the enclosing abstraction.
void CoqPrintSpecAssertionList(const AssertionList *list, int32_t ret_id, const PrintNameMap *map,
                               SymbolEnv *env, FILE *out, int expand);
// The entries from node on, each function-form entry once per specification
// starting at current, as a right-nested conjunction.
void CoqPrintEmbeddedFnSpecs(const FPSpecListNode *node, const FuncSpec *current,
                             const PrintNameMap *map, SymbolEnv *env, FILE *out, int expand);
void CoqRegisterSpecInstanceNames(const FuncSpecInstance *instance, PrintNameMap *map,
                                  SymbolEnv *env);
void CoqRegisterParamName(int32_t id, const char *binder_name, PrintNameMap *map, SymbolEnv *env);
void CoqRegisterVarName(int32_t id, const FuncSpecInstance *instance, PrintNameMap *map,
                        SymbolEnv *env);
void CoqRegisterAssertionNames(Assertion *assertion, const FuncSpecInstance *instance,
                               PrintNameMap *map, SymbolEnv *env);
