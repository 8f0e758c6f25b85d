#include "SymExec/VerifyReport.h"

#include <cstdlib>
#include <cstring>

#include "common/memory.h"

namespace {

#define REPORT_CHECK(cond) ORVO_CHECK_AT("SymExec/VerifyReport", cond)

void ReplaceText(char **slot, const char *text) {
  char *copy = xstrdup(text);
  free(*slot);
  *slot = copy;
}

bool ChainHolds(const Diagnostic *chain, const Diagnostic *d) {
  for (; chain != nullptr; chain = chain->next)
    if (chain == d) return true;
  return false;
}

Diagnostic *FirstError(const VerifyReport *report) {
  for (Diagnostic *d = report->diagnostics; d != nullptr; d = d->next)
    if (d->severity == DIAG_ERROR) return d;
  return nullptr;
}

// Adds one detached diagnostic.
void AddOne(VerifyReport *report, Diagnostic *d) {
  Diagnostic *first = d->severity == DIAG_ERROR ? FirstError(report) : nullptr;
  if (first == nullptr) {
    report->diagnostics = DiagnosticListAppend(report->diagnostics, d);
    return;
  }
  first->kind = d->kind;
  if (d->message != nullptr) ReplaceText(&first->message, d->message);
  if (d->file != nullptr) ReplaceText(&first->file, d->file);
  first->line = d->line;
  first->column = d->column;
  first->notes = StringListConcat(first->notes, d->notes);
  d->notes = nullptr;
  DiagnosticFree(d);
}

bool HoldsDerivation(const VerifyReport *report, const SpecDerivation *derivation) {
  for (const SpecDerivation *s = report->derivations; s != nullptr; s = s->next)
    if (s == derivation) return true;
  return false;
}

// Moves *from into *to when *to is empty.
template <typename T>
void FillFrom(T **to, T **from) {
  if (*to == nullptr) {
    *to = *from;
    *from = nullptr;
  }
}

// --- JSON -------------------------------------------------------------------

JsonValue *LocationJson(const char *file, int32_t line, int32_t column) {
  JsonField fields[] = {
      {"file", JsonStringOrNull(file)}, {"line", JsonInt(line)}, {"column", JsonInt(column)}};
  return JsonObjectOf(fields, 3);
}

JsonValue *DiagnosticJson(const Diagnostic *d) {
  JsonValue *details = JsonEmptyArray();
  if (d->notes != nullptr)
    for (const StringListNode *n = d->notes->head; n != nullptr; n = n->next)
      JsonArrayAppend(details, JsonString(n->str));
  JsonField fields[] = {
      {"severity", JsonString(d->severity == DIAG_WARNING ? "warning" : "error")},
      {"kind", JsonString(DiagnosticKindName(d->kind))},
      {"message", JsonString(d->message)},
      {"location", LocationJson(d->file, d->line, d->column)},
      {"details", details},
  };
  return JsonObjectOf(fields, 5);
}

JsonValue *EmptyConditionGroup() {
  JsonField fields[] = {
      {"total", JsonInt(0)}, {"auto_solved", JsonInt(0)}, {"manual_obligations", JsonEmptyArray()}};
  return JsonObjectOf(fields, 3);
}

// The conditions object of a missing witness set.
JsonValue *EmptyConditions() {
  JsonField fields[] = {
      {"entailment", EmptyConditionGroup()},        {"safety", EmptyConditionGroup()},
      {"return_entailment", EmptyConditionGroup()}, {"partial_solve", EmptyConditionGroup()},
      {"which_implies", EmptyConditionGroup()},     {"spec_entailment", EmptyConditionGroup()},
  };
  return JsonObjectOf(fields, 6);
}

// The Require or Ensure text of one side of a derivation. The lists are null
// until the assertion printers land, and a missing list prints as "".
const char *SpecText(const AssertionList *list) {
  REPORT_CHECK(list == nullptr);
  return "";
}

JsonValue *SpecJson(const char *label, const AssertionList *pre, const AssertionList *post) {
  JsonField fields[] = {{"label", JsonString(label)},
                        {"pre", JsonString(SpecText(pre))},
                        {"post", JsonString(SpecText(post))}};
  return JsonObjectOf(fields, 3);
}

JsonValue *DerivationObligation(const VerifyReport *report, const SpecDerivation *s) {
  const SourceLocation *loc = s->location;
  const char *file = loc != nullptr && loc->file != nullptr ? loc->file : report->file;
  char *goal = xformat(
      "%s\n\nSource Require:\n%s\nSource Ensure:\n%s\nTarget Require:\n%s\nTarget Ensure:\n%s",
      s->goalName != nullptr ? s->goalName : "", SpecText(s->sourcePre), SpecText(s->sourcePost),
      SpecText(s->targetPre), SpecText(s->targetPost));
  JsonField fields[] = {
      {"kind", JsonString("spec_entailment")},
      {"location",
       LocationJson(file, loc != nullptr ? loc->line : 0, loc != nullptr ? loc->column : 0)},
      {"summary", JsonString("Cannot automatically prove a function spec entailment.")},
      {"goal_name", JsonStringOrNull(s->goalName)},
      {"base_spec", SpecJson(s->sourceSpec, s->sourcePre, s->sourcePost)},
      {"derived_spec", SpecJson(s->targetSpec, s->targetPre, s->targetPost)},
      {"comment", JsonStringOrNull(s->comment)},
      {"goal", JsonString(goal)},
  };
  free(goal);
  return JsonObjectOf(fields, 8);
}

JsonValue *DerivationJson(const VerifyReport *report, const SpecDerivation *s) {
  JsonValue *obligations = JsonEmptyArray();
  if (s->solved == 0) JsonArrayAppend(obligations, DerivationObligation(report, s));
  JsonField group[] = {{"total", JsonInt(1)},
                       {"auto_solved", JsonInt(s->solved != 0 ? 1 : 0)},
                       {"manual_obligations", obligations}};
  JsonValue *conditions = EmptyConditions();
  JsonObjectSet(conditions, "spec_entailment", JsonObjectOf(group, 3));
  JsonField fields[] = {{"function", JsonStringOrNull(s->function)}, {"conditions", conditions}};
  return JsonObjectOf(fields, 2);
}

const char *ComputedStatus(const VerifyReport *report) {
  if (FirstError(report) != nullptr || StrEqual(report->status, "failed")) return "failed";
  for (const SpecDerivation *s = report->derivations; s != nullptr; s = s->next)
    if (s->solved == 0) return "unproved";
  return "proved";
}

}  // namespace

