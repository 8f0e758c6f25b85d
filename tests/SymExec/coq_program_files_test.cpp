// Whole Coq file sets (goal, automatic and manual proofs, goal check) of
// small programs with hand-built witness sets whose items carry their check
// results, written in the order of the Coq driver. Each set is compared with
// its golden (coq_witness_sets/NAME.golden, the files under "==> FILE <=="
// lines; ORVO_UPDATE_GOLDEN=1 rewrites them) and checked across its files;
// the CTest coq_witness_sets_check.sh compiles every such golden with coqc
// against the project's stub of the proof library. A compiling set shows
// well-formed files whose axioms all have their lemmas; every lemma is
// admitted, so it never shows that an obligation holds.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/CoqPrint/CoqProofFiles.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqSpecPrinter.h"
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/expr_val.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"
#include "tests/SymExec/coq_set_check.h"
#include "tests/assertions/logic_fixture.h"

namespace {

const std::string kSets = std::string(ORVO_TEST_DATA) + "/SymExec/coq_witness_sets";
// The order here is the order of the file sections in a golden, so moving an entry changes every
// golden text of this test.
const char *const kSuffixes[] = {"goal", "proof_auto", "proof_manual", "goal_check"};

// Reads in binary mode so the comparison sees the exact bytes. A file that cannot be opened gives
// an empty string rather than an error, which is why ExpectGolden tests separately that the golden
// opens.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Holds what one program test needs: a private output folder, the paths of the files written last,
// and the witness sets handed out by NewSet. The builders fill a set by hand, results included,
// and CheckProgram then writes the files and checks them.
class CoqProgramFilesTest : public LogicEnvTest {
 protected:
  void SetUp() override {
    LogicEnvTest::SetUp();
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/orvo-coqset-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    // The sets go first, while the environment they were built with still stands; the base class
    // is torn down last.
    for (WitnessSet *set : sets_) WitnessSetFree(set);
    // With an error code, a failed removal is dropped here instead of being thrown out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    LogicEnvTest::TearDown();
  }

  // The set stays owned by sets_, so a test must not free it. Growing the vector moves only the
  // pointers, so sets returned earlier remain valid.
  WitnessSet *NewSet() {
    sets_.push_back(WitnessSetNew());
    return sets_.back();
  }
  Sep *Cell(ExprVal *addr, ExprVal *value) { return SepNewDataAt(addr, NimbratypeInt(0), value); }
  // Builds one symbolic state: declared names first, then the pure facts and memory cells in the
  // order given. The label is copied to the heap because callers pass literals; without one,
  // branch_name stays as AssertionNew left it.
  Assertion *Branch(std::initializer_list<Prop *> props, std::initializer_list<Sep *> cells,
                    std::initializer_list<const char *> context, const char *branch = nullptr) {
    Assertion *a = AssertionNew();
    for (const char *n : context) DeclareIn(&a->context_binders, n);
    for (Prop *p : props) AssertionAddProp(a, p);
    for (Sep *s : cells) AssertionAddSep(a, s);
    if (branch != nullptr) a->branch_name = xstrdup(branch);
    return a;
  }
  // Appending returns the list head, which has to be stored back on each round. An empty argument
  // yields a null list.
  static AssertionList *Branches(std::initializer_list<Assertion *> items) {
    AssertionList *list = nullptr;
    for (Assertion *a : items) list = AssertionListAppend(a, list);
    return list;
  }
  static StringList *Core() { return StringListAppend(xstrdup("core"), StringListNew()); }
  Prop *Gt(const char *x, uint64_t n) { return PropNewCompare(PROP_GT, V(x), C(n)); }
  Prop *EqC(const char *x, uint64_t n) { return Eq(V(x), C(n)); }
  // Pairs results with items by position, starting at the head. Items beyond the given results get
  // 0, so {1} on two items gives 1 and 0, while surplus results are ignored.
  static void SetResults(WitnessPrintItemList *items, std::initializer_list<int32_t> results) {
    auto r = results.begin();
    for (WitnessPrintItem *item = items->head; item != nullptr; item = item->next) {
      item->result = r != results.end() ? *r++ : 0;
    }
  }
  // Takes over both lists: they are freed here once the witness is built, so a caller must not use
  // them afterwards. The results go to the witness that the call has just put at the head of
  // set->entail.
  void AddEntail(WitnessSet *set, AssertionList *sources, AssertionList *targets,
                 std::initializer_list<int32_t> results) {
    set->entail = EntailWitAdd(sources, targets, Core(), &env, set->entail, 0);
    AssertionListFree(sources);
    AssertionListFree(targets);
    SetResults(set->entail->cache, results);
  }
  void AddReturn(WitnessSet *set, Assertion *source, AssertionList *targets, int32_t result) {
    ReturnCheckWit *wit = ReturnCheckWitNew(nullptr, nullptr, Core(), nullptr);
    PrintNameMap *names = PrintNameMapNew(&env);
    // The print names have to cover both sides of the entailment before the item is made, because
    // source and targets are printed with the same map.
    CollectEntailmentPrintNames(source, targets, names, &env);
    wit->cache = WitnessPrintItemListAppend(names, source, targets, result, nullptr, wit->cache);
    // The existing list comes first in the concatenation, so return witnesses keep the order in
    // which a test adds them. MixedProgram relies on this when it looks for number 1.
    set->return_check = ReturnCheckWitListConcat(set->return_check, wit);
  }
  // Wraps the condition in a one-element list and puts the new witness in front of the earlier
  // ones. A safety witness has a single embedded cache item, so its result is set directly instead
  // of through SetResults.
  void AddSafety(WitnessSet *set, Assertion *state, Prop *condition, int32_t result) {
    set->safety =
        SafetyCheckerWitNew(state, PropListPrepend(condition, nullptr), set->safety, &env);
    set->safety->cache.result = result;
  }

