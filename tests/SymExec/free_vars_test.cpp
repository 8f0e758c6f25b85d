// Free variables of terms, propositions, atoms and assertions, and the
// pruning of existentials that no longer occur.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "common/list.h"
#include "assertions/state_list.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Adds a record type and name helpers to the logic fixture, so that expectations read as variable
// names instead of ids. The comparisons are between vectors, so order and repeats count as well as
// membership.
class FreeVarsTest : public LogicEnvTest {
 protected:
  uint32_t record_type = 0;
  void SetUp() override {
    LogicEnvTest::SetUp();
    // gtest calls SetUp for each test on a new fixture object, so the id is registered afresh each
    // time and must not be kept across tests.
    record_type = static_cast<uint32_t>(EnvAddAtype("rec", KindStar(), &env)->id);
  }
  // Returns the id instead of a term, because callers use it both as a variable and as a predicate
  // head.
  int32_t Extern(const char *name) {
    LogicVar *var = EnvNewLogicVar(LOGIC_EXTERN, name, &env);
    LogicVarTypeSetMono(var, CZ());
    return var->id;
  }
  // The names of the ids, in order; the list is freed.
  std::vector<std::string> Names(IdList *ids) {
    // Each id must be known to env, since the lookup result is dereferenced at once.
    std::vector<std::string> names;
    for (IdList *n = ids; n != nullptr; n = n->next) {
      names.push_back(EnvFindLogicVarById(static_cast<int32_t>(n->id), &env)->name);
    }
    IdListFree(ids);
    return names;
  }
  // Reads the binders in index order and leaves the assertion with the caller, unlike Names, which
  // consumes its argument.
  std::vector<std::string> ExistNames(Assertion *a) {
    std::vector<std::string> names;
    for (size_t i = 0; i < BinderGroupSize(&a->exist_list); ++i) {
      names.push_back(BinderGroupAt(&a->exist_list, i)->name);
    }
    return names;
  }
  // Declares a binder whose type is record_type rather than Z; the collection and pruning tests
  // turn on that difference.
  void DeclareRecord(BinderGroup *group, const std::string &name) {
    BinderGroupAddTerm(group, Id(name), name.c_str(), CoreTypeNewFreeRef(record_type));
  }
  using Names_ = std::vector<std::string>;
};

using FreeVarsDeathTest = FreeVarsTest;