namespace {

VerifyReport *current_report = nullptr;

// The diagnostics module's way into the process-wide report.
void SinkAdd(Diagnostic *diagnostic) { VerifyReportAddDiagnostic(VerifyReportCurrent(), diagnostic); }
void SinkSetFile(const char *file) { VerifyReportSetFile(VerifyReportCurrent(), file); }
void SinkSetStatus(const char *status) { VerifyReportSetStatus(VerifyReportCurrent(), status); }
void SinkPrintJson() { VerifyReportPrintJson(VerifyReportCurrent()); }
void SinkPrintErrorDetails(FILE *out) { VerifyReportPrintErrorDetails(VerifyReportCurrent(), out); }

const DiagnosticSink kReportSink = {SinkAdd, SinkSetFile, SinkSetStatus, SinkPrintJson,
                                    SinkPrintErrorDetails};

}  // namespace

VerifyReport *VerifyReportCurrent() {
  if (current_report == nullptr) {
    current_report = VerifyReportNew(nullptr);
    VerifyReportInstallSink();
  }
  return current_report;
}

void VerifyReportInstallSink() { SetDiagnosticSink(&kReportSink); }

void VerifyReportReset() {
  VerifyReportFree(current_report);
  current_report = nullptr;
  VerifyReportInstallSink();
}

VerifyReport *VerifyReportNew(const char *file) {
  VerifyReport *report = static_cast<VerifyReport *>(xmalloc(sizeof(VerifyReport)));
  VerifyReportInit(report, file);
  return report;
}

void VerifyReportInit(VerifyReport *report, const char *file) {
  if (report == nullptr) return;
  memset(report, 0, sizeof(VerifyReport));
  report->file = xstrdup(file);
  report->status = xstrdup("success");
  report->loadedStrategies = StringListNew();
}

