// Annotation statements of a function body and the assertion items of loop
// invariants and assertion blocks, checked once per specification of the
// function being defined, each time with that specification's With
// variables, type parameters and Given bindings in scope.
//
// An annotation statement keeps its written form and gains one checked copy
// per selected specification. An assertion item itself serves the first
// selected specification; every further one gets an item of its own right
// behind it, so the cases of one written item stay together. Each but the
// last specification checks a copy of the written assertion, the last one
// the written tree itself, which nothing reads afterwards.
#include <cstdlib>
#include <memory>

#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/inline_asm.h"
#include "frontend/parsed_assertion.h"
#include "frontend/partial_stmt.h"
#include "semantics/annot_check.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/logic_decls.h"
#include "semantics/renaming.h"
#include "semantics/stmt_check.h"

namespace {

StringList *CopyNames(const StringList *list) {
  return list != nullptr ? StringListCopy(list) : nullptr;
}

ParsedGiven *GivenListCopy(const ParsedGiven *list) {
  ParsedGiven *head = nullptr;
  ParsedGiven **tail = &head;
  for (const ParsedGiven *g = list; g != nullptr; g = g->next) {
    *tail = ParsedGivenNew(xstrdup(g->name), xstrdup(g->source), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

const char *InstanceSpecName(void *instance) {
  const auto *i = static_cast<const SpecInstance *>(instance);
  return i->opened.spec != nullptr ? i->opened.spec->name : nullptr;
}

// A fresh piece of the statement's kind over deep copies of its written
// parts; the checker slots (which-implies record, Given ids) start empty.
PartialStmt *CopyAnnotationStmt(const PartialStmt *stmt) {
  if (!PartialStmtIsBranchAnnotation(stmt->kind)) {
    FatalInternalError("CopyAnnotationStmt: statement kind %d has no per-specification copy",
                       stmt->kind);
  }
  PartialStmt *copy = nullptr;
  switch (static_cast<PartialStmtKind>(stmt->kind)) {
    case PS_WHICH_IMPLIES: {
      const auto &w = stmt->which_implies;
      copy = PartialStmtWhichImplies(ParsedAssertionCopy(w.source), ParsedAssertionCopy(w.target),
                                     CopyNames(w.source_by), CopyNames(w.target_by),
                                     CopyNames(w.selectors_before), CopyNames(w.selectors_after));
      break;
    }
    case PS_DO_STRATEGY:
      copy = PartialStmtDoStrategy(xstrdup(stmt->do_strategy.name),
                                   CopyNames(stmt->do_strategy.branch_selectors));
      break;
    case PS_GIVEN:
      copy = PartialStmtGiven(GivenListCopy(stmt->given.list),
                              CopyNames(stmt->given.branch_selectors));
      break;
    case PS_BRANCH_NAME:
      copy = PartialStmtBranchName(ParsedBranchCaseListCopy(stmt->branch_name.cases));
      break;
    case PS_BRANCH_CLEAR:
      copy = PartialStmtBranchClear(CopyNames(stmt->branch_clear.names));
      break;
    case PS_BRANCH_JOIN: {
      const auto &j = stmt->branch_join;
      copy = PartialStmtBranchJoin(CopyNames(j.names), xstrdup(j.target),
                                   ParsedAssertionCopy(j.assertion), j.plain,
                                   CopyNames(j.by_names));
      break;
    }
    case PS_DESTRUCT:
      copy = PartialStmtDestruct(CopyNames(stmt->destruct.names),
                                 ParsedBranchCaseListCopy(stmt->destruct.cases));
      break;
    default:
      break;  // every kind the check above lets through has its case
  }
  if (copy == nullptr) {
    FatalInternalError("CopyAnnotationStmt: unknown statement kind %d", stmt->kind);
  }
  copy->branch_selectors = CopyNames(stmt->branch_selectors);
  PartialStmtSetLocations(copy, stmt->start_loc, stmt->end_loc);
  return copy;
}

void AppendSpecCopy(PartialStmt *stmt, PartialStmt *copy) {
  PartialStmt **tail = &stmt->spec_copies;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = copy;
}

void CheckStmtForSpec(void *instance, SymbolEnv *env, void *data) {
  auto *stmt = static_cast<PartialStmt *>(data);
  PartialStmt *copy = CopyAnnotationStmt(stmt);
  copy->spec_name = xstrdup(InstanceSpecName(instance));
  AppendSpecCopy(stmt, copy);
  CheckAnnotationStmt(copy, env);
  copy->checked = 1;
}

struct AssertionDeleter {
  void operator()(ParsedAssertion *a) const { ParsedAssertionFree(a); }
};

// One written assertion item spread over the selected specifications.
struct ItemRun {
  ParsedAssertItem *item;
  // The item's assertion as written: every specification but the last
  // checks a copy, the last one the written tree itself.
  std::unique_ptr<ParsedAssertion, AssertionDeleter> written;
  int32_t remaining;      // specifications still to come
  ParsedAssertItem *last;  // the last item made for it; null before the first
};

void CheckItemForSpec(void *instance, SymbolEnv *env, void *data) {
  auto *run = static_cast<ItemRun *>(data);
  ParsedAssertItem *target = run->item;
  if (run->last != nullptr) {
    const ParsedAssertItem *item = run->item;
    target = ParsedAssertItemNew(CopyNames(item->case_names), nullptr, item->plain,
                                 CopyNames(item->by_names), run->last->next);
    target->spec_selectors = CopyNames(item->spec_selectors);
    target->branch_selectors = CopyNames(item->branch_selectors);
    run->last->next = target;
  }
  run->last = target;
  run->remaining--;
  target->assertion =
      run->remaining > 0 ? ParsedAssertionCopy(run->written.get()) : run->written.release();
  free(target->spec_name);
  target->spec_name = xstrdup(InstanceSpecName(instance));
  if (target->assertion != nullptr) CheckAnnotationExpr(target->assertion, env);
}

void CheckGiven(PartialStmt *stmt, SymbolEnv *env) {
  const char *spec = stmt->spec_name;
  for (const ParsedGiven *g = stmt->given.list; g != nullptr; g = g->next) {
    // Inside a specification's copy the variable is seen by that
    // specification's lookups only: its plain binding lives in a scope of
    // its own and goes with it.
    if (spec != nullptr) EnvPushScope(env);
    int32_t id = DeclareGivenVar(g->name, env);
    if (spec != nullptr) {
      EnvPopScope(env);
      EnvAddGivenBinding(EnvFindLogicVarById(id, env), spec, &env->ephemeral);
    }
    stmt->given.declared = IdListSnoc(static_cast<uint32_t>(id), stmt->given.declared);
  }
}

void CheckCases(ParsedBranchCase *cases, SymbolEnv *env) {
  for (ParsedBranchCase *c = cases; c != nullptr; c = c->next) {
    if (c->assertion != nullptr) CheckAnnotationExpr(c->assertion, env);
  }
}

}  // namespace

void CheckAnnotationStmt(PartialStmt *stmt, SymbolEnv *env) {
  if (stmt == nullptr || !PartialStmtIsBranchAnnotation(stmt->kind)) return;
  switch (static_cast<PartialStmtKind>(stmt->kind)) {
    case PS_WHICH_IMPLIES: {
      WhichImpliesAnnot *record =
          CheckWhichImplies(stmt->which_implies.source, stmt->which_implies.target, env);
      WhichImpliesAnnotFree(stmt->which_implies.annot);
      stmt->which_implies.annot = record;
      return;
    }
    case PS_GIVEN:
      CheckGiven(stmt, env);
      return;
    case PS_BRANCH_NAME:
      CheckCases(stmt->branch_name.cases, env);
      return;
    case PS_BRANCH_JOIN:
      if (stmt->branch_join.assertion != nullptr) {
        CheckAnnotationExpr(stmt->branch_join.assertion, env);
      }
      return;
    case PS_DESTRUCT:
      CheckCases(stmt->destruct.cases, env);
      return;
    case PS_DO_STRATEGY:
    case PS_BRANCH_CLEAR:
      return;  // names only: nothing to check
    default:
      break;  // every kind the check above lets through has its case
  }
  FatalInternalError("CheckAnnotationStmt: unknown statement kind %d", stmt->kind);
}

void CheckAnnotationStmtPerSpec(PartialStmt *stmt, SymbolEnv *env) {
  if (EnvForEachFunctionSpec(env, stmt->spec_selectors, CheckStmtForSpec, stmt) == 0) {
    CheckAnnotationStmt(stmt, env);
  }
}

void CheckAssertItemsPerSpec(ParsedAssertItem *items, SymbolEnv *env) {
  ParsedAssertItem *item = items;
  while (item != nullptr) {
    ItemRun run{item, nullptr, EnvCountFunctionSpecs(env, item->spec_selectors), nullptr};
    // The written tree passes from the item's slot to the run, and from the
    // run to the item the last specification checks.
    if (run.remaining > 0) run.written.reset(ParsedAssertItemTakeAssertion(item));
    if (EnvForEachFunctionSpec(env, item->spec_selectors, CheckItemForSpec, &run) == 0) {
      if (item->assertion != nullptr) CheckAnnotationExpr(item->assertion, env);
      item = item->next;
      continue;
    }
    item = run.last != nullptr ? run.last->next : item->next;
  }
}
