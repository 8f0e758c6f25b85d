/*
 * Builds SAT instances from formulas and compares their clause rows, hidden flags and error texts
 * with written expectations. Small formulas are pinned row by row, while random ones are solved
 * and the answer is held against brute force over the atoms. The last two tests run bcp on a copy
 * of an instance and then ask diseq_split_clauses whether a refuted equality adds a clause.
 * Counters in SmtSolverData must be set before an instance is built from it, so most tests make
 * fresh data per case instead of using the fixture's.
 */
#include "smt/cnf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "smt/smt_preprocess.h"
#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

class CnfTest : public SmtTest {
 protected:
  SmtSolverData *d = nullptr;
  void SetUp() override {
    SmtTest::SetUp();
    d = smt_solver_data_new();
  }
  void TearDown() override {
    smt_solver_data_free(d);
    SmtTest::TearDown();
  }
};

// The rows of an instance as literal sets, "{1, -3}".
std::string RowText(const SatInstance *inst, int32_t c) {
  std::string s = "{";
  // The row is dense, with one entry per variable and 0 where the variable does not occur. The
  // sign of an entry and its position give the literal: -1 at j = 2 prints as -3. The array
  // belongs to this function and is released with free.
  std::unique_ptr<int32_t, void (*)(void *)> row(sat_clause_row(inst, c), free);
  for (int32_t j = 0; j < inst->var_cnt; j++) {
    int e = row.get()[j];
    if (e == 0) continue;
    if (s.size() > 1) s += ", ";
    s += std::to_string(e * (j + 1));
  }
  return s + "}";
}

std::vector<std::string> Rows(const SatInstance *inst) {
  std::vector<std::string> rows;
  for (int32_t c = 0; c < inst->clause_cnt; c++) rows.push_back(RowText(inst, c));
  return rows;
}

// A formula over atoms P1..Pn as the abstraction leaves it.
SatInstance *FromAbstract(const char *text, SmtSolverData *d, int32_t atoms) {
  // Gate variables are numbered after prop_cnt, so the count has to be set before the instance is
  // built: with atoms = 2 the first gate is 3. The formula is released on return, and the caller
  // owns the instance.
  d->prop_cnt = atoms;
  d->atom_cnt = atoms;
  SmtPropOwner f = ReadProp(text);
  return sat_instance_new(f.get(), d);
}

