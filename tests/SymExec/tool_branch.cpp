// Runs the branch annotations of straight-line function bodies against their
// entry states:
//
//   tool_branch [--exec-info] [--check [--full-auto] | --dispatch]
//               [--user-assertion] FILE
//
// --check installs the verifier's check hooks and checks each step's new
// witnesses at once, as the statement dispatcher does, before they are
// printed (their results show the verdicts); --full-auto then stops at the
// first unproved obligation. --dispatch runs each written annotation
// through the statement dispatcher instead (PSExec: the specification's
// copies, the checks and the given check are its own), hooks installed.
//
// The file is checked as in a run (the built-in rule texts load); the inner
// format is used unless --user-assertion is given. For every defined function
// with specifications, for each specification instance, inside one
// execution-state scope:
//
//   function NAME spec SPEC
//   entry
//   state 1                 the instance's Require branches, addressable
//   <assertion>
//   ...
//   step LINE KIND          a branch annotation (which-implies, do, given,
//   state N ...             branch-name, branch-clear, branch-join,
//   <witness records>       destruct), then the states after it and its
//   which-implies scopes S  new witnesses (with the scopes of a which-implies
//   givens NAME ...         claim); after a Given the scope's givens
//   skip LINE K             any other piece (K its kind)
//   end NAME
//
// A step runs the piece copy made for the specification where the statement
// checks made copies. Errors take the standard fatal path (message, hints,
// status 1); a usage error exits with 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/BranchAnnot.h"
#include "SymExec/middle_end/PSExec.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/include.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/pipeline.h"
#include "tests/assertions/witness_records_print.h"

namespace {

std::vector<const PartialStmt *> g_pieces;
bool g_check = false;
bool g_dispatch = false;

// The pieces of a finished tree in source order.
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
  if (g_check && !g_dispatch) WitnessSetCheck(set, env);
  PrintableWitnessSet *printable = WitnessSetToPrintable(set, env);
  witness_print::PrintWitnessSet(printable);
  PrintableWitnessSetFree(printable);
  // The scopes a which-implies claim is checked in.
  for (const WhichImpliesWit *w = set->which_implies; w != nullptr; w = w->next) {
    printf("which-implies scopes");
    if (w->scopes != nullptr) {
      for (const StringListNode *n = w->scopes->head; n != nullptr; n = n->next) {
        printf(" %s", n->str);
      }
    }
    printf("\n");
  }
}

// The copy of the piece for the specification; null when the piece has
// copies for other specifications only (the dispatcher leaves the branches of
// this one alone).
const PartialStmt *ForSpec(const PartialStmt *stmt, const char *spec) {
  for (const PartialStmt *copy = stmt->spec_copies; copy != nullptr; copy = copy->next) {
    if (copy->spec_name != nullptr && strcmp(copy->spec_name, spec) == 0) return copy;
  }
  return stmt->spec_copies != nullptr ? nullptr : stmt;
}

int32_t Line(const PartialStmt *stmt) {
  return stmt->start_loc != nullptr ? stmt->start_loc->line : 0;
}

const char *StepName(int32_t kind) {
  switch (kind) {
    case PS_WHICH_IMPLIES:
      return "which-implies";
    case PS_DO_STRATEGY:
      return "do";
    case PS_GIVEN:
      return "given";
    case PS_BRANCH_NAME:
      return "branch-name";
    case PS_BRANCH_CLEAR:
      return "branch-clear";
    case PS_BRANCH_JOIN:
      return "branch-join";
    case PS_DESTRUCT:
      return "destruct";
    default:
      return nullptr;
  }
}

void PrintGivens(SymbolEnv *env) {
  printf("givens");
  for (const IdList *g = env->exec_scopes != nullptr ? env->exec_scopes->givens : nullptr;
       g != nullptr; g = g->next) {
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(g->id), env);
    printf(" %s", var != nullptr && var->name != nullptr ? var->name : "?");
  }
  printf("\n");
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
  EnvExecStateScopePush(env);
  for (const PartialStmt *piece : g_pieces) {
    const PartialStmt *stmt = ForSpec(piece, spec);
    const char *name = stmt != nullptr ? StepName(stmt->kind) : nullptr;
    if (name == nullptr) {
      printf("skip %d %d\n", Line(piece), piece->kind);
      continue;
    }
    if (stmt->start_loc != nullptr) SetCurrentLocationFrom(stmt->start_loc);
    printf("step %d %s\n", Line(stmt), name);
    fflush(stdout);
    if (g_dispatch) {
      SymState *post = nullptr;
      WitnessSet *step = WitnessSetNew();
      PSExec(SymStateNewNormal(states), &post, const_cast<PartialStmt *>(piece), env, &step);
      states = post != nullptr ? post->normal : nullptr;
      if (post != nullptr) post->normal = nullptr;
      SymStateFree(post);
      PrintStates(states, env);
      PrintWitnesses(step, env);
      WitnessSetFree(step);
      if (stmt->kind == PS_GIVEN) PrintGivens(env);
      fflush(stdout);
      continue;
    }
    ExecOutcome *out = BranchAnnotExec(stmt, states, env);
    states = out->states;
    out->states = nullptr;
    PrintStates(states, env);
    PrintWitnesses(out->witnesses, env);
    if (stmt->kind == PS_GIVEN) PrintGivens(env);
    ExecOutcomeFree(out);
    fflush(stdout);
  }
  EnvExecStateScopePop(env);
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
          "usage: tool_branch [--exec-info] [--check [--full-auto] | --dispatch] "
          "[--user-assertion] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  PlainOutput = 1;
  AssertionFormat = 1;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
    if (strcmp(argv[i], "--exec-info") == 0) {
      ExecInfoOutput = 1;
    } else if (strcmp(argv[i], "--check") == 0) {
      g_check = true;
    } else if (strcmp(argv[i], "--dispatch") == 0) {
      g_dispatch = true;
    } else if (strcmp(argv[i], "--full-auto") == 0) {
      ParasFullAuto = 1;
    } else if (strcmp(argv[i], "--user-assertion") == 0) {
      AssertionFormat = 0;
    } else {
      return Usage();
    }
  }
  if (i + 1 != argc || (ParasFullAuto && !g_check) || (g_check && g_dispatch)) return Usage();
  if (g_check || g_dispatch) VcCheckInstallHooks();
  const char *file = argv[i];
  SetCurrentInputPath(file);
  InstallLocalListCallbacks();
  ParasSyntaxOnly = 0;
  SymbolEnv env{};
  VerifyReportSetEnvironment(VerifyReportCurrent(), &env);
  SemanticSetBodyHooks(BodyDriverHooks{nullptr, FunctionDone});
  SemanticCheckFile(file, &env);
  VerifyReportSetEnvironment(VerifyReportCurrent(), nullptr);
  EnvFree(&env);
  SetCurrentInputPath(nullptr);
  return 0;
}
