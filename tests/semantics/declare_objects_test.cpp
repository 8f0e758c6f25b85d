// Object, typedef and parameter declarations, function bindings and the
// dispatcher's handling of C items, driven through parsed text.
#include <gtest/gtest.h>

#include "common/list.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"

#include <string>

#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/renaming.h"
#include "tests/common/child_run.h"
#include "tests/semantics/body_support.h"

namespace {

using body_test::BodyRun;

// Runs the text in a child, because a fatal report ends the process. The result is "ok" on exit
// code 0 and otherwise the error text without its location. The syntax-only switch is global, but
// setting it in the child leaves this process as it was.
std::string Outcome(const std::string &text, int32_t syntax_only = 1) {
  ChildResult r = RunInChild([&] {
    BodyRun run;
    ParasSyntaxOnly = syntax_only;
    run.Run(text);
  });
  if (r.exitCode == 0) return "ok";
  return sem_test::WithoutLocation(r.err);
}

TEST(DeclareObjectsTest, ParametersAreDeclaredLastFirstAndListedInOrder) {
  BodyRun run;
  run.Run("void f(int a, int b) {\n}\n");
  ProgVar *f = EnvLookupProgVar("f", &run.env);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->func->instances, nullptr);
  PtrList *params = f->func->instances->params;
  ASSERT_EQ(PtrListLength(params), 2);
  auto *a = static_cast<ProgVar *>(params->head->ptr);
  auto *b = static_cast<ProgVar *>(params->head->next->ptr);
  EXPECT_STREQ(a->name, "a");
  EXPECT_STREQ(b->name, "b");
  // Ids grow with each declaration, so b's smaller id shows that it was declared before a,
  // although the list above runs a, b.
  EXPECT_LT(b->id, a->id);
  EXPECT_LT(b->addr_id, a->addr_id);
  EXPECT_EQ(a->is_param, 1);
  // A definition without specifications has an empty instance list.
  EXPECT_EQ(f->func->instances->instances, nullptr);
}

TEST(DeclareObjectsTest, DeclarationParametersGoDefinitionParametersStay) {
  // Parameters are declared first, last first, each with its address
  // variable's id after its own: a head with parameters a and b hands out
  // b, b's address, a, a's address, then the function's ids.
  BodyRun run;
  run.Run(
      "int g(int a, int b)\n  /*@ Require a <= b Ensure __return == a */;\n"
      "int h(int a, int b) {\n  return a;\n}\n");
  struct Case {
    const char *name;
    bool kept;
  };
  const Case kCases[] = {{"g", false}, {"h", true}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ProgVar *f = EnvLookupProgVar(c.name, &run.env);
    ASSERT_NE(f, nullptr);
    // Whatever the specifications made lies between the parameters and the
    // function: the parameters are found by name below the function's id.
    int32_t found = 0;
    // The scan for h also passes the ids used by g, which came first. If g's parameters were still
    // registered, h would count 4 instead of 2.
    for (int32_t id = 1; id < f->func->id; id++) {
      ProgVar *var = EnvFindProgVarById(id, &run.env);
      // An id may belong to an entity of another kind or to one already released; both give null
      // here and are skipped.
      if (var == nullptr || var->is_param == 0) continue;
      if (StrEqual(var->name, "a") || StrEqual(var->name, "b")) found++;
    }
    EXPECT_EQ(found, c.kept ? 2 : 0);
  }
  // The declaration's specification still reads its parameters.
  ProgVar *g = EnvLookupProgVar("g", &run.env);
  ASSERT_NE(g->func->specs, nullptr);
  // The specification has its own binders for a and b, so it does not need the released parameter
  // entries.
  EXPECT_EQ(ClosedBinderListSize(&g->func->specs->param_binders), 2u);
}

// Only the head of g is handed over. The function then has an instance entry with nothing in it,
// so the walk finds no specification, returns 0 and has no use for the null callbacks.
TEST(DeclareObjectsTest, ForEachFunctionSpecWithEmptyInstanceList) {
  BodyRun run;
  parser_test::Recorder rec;
  parser_test::ParseOk("int g(int a) {\n", &rec);
  GlobalEnvUpdate(rec.At(0), nullptr, &run.env);
  EXPECT_EQ(EnvForEachFunctionSpec(&run.env, nullptr, nullptr, nullptr), 0);
}

TEST(DeclareObjectsTest, DeclarationsAfterADefinitionHeadAreIgnored) {
  BodyRun run;
  parser_test::Recorder rec;
  parser_test::ParseOk("void f(void) {\nint later;\n__asm__ volatile (\"nop\" ::: \"memory\");\n}\n", &rec);
  // All items go to the file-level dispatcher, including those of the body. After the head it no
  // longer treats them as file-scope declarations, so `later` is not bound.
  for (const parser_test::Received &r : rec.items) GlobalEnvUpdate(r.item, nullptr, &run.env);
  EXPECT_EQ(run.env.at_file_scope, 0);
  EXPECT_EQ(EnvLookupBinding("later", &run.env), nullptr);
}