TEST_F(FreeVarsTest, TermsAndPropositions) {
  int32_t c = Extern("c");
  struct Case {
    const char *name;
    std::function<IdList *()> run;
    Names_ expected;
  };
  std::vector<Case> cases = {
      {"null term", [&] { return ExprValFreeVars(nullptr, &env); }, {}},
      {"first occurrence order and duplicates",
       [&] {
         // For f(y, x) + (x + l[y]) the head f comes first, then y and x; the second x and y add
         // nothing, so l is last.
         ExprPtr e(Add(App("f", {V("y"), V("x")}), Add(V("x"), ExprValNewIndex(V("l"), V("y")))));
         return ExprValFreeVars(e.get(), &env);
       },
       {"f", "y", "x", "l"}},
      {"Extern constant excluded",
       [&] {
         ExprPtr e(Add(ExprValNewVar(c), V("x")));
         return ExprValFreeVars(e.get(), &env);
       },
       {"x"}},
      {"bound head keeps its arguments",
       [&] {
         // The bound head 0 yields no name and the constant 1 none either, which leaves a.
         ExprPtr e(Bound(0, {V("a"), C(1)}));
         return ExprValFreeVars(e.get(), &env);
       },
       {"a"}},
      {"quantified variable never counts",
       [&] {
         // q occurs in both conjuncts and is left out of both, while the predicate name P counts
         // like any other variable.
         PropPtr p(PropNewQuant(PROP_FORALL, Id("q"), "q", CZ(),
                                PropNewBinop(PROP_AND, Pred("P", {V("q"), V("b")}),
                                             Eq(V("q"), V("a")))));
         return PropFreeVars(p.get(), &env);
       },
       {"P", "b", "a"}},
      {"list of props, constants and pointer tests",
       [&] {
         // Prepending reverses the order: the walk meets 3 == m first, then True, then the test on
         // n + m, hence m before n.
         PropList *list = PropListEmpty();
         list = PropListPrepend(PropNewPtrTest(0, Add(V("n"), V("m"))), list);
         list = PropListPrepend(PropNewTrue(), list);
         list = PropListPrepend(Eq(C(3), V("m")), list);
         IdList *ids = PropListFreeVars(list, &env);
         PropListFree(list);
         return ids;
       },
       {"m", "n"}},
      {"atoms: data_at, array with length before list, predicate",
       [&] {
         SepPtr d(SepNewDataAt(V("p"), NimbratypeInt(0), V("v")));
         // The constructor takes the content before the length, yet the expected order is q0, len,
         // content.
         SepPtr arr(SepNewArr(V("q0"), NimbratypeInt(0), V("content"), V("len")));
         // The head c is Extern, so this atom contributes only its argument w.
         SepPtr pred(SepNewPred(c, PolyTypeListNew(), List({V("w")})));
         IdList *ids = SepFreeVars(d.get(), &env);
         ids = IdListConcat(ids, SepFreeVars(arr.get(), &env));
         return IdListConcat(ids, SepFreeVars(pred.get(), &env));
       },
       {"p", "v", "q0", "len", "content", "w"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Names(k.run()), k.expected);
  }
}

// Checks two collectors on the same assertion: one that includes existentials and one that leaves
// them out.
TEST_F(FreeVarsTest, Assertions) {
  int32_t c = Extern("c");
  struct Case {
    const char *name;
    std::function<void(Assertion *)> build;
    Names_ all;
    Names_ except_exists;
  };
  std::vector<Case> cases = {
      {"record existential first, Z existential at its first use",
       [&](Assertion *a) {
         // z is declared before r but listed after x, where x == z first uses it; the record
         // existential r leads the list.
         DeclareIn(&a->exist_list, "z");
         DeclareRecord(&a->exist_list, "r");
         AssertionAddProp(a, Eq(V("x"), V("z")));
         AssertionAddProp(a, PropNewPred(c, PolyTypeListNew(), List({V("r")})));
       },
       {"r", "x", "z"},
       {"x"}},
      {"last non-base existential ends up first",
       [&](Assertion *a) {
         // Neither record is used by the atom, yet both are collected, the later declared r2 ahead
         // of r1.
         DeclareRecord(&a->exist_list, "r1");
         DeclareRecord(&a->exist_list, "r2");
         AssertionAddSep(a, SPred("S", {V("y")}));
       },
       {"r2", "r1", "S", "y"},
       {"S", "y"}},
      {"Extern id declared in the context group counts",
       [&](Assertion *a) {
         // The same kind of Extern id is skipped in the first case; here its entry among the
         // context binders makes it count in both lists.
         BinderGroupAddTerm(&a->context_binders, c, "c", CZ());
         AssertionAddProp(a, Eq(ExprValNewVar(c), V("x")));
       },
       {"c", "x"},
       {"c", "x"}},
      {"props before seps",
       [&](Assertion *a) {
         // The atom is added first on purpose: t still precedes S and s, so insertion order does
         // not decide between the two kinds.
         AssertionAddSep(a, SPred("S", {V("s")}));
         AssertionAddProp(a, Eq(V("t"), C(0)));
       },
       {"t", "S", "s"},
       {"t", "S", "s"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    AssertionPtr a(AssertionNew());
    k.build(a.get());
    EXPECT_EQ(Names(AssertionCollectAllVars(a.get(), &env)), k.all);
    EXPECT_EQ(Names(AssertionFreeVarsExceptExists(a.get(), &env)), k.except_exists);
  }
}

// The assertion has no props or atoms, so a name can enter the result only through its binder's
// type. Of the three binders only pr does; the list l and the function fn stay out.
TEST_F(FreeVarsTest, BaseTypeDecidesTheFrontOfTheList) {
  uint32_t tvar = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), &env)->id);
  AssertionPtr a(AssertionNew());
  BinderGroupAddTerm(&a->exist_list, Id("l"), "l",
                     CoreTypeNewApp(CoreTypeNewFreeRef(kAtypeList), CoreTypeNewFreeRef(tvar)));
  BinderGroupAddTerm(&a->exist_list, Id("pr"), "pr",
                     CoreTypeNewApp(CoreTypeNewApp(CoreTypeNewFreeRef(5), CZ()),
                                    CoreTypeNewFreeRef(tvar)));
  BinderGroupAddTerm(&a->exist_list, Id("fn"), "fn",
                     CoreTypeNewArrow(CZ(), CoreTypeNewFreeRef(6)));
  EXPECT_EQ(Names(AssertionCollectAllVars(a.get(), &env)), Names_({"pr"}));
}

