// The branch-annotation services and the handlers' paths that no body
// reaches through the statement checks: statements built by hand over states
// opened from real specifications.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/BranchAnnot.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/binder.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "frontend/partial_stmt.h"
#include "semantics/logic_decls.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;

// The Require of both is a disjunction whose two branches quantify their own k. They share the
// name but not the variable, which is what the join tests rely on. Its first branch holds k and k
// > 0, its second k, j and j == k; both own the cell at p. A change to a name or a proposition
// here shows up in the literal strings the tests compare.
const char kSpecs[] = R"(
void one(int *p)
  /*@ Require exists k, *p == k && k > 0
      Ensure emp */;

void two(int *p)
  /*@ Require exists k j, *p == k && j == k
      Ensure emp */;

void other(int *p)
  /*@ Require exists m, *p == m && m < 0
      Ensure emp */;

void both(int *p)
  /*@ Require exists k, *p == k && k > 0 || exists k j, *p == k && j == k
      Ensure emp */;
)";

// Fixture whose helpers build states and statements by hand. What they return belongs to the test,
// which frees it or hands it to an Exec call.
class BranchWorld : public testing::Test {
 protected:
  // gtest builds a new fixture object per test, so variables declared and scopes pushed in one
  // test do not reach the next.
  SpecWorld w{kSpecs};

  // A state of func named name, with a given specification name.
  Assertion *State(const char *func, const char *name, const char *spec = "default") {
    Assertion *a = w.Caller(func, 0, name);
    // The state owns its spec_name as a heap string, so the old one is freed and the new one is a
    // heap copy, not the caller's literal.
    free(a->spec_name);
    a->spec_name = xstrdup(spec);
    return a;
  }
  // Links the given pointers themselves, without copying: a test may keep a and b and watch them
  // change through the list. AssertionListFree then frees the states too, so they must not be
  // freed again. An empty initializer gives a null list.
  static AssertionList *List(std::initializer_list<Assertion *> states) {
    AssertionList *list = nullptr;
    for (Assertion *a : states) list = AssertionListAppend(a, list);
    return list;
  }
  // The branches of both's Require from one instance (so they share p),
  // named a, b, ...
  AssertionList *Pair(const char *spec = "default") {
    // The states are deep copies, because the instance that holds the originals is freed before
    // the return.
    FuncSpecInstance inst;
    FuncSpecInstantiate(&inst, w.Spec("both"), w.env());
    AssertionList *out = AssertionListDeepCopy(inst.require);
    FuncSpecInstanceFree(&inst);
    char name[2] = "a";
    // The one-letter buffer is advanced per branch, giving "a" then "b". Reusing it is fine since
    // the branch stores an xstrdup copy.
    for (AssertionList *n = out; n != nullptr; n = n->next, name[0]++) {
      free(n->assertion->branch_name);
      n->assertion->branch_name = xstrdup(name);
      free(n->assertion->spec_name);
      n->assertion->spec_name = xstrdup(spec);
    }
    return out;
  }
  // Joins the branch names with spaces in list order, so one string comparison checks count, order
  // and names. A branch without a name prints as "-", and a null list gives "".
  std::string Names(const AssertionList *list) {
    std::string s;
    for (; list != nullptr; list = list->next) {
      if (!s.empty()) s += " ";
      s += list->assertion->branch_name != nullptr ? list->assertion->branch_name : "-";
    }
    return s;
  }
  // Follows the order of the binder group, so a test can also check where a variable was inserted,
  // as "o k" does after normalizing givens.
  std::string ExistNames(Assertion *a) {
    std::string s;
    for (size_t i = 0; i < BinderGroupSize(&a->exist_list); i++) {
      if (!s.empty()) s += " ";
      s += BinderGroupAt(&a->exist_list, i)->name;
    }
    return s;
  }
  std::string GivenNames(Assertion *a) {
    std::string s;
    for (size_t i = 0; i < BinderGroupSize(&a->given_vars); i++) {
      if (!s.empty()) s += " ";
      s += BinderGroupAt(&a->given_vars, i)->name;
    }
    return s;
  }
  // A checked Given statement `Given NAME from SOURCE` with its declared id.
  PartialStmt *Given(const char *name, const char *source, StringList *selectors,
                     const char *spec, int32_t *id_out = nullptr) {
    // The list of declared ids has to run parallel to the list of parsed items, since resolving
    // pairs them up; here both have one entry.
    PartialStmt *stmt = PartialStmtGiven(
        ParsedGivenNew(xstrdup(name), source != nullptr ? xstrdup(source) : nullptr, nullptr),
        selectors);
    // Stands in for semantic analysis. With checked at 0 GivenExec stops with a fatal error, as
    // the NotAnalysed case shows.
    stmt->checked = 1;
    stmt->spec_name = spec != nullptr ? xstrdup(spec) : nullptr;
    // Declares a new logic variable on each call; its id is the only link between the statement
    // and the variable, so id_out lets a test compare it later.
    int32_t id = DeclareGivenVar(name, w.env());
    stmt->given.declared = IdListSnoc(static_cast<uint32_t>(id), nullptr);
    if (id_out != nullptr) *id_out = id;
    return stmt;
  }
  static StringList *Names(std::initializer_list<const char *> names) {
    StringList *list = StringListNew();
    for (const char *n : names) StringListAppend(xstrdup(n), list);
    return list;
  }
};

