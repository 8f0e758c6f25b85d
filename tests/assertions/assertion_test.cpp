// Assertion records and the state lists built from them.
#include "assertions/assertion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assertions/func_spec.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

using AssertionTest = LogicEnvTest;
using AssertionDeathTest = LogicEnvTest;

// Checks assertion records and the lists, branch groups, return states and statement outcomes
// built from them. The tests fill assertions with variables of the fixture's environment, change
// them through the functions under test, and mostly compare the text that D gives, so the printed
// order of binders, propositions and cells matters too. Much of the rest concerns ownership:
// originals are freed before their copies are read, and moved entries are checked to be left
// empty. Misuse that ends the process is run in child processes by the last test.
TEST_F(AssertionTest, NewCopyAndFree) {
  AssertionPtr a(AssertionNew());
  EXPECT_EQ(D(a.get()), "assertion\n");
  ASSERT_NE(a->local_list, nullptr);
  ASSERT_NE(a->fp_spec_list, nullptr);
  a->spec_name = xstrdup("s");
  a->branch_name = xstrdup("b");
  a->next_branch_name = xstrdup("n");
  a->matched = 1;
  AssertionDeclareExistVar(a.get(), Id("x"), &env);
  AssertionAddProp(a.get(), Eq(V("x"), C(1)));
  AssertionAddProp(a.get(), PropNewTrue());
  AssertionAddSep(a.get(), SepNewDataAt(V("p"), NimbratypeInt(0), V("x")));
  Nimbratype *t = NimbratypeInt(0);
  ExprPtr addr(V("c"));
  AssertionAddCompoundLiteral(a.get(), addr.get(), t, 4);
  // A null address adds no entry, so the expected text shows scope 4 and no scope 5.
  AssertionAddCompoundLiteral(a.get(), nullptr, t, 5);  // ignored
  // The type and the address stay with the test, which frees both itself after they have been
  // added.
  NimbratypeFree(t);
  AssertionPtr copy(AssertionDeepCopy(a.get()));
  const char *want =
      "assertion spec=s branch=b next=n matched\n"
      "  exists x : Z\n"
      "  eq\n    app x\n    const 1\n"
      "  true\n"
      "  compound_literal scope 4\n    app c\n"
      "  data_at I32\n    app p\n    app x\n";
  EXPECT_EQ(D(a.get()), want);
  // Freeing the original first shows that the copy shares no names, binders or cells whose
  // lifetime ends with it.
  a.reset();
  EXPECT_EQ(D(copy.get()), want);
  EXPECT_EQ(AssertionDeepCopy(nullptr), nullptr);
  AssertionFree(nullptr);
  AssertionListFree(nullptr);
  EXPECT_EQ(AssertionListDeepCopy(nullptr), nullptr);
}

// Declaring the same variable twice in one group yields the existing binder, while the given and
// existential groups are kept apart.
TEST_F(AssertionTest, DeclaringBinders) {
  AssertionPtr a(AssertionNew());
  BinderDecl *given = AssertionDeclareGivenVar(a.get(), Id("g"), &env);
  ASSERT_NE(given, nullptr);
  // Declared as given first, then as existential: both groups hold it.
  AssertionDeclareExistVar(a.get(), Id("g"), &env);
  // The repeated call returns the binder already in the group, so the text below has one "exists
  // g" line.
  EXPECT_EQ(AssertionDeclareExistVar(a.get(), Id("g"), &env),
            BinderGroupFindById(&a->exist_list, Id("g")));
  EXPECT_EQ(D(a.get()), "assertion\n  given g : Z\n  exists g : Z\n");
  // With g in both groups, the lookup answers with the existential binder, not the given one.
  EXPECT_EQ(AssertionFindBinder(a.get(), Id("g")), BinderGroupFindById(&a->exist_list, Id("g")));
  EXPECT_EQ(AssertionFindBinder(a.get(), Id("h")), nullptr);
}

