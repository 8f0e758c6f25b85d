#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SymExec/VerifyReport.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

struct ReportDeleter {
  void operator()(VerifyReport *r) const { VerifyReportFree(r); }
};
using ReportPtr = std::unique_ptr<VerifyReport, ReportDeleter>;

std::vector<std::string> Notes(const Diagnostic *d) {
  std::vector<std::string> notes;
  for (const StringListNode *n = d->notes->head; n != nullptr; n = n->next) notes.push_back(n->str);
  return notes;
}

int ChainLength(const VerifyReport *r) {
  int n = 0;
  for (const Diagnostic *d = r->diagnostics; d != nullptr; d = d->next) n++;
  return n;
}

std::string Json(const VerifyReport *r) {
  JsonValue *v = VerifyReportToJson(r);
  std::string s = PrintedText([&](FILE *out) { JsonPrint(out, v); });
  JsonFree(v);
  return s;
}

std::string Details(const VerifyReport *r) {
  return PrintedText([&](FILE *out) { VerifyReportPrintErrorDetails(r, out); });
}

TEST(VerifyReportTest, NewAndSetters) {
  ReportPtr r(VerifyReportNew("f.c"));
  EXPECT_STREQ(r->file, "f.c");
  EXPECT_EQ(r->function, nullptr);
  EXPECT_STREQ(r->status, "success");
  EXPECT_TRUE(StringListIsEmpty(r->loadedStrategies));
  EXPECT_EQ(r->diagnostics, nullptr);
  EXPECT_EQ(r->derivations, nullptr);
  VerifyReportSetFunction(r.get(), "main");
  EXPECT_STREQ(r->function, "main");
  VerifyReportSetFunction(r.get(), nullptr);
  EXPECT_EQ(r->function, nullptr);
  VerifyReportSetFile(r.get(), "g.c");
  EXPECT_STREQ(r->file, "g.c");
  VerifyReportSetStatus(r.get(), "failed");
  VerifyReportSetStatus(r.get(), nullptr);  // no change
  EXPECT_STREQ(r->status, "failed");
  VerifyReportAddLoadedStrategy(r.get(), "a");
  VerifyReportAddLoadedStrategy(r.get(), "b");
  VerifyReportAddLoadedStrategy(r.get(), "a");
  EXPECT_EQ(StringListLength(r->loadedStrategies), 2);
  // Nothing happens without a report.
  VerifyReportSetFunction(nullptr, "x");
  VerifyReportSetStatus(nullptr, "x");
  VerifyReportSetFile(nullptr, "x");
  VerifyReportAddDiagnostic(nullptr, nullptr);
  VerifyReportAddDerivation(nullptr, nullptr);
  VerifyReportPrintErrorDetails(nullptr, stdout);
}

TEST(VerifyReportTest, CurrentReportIsOneAndStartsAsSuccess) {
  VerifyReport *r = VerifyReportCurrent();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(VerifyReportCurrent(), r);
  EXPECT_NE(r->status, nullptr);
}

TEST(VerifyReportTest, SecondErrorMergesIntoTheFirst) {
  ReportPtr r(VerifyReportNew(nullptr));
  Diagnostic *first =
      DiagnosticNewErrorOfKindWithNote(nullptr, "a.c", 1, 2, "hint 1\n", DIAG_SYNTAX);
  VerifyReportAddDiagnostic(r.get(), first);
  VerifyReportAddDiagnostic(r.get(), DiagnosticNewWarningAt("w", "a.c", 5, 0));
  VerifyReportAddDiagnostic(
      r.get(), DiagnosticNewErrorOfKindWithNote(nullptr, nullptr, 3, 4, "hint 2\n", DIAG_SYNTAX));
  VerifyReportAddDiagnostic(
      r.get(), DiagnosticNewErrorOfKindWithNote("fatal", "b.c", 0, -1, nullptr, DIAG_IO));
  VerifyReportAddDiagnostic(r.get(), DiagnosticNewWarningOfKind("w2", nullptr, 0, 0, DIAG_COQ));
  ASSERT_EQ(ChainLength(r.get()), 3);
  const Diagnostic *e = r->diagnostics;
  EXPECT_EQ(e, first);
  EXPECT_EQ(e->severity, DIAG_ERROR);
  EXPECT_EQ(e->kind, DIAG_IO);        // the new kind
  EXPECT_STREQ(e->message, "fatal");  // the new message, when given
  EXPECT_STREQ(e->file, "b.c");       // the new file, when given
  EXPECT_EQ(e->line, 0);              // line and column always
  EXPECT_EQ(e->column, -1);
  EXPECT_EQ(Notes(e), (std::vector<std::string>{"hint 1\n", "hint 2\n"}));
  EXPECT_STREQ(e->next->message, "w");
  EXPECT_STREQ(e->next->next->message, "w2");
  EXPECT_EQ(Details(r.get()), "hint 1\nhint 2\n");
}

