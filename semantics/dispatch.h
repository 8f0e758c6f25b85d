// The per-item dispatcher: the entry of the verification pipeline, which the
// parser's callback hands every finished top-level item.
//
// This build holds the item prologue (current location, list of source files
// seen) and the directive items that the front end itself needs: #include
// and line markers. Declarations, definitions and logic declarations are
// entered by the semantic analysis, which extends GlobalEnvUpdate.
#pragma once

#include "frontend/parse_driver.h"

struct PartialProgram;
struct SymbolEnv;
struct func_info;

// The item stays the caller's; callback is passed on to include processing.
// Returns the function of a definition item, null for every other item.
func_info *GlobalEnvUpdate(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env);
