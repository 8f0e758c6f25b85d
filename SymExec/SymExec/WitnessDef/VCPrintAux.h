// Helpers shared by the proof printers: shape tests on logic types and the
// text operations (qualified identifiers, a growable text buffer, names of
// shadowed program variables). Failures end the process through
// FatalSymexecError with the operation named in the message.
#pragma once

#include <cstdint>

#include "compiler/logic_type.h"
#include "semantics/env.h"

struct StringList;

// The LogicVar of id; fatal "<name>: null environment" or
// "<name>: cannot find logic variable <id>".
LogicVar *EnvLogicVarOrFail(int32_t id, SymbolEnv *env, const char *name);

// Built-in base types need no separate quantification in a proof statement:
// Z, nat, bool, Prop to real, FpSpec, any list, arrows into a base type and
// pairs of base types.
bool PolyTypeIsBuiltinBase(const CoreType *type);

// G when type is G applied to the bound index a and then to the bound index b.
const CoreType *CoreTypeHeadOfBoundApp(const CoreType *type, uint64_t a, uint64_t b);
bool CoreTypeIsBoundIndex(const CoreType *type, uint64_t n);
// The atype "program" whose monad operation var ("bind" of arity 3 or
// "return" of arity 2, an Extern symbol) is; null for every other shape.
atype *ProgramMonadAtype(LogicVar *var, int32_t arity, SymbolEnv *env);

// Whether every name of a strategy-scope list is "core"; false for null.
bool ScopeListIsCoreOnly(const StringList *list);

// Appends text to the buffer (*buf, *capacity, *length), growing it as
// needed; the buffer always holds *capacity + 1 bytes, NUL-terminated.
// Returns the appended copy inside the buffer.
char *WriteAndExtendInNeed(char **buf, int32_t *capacity, uint32_t *length, const char *text);
// Appends text prefixed by one fill character per level that var lies below
// the current binding of its name; unchanged when it is not on that chain.
char *WriteShadowedProgVarName(char **buf, int32_t *capacity, uint32_t *length, char fill,
                               const char *text, const ProgVar *var, SymbolEnv *env);

struct Cexpr;
// An expression that names an array: struct and union field accesses
// followed down to a variable or an element access. Gives a new, empty
// list; any other end (or none) is fatal "unsupported array type at FILE LINE".
StringList *CheckArrayTypeChain(const Cexpr *node);

// Dotted identifier segments, plain or quoted with guillemets.
bool IsQualifiedIdent(const char *text);
// One plain segment alone, nothing around it: a letter, '_' or a byte of 128
// or more, then those, digits and "'".
bool IsPlainIdent(const char *text);
// The identifier inside parentheses and an optional "@"; new string or null.
char *QualifiedIdentOfText(const char *text);

// ---- Free variables -----------------------------------------------------
// Each result is a new IdList in order of first occurrence, without
// duplicates. A free reference counts when the scope declares it or when it
// is a logic variable other than an Extern constant, projection or
// separation-predicate definition; bound references never count.

struct Assertion;
struct AssertionList;
struct ExprVal;
struct ExprValList;
struct IdList;
struct LexicalScope;
struct Prop;
struct PropList;
struct Sep;
struct SepList;

IdList *ExprValCollectAllVars(const ExprVal *expr, SymbolEnv *env, const LexicalScope *scope);
IdList *ExprValFreeVars(const ExprVal *expr, SymbolEnv *env);
IdList *ExprValListCollectAllVars(const ExprValList *list, SymbolEnv *env,
                                  const LexicalScope *scope);
