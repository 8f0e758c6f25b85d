// The proof-producing check end to end: the steps of preprocessing, clause
// conversion, search and theory refutation, the refusals that end a check
// with status 1, and proof mode against plain mode on generated formulas.
#include "smt/proof_check.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <memory>
#include <vector>

#include "common/memory.h"
#include "smt/entail.h"
#include "smt/proof_preprocess.h"
#include "smt/proof_search.h"
#include "smt/proof_theory.h"
#include "smt/smt_infra.h"
#include "smt/smt_solver.h"
#include "smt/smt_solver_data.h"
#include "tests/smt/smt_gen.h"
#include "tests/smt/smt_support.h"

namespace {

class ProofCheckTest : public SmtTest {};

std::string Key(const ProofTerm *term) {
  char *text = ProofTerm2str(term);
  std::string s = text;
  free(text);
  return s;
}

std::string TakeKey(ProofTerm *term) {
  std::string s = Key(term);
  ProofTermFree(term);
  return s;
}

std::vector<int32_t> Premises(const ProofNode *node) {
  return std::vector<int32_t>(node->premises, node->premises + node->premise_count);
}

// A proof check with its trace captured.
struct TermDeleterForTest {
  void operator()(ProofTerm *t) const { ProofTermFree(t); }
};
using TermOwnerForTest = std::unique_ptr<ProofTerm, TermDeleterForTest>;

struct Checked {
  SmtProofResult *result;
  std::string out;
  explicit Checked(const SmtProp *p) {
    testing::internal::CaptureStdout();
    result = smt_proof_check(p);
    out = testing::internal::GetCapturedStdout();
  }
  explicit Checked(const char *text) : Checked(ReadProp(text).get()) {}
  ~Checked() { SmtProofResultFree(result); }
  Checked(const Checked &) = delete;
  Checked &operator=(const Checked &) = delete;
  const ProofNode *Step(int32_t id) const { return result->steps[id]; }
  const ProofNode *Last() const { return result->steps[result->step_count]; }
};

std::string FileForm(const SmtProofResult *result) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  SmtProofResultPrint(result, stream);
  fclose(stream);
  std::string s(buffer, size);
  free(buffer);
  return s;
}

// The literals of a clause conclusion: PVAR n is n, NOT PVAR n is -n, an OR
// its members, False none. False (in *ok) for any other shape.
std::set<int32_t> Literals(const ProofTerm *t, bool *ok) {
  std::set<int32_t> out;
  auto literal = [&](const ProofTerm *l) {
    if (l->kind == PROOF_PVAR) {
      out.insert(l->number);
    } else if (l->kind == PROOF_NOT && l->args[0]->kind == PROOF_PVAR) {
      out.insert(-l->args[0]->number);
    } else {
      *ok = false;
    }
  };
  if (t->kind == PROOF_OR) {
    for (int32_t i = 0; i < t->arg_count; i++) literal(t->args[i]);
  } else if (t->kind != PROOF_FALSE) {
    literal(t);
  }
  return out;
}

// A RESOLUTION step concludes the resolvent of its premises on its argument,
// the literal as it stands in the first premise.
void ExpectResolvent(const SmtProofResult *r, const ProofNode *step) {
  ASSERT_EQ(step->premise_count, 2);
  ASSERT_EQ(step->arg_count, 1);
  bool ok = true;
  std::set<int32_t> first = Literals(r->steps[step->premises[0]]->conclusion, &ok);
  std::set<int32_t> second = Literals(r->steps[step->premises[1]]->conclusion, &ok);
  std::set<int32_t> concl = Literals(step->conclusion, &ok);
  ASSERT_TRUE(ok) << "step " << step->id;
  const int32_t pivot = step->args[0]->integer;
  EXPECT_EQ(first.count(pivot), 1u) << "step " << step->id;
  EXPECT_EQ(second.count(-pivot), 1u) << "step " << step->id;
  first.erase(pivot);
  second.erase(-pivot);
  first.insert(second.begin(), second.end());
  EXPECT_EQ(concl, first) << "step " << step->id;
}

