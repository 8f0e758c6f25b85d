// The basic assertion format: states as their Props and spatial atoms, with
// only the Props that share a variable with the spatial part.
#pragma once

struct Prop;
struct PropList;
struct SymbolEnv;

void PrintPropBasic(const Prop *prop, SymbolEnv *env);
void PrintPropListBasic(PropList *list, SymbolEnv *env);