TEST(VerifyReportTest, MergeKeepsMessageAndFileWhenTheNewOneHasNone) {
  ReportPtr r(VerifyReportNew(nullptr));
  VerifyReportAddDiagnostic(r.get(), DiagnosticNewErrorAtWithNote("m", "a.c", 1, 1, nullptr));
  VerifyReportAddDiagnostic(r.get(), DiagnosticNewErrorWithNote(nullptr, 9, 8, "n"));
  ASSERT_EQ(ChainLength(r.get()), 1);
  EXPECT_STREQ(r->diagnostics->message, "m");
  EXPECT_STREQ(r->diagnostics->file, "a.c");
  EXPECT_EQ(r->diagnostics->line, 9);
  EXPECT_EQ(r->diagnostics->column, 8);
}

TEST(VerifyReportTest, ErrorAfterWarningsIsAppendedAndTheChainIsNeverLooped) {
  ReportPtr r(VerifyReportNew(nullptr));
  Diagnostic *w = DiagnosticNewWarningAt("w", nullptr, 0, 0);
  Diagnostic *e = DiagnosticNewErrorWithNote("e", 0, 0, "note");
  VerifyReportAddDiagnostic(r.get(), w);
  VerifyReportAddDiagnostic(r.get(), e);
  EXPECT_EQ(r->diagnostics, w);
  EXPECT_EQ(w->next, e);
  VerifyReportAddDiagnostic(r.get(), w);  // the head: nothing
  VerifyReportAddDiagnostic(r.get(), e);  // already in the chain: nothing
  EXPECT_EQ(ChainLength(r.get()), 2);
  EXPECT_EQ(Details(r.get()), "note");
  VerifyReportClearDiagnostics(r.get());
  EXPECT_EQ(r->diagnostics, nullptr);
  EXPECT_EQ(r->status, nullptr);
  EXPECT_EQ(Details(r.get()), "");
}

TEST(VerifyReportTest, AChainIsAddedOneRecordAtATime) {
  ReportPtr r(VerifyReportNew(nullptr));
  VerifyReportAddDiagnostic(r.get(), DiagnosticNewErrorWithNote("first", 0, 0, "a"));
  Diagnostic *chain = DiagnosticNewErrorWithNote("second", 0, 0, "b");
  DiagnosticListAppend(chain, DiagnosticNewWarningAt("w", nullptr, 0, 0));
  VerifyReportAddDiagnostic(r.get(), chain);  // merges its head, keeps its warning
  ASSERT_EQ(ChainLength(r.get()), 2);
  EXPECT_STREQ(r->diagnostics->message, "second");
  EXPECT_STREQ(r->diagnostics->next->message, "w");
  EXPECT_EQ(Details(r.get()), "ab");
}

TEST(VerifyReportTest, ErrorDetailsOnlyOfTheFirstError) {
  ReportPtr r(VerifyReportNew(nullptr));
  Diagnostic *w = DiagnosticNewWarningAt("w", nullptr, 0, 0);
  DiagnosticAddNote(w, "warning note");
  VerifyReportAddDiagnostic(r.get(), w);
  EXPECT_EQ(Details(r.get()), "");
  VerifyReportAddDiagnostic(r.get(), DiagnosticNewErrorWithNote("e", 0, 0, nullptr));
  EXPECT_EQ(Details(r.get()), "");
}

TEST(VerifyReportTest, SpecDerivationNew) {
  struct NameCase {
    const char *name;
    const char *function, *target, *source;
    const char *goal, *comment;
  };
  const NameCase cases[] = {
      {"AllNames", "f", "low", "high", "f_derive_low_by_high", "low derived_by high"},
      {"NoNames", nullptr, nullptr, nullptr, "function_derive_target_by_source",
       "<target> derived_by <source>"},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.name);
    SpecDerivation *s = SpecDerivationNew(c.function, c.target, c.source, 7, 9, 0, nullptr, nullptr,
                                          nullptr, nullptr);
    EXPECT_STREQ(s->function, c.function);
    EXPECT_STREQ(s->targetSpec, c.target);
    EXPECT_STREQ(s->sourceSpec, c.source);
    EXPECT_STREQ(s->goalName, c.goal);
    EXPECT_STREQ(s->comment, c.comment);
    ASSERT_NE(s->location, nullptr);
    EXPECT_EQ(s->location->file, nullptr);
    EXPECT_EQ(s->location->line, 7);
    EXPECT_EQ(s->location->column, 0);
    EXPECT_EQ(s->endLine, 9);
    EXPECT_EQ(s->solved, 0);
    EXPECT_EQ(s->targetPre, nullptr);
    EXPECT_EQ(s->parameterTypes, nullptr);
    EXPECT_EQ(s->next, nullptr);
    SpecDerivationFree(s);
  }
}

