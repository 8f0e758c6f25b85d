// Specifications of function heads: their order and instances after
// binding, the parameter bindings of the instances, the FpSpec constants,
// the specification scopes of the function being defined, which-implies
// steps and the selection of branches by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "common/list.h"
#include "common/memory.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/VerifyReport.h"
#include "frontend/parsed_assertion.h"
#include "semantics/annot_check.h"
#include "semantics/dispatch.h"
#include "semantics/func_specs.h"
#include "semantics/renaming.h"
#include "strategy/array_builtin.h"
#include "tests/common/child_run.h"
#include "tests/semantics/body_support.h"

namespace {

using body_test::BodyRun;

// Aborts instead of returning null, so callers can use the result unchecked. The pointer reaches
// into run.env and must not be used after run is gone.
func_info *Function(BodyRun &run, const char *name) {
  ProgVar *var = EnvLookupProgVar(name, &run.env);
  if (var == nullptr || var->func == nullptr) abort();
  return var->func;
}

// Gives the names in the order of the linked list, not in written order. A name must not be null,
// since a std::string is built from it; a specification written without one shows up here as
// "default".
std::vector<std::string> SpecNames(const func_info *func) {
  std::vector<std::string> names;
  for (const FuncSpec *s = func->specs; s != nullptr; s = s->next) names.push_back(s->name);
  return names;
}

// Lists the specifications opened for the body, which differ from func->specs both in order and in
// which ones are present.
std::vector<std::string> InstanceNames(const func_info *func) {
  std::vector<std::string> names;
  // A function without instances gives the same empty result as one whose instance list is empty,
  // so callers cannot tell the two apart.
  if (func->instances == nullptr) return names;
  for (auto *i = static_cast<SpecInstance *>(func->instances->instances); i != nullptr;
       i = i->next) {
    names.push_back(i->opened.spec->name);
  }
  return names;
}

// A rejected text ends the process, so it runs in a child. The environment is built there too,
// which keeps the specifications of one text out of the next.
std::string Outcome(const std::string &text) {
  ChildResult r = RunInChild([&] {
    BodyRun run;
    run.Run(text);
  });
  if (r.exitCode == 0) return "ok";
  return sem_test::WithoutLocation(r.err);
}

const char kDeclared[] =
    "int f(int x) /*@ s Require 0 <= x Ensure emp */;\n";

// Each new specification is put at the front of the list: s, then d1 s, then d2 d1 s. The bare
// name at the end selects the declared s and adds no second entry. The instances keep the order
// written on the definition.
TEST(FuncSpecsTest, DefinitionSpecificationsGoReversedInFrontOfDeclaredOnes) {
  BodyRun run;
  run.Run(std::string(kDeclared) +
          "int f(int x) /*@ d1 Require x < 0 Ensure emp */ /*@ d2 Require x == 0 Ensure emp */ "
          "/*@ s */ {\nreturn x;\n}\n");
  func_info *f = Function(run, "f");
  EXPECT_EQ(SpecNames(f), (std::vector<std::string>{"d2", "d1", "s"}));
  EXPECT_EQ(InstanceNames(f), (std::vector<std::string>{"d1", "d2", "s"}));
}

// A bare definition can take over a specification when there is exactly one to take: f gets s,
// while g, with a and b declared, gets no instance.
TEST(FuncSpecsTest, DefinitionWithoutSpecificationsTakesTheOneDeclared) {
  BodyRun run;
  run.Run(std::string(kDeclared) + "int f(int x) {\nreturn x;\n}\n" +
          "int g(int x) /*@ a Require x < 0 Ensure emp */ /*@ b Require x > 0 Ensure emp */;\n" +
          "int g(int x) {\nreturn x;\n}\n");
  EXPECT_EQ(InstanceNames(Function(run, "f")), (std::vector<std::string>{"s"}));
  // With two declared specifications none is chosen.
  EXPECT_EQ(InstanceNames(Function(run, "g")), (std::vector<std::string>{}));
}

// The || gives the precondition two branches, and both x and y have to be bound in each of them,
// not just in the first.
TEST(FuncSpecsTest, PreconditionBranchesBindTheParametersToTheInstanceVariables) {
  BodyRun run;
  run.Run("int f(int x, int y) /*@ s Require x < y || y < x Ensure emp */ {\nreturn x;\n}\n");
  func_info *f = Function(run, "f");
  auto *instance = static_cast<SpecInstance *>(f->instances->instances);
  ASSERT_NE(instance, nullptr);
  PtrList *params = f->instances->params;
  // The loop below walks the parameter list and the declarations side by side by position; these
  // length checks keep it from running off the shorter one.
  ASSERT_EQ(PtrListLength(params), 2);
  ASSERT_EQ(vec_length(&instance->opened.param_group.decls), 2u);
  int32_t branches = 0;
  for (AssertionList *b = instance->opened.require; b != nullptr; b = b->next, branches++) {
    PtrListNode *node = params->head;
    for (size_t i = 0; i < 2; i++, node = node->next) {
      auto *var = static_cast<ProgVar *>(node->ptr);
      auto *decl = static_cast<BinderDecl *>(vec_at(&instance->opened.param_group.decls, i));
      // This value is made for the comparison and freed below. The one from LocalFind still
      // belongs to the branch's local list and must not be freed.
      ExprVal *want = ExprValNewVar(decl->id);
      ExprVal *got = LocalFind(var->id, b->assertion->local_list);
      ASSERT_NE(got, nullptr);
      EXPECT_TRUE(ExprValEqual(got, want));
      ExprValFree(want);
    }
  }
  // Without this count an empty precondition would pass, since the loop would have checked
  // nothing.
  EXPECT_EQ(branches, 2);
}

// A precondition branch starts with both names set to the specification's. A postcondition branch
// keeps spec_name but has no branch_name yet.
TEST(FuncSpecsTest, BranchesCarryTheSpecificationName) {
  BodyRun run;
  run.Run("int f(int x) /*@ s Require x < 0 || x > 0 Ensure x == 1 || x == 2 */;\n");
  const FuncSpec *s = Function(run, "f")->specs;
  for (const AssertionList *b = s->require; b != nullptr; b = b->next) {
    EXPECT_STREQ(b->assertion->branch_name, "s");
    EXPECT_STREQ(b->assertion->spec_name, "s");
  }
  for (const AssertionList *b = s->post.ensure; b != nullptr; b = b->next) {
    EXPECT_EQ(b->assertion->branch_name, nullptr);
    EXPECT_STREQ(b->assertion->spec_name, "s");
  }
}

// The name is built from the function and the specification, so s of f is found as
// "FnPtrSpec.f.s". The loop covers one specification from a declaration and one from the
// definition, as both have to get a constant.
TEST(FuncSpecsTest, EverySpecificationGetsAnFpSpecConstantUnderItsDisplayName) {
  BodyRun run;
  run.Run(std::string(kDeclared) +
          "int f(int x) /*@ t Require x < 0 Ensure emp */ {\nreturn x;\n}\n");
  func_info *f = Function(run, "f");
  for (const char *spec : {"s", "t"}) {
    SCOPED_TRACE(spec);
    std::string shown = std::string("FnPtrSpec.f.") + spec;
    EnvBinding *b = EnvLookupBinding(shown.c_str(), &run.env);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->kind, ENV_BIND_LOGICVAR);
    EXPECT_EQ(b->logicvar->func, f);
    EXPECT_EQ(b->logicvar->spec, FuncInfoFindSpecByName(f, spec));
    // The link runs both ways: the constant points to the specification, and the specification
    // holds the constant's id. The two ids have different integer types, hence the cast.
    EXPECT_EQ(static_cast<int32_t>(b->logicvar->spec->fp_spec_id), b->logicvar->id);
  }
}

