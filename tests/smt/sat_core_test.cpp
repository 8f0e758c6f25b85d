#include "smt/sat_core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

class SatCoreTest : public SmtTest {};

using Clause = std::vector<int>;  // literals over variables 1..n

SatInstance *Build(int vars, const std::vector<Clause> &clauses) {
  SatInstance *inst = sat_new(vars, static_cast<int32_t>(clauses.size()));
  for (size_t c = 0; c < clauses.size(); c++) {
    std::vector<int32_t> lits(clauses[c].begin(), clauses[c].end());
    sat_clause_set(inst, static_cast<int32_t>(c), lits.data(), static_cast<int32_t>(lits.size()));
  }
  sat_reset(inst);
  return inst;
}

// Recomputes every clause's status and counts from the assignment and
// compares them with what the instance keeps.
void ExpectConsistent(const SatInstance *inst, const char *after) {
  SCOPED_TRACE(after);
  for (int32_t c = 0; c < inst->clause_cnt; c++) {
    int trues = 0, opens = 0;
    std::unique_ptr<int32_t, void (*)(void *)> row(sat_clause_row(inst, c), free);
    for (int32_t j = 0; j < inst->var_cnt; j++) {
      int e = row.get()[j];
      if (e == 0) continue;
      int v = inst->assign->value[j];
      if (v == -1) {
        opens++;
      } else if ((e == 1) == (v == 1)) {
        trues++;
      }
    }
    int status = trues > 0 ? 0 : opens == 0 ? 1 : opens == 1 ? 2 : -opens;
    ASSERT_EQ(inst->store->status[c], status) << "clause " << c;
    ASSERT_EQ(inst->store->open_cnt[c], opens) << "clause " << c;
    if (status == 0) {
      ASSERT_GE(inst->store->true_cnt[c], 1) << "clause " << c;
    }
  }
  for (int32_t j = 0; j < inst->var_cnt; j++) {
    bool assigned = inst->assign->value[j] != -1;
    ASSERT_EQ(assigned, inst->assign->level[j] != -1) << "variable " << j + 1;
    if (assigned) {
      ASSERT_LE(inst->assign->level[j], inst->level);
    }
  }
}

