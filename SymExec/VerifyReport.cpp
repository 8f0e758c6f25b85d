/*
 * Gathers what one run learns (diagnostics, written derivations, per-function obligations, a
 * statement outcome) into one process-wide record, and turns it into a status word and a JSON
 * document. Facts arrive through the diagnostic sink, the strategy loader's hook and the semantic
 * hooks, and through direct calls from the driver. Additions are merged on the way in, so an added
 * diagnostic or derivation belongs to the report and may be freed at once. Printing comes last and
 * needs the borrowed environment to be alive for outcomes and unsolved derivations. A function
 * entry must join the report before its witnesses are set, because joining decides whether they
 * keep their texts.
 */
#include "SymExec/VerifyReport.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/state_list.h"
#include "assertions/user_format.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "frontend/parse_render.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/renaming.h"
#include "semantics/report_hooks.h"
#include "strategy/strategy_load.h"

namespace {

// The copy is made before the old string is freed, so text may be the very string the slot holds.
void ReplaceText(char **slot, const char *text) {
  char *copy = xstrdup(text);
  free(*slot);
  *slot = copy;
}

// Compares addresses, not contents: another record with the same message does not count as held.
bool ChainHolds(const Diagnostic *chain, const Diagnostic *d) {
  for (; chain != nullptr; chain = chain->next)
    if (chain == d) return true;
  return false;
}

// Since AddOne folds later errors into the first, a chain built through it has at most one error,
// and this finds it.
Diagnostic *FirstError(const VerifyReport *report) {
  for (Diagnostic *d = report->diagnostics; d != nullptr; d = d->next)
    if (d->severity == DIAG_ERROR) return d;
  return nullptr;
}

// Adds one detached diagnostic.
void AddOne(VerifyReport *report, Diagnostic *d) {
  // A warning never looks for an error to merge with; it takes the append path below, as the first
  // error does.
  Diagnostic *first = d->severity == DIAG_ERROR ? FirstError(report) : nullptr;
  if (first == nullptr) {
    report->diagnostics = DiagnosticListAppend(report->diagnostics, d);
    return;
  }
  // A later error overwrites the first in place while the notes pile up. Error A with note x
  // followed by error B with note y leaves one record with B's message and the notes x and y.
  first->kind = d->kind;
  // A missing message or file keeps the earlier text, while kind, line and column are taken over
  // whatever they hold.
  if (d->message != nullptr) ReplaceText(&first->message, d->message);
  if (d->file != nullptr) ReplaceText(&first->file, d->file);
  first->line = d->line;
  first->column = d->column;
  first->notes = StringListConcat(first->notes, d->notes);
  // The notes now belong to first; left here, they would be freed along with d.
  d->notes = nullptr;
  DiagnosticFree(d);
}

// Tests identity by address. Entries that merely have equal names are handled by the merge in
// VerifyReportAddDerivation.
bool HoldsDerivation(const VerifyReport *report, const SpecDerivation *derivation) {
  for (const SpecDerivation *s = report->derivations; s != nullptr; s = s->next)
    if (s == derivation) return true;
  return false;
}

// Moves *from into *to when *to is empty.
template <typename T>
void FillFrom(T **to, T **from) {
  // The source pointer must be cleared because the donor record is freed afterwards, which would
  // take the moved object with it.
  if (*to == nullptr) {
    *to = *from;
    *from = nullptr;
  }
}

// Moves from into to when to is empty and from is not.
void FillGroup(BinderGroup *to, BinderGroup *from) {
  // A group that already has binders stays as it is, so the first contribution wins.
  if (BinderGroupSize(to) != 0 || BinderGroupSize(from) == 0) return;
  // The struct assignment below drops whatever the target held, so even an empty group is released
  // first.
  BinderGroupFree(to);
  *to = *from;
  // The donor still goes through BinderGroupFree later, so it must end as a valid empty group that
  // no longer shares the moved contents.
  BinderGroupInit(from);
}

// Replaces group by a copy of given (null is the empty group).
void ReplaceGroup(BinderGroup *group, const BinderGroup *given) {
  // Copying before freeing keeps given readable even when it is the group being replaced.
  BinderGroup copy;
  BinderGroupCopy(&copy, given);
  BinderGroupFree(group);
  *group = copy;
}

// A null list leaves the slot untouched, unlike ReplaceGroup, where null empties the group. As
// there, the copy comes before the free.
void ReplaceList(AssertionList **slot, const AssertionList *given) {
  if (given == nullptr) return;
  AssertionList *copy = AssertionListDeepCopy(given);
  AssertionListFree(*slot);
  *slot = copy;
}

// One binding in one branch is enough; SideTexts uses the answer to choose the format for a whole
// specification.
bool ListHasAsmBinding(const AssertionList *list) {
  for (; list != nullptr; list = list->next)
    if (list->assertion != nullptr && LocalHasAsmBinding(list->assertion->local_list)) return true;
  return false;
}

// Called only once there is something to print, so a report with no outcome and no unsolved
// derivation can be rendered without an environment. VerifyReportPrintUnproved relies on this.
SymbolEnv *PrintingEnv(const VerifyReport *report, const char *what) {
  if (report->env == nullptr)
    FatalInternalError("VerifyReportToJson: printing %s needs the run's environment", what);
  return report->env;
}

// A non-empty table is enough for ComputedStatus to answer unproved where it would otherwise say
// proved or nothing verified.
bool EnvHasAsmUnit(const SymbolEnv *env) {
  return env != nullptr && env->tables.asm_units != nullptr && env->tables.asm_units->count != 0;
}

// A text of a dispatch or printer, "" for none; the text is freed.
JsonValue *TakeString(char *text) {
  // The text is freed right after, so the JSON value has to hold its own copy.
  JsonValue *value = JsonString(text);
  free(text);
  return value;
}

// --- JSON -------------------------------------------------------------------

JsonValue *LocationJson(const char *file, int32_t line, int32_t column) {
  JsonField fields[] = {
      {"file", JsonStringOrNull(file)}, {"line", JsonInt(line)}, {"column", JsonInt(column)}};
  // The count is passed by hand and must follow the array when a field is added or removed; the
  // same goes for the other JsonObjectOf calls.
  return JsonObjectOf(fields, 3);
}

JsonValue *SourceLocationJson(const SourceLocation *loc) {
  if (loc == nullptr) return LocationJson(nullptr, 0, 0);
  return LocationJson(loc->file, loc->line, loc->column);
}

// The notes become the details array, which is empty rather than absent when there are none. Any
// severity other than DIAG_WARNING is printed as an error.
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

// ---- "assertions" ----

const char *BranchName(const Assertion *a) {
  // The result is borrowed, either from the assertion or from a literal, and must not be freed.
  // Several branches may share the name "unnamed", so it is no key.
  return a != nullptr && a->branch_name != nullptr ? a->branch_name : "unnamed";
}

// A null label leaves the label key out, as for the normal, break and continue lists. GotoJson
// turns a missing label into an empty string so that its elements keep the key.
JsonValue *NamedAssertionJson(const char *label, Assertion *a, SymbolEnv *env) {
  JsonValue *name = JsonString(BranchName(a));
  JsonValue *text = TakeString(AssertionToStr(a, env));
  if (label == nullptr) {
    JsonField fields[] = {{"name", name}, {"assertion", text}};
    return JsonObjectOf(fields, 2);
  }
  JsonField fields[] = {{"label", JsonString(label)}, {"name", name}, {"assertion", text}};
  return JsonObjectOf(fields, 3);
}

JsonValue *AssertionListJson(AssertionList *list, SymbolEnv *env) {
  JsonValue *array = JsonEmptyArray();
  for (; list != nullptr; list = list->next)
    JsonArrayAppend(array, NamedAssertionJson(nullptr, list->assertion, env));
  return array;
}

// NOTE: ReturnStateToStr shows, in most formats, a state with every later
// one of its list; each element prints a detached view of its own node so
// it never shows other branches.
JsonValue *ReturnsJson(ReturnGroupList *groups, SymbolEnv *env) {
  // Groups are flattened in order: a group of two states followed by a group of one gives an array
  // of three, with no mark where one group ends.
  JsonValue *array = JsonEmptyArray();
  for (; groups != nullptr; groups = groups->next) {
    for (ReturnStateList *s = groups->states; s != nullptr; s = s->next) {
      // This is a shallow copy: its pointers still belong to the list, so nothing reached through
      // it may be freed here.
      ReturnStateList one = *s;
      one.next = nullptr;
      JsonField fields[] = {{"name", JsonString(BranchName(s->assertion))},
                            {"assertion", TakeString(ReturnStateToStr(&one, env))}};
      JsonArrayAppend(array, JsonObjectOf(fields, 2));
    }
  }
  return array;
}

JsonValue *GotoJson(LabelStateList *labels, SymbolEnv *env) {
  // Each pair of label and branch makes one element, so a label with three branches appears three
  // times under the same label text.
  JsonValue *array = JsonEmptyArray();
  for (; labels != nullptr; labels = labels->next)
    for (AssertionList *l = labels->list; l != nullptr; l = l->next)
      JsonArrayAppend(array, NamedAssertionJson(labels->label != nullptr ? labels->label : "",
                                                l->assertion, env));
  return array;
}

JsonValue *OutcomeJson(const VerifyReport *report) {
  const StmtOutcome *o = report->outcome;
  // No outcome and an outcome whose five parts are all empty both print as JSON null. The test
  // comes before the environment is asked for, so neither case needs one.
  if (o == nullptr ||
      (o->normal == nullptr && o->break_list == nullptr && o->continue_list == nullptr &&
       o->labels == nullptr && o->returns == nullptr))
    return JsonNull();
  SymbolEnv *env = PrintingEnv(report, "the outcome");
  JsonField fields[] = {
      {"nrm", AssertionListJson(o->normal, env)},
      {"brk", AssertionListJson(o->break_list, env)},
      {"cnt", AssertionListJson(o->continue_list, env)},
      {"ret", ReturnsJson(o->returns, env)},
      {"goto", GotoJson(o->labels, env)},
  };
  return JsonObjectOf(fields, 5);
}

// ---- Conditions ----

const char *Summary(const char *kind) { return VerifyObligationSummary(kind); }

}  // namespace

