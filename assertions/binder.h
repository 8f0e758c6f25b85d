// Binder groups, closed binders, lexical scopes and logic signatures.
//
// Open binders (existentials, given and context variables, the With and
// parameter variables of a specification being applied) live in a
// BinderGroup and are referred to by a free id unique in the group. Closed
// binders (type parameters of a signature, closed existentials, stored
// specification parameters, the variable of a quantified Prop) live in a
// ClosedBinderList or alone and are referred to by de Bruijn index; in a list
// the last element is the innermost binder. A LexicalScope is a chain of
// frames that a walk pushes in its own storage as it goes under groups and
// binders; frames borrow everything and are never freed here.
//
// A LogicSignature is the type of a logic symbol: type binders and a CoreType
// body whose bound references index them. Every LogicVar of the environment
// holds one (allocated here, null while untyped) or, before first use, a
// pending inferred Atype that is frozen into the signature when first needed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assertions/logic_ref.h"
#include "common/vec.h"
#include "compiler/logic_type.h"

struct IdList;
struct LogicVar;
struct SymbolEnv;
struct TypeParamList;

enum BinderSort : int32_t {
  BINDER_TERM = 0,  // type: a CoreType
  BINDER_TYPE = 1,  // kind: a CoreKind
};

// One binder of a group; its name and its type or kind are owned.
struct BinderDecl {
  char *name;
  BinderSort sort;
  union {
    CoreType *type;
    CoreKind *kind;
  };
  int32_t id;
};

// A Vec of BinderDecl values in declaration order.
struct BinderGroup {
  Vec decls;
};

// A binder without id; its name and its type or kind are owned.
struct ClosedBinder {
  char *name;
  BinderSort sort;
  union {
    CoreType *type;
    CoreKind *kind;
  };
};

// A Vec of ClosedBinder values; with n binders, element i is index n-1-i.
struct ClosedBinderList {
  Vec binders;
};

enum LexicalScopeKind : int32_t {
  LEXICAL_SCOPE_GROUP = 0,  // group: binders referred to by free id
  LEXICAL_SCOPE_TERM = 1,   // binder: one term binder, referred to by bound index
  LEXICAL_SCOPE_TYPE = 2,   // binder: one type binder, referred to by bound index
};

struct LexicalScope {
  int32_t kind;
  union {
    const BinderGroup *group;
    const ClosedBinder *binder;
  };
  const LexicalScope *outer;  // null at the outermost frame
};

struct LogicSignature {
  ClosedBinderList params;  // type binders with their CoreKinds
  CoreType *body;           // one reference; null when the symbol has no type yet
};

// An inferred type not yet frozen: quantified Atype variables and the type.
struct PendingLogicType {
  TypeParamList *params;  // owned, released with TypeParamListFree
  Atype *type;            // one reference
};

// ---- Binder groups --------------------------------------------------------

void BinderGroupInit(BinderGroup *group);
size_t BinderGroupSize(const BinderGroup *group);  // null gives 0
BinderDecl *BinderGroupAt(BinderGroup *group, size_t i);
BinderDecl *BinderGroupFindById(BinderGroup *group, int32_t id);  // null group: null
// Appends decl (its name and type or kind are taken over) under the id.
void BinderGroupAddDecl(BinderGroup *group, int32_t id, BinderDecl decl);
void BinderGroupAddTerm(BinderGroup *group, int32_t id, const char *name, CoreType *type);
void BinderGroupAddType(BinderGroup *group, int32_t id, const char *name, CoreKind *kind);
void BinderGroupAddCopy(BinderGroup *group, const BinderDecl *decl);
void BinderGroupCopy(BinderGroup *out, const BinderGroup *group);
void BinderGroupFree(BinderGroup *group);  // null is ignored
// Gives back the room that removals and growth left unused.
void BinderGroupShrink(BinderGroup *group);
void BinderGroupRemoveById(BinderGroup *group, int32_t id);
void BinderGroupRename(BinderGroup *group, int32_t old_id, int32_t new_id);
bool BinderGroupEqual(const BinderGroup *a, const BinderGroup *b);
IdList *BinderGroupIdList(const BinderGroup *group);
void BinderGroupMerge(BinderGroup *target, const BinderGroup *source);
void BinderGroupMergeFront(BinderGroup *target, const BinderGroup *source);
void BinderGroupSubstType(BinderGroup *group, const CoreType *pattern, CoreType *replacement);
void BinderGroupFromClosedTerms(BinderGroup *out, const ClosedBinderList *list,
                                const int32_t *ids);