TEST_F(CnfTest, GateClausesOfEveryOperator) {
  struct Case {
    const char *formula;
    std::vector<std::string> rows;
  };
  // Both atoms are counted even if a formula uses only P1, so 3 is the first gate throughout. The
  // leading unit row asserts the root, and the others define the gates in both directions: {1, -3}
  // and {2, -3} say that gate 3 implies its operands, {-1, -2, 3} the converse. Repeated operands
  // collapse to one literal. P1 -> P1 is valid, so its definition shrinks to a second {3}. A bare
  // atom needs no gate.
  const Case cases[] = {
      {"(P1 /\\ P2)", {"{3}", "{1, -3}", "{2, -3}", "{-1, -2, 3}"}},
      {"(P1 /\\ P1)", {"{3}", "{1, -3}", "{1, -3}", "{-1, 3}"}},
      {"(P1 \\/ P2)", {"{3}", "{-1, 3}", "{-2, 3}", "{1, 2, -3}"}},
      {"(P1 \\/ P1)", {"{3}", "{-1, 3}", "{-1, 3}", "{1, -3}"}},
      {"(P1 -> P2)", {"{3}", "{1, 3}", "{-2, 3}", "{-1, 2, -3}"}},
      {"(P1 -> P1)", {"{3}", "{3}"}},
      {"(P1 <-> P2)", {"{3}", "{1, 2, 3}", "{-1, -2, 3}", "{1, -2, -3}", "{-1, 2, -3}"}},
      {"(P1 <-> P1)", {"{3}", "{3}"}},
      {"(NOT P1)", {"{3}", "{1, 3}", "{-1, -3}"}},
      {"P1", {"{1}"}},
      // Post-order gates; the latest gate's clauses come first.
      {"((P1 /\\ P2) \\/ (NOT P1))",
       {"{5}", "{-3, 5}", "{-4, 5}", "{3, 4, -5}", "{1, 4}", "{-1, -4}", "{1, -3}", "{2, -3}",
        "{-1, -2, 3}"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formula);
    SmtSolverData *own = smt_solver_data_new();
    SatInstanceOwner inst(FromAbstract(c.formula, own, 2));
    EXPECT_EQ(Rows(inst.get()), c.rows);
    EXPECT_EQ(inst->clause_cnt, static_cast<int32_t>(c.rows.size()));
    EXPECT_EQ(own->clause_cnt, inst->clause_cnt);
    EXPECT_EQ(inst->capacity, 8 * inst->clause_cnt);
    EXPECT_EQ(inst->var_cnt, own->prop_cnt);
    // Every row starts unassigned: unit rows have status 2, others -open.
    for (int32_t k = 0; k < inst->clause_cnt; k++) {
      // Only the relation between the two fields is checked here: a row with three open literals
      // must have status -3.
      int32_t open = inst->store->open_cnt[k];
      EXPECT_EQ(inst->store->status[k], open == 1 ? 2 : -open);
    }
    // The instance is destroyed at the end of the iteration, after own is gone, so releasing it
    // must not read own.
    smt_solver_data_free(own);
  }
}

TEST_F(CnfTest, DefinitionsGetUnitRows) {
  // Preprocessing takes the released formula, and its result gets an owner of its own. The terms x
  // + 1 and x * y become v_a1 and v_a2, whose defining atoms 3 and 4 must hold whatever the
  // formula's structure, hence their unit rows.
  SmtPropOwner f(smt_preprocess(ReadProp("(f((x + 1)) = y /\\ (x * y) <= 3)").release(), d));
  SatInstanceOwner inst(sat_instance_new(f.get(), d));
  // Atoms: 1 f(v_a1) = y, 2 v_a2 <= 3, 3 (x + 1) = v_a1, 4 (x * y) = v_a2, then
  // the hidden split atoms 5 and 6 of atom 3, then gate 7.
  std::vector<std::string> want = {"{7}", "{1, -7}", "{2, -7}", "{-1, -2, 7}", "{3}", "{4}"};
  EXPECT_EQ(Rows(inst.get()), want);
  // The array is indexed from 0, so entry 4 is atom 5 and entry 6 is gate 7. The split atoms 5 and
  // 6 occur in no row yet.
  EXPECT_EQ(inst->hidden[4], 1);
  EXPECT_EQ(inst->hidden[5], 1);
  EXPECT_EQ(inst->hidden[6], 0) << "gates are visible";
  EXPECT_EQ(inst->consider_hidden, 1);
}

TEST_F(CnfTest, Failures) {
  struct Case {
    const char *name;
    std::function<void(SmtSolverData *)> run;
    const char *out;
  };
  const Case cases[] = {
      {"Operator", [](SmtSolverData *d) { clause_gen(1, 2, 3, SMT_EQ, d); },
       "error in clause_gen, invalid SMTPROP_OP\n"},
      {"UnknownAtom", [](SmtSolverData *d) { prop2cnf(ReadProp("x <= y").get(), d); },
       "invalid atomic prop in prop2cnf\n"},
      {"Constant", [](SmtSolverData *d) { prop2cnf(ReadProp("TT").get(), d); },
       "invalid prop type in prop2cnf\n"},
      {"DefinitionNotAbstracted",
       [](SmtSolverData *d) {
         // The count agrees with the one pushed definition, so what remains to be rejected is its
         // form: an equation over x and y where an abstracted atom is needed.
         d->prop_cnt = 1;
         d->va_cnt = 1;
         d->uf_purify_list = smt_prop_list_push(d->uf_purify_list, ReadProp("x = y").release());
         SatInstanceOwner inst(sat_instance_new(ReadProp("P1").get(), d));
       },
       "error in cnf_trans, invalid prop type\n"},
      {"CountMismatch",
       [](SmtSolverData *d) {
         // P1 gives one row and no definition is pushed, but va_cnt announces two. One row is
         // built where 1 + 2 = 3 are expected, which are the numbers in the message.
         d->prop_cnt = 1;
         d->va_cnt = 2;
         SatInstanceOwner inst(sat_instance_new(ReadProp("P1").get(), d));
       },
       "something error in cnf_trans\ncnt : 1, data->clause_cnt : 3\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      SmtSolverData *own = smt_solver_data_new();
      // The status is printed after the run, so the captured output is the error text followed by
      // -1.
      printf("%d\n", GuardedStatus([&] { c.run(own); }));
      smt_solver_data_free(own);
    });
    EXPECT_EQ(r.out, std::string(c.out) + "-1\n");
  }
}

