// The Lean goal, proof and check files of hand-built witness sets whose
// check results are set as a check would leave them: names and numbering,
// placement in the automatic or the manual file, definitions written once,
// split goals, partial solves, VC_Correct and the check file. Every set is
// printed twice, first with null streams (the same name lists must come
// out), and passes the structural check. Each case's four files are
// compared with program_cases/NAME.golden (ORVO_UPDATE_GOLDEN=1 rewrites
// them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/assertion.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "leanprint/LeanProgram.h"
#include "semantics/nimbratype.h"
#include "tests/leanprint/lean_fixture.h"
#include "tests/leanprint/lean_structure.h"

namespace {

const std::string kGoldens = std::string(ORVO_TEST_DATA) + "/leanprint/program_cases";

std::vector<std::string> Names(const StringList *list) {
  std::vector<std::string> names;
  for (const StringListNode *n = list->head; n != nullptr; n = n->next) names.push_back(n->str);
  return names;
}

class LeanProgramTest : public LeanTest {
 protected:
  void SetUp() override {
    LeanTest::SetUp();
    ParasGoalPath = "out/prog_goal.lean";
    ParasProofAutoPath = "out/prog_proof_auto.lean";
    ParasProofManualPath = "out/prog_proof_manual.lean";
  }
  void TearDown() override {
    for (WitnessSet *set : sets_) WitnessSetFree(set);
    LeanTest::TearDown();
  }

  WitnessSet *Set() {
    sets_.push_back(WitnessSetNew());
    return sets_.back();
  }
  Sep *Cell(const std::string &addr, ExprVal *value) {
    return SepNewDataAt(V(addr), NimbratypeInt(0), value);
  }
  // Props "name = value" for each pair, then a cell at p holding x when cell;
  // x, y, z and p are declared in its context.
  Assertion *State(std::initializer_list<std::pair<const char *, uint64_t>> props, bool cell,
                   const char *branch = nullptr) {
    Assertion *a = AssertionNew();
    for (const auto &[name, value] : props) AssertionAddProp(a, Eq(V(name), C(value)));
    if (cell) AssertionAddSep(a, Cell("p", V("x")));
    if (branch != nullptr) a->branch_name = xstrdup(branch);
    for (const char *name : {"x", "y", "z", "p"}) DeclareIn(&a->context_binders, name);
    return a;
  }
  static AssertionList *Targets(std::initializer_list<Assertion *> items) {
    AssertionList *list = nullptr;
    for (Assertion *a : items) list = AssertionListAppend(a, list);
    return list;
  }
  // An entailment witness in front of next, prepared; items proved as given.
  EntailWit *Entail(std::initializer_list<Assertion *> sources, AssertionList *targets,
                    std::vector<int32_t> proved, EntailWit *next) {
    AssertionList *list = nullptr;
    for (Assertion *a : sources) list = AssertionListAppend(a, list);
    EntailWit *w = EntailWitMake(list, targets, nullptr, next);
    EntailWitGetPrinting(w, &env);
    size_t k = 0;
    for (WitnessPrintItem *item = w->cache->head; item != nullptr; item = item->next, ++k) {
      item->result = k < proved.size() ? proved[k] : 0;
    }
    return w;
  }
  // A return witness in front of next with one item for source.
  ReturnCheckWit *Return(Assertion *source, AssertionList *targets, int32_t proved,
                         ReturnCheckWit *next) {
    StringList *scopes = StringListAppend(xstrdup("core"), StringListNew());
    ReturnCheckWit *w = ReturnCheckWitNew(nullptr, AssertionListDeepCopy(targets), scopes, next);
    PrintNameMap *names = PrintNameMapNew(&env);
    CollectEntailmentPrintNames(source, targets, names, &env);
    WitnessPrintItemListAppend(names, source, targets, proved, nullptr, w->cache);
    return w;
  }
  SafetyCheckerWit *Safety(Assertion *state, std::initializer_list<Prop *> conditions,
                           int32_t proved, SafetyCheckerWit *next) {
    PropList *list = nullptr;
    for (Prop *p : conditions) list = PropListConcat(list, PropListPrepend(p, nullptr));
    SafetyCheckerWit *w = SafetyCheckerWitNew(state, list, next, &env);
    w->cache.result = proved;
    return w;
  }
  WhichImpliesWit *WhichImplies(Assertion *source, Assertion *target, WhichImpliesWit *next) {
    WhichImpliesWit *w = WhichImpliesWitNew(Targets({source}), Targets({target}),
                                            StringListNew(), next, &env);
    for (WitnessPrintItem *item = w->cache->list->head; item != nullptr; item = item->next) {
      item->result = 1;
    }
    return w;
  }

