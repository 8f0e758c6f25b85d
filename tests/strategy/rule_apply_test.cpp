// Rule application: the search over distinct atoms with backtracking, the
// final checks (absense, infer, the scopeVars restriction) and the effects of
// the eight actions on source, target, leftAdded and the exist mapping.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "smt/entail.h"
#include "strategy/builtin_texts.h"
#include "strategy/rule_apply.h"
#include "tests/strategy/solver_fixture.h"

namespace {

struct MappingDeleter {
  void operator()(intMapping *m) const { intMappingFree(m); }
};
using MappingPtr = std::unique_ptr<intMapping, MappingDeleter>;

// One application on its own state, as the solver sets it up: the target's
// existentials are the mapping's unset keys, leftAdded starts empty.
struct Application {
  SolveGoal goal;
  BinderGroup leftAdded;
  MappingPtr exist;
  explicit Application(SolveGoal g) : goal(std::move(g)), exist(intMappingNew()) {
    BinderGroupInit(&leftAdded);
    BinderGroup *group = &goal.target->exist_list;
    for (size_t i = 0; i < BinderGroupSize(group); i++) {
      intMappingInsert(static_cast<uint32_t>(BinderGroupAt(group, i)->id), nullptr, exist.get());
    }
  }
  ~Application() { BinderGroupFree(&leftAdded); }
  int32_t Apply(const StrategyLibRule *rule, SymbolEnv *env, BinderGroup *scopeVars = nullptr) {
    return matchStrategyLibRule(rule, goal.source.get(), goal.target.get(), &leftAdded, scopeVars,
                                exist.get(), env);
  }
};

class RuleApplyTest : public SolverFixture {
 public:
  int32_t Exist(Application &app, const char *name) {
    return BinderId(&app.goal.target->exist_list, name);
  }
};

const char kCancelPair[] =
    "id : 1\n"
    "priority : t(0)\n"
    "left : data_at(?p : Z, I32, ?x : Z) at 0\n"
    "right : data_at(p, I32, x) at 1\n"
    "action : left_erase(0);\n"
    "         right_erase(1);\n";

// The first source cell (p) has no partner in the target: the search moves
// on to q, which has; the pair leaves and p and r keep their order.
TEST_F(RuleApplyTest, OnePairCancelsAfterBacktrackingAndTheRestKeepsItsOrder) {
  Load(kCancelPair);
  Application app(Goal("pair"));
  ASSERT_EQ(app.Apply(Rule("t", 1), &env), 1);
  EXPECT_EQ(Text(app.goal.source.get()), "store(p, a, I32); store(r, c, I32)");
  EXPECT_EQ(Text(app.goal.target.get()), "emp");
}

// False twin: the target cell holds another value; nothing changes.
TEST_F(RuleApplyTest, NoPartnerLeavesTheGoalUnchanged) {
  Load(kCancelPair);
  Application app(Goal("pair_other"));
  std::string source = Text(app.goal.source.get());
  std::string target = Text(app.goal.target.get());
  EXPECT_EQ(app.Apply(Rule("t", 1), &env), 0);
  EXPECT_EQ(Text(app.goal.source.get()), source);
  EXPECT_EQ(Text(app.goal.target.get()), target);
  EXPECT_EQ(matchStrategyLibRule(nullptr, app.goal.source.get(), app.goal.target.get(),
                                 &app.leftAdded, nullptr, app.exist.get(), &env),
            0);
}

// An absense check makes a rule that adds its proposition fire once.
TEST_F(RuleApplyTest, AbsenseLetsAnAddingRuleFireOnce) {
  Load(
      "id : 2\n"
      "priority : t(0)\n"
      "left : data_at(?p : Z, I32, ?x : Z) at 0\n"
      "check : absense(x >= INT_MIN());\n"
      "action : left_add(x >= INT_MIN());\n");
  Application app(Goal("one_cell"));
  ASSERT_EQ(app.Apply(Rule("t", 2), &env), 1);
  EXPECT_EQ(Text(app.goal.source.get()), "a >= INT_MIN; store(p, a, I32)");
  EXPECT_EQ(app.Apply(Rule("t", 2), &env), 0);
  EXPECT_EQ(Text(app.goal.source.get()), "a >= INT_MIN; store(p, a, I32)");
}

int g_entailChecks = 0;
void CountCheck(const SmtProp *, const SmtProp *, int32_t) { g_entailChecks++; }

// String literals are compared by text without the entailment service; other
// infer checks go to it, and an undecided one does not let the rule apply.
TEST_F(RuleApplyTest, InferOnStringLiteralsAndOnTerms) {
  Load(
      "id : 1\n"
      "priority : t(0)\n"
      "left : data_at(?p : Z, I32, ?x : Z) at 0\n"
      "check : infer(\"ab\" == \"ac\");\n"
      "action : left_erase(0);\n"
      "\n"
      "id : 2\n"
      "priority : t(0)\n"
      "left : data_at(?p : Z, I32, ?x : Z) at 0\n"
      "check : infer(\"ab\" == \"ab\");\n"
      "        infer(\"ab\" != \"ac\");\n"
      "action : left_erase(0);\n"
      "\n"
      "id : 3\n"
      "priority : t(0)\n"
      "left : data_at(?p : Z, I32, ?x : Z) at 0\n"
      "check : infer(x >= 0);\n"
      "action : left_erase(0);\n");
  struct Row {
    int32_t rule;
    int32_t applies;
    bool serviceCalled;
  };
  const Row rows[] = {{1, 0, false}, {3, 0, true}, {2, 1, false}};
  SmtEntailSetCheckObserver(CountCheck);
  Application app(Goal("one_cell"));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.rule);
    g_entailChecks = 0;
    EXPECT_EQ(app.Apply(Rule("t", row.rule), &env), row.applies);
    EXPECT_EQ(g_entailChecks > 0, row.serviceCalled);
  }
  SmtEntailSetCheckObserver(nullptr);
  EXPECT_EQ(Text(app.goal.source.get()), "emp");
}

