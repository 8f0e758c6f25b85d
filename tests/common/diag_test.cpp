/*
 * Checks what the diagnostics write, how their records are built and freed, and how source
 * locations are tracked. Calls that end the process run in a forked child through RunInChild or in
 * a gtest death test, and the parent then compares the exit code and the captured streams. A child
 * inherits the parent's globals, so most bodies call ResetLocation before setting what their case
 * needs. The other tests run in the test process itself, where the current location is shared
 * state.
 */
#include "common/diag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/VerifyReport.h"
#include "assertions/assertion.h"
#include "assertions/state_list.h"
#include "common/list.h"
#include "tests/common/child_run.h"

namespace {

// A known starting point for every child: no file, line 0, no colour.
void ResetLocation(bool plain) {
  // Values left by tests in this process would otherwise turn up in a child's messages. Hooks, the
  // sink, pending hints and the location kept by SetCurrentLocation are not reset.
  PlainOutput = plain ? 1 : 0;
  JsonOutput = 0;
  SetCurrentFileName(nullptr);
  CurrentLine = 0;
  CurrentColumn = 0;
}

// Copies the texts in list order. The diagnostic must not be null, and neither may a stored text,
// as a std::string cannot be built from one.
std::vector<std::string> Notes(const Diagnostic *d) {
  std::vector<std::string> notes;
  for (const StringListNode *n = d->notes->head; n != nullptr; n = n->next) notes.push_back(n->str);
  return notes;
}

// raise is expected not to return: if it did, the child would exit with 0 and the status check
// would fail.
struct FatalCase {
  const char *name;
  bool plain;
  std::function<void()> raise;
  const char *want;  // the whole of standard error
};

const FatalCase kFatalCases[] = {
    {"FileLineColumn", true, [] { FatalSyntaxErrorAt("a.c", 12, 5, "bad %s", "token"); },
     "fatal error: bad token in a.c:12:5\n"},
    {"NoFileAndLineZero", true, [] { FatalSyntaxError("only the message"); },
     "fatal error: only the message\n"},
    {"FileWithoutLineEndsInColon", true, [] { FatalErrorAt("a.c", 0, 0, "m"); },
     "fatal error: m in a.c:\n"},
    {"LineWithoutFile", true, [] { FatalErrorAt(nullptr, 4, 1, "m"); }, "fatal error: m at 4:1\n"},
    {"Colour", false, [] { FatalErrorAt("a.c", 3, 0, "m"); },
     "\033[1;31mfatal error: \033[0mm in a.c:3:0\n"},
    {"ColourWithoutLocation", false, [] { FatalCoqError("m"); },
     "\033[1;31mfatal error: \033[0mm\n"},
    {"CurrentLocationFillsTheGaps", true,
     [] {
       SetCurrentFileName("cur.c");
       CurrentLine = 7;
       CurrentColumn = 2;
       FatalInternalError("x=%d", 3);
     },
     "fatal error: x=3 in cur.c:7:2\n"},
    {"NegativeColumnTakesCurrent", true,
     [] {
       // A column of -1 means not given, so the result is 2:9; the next case passes 0, which
       // counts as given and is not replaced by 9.
       CurrentColumn = 9;
       FatalErrorKindAt(DIAG_IO, "f.c", 2, -1, "m");
     },
     "fatal error: m in f.c:2:9\n"},
    {"GivenColumnZeroIsKept", true,
     [] {
       CurrentColumn = 9;
       FatalDslSyntaxErrorAt("r.strategies", 2, 0, "m");
     },
     "fatal error: m in r.strategies:2:0\n"},
    {"HintsFollowInOrder", true,
     [] {
       AddErrorHint("first hint\n");
       AddErrorNote("second hint %d\n", 2);
       FatalSyntaxErrorAt("a.c", 12, 5, "bad");
     },
     "fatal error: bad in a.c:12:5\nfirst hint\nsecond hint 2\n"},
    {"HintsWithoutLineFeedsAreWrittenAsStored", true,
     [] {
       // Nothing is inserted between or after hints, so each has to bring its own line feed.
       AddErrorHint("a");
       AddErrorHint("b");
       FatalCliError("m");
     },
     "fatal error: m\nab"},
    {"UnexpectedEof", true,
     [] {
       SetCurrentFileName("u.c");
       CurrentLine = 40;
       CurrentColumn = 0;
       FatalUnexpectedEof();
     },
     "fatal error: Unexpected end of file: expected '}' to close the current function or block in "
     "u.c:40:0\nThe file ended while the parser was still inside a function or block. Add a "
     "closing `}` for the most recent unmatched `{`, usually after the last statement in that "
     "block.\n"},
    {"ReportUnexpectedEof", true, [] { ReportUnexpectedEof(); },
     "fatal error: Unexpected end of file: expected '}' to close the current function or "
     "block\nThe file ended while the parser was still inside a function or block. Add a closing "
     "`}` for the most recent unmatched `{`, usually after the last statement in that block.\n"},
    {"PercentInArgumentIsNotReformatted", true, [] { FatalSymexecError("%s", "100%d"); },
     "fatal error: 100%d\n"},
    // A name may hold any byte: a line feed in it must not forge a line of
    // output, nor an escape byte reach the terminal.
    {"FileNameWithControlBytes", true,
     [] { FatalErrorAt("e\nPASS: fake\n\x1b[2Jx.c", 1, 2, "m"); },
     "fatal error: m in e\\nPASS: fake\\n\\x1b[2Jx.c:1:2\n"},
    {"MessageKeepsLineEndsAndEscapesOtherControls", false,
     [] { FatalIoError("cannot open %s\nnext\tline\r\x7f", "\x1b]0;t\x07"); },
     "\033[1;31mfatal error: \033[0mcannot open \\x1b]0;t\\x07\nnext\tline\\r\\x7f\n"},
    {"CurrentFileNameIsEscapedToo", true,
     [] {
       // A carriage return printed raw would let the rest of the text overwrite the start of the
       // line on a terminal.
       SetCurrentFileName("a\rb.c");
       CurrentLine = 3;
       FatalSyntaxError("m");
     },
     "fatal error: m in a\\rb.c:3:0\n"},
};

TEST(DiagDeathTest, FatalTexts) {
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      ResetLocation(c.plain);
      c.raise();
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.want);
  }
}

