/*
 * Puts the library's process-wide state back by calling one reset after another, and ends the
 * process when a test program meets a fatal error. Nothing is passed between the resets; what
 * links them is their order, with the diagnostics first. Both functions call StagedOutputCleanup,
 * so files still being staged are dropped whether a test returns or dies. The fatal path resets
 * nothing else, since the process is about to end.
 */
#include "tests/common/process_state.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqTypePrinter.h"
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/ProofOutput.h"
#include "SymExec/SymExec/AutoVcReport.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/VerifyDriver.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/SymState.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/SymExec/VcCheck.h"
#include "checker/checker.h"
#include "common/diag.h"
#include "common/settings.h"
#include "common/staged_output.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "frontend/annot_print.h"
#include "frontend/include.h"
#include "frontend/inline_asm.h"
#include "frontend/literal.h"
#include "frontend/parse_driver.h"
#include "frontend/parse_print.h"
#include "frontend/parser.h"
#include "frontend/partial_stmt.h"
#include "frontend/preproc.h"
#include "frontend/scanner.h"
#include "semantics/pipeline.h"
#include "semantics/dispatch.h"
#include "smt/fme.h"
#include "smt/interval_int.h"
#include "smt/smt_infra.h"
#include "smt/entail.h"
#include "smt/smt_solver.h"
#include "assertions/expr_val.h"
#include "strategy/strategy_load.h"
#include "strategy/strategy_lexer.h"
#include "strategy/strategy_lib.h"
#include "strategy/rule_infer.h"
#include "strategy/rule_compile.h"
#include "strategy/rule_apply.h"
#include "strategy/strategy_parser.h"

void ResetProcessState() {
  // Settings and the current location first: the releases below may report.
  DiagReset();
  TraceReset();
  ParasReset();
  AutoVcReportReset();
  SettingsReset();
  VerifyDriverReset();
  VerifyReportReset();
  ProofOutputReset();
  // Staging files that a test left open are removed here, and their targets keep the old content.
  StagedOutputCleanup();
  worker_reset();
  StrategyLoadReset();
  StrategyParserReset();
  StrategyScannerReset();
  freeStrategyLib();
  RuleInferReset();
  RuleCompileReset();
  resetStrategyTraceFile();
  SymStateReset();
  SymExecutorReset();
  VcCheckReset();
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
  PartialStmtAsmCallHookReset();
  GlobalEnvUpdateReset();
  SmtInfraReset();
  SmtSolverReset();
  FmeReset();
  SmtQuantNamespaceReset();
  SmtUnknownDumpReset();
  SmtCheckCacheReset();
  IntIntervalStageReset();
  ExprValRealsUsedReset();
  PrintNameReset();
  SemanticPipelineReset();
  CollectedAnnotReset();
  CoqProofNamesReset();
  CoqWitnessPrinterReset();
  CoreTypeSharedReset();
}

// The error kind is ignored, so each kind ends with the same status.
void EndFatalWithoutLeakCheck(int32_t) {
  // What exit() would do for this program: the staged outputs' cleanup and
  // the report written at exit (both no-ops when unused), and flushing the
  // streams.
  StagedOutputCleanup();
  // Comes before the flush, so that text it leaves in a stdio buffer still gets out.
  AutoVCCheckingReportAtExit();
  // _exit does not flush stdio, so buffered output would be lost without this; the null argument
  // covers every open output stream.
  fflush(nullptr);
  // Runs no atexit handlers, which is why the cleanup and the report are called by hand above.
  _exit(1);
}