// Shared by the JSON obligations and the driver's text output. The result is a literal that must
// not be freed. An unknown or null kind gets the general sentence, so a new kind needs a row here
// to have its own wording.
const char *VerifyObligationSummary(const char *kind) {
  struct Row {
    const char *kind;
    const char *summary;
  };
  static const Row kRows[] = {
      {"safety", "Cannot automatically prove a safety condition."},
      {"entailment", "Cannot automatically prove an assertion entailment."},
      {"return_entailment",
       "Cannot automatically prove that a return path satisfies the postcondition."},
      {"partial_solve", "Cannot automatically complete a partial assertion."},
      {"which_implies", "Cannot automatically prove a which-implies obligation."},
      {"spec_entailment", "Cannot automatically prove a function spec entailment."},
  };
  for (const Row &row : kRows)
    if (kind != nullptr && strcmp(row.kind, kind) == 0) return row.summary;
  return "Cannot automatically prove this verification condition.";
}

namespace {

JsonValue *ObligationJson(const char *kind, const PrintableWitness *w) {
  // Source P and target Q give three lines: P, then |--, then Q. A missing side becomes an empty
  // line, and TakeString below frees the buffer.
  char *goal = xformat("%s\n|--\n%s", w->source != nullptr ? w->source : "",
                       w->target != nullptr ? w->target : "");
  JsonField fields[] = {
      {"kind", JsonString(kind)},
      {"location", SourceLocationJson(w->location)},
      {"summary", JsonString(Summary(kind))},
      {"goal_name", JsonNull()},
      {"goal", TakeString(goal)},
  };
  return JsonObjectOf(fields, 5);
}

// The obligations array becomes part of the returned object, so the caller must not free it or use
// it elsewhere.
JsonValue *ConditionGroup(int32_t total, int32_t solved, JsonValue *obligations) {
  JsonField fields[] = {{"total", JsonInt(total)},
                        {"auto_solved", JsonInt(solved)},
                        {"manual_obligations", obligations}};
  return JsonObjectOf(fields, 3);
}

// One pass fills the counts and the list, so the list's length is total minus auto_solved. Results
// 1, 0, 1 give total 3, auto_solved 2 and one manual obligation.
JsonValue *WitnessGroup(const char *kind, const PrintableWitness *list) {
  int32_t total = 0, solved = 0;
  JsonValue *obligations = JsonEmptyArray();
  for (const PrintableWitness *w = list; w != nullptr; w = w->next) {
    total++;
    if (w->result != 0) {
      solved++;
    } else {
      JsonArrayAppend(obligations, ObligationJson(kind, w));
    }
  }
  return ConditionGroup(total, solved, obligations);
}

// The conditions object of a printable set; a missing set has none.
JsonValue *ConditionsJson(const PrintableWitnessSet *set) {
  // A zeroed set has null lists, so its groups come out as 0, 0 and an empty array and the object
  // keeps its six keys. DerivationJson starts from this empty form.
  PrintableWitnessSet none{};
  if (set == nullptr) set = &none;
  // asm_obligations has no group here although ComputedStatus counts it, so a report can be
  // unproved with no manual obligation listed. The spec_entailment group stays at zero for
  // functions, as derivations get entries of their own.
  JsonField fields[] = {
      {"entailment", WitnessGroup("entailment", set->entail)},
      {"safety", WitnessGroup("safety", set->safety)},
      {"return_entailment", WitnessGroup("return_entailment", set->return_check)},
      {"partial_solve", WitnessGroup("partial_solve", set->partial_solve)},
      {"which_implies", WitnessGroup("which_implies", set->which_implies)},
      {"spec_entailment", ConditionGroup(0, 0, JsonEmptyArray())},
  };
  return JsonObjectOf(fields, 6);
}

JsonValue *EntryJson(const FunctionVCEntry *entry) {
  JsonField fields[] = {{"function", JsonStringOrNull(entry->function)},
                        {"conditions", ConditionsJson(entry->witnesses)}};
  return JsonObjectOf(fields, 2);
}

// Entries from the last linked to the first.
void AppendEntries(JsonValue *array, const ReportList *list) {
  // The list links forward only, so its nodes are first gathered in an array and then walked from
  // the end. Entries linked as A, B, C are printed as C, B, A.
  int32_t n = 0;
  for (const ReportList *l = list; l != nullptr; l = l->next) n++;
  // The extra slot keeps the size above zero for an empty list.
  const ReportList **nodes =
      static_cast<const ReportList **>(xmalloc(sizeof(ReportList *) * (n + 1)));
  int32_t i = 0;
  for (const ReportList *l = list; l != nullptr; l = l->next) nodes[i++] = l;
  while (i > 0)
    JsonArrayAppend(array, EntryJson(static_cast<const FunctionVCEntry *>(nodes[--i]->value)));
  // Only the array goes; the nodes and their entries stay with their owner.
  free(nodes);
}

// ---- Derivations ----

struct SpecTexts {
  // Both texts are heap strings, released by DerivationObligation once its JSON is built.
  char *pre;
  char *post;
};

// The Require and Ensure texts of one side: the inner format when an
// assertion of either list has an inline-assembly binding (the user format
// cannot show those), else the user-level specification rebuilt.
SpecTexts SideTexts(const VerifyReport *report, AssertionList *pre, AssertionList *post,
                    const BinderGroup *params, const BinderGroup *ret, const CTypeList *types) {
  // Neither list is there when no specification was attached to this side. Heap copies of the
  // empty string let the caller free every result alike, and no environment is needed.
  if (pre == nullptr && post == nullptr) return SpecTexts{xstrdup(""), xstrdup("")};
  SymbolEnv *env = PrintingEnv(report, "a derivation");
  // A binding in one list switches both texts, so Require and Ensure of one side are never shown
  // in different formats.
  if (ListHasAsmBinding(pre) || ListHasAsmBinding(post))
    return SpecTexts{AssertionListToStrInner(pre, env), AssertionListToStrInner(post, env)};
  // Either result may stay null, which is printed as an empty text.
  ParsedAssertion *require = nullptr, *ensure = nullptr;
  FuncSpecToUserAssertions(pre, post, const_cast<BinderGroup *>(params), types,
                           const_cast<BinderGroup *>(ret), env, &require, &ensure);
  SpecTexts texts{require != nullptr ? ParsedAssertionToLinesString(require) : xstrdup(""),
                  ensure != nullptr ? ParsedAssertionToLinesString(ensure) : xstrdup("")};
  // The parsed forms are temporary; the strings were rendered from them above, so they can go now.
  ParsedAssertionFree(require);
  ParsedAssertionFree(ensure);
  return texts;
}

// Borrows the texts: the caller still owns and frees them.
JsonValue *SpecJson(const char *label, const SpecTexts &texts) {
  JsonField fields[] = {{"label", JsonString(label)},
                        {"pre", JsonString(texts.pre)},
                        {"post", JsonString(texts.post)}};
  return JsonObjectOf(fields, 3);
}

// The source side is the specification derived from and is printed as base_spec; the target side
// is the derived one, printed as derived_spec. Both are rendered with the same parameter types,
// which VerifyReportAttachSpecToDerivations checks for agreement.
JsonValue *DerivationObligation(const VerifyReport *report, const SpecDerivation *s) {
  SpecTexts source = SideTexts(report, s->sourcePre, s->sourcePost, &s->sourceParamGroup,
                               &s->sourceReturnGroup, s->parameterTypes);
  SpecTexts target = SideTexts(report, s->targetPre, s->targetPost, &s->targetParamGroup,
                               &s->targetReturnGroup, s->parameterTypes);
  const SourceLocation *loc = s->location;
  // SpecDerivationNew stores locations without a file name, so such a record is reported against
  // the report's own file.
  const char *file = loc != nullptr && loc->file != nullptr ? loc->file : report->file;
  char *goal = xformat(
      "%s\n\nSource Require:\n%s\nSource Ensure:\n%s\nTarget Require:\n%s\nTarget Ensure:\n%s",
      s->goalName != nullptr ? s->goalName : "", source.pre, source.post, target.pre, target.post);
  JsonField fields[] = {
      {"kind", JsonString("spec_entailment")},
      {"location",
       LocationJson(file, loc != nullptr ? loc->line : 0, loc != nullptr ? loc->column : 0)},
      {"summary", JsonString(Summary("spec_entailment"))},
      {"goal_name", JsonStringOrNull(s->goalName)},
      {"base_spec", SpecJson(s->sourceSpec, source)},
      {"derived_spec", SpecJson(s->targetSpec, target)},
      {"comment", JsonStringOrNull(s->comment)},
      {"goal", TakeString(goal)},
  };
  // The texts feed both the goal string and the two specification objects, so they can be released
  // only after the field array is complete.
  for (char *text : {source.pre, source.post, target.pre, target.post}) free(text);
  return JsonObjectOf(fields, 8);
}

// A derivation counts as exactly one condition: solved gives total 1, auto_solved 1 and no
// obligation; unsolved gives 1, 0 and one obligation.
JsonValue *DerivationJson(const VerifyReport *report, const SpecDerivation *s) {
  JsonValue *obligations = JsonEmptyArray();
  // Only an unsolved derivation has its specifications rendered, so a solved one needs no
  // environment.
  if (s->solved == 0) JsonArrayAppend(obligations, DerivationObligation(report, s));
  JsonValue *conditions = ConditionsJson(nullptr);
  // This takes the place of the zero group that ConditionsJson stored under the same key; the
  // other five groups stay at zero.
  JsonObjectSet(conditions, "spec_entailment",
                ConditionGroup(1, s->solved != 0 ? 1 : 0, obligations));
  JsonField fields[] = {{"function", JsonStringOrNull(s->function)}, {"conditions", conditions}};
  return JsonObjectOf(fields, 2);
}

StmtOutcome *OutcomeOfState(const SymState *state) {
  // A null state gives an outcome with nothing in it, not a null outcome; OutcomeJson prints both
  // as null.
  if (state == nullptr) return StmtOutcomeNew(nullptr, nullptr, nullptr, nullptr);
  switch (state->t) {
    case NORMAL:
      return StmtOutcomeNew(AssertionListDeepCopy(state->normal), nullptr, nullptr, nullptr);
    case WITH_VAL:
      return StmtOutcomeNew(nullptr, nullptr, nullptr, ReturnGroupListDeepCopy(state->with_val));
  }
  // The switch has no default, so a state kind without a case above ends here as an internal
  // error.
  FatalInternalError("VerifyReportSetOutcome: unknown state kind %u",
                     static_cast<unsigned>(state->t));
}

int32_t UnprovedCount(const PrintableWitness *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next)
    if (list->result == 0) n++;
  return n;
}

