// Assertions, target disjunctions, binder lines, entailment statements and
// pure goals as Coq text, compared with whole multi-line texts.
#include "SymExec/CoqPrint/CoqAssertionPrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/func_spec.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/printed.h"

namespace {

// Every printer here takes its variable names from one PrintNameMap, so a test first builds an
// assertion, then collects its names into the map, and only then prints. Closed does the declaring
// and collecting, and Text prints to a string. Printing a variable whose name was not collected
// ends the process, as a death test below checks.
class CoqAssertionPrinterTest : public LogicEnvTest {
 protected:
  PrintNameMap *map = nullptr;
  void SetUp() override {
    LogicEnvTest::SetUp();
    // The map is built on env, so it comes after the base SetUp, and TearDown frees it before the
    // base takes env down.
    map = PrintNameMapNew(&env);
  }
  void TearDown() override {
    PrintNameMapFree(map);
    LogicEnvTest::TearDown();
  }
  Sep *Cell(ExprVal *addr, ExprVal *value) { return SepNewDataAt(addr, NimbratypeInt(0), value); }
  // Declares the names in the context group and names the assertion.
  Assertion *Closed(Assertion *a, std::vector<std::string> context) {
    // Declaring comes before collecting, so that the names just added to the context are in the
    // map too. Facts may still be added after Closed, as several tests do, as long as they use
    // names already collected.
    for (const std::string &n : context) DeclareIn(&a->context_binders, n);
    CollectAssertionPrintNames(a, map, &env);
    return a;
  }
  std::string Text(const Assertion *a, int exact) {
    return PrintedText(
        [&](FILE *out) { CoqPrintAssertion(a, exact, "", "\n", &env, map, out, 1, 0); });
  }
};

using CoqAssertionPrinterDeathTest = CoqAssertionPrinterTest;

TEST_F(CoqAssertionPrinterTest, Assertions) {
  struct Case {
    const char *name;
    std::function<Assertion *()> make;
    std::string exact;
    std::string not_exact;
  };
  // The exact form closes an assertion that has no cells with emp. The other form allows further
  // memory: it adds ** TT after cells, prints TT alone for the empty assertion and leaves bare
  // propositions as they are.
  std::vector<Case> cases = {
      {"one existential, one proposition, two cells",
       [&] {
         Assertion *a = AssertionNew();
         // x is bound by the assertion itself, so it is left out of the names given to Closed. It
         // prints as EX, while p and q count as context.
         DeclareIn(&a->exist_list, "x");
         AssertionAddProp(a, PropNewCompare(PROP_GT, V("x"), C(0)));
         AssertionAddSep(a, Cell(V("p"), V("x")));
         AssertionAddSep(a, Cell(V("q"), C(0)));
         return Closed(a, {"p", "q"});
       },
       "  EX (x: Z) ,\n  \xE2\x80\x9C (x > 0) \xE2\x80\x9D\n  &&  ((p) # Int  |-> x)\n"
       "  **  ((q) # Int  |-> 0)\n",
       "  EX (x: Z) ,\n  \xE2\x80\x9C (x > 0) \xE2\x80\x9D\n  &&  ((p) # Int  |-> x)\n"
       "  **  ((q) # Int  |-> 0)\n** TT\n"},
      {"empty", [&] { return Closed(AssertionNew(), {}); }, "  TT && emp \n", "  TT \n"},
      {"propositions without atoms",
       [&] {
         Assertion *a = AssertionNew();
         AssertionAddProp(a, Eq(V("x"), C(0)));
         AssertionAddProp(a, Eq(V("y"), C(1)));
         return Closed(a, {"x", "y"});
       },
       "  \xE2\x80\x9C (x = 0) \xE2\x80\x9D\n  &&  \xE2\x80\x9C (y = 1) \xE2\x80\x9D\n  &&  emp\n",
       "  \xE2\x80\x9C (x = 0) \xE2\x80\x9D\n  &&  \xE2\x80\x9C (y = 1) \xE2\x80\x9D\n"},
      {"atoms without propositions",
       [&] {
         Assertion *a = AssertionNew();
         AssertionAddSep(a, Cell(V("p"), V("x")));
         return Closed(a, {"p", "x"});
       },
       "  ((p) # Int  |-> x)\n", "  ((p) # Int  |-> x)\n** TT\n"},
      {"unused and program-address existentials are not written",
       [&] {
         Assertion *a = AssertionNew();
         ProgVar *gv = EnvNewGlobalProgVar("gv", CTypeBasic(CTYPE_INT), &env);
         // Nothing in the body mentions this variable, so no EX line may appear for it.
         DeclareIn(&a->exist_list, "unused");
         // The address of a global is bound like any existential, but it prints as the address of
         // "gv", so a binder for it would name something the text never uses.
         BinderGroupAddTerm(&a->exist_list, gv->addr_id, "gv_p", CZ());
         AssertionAddSep(a, Cell(ExprValNewVar(gv->addr_id), C(1)));
         return Closed(a, {});
       },
       "  ((( &( \"gv\" ) )) # Int  |-> 1)\n", "  ((( &( \"gv\" ) )) # Int  |-> 1)\n** TT\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AssertionPtr a(c.make());
    EXPECT_EQ(Text(a.get(), 1), c.exact);
    // Both forms are printed from the same assertion, so the first print must not alter it.
    EXPECT_EQ(Text(a.get(), 0), c.not_exact);
  }
}

TEST_F(CoqAssertionPrinterTest, TwoTargetsAndTheirEntailment) {
  Assertion *t1 = Closed(AssertionNew(), {"x"});
  AssertionAddProp(t1, Eq(V("x"), C(0)));
  // This target declares nothing itself and uses the x that the first one put into the map.
  Assertion *t2 = AssertionNew();
  AssertionAddProp(t2, Eq(V("x"), C(1)));
  // The second target goes behind the first, and the expected text depends on it: x = 0 stands
  // left of the disjunction sign and x = 1 right of it.
  AssertionListPtr targets(AssertionListAppend(t2, AssertionListPrepend(t1, nullptr)));
  CollectAssertionListPrintNames(targets.get(), map, &env);
  EXPECT_EQ(PrintedText([&](FILE *out) {
              CoqPrintAssertionDisjunction(targets.get(), 1, "", "\n", &env, map, out, 1);
            }),
            "  (\xE2\x80\x9C (x = 0) \xE2\x80\x9D\n  &&  emp)\n  ||\n"
            "  (\xE2\x80\x9C (x = 1) \xE2\x80\x9D\n  &&  emp)\n");

  // The context binder of the source is what becomes the forall line. The cell can be added after
  // Closed because x has its name by then.
  AssertionPtr source(Closed(AssertionNew(), {"x"}));
  AssertionAddSep(source.get(), Cell(V("x"), C(2)));
  // With both flags 0 the targets lose the emp they had in the disjunction above. The next test
  // passes 1 as the second flag, and its target keeps emp.
  EXPECT_EQ(PrintedText([&](FILE *out) {
              CoqPrintEntailmentDefinition("two", source.get(), targets.get(), 0, 0, map, &env,
                                           out);
            }),
            "Definition two :=\n"
            "forall (x: Z) ,\n"
            "  ((x) # Int  |-> 2)\n"
            "|--\n"
            "  (\xE2\x80\x9C (x = 0) \xE2\x80\x9D)\n  ||\n"
            "  (\xE2\x80\x9C (x = 1) \xE2\x80\x9D)\n"
            ".\n\n");
}

TEST_F(CoqAssertionPrinterTest, BinderLineHypothesesAndPureGoal) {
  uint32_t a_type = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), &env)->id);
  LogicVar *la = EnvNewLogicVar(LOGIC_FREE, "la", &env);
  // The list type is the list constructor applied to A. It is built again for the binder below, so
  // the variable and the binder each hold a type of their own.
  LogicVarTypeSetMono(la, CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList),
                                         CoreTypeNewFreeRef(a_type)));
  LogicVar *elem = EnvNewLogicVar(LOGIC_FREE, "elem", &env);
  LogicVarTypeSetMono(elem, CoreTypeNewFreeRef(a_type));
  Assertion *s = AssertionNew();
  // A has to be bound before la and elem, because their types mention it and the forall line
  // follows the order of the binders.
  BinderGroupAddType(&s->context_binders, static_cast<int32_t>(a_type), "A", CoreKindNewStar());
  BinderGroupAddTerm(&s->context_binders, la->id, "la",
                     CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CoreTypeNewFreeRef(a_type)));
  BinderGroupAddTerm(&s->context_binders, elem->id, "elem", CoreTypeNewFreeRef(a_type));
  // A variable named PreH1 clashes with the name the printer would give its first hypothesis. That
  // hypothesis becomes PreH1_2, and the following ones go on as PreH2 and PreH3.
  AssertionPtr source(Closed(s, {"i", "PreH1"}));
  // Two element accesses of one type: one Inhabited binder.
  AssertionAddProp(s, Eq(ExprValNewIndex(ExprValNewVar(la->id), V("i")),
                         ExprValNewVar(elem->id)));
  // Both accesses print as Znth with inhabitant as the default element, which needs an Inhabited A
  // instance. A second access at the same type must not repeat that binder.
  AssertionAddProp(s, Eq(ExprValNewIndex(ExprValNewVar(la->id), C(0)), ExprValNewVar(elem->id)));
  AssertionAddProp(s, Eq(V("PreH1"), V("i")));
  Assertion *t = AssertionNew();
  AssertionAddProp(t, Eq(V("i"), C(0)));
  AssertionListPtr targets(AssertionListPrepend(t, nullptr));
  // The propositions of the source move into the forall line as hypotheses. With no cells either,
  // only TT && emp is left before the turnstile.
  EXPECT_EQ(PrintedText([&](FILE *out) {
              CoqPrintEntailment(source.get(), targets.get(), 0, 1, map, &env, out);
            }),
            "forall (A: Type) (la: (@list A)) (elem: A) (i: Z) (PreH1: Z)  `(Inhabited A)"
            " (PreH1_2 : ((Znth i la inhabitant) = elem))"
            " (PreH2 : ((Znth 0 la inhabitant) = elem)) (PreH3 : (PreH1 = i)),\n"
            "  TT && emp \n"
            "|--\n"
            "  \xE2\x80\x9C (i = 0) \xE2\x80\x9D\n  &&  emp\n");
  // The source keeps its propositions: the context worked on a copy.
  EXPECT_NE(source->prop_list, nullptr);
  // This goal has the same binders and hypotheses but ends in the bare proposition, with no
  // entailment. It would lose its hypotheses if the print above had taken them out of the source.
  EXPECT_EQ(PrintedText([&](FILE *out) {
              CoqPrintPureSplitGoal(source.get(), t->prop_list->prop, map, &env, out);
            }),
            "forall (A: Type) (la: (@list A)) (elem: A) (i: Z) (PreH1: Z)  `(Inhabited A)"
            " (PreH1_2 : ((Znth i la inhabitant) = elem))"
            " (PreH2 : ((Znth 0 la inhabitant) = elem)) (PreH3 : (PreH1 = i)),\n"
            "  (i = 0)\n");
}