bool BruteForce(int vars, const std::vector<Clause> &clauses) {
  for (uint32_t m = 0; m < (1u << vars); m++) {
    bool all = true;
    for (const Clause &c : clauses) {
      bool sat = false;
      for (int l : c) {
        bool v = (m >> (std::abs(l) - 1)) & 1u;
        if ((l > 0) == v) sat = true;
      }
      if (!sat) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

bool ModelSatisfies(const SatInstance *inst, const std::vector<Clause> &clauses) {
  for (const Clause &c : clauses) {
    bool sat = false;
    for (int l : c) {
      int v = inst->assign->value[std::abs(l) - 1];
      if (v != -1 && (l > 0) == (v == 1)) sat = true;
    }
    if (!sat) return false;
  }
  return true;
}

std::vector<Clause> RandomCnf(std::mt19937 &rng, int vars, int count, bool allow_empty) {
  std::vector<Clause> clauses;
  std::uniform_int_distribution<int> len(allow_empty ? 0 : 1, 4);
  std::uniform_int_distribution<int> var(1, vars);
  for (int c = 0; c < count; c++) {
    Clause clause;
    int n = len(rng);
    std::vector<bool> used(vars + 1, false);
    for (int k = 0; k < n; k++) {
      int v = var(rng);
      if (used[v]) continue;
      used[v] = true;
      clause.push_back(rng() % 2 ? v : -v);
    }
    clauses.push_back(clause);
  }
  return clauses;
}

// The search of sat_search written with the public operations, checking the
// statuses after each one.
int SteppedSearch(SatInstance *inst) {
  inst->level = 0;
  for (int32_t c = 0; c < inst->clause_cnt; c++) {
    if (inst->store->status[c] == 1) return 0;
  }
  for (int steps = 0; steps < 100000; steps++) {
    int32_t conflict = bcp(inst);
    ExpectConsistent(inst, "bcp");
    if (conflict != -1) {
      EXPECT_EQ(inst->store->status[conflict], 1);
      if (inst->level == 0) return 0;
      int32_t *learnt = sat_learn_clause(conflict, inst);
      int32_t back = sat_backjump_level(learnt, inst);
      EXPECT_GE(back, 0);
      EXPECT_LT(back, inst->level);
      // Exactly one literal of the learnt clause sits at the conflict level.
      int at_level = 0;
      for (int32_t j = 0; j < inst->var_cnt; j++) {
        if (learnt[j] != 0) {
          EXPECT_NE(inst->assign->value[j], -1);
          EXPECT_NE((learnt[j] == 1), (inst->assign->value[j] == 1)) << "learnt literal not false";
          if (inst->assign->level[j] == inst->level) at_level++;
        }
      }
      EXPECT_EQ(at_level, 1);
      sat_add_clause(inst, learnt);
      ExpectConsistent(inst, "sat_add_clause");
      EXPECT_EQ(inst->store->status[inst->clause_cnt - 1], 1);
      sat_backtrack(back, inst);
      inst->level = back;
      ExpectConsistent(inst, "sat_backtrack");
      EXPECT_EQ(inst->store->status[inst->clause_cnt - 1], 2) << "the learnt clause is unit";
      continue;
    }
    int32_t decided = sat_decide(inst);
    ExpectConsistent(inst, "sat_decide");
    if (decided == -1) return 1;
  }
  ADD_FAILURE() << "search did not end";
  return -1;
}

TEST_F(SatCoreTest, RandomCnfAgainstBruteForce) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 400; round++) {
    int vars = 1 + static_cast<int>(rng() % 12);
    int count = static_cast<int>(rng() % (4 * vars + 2));
    std::vector<Clause> clauses = RandomCnf(rng, vars, count, round % 7 == 0);
    bool expected = BruteForce(vars, clauses);
    SCOPED_TRACE(testing::Message() << "round " << round << " vars " << vars << " clauses " << count);

    SatInstanceOwner a(Build(vars, clauses));
    ExpectConsistent(a.get(), "sat_reset");
    int answer = sat_search(a.get());
    ExpectConsistent(a.get(), "sat_search");
    ASSERT_EQ(answer, expected ? 1 : 0);
    if (answer == 1) {
      ASSERT_TRUE(ModelSatisfies(a.get(), clauses));
      for (int j = 0; j < vars; j++) ASSERT_NE(a->assign->value[j], -1);
    }

    SatInstanceOwner b(Build(vars, clauses));
    int stepped = SteppedSearch(b.get());
    ASSERT_EQ(stepped, expected ? 1 : 0);
    if (stepped == 1) {
      ASSERT_TRUE(ModelSatisfies(b.get(), clauses));
    }

    // A copy of the fresh instance searches alike; a reset instance too.
    SatInstanceOwner fresh(Build(vars, clauses));
    SatInstanceOwner copy(sat_copy(fresh.get()));
    ExpectConsistent(copy.get(), "sat_copy");
    ASSERT_EQ(sat_search(copy.get()), expected ? 1 : 0);
    sat_reset(a.get());
    ExpectConsistent(a.get(), "sat_reset after search");
    ASSERT_EQ(sat_search(a.get()), expected ? 1 : 0);
  }
}

// The search order is part of every answer the solver gives under its limits:
// propagation takes the unit clause of least index and its first open
// variable, a decision the least undecided variable that may be decided, and
// learning resolves on the least variable of the conflict level. Checked
// against a scan of every clause and variable before each step, on random
// formulas with hidden variables that are revealed on the way.
TEST_F(SatCoreTest, StepsFollowClauseAndVariableOrder) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; round++) {
    int vars = 2 + static_cast<int>(rng() % 10);
    std::vector<Clause> clauses = RandomCnf(rng, vars, static_cast<int>(rng() % (5 * vars)), false);
    SCOPED_TRACE(testing::Message() << "round " << round);
    SatInstanceOwner inst(Build(vars, clauses));
    for (int j = 0; j < vars; j++) inst->hidden[j] = rng() % 3 == 0 ? 1 : 0;
    sat_set_consider_hidden(inst.get(), 0);
    for (int steps = 0; steps < 1000; steps++) {
      if (steps == 5) {
        for (int j = 0; j < vars; j++) {
          if (inst->hidden[j] != 0 && rng() % 2 == 0) sat_set_hidden(inst.get(), j, 0);
        }
      }
      if (steps == 9) sat_set_consider_hidden(inst.get(), 1);
      int32_t unit = -1;
      for (int32_t c = 0; c < inst->clause_cnt && unit == -1; c++) {
        if (inst->store->status[c] == 2) unit = c;
      }
      if (unit != -1) {
        std::unique_ptr<int32_t, void (*)(void *)> row(sat_clause_row(inst.get(), unit), free);
        int32_t var = -1;
        for (int32_t j = 0; j < vars && var == -1; j++) {
          if (row.get()[j] != 0 && inst->assign->value[j] == -1) var = j;
        }
        BcpStep step;
        ASSERT_TRUE(bcp_step(inst.get(), &step));
        ASSERT_EQ(step.unit, unit);
        ASSERT_EQ(step.var, var);
        ExpectConsistent(inst.get(), "bcp_step");
        if (step.conflict == -1) continue;
        if (inst->level == 0) break;
        ASSERT_EQ(sat_analyze_conflict(inst.get(), step.conflict), 0);
        ExpectConsistent(inst.get(), "sat_analyze_conflict");
        continue;
      }
      int32_t expected = -1;
      for (int32_t j = 0; j < vars && expected == -1; j++) {
        if (inst->assign->value[j] == -1 && (inst->hidden[j] == 0 || inst->consider_hidden)) {
          expected = j;
        }
      }
      ASSERT_EQ(sat_decide(inst.get()), expected);
      if (expected == -1) break;
      ExpectConsistent(inst.get(), "sat_decide");
    }
  }
}