TEST(VerifyReportTest, AddingADerivationTwiceKeepsOneEntry) {
  ReportPtr r(VerifyReportNew(nullptr));
  SpecDerivation *a = SpecDerivationNew("f", "t", "s", 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  VerifyReportAddDerivation(r.get(), a);
  VerifyReportAddDerivation(
      r.get(), SpecDerivationNew("f", "t", "s", 4, 6, 1, nullptr, nullptr, nullptr, nullptr));
  VerifyReportAddDerivation(
      r.get(), SpecDerivationNew("f", "t", "s", 8, 8, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(r->derivations, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->location->line, 4);  // filled once, then kept
  EXPECT_EQ(a->endLine, 6);
  VerifyReportAddDerivation(r.get(), a);  // the kept entry itself: nothing
  EXPECT_EQ(a->next, nullptr);
  VerifyReportAddDerivation(
      r.get(), SpecDerivationNew("f", "t", "other", 1, 1, 0, nullptr, nullptr, nullptr, nullptr));
  VerifyReportAddDerivation(
      r.get(), SpecDerivationNew(nullptr, "t", "s", 1, 1, 0, nullptr, nullptr, nullptr, nullptr));
  VerifyReportAddDerivation(
      r.get(), SpecDerivationNew(nullptr, "t", "s", 2, 2, 0, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(a->next, nullptr);
  EXPECT_STREQ(a->next->sourceSpec, "other");
  ASSERT_NE(a->next->next, nullptr);
  EXPECT_EQ(a->next->next->function, nullptr);
  EXPECT_EQ(a->next->next->next, nullptr);  // two missing function names are equal
}

TEST(VerifyReportTest, EmptyReportJson) {
  ReportPtr r(VerifyReportNew(nullptr));
  EXPECT_EQ(Json(r.get()),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"file\": null,\n"
            "  \"function\": null,\n"
            "  \"loaded_strategies\": [],\n"
            "  \"status\": \"proved\",\n"
            "  \"diagnostics\": [],\n"
            "  \"assertions\": null,\n"
            "  \"verification_conditions\": []\n"
            "}");
}

TEST(VerifyReportTest, Status) {
  struct StatusCase {
    const char *name;
    void (*fill)(VerifyReport *);
    const char *want;
  };
  const StatusCase cases[] = {
      {"Empty", [](VerifyReport *) {}, "proved"},
      {"WarningAlone",
       [](VerifyReport *r) {
         VerifyReportAddDiagnostic(r, DiagnosticNewWarningAt("w", nullptr, 0, 0));
       },
       "proved"},
      {"Error",
       [](VerifyReport *r) {
         VerifyReportAddDiagnostic(r, DiagnosticNewErrorWithNote("e", 0, 0, nullptr));
       },
       "failed"},
      {"StoredFailed", [](VerifyReport *r) { VerifyReportSetStatus(r, "failed"); }, "failed"},
      {"UnsolvedDerivation",
       [](VerifyReport *r) {
         VerifyReportAddDerivation(
             r, SpecDerivationNew("f", "t", "s", 1, 1, 0, nullptr, nullptr, nullptr, nullptr));
       },
       "unproved"},
      {"SolvedDerivation",
       [](VerifyReport *r) {
         VerifyReportAddDerivation(
             r, SpecDerivationNew("f", "t", "s", 1, 1, 1, nullptr, nullptr, nullptr, nullptr));
       },
       "proved"},
      {"ErrorBeatsUnproved",
       [](VerifyReport *r) {
         VerifyReportAddDerivation(
             r, SpecDerivationNew("f", "t", "s", 1, 1, 0, nullptr, nullptr, nullptr, nullptr));
         VerifyReportAddDiagnostic(r, DiagnosticNewErrorWithNote("e", 0, 0, nullptr));
       },
       "failed"},
  };
  for (const StatusCase &c : cases) {
    SCOPED_TRACE(c.name);
    ReportPtr r(VerifyReportNew("a.c"));
    c.fill(r.get());
    EXPECT_NE(Json(r.get()).find(std::string("\"status\": \"") + c.want + "\""), std::string::npos);
  }
}

TEST(VerifyReportTest, DerivationConditions) {
  ReportPtr r(VerifyReportNew("prog.c"));
  VerifyReportSetFunction(r.get(), "f");
  VerifyReportAddLoadedStrategy(r.get(), "builtin/common.strategies");
  VerifyReportAddDerivation(r.get(), SpecDerivationNew("f", "low", "high", 12, 14, 0, nullptr,
                                                       nullptr, nullptr, nullptr));
  VerifyReportAddDerivation(
      r.get(), SpecDerivationNew("g", "a", "b", 20, 20, 1, nullptr, nullptr, nullptr, nullptr));
  const char *emptyGroup =
      "{\n"
      "          \"total\": 0,\n"
      "          \"auto_solved\": 0,\n"
      "          \"manual_obligations\": []\n"
      "        }";
  auto group = [&](const char *name) {
    return std::string("        \"") + name + "\": " + emptyGroup + ",\n";
  };
  std::string common = group("entailment") + group("safety") + group("return_entailment") +
                       group("partial_solve") + group("which_implies");
  std::string want =
      "{\n"
      "  \"schema_version\": 1,\n"
      "  \"file\": \"prog.c\",\n"
      "  \"function\": \"f\",\n"
      "  \"loaded_strategies\": [\n"
      "    \"builtin/common.strategies\"\n"
      "  ],\n"
      "  \"status\": \"unproved\",\n"
      "  \"diagnostics\": [],\n"
      "  \"assertions\": null,\n"
      "  \"verification_conditions\": [\n"
      "    {\n"
      "      \"function\": \"f\",\n"
      "      \"conditions\": {\n" +
      common +
      "        \"spec_entailment\": {\n"
      "          \"total\": 1,\n"
      "          \"auto_solved\": 0,\n"
      "          \"manual_obligations\": [\n"
      "            {\n"
      "              \"kind\": \"spec_entailment\",\n"
      "              \"location\": {\n"
      "                \"file\": \"prog.c\",\n"
      "                \"line\": 12,\n"
      "                \"column\": 0\n"
      "              },\n"
      "              \"summary\": \"Cannot automatically prove a function spec entailment.\",\n"
      "              \"goal_name\": \"f_derive_low_by_high\",\n"
      "              \"base_spec\": {\n"
      "                \"label\": \"high\",\n"
      "                \"pre\": \"\",\n"
      "                \"post\": \"\"\n"
      "              },\n"
      "              \"derived_spec\": {\n"
      "                \"label\": \"low\",\n"
      "                \"pre\": \"\",\n"
      "                \"post\": \"\"\n"
      "              },\n"
      "              \"comment\": \"low derived_by high\",\n"
      "              \"goal\": \"f_derive_low_by_high\\n\\nSource Require:\\n\\nSource "
      "Ensure:\\n\\n"
      "Target Require:\\n\\nTarget Ensure:\\n\"\n"
      "            }\n"
      "          ]\n"
      "        }\n"
      "      }\n"
      "    },\n"
      "    {\n"
      "      \"function\": \"g\",\n"
      "      \"conditions\": {\n" +
      common +
      "        \"spec_entailment\": {\n"
      "          \"total\": 1,\n"
      "          \"auto_solved\": 1,\n"
      "          \"manual_obligations\": []\n"
      "        }\n"
      "      }\n"
      "    }\n"
      "  ]\n"
      "}";
  EXPECT_EQ(Json(r.get()), want);
}

TEST(VerifyReportDeathTest, PrintJsonWritesToStdout) {
  ChildResult r = RunInChild([] {
    VerifyReport *report = VerifyReportNew("x.c");
    VerifyReportAddDiagnostic(report, DiagnosticNewWarningOfKind(nullptr, nullptr, 2, 3, 9));
    VerifyReportPrintJson(report);
    VerifyReportFree(report);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"file\": \"x.c\",\n"
            "  \"function\": null,\n"
            "  \"loaded_strategies\": [],\n"
            "  \"status\": \"proved\",\n"
            "  \"diagnostics\": [\n"
            "    {\n"
            "      \"severity\": \"warning\",\n"
            "      \"kind\": \"internal\",\n"
            "      \"message\": \"\",\n"
            "      \"location\": {\n"
            "        \"file\": null,\n"
            "        \"line\": 2,\n"
            "        \"column\": 3\n"
            "      },\n"
            "      \"details\": []\n"
            "    }\n"
            "  ],\n"
            "  \"assertions\": null,\n"
            "  \"verification_conditions\": []\n"
            "}");
}

}  // namespace