  struct Printed {
    LeanFileSet files;
    std::vector<std::string> lists[4];  // goal, automatic, manual, split names
  };
  static void ListsOf(const LeanPrinter &p, std::vector<std::string> *lists) {
    lists[0] = Names(p.goal_names);
    lists[1] = Names(p.auto_names);
    lists[2] = Names(p.manual_names);
    lists[3] = Names(p.split_names);
  }
  // The four files of what body writes, after a dry run with null streams.
  Printed Print(const std::function<void(LeanPrinter *)> &body) {
    Printed out;
    LeanPrinter dry;
    LeanPrinterInit(&dry, nullptr, &env);
    body(&dry);
    LeanPrintGoalEnd(&dry);
    LeanPrintAutoFile(&dry, nullptr);
    LeanPrintManualFile(&dry, nullptr);
    LeanPrintCheckFile(&dry, nullptr);
    std::vector<std::string> dry_lists[4];
    ListsOf(dry, dry_lists);
    LeanPrinterFree(&dry);
    // The header is the file corpus's business; its namespace opens here.
    out.files.goal = PrintedText([&](FILE *goal) {
      fputs("namespace prog_goal\n\n", goal);
      LeanPrinter p;
      LeanPrinterInit(&p, goal, &env);
      body(&p);
      LeanPrintGoalEnd(&p);
      out.files.autos = PrintedText([&](FILE *f) { LeanPrintAutoFile(&p, f); });
      out.files.manual = PrintedText([&](FILE *f) { LeanPrintManualFile(&p, f); });
      out.files.check = PrintedText([&](FILE *f) { LeanPrintCheckFile(&p, f); });
      ListsOf(p, out.lists);
      LeanPrinterFree(&p);
    });
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.lists[k], dry_lists[k]) << "list " << k;
    out.files.goal_module = "prog_goal";
    out.files.auto_module = "prog_proof_auto";
    out.files.manual_module = "prog_proof_manual";
    return out;
  }
  // Golden comparison and structural check.
  void Expect(const std::string &name, const Printed &p) {
    std::string text = "=== goal\n" + p.files.goal + "=== check\n" + p.files.check +
                       "=== auto\n" + p.files.autos + "=== manual\n" + p.files.manual;
    std::string path = kGoldens + "/" + name + ".golden";
    if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << text;
    std::ifstream in(path);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << path;
    EXPECT_EQ(lean_structure::Check(p.files), std::vector<std::string>{});
  }

  std::vector<WitnessSet *> sets_;
};

using StrList = std::vector<std::string>;

// A proved entailment is defined once in the goal file and proved in the
// automatic file; an unproved one goes to the manual file only.
TEST_F(LeanProgramTest, EntailmentPlacement) {
  WitnessSet *proved = Set();
  proved->entail = Entail({State({{"x", 1}}, true)}, Targets({State({}, true)}), {1}, nullptr);
  WitnessSet *open = Set();
  open->entail = Entail({State({{"x", 1}}, true)},
                        Targets({State({{"y", 2}}, true), State({{"y", 3}}, false)}), {0},
                        nullptr);
  Printed p = Print([&](LeanPrinter *printer) {
    LeanPrintFunctionWitnesses("f", proved, printer);
    LeanPrintFunctionWitnesses("g", open, printer);
  });
  EXPECT_EQ(p.lists[1], StrList{"f_entail_wit_1"});
  EXPECT_EQ(p.lists[2], StrList{"g_entail_wit_1"});
  EXPECT_EQ(p.files.autos.find("g_entail_wit_1"), std::string::npos);
  Expect("entail_placement", p);
}

