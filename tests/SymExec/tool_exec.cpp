// Runs the functions of a C file as the verifier does, as far as the executor
// goes so far:
//
//   tool_exec [verifier options] [--storage] [--states] [--trace] FILE.c
//
// The verifier's option groups are those tool_verifier_options registers;
// the check hooks are installed before parsing. For every function
// definition, in source order:
//
//   function NAME: no specification     (a function without one is not run)
//   function NAME
//   entry:                               with --states: the entry state
//   <state>
//   declared:                            with --storage: each local of the body
//   <state>                              (source order) given its undefined
//   released:                            storage, then released newest first
//   <state>
//   KIND LINE: proved|unproved           one line per obligation of the set
//   end NAME: P proved, U unproved
//
// Without --storage every body runs from its entry state through
// PSTreeExecFunction (whose trace --trace turns on), which checks the end
// against the postconditions and releases the runtime records of its
// statements. With --storage no statement runs: the end state is the entry
// state after the releases, checked as a function that falls off its end.
// Obligations are listed by kind in the report's
// order (entailment, safety, return_entailment, partial_solve,
// which_implies), each kind oldest first. A fatal error prints its diagnostic
// on standard error and ends with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SymExec/Cli.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/PSExec.h"
#include "SymExec/middle_end/PSTreeExec.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/mapping.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/settings.h"
#include "common/trace.h"
#include "frontend/include.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/pipeline.h"