TEST_F(CoqAssertionPrinterTest, NullStreamWritesNothing) {
  AssertionPtr source(Closed(AssertionNew(), {"x"}));
  AssertionAddProp(source.get(), Eq(V("x"), C(1)));
  AssertionAddSep(source.get(), Cell(V("x"), C(2)));
  // A deep copy lets the source and the target list each free an assertion of their own.
  AssertionListPtr targets(AssertionListPrepend(AssertionDeepCopy(source.get()), nullptr));
  // Standard output is captured because a null stream must mean silence, not a fallback to stdout.
  EXPECT_EQ(PrintedStdout([&] {
              CoqPrintEntailmentDefinition("quiet", source.get(), targets.get(), 0, 0, map, &env,
                                           nullptr);
              CoqPrintPureSplitGoal(source.get(), source->prop_list->prop, map, &env, nullptr);
            }),
            "");
}

TEST_F(CoqAssertionPrinterDeathTest, NullStreamStillLooksNamesUp) {
  AssertionPtr a(AssertionNew());
  // This name is never collected, so the map has no entry for its id.
  AssertionAddProp(a.get(), Eq(V("nameless"), C(0)));
  // The stream is null, yet the process must still exit with code 1: a missing name is reported
  // even when no text is wanted. The expected message ends in the id of the variable, looked up
  // through the fixture.
  EXPECT_EXIT(CoqPrintAssertion(a.get(), 1, "", "\n", &env, map, nullptr, 1, 0),
              testing::ExitedWithCode(1),
              "can not find the variable name.\nthe id is " + std::to_string(Id("nameless")));
}

TEST_F(CoqAssertionPrinterDeathTest, MalformedEmbeddedSpecification) {
  // The whole block runs in the child process of the death test, so the function h and the broken
  // assertion never reach the fixture's env. h has a name and a return type but no specification.
  // fp is declared in the context, so the exit comes from the malformed specification and not from
  // a missing name.
  EXPECT_EXIT(
      {
        func_info *bare = EnvNewFuncInfo(const_cast<char *>("h"), CTypeBasic(CTYPE_VOID),
                                         nullptr, nullptr, &env);
        Assertion *a = AssertionNew();
        a->fp_spec_list = FPSpecListAppend(CreateFPSpec(V("fp"), bare), a->fp_spec_list);
        Closed(a, {"fp"});
        CoqPrintAssertion(a, 1, "", "\n", &env, map, nullptr, 1, 0);
      },
      testing::ExitedWithCode(1), "cannot print a malformed embedded function spec");
}

}  // namespace