const char kInstantiateCell[] =
    "id : 5\n"
    "priority : t(0)\n"
    "right : data_at(?p : Z, I32, ?y : Z) at 0\n"
    "action : right_erase(0);\n"
    "         instantiate(y -> 0);\n";

TEST_F(RuleApplyTest, InstantiateAnExistential) {
  Load(kInstantiateCell);
  Application app(Goal("one_cell"));
  int32_t u = Exist(app, "u");
  ASSERT_EQ(app.Apply(Rule("t", 5), &env), 1);
  EXPECT_EQ(Text(app.goal.target.get()), "emp");
  EXPECT_EQ(Names(&app.goal.target->exist_list), "-");
  EXPECT_EQ(Value(app.exist.get(), u), "0");
}

using RuleApplyDeathTest = RuleApplyTest;

TEST_F(RuleApplyDeathTest, InstantiateOfANonExistentialSuggestsExists) {
  Load(kInstantiateCell);
  Application app(Goal("pair"));
  EXPECT_EXIT(app.Apply(Rule("t", 5), &env), testing::ExitedWithCode(1),
              "Pattern variable y is assigned to a non-existential variable\\.\n"
              " Suggest using ``exists`` annotation in strategies\\.\n\n"
              "The assigned context is b_[0-9]+\n");
}

TEST_F(RuleApplyDeathTest, InstantiateOfATermIsNonAtomic) {
  Load(
      "id : 5\n"
      "priority : t(0)\n"
      "right : R(?y) at 0\n"
      "action : instantiate(y -> 0);\n");
  Application app(Goal("sum_pred"));
  EXPECT_EXIT(app.Apply(Rule("t", 5), &env), testing::ExitedWithCode(1),
              "Pattern variable y is assigned a non-atomic value\\.\n"
              "The assigned context is \\(a_[0-9]+ \\+ 1\\)\n");
}