namespace {

constexpr const char *kProgram = "tool_exec";
constexpr const char *kDescription =
    "Runs the functions of a C file from their entry states and checks what they leave.";

int32_t g_storage = 0;
int32_t g_states = 0;
int32_t g_trace = 0;

// The locals the body declares, in source order. The tree's depth is
// bounded, so the walk recurses per level.
void CollectLocals(const PSTreeNode *node, std::vector<ProgVar *> *out);

void CollectPiece(const PartialStmt *stmt, std::vector<ProgVar *> *out) {
  if (stmt == nullptr || stmt->kind != PS_LOCAL_DECL) return;
  for (const PartialDeclList *d = stmt->decls.list; d != nullptr; d = d->next) {
    if (d->decl != nullptr && d->decl->var != nullptr) out->push_back(d->decl->var);
  }
}

void CollectLocals(const PSTreeNode *node, std::vector<ProgVar *> *out) {
  for (; node != nullptr; node = node->next) {
    switch (node->kind) {
      case PSN_WHILE:
      case PSN_FOR:
      case PSN_DO_WHILE:
        CollectPiece(node->stmt, out);
        CollectLocals(node->loop.body, out);
        break;
      case PSN_IF:
        CollectLocals(node->branch.then_branch, out);
        CollectLocals(node->branch.else_branch, out);
        break;
      case PSN_SWITCH:
        CollectLocals(node->sw.body, out);
        break;
      case PSN_CASE:
        CollectLocals(node->case_node.body, out);
        break;
      case PSN_DEFAULT:
        CollectLocals(node->dflt.body, out);
        break;
      case PSN_BLOCK:
        CollectLocals(node->block.body, out);
        break;
      default:
        CollectPiece(node->stmt, out);
        break;
    }
  }
}

void PrintState(const char *label, AssertionList *states, SymbolEnv *env) {
  printf("%s\n", label);
  char *text = AssertionListToStr(states, env);
  fputs(text != nullptr ? text : "", stdout);
  if (text == nullptr || text[0] == '\0' || text[strlen(text) - 1] != '\n') printf("\n");
  free(text);
  fflush(stdout);
}

// The undefined storage a declaration without initializer gives the local,
// in every branch: the address bound and declared existential, then an
// array's undefined array storage, a record's undefined record storage or
// one undef_data_at cell.
void GiveUndefStorage(AssertionList *states, ProgVar *var, SymbolEnv *env) {
  Nimbratype *type = TransType(var->ctype);
  ExprVal *addr = ExprValNewVar(var->addr_id);
  for (AssertionList *s = states; s != nullptr; s = s->next) {
    Assertion *a = s->assertion;
    LocalInsert(var->id, addr, a->local_list);
    AssertionDeclareExistVar(a, var->addr_id, env);
    if (type->t == NT_ARRAY) {
      ArrayUndefStorageAdd(a, addr, type, env);
    } else if (NimbratypeIsRecord(type)) {
      RecordUndefStorageAdd(a, addr, type, env);
    } else {
      a->sep_list = SepListPrepend(
          SepNewUndefDataAt(ExprValDeepCopy(addr), NimbratypeDeepCopy(type)), a->sep_list);
    }
  }
  ExprValFree(addr);
  NimbratypeFree(type);
}

// Releases the locals newest first in every branch.
void ReleaseLocals(AssertionList *states, const std::vector<ProgVar *> &locals, SymbolEnv *env) {
  for (AssertionList *s = states; s != nullptr; s = s->next) {
    for (auto v = locals.rbegin(); v != locals.rend(); ++v) {
      s->assertion = LocalRelease(s->assertion, (*v)->id, env);
    }
  }
}

struct Tally {
  int proved = 0;
  int unproved = 0;
};

void PrintKind(const char *kind, const PrintableWitness *list, bool newest_first, Tally *tally) {
  std::vector<const PrintableWitness *> items;
  for (const PrintableWitness *w = list; w != nullptr; w = w->next) items.push_back(w);
  if (newest_first) std::vector<const PrintableWitness *>(items.rbegin(), items.rend()).swap(items);
  for (const PrintableWitness *w : items) {
    bool proved = w->result != 0;
    printf("%s %d: %s\n", kind, w->location != nullptr ? w->location->line : 0,
           proved ? "proved" : "unproved");
    (proved ? tally->proved : tally->unproved)++;
  }
}

void FunctionDone(func_info *func, ASTBuilder *builder, PSTreeNode *tree, SymbolEnv *env) {
  if (func == nullptr) return;
  FuncRun *run = FuncRunEnter(func, env);
  if (run == nullptr) {
    printf("function %s: no specification\n", func->name);
    fflush(stdout);
    return;
  }
  printf("function %s\n", func->name);
  fflush(stdout);
  if (g_states) PrintState("entry:", run->entry, env);
  AssertionList *released = nullptr;
  if (g_storage) {
    AssertionList *states = AssertionListDeepCopy(run->entry);
    std::vector<ProgVar *> locals;
    CollectLocals(tree, &locals);
    for (ProgVar *var : locals) GiveUndefStorage(states, var, env);
    PrintState("declared:", states, env);
    ReleaseLocals(states, locals, env);
    PrintState("released:", states, env);
    released = states;
  }
  WitnessSet *set = WitnessSetNew();
  if (g_storage) {
    SymState *end = SymStateNewNormal(released);
    FuncRunReturnCheck(run, end, set, env);
    SymStateFree(end);
  } else {
    PSTreeExecFunction(SymStateNewNormal(AssertionListDeepCopy(run->entry)), builder, run->specs,
                       env, &set);
  }
  PrintableWitnessSet *printable = WitnessSetToPrintable(set, env);
  Tally tally;
  PrintKind("entailment", printable->entail, true, &tally);
  PrintKind("safety", printable->safety, true, &tally);
  PrintKind("return_entailment", printable->return_check, false, &tally);
  PrintKind("partial_solve", printable->partial_solve, true, &tally);
  PrintKind("which_implies", printable->which_implies, true, &tally);
  printf("end %s: %d proved, %d unproved\n", func->name, tally.proved, tally.unproved);
  fflush(stdout);
  PrintableWitnessSetFree(printable);
  WitnessSetFree(set);
  FuncRunLeave(run, env);
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  // Messages without colours, so that the outputs can be compared.
  PlainOutput = 1;
  SetIncludeFolders(StringListNew());
  ParasStrategyFolderLogicPaths = charMappingNew(1);
  ParasStrategyFolders = StringListNew();

  CliOption own[3];
  CliFlagOption(&own[0], "--storage", &g_storage, 1,
                "Give each local its undefined storage, then release it (runs no statement)");
  CliFlagOption(&own[1], "--states", &g_states, 1, "Print each function's entry state");
  CliFlagOption(&own[2], "--trace", &g_trace, 1, "Trace the state before and after every statement");

  CliOptionTable table;
  CliOptionTableInit(&table);
  CliOptionsAppend(&table, CLI_CATEGORY_GENERAL, own, 3);
  ParasAddInputOptions(&table);
  ParasAddOutputOptions(&table);
  ParasAddLogicOptions(&table);
  ParasAddStrategyOptions(&table);
  ParasAddExecutionOptions(&table);
  ParasAddDiagnosticsOptions(&table);
  ParasAddAssertionFormatOptions(&table);

  if (argc > 0) argv[0] = const_cast<char *>(kProgram);
  CliParse(argc, argv, kDescription, &table);
  ParasCheckOptions();
  if (CurrentInputPath == nullptr) {
    fprintf(stderr, "usage: %s [options] FILE.c\n", kProgram);
    CliOptionTableFree(&table);
    return 2;
  }

  if (g_trace) ExecInfoOutput = 1;
  VcCheckInstallHooks();
  InstallLocalListCallbacks();
  SymbolEnv env{};
  VerifyReportSetEnvironment(VerifyReportCurrent(), &env);
  SemanticSetBodyHooks(BodyDriverHooks{nullptr, FunctionDone});
  SemanticCheckFile(CurrentInputPath, &env);
  SemanticSetBodyHooks(BodyDriverHooks{});
  VerifyReportSetEnvironment(VerifyReportCurrent(), nullptr);
  EnvFree(&env);
  CliOptionTableFree(&table);
  ParasReset();
  SetIncludeFolders(nullptr);
  SetCurrentInputPath(nullptr);
  return 0;
}