// Two source branches carry a sub-index; a named branch its name. Witnesses
// are numbered from the last node of the list.
TEST_F(LeanProgramTest, BranchesAndNumbering) {
  WitnessSet *set = Set();
  EntailWit *first = Entail({State({{"x", 1}}, false), State({{"x", 2}}, false)},
                            Targets({State({}, false)}), {1, 1}, nullptr);
  set->entail = Entail({State({{"x", 3}}, false, "b")}, Targets({State({}, false)}), {1}, first);
  Printed p = Print([&](LeanPrinter *printer) { LeanPrintFunctionWitnesses("f", set, printer); });
  EXPECT_EQ(p.lists[1], (StrList{"f_entail_wit_1_1", "f_entail_wit_1_2", "f_entail_wit_2_b"}));
  Expect("entail_branches", p);
}

// Two witnesses of every kind: safety, entailment, partial-solve and
// which-implies numbered from the last node, return from the first; the
// kinds in the order safety, entailment, return, partial solve, which
// implies.
TEST_F(LeanProgramTest, EveryKindNumbered) {
  WitnessSet *set = Set();
  set->safety = Safety(State({{"x", 1}}, false), {Eq(V("x"), C(1))}, 1, nullptr);
  set->safety = Safety(State({{"x", 2}}, false, "b"), {Eq(V("x"), C(2))}, 1, set->safety);
  set->entail = Entail({State({{"x", 1}}, false)}, Targets({State({}, false)}), {1}, nullptr);
  set->entail = Entail({State({{"x", 2}}, false)}, Targets({State({}, false)}), {1}, set->entail);
  AssertionList *post = Targets({State({}, false)});
  set->return_check = Return(State({{"x", 2}}, false), AssertionListDeepCopy(post), 1, nullptr);
  set->return_check =
      Return(State({{"x", 1}}, false), AssertionListDeepCopy(post), 1, set->return_check);
  AssertionListFree(post);
  for (uint64_t v : {1, 2}) {
    PartialSolveWit *w = PartialSolveWitNew(State({{"x", v}}, false), State({}, false), nullptr,
                                            nullptr, nullptr, nullptr, &env);
    w->result = 1;
    set->partial_solve = PartialSolveWitListConcat(w, set->partial_solve);
  }
  set->which_implies = WhichImplies(State({{"x", 1}}, false), State({}, false), nullptr);
  set->which_implies =
      WhichImplies(State({{"x", 2}}, false), State({}, false), set->which_implies);
  Printed p = Print([&](LeanPrinter *printer) { LeanPrintFunctionWitnesses("f", set, printer); });
  EXPECT_EQ(p.lists[1],
            (StrList{"f_safety_wit_1", "f_safety_wit_2_b", "f_entail_wit_1", "f_entail_wit_2",
                  "f_return_wit_1", "f_return_wit_2", "f_partial_solve_wit_1",
                  "f_partial_solve_wit_2", "f_which_implies_wit_1", "f_which_implies_wit_2"}));
  EXPECT_EQ(p.lists[2], StrList{});
  Expect("every_kind", p);
}

// The same name printed twice is defined once and listed once.
TEST_F(LeanProgramTest, NameDefinedOnce) {
  Assertion *source = State({{"x", 1}}, true);
  AssertionList *targets = Targets({State({}, true)});
  PrintNameMap *names = PrintNameMapNew(&env);
  CollectEntailmentPrintNames(source, targets, names, &env);
  Printed p = Print([&](LeanPrinter *printer) {
    for (int k = 0; k < 2; ++k) {
      LeanPrintVCSimple(printer, "f_entail_wit_1", source, targets, 0, 1, names);
      LeanPrintVCSplit(printer, source, targets, source, targets, 0, 1, "g_entail_wit_1", names,
                       0);
    }
  });
  EXPECT_EQ(p.lists[0],
            (StrList{"f_entail_wit_1", "g_entail_wit_1", "g_entail_wit_1_split_goal_spatial"}));
  EXPECT_EQ(p.lists[1], StrList{"f_entail_wit_1"});
  EXPECT_EQ(p.lists[2], StrList{"g_entail_wit_1"});
  EXPECT_EQ(CountOccurrences(p.files.goal, "noncomputable def f_entail_wit_1 :"), 1u);
  Expect("defined_once", p);
  PrintNameMapFree(names);
  AssertionFree(source);
  AssertionListFree(targets);
}