// `want` is either "ok" or the whole error text, compared exactly.
struct Case {
  const char *name;
  const char *text;
  std::string want;
};

TEST(DeclareObjectsTest, FunctionBindingMessages) {
  // Some rows form pairs. An incomplete parameter type is accepted in the prototype of f and
  // rejected only in the definition of g. A second x is an error in the same block but may hide
  // the parameter x from an inner block. Types are printed in their internal names, so `int`
  // appears as int32.
  const Case cases[] = {
      {"SecondDefinition", "int f(int a) {\n}\nint f(int a) {\n}\n", "Redefinition of `f'"},
      {"DeclarationAfterDefinition", "int f(int a) {\n}\nint f(int, int);\n",
       "Conflicting types for `f'\nPrevious return type: int32\nCurrent return type: int32\n"
       "Previous parameter count: 1\nCurrent parameter count: 2\n"
       "Previous parameter types: int32\nCurrent parameter types: int32, int32\n"},
      {"DefinitionAfterDeclaration", "int f(int);\nint f(int a) {\n}\nint f(int);\n", "ok"},
      {"DefinitionOfAnObjectName", "int f;\nint f(void) {\n}\n",
       "Redefinition of `f' as different kind of symbol"},
      {"IncompleteResult", "struct S;\nstruct S f(void) {\n}\n",
       "Incomplete result type in function definition\nIncomplete type: struct S\n"
       "Context: function return type\nA forward-declared struct or union is incomplete until "
       "its fields are defined. Use a pointer type for opaque values, or provide the full "
       "definition before this declaration.\n"},
      {"IncompleteParameterOnlyInDefinitions", "struct S;\nint f(struct S s);\nint g(struct S s) {\n}\n",
       "Function parameter has incomplete type\nIncomplete type: struct S\n"
       "Context: function parameter passed by value\nA forward-declared struct or union is "
       "incomplete until its fields are defined. Use a pointer type for opaque values, or provide "
       "the full definition before this declaration.\n"},
      {"LocalRedefinition", "void f(void) {\nint x;\nint x;\n}\n",
       "Redefinition of program var `x'\nA program variable named `x' is already visible in this "
       "scope.\nRename the new declaration or remove the earlier declaration; function parameter "
       "names must be unique.\n"},
      {"LocalShadowsParameterInInnerBlock", "void f(int x) {\n{\nint x;\n}\n}\n", "ok"},
      {"LocalFunctionDeclarator", "void f(void) {\nint g(int);\n}\n",
       "Variable declared as a function is not supported yet"},
      {"LocalStaticStorage", "void f(void) {\nstatic int n;\n}\n",
       "Declaring variable with global storage in function is not supported yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome(c.text), c.want);
  }
}

TEST(DeclareObjectsTest, LaterStagesStopWithTheirNames) {
  // Outcome sets the syntax-only switch by default, so the specification is accepted here without
  // loading the rule texts.
  const Case cases[] = {
      {"SpecificationOnDeclaration", "int f(int x) /*@ Require emp Ensure emp */;\n", "ok"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome(c.text), c.want);
  }
  // Without the syntax-only switch the fixed rule texts are loaded at the
  // first definition, and at a declaration with specifications.
  const char *const loading[] = {"int f(void) {\n}\n", "int f(int x) /*@ Require emp Ensure emp */;\n"};
  // These texts run in this process, not in a child, because the list of loaded files has to be
  // read afterwards.
  for (const char *text : loading) {
    SCOPED_TRACE(text);
    BodyRun run;
    ParasSyntaxOnly = 0;
    run.Run(text);
    ASSERT_NE(LoadedStrategyFiles, nullptr);
    // Exactly two files are expected, with the common rules before those for string literals.
    ASSERT_EQ(StringListLength(LoadedStrategyFiles), 2);
    EXPECT_STREQ(LoadedStrategyFiles->head->str, "builtin/common.strategies");
    EXPECT_STREQ(LoadedStrategyFiles->head->next->str, "builtin/string_literal.strategies");
    // The switch and the strategy library are global. They are put back after each text so that
    // the second one has to load the files itself and does not find those of the first.
    ParasSyntaxOnly = 1;
    freeStrategyLib();
    StrategyLoadReset();
  }
  // A prototype without specifications is a plain declaration and loads nothing.
  EXPECT_EQ(Outcome("int f(void);\n", 0), "ok");
}

}  // namespace
