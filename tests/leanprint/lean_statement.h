// The Lean view of a catalogue case, shared by tool_assertions (lean) and
// the dry-run test: the case's assertion exact and not exact, and the
// statement that it entails a copy of itself, laid out as a goal file lays
// out an entailment (preamble, the source with its Props as hypotheses,
// "|--", the target).
#pragma once

#include <cstdio>
#include <string>

#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/poly_type.h"
#include "common/list.h"
#include "leanprint/LeanAssertions.h"
#include "leanprint/LeanNames.h"

// The default-value names a map holds, "name : type" per line, newest first.
inline std::string LeanPreparedDefaults(PrintNameMap *map, SymbolEnv *env) {
  std::string out;
  for (const PrintNameDefault *d = map->defaults; d != nullptr; d = d->next) {
    char *data = nullptr;
    size_t size = 0;
    FILE *text = open_memstream(&data, &size);
    LeanPrintPolyType(d->type, env, map, text);
    fclose(text);
    out += std::string(d->name) + " : " + std::string(data, size) + "\n";
    free(data);
  }
  return out;
}

// The view of an assertion whose free variables are declared; file may be
// null (a dry run). The statement's own map is described into *prepared
// (may be null) before it is freed.
inline void LeanPrintCaseView(Assertion *a, SymbolEnv *env, FILE *file, std::string *prepared) {
  PrintNameMap *map = PrintNameMapNew(env);
  CollectAssertionPrintNames(a, map, env);
  PolyTypeList *defaults = AssertionDefaultValueTypes(a, env);
  for (const PolyTypeListNode *n = defaults->head; n != nullptr; n = n->next) {
    PrintNameMapPrepareDefaultValueName(map, n->type);
  }
  PolyTypeListFree(defaults);
  LeanPut(file, "exact:\n");
  LeanPrintAssertion(a, 1, "", "\n", env, map, file, 1);
  LeanPut(file, "not exact:\n");
  LeanPrintAssertion(a, 0, "", "\n", env, map, file, 1);
  LeanPut(file, "entailment:\n");
  AssertionList *targets = AssertionListPrepend(AssertionDeepCopy(a), nullptr);
  EntailmentContext ctx;
  // Local cells are kept: the view shows every cell of the case.
  EntailmentContextInit(&ctx, a, targets, 0, map, env);
  LeanPrintContextPreamble(&ctx, ctx.map, env, file);
  EntailmentContextDetachProps(&ctx);
  LeanPrintAssertion(ctx.source, 1, "", "\n", env, ctx.map, file, 1);
  LeanPut(file, "|--\n");
  LeanPrintTargetList(ctx.targets, 1, "", "\n", env, ctx.map, file);
  if (prepared != nullptr) *prepared = LeanPreparedDefaults(ctx.map, env);
  EntailmentContextFree(&ctx);
  AssertionListFree(targets);
  PrintNameMapFree(map);
}