// y == y holds, so the rule gets as far as its action.
TEST_F(RuleApplyDeathTest, SubstituteOfATermIsNonAtomic) {
  Load(
      "id : 6\n"
      "priority : t(0)\n"
      "right : R(?y) at 0\n"
      "action : substitute(y -> y);\n");
  Application app(Goal("sum_pred"));
  EXPECT_EXIT(app.Apply(Rule("t", 6), &env), testing::ExitedWithCode(1),
              "Pattern variable y is assigned a non-atomic value\\.\n"
              "The assigned context is \\(a_[0-9]+ \\+ 1\\)\n");
}

// The target was solved with the existential's first value, which the
// mapping keeps; a rule giving it another one stops the run.
TEST_F(RuleApplyDeathTest, InstantiateOfAnExistentialWithAValueStops) {
  Load(kInstantiateCell);
  Application app(Goal("one_cell"));
  intMappingInsert(static_cast<uint32_t>(Exist(app, "u")),
                   mappingValueOfExprVal(ExprValNewConst(3), 1), app.exist.get());
  EXPECT_EXIT(app.Apply(Rule("t", 5), &env), testing::ExitedWithCode(1),
              "Pattern variable y is assigned to an existential variable that already has a "
              "value\\.\n"
              "The assigned context is u_[0-9]+\n");
}

// substitute(x -> e) applies only where the source proves x == e: the
// source of lit_cell says x == 7, not x == 8.
TEST_F(RuleApplyTest, SubstituteNeedsItsEqualityInTheSource) {
  struct Row {
    const char *value;
    int32_t applies;
    const char *source;
  };
  const Row rows[] = {{"8", 0, "p_v == 7; store(p, p_v, I32)"},
                      {"7", 1, "7 == 7; store(p, 7, I32)"}};
  int32_t id = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.value);
    id++;
    Load("id : " + std::to_string(id) +
         "\npriority : t(0)\n"
         "left : data_at(?p : Z, I32, ?x : Z) at 0\n"
         "action : substitute(x -> " + row.value + ");\n",
         nullptr, row.value);
    Application app(Goal("lit_cell"));
    EXPECT_EQ(app.Apply(Rule("t", id), &env), row.applies);
    EXPECT_EQ(Text(app.goal.source.get()), row.source);
  }
}

// Validated rules erase only positions their groups matched on that side; a
// rule that does not is stopped before anything is freed twice.
TEST_F(RuleApplyDeathTest, EraseWithoutAtomIsAnInternalError) {
  Load(
      "id : 7\n"
      "priority : t(0)\n"
      "left : P(?x) at 0\n"
      "action : left_erase(0);\n");
  StrategyLibRule *rule = const_cast<StrategyLibRule *>(Rule("t", 7));
  ASSERT_NE(rule, nullptr);
  rule->actions->action->kind = STRATEGY_ACTION_RIGHT_ERASE;  // no right group at 0
  Application app(Goal("pred"));
  EXPECT_EXIT(app.Apply(rule, &env), testing::ExitedWithCode(1),
              "Internal check failed: entry != nullptr \\(strategy/rule_apply:[0-9]+\\)");
}

// Erasing takes the matched atom itself, not the first equal one.
TEST_F(RuleApplyTest, EraseTakesTheMatchedAtomByIdentity) {
  Load(
      "id : 1\n"
      "priority : t(0)\n"
      "left : (?x : Z == 1) at 0\n"
      "       (x == 1) at 1\n"
      "       P(x) at 2\n"
      "       P(x) at 3\n"
      "action : left_erase(1);\n"
      "         left_erase(3);\n");
  Application app(Goal("twins"));
  Assertion *source = app.goal.source.get();
  ASSERT_NE(source->prop_list, nullptr);
  ASSERT_NE(source->sep_list, nullptr);
  const Prop *firstProp = source->prop_list->prop;
  const Sep *firstSep = source->sep_list->sep;
  ASSERT_EQ(app.Apply(Rule("t", 1), &env), 1);
  EXPECT_EQ(Text(source), "a == 1; P (a)");
  EXPECT_EQ(source->prop_list->prop, firstProp);
  EXPECT_EQ(source->sep_list->sep, firstSep);
}