// ---- Selecting for which implies ------------------------------------------------

TEST_F(BranchWorld, WhichImpliesSelectionPrefersTheNextBranchName) {
  Assertion *a = State("one", "a");
  Assertion *b = State("one", "b");
  // With this set, b answers to "c" only. The selectors {"b", "c"} still pick it, through "c",
  // while a matches neither.
  b->next_branch_name = xstrdup("c");  // directed elsewhere: "b" no longer selects it
  AssertionList *states = List({a, b});
  StringList *selectors = Names({"b", "c"});
  AssertionList *picked = WhichImpliesSelectStates(states, selectors);
  // Names prints branch_name, which the selection leaves at "b" even though the match came from
  // next_branch_name.
  EXPECT_EQ(Names(picked), "b");
  EXPECT_NE(picked->assertion, b);  // a copy
  AssertionListFree(picked);
  StringList *only_b = Names({"b"});
  // No match, null selectors and null states all give a null list; a null selector list does not
  // mean "all branches" here.
  EXPECT_EQ(WhichImpliesSelectStates(states, only_b), nullptr);
  EXPECT_EQ(WhichImpliesSelectStates(states, nullptr), nullptr);
  EXPECT_EQ(WhichImpliesSelectStates(nullptr, selectors), nullptr);
  StringListFree(only_b);
  StringListFree(selectors);
  AssertionListFree(states);
}

// ---- Given --------------------------------------------------------------------------

TEST_F(BranchWorld, GivenReplacesTheExistentialInEverySelectedBranch) {
  // GivenExec records the variable in the innermost execution scope and stops if there is none, so
  // the push must come first and is paired with the pop at the end.
  EnvExecStateScopePush(w.env());
  AssertionList *states = List({State("one", "a"), State("one", "b"), State("other", "c")});
  int32_t id = 0;
  // The selectors leave out c, whose state has m and no k. Selecting it would make the lookup of
  // the source k fail.
  PartialStmt *stmt = Given("g", "k", Names({"a", "b"}), nullptr, &id);
  // From here on the test reaches the branches through out->states and frees only the outcome, not
  // the list it passed in.
  ExecOutcome *out = GivenExec(stmt, states, w.env());
  ASSERT_EQ(Names(out->states), "a b c");
  AssertionList *n = out->states;
  // The loop stops with n on the third branch, which the check after it reads as the unselected
  // one.
  for (int i = 0; i < 2; i++, n = n->next) {
    EXPECT_EQ(GivenNames(n->assertion), "g");
    EXPECT_EQ(ExistNames(n->assertion), "");
    EXPECT_NE(w.Text(n->assertion).find("g"), std::string::npos) << w.Text(n->assertion);
  }
  EXPECT_EQ(ExistNames(n->assertion), "m");  // not selected
  // Recorded once in the innermost scope, however many branches.
  IdList *givens = w.env()->exec_scopes->givens;
  ASSERT_NE(givens, nullptr);
  EXPECT_EQ(givens->id, static_cast<uint32_t>(id));
  // Two branches took the variable, yet the scope holds a single entry.
  EXPECT_EQ(givens->next, nullptr);
  // Replacing an existential by a given adds no proof obligation, so both witness lists stay
  // empty.
  EXPECT_EQ(out->witnesses->entail, nullptr);
  EXPECT_EQ(out->witnesses->safety, nullptr);
  ExecOutcomeFree(out);
  PartialStmtFree(stmt);
  EnvExecStateScopePop(w.env());
}

