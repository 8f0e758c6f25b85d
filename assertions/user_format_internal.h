// Pieces of the user format's reconstruction shared by its own source files
// (user_format, user_failures). Not for use outside assertions/.
#pragma once

#include <cstdint>
#include <vector>

#include "assertions/logic_ref.h"
#include "assertions/user_format.h"

struct Assertion;
struct AssertionList;
struct ExprVal;
struct ExprValList;
struct PrintNameMap;
struct Sep;

namespace user_recon {

// A term rebuilt through the map; emit marks the entries it uses as shown.
ParsedAssertion *Term(const ExprVal *e, HashMap *map, int32_t emit, SymbolEnv *env,
                      const PrintNameContext *ctx);
// A reference to a logic variable or a bound value, applied to its arguments.
ParsedAssertion *LogicRef(LogicVarRef ref, const ExprValList *args, HashMap *map, int32_t emit,
                          SymbolEnv *env, const PrintNameContext *ctx);
// An atom rebuilt; shown collects the addresses already shown as stores.
ParsedAssertion *SepTree(const Sep *sep, std::vector<const ExprVal *> *shown, HashMap *map,
                         int32_t emit, SymbolEnv *env, const PrintNameContext *ctx);
// Binds the address variable of each local of the assertion to `&x` (an
// array to its name); asm LOCAL bindings are a fatal error.
void ReconBindLocalAddresses(HashMap *map, Assertion *a, SymbolEnv *env);
// Gives the cells of existentials their entries, ordered after what their
// addresses mention; the new entries.
std::vector<ReconEntry *> ReconCollectCells(HashMap *map, Assertion *a, SymbolEnv *env,
                                            const PrintNameContext *ctx);
// Prepares the print names of every assertion of the list.
void PrepareList(AssertionList *list, PrintNameMap *map, SymbolEnv *env);

}  // namespace user_recon