void VerifyReportFree(VerifyReport *report) {
  if (report == nullptr) return;
  REPORT_CHECK(report->outcome == nullptr);
  REPORT_CHECK(report->vcEntries == nullptr);
  free(report->file);
  free(report->function);
  free(report->status);
  StringListFree(report->loadedStrategies);
  DiagnosticListFree(report->diagnostics);
  SpecDerivationListFree(report->derivations);
  free(report);
}

void VerifyReportSetFile(VerifyReport *report, const char *file) {
  if (report != nullptr) ReplaceText(&report->file, file);
}

void VerifyReportSetFunction(VerifyReport *report, const char *name) {
  if (report != nullptr) ReplaceText(&report->function, name);
}

void VerifyReportSetStatus(VerifyReport *report, const char *status) {
  if (report != nullptr && status != nullptr) ReplaceText(&report->status, status);
}

void VerifyReportAddLoadedStrategy(VerifyReport *report, const char *name) {
  if (report == nullptr || name == nullptr) return;
  for (const StringListNode *n = report->loadedStrategies->head; n != nullptr; n = n->next)
    if (StrEqual(n->str, name)) return;
  report->loadedStrategies = StringListAppend(xstrdup(name), report->loadedStrategies);
}

void VerifyReportAddDiagnostic(VerifyReport *report, Diagnostic *diagnostic) {
  if (report == nullptr || diagnostic == nullptr) return;
  // A record the chain already holds would link a cycle.
  if (ChainHolds(report->diagnostics, diagnostic)) return;
  // A chain is added one record at a time, so a merged error loses none of its successors.
  while (diagnostic != nullptr) {
    Diagnostic *next = diagnostic->next;
    diagnostic->next = nullptr;
    AddOne(report, diagnostic);
    diagnostic = next;
  }
}

void VerifyReportClearDiagnostics(VerifyReport *report) {
  if (report == nullptr) return;
  DiagnosticListFree(report->diagnostics);
  report->diagnostics = nullptr;
  free(report->status);
  report->status = nullptr;
}

void VerifyReportPrintErrorDetails(const VerifyReport *report, FILE *out) {
  if (report == nullptr || out == nullptr) return;
  const Diagnostic *error = FirstError(report);
  if (error == nullptr || error->notes == nullptr) return;
  for (const StringListNode *n = error->notes->head; n != nullptr; n = n->next)
    if (n->str != nullptr) fputs(n->str, out);
}

SpecDerivation *SpecDerivationNew(const char *function, const char *targetSpec,
                                  const char *sourceSpec, int32_t line, int32_t endLine,
                                  int32_t solved, const AssertionList *targetPre,
                                  const AssertionList *targetPost, const AssertionList *sourcePre,
                                  const AssertionList *sourcePost) {
  // Copying assertion lists needs the assertion layer; until it lands none are given.
  REPORT_CHECK(targetPre == nullptr && targetPost == nullptr);
  REPORT_CHECK(sourcePre == nullptr && sourcePost == nullptr);
  SpecDerivation *s = static_cast<SpecDerivation *>(xmalloc(sizeof(SpecDerivation)));
  memset(s, 0, sizeof(SpecDerivation));
  s->location = static_cast<SourceLocation *>(xmalloc(sizeof(SourceLocation)));
  *s->location = SourceLocation{nullptr, line, 0};
  s->function = xstrdup(function);
  s->solved = solved;
  s->goalName = xformat("%s_derive_%s_by_%s", function != nullptr ? function : "function",
                        targetSpec != nullptr ? targetSpec : "target",
                        sourceSpec != nullptr ? sourceSpec : "source");
  s->sourceSpec = xstrdup(sourceSpec);
  s->targetSpec = xstrdup(targetSpec);
  s->comment = xformat("%s derived_by %s", targetSpec != nullptr ? targetSpec : "<target>",
                       sourceSpec != nullptr ? sourceSpec : "<source>");
  s->endLine = endLine;
  return s;
}

