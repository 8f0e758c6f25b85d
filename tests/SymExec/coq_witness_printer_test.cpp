// The per-function blocks of the Coq files over hand-built witness sets whose
// items carry their check results: names and numbering, proved and unproved
// conditions, manual goals with split goals, partial solves; longer texts are
// compared with goldens (coq_witness_sets/NAME.golden; ORVO_UPDATE_GOLDEN=1
// rewrites them).
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/AsmVcBackend.h"
#include "SymExec/CoqPrint/CoqAssertionPrinter.h"
#include "SymExec/CoqPrint/CoqProofFiles.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqSpecPrinter.h"
#include "SymExec/CoqPrint/CoqTermPrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/printed.h"

namespace {

const std::string kSets = std::string(ORVO_TEST_DATA) + "/SymExec/coq_witness_sets";

// The three texts of one print run, one per stream that Print opens.
struct Printed {
  std::string goal, proof_auto, proof_manual;
};

// A file that cannot be opened yields an empty string and no error, which is why ExpectGolden
// tests separately that the golden exists.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// In update mode the golden is rewritten first and then read back, so the comparison passes if the
// write worked. The variable only has to be set; its value is not looked at. Directories are not
// created, so a missing one shows up as the failed existence check.
void ExpectGolden(const std::string &name, const std::string &text) {
  std::string path = kSets + "/" + name + ".golden";
  // The temporary stream is destroyed at the end of this statement, which flushes the file before
  // it is read below.
  if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << text;
  EXPECT_TRUE(std::ifstream(path).good()) << path;
  EXPECT_EQ(text, ReadFile(path)) << path;
}

// Builds witness sets by hand, prints them into memory and picks names out of the texts. The list
// of recorded proof names and the current function name live outside the fixture, so SetUp sets
// both anew for each test.
class CoqWitnessPrinterTest : public LogicEnvTest {
 protected:
  void SetUp() override {
    LogicEnvTest::SetUp();
    // Without a new list, Recorded() would also return names left by a test that ran earlier in
    // the same process.
    CoqProofNameListNew();
    // This name is the prefix of the condition names, as in f_safety_wit_1.
    CoqSetCurrentFunctionName("f");
  }
  void TearDown() override {
    // The sets were built against env, so they are freed before the base class runs its own
    // teardown.
    for (WitnessSet *set : sets_) WitnessSetFree(set);
    LogicEnvTest::TearDown();
  }

  // The fixture keeps ownership: tests use the pointer freely and must not free the set
  // themselves.
  WitnessSet *NewSet() {
    sets_.push_back(WitnessSetNew());
    return sets_.back();
  }
  Sep *Cell(ExprVal *addr, ExprVal *value) { return SepNewDataAt(addr, NimbratypeInt(0), value); }
  // One branch: propositions and cells over the context variables, with
  // existentials and a branch name when given.
  Assertion *Branch(std::initializer_list<Prop *> props, std::initializer_list<Sep *> cells,
                    std::initializer_list<const char *> context,
                    std::initializer_list<const char *> exists = {},
                    const char *branch = nullptr) {
    Assertion *a = AssertionNew();
    for (const char *n : context) DeclareIn(&a->context_binders, n);
    for (const char *n : exists) DeclareIn(&a->exist_list, n);
    for (Prop *p : props) AssertionAddProp(a, p);
    for (Sep *s : cells) AssertionAddSep(a, s);
    // Callers pass string literals, so the assertion gets a heap copy of its own.
    if (branch != nullptr) a->branch_name = xstrdup(branch);
    return a;
  }
  // Keeps the given order, on which the sub-numbers in the tests rest: a source named b given
  // second is expected as f_entail_wit_2_2_b. No items give a null list.
  static AssertionList *Branches(std::initializer_list<Assertion *> items) {
    AssertionList *list = nullptr;
    for (Assertion *a : items) list = AssertionListAppend(a, list);
    return list;
  }
  static StringList *Scopes(std::initializer_list<const char *> names) {
    StringList *list = StringListNew();
    for (const char *n : names) list = StringListAppend(xstrdup(n), list);
    return list;
  }
  Prop *Gt(const char *x, uint64_t n) { return PropNewCompare(PROP_GT, V(x), C(n)); }
  Prop *EqC(const char *x, uint64_t n) { return Eq(V(x), C(n)); }