// A fatal error ends the process with status 1, so each case runs in a child and is judged by exit
// code and exact stderr text.
TEST_F(BranchWorld, GivenFailures) {
  struct Case {
    const char *name;
    int which;
    const char *err;
  };
  const Case cases[] = {
      {"SameGivenTwiceOnABranch", 0,
       "fatal error: Given variable 'g' duplicated in the assertion's given list\n"},
      {"TargetSelectsNothing", 1, "fatal error: Given target branch does not exist\n"},
      {"NoExecutionScope", 2,
       "fatal error: given executed without execution state scope.\n"},
      {"NotAnalysed", 3,
       "fatal error: given reached execution before semantic analysis.\n"},
      {"NameOfNoExistential", 4,
       "fatal error: Given variable 'zz' not found in the source exist list\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      if (c.which != 2) EnvExecStateScopePush(w.env());
      AssertionList *states = List({State("one", "a")});
      // Case 1 selects a name no branch has and case 4 names a missing source. The others use
      // source k with null selectors, which here leaves the single branch eligible.
      PartialStmt *stmt = Given("g", c.which == 4 ? "zz" : "k",
                                c.which == 1 ? Names({"elsewhere"}) : nullptr, nullptr);
      if (c.which == 3) stmt->checked = 0;
      ExecOutcome *out = GivenExec(stmt, AssertionListDeepCopy(states), w.env());
      // The first execution succeeds and turns k into g; only the second one is meant to fail.
      if (c.which == 0) {
        // The branch that already holds g as given, with a fresh k again.
        Assertion *again = AssertionDeepCopy(out->states->assertion);
        Assertion *fresh = State("one", "a");
        // The first run took k out of the existentials. Without merging in a fresh k, the second
        // run would lack its source, and the case would no longer isolate the duplicate g.
        BinderGroupMerge(&again->exist_list, &fresh->exist_list);
        GivenExec(stmt, List({again}), w.env());
      }
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

// Items and ids are consumed in step. With two items and one id the second item finds no id; with
// one item and two ids an id is left over. Both are fatal, as is an id that names no variable.
TEST_F(BranchWorld, GivenClauseResolveChecksTheAnalysis) {
  struct Case {
    const char *name;
    int items;
    int ids;
    bool bogus;
    const char *err;
  };
  const Case cases[] = {
      {"ItemWithoutId", 2, 1, false, "given clause has no semantic result."},
      {"IdWithoutItem", 1, 2, false, "given semantic result count mismatch."},
      {"IdOfNoVariable", 1, 1, true, "resolved given variable does not exist."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      ParsedGiven *items = nullptr;
      // The third argument is the rest of the list, so each new item goes in front.
      for (int i = 0; i < c.items; i++) items = ParsedGivenNew(xstrdup("g"), nullptr, items);
      IdList *ids = nullptr;
      for (int i = 0; i < c.ids; i++) {
        const char *names[] = {"g", "h"};
        // 999999 is an id that no declaration in this test produced, so the counts match and only
        // the variable lookup can fail.
        ids = IdListSnoc(
            c.bogus ? 999999u : static_cast<uint32_t>(DeclareGivenVar(names[i], w.env())), ids);
      }
      GivenClauseResolve(nullptr, items, ids, w.env());
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.err + "\n");
  }
}

TEST_F(BranchWorld, GivenClauseResolveBindsPerSpecificationOrByName) {
  int32_t a = DeclareGivenVar("ga", w.env());
  int32_t b = DeclareGivenVar("gb", w.env());
  ParsedGiven *items = ParsedGivenNew(xstrdup("ga"), nullptr,
                                      ParsedGivenNew(xstrdup("gb"), xstrdup("k"), nullptr));
  // Snoc appends, so the inner call places a first and the list reads a, b, matching the items ga,
  // gb. Swapping the nesting would pair ga with the variable of gb.
  IdList *ids = IdListSnoc(static_cast<uint32_t>(b), IdListSnoc(static_cast<uint32_t>(a), nullptr));
  // A null specification name selects the plain scope, which is why ga can be looked up by name
  // afterwards.
  GivenResolved *plain = GivenClauseResolve(nullptr, items, ids, w.env());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->id, a);
  // The resolved entry points at the parsed item rather than a copy. The items must outlive the
  // resolved list, and freeing that list leaves them for ParsedGivenListFree.
  EXPECT_EQ(plain->item, items);
  ASSERT_NE(plain->next, nullptr);
  EXPECT_EQ(plain->next->id, b);
  EXPECT_EQ(plain->next->next, nullptr);
  LogicVar *bound = EnvLookupLogicVar("ga", w.env());
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->id, a);
  GivenResolvedListFree(plain);
  // For a specification: its Given list, not the plain scope.
  int32_t c = DeclareGivenVar("gc", w.env());
  ParsedGiven *one = ParsedGivenNew(xstrdup("gc"), nullptr, nullptr);
  IdList *cid = IdListSnoc(static_cast<uint32_t>(c), nullptr);
  // Only the side effect matters: the result is freed at once, and the binding stays in the
  // environment's scope.
  GivenResolvedListFree(GivenClauseResolve("s1", one, cid, w.env()));
  bool bound_for_s1 = false;
  // Bindings made for a specification are kept in one list tagged with the specification's name,
  // so the test needs both the name and the id to match.
  for (EnvGivenBinding *g = w.env()->ephemeral->scope->givens; g != nullptr; g = g->next) {
    bound_for_s1 = bound_for_s1 || (strcmp(g->spec_name, "s1") == 0 && g->binding.logicvar->id == c);
  }
  EXPECT_TRUE(bound_for_s1);
  ParsedGivenListFree(one);
  IdListFree(cid);
  ParsedGivenListFree(items);
  IdListFree(ids);
}

// ---- Joining ------------------------------------------------------------------------

TEST_F(BranchWorld, JoinGivenNormalizeKeepsOnlySharedGivens) {
  int32_t shared = DeclareGivenVar("s", w.env());
  int32_t own = DeclareGivenVar("o", w.env());
  // No source existential supplies a type in this test, so both givens get one by hand before the
  // states declare them.
  LogicVarTypeSetMono(EnvFindLogicVarById(shared, w.env()), CoreTypeNewFreeRef(1));
  LogicVarTypeSetMono(EnvFindLogicVarById(own, w.env()), CoreTypeNewFreeRef(1));
  Assertion *a = State("one", "a");
  Assertion *b = State("one", "b");
  // State a ends up with givens o and s, state b with s alone. The intersection is s, so o has to
  // leave the givens of a, but it is kept as an existential because facts may still mention it.
  AssertionDeclareGivenVar(a, own, w.env());
  AssertionDeclareGivenVar(a, shared, w.env());
  AssertionDeclareGivenVar(b, shared, w.env());
  AssertionList *states = List({a, b});
  JoinGivenNormalize(states, w.env());
  // The results are read through a and b, since normalizing changes the states in place.
  EXPECT_EQ(GivenNames(a), "s");
  EXPECT_EQ(GivenNames(b), "s");
  EXPECT_EQ(ExistNames(a), "o k");  // moved to the front
  EXPECT_EQ(ExistNames(b), "k");
  AssertionListFree(states);
}

TEST_F(BranchWorld, JoinFindExistByNameOrByTheScopedVariable) {
  Assertion *a = State("one", "a");
  Assertion *b = State("one", "b");
  Assertion *c = State("other", "c");
  int32_t ka = BinderGroupAt(&a->exist_list, 0)->id;
  int32_t kb = BinderGroupAt(&b->exist_list, 0)->id;
  // Guards the test itself: were the ids equal, finding b's k could not tell a match by name from
  // a match by id.
  ASSERT_NE(ka, kb);
  // The id belongs to a, the searched state is b. The variable's name k leads to b's own binder,
  // so the result carries kb.
  BinderDecl *found = JoinFindExist(b, ka, w.env());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id, kb);
  EXPECT_EQ(JoinFindExist(c, ka, w.env()), nullptr);  // only m there
  // Bound to its name in scope, a variable answers only itself.
  EnvBindLogicVarName(EnvFindLogicVarById(ka, w.env()), w.env());
  EXPECT_EQ(JoinFindExist(b, ka, w.env()), nullptr);
  found = JoinFindExist(a, ka, w.env());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->id, ka);
  AssertionFree(a);
  AssertionFree(b);
  AssertionFree(c);
}

