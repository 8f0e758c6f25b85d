// Function heads: the common check of a declared or defined function's type
// and parameters, and the two entries of the dispatcher.
//
// A definition head leaves the function's own level current, with the
// parameters in its scope, for the body; a declaration head leaves only its
// binding. Each written specification is lowered in a scope of its own.
#pragma once

#include <cstdint>

#include "frontend/parse_tree.h"

struct SymbolEnv;
struct func_info;

// t must be a function type; name is copied. definition and bind are flags.
// Consumes the trees of the written specifications (LowerParsedSpec): their
// names and lines stay for the derivation records.
func_info *CheckFunctionDecl(ParsedType *t, const char *name, ParsedFuncSpecList *specs,
                             SymbolEnv *env, int32_t definition, int32_t bind);
// Both convert and resolve the type name in place; the caller keeps it and
// the specifications, whose trees the lowering took.
func_info *DeclareFunctionDefinition(ParsedTypeName *type_name, ParsedFuncSpecList *specs,
                                     SymbolEnv *env);
func_info *DeclareFunction(ParsedTypeName *type_name, ParsedFuncSpecList *specs, SymbolEnv *env);
// The unbound signature of a "satisfies" annotation with its one
// specification (read), named "<anonymous function>".
func_info *DeclareAnonymousFunction(ParsedTypeName *type_name, const ParsedFuncSpec *spec,
                                    SymbolEnv *env);
