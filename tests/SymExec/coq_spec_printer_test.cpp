// Coq specifications built by hand where source text cannot reach: the
// empty module of a function whose specifications lack a list, parameter
// patterns, the recorded proof names, and the failures of the spec printer.
#include "SymExec/CoqPrint/CoqSpecPrinter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/printed.h"

namespace {

// Builds function specifications field by field, hands them to the specification printer and
// compares the Coq text, or the fatal message, with fixed strings. Spec makes a FuncSpec and
// Function registers it in env, which is where the module and entailment printers look for it.
// Names of proof obligations collect in a list outside the fixture, so they outlast a test unless
// they are reset. The failure table runs its cases in child processes, because the printer ends
// the process on malformed input.
class CoqSpecPrinterTest : public LogicEnvTest {
 protected:
  // The reset takes no argument because the recorded names are not part of env. Without it, a name
  // recorded by one test would still be listed when the next test in the same process looks.
  void TearDown() override {
    CoqProofNamesReset();
    LogicEnvTest::TearDown();
  }
  // With with_lists false, require and post.ensure stay null, which is the state that yields an
  // empty module. With true, each holds one fresh assertion.
  static FuncSpec *Spec(const char *name, bool with_lists) {
    FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
    // Clears the fields that are not set below, such as next and derived_by, which the tests fill
    // in when they need them. It has to come before the binder lists are initialised, or it would
    // wipe them.
    memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
    ClosedBinderListInit(&s->type_binders);
    ClosedBinderListInit(&s->with_binders);
    ClosedBinderListInit(&s->param_binders);
    s->name = xstrdup(name);
    if (with_lists) {
      s->require = AssertionListPrepend(AssertionNew(), nullptr);
      s->post.ensure = AssertionListPrepend(AssertionNew(), nullptr);
    }
    return s;
  }
  // The function returns void, so no return variable is needed in its specifications. The failure
  // cases that need a non-void function call EnvNewFuncInfo themselves.
  func_info *Function(const char *name, FuncSpec *specs) {
    func_info *f = EnvNewFuncInfo(const_cast<char *>(name), CTypeBasic(CTYPE_VOID), nullptr,
                                  specs, &env);
    EnvNewFunctionProgVar(name, CTypeBasic(CTYPE_INT), f, &env);
    return f;
  }
  // The pointer is cleared after the free because f stays registered in env and would otherwise
  // keep pointing at released specifications.
  void TearDownSpecs(func_info *f) {
    FuncSpecListFree(f->specs);
    f->specs = nullptr;
  }
};

using CoqSpecPrinterDeathTest = CoqSpecPrinterTest;

TEST_F(CoqSpecPrinterTest, SpecificationWithoutListsGivesAnEmptyModule) {
  func_info *f = Function("bare", Spec("s", false));
  std::string text = PrintedText([&](FILE *out) { CoqPrintSpecModules(&env, out); });
  // The block is searched for instead of comparing the whole output, so other text may surround
  // it. The function still gets its module, with nothing between Module and End.
  EXPECT_NE(text.find("Module Specs.\nModule bare.\nEnd bare.\nEnd Specs.\n\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Module FnPtrSpec.\nModule bare.\nEnd bare.\nEnd FnPtrSpec.\n\n"),
            std::string::npos)
      << text;
  TearDownSpecs(f);
}

TEST_F(CoqSpecPrinterTest, NullStreamWritesNothing) {
  func_info *f = Function("full", Spec("s", true));
  FuncSpec *derived = Spec("d", true);
  // A derivation refers to its base by name: "s" here matches the name of the first specification
  // in the chain.
  derived->derived_by = xstrdup("s");
  f->specs->next = derived;
  // Standard output is captured to show that a null stream means no output at all, not a fallback
  // to stdout.
  EXPECT_EQ(PrintedStdout([&] {
              CoqPrintSpecModules(&env, nullptr);
              CoqPrintSpecEntailments(&env, nullptr, nullptr);
            }),
            "");
  // The derivation was still recorded for the closing module type.
  ASSERT_NE(ProofNameList(), nullptr);
  // The name joins function, base and derived specification: full, s and d give full_s_entail_d.
  EXPECT_STREQ(ProofNameList()->head->str, "full_s_entail_d");
  TearDownSpecs(f);
}

TEST_F(CoqSpecPrinterTest, ParameterPatterns) {
  PrintNameMap *map = PrintNameMapNew(&env);
  struct Case {
    std::vector<std::string> params;
    const char *want;
  };
  // Pairs nest to the right, so a, b, c becomes a paired with (b, c). No parameter gives a
  // wildcard, and a single one is a bare name without the quote that marks a destructuring pattern
  // in Coq.
  const Case cases[] = {
      {{}, "_"},
      {{"a"}, "a"},
      {{"a", "b"}, "'((_ as a), (_ as b))"},
      {{"a", "b", "c"}, "'((_ as a), ((_ as b), (_ as c)))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    BinderGroup group;
    BinderGroupInit(&group);
    for (const std::string &p : c.params) {
      DeclareIn(&group, p);
      // The map serves the whole table while the names recur, so a name is added at its first use:
      // a in the second row, b in the third, c in the fourth.
      if (PrintNameMapFind(map, Id(p)) == nullptr) {
        PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(p.c_str()), Id(p));
      }
    }
    EXPECT_EQ(PrintedText([&](FILE *out) { CoqPrintParamPattern(&group, map, &env, out); }),
              c.want);
    BinderGroupFree(&group);
  }
  PrintNameMapFree(map);
  // params->type doubles as the return type below, which gives i32 on both sides, so the list may
  // be freed only after the last signature is printed.
  CTypeList *params = CTypeListCons(CTypeBasic(CTYPE_INT), nullptr);
  EXPECT_EQ(PrintedText([&](FILE *out) { CoqPrintParamTypeList(nullptr, &env, out); }), "[]");
  EXPECT_EQ(PrintedText([&](FILE *out) {
              CoqPrintFuncSig(params, params->type, &env, out);
            }),
            "([i32], i32)%ctype");
  // A null stream walks the signature without writing.
  EXPECT_EQ(PrintedStdout([&] { CoqPrintFuncSig(params, params->type, &env, nullptr); }), "");
  CTypeListFree(params);
}

TEST_F(CoqSpecPrinterTest, ProofNamesInRecordingOrder) {
  // Three calls with different effects: Emit prints and records, Record only records, Print only
  // prints. The list therefore ends as first, second, and third is missing from it.
  CoqProofNameListNew();
  EXPECT_EQ(PrintedText([](FILE *out) { CoqEmitAdmittedLemma("first", out); }),
            "Lemma proof_of_first : first.\nProof. Admitted.\n\n");
  CoqRecordProofName("second");
  EXPECT_EQ(PrintedText([](FILE *out) { CoqPrintAdmittedLemma("third", out); }),
            "Lemma proof_of_third : third.\nProof. Admitted.\n\n");
  std::vector<std::string> names;
  for (const StringListNode *n = ProofNameList()->head; n != nullptr; n = n->next) {
    names.push_back(n->str);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
  // Starting a new list drops the two recorded names and leaves an empty list.
  CoqProofNameListNew();
  EXPECT_TRUE(StringListIsEmpty(ProofNameList()));
}

TEST_F(CoqSpecPrinterDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    std::string message;
  };
  std::vector<Case> cases = {
      {"empty assertion list",
       [&] { CoqPrintSpecAssertionList(nullptr, -1, nullptr, &env, stdout, 0); },
       "function spec has an empty assertion list"},
      {"empty embedded list",
       [&] { CoqPrintEmbeddedFnSpecs(nullptr, nullptr, nullptr, &env, stdout, 0); },
       "cannot print an empty embedded function spec list"},
      {"function-form entry without a contract",
       [&] {
         // The function has a specification here; what is missing is the contract, passed as null
         // in the second argument.
         func_info *f = Function("h", Spec("s", true));
         FPSpecListNode node{CreateFPSpec(V("fp"), f), nullptr};
         CoqPrintEmbeddedFnSpecs(&node, nullptr, nullptr, &env, stdout, 0);
       },
       "embedded function spec has no contract"},
      {"function-form entry without specifications",
       [&] {
         // The reverse of the case above: the contract is given, but the function has no
         // specifications.
         func_info *f = Function("h", nullptr);
         FPSpecListNode node{CreateFPSpec(V("fp"), f), nullptr};
         FuncSpec *s = Spec("s", true);
         CoqPrintEmbeddedFnSpecs(&node, s, nullptr, &env, stdout, 0);
       },
       "cannot print a malformed embedded function spec"},
      {"HoareFun without a signature",
       [&] {
         // Value initialisation leaves every field zero or null, so there is no signature, while
         // the instance itself comes from a complete specification.
         func_info f{};
         FuncSpecInstance instance;
         FuncSpec *s = Spec("s", true);
         FuncSpecInstantiate(&instance, s, &env);
         PrintNameMap *map = PrintNameMapNew(&env);
         CoqPrintHoareFun(&f, &instance, "F", map, &env, stdout, 0);
       },
       "cannot print a function spec without a function signature"},
      {"non-void without a return variable",
       [&] {
         func_info *f = EnvNewFuncInfo(const_cast<char *>("k"), CTypeBasic(CTYPE_INT), nullptr,
                                       Spec("s", true), &env);
         FuncSpecInstance instance;
         FuncSpecInstantiate(&instance, f->specs, &env);
         PrintNameMap *map = PrintNameMapNew(&env);
         CoqPrintHoareFun(f, &instance, "F", map, &env, stdout, 0);
       },
       "non-void function spec has no return variable"},
      {"non-void derivation without return variables",
       [&] {
         // Neither specification sets a return variable. The derived one is needed because an
         // entailment is printed for a base and derived pair.
         FuncSpec *base = Spec("s", false);
         base->next = Spec("d", false);
         base->next->derived_by = xstrdup("s");
         func_info *f = EnvNewFuncInfo(const_cast<char *>("k2"), CTypeBasic(CTYPE_INT), nullptr,
                                       base, &env);
         // The printer receives only env, so k2 has to be reachable from there, as Function does
         // for void functions.
         EnvNewFunctionProgVar("k2", CTypeBasic(CTYPE_INT), f, &env);
         CoqPrintSpecEntailments(&env, stdout, stdout);
       },
       "non-void spec entailment has no return variable"},
      {"unknown parameter variable",
       [&] {
         PrintNameMap *map = PrintNameMapNew(&env);
         CoqRegisterParamName(999999, "p", map, &env);
       },
       "cannot find parameter variable 999999 while printing a function spec"},
      {"unknown logic variable",
       [&] {
         PrintNameMap *map = PrintNameMapNew(&env);
         // Only the parameter group is initialised, and it is empty, so the id is found neither
         // there nor in env.
         FuncSpecInstance instance{};
         BinderGroupInit(&instance.param_group);
         CoqRegisterVarName(999999, &instance, map, &env);
       },
       "cannot find logic variable 999999 while printing a function spec"},
      {"local address in a specification",
       [&] {
         // This id does belong to a known variable, so the lookup succeeds and the message can
         // name loc instead of giving a number.
         ProgVar *local = EnvNewLocalProgVar("loc", CTypeBasic(CTYPE_INT), &env);
         PrintNameMap *map = PrintNameMapNew(&env);
         FuncSpecInstance instance{};
         BinderGroupInit(&instance.param_group);
         CoqRegisterVarName(local->addr_id, &instance, map, &env);
       },
       "function spec contains an unbound local address for loc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each run happens in a child process, so whatever it registers or leaves unfreed does not
    // reach the next row; that is why h can be registered twice. The message is a regular
    // expression searched for in stderr.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