// Existentials are paired by name, and a name found in all branches becomes one new variable that
// replaces the branches' own. Others are private to a branch, and propositions that mention them
// are dropped.
TEST_F(BranchWorld, PartialBranchJoinKeepsTheJointExistential) {
  // k is in both (joint), j only in the second (private: j == k goes).
  AssertionList *states = Pair();
  Assertion *a = states->assertion;
  Assertion *b = states->next->assertion;
  Assertion *joined = PartialBranchJoin(states, w.env());
  EXPECT_EQ(ExistNames(joined), "k");
  int32_t k = BinderGroupAt(&joined->exist_list, 0)->id;
  // A new id keeps the joined state independent of the inputs, which still use theirs.
  EXPECT_NE(k, BinderGroupAt(&a->exist_list, 0)->id);  // a fresh joint variable
  LogicVar *var = EnvFindLogicVarById(k, w.env());
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->category, LOGIC_GEN_EXISTS);
  // k > 0 is not in the second branch, j == k is private: no proposition stays.
  EXPECT_EQ(joined->prop_list, nullptr) << w.Text(joined);
  // Each branch stores its own k at p. Once both are renamed to the joint k the two cells are the
  // same, so the store survives the join.
  EXPECT_NE(w.Text(joined).find("store(p, k"), std::string::npos) << w.Text(joined);
  // The inputs are read only.
  EXPECT_EQ(ExistNames(b), "k j");
  AssertionFree(joined);
  AssertionListFree(states);
}