// The order of the tests is the order of precedence: failed, then unproved, then nothing verified,
// then proved. One error together with three open obligations is therefore failed.
const char *ComputedStatus(const VerifyReport *report) {
  // The stored status matters only when it is "failed". The initial "success" is never returned,
  // since the word is worked out anew on each call.
  if (FirstError(report) != nullptr || StrEqual(report->status, "failed")) return "failed";
  int32_t unproved = 0;
  for (const ReportList *l = report->vcEntries; l != nullptr; l = l->next) {
    const PrintableWitnessSet *set = static_cast<const FunctionVCEntry *>(l->value)->witnesses;
    // An entry is linked before its function runs, so its set can still be missing; it then adds
    // nothing to the sum.
    if (set == nullptr) continue;
    // Only zero or not zero matters in the end: one asm obligation with no other open condition
    // already makes the run unproved.
    unproved += set->asm_obligations + UnprovedCount(set->entail) + UnprovedCount(set->safety) +
                UnprovedCount(set->return_check) + UnprovedCount(set->which_implies) +
                UnprovedCount(set->partial_solve);
  }
  // Derivations are kept apart from the function entries, so they have to be added to the sum
  // separately.
  for (const SpecDerivation *s = report->derivations; s != nullptr; s = s->next)
    if (s->solved == 0) unproved++;
  if (unproved != 0 || EnvHasAsmUnit(report->env)) return "unproved";
  // A run that checked no function has proved nothing.
  return report->verifiesFunctions != 0 && report->vcEntries == nullptr ? "nothing verified"
                                                                         : "proved";
}

}  // namespace

