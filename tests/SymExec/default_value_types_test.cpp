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

class DefaultValueTypesTest : public LogicEnvTest {
 protected:
  uint32_t a = 0, b = 0;
  void SetUp() override {
    LogicEnvTest::SetUp();
    a = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), &env)->id);
    b = static_cast<uint32_t>(EnvAddQuantifiedAtype("B", KindStar(), &env)->id);
  }
};

using DefaultValueTypesDeathTest = DefaultValueTypesTest;

TEST_F(DefaultValueTypesTest, MentionsIdsAtAnyDepth) {
  IdList *ids = IdListCons(a, nullptr);
  LogicTypeRef bound;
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
    EXPECT_FALSE(PolyTypeMentionsIds(k.type, nullptr));
    PolyTypeFree(k.type);
  }
  IdListFree(ids);
}

TEST_F(DefaultValueTypesTest, NoIndexingNeedsNoDefault) {
  AssertionPtr x(AssertionNew());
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

TEST_F(DefaultValueTypesDeathTest, Messages) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  std::vector<Case> cases = {
      {"indexing needs term type inference",
       [&] {
         ExprVal *e = Add(C(1), ExprValNewIndex(V("l"), C(0)));
         ExprValDefaultValueTypes(e, &env, nullptr);
       },
       "ExprValInferType is not available yet"},
      {"tag out of range",
       [&] {
         ExprVal *e = C(1);
         e->tag = 13;
         ExprValDefaultValueTypes(e, &env, nullptr);
       },
       "unsupported expr for type var collect.\nthe expr is: \\?\nthe type is: 13"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EXIT(k.run(), testing::ExitedWithCode(1), k.message);
  }
}

}  // namespace