  // The Coq driver's order after the heap-model decision, with the witness
  // check replaced by the results the items carry.
  void WriteSet(const std::string &stem, const VerifiedProgram *entries) {
    goal_path_ = dir_ + "/" + stem + "_goal.v";
    auto_path_ = dir_ + "/" + stem + "_proof_auto.v";
    manual_path_ = dir_ + "/" + stem + "_proof_manual.v";
    // The global path settings only borrow these characters. The strings are therefore members,
    // not locals, and stay alive for calls made after WriteSet returns.
    ParasGoalPath = goal_path_.c_str();
    ParasProofAutoPath = auto_path_.c_str();
    ParasProofManualPath = manual_path_.c_str();
    FILE *goal = fopen(goal_path_.c_str(), "w");
    FILE *proof_auto = fopen(auto_path_.c_str(), "w");
    FILE *proof_manual = fopen(manual_path_.c_str(), "w");
    FILE *check = fopen((dir_ + "/" + stem + "_goal_check.v").c_str(), "w");
    // Starts an empty name list before a lemma is printed. CheckProgram writes each program twice,
    // and names left from the first pass would otherwise be declared again in the second module
    // type.
    CoqProofNameListNew();
    CoqPrintGoalHeader(&env, goal);
    CoqPrintAsmLayoutCheck(entries, &env, goal);
    CoqPrintSpecModules(&env, goal);
    CoqPrintProofHeader(&env, proof_auto, 0);
    CoqPrintProofHeader(&env, proof_manual, 1);
    // The entries form a singly linked list but are printed from its tail, hence the detour
    // through a vector. For f followed by g, the banner of g comes out first and f follows.
    std::vector<const VerifiedProgram *> order;
    for (const VerifiedProgram *e = entries; e != nullptr; e = e->next) order.push_back(e);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      // Has to precede the witnesses of this function, since their names begin with the function
      // name, as in f_return_wit_1.
      CoqSetCurrentFunctionName((*it)->function);
      fprintf(goal, "(*----- Function %s -----*)\n\n", (*it)->function);
      CoqPrintCheckedWitnesses((*it)->witnesses, &env, goal, proof_auto, proof_manual);
    }
    CoqPrintSpecEntailments(&env, goal, proof_manual);
    // Comes after the witnesses and the specification entailments because it declares an axiom for
    // each name recorded up to this point.
    CoqPrintVCCorrectModuleType(goal);
    CoqPrintCheckFile(check, CoqEnvHasAsmUnits(&env));
    // Closing flushes the buffered text; SetText reads the files back by path and could otherwise
    // see them cut short.
    for (FILE *f : {goal, proof_auto, proof_manual, check}) fclose(f);
  }

  // Joins the four files in the order of kSuffixes under the marker lines, so that one golden
  // covers the whole set.
  std::string SetText(const std::string &stem) {
    std::string all;
    for (const char *suffix : kSuffixes) {
      std::string file = stem + "_" + suffix + ".v";
      all += "==> " + file + " <==\n" + ReadFile(dir_ + "/" + file);
    }
    return all;
  }