// Replacement looks for a cell by address and returns 0 when it found one and 1 when it did not.
// Who owns the address afterwards depends on the kind of cell that was hit.
TEST_F(AssertionTest, ReplacingCellValues) {
  AssertionPtr a(AssertionNew());
  // This predicate also mentions p but is no data cell, so the replacement must pass over it and
  // leave it first in the list.
  AssertionAddSep(a.get(), SPred("P", {V("p")}));
  AssertionAddSep(a.get(), SepNewUndefDataAt(V("p"), NimbratypeInt8(1)));
  AssertionAddSep(a.get(), SepNewDataAt(V("q"), NimbratypeInt(0), C(1)));
  ExprVal *addr = V("p");
  // The undefined cell becomes a data_at with value 7 and keeps its type U8. The test must not
  // free addr after this.
  EXPECT_EQ(ReplaceDataAtValue(a.get(), addr, C(7)), 0);  // address taken over
  ExprVal *qaddr = V("q");
  EXPECT_EQ(ReplaceDataAtValue(a.get(), qaddr, C(2)), 0);
  ExprValFree(qaddr);  // a data_at update leaves the address to the caller
  // This variant disposes of the address itself, so a temporary can be passed. The value 3
  // replaces the 2 written just before.
  EXPECT_EQ(ReplaceDataAtValueFreeAddr(a.get(), V("q"), C(3)), 0);
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  sep_pred P\n    app p\n"
            "  data_at U8\n    app p\n    const 7\n"
            "  data_at I32\n    app q\n    const 3\n");
  ExprPtr missing(V("r")), value(C(9));
  EXPECT_EQ(ReplaceDataAtValue(a.get(), missing.get(), value.get()), 1);  // caller keeps both
  // A null assertion counts as "not found", and the two expressions again stay with their ExprPtr
  // holders.
  EXPECT_EQ(ReplaceDataAtValue(nullptr, missing.get(), value.get()), 1);
  ExprPtr p(V("p"));
  ASSERT_NE(AssertionFindDataAtValue(a.get(), p.get()), nullptr);
  EXPECT_EQ(AssertionFindDataAtValue(a.get(), p.get())->const_value, 7u);
  EXPECT_EQ(AssertionFindDataAt(a.get(), missing.get()), nullptr);
  EXPECT_EQ(AssertionFindDataAtValue(nullptr, p.get()), nullptr);
}

// The merge works in place: the first assertion is returned and extended by the second.
TEST_F(AssertionTest, Merging) {
  {
    SCOPED_TRACE("WithItself");
    Assertion *a = AssertionNew();
    AssertionAddProp(a, PropNewTrue());
    std::string before = D(a);
    // Merging an assertion with itself must not double its propositions, and the one object is
    // freed once below.
    EXPECT_EQ(AssertionMerge(a, a), a);
    EXPECT_EQ(D(a), before);
    // With one side null the other comes back unchanged, whichever side it is.
    EXPECT_EQ(AssertionMerge(a, nullptr), a);
    EXPECT_EQ(AssertionMerge(nullptr, a), a);
    AssertionFree(a);
  }
  {
    SCOPED_TRACE("BinderOrderAndContext");
    Assertion *a = AssertionNew();
    BinderGroupAddTerm(&a->context_binders, Id("c"), "c", CZ());
    // x is a context binder here but an existential in b. The merged text lists it only under
    // "exists".
    BinderGroupAddTerm(&a->context_binders, Id("x"), "x", CZ());
    BinderGroupAddTerm(&a->exist_list, Id("e1"), "e1", CZ());
    BinderGroupAddTerm(&a->exist_list, Id("shared"), "shared", CZ());
    AssertionAddProp(a, Pred("A", {}));
    AssertionAddSep(a, SPred("SA", {}));
    Insert(1, V("a1"), a->local_list);
    Assertion *b = AssertionNew();
    BinderGroupAddTerm(&b->exist_list, Id("x"), "x", CZ());  // existential in the second
    // Both sides declare "shared", here as nat and in a as Z. The result holds one binder with b's
    // type nat.
    BinderGroupAddTerm(&b->exist_list, Id("shared"), "shared", CNat());
    BinderGroupAddTerm(&b->context_binders, Id("d"), "d", CZ());
    AssertionAddProp(b, Pred("B", {}));
    AssertionAddSep(b, SPred("SB", {}));
    // Both tables bind slot 1. The merge keeps a1 from the first assertion and takes only slot 2
    // from b.
    Insert(1, V("b1"), b->local_list);
    Insert(2, V("b2"), b->local_list);
    // The specification name of the second assertion does not reach the result, whose first line
    // is a bare "assertion".
    b->spec_name = xstrdup("dropped");
    Assertion *m = AssertionMerge(a, b);
    EXPECT_EQ(m, a);
    // Binders of b come before those of a (d before c, x and shared before e1), while propositions
    // and separation cells keep a's before b's.
    EXPECT_EQ(D(m),
              "assertion\n"
              "  context d : Z, c : Z\n"
              "  exists x : Z, shared : nat, e1 : Z\n"
              "  pred A\n  pred B\n"
              "  local ?2\n    app b2\n"
              "  local ?1\n    app a1\n"
              "  sep_pred SA\n  sep_pred SB\n");
    // m is a, so this one call frees the merged result; a must not be freed again.
    AssertionFree(m);
  }
}