struct ActionRow {
  const char *name;
  const char *goal;
  const char *rule;  // actions of a rule with one group (the text after "left :" or "right :")
  std::function<void(RuleApplyTest *, Application &)> prepare;  // may be empty
  const char *source;
  const char *target;
  const char *sourceExists;
  const char *targetExists;
  const char *leftAdded;
  std::vector<std::pair<const char *, const char *>> mapping;  // target existential -> value
};

TEST_F(RuleApplyTest, ActionEffects) {
  const ActionRow rows[] = {
      {"AddInFront", "pred",
       "left : P(?x) at 0\n"
       "action : left_add(R(x));\n"
       "         left_add(x == 0);\n",
       nullptr, "a == 0; Q(a); R (a); P (a)", "Q(v); P (u)", "-", "u v", "-",
       {{"u", "unset"}, {"v", "unset"}}},
      {"RightAddInFront", "pred",
       "right : P(?x) at 0\n"
       "action : right_add(R(x));\n"
       "         right_add(x == 0);\n",
       nullptr, "Q(a); P (a)", "u == 0; Q(v); R (u); P (u)", "-", "u v", "-",
       {{"u", "unset"}, {"v", "unset"}}},
      {"LeftExistAdd", "pred",
       "left : P(?x) at 0\n"
       "action : left_exist_add(w : Z);\n"
       "         left_add(R(w));\n",
       nullptr, "Q(a); R (w); P (a)", "Q(v); P (u)", "w", "u v", "w",
       {{"u", "unset"}, {"v", "unset"}}},
      {"RightExistAdd", "pred",
       "right : P(?x) at 0\n"
       "action : right_erase(0);\n"
       "         right_exist_add(w : Z);\n"
       "         right_add(R(w));\n",
       nullptr, "Q(a); P (a)", "Q(v); R (w)", "-", "u v w", "-",
       {{"u", "unset"}, {"v", "unset"}, {"w", "unset"}}},
      // The other values of the mapping see the instantiation too.
      {"Instantiate", "pred",
       "right : P(?t) at 0\n"
       "action : right_erase(0);\n"
       "         instantiate(t -> 5);\n",
       [](RuleApplyTest *t, Application &app) {
         int32_t u = t->Exist(app, "u");
         intMappingInsert(static_cast<uint32_t>(t->Exist(app, "v")),
                          mappingValueOfExprVal(ExprValNewBinop(EXPR_BINOP_ADD, ExprValNewVar(u),
                                                                ExprValNewConst(1)),
                                                1),
                          app.exist.get());
       },
       "Q(a); P (a)", "Q(v)", "-", "v", "-", {{"u", "5"}, {"v", "(5 + 1)"}}},
      // Both sides, the source's binder and leftAdded's copy of it.
      {"Substitute", "lit_cell",
       "left : data_at(?p : Z, I32, ?x : Z) at 0\n"
       "action : substitute(x -> 7);\n",
       [](RuleApplyTest *t, Application &app) {
         Assertion *source = app.goal.source.get();
         int32_t pv = t->BinderId(&source->exist_list, "p_v");
         BinderGroupAddCopy(&app.leftAdded, BinderGroupFindById(&source->exist_list, pv));
         AssertionAddProp(app.goal.target.get(),
                          PropNewCompare(PROP_LT, ExprValNewVar(pv), ExprValNewConst(9)));
       },
       "7 == 7; store(p, 7, I32)", "7 < 9", "-", "-", "-", {}},
      // A left and a right group at one position: each erase takes its side's.
      {"LeftAndRightAtOnePosition", "shared_position",
       "left : P(?x) at 0\n"
       "right : P(x) at 0\n"
       "action : left_erase(0);\n"
       "         right_erase(0);\n",
       nullptr, "R (a)", "emp", "-", "-", "-", {}},
  };
  int32_t id = 0;
  for (const ActionRow &row : rows) {
    SCOPED_TRACE(row.name);
    id++;
    Load("id : " + std::to_string(id) + "\npriority : t(0)\n" + row.rule, nullptr, row.name);
    Application app(Goal(row.goal));
    if (row.prepare) row.prepare(this, app);
    std::vector<std::pair<std::string, int32_t>> ids;
    for (const auto &m : row.mapping) ids.emplace_back(m.first, Exist(app, m.first));
    ASSERT_EQ(app.Apply(Rule("t", id), &env), 1);
    for (auto &known : ids) {
      if (known.second < 0) known.second = Exist(app, known.first.c_str());  // made by the rule
    }
    EXPECT_EQ(Text(app.goal.source.get()), row.source);
    EXPECT_EQ(Text(app.goal.target.get()), row.target);
    EXPECT_EQ(Names(&app.goal.source->exist_list), row.sourceExists);
    EXPECT_EQ(Names(&app.goal.target->exist_list), row.targetExists);
    EXPECT_EQ(Names(&app.leftAdded), row.leftAdded);
    for (size_t i = 0; i < row.mapping.size(); i++) {
      EXPECT_EQ(Value(app.exist.get(), ids[i].second), row.mapping[i].second) << ids[i].first;
    }
  }
}

