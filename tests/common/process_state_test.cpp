// ResetProcessState: every process-wide state, once changed, is back as at
// start. A row per owning module; each row changes the state through the
// module's own API where it has one.
#include "tests/common/process_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>

#include "SymExec/Paras.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/SymState.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/trace.h"
#include "frontend/annot_print.h"
#include "frontend/include.h"
#include "frontend/parse_print.h"
#include "frontend/parser.h"
#include "frontend/preproc.h"
#include "frontend/scanner.h"
#include "strategy/strategy_load.h"
#include "tests/common/child_run.h"

namespace {

// One row of the table: change moves some state away from its start value, and at_start tells
// whether all the state the row looks at has its start value. The name only labels a failure.
struct ResetCase {
  const char *name;
  std::function<void()> change;
  std::function<bool()> at_start;
};

// Each at_start joins its checks with &&, so one changed value is enough to make it false, while
// after the reset every check must hold. A new row should therefore set each value it checks to
// something other than the start value, as 64 against 32 for ParasArch.
const ResetCase kResetCases[] = {
    {"OutputSwitchesAndLocation",
     [] {
       PlainOutput = 1;
       JsonOutput = 1;
       SetCurrentLocation("a.c", 4, 2);
       SetCurrentFileName("a.c");
     },
     [] {
       // The copy belongs to this check, so it is freed below, after the result has been worked
       // out from its fields.
       SourceLocation *loc = CopyCurrentLocation();
       bool clean = PlainOutput == 0 && JsonOutput == 0 && CurrentFileName == nullptr &&
                    CurrentLine == 0 && CurrentColumn == 0 && loc->file == nullptr &&
                    loc->line == 0;
       SourceLocationFree(loc);
       return clean;
     }},
    {"Trace",
     [] {
       ExecInfoOutput = 1;
       TraceLastChar = 'x';
     },
     [] { return ExecInfoOutput == 0 && TraceLastChar == 0; }},
    {"VerifierSettings",
     [] {
       ParasArch = 64;
       ParasEndian = "little";
       ParasSyntaxOnly = 1;
       // These two switches start out different, CoqOutput at 1 and LeanOutput at 0, so both are
       // flipped.
       CoqOutput = 0;
       LeanOutput = 1;
     },
     [] {
       return ParasArch == 32 && StrEqual(ParasEndian, "big") && ParasSyntaxOnly == 0 &&
              CoqOutput == 1 && LeanOutput == 0;
     }},
    {"Report",
     [] {
       VerifyReportSetStatus(VerifyReportCurrent(), "failed");
       AddErrorHint("left behind\n");
     },
     [] {
       VerifyReport *r = VerifyReportCurrent();
       return StrEqual(r->status, "success") && r->diagnostics == nullptr;
     }},
    {"LoadedStrategies",
     [] {
       // The list and its string are on the heap, so a reset that merely cleared the pointer would
       // leave them to the leak check in a sanitizer build.
       LoadedStrategyFiles = StringListNew();
       StringListAppend(xstrdup("a.strategies"), LoadedStrategyFiles);
     },
     [] { return LoadedStrategyFiles == nullptr; }},
    {"IncludeState",
     [] {
       SetCurrentInputPath("/p/u.c");
       SetIncludeFolders(StringListNew());
       // Built by hand and pushed at the head of the registry. The entry is cleared first because
       // xmalloc, like malloc, need not return zeroed memory, and fields not set below must not
       // hold garbage.
       auto *entry = static_cast<IncludeRegistryEntry *>(xmalloc(sizeof(IncludeRegistryEntry)));
       *entry = IncludeRegistryEntry{};
       entry->path = xstrdup("/p/h.h");
       entry->guard = xstrdup("H_H");
       entry->included = 1;
       entry->next = IncludeRegistry;
       IncludeRegistry = entry;
     },
     [] {
       return CurrentInputPath == nullptr && IncludeFolders == nullptr &&
              IncludeRegistry == nullptr;
     }},
    {"MacroTableAndTrace",
     [] {
       PreprocDefineStdbool();
       SetPreprocessorDebug(1);
     },
     [] { return PreprocMacroTableSize() == 0 && PreprocessorDebug == 0; }},
    {"ScannerState",
     [] {
       // 12 is the length of the text without its terminating null.
       CScannerRawTextAppend("Definition x", 12);
       CScannerCondDepthSet(3);
     },
     [] { return CScannerRawTextGet() == nullptr && CScannerCondDepthGet() == 0; }},
    {"PrinterIndents",
     [] {
       PrintIndentLevel = 4;
       ParsedAssertionPrintIndent = 6;
     },
     [] { return PrintIndentLevel == 0 && ParsedAssertionPrintIndent == 0; }},
    {"ExternCoqForms", [] { ExternCoqFormBegin(); },
     [] { return ExternCoqForms.inside == 0 && ExternCoqForms.colon == 0; }},
};

TEST(ProcessStateTest, ResetPutsEveryStateBack) {
  for (const ResetCase &c : kResetCases) {
    SCOPED_TRACE(c.name);
    c.change();
    // Guards the row itself: if change did nothing, the check after the reset would pass without
    // proving anything.
    EXPECT_FALSE(c.at_start());
    ResetProcessState();
    EXPECT_TRUE(c.at_start());
  }
}

// Two scopes are set up before the reset so that the id counter has moved on; the next scope can
// get id 1 only if the counter was put back.
TEST(ProcessStateTest, ScopeIdsStartAgain) {
  ExecStateScope first{}, again{};
  ExecStateScopeInit(&first);
  ExecStateScopeInit(&first);
  ResetProcessState();
  ExecStateScopeInit(&again);
  EXPECT_EQ(again.scope_id, 1);
}

// The pointer itself is volatile, so the compiler must keep both stores to it and cannot drop the
// allocation as unused.
void *volatile leak_slot = nullptr;

// A child that a test expects to end with the status 1 of a fatal error can
// never pass on a sanitizer report: each report has a status of its own.
TEST(SanitizerStatusTest, ReportsEndAProcessWithTheirOwnStatus) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "not a sanitizer build";
#else
  struct Case {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*body)();
    int status;
  };
  const Case cases[] = {
      {"HeapOverflow",
       [] {
         // Valid indexes are 0 to 3, so the write to p[4] lands one byte past the block; volatile
         // keeps the write from being optimised away.
         volatile char *p = static_cast<volatile char *>(malloc(4));
         p[4] = 1;
       },
       86},
      {"LeakAtExit",
       [] {
         // The only pointer to the block is overwritten before the exit.
         leak_slot = malloc(32);
         leak_slot = nullptr;
       },
       86},
      {"SignedOverflow",
       [] {
         // Read through volatile, so the addition happens at run time instead of being folded by
         // the compiler.
         volatile int big = INT_MAX;
         volatile int sum = big + 1;
         (void)sum;
       },
       87},
      {"FatalErrorStaysOne", [] { FatalSyntaxError("plain"); }, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each body runs in a child, since it is meant to end its process; the child's error output is
    // shown if the status differs.
    ChildResult r = RunInChild(c.body);
    EXPECT_EQ(r.exitCode, c.status) << r.err;
  }
#endif
}

}  // namespace