// The shape every proof has: ids in order, premises naming earlier stored
// steps, resolution and conjunction steps that follow from their premises,
// step 1 the assumption of the input, a SCOPE over a False step
// discharging it, and NOT_ELIM after it when the input is a negation.
void ExpectWellFormed(const SmtProofResult *r) {
  ASSERT_EQ(r->status, 0);
  ASSERT_GE(r->step_count, 2);
  for (int32_t id = 1; id <= r->step_count; id++) {
    const ProofNode *step = r->steps[id];
    ASSERT_NE(step, nullptr) << "no step " << id;
    EXPECT_EQ(step->id, id);
    ASSERT_NE(step->conclusion, nullptr);
    for (int32_t p : Premises(step)) {
      ASSERT_GE(p, 1) << "step " << id;
      ASSERT_LT(p, id) << "step " << id;
      ASSERT_NE(r->steps[p], nullptr) << "step " << id;
    }
    if (step->rule == RULE_RESOLUTION) ExpectResolvent(r, step);
    if (step->rule == RULE_AND_ELIM) {
      const ProofTerm *conjunction = r->steps[step->premises[0]]->conclusion;
      ASSERT_EQ(conjunction->kind, PROOF_AND);
      const int32_t position = step->args[0]->integer;
      ASSERT_LT(position, conjunction->arg_count);
      EXPECT_EQ(Key(conjunction->args[position]), Key(step->conclusion)) << "step " << id;
    }
    if (step->rule == RULE_SCOPE) {
      ASSERT_EQ(step->premise_count, 1);
      EXPECT_EQ(r->steps[step->premises[0]]->conclusion->kind, PROOF_FALSE) << "step " << id;
    }
  }
  EXPECT_EQ(r->steps[1]->rule, RULE_ASSUME);
  const ProofTerm *input = r->steps[1]->conclusion;
  const bool negated = input->kind == PROOF_NOT;
  const ProofNode *scope = r->steps[r->step_count - (negated ? 1 : 0)];
  EXPECT_EQ(scope->rule, RULE_SCOPE);
  ASSERT_EQ(scope->arg_count, 1);
  EXPECT_EQ(scope->args[0]->integer, 1);
  if (negated) {
    EXPECT_EQ(r->steps[r->step_count]->rule, RULE_NOT_ELIM);
    EXPECT_EQ(Key(r->steps[r->step_count]->conclusion), Key(input->args[0]));
  }
}

bool WideTerm(const SmtTerm *t) {
  if (t == nullptr) return false;
  if (t->kind == SMT_ConstNum) return t->num > static_cast<uint64_t>(INT32_MAX);
  if (t->kind == SMT_UFTerm) {
    for (int32_t i = 0; i < t->uf->count; i++) {
      if (WideTerm(t->uf->args[i])) return true;
    }
    return false;
  }
  if (t->kind == SMT_VarName || t->kind == SMT_VarId) return false;
  return WideTerm(t->left) || WideTerm(t->right);
}

bool HasWideConstant(const SmtProp *p) {
  if (p == nullptr) return false;
  if (p->kind == SMTB_PROP) return HasWideConstant(p->prop1) || HasWideConstant(p->prop2);
  if (p->kind == SMTU_PROP) return HasWideConstant(p->prop1);
  return SmtPropIsAtom(p->kind) && (WideTerm(p->term1) || WideTerm(p->term2));
}

// The first step of a rule, or null.
const ProofNode *FirstOfRule(const SmtProofResult *r, int32_t rule) {
  for (int32_t id = 1; id <= r->step_count; id++) {
    if (r->steps[id] != nullptr && r->steps[id]->rule == rule) return r->steps[id];
  }
  return nullptr;
}

// Solver data and table of one pipeline run, with the instance it built.
struct Pipeline {
  SmtSolverData *data = smt_solver_data_new();
  ProofTable *table = ProofTableNew();
  SatInstance *inst = nullptr;
  int32_t status = 0;
  std::string out;
  Pipeline() = default;
  explicit Pipeline(const char *text) {
    SmtPropOwner p = ReadProp(text);
    auto [s, o] = GuardedOutput([&] { inst = sat_instance_new_proof(SmtPropCopy(p.get()), data, table); });
    status = s;
    out = o;
  }
  ~Pipeline() {
    sat_free(inst);
    ProofTableFree(table);
    smt_solver_data_free(data);
  }
  Pipeline(const Pipeline &) = delete;
  Pipeline &operator=(const Pipeline &) = delete;
  const ProofNode *Step(int32_t id) const { return table->steps[id]; }
  std::vector<const ProofNode *> OfRule(int32_t rule) const {
    std::vector<const ProofNode *> found;
    for (int32_t id = 1; id <= table->step_count; id++) {
      if (table->steps[id] != nullptr && table->steps[id]->rule == rule) found.push_back(table->steps[id]);
    }
    return found;
  }
  // Adds a step with the next id.
  int32_t Add(int32_t rule, std::vector<int32_t> premises, ProofTerm *conclusion, ProofArg *arg = nullptr) {
    return proof_table_add_step(table, proof_step_new(table, rule, premises.data(),
                                                      static_cast<int32_t>(premises.size()), conclusion, arg));
  }
};

ProofTerm *Or(std::vector<int32_t> literals) {
  std::vector<ProofTerm *> terms;
  for (int32_t l : literals) terms.push_back(ProofTermLiteral(l));
  return ProofTermNode(PROOF_OR, terms.data(), static_cast<int32_t>(terms.size()));
}

