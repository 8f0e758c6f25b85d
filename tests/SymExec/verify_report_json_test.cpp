// The verification report over real assertions: the symbolic outcome, the
// function entries, derivation texts, the attach and merge rules, the status
// and the JSON-mode fatal path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/VerifyReport.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/spec_instance.h"
#include "assertions/state_list.h"
#include "common/hashmap.h"
#include "semantics/renaming.h"
#include "tests/assertions/assertion_catalogue.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

using namespace catalogue;

// ORVO_TEST_DATA is a string literal supplied by the build. The trailing slash matters, because
// file names are appended to this path directly.
const std::string kGolden = std::string(ORVO_TEST_DATA) + "/SymExec/report_golden/";

// Reads in binary mode so that line ends are compared byte for byte. A file that cannot be opened
// gives an empty string, so a missing golden shows up as a mismatch against the printed report.
std::string ReadGolden(const std::string &name) {
  std::ifstream in(kGolden + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Goes through both halves of the output path: the report is turned into a JSON tree, which the
// caller has to free, and the tree is printed into a captured FILE. The report itself stays
// usable, so a test can call this again after changing it.
std::string Json(const VerifyReport *r) {
  JsonValue *v = VerifyReportToJson(r);
  std::string s = PrintedText([&](FILE *out) { JsonPrint(out, v); });
  JsonFree(v);
  return s;
}

// Stores a heap copy of the name and hands back the same assertion, so the call can be nested
// inside a list builder. Expects an assertion without a name, since an earlier pointer would
// simply be overwritten.
Assertion *Named(Assertion *a, const char *name) {
  a->branch_name = xstrdup(name);
  return a;
}

// Wraps one assertion in a list of length one. From then on the assertion is released with the
// list, so callers free the list only.
AssertionList *One(Assertion *a) { return AssertionListPrepend(a, nullptr); }

// Gives each test a fresh catalogue world and a report bound to that world's environment. The
// helpers below build the larger inputs out of catalogue states.
class ReportTest : public testing::Test {
 protected:
  CatalogueWorld w;
  VerifyReport *report = nullptr;
  // Taken when the fixture object is built, before a test body can change the global. TearDown
  // writes it back, so a format chosen by one test does not leak into the next.
  int32_t saved_format = AssertionFormat;

  // The report is given the address of w.env, so the world has to be initialised first and has to
  // outlive the report.
  void SetUp() override {
    CatalogueWorldInit(&w);
    report = VerifyReportNew("prog.c");
    VerifyReportSetEnvironment(report, &w.env);
  }
  // Reverse order of SetUp: the report goes first, while the environment it points to still
  // exists.
  void TearDown() override {
    VerifyReportFree(report);
    CatalogueWorldFree(&w);
    AssertionFormat = saved_format;
  }

  // nrm: a named and an unnamed branch; brk and cnt: one each; ret: a group
  // of two named states and a group of one; goto: "out" with one state,
  // "again" with two.
  StmtOutcome *FullOutcome() {
    // Append puts its state behind the given list, so "left" comes first and the unnamed TwoX
    // second. The return group below is ordered the same way: r1, then r2.
    AssertionList *normal = AssertionListAppend(TwoX(&w), One(Named(PreState(&w), "left")));
    ReturnStateList *first =
        ReturnStateListAppend(Named(TwoX(&w), "r2"), C(2),
                              ReturnStateListPrepend(Named(PreState(&w), "r1"), C(1), nullptr));
    ReturnStateList *second = ReturnStateListPrepend(Empty(&w), nullptr, nullptr);
    StmtOutcome *o =
        StmtOutcomeNew(normal, One(Quantifier(&w)), One(Named(Exists(&w), "c")),
                       ReturnGroupNew(first, nullptr, ReturnGroupNew(second, nullptr, nullptr)));
    o->labels = LabelStateListPrepend(
        "out", One(TwoX(&w)),
        LabelStateListPrepend("again", AssertionListAppend(Empty(&w), One(Named(TwoX(&w), "g"))),
                              nullptr));
    return o;
  }

  // A printable set with one proved and one manual witness of each kind,
  // and two inline-assembly obligations.
  static PrintableWitnessSet *EveryKind() {
    // Zeroed memory makes each list empty and each count zero, so only the fields set below
    // contribute to the printed report.
    PrintableWitnessSet *p = static_cast<PrintableWitnessSet *>(calloc(1, sizeof *p));
    SourceLocation at{const_cast<char *>("prog.c"), 4, 2};
    PrintableWitness **lists[] = {&p->entail, &p->safety, &p->return_check, &p->which_implies,
                                  &p->partial_solve};
    const char *names[] = {"entail", "safety", "return", "which", "partial"};
    // Each list gets a witness with result 1 and, linked behind it, one with result 0. Only the
    // manual "entail" witness has no location, which covers printing a witness without a position.
    // The source string dies with each iteration, so the witness must not depend on its buffer.
    for (int i = 0; i < 5; i++) {
      std::string source = std::string(names[i]) + " source";
      *lists[i] = PrintableWitnessNew(&at, 1, "proved", "proved", nullptr);
      (*lists[i])->next =
          PrintableWitnessNew(i == 0 ? nullptr : &at, 0, source.c_str(), "target", nullptr);
    }
    p->asm_obligations = 2;
    return p;
  }

  // Attaches g's "spec" instance to every derivation of g.
  void AttachSpec(int32_t line, int32_t end_line) {
    // The instance lives only for this call and is freed right after attaching, so what the report
    // prints later has to come from its own copies of the groups and assertion lists.
    FuncSpecInstance spec;
    FuncSpecInstantiate(&spec, w.g->specs, &w.env);
    VerifyReportAttachSpecToDerivations(report, "g", "spec", line, end_line, w.g->params,
                                        &spec.param_group, &spec.return_group, spec.require,
                                        spec.ensure);
    FuncSpecInstanceFree(&spec);
  }
};

using ReportDeathTest = ReportTest;

// ---- "assertions" -------------------------------------------------------------------

TEST_F(ReportTest, FullReportInTheUserAndTheInnerFormat) {
  // Fills the parts of the report one by one. The outcome is copied and can be freed at once,
  // whereas the function entry and the derivation are handed over and released with the report in
  // TearDown.
  VerifyReportSetFunction(report, "g");
  VerifyReportAddLoadedStrategy(report, "builtin/common.strategies");
  VerifyReportAddDiagnostic(report, DiagnosticNewWarningAt("unused value", "prog.c", 3, 1));
  StmtOutcome *o = FullOutcome();
  VerifyReportSetOutcomeCopy(report, o);
  StmtOutcomeFree(o);
  FunctionVCEntry *entry = FunctionVCEntryNew("g");
  entry->witnesses = EveryKind();
  VerifyReportAddFunctionEntry(report, entry);
  VerifyReportAddDerivation(
      report, SpecDerivationNew("g", "low", "spec", 12, 14, 0, nullptr, nullptr, nullptr, nullptr));
  AttachSpec(12, 14);
  struct Row {
    int32_t format;
    const char *golden;
  };
  // One report is printed twice, with only the global format changed in between. The format is
  // therefore read at print time, and the first printing must leave the report intact for the
  // second.
  for (const Row &row : {Row{0, "full.user.json"}, Row{1, "full.inner.json"}}) {
    SCOPED_TRACE(row.golden);
    AssertionFormat = row.format;
    EXPECT_EQ(Json(report), ReadGolden(row.golden));
  }
}

TEST_F(ReportTest, AFormatWithoutPrinterGivesEmptyTexts) {
  StmtOutcome *o = FullOutcome();
  VerifyReportSetOutcomeCopy(report, o);
  StmtOutcomeFree(o);
  // Set only after the outcome was stored, since the format matters when the texts are printed.
  // Format 2 has no printer, yet the elements themselves must still appear.
  AssertionFormat = 2;
  std::string json = Json(report);
  // 2 nrm, 1 brk, 1 cnt, 3 ret, 3 goto elements.
  EXPECT_EQ(CountOccurrences(json, "\"assertion\": \"\""), 10u) << json;
  // Ten keys in total against ten empty texts: no element was dropped and none carries a text.
  EXPECT_EQ(CountOccurrences(json, "\"assertion\": "), 10u);
  // The five unnamed states are one each in nrm and brk, the single state of the second return
  // group, the one under "out" and the second one under "again". The other five are named left, c,
  // r1, r2 and g.
  EXPECT_EQ(CountOccurrences(json, "\"name\": \"unnamed\""), 5u);
  EXPECT_NE(json.find("\"label\": \"again\",\n        \"name\": \"g\""), std::string::npos) << json;
}

// Each "ret" element shows its own state, not the later ones of its group.
TEST_F(ReportTest, EachReturnElementShowsItsOwnStateOnly) {
  // Format 2 is left out because it prints empty texts, in which neither return value could be
  // found.
  for (int32_t format : {0, 1, 3, 4}) {
    SCOPED_TRACE(format);
    AssertionFormat = format;
    // The resulting order is a with value 11, then b with value 22. Both states are Empty, so the
    // two numbers can come only from the return values.
    ReturnStateList *states =
        ReturnStateListAppend(Named(Empty(&w), "b"), C(22),
                              ReturnStateListPrepend(Named(Empty(&w), "a"), C(11), nullptr));
    StmtOutcome *o =
        StmtOutcomeNew(nullptr, nullptr, nullptr, ReturnGroupNew(states, nullptr, nullptr));
    // The report keeps its own copy, and each round of the loop replaces the outcome of the round
    // before.
    VerifyReportSetOutcomeCopy(report, o);
    StmtOutcomeFree(o);
    std::string json = Json(report);
    EXPECT_EQ(CountOccurrences(json, "11"), 1u) << json;
    EXPECT_EQ(CountOccurrences(json, "22"), 1u) << json;
    // A position ahead of b's name places 11 in a's element. Together with the single occurrence
    // checked above, this shows that b does not repeat it.
    EXPECT_LT(json.find("11"), json.find("\"name\": \"b\"")) << json;
  }
}

// An unset outcome and an outcome with no parts print alike, as null, so the held pointer has to
// be checked to tell them apart.
TEST_F(ReportTest, OutcomeIsNullWithoutPartsAndSetFromSymbolicStates) {
  EXPECT_NE(Json(report).find("\"assertions\": null"), std::string::npos);
  VerifyReportSetOutcome(report, nullptr);  // an empty outcome
  ASSERT_NE(report->outcome, nullptr);
  EXPECT_NE(Json(report).find("\"assertions\": null"), std::string::npos);
  // A NORMAL state gives the normal list, a WITH_VAL state the return groups;
  // both are copies.
  SymState *normal = SymStateNewNormal(One(TwoX(&w)));
  VerifyReportSetOutcome(report, normal);
  SymStateFree(normal);
  ASSERT_NE(report->outcome->normal, nullptr);
  EXPECT_EQ(report->outcome->returns, nullptr);
  SymState *with_val = SymStateNewWithVal(
      ReturnGroupNew(ReturnStateListPrepend(Empty(&w), C(5), nullptr), nullptr, nullptr));
  // Setting an outcome replaces the held one instead of adding to it: the normal list stored a
  // moment ago is gone afterwards, and only the return groups remain.
  VerifyReportSetOutcome(report, with_val);
  SymStateFree(with_val);
  EXPECT_EQ(report->outcome->normal, nullptr);
  ASSERT_NE(report->outcome->returns, nullptr);
  AssertionFormat = 1;
  std::string json = Json(report);
  // Once one part is present the whole object is printed, with the absent parts as empty arrays
  // instead of null.
  EXPECT_NE(json.find("\"nrm\": [],\n    \"brk\": [],\n    \"cnt\": [],\n    \"ret\": [\n"),
            std::string::npos)
      << json;
  // Copying a null outcome clears the field, unlike VerifyReportSetOutcome with null, which stores
  // an empty outcome.
  VerifyReportSetOutcomeCopy(report, nullptr);
  EXPECT_EQ(report->outcome, nullptr);
}

// ---- Function entries ---------------------------------------------------------------

TEST_F(ReportTest, FunctionEntryOfSafetyWitnesses) {
  AssertionFormat = 1;
  WitnessSet *set = WitnessSetNew();
  // The witness constructor takes no position argument, so the current location has to be set
  // before each witness is made: 7:3 for the first, 9:5 for the second.
  SetCurrentLocation("prog.c", 7, 3);
  set->safety = SafetyCheckerWitNew(TwoX(&w), PropListPrepend(Eq(C(1), C(1)), PropListEmpty()),
                                    nullptr, &w.env);
  // Marks the first witness as solved. The second one keeps its initial result, so the entry holds
  // one of each.
  set->safety->cache.result = 1;
  SetCurrentLocation("prog.c", 9, 5);
  // The existing list is passed as the tail, so the newer witness becomes the head and the solved
  // one follows it.
  set->safety = SafetyCheckerWitNew(
      Empty(&w), PropListPrepend(PropNewCompare(PROP_GT, V(w.y), C(0)), PropListEmpty()),
      set->safety, &w.env);
  FunctionVCEntry *entry = FunctionVCEntryNew("f");
  EXPECT_EQ(entry->witnesses, nullptr);
  // Converts the witnesses into the entry's printable set. The original set is freed before
  // anything is printed, so the entry may not refer back to it.
  FunctionVCEntrySetWitnesses(entry, set, &w.env);
  WitnessSetFree(set);
  std::string json = PrintedStdout([&] { FunctionVCEntryPrintJson(entry); });
  EXPECT_EQ(json, ReadGolden("entry.safety.json"));
  FunctionVCEntryFree(entry);
  FunctionVCEntryFree(nullptr);
}

// The latest entry added is also the current one, and it is printed first. Derivations follow
// after the entries in the same output, even when they were added last.
TEST_F(ReportTest, EntriesPrintFromTheLastLinkedToTheFirst) {
  EXPECT_EQ(VerifyReportCurrentEntry(report), nullptr);
  for (const char *name : {"first", "second", "third"}) {
    FunctionVCEntry *e = FunctionVCEntryNew(name);
    VerifyReportAddFunctionEntry(report, e);
    EXPECT_EQ(VerifyReportCurrentEntry(report), e);
  }
  VerifyReportAddDerivation(
      report, SpecDerivationNew("d", "t", "s", 1, 1, 1, nullptr, nullptr, nullptr, nullptr));
  std::string json = Json(report);
  size_t third = json.find("\"function\": \"third\"");
  size_t second = json.find("\"function\": \"second\"");
  size_t first = json.find("\"function\": \"first\"");
  size_t derivation = json.find("\"function\": \"d\"");
  EXPECT_LT(third, second);
  EXPECT_LT(second, first);
  EXPECT_LT(first, derivation);
  // A missing text would give npos, the largest size_t, and the comparison before this would still
  // pass. Ruling npos out here, at the end of the ascending chain, proves that all four names were
  // found.
  EXPECT_NE(derivation, std::string::npos);
  // The list printer keeps that order; a missing set prints as all zero.
  std::string list = PrintedStdout([&] { FunctionVCEntryListPrintJson(report->vcEntries); });
  EXPECT_LT(list.find("third"), list.find("second"));
  EXPECT_LT(list.find("second"), list.find("first"));
  // Three entries without a set, with six totals each, make 18.
  EXPECT_EQ(CountOccurrences(list, "\"total\": 0"), 18u);
  EXPECT_EQ(PrintedStdout([] { FunctionVCEntryListPrintJson(nullptr); }), "[]");
  EXPECT_EQ(PrintedStdout([] { FunctionVCEntryPrintJson(nullptr); }), "");
}

// ---- Status --------------------------------------------------------------------------

TEST_F(ReportTest, StatusCountsEntriesDerivationsAndAsmUnits) {
  struct Row {
    const char *name;
    std::function<void(VerifyReport *)> fill;
    const char *want;
  };
  // Builds an entry whose set holds a single which-implies witness. The two arguments vary
  // independently: (1, 1) has a proved witness and one assembly obligation, and that obligation
  // alone is enough for "unproved".
  auto entry = [](int32_t asm_count, int32_t result) {
    FunctionVCEntry *e = FunctionVCEntryNew("f");
    e->witnesses = static_cast<PrintableWitnessSet *>(calloc(1, sizeof(PrintableWitnessSet)));
    e->witnesses->asm_obligations = asm_count;
    e->witnesses->which_implies = PrintableWitnessNew(nullptr, result, "s", "t", nullptr);
    return e;
  };
  const Row rows[] = {
      {"Nothing", [](VerifyReport *) {}, "proved"},
      {"EntryWithoutSet",
       [](VerifyReport *r) { VerifyReportAddFunctionEntry(r, FunctionVCEntryNew("f")); }, "proved"},
      {"AllProved", [&](VerifyReport *r) { VerifyReportAddFunctionEntry(r, entry(0, 1)); },
       "proved"},
      {"ManualWitness", [&](VerifyReport *r) { VerifyReportAddFunctionEntry(r, entry(0, 0)); },
       "unproved"},
      {"AsmObligations", [&](VerifyReport *r) { VerifyReportAddFunctionEntry(r, entry(1, 1)); },
       "unproved"},
      {"ManualButAnError",
       [&](VerifyReport *r) {
         // This entry on its own gives "unproved", as the ManualWitness row shows. With the error
         // added the status becomes "failed", so an error outranks open witnesses.
         VerifyReportAddFunctionEntry(r, entry(0, 0));
         VerifyReportAddDiagnostic(r, DiagnosticNewErrorWithNote("e", 0, 0, nullptr));
       },
       "failed"},
      {"WarningOnly",
       [](VerifyReport *r) {
         VerifyReportAddDiagnostic(r, DiagnosticNewWarningAt("w", nullptr, 0, 0));
       },
       "proved"},
  };
  // Each row gets a report of its own, because entries and diagnostics accumulate and would carry
  // over into the next row's status.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    VerifyReport *r = VerifyReportNew(nullptr);
    VerifyReportSetEnvironment(r, &w.env);
    row.fill(r);
    EXPECT_NE(Json(r).find(std::string("\"status\": \"") + row.want + "\""), std::string::npos);
    VerifyReportFree(r);
  }
}

TEST_F(ReportTest, AnInlineAssemblyUnitLeavesTheRunUnproved) {
  HashMap *units = w.env.tables.asm_units;
  // The address of a plain int serves as the table value, as the status depends on the table
  // having an entry and not on the contents of a unit.
  static int unit = 0;
  HashMapInsert(units, IntToHashKey(1), &unit);
  EXPECT_NE(Json(report).find("\"status\": \"unproved\""), std::string::npos);
  // Without the environment no unit is counted.
  VerifyReportSetEnvironment(report, nullptr);
  EXPECT_NE(Json(report).find("\"status\": \"proved\""), std::string::npos);
  int found = 0;
  // Takes the int back out before TearDown frees the world, so that nothing there meets a value
  // that is not a real unit.
  HashMapRemove(units, IntToHashKey(1), &found);
  EXPECT_EQ(found, 1);
}

// The report is first filled with a function, an error and a derivation, and none of them may show
// up in the output. The status is fixed as well: with this error the normal printer would report
// "failed", but here it reads "unproved".
TEST_F(ReportTest, PrintUnprovedKeepsOnlyFileAndStrategies) {
  VerifyReportSetFunction(report, "g");
  VerifyReportAddLoadedStrategy(report, "a.strategies");
  VerifyReportAddDiagnostic(report, DiagnosticNewErrorWithNote("e", 0, 0, "note"));
  VerifyReportAddDerivation(
      report, SpecDerivationNew("g", "t", "s", 1, 1, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(PrintedStdout([&] { VerifyReportPrintUnproved(report); }),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"file\": \"prog.c\",\n"
            "  \"function\": null,\n"
            "  \"loaded_strategies\": [\n"
            "    \"a.strategies\"\n"
            "  ],\n"
            "  \"status\": \"unproved\",\n"
            "  \"diagnostics\": [],\n"
            "  \"assertions\": null,\n"
            "  \"verification_conditions\": []\n"
            "}");
  EXPECT_EQ(PrintedStdout([] { VerifyReportPrintUnproved(nullptr); }), "");
}

// The items form a linked list owned by the environment, and later code may rely on its order.
// Printing may rearrange the links while it runs but has to put them back.
TEST_F(ReportTest, PrintingRestoresTheExternCoqOrder) {
  EnvAddExternCoqItem(0, xstrdup("first"), &w.env.extern_items);
  EnvAddExternCoqItem(0, xstrdup("second"), &w.env.extern_items);
  ExternCoqItem *head = w.env.extern_items;
  ExternCoqItem *tail = head->next;
  std::string json = PrintedStdout([&] { VerifyReportPrintJson(report); });
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(json.rfind("{\n  \"schema_version\": 1,", 0), 0u);
  // Both the head and its successor are compared, since a list left reversed or cut short could
  // pass a check of only one of them.
  EXPECT_EQ(w.env.extern_items, head);
  EXPECT_EQ(head->next, tail);
}

// ---- Derivations ----------------------------------------------------------------------

TEST_F(ReportTest, DerivationTextsInTheUserFormatAndInnerWithAsmBindings) {
  VerifyReportAddDerivation(
      report, SpecDerivationNew("g", "low", "spec", 12, 14, 0, nullptr, nullptr, nullptr, nullptr));
  AttachSpec(12, 14);
  // The target's precondition holds an inline-assembly binding.
  Assertion *bound = PreState(&w);
  // The expression is freed straight after the insertion, so the binding must hold its own copy.
  ExprVal *reg = V(w.y);
  LocalInsertAsm(w.i->id, T_ASM_VALUE, "eax", reg, bound->local_list);
  ExprValFree(reg);
  // The two attach calls fill opposite sides of one derivation: "spec" names its source and "low"
  // its target. The call below passes zero lines, so 12 and 14 stay, and null groups, so the
  // target has no binders.
  AssertionList *pre = One(bound);
  AssertionList *post = One(Empty(&w));
  VerifyReportAttachSpecToDerivations(report, "g", "low", 0, 0, w.g->params, nullptr, nullptr, pre,
                                      post);
  AssertionListFree(pre);
  AssertionListFree(post);
  EXPECT_EQ(Json(report), ReadGolden("derivation.texts.json"));
}

TEST_F(ReportTest, AttachRules) {
  VerifyReportAddDerivation(
      report, SpecDerivationNew("g", "low", "spec", 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
  VerifyReportAddDerivation(report, SpecDerivationNew(nullptr, "spec", "other", 5, 6, 0, nullptr,
                                                      nullptr, nullptr, nullptr));
  VerifyReportAddDerivation(
      report, SpecDerivationNew("h", "spec", "x", 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
  // Derivations are appended, so the list runs in the order they were added. The three differ in
  // how they relate to "spec": low has it as source, the anonymous one as target, and the third
  // has it as target but belongs to function h.
  SpecDerivation *low = report->derivations;
  SpecDerivation *anonymous = low->next;
  SpecDerivation *other_function = anonymous->next;
  // Nothing without report or name.
  VerifyReportAttachSpecToDerivations(nullptr, "g", "spec", 1, 1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  VerifyReportAttachSpecToDerivations(report, "g", nullptr, 1, 1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  // Neither call may have touched the list: low matches the name "spec", and its line is still
  // zero.
  EXPECT_EQ(low->location->line, 0);
  AttachSpec(20, 22);
  // Lines only where zero; the function's and the anonymous derivation only.
  EXPECT_EQ(low->location->line, 20);
  // The end line follows the same rule as the start line: low had 0 and takes 22, while the
  // anonymous derivation keeps 6.
  EXPECT_EQ(low->endLine, 22);
  EXPECT_EQ(anonymous->location->line, 5);
  EXPECT_EQ(anonymous->endLine, 6);
  EXPECT_EQ(other_function->location->line, 0);
  EXPECT_EQ(other_function->parameterTypes, nullptr);
  // Parameter types copied; source side of low, target side of the anonymous one.
  ASSERT_NE(low->parameterTypes, nullptr);
  // A different pointer with equal contents: the derivation owns a copy and does not share the
  // list of the function.
  EXPECT_NE(low->parameterTypes, w.g->params);
  EXPECT_TRUE(CTypeListEqual(low->parameterTypes, w.g->params));
  EXPECT_NE(low->sourcePre, nullptr);
  EXPECT_NE(low->sourcePost, nullptr);
  EXPECT_EQ(BinderGroupSize(&low->sourceParamGroup), 1u);
  EXPECT_EQ(low->targetPre, nullptr);
  EXPECT_EQ(BinderGroupSize(&low->targetParamGroup), 0u);
  EXPECT_NE(anonymous->targetPre, nullptr);
  EXPECT_EQ(anonymous->sourcePre, nullptr);
  EXPECT_EQ(BinderGroupSize(&anonymous->targetParamGroup), 1u);
  // Missing lists keep the held ones; missing groups empty them.
  VerifyReportAttachSpecToDerivations(report, "g", "spec", 0, 0, w.g->params, nullptr, nullptr,
                                      nullptr, nullptr);
  EXPECT_NE(low->sourcePre, nullptr);
  // Passing no group is not neutral. The source group held one binder after the first attach and
  // is now empty, although the precondition list next to it survived.
  EXPECT_EQ(BinderGroupSize(&low->sourceParamGroup), 0u);
  // Every derivation when no function is given.
  VerifyReportAttachSpecToDerivations(report, nullptr, "x", 30, 31, w.g->params, nullptr, nullptr,
                                      nullptr, nullptr);
  // With no function given, the name alone selects. Function h's derivation has "x" as its source,
  // and as its line was still zero it takes 30.
  EXPECT_EQ(other_function->location->line, 30);
  EXPECT_NE(other_function->parameterTypes, nullptr);
}

// The first attach records g's parameter types in the derivation. A second attach with a different
// type list contradicts them, and that is fatal instead of being overwritten.
TEST_F(ReportDeathTest, InconsistentSignaturesStop) {
  VerifyReportAddDerivation(
      report, SpecDerivationNew("g", "low", "spec", 1, 1, 0, nullptr, nullptr, nullptr, nullptr));
  AttachSpec(1, 1);
  CTypeList *other = CTypeListCons(w.int_type, CTypeListCons(w.int_type, nullptr));
  // The fatal error ends the process, so the call runs in a child, whose exit code and output are
  // then compared.
  ChildResult r = RunPlainInChild([&] {
    VerifyReportAttachSpecToDerivations(report, "g", "low", 1, 1, other, nullptr, nullptr, nullptr,
                                        nullptr);
  });
  CTypeListFree(other);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "fatal error: Function entailment specs have inconsistent signatures\n");
}

// Two derivations with the same function, target and source become one. The one already in the
// report stays and takes from the newcomer only what it lacks: its zero lines become 3 and 4.
TEST_F(ReportTest, MergingFillsTheGroupsAndListsTheFirstLacks) {
  SpecDerivation *kept =
      SpecDerivationNew("g", "t", "s", 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // Makes the target group non-empty before the merge, so that the newcomer's "y" must not replace
  // or join "x".
  BinderGroupAddTerm(&kept->targetParamGroup, w.x, "x", CZ());
  VerifyReportAddDerivation(report, kept);
  AssertionList *pre = One(TwoX(&w));
  SpecDerivation *second =
      SpecDerivationNew("g", "t", "s", 3, 4, 1, pre, nullptr, nullptr, nullptr);
  AssertionListFree(pre);  // copied
  BinderGroupAddTerm(&second->targetParamGroup, w.y, "y", CZ());
  BinderGroupAddTerm(&second->sourceReturnGroup, w.m, "m", CZ());
  second->parameterTypes = CTypeListCopy(w.g->params);
  // Hands the second derivation over. Its contents are merged into the kept one and it never
  // appears in the list, so the pointer must not be used afterwards.
  VerifyReportAddDerivation(report, second);
  ASSERT_EQ(report->derivations, kept);
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_EQ(kept->location->line, 3);
  EXPECT_EQ(kept->endLine, 4);
  EXPECT_EQ(kept->solved, 0);  // not a filled field
  EXPECT_NE(kept->targetPre, nullptr);
  EXPECT_NE(kept->parameterTypes, nullptr);
  // A non-empty group stays; an empty one takes the new one's.
  ASSERT_EQ(BinderGroupSize(&kept->targetParamGroup), 1u);
  EXPECT_STREQ(BinderGroupAt(&kept->targetParamGroup, 0)->name, "x");
  ASSERT_EQ(BinderGroupSize(&kept->sourceReturnGroup), 1u);
  EXPECT_STREQ(BinderGroupAt(&kept->sourceReturnGroup, 0)->name, "m");
}

// The same two lists are passed for the target and the source side. Each side needs a copy of its
// own, or freeing the derivation would release one list twice.
TEST_F(ReportTest, DerivationCopiesTheListsItIsGiven) {
  AssertionList *pre = One(TwoX(&w));
  AssertionList *post = One(Empty(&w));
  SpecDerivation *s = SpecDerivationNew("g", "t", "s", 1, 2, 0, pre, post, pre, post);
  EXPECT_NE(s->targetPre, pre);
  EXPECT_NE(s->sourcePost, post);
  EXPECT_NE(s->targetPre, s->sourcePre);
  AssertionListFree(pre);
  AssertionListFree(post);
  EXPECT_EQ(BinderGroupSize(&s->sourceParamGroup), 0u);
  EXPECT_EQ(s->parameterTypes, nullptr);
  // A derivation that was never added to a report is a list of length one and is freed as such.
  SpecDerivationListFree(s);
}

// ---- Without environment ----------------------------------------------------------------

TEST_F(ReportDeathTest, PrintingWithoutEnvironmentIsAnInternalError) {
  struct Row {
    const char *name;
    std::function<void(VerifyReport *)> fill;
    const char *want;
  };
  const Row rows[] = {
      {"Outcome",
       [&](VerifyReport *r) {
         // Assigned directly to the field, so the outcome is in place without any setter and only
         // the printing step can fail.
         r->outcome = StmtOutcomeNew(One(TwoX(&w)), nullptr, nullptr, nullptr);
       },
       "fatal error: VerifyReportToJson: printing the outcome needs the run's environment\n"},
      {"Derivation",
       [&](VerifyReport *r) {
         AssertionList *pre = One(TwoX(&w));
         VerifyReportAddDerivation(
             r, SpecDerivationNew("g", "t", "s", 1, 1, 0, pre, nullptr, nullptr, nullptr));
         AssertionListFree(pre);
       },
       "fatal error: VerifyReportToJson: printing a derivation needs the run's environment\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The report is built inside the child too. VerifyReportToJson ends the process there, so the
    // surrounding JsonFree is not reached.
    ChildResult r = RunPlainInChild([&] {
      VerifyReport *bare = VerifyReportNew(nullptr);
      row.fill(bare);
      JsonFree(VerifyReportToJson(bare));
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.want);
  }
  // A derivation without lists and an empty outcome need no environment.
  VerifyReport *bare = VerifyReportNew(nullptr);
  VerifyReportSetOutcome(bare, nullptr);
  VerifyReportAddDerivation(
      bare, SpecDerivationNew("g", "t", "s", 1, 1, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_NE(Json(bare).find("\"assertions\": null"), std::string::npos);
  VerifyReportFree(bare);
}

// ---- The JSON-mode fatal path ------------------------------------------------------------

TEST_F(ReportDeathTest, TwoHintsThenAFatalErrorEndTheRunWithTheReport) {
  // Runs in a child because the fatal call exits. It also keeps JsonOutput, the hints, the current
  // position and the process-wide report from reaching other tests.
  ChildResult r = RunPlainInChild([&] {
    JsonOutput = 1;
    // The report has to be the process-wide one: FatalSymexecError gets only a message, so it can
    // print no report that a test made for itself.
    VerifyReport *current = VerifyReportCurrent();
    VerifyReportSetEnvironment(current, &w.env);
    VerifyReportAddFunctionEntry(current, FunctionVCEntryNew("g"));
    // Ordinary output written earlier must come out ahead of the JSON, on the same stream.
    printf("trace before\n");
    SetCurrentFileName("prog.c");
    CurrentLine = 8;
    CurrentColumn = 4;
    AddErrorHint("first hint\n");
    AddErrorHint("second hint\n");
    // In JSON mode the message and both hints belong to the report on stdout, so stderr stays
    // empty while the exit code is still 1.
    FatalSymexecError("cannot go on");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "trace before\n" + ReadGolden("fatal.json"));
}

// ---- Small list operations ------------------------------------------------------------------

std::vector<int> Values(const ReportList *list) {
  // Reads each stored pointer as an int, so it fits only lists built from int addresses. A null
  // list gives an empty vector.
  std::vector<int> values;
  for (; list != nullptr; list = list->next) values.push_back(*static_cast<int *>(list->value));
  return values;
}

// A ReportPair acts as the list holder, with the head in its first field. The stored values are
// addresses of the local array, so freeing a list must release its nodes only.
TEST(ReportListTest, SmallListOperations) {
  int v[4] = {0, 1, 2, 3};
  ReportPair *record = newReportPair(nullptr, &v[3]);
  EXPECT_EQ(record->second, &v[3]);
  EXPECT_EQ(reportListPrepend(nullptr, &v[0]), nullptr);
  EXPECT_EQ(reportListPrepend(record, nullptr), nullptr);
  // Prepending 1 and then 0 gives the order 0, 1. The two refused calls above left no node behind,
  // as the values checked below confirm.
  ReportList *one = reportListPrepend(record, &v[1]);
  ReportList *zero = reportListPrepend(record, &v[0]);
  EXPECT_EQ(record->first, zero);
  EXPECT_EQ(zero->next, one);
  // Appending the head itself changes nothing; a chain goes at the end.
  EXPECT_EQ(reportListAppendChain(record, zero), zero);
  EXPECT_EQ(Values(zero), (std::vector<int>{0, 1}));
  ReportPair other{nullptr, nullptr};
  reportListPrepend(&other, &v[2]);
  // The node moves from one holder to the other and is shared by both from here on, so it is freed
  // once, through the record's chain.
  EXPECT_EQ(reportListAppendChain(record, static_cast<ReportList *>(other.first)), zero);
  EXPECT_EQ(Values(zero), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(reportListAppendChain(nullptr, zero), nullptr);
  // chainConcat's edge rows.
  EXPECT_EQ(chainConcat(nullptr, zero), zero);
  EXPECT_EQ(chainConcat(zero, nullptr), zero);
  // Joining a chain to itself must not link its tail to its head. Such a cycle would keep Values
  // running forever.
  EXPECT_EQ(chainConcat(zero, zero), zero);
  EXPECT_EQ(Values(zero), (std::vector<int>{0, 1, 2}));
  // Reversal relinks the existing nodes, so zero is now the last node instead of the head. The
  // whole chain is freed once, through the new head.
  ReportList *reversed = chainReverse(zero);
  EXPECT_EQ(Values(reversed), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(chainReverse(nullptr), nullptr);
  ReportListFree(reversed);
  ReportListFree(nullptr);
  // Only the holder is left to free, as its nodes went with the reversed chain.
  free(record);
  // A list held in an empty record starts with the appended chain.
  ReportPair empty{nullptr, nullptr};
  ReportPair holder{nullptr, nullptr};
  ReportList *node = reportListPrepend(&holder, &v[3]);
  EXPECT_EQ(reportListAppendChain(&empty, node), node);
  EXPECT_EQ(empty.first, node);
  ReportListFree(node);
}

}  // namespace