// The driver's RESULT line reads this, and the JSON status field uses the same ComputedStatus,
// which is what keeps the two outputs in step.
const char *VerifyReportStatus(const VerifyReport *report) { return ComputedStatus(report); }

// ---- Small list operations -----------------------------------------------------

ReportPair *newReportPair(void *first, void *second) {
  ReportPair *pair = static_cast<ReportPair *>(xmalloc(sizeof(ReportPair)));
  pair->first = first;
  pair->second = second;
  return pair;
}

// Links the chains in place without copying nodes, so both arguments are part of the result
// afterwards.
ReportList *chainConcat(ReportList *first, ReportList *second) {
  if (first == nullptr) return second;
  // Appending a chain to itself would make its last node point at its first, and later walks would
  // not end. Only equal heads are caught, so second must not start inside first.
  if (second == nullptr || second == first) return first;
  ReportList *last = first;
  while (last->next != nullptr) last = last->next;
  last->next = second;
  return first;
}

// Turns the links round in place: 1, 2, 3 becomes 3, 2, 1. The caller's old head is then the last
// node, so the returned pointer must be used instead.
ReportList *chainReverse(ReportList *list) {
  ReportList *reversed = nullptr;
  while (list != nullptr) {
    ReportList *next = list->next;
    list->next = reversed;
    reversed = list;
    list = next;
  }
  return reversed;
}