// A single simplified target with two Props and a cell: the disjunction of
// both forms, two Prop split goals and the spatial one, as examples of the
// manual file. Against a source without cells the Prop goals are plain
// Props under the source's hypotheses; a target with an existential gives
// no Prop split goal.
TEST_F(LeanProgramTest, SplitGoals) {
  Assertion *source = State({{"x", 1}}, true);
  AssertionList *targets = Targets({State({{"y", 2}}, true)});
  Assertion *simple_source = State({{"x", 1}}, true);
  Assertion *pure_source = State({{"x", 1}}, false);
  AssertionList *simple = Targets({State({{"y", 2}, {"z", 3}}, true)});
  Assertion *ex_target = AssertionNew();
  AssertionAddProp(ex_target, Eq(V("w"), C(2)));
  AssertionAddSep(ex_target, Cell("p", V("w")));
  DeclareIn(&ex_target->exist_list, "w");
  DeclareIn(&ex_target->context_binders, "p");
  AssertionList *with_ex = Targets({ex_target});
  PrintNameMap *names = PrintNameMapNew(&env);
  CollectEntailmentPrintNames(source, simple, names, &env);
  Printed p = Print([&](LeanPrinter *printer) {
    LeanPrintVCSplit(printer, source, targets, simple_source, simple, 0, 1, "f_entail_wit_1",
                     names, 0);
    LeanPrintVCSplit(printer, source, targets, pure_source, simple, 0, 1, "g_entail_wit_1", names,
                     0);
    LeanPrintVCSplit(printer, source, targets, simple_source, with_ex, 0, 1, "h_entail_wit_1",
                     names, 0);
  });
  EXPECT_EQ(p.lists[3],
            (StrList{"f_entail_wit_1_split_goal_1", "f_entail_wit_1_split_goal_2",
                  "f_entail_wit_1_split_goal_spatial", "g_entail_wit_1_split_goal_1",
                  "g_entail_wit_1_split_goal_2", "g_entail_wit_1_split_goal_spatial",
                  "h_entail_wit_1_split_goal_spatial"}));
  EXPECT_EQ(p.lists[2], (StrList{"f_entail_wit_1", "g_entail_wit_1", "h_entail_wit_1"}));
  Expect("split_goals", p);
  PrintNameMapFree(names);
  for (Assertion *a : {source, simple_source, pure_source}) AssertionFree(a);
  for (AssertionList *l : {targets, simple, with_ex}) AssertionListFree(l);
}

// An unproved safety condition: the disjunction with an unsimplified copy,
// its Prop split goals and no spatial one although the state has a cell.
TEST_F(LeanProgramTest, SafetyWithoutSpatialSplit) {
  WitnessSet *set = Set();
  set->safety =
      Safety(State({{"x", 1}}, true), {Eq(V("x"), C(1)), Eq(V("y"), C(2))}, 0, nullptr);
  Printed p = Print([&](LeanPrinter *printer) { LeanPrintFunctionWitnesses("f", set, printer); });
  EXPECT_EQ(p.lists[3], (StrList{"f_safety_wit_1_split_goal_1", "f_safety_wit_1_split_goal_2"}));
  EXPECT_EQ(p.lists[2], StrList{"f_safety_wit_1"});
  Expect("safety_split", p);
}

