// Runs the annotation steps of straight-line function bodies against their
// entry states:
//
//   tool_eval [--arch 32|64] [--exec-info] [--check [--full-auto]]
//             [--user-assertion|--inner-assertion|--basic-assertion|
//             --primary-assertion] FILE [INCLUDE-FOLDER...]
//
// --check installs the verifier's check hooks and checks each step's new
// witnesses at once, before they are printed (their results show the
// verdicts); --full-auto then stops at the first unproved obligation.
//
// The file is checked as in a run (the built-in rule texts load); the inner
// format is used when no format is given. For every defined function with
// specifications, for each specification instance:
//
//   function NAME spec SPEC
//   entry
//   state 1                 the instance's Require branches, addressable
//   <assertion>
//   ...
//   step LINE assert|invariant|which-implies
//   state N ...             the states after the step
//   <witness records>       the step's new witnesses (tool_assertions'
//   function-call SPEC      `witnesses` form), one line per call witness
//   step LINE return|cond|expr   the executor form of a return, a condition
//   state N / value V / side P   or an expression statement, evaluated on
//   <assertion> ...         the current states (see eval_expr_steps.h)
//   skip LINE K             any other piece (K its kind)
//   end NAME
//
// A step runs the piece copy made for the specification where the statement
// checks made copies. Assertion blocks and invariants run when their item is
// partial (written without Assert); full ones are skipped. Errors take the
// standard fatal path (message, hints, status 1); a usage error exits with 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/include.h"
#include "frontend/parse_tree.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/pipeline.h"
#include "tests/SymExec/eval_expr_steps.h"
#include "tests/assertions/witness_records_print.h"

