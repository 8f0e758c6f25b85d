/*
 * Exercises the interval check at three levels: on a hand-built solver record with a model,
 * through its helpers for choosing atoms, reading a term's precision and collecting a core, and
 * through the whole solver. Atoms are registered in order so that they get the ids 1 to n, and the
 * model is indexed by those ids, which lets a table row state its expected core as plain numbers.
 * The check answers 0 for a conflict and 1 for consistent, and touches the conflict record only in
 * the first case. Records go in prefilled, so that an unwanted write shows up.
 */
#include "smt/interval_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/memory.h"
#include "smt/smt_solver.h"
#include "smt/theory_combine.h"
#include "tests/smt/smt_support.h"

namespace {

class IntervalCheckTest : public SmtTest {
 protected:
  void SetUp() override {
    SmtTest::SetUp();
    SmtSolverReset();
    smt_diag_set(0);
  }
  // Mirrors SetUp in reverse: the solver is reset while the base fixture is still up.
  void TearDown() override {
    SmtSolverReset();
    SmtTest::TearDown();
  }
};

struct DataDeleter {
  void operator()(SmtSolverData *d) const { smt_solver_data_free(d); }
};
using DataOwner = std::unique_ptr<SmtSolverData, DataDeleter>;

// A record holding the atoms as ids 1..n, in order, and a model over them:
// "T", "F" or "-" per atom.
struct Model {
  DataOwner data{smt_solver_data_new()};
  std::vector<int32_t> values;