  void ExpectGolden(const std::string &name, const std::string &text) {
    std::string path = kSets + "/" + name + ".golden";
    // The rewrite happens before the comparison, so an update run goes on to compare the text with
    // what it has just stored.
    if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << text;
    EXPECT_TRUE(std::ifstream(path).good()) << path;
    EXPECT_EQ(text, ReadFile(path)) << path;
  }

  // Golden and cross-file check for one program, without and with a
  // logical path (coq_witness_sets_check.sh compiles the goldens).
  void CheckProgram(const std::string &stem, const VerifiedProgram *entries) {
    // The cast gives both list elements the type const char *; a bare nullptr next to a string
    // literal would leave the loop's list without a common type.
    for (const char *logic_path : {static_cast<const char *>(nullptr), "Orvo.Checked"}) {
      SCOPED_TRACE(logic_path != nullptr ? logic_path : "no logical path");
      ParasCoqLogicPath = logic_path;
      WriteSet(stem, entries);
      ExpectGolden(stem + (logic_path != nullptr ? "_logic_path" : ""), SetText(stem));
      CoqSetCheckAcrossFiles(ReadFile(goal_path_), ReadFile(auto_path_), ReadFile(manual_path_));
    }
    // The setting is global and would otherwise stay on for code that runs later in the same
    // process.
    ParasCoqLogicPath = nullptr;
  }

  std::string dir_, goal_path_, auto_path_, manual_path_;
  std::vector<WitnessSet *> sets_;
};