// n + 1 pigeons in n holes, none shared: unsatisfiable, and a search meets
// many conflicts above level 0 before it knows. Variable p * n + h + 1:
// pigeon p sits in hole h.
std::vector<Clause> Pigeonhole(int n) {
  std::vector<Clause> clauses;
  auto var = [n](int p, int h) { return p * n + h + 1; };
  for (int p = 0; p <= n; p++) {
    Clause somewhere;
    for (int h = 0; h < n; h++) somewhere.push_back(var(p, h));
    clauses.push_back(somewhere);
  }
  for (int h = 0; h < n; h++) {
    for (int p = 0; p <= n; p++) {
      for (int q = p + 1; q <= n; q++) clauses.push_back({-var(p, h), -var(q, h)});
    }
  }
  return clauses;
}

// Learning over literal lists gives the rows sat_resolve gives: resolving on
// the least variable of the conflict level until none is left. Pigeonhole
// instances bring the conflicts (random formulas of this size mostly end at
// level 0), random ones the variety.
TEST_F(SatCoreTest, LearntClauseIsTheResolutionOfRows) {
  std::mt19937 rng(11);
  std::vector<std::pair<int, std::vector<Clause>>> instances;
  for (int n = 2; n <= 5; n++) instances.emplace_back(n * (n + 1), Pigeonhole(n));
  const size_t pigeons = instances.size();
  for (int round = 0; round < 400; round++) {
    int vars = 2 + static_cast<int>(rng() % 10);
    instances.emplace_back(vars, RandomCnf(rng, vars, static_cast<int>(rng() % (5 * vars)), false));
  }
  int checked = 0;
  int from_pigeons = 0;
  for (size_t i = 0; i < instances.size(); i++) {
    int vars = instances[i].first;
    SCOPED_TRACE(testing::Message() << "instance " << i);
    SatInstanceOwner inst(Build(vars, instances[i].second));
    bool reached_level0_conflict = false;
    for (int steps = 0; steps < 100000; steps++) {
      int32_t conflict = bcp(inst.get());
      if (conflict == -1) {
        if (sat_decide(inst.get()) == -1) break;
        continue;
      }
      if (inst->level == 0) {
        reached_level0_conflict = true;
        break;
      }
      std::unique_ptr<int32_t, void (*)(void *)> expected(sat_clause_row(inst.get(), conflict), free);
      for (;;) {
        int32_t j = -1;
        for (int32_t k = 0; k < vars && j == -1; k++) {
          if (expected.get()[k] != 0 && inst->assign->level[k] == inst->level &&
              inst->assign->antecedent[k] != -1) {
            j = k;
          }
        }
        if (j == -1) break;
        std::unique_ptr<int32_t, void (*)(void *)> antecedent(
            sat_clause_row(inst.get(), inst->assign->antecedent[j]), free);
        expected.reset(sat_resolve(expected.get(), antecedent.get(), vars));
      }
      int32_t *learnt = sat_learn_clause(conflict, inst.get());
      ASSERT_EQ(std::vector<int32_t>(learnt, learnt + vars),
                std::vector<int32_t>(expected.get(), expected.get() + vars));
      checked++;
      if (i < pigeons) from_pigeons++;
      ASSERT_EQ(sat_add_learnt(inst.get(), learnt), 0);
    }
    // A pigeonhole search ends in a conflict at level 0 (unsatisfiable).
    if (i < pigeons) {
      EXPECT_TRUE(reached_level0_conflict);
    }
  }
  EXPECT_GT(from_pigeons, 50);
  EXPECT_GT(checked, 50);
}