void SpecDerivationFree(SpecDerivation *s) {
  if (s == nullptr) return;
  REPORT_CHECK(s->sourcePre == nullptr && s->sourcePost == nullptr);
  REPORT_CHECK(s->targetPre == nullptr && s->targetPost == nullptr);
  REPORT_CHECK(s->parameterTypes == nullptr);
  REPORT_CHECK(s->sourceTypeBinders == nullptr && s->sourceWithBinders == nullptr);
  REPORT_CHECK(s->targetTypeBinders == nullptr && s->targetWithBinders == nullptr);
  SourceLocationFree(s->location);
  free(s->function);
  free(s->goalName);
  free(s->sourceSpec);
  free(s->targetSpec);
  free(s->comment);
  free(s);
}

void SpecDerivationListFree(SpecDerivation *list) {
  while (list != nullptr) {
    SpecDerivation *next = list->next;
    SpecDerivationFree(list);
    list = next;
  }
}

void VerifyReportAddDerivation(VerifyReport *report, SpecDerivation *derivation) {
  if (report == nullptr || derivation == nullptr) return;
  // Merging a derivation into itself would free the kept entry.
  if (HoldsDerivation(report, derivation)) return;
  SpecDerivation **slot = &report->derivations;
  for (; *slot != nullptr; slot = &(*slot)->next) {
    SpecDerivation *s = *slot;
    if (!StrEqual(s->function, derivation->function) ||
        !StrEqual(s->targetSpec, derivation->targetSpec) ||
        !StrEqual(s->sourceSpec, derivation->sourceSpec))
      continue;
    FillFrom(&s->location, &derivation->location);
    if (s->location != nullptr && s->location->line == 0 && derivation->location != nullptr)
      s->location->line = derivation->location->line;
    if (s->endLine == 0) s->endLine = derivation->endLine;
    FillFrom(&s->goalName, &derivation->goalName);
    FillFrom(&s->comment, &derivation->comment);
    FillFrom(&s->sourcePre, &derivation->sourcePre);
    FillFrom(&s->sourcePost, &derivation->sourcePost);
    FillFrom(&s->targetPre, &derivation->targetPre);
    FillFrom(&s->targetPost, &derivation->targetPost);
    FillFrom(&s->parameterTypes, &derivation->parameterTypes);
    FillFrom(&s->sourceTypeBinders, &derivation->sourceTypeBinders);
    FillFrom(&s->sourceWithBinders, &derivation->sourceWithBinders);
    FillFrom(&s->targetTypeBinders, &derivation->targetTypeBinders);
    FillFrom(&s->targetWithBinders, &derivation->targetWithBinders);
    SpecDerivationFree(derivation);
    return;
  }
  derivation->next = nullptr;
  *slot = derivation;
}

JsonValue *VerifyReportToJson(const VerifyReport *report) {
  if (report == nullptr) return JsonNull();
  // The symbolic outcome and the per-function conditions join here once the
  // executor records them.
  REPORT_CHECK(report->outcome == nullptr);
  REPORT_CHECK(report->vcEntries == nullptr);
  JsonValue *strategies = JsonEmptyArray();
  if (report->loadedStrategies != nullptr)
    for (const StringListNode *n = report->loadedStrategies->head; n != nullptr; n = n->next)
      JsonArrayAppend(strategies, JsonString(n->str));
  JsonValue *diagnostics = JsonEmptyArray();
  for (const Diagnostic *d = report->diagnostics; d != nullptr; d = d->next)
    JsonArrayAppend(diagnostics, DiagnosticJson(d));
  JsonValue *conditions = JsonEmptyArray();
  for (const SpecDerivation *s = report->derivations; s != nullptr; s = s->next)
    JsonArrayAppend(conditions, DerivationJson(report, s));
  JsonField fields[] = {
      {"schema_version", JsonInt(1)},
      {"file", JsonStringOrNull(report->file)},
      {"function", JsonStringOrNull(report->function)},
      {"loaded_strategies", strategies},
      {"status", JsonString(ComputedStatus(report))},
      {"diagnostics", diagnostics},
      {"assertions", JsonNull()},
      {"verification_conditions", conditions},
  };
  return JsonObjectOf(fields, 8);
}

void VerifyReportPrintJson(const VerifyReport *report) {
  JsonValue *json = VerifyReportToJson(report);
  JsonPrint(stdout, json);
  JsonFree(json);
  fflush(stdout);
}