// The pair's first member serves as the list head and its second is ignored. A null pair or value
// returns null and changes nothing, so a null result does not mean that the list is empty.
ReportList *reportListPrepend(ReportPair *record, void *value) {
  if (record == nullptr || value == nullptr) return nullptr;
  ReportList *node = static_cast<ReportList *>(xmalloc(sizeof(ReportList)));
  node->value = value;
  node->next = static_cast<ReportList *>(record->first);
  record->first = node;
  return node;
}

// Returns the new head and also stores it in the pair. Passing the current head as the chain
// leaves the list as it is.
ReportList *reportListAppendChain(ReportPair *record, ReportList *chain) {
  if (record == nullptr) return nullptr;
  ReportList *head = static_cast<ReportList *>(record->first);
  if (chain != head) head = chainConcat(head, chain);
  record->first = head;
  return head;
}

// Frees the nodes only. Whoever owns the values must release them first, while the list can still
// be walked, as VerifyReportFree does.
void ReportListFree(ReportList *list) {
  while (list != nullptr) {
    ReportList *next = list->next;
    free(list);
    list = next;
  }
}

// ---- The process-wide report --------------------------------------------------

namespace {

// Built on first use by VerifyReportCurrent and dropped by VerifyReportReset, after which pointers
// handed out earlier are dangling.
VerifyReport *current_report = nullptr;

// The diagnostics module's way into the process-wide report.
void SinkAdd(Diagnostic *diagnostic) {
  // Ownership passes to the report, which may merge and free the record during this call, so the
  // sender must not touch it again.
  VerifyReportAddDiagnostic(VerifyReportCurrent(), diagnostic);
}
void SinkSetFile(const char *file) { VerifyReportSetFile(VerifyReportCurrent(), file); }
void SinkSetStatus(const char *status) { VerifyReportSetStatus(VerifyReportCurrent(), status); }
void SinkPrintJson() { VerifyReportPrintJson(VerifyReportCurrent()); }
void SinkPrintErrorDetails(FILE *out) { VerifyReportPrintErrorDetails(VerifyReportCurrent(), out); }

// The initialisers are positional and must follow the member order of DiagnosticSink. The object
// is static because its address is registered and used long afterwards.
const DiagnosticSink kReportSink = {SinkAdd, SinkSetFile, SinkSetStatus, SinkPrintJson,
                                    SinkPrintErrorDetails};

// The strategy loader's way in: the files and texts it loads, in JSON output.
void NoteLoadedStrategy(const char *name) {
  // In text output nothing is recorded, so the report's list of loaded strategies stays empty
  // there.
  if (JsonOutput) VerifyReportAddLoadedStrategy(VerifyReportCurrent(), name);
}

// The semantic analysis's way in.
void NoteFunction(const char *name) { VerifyReportSetFunction(VerifyReportCurrent(), name); }
// Recorded as unsolved and without specification lists; these come later through NoteSpec.
void NoteDerivation(const char *function, const char *target_spec, const char *source_spec,
                    int32_t line, int32_t end_line) {
  VerifyReportAddDerivation(VerifyReportCurrent(),
                            SpecDerivationNew(function, target_spec, source_spec, line, end_line,
                                              0, nullptr, nullptr, nullptr, nullptr));
}
// A specification is attached only to derivations already in the report, so a derivation has to be
// noted before the specifications it names.
void NoteSpec(const char *function, const char *spec, int32_t line, int32_t end_line,
              const CTypeList *parameter_types, const BinderGroup *param_group,
              const BinderGroup *return_group, const AssertionList *pre,
              const AssertionList *post) {
  VerifyReportAttachSpecToDerivations(VerifyReportCurrent(), function, spec, line, end_line,
                                      parameter_types, param_group, return_group, pre, post);
}

const SemanticReportHooks kSemanticHooks = {NoteFunction, NoteDerivation, NoteSpec};

}  // namespace

// The first call builds a report with no file name and installs the hooks; later calls return the
// same pointer until a reset. The report stays owned here, so callers must not free it.
VerifyReport *VerifyReportCurrent() {
  if (current_report == nullptr) {
    current_report = VerifyReportNew(nullptr);
    VerifyReportInstallSink();
  }
  return current_report;
}

// Registers addresses of static objects and functions, so repeating the call changes nothing. It
// needs no existing report: the hooks create one when they first fire.
void VerifyReportInstallSink() {
  SetDiagnosticSink(&kReportSink);
  setLoadedStrategyNoteHook(NoteLoadedStrategy);
  SemanticSetReportHooks(&kSemanticHooks);
}

// No new report is made here; the next call of VerifyReportCurrent builds it.
void VerifyReportReset() {
  VerifyReportFree(current_report);
  current_report = nullptr;
  VerifyReportInstallSink();
}

// ---- Report -----------------------------------------------------------------------

VerifyReport *VerifyReportNew(const char *file) {
  VerifyReport *report = static_cast<VerifyReport *>(xmalloc(sizeof(VerifyReport)));
  VerifyReportInit(report, file);
  return report;
}

void VerifyReportInit(VerifyReport *report, const char *file) {
  if (report == nullptr) return;
  // Zero is the empty state of the lists, the environment and the flags, so only members that
  // start otherwise are set below.
  memset(report, 0, sizeof(VerifyReport));
  report->file = xstrdup(file);
  report->status = xstrdup("success");
  report->loadedStrategies = StringListNew();
  // Obligation texts are kept by default. A caller that wants results only must clear this before
  // adding entries, since each entry copies the value when it is added.
  report->witnessTexts = 1;
}

