// C types written as annotation type names (a specifier and a declarator),
// for the user assertion format. Each derived layer of a type wraps the
// declarator built so far, so the name hole stays innermost. Every tree
// returned is new and owned by the caller; an unknown or unprintable type is
// a fatal syntax error.
#pragma once

struct CType;
struct Nimbratype;
struct ParsedDeclarator;
struct ParsedTypeName;
struct SymbolEnv;

ParsedTypeName *NimbratypeToTypeName(const Nimbratype *type, SymbolEnv *env);
ParsedTypeName *CTypeToTypeName(CType *type, SymbolEnv *env);
// The type around the given declarator (taken over) instead of a bare name hole.
ParsedTypeName *CTypeToTypeNameAround(CType *type, ParsedDeclarator *inner, SymbolEnv *env);
