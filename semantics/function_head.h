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

// Where a head wrote its specifications and what each says: the file, and
// the canonical text of each entry of the specification list (null for a
// bare name), taken before the type name was converted. A restated
// specification is told from a redefined one by them.
struct WrittenHead {
  const char *file;              // interned, may be null
  const char *const *canonical;  // borrowed, one per specification
};

// t must be a function type; name is copied. definition and bind are flags.
// Consumes the trees of the written specifications (LowerParsedSpec): their
// names and lines stay for the derivation records. written may be null.
func_info *CheckFunctionDecl(ParsedType *t, const char *name, ParsedFuncSpecList *specs,
                             SymbolEnv *env, int32_t definition, int32_t bind,
                             const WrittenHead *written = nullptr);
// Both convert and resolve the type name in place; the caller keeps it and
// the specifications, whose trees the lowering took. A specification that
// an earlier head of the function wrote with the same name, the same
// canonical text and the same base is that one, written again.
func_info *DeclareFunctionDefinition(ParsedTypeName *type_name, ParsedFuncSpecList *specs,
                                     SymbolEnv *env);
func_info *DeclareFunction(ParsedTypeName *type_name, ParsedFuncSpecList *specs, SymbolEnv *env);
// The unbound signature of a "satisfies" annotation with its one
// specification (read), named "<anonymous function>".
func_info *DeclareAnonymousFunction(ParsedTypeName *type_name, const ParsedFuncSpec *spec,
                                    SymbolEnv *env);