// The environment is borrowed and is not freed here. The report itself is, so it must have come
// from VerifyReportNew.
void VerifyReportFree(VerifyReport *report) {
  if (report == nullptr) return;
  free(report->file);
  free(report->function);
  free(report->status);
  StringListFree(report->loadedStrategies);
  DiagnosticListFree(report->diagnostics);
  StmtOutcomeFree(report->outcome);
  SpecDerivationListFree(report->derivations);
  // The entries go before the nodes that lead to them, because ReportListFree does not look at the
  // values.
  for (ReportList *l = report->vcEntries; l != nullptr; l = l->next)
    FunctionVCEntryFree(static_cast<FunctionVCEntry *>(l->value));
  ReportListFree(report->vcEntries);
  free(report);
}

void VerifyReportSetFile(VerifyReport *report, const char *file) {
  if (report != nullptr) ReplaceText(&report->file, file);
}

// Only the latest name is kept, so the report's function field shows the last one noted.
void VerifyReportSetFunction(VerifyReport *report, const char *name) {
  if (report != nullptr) ReplaceText(&report->function, name);
}

// Lets an empty run be told from a proved one: with this set and no entry added the status is
// nothing verified, while without it the same report would be proved.
void VerifyReportExpectFunctions(VerifyReport *report) {
  if (report != nullptr) report->verifiesFunctions = 1;
}

// A null status is ignored, so it cannot be used to clear a stored "failed";
// VerifyReportClearDiagnostics does that.
void VerifyReportSetStatus(VerifyReport *report, const char *status) {
  if (report != nullptr && status != nullptr) ReplaceText(&report->status, status);
}

// The pointer is borrowed. The driver sets it back to null before freeing its environment, so that
// the longer-lived report does not keep a dangling one.
void VerifyReportSetEnvironment(VerifyReport *report, SymbolEnv *env) {
  if (report != nullptr) report->env = env;
}

void VerifyReportAddLoadedStrategy(VerifyReport *report, const char *name) {
  if (report == nullptr || name == nullptr) return;
  // A strategy loaded twice is listed once. The walk counts on the list being present, which
  // VerifyReportInit sees to.
  for (const StringListNode *n = report->loadedStrategies->head; n != nullptr; n = n->next)
    if (StrEqual(n->str, name)) return;
  report->loadedStrategies = StringListAppend(xstrdup(name), report->loadedStrategies);
}

// Takes over the whole chain that starts at diagnostic, not just its first record.
void VerifyReportAddDiagnostic(VerifyReport *report, Diagnostic *diagnostic) {
  if (report == nullptr || diagnostic == nullptr) return;
  // A record the chain already holds would link a cycle.
  if (ChainHolds(report->diagnostics, diagnostic)) return;
  // A chain is added one record at a time, so a merged error loses none of its successors.
  while (diagnostic != nullptr) {
    // The successor must be read first, because AddOne may free the record.
    Diagnostic *next = diagnostic->next;
    // Without this cut, appending one record would bring all its successors along, and each would
    // then be added again.
    diagnostic->next = nullptr;
    AddOne(report, diagnostic);
    diagnostic = next;
  }
}

// Dropping the status as well removes an earlier "failed", so that ComputedStatus judges only by
// what is left in the report.
void VerifyReportClearDiagnostics(VerifyReport *report) {
  if (report == nullptr) return;
  DiagnosticListFree(report->diagnostics);
  report->diagnostics = nullptr;
  free(report->status);
  report->status = nullptr;
}

// Prints the notes gathered from all merged errors, as they are and with nothing put between them,
// so line ends must be part of the notes.
void VerifyReportPrintErrorDetails(const VerifyReport *report, FILE *out) {
  if (report == nullptr || out == nullptr) return;
  const Diagnostic *error = FirstError(report);
  if (error == nullptr || error->notes == nullptr) return;
  for (const StringListNode *n = error->notes->head; n != nullptr; n = n->next)
    if (n->str != nullptr) fputs(n->str, out);
}

// Stores a deep copy, so the caller may change or free the state afterwards. Earlier outcomes are
// replaced, not merged.
void VerifyReportSetOutcome(VerifyReport *report, const SymState *state) {
  if (report == nullptr) return;
  StmtOutcome *outcome = OutcomeOfState(state);
  StmtOutcomeFree(report->outcome);
  report->outcome = outcome;
}

void VerifyReportSetOutcomeCopy(VerifyReport *report, const StmtOutcome *outcome) {
  if (report == nullptr) return;
  // The copy comes before the free, so the report's own outcome may be passed in. Null clears the
  // stored outcome.
  StmtOutcome *copy = outcome != nullptr ? StmtOutcomeDeepCopy(outcome) : nullptr;
  StmtOutcomeFree(report->outcome);
  report->outcome = copy;
}

// ---- Derivations -------------------------------------------------------------------

SpecDerivation *SpecDerivationNew(const char *function, const char *targetSpec,
                                  const char *sourceSpec, int32_t line, int32_t endLine,
                                  int32_t solved, const AssertionList *targetPre,
                                  const AssertionList *targetPost, const AssertionList *sourcePre,
                                  const AssertionList *sourcePost) {
  SpecDerivation *s = static_cast<SpecDerivation *>(xmalloc(sizeof(SpecDerivation)));
  // Leaves next and parameterTypes null; the types are filled in when a specification is attached.
  memset(static_cast<void *>(s), 0, sizeof(SpecDerivation));
  // No file is stored; DerivationObligation falls back to the report's file name.
  s->location = xSourceLocationNew(nullptr, line, 0);
  s->function = xstrdup(function);
  s->solved = solved;
  // Function f with target g and source h gives f_derive_g_by_h, and the comment below reads "g
  // derived_by h". Missing names get fixed words, so both texts are complete in every case.
  s->goalName = xformat("%s_derive_%s_by_%s", function != nullptr ? function : "function",
                        targetSpec != nullptr ? targetSpec : "target",
                        sourceSpec != nullptr ? sourceSpec : "source");
  s->sourceSpec = xstrdup(sourceSpec);
  s->targetSpec = xstrdup(targetSpec);
  s->comment = xformat("%s derived_by %s", targetSpec != nullptr ? targetSpec : "<target>",
                       sourceSpec != nullptr ? sourceSpec : "<source>");
  s->endLine = endLine;
  // Deep copies, so the caller keeps ownership of its four lists.
  s->sourcePre = AssertionListDeepCopy(sourcePre);
  s->sourcePost = AssertionListDeepCopy(sourcePost);
  s->targetPre = AssertionListDeepCopy(targetPre);
  s->targetPost = AssertionListDeepCopy(targetPost);
  BinderGroupInit(&s->sourceParamGroup);
  BinderGroupInit(&s->sourceReturnGroup);
  BinderGroupInit(&s->targetParamGroup);
  BinderGroupInit(&s->targetReturnGroup);
  return s;
}