// ---- Preprocessing and clause conversion ----------------------------------------------

TEST_F(ProofCheckTest, UnchangedPurificationLeavesStepOneForTheSubstitution) {
  Pipeline run("(x + 1) <= y");
  ASSERT_EQ(run.status, 0) << run.out;
  // ASSUME, SET_PROP, SUB_PROP: SUB_VAR and SUB_PROP_IFF conclude what steps
  // 1 and 3 conclude and resolve to them.
  ASSERT_EQ(run.table->step_count, 3);
  EXPECT_EQ(run.Step(1)->rule, RULE_ASSUME);
  EXPECT_EQ(Key(run.Step(1)->conclusion), "func6(func13(VAR_1,1),VAR_2)");
  EXPECT_EQ(run.Step(2)->rule, RULE_SET_PROP);
  EXPECT_EQ(Key(run.Step(2)->conclusion), "func5(func6(func13(VAR_1,1),VAR_2),PROP_1)");
  EXPECT_EQ(run.Step(3)->rule, RULE_SUB_PROP);
  EXPECT_EQ(Premises(run.Step(3)), std::vector<int32_t>{1});
  EXPECT_EQ(Key(run.Step(3)->conclusion), "PROP_1");
  // Source variables are declared with their numbers.
  ASSERT_EQ(run.table->decl_count, 2);
  EXPECT_EQ(run.table->decls[1]->args[0]->integer, 1);
  EXPECT_STREQ(run.table->decls[1]->args[1]->text, "x");
  EXPECT_STREQ(run.table->decls[2]->args[1]->text, "y");
}

TEST_F(ProofCheckTest, GateRecordsItsDefinitionConjunctionAndEachClause) {
  Pipeline run("(x <= 0 /\\ y <= 0)");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("P3 = P1 op P2\n"), std::string::npos);
  std::vector<const ProofNode *> iff = run.OfRule(RULE_SET_PROP_IFF);
  ASSERT_EQ(iff.size(), 1u);
  EXPECT_EQ(Key(iff[0]->conclusion), "func3(func0(PROP_1,PROP_2),PROP_3)");
  std::vector<const ProofNode *> cnf = run.OfRule(RULE_CNF_TRANS);
  ASSERT_EQ(cnf.size(), 1u);
  EXPECT_EQ(Premises(cnf[0]), std::vector<int32_t>{iff[0]->id});
  EXPECT_EQ(Key(cnf[0]->conclusion),
            "func0(func1(PROP_1,func4(PROP_3)),func1(PROP_2,func4(PROP_3)),"
            "func1(func4(PROP_1),func4(PROP_2),PROP_3))");
  std::vector<const ProofNode *> elim = run.OfRule(RULE_AND_ELIM);
  ASSERT_EQ(elim.size(), 3u);
  for (int32_t k = 0; k < 3; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Premises(elim[static_cast<size_t>(k)]), std::vector<int32_t>{cnf[0]->id});
    ASSERT_EQ(elim[static_cast<size_t>(k)]->arg_count, 1);
    EXPECT_EQ(elim[static_cast<size_t>(k)]->args[0]->integer, k);
    EXPECT_EQ(Key(elim[static_cast<size_t>(k)]->conclusion), Key(cnf[0]->conclusion->args[k]));
  }
  std::vector<const ProofNode *> root = run.OfRule(RULE_SUB_PROP_IFF);
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(Key(root[0]->conclusion), "PROP_3");
  EXPECT_EQ(Premises(root[0]), std::vector<int32_t>{run.OfRule(RULE_SUB_PROP)[0]->id});
  // The instance: the root unit and the gate's three clauses, room for twice as many.
  EXPECT_EQ(run.inst->clause_cnt, 4);
  EXPECT_EQ(run.inst->capacity, 8);
}

TEST_F(ProofCheckTest, DefinitionsAreDerivedFromTheirNamingAndAtomSteps) {
  Pipeline run("f((x + 1)) = y");
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<const ProofNode *> set_var = run.OfRule(RULE_SET_VAR);
  ASSERT_EQ(set_var.size(), 1u);
  EXPECT_EQ(Key(set_var[0]->conclusion), "func5(func13(VAR_1,1),VAR_2)");
  std::vector<const ProofNode *> derived = run.OfRule(RULE_EQUALITY_RESOLUTION);
  ASSERT_EQ(derived.size(), 1u);
  ASSERT_EQ(derived[0]->premise_count, 2);
  EXPECT_EQ(derived[0]->premises[0], set_var[0]->id);
  EXPECT_EQ(run.Step(derived[0]->premises[1])->rule, RULE_SET_PROP);
  EXPECT_EQ(Key(derived[0]->conclusion), "PROP_2");
  // The formula is the atom P1 itself: the root unit is P1, not the
  // definition's P2, so the root step is the SUB_PROP step.
  EXPECT_TRUE(run.OfRule(RULE_SUB_PROP_IFF).empty());
  EXPECT_EQ(Key(run.OfRule(RULE_SUB_PROP)[0]->conclusion), "PROP_1");
  // f is declared by name, the source variables with their numbers.
  ASSERT_EQ(run.table->decl_count, 3);
  EXPECT_EQ(run.table->decls[1]->arg_count, 1);
  EXPECT_STREQ(run.table->decls[1]->args[0]->text, "f");
  EXPECT_STREQ(run.table->decls[2]->args[1]->text, "x");
  EXPECT_STREQ(run.table->decls[3]->args[1]->text, "y");
  EXPECT_EQ(run.table->decls[3]->args[0]->integer, 3);
}