// A left_exist_add binder is a fresh generated existential of the source,
// and leftAdded holds a copy of its declaration.
TEST_F(RuleApplyTest, LeftExistAddMakesAFreshGeneratedExistential) {
  Load(
      "id : 1\n"
      "priority : t(0)\n"
      "left : P(?x) at 0\n"
      "action : left_exist_add(w : Z);\n"
      "         left_add(R(w));\n");
  Application app(Goal("pred"));
  ASSERT_EQ(app.Apply(Rule("t", 1), &env), 1);
  int32_t w = BinderId(&app.goal.source->exist_list, "w");
  ASSERT_GT(w, 0);
  EXPECT_EQ(BinderId(&app.leftAdded, "w"), w);
  EXPECT_NE(BinderGroupAt(&app.leftAdded, 0), BinderGroupFindById(&app.goal.source->exist_list, w));
  LogicVar *var = EnvFindLogicVarById(w, &env);
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->category, LOGIC_GEN_EXISTS);
  // A second application makes another variable of the same name.
  ASSERT_EQ(app.Apply(Rule("t", 1), &env), 1);
  ASSERT_EQ(BinderGroupSize(&app.leftAdded), 2u);
  EXPECT_NE(BinderGroupAt(&app.leftAdded, 1)->id, w);
}

