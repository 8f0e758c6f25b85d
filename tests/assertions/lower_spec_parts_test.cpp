// The pieces of branch and specification finishing that stand on their own:
// atom-list reversal, trivial equalities, binder moves, context binders,
// contract binders, fresh names and the guards of the entry points.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assertions/func_spec.h"
#include "assertions/lower_spec.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parsed_assertion.h"
#include "semantics/ctype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Exercises the small steps of specification lowering one at a time, each on hand-made lists and
// binder groups rather than on parsed text. Lists are compared as joined dumps and groups as
// vectors of names, so a wrong order fails as surely as a wrong element. The death tests then
// check that the entry points stop with a message when a declaration, a name, a type or a binding
// is missing.
class LowerSpecPartsTest : public LogicEnvTest {
 protected:
  std::string Props(const PropList *list) {
    std::string out;
    for (; list != nullptr; list = list->next) out += D(list->prop);
    return out;
  }
  std::string Seps(const SepList *list) {
    std::string out;
    for (; list != nullptr; list = list->next) out += D(list->sep);
    return out;
  }
  PropList *PropsOf(std::initializer_list<Prop *> items) {
    PropList *list = nullptr;
    // Prepending reverses, so the items are walked from the back and the list reads in the order
    // written.
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) list = PropListPrepend(*it, list);
    return list;
  }
  std::vector<std::string> Names(BinderGroup *group) {
    std::vector<std::string> out;
    for (size_t i = 0; i < BinderGroupSize(group); i++) out.push_back(BinderGroupAt(group, i)->name);
    return out;
  }
  // Lets a test choose the category of a variable. The type is set here as well; the "contract
  // binder without type" case calls EnvNewLogicVar directly to leave it out.
  int32_t VarOf(LogicVarCategory category, const char *name) {
    LogicVar *var = EnvNewLogicVar(category, name, &env);
    LogicVarTypeSetMono(var, CZ());
    return var->id;
  }
};

TEST_F(LowerSpecPartsTest, AtomListsReverse) {
  PropList *props = PropsOf({Eq(V("a"), C(1)), Eq(V("b"), C(2)), Eq(V("c"), C(3))});
  PropList *want = PropsOf({Eq(V("c"), C(3)), Eq(V("b"), C(2)), Eq(V("a"), C(1))});
  // The old last node becomes the head, so the result must replace the old pointer.
  props = AtomListReverse(props);
  EXPECT_EQ(Props(props), Props(want));
  PropList *onto = PropsOf({Eq(V("z"), C(0))});
  PropList *more = PropsOf({Eq(V("y"), C(1)), Eq(V("x"), C(2))});
  // The nodes of `more' move to the front of `onto' one by one: y goes before z, then x before y,
  // giving x, y, z. They belong to `onto' afterwards, which is why `more' is not freed.
  onto = AtomListReverseOnto(more, onto);
  PropList *want_onto = PropsOf({Eq(V("x"), C(2)), Eq(V("y"), C(1)), Eq(V("z"), C(0))});
  EXPECT_EQ(Props(onto), Props(want_onto));
  // The cast names the list type, which a bare nullptr could not do.
  EXPECT_EQ(AtomListReverse(static_cast<PropList *>(nullptr)), nullptr);
  PropListFree(props);
  PropListFree(want);
  PropListFree(onto);
  PropListFree(want_onto);

  Assertion *a = AssertionNew();
  a->sep_list = SepListPrepend(SPred("P", {C(1)}), SepListPrepend(SPred("P", {C(2)}), nullptr));
  a->prop_list = PropsOf({Eq(V("a"), C(1)), Eq(V("b"), C(2))});
  // One call turns both lists of the assertion round, the separating atoms and the propositions.
  AssertionReverseAtomLists(a);
  SepPtr s2(SPred("P", {C(2)}));
  SepPtr s1(SPred("P", {C(1)}));
  EXPECT_EQ(Seps(a->sep_list), D(s2.get()) + D(s1.get()));
  PropList *want_a = PropsOf({Eq(V("b"), C(2)), Eq(V("a"), C(1))});
  EXPECT_EQ(Props(a->prop_list), Props(want_a));
  PropListFree(want_a);
  AssertionFree(a);
}

TEST_F(LowerSpecPartsTest, TrivialEqualitiesAreDropped) {
  // Equalities go when both sides are the same expression, compound ones such as b + 1 included.
  // The comparison c <= c stays although it holds trivially, because it is not an equality.
  // Dropped items stand first, in the middle and last, so every kind of unlinking is covered.
  PropList *list = PropsOf({Eq(V("a"), V("a")), Eq(V("a"), C(1)), Eq(Add(V("b"), C(1)), Add(V("b"), C(1))),
                            PropNewCompare(PROP_LE, V("c"), V("c")), Eq(V("d"), V("d"))});
  // The first item is dropped, so the head changes and the result must be kept.
  list = PropListDropTrivialEqualities(list);
  PropList *want = PropsOf({Eq(V("a"), C(1)), PropNewCompare(PROP_LE, V("c"), V("c"))});
  EXPECT_EQ(Props(list), Props(want));
  PropListFree(list);
  PropListFree(want);
  EXPECT_EQ(PropListDropTrivialEqualities(nullptr), nullptr);
}