// Two functions: f with proved and unproved conditions of several kinds, g
// without witnesses (its banner only).
TEST_F(CoqProgramFilesTest, MixedProgram) {
  WitnessSet *f = NewSet();
  AddSafety(f, Branch({EqC("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"}), Gt("x", 0), 0);
  AddSafety(f, Branch({EqC("x", 1)}, {}, {"x"}, "else"), Gt("x", 0), 1);
  // Two source states against one target give two conditions, one per source, and both are marked
  // as proved by {1, 1}.
  AddEntail(f,
            Branches({Branch({EqC("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"}),
                      Branch({EqC("x", 2)}, {Cell(V("p"), V("x"))}, {"x", "p"}, "loop")}),
            Branches({Branch({Gt("x", 0)}, {Cell(V("p"), V("x"))}, {"x", "p"})}), {1, 1});
  // A false postcondition: x = 1 never gives x = 2 or x = 3.
  AddReturn(f, Branch({EqC("x", 1)}, {}, {"x"}),
            Branches({Branch({EqC("x", 2)}, {}, {"x"}), Branch({EqC("x", 3)}, {}, {"x"})}), 0);
  AddReturn(f, Branch({EqC("x", 1)}, {}, {"x"}, "then"), Branches({Branch({Gt("x", 0)}, {}, {"x"})}),
            1);
  {
    BinderGroup none;
    BinderGroupInit(&none);
    // The witness is built directly, as no helper covers this kind. It splits the state into a
    // frame that keeps the cell at p and a remaining pure goal x > 0, with no extra binders.
    PartialSolveWit *ps = PartialSolveWitNew(
        Branch({EqC("x", 1)}, {Cell(V("p"), V("x"))}, {"x", "p"}),
        Branch({}, {Cell(V("p"), V("x"))}, {"x", "p"}), nullptr, Branch({Gt("x", 0)}, {}, {"x"}),
        &none, Core(), &env);
    ps->result = 1;
    f->partial_solve = ps;
  }
  // g is set up before f because the entry of f points to it. Both entries live on the stack and
  // must outlast CheckProgram.
  VerifiedProgram g = {const_cast<char *>("g"), NewSet(), nullptr};
  VerifiedProgram entries = {const_cast<char *>("f"), f, &g};
  CheckProgram("mixed", &entries);
  // Both passes write to the same file names, so this reads the output of the second one, made
  // with the logical path.
  std::string manual = ReadFile(manual_path_);
  std::string proof_auto = ReadFile(auto_path_);
  // The false postcondition stands in the manual file only.
  EXPECT_NE(manual.find("Lemma proof_of_f_return_wit_1 :"), std::string::npos);
  // The trailing space ends the name, so a longer one such as f_return_wit_10 would not count as a
  // match.
  EXPECT_EQ(proof_auto.find("f_return_wit_1 "), std::string::npos);
}

TEST_F(CoqProgramFilesTest, RealsAndAnExternItem) {
  WitnessSet *f = NewSet();
  ExprValRealsUsedReset();
  // Creating a real literal is enough to mark reals as used. The mark is global and outlives the
  // value, which can be freed at once.
  ExprValFree(ExprValNewRealLit(RealLitNew("0.5")));
  // Copied into the goal and both proof headers: an item that defines a
  // name would stand twice in the check module, so the fixture imports.
  EnvAddExternCoqItem(EXTERN_IMPORT_COQ, xstrdup("From Coq Require Import Bool"),
                      &env.extern_items);
  AddEntail(f, Branches({Branch({EqC("x", 1)}, {}, {"x"})}),
            Branches({Branch({Gt("x", 0)}, {}, {"x"})}), {1});
  VerifiedProgram entries = {const_cast<char *>("h"), f, nullptr};
  CheckProgram("reals", &entries);
}

// With no conditions at all, the set still needs its headers, the function banner, an empty module
// type and the check module.
TEST_F(CoqProgramFilesTest, ProgramWithoutWitnesses) {
  VerifiedProgram entries = {const_cast<char *>("main"), NewSet(), nullptr};
  CheckProgram("empty", &entries);
}

// The cross-file check itself fails on each fault it is there to catch.
TEST(CoqSetCheckTest, CatchesEveryFault) {
  // The smallest goal file the check accepts: w has a definition and an axiom, its split goal a
  // definition only.
  const std::string goal =
      "Definition w := True.\nDefinition w_split_goal_1 := True.\n"
      "Module Type VC_Correct.\nAxiom proof_of_w : w.\nEnd VC_Correct.\n";
  const std::string lemma = "Lemma proof_of_w : w.\nProof. Admitted.\n\n";
  const std::string split = "Lemma proof_of_w_split_goal_1 : w_split_goal_1.\nProof. Abort.\n\n";
  CoqSetCheckAcrossFiles(goal, lemma, split);  // sound
  // An asm block keeps its axiom and its lemma is aborted in the manual file.
  const std::string asm_goal = goal + "Definition f_asm_u1_call2_block : Prop := True.\n"
                                      "Axiom proof_of_f_asm_u1_call2_block : f_asm_u1_call2_block.\n";
  const std::string block =
      "Lemma proof_of_f_asm_u1_call2_block : f_asm_u1_call2_block.\nProof. Abort.\n\n";
  CoqSetCheckAcrossFiles(asm_goal, lemma, split + block);  // sound
  // Works on a copy and changes the first match only. The searched text must occur, since replace
  // throws when find returns npos.
  auto with_proof = [](std::string text, const std::string &from, const std::string &to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct Row {
    const char *name;
    std::string goal, proof_auto, proof_manual;
  };
  // Each row departs from the sound sets above. With the lemma in both proof files, for instance,
  // the count of lemmas for w becomes 2 where the check demands 1; with w defined twice, the
  // definition count is 2.
  const Row rows[] = {
      {"axiom without lemma", goal, "", split},
      {"lemma in both proof files", goal, lemma, lemma},
      {"admitted lemma without axiom", goal,
       lemma + "Lemma proof_of_v : v.\nProof. Admitted.\n\n", ""},
      {"axiom defined twice", goal + "Definition w := False.\n", lemma, ""},
      {"split goal as axiom", goal + "Axiom proof_of_w_split_goal_1 : w_split_goal_1.\n", lemma,
       split},
      {"lemma neither admitted nor aborted", goal, lemma, "Lemma proof_of_x : x.\nProof. Qed.\n"},
      {"manual condition proved", goal, "", with_proof(lemma, "Admitted", "Qed")},
      {"manual condition aborted", goal, "", with_proof(lemma, "Admitted", "Abort")},
      {"automatic lemma aborted", goal, with_proof(lemma, "Admitted", "Abort"), split},
      {"split goal admitted", goal, lemma, with_proof(split, "Abort", "Admitted")},
      {"lemma stating another goal", goal, with_proof(lemma, ": w.", ": w_split_goal_1."), split},
      {"asm block admitted", asm_goal, lemma, split + with_proof(block, "Abort", "Admitted")},
      {"asm block in the automatic file", asm_goal, lemma + block, split},
      {"asm block without lemma", asm_goal, lemma, split},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testing::TestPartResultArray failures;
    {
      // Collects the failures of the check in the array instead of failing this test. The inner
      // block matters: leaving it restores the real reporter, so that the expectation below counts
      // for the test itself.
      testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      CoqSetCheckAcrossFiles(row.goal, row.proof_auto, row.proof_manual);
    }
    // One fault may trip several expectations, so the test asks for at least one failure and not
    // for an exact number.
    EXPECT_GT(failures.size(), 0);
  }
}

}  // namespace