TEST_F(BranchWorld, PartialBranchJoinKeepsThePropositionsEveryBranchHolds) {
  AssertionList *states = Pair();
  Assertion *a = states->assertion;
  Assertion *b = states->next->assertion;
  int32_t ka = BinderGroupAt(&a->exist_list, 0)->id;
  int32_t kb = BinderGroupAt(&b->exist_list, 0)->id;
  // The two k < 9 propositions use different ids, ka and kb, and agree only after both become the
  // joint k. The k < 8 is held by b alone, so it goes, as do k > 0 and j == k. Exactly one
  // proposition remains.
  AssertionAddProp(a, PropNewCompare(PROP_LT, ExprValNewVar(ka), ExprValNewConst(9)));
  AssertionAddProp(b, PropNewCompare(PROP_LT, ExprValNewVar(kb), ExprValNewConst(9)));
  AssertionAddProp(b, PropNewCompare(PROP_LT, ExprValNewVar(kb), ExprValNewConst(8)));
  Assertion *joined = PartialBranchJoin(states, w.env());
  ASSERT_NE(joined->prop_list, nullptr);
  EXPECT_EQ(joined->prop_list->next, nullptr);
  EXPECT_NE(w.Text(joined).find("k < 9"), std::string::npos) << w.Text(joined);
  AssertionFree(joined);
  AssertionListFree(states);
}

// Starts from a pair that joins without error and spoils only the second branch, so each message
// comes from the one change made.
TEST_F(BranchWorld, PartialBranchJoinFailures) {
  struct Case {
    const char *name;
    int which;
    const char *err;
  };
  const Case cases[] = {
      {"DuplicateName", 0, "partial Branch join has duplicate exists name `k'"},
      {"UnnamedExistential", 1, "partial Branch join requires named exists variables"},
      {"IncompatibleTypes", 2, "partial Branch join has incompatible types for exists `k'"},
      {"DifferentSpecifications", 3,
       "selected branches from different function specifications cannot be joined"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      AssertionList *states = Pair();
      Assertion *b = states->next->assertion;
      if (c.which == 3) {
        free(b->spec_name);
        b->spec_name = xstrdup("other");
      }
      BinderDecl *k = BinderGroupAt(&b->exist_list, 0);
      if (c.which == 0) {
        // Same name, new id: b then has two binders called k, and pairing by name would be
        // ambiguous.
        LogicVar *dup = EnvNewLogicVar(LOGIC_USER_EXISTS, "k", w.env());
        // The new binder shares k's type object, so it takes a reference of its own; otherwise
        // freeing the group would release the type once too often.
        BinderGroupAddTerm(&b->exist_list, dup->id, "k", CoreTypeRetain(k->type));
      }
      if (c.which == 1) {
        // An empty name gives the join nothing to pair the variable by, so it is refused rather
        // than treated as private.
        LogicVar *anon = EnvNewLogicVar(LOGIC_USER_EXISTS, "", w.env());
        BinderGroupAddTerm(&b->exist_list, anon->id, "", CoreTypeRetain(k->type));
      }
      if (c.which == 2) {
        // The binder owns one reference to its type, which must be given back before the pointer
        // is overwritten.
        CoreTypeRelease(k->type);
        k->type = CoreTypeNewFreeRef(6);  // Prop instead of Z
      }
      PartialBranchJoin(states, w.env());
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.err + "\n");
  }
}