// A restatement on a later head is the declared specification itself: kept
// once, and the definition's instance is it.
TEST(FuncSpecsTest, RestatedSpecificationIsKeptOnce) {
  BodyRun run;
  run.Run(std::string(kDeclared) + kDeclared +
          "int f(int y) /*@ s Require 0 <= y Ensure emp */ {\nreturn y;\n}\n");
  func_info *f = Function(run, "f");
  EXPECT_EQ(SpecNames(f), (std::vector<std::string>{"s"}));
  EXPECT_EQ(InstanceNames(f), (std::vector<std::string>{"s"}));
  const FuncSpec *s = FuncInfoFindSpecByName(f, "s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->written_line, 1);
  EXPECT_STREQ(s->written_file, "t.c");
}

const char kOtherContract[] =
    "Specification `s' first written at t.c:1\n"
    "Written again at t.c:2 with another contract\n"
    "A later declaration or the definition may restate a specification only with the same "
    "contract (parameters and binders may be renamed) and the same base; give a different "
    "contract a name of its own.\n";

// Restating a contract is accepted between heads but not within one: writing s twice on the same
// head is an error even with equal contracts, and so is selecting it twice.
TEST(FuncSpecsTest, HeadMessages) {
  struct Case {
    const char *name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"BareNameInDeclaration", "int f(int x) /*@ s */;\n",
       "It is meaning less to specify a specified specification"},
      {"UnknownNameInDefinition", std::string(kDeclared) + "int f(int x) /*@ t */ {\n}\n",
       "No such function specification t"},
      {"ArrayOfNoParameter",
       "int f(int *p, int n) /*@ Declare (q : (int) [n]) Require emp Ensure emp */;\n",
       "No such parameter q"},
      // Written again as declared, parameters renamed or not: the same one.
      {"RestatedInADeclaration", std::string(kDeclared) + kDeclared, "ok"},
      {"RestatedInDefinition", std::string(kDeclared) +
                                   "int f(int x) /*@ s Require 0 <= x Ensure emp */ {\n}\n",
       "ok"},
      {"RestatedRenamedInDefinition",
       std::string(kDeclared) + "int f(int y) /*@ s Require 0 <= y Ensure emp */ {\n}\n", "ok"},
      {"OtherContractInADeclaration",
       std::string(kDeclared) + "int f(int x) /*@ s Require 1 <= x Ensure emp */;\n",
       std::string("Redefinition of function specs s\n") + kOtherContract},
      {"OtherContractInDefinition",
       std::string(kDeclared) + "int f(int x) /*@ s Require 0 <= x Ensure x == 0 */ {\n}\n",
       std::string("Redefinition of function specs s\n") + kOtherContract},
      {"SelectedTwice", std::string(kDeclared) + "int f(int x) /*@ s */ /*@ s */ {\n}\n",
       "Redefinition of function specs s"},
      {"WrittenTwiceInOneHead",
       "int f(int x) /*@ s Require 0 <= x Ensure emp */ /*@ s Require 0 <= x Ensure emp */;\n",
       "Redefinition of function specs s"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The full text is compared, so the rows that want just the first line also check that the
    // hints about another contract are absent.
    EXPECT_EQ(Outcome(c.text), c.want);
  }
}

// Run has already bound the instance once, so every call made here by hand is a second binding,
// and the list passed in decides which check stops it.
TEST(FuncSpecsTest, InstanceParameterBindingMessages) {
  const char kText[] = "int f(int x) /*@ s Require 0 <= x Ensure emp */ {\nreturn x;\n}\n";
  struct Case {
    const char *name;
    // The function has one parameter. With 0 the empty list fails the count, 0 against 1; with 1
    // the count fits and the repeated binding is found; with 2 the count fits as well and the null
    // entry is reported.
    int32_t params;  // 0: none, 1: the function's own, 2: one null
    const char *want;
  };
  const Case cases[] = {
      {"BoundTwice", 1, "Duplicate definition parameter in a function specification"},
      {"TooFewParameters", 0,
       "Function specification parameter count does not match its function signature"},
      {"MissingProgVar", 2, "Malformed definition parameter binding"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      BodyRun run;
      run.Run(kText);
      func_info *f = Function(run, "f");
      auto *instance = static_cast<SpecInstance *>(f->instances->instances);
      PtrList *params = f->instances->params;
      PtrList *other = PtrListNew();
      // The null entry brings the list to length one, so it gets past the count check and reaches
      // the check for a missing variable.
      if (c.params == 2) PtrListAppend(nullptr, other);
      BindSpecInstanceParams(instance, c.params == 1 ? params : other);
      // Reached when the binding is accepted; the exit code 0 then fails the expectation of 1.
      exit(0);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(sem_test::WithoutLocation(r.err), c.want);
  }
}

// ---- Specification scopes -----------------------------------------------------------

struct Seen {
  // One line for each callback, in the order of the walk, so the size is also the number of
  // callbacks.
  std::vector<std::string> lines;
};

// Shows the bound variable's own name and not the name looked up, so an alias reveals its target:
// y_b gives "y_b=y". An unbound name gives "=-", and a binding of another kind gives "=other".
std::string Bound(const char *name, SymbolEnv *env) {
  EnvBinding *b = EnvLookupBinding(name, env);
  if (b == nullptr) return std::string(name) + "=-";
  if (b->kind != ENV_BIND_LOGICVAR) return std::string(name) + "=other";
  return std::string(name) + "=" + b->logicvar->name;
}

// data must point to a Seen, since it is used without a check. The line starts with the name from
// the environment and the name from the instance, so "a:a" shows that the scope and the instance
// belong together.
void Record(void *instance, SymbolEnv *env, void *data) {
  auto *seen = static_cast<Seen *>(data);
  auto *i = static_cast<SpecInstance *>(instance);
  std::string line = std::string(env->ephemeral->spec_name) + ":" + i->opened.spec->name;
  // Holds names of the other specifications as well, so a binding that leaked from one scope into
  // another shows up in the line.
  for (const char *name : {"u", "y", "u_a", "y_b", "x_b", "y_a", "z", "z_default"}) {
    line += " " + Bound(name, env);
  }
  seen->lines.push_back(line);
}

// h has two named specifications and k has one without a name, which is reported as "default".
const char kTwoSpecs[] =
    "int h(int x) /*@ a With u Require x == u Ensure emp */ "
    "/*@ b With y Require x == y Ensure emp */ {\nreturn x;\n}\n"
    "int k(int x) /*@ With z Require x == z Ensure emp */ {\nreturn x;\n}\n";

// Follows the bindings through a walk: a scope is opened for a callback and closed again before
// the next one starts.
TEST(FuncSpecsTest, EachSpecificationGetsItsScopeForOneCallback) {
  BodyRun run;
  run.Run(kTwoSpecs);
  Seen seen;
  // The walk takes the function from this field, so it has to be set by hand once the text has
  // been run.
  run.env.ephemeral->current_function = Function(run, "h");
  EXPECT_EQ(EnvForEachFunctionSpec(&run.env, nullptr, Record, &seen), 1);
  ASSERT_EQ(seen.lines.size(), 2u);
  // The parameter variable is bound under its own name and its alias.
  EXPECT_EQ(seen.lines[0], "a:a u=u y=- u_a=u y_b=- x_b=- y_a=- z=- z_default=-");
  // In the scope of b the parameter x also has an alias, x_b, while u from the scope of a is no
  // longer bound.
  EXPECT_EQ(seen.lines[1], "b:b u=- y=y u_a=- y_b=y x_b=x y_a=- z=- z_default=-");
  // Nothing of the scopes is left afterwards.
  EXPECT_EQ(Bound("y_b", &run.env), "y_b=-");
  EXPECT_EQ(Bound("u", &run.env), "u=-");

  seen.lines.clear();
  StringList *filter = StringListAppend(xstrdup("b"), StringListNew());
  EXPECT_EQ(EnvForEachFunctionSpec(&run.env, filter, Record, &seen), 1);
  StringListFree(filter);
  ASSERT_EQ(seen.lines.size(), 1u);
  // The fourth character is the space after the names, so a longer name that begins with b would
  // not match.
  EXPECT_EQ(seen.lines[0].substr(0, 4), "b:b ");

  seen.lines.clear();
  run.env.ephemeral->current_function = Function(run, "k");
  EXPECT_EQ(EnvForEachFunctionSpec(&run.env, nullptr, Record, &seen), 1);
  ASSERT_EQ(seen.lines.size(), 1u);
  // The unnamed specification binds z but gives it no alias, so z_default stays unbound.
  EXPECT_EQ(seen.lines[0], "default:default u=- y=- u_a=- y_b=- x_b=- y_a=- z=z z_default=-");
  run.env.ephemeral->current_function = nullptr;
}

// The filter names a valid specification first and an unknown one second, so checking the names
// one by one during the walk would run the callback for a before noticing zz.
TEST(FuncSpecsTest, UnknownFilterNameStopsBeforeAnyCallback) {
  ChildResult r = RunInChild([&] {
    BodyRun run;
    run.Run(kTwoSpecs);
    run.env.ephemeral->current_function = Function(run, "h");
    StringList *filter = StringListAppend(xstrdup("a"), StringListNew());
    filter = StringListAppend(xstrdup("zz"), filter);
    // The exit codes tell the outcomes apart: 3 if a callback ran first, 0 if the filter was
    // accepted, and 1 for the expected fatal error.
    EnvForEachFunctionSpec(&run.env, filter, [](void *, SymbolEnv *, void *) { exit(3); },
                           nullptr);
    exit(0);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(sem_test::WithoutLocation(r.err), "Unknown caller specification zz");
}

// Counts the callbacks themselves, because the walk's return value does not tell how many there
// were: it is 1 for the two specifications of h and also for the single one of k.
int32_t Callbacks(SymbolEnv *env, StringList *filter) {
  Seen seen;
  EnvForEachFunctionSpec(env, filter, Record, &seen);
  return static_cast<int32_t>(seen.lines.size());
}

// The count of the specifications a walk would visit, which the per
// specification checks take in advance, agrees with the walk itself.
TEST(FuncSpecsTest, CountAgreesWithTheCallbacksOfTheWalk) {
  struct Case {
    const char *name;
    const char *function;  // null: no function being defined
    std::vector<const char *> filter;
    // Separates a null filter from an empty one. For h the null filter visits both specifications,
    // while the empty list visits none.
    bool filtered;
    int32_t want;
  };
  const Case cases[] = {
      {"NoFunction", nullptr, {}, false, 0},
      {"AllOfTwo", "h", {}, false, 2},
      {"FirstOfTwo", "h", {"a"}, true, 1},
      {"SecondOfTwo", "h", {"b"}, true, 1},
      {"BothNamed", "h", {"b", "a"}, true, 2},
      {"EmptyFilter", "h", {}, true, 0},
      {"OnlyDefault", "k", {}, false, 1},
      {"DefaultNamed", "k", {"default"}, true, 1},
  };
  BodyRun run;
  run.Run(kTwoSpecs);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    run.env.ephemeral->current_function = c.function != nullptr ? Function(run, c.function) : nullptr;
    StringList *filter = c.filtered ? StringListNew() : nullptr;
    for (const char *n : c.filter) filter = StringListAppend(xstrdup(n), filter);
    EXPECT_EQ(EnvCountFunctionSpecs(&run.env, filter), c.want);
    EXPECT_EQ(Callbacks(&run.env, filter), c.want);
    // The rows that are not filtered pass null, so there is no list to free.
    if (filter != nullptr) StringListFree(filter);
  }
  run.env.ephemeral->current_function = nullptr;
}

// A head's lowering takes the trees of its written specifications over;
// what the derivation records read afterwards (names, lines) stays.
TEST(FuncSpecsTest, HeadLoweringTakesTheWrittenTreesAndKeepsTheNames) {
  // Works on the parsed item directly instead of through Run, because the written specifications
  // have to be looked at again after the head has been lowered.
  struct Case {
    const char *name;
    const char *text;
    std::vector<std::string> lowered;
  };
  const Case cases[] = {
      {"Declaration",
       "int f(int x) /*@ s With (v : Z) Require x == v Ensure __return == v */;\n", {"s"}},
      {"TypeBindersAndArrays",
       "int g(int *a, int n) /*@ t Declare (a : (int) [n]) With {A} (l : list A) "
       "Require n >= 0 && emp Ensure emp */;\n",
       {"t"}},
      {"Derived",
       "int h(int x) /*@ base Require x > 0 Ensure emp */ /*@ d <= base Require x > 1 "
       "Ensure emp */;\n",
       {"base", "d"}},
      {"Definition", "int k(int x) /*@ Require x > 0 Ensure emp */ {\n", {"default"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BodyRun run;
    parser_test::Recorder rec;
    parser_test::ParseOk(c.text, &rec);
    PartialProgram *item = rec.At(0);
    ASSERT_TRUE(item->kind == PP_FUNC_DECL || item->kind == PP_FUNC_DEF);
    // The head's name goes with the conversion of its type name.
    std::string function = ParsedDeclaratorName(item->func.type_name->declarator);
    // Saved before the lowering so that there is something to compare with afterwards. A missing
    // name is stored as an empty string, and the check below turns null into the same.
    std::vector<std::string> names;
    std::vector<int32_t> lines;
    for (const ParsedFuncSpecList *l = item->func.specs; l != nullptr; l = l->next) {
      names.push_back(l->spec->name != nullptr ? l->spec->name : "");
      lines.push_back(l->spec->first_line);
    }
    func_info *func = GlobalEnvUpdate(item, nullptr, &run.env);
    // The update may return no function, and then it is looked up by the name saved above.
    if (func == nullptr) func = Function(run, function.c_str());
    std::vector<std::string> lowered = SpecNames(func);
    // The list order differs from the written order, so both sides are compared sorted; the
    // expected names in the table therefore have to be in alphabetical order.
    std::sort(lowered.begin(), lowered.end());
    EXPECT_EQ(lowered, c.lowered);
    size_t i = 0;
    for (const ParsedFuncSpecList *l = item->func.specs; l != nullptr; l = l->next, i++) {
      const ParsedFuncSpec *spec = l->spec;
      EXPECT_EQ(spec->require, nullptr);
      EXPECT_EQ(spec->ensure, nullptr);
      EXPECT_EQ(spec->binders, nullptr);
      EXPECT_EQ(spec->type_binders, nullptr);
      EXPECT_EQ(spec->arrays, nullptr);
      EXPECT_EQ(spec->name != nullptr ? spec->name : "", names[i]);
      EXPECT_EQ(spec->first_line, lines[i]);
    }
    // Checks that the list has kept its length, since a shortened one would pass the loop with the
    // missing entries never compared.
    EXPECT_EQ(i, names.size());
    // The text of the definition stops after the opening brace, so the function still counts as
    // being defined and has to be cleared by hand.
    if (item->kind == PP_FUNC_DEF) run.env.ephemeral->current_function = nullptr;
  }
}

// Covers the two ways to have nothing to visit: no current function, and a current function that
// was declared but has no instances. The walk returns 0 for both. Record would dereference the
// null data, so these calls depend on no callback being made.
TEST(FuncSpecsTest, NothingToIterateWithoutADefinedFunction) {
  BodyRun run;
  run.Run("int f(int x) /*@ Require emp Ensure emp */;\n");
  EXPECT_EQ(EnvForEachFunctionSpec(&run.env, nullptr, Record, nullptr), 0);
  run.env.ephemeral->current_function = Function(run, "f");
  EXPECT_EQ(EnvForEachFunctionSpec(&run.env, nullptr, Record, nullptr), 0);
  run.env.ephemeral->current_function = nullptr;
}

}  // namespace

namespace {

// In JSON output mode the report records the derivations, and the hook
// attaches to them the lines, the parameter types, the binder groups and the
// pre- and postconditions of the specifications they name; without JSON
// output nothing is recorded.
TEST(FuncSpecsTest, JsonModeRecordsDerivationsAndAttachesTheirSpecifications) {
  const std::string text =
      "int f(int x) /*@ a Require 0 <= x Ensure __return == x */\n"
      "  /*@ b <= a With v Require x == v Ensure __return == v */;\n";
  {
    BodyRun run;
    run.Run(text);
    EXPECT_EQ(VerifyReportCurrent()->derivations, nullptr);
  }
  BodyRun run;
  // A global flag, and this test runs in the test process itself, not in a child. It is cleared
  // right after the run, before a failing ASSERT could return and leave it set for later tests.
  JsonOutput = 1;
  run.Run(text);
  JsonOutput = 0;
  const SpecDerivation *s = VerifyReportCurrent()->derivations;
  ASSERT_NE(s, nullptr);
  // Just one derivation is expected: b is written as derived from a, and a has no base.
  EXPECT_EQ(s->next, nullptr);
  EXPECT_STREQ(s->function, "f");
  EXPECT_STREQ(s->targetSpec, "b");
  EXPECT_STREQ(s->sourceSpec, "a");
  EXPECT_EQ(s->location->line, 1);
  EXPECT_EQ(s->endLine, 2);
  ASSERT_NE(s->parameterTypes, nullptr);
  EXPECT_TRUE(CTypeListEqual(s->parameterTypes, Function(run, "f")->params));
  // Neither contract contains ||, so each of the four conditions is a single branch.
  for (const AssertionList *list : {s->targetPre, s->targetPost, s->sourcePre, s->sourcePost}) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
  }
  // The parameter group holds x alone. The With variable v of b is not counted in it, which is why
  // both sides have size 1.
  EXPECT_EQ(BinderGroupSize(&s->targetParamGroup), 1u);
  EXPECT_EQ(BinderGroupSize(&s->sourceParamGroup), 1u);
  EXPECT_EQ(BinderGroupSize(&s->targetReturnGroup), 1u);
  EXPECT_EQ(BinderGroupSize(&s->sourceReturnGroup), 1u);
}

}  // namespace

namespace {

// The Require and Ensure parts of a parsed prototype, owned by the recorder.
struct ParsedParts {
  parser_test::Recorder rec;
  ParsedAssertion *pre = nullptr;
  ParsedAssertion *post = nullptr;
  // The assertions are embedded in a prototype because the parser reads them as part of a
  // specification. Nothing is checked here, so the trees go unlowered to the functions under test.
  // pre and post point into what rec holds, so this object has to outlive their use.
  explicit ParsedParts(const std::string &pre_text, const std::string &post_text = "emp") {
    parser_test::ParseOk("int f(void) /*@ Require " + pre_text + " Ensure " + post_text + " */;\n",
                         &rec);
    ParsedFuncSpec *spec = rec.items.back().item->func.specs->spec;
    pre = spec->require;
    post = spec->ensure;
  }
};

// In "exists u [v], u == v + 1" the binder u is opened and becomes the one entry of binder_ids,
// while the bracketed v stays as a quantifier at the top of the premise.
TEST(FuncSpecsTest, WhichImpliesTakesOnlyTheUnbracketedLeadingExistentials) {
  BodyRun run;
  ParsedParts parts("exists u [v], u == v + 1", "exists w, w == 0");
  WhichImpliesAnnot *w = CheckWhichImplies(parts.pre, parts.post, &run.env);
  ASSERT_NE(w->binder_ids, nullptr);
  EXPECT_EQ(w->binder_ids->next, nullptr);
  // The variable is still found by its id after the step, although its name no longer resolves, as
  // the lookup further down shows.
  LogicVar *u = EnvFindLogicVarById(static_cast<int32_t>(w->binder_ids->id), &run.env);
  ASSERT_NE(u, nullptr);
  EXPECT_STREQ(u->name, "u");
  ASSERT_EQ(w->premise->kind, PA_QUANT);
  EXPECT_EQ(w->premise->bracketed, 1);
  // The conclusion keeps its existential; the inputs are untouched.
  EXPECT_EQ(w->conclusion->kind, PA_QUANT);
  EXPECT_EQ(parts.pre->kind, PA_QUANT);
  EXPECT_EQ(parts.pre->bracketed, 0);
  // The binder left the scopes with the step.
  EXPECT_EQ(EnvLookupBinding("u", &run.env), nullptr);
  WhichImpliesAnnotFree(w);
  // Freeing null has to be accepted and do nothing.
  WhichImpliesAnnotFree(nullptr);
}

// The || stands below the existential, so the check has to look past the opened binder to find the
// second branch.
TEST(FuncSpecsTest, WhichImpliesRejectsAMultiBranchPremise) {
  ChildResult r = RunInChild([&] {
    BodyRun run;
    ParsedParts parts("exists u, u == 0 || u == 1");
    CheckWhichImplies(parts.pre, parts.post, &run.env);
    exit(0);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(sem_test::WithoutLocation(r.err),
            "which-implies precondition cannot be multi-branch (`||`); write a separate "
            "branch-qualified annotation for each branch");
}

// A null list has length 0, which is how an empty selection is counted.
size_t Length(const AssertionList *list) {
  size_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// Selection goes by next_branch_name, and "all" takes every branch. After the middle branch is
// renamed the names are a, c, a, so "a" picks 2, "c" picks 1, "all" picks 3 and the unknown "b"
// picks 0 without an error.
TEST(FuncSpecsTest, FilterBranchesByNameCopiesTheSelectedBranches) {
  BodyRun run;
  run.Run("int f(int x) /*@ a Require x < 0 || x > 0 || x == 0 Ensure emp */;\n");
  // A deep copy, because a branch is renamed below and the function's own specification must not
  // change with it.
  AssertionList *branches = AssertionListDeepCopy(Function(run, "f")->specs->require);
  ASSERT_EQ(Length(branches), 3u);
  // The field owns a heap string, so the old one is freed and the new one is allocated; a literal
  // could not be freed together with the list.
  free(branches->next->assertion->next_branch_name);
  branches->next->assertion->next_branch_name = xstrdup("c");
  struct Case {
    std::vector<const char *> names;
    size_t want;
  };
  const Case cases[] = {{{"a"}, 2}, {{"c"}, 1}, {{"all"}, 3}, {{"b"}, 0}, {{"b", "c"}, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names.front());
    StringList *names = StringListNew();
    for (const char *n : c.names) names = StringListAppend(xstrdup(n), names);
    AssertionList *picked = FilterBranchesByName(branches, names);
    EXPECT_EQ(Length(picked), c.want);
    for (AssertionList *p = picked; p != nullptr; p = p->next) {
      EXPECT_NE(p->assertion, branches->assertion);  // copies
    }
    // Freeing the selection must leave branches intact, as the next row selects from the same
    // list.
    AssertionListFree(picked);
    StringListFree(names);
  }
  StringList *names = StringListAppend(xstrdup("a"), StringListNew());
  EXPECT_EQ(FilterBranchesByName(nullptr, names), nullptr);
  EXPECT_EQ(FilterBranchesByName(branches, nullptr), nullptr);
  StringListFree(names);
  AssertionListFree(branches);
}

// Here the same kind of formula that a which-implies premise rejects is accepted, and it is
// lowered to one list entry for each side of the ||.
TEST(FuncSpecsTest, AssertionAnnotationsAreCheckedAndLowered) {
  BodyRun run;
  ParsedParts parts("exists u, u == 0 || u == 1");
  AssertionList *list = CheckAssertionAnnotFullNoStates(parts.pre, &run.env);
  EXPECT_EQ(Length(list), 2u);
  AssertionListFree(list);
}

// The limit is 100 branches, with 100 itself still allowed. A conjunction multiplies the branches
// of its sides, so 10 and 10 give 100 and pass, while 10 and 11 give 110 and fail, just as a plain
// chain of 101 does.
TEST(FuncSpecsTest, AnnotationBranchLimit) {
  auto chain = [](int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += (i ? " || " : "") + std::string("0 == ") + std::to_string(i);
    // The parentheses are needed for the product. With && binding tighter than ||, two bare chains
    // of 10 would join only their neighbouring ends and give 9 + 1 + 9 = 19 branches.
    return "(" + text + ")";
  };
  struct Case {
    const char *name;
    std::string pre;
    bool too_many;
  };
  const Case cases[] = {
      {"TenTimesTen", chain(10) + " && " + chain(10), false},
      {"TenTimesEleven", chain(10) + " && " + chain(11), true},
      {"HundredInAChain", chain(100), false},
      {"HundredAndOneInAChain", chain(101), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      BodyRun run;
      ParsedParts parts(c.pre);
      CheckAnnotationAssertion(parts.pre, &run.env);
      exit(0);
    });
    EXPECT_EQ(r.exitCode, c.too_many ? 1 : 0);
    if (c.too_many) {
      EXPECT_EQ(sem_test::WithoutLocation(r.err), "too much branches");
    }
  }
}

}  // namespace

namespace {

// An array parameter declaration marks its element type as triggered and
// leaves the declared type and the lowered length on the parameter variable.
TEST(FuncSpecsTest, ArrayParameterDeclarationsMarkTheirElementTypes) {
  struct Case {
    const char *element;
    const char *type_name;  // arrayBuiltinTypeName of the expected index
  };
  // The C parameter is void * in every row, so the expected type can come only from the Declare
  // clause.
  const Case cases[] = {{"int", "Int"}, {"unsigned char", "UChar"}, {"int *", "Ptr"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    BodyRun run;
    // Cleared first, so that a bit found afterwards was set by this declaration.
    run.env.triggered_array_types = 0;
    run.Run(std::string("int sum(void *p, int n) /*@ Declare (p : (") + c.element +
            ") [n]) Require 0 <= n Ensure emp */;\n");
    uint32_t bits = run.env.triggered_array_types;
    // Must stop the test when no bit is set, because the search below would then shift past the
    // width of the word and never find an end.
    ASSERT_NE(bits, 0u);
    int32_t index = 0;
    while ((bits & (1u << index)) == 0) index++;
    EXPECT_STREQ(arrayBuiltinTypeName(index), c.type_name);
  }
}

}  // namespace