  // Witness builders: each puts the new witness where the executor would
  // (newest first; return witnesses appended) and sets the items' results.
  void AddSafety(WitnessSet *set, Assertion *state, std::initializer_list<Prop *> conditions,
                 int32_t result) {
    PropList *list = nullptr;
    // Each condition becomes a one-element list joined at the end, so the conditions keep their
    // order; prepending to the growing list would reverse them.
    for (Prop *p : conditions) list = PropListConcat(list, PropListPrepend(p, nullptr));
    // The old list is passed in as the tail, so the new witness becomes the head.
    set->safety = SafetyCheckerWitNew(state, list, set->safety, &env);
    // A safety witness has a single result, unlike the other kinds whose cache is a list with one
    // item per source branch.
    set->safety->cache.result = result;
  }
  // The witness keeps its own copies: sources and targets are freed here right after it is made.
  // all_proved is a flag on the whole witness, separate from the items' results, so a test can
  // make the two disagree.
  void AddEntail(WitnessSet *set, AssertionList *sources, AssertionList *targets,
                 std::vector<int32_t> results, int32_t all_proved = 0) {
    set->entail = EntailWitAdd(sources, targets, Scopes({"core"}), &env, set->entail, 0);
    AssertionListFree(sources);
    AssertionListFree(targets);
    SetResults(set->entail->cache, results);
    set->entail->all_proved = all_proved;
  }
  // The print items are built by hand here, since the witness is created without assertions. Each
  // source branch becomes one item, with its own copy of the source, of all the targets and its
  // own name map.
  void AddReturn(WitnessSet *set, AssertionList *sources, AssertionList *targets,
                 std::vector<int32_t> results) {
    ReturnCheckWit *wit = ReturnCheckWitNew(nullptr, nullptr, Scopes({"core"}), nullptr);
    for (AssertionList *s = sources; s != nullptr; s = s->next) {
      Assertion *source = AssertionDeepCopy(s->assertion);
      // The targets are copied anew in each round because every item takes its list over; sharing
      // one list would give it several owners.
      AssertionList *copy = AssertionListDeepCopy(targets);
      PrintNameMap *names = PrintNameMapNew(&env);
      // Names must be collected from both sides before the item is stored, as the item is later
      // printed with this map.
      CollectEntailmentPrintNames(source, copy, names, &env);
      wit->cache = WitnessPrintItemListAppend(names, source, copy, 0, nullptr, wit->cache);
    }
    AssertionListFree(sources);
    AssertionListFree(targets);
    SetResults(wit->cache, results);
    // Appended at the end, where the other builders put the newest first; together with the
    // opposite direction of the visit, both ways number the witness added first as 1.
    set->return_check = ReturnCheckWitListConcat(set->return_check, wit);
  }
  // Sources and targets are handed over to the witness, so they are not freed here as in
  // AddEntail.
  void AddWhichImplies(WitnessSet *set, AssertionList *sources, AssertionList *targets,
                       std::vector<int32_t> results) {
    set->which_implies =
        WhichImpliesWitNew(sources, targets, Scopes({"core"}), set->which_implies, &env);
    SetResults(set->which_implies->cache->list, results);
  }
  // pure null: no pure entailment; binders: names of binder variables.
  void AddPartialSolve(WitnessSet *set, Assertion *source, Assertion *target, Assertion *pure,
                       std::initializer_list<const char *> binders, int32_t result) {
    BinderGroup group;
    BinderGroupInit(&group);
    for (const char *n : binders) DeclareIn(&group, n);
    PartialSolveWit *wit =
        PartialSolveWitNew(source, target, nullptr, pure, &group, Scopes({"core"}), &env);
    // The witness does not depend on the local group, which can be freed as soon as the
    // constructor returns. The assertions, in contrast, are handed over.
    BinderGroupFree(&group);
    // The result sits on the witness itself, and the witness is linked in by hand because its
    // constructor takes no list.
    wit->result = result;
    wit->next = set->partial_solve;
    set->partial_solve = wit;
  }
  // Results are matched to items by position. Items beyond the end of the vector count as
  // unproved: {1} on two items gives 1 and 0. Surplus results are ignored.
  static void SetResults(WitnessPrintItemList *items, const std::vector<int32_t> &results) {
    size_t i = 0;
    for (WitnessPrintItem *item = items->head; item != nullptr; item = item->next, i++) {
      item->result = i < results.size() ? results[i] : 0;
    }
  }