// Random formulas over atoms: the clauses are satisfiable exactly when the
// formula is (brute force over the atoms).
SmtProp *RandomFormula(std::mt19937 &rng, int atoms, int depth) {
  if (depth == 0 || rng() % 4 == 0) return SmtPropVar(1 + static_cast<int>(rng() % atoms));
  int pick = static_cast<int>(rng() % 5);
  if (pick == 4) return SmtPropNot(RandomFormula(rng, atoms, depth - 1));
  const int32_t ops[] = {SMT_AND, SMT_OR, SMT_IMPLY, SMT_IFF};
  // The operands are drawn in separate statements because the evaluation order of call arguments
  // is unspecified. Nested calls could give different formulas for the same seed from one compiler
  // to another.
  SmtProp *l = RandomFormula(rng, atoms, depth - 1);
  SmtProp *r = RandomFormula(rng, atoms, depth - 1);
  return SmtPropBin(ops[pick], l, r);
}

// Bit var - 1 of m is the value of an atom: m = 5 makes P1 and P3 true and P2 false.
bool Eval(const SmtProp *p, uint32_t m) {
  switch (p->kind) {
    case SMT_PROPVAR: return (m >> (p->var - 1)) & 1u;
    case SMTU_PROP: return !Eval(p->prop1, m);
    case SMTB_PROP: {
      bool a = Eval(p->prop1, m), b = Eval(p->prop2, m);
      switch (p->op) {
        case SMT_AND: return a && b;
        case SMT_OR: return a || b;
        case SMT_IMPLY: return !a || b;
        case SMT_IFF: return a == b;
      }
    }
  }
  // Reached for an unknown kind and also for an unknown operator, since the inner switch has no
  // default.
  ADD_FAILURE() << "unexpected node";
  return false;
}

TEST_F(CnfTest, EquisatisfiableWithTheFormula) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; round++) {
    int atoms = 1 + static_cast<int>(rng() % 6);
    SmtPropOwner f(RandomFormula(rng, atoms, 4));
    SCOPED_TRACE(Text(f.get()));
    bool sat = false;
    // With at most 6 atoms this tries no more than 64 assignments, and it stops at the first that
    // satisfies the formula.
    for (uint32_t m = 0; m < (1u << atoms) && !sat; m++) sat = Eval(f.get(), m);
    SmtSolverData *own = smt_solver_data_new();
    own->prop_cnt = atoms;
    own->atom_cnt = atoms;
    SatInstanceOwner inst(sat_instance_new(f.get(), own));
    int answer = sat_search(inst.get());
    ASSERT_EQ(answer, sat ? 1 : 0);
    if (answer == 1) {
      uint32_t m = 0;
      // Gate values are left out, since the original formula mentions only atoms. A value other
      // than 1 is read as false.
      for (int a = 0; a < atoms; a++) {
        if (inst->assign->value[a] == 1) m |= 1u << a;
      }
      ASSERT_TRUE(Eval(f.get(), m)) << "the model's atoms satisfy the formula";
    }
    smt_solver_data_free(own);
  }
}