// A call's partial solve: without a pure part one condition W; with one,
// P (proved here), the auxiliary A defined but proved nowhere, and W := P ->
// A in the automatic file. A branch name comes before the suffixes.
TEST_F(LeanProgramTest, PartialSolves) {
  WitnessSet *set = Set();
  PartialSolveWit *plain = PartialSolveWitNew(State({{"x", 1}}, true), State({}, true), nullptr,
                                              nullptr, nullptr, nullptr, &env);
  plain->result = 1;
  Assertion *residual = AssertionNew();
  AssertionAddProp(residual, Eq(V("x"), C(1)));
  PartialSolveWit *pure = PartialSolveWitNew(State({{"x", 1}}, true, "b"), State({}, true),
                                             nullptr, residual, nullptr, nullptr, &env);
  pure->result = 1;
  ASSERT_NE(pure->pure_source, nullptr);
  // With binders (the call's existentials) the pure pair is the printable
  // one, stated exactly.
  Assertion *target = AssertionNew();
  AssertionAddSep(target, Cell("p", V("w")));
  DeclareIn(&target->context_binders, "p");
  Assertion *with_residual = AssertionNew();
  AssertionAddProp(with_residual, Eq(V("w"), C(1)));
  BinderGroup binders;
  BinderGroupInit(&binders);
  DeclareIn(&binders, "w");
  PartialSolveWit *bound = PartialSolveWitNew(State({{"x", 1}}, true), target, nullptr,
                                              with_residual, &binders, nullptr, &env);
  BinderGroupFree(&binders);
  bound->result = 1;
  set->partial_solve = PartialSolveWitListConcat(bound, PartialSolveWitListConcat(pure, plain));
  Printed p = Print([&](LeanPrinter *printer) { LeanPrintFunctionWitnesses("f", set, printer); });
  EXPECT_EQ(p.lists[0],
            (StrList{"f_partial_solve_wit_1", "f_partial_solve_wit_2_b_pure",
                     "f_partial_solve_wit_2_b_aux", "f_partial_solve_wit_2_b",
                     "f_partial_solve_wit_3_pure", "f_partial_solve_wit_3_aux",
                     "f_partial_solve_wit_3"}));
  EXPECT_EQ(p.lists[1], (StrList{"f_partial_solve_wit_1", "f_partial_solve_wit_2_b_pure",
                                 "f_partial_solve_wit_2_b", "f_partial_solve_wit_3_pure",
                                 "f_partial_solve_wit_3"}));
  EXPECT_NE(p.files.goal.find("noncomputable def f_partial_solve_wit_2_b : Prop := "
                              "f_partial_solve_wit_2_b_pure -> f_partial_solve_wit_2_b_aux\n\n"),
            std::string::npos);
  Expect("partial_solve", p);
}

// The callbacks of the inline-asm condition printer: a term under the map's
// names, and a context preamble that leaves the caller's map as it was.
TEST_F(LeanProgramTest, AsmCallbacks) {
  ExprVal *sum = ExprValNewBinop(EXPR_BINOP_ADD, N("x"), C(1));
  EXPECT_EQ(Text([&](FILE *f) { LeanAsmExprPrinter(sum, &env, map, f); }), "(x + 1)");
  ExprValFree(sum);
  Assertion *source = State({{"x", 1}}, false);
  AssertionList *targets = Targets({State({{"y", 2}}, false)});
  PrintNameMap *names = PrintNameMapNew(&env);
  CollectEntailmentPrintNames(source, targets, names, &env);
  EntailmentContext ctx;
  EntailmentContextInit(&ctx, source, targets, 0, names, &env);
  size_t before = names->names->count, used = names->used->count;
  EXPECT_EQ(Text([&](FILE *f) { LeanAsmContextPrinter(&ctx, &env, names, f); }),
            "forall (x : Int) (y : Int) ,\nforall (PreH1 : (x = 1)) ,\n");
  EXPECT_EQ(names->names->count, before);
  EXPECT_EQ(names->used->count, used);
  EntailmentContextFree(&ctx);
  PrintNameMapFree(names);
  AssertionFree(source);
  AssertionListFree(targets);
}

// A return whose postcondition does not follow (check result 0) is proved in
// the manual file and appears nowhere in the automatic one; its proved twin
// only in the automatic one.
TEST_F(LeanProgramTest, FalsePostconditionGoesToTheManualFile) {
  struct Row {
    const char *function;
    int32_t proved;
    StrList autos;
    StrList manual;
  };
  const Row rows[] = {
      {"bad", 0, {}, {"bad_return_wit_1"}},
      {"good", 1, {"good_return_wit_1"}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.function);
    WitnessSet *set = Set();
    set->return_check = Return(State({{"x", 1}}, false),
                               Targets({State({{"x", 2}}, false), State({{"x", 3}}, false)}),
                               row.proved, nullptr);
    Printed p = Print(
        [&](LeanPrinter *printer) { LeanPrintFunctionWitnesses(row.function, set, printer); });
    EXPECT_EQ(p.lists[1], row.autos);
    EXPECT_EQ(p.lists[2], row.manual);
    EXPECT_EQ(p.files.autos.find(std::string(row.function) + "_return"),
              row.proved ? p.files.autos.find(std::string(row.function) + "_return")
                         : std::string::npos);
    EXPECT_EQ(lean_structure::Check(p.files), std::vector<std::string>{});
  }
}

