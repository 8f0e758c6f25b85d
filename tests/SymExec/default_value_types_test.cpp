// Default-value types: which element types of indexed lists a proof file must
// give a default value, and the mention test used to drop instance-local ones.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "common/list.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Checks which types of list elements need a default value and whether a type mentions given ids.
// The tests build types and assertions in the environment that SetUp prepares, pass them to the
// collectors and compare the resulting types, their printed names or the exit message. SetUp has
// to run the base fixture first, since the two type parameters are registered in its environment.
// Whatever a test still owns it frees by hand, except in the death tests, where the process ends
// first.
class DefaultValueTypesTest : public LogicEnvTest {
 protected:
  // Ids of two quantified types, set again for each test; the zeros only hold until SetUp has run.
  uint32_t a = 0, b = 0;
  void SetUp() override {
    LogicEnvTest::SetUp();
    a = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), &env)->id);
    b = static_cast<uint32_t>(EnvAddQuantifiedAtype("B", KindStar(), &env)->id);
  }
  // A new variable of that type (the fixture's own variables are Z).
  ExprVal *Typed(const char *name, CoreType *type) {
    // The returned expression carries only the variable's id. Its type is attached to the variable
    // in env, which the collectors receive as an argument.
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, &env);
    LogicVarTypeSetMono(var, type);
    return ExprValNewVar(var->id);
  }
  static CoreType *ListOf(CoreType *element) {
    return CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), element);
  }
};

using DefaultValueTypesDeathTest = DefaultValueTypesTest;