TEST(DiagDeathTest, GtestDeathTestSeesTheSameLine) {
  // Eq demands the whole of standard error; a plain string here would be taken as a pattern that
  // may match anywhere in it.
  EXPECT_EXIT(
      {
        ResetLocation(true);
        FatalSyntaxErrorAt("a.c", 12, 5, "bad");
      },
      testing::ExitedWithCode(1), testing::Eq("fatal error: bad in a.c:12:5\n"));
}

TEST(DiagDeathTest, InternalCheckNamesConditionPathAndLine) {
  ChildResult r = RunInChild([] {
    ResetLocation(true);
    int two = 2;
    ORVO_CHECK_AT("common/vec", two + 1 == 2);
  });
  // Must stay two lines below ORVO_CHECK_AT; a line put in between makes the computed number
  // wrong.
  const int checkLine = __LINE__ - 2;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: Internal check failed: two + 1 == 2 (common/vec:" +
                       std::to_string(checkLine) + ")\n");
}

TEST(DiagDeathTest, HookReceivesTheKindBeforeExit) {
  ChildResult r = RunInChild([] {
    ResetLocation(true);
    // The hook runs after the message is written, and although it returns, the process still ends
    // with 1. The kind of FatalIoError is printed as 4.
    SetFatalErrorHook([](int32_t kind) { fprintf(stderr, "hook %d\n", kind); });
    FatalIoError("cannot read");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: cannot read\nhook 4\n");
}

TEST(DiagDeathTest, OutputHookRunsOnceBeforeAnythingIsWritten) {
  ChildResult r = RunInChild([] {
    ResetLocation(true);
    SetFatalOutputHook([] { fprintf(stderr, "restored\n"); });
    FatalInternalError("boom");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "restored\nfatal error: boom\n");
  // RunFatalOutputHook is called directly here, without a fatal error. The first call uses the
  // hook up, the second finds none, and a null hook makes the third do nothing, which leaves one
  // line in all.
  ChildResult oom = RunInChild([] {
    SetFatalOutputHook([] { fprintf(stderr, "restored\n"); });
    RunFatalOutputHook();
    RunFatalOutputHook();  // removed before it ran
    SetFatalOutputHook(nullptr);
    RunFatalOutputHook();
  });
  EXPECT_EQ(oom.err, "restored\n");
}

// The diagnostics reach the report only through the sink it installs: a
// sink of the test's own sees every call, and without one hints are dropped.
std::string sink_calls;

// The members, in order, take a diagnostic, the file, the status, the request for JSON and a
// stream to write to. The last one prints the record, which is how the calls reach standard error
// in the plain case.
const DiagnosticSink kRecordingSink = {
    [](Diagnostic *d) {
      sink_calls += std::string("add ") + (d->message != nullptr ? d->message : "<hint>") + "\n";
      // The sink owns what it is given; without this the record would leak.
      DiagnosticFree(d);
    },
    [](const char *file) { sink_calls += std::string("file ") + (file ? file : "-") + "\n"; },
    [](const char *status) { sink_calls += std::string("status ") + status + "\n"; },
    [] { sink_calls += "print json\n"; },
    [](FILE *out) { fputs(sink_calls.c_str(), out); },
};

struct SinkCase {
  const char *name;
  const DiagnosticSink *sink;
  bool json;
  const char *out;
  const char *err;
};

TEST(DiagDeathTest, FatalPathGoesThroughTheInstalledSink) {
  const SinkCase cases[] = {
      {"RecordingSink", &kRecordingSink, false, "",
       "fatal error: bad in a.c:2:1\nadd <hint>\nfile cur.c\n"},
      {"RecordingSinkJson", &kRecordingSink, true, "", ""},
      {"NoSinkDropsTheHint", nullptr, false, "", "fatal error: bad in a.c:2:1\n"},
      {"NoSinkJsonPrintsNothing", nullptr, true, "", ""},
  };
  for (const SinkCase &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&c] {
      ResetLocation(true);
      // The change stays in the child; the parent keeps its own sink.
      SetDiagnosticSink(c.sink);
      JsonOutput = c.json ? 1 : 0;
      SetCurrentFileName("cur.c");
      AddErrorHint("hint\n");
      if (c.json) {
        // In JSON output the sink records everything and prints the record.
        SetFatalErrorHook([](int32_t) { fputs(sink_calls.c_str(), stderr); });
      }
      FatalSyntaxErrorAt("a.c", 2, 1, "bad");
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, c.out);
    if (c.json && c.sink != nullptr) {
      // The hint comes first, then the file and the status, then the error itself, and printing
      // comes last. The message has no place in its text, unlike in plain output.
      EXPECT_EQ(r.err, "add <hint>\nfile cur.c\nstatus failed\nadd fatal error: bad\nprint json\n");
    } else {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

// No sink is set here, so the child uses the one inherited from the test process. Both hints end
// up in the details of the one error instead of as entries of their own, and the place is in its
// own object and not in the message.
TEST(DiagDeathTest, JsonModeWritesTheReportToStdoutOnly) {
  ChildResult r = RunInChild([] {
    ResetLocation(false);
    JsonOutput = 1;
    SetCurrentFileName("a.c");
    AddErrorHint("hint one\n");
    AddErrorHint("hint \"two\"\n");
    FatalSyntaxErrorAt("a.c", 12, 5, "bad");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"file\": \"a.c\",\n"
            "  \"function\": null,\n"
            "  \"loaded_strategies\": [],\n"
            "  \"status\": \"failed\",\n"
            "  \"diagnostics\": [\n"
            "    {\n"
            "      \"severity\": \"error\",\n"
            "      \"kind\": \"syntax\",\n"
            "      \"message\": \"fatal error: bad\",\n"
            "      \"location\": {\n"
            "        \"file\": \"a.c\",\n"
            "        \"line\": 12,\n"
            "        \"column\": 5\n"
            "      },\n"
            "      \"details\": [\n"
            "        \"hint one\\n\",\n"
            "        \"hint \\\"two\\\"\\n\"\n"
            "      ]\n"
            "    }\n"
            "  ],\n"
            "  \"assertions\": null,\n"
            "  \"verification_conditions\": []\n"
            "}");
}

// The report escapes its strings itself: a control byte is escaped once.
TEST(DiagDeathTest, JsonModeKeepsControlBytesForTheReportToEscape) {
  ChildResult r = RunInChild([] {
    ResetLocation(true);
    JsonOutput = 1;
    // y is not a hex digit, so the escape \x1b ends before it; a letter from a to f there would
    // become part of the escape.
    FatalSyntaxErrorAt("a\nb.c", 1, 1, "x\x1by");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"message\": \"fatal error: x\\u001by\","), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"file\": \"a\\nb.c\","), std::string::npos) << r.out;
}

TEST(DiagDeathTest, JsonModeWarningsAreAppendedAndTheErrorMerged) {
  ChildResult r = RunInChild([] {
    ResetLocation(false);
    JsonOutput = 1;
    SetCurrentFileName("w.c");
    CurrentLine = 3;
    CurrentColumn = 1;
    // The order of these calls matters. The hint opens an entry between the two warnings, and the
    // fatal error later fills in that entry instead of adding one at the end.
    SymexecWarning("careful %d", 1);
    AddErrorHint("hint\n");
    Warning("second");
    FatalErrorOfKind(9, "odd kind");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "");
  // Warnings keep their places; the error is the hint carrier, completed.
  size_t w1 = r.out.find("\"message\": \"warning: careful 1\"");
  size_t e = r.out.find("\"message\": \"fatal error: odd kind\"");
  size_t w2 = r.out.find("\"message\": \"warning: second\"");
  ASSERT_NE(w1, std::string::npos) << r.out;
  ASSERT_NE(e, std::string::npos) << r.out;
  ASSERT_NE(w2, std::string::npos) << r.out;
  EXPECT_LT(w1, e);
  EXPECT_LT(e, w2);
  EXPECT_NE(r.out.find("\"kind\": \"internal\""), std::string::npos);  // kind 9
  EXPECT_NE(r.out.find("\"kind\": \"symexec\""), std::string::npos);
  EXPECT_NE(r.out.find("\"details\": [\n        \"hint\\n\"\n      ]"), std::string::npos);
  EXPECT_NE(r.out.find("\"status\": \"failed\""), std::string::npos);
  // One error entry in all shows that hint and error were merged. The search resumes at p + 1, so
  // no match is counted twice.
  size_t errors = 0;
  for (size_t p = r.out.find("\"severity\": \"error\""); p != std::string::npos;
       p = r.out.find("\"severity\": \"error\"", p + 1))
    errors++;
  EXPECT_EQ(errors, 1u);
}

TEST(DiagDeathTest, FailureWhilePrintingTheReportDoesNotRecurse) {
  ChildResult r = RunInChild([] {
    ResetLocation(false);
    JsonOutput = 1;
    // An outcome to print without the run's environment makes the printing fail.
    AssertionList *normal = AssertionListPrepend(AssertionNew(), nullptr);
    // Printing the report now raises a second fatal error inside the first. That one is written as
    // text to standard error, and standard output stays empty.
    VerifyReportCurrent()->outcome = StmtOutcomeNew(normal, nullptr, nullptr, nullptr);
    FatalSyntaxError("first");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  // rfind with position 0 tests for a prefix, so the rest of the message is left open. There are
  // no colour codes although colour is on.
  EXPECT_EQ(r.err.rfind("fatal error: VerifyReportToJson: printing the outcome needs the run's "
                        "environment",
                        0),
            0u)
      << r.err;
}

TEST(DiagDeathTest, EveryRaiserHasItsKind) {
  struct KindCase {
    const char *name;
    std::function<void()> raise;
    const char *kind;
  };
  const KindCase cases[] = {
      {"FatalError", [] { FatalError("m"); }, "syntax"},
      {"FatalSyntaxError", [] { FatalSyntaxError("m"); }, "syntax"},
      {"FatalErrorAt", [] { FatalErrorAt("f", 1, 1, "m"); }, "syntax"},
      {"FatalSyntaxErrorAt", [] { FatalSyntaxErrorAt("f", 1, 1, "m"); }, "syntax"},
      {"FatalSymexecError", [] { FatalSymexecError("m"); }, "symexec"},
      {"FatalInternalError", [] { FatalInternalError("m"); }, "internal"},
      {"FatalCliError", [] { FatalCliError("m"); }, "cli"},
      {"FatalIoError", [] { FatalIoError("m"); }, "io"},
      {"FatalDslSyntaxError", [] { FatalDslSyntaxError("m"); }, "dsl_syntax"},
      {"FatalDslSyntaxErrorAt", [] { FatalDslSyntaxErrorAt("f", 1, 1, "m"); }, "dsl_syntax"},
      {"FatalCoqError", [] { FatalCoqError("m"); }, "coq"},
      {"FatalErrorOfKind", [] { FatalErrorOfKind(DIAG_CLI, "m"); }, "cli"},
      {"FatalUnexpectedEof", [] { FatalUnexpectedEof(); }, "syntax"},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      ResetLocation(false);
      JsonOutput = 1;
      c.raise();
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    // Plain text does not show the kind, hence the JSON output. The quotes are part of the search,
    // so syntax does not match dsl_syntax.
    EXPECT_NE(r.out.find(std::string("\"kind\": \"") + c.kind + "\""), std::string::npos) << r.out;
  }
}

// A warning must come back to its caller: the child goes on to print "after" and exits with 0 when
// the body ends. A pending hint stays out of the warning's text.
TEST(DiagDeathTest, WarningPrintsOneLineAndReturns) {
  struct WarnCase {
    const char *name;
    bool plain;
    std::function<void()> warn;
    const char *want;
  };
  const WarnCase cases[] = {
      {"Plain", true, [] { WarningKindAt(DIAG_SYMEXEC, "a.c", 2, 3, "w%d", 1); },
       "warning: w1 in a.c:2:3\n"},
      {"Colour", false, [] { SyntaxWarning("w"); }, "\033[1;31mwarning: \033[0mw\n"},
      {"CurrentLocation", true,
       [] {
         SetCurrentFileName("c.c");
         CurrentLine = 5;
         CurrentColumn = 6;
         WarningKind(DIAG_IO, "w");
       },
       "warning: w in c.c:5:6\n"},
      {"HintsAreNotPrinted", true,
       [] {
         AddErrorHint("hidden\n");
         Warning("w");
       },
       "warning: w\n"},
  };
  for (const WarnCase &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      ResetLocation(c.plain);
      c.warn();
      fputs("after", stdout);
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "after");
    EXPECT_EQ(r.err, c.want);
  }
}

TEST(DiagTest, NewCopiesStringsAndStartsEmpty) {
  char file[] = "f.c";
  char message[] = "msg";
  Diagnostic *d = DiagnosticNew(DIAG_WARNING, DIAG_COQ, file, 3, 4, message);
  // Changing the caller's buffers shows whether the record holds copies or the pointers.
  file[0] = 'X';
  message[0] = 'X';
  EXPECT_EQ(d->severity, DIAG_WARNING);
  EXPECT_EQ(d->kind, DIAG_COQ);
  EXPECT_STREQ(d->file, "f.c");
  EXPECT_STREQ(d->message, "msg");
  EXPECT_EQ(d->line, 3);
  EXPECT_EQ(d->column, 4);
  ASSERT_NE(d->notes, nullptr);
  EXPECT_TRUE(StringListIsEmpty(d->notes));
  EXPECT_EQ(d->next, nullptr);
  DiagnosticAddNote(d, "one");
  // A null note and a null diagnostic are both ignored, so the list holds "one" and "two" with
  // nothing between.
  DiagnosticAddNote(d, nullptr);
  DiagnosticAddNote(nullptr, "ignored");
  DiagnosticAddNote(d, "two");
  EXPECT_EQ(Notes(d), (std::vector<std::string>{"one", "two"}));
  DiagnosticFree(d);
  DiagnosticFree(nullptr);

  Diagnostic *bare = DiagnosticNew(DIAG_ERROR, DIAG_SYNTAX, nullptr, 0, 0, nullptr);
  EXPECT_EQ(bare->file, nullptr);
  EXPECT_EQ(bare->message, nullptr);
  DiagnosticFree(bare);
}

TEST(DiagTest, Shorthands) {
  struct ShortCase {
    const char *name;
    Diagnostic *d;
    int32_t severity, kind;
    const char *file;
    size_t notes;
  };
  // The records are made while the table is built and freed one by one in the loop, so leaving the
  // loop early would leak the rest. These functions take the message first, whereas DiagnosticNew
  // takes it last.
  const ShortCase cases[] = {
      {"ErrorWithNote", DiagnosticNewErrorWithNote("m", 1, 2, "n"), DIAG_ERROR, DIAG_SYNTAX,
       nullptr, 1},
      {"ErrorWithoutNote", DiagnosticNewErrorWithNote("m", 1, 2, nullptr), DIAG_ERROR, DIAG_SYNTAX,
       nullptr, 0},
      {"ErrorAt", DiagnosticNewErrorAtWithNote("m", "f", 1, 2, "n"), DIAG_ERROR, DIAG_SYNTAX, "f",
       1},
      {"ErrorOfKind", DiagnosticNewErrorOfKindWithNote("m", "f", 1, 2, "n", DIAG_CLI), DIAG_ERROR,
       DIAG_CLI, "f", 1},
      {"WarningAt", DiagnosticNewWarningAt("m", "f", 1, 2), DIAG_WARNING, DIAG_SYNTAX, "f", 0},
      {"WarningOfKind", DiagnosticNewWarningOfKind("m", "f", 1, 2, DIAG_IO), DIAG_WARNING, DIAG_IO,
       "f", 0},
  };
  for (const ShortCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.d->severity, c.severity);
    EXPECT_EQ(c.d->kind, c.kind);
    EXPECT_STREQ(c.d->message, "m");
    EXPECT_STREQ(c.d->file, c.file);
    EXPECT_EQ(c.d->line, 1);
    EXPECT_EQ(c.d->column, 2);
    EXPECT_EQ(static_cast<size_t>(StringListLength(c.d->notes)), c.notes);
    DiagnosticFree(c.d);
  }
}

TEST(DiagTest, ListAppend) {
  Diagnostic *a = DiagnosticNewWarningAt("a", nullptr, 0, 0);
  Diagnostic *b = DiagnosticNewWarningAt("b", nullptr, 0, 0);
  Diagnostic *c = DiagnosticNewWarningAt("c", nullptr, 0, 0);
  EXPECT_EQ(DiagnosticListAppend(nullptr, a), a);
  EXPECT_EQ(DiagnosticListAppend(a, nullptr), a);
  // Appending a node to itself has to change nothing; linking it would make a loop that the walk
  // below never leaves.
  EXPECT_EQ(DiagnosticListAppend(a, a), a);
  EXPECT_EQ(a->next, nullptr);
  DiagnosticListAppend(b, c);  // a chain appended as a whole
  EXPECT_EQ(DiagnosticListAppend(a, b), a);
  std::string order;
  for (Diagnostic *d = a; d != nullptr; d = d->next) order += d->message;
  EXPECT_EQ(order, "abc");
  DiagnosticListFree(a);
  DiagnosticListFree(nullptr);
}

TEST(DiagTest, KindNames) {
  const char *want[] = {"syntax", "symexec", "internal", "cli", "io", "dsl_syntax", "coq"};
  // The names are indexed by the kind's number, so reordering the kinds changes the result;
  // numbers outside 0 to 6 fall back to internal.
  for (int32_t k = 0; k < 7; k++) EXPECT_STREQ(DiagnosticKindName(k), want[k]);
  EXPECT_STREQ(DiagnosticKindName(7), "internal");
  EXPECT_STREQ(DiagnosticKindName(9), "internal");
  EXPECT_STREQ(DiagnosticKindName(-1), "internal");
}

// Turns its arguments into the va_list that DiagnosticFormatV takes. The caller frees the text.
char *FormatTwice(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = DiagnosticFormatV(format, args);
  va_end(args);
  return text;
}

TEST(DiagTest, EscapeControls) {
  struct Case {
    const char *name;
    const char *text;
    // When set, line feeds and tabs stay as they are; a carriage return is escaped either way.
    int32_t keep_line_ends;
    const char *want;
  };
  // \x01 and \x1f are the two ends of the low control range that a C string can hold. \x7f lies
  // apart from it, so a test for bytes below a space would miss it.
  const Case kCases[] = {
      {"Null", nullptr, 0, ""},
      {"Plain", "a/b c.c", 0, "a/b c.c"},
      {"LineEnds", "a\nb\tc\rd", 0, "a\\nb\\tc\\rd"},
      {"LineEndsKept", "a\nb\tc\rd", 1, "a\nb\tc\\rd"},
      {"EscapeAndDelete", "\x1b[31m\x7f", 1, "\\x1b[31m\\x7f"},
      {"FirstAndLastControl", "\x01\x1f", 0, "\\x01\\x1f"},
      // Backslashes stay (a path on Windows is full of them), and so do
      // bytes of UTF-8 sequences.
      {"BackslashAndUtf8", "C:\\d\\\xc3\xa9.c", 0, "C:\\d\\\xc3\xa9.c"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    char *got = DiagnosticEscapeControls(c.text, c.keep_line_ends);
    EXPECT_STREQ(got, c.want);
    free(got);
  }
}

TEST(DiagTest, Formatting) {
  // Long enough that the measuring pass consumes the arguments before writing.
  std::string big(300, 'x');
  // A va_list may not be read again after one formatting pass, so measuring needs a copy. Without
  // it the arguments could come out wrong in the second pass.
  char *s = FormatTwice("%s|%d|%s|%ld|%s", big.c_str(), -7, "mid", 1234567890123L, "end");
  EXPECT_EQ(std::string(s), big + "|-7|mid|1234567890123|end");
  free(s);
  char *empty = FormatTwice(nullptr);
  EXPECT_STREQ(empty, "");
  free(empty);
  char *joined = DiagnosticConcat("ab", "cd");
  EXPECT_STREQ(joined, "abcd");
  free(joined);
  char *half = DiagnosticConcat(nullptr, "cd");
  EXPECT_STREQ(half, "cd");
  free(half);
  // The first text is handed over and must be on the heap; only the returned pointer is freed, and
  // the old one may no longer be valid.
  char *text = DiagnosticAppendFormat(strdup("head"), " %s:%d", "f", 9);
  EXPECT_STREQ(text, "head f:9");
  free(text);
}

TEST(DiagTest, LocationSettersAndCopies) {
  SetCurrentFileName("scan.c");
  CurrentLine = 10;
  CurrentColumn = 11;
  SetCurrentLocation("set.c", 3, 4);
  EXPECT_EQ(CurrentLine, 3);
  EXPECT_EQ(CurrentColumn, 4);
  EXPECT_STREQ(CurrentFileName, "scan.c");  // the file name is not changed
  CurrentLine = 20;                         // the scanner moves on
  SourceLocation *loc = CopyCurrentLocation();
  ASSERT_NE(loc, nullptr);
  EXPECT_STREQ(loc->file, "set.c");
  EXPECT_EQ(loc->line, 3);
  EXPECT_EQ(loc->column, 4);
  SetCurrentLocationFrom(nullptr);
  EXPECT_EQ(CurrentLine, 20);
  // A null file is kept as null and not filled in from scan.c.
  SourceLocation from{nullptr, 8, 9};
  SetCurrentLocationFrom(&from);
  SourceLocation *again = CopyCurrentLocation();
  EXPECT_EQ(again->file, nullptr);
  EXPECT_EQ(again->line, 8);
  EXPECT_EQ(again->column, 9);
  SourceLocationFree(loc);
  SourceLocationFree(again);
  SetCurrentFileName(nullptr);
  EXPECT_EQ(CurrentFileName, nullptr);
}

// The kept location is updated in place while the file stays the same; every
// copy stays independent of it.
TEST(DiagTest, RepeatedLocationsInOneFile) {
  struct Step { const char *file; int32_t line; int32_t column; };
  const Step kSteps[] = {{"a.c", 1, 0}, {"a.c", 1, 4}, {"a.c", 2, 0}, {"b.h", 7, 1},
                         {nullptr, 3, 3}, {nullptr, 4, 4}, {"a.c", 9, 9}};
  std::vector<SourceLocation *> copies;
  for (const Step &step : kSteps) {
    // The text ends with each turn, so the location must not keep this pointer. The next name may
    // even sit at the same address, so comparing addresses alone could take b.h for a.c.
    std::string file = step.file != nullptr ? step.file : "";  // a fresh pointer each time
    SetCurrentLocation(step.file != nullptr ? file.c_str() : nullptr, step.line, step.column);
    copies.push_back(CopyCurrentLocation());
  }
  // Checked after all the steps, so a copy that shared its line or column with the kept location
  // would show the values of the last step.
  for (size_t i = 0; i < copies.size(); i++) {
    SCOPED_TRACE(i);
    ASSERT_NE(copies[i], nullptr);
    if (kSteps[i].file == nullptr) {
      EXPECT_EQ(copies[i]->file, nullptr);
    } else {
      EXPECT_STREQ(copies[i]->file, kSteps[i].file);
    }
    EXPECT_EQ(copies[i]->line, kSteps[i].line);
    EXPECT_EQ(copies[i]->column, kSteps[i].column);
  }
  // Copies naming the same file share the pooled name.
  EXPECT_EQ(copies[0]->file, copies[6]->file);
  EXPECT_EQ(copies[0]->file, InternFileName("a.c"));
  for (SourceLocation *copy : copies) SourceLocationFree(copy);
  // Setting from a copy of the kept location and from a location whose
  // file name is the very string kept.
  SourceLocation *kept = CopyCurrentLocation();
  SetCurrentLocationFrom(kept);
  SourceLocationFree(kept);
  SourceLocation *again = CopyCurrentLocation();
  // Here the new name is the stored pointer itself; code that let go of the old name before
  // reading the new one would read freed memory.
  SetCurrentLocation(again->file, 10, 2);
  SourceLocation *last = CopyCurrentLocation();
  EXPECT_STREQ(last->file, "a.c");
  EXPECT_EQ(last->line, 10);
  EXPECT_EQ(last->column, 2);
  SourceLocationFree(again);
  SourceLocationFree(last);
}

// Pooled names: equal texts share one pointer that outlives the string it
// was made from (ASan watches the freed buffers); the pool grows past many
// names without moving any.
TEST(DiagTest, InternFileNameSharesEqualNames) {
  EXPECT_EQ(InternFileName(nullptr), nullptr);
  // Near misses: a.c is the start of a.cc, and a trailing space or a capital letter makes another
  // name.
  const char *const kNames[] = {"a.c", "a.cc", "", "dir/a.c", "a.c ", "A.c", "b.h"};
  std::vector<const char *> pooled;
  for (const char *name : kNames) {
    char *buffer = strdup(name);
    const char *p = InternFileName(buffer);
    EXPECT_NE(p, buffer);
    // From here on the pooled text has to stand on its own, as the comparisons below read it after
    // its source is gone.
    free(buffer);
    pooled.push_back(p);
  }
  // Many more names than the first table holds, alternating with the
  // table's names so the last-name shortcut is passed by every lookup.
  std::vector<std::string> more;
  for (int i = 0; i < 300; i++) more.push_back("gen/f" + std::to_string(i) + ".c");
  std::vector<const char *> more_pooled;
  for (size_t i = 0; i < more.size(); i++) {
    // The temporary string dies at the end of this statement, so the pool must hold a copy. The
    // next line asks for the seven names in turn: at i = 8 it is kNames[1], a.cc.
    more_pooled.push_back(InternFileName(std::string(more[i]).c_str()));
    EXPECT_EQ(InternFileName(kNames[i % std::size(kNames)]), pooled[i % std::size(kNames)]);
  }
  for (size_t i = 0; i < std::size(kNames); i++) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_STREQ(pooled[i], kNames[i]);
    EXPECT_EQ(InternFileName(kNames[i]), pooled[i]);
    EXPECT_EQ(InternFileName(pooled[i]), pooled[i]);
    for (size_t j = 0; j < i; j++) EXPECT_NE(pooled[j], pooled[i]);
  }
  for (size_t i = 0; i < more.size(); i++) {
    SCOPED_TRACE(more[i]);
    EXPECT_STREQ(more_pooled[i], more[i].c_str());
    EXPECT_EQ(InternFileName(more[i].c_str()), more_pooled[i]);
  }
}

TEST(DiagDeathTest, CopyBeforeAnySetGivesTheCurrentLocation) {
  // A fresh process, so that no earlier test has set a location.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test program again instead of just forking. Status 3 marks a
  // wrong copy, apart from the 1 of a fatal error. The copy's name must also not be the scanner's
  // own pointer.
  EXPECT_EXIT(
      {
        SetCurrentFileName("scan.c");
        CurrentLine = 5;
        CurrentColumn = 6;
        SourceLocation *loc = CopyCurrentLocation();
        bool ok = loc != nullptr && loc->file != nullptr && strcmp(loc->file, "scan.c") == 0 &&
                  loc->line == 5 && loc->column == 6 && loc->file != CurrentFileName;
        SourceLocationFree(loc);
        SetCurrentFileName(nullptr);
        exit(ok ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