// The check file takes every automatic field from the automatic module and
// then every manual one from the manual module; module names and the check
// namespace follow the Lean logic path.
TEST_F(LeanProgramTest, CheckFileAndModules) {
  struct Row {
    const char *logic_path;
    const char *head;
  };
  const Row rows[] = {
      {"", "import prog_proof_auto\nimport prog_proof_manual\n\nnamespace prog_goal_check\n\n"
           "open prog_proof_auto\nopen prog_proof_manual\n\n"
           "def VC_Correctness : prog_goal.VC_Correct where\n"
           "  proof_of_a := prog_proof_auto.proof_of_a\n"
           "  proof_of_m := prog_proof_manual.proof_of_m\n\nend prog_goal_check\n"},
      {"Lib.V1", "import Lib.V1.prog_proof_auto\nimport Lib.V1.prog_proof_manual\n\n"
                 "namespace Lib.V1.prog_goal_check\n\n"
                 "open Lib.V1.prog_proof_auto\nopen Lib.V1.prog_proof_manual\n\n"
                 "def VC_Correctness : Lib.V1.prog_goal.VC_Correct where\n"
                 "  proof_of_a := Lib.V1.prog_proof_auto.proof_of_a\n"
                 "  proof_of_m := Lib.V1.prog_proof_manual.proof_of_m\n\n"
                 "end Lib.V1.prog_goal_check\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.logic_path);
    ParasLeanLogicPath = row.logic_path;
    LeanPrinter p;
    LeanPrinterInit(&p, nullptr, &env);
    LeanNameListAdd(p.manual_names, "m");
    LeanNameListAdd(p.auto_names, "a");
    EXPECT_EQ(Text([&](FILE *f) { LeanPrintCheckFile(&p, f); }), row.head);
    LeanPrinterFree(&p);
  }
  ParasLeanLogicPath = nullptr;
}

// With inline-asm units the goal header ends with the asm notes and one
// pending line per unit without invocation, and the check file defines
// EmittedProgramVCs; without, neither.
TEST_F(LeanProgramTest, InlineAsmUnitsInHeaderAndCheckFile) {
  auto header = [&] { return Text([&](FILE *f) { LeanPrintGoalHeader(nullptr, &env, f); }); };
  auto check = [&] {
    LeanPrinter p;
    LeanPrinterInit(&p, nullptr, &env);
    std::string text = Text([&](FILE *f) { LeanPrintCheckFile(&p, f); });
    LeanPrinterFree(&p);
    return text;
  };
  std::string plain = header();
  EXPECT_EQ(plain.find("asm"), std::string::npos);
  EXPECT_NE(check().find("def VC_Correctness : prog_goal.VC_Correct where\n"), std::string::npos);
  for (uint32_t id : {7u, 3u}) {
    AsmUnit *unit = static_cast<AsmUnit *>(xmalloc(sizeof(AsmUnit)));
    memset(static_cast<void *>(unit), 0, sizeof(AsmUnit));
    unit->id = id;
    HashMapInsert(env.tables.asm_units, IntToHashKey(static_cast<int32_t>(id)), unit);
  }
  EXPECT_EQ(header(), plain +
                          "-- Machine and C/asm boundary soundness remain open.\n"
                          "example : KytContext.arch.ptr_size = 8 := rfl\n"
                          "example : KytContext.endian.n_bytes_to_Z 2 #v[1, 2] = 513 := rfl\n"
                          "-- asm unit 3 has no recorded invocation; pending.\n"
                          "-- asm unit 7 has no recorded invocation; pending.\n");
  EXPECT_NE(check().find("def EmittedProgramVCs : prog_goal.VC_Correct where\n"),
            std::string::npos);
}

using LeanProgramDeathTest = LeanProgramTest;

// Checking a program's sets with an obligation needs the check hooks
// installed: an empty hook stops the run instead of passing for checked.
TEST_F(LeanProgramDeathTest, UninstalledHooksStop) {
  EXPECT_EXIT(
      {
        WitnessSet *set = Set();
        set->entail =
            Entail({State({{"x", 1}}, false)}, Targets({State({{"y", 2}}, false)}), {0}, nullptr);
        VerifiedProgram *program = VerifiedProgramPrepend("f", set, nullptr);
        LeanPrintProgram(program, &env, nullptr, nullptr, nullptr, nullptr);
      },
      testing::ExitedWithCode(1), "is not installed");
}

// An unproved entailment with one target is simplified by the solver before
// it goes to the manual file; a false one stays there, unproved.
TEST_F(LeanProgramTest, UnprovedSingleTargetIsSimplified) {
  WitnessSet *set = Set();
  set->entail =
      Entail({State({{"x", 1}}, false)}, Targets({State({{"x", 2}}, false)}), {0}, nullptr);
  Printed p = Print([&](LeanPrinter *printer) { LeanPrintFunctionWitnesses("f", set, printer); });
  EXPECT_EQ(p.lists[1], StrList{});
  EXPECT_EQ(p.lists[2], StrList{"f_entail_wit_1"});
  Expect("entail_simplified", p);
}

// The structural check catches what it is there for.
TEST(LeanStructureTest, FlagsBrokenSets) {
  const LeanFileSet good = {
      "namespace g\n\nnoncomputable def n : Prop :=\n  “ (a = (1)) ”\n|--\n  TT\n\n"
      "-- an entailment inside brackets on one line (a comment's bracket counts for nothing\n"
      "noncomputable def b : Prop :=\n  (“ (a = (1)) ” |-- TT)\n\n"
      "noncomputable def n_split_goal_1 : Prop :=\n  TT\n\n"
      "structure VC_Correct : Type where\n  proof_of_n : n\n\nend g\n",
      "import a\nimport m\n\nnamespace g_check\n\ndef VC_Correctness : g.VC_Correct where\n"
      "  proof_of_n := a.proof_of_n\n\nend g_check\n",
      "import g\n\nnamespace a\n\ntheorem proof_of_n : g.n := by\n  sorry\n\n\nend a\n",
      "import g\nimport a\n\nnamespace m\n\nexample : g.n_split_goal_1 := by\n  sorry\n\n\nend m\n",
      "g",
      "a",
      "m"};
  EXPECT_EQ(lean_structure::Check(good), std::vector<std::string>{});
  struct Row {
    const char *name;
    std::function<void(LeanFileSet *)> breakit;
  };
  const Row rows[] = {
      {"paren", [](LeanFileSet *s) { s->goal.replace(s->goal.find("(1)"), 3, "(1"); }},
      {"paren after an entailment",
       [](LeanFileSet *s) { s->goal.replace(s->goal.find("|-- TT)"), 7, "|-- TT"); }},
      {"quote", [](LeanFileSet *s) { s->goal.replace(s->goal.find("”"), 3, ""); }},
      {"namespace", [](LeanFileSet *s) { s->autos.replace(s->autos.find("end a"), 5, "end b"); }},
      {"field", [](LeanFileSet *s) { s->goal.replace(s->goal.find("  proof_of_n : n\n"), 17, ""); }},
      {"twice", [](LeanFileSet *s) { s->goal.insert(0, "noncomputable def n : Prop := TT\n"); }},
      {"wrong module",
       [](LeanFileSet *s) { s->check.replace(s->check.find("a.proof_of_n"), 1, "m"); }},
      {"example", [](LeanFileSet *s) { s->manual.replace(s->manual.find("_split_goal_1"), 13, ""); }},
      {"both files",
       [](LeanFileSet *s) {
         s->manual.insert(s->manual.find("\nend m"), "theorem proof_of_n : g.n := by\n  sorry\n");
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LeanFileSet broken = good;
    row.breakit(&broken);
    EXPECT_NE(lean_structure::Check(broken), std::vector<std::string>{});
  }
}

}  // namespace