// Frees one record and leaves its successors alone; SpecDerivationListFree walks a chain.
void SpecDerivationFree(SpecDerivation *s) {
  if (s == nullptr) return;
  SourceLocationFree(s->location);
  free(s->function);
  free(s->goalName);
  free(s->sourceSpec);
  free(s->targetSpec);
  free(s->comment);
  AssertionListFree(s->sourcePre);
  AssertionListFree(s->sourcePost);
  AssertionListFree(s->targetPre);
  AssertionListFree(s->targetPost);
  CTypeListFree(s->parameterTypes);
  BinderGroupFree(&s->sourceParamGroup);
  BinderGroupFree(&s->sourceReturnGroup);
  BinderGroupFree(&s->targetParamGroup);
  BinderGroupFree(&s->targetReturnGroup);
  free(s);
}

void SpecDerivationListFree(SpecDerivation *list) {
  while (list != nullptr) {
    SpecDerivation *next = list->next;
    SpecDerivationFree(list);
    list = next;
  }
}

// Takes ownership of derivation: it is either linked into the report or emptied into an existing
// entry and freed, so the caller must not use it afterwards.
void VerifyReportAddDerivation(VerifyReport *report, SpecDerivation *derivation) {
  if (report == nullptr || derivation == nullptr) return;
  // Merging a derivation into itself would free the kept entry.
  if (HoldsDerivation(report, derivation)) return;
  // Holding the address of the link rather than the node means that after the loop slot is the
  // tail link, or the list head when empty, and both are filled the same way.
  SpecDerivation **slot = &report->derivations;
  for (; *slot != nullptr; slot = &(*slot)->next) {
    SpecDerivation *s = *slot;
    // Function, target and source names together form the key. An entry that agrees on all three
    // absorbs the new record, keeping its own values and taking only what it lacks.
    if (!StrEqual(s->function, derivation->function) ||
        !StrEqual(s->targetSpec, derivation->targetSpec) ||
        !StrEqual(s->sourceSpec, derivation->sourceSpec))
      continue;
    FillFrom(&s->location, &derivation->location);
    // A line of 0 counts as unknown. When FillFrom has just moved the location, the donor's
    // pointer is null and there is nothing further to copy.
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
    FillGroup(&s->sourceParamGroup, &derivation->sourceParamGroup);
    FillGroup(&s->sourceReturnGroup, &derivation->sourceReturnGroup);
    FillGroup(&s->targetParamGroup, &derivation->targetParamGroup);
    FillGroup(&s->targetReturnGroup, &derivation->targetReturnGroup);
    // Frees whatever was not moved; the helpers above left the moved members empty.
    SpecDerivationFree(derivation);
    return;
  }
  derivation->next = nullptr;
  *slot = derivation;
}

// Fills the sides of the recorded derivations that name this specification. With b derived from a
// and c derived from b, attaching b fills the target side of the first and the source side of the
// second. The arguments are copied, so the caller keeps them.
void VerifyReportAttachSpecToDerivations(VerifyReport *report, const char *function,
                                         const char *specName, int32_t line, int32_t endLine,
                                         const CTypeList *parameterTypes,
                                         const BinderGroup *paramGroup,
                                         const BinderGroup *returnGroup, const AssertionList *pre,
                                         const AssertionList *post) {
  if (report == nullptr || specName == nullptr) return;
  for (SpecDerivation *s = report->derivations; s != nullptr; s = s->next) {
    // A null function name on either side matches, so only two differing names rule an entry out.
    if (function != nullptr && s->function != nullptr && strcmp(s->function, function) != 0)
      continue;
    if (s->location == nullptr) {
      s->location = xSourceLocationNew(nullptr, 0, 0);
    }
    if (s->location->line == 0 && line != 0) s->location->line = line;
    if (s->endLine == 0 && endLine != 0) s->endLine = endLine;
    // This runs before the specification name is compared, so each specification reported for the
    // function must agree with the first one's parameter types, even if the derivation names
    // neither side after it. A mismatch ends the run.
    if (s->parameterTypes == nullptr) {
      s->parameterTypes = CTypeListCopy(parameterTypes);
    } else if (!CTypeListEqual(s->parameterTypes, parameterTypes)) {
      FatalSymexecError("Function entailment specs have inconsistent signatures");
    }
    // Two separate tests rather than an else: a specification derived from itself has to fill both
    // sides.
    if (StrEqual(s->targetSpec, specName)) {
      // Unlike the merge of two derivations, attaching overwrites lists that are already there, so
      // the latest specification given counts.
      ReplaceList(&s->targetPre, pre);
      ReplaceList(&s->targetPost, post);
      ReplaceGroup(&s->targetParamGroup, paramGroup);
      ReplaceGroup(&s->targetReturnGroup, returnGroup);
    }
    if (StrEqual(s->sourceSpec, specName)) {
      ReplaceList(&s->sourcePre, pre);
      ReplaceList(&s->sourcePost, post);
      ReplaceGroup(&s->sourceParamGroup, paramGroup);
      ReplaceGroup(&s->sourceReturnGroup, returnGroup);
    }
  }
}

// ---- Function entries --------------------------------------------------------------

