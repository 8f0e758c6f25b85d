// Matching of rule patterns against the terms, propositions, atoms and types
// of a goal.
//
// Each matcher returns 1 on a match and 0 otherwise. A match adds bindings;
// a failed one may leave partial bindings behind, so callers match on a copy.
// Bindings made here refer to the matched term without owning it (owned flag
// 0) for terms, and own copies for logic and storage types. The exist
// mapping's keys are the target's existential variables a rule may still
// instantiate.
#pragma once

#include <cstdint>

struct charMapping;
struct intMapping;
struct ExprVal;
struct ExprValList;
struct PolyType;
struct PolyTypeList;
struct Atype;
struct ProgVar;
struct Prop;
struct Sep;
struct StoreCType;
struct SymbolEnv;
struct PatternExpr;
struct PatternExprList;
struct PatternPolyType;
struct PatternPolyTypeList;
struct PatternProp;
struct PatternSep;
struct PatternStoreCType;
struct RecordInfo;

// Ids of the built-in value types a stored value may have.
constexpr int32_t kAtypeIdZ = 1;
constexpr int32_t kAtypeIdFp32 = 10;
constexpr int32_t kAtypeIdFp64 = 11;
constexpr int32_t kAtypeIdFp128 = 12;

// The struct (isUnion 0) or union record a rule names: by record name or
// display name in environment order, then by tag, then by a type alias of a
// record of that kind. Null when none, and always for "anonymous".
RecordInfo *findRecordByName(const char *name, int32_t isUnion, SymbolEnv *env);

// The file-scope variable (or function) a C name in a rule denotes, null when
// there is none: a local or parameter of that name hides it from the C code
// only, and the rule's statement speaks of the global, &("name").
ProgVar *strategyGlobalProgVar(const char *name, SymbolEnv *env);

// The id of the term's logic type when it is a plain constructor, else -1.
int32_t atypeIdOfExprVal(const ExprVal *term, SymbolEnv *env);

int32_t matchExprVal(const ExprVal *term, const PatternExpr *pattern, charMapping *bindings,
                     const intMapping *existMapping, SymbolEnv *env);
int32_t matchExprValList(const ExprValList *terms, const PatternExprList *patterns,
                         charMapping *bindings, const intMapping *existMapping, SymbolEnv *env);
int32_t matchPolyType(const PolyType *type, const PatternPolyType *pattern, charMapping *bindings,
                      const intMapping *existMapping, SymbolEnv *env);
int32_t matchPolyTypeList(const PolyTypeList *types, const PatternPolyTypeList *patterns,
                          charMapping *bindings, const intMapping *existMapping, SymbolEnv *env);
int32_t matchPatternStoreCType(const StoreCType *storeType, const PatternStoreCType *pattern,
                               charMapping *bindings, SymbolEnv *env);
int32_t matchProposition(const Prop *prop, const PatternProp *pattern, charMapping *bindings,
                         const intMapping *existMapping, SymbolEnv *env);
// varTypes: the rule's declared pattern-variable types (may be null).
int32_t matchSeparation(const Sep *sep, const PatternSep *pattern, charMapping *bindings,
                        const intMapping *existMapping, const charMapping *varTypes,
                        SymbolEnv *env);

// ---- Instantiation -------------------------------------------------------------
// Each gives a new owned tree built from the bindings; a missing or ill-kinded
// binding is fatal.

ExprVal *instPatternExpr(const PatternExpr *pattern, const charMapping *bindings, SymbolEnv *env);
ExprValList *instPatternExprList(const PatternExprList *patterns, const charMapping *bindings,
                                 SymbolEnv *env);
PolyType *instPatternPolyType(const PatternPolyType *pattern, const charMapping *bindings,
                              SymbolEnv *env);
PolyTypeList *instPatternPolyTypeList(const PatternPolyTypeList *patterns,
                                      const charMapping *bindings, SymbolEnv *env);
StoreCType *instPatternStoreCType(const PatternStoreCType *pattern, const charMapping *bindings,
                                  SymbolEnv *env);
Prop *instPatternProp(const PatternProp *pattern, const charMapping *bindings, SymbolEnv *env);
Sep *instPatternSep(const PatternSep *pattern, const charMapping *bindings, SymbolEnv *env);

// ---- Types of bindings -----------------------------------------------------------

// The logic type (one reference for the caller) a pattern type stands for
// under the bindings; an unbound type variable is fatal.
Atype *getAtypeFromPattern(const PatternPolyType *patternType, const charMapping *bindings,
                           SymbolEnv *env);
// The same type as an Atype; constructors by id.
Atype *getAtypeFromPolyType(const PolyType *type, SymbolEnv *env);

// 1 when every bound variable of varTypes (name -> PatternPolyType) holds a
// term whose logic type matches its declared type (binding type variables as
// it goes), every deferred pair agrees with its now bound pattern, and every
// declared type ends fully bound. Always checked in full, and in name order.
int32_t checkRuleVarTypes(charMapping *bindings, const charMapping *varTypes, SymbolEnv *env);
