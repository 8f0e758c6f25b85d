// Runs the top-level statement pieces of every defined function of a C file
// through PSExec, in a child process, and returns the transcript:
//
//   function NAME spec SPEC
//   piece LINE KIND -> RESULT         after each piece
//   state N / <assertion>             its post states (inner format), or
//   returns N                         the number of return states,
//   return branch NAME                then each one's branch name in order
//   <kind> proved|unproved <target>   the piece's witnesses after the check
//   control flow LINE                 a construct the straight-line run stops at
//   end NAME
//
// The child's standard error and exit status come back too, so fatal paths
// and leaks (the child runs under LeakSanitizer) are visible to the tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/PSExec.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/format_dispatch.h"
#include "assertions/spec_instance.h"
#include "assertions/state_list.h"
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
#include "tests/common/child_run.h"

namespace ps_run {

struct Options {
  bool trace = false;
  bool full_auto = false;
  bool check = true;  // install the check hooks
  bool twice = false;  // run every instance twice before the records go
  bool release_scope = false;  // release the function's frame at the end
};

inline Options &Current() {
  static Options options;
  return options;
}

inline void PrintWitnesses(WitnessSet *set, SymbolEnv *env) {
  PrintableWitnessSet *p = WitnessSetToPrintable(set, env);
  if (p == nullptr) return;
  struct Kind {
    const char *name;
    PrintableWitness *list;
  } kinds[] = {{"entail", p->entail},
               {"safety", p->safety},
               {"return", p->return_check},
               {"which-implies", p->which_implies},
               {"partial", p->partial_solve}};
  for (const Kind &k : kinds) {
    for (PrintableWitness *w = k.list; w != nullptr; w = w->next) {
      std::string target = w->target != nullptr ? w->target : "";
      for (char &c : target) {
        if (c == '\n') c = ' ';
      }
      printf("%s %s %s\n", k.name, w->result == 1 ? "proved" : "unproved", target.c_str());
    }
  }
  PrintableWitnessSetFree(p);
}

inline void PrintState(const SymState *state, SymbolEnv *env) {
  if (state == nullptr) {
    printf("no state\n");
    return;
  }
  if (state->t == WITH_VAL) {
    int n = 0;
    for (ReturnGroupList *g = state->with_val; g != nullptr; g = g->next) {
      for (ReturnStateList *r = g->states; r != nullptr; r = r->next) n++;
    }
    printf("returns %d\n", n);
    // Then each return state's branch name, in list order.
    for (ReturnGroupList *g = state->with_val; g != nullptr; g = g->next) {
      for (ReturnStateList *r = g->states; r != nullptr; r = r->next) {
        const char *name = r->assertion != nullptr ? r->assertion->branch_name : nullptr;
        printf("return branch %s\n", name != nullptr ? name : "(none)");
      }
    }
    return;
  }
  int n = 1;
  for (AssertionList *s = state->normal; s != nullptr; s = s->next, n++) {
    printf("state %d\n", n);
    for (CompoundLiteralStorage *c = s->assertion->compound_literals; c != nullptr; c = c->next) {
      printf("compound literal scope %d\n", c->scope_id);
    }
    char *text = AssertionToStr(s->assertion, env);
    fputs(text != nullptr ? text : "", stdout);
    if (text == nullptr || text[0] == '\0' || text[strlen(text) - 1] != '\n') printf("\n");
    free(text);
  }
}

inline int32_t Line(const PartialStmt *s) { return s->start_loc != nullptr ? s->start_loc->line : 0; }

inline void RunInstance(func_info *func, const SpecInstance *instance, const PSTreeNode *tree,
                        SymbolEnv *env) {
  const char *spec = instance->opened.spec->name;
  printf("function %s spec %s\n", func->name, spec);
  AssertionList *states = AssertionListToAddressable(instance->opened.require, env);
  for (AssertionList *s = states; s != nullptr; s = s->next) {
    if (s->assertion->spec_name == nullptr) s->assertion->spec_name = xstrdup(spec);
  }
  EnvExecStateScopePush(env);
  printf("frame %d\n", env->exec_scopes->scope_id);
  SymState *state = SymStateNewNormal(states);
  WitnessSet *all = WitnessSetNew();
  const PSTreeNode *node = tree;
  if (node != nullptr && node->kind == PSN_BLOCK && node->next == nullptr) node = node->block.body;
  for (; node != nullptr; node = node->next) {
    if (node->kind == PSN_END || node->kind == PSN_BRANCH_HEAD) continue;
    if (node->kind != PSN_SIMPLE && node->kind != PSN_RETURN) {
      printf("control flow %d\n", node->start_loc != nullptr ? node->start_loc->line : 0);
      break;
    }
    PartialStmt *stmt = node->stmt;
    if (stmt == nullptr) continue;
    WitnessSet *piece = WitnessSetNew();
    SymState *post = nullptr;
    void *record = stmt->exec_record;
    int32_t result = PSExec(state, &post, stmt, env, &piece);
    state = post;
    printf("piece %d %d -> %d\n", Line(stmt), stmt->kind, result);
    if (stmt->kind == PS_LOCAL_DECL) {
      printf("decl record %s\n", record == nullptr ? "new" : record == stmt->exec_record ? "reused" : "replaced");
    }
    PrintState(state, env);
    PrintWitnesses(piece, env);
    all = WitnessSetMerge(all, piece);
    fflush(stdout);
    if (result == 0) break;
  }
  if (Current().release_scope && state != nullptr && state->t == NORMAL) {
    state->normal = ReleaseScopeInList(state->normal, env->exec_scopes, env);
    printf("released\n");
    PrintState(state, env);
  }
  SymStateFree(state);
  WitnessSetFree(all);
  EnvExecStateScopePop(env);
  printf("end %s\n", func->name);
  fflush(stdout);
}

inline void FunctionDone(func_info *func, ASTBuilder *, PSTreeNode *tree, SymbolEnv *env) {
  if (func != nullptr && func->instances != nullptr) {
    for (auto *i = static_cast<const SpecInstance *>(func->instances->instances); i != nullptr; i = i->next) {
      RunInstance(func, i, tree, env);
      if (Current().twice) RunInstance(func, i, tree, env);
    }
    StmtRuntimeRecordsRelease(const_cast<PSTreeNode *>(tree));
  }
}

// Runs the file in a child; the transcript is its standard output.
inline ChildResult Run(const std::string &file, const Options &options = {}) {
  return RunInChild([&] {
    Current() = options;
    VerifyReportInstallSink();
    PlainOutput = 1;
    AssertionFormat = 1;
    ExecInfoOutput = options.trace ? 1 : 0;
    ParasFullAuto = options.full_auto ? 1 : 0;
    if (options.check) VcCheckInstallHooks();
    SetCurrentInputPath(file.c_str());
    InstallLocalListCallbacks();
    ParasSyntaxOnly = 0;
    SymbolEnv env{};
    VerifyReportSetEnvironment(VerifyReportCurrent(), &env);
    SemanticSetBodyHooks(BodyDriverHooks{nullptr, FunctionDone});
    SemanticCheckFile(file.c_str(), &env);
    VerifyReportSetEnvironment(VerifyReportCurrent(), nullptr);
    EnvFree(&env);
    SetCurrentInputPath(nullptr);
    fflush(stdout);
  });
}

}  // namespace ps_run