IdList *ExprValListFreeVars(const ExprValList *list, SymbolEnv *env);
IdList *PropCollectAllVars(const Prop *prop, SymbolEnv *env, const LexicalScope *scope);
IdList *PropFreeVars(const Prop *prop, SymbolEnv *env);
IdList *PropListFreeVars(const PropList *list, SymbolEnv *env);
IdList *PropNodeListFreeVars(const PropList *first, SymbolEnv *env);
IdList *SepCollectAllVars(const Sep *sep, SymbolEnv *env, const LexicalScope *scope);
IdList *SepFreeVars(const Sep *sep, SymbolEnv *env);
IdList *SepListFreeVars(const SepList *list, SymbolEnv *env);
// Scoped by the assertion's own groups; existentials of a type that is not
// built-in base always count, at the front.
IdList *AssertionCollectAllVars(Assertion *assertion, SymbolEnv *env);
IdList *AssertionFreeVarsExceptExists(Assertion *assertion, SymbolEnv *env);
IdList *AssertionListFreeVarsExceptExists(AssertionList *list, SymbolEnv *env);

// ---- Pruning ------------------------------------------------------------
// Removes the existentials used neither by the assertion, nor by extra (may
// be null), nor by a value of its local-variable table.
void AssertionPruneUnusedExistsWith(Assertion *assertion, const ExprVal *extra, SymbolEnv *env);
void AssertionPruneUnusedExists(Assertion *assertion, SymbolEnv *env);
void AssertionListPruneUnusedExists(AssertionList *list, SymbolEnv *env);
struct ReturnStateList;
// The same for a returned branch, its return value counting as a use.
void AssertionPruneUnusedExistsOfReturn(ReturnStateList *state, SymbolEnv *env);

// ---- Type variables -----------------------------------------------------
// Ids of quantified type parameters (atypes whose flag is 0), in order of
// first occurrence. PropCollectTypeVars alone may repeat an id.

struct PolyType;
struct PolyTypeList;

IdList *PolyTypeCollectTypeVars(const PolyType *type, SymbolEnv *env);
IdList *PolyTypeListCollectTypeVars(const PolyTypeList *list, SymbolEnv *env);
IdList *ExprValCollectTypeVars(const ExprVal *expr, SymbolEnv *env);
IdList *ExprValListCollectTypeVars(const ExprValList *list, SymbolEnv *env);
IdList *PropCollectTypeVars(const Prop *prop, SymbolEnv *env);
IdList *PropListCollectTypeVars(const PropList *list, SymbolEnv *env);
IdList *SepCollectTypeVars(const Sep *sep, SymbolEnv *env);
IdList *SepListCollectTypeVars(const SepList *list, SymbolEnv *env);
IdList *CollectTypeVars(Assertion *assertion, SymbolEnv *env);
IdList *AssertionListCollectTypeVars(AssertionList *list, SymbolEnv *env);

// ---- Default-value types ------------------------------------------------
// Element types of indexed lists other than Z, without structural
// duplicates, in order of first occurrence: each needs a default value
// declared in a proof file.

bool PolyTypeMentionsIds(const PolyType *type, const IdList *ids);
PolyTypeList *ExprValDefaultValueTypes(const ExprVal *expr, SymbolEnv *env,
                                       const LexicalScope *scope);
PolyTypeList *ExprValListDefaultValueTypes(const ExprValList *list, SymbolEnv *env,
                                           const LexicalScope *scope);
PolyTypeList *PropDefaultValueTypes(const Prop *prop, SymbolEnv *env, const LexicalScope *scope);
PolyTypeList *PropListDefaultValueTypes(const PropList *list, SymbolEnv *env,
                                        const LexicalScope *scope);
PolyTypeList *SepDefaultValueTypes(const Sep *sep, SymbolEnv *env, const LexicalScope *scope);
PolyTypeList *SepListDefaultValueTypes(const SepList *list, SymbolEnv *env,
                                       const LexicalScope *scope);
PolyTypeList *AssertionDefaultValueTypes(Assertion *assertion, SymbolEnv *env);
PolyTypeList *AssertionListDefaultValueTypes(AssertionList *list, SymbolEnv *env);
// Mangled names of those types, sorted and unique.
StringList *AssertionDefaultValueTypeNames(Assertion *assertion, SymbolEnv *env);
StringList *AssertionListDefaultValueTypeNames(AssertionList *list, SymbolEnv *env);