SatInstanceOwner Propagated(SatInstance *main) {
  // Propagation runs on a copy, so main keeps its own assignment and can still receive the split
  // clause. The caller keeps ownership of main.
  SatInstanceOwner copy(sat_copy(main));
  copy->level = 0;
  EXPECT_EQ(bcp(copy.get()), -1);
  return copy;
}

TEST_F(CnfTest, SplitClauseOnceInModeOneOnly) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    SmtSolverData *own = smt_solver_data_new();
    smt_solver_data_set_mode(own, mode);
    SmtPropOwner f(smt_preprocess(ReadProp("((NOT x = y) /\\ x <= y)").release(), own));
    SatInstanceOwner main(sat_instance_new(f.get(), own));
    // Atoms: 1 x = y, 2 x <= y, 3 x > y (hidden), 4 x < y (hidden).
    ASSERT_EQ(own->atom_cnt, 4);
    // Rows are numbered from 0, so the old count is also the index of the first row added later.
    int32_t before = main->clause_cnt;
    SatInstanceOwner copy = Propagated(main.get());
    EXPECT_EQ(copy->assign->value[0], 0);
    bool added = diseq_split_clauses(copy.get(), main.get(), own);
    EXPECT_EQ(added, mode == 1);
    if (mode == 1) {
      EXPECT_EQ(main->clause_cnt, before + 1);
      // With x = y false, the clause leaves x > y or x < y to be chosen. Both atoms now matter to
      // the search, so they lose their hidden mark in main, in the copy and in the solver data.
      EXPECT_EQ(RowText(main.get(), before), "{1, 3, 4}");
      EXPECT_EQ(RowText(copy.get(), copy->clause_cnt - 1), "{1, 3, 4}");
      EXPECT_EQ(main->hidden[2], 0);
      EXPECT_EQ(main->hidden[3], 0);
      EXPECT_EQ(copy->hidden[3], 0);
      EXPECT_EQ(own->hidden[3], 0);
      // This array is read at the atom number itself, unlike hidden and value, which use the
      // number minus one.
      EXPECT_EQ(own->split_done[1], 1);
      EXPECT_EQ(bcp(copy.get()), -1);
      EXPECT_FALSE(diseq_split_clauses(copy.get(), main.get(), own)) << "once per check";
    } else {
      EXPECT_EQ(main->clause_cnt, before);
      EXPECT_EQ(main->hidden[2], 1);
    }
    smt_solver_data_free(own);
  }
}

TEST_F(CnfTest, NoSplitForUnassignedTrueOrFloatingPointEqualities) {
  const char *formulas[] = {"(x = y \\/ x <= y)", "x = y", "(NOT x =[fp32] y)",
                            "(NOT real2float32(a) = b)"};
  for (const char *text : formulas) {
    SCOPED_TRACE(text);
    SmtSolverData *own = smt_solver_data_new();
    // Mode 1 is the one that can split, so a refusal below is due to the equality and not to the
    // mode.
    smt_solver_data_set_mode(own, 1);
    SmtPropOwner p = ReadProp(text);
    // Marking changes the parsed tree in place and must come before smt_preprocess takes the
    // formula over.
    prop_fp_op_mark(p.get());
    SmtPropOwner f(smt_preprocess(p.release(), own));
    SatInstanceOwner main(sat_instance_new(f.get(), own));
    int32_t before = main->clause_cnt;
    SatInstanceOwner copy = Propagated(main.get());
    EXPECT_FALSE(diseq_split_clauses(copy.get(), main.get(), own));
    EXPECT_EQ(main->clause_cnt, before);
    smt_solver_data_free(own);
  }
}

}  // namespace