TEST_F(LowerSpecPartsTest, NonExistentialBindersMove) {
  BinderGroup group;
  BinderGroup target;
  BinderGroupInit(&group);
  BinderGroupInit(&target);
  struct Row {
    const char *name;
    LogicVarCategory category;
  };
  const Row rows[] = {{"u", LOGIC_USER_EXISTS}, {"g", LOGIC_GEN_EXISTS}, {"q", LOGIC_FORALL},
                     {"f", LOGIC_FREE},         {"x", LOGIC_EXTERN}};
  // The group is given only id, name and type; the category is known to the environment, which the
  // move therefore needs.
  for (const Row &r : rows) BinderGroupAddTerm(&group, VarOf(r.category, r.name), r.name, CZ());
  DeclareIn(&target, "w");
  MoveNonExistBinders(&target, &group, &env);
  // Both existential categories stay behind, in their old order.
  EXPECT_EQ(Names(&group), (std::vector<std::string>{"u", "g"}));
  // Moved binders go after what the target already held, in the order they had in the group.
  EXPECT_EQ(Names(&target), (std::vector<std::string>{"w", "q", "f", "x"}));
  BinderGroupFree(&group);
  BinderGroupFree(&target);
}

TEST_F(LowerSpecPartsTest, ContextBindersReachEveryBranchOnce) {
  FuncSpec spec{};
  spec.require = AssertionListAppend(AssertionNew(), AssertionListAppend(AssertionNew(), nullptr));
  spec.post.ensure = AssertionListAppend(AssertionNew(), nullptr);
  // The first branch already knows "a", so it must not receive a second one from `with'.
  DeclareIn(&spec.require->assertion->context_binders, "a");
  BinderGroup types;
  BinderGroup with;
  BinderGroup params;
  BinderGroupInit(&types);
  BinderGroupInit(&with);
  BinderGroupInit(&params);
  BinderGroupAddType(&types, Id("T"), "T", CoreKindNewStar());
  DeclareIn(&with, "a");
  DeclareIn(&with, "b");
  // "b" is in both groups, and each branch must still get it once.
  DeclareIn(&params, "b");
  DeclareIn(&params, "p");
  AddSpecContextBinders(&spec, &types, &with, &params);
  // The existing "a" keeps its place in front; T, b and p follow. The branches below start empty
  // and show the plain order: types, then `with', then parameters.
  EXPECT_EQ(Names(&spec.require->assertion->context_binders),
            (std::vector<std::string>{"a", "T", "b", "p"}));
  EXPECT_EQ(Names(&spec.require->next->assertion->context_binders),
            (std::vector<std::string>{"T", "a", "b", "p"}));
  EXPECT_EQ(Names(&spec.post.ensure->assertion->context_binders),
            (std::vector<std::string>{"T", "a", "b", "p"}));
  // The source groups are freed before the branches, so the branches must hold binders of their
  // own.
  BinderGroupFree(&types);
  BinderGroupFree(&with);
  BinderGroupFree(&params);
  AssertionListFree(spec.require);
  AssertionListFree(spec.post.ensure);
}

TEST_F(LowerSpecPartsTest, ContractBindersComeFromTheIds) {
  BinderGroup group;
  IdList *ids = IdListCons(static_cast<uint32_t>(Id("n")), IdListCons(static_cast<uint32_t>(Id("m")), nullptr));
  // The group is not initialised beforehand: the call sets it up, and the binders take the order
  // of the ids.
  ContractBindersFromIds(&group, ids, &env);
  EXPECT_EQ(Names(&group), (std::vector<std::string>{"n", "m"}));
  EXPECT_EQ(BinderGroupAt(&group, 0)->id, Id("n"));
  EXPECT_EQ(BinderGroupAt(&group, 0)->sort, BINDER_TERM);
  BinderGroupFree(&group);
  // Filling the group again after its release works for the same reason, and null ids give an
  // empty group that can still be freed.
  ContractBindersFromIds(&group, nullptr, &env);
  EXPECT_EQ(BinderGroupSize(&group), 0u);
  BinderGroupFree(&group);
}