FunctionVCEntry *FunctionVCEntryNew(const char *function) {
  FunctionVCEntry *entry = static_cast<FunctionVCEntry *>(xmalloc(sizeof(FunctionVCEntry)));
  entry->function = xstrdup(function);
  entry->witnesses = nullptr;
  // Holds only until the entry joins a report, which overwrites it with the report's own setting.
  entry->witnessTexts = 1;
  return entry;
}

void FunctionVCEntryFree(FunctionVCEntry *entry) {
  if (entry == nullptr) return;
  free(entry->function);
  PrintableWitnessSetFree(entry->witnesses);
  free(entry);
}

// Makes a printable copy and does not take over set: the driver afterwards either keeps it in the
// program list or frees it.
void FunctionVCEntrySetWitnesses(FunctionVCEntry *entry, WitnessSet *set, SymbolEnv *env) {
  if (entry == nullptr) return;
  // Without texts only the results are kept, which is still enough for the counts and for
  // ComputedStatus.
  PrintableWitnessSet *printable = entry->witnessTexts != 0
                                       ? WitnessSetToPrintable(set, env)
                                       : WitnessSetToPrintableResults(set, env);
  PrintableWitnessSetFree(entry->witnesses);
  entry->witnesses = printable;
}

// The report owns the entry from here on, while the caller may go on filling it, as the driver
// does once the function has run.
void VerifyReportAddFunctionEntry(VerifyReport *report, FunctionVCEntry *entry) {
  if (report == nullptr || entry == nullptr) return;
  entry->witnessTexts = report->witnessTexts;
  // The pair lives on the stack just to carry the head through reportListAppendChain, so the first
  // entry needs no case of its own. Entries end up oldest first.
  ReportPair record{report->vcEntries, nullptr};
  ReportList *node = static_cast<ReportList *>(xmalloc(sizeof(ReportList)));
  node->value = entry;
  node->next = nullptr;
  report->vcEntries = reportListAppendChain(&record, node);
}

// New entries go to the tail, so the last node is the latest function. The result is borrowed, and
// null when no entry was added.
FunctionVCEntry *VerifyReportCurrentEntry(const VerifyReport *report) {
  if (report == nullptr || report->vcEntries == nullptr) return nullptr;
  const ReportList *last = report->vcEntries;
  while (last->next != nullptr) last = last->next;
  return static_cast<FunctionVCEntry *>(last->value);
}

// ---- JSON ----------------------------------------------------------------------------

JsonValue *VerifyReportToJson(const VerifyReport *report) {
  if (report == nullptr) return JsonNull();
  JsonValue *strategies = JsonEmptyArray();
  if (report->loadedStrategies != nullptr)
    for (const StringListNode *n = report->loadedStrategies->head; n != nullptr; n = n->next)
      JsonArrayAppend(strategies, JsonString(n->str));
  JsonValue *diagnostics = JsonEmptyArray();
  for (const Diagnostic *d = report->diagnostics; d != nullptr; d = d->next)
    JsonArrayAppend(diagnostics, DiagnosticJson(d));
  JsonValue *assertions = OutcomeJson(report);
  JsonValue *conditions = JsonEmptyArray();
  AppendEntries(conditions, report->vcEntries);
  // Derivations follow the function entries in the same array, each as an object of the same
  // shape.
  for (const SpecDerivation *s = report->derivations; s != nullptr; s = s->next)
    JsonArrayAppend(conditions, DerivationJson(report, s));
  JsonField fields[] = {
      {"schema_version", JsonInt(1)},
      {"file", JsonStringOrNull(report->file)},
      {"function", JsonStringOrNull(report->function)},
      {"loaded_strategies", strategies},
      {"status", JsonString(ComputedStatus(report))},
      {"diagnostics", diagnostics},
      {"assertions", assertions},
      {"verification_conditions", conditions},
  };
  return JsonObjectOf(fields, 8);
}

// A null report prints JSON null. The flush pushes the document out before control returns to the
// caller.
void VerifyReportPrintJson(const VerifyReport *report) {
  SymbolEnv *env = report != nullptr ? report->env : nullptr;
  // The environment's extern items are reversed for the rendering and reversed back after it. The
  // two calls must stay paired, or a second print would see the opposite order.
  if (env != nullptr) env->extern_items = ExternCoqItemListReverse(env->extern_items);
  JsonValue *json = VerifyReportToJson(report);
  if (env != nullptr) env->extern_items = ExternCoqItemListReverse(env->extern_items);
  JsonPrint(stdout, json);
  JsonFree(json);
  fflush(stdout);
}

// Prints a reduced document from a fresh report that has only the file name and loaded strategies,
// so diagnostics, conditions and outcome come out empty or null. The given report is not changed.
void VerifyReportPrintUnproved(const VerifyReport *report) {
  if (report == nullptr) return;
  VerifyReport *only = VerifyReportNew(report->file);
  // VerifyReportInit already made an empty list, which has to go before the copy takes its place.
  StringListFree(only->loadedStrategies);
  only->loadedStrategies = StringListCopy(report->loadedStrategies);
  JsonValue *json = VerifyReportToJson(only);
  // The fresh report has no conditions and expects no functions, so its computed status would be
  // proved; it is overwritten here.
  JsonObjectSet(json, "status", JsonString("unproved"));
  VerifyReportFree(only);
  JsonPrint(stdout, json);
  JsonFree(json);
  fflush(stdout);
}

// Prints the function's conditions alone, without a status or the surrounding report; a null entry
// prints nothing.
void FunctionVCEntryPrintJson(const FunctionVCEntry *entry) {
  if (entry == nullptr) return;
  JsonValue *json = EntryJson(entry);
  JsonPrint(stdout, json);
  JsonFree(json);
  fflush(stdout);
}

// Uses the same last-to-first order as the full report. A null list prints an empty array.
void FunctionVCEntryListPrintJson(const ReportList *list) {
  JsonValue *json = JsonEmptyArray();
  AppendEntries(json, list);
  JsonPrint(stdout, json);
  JsonFree(json);
  fflush(stdout);
}
