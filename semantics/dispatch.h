// The per-item dispatcher: the entry of the verification pipeline, which the
// parser's callback hands every finished top-level item.
//
// Declarations (only while the environment is at file scope), aggregate
// definitions and tags, function heads and directives are handled here;
// statement items (kinds 3 to 32) belong to whoever drives a function body
// and are ignored. Logic declarations stop with an internal error until the
// logic-declaration stage exists, and so does strategy loading, which is
// reached only without --syntax-only.
#pragma once

#include <cstdint>

#include "frontend/parse_driver.h"

struct PartialProgram;
struct SymbolEnv;
struct func_info;

// The item stays the caller's; callback is passed on to include processing.
// Returns the function of a definition item, null for every other item.
func_info *GlobalEnvUpdate(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env);
// The specification hook: in JSON output mode, attaches a fresh instance of
// each named specification of the function (of the one the environment binds
// under its name, when there is one) to the report's derivations.
void AttachFunctionSpecsToReport(func_info *func, int32_t line, int32_t end_line, SymbolEnv *env);
// Forgets that the strategy file list was loaded (tests).
void GlobalEnvUpdateReset();