TEST_F(SatCoreTest, LevelZeroConflictWithoutLearning) {
  SatInstanceOwner inst(Build(2, {{1}, {-1}, {1, 2}}));
  EXPECT_EQ(sat_search(inst.get()), 0);
  EXPECT_EQ(inst->clause_cnt, 3) << "nothing learnt";
}

TEST_F(SatCoreTest, RootOnlyDecidesEveryVisibleVariableTrue) {
  SatInstanceOwner inst(Build(4, {{2}}));
  EXPECT_EQ(sat_search(inst.get()), 1);
  for (int j = 0; j < 4; j++) EXPECT_EQ(inst->assign->value[j], 1);
  EXPECT_EQ(inst->assign->level[1], 0);
  EXPECT_EQ(inst->assign->antecedent[1], 0);
  EXPECT_EQ(inst->assign->level[0], 1);
  EXPECT_EQ(inst->assign->level[2], 2);
  EXPECT_EQ(inst->assign->level[3], 3);
  EXPECT_EQ(inst->assign->antecedent[3], -1);
}

TEST_F(SatCoreTest, HiddenVariableStaysUnassigned) {
  SatInstanceOwner inst(Build(3, {{1}}));
  inst->hidden[1] = 1;
  sat_set_consider_hidden(inst.get(), 0);
  EXPECT_EQ(sat_search(inst.get()), 1);
  EXPECT_EQ(inst->assign->value[1], -1);
  EXPECT_EQ(inst->assign->value[2], 1);
  sat_reset(inst.get());
  sat_set_consider_hidden(inst.get(), 1);
  EXPECT_EQ(sat_search(inst.get()), 1);
  EXPECT_EQ(inst->assign->value[1], 1);
  sat_set_consider_hidden(nullptr, 1);
}

// Deciding 1, 2 and 3 true forces a conflict at level 3 whose learnt clause
// {-1, -3} has literals at levels 1 and 3.
const std::vector<Clause> kBackjump = {{-1, -3, 4}, {-1, -3, -4}};

TEST_F(SatCoreTest, BackjumpFromLevelThreeToLevelOne) {
  SatInstanceOwner inst(Build(4, kBackjump));
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(bcp(inst.get()), -1);
    EXPECT_EQ(sat_decide(inst.get()), k);
  }
  int32_t conflict = bcp(inst.get());
  ASSERT_NE(conflict, -1);
  EXPECT_EQ(inst->level, 3);
  int32_t *learnt = sat_learn_clause(conflict, inst.get());
  EXPECT_EQ(learnt[0], -1);
  EXPECT_EQ(learnt[1], 0);
  EXPECT_EQ(learnt[2], -1);
  EXPECT_EQ(learnt[3], 0);
  EXPECT_EQ(sat_backjump_level(learnt, inst.get()), 1);
  free(learnt);
  // sat_search takes the same path and continues at level 1, where the
  // learnt clause is unit and sets 3 false.
  SatInstanceOwner s(Build(4, kBackjump));
  EXPECT_EQ(sat_search(s.get()), 1);
  EXPECT_EQ(s->clause_cnt, 3);
  EXPECT_EQ(s->assign->value[2], 0);
  EXPECT_EQ(s->assign->level[2], 1);
  EXPECT_EQ(s->assign->antecedent[2], 2);
  ExpectConsistent(s.get(), "search");
}