TEST_F(BranchWorld, JoinSelectsByNameAndNeedsOneSpecification) {
  // Nothing selected: a warning and the branches unchanged, in order.
  ChildResult none = RunPlainInChild([&] {
    // Neither branch is called x, so the join has nothing to work on. That is a warning and not an
    // error: the exit code is 0 and the target name t does not appear among the states.
    PartialStmt *stmt = PartialStmtBranchJoin(Names({"x"}), xstrdup("t"), nullptr, 0, nullptr);
    stmt->checked = 1;
    ExecOutcome *out = BranchJoinExec(stmt, Pair(), w.env());
    // The parent cannot see the child's memory, so the branch names travel through stdout, where
    // the check on none.out reads them.
    printf("%s\n", Names(out->states).c_str());
    ExecOutcomeFree(out);
    PartialStmtFree(stmt);
  });
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, "a b\n");
  EXPECT_EQ(none.err, "warning: Warning: no branch to join\n");
  struct Case {
    const char *name;
    int32_t plain;
  };
  // Both forms give the same message, and it differs from the one PartialBranchJoin prints for
  // mixed specifications. BranchJoinExec therefore compares the specifications before it goes into
  // either form.
  for (const Case &c : {Case{"AssertForm", 0}, Case{"PartialForm", 1}}) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      AssertionList *states = Pair();
      free(states->next->assertion->spec_name);
      states->next->assertion->spec_name = xstrdup("other");
      PartialStmt *stmt =
          PartialStmtBranchJoin(Names({"a", "b"}), xstrdup("t"), nullptr, c.plain, nullptr);
      stmt->checked = 1;
      BranchJoinExec(stmt, states, w.env());
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "fatal error: cannot merge states from different function specifications\n");
  }
}

// ---- Marks are previews --------------------------------------------------------------

TEST_F(BranchWorld, APreMarkedWitnessWhoseCheckFailsEndsUnproved) {
  // The hooks are process-wide setup for the check, so the test undoes them with VcCheckReset at
  // the end.
  VcCheckInstallHooks();
  AssertionList *states = List({State("one", "a")});
  PartialStmt *stmt = PartialStmtDoStrategy(xstrdup("core"), nullptr);
  stmt->checked = 1;
  ExecOutcome *out = DoStrategyExec(stmt, states, w.env());
  EntailWit *wit = out->witnesses->entail;
  ASSERT_NE(wit, nullptr);
  EXPECT_EQ(wit->all_proved, 1);  // marked when made
  // The same witness claiming more than the branch holds (k > 100): the
  // check decides, whatever the mark says.
  Assertion *target = wit->targets->assertion;
  int32_t k = BinderGroupAt(&target->exist_list, 0)->id;
  // The branch only knows k > 0, so k = 1 is a state that breaks the new claim and the entailment
  // cannot be proved.
  AssertionAddProp(target, PropNewCompare(PROP_GT, ExprValNewVar(k), ExprValNewConst(100)));
  // Print items cached earlier would not include the added proposition. They are dropped before
  // the check, and the pointer is cleared so that freeing the outcome does not free them again.
  WitnessPrintItemListFree(wit->cache);
  wit->cache = nullptr;
  WitnessSetCheck(out->witnesses, w.env());
  // The check writes its own result over the mark, taking all_proved from 1 to 0.
  EXPECT_EQ(wit->all_proved, 0);
  ExecOutcomeFree(out);
  PartialStmtFree(stmt);
  VcCheckReset();
}

// ---- Statements that need the analysis --------------------------------------------------

TEST_F(BranchWorld, UnanalysedStatementsStop) {
  struct Case {
    const char *name;
    // A plain function pointer is enough because the lambdas capture nothing, and it delays
    // building the statement until the child runs.
    PartialStmt *(*make)();
    const char *err;
  };
  // The statements are built with null parts and without setting checked. A handler must therefore
  // test checked before touching those parts, or the child would not end with the expected
  // message.
  const Case cases[] = {
      {"WhichImplies",
       [] { return PartialStmtWhichImplies(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       "which-implies reached execution before semantic analysis."},
      {"BranchName", [] { return PartialStmtBranchName(nullptr); },
       "branch annotation reached execution before semantic analysis."},
      {"BranchJoin",
       [] { return PartialStmtBranchJoin(nullptr, nullptr, nullptr, 0, nullptr); },
       "branch join reached execution before semantic analysis."},
      {"Destruct", [] { return PartialStmtDestruct(nullptr, nullptr); },
       "branch destruct reached execution before semantic analysis."},
      {"OtherKind", [] { return PartialStmtEmpty(); },
       "BranchAnnotExec: statement kind 22 is no branch annotation"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      BranchAnnotExec(c.make(), List({State("one", "a")}), w.env());
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.err + "\n");
  }
}

}  // namespace