// The result is 1 when the non-null assertions agree on a name, and also for an empty list, where
// the name comes back null.
TEST_F(AssertionTest, CommonSpecificationName) {
  auto branch = [](const char *spec) {
    Assertion *a = AssertionNew();
    a->spec_name = xstrdup(spec);
    return a;
  };
  struct Case {
    const char *name;
    // A function instead of a ready list lets each case build its list in its own turn, where an
    // AssertionListPtr then owns it.
    std::function<AssertionList *()> list;
    int32_t want;
    const char *want_name;
  };
  const Case cases[] = {
      {"Empty", [] { return nullptr; }, 1, nullptr},
      {"Shared",
       [&] { return AssertionListPrepend(branch("s"), AssertionListPrepend(branch("s"), nullptr)); },
       1, "s"},
      {"Different",
       [&] { return AssertionListPrepend(branch("s"), AssertionListPrepend(branch("t"), nullptr)); },
       0, nullptr},
      {"NullAssertionsSkipped",
       [&] { return AssertionListPrepend(nullptr, AssertionListPrepend(branch("s"), nullptr)); }, 1,
       "s"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AssertionListPtr list(c.list());
    // The starting text differs from null, so the check can tell a name that was set to null from
    // one that was never written.
    const char *name = "unset";
    EXPECT_EQ(AssertionListCommonSpecName(list.get(), &name), c.want);
    if (c.want_name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      EXPECT_STREQ(name, c.want_name);
    }
  }
}

// Branches are grouped by branch name and specification name together, and groups appear in the
// order in which their first member was seen.
TEST_F(AssertionTest, GroupingByBranch) {
  auto branch = [](const char *spec, const char *name, int32_t tag) {
    Assertion *a = AssertionNew();
    a->spec_name = xstrdup(spec);
    a->branch_name = xstrdup(name);
    // The matched field serves as a tag here, since it survives the copying and tells which input
    // each group member came from.
    a->matched = tag;
    return a;
  };
  struct Case {
    const char *name;
    std::function<AssertionList *()> list;
    const char *want;  // "name:tags;" per group
  };
  const Case cases[] = {
      {"UnnamedWithAndWithoutSpec",
       [&] {
         // Append puts its assertion at the end, so the input order is 1, 2. The one without a
         // specification name still joins the group of "s", as both lack a branch name.
         return AssertionListAppend(branch(nullptr, nullptr, 2),
                                    AssertionListPrepend(branch("s", nullptr, 1), nullptr));
       },
       "-:12;"},
      {"DifferentSpecsSameBranch",
       [&] {
         // Equal branch names are not enough: specifications "s" and "t" give two groups, both
         // called b.
         return AssertionListAppend(branch("t", "b", 2),
                                    AssertionListPrepend(branch("s", "b", 1), nullptr));
       },
       "b:1;b:2;"},
      {"FirstSeenOrder",
       [&] {
         AssertionList *l = AssertionListPrepend(branch("s", "b", 1), nullptr);
         l = AssertionListAppend(branch("s", "a", 2), l);
         // A null assertion between the branches is skipped and starts no group. Tag 3 then joins
         // tag 1 in the first group although a came in between.
         l = AssertionListAppend(nullptr, l);
         return AssertionListAppend(branch("s", "b", 3), l);
       },
       "b:13;a:2;"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AssertionList *input = c.list();
    BranchGroupList *groups = AssertionListGroupByBranch(input);
    AssertionListFree(input);  // the groups own copies and their names
    std::string got;
    for (BranchGroupList *g = groups; g != nullptr; g = g->next) {
      got += g->group->name != nullptr ? g->group->name : "-";
      got += ":";
      for (AssertionList *l = g->group->list; l != nullptr; l = l->next) {
        got += std::to_string(l->assertion->matched);
      }
      got += ";";
    }
    EXPECT_EQ(got, c.want);
    BranchGroupListFree(groups);
  }
}

TEST_F(AssertionTest, ReturnedStatesAndOutcomes) {
  // New return states record the current location, so it is set before any is built and cleared at
  // the end of the test.
  SetCurrentLocation("r.c", 12, 3);
  // One real assertion followed by an empty entry; both must yield a return state.
  AssertionList *list = AssertionListPrepend(AssertionNew(), AssertionListPrepend(nullptr, nullptr));
  ReturnStateList *states = ReturnStateListFromAssertions(list, nullptr);
  ASSERT_NE(states, nullptr);
  ASSERT_NE(states->next, nullptr);
  EXPECT_EQ(states->value, nullptr);
  EXPECT_EQ(states->next->assertion, nullptr);
  EXPECT_STREQ(states->location->file, "r.c");
  EXPECT_EQ(states->location->line, 12);
  // Taking moves each assertion into its state and leaves the list's entry
  // empty: nothing is copied.
  {
    // The taking variant empties its input, so it works on a copy and leaves list usable for the
    // steps below.
    AssertionList *taken = AssertionListDeepCopy(list);
    Assertion *first = taken->assertion;
    ReturnStateList *moved = ReturnStateListTakingAssertions(taken);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(moved->next, nullptr);
    EXPECT_EQ(moved->assertion, first);
    EXPECT_EQ(moved->value, nullptr);
    EXPECT_EQ(moved->next->assertion, nullptr);
    EXPECT_EQ(moved->next->next, nullptr);
    EXPECT_EQ(taken->assertion, nullptr);
    EXPECT_EQ(moved->location->line, 12);
    ReturnStateListFree(moved);
    // The taken list can still be freed after the states, because its entry was set to null and
    // the assertion is not freed twice.
    AssertionListFree(taken);
  }
  ExprPtr three(C(3));
  ReturnStateList *valued = ReturnStateListFromAssertions(list, three.get());
  EXPECT_EQ(valued->value->const_value, 3u);
  ReturnStateListSetLine(valued, 40);
  // Without a location, setting the line creates a new one that holds only the line: its file
  // stays null even though a current file is set.
  SourceLocationFree(valued->next->location);
  valued->next->location = nullptr;
  ReturnStateListSetLine(valued, 41);
  EXPECT_EQ(valued->location->line, 41);
  EXPECT_EQ(valued->next->location->line, 41);
  EXPECT_EQ(valued->next->location->file, nullptr);

  StringList *scopes = StringListAppend(xstrdup("core"), nullptr);
  ReturnGroupList *groups = ReturnGroupNew(states, scopes, nullptr);
  // The second group has no scopes and goes after the first, so the "core" scope is read from the
  // head below.
  groups = ReturnGroupListAppend(valued, nullptr, groups);
  StmtOutcome *outcome = StmtOutcomeNew(AssertionListDeepCopy(list), nullptr, nullptr, groups);
  outcome->labels = LabelStateListPrepend("L", AssertionListDeepCopy(list), nullptr);
  StmtOutcome *copy = StmtOutcomeDeepCopy(outcome);
  // The outcome now owns the groups with their states and scopes, so this frees them too, and what
  // follows reads only the copy.
  StmtOutcomeFree(outcome);
  ASSERT_NE(copy->returns, nullptr);
  EXPECT_STREQ(copy->returns->scopes->head->str, "core");
  EXPECT_STREQ(copy->labels->label, "L");
  // Flattening moves the states out of the groups. The groups stay behind empty, so the flat list
  // and the outcome are freed separately.
  ReturnStateList *flat = ReturnGroupListFlatten(copy->returns);
  int count = 0;
  for (ReturnStateList *s = flat; s != nullptr; s = s->next) count++;
  // Two groups with two states each, 2 + 2 = 4, counting the states whose assertion is null.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(copy->returns->states, nullptr);
  ReturnStateListFree(flat);
  StmtOutcomeFree(copy);
  // The pair takes over list itself, so this is also where the original list is freed.
  AssertionListPairFree(AssertionListPairNew(list, AssertionListDeepCopy(list)));
  SetCurrentLocation(nullptr, 0, 0);
}

TEST_F(AssertionTest, WalksAndTypeSubstitution) {
  AssertionPtr a(AssertionNew());
  AssertionAddProp(a.get(), PropNewBinop(PROP_AND, Eq(V("x"), C(1)),
                                         PropNewQuant(PROP_FORALL, Id("y"), "y", CZ(),
                                                      Pred("P", {V("y"), V("z")}))));
  Insert(1, V("l"), a->local_list);
  AssertionAddSep(a.get(), SepNewArr(V("p"), NimbratypeInt(0), V("v"), C(4)));
  std::vector<std::string> seen;
  // The lambda captures nothing and gets the vector through the data pointer; constants are
  // recorded by value, other terms as "t".
  auto visit = [](ExprVal *e, void *data) {
    static_cast<std::vector<std::string> *>(data)->push_back(
        e->tag == EXPR_VAL_CONST ? std::to_string(e->const_value) : "t");
  };
  AssertionForEachExprVal(a.get(), visit, &seen);
  // x and 1 come from the equation, the next five "t" are y, z, l, p and v, and the array length 4
  // is last. The walk thus enters the quantifier body, the local table and the separation part.
  EXPECT_EQ(seen, (std::vector<std::string>{"t", "1", "t", "t", "t", "t", "t", "4"}));

  BinderGroupAddTerm(&a->exist_list, Id("e"), "e", CZ());
  PolyType *z = TZ(), *nat = TNat();
  // The substitution reaches beyond the assertion: the type of the declared variable e changes in
  // the environment as well, along with the type in the quantifier.
  AssertionSubstPolyType(a.get(), z, nat, &env);
  EXPECT_EQ(CoreTypeFreeId(LogicVarCoreType(EnvFindLogicVarById(Id("e"), &env))), kAtypeNat);
  EXPECT_NE(D(a.get()).find("forall y : nat"), std::string::npos);
  PolyTypeFree(z);
  PolyTypeFree(nat);

  ExprPtr x(V("x")), w(V("w"));
  AssertionSubstExprVal(a.get(), x.get(), w.get(), &env);
  EXPECT_EQ(D(a.get()).find("app x"), std::string::npos);

  AssertionList *list = AssertionListPrepend(AssertionDeepCopy(a.get()), nullptr);
  EXPECT_EQ(AssertionListAllMatched(list), 0);
  AssertionListSetMatched(list, 1);
  EXPECT_EQ(AssertionListAllMatched(list), 1);
  // An empty list counts as fully matched.
  EXPECT_EQ(AssertionListAllMatched(nullptr), 1);
  BinderGroupAddTerm(&list->assertion->given_vars, Id("g"), "g", CZ());
  // Folding moves the given binders: g leaves that group and is found in the context group.
  AssertionListFoldGivenIntoContext(list);
  EXPECT_EQ(BinderGroupSize(&list->assertion->given_vars), 0u);
  EXPECT_NE(BinderGroupFindById(&list->assertion->context_binders, Id("g")), nullptr);
  AssertionListFree(list);
}

// EXPECT_EXIT runs each case in a child process, so assertions left unfreed and callbacks reset
// there do not affect later cases or tests.
TEST_F(AssertionDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  const Case cases[] = {
      {"MissingDeclaration",
       [&] {
         Assertion *a = AssertionNew();
         int32_t untyped = EnvNewLogicVar(LOGIC_FREE, "u", &env)->id;
         (void)untyped;
         AssertionDeclareExistVar(a, 999999, &env);
       },
       "missing assertion binder declaration 999999"},
      {"UntypedVariable",
       [&] {
         Assertion *a = AssertionNew();
         // The variable exists but has no type, and that is reported like an unknown id.
         int32_t untyped = EnvNewLogicVar(LOGIC_FREE, "u", &env)->id;
         AssertionDeclareExistVar(a, untyped, &env);
       },
       "missing assertion binder declaration"},
      {"SlotsNotInstalled",
       [&] {
         // The reset comes first, so the calls after it run without the local table callbacks that
         // an assertion relies on.
         AssertionLocalListCallbacksReset();
         AssertionDeepCopy(AssertionNew());
       },
       "local storage interface is not initialized"},
      {"FreeBeforeInstallation",
       [&] {
         AssertionLocalListCallbacksReset();
         AssertionFree(AssertionNew());
       },
       "local storage interface is not initialized"},
      {"MergeWithClosedExistentials",
       [&] {
         Assertion *b = AssertionNew();
         ClosedBinder binder{};
         ClosedBinderInitTerm(&binder, "e", CZ());
         // Merging demands that the second assertion has no closed existentials; one is enough to
         // fail the check.
         ClosedBinderListAppend(&b->closed_exists, binder);
         AssertionMerge(AssertionNew(), b);
       },
       "Internal check failed: ClosedBinderListSize\\(&b->closed_exists\\) == 0 "
       "\\(assertions/assertion:"},
      {"BranchWithoutSpecificationName",
       [&] {
         const char *name = nullptr;
         // An assertion without a specification name is an error here, unlike a null assertion,
         // which is skipped.
         AssertionListCommonSpecName(AssertionListPrepend(AssertionNew(), nullptr), &name);
       },
       "symbolic state has no function specification name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The message is matched as a regular expression, which is why the parentheses in the merge
    // case are escaped.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