// ---- Closed binders -------------------------------------------------------

void ClosedBinderInitTerm(ClosedBinder *binder, const char *name, CoreType *type);
void ClosedBinderInitType(ClosedBinder *binder, const char *name, CoreKind *kind);
void ClosedBinderCopy(ClosedBinder *out, const ClosedBinder *binder);
void ClosedBinderFree(ClosedBinder *binder);
void ClosedBinderSubstType(ClosedBinder *binder, const CoreType *pattern, CoreType *replacement);

ClosedBinderList *ClosedBinderListInit(ClosedBinderList *list);
size_t ClosedBinderListSize(const ClosedBinderList *list);
ClosedBinder *ClosedBinderListAt(ClosedBinderList *list, size_t i);
void ClosedBinderListAppend(ClosedBinderList *list, ClosedBinder binder);  // takes it over
void ClosedBinderListCopy(ClosedBinderList *out, const ClosedBinderList *list);
void ClosedBinderListFromGroup(ClosedBinderList *out, const BinderGroup *group);
void ClosedBinderListFree(ClosedBinderList *list);  // null is ignored
void ClosedBinderListShrink(ClosedBinderList *list);  // as BinderGroupShrink

// ---- Lexical scopes -------------------------------------------------------

void LexicalScopeInitGroup(LexicalScope *frame, const BinderGroup *group,
                           const LexicalScope *outer);
void LexicalScopeInitTerm(LexicalScope *frame, const ClosedBinder *binder,
                          const LexicalScope *outer);
void LexicalScopeInitType(LexicalScope *frame, const ClosedBinder *binder,
                          const LexicalScope *outer);
const ClosedBinder *LexicalScopeBoundTerm(const LexicalScope *scope, uint64_t n);
const ClosedBinder *LexicalScopeBoundType(const LexicalScope *scope, uint64_t n);
const BinderDecl *LexicalScopeFindDecl(const LexicalScope *scope, int32_t id);
CoreType *LexicalScopeBoundTermType(const LexicalScope *scope, LogicVarRef ref);
CoreType *LexicalScopeFreeTermType(const LexicalScope *scope, LogicVarRef ref);
const char *LexicalScopeTermName(const LexicalScope *scope, LogicVarRef ref);
CoreKind *LexicalScopeTypeKind(const LexicalScope *scope, LogicTypeRef ref);
const char *LexicalScopeTypeName(const LexicalScope *scope, LogicTypeRef ref);
bool LexicalScopeHasName(const LexicalScope *scope, const char *name);
char *LexicalScopeFreshName(const LexicalScope *scope, const char *base);  // caller frees

// ---- Signatures -----------------------------------------------------------

LogicSignature *LogicSignatureInit(LogicSignature *signature);
void LogicSignatureClear(LogicSignature *signature);
bool LogicSignatureEqual(const LogicSignature *a, const LogicSignature *b);
// Borrows params and type; 1 and replaces the signature when they freeze.
int LogicSignatureFromInferred(LogicSignature *signature, const TypeParamList *params,
                               Atype *type);
// Fresh quantified (flag set) or unification variables, one per parameter.
TypeParamList *LogicSignatureFreshVars(const ClosedBinderList *params, int quantified);
// The body as a new Atype with the arguments (borrowed) for the parameters.
Atype *LogicSignatureInstantiate(const LogicSignature *signature, const TypeParamList *args,
                                 SymbolEnv *env);
Atype *CoreTypeInstantiate(const CoreType *type, Atype *const *args, size_t count,
                           SymbolEnv *env);

// ---- Types of logic variables -----------------------------------------------

void LogicVarTypeClear(LogicVar *var);
// Takes over params and type: frozen at once when possible, else kept pending.
void LogicVarTypeSetInferred(LogicVar *var, TypeParamList *params, Atype *type);
CoreType *LogicVarTypeSet(LogicVar *var, TypeParamList *params, Atype *type);
CoreType *LogicVarCoreType(LogicVar *var);  // borrowed; freezes a pending type first
// Takes over the parameters and body of signature, which is left empty.
CoreType *LogicVarSetSignature(LogicVar *var, LogicSignature *signature);
CoreType *LogicVarTypeSetMono(LogicVar *var, CoreType *type);  // takes over type
void LogicVarCopyType(LogicVar *target, LogicVar *source);
Atype *LogicVarInstantiateType(LogicVar *var, TypeParamList **fresh, int quantified,
                               SymbolEnv *env);
// Borrows params and type.
bool LogicVarTypeMatches(LogicVar *var, const TypeParamList *params, Atype *type);