namespace {

std::vector<const PartialStmt *> g_pieces;
bool g_check = false;

// The pieces of a finished tree in source order (a loop's invariant before
// its head). The tree's depth is bounded, so the walk recurses per level.
void Flatten(const PSTreeNode *node) {
  for (; node != nullptr; node = node->next) {
    switch (node->kind) {
      case PSN_WHILE:
      case PSN_FOR:
      case PSN_DO_WHILE:
        if (node->loop.inv != nullptr) g_pieces.push_back(node->loop.inv);
        if (node->stmt != nullptr) g_pieces.push_back(node->stmt);
        Flatten(node->loop.body);
        break;
      case PSN_IF:
        if (node->stmt != nullptr) g_pieces.push_back(node->stmt);
        Flatten(node->branch.then_branch);
        Flatten(node->branch.else_branch);
        break;
      case PSN_SWITCH:
        if (node->stmt != nullptr) g_pieces.push_back(node->stmt);
        Flatten(node->sw.body);
        break;
      case PSN_CASE:
        if (node->case_node.piece != nullptr) g_pieces.push_back(node->case_node.piece);
        Flatten(node->case_node.body);
        break;
      case PSN_DEFAULT:
        Flatten(node->dflt.body);
        break;
      case PSN_BLOCK:
        Flatten(node->block.body);
        break;
      default:
        if (node->stmt != nullptr) g_pieces.push_back(node->stmt);
        break;
    }
  }
}

void PrintStates(const AssertionList *states, SymbolEnv *env) {
  int n = 1;
  for (const AssertionList *s = states; s != nullptr; s = s->next, n++) {
    printf("state %d\n", n);
    char *text = AssertionToStr(s->assertion, env);
    fputs(text != nullptr ? text : "", stdout);
    if (text == nullptr || text[0] == '\0' || text[strlen(text) - 1] != '\n') printf("\n");
    free(text);
  }
}

void PrintWitnesses(WitnessSet *set, SymbolEnv *env) {
  if (set == nullptr) return;
  if (g_check) WitnessSetCheck(set, env);
  // Newest first in the set: show them in the order they were made.
  std::vector<const char *> calls;
  for (FuncCallWit *w = set->func_call; w != nullptr; w = w->next) {
    calls.insert(calls.begin(), w->spec_name);
  }
  PrintableWitnessSet *printable = WitnessSetToPrintable(set, env);
  witness_print::PrintWitnessSet(printable);
  PrintableWitnessSetFree(printable);
  for (const char *name : calls) printf("function-call %s\n", name != nullptr ? name : "?");
}

// The piece as the statement checks prepared it for this specification.
const PartialStmt *ForSpec(const PartialStmt *stmt, const char *spec) {
  for (const PartialStmt *copy = stmt->spec_copies; copy != nullptr; copy = copy->next) {
    if (copy->spec_name != nullptr && strcmp(copy->spec_name, spec) == 0) return copy;
  }
  return stmt;
}

// The first partial item that applies to the specification, or null.
const ParsedAssertItem *PartialItem(const ParsedAssertItem *items, const char *spec) {
  for (const ParsedAssertItem *item = items; item != nullptr; item = item->next) {
    if (item->spec_name != nullptr && strcmp(item->spec_name, spec) != 0) continue;
    return item->plain ? item : nullptr;
  }
  return nullptr;
}

int32_t Line(const PartialStmt *stmt) {
  return stmt->start_loc != nullptr ? stmt->start_loc->line : 0;
}

// Runs one piece; the answer replaces states (which it consumes), or null
// when the piece is skipped.
ExecOutcome *RunPiece(const PartialStmt *stmt, AssertionList *states, const char *spec,
                      SymbolEnv *env) {
  if (stmt->start_loc != nullptr) SetCurrentLocationFrom(stmt->start_loc);
  if (stmt->kind == PS_ASSERT || stmt->kind == PS_INV) {
    bool assert_block = stmt->kind == PS_ASSERT;
    const ParsedAssertItem *item =
        PartialItem(assert_block ? stmt->assert_stmt.items : stmt->inv.items, spec);
    if (item == nullptr) return nullptr;
    printf("step %d %s\n", Line(stmt), assert_block ? "assert" : "invariant");
    fflush(stdout);
    AssertionList *target = CheckAssertionAnnot(item->assertion, states, env);
    ExecOutcome *out = assert_block ? PartialAssertSolve(states, target, item->by_names, env)
                                    : PartialInvariantSolve(states, target, item->by_names, env);
    AssertionListFree(target);
    return out;
  }
  if (stmt->kind == PS_WHICH_IMPLIES && stmt->which_implies.annot != nullptr) {
    printf("step %d which-implies\n", Line(stmt));
    fflush(stdout);
    const StringList *selectors = stmt->which_implies.selectors_before;
    AssertionList *selected = selectors != nullptr ? FilterBranchesByName(states, selectors)
                                                   : AssertionListDeepCopy(states);
    FuncSpec *specs = LowerWhichImpliesStmt(stmt->which_implies.annot, selected, env);
    ExecOutcome *out =
        WhichImpliesPartialSolve(states, specs, stmt->which_implies.source_by, selectors,
                                 stmt->which_implies.selectors_after, env);
    FuncSpecListFree(specs);
    AssertionListFree(selected);
    return out;
  }
  return nullptr;
}

void RunInstance(func_info *func, const SpecInstance *instance, SymbolEnv *env) {
  const char *spec = instance->opened.spec->name;
  printf("function %s spec %s\n", func->name, spec);
  AssertionList *states = AssertionListToAddressable(instance->opened.require, env);
  for (AssertionList *s = states; s != nullptr; s = s->next) {
    if (s->assertion->spec_name == nullptr) s->assertion->spec_name = xstrdup(spec);
  }
  printf("entry\n");
  PrintStates(states, env);
  eval_steps::Printers printers{
      [env](Assertion *a) {
        char *text = AssertionToStr(a, env);
        fputs(text != nullptr ? text : "", stdout);
        if (text == nullptr || text[0] == '\0' || text[strlen(text) - 1] != '\n') printf("\n");
        free(text);
      },
      [env](WitnessSet *w) { PrintWitnesses(w, env); }};
  for (const PartialStmt *piece : g_pieces) {
    const PartialStmt *stmt = ForSpec(piece, spec);
    if (stmt->start_loc != nullptr) SetCurrentLocationFrom(stmt->start_loc);
    if (eval_steps::RunStep(stmt, Line(stmt), &states, env, printers)) {
      fflush(stdout);
      continue;
    }
    ExecOutcome *out = RunPiece(stmt, states, spec, env);
    if (out == nullptr) {
      printf("skip %d %d\n", Line(stmt), stmt->kind);
      continue;
    }
    AssertionListFree(states);
    states = out->states;
    out->states = nullptr;
    PrintStates(states, env);
    PrintWitnesses(out->witnesses, env);
    ExecOutcomeFree(out);
    fflush(stdout);
  }
  printf("end %s\n", func->name);
  fflush(stdout);
  AssertionListFree(states);
}

void FunctionDone(func_info *func, ASTBuilder *, PSTreeNode *tree, SymbolEnv *env) {
  g_pieces.clear();
  Flatten(tree);
  if (func != nullptr && func->instances != nullptr) {
    for (const auto *i = static_cast<const SpecInstance *>(func->instances->instances);
         i != nullptr; i = i->next) {
      RunInstance(func, i, env);
    }
  }
  g_pieces.clear();
}

int Usage() {
  fprintf(stderr,
          "usage: tool_eval [--arch 32|64] [--exec-info] [--check [--full-auto]] "
          "[--user-assertion|--inner-assertion|--basic-assertion|--primary-assertion] FILE "
          "[INCLUDE-FOLDER...]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  // Messages without colours, so that the outputs can be compared.
  PlainOutput = 1;
  AssertionFormat = 1;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
    if (strcmp(argv[i], "--arch") == 0 && i + 1 < argc &&
        (strcmp(argv[i + 1], "32") == 0 || strcmp(argv[i + 1], "64") == 0)) {
      ParasArch = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--exec-info") == 0) {
      ExecInfoOutput = 1;
    } else if (strcmp(argv[i], "--check") == 0) {
      g_check = true;
    } else if (strcmp(argv[i], "--full-auto") == 0) {
      ParasFullAuto = 1;
    } else if (strcmp(argv[i], "--user-assertion") == 0) {
      AssertionFormat = 0;
    } else if (strcmp(argv[i], "--inner-assertion") == 0) {
      AssertionFormat = 1;
    } else if (strcmp(argv[i], "--basic-assertion") == 0) {
      AssertionFormat = 3;
    } else if (strcmp(argv[i], "--primary-assertion") == 0) {
      AssertionFormat = 4;
    } else {
      return Usage();
    }
  }
  if (i >= argc || (ParasFullAuto && !g_check)) return Usage();
  if (g_check) VcCheckInstallHooks();
  const char *file = argv[i++];
  StringList *folders = StringListNew();
  for (; i < argc; i++) StringListAppend(xstrdup(argv[i]), folders);
  SetIncludeFolders(folders);
  SetCurrentInputPath(file);
  InstallLocalListCallbacks();
  ParasSyntaxOnly = 0;
  SymbolEnv env{};
  VerifyReportSetEnvironment(VerifyReportCurrent(), &env);
  SemanticSetBodyHooks(BodyDriverHooks{nullptr, FunctionDone});
  SemanticCheckFile(file, &env);
  VerifyReportSetEnvironment(VerifyReportCurrent(), nullptr);
  EnvFree(&env);
  SetIncludeFolders(nullptr);
  SetCurrentInputPath(nullptr);
  return 0;
}