  // Takes the results as the builders set them; no check is run. Each text is returned even when
  // nothing was written to its stream.
  Printed Print(WitnessSet *set) {
    Printed p;
    FILE *streams[3];
    char *data[3] = {nullptr, nullptr, nullptr};
    size_t size[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++) streams[i] = open_memstream(&data[i], &size[i]);
    CoqPrintCheckedWitnesses(set, &env, streams[0], streams[1], streams[2]);
    std::string *out[3] = {&p.goal, &p.proof_auto, &p.proof_manual};
    for (int i = 0; i < 3; i++) {
      // open_memstream sets the buffer and size reliably only on a flush or close, so the stream
      // is closed before the string is made. The buffer then belongs to the caller and must be
      // freed.
      fclose(streams[i]);
      *out[i] = std::string(data[i], size[i]);
      free(data[i]);
    }
    return p;
  }

  // Returns the first capture group of every match in text order, so the pattern needs at least
  // one group.
  static std::vector<std::string> Matches(const std::string &text, const std::string &pattern) {
    std::vector<std::string> found;
    // The iterators keep a pointer to the regex, so it has to be a named object that outlives the
    // loop.
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
      found.push_back((*it)[1]);
    }
    return found;
  }
  // The proof_of_ prefix is cut off, so the result can be compared directly with Definitions() and
  // Recorded().
  static std::vector<std::string> Lemmas(const std::string &text) {
    return Matches(text, "Lemma proof_of_(\\w+) :");
  }
  static std::vector<std::string> Definitions(const std::string &text) {
    return Matches(text, "Definition (\\w+) :=");
  }
  // Names come in the order of recording, and include those of earlier prints since the last
  // CoqProofNameListNew.
  static std::vector<std::string> Recorded() {
    std::vector<std::string> names;
    for (StringListNode *n = ProofNameList()->head; n != nullptr; n = n->next) {
      names.push_back(n->str);
    }
    return names;
  }

  // Every set made by NewSet, freed in TearDown.
  std::vector<WitnessSet *> sets_;
};

using CoqWitnessPrinterDeathTest = CoqWitnessPrinterTest;
using Names = std::vector<std::string>;