TEST_F(LowerSpecPartsTest, FreshBindingNames) {
  // Takes the names that the requests below must avoid.
  EnvAddLogicVar(LOGIC_FREE, "x", nullptr, nullptr, &env);
  EnvAddLogicVar(LOGIC_FREE, "x_0", nullptr, nullptr, &env);
  EnvAddLogicVar(LOGIC_FREE, "t3", nullptr, nullptr, &env);
  EnvAddLogicVar(LOGIC_FREE, "t4", nullptr, nullptr, &env);
  struct Row {
    const char *name;
    const char *want;
  };
  // A free name comes back unchanged. For "x" both x and x_0 are taken, so x_1 is next. A suffix
  // is added to the whole name and not counted up, so "x_0" gives x_0_0 and not x_1.
  for (const Row &r : {Row{"y", "y"}, Row{"x", "x_1"}, Row{"x_0", "x_0_0"}}) {
    SCOPED_TRACE(r.name);
    char *got = FreshBindingName(r.name, &env);
    EXPECT_STREQ(got, r.want);
    // The result is a heap string even when the name did not change, so it is always freed.
    free(got);
  }
  // Numbers 3 and 4 are taken, so the search stops at 5. The counter is left at the number used,
  // not at the one after it.
  int32_t counter = 3;
  char *got = FreshBindingNameNumbered("t%d", &counter, &env);
  EXPECT_STREQ(got, "t5");
  EXPECT_EQ(counter, 5);
  free(got);
  // With t0 free the first try succeeds and the counter does not move.
  counter = 0;
  got = FreshBindingNameNumbered("t%d", &counter, &env);
  EXPECT_STREQ(got, "t0");
  EXPECT_EQ(counter, 0);
  free(got);
}

using LowerSpecPartsDeathTest = LowerSpecPartsTest;

TEST_F(LowerSpecPartsDeathTest, Guards) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  CType *int_type = CTypeBasic(CTYPE_INT);
  // A reference of the test's own keeps the type alive across the cases; the release at the end
  // gives it back.
  int_type->references++;
  SpecBindings bindings{};
  const Case cases[] = {
      {"contract binder without declaration",
       [&] {
         BinderGroup group;
         ContractBindersFromIds(&group, IdListCons(999999u, nullptr), &env);
       },
       "missing declaration for contract binder 999999"},
      {"contract binder without type",
       [&] {
         BinderGroup group;
         // The variable is declared but has no type, which counts as a missing declaration. The id
         // comes from the environment, so the expected message leaves it out.
         int32_t id = EnvNewLogicVar(LOGIC_FREE, "untyped", &env)->id;
         ContractBindersFromIds(&group, IdListCons(static_cast<uint32_t>(id), nullptr), &env);
       },
       "missing declaration for contract binder"},
      {"specification without name",
       [&] { LowerFuncSpec(nullptr, nullptr, nullptr, nullptr, &bindings, nullptr, int_type, &env); },
       "function specification has no name"},
      {"specification without return type",
       [&] { LowerFuncSpec(nullptr, nullptr, nullptr, nullptr, &bindings, "s", nullptr, &env); },
       "function specification has no return type"},
      {"specification without bindings",
       [&] { LowerFuncSpec(nullptr, nullptr, nullptr, nullptr, nullptr, "s", int_type, &env); },
       "function specification lowering requires parameter bindings"},
      {"call annotation without state",
       [&] {
         // The other arguments are all supplied; the null third one is what gets refused.
         ParsedAssertion *t = ParsedAssertionIntLiteral(1);
         AssertionPtr a(AssertionNew());
         LowerCallAnnotationExpr(t, a.get(), nullptr, &env);
       },
       "call annotation lowering requires a current symbolic state"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
  CTypeRelease(int_type);
}

}  // namespace

namespace {

TEST_F(LowerSpecPartsDeathTest, ParameterBindings) {
  struct Case {
    const char *name;
    int params;       // entries of the parameter list (null program variables)
    int group;        // entries of the parameter group
    const char *message;
  };
  // With counts 1 and 1 the lists line up, and the null program variable is what fails. With 1 and
  // 0 or 0 and 1 the lengths differ, whichever side is longer.
  const Case cases[] = {
      {"an entry without a variable", 1, 1, "Malformed function specification parameter binding"},
      {"more parameters than variables", 1, 0,
       "function specification parameter bindings are misaligned"},
      {"more variables than parameters", 0, 1,
       "function specification parameter bindings are misaligned"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The bindings are built inside the statement, so they exist only in the child process. The
    // three groups are initialised one by one before any binder is added.
    EXPECT_EXIT(
        {
          SpecBindings b{};
          BinderGroupInit(&b.param_group);
          BinderGroupInit(&b.type_group);
          BinderGroupInit(&b.with_group);
          for (int i = 0; i < c.params; i++) b.params = PtrListAppend(nullptr, b.params);
          for (int i = 0; i < c.group; i++) DeclareIn(&b.param_group, "q" + std::to_string(i));
          LowerBranchesWithParams(ParsedAssertionEmp(), &b, nullptr, 0, nullptr, 1, &env);
        },
        testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
