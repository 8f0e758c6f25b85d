// Declarations: struct, union and enum definitions and forward declarations
// with their fields and enumerators, and the translations between the
// parse-level ParsedType and the CType.
//
// Redefinition and tag checks look only at the innermost scope of the
// current level, so an inner scope may shadow any outer declaration. Every
// error is a fatal syntax error at the current location, with its hints
// first. Names passed in are copied; the caller keeps its strings.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

// ---- Translations ---------------------------------------------------------

// The CType (count 0) of a resolved ParsedType. Function types check their
// parameters for invalid `void` first.
CType *ParsedTypeToCType(ParsedType *type);
// The reverse: a new ParsedType without location; struct, union, enum and
// alias forms hold their record without a name.
ParsedType *CTypeToParsedType(CType *ctype);
// The parameter types of a resolved list (a single unnamed void is none).
CTypeList *ParsedParamsToCTypeList(ParsedVarDeclList *params);
// Unnamed parameter declarations of the given types.
ParsedVarDeclList *CTypeListToParsedParams(const CTypeList *list);

// ---- Aggregates -----------------------------------------------------------

RecordInfo *DefineStruct(const char *name, ParsedVarDeclList *fields, int32_t field_strategy,
                         SymbolEnv *env);
RecordInfo *DefineUnion(const char *name, ParsedVarDeclList *fields, SymbolEnv *env);
EnumInfo *DefineEnum(const char *name, ParsedEnumerator *enumerators, SymbolEnv *env);
RecordInfo *DeclareStructTag(const char *name, SymbolEnv *env);
RecordInfo *DeclareUnionTag(const char *name, SymbolEnv *env);
EnumInfo *DeclareEnumTag(const char *name, SymbolEnv *env);
RecordInfo *DefineAnonymousStruct(ParsedVarDeclList *fields, int32_t field_strategy,
                                  SymbolEnv *env);
RecordInfo *DefineAnonymousUnion(ParsedVarDeclList *fields, SymbolEnv *env);
EnumInfo *DefineAnonymousEnum(ParsedEnumerator *enumerators, SymbolEnv *env);

// Converts, resolves and checks the type of every field declaration.
void CheckFieldTypes(ParsedVarDeclList *fields, SymbolEnv *env);
// Creates the fields of a record from checked declarations.
void DeclareFields(ParsedVarDeclList *fields, RecordInfo *record, SymbolEnv *env);
// The bit-field member an object of the type holds: the record's own or one
// inside a member record or array (see RecordInfo::bitfield_member), through
// aliases and array elements; null when there is none.
FieldInfo *CTypeBitFieldMember(CType *type);
// Ends the run at the current location for a use (such as "this member
// access") of a bit-field member: its width is dropped, so no verdict may rest
// on the model of the member.
[[noreturn]] void FatalBitFieldMember(const FieldInfo *field, const char *use);
// Enters the enumerators of an enum, the running value starting at start.
// The references to earlier enumerators are consumed.
void DeclareEnumerators(ParsedEnumerator *enumerators, int32_t start, EnumInfo *owner,
                        SymbolEnv *env);

// ---- Objects, typedefs, parameters and function bindings ------------------------

struct FuncSpec;
struct PtrList;

// The resolved type of a declaration's specifier alone (new, owned by the
// caller); the specifier itself is left unchanged.
ParsedType *CheckDeclSpecType(ParsedTypeSpec *spec, SymbolEnv *env);
// The declarator is applied to spec_type and its part released again; the
// caller keeps both. A declarator of function type declares a function.
ProgVar *DeclareObject(ParsedType *spec_type, const ParsedDeclarator *declarator,
                       SymbolEnv *env);
TypeAliasInfo *DeclareTypedef(ParsedType *spec_type, const ParsedDeclarator *declarator,
                              SymbolEnv *env);
// Both take over ctype (count 0) and copy the name.
ProgVar *DeclareGlobalObject(CType *ctype, const char *name, SymbolEnv *env);
ProgVar *DeclareLocalObject(const char *name, CType *ctype, SymbolEnv *env);
TypeAliasInfo *DeclareTypedefName(const char *name, CType *ctype, SymbolEnv *env);
// The ProgVars of the parameters in declaration order (a new PtrList).
PtrList *DeclareParams(ParsedVarDeclList *params, SymbolEnv *env);
// Bind a function to its name. They take over ret (count 0) and params (a
// PtrList of ProgVars, kept by a definition's instance record; a declaration
// releases the list and the ProgVars); the name is copied.
func_info *BindFunctionDeclaration(CType *ret, const char *name, PtrList *params, FuncSpec *specs,
                                   SymbolEnv *env);
func_info *BindFunctionDefinition(CType *ret, const char *name, PtrList *params, FuncSpec *specs,
                                  SymbolEnv *env);
// The hints comparing a new signature with an existing function's.
void PrintSignatureMismatch(CType *ret, const CTypeList *params, const func_info *func);

// ---- Shared reports -------------------------------------------------------

[[noreturn]] void IncompleteTypeError(const char *message, ParsedType *type, const char *context);
[[noreturn]] void InvalidVoidParamError(ParsedVarDecl *param, int32_t count);