// Two witnesses of every kind; lists are visited last to first (the one the
// executor recorded first is 1), return witnesses first to last.
TEST_F(CoqWitnessPrinterTest, NumberingFollowsTheListsAndSubNumbersTheItems) {
  WitnessSet *set = NewSet();
  // A single condition gets no sub-number, while a branch name is added at the end: the next
  // witness becomes f_safety_wit_2_lt.
  AddSafety(set, Branch({}, {}, {"x"}), {Gt("x", 0)}, 1);
  AddSafety(set, Branch({}, {}, {"x"}, {}, "lt"), {Gt("x", 1)}, 1);
  AddEntail(set, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
            Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1});
  // Two source branches make two items, numbered 2_1 and 2_2; the name b of the second follows its
  // sub-number.
  AddEntail(set,
            Branches({Branch({EqC("x", 1)}, {}, {"x"}), Branch({EqC("x", 2)}, {}, {"x"}, {}, "b")}),
            Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1, 1});
  AddReturn(set, Branches({Branch({EqC("x", 3)}, {}, {"x"}, {}, "ret")}),
            Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1});
  AddReturn(set, Branches({Branch({EqC("x", 4)}, {}, {"x"}), Branch({EqC("x", 5)}, {}, {"x"})}),
            Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1, 1});
  AddWhichImplies(set, Branches({Branch({EqC("x", 6)}, {}, {"x"})}),
                  Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1});
  AddWhichImplies(set, Branches({Branch({EqC("x", 7)}, {}, {"x"}), Branch({EqC("x", 8)}, {}, {"x"})}),
                  Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1, 1});
  // The result is 0, yet the lemma is expected in the automatic file: without a pure entailment
  // there is nothing that the result could mark as unproved.
  AddPartialSolve(set, Branch({EqC("x", 9)}, {}, {"x"}), Branch({Gt("x", 0)}, {}, {"x"}), nullptr,
                  {}, 0);
  AddPartialSolve(set, Branch({EqC("x", 10)}, {}, {"x"}, {}, "ps"), Branch({Gt("x", 0)}, {}, {"x"}),
                  nullptr, {}, 0);
  Printed p = Print(set);
  // The kinds come in a fixed order whatever the order of adding: partial solves stand before the
  // which-implies witnesses although they were added after them.
  Names want = {"f_safety_wit_1",          "f_safety_wit_2_lt",        "f_entail_wit_1",
                "f_entail_wit_2_1",        "f_entail_wit_2_2_b",       "f_return_wit_1_ret",
                "f_return_wit_2_1",        "f_return_wit_2_2",         "f_partial_solve_wit_1",
                "f_partial_solve_wit_2_ps", "f_which_implies_wit_1",    "f_which_implies_wit_2_1",
                "f_which_implies_wit_2_2"};
  EXPECT_EQ(Lemmas(p.proof_auto), want);
  EXPECT_EQ(Definitions(p.goal), want);
  EXPECT_EQ(Recorded(), want);
  EXPECT_EQ(p.proof_manual, "");
  ExpectGolden("numbering_goal", p.goal);
  // A second function starts again at 1.
  CoqSetCurrentFunctionName("g");
  WitnessSet *other = NewSet();
  AddEntail(other, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
            Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1});
  // Only the lemma text is compared, because the recorded list was not reset and still holds the
  // names of f.
  EXPECT_EQ(Lemmas(Print(other).proof_auto), Names{"g_entail_wit_1"});
}