TEST_F(DefaultValueTypesTest, MentionsIdsAtAnyDepth) {
  // Only a is listed, so the rows with b show that a match depends on the id and not on being a
  // type parameter.
  IdList *ids = IdListCons(a, nullptr);
  LogicTypeRef bound;
  // A reference made from an index, not from an id, so it is expected to match no listed id.
  LogicTypeRefOfIndex(&bound, 0);
  struct Case {
    const char *name;
    PolyType *type;
    bool mentions;
  };
  std::vector<Case> cases = {
      {"null", nullptr, false},
      {"constant", TZ(), false},
      {"the id", TVar(a), true},
      {"another parameter", TVar(b), false},
      {"bare reference", PolyTypeNewRef(a), true},
      {"bound reference", PolyTypeNewRefOf(bound), false},
      {"inside a list of lists", TListOf(TListOf(TVar(a))), true},
      {"arrow result", PolyTypeNewArrow(TZ(), TVar(a)), true},
      {"arrow argument", PolyTypeNewArrow(TVar(a), TZ()), true},
      {"application head", PolyTypeApp(a, Types({TZ()})), true},
      {"bound head over other arguments", PolyTypeNewAppOf(bound, Types({TVar(b)})), false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(PolyTypeMentionsIds(k.type, ids), k.mentions);
    // With an empty id list even the rows expected to mention a must answer false.
    EXPECT_FALSE(PolyTypeMentionsIds(k.type, nullptr));
    PolyTypeFree(k.type);
  }
  IdListFree(ids);
}

TEST_F(DefaultValueTypesTest, NoIndexingNeedsNoDefault) {
  AssertionPtr x(AssertionNew());
  // The three additions cover a proposition, a quantifier body and a separation predicate.
  // Function application and addition occur, but no index expression.
  AssertionAddProp(x.get(), Eq(App("f", {V("l"), Add(V("x"), C(1))}), C(0)));
  AssertionAddProp(x.get(), PropNewQuant(PROP_FORALL, Id("q"), "q", CZ(), Eq(V("q"), V("y"))));
  AssertionAddSep(x.get(), SPred("S", {V("p")}));
  PolyTypeList *types = AssertionDefaultValueTypes(x.get(), &env);
  EXPECT_TRUE(PolyTypeListIsEmpty(types));
  PolyTypeListFree(types);
  StringList *names = AssertionDefaultValueTypeNames(x.get(), &env);
  EXPECT_TRUE(StringListIsEmpty(names));
  StringListFree(names);
}

TEST_F(DefaultValueTypesTest, IndexedListsNeedTheirElementType) {
  // Each list variable is created once and deep-copied at every use, so all uses share one id
  // while each tree has its own nodes. The originals are freed at the end.
  ExprVal *zs = Typed("zs", ListOf(CZ()));
  ExprVal *zss = Typed("zss", ListOf(ListOf(CZ())));
  ExprVal *as = Typed("as", ListOf(CoreTypeNewFreeRef(a)));
  AssertionPtr x(AssertionNew());
  // zs[0] needs nothing; zss[zs[1]] needs list Z, as[0] needs A.
  AssertionAddProp(x.get(), Eq(ExprValNewIndex(ExprValDeepCopy(zs), C(0)), C(1)));
  AssertionAddProp(x.get(), Eq(ExprValNewIndex(ExprValDeepCopy(zss),
                                               ExprValNewIndex(ExprValDeepCopy(zs), C(1))),
                               ExprValDeepCopy(zs)));
  AssertionAddSep(x.get(), SPred("S", {ExprValNewIndex(ExprValDeepCopy(as), C(0))}));
  // Under a quantifier the index is a bound list of lists of lists of Z.
  CoreType *nested = ListOf(ListOf(ListOf(CZ())));
  // V("q") in the body gives the same id, so the quantifier binds it and supplies its type. With q
  // a list of lists of lists of Z, q[0] is a list of lists of Z, the type of zss on the other
  // side.
  int32_t q = Id("q");
  AssertionAddProp(x.get(), PropNewQuant(PROP_FORALL, q, "q", nested,
                                         Eq(ExprValNewIndex(V("q"), C(0)), ExprValDeepCopy(zss))));
  PolyTypeList *types = AssertionDefaultValueTypes(x.get(), &env);
  // A wrong length must stop the test here, because the checks below follow head->next and tail.
  ASSERT_EQ(PolyTypeListLength(types), 3);
  PolyType *want_list_z = TListOf(TZ());
  PolyType *want_a = TVar(a);
  PolyType *want_nested = TListOf(TListOf(TZ()));
  // Both types from propositions come before A from the predicate, although the predicate was
  // added before the quantified proposition.
  EXPECT_TRUE(PolyTypeEqual(types->head->type, want_list_z));
  EXPECT_TRUE(PolyTypeEqual(types->head->next->type, want_nested));
  EXPECT_TRUE(PolyTypeEqual(types->tail->type, want_a));
  PolyTypeFree(want_list_z);
  PolyTypeFree(want_a);
  PolyTypeFree(want_nested);
  PolyTypeListFree(types);
  StringList *names = AssertionDefaultValueTypeNames(x.get(), &env);
  // The names come in another order than the types: A is last above but first here. Joining them
  // checks the order too. Nesting repeats the prefix, so list (list Z) gives _List_ followed by
  // _List_Z.
  std::string joined;
  for (StringListNode *n = names->head; n != nullptr; n = n->next) {
    joined += std::string(n->str) + " ";
  }
  EXPECT_EQ(joined, "A _List_Z _List__List_Z ");
  StringListFree(names);
  ExprValFree(zs);
  ExprValFree(zss);
  ExprValFree(as);
}

TEST_F(DefaultValueTypesDeathTest, Messages) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  std::vector<Case> cases = {
      {"indexing an integer",
       [&] {
         // The index is the right operand of a sum, so the collector has to descend into operands
         // to reach it.
         ExprVal *e = Add(C(1), ExprValNewIndex(V("l"), C(0)));
         ExprValDefaultValueTypes(e, &env, nullptr);
       },
       "Znth expects a list type"},
      {"indexing a String",
       [&] {
         ExprVal *e = ExprValNewIndex(Typed("s", CoreTypeNewFreeRef(8)), C(0));
         ExprValDefaultValueTypes(e, &env, nullptr);
       },
       "Znth expects a list type"},
      {"an ill-typed list",
       [&] {
         // The list operand is a sum of a list and an integer. The message comes from typing that
         // sum, which happens before the result can be tested for being a list.
         ExprVal *e = ExprValNewIndex(Add(Typed("m", ListOf(CZ())), C(1)), C(0));
         ExprValDefaultValueTypes(e, &env, nullptr);
       },
       "unexpected binary operation type."},
      {"tag out of range",
       [&] {
         ExprVal *e = C(1);
         // Only the tag is overwritten, which gives an expression of no supported kind; the
         // message prints it as a question mark.
         e->tag = 13;
         ExprValDefaultValueTypes(e, &env, nullptr);
       },
       "unsupported expr for type var collect.\nthe expr is: \\?\nthe type is: 13"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // Each case runs in a child process that is expected to exit, so its expressions are not
    // freed. The message is a regular expression, which is why the question mark above is escaped.
    EXPECT_EXIT(k.run(), testing::ExitedWithCode(1), k.message);
  }
}

}  // namespace