TEST_F(ProofCheckTest, StepBookkeeping) {
  Pipeline run;
  const int32_t first = run.Add(RULE_ASSUME, {}, ProofTermPvar(1), ProofArgTerm(ProofTermPvar(1)));
  // The same conclusion again: the earlier id, the counter unchanged.
  EXPECT_EQ(run.Add(RULE_ASSUME, {}, ProofTermPvar(1), ProofArgTerm(ProofTermPvar(1))), first);
  EXPECT_EQ(run.table->step_count, 1);
  // A three-literal clause recorded with its first two literals swapped.
  const int32_t swapped = run.Add(RULE_ASSUME, {}, Or({2, 1, -3}), ProofArgTerm(Or({2, 1, -3})));
  int32_t id = 0;
  auto [status, out] = GuardedOutput([&] { id = search_prop2_reorder(Or({1, 2, -3}), run.table); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "reorder\n(P1 \\/ P2 \\/ NOT (P3))\n(P2 \\/ P1 \\/ NOT (P3))\n");
  ASSERT_EQ(id, 3);
  EXPECT_EQ(run.Step(id)->rule, RULE_REORDER);
  EXPECT_EQ(Premises(run.Step(id)), std::vector<int32_t>{swapped});
  EXPECT_EQ(TakeKey(Or({1, 2, -3})), Key(run.Step(id)->conclusion));
  // Found directly the second time.
  EXPECT_EQ(GuardedOutput([&] { id = search_prop2_reorder(Or({1, 2, -3}), run.table); }).second, "");
  EXPECT_EQ(id, 3);
  // Neither order, or another shape: internal errors.
  auto missing = GuardedOutput([&] { search_prop2_reorder(Or({1, 3, 4}), run.table); });
  EXPECT_EQ(missing.first, -1);
  EXPECT_NE(missing.second.find("reorder error, cannot deduced by reoder\n"), std::string::npos);
  auto shape = GuardedOutput([&] { search_prop2_reorder(Or({1, 4}), run.table); });
  EXPECT_EQ(shape.first, -1);
  EXPECT_EQ(shape.second, "cannot search prop in search_prop2_reorder\n");
  // Clauses in variable order; one literal alone; none is False.
  const int32_t row[4] = {-1, 0, 1, 0};
  EXPECT_EQ(TakeKey(clause2ProofTerm(row, 4)), "func1(func4(PROP_1),PROP_3)");
  const int32_t unit[2] = {0, -1};
  EXPECT_EQ(TakeKey(clause2ProofTerm(unit, 2)), "func4(PROP_2)");
  const int32_t empty[2] = {0, 0};
  EXPECT_EQ(TakeKey(clause2ProofTerm(empty, 2)), "False");
}

TEST_F(ProofCheckTest, ConstantsAreRecordedByTheirLow32Bits) {
  SmtTermOwner wide(SmtTermConst(4294967298ull));
  EXPECT_EQ(TakeKey(SmtTerm2ProofTerm(wide.get(), nullptr)), "2");
  SmtTermOwner negative(SmtTermConst(0xFFFFFFFFull));
  EXPECT_EQ(TakeKey(SmtTerm2ProofTerm(negative.get(), nullptr)), "-1");
}

// ---- Search ---------------------------------------------------------------------------

TEST_F(ProofCheckTest, LevelZeroConflictResolvesTheTwoUnitClauses) {
  Pipeline run;
  const int32_t pos = run.Add(RULE_ASSUME, {}, ProofTermPvar(1), ProofArgTerm(ProofTermPvar(1)));
  const int32_t neg = run.Add(RULE_ASSUME, {}, ProofTermLiteral(-1), ProofArgTerm(ProofTermLiteral(-1)));
  run.inst = sat_new(1, 2);
  const int32_t positive = 1, negative = -1;
  sat_clause_set(run.inst, 0, &positive, 1);
  sat_clause_set(run.inst, 1, &negative, 1);
  sat_reset(run.inst);
  int answer = -5;
  EXPECT_EQ(GuardedOutput([&] { answer = sat_search_proof(run.inst, run.table); }).first, 0);
  EXPECT_EQ(answer, kSatUnsat);
  ASSERT_EQ(run.table->step_count, 3);
  const ProofNode *last = run.Step(3);
  EXPECT_EQ(last->rule, RULE_RESOLUTION);
  EXPECT_EQ(Premises(last), (std::vector<int32_t>{pos, neg}));
  EXPECT_EQ(Key(last->conclusion), "False");
  ASSERT_EQ(last->arg_count, 1);
  EXPECT_EQ(last->args[0]->integer, 1);
}

// Learning above level 0 raises the step counter between level-0 passes:
// the level-0 steps get their ids when stored, after the learnt ones.
TEST_F(ProofCheckTest, LevelZeroStepsAfterLearningNameStoredSteps) {
  Checked check("((x <= 0 \\/ y <= 0) /\\ ((x <= 0 \\/ (NOT y <= 0)) /\\ (((NOT x <= 0) \\/ y <= 0) /\\ "
                "((NOT x <= 0) \\/ (NOT y <= 0)))))");
  ExpectWellFormed(check.result);
  EXPECT_NE(FirstOfRule(check.result, RULE_RESOLUTION), nullptr);
}

TEST_F(ProofCheckTest, ModelAtomsAreAssumedAndDerived) {
  Pipeline run("(x <= 0 /\\ (NOT y <= 0))");
  ASSERT_EQ(run.status, 0) << run.out;
  const int32_t model[3] = {-1, 1, 0};
  const int32_t before = run.table->step_count;
  EXPECT_EQ(GuardedStatus([&] { assign_assum_proof(model, 2, run.data, run.table); }), INT_MIN);
  ASSERT_EQ(run.table->step_count, before + 4);
  const ProofNode *assumed = run.Step(before + 3);
  EXPECT_EQ(assumed->rule, RULE_ASSUME);
  EXPECT_EQ(Key(assumed->conclusion), "func4(PROP_2)");
  const ProofNode *rewrite = run.Step(before + 4);
  EXPECT_EQ(rewrite->rule, RULE_FUNC_REWRITE);
  EXPECT_EQ(Key(rewrite->conclusion), "func4(func6(VAR_2,0))");
  ASSERT_EQ(rewrite->premise_count, 2);
  EXPECT_EQ(rewrite->premises[0], before + 3);
  EXPECT_EQ(Key(run.Step(rewrite->premises[1])->conclusion), "func5(func6(VAR_2,0),PROP_2)");
  EXPECT_EQ(run.Step(before + 2)->rule, RULE_EQUALITY_RESOLUTION);
  // Both are model steps, and the theories find the atoms' steps by text.
  TermOwnerForTest literal(ProofTermLiteral(-2));
  EXPECT_EQ(ProofTermFindStep(literal.get(), run.table->model_table, nullptr), before + 3);
  EXPECT_EQ(ProofTermFindStep(rewrite->conclusion, run.table->concl_table, nullptr), before + 4);
}

// ---- Whole checks ------------------------------------------------------------------------

TEST_F(ProofCheckTest, ConstantFormulasAnswerWithoutAProof) {
  struct Case {
    const char *formula;
    int32_t status;
  } cases[] = {{"(x <= 1 \\/ TT)", -1}, {"(x <= 1 /\\ FF)", 0}, {"1 = 1", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formula);
    Checked check(c.formula);
    EXPECT_EQ(check.result->status, c.status);
    EXPECT_EQ(check.result->step_count, 0);
    EXPECT_EQ(check.result->var_table, nullptr);
    EXPECT_EQ(FileForm(check.result), "Proof Start:\nProof End\n");
    EXPECT_EQ(check.out.rfind("smtprop check:\n", 0), 0u);
  }
}

TEST_F(ProofCheckTest, ModelsTheTheoriesAcceptAreNotRefuted) {
  Checked check("(x <= 1 \\/ y <= 1)");
  EXPECT_EQ(check.result->status, 1);
  EXPECT_EQ(check.result->step_count, 0);
  EXPECT_EQ(check.result->steps, nullptr);
  EXPECT_EQ(check.result->var_table, nullptr);
}

TEST_F(ProofCheckTest, FileFormOfAPropositionalRefutation) {
  Checked check("(x <= 0 /\\ (NOT x <= 0))");
  ExpectWellFormed(check.result);
  EXPECT_NE(check.result->var_table, nullptr);
  const char *le = "SMT_LE:(SMT_VAR:1)(SMT_NUM:0)";
  auto step = [](int id, int rule, std::string premises, std::string args, std::string concl) {
    return "step@p" + std::to_string(id) + ":\nrule:" + std::to_string(rule) + "\npremise:" + premises +
           "\narg:" + args + "\nconcl:(" + concl + ")\n";
  };
  const std::string p1 = "(SMT_PVAR:1)", p2 = "(SMT_PVAR:2)", p3 = "(SMT_PVAR:3)";
  const std::string not1 = "(SMT_NOT:(SMT_PVAR:1))", not2 = "(SMT_NOT:(SMT_PVAR:2))";
  const std::string not3 = "(SMT_NOT:(SMT_PVAR:3))";
  const std::string input = std::string("SMT_AND:2:(") + le + ")(SMT_NOT:(" + le + "))";
  const std::string expected =
      "Proof Start:\nstep@p0:\nrule:DECLARE\npremise:0:()\nargs:2:(1)(x)\nconcl:()\n" +
      step(1, 1, "0:", "1:(" + input + ")", input) +
      step(2, 5, "0:", std::string("1:(") + le + ")", std::string("SMT_EQ:(") + le + ")" + p1) +
      step(3, 8, "1:(@p1)", "0:", "SMT_AND:2:" + p1 + not1) +
      step(4, 6, "0:", "1:(SMT_IFF:" + not1 + p2 + ")", "SMT_IFF:" + not1 + p2) +
      step(5, 10, "1:(@p4)", "0:", "SMT_AND:2:(SMT_OR:2:" + p1 + p2 + ")(SMT_OR:2:" + not1 + not2 + ")") +
      step(6, 15, "1:(@p5)", "1:(0)", "SMT_OR:2:" + p1 + p2) +
      step(7, 15, "1:(@p5)", "1:(1)", "SMT_OR:2:" + not1 + not2) +
      step(8, 6, "0:", "1:(SMT_IFF:(SMT_AND:2:" + p1 + p2 + ")" + p3 + ")", "SMT_IFF:(SMT_AND:2:" + p1 + p2 + ")" + p3) +
      step(9, 10, "1:(@p8)", "0:",
           "SMT_AND:3:(SMT_OR:2:" + p1 + not3 + ")(SMT_OR:2:" + p2 + not3 + ")(SMT_OR:3:" + not1 + not2 + p3 + ")") +
      step(10, 15, "1:(@p9)", "1:(0)", "SMT_OR:2:" + p1 + not3) +
      step(11, 15, "1:(@p9)", "1:(1)", "SMT_OR:2:" + p2 + not3) +
      step(12, 15, "1:(@p9)", "1:(2)", "SMT_OR:3:" + not1 + not2 + p3) +
      step(13, 9, "1:(@p3)", "0:", "SMT_PVAR:3") +
      step(14, 13, "2:(@p13)(@p10)", "1:(3)", "SMT_PVAR:1") +
      step(15, 13, "2:(@p13)(@p11)", "1:(3)", "SMT_PVAR:2") +
      step(16, 13, "2:(@p14)(@p7)", "1:(1)", "SMT_NOT:(SMT_PVAR:2)") +
      step(17, 13, "2:(@p15)(@p16)", "1:(2)", "FF") +
      step(18, 2, "1:(@p17)", "1:(@p1)", "SMT_NOT:(" + input + ")") + "Proof End\n";
  EXPECT_EQ(FileForm(check.result), expected);
}

TEST_F(ProofCheckTest, NegatedInputEndsWithNotElim) {
  Checked check("(NOT (x <= 3 -> x <= 4))");
  ExpectWellFormed(check.result);
  const int32_t n = check.result->step_count;
  EXPECT_EQ(Key(check.Step(n - 1)->conclusion), "func4(func4(func2(func6(VAR_1,3),func6(VAR_1,4))))");
  EXPECT_EQ(Key(check.Step(n)->conclusion), "func2(func6(VAR_1,3),func6(VAR_1,4))");
  EXPECT_EQ(Premises(check.Step(n)), std::vector<int32_t>{n - 1});
}

TEST_F(ProofCheckTest, TheoryRefutations) {
  struct Case {
    const char *formula;
    std::vector<int32_t> rules;  // each occurs in the proof
  } cases[] = {
      {"((x + 1) <= y /\\ y <= x)", {RULE_LIA_TRANS, RULE_ARITH_FME, RULE_ARITH_FALSE, RULE_NOT_AND}},
      {"((x = y /\\ y = z) /\\ (NOT f(x,z) = f(z,x)))", {RULE_CONG, RULE_UF_CONTRA_FALSE, RULE_NOT_AND}},
      {"(((x <= y /\\ y <= x) /\\ f(x) = 1) /\\ (NOT f(y) = 1))",
       {RULE_ARITH_EQ_INTRO, RULE_SCOPE, RULE_CONG}},
      // Plain mode 0 leaves this one open: proof mode names the constant 2
      // and passes y = 2 to the function side.
      {"((f(x) = (y + 1) /\\ f(y) = 3) /\\ (x = y /\\ (NOT y = 2)))", {RULE_ARITH_TRANS, RULE_LIA_TRANS}},
      // Two models refuted one after the other, each ending in its own False.
      {"((x <= 1 \\/ y <= 1) /\\ (x >= 2 /\\ y >= 2))", {RULE_ARITH_FALSE, RULE_NOT_AND}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formula);
    SmtPropOwner p = ReadProp(c.formula);
    EXPECT_NE(smt_solver(p.get(), 0), -1);
    Checked check(p.get());
    ExpectWellFormed(check.result);
    for (int32_t rule : c.rules) EXPECT_NE(FirstOfRule(check.result, rule), nullptr) << "rule " << rule;
  }
  Checked two("((x <= 1 \\/ y <= 1) /\\ (x >= 2 /\\ y >= 2))");
  int32_t scopes = 0;
  for (int32_t id = 1; id <= two.result->step_count; id++) scopes += two.Step(id)->rule == RULE_SCOPE;
  EXPECT_GE(scopes, 3);
}

// ---- Refusals ---------------------------------------------------------------------------

TEST_F(ProofCheckTest, InternalErrorEndsOnlyTheCheckWithStatusOne) {
  // Proof mode has no floating point: converting the atom is an internal error.
  SmtPropOwner p(SmtPropAtom(SMTAT_PROP_LIA, SMT_FP32_LE,
                             SmtTermBin(SMT_Fp32Term, SMT_FP32_ADD, SmtTermVar("a"), SmtTermVar("b")),
                             SmtTermVar("c")));
  Checked check(p.get());
  EXPECT_EQ(check.result->status, 1);
  EXPECT_EQ(check.result->step_count, 0);
  EXPECT_EQ(check.result->decl_count, 0);
  EXPECT_EQ(check.result->var_table, nullptr);
  EXPECT_NE(check.out.find("error in SmtProp2ProofTerm, unsupported atomic prop op\n"), std::string::npos);
  EXPECT_EQ(smt_guard_innermost(), nullptr);
  // The process goes on: the next check proves.
  Checked next("(x <= 0 /\\ (NOT x <= 0))");
  EXPECT_EQ(next.result->status, 0);
}

TEST_F(ProofCheckTest, ConstantBeyond32BitsIsRefused) {
  for (const char *formula : {"(x <= 4294967298 /\\ x >= 4294967299)", "f(2147483648) = 1"}) {
    SCOPED_TRACE(formula);
    Checked check(formula);
    EXPECT_EQ(check.result->status, 1);
    EXPECT_EQ(check.result->step_count, 0);
  }
  // The largest 32-bit constant is kept.
  Checked kept("(x >= 2147483647 /\\ x <= 0)");
  EXPECT_EQ(kept.result->status, 0);
}

// Constants that each fit 32 bits can multiply past 64: 1708606335 *
// 16843009 * 641 is 2^64 - 1. Wrapped, the row would say 1 + y <= 0 and the
// satisfiable formula (y = 1) would be "refuted".
TEST_F(ProofCheckTest, ProductBeyond64BitsIsRefusedNotWrapped) {
  struct Row {
    const char *formula;
    int32_t status;
  };
  const Row rows[] = {
      {"((1708606335 * (16843009 * (641 * y))) >= 1 /\\ y >= 1)", 1},
      // Its false twin: the same product against y <= 0 is refuted (plain
      // mode agrees), and so is a product that stays inside 32 bits.
      {"((3 * (5 * (7 * y))) >= 1 /\\ y <= 0)", 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.formula);
    Checked check(r.formula);
    EXPECT_EQ(check.result->status, r.status) << check.out;
    SmtPropOwner p = ReadProp(r.formula);
    if (r.status == 1) {
      EXPECT_NE(smt_solver(p.get(), 0), 0);
    }
  }
}

// One loop serves both modes: an empty learnt clause above level 0 is an
// internal error there, never a refutation.
TEST_F(ProofCheckTest, EmptyLearntClauseIsAnInternalErrorInBothModes) {
  Pipeline run(
      "((x <= 0 \\/ y <= 0) /\\ ((x <= 0 \\/ (NOT y <= 0)) /\\ (((NOT x <= 0) \\/ y <= 0) /\\ "
      "((NOT x <= 0) \\/ (NOT y <= 0)))))");
  ASSERT_EQ(run.status, 0) << run.out;
  SatSearchHooks hooks;
  hooks.learn = [](int32_t, SatInstance *inst) { return sat_row_new(inst->var_cnt); };
  int answer = 7;
  auto [status, out] = GuardedOutput([&] { answer = sat_search_run(run.inst, hooks); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(answer, 7);
  EXPECT_NE(out.find("error, empty learnt clause\n"), std::string::npos) << out;
}

TEST_F(ProofCheckTest, ClauseRoomEndsTheCheck) {
  // Learning into a full room.
  Pipeline run("((x <= 0 \\/ y <= 0) /\\ ((x <= 0 \\/ (NOT y <= 0)) /\\ (((NOT x <= 0) \\/ y <= 0) /\\ "
               "((NOT x <= 0) \\/ (NOT y <= 0)))))");
  ASSERT_EQ(run.status, 0) << run.out;
  SatInstance *first = sat_copy(run.inst);
  run.inst->capacity = run.inst->clause_cnt;
  int answer = 0;
  auto [status, out] = GuardedOutput([&] { answer = sat_search_proof(run.inst, run.table); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(answer, kSatFull);
  EXPECT_NE(out.find("too many clause"), std::string::npos);
  // Blocking clauses fit the room of the first instance or the check stops.
  const int32_t room = first->capacity - first->clause_cnt;
  std::vector<int32_t *> rows;
  for (int32_t k = 0; k <= room; k++) {
    rows.push_back(sat_row_new(first->var_cnt));
    rows.back()[0] = 1;
  }
  SatInstance *fits = proof_rebuild_instance(first, rows.data(), room);
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->clause_cnt, first->capacity);
  EXPECT_EQ(proof_rebuild_instance(first, rows.data(), room + 1), nullptr);
  sat_free(fits);
  for (int32_t *row : rows) free(row);
  sat_free(first);
  // A whole check that runs out of room answers 1 without a proof.
  Checked full("((x <= 0 /\\ x >= 1) /\\ ((a <= 0 \\/ b <= 0) /\\ ((c <= 0 \\/ d <= 0) /\\ (e <= 0 \\/ g <= 0))))");
  EXPECT_EQ(full.result->status, 1);
  EXPECT_EQ(full.result->step_count, 0);
}

// ---- Proof mode against plain mode -------------------------------------------------

// On the integer and function formulas of the generator every proof is well
// formed, and proof mode refutes only what plain mode refutes. Where plain
// mode refutes and proof mode does not, the difference is counted: plain
// mode has the interval stages and the split clauses, proof mode refuses
// constants beyond 32 bits and stops at its clause room.
TEST_F(ProofCheckTest, RefutesOnlyWhatPlainModeRefutes) {
  const int fragments[] = {kFragLia, kFragUf, kFragUflia};
  SmtGenParams params;
  params.max_atoms = 20;
  for (int fragment : fragments) {
    SCOPED_TRACE(SmtFragmentName(fragment));
    int proved = 0, wide = 0, room = 0, other = 0, formulas = 0;
    for (uint64_t index = 0; index < 60; index++) {
      const uint64_t seed = SmtGenSeed(2027, fragment, index);
      SmtPropOwner p(SmtGenerate(fragment, seed, params));
      SCOPED_TRACE(Text(p.get()));
      const int plain = smt_solver(p.get(), 0);
      Checked check(p.get());
      formulas++;
      if (check.result->status == 0) {
        proved++;
        EXPECT_EQ(plain, 0);
        ExpectWellFormed(check.result);
      } else if (check.result->status == 1) {
        EXPECT_EQ(check.result->step_count, 0);
        if (plain == 0) {
          if (HasWideConstant(p.get())) {
            wide++;
          } else if (check.out.find("too many clause") != std::string::npos) {
            room++;
          } else {
            other++;
          }
        }
      } else {
        EXPECT_EQ(plain, -1);
      }
    }
    printf("[proof mode] %s: %d formulas, %d refuted with a proof; refuted by plain mode only: "
           "%d with constants beyond 32 bits, %d out of clause room, %d others\n",
           SmtFragmentName(fragment), formulas, proved, wide, room, other);
    EXPECT_GT(proved, 0);
  }
}

// The entailment answer with a proof: -1 when source and target contradict
// each other, 0 when the source proves the target, 1 otherwise; the proof
// is the refutation behind the answer.
TEST_F(ProofCheckTest, SingleCheckWithProofAnswersLikeThePlainCheck) {
  const struct {
    const char *source;
    const char *target;
    int32_t status;
  } rows[] = {
      {"x <= y", "(y + 1) <= x", -1},
      {"(x + 1) <= y", "x <= y", 0},
      {"x <= y", "y <= x", 1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.source) + " |- " + row.target);
    auto source = ReadProp(row.source);
    auto target = ReadProp(row.target);
    testing::internal::CaptureStdout();
    SmtProofResult *result = SingleSmtPropCheckProof(source.get(), target.get());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result->status, row.status);
    EXPECT_EQ(result->step_count > 0, row.status != 1);
    EXPECT_EQ(result->status, SingleSmtPropCheck(source.get(), target.get()));
    SmtProofResultFree(result);
  }
}

}  // namespace
