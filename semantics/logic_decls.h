// Logic declarations of annotations: separation definitions (Let), logic
// type names, Extern constants and functions, projections, logic records
// with their projections and constructor, logic type aliases, and the
// variables of Given statements.
//
// Declaring the same logic type name, Extern symbol, projection or type
// definition again in the same form reuses the existing entity; every other
// clash ends the run with a syntax error at the current location. The
// parse-tree arguments stay with the caller.
#pragma once

#include <cstdint>

struct Atype;
struct IdList;
struct Kind;
struct LogicVar;
struct ParsedAssertion;
struct ParsedBinder;
struct ParsedTypeBinder;
struct ProjectionInfo;
struct SepDefInfo;
struct SymbolEnv;
struct TypeParamList;
struct atype;

// ---- Declaration entries ---------------------------------------------------------

// A separation definition, created in the file scope whatever the current
// scope; its parameters and type parameters live in a scope of their own.
SepDefInfo *DeclareSepDef(const char *name, ParsedTypeBinder *type_binders,
                          ParsedBinder *binders, ParsedAssertion *body, SymbolEnv *env);
atype *DeclareLogicAtype(const char *name, Kind *kind, SymbolEnv *env);
LogicVar *DeclareExternLogicVar(const char *name, ParsedTypeBinder *type_binders, Atype *type,
                                SymbolEnv *env);
ProjectionInfo *DeclareProjection(const char *name, ParsedTypeBinder *type_binders, Atype *type,
                                  SymbolEnv *env);
// The record type, a projection per field and, when named, the constructor.
void DeclareLogicRecord(ParsedTypeBinder *type_binders, const char *record_name,
                        const char *constructor_name, ParsedBinder *fields, SymbolEnv *env);
void DeclareLogicTypeAlias(const char *name, Atype *type, SymbolEnv *env);

// A Given variable in the innermost scope, untyped until its first use;
// returns its id.
int32_t DeclareGivenVar(const char *name, SymbolEnv *env);

// ---- Shared steps ------------------------------------------------------------------
// The ones below take over their Kind, TypeParamList and Atype arguments.

atype *DeclareLogicTypeName(const char *name, Kind *kind, SymbolEnv *env);
LogicVar *DeclareExternSymbol(const char *name, TypeParamList *type_params, Atype *type,
                              SymbolEnv *env);
ProjectionInfo *DeclareProjectionOnce(const char *name, TypeParamList *type_params, Atype *type,
                                      SymbolEnv *env);
void DeclareLogicTypeDef(const char *name, Atype *type, SymbolEnv *env);
// A free logic variable per binder (last first, none may clash in the
// innermost scope); their ids in binder order.
IdList *DeclareSepParams(ParsedBinder *binders, SymbolEnv *env);

// The type applied, in order, to unification variables named after the
// binders, as a written type names them. Takes over type.
Atype *AtypeApplyToBinderNames(Atype *type, const ParsedTypeBinder *binders);