// instantiate(v -> e) of a restricted existential: skipped when v is not in
// scopeVars, accepted when e mentions only scopeVars other than v, refused
// when it mentions another target existential (the next candidate is then
// tried), or a variable the rule made on the right.
TEST_F(RuleApplyTest, ScopeVarsRestrictInstantiation) {
  Load(
      "id : 1\n"
      "priority : t(0)\n"
      "right : exists v, (v == ?e : Z) at 0\n"
      "action : right_erase(0);\n"
      "         instantiate(v -> e);\n"
      "\n"
      "id : 2\n"
      "priority : t(0)\n"
      "right : exists v, (v == ?e : Z) at 0\n"
      "action : right_erase(0);\n"
      "         left_exist_add(k : Z);\n"
      "         instantiate(v -> (k + e));\n"
      "\n"
      "id : 3\n"
      "priority : t(0)\n"
      "right : exists v, (v == ?e : Z) at 0\n"
      "action : right_erase(0);\n"
      "         right_exist_add(k : Z);\n"
      "         instantiate(v -> (k + e));\n");
  struct Row {
    const char *name;
    int32_t rule;
    std::vector<const char *> scopeVars;
    int32_t applies;
    const char *target;
    const char *u;
    const char *w;
  };
  const Row rows[] = {
      {"NoScopeVars", 1, {}, 1, "w == a", "(w + 1)", "unset"},
      {"SkippedOutsideScopeVars", 1, {"w"}, 1, "w == a", "(w + 1)", "unset"},
      {"Accepted", 1, {"u", "w"}, 1, "w == a", "(w + 1)", "unset"},
      {"RefusedThenNextCandidate", 1, {"u"}, 1, "u == (a + 1)", "unset", "a"},
      {"LeftExistAddAccepted", 2, {"u", "w"}, 1, "w == a", "(k + (w + 1))", "unset"},
      {"RightExistAddRefused", 3, {"u", "w"}, 0, "u == (w + 1); w == a", "unset", "unset"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Application app(Goal("chain"));
    int32_t u = Exist(app, "u");
    int32_t w = Exist(app, "w");
    BinderGroup scopeVars;
    BinderGroupInit(&scopeVars);
    for (const char *name : row.scopeVars) {
      BinderGroupAddCopy(&scopeVars, BinderGroupFindById(&app.goal.target->exist_list,
                                                         Exist(app, name)));
    }
    EXPECT_EQ(app.Apply(Rule("t", row.rule), &env, &scopeVars), row.applies);
    EXPECT_EQ(Text(app.goal.target.get()), row.target);
    EXPECT_EQ(Value(app.exist.get(), u), row.u);
    EXPECT_EQ(Value(app.exist.get(), w), row.w);
    BinderGroupFree(&scopeVars);
  }
}

// The shipped rules whose absense check guards what they add apply once per
// match: the fact they add is a proposition of the source, where the check
// looks. Rule 6 once held its tag as a separation atom and fired until the
// application limit.
TEST_F(RuleApplyTest, ShippedAddingRulesApplyOncePerMatch) {
  loadBuiltinStrategyText("builtin/common.strategies", builtinCommonStrategiesText(), &env);
  struct Row {
    const char *scope;
    int32_t rule;
    const char *goal;
    const char *added;  // the first source proposition after the application
  };
  const Row rows[] = {
      {"core", 6, "same_address", "should_be_equal{Z}(p_v, p_v)"},
      {"core", 15, "dup_cell", "dup_data_at_error_prop"},
      {"core", 16, "dup_cell_undef", "dup_data_at_error_prop"},
      {"core", 17, "dup_undef", "dup_data_at_error_prop"},
      {"local", 19, "int_cell", "p_v >= INT_MIN"},
      {"local", 20, "int_cell", "p_v <= INT_MAX"},
      {"local", 21, "uint_cell", "p_v >= 0"},
      {"local", 22, "uint_cell", "p_v <= UINT_MAX"},
      {"local", 36, "int64_cell", "p_v >= INT64_MIN"},
      {"local", 37, "int64_cell", "p_v <= INT64_MAX"},
      {"local", 38, "uint64_cell", "p_v >= 0"},
      {"local", 39, "uint64_cell", "p_v <= UINT64_MAX"},
      {"local", 46, "bool_cell", "p_v >= 0"},
      {"local", 47, "bool_cell", "p_v <= 1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.rule);
    const StrategyLibRule *rule = Rule(row.scope, row.rule);
    ASSERT_NE(rule, nullptr);
    Application app(Goal(row.goal));
    size_t seps = 0;
    for (const SepList *s = app.goal.source->sep_list; s != nullptr; s = s->next) seps++;
    ASSERT_EQ(app.Apply(rule, &env), 1) << Text(app.goal.source.get());
    ASSERT_NE(app.goal.source->prop_list, nullptr);
    EXPECT_EQ(Text(app.goal.source->prop_list->prop), row.added);
    size_t sepsAfter = 0;
    for (const SepList *s = app.goal.source->sep_list; s != nullptr; s = s->next) sepsAfter++;
    EXPECT_EQ(sepsAfter, seps);  // nothing added among the atoms
    std::string source = Text(app.goal.source.get());
    std::string target = Text(app.goal.target.get());
    EXPECT_EQ(app.Apply(rule, &env), 0);
    EXPECT_EQ(Text(app.goal.source.get()), source);
    EXPECT_EQ(Text(app.goal.target.get()), target);
  }
  // Rule 6 pairs cells of one address only.
  Application elsewhere(Goal("other_address"));
  EXPECT_EQ(elsewhere.Apply(Rule("core", 6), &env), 0);
}

}  // namespace