TEST_F(FreeVarsTest, PruneUnusedExistentials) {
  AssertionPtr a(AssertionNew());
  for (const char *name : {"used", "unused", "local", "extra", "z2"}) {
    DeclareIn(&a->exist_list, name);
  }
  DeclareRecord(&a->exist_list, "r");
  AssertionAddProp(a.get(), Eq(V("used"), C(1)));
  // This makes the local table the only place that mentions the existential local.
  Insert(Id("pv"), Add(V("local"), C(1)), a->local_list);
  ExprPtr extra(V("extra"));
  // The extra term counts as a use for this call alone, so extra survives here and goes in the
  // next call. r stays both times without any use, being a record.
  AssertionPruneUnusedExistsWith(a.get(), extra.get(), &env);
  EXPECT_EQ(ExistNames(a.get()), Names_({"used", "local", "extra", "r"}));
  AssertionPruneUnusedExists(a.get(), &env);
  EXPECT_EQ(ExistNames(a.get()), Names_({"used", "local", "r"}));

  AssertionList *list = nullptr;
  // b is a raw pointer because the list is what gets freed; its binders must be read before that.
  Assertion *b = AssertionNew();
  DeclareIn(&b->exist_list, "gone");
  list = AssertionListPrepend(b, list);
  AssertionListPruneUnusedExists(list, &env);
  EXPECT_EQ(BinderGroupSize(&b->exist_list), 0u);
  AssertionListFree(list);

  // A returned branch: its value keeps the existential it mentions.
  AssertionPtr ret(AssertionNew());
  DeclareIn(&ret->exist_list, "rv");
  DeclareIn(&ret->exist_list, "dropped");
  ExprPtr value(V("rv"));
  // The state only borrows the assertion and the value, whose smart pointers release them. rv
  // occurs in the value alone, so pruning by the assertion's contents would lose it.
  ReturnStateList state{};
  state.assertion = ret.get();
  state.value = value.get();
  AssertionPruneUnusedExistsOfReturn(&state, &env);
  EXPECT_EQ(ExistNames(ret.get()), Names_({"rv"}));
}

// Each existential counts from its first use on, wherever that is: the
// local table, the heap, a predicate's head or argument, or a quantifier's
// body at the far end of a long path condition; the one used nowhere goes
// however long the path is.
TEST_F(FreeVarsTest, PruneFindsEveryUseOnALongPath) {
  AssertionPtr a(AssertionNew());
  for (const char *name : {"addr", "deep", "arg", "head", "gone", "late"}) {
    DeclareIn(&a->exist_list, name);
  }
  // The oldest fact, last in the list: only a quantifier's body names deep.
  AssertionAddProp(a.get(), PropNewQuant(PROP_FORALL, Id("q"), "q", CZ(),
                                         Eq(V("q"), Add(V("deep"), C(1)))));
  // These facts, x == 0 up to x == 49, name no existential and lie between the newest facts and
  // the one holding deep.
  for (uint64_t k = 0; k < 50; ++k) AssertionAddProp(a.get(), Eq(V("x"), C(k)));
  AssertionAddProp(a.get(), Pred("head", {V("x")}));
  AssertionAddProp(a.get(), Eq(V("x"), V("late")));
  Insert(Id("pv"), V("addr"), a->local_list);
  // SepListPrepend returns the new head, which has to be stored back or the atom is lost.
  a->sep_list = SepListPrepend(SPred("P", {V("addr"), V("arg")}), a->sep_list);
  AssertionPruneUnusedExists(a.get(), &env);
  EXPECT_EQ(ExistNames(a.get()), Names_({"addr", "deep", "arg", "head", "late"}));
}

// EXPECT_EXIT runs each call in a child process, so the exit and the altered nodes never reach the
// test itself. A call that returned normally would fail the case.
TEST_F(FreeVarsDeathTest, Messages) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  std::vector<Case> cases = {
      {"unknown variable in a term",
       [&] {
         ExprVal *e = ExprValNewVar(987654);
         ExprValFreeVars(e, &env);
       },
       "ExprValCollectAllVars: cannot find logic variable 987654"},
      {"null environment in a term",
       [&] {
         ExprVal *e = V("x");
         ExprValFreeVars(e, nullptr);
       },
       "ExprValCollectAllVars: null environment"},
      {"unknown predicate",
       [&] {
         Prop *p = PropNewPred(987654, PolyTypeListNew(), List({}));
         PropFreeVars(p, &env);
       },
       "PropCollectAllVars: cannot find logic variable 987654"},
      {"unknown atom predicate",
       [&] {
         Sep *s = SepNewPred(987654, PolyTypeListNew(), List({}));
         SepFreeVars(s, &env);
       },
       "SepCollectAllVars: cannot find logic variable 987654"},
      {"tag out of range",
       [&] {
         ExprVal *e = C(1);
         // Overwrites the tag of a valid constant, as no constructor used here yields 12.
         e->tag = 12;
         ExprValFreeVars(e, &env);
       },
       "unsupported expression type 12 at .*VCPrintAux.cpp [0-9]+"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // The message is a regular expression matched against standard error, which lets the tag case
    // accept whatever source line is reported.
    EXPECT_EXIT(k.run(), testing::ExitedWithCode(1), k.message);
  }
}

}  // namespace
