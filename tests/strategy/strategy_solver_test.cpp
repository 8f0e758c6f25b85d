// The strategy solver: the walk over scopes and levels, the result it
// returns, the entry points' scope lists, the term measure, the history and
// its cycle detector, the limit, record rules and the trace.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "assertions/poly_type.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/trace.h"
#include "semantics/nimbratype.h"
#include "strategy/record_strategy.h"
#include "smt/entail.h"
#include "strategy/builtin_texts.h"
#include "strategy/strategy_solver.h"
#include "tests/strategy/solver_fixture.h"

namespace {

// Lets a unique_ptr release a result through SolveResultFree. The deleter runs only for a non-null
// pointer, and it also runs when a failed ASSERT leaves a test early.
struct ResultDeleter {
  void operator()(SolveResult *r) const { SolveResultFree(r); }
};
using ResultPtr = std::unique_ptr<SolveResult, ResultDeleter>;

// Pairs StringListFree with the lists that Scopes builds, so a list must outlive each solve that
// borrows it through get().
struct ScopesDeleter {
  void operator()(StringList *l) const { StringListFree(l); }
};
using ScopesPtr = std::unique_ptr<StringList, ScopesDeleter>;

// Each name is duplicated, so the list holds heap strings and not the literals. An empty
// initializer gives a non-null list of length zero, which the tests keep apart from a null list.
ScopesPtr Scopes(std::initializer_list<const char *> names) {
  StringList *list = StringListNew();
  for (const char *n : names) StringListAppend(xstrdup(n), list);
  return ScopesPtr(list);
}

// The lines of text that begin with prefix.
std::vector<std::string> LinesWith(const std::string &text, const std::string &prefix) {
  // Keeps the matching lines in their printed order and without the newline, so comparing the
  // vector checks both the order and the number of trace lines.
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can match only at the start of the line, so a prefix in
    // mid-line does not count.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

// Adds to SolverFixture a direct way into the solver and helpers that put a record's symbol into a
// goal. The goals are rewritten in place, so a test reads the outcome from its SolveGoal after the
// solve.
class SolverTest : public SolverFixture {
 public:
  // Calls the solver itself, past the entry points that build scope lists, so the scopes are
  // exactly those given. The caller owns the returned result and wraps it in a ResultPtr.
  SolveResult *Solve(SolveGoal &g, const StringList *scopes, BinderGroup *scopeVars = nullptr) {
    return strategySolveEntailment(g.source.get(), g.target.get(), scopes, scopeVars, &env);
  }
  // EXPECT is used because ASSERT needs a function returning void. A missing symbol is therefore
  // reported and the test goes on with -1.
  int32_t SymbolId(const char *name) {
    LogicVar *var = EnvLookupLogicVar(name, &env);
    EXPECT_NE(var, nullptr) << name;
    return var != nullptr ? var->id : -1;
  }
  // A fresh logic symbol generated for the record.
  int32_t RecordSymbol(const char *tag) {
    // The tag must name a record of this env. An unknown tag is reported, but the symbol is still
    // made, with a null record.
    RecordInfo *record = EnvLookupRecordTag(tag, &env);
    EXPECT_NE(record, nullptr) << tag;
    LogicVar *var = EnvNewLogicVar(LOGIC_EXTERN, "record_symbol", &env);
    var->record = record;
    return var->id;
  }
  // Adds id == id, which holds trivially. The goal then mentions the symbol, and through it the
  // record, without claiming anything new.
  static void AddSymbolProp(Assertion *a, int32_t id) {
    AssertionAddProp(a, PropNewCompare(PROP_EQ, ExprValNewVar(id), ExprValNewVar(id)));
  }
};

using SolverDeathTest = SolverTest;

// Turns P(x) into R(x) in scope t at level 0. The rule cannot match its own output, so on a source
// with one P it applies once.
const char kPToR[] =
    "id : 1\n"
    "priority : t(0)\n"
    "left : P(?x) at 0\n"
    "action : left_erase(0);\n"
    "         left_add(R(x));\n";

// With nothing to apply, the solve must leave the goal as it was and still return a full result:
// both existentials unset, no binders, a residual that prints as emp, and a witness object.
TEST_F(SolverTest, NoScopesComeBackAtOnce) {
  Load(kPToR);  // in scope t, which no row names
  struct Row {
    const char *name;
    ScopesPtr scopes;
  };
  // The third row names scopes for which this test has loaded no rules. They are accepted all the
  // same, unlike the unknown name in the next test.
  Row rows[] = {{"Null", nullptr}, {"Empty", Scopes({})}, {"DefaultsWithoutRules", Scopes({"core", "post", "local"})}};
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    SolveGoal g = Goal("pred");
    // The solver works on the goal in place, so the texts are taken before the call for comparison
    // afterwards.
    std::string source = Text(g.source.get());
    std::string target = Text(g.target.get());
    int32_t u = BinderId(&g.target->exist_list, "u");
    int32_t v = BinderId(&g.target->exist_list, "v");
    ResultPtr r(Solve(g, row.scopes.get()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Text(g.source.get()), source);
    EXPECT_EQ(Text(g.target.get()), target);
    EXPECT_EQ(Value(r.get(), u), "unset");
    EXPECT_EQ(Value(r.get(), v), "unset");
    EXPECT_EQ(BinderGroupSize(&r->binders), 0u);
    ASSERT_NE(r->residual, nullptr);
    EXPECT_EQ(Text(r->residual), "emp");
    EXPECT_NE(r->witnesses, nullptr);
  }
}

// The name core comes first and passes without any rules loaded here, so the message must name the
// second scope. The solve runs in a child process, because the error exits with code 1.
TEST_F(SolverDeathTest, AnUnknownScopeIsFatal) {
  SolveGoal g = Goal("pred");
  ScopesPtr scopes = Scopes({"core", "nowhere"});
  EXPECT_EXIT(Solve(g, scopes.get()), testing::ExitedWithCode(1),
              "Fail to find lib for scope:nowhere");
}

// Instantiations come back as deep copies keyed by IntToHashKey; the one
// left uninstantiated has no value; leftAdded's binders move into the result.
TEST_F(SolverTest, TheResultOwnsInstantiationsAndLeftBinders) {
  // On this goal x matches a and t matches the existential u. The rule drops P on both sides, adds
  // R(w) with a new w, and maps u to a. Nothing matches Q, so v stays without a value.
  Load(
      "id : 1\n"
      "priority : t(0)\n"
      "left : P(?x) at 0\n"
      "right : P(?t) at 1\n"
      "action : left_erase(0);\n"
      "         right_erase(1);\n"
      "         left_exist_add(w : Z);\n"
      "         left_add(R(w));\n"
      "         instantiate(t -> x);\n");
  SolveGoal g = Goal("pred");
  int32_t u = BinderId(&g.target->exist_list, "u");
  int32_t v = BinderId(&g.target->exist_list, "v");
  ScopesPtr scopes = Scopes({"t"});
  ResultPtr r(Solve(g, scopes.get()));
  EXPECT_EQ(Text(g.source.get()), "Q(a); R (w)");
  EXPECT_EQ(Text(g.target.get()), "Q(v)");
  EXPECT_EQ(Names(&r->binders), "w");
  // The binder in the result and the one in the source must carry the same id, since R(w) in the
  // source refers to w by that id.
  EXPECT_EQ(BinderId(&r->binders, "w"), BinderId(&g.source->exist_list, "w"));
  // Both assertions are freed before the values are read. A value that still pointed into the goal
  // would dangle here.
  g.source.reset();
  g.target.reset();
  EXPECT_EQ(Value(r.get(), u), "a");
  EXPECT_EQ(Value(r.get(), v), "unset");
}

// The level-199 rule of the first scope waits for every rule of levels 0 to
// 198 of both scopes; after it applies the walk restarts at level 0.
TEST_F(SolverTest, LastResortLevelComesAfterEveryScope) {
  // The source starts as P(a) and Q(a). Rule 1 matches at once but sits at level 199, so rule 3 of
  // the second scope erases Q(a) first. Rule 1 then makes R(a), which rule 2 can erase only if the
  // walk goes back to level 0.
  Load(
      "id : 1\n"
      "priority : first(199)\n"
      "left : P(?x) at 0\n"
      "action : left_erase(0);\n"
      "         left_add(R(x));\n"
      "\n"
      "id : 2\n"
      "priority : first(0)\n"
      "left : R(?x) at 0\n"
      "action : left_erase(0);\n",
      nullptr, "first.strategies");
  Load(
      "id : 3\n"
      "priority : second(7)\n"
      "left : Q(?x) at 0\n"
      "action : left_erase(0);\n",
      nullptr, "second.strategies");
  SolveGoal g = Goal("pred");
  ScopesPtr scopes = Scopes({"first", "second"});
  // The order of application shows only in the trace, so verbose output is on for this one solve
  // and is switched off before the checks.
  ExecInfoOutput = 1;
  testing::internal::CaptureStdout();
  ResultPtr r(Solve(g, scopes.get()));
  std::string out = testing::internal::GetCapturedStdout();
  ExecInfoOutput = 0;
  EXPECT_EQ(LinesWith(out, "Applying rule"),
            (std::vector<std::string>{"Applying rule (second.strategies, 3)",
                                      "Applying rule (first.strategies, 1)",
                                      "Applying rule (first.strategies, 2)"}));
  // Three applications give two headings, because the last two come one after the other from the
  // same file.
  EXPECT_EQ(LinesWith(out, "##### Strategy file"),
            (std::vector<std::string>{"##### Strategy file `second.strategies`",
                                      "##### Strategy file `first.strategies`"}));
  EXPECT_EQ(Text(g.source.get()), "emp");
}

// The single application uses up the limit, and the solver stops even though the rule has no P
// left to match. The four expressions are the arguments in Q(a) and R(a) of the source and in P(u)
// and Q(v) of the target, each a variable of depth 1.
TEST_F(SolverDeathTest, LimitOneStopsAtTheFirstApplication) {
  Load(kPToR);
  ParasStrategyApplicationLimit = 1;
  SolveGoal g = Goal("pred");
  ScopesPtr scopes = Scopes({"t"});
  EXPECT_EXIT(Solve(g, scopes.get()), testing::ExitedWithCode(1),
              "Strategy application did not converge\n"
              "The strategy solver reached its application limit \\(1\\)\\.\n"
              "Successful applications before stopping: 1\\.\n"
              "Recent successful strategy applications:\n"
              "  unit\\.strategies, rule 1, priority 0, expressions 4, maximum depth 1\n");
}

// Each entry point logs its scope list and solves with it: every scope
// holds a rule that marks the source with the scope's number, so the first
// scope of the list is the one whose mark appears.
TEST_F(SolverTest, EntryPointsUseTheirScopeLists) {
  // The position in this array plus one is the mark that the scope's rule leaves: core adds x ==
  // 1, a adds x == 2, and so on up to Tagcancel with 5.
  const char *names[] = {"core", "a", "post", "Pcancel", "Tagcancel"};
  std::string text;
  // Every rule erases the P it matches, and the goal has only one. The first scope to run
  // therefore takes it, and later scopes find nothing, which is why just one mark appears.
  for (int i = 0; i < 5; i++) {
    text += "id : " + std::to_string(i + 1) + "\npriority : " + names[i] +
            "(0)\nleft : P(?x) at 0\naction : left_erase(0);\n         left_add(x == " +
            std::to_string(i + 1) + ");\n\n";
  }
  Load(text);
  // Rows that list b need this scope to exist. Otherwise they would end in the fatal error for an
  // unknown scope.
  getStrategyLibScope("b", 0);  // an empty scope of its own
  ScopesPtr ab = Scopes({"a", "b"});
  ScopesPtr none = Scopes({});
  // The heading is the full trace line with the scopes in order, and source is the goal's source
  // after the solve. Together they check that the list that is logged is also the list that is
  // used.
  struct Row {
    const char *name;
    std::function<SolveResult *(SolveGoal &)> run;
    const char *heading;
    const char *source;
  };
  // The fifth argument of solveEntailmentCoreOpt decides whether core goes in front: with 1 the
  // list a, b becomes core, a, b and the mark is 1; with 0 it stays a, b and the mark is 2. A null
  // list with 1 leaves core alone. In the row with an empty list no rule runs, so P stays.
  const Row rows[] = {
      {"CoreOptWithCore",
       [&](SolveGoal &g) {
         return solveEntailmentCoreOpt(g.source.get(), g.target.get(), &env, ab.get(), 1, nullptr);
       },
       "#### Solve entailment, Scope: core a b", "a == 1; Q(a)"},
      {"CoreOptWithoutCore",
       [&](SolveGoal &g) {
         return solveEntailmentCoreOpt(g.source.get(), g.target.get(), &env, ab.get(), 0, nullptr);
       },
       "#### Solve entailment, Scope: a b", "a == 2; Q(a)"},
      {"CoreOptNoScopes",
       [&](SolveGoal &g) {
         return solveEntailmentCoreOpt(g.source.get(), g.target.get(), &env, nullptr, 1, nullptr);
       },
       "#### Solve entailment, Scope: core", "a == 1; Q(a)"},
      {"WithCore",
       [&](SolveGoal &g) { return solveEntailmentWithCore(g.source.get(), g.target.get(), &env, ab.get()); },
       "#### Solve entailment, Scope: core a b", "a == 1; Q(a)"},
      {"InScopes",
       [&](SolveGoal &g) { return solveEntailmentInScopes(g.source.get(), g.target.get(), &env, ab.get()); },
       "#### Solve entailment, Scope: a b", "a == 2; Q(a)"},
      {"InNoScopes",
       [&](SolveGoal &g) { return solveEntailmentInScopes(g.source.get(), g.target.get(), &env, none.get()); },
       "#### Solve entailment", "Q(a); P (a)"},
      {"Post",
       [&](SolveGoal &g) { return solveEntailmentPost(g.source.get(), g.target.get(), &env); },
       "#### Solve entailment, Scope: post", "a == 3; Q(a)"},
      {"Pcancel",
       [&](SolveGoal &g) { return solveEntailmentPcancel(g.source.get(), g.target.get(), &env); },
       "#### Solve entailment, Scope: Pcancel", "a == 4; Q(a)"},
      {"Tagcancel",
       [&](SolveGoal &g) { return solveEntailmentTagcancel(g.source.get(), g.target.get(), &env); },
       "#### Solve entailment, Scope: Tagcancel", "a == 5; Q(a)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a new goal, since the previous solve has already erased P.
    SolveGoal g = Goal("pred");
    ExecInfoOutput = 1;
    testing::internal::CaptureStdout();
    ResultPtr r(row.run(g));
    std::string out = testing::internal::GetCapturedStdout();
    ExecInfoOutput = 0;
    // Comparing the whole vector also requires that an entry point prints its heading exactly
    // once.
    EXPECT_EQ(LinesWith(out, "#### Solve"), std::vector<std::string>{row.heading});
    EXPECT_EQ(Text(g.source.get()), row.source);
  }
  // The caller's list is left as it was.
  EXPECT_EQ(StringListLength(ab.get()), 2);
}

// The count is the number of expression nodes and the depth is the longest path from the root,
// with a leaf at 1.
TEST_F(SolverTest, CountAssertionTermSize) {
  int32_t q = SymbolId("Q");
  int32_t a = SymbolId("P");  // any free symbol serves as a variable
  // These are builders and not shared terms. Each call makes new nodes, so no node is owned by two
  // trees when the assertion is freed.
  auto var = [&] { return ExprValNewVar(a); };
  auto plus1 = [&] { return ExprValNewBinop(EXPR_BINOP_ADD, var(), ExprValNewConst(1)); };
  auto args = [](std::initializer_list<ExprVal *> terms) {
    ExprValList *list = ExprValListNew();
    for (ExprVal *t : terms) ExprValListAppend(t, list);
    return list;
  };
  // The term is stored as a function so that it is built inside the loop, where the row's
  // assertion takes it over.
  struct Row {
    const char *name;
    std::function<ExprVal *()> term;
    uint64_t count;
    int32_t depth;
  };
  // For example, plus1 is an addition over two leaves: 3 nodes, depth 2. Multiplying it by a
  // constant adds two nodes and one level: 5 and 3. PtrOffset also gives 5 and 3, from its own
  // node, the variable and plus1, so the stored type adds nothing.
  const Row rows[] = {
      {"Constant", [] { return ExprValNewConst(7); }, 1, 1},
      {"Variable", var, 1, 1},
      {"StringLiteral", [] { return ExprValNewStringLit("ab"); }, 1, 1},
      {"Binop", plus1, 3, 2},
      {"NestedBinop", [&] { return ExprValNewBinop(EXPR_BINOP_MUL, plus1(), ExprValNewConst(2)); }, 5, 3},
      {"Unop", [&] { return ExprValNewUnop(EXPR_UNOP_NEG, var()); }, 2, 2},
      {"FieldAddr", [&] { return ExprValNewFieldAddr(var(), 1); }, 2, 2},
      {"PtrOffset",
       [&] { return ExprValNewPtrOffsetStore(var(), plus1(), StoreCTypeInt32(0)); }, 5, 3},
      {"Index", [&] { return ExprValNewIndex(var(), ExprValNewConst(0)); }, 3, 2},
      {"ApplicationArguments", [&] { return ExprValNewApp(q, PolyTypeListNew(), args({var(), plus1()})); }, 5, 3},
      {"TypeArgumentsNotDescended",
       [&] {
         // The type argument is nested on purpose. The expected 1 and 1 hold only if the walk
         // counts the application node and ignores its types.
         PolyTypeList *types = PolyTypeListNew();
         PolyTypeListAppend(PolyTypeNewList(PolyTypeNewList(PolyTypeApp(1, PolyTypeListNew()))), types);
         return ExprValNewApp(q, types, args({}));
       },
       1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Assertion *assertion = AssertionNew();
    // The wrapping predicate adds neither a node nor a level: the Constant row still expects 1 and
    // 1.
    AssertionAddProp(assertion, PropNewPred(q, PolyTypeListNew(), args({row.term()})));
    // Both must start at zero, because the function adds to the count and raises the depth it is
    // given.
    uint64_t count = 0;
    int32_t depth = 0;
    countAssertionTermSize(assertion, &count, &depth);
    EXPECT_EQ(count, row.count);
    EXPECT_EQ(depth, row.depth);
    // Counts add up over assertions; the depth is the deepest.
    countAssertionTermSize(assertion, &count, &depth);
    // After the second call a term of 5 nodes and depth 3 gives 10 and still 3.
    EXPECT_EQ(count, 2 * row.count);
    EXPECT_EQ(depth, row.depth);
    AssertionFree(assertion);
  }
}

// ---- History and cycles --------------------------------------------------------

StrategyLibRule FakeRule(int32_t id, const char *file, int32_t level = 0) {
  // The remaining fields are zero. The file pointer is borrowed from a literal despite the cast,
  // so such a rule must not be written through or freed as a library rule.
  StrategyLibRule rule{};
  rule.id = id;
  rule.level = level;
  rule.file = const_cast<char *>(file);
  return rule;
}

// Of 130 pushes the first two drop out, so the oldest entry kept is number 3 and the last, at
// index 127, is number 130.
TEST(StrategyHistoryTest, KeepsTheLast128InOrder) {
  StrategyLibRule rule = FakeRule(1, "f");
  StrategyApplicationHistory history;
  StrategyApplicationHistoryClear(&history);
  for (uint64_t i = 1; i <= 130; i++) {
    StrategyApplicationHistoryPush(&history, StrategyApplication{&rule, i, 1});
  }
  ASSERT_EQ(history.count, 128);
  EXPECT_EQ(history.entries[0].expressionCount, 3u);
  EXPECT_EQ(history.entries[127].expressionCount, 130u);
}

// A period p is reported when the last 6 * p applications repeat the same p rules while term size
// and depth both grow. Two rules thus need 12 entries, three need 18 and sixteen need 96.
TEST(StrategyHistoryTest, DivergencePeriods) {
  StrategyLibRule r1 = FakeRule(1, "f");
  StrategyLibRule r2 = FakeRule(2, "f");
  StrategyLibRule r3 = FakeRule(3, "f");
  StrategyLibRule r1OtherFile = FakeRule(1, "g");
  StrategyLibRule r1OtherLevel = FakeRule(1, "f", 9);
  // A rule without a file counts as one from <unknown>. Alternating these two looks like one rule
  // repeating, which is not reported as a cycle.
  StrategyLibRule r1NoFile = FakeRule(1, nullptr);
  StrategyLibRule r1Unknown = FakeRule(1, "<unknown>");
  struct Row {
    const char *name;
    std::vector<const StrategyLibRule *> cycle;  // repeated
    int32_t length;                              // entries pushed
    bool growCount;
    bool growDepth;
    int32_t period;
  };
  // Rules are told apart by id and file. The same id in files f and g makes a cycle of two, while
  // a different level alone does not. A null rule differs from r1, so that pair has period 2. The
  // SizeStill and DepthStill rows are long enough for a cycle, so only the missing growth holds
  // them back.
  const Row rows[] = {
      {"TwoRulesGrowingEleven", {&r1, &r2}, 11, true, true, 0},
      {"TwoRulesGrowingTwelve", {&r1, &r2}, 12, true, true, 2},
      {"OneRuleNeverACycle", {&r1}, 128, true, true, 0},
      {"SizeStill", {&r1, &r2}, 40, false, true, 0},
      {"DepthStill", {&r1, &r2}, 40, true, false, 0},
      {"ThreeRules", {&r1, &r2, &r3}, 18, true, true, 3},
      {"ThreeRulesSeventeen", {&r1, &r2, &r3}, 17, true, true, 0},
      {"SameIdOtherFileIsAnotherRule", {&r1, &r1OtherFile}, 12, true, true, 2},
      {"LevelNotCompared", {&r1, &r1OtherLevel}, 128, true, true, 0},
      {"MissingFileIsUnknown", {&r1NoFile, &r1Unknown}, 128, true, true, 0},
      {"AbsentRules", {nullptr, &r1}, 12, true, true, 2},
      {"PeriodSixteen", {&r1, &r2, &r2, &r2, &r2, &r2, &r2, &r2, &r2, &r2, &r2, &r2, &r2, &r2, &r2, &r3}, 96, true, true, 16},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    StrategyApplicationHistory history;
    StrategyApplicationHistoryClear(&history);
    for (int32_t i = 0; i < row.length; i++) {
      // A growing measure rises by one with every entry, the size from 10 and the depth from 1;
      // otherwise it keeps its starting value.
      uint64_t count = row.growCount ? 10 + static_cast<uint64_t>(i) : 10;
      int32_t depth = row.growDepth ? 1 + i : 1;
      StrategyApplicationHistoryPush(
          &history, StrategyApplication{row.cycle[static_cast<size_t>(i) % row.cycle.size()], count, depth});
    }
    EXPECT_EQ(strategyHistoryDivergencePeriod(&history), row.period);
  }
}

// A window whose earlier part is not yet cyclic still diverges once the last
// six periods are.
TEST(StrategyHistoryTest, OnlyTheLastWindowCounts) {
  StrategyLibRule r1 = FakeRule(1, "f");
  StrategyLibRule r2 = FakeRule(2, "f");
  StrategyLibRule r3 = FakeRule(3, "f");
  StrategyApplicationHistory history;
  StrategyApplicationHistoryClear(&history);
  // These entries are larger and deeper than all that follow. If they were compared with the later
  // ones, the growth test would fail.
  for (int32_t i = 0; i < 5; i++) StrategyApplicationHistoryPush(&history, {&r3, 100, 100});
  for (int32_t i = 0; i < 11; i++) {
    // Even steps push r1 and odd steps r2, with sizes 10 to 20 and depths 1 to 11. After each of
    // them the alternating run is still shorter than 12, so no period may be reported.
    StrategyApplicationHistoryPush(&history, {i % 2 == 0 ? &r1 : &r2, 10u + static_cast<uint64_t>(i), 1 + i});
    EXPECT_EQ(strategyHistoryDivergencePeriod(&history), 0);
  }
  // This is the twelfth alternating entry. The window of six periods of two now lies wholly after
  // the r3 entries.
  StrategyApplicationHistoryPush(&history, {&r2, 21, 12});
  EXPECT_EQ(strategyHistoryDivergencePeriod(&history), 2);
}

// ---- Records ---------------------------------------------------------------------

TEST_F(SolverTest, RecordRulesWaitForTheirRecord) {
  RecordInfo *node = EnvLookupRecordTag("node", &env);
  ASSERT_NE(node, nullptr);
  // Passing node makes it the origin of the rule, which is then considered only when the goal
  // involves that record.
  Load(kPToR, node, "record.strategies");
  Load(
      "id : 2\n"
      "priority : u(0)\n"
      "left : P(?x) at 0\n"
      "action : left_erase(0);\n"
      "         left_add(R(x));\n",
      nullptr, "plain.strategies");
  ScopesPtr t = Scopes({"t"});
  ScopesPtr u = Scopes({"u"});
  SolveGoal g = Goal("pred");
  // Both solves use the same goal. The first must leave P(a) in place, so that the second can show
  // that the same rule without an origin does match it.
  ResultPtr r(Solve(g, t.get()));
  EXPECT_EQ(Text(g.source.get()), "Q(a); P (a)");  // the record is not in the goal
  ResultPtr plain(Solve(g, u.get()));
  EXPECT_EQ(Text(g.source.get()), "Q(a); R (a)");  // the same rule without origin
}

// The goal does mention node here, so only the setting can keep the rule from applying. The
// collector is then called directly to show that it gathers no record at all under the setting.
TEST_F(SolverTest, NoRecordStrategiesNeverActivatesRecords) {
  RecordInfo *node = EnvLookupRecordTag("node", &env);
  Load(kPToR, node, "record.strategies");
  ParasNoRecordStrategies = 1;
  ScopesPtr t = Scopes({"t"});
  SolveGoal g = Goal("pred");
  AddSymbolProp(g.source.get(), RecordSymbol("node"));
  ResultPtr r(Solve(g, t.get()));
  EXPECT_NE(Text(g.source.get()).find("P (a)"), std::string::npos);
  StrategyActiveRecords active;
  StrategyActiveRecordsInit(&active);
  collectGoalRecordTypes(g.source.get(), &active, &env);
  EXPECT_EQ(vec_length(&active.records), 0u);
  StrategyActiveRecordsFree(&active);
}

// The rules of the struct's generated text whose origin is the struct, over
// every scope.
int RulesWithOrigin(const RecordInfo *record) {
  // Records are compared by pointer, so the argument must be the very RecordInfo that the rules
  // were loaded with, looked up in the same env.
  int n = 0;
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *r = scope->buckets[level].head; r != nullptr; r = r->next) {
        n += r->rule->recordOrigin == record;
      }
    }
  }
  return n;
}

// A null list counts as nothing loaded, and the name must match in full.
bool TextLoaded(const char *name) {
  for (const StringListNode *n = LoadedStrategyFiles != nullptr ? LoadedStrategyFiles->head : nullptr;
       n != nullptr; n = n->next) {
    if (strcmp(n->str, name) == 0) return true;
  }
  return false;
}

// The scope list is empty in all three solves, so the struct's text is loaded because of the goal
// and not because a scope asks for it. The record appears first nowhere, then in the target, then
// in the source.
TEST_F(SolverTest, AStructInTheGoalLoadsItsRulesOnce) {
  RecordInfo *node = EnvLookupRecordTag("node", &env);
  ASSERT_NE(node, nullptr);
  ScopesPtr none = Scopes({});
  SolveGoal absent = Goal("pred");
  ResultPtr first(Solve(absent, none.get()));
  EXPECT_FALSE(TextLoaded("builtin/struct_node.strategies"));  // not in the goal, not loaded
  EXPECT_EQ(RulesWithOrigin(node), 0);

  SolveGoal g = Goal("pred");
  AddSymbolProp(g.target.get(), RecordSymbol("node"));
  ResultPtr second(Solve(g, none.get()));
  EXPECT_TRUE(TextLoaded("builtin/struct_node.strategies"));
  // This count is the baseline for the third solve: loading the text again would raise it.
  const int rules = RulesWithOrigin(node);
  EXPECT_GT(rules, 0);
  // The mark on the record itself notes that its text has been loaded.
  EXPECT_EQ(node->state[RECORD_MARK_STRATEGIES_LOADED], 1);

  SolveGoal again = Goal("pred");
  AddSymbolProp(again.source.get(), RecordSymbol("node"));
  ResultPtr third(Solve(again, none.get()));
  EXPECT_EQ(RulesWithOrigin(node), rules);  // loaded once
}

// The record is in the target, as in the test before, but the setting must stop the load. The mark
// stays 0 as well, so the record is not taken for loaded.
TEST_F(SolverTest, NoRecordStrategiesLoadsNoStructText) {
  RecordInfo *node = EnvLookupRecordTag("node", &env);
  ASSERT_NE(node, nullptr);
  ParasNoRecordStrategies = 1;
  ScopesPtr none = Scopes({});
  SolveGoal g = Goal("pred");
  AddSymbolProp(g.target.get(), RecordSymbol("node"));
  ResultPtr r(Solve(g, none.get()));
  EXPECT_FALSE(TextLoaded("builtin/struct_node.strategies"));
  EXPECT_EQ(RulesWithOrigin(node), 0);
  EXPECT_EQ(node->state[RECORD_MARK_STRATEGIES_LOADED], 0);
}

// Records enter sorted by id, once; a union loads nothing.
TEST_F(SolverTest, ActiveRecordsStaySortedWithoutDuplicates) {
  RecordInfo *node = EnvLookupRecordTag("node", &env);
  RecordInfo *num = EnvLookupRecordTag("num", &env);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(num, nullptr);
  ASSERT_TRUE(num->is_union);
  StrategyActiveRecords active;
  StrategyActiveRecordsInit(&active);
  // The vector stores pointers, so it is given the address of the pointer. With node already
  // present, noting its symbol below must not add it a second time.
  vec_push(&active.records, &node);  // as if its rules were loaded already
  int32_t nodeSymbol = RecordSymbol("node");
  int32_t numSymbol = RecordSymbol("num");
  // The calls mix a new record, one already present, a repeat and a symbol without a record. Only
  // num is added, which gives the two entries expected below.
  noteGoalRecordType(numSymbol, &active, &env);
  noteGoalRecordType(nodeSymbol, &active, &env);
  noteGoalRecordType(numSymbol, &active, &env);
  noteGoalRecordType(SymbolId("Q"), &active, &env);  // no record
  ASSERT_EQ(vec_length(&active.records), 2u);
  // The test does not fix which of the two records has the smaller id, only that the smaller one
  // comes first.
  RecordInfo *first = *static_cast<RecordInfo **>(vec_at(&active.records, 0));
  RecordInfo *second = *static_cast<RecordInfo **>(vec_at(&active.records, 1));
  EXPECT_LT(first->id, second->id);
  EXPECT_TRUE(StrategyActiveRecordsContain(&active, node));
  EXPECT_TRUE(StrategyActiveRecordsContain(&active, num));
  StrategyActiveRecordsFree(&active);
}

// ---- Trace ----------------------------------------------------------------------

TEST_F(SolverTest, TraceOnlyInVerboseTextOutput) {
  Load(
      "id : 1\n"
      "priority : t(0)\n"
      "left : P(?x) at 0\n"
      "right : P(?t) at 1\n"
      "action : left_erase(0);\n"
      "         right_erase(1);\n"
      "         left_exist_add(w : Z);\n"
      "         left_add(R(w));\n"
      "         instantiate(t -> x);\n");
  struct Row {
    const char *name;
    int32_t quiet;
    int32_t json;
    bool traced;
  };
  // Verbose output is on in all three rows, so quiet and JSON output must each be enough to
  // silence the trace.
  const Row rows[] = {{"Verbose", 0, 0, true}, {"Quiet", 1, 0, false}, {"Json", 0, 1, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    SolveGoal g = Goal("pred");
    ScopesPtr scopes = Scopes({"t"});
    ExecInfoOutput = 1;
    QuietOutput = row.quiet;
    JsonOutput = row.json;
    testing::internal::CaptureStdout();
    ResultPtr r(solveEntailmentInScopes(g.source.get(), g.target.get(), &env, scopes.get()));
    std::string out = testing::internal::GetCapturedStdout();
    // The flags go back before the checks, because an untraced row leaves the loop body early and
    // would otherwise skip the reset.
    ExecInfoOutput = 0;
    QuietOutput = 0;
    JsonOutput = 0;
    if (!row.traced) {
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_EQ(LinesWith(out, "#### Solve entailment"),
              std::vector<std::string>{"#### Solve entailment, Scope: t"});
    EXPECT_EQ(LinesWith(out, "Goal").size(), 1u);
    EXPECT_EQ(LinesWith(out, "Applying rule"),
              std::vector<std::string>{"Applying rule (unit.strategies, 1)"});
    EXPECT_EQ(LinesWith(out, "After applying strategies").size(), 1u);
    EXPECT_EQ(LinesWith(out, "###### Left added").size(), 1u);
    EXPECT_TRUE(std::regex_search(out, std::regex("\n[0-9]+ w : Z")));
    // The mapping holds u -> a and an empty entry for v, in either order, so both orders are
    // accepted. The ids vary and are matched as digits.
    EXPECT_TRUE(std::regex_search(out, std::regex("\nExist mapping: `[0-9]+ -> a_[0-9]+, [0-9]+ -> `\n")) ||
                std::regex_search(out, std::regex("\nExist mapping: `[0-9]+ -> , [0-9]+ -> a_[0-9]+`\n")))
        << out;
  }
}

// The shipped common rules on a target cell whose address the source holds:
// the solver stops, the cell cancels, no existential is left and what is left
// of the target follows from the source. The false twins (another value, a
// cell at another address) are not proved.
TEST_F(SolverTest, ShippedRulesCancelACellOfTheSameAddressOnce) {
  loadBuiltinStrategyText("builtin/common.strategies", builtinCommonStrategiesText(), &env);
  struct Row {
    const char *goal;
    bool proved;
  };
  const Row rows[] = {
      {"same_address", true},
      {"same_address_wrong_value", false},
      {"other_address", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.goal);
    SolveGoal g = Goal(row.goal);
    // Core is the only scope used: the flag asks for it and no further scopes are given.
    ResultPtr r(solveEntailmentCoreOpt(g.source.get(), g.target.get(), &env, nullptr, 1, nullptr));
    ASSERT_NE(r, nullptr);
    PropEntailResult *entail = PropEntail(g.source->prop_list, g.target->prop_list, &env);
    // Proof needs three things at once: no separating conjunct left in the target, no existential
    // left, and an entailment status of 1 for the remaining propositions. A false goal may fail at
    // any of them. The answer is stored before the entailment result is freed.
    bool proved = g.target->sep_list == nullptr && BinderGroupSize(&g.target->exist_list) == 0 &&
                  entail != nullptr && entail->status == 1;
    PropEntailResultFree(entail);
    EXPECT_EQ(proved, row.proved) << Text(g.source.get()) << " |-- " << Text(g.target.get());
  }
}

}  // namespace