  Model(const std::vector<const char *> &atoms, const char *assignment) {
    for (const char *a : atoms) {
      SmtPropOwner p = ReadProp(a);
      atom_register(p.get(), data.get());
    }
    data->atom_cnt = data->prop_cnt;
    // One slot more than there are atoms, because ids start at 1 and slot 0 stays -1. "TF-T"
    // becomes {-1, 1, 0, -1, 1}. An assignment shorter than the atom list leaves the rest
    // unassigned; a longer one would write past the end.
    values.assign(static_cast<size_t>(data->atom_cnt) + 1, -1);
    for (size_t i = 0; assignment[i] != '\0'; i++) {
      values[i + 1] = assignment[i] == 'T' ? 1 : assignment[i] == 'F' ? 0 : -1;
    }
  }
  int Check(TheoryConflict *conflict) { return interval_check(data.get(), values.data(), conflict); }
};

// Reads only the first count entries, so an empty core with a null id array gives an empty vector.
std::vector<int32_t> Ids(const TheoryConflict &c) {
  std::vector<int32_t> out;
  for (int32_t k = 0; k < c.count; k++) out.push_back(c.ids[k]);
  return out;
}

// A conflict record holding an id array of its own, so that a refill must
// release it (the leak checker watches).
TheoryConflict Stale() {
  TheoryConflict c;
  // A marker that none of the expected kinds uses: finding 99 after a call means that the record
  // was not written.
  c.kind = 99;
  c.count = 2;
  c.ids = static_cast<int32_t *>(xmalloc(2 * sizeof(int32_t)));
  c.ids[0] = 7;
  c.ids[1] = 8;
  return c;
}

TEST_F(IntervalCheckTest, MissingRecordOrModelIsConsistent) {
  TheoryConflict c = Stale();
  int32_t model[2] = {-1, 1};
  // This atom contradicts itself, so an answer of 1 below can only come from the missing argument.
  Model m({"x < x"}, "T");
  EXPECT_EQ(interval_check(nullptr, model, &c), 1);
  EXPECT_EQ(interval_check(m.data.get(), nullptr, &c), 1);
  EXPECT_EQ(c.kind, 99u);
  EXPECT_EQ(c.count, 2);
  TheoryConflict_clear(&c);
}

TEST_F(IntervalCheckTest, IntegerConflictsAndTheirCores) {
  struct Case {
    const char *name;
    std::vector<const char *> atoms;
    const char *model;
    int want;
    std::vector<int32_t> core;
  };
  // The bounds are worked out by interval arithmetic on integers. With x and y both in 0..3 the
  // product is at most 9, so a product above 9 is a conflict. With x in 0..9, x / 2 is at most 4
  // and cannot exceed 5. When the divisor range is -1..1 it contains zero, and the quotient is
  // left unrefuted. A false x <= 3 counts as x >= 4, which crosses x < 4.
  const Case cases[] = {
      {"BoundsCross", {"x <= 3", "x >= 5"}, "TT", 0, {1, 2}},
      {"FalseAtomsTakenNegated", {"x <= 3", "x < 4"}, "FT", 0, {1, 2}},
      {"Consistent", {"x <= 3", "x >= 1"}, "TT", 1, {}},
      // A false equality adds nothing but is part of what the stage took in;
      // unassigned atoms are not.
      {"FalseEqualityInCore", {"x <= 3", "x = 7", "y = 2", "x >= 5"}, "TF-T", 0, {1, 2, 4}},
      {"UnassignedAtomsIgnored", {"x <= 3", "x >= 5"}, "T-", 1, {}},
      // Adding stops at the first conflict: later atoms are not taken in.
      {"ConflictWhileAdding", {"x = y", "x < y", "z = 1"}, "TTT", 0, {1, 2}},
      // Every atom the stage took in is in the core, also one that could
      // not have contributed.
      {"WholeIntake", {"v = w", "(x * x) < 0", "x >= 0", "a <[fp32] b"}, "TTT-", 0, {1, 2, 3}},
      {"NonlinearProduct", {"(x * y) > 9", "x <= 3", "x >= 0", "y <= 3", "y >= 0"}, "TTTTT", 0, {1, 2, 3, 4, 5}},
      {"QuotientBounded", {"(x / 2) > 5", "x <= 9", "x >= 0"}, "TTT", 0, {1, 2, 3}},
      {"QuotientByRangeWithZero", {"(9 / x) > 100", "x <= 1", "x >= (-1)"}, "TTT", 1, {}},
      // Both looping examples stop at the budget and count as consistent.
      {"CycleBoundedBelowOnly", {"x < y", "y < x", "x >= 0"}, "TTT", 1, {}},
      {"SquareCycle", {"y > (x * x)", "x > y", "x >= 2"}, "TTT", 1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new record per row, so that ids start again at 1 and match the core in the table.
    Model m(c.atoms, c.model);
    TheoryConflict conflict = Stale();
    EXPECT_EQ(m.Check(&conflict), c.want);
    if (c.want == 0) {
      EXPECT_EQ(conflict.kind, static_cast<uint32_t>(THEORY_CONFLICT_INT_INTERVAL));
      EXPECT_EQ(Ids(conflict), c.core);
    } else {
      EXPECT_EQ(conflict.kind, 99u) << "left untouched";
    }
    // Needed on both outcomes: after a conflict the record owns the new core, otherwise still the
    // array from Stale.
    TheoryConflict_clear(&conflict);
    // Without a conflict record the answer is the same.
    EXPECT_EQ(m.Check(nullptr), c.want);
  }
}

TEST_F(IntervalCheckTest, UnassignedFloatingPointAtomsLeaveTheFloatingPointStagesOut) {
  Model m({"x <= 3", "a <[fp32] b", "(a +[fp64] b) =[fp64] c"}, "T--");
  // Makes sure that atoms 2 and 3 really are flagged as floating point, so that the answer below
  // is down to their being unassigned and not to missing flags.
  ASSERT_EQ(m.data->fp_flag[2], 1);
  ASSERT_EQ(m.data->fp_flag[3], 1);
  EXPECT_EQ(m.Check(nullptr), 1);
}

TEST_F(IntervalCheckTest, AtomChoice) {
  struct Case {
    const char *name;
    SmtProp *atom;
    int want;
  };
  // release() gives both terms up to the new proposition, which the loop below frees at the end of
  // its row.
  auto atom = [](int32_t kind, int32_t op, const char *l, const char *r) {
    SmtTermOwner a = ReadTerm(l);
    SmtTermOwner b = ReadTerm(r);
    return SmtPropAtom(kind, op, a.release(), b.release());
  };
  // One usable side is enough: f(a) = 4 is taken because of the 4, while f(a) = g(b) is not. A
  // floating-point operator rules the atom out even between plain variables, and so does a
  // definition whose left side is a function application.
  const Case cases[] = {
      {"Equality", atom(SMTAT_PROP_EQ, SMT_EQ, "x", "y"), 1},
      {"Comparison", atom(SMTAT_PROP_LIA, SMT_LT, "x", "3"), 1},
      {"LinearDefinition", atom(SMTAT_PROP_LIA_EQ, SMT_EQ, "(x + y)", "v"), 1},
      {"NonlinearDefinition", atom(SMTAT_PROP_NIA_EQ, SMT_EQ, "(x * y)", "v"), 1},
      {"Negation", atom(SMTAT_PROP_LIA, SMT_LE, "(-x)", "f(a)"), 1},
      {"FunctionDefinition", atom(SMTAT_PROP_UF_EQ, SMT_EQ, "f(x)", "v"), 0},
      {"Fp32Comparison", atom(SMTAT_PROP_LIA, SMT_FP32_LT, "x", "y"), 0},
      {"Fp64Equality", atom(SMTAT_PROP_EQ, SMT_FP64_EQ, "x", "y"), 0},
      {"RightSideDecides", atom(SMTAT_PROP_EQ, SMT_EQ, "f(a)", "4"), 1},
      {"RightSideVariable", atom(SMTAT_PROP_LIA, SMT_LT, "(a +[fp32] b)", "c"), 1},
      {"NoIntegerSide", atom(SMTAT_PROP_EQ, SMT_EQ, "f(a)", "g(b)"), 0},
      {"NumberedVariables", atom(SMTAT_PROP_EQ, SMT_EQ, "VAR_1", "VAR_2"), 0},
      {"Connective", SmtPropNot(atom(SMTAT_PROP_LIA, SMT_LT, "x", "3")), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_int_interval_atom(c.atom), c.want);
    SmtPropFree(c.atom);
  }
  EXPECT_EQ(is_int_interval_atom(nullptr), 0);
}

// The answer is 1 for fp32, 2 for fp64 and 0 for a term that shows no format. A conversion counts
// by its result, so fp32_to_fp64(a) gives 2; a bare variable or integer gives 0.
TEST_F(IntervalCheckTest, TermPrecision) {
  struct Case {
    const char *term;
    int want;
  };
  const Case cases[] = {
      {"(a +[fp32] b)", 1},         {"(-[fp32] a)", 1},         {"real2float32(1.5)", 1},
      {"Z_to_fp32(n)", 1},          {"(a *[fp64] b)", 2},       {"(sqrt[fp64] a)", 2},
      {"real2float64(2.0)", 2},     {"Z_to_fp64(n)", 2},        {"fp32_to_fp64(a)", 2},
      {"f(a)", 0},                  {"x", 0},                   {"3", 0},
      {"(x + 1)", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.term);
    SmtTermOwner t = ReadTerm(c.term);
    EXPECT_EQ(fp_term_precision(t.get()), c.want);
  }
  EXPECT_EQ(fp_term_precision(nullptr), 0);
}

TEST_F(IntervalCheckTest, ConflictCore) {
  Model m({"x = 1", "x = 2", "x = 3", "x = 4", "x = 5"}, "TF-TT");
  // The mark arrays are indexed by atom id, with slot 0 unused. The core is the union of the
  // marked ids that have a value: atom 2 is false and still counts, atom 3 is marked but
  // unassigned and drops out, atom 4 has a value but no mark.
  const uint8_t used_int[6] = {0, 1, 0, 1, 0, 0};
  const uint8_t used32[6] = {0, 0, 1, 0, 0, 0};
  const uint8_t used64[6] = {0, 0, 0, 0, 0, 1};
  const uint8_t none[6] = {0, 0, 0, 0, 0, 0};
  struct Case {
    const char *name;
    const uint8_t *a, *b, *c;
    uint32_t kind;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {"IntegerOnly", used_int, nullptr, nullptr, 3, {1}},  // 3 is unassigned
      {"IntegerAndFp32", used_int, used32, nullptr, 4, {1, 2}},
      {"AllThree", used_int, used32, used64, 5, {1, 2, 5}},
      {"NothingUsed", none, nullptr, nullptr, 3, {}},
      {"NoArrays", nullptr, nullptr, nullptr, 4, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TheoryConflict conflict = Stale();
    interval_conflict_core(m.data.get(), m.values.data(), c.a, c.b, c.c, c.kind, &conflict);
    EXPECT_EQ(conflict.kind, c.kind);
    EXPECT_EQ(Ids(conflict), c.want);
    // An empty core leaves a null pointer, not a zero-length array.
    if (c.want.empty()) {
      EXPECT_EQ(conflict.ids, nullptr);
    }
    TheoryConflict_clear(&conflict);
  }
  interval_conflict_core(m.data.get(), m.values.data(), used_int, used32, used64, 5, nullptr);
}

// The driver with the interval check as the last theory: nonlinear products
// and quotients are bounded; climbing cycles end as unknown.
TEST_F(IntervalCheckTest, ThroughTheSolver) {
  struct Case {
    const char *formula;
    int answer;
  };
  // An answer of 0 means refuted and 1 means not refuted, which covers satisfiable formulas and
  // those the check gives up on. In the disjunction row both branches have to fail before the
  // answer can be 0. The last row stays open because a negative product, such as -1, meets both of
  // its parts.
  const Case cases[] = {
      {"(x >= 2 /\\ (x <= 3 /\\ (x * x) > 9))", 0},
      {"(((x * y) > 10 /\\ (x <= 3 /\\ x >= 0)) /\\ (y <= 3 /\\ y >= 0))", 0},
      {"((x * y) = 0 /\\ (x >= 1 /\\ y >= 1))", 0},
      {"((x / 2) > 5 /\\ (x <= 9 /\\ x >= 0))", 0},
      {"(((x * x) < 0 \\/ (y * y) < 0) /\\ (x >= 0 /\\ y >= 0))", 0},
      {"((x * x) = 4 /\\ x >= 0)", 1},
      {"((9 / x) > 100 /\\ (x <= 1 /\\ x >= (-1)))", 1},
      {"(x < y /\\ y < x)", 0},  // Fourier-Motzkin decides it first
      {"(y > (x * x) /\\ (x > y /\\ x >= 2))", 1},
      {"((x * y) <= SMT_INT8_MAX /\\ ((x * y) >= 128 \\/ (x * y) < 0))", 1},
  };
  // Both modes have to agree on every row, and each run parses the formula afresh.
  for (int mode : {0, 1}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.formula << " mode " << mode);
      SmtPropOwner p = ReadProp(c.formula);
      EXPECT_EQ(smt_solver(p.get(), mode), c.answer);
    }
  }
}

}  // namespace
