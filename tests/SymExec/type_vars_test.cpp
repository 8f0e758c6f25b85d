// Type variables of logic types, terms, propositions, atoms and assertions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "common/list.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Checks which type variables the collectors find in logic types, terms, propositions, atoms and
// assertions, and in what order. SetUp registers A, B and C in the environment, the tests build
// inputs over their ids, and Names turns a returned id list into names. Whole vectors are
// compared, so order and repetition are part of the expectation: a type lists a variable once,
// while a predicate may repeat it.
class TypeVarsTest : public LogicEnvTest {
 protected:
  uint32_t a = 0, b = 0, c = 0, rec = 0;
  void SetUp() override {
    LogicEnvTest::SetUp();
    a = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), &env)->id);
    b = static_cast<uint32_t>(EnvAddQuantifiedAtype("B", KindStar(), &env)->id);
    c = static_cast<uint32_t>(EnvAddQuantifiedAtype("C", KindStar(), &env)->id);
    rec = static_cast<uint32_t>(EnvAddAtype("rec", KindStar(), &env)->id);
  }
  // Takes ownership of ids and frees the list, so a result can be passed in only once. Each id
  // must be registered in env, since its entry's name is read.
  std::vector<std::string> Names(IdList *ids) {
    std::vector<std::string> names;
    for (IdList *n = ids; n != nullptr; n = n->next) {
      names.push_back(EnvFindAtypeById(static_cast<int32_t>(n->id), &env)->name);
    }
    IdListFree(ids);
    return names;
  }
  // A logic variable typed by type.
  int32_t Typed(const char *name, CoreType *type) {
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, &env);
    LogicVarTypeSetMono(var, type);
    return var->id;
  }
  static LogicTypeRef BoundRef(uint64_t index) {
    LogicTypeRef ref;
    LogicTypeRefOfIndex(&ref, index);
    return ref;
  }
  using Names_ = std::vector<std::string>;
};

using TypeVarsDeathTest = TypeVarsTest;

TEST_F(TypeVarsTest, Types) {
  struct Case {
    const char *name;
    PolyType *type;
    Names_ expected;
  };
  // In the arrow row, list(B) -> A -> B meets B, A and B again; the second B is dropped, leaving
  // B, A. The list constructor is a constant and adds nothing.
  std::vector<Case> cases = {
      {"null", nullptr, {}},
      {"constant", TZ(), {}},
      {"bare parameter", TVar(a), {"A"}},
      {"bare reference", PolyTypeNewRef(b), {"B"}},
      {"constant reference", PolyTypeNewRef(kAtypeZ), {}},
      {"bound reference", TBound(0), {}},
      {"arrow from then to, deduplicated",
       PolyTypeNewArrow(TListOf(TVar(b)), PolyTypeNewArrow(TVar(a), TVar(b))),
       {"B", "A"}},
      {"parameter head before its arguments", PolyTypeApp(c, Types({TVar(a), TVar(b)})),
       {"C", "A", "B"}},
      {"bound head gives its arguments", PolyTypeNewAppOf(BoundRef(0), Types({TVar(a)})),
       {"A"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Names(PolyTypeCollectTypeVars(k.type, &env)), k.expected);
    // The collector only reads the type, so the row frees it here, the null row included.
    PolyTypeFree(k.type);
  }
}

TEST_F(TypeVarsTest, TermsPropositionsAndAtoms) {
  struct Case {
    const char *name;
    std::function<IdList *()> run;
    Names_ expected;
  };
  // Each run builds its input and lets it go on return; the id list is still usable afterwards,
  // and Names frees it.
  std::vector<Case> cases = {
      {"term: arguments before type arguments",
       [&] {
         ExprPtr e(TApp("f", {TVar(a)}, {TApp("g", {TVar(b)}, {})}));
         return ExprValCollectTypeVars(e.get(), &env);
       },
       {"B", "A"}},
      {"predicate: type arguments before arguments, duplicates kept",
       [&] {
         PropPtr p(PropNewPred(Id("P"), Types({TVar(a)}),
                               List({TApp("g", {TVar(b)}, {}), TApp("h", {TVar(a)}, {})})));
         return PropCollectTypeVars(p.get(), &env);
       },
       {"A", "B", "A"}},
      {"quantifier: binder type, then body",
       [&] {
         // The binder's type gives C once: the use of q in the body adds nothing more, and A comes
         // from the type argument of g.
         PropPtr p(PropNewQuant(PROP_FORALL, Id("q"), "q", CoreTypeNewFreeRef(c),
                                Eq(V("q"), TApp("g", {TVar(a)}, {}))));
         return PropCollectTypeVars(p.get(), &env);
       },
       {"C", "A"}},
      {"atom predicate: arguments before type arguments",
       [&] {
         SepPtr s(SepNewPred(Id("S"), Types({TVar(a)}), List({TApp("g", {TVar(b)}, {})})));
         return SepCollectTypeVars(s.get(), &env);
       },
       {"B", "A"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Names(k.run()), k.expected);
  }
}

TEST_F(TypeVarsTest, AssertionsAddTheTypesOfTheirVariables) {
  AssertionPtr x(AssertionNew());
  // Declared type wins over the environment's; undeclared ones come from it.
  int32_t u = Typed("u", CoreTypeNewFreeRef(b));
  BinderGroupAddTerm(&x->exist_list, Id("e"), "e",
                     CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CoreTypeNewFreeRef(c)));
  AssertionAddProp(x.get(), Eq(V("e"), ExprValNewVar(u)));
  AssertionAddSep(x.get(), SepNewPred(Id("S"), Types({TVar(a)}), List({})));
  // A comes from the type argument of S, although the equation was added first; then C from e's
  // declared type list(C), and B from the environment's type of u.
  EXPECT_EQ(Names(CollectTypeVars(x.get(), &env)), Names_({"A", "C", "B"}));

  // The list gets a deep copy because it is freed on its own, while x stays with its AssertionPtr.
  AssertionList *list = AssertionListPrepend(AssertionDeepCopy(x.get()), nullptr);
  EXPECT_EQ(Names(AssertionListCollectTypeVars(list, &env)), Names_({"A", "C", "B"}));
  AssertionListFree(list);
}

TEST_F(TypeVarsDeathTest, Messages) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  std::vector<Case> cases = {
      {"null assertion", [&] { CollectTypeVars(nullptr, &env); },
       "CollectTypeVars: null assertion or environment"},
      {"unknown type", [&] { PolyTypeCollectTypeVars(TVar(987654), &env); },
       "PolyTypeCollectTypeVars: cannot find assertion type 987654"},
      {"null environment", [&] { PolyTypeCollectTypeVars(TVar(a), nullptr); },
       "PolyTypeCollectTypeVars: null environment"},
      {"untyped variable",
       [&] {
         Assertion *x = AssertionNew();
         // Unlike Typed, this sets no type on w, and the assertion declares none either, so
         // neither source can supply one.
         LogicVar *var = EnvNewLogicVar(LOGIC_FREE, "w", &env);
         AssertionAddProp(x, Eq(ExprValNewVar(var->id), C(0)));
         CollectTypeVars(x, &env);
       },
       "CollectTypeVars: cannot resolve type of logic variable [0-9]+"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // The run happens in a child process that must exit with status 1; the message is a regular
    // expression matched against its standard error.
    EXPECT_EXIT(k.run(), testing::ExitedWithCode(1), k.message);
  }
}

}  // namespace
