#include "tests/common/process_state.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqTypePrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/ProofOutput.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/SymState.h"
#include "checker/checker.h"
#include "common/diag.h"
#include "common/settings.h"
#include "common/staged_output.h"
#include "common/trace.h"
#include "frontend/annot_print.h"
#include "frontend/include.h"
#include "frontend/inline_asm.h"
#include "frontend/literal.h"
#include "frontend/parse_driver.h"
#include "frontend/parse_print.h"
#include "frontend/parser.h"
#include "frontend/preproc.h"
#include "frontend/scanner.h"
#include "semantics/pipeline.h"
#include "semantics/dispatch.h"
#include "smt/fme.h"
#include "smt/smt_infra.h"
#include "smt/entail.h"
#include "smt/smt_solver.h"
#include "assertions/expr_val.h"
#include "strategy/strategy_load.h"

void ResetProcessState() {
  // Settings and the current location first: the releases below may report.
  DiagReset();
  TraceReset();
  ParasReset();
  SettingsReset();
  VerifyReportReset();
  ProofOutputReset();
  StagedOutputCleanup();
  worker_reset();
  StrategyLoadReset();
  SymStateReset();
  ParseDriverReset();
  IncludeReset();
  PreprocMacroReset();
  CScannerStateReset();
  CScannerLitReset();
  AsmStringPiecesClear();
  ExternCoqFormReset();
  PrintIndentReset();
  ParsedAssertionPrintIndentReset();
  PreprocExpandedTokenCountReset();
  CParserForInitHookReset();
  CParserEnvHookReset();
  GlobalEnvUpdateReset();
  SmtInfraReset();
  SmtSolverReset();
  FmeReset();
  SmtQuantNamespaceReset();
  SmtUnknownDumpReset();
  ExprValRealsUsedReset();
  PrintNameReset();
  SemanticPipelineReset();
  CollectedAnnotReset();
  CoqProofNamesReset();
}

void EndFatalWithoutLeakCheck(int32_t) {
  // What exit() would do for this program: the staged outputs' cleanup
  // (its only at-exit handler) and flushing the streams.
  StagedOutputCleanup();
  fflush(nullptr);
  _exit(1);
}
