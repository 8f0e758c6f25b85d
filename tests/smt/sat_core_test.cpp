#include "smt/sat_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

class SatCoreTest : public SmtTest {};

using Clause = std::vector<int>;  // literals over variables 1..n

SatInstance *Build(int vars, const std::vector<Clause> &clauses) {
  SatInstance *inst = sat_new(vars, static_cast<int32_t>(clauses.size()));
  for (size_t c = 0; c < clauses.size(); c++) {
    for (int l : clauses[c]) inst->store->rows[c][std::abs(l) - 1] = l > 0 ? 1 : -1;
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
    for (int32_t j = 0; j < inst->var_cnt; j++) {
      int e = inst->store->rows[c][j];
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
  // A clause marked unit without an open literal.
  SatInstanceOwner inst(Build(2, {{1, 2}}));
  inst->store->status[0] = 2;
  inst->assign->value[0] = inst->assign->value[1] = 0;
  inst->assign->level[0] = inst->assign->level[1] = 0;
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