TEST_F(SatCoreTest, FullStoreAnswersMinusTwo) {
  SatInstanceOwner inst(Build(4, kBackjump));
  inst->capacity = 2;  // the store holds exactly the two clauses
  ChildResult r = RunInChild([&] { printf("%d\n", sat_search(inst.get())); });
  EXPECT_EQ(r.out, "too many clause\n-2\n");
}

TEST_F(SatCoreTest, AddClauseGrowsFromZeroToEight) {
  SatInstanceOwner inst(sat_new(3, 0));
  EXPECT_EQ(inst->capacity, 0);
  int32_t *row = sat_row_new(3);
  row[0] = 1;
  row[2] = -1;
  sat_add_clause(inst.get(), row);
  EXPECT_EQ(inst->capacity, 8);
  EXPECT_EQ(inst->store->status[0], -2);
  for (int k = 0; k < 8; k++) sat_add_clause(inst.get(), sat_row_new(3));
  EXPECT_EQ(inst->clause_cnt, 9);
  EXPECT_EQ(inst->capacity, 16);
  EXPECT_EQ(inst->store->status[8], 1) << "an empty row is a conflict";
  // Under an assignment the new clause gets its counts at once.
  SatInstanceOwner assigned(Build(2, {{1}}));
  EXPECT_EQ(bcp(assigned.get()), -1);
  int32_t *mixed = sat_row_new(2);
  mixed[0] = -1;
  mixed[1] = 1;
  sat_add_clause(assigned.get(), mixed);
  EXPECT_EQ(assigned->store->status[1], 2);
  ExpectConsistent(assigned.get(), "add under assignment");
}

TEST_F(SatCoreTest, Resolve) {
  int32_t a[] = {1, -1, 0, 1};
  int32_t b[] = {-1, -1, 1, 0};
  int32_t *r = sat_resolve(a, b, 4);
  EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{0, -1, 1, 1}));
  free(r);
}

TEST_F(SatCoreTest, EmptyLearntClause) {
  ChildResult r = RunInChild([] {
    SatInstanceOwner inst(Build(2, {{1}}));
    int32_t *row = sat_row_new(2);
    printf(" %d\n", sat_backjump_level(row, inst.get()));
    free(row);
  });
  EXPECT_EQ(r.out, "error, empty learnt clause -1\n");
}

TEST_F(SatCoreTest, PropagationInconsistenciesEndTheCheckWithZero) {
  // A clause marked unit without an open literal: the decision x1 makes
  // {-1, 2} unit, then x2 is set behind the engine's back.
  SatInstanceOwner inst(Build(2, {{-1, 2}}));
  ASSERT_EQ(sat_decide(inst.get()), 0);
  ASSERT_EQ(inst->store->status[0], 2);
  inst->assign->value[1] = 0;
  inst->assign->level[1] = 0;
  ChildResult r = RunInChild([&] { printf("%d\n", GuardedStatus([&] { bcp(inst.get()); })); });
  EXPECT_EQ(r.out, "error in bcp\n0\n");
  // Without a guard the status 0 ends the process with 1, never 0.
  EXPECT_EXIT(bcp(inst.get()), testing::ExitedWithCode(1), "");
}

}  // namespace

namespace {

TEST_F(SatCoreTest, EmptyLearntClauseEndsTheCheck) {
  // A decision recorded with an antecedent (a corrupt state) resolves the
  // conflict away completely: an internal error, not "unsatisfiable".
  SatInstanceOwner inst(Build(1, {{1}, {-1}}));
  inst->level = 1;
  inst->assign->value[0] = 1;
  inst->assign->level[0] = 1;
  inst->assign->antecedent[0] = 0;
  inst->store->status[0] = 0;
  inst->store->true_cnt[0] = 1;
  inst->store->open_cnt[0] = 0;
  inst->store->status[1] = 1;
  inst->store->open_cnt[1] = 0;
  ChildResult r = RunInChild(
      [&] { printf("%d\n", GuardedStatus([&] { sat_analyze_conflict(inst.get(), 1); })); });
  EXPECT_EQ(r.out, "error, empty learnt clause\n-1\n");
}

}  // namespace