TEST_F(CoqWitnessPrinterTest, ProvedAndUnprovedConditionsGoToTheirFiles) {
  struct Case {
    const char *name;
    std::function<void(WitnessSet *)> build;
    Names in_auto, in_manual;
  };
  std::vector<Case> cases = {
      {"proved entailment",
       [&](WitnessSet *s) {
         AddEntail(s, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
                   Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1});
       },
       {"f_entail_wit_1"},
       {}},
      {"all-proved flag over an unproved item",
       [&](WitnessSet *s) {
         // The item's own result is 0, but the witness-level flag wins and the lemma goes to the
         // automatic file.
         AddEntail(s, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
                   Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {0}, 1);
       },
       {"f_entail_wit_1"},
       {}},
      {"unproved entailment with two target branches",
       [&](WitnessSet *s) {
         // Two target branches keep the condition out of the simplification, so its lemma stands
         // alone without split goals. The entailment holds, but the recorded result decides the
         // file.
         AddEntail(s, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
                   Branches({Branch({Gt("x", 0)}, {}, {"x"}), Branch({EqC("x", 0)}, {}, {"x"})}),
                   {0});
       },
       {},
       {"f_entail_wit_1"}},
      {"false postcondition: an unproved return",
       [&](WitnessSet *s) {
         AddReturn(s, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
                   Branches({Branch({EqC("x", 2)}, {}, {"x"}), Branch({EqC("x", 3)}, {}, {"x"})}),
                   {0});
       },
       {},
       {"f_return_wit_1"}},
      {"one proved and one unproved item of a witness",
       [&](WitnessSet *s) {
         // The file is chosen per item, not per witness: item 1 goes to the automatic file and
         // item 2 to the manual one.
         AddWhichImplies(
             s, Branches({Branch({EqC("x", 1)}, {}, {"x"}), Branch({EqC("x", 2)}, {}, {"x"})}),
             Branches({Branch({Gt("x", 0)}, {}, {"x"}), Branch({Gt("x", 5)}, {}, {"x"})}),
             {1, 0});
       },
       {"f_which_implies_wit_1_1"},
       {"f_which_implies_wit_1_2"}},
      {"unproved safety",
       [&](WitnessSet *s) { AddSafety(s, Branch({EqC("x", 1)}, {}, {"x"}), {Gt("x", 0)}, 0); },
       {},
       {"f_safety_wit_1_split_goal_1", "f_safety_wit_1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so each case has to start its own name list.
    CoqProofNameListNew();
    Printed p = Print(NewSet());
    // A set without witnesses must leave all three texts empty.
    EXPECT_EQ(p.goal + p.proof_auto + p.proof_manual, "");
    WitnessSet *set = NewSet();
    c.build(set);
    p = Print(set);
    EXPECT_EQ(Lemmas(p.proof_auto), c.in_auto);
    EXPECT_EQ(Lemmas(p.proof_manual), c.in_manual);
    // Every condition is recorded once, split goals never.
    Names recorded = Recorded();
    for (const std::string &name : recorded) {
      EXPECT_EQ(name.find("_split_goal"), std::string::npos) << name;
    }
    // Takes the split goals off the lemma count. For unproved safety that is 0 + 2 - 1 = 1, for
    // the mixed witness 1 + 1 - 0 = 2. The formula assumes that a case with several manual lemmas
    // has one manual condition and that the others are its split goals.
    EXPECT_EQ(recorded.size(), c.in_auto.size() + c.in_manual.size() -
                                   (c.in_manual.size() > 1 ? c.in_manual.size() - 1 : 0));
  }
}

TEST_F(CoqWitnessPrinterTest, UnprovedSafetyWithoutSimplification) {
  WitnessSet *set = NewSet();
  // The state holds a cell on purpose, to show that it yields no spatial split goal; each of the
  // two conditions yields a numbered one.
  AddSafety(set, Branch({EqC("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"}),
            {Gt("x", 0), PropNewCompare(PROP_LT, V("x"), C(100))}, 0);
  Printed p = Print(set);
  ExpectGolden("unproved_safety", p.goal);
  // No spatial split goal for safety, and the condition's own lemma last.
  EXPECT_EQ(p.proof_manual,
            "Lemma proof_of_f_safety_wit_1_split_goal_1 : f_safety_wit_1_split_goal_1.\n"
            "Proof. Abort.\n\n"
            "Lemma proof_of_f_safety_wit_1_split_goal_2 : f_safety_wit_1_split_goal_2.\n"
            "Proof. Abort.\n\n"
            "Lemma proof_of_f_safety_wit_1 : f_safety_wit_1.\nProof. Admitted.\n\n");
  EXPECT_EQ(p.proof_auto, "");
  EXPECT_EQ(Recorded(), Names{"f_safety_wit_1"});
}

// The manual goal of given and simplified pairs, straight from the pieces.
TEST_F(CoqWitnessPrinterTest, ManualGoalShapes) {
  // The given pair is the same in all cases; only the simplified pair and the flag vary. The
  // builders are functions so that each case gets fresh assertions, which its smart pointers then
  // free.
  struct Case {
    const char *name;
    std::function<Assertion *()> simplified_source;
    std::function<AssertionList *()> simplified_targets;  // null: none
    int32_t no_spatial;
    Names goal_definitions;
    Names manual_lemmas;
  };
  auto with_cell = [&] { return Branch({EqC("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"}); };
  // Differs from with_cell only in having no cell, so that neither side of the pure case has a
  // spatial part.
  auto pure_only = [&] { return Branch({EqC("x", 1)}, {}, {"x", "p"}); };
  std::vector<Case> cases = {
      {"no simplified targets", with_cell, [] { return nullptr; }, 0, {"w"}, {"w"}},
      {"two simplified branches", with_cell,
       [&] {
         return Branches({Branch({Gt("x", 0)}, {}, {"x"}), Branch({Gt("x", 1)}, {}, {"x"})});
       },
       0, {"w"}, {"w"}},
      {"existentials kept: no split goals, the spatial one stays", with_cell,
       [&] {
         return Branches({Branch({Gt("y", 0)}, {Cell(V("p"), V("y"))}, {"p"}, {"y"})});
       },
       0, {"w", "w_split_goal_spatial"}, {"w_split_goal_spatial", "w"}},
      {"propositions and atoms", with_cell,
       [&] {
         return Branches({Branch({Gt("x", 0), Gt("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"})});
       },
       0, {"w", "w_split_goal_1", "w_split_goal_2", "w_split_goal_spatial"},
       {"w_split_goal_1", "w_split_goal_2", "w_split_goal_spatial", "w"}},
      {"no spatial split under the flag", with_cell,
       [&] { return Branches({Branch({Gt("x", 0)}, {Cell(V("p"), V("x"))}, {"x", "p"})}); }, 1,
       {"w", "w_split_goal_1"}, {"w_split_goal_1", "w"}},
      {"pure source and target", pure_only,
       [&] { return Branches({Branch({Gt("x", 0)}, {}, {"x"})}); }, 0, {"w", "w_split_goal_1"},
       {"w_split_goal_1", "w"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CoqProofNameListNew();
    AssertionPtr source(with_cell());
    AssertionListPtr targets(Branches({Branch({Gt("x", 0)}, {}, {"x"})}));
    AssertionPtr simplified_source(c.simplified_source());
    AssertionListPtr simplified_targets(c.simplified_targets());
    PrintNameMap *map = PrintNameMapNew(&env);
    CollectEntailmentPrintNames(source.get(), targets.get(), map, &env);
    // The same map takes the names of both pairs, so that a variable is printed alike in the given
    // and the simplified statement. The targets are null in the first case.
    CollectEntailmentPrintNames(simplified_source.get(), simplified_targets.get(), map, &env);
    std::string manual;
    // One call writes to both streams, so the captures are nested: the inner one fills manual
    // while the outer one returns goal.
    std::string goal = PrintedText([&](FILE *g) {
      manual = PrintedText([&](FILE *m) {
        CoqPrintManualGoal(source.get(), targets.get(), simplified_source.get(),
                           simplified_targets.get(), 0, 1, "w", map, &env, g, m, c.no_spatial);
      });
    });
    PrintNameMapFree(map);
    EXPECT_EQ(Definitions(goal), c.goal_definitions) << goal;
    EXPECT_EQ(Lemmas(manual), c.manual_lemmas) << manual;
    // Split goals appear in the texts but are not recorded, so w is the only name in every case.
    EXPECT_EQ(Recorded(), Names{"w"});
    bool disjunction = simplified_targets != nullptr;
    // The two parenthesised parts joined by \/ are expected for exactly one simplified branch;
    // with none or two the goal has no such text. The null test comes first and keeps
    // CoqListLength from being called without a list.
    EXPECT_EQ(goal.find(") \\/\n(\n") != std::string::npos, disjunction &&
                                                                 CoqListLength(simplified_targets.get()) == 1);
  }
}

TEST_F(CoqWitnessPrinterTest, SplitGoalTexts) {
  AssertionPtr source(Branch({EqC("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"}));
  AssertionListPtr targets(Branches({Branch({Gt("x", 0)}, {Cell(V("p"), V("x"))}, {"x", "p"})}));
  AssertionPtr pure(Branch({EqC("x", 1)}, {}, {"x"}));
  PrintNameMap *map = PrintNameMapNew(&env);
  CollectEntailmentPrintNames(source.get(), targets.get(), map, &env);
  std::string manual;
  std::string goal = PrintedText([&](FILE *g) {
    manual = PrintedText([&](FILE *m) {
      // The given pair also serves as the simplified one, so the split goals come from the input
      // unchanged.
      CoqPrintManualGoal(source.get(), targets.get(), source.get(), targets.get(), 0, 1, "w", map,
                         &env, g, m, 0);
      // The target still has its cell, but the last argument turns the spatial split off, so v
      // gets only split goal 1.
      CoqPrintManualGoal(pure.get(), targets.get(), pure.get(), targets.get(), 0, 1, "v", map,
                         &env, g, m, 1);
    });
  });
  PrintNameMapFree(map);
  ExpectGolden("split_goals", goal);
  // Split goals end in Abort, which adds nothing to the Coq environment, while the condition's own
  // lemma ends in Admitted and stays usable under its name.
  EXPECT_EQ(manual,
            "Lemma proof_of_w_split_goal_1 : w_split_goal_1.\nProof. Abort.\n\n"
            "Lemma proof_of_w_split_goal_spatial : w_split_goal_spatial.\nProof. Abort.\n\n"
            "Lemma proof_of_w : w.\nProof. Admitted.\n\n"
            "Lemma proof_of_v_split_goal_1 : v_split_goal_1.\nProof. Abort.\n\n"
            "Lemma proof_of_v : v.\nProof. Admitted.\n\n");
}

TEST_F(CoqWitnessPrinterTest, PartialSolves) {
  struct Case {
    const char *name;
    bool pure;
    std::initializer_list<const char *> binders;
    Names goal_definitions, auto_lemmas;
  };
  // A plain array, not a vector: the binders members refer to backing arrays that live as long as
  // this aggregate, whereas list elements copied into a vector would be left with dangling ones.
  const Case cases[] = {
      {"without pure entailment", false, {}, {"f_partial_solve_wit_1"}, {"f_partial_solve_wit_1"}},
      {"proved pure entailment",
       true,
       {},
       {"f_partial_solve_wit_1_pure", "f_partial_solve_wit_1_aux", "f_partial_solve_wit_1"},
       {"f_partial_solve_wit_1_pure", "f_partial_solve_wit_1"}},
      {"proved pure entailment with binders",
       true,
       {"k"},
       {"f_partial_solve_wit_1_pure", "f_partial_solve_wit_1_aux", "f_partial_solve_wit_1"},
       {"f_partial_solve_wit_1_pure", "f_partial_solve_wit_1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CoqProofNameListNew();
    WitnessSet *set = NewSet();
    AddPartialSolve(set, Branch({EqC("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"}),
                    Branch({}, {Cell(V("p"), V("x"))}, {"x", "p"}),
                    c.pure ? Branch({Gt("x", 0)}, {}, {"x"}) : nullptr, c.binders, 1);
    Printed p = Print(set);
    EXPECT_EQ(Definitions(p.goal), c.goal_definitions) << p.goal;
    EXPECT_EQ(Lemmas(p.proof_auto), c.auto_lemmas);
    // The _aux definition has no lemma and is not recorded; it only serves to state the condition.
    EXPECT_EQ(Recorded(), c.auto_lemmas);
    EXPECT_EQ(p.proof_manual, "");
    if (c.pure) {
      // The condition is stated as an implication, so its lemma may assume the pure part, which
      // has a lemma of its own.
      EXPECT_NE(p.goal.find("Definition f_partial_solve_wit_1 := f_partial_solve_wit_1_pure -> "
                            "f_partial_solve_wit_1_aux.\n\n"),
                std::string::npos);
    }
  }
}

TEST_F(CoqWitnessPrinterTest, NullStreamsRecordTheNamesAll) {
  WitnessSet *set = NewSet();
  // Mixes an unproved entailment with a proved safety condition, so both the manual and the
  // automatic path meet a null stream.
  AddEntail(set, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
            Branches({Branch({Gt("x", 0)}, {}, {"x"}), Branch({Gt("x", 2)}, {}, {"x"})}), {0});
  AddSafety(set, Branch({EqC("x", 1)}, {}, {"x"}), {Gt("x", 0)}, 1);
  EXPECT_EQ(PrintedStdout([&] { CoqPrintCheckedWitnesses(set, &env, nullptr, nullptr, nullptr); }),
            "");
  // The names follow the order of the visit, safety before entailment, although the entailment was
  // added first.
  EXPECT_EQ(Recorded(), (Names{"f_safety_wit_1", "f_entail_wit_1"}));
}

TEST_F(CoqWitnessPrinterTest, FunctionBlocks) {
  // Without witnesses: the banner only, nothing to check.
  VerifiedProgram g = {const_cast<char *>("g"), NewSet(), nullptr};
  // f is the head and g its successor. One has a null set and the other an empty one; both must
  // print just the banner.
  VerifiedProgram f = {const_cast<char *>("f"), nullptr, &g};
  Printed p;
  p.goal = PrintedText([&](FILE *goal) {
    p.proof_manual = PrintedText([&](FILE *manual) {
      CoqPrintProgramWitnesses(&f, &env, goal, nullptr, manual);
    });
  });
  // Entries are visited last to first.
  EXPECT_EQ(p.goal, "(*----- Function g -----*)\n\n(*----- Function f -----*)\n\n");
  EXPECT_EQ(p.proof_manual, "");
  EXPECT_EQ(Recorded(), Names{});
}

// Checking a set with an obligation the solver must take needs the check
// hooks installed: an empty hook stops the run instead of passing the set
// for checked. (Two target branches: bounds alone settle only one.)
TEST_F(CoqWitnessPrinterDeathTest, UninstalledHooksStop) {
  WitnessSet *set = NewSet();
  // The result 1 set here does not help: this entry point checks the set itself instead of relying
  // on stored results as Print does.
  AddEntail(set, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
            Branches({Branch({Gt("x", 0)}, {}, {"x"}), Branch({Gt("x", 2)}, {}, {"x"})}), {1});
  // The statement runs in a child process, so its exit does not end the test program; the text is
  // matched against the child's standard error.
  EXPECT_EXIT(CoqPrintFunctionWitnesses(set, &env, nullptr, nullptr, nullptr),
              testing::ExitedWithCode(1), "is not installed");
}

// An unproved condition with one target branch, and the unproved pure
// entailment of a partial solve, go through the strategy solver before they
// are written for manual proof; a false one stays unproved.
TEST_F(CoqWitnessPrinterTest, UnprovedConditionsAreSimplified) {
  WitnessSet *set = NewSet();
  // x = 1 does not give x > 2, so simplification cannot close the goal and the condition must
  // still reach the manual file.
  AddEntail(set, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
            Branches({Branch({Gt("x", 2)}, {}, {"x"})}), {0});
  Printed p = Print(set);
  EXPECT_EQ(p.proof_auto, "");
  ExpectGolden("simplified_entail_goal", p.goal);
  ExpectGolden("simplified_entail_manual", p.proof_manual);
  WitnessSet *partial = NewSet();
  // The target is empty, so the false pure entailment x > 2 is the part left unproved.
  AddPartialSolve(partial, Branch({EqC("x", 1)}, {}, {"x"}), Branch({}, {}, {"x"}),
                  Branch({Gt("x", 2)}, {}, {"x"}), {}, 0);
  Printed q = Print(partial);
  ExpectGolden("simplified_partial_goal", q.goal);
  ExpectGolden("simplified_partial_manual", q.proof_manual);
}

TEST_F(CoqWitnessPrinterTest, PrinterCallbacks) {
  EXPECT_EQ(CoqPrinterCallbacks.lean, 0);
  AssertionPtr a(Branch({EqC("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"}));
  PrintNameMap *map = PrintNameMapNew(&env);
  CollectAssertionPrintNames(a.get(), map, &env);
  ExprPtr e(Add(V("x"), C(1)));
  // The table entries are compared by their output with the direct printers on the same input and
  // map, not by function address.
  EXPECT_EQ(PrintedText([&](FILE *out) { CoqPrinterCallbacks.print_expr(e.get(), &env, map, out); }),
            PrintedText([&](FILE *out) { CoqPrintExprValWithNames(e.get(), &env, map, out); }));
  EXPECT_EQ(PrintedText([&](FILE *out) {
              CoqPrinterCallbacks.print_assertion(a.get(), 0, "(", ")", &env, map, out);
            }),
            PrintedText([&](FILE *out) {
              CoqPrintAssertionPlain(a.get(), 0, "(", ")", &env, map, out, 1);
            }));
  AssertionListPtr targets(Branches({Branch({Gt("x", 0)}, {}, {"x"})}));
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, a.get(), targets.get(), 0, map, &env);
  std::string binders = PrintedText(
      [&](FILE *out) { CoqPrinterCallbacks.print_binders(&ctx, ctx.map, &env, out); });
  // Variables are bound in the order of declaration, and the proposition becomes the hypothesis
  // PreH1. The cell gives no binder.
  EXPECT_EQ(binders, "forall (x: Z) (p: Z)  (PreH1 : (x = 1)),\n");
  // The context was set up with the map and printed through it, so it is released before the map.
  EntailmentContextFree(&ctx);
  PrintNameMapFree(map);
}

}  // namespace
