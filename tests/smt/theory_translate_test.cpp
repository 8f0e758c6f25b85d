/*
 * Tests the translation of atoms into the two forms the theory procedures work on. Arithmetic
 * atoms become coefficient rows, in an integer, a rational and a 64-bit variant, and equations
 * become nodes of name ids for the function side. A row holds the constant and then one
 * coefficient per variable, and states that their sum is at most, below or equal to zero. Currying
 * adds names to the table without adding columns, so the name table and the variable count grow
 * apart. Failing translations run in a child process, where the printed message can be captured.
 */
#include "smt/theory_translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

// Builds a record by hand with x, y, a and f_e1 as ids 1 to 4. The expected rows and nodes in the
// tests depend on this order.
class TranslateTest : public SmtTest {
 protected:
  void SetUp() override {
    SmtTest::SetUp();
    d_ = smt_solver_data_new();
    for (const char *v : {"x", "y", "a", "f_e1"}) AddVar(v);
    // The array is indexed by id with slot 0 unused, while names_ starts at 0, hence the i - 1. It
    // can be built only after all variables are added, because its size comes from their count.
    d_->var_names = static_cast<char **>(xmalloc(sizeof(char *) * (d_->var_cnt + 1)));
    d_->var_names[0] = nullptr;
    for (int32_t i = 1; i <= d_->var_cnt; i++) d_->var_names[i] = xstrdup(names_[i - 1].c_str());
    d_->name_table_size = d_->var_cnt;
    // With one name already counted, the next generated one is f_e2 and cannot clash with the
    // variable f_e1.
    d_->fe_cnt = 1;  // f_e1 came from an earlier currying
  }
  void TearDown() override {
    smt_solver_data_free(d_);
    SmtTest::TearDown();
  }
  // The id is incremented before use, so the first variable gets 1 and column 0 stays free for the
  // constant.
  void AddVar(const char *name) {
    SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
    r->name = xstrdup(name);
    r->id = ++d_->var_cnt;
    smt_table_insert(d_->var_table, name, r);
    names_.push_back(name);
  }
  // A GMP row as "c0 c1 ... cn"; "null" for none. Releases the row.
  std::string Row(mpz_t *row) {
    if (row == nullptr) return "null";
    std::string s;
    for (int32_t i = 0; i <= d_->var_cnt; i++) {
      // With a null buffer GMP allocates the string itself, with malloc by default, so the caller
      // frees it. The full decimal text is needed because 18446744073709551615 does not fit a
      // signed 64-bit integer.
      char *t = mpz_get_str(nullptr, 10, row[i]);
      s += (i ? " " : "") + std::string(t);
      free(t);
    }
    mpz_vec_free(row, d_->var_cnt);
    return s;
  }
  std::string Row64(int64_t *row) {
    if (row == nullptr) return "null";
    std::string s;
    for (int32_t i = 0; i <= d_->var_cnt; i++) s += (i ? " " : "") + std::to_string(row[i]);
    free(row);
    return s;
  }
  SmtSolverData *d_ = nullptr;
  std::vector<std::string> names_;
};

TEST_F(TranslateTest, AtomRows) {
  struct Case {
    const char *atom;
    const char *integer, *rational, *int64;
  };
  // Entries: constant, x, y, a, f_e1.
  const Case cases[] = {
      {"x < y", "1 1 -1 0 0", "0 1 -1 0 0", "1 1 -1 0 0"},
      {"x >= 3", "3 -1 0 0 0", "3 -1 0 0 0", "3 -1 0 0 0"},
      {"x > y", "1 -1 1 0 0", "0 -1 1 0 0", "1 -1 1 0 0"},
      {"x = y", "0 1 -1 0 0", "0 1 -1 0 0", "0 1 -1 0 0"},
      {"(2 * x) <= 0", "0 2 0 0 0", "0 2 0 0 0", "0 2 0 0 0"},
      {"(x * 2) <= 0", "0 2 0 0 0", "0 2 0 0 0", "0 2 0 0 0"},
      {"((1 + 1) * x) <= 0", "0 2 0 0 0", "0 2 0 0 0", "0 2 0 0 0"},
      {"(x * y) <= 0", "null", "null", "null"},
      {"(-(x - a)) <= 5", "-5 -1 0 1 0", "-5 -1 0 1 0", "-5 -1 0 1 0"},
      {"x <= 18446744073709551615", "-18446744073709551615 1 0 0 0",
       "-18446744073709551615 1 0 0 0", "error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.atom);
    SmtPropOwner p = ReadProp(c.atom);
    // Over the integers x < y becomes x - y + 1 <= 0, giving "1 1 -1 0 0". The rational row leaves
    // the constant at 0, and the strictness is carried by the relation from lra_relation instead.
    EXPECT_EQ(Row(prop_trans_coef_gmp(p.get(), d_)), c.integer);
    EXPECT_EQ(Row(prop_trans_coef_lra_gmp(p.get(), d_)), c.rational);
    // The 64-bit row cannot hold this constant. That call prints an error, so it is covered in the
    // Errors test.
    if (std::string(c.int64) != "error") {
      EXPECT_EQ(Row64(prop_trans_coef(p.get(), d_)), c.int64);
    }
  }
  EXPECT_EQ(lra_relation(SMT_LT), kFmeLt);
  // A >= has its sides swapped in the row, x >= 3 becoming 3 - x <= 0, so its relation is the same
  // as for <=.
  EXPECT_EQ(lra_relation(SMT_GE), kFmeLe);
  EXPECT_EQ(lra_relation(SMT_EQ), kFmeEq);
}

TEST_F(TranslateTest, Errors) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *out;
  };
  const Case cases[] = {
      {"Overflow64",
       [&] { free(prop_trans_coef(ReadProp("x <= 18446744073709551615").get(), d_)); },
       "error in term_coef_trans, const overflow for signed lia coefficient\n"},
      // 1708606335 * 16843009 * 641 is 2^64 - 1: the product must not wrap
      // to -1 in the 64-bit row.
      {"ProductOverflow64",
       [&] {
         // Each factor fits in 64 bits by itself, so only a check on the multiplication can catch
         // this case.
         free(prop_trans_coef(ReadProp("(1708606335 * (16843009 * (641 * x))) >= 1").get(), d_));
       },
       "error in term_coef_trans, const overflow for signed lia coefficient\n"},
      {"UnknownVariable",
       [&] { mpz_vec_free(prop_trans_coef_gmp(ReadProp("z <= 1").get(), d_), d_->var_cnt); },
       "error in term_coef_trans_gmp, null hash_val\n"},
      {"Division",
       [&] { mpz_vec_free(prop_trans_coef_gmp(ReadProp("(x / 2) <= 1").get(), d_), d_->var_cnt); },
       "error in term_coef_trans_gmp, invalid lia_op\n"},
      {"PropType",
       [&] { mpz_vec_free(prop_trans_coef_gmp(ReadProp("P1").get(), d_), d_->var_cnt); },
       "error in prop_trans_coef_gmp, invalid prop type\n"},
      {"UfNoVariable",
       [&] {
         // Both sides are applications, so neither is a plain name that could stand for the
         // result. The terms are released into the atom, which SmtPropFree then disposes of.
         SmtProp *p = SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, ReadTerm("UF(x, y)").release(),
                                  ReadTerm("UF(x, a)").release());
         free(prop_trans_EquationNode(p, d_));
         SmtPropFree(p);
       },
       "error in prop_trans_EquationNode, invalid uf_prop\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The child prints the message first and then the status, so the expected output is the
    // message followed by -1.
    ChildResult r = RunInChild([&] { printf("%d\n", GuardedStatus(c.run)); });
    EXPECT_EQ(r.out, std::string(c.out) + "-1\n");
  }
}

TEST_F(TranslateTest, EquationNodes) {
  EquationNode *e = prop_trans_EquationNode(ReadProp("x = y").get(), d_);
  // A plain equality keeps its two ids in a and c and marks b with -1. For an application, as in
  // UF(x, a) = f_e1 below, a is the function, b the argument and c the result: 1, 3, 4.
  EXPECT_EQ((std::vector<int32_t>{e->a, e->b, e->c}), (std::vector<int32_t>{1, -1, 2}));
  free(e);
  SmtPropOwner def(SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, ReadTerm("UF(x, a)").release(), ReadTerm("f_e1").release()));
  e = prop_trans_EquationNode(def.get(), d_);
  EXPECT_EQ((std::vector<int32_t>{e->a, e->b, e->c}), (std::vector<int32_t>{1, 3, 4}));
  free(e);
}

// Currying gives new names ids above the name table while rows keep the
// variable count's n + 1 entries.
TEST_F(TranslateTest, CurryingGrowsTheNameTable) {
  SmtPropOwner atom(SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, ReadTerm("g(x, y)").release(), ReadTerm("a").release()));
  SmtPropOwner curried(theory_currfy_atom(atom.get(), d_));
  EXPECT_EQ(d_->var_cnt, 4);
  // g(x, y) takes three new names: g as id 5, f_e2 for g applied to x, and f_e3 for f_e2 applied
  // to y. The atom itself shrinks to f_e3 = a, the pair 7 and 3 checked below.
  EXPECT_EQ(d_->name_table_size, 7);  // g, f_e2, f_e3
  EXPECT_EQ(curried->kind, SMTAT_PROP_EQ);
  for (int32_t i = 5; i <= 7; i++) ASSERT_NE(d_->var_names[i], nullptr) << i;
  EXPECT_STREQ(d_->var_names[5], "g");
  EquationNode *e = prop_trans_EquationNode(curried.get(), d_);
  EXPECT_EQ(e->b, -1);
  EXPECT_EQ(e->c, 3);  // a
  EXPECT_EQ(e->a, 7);  // the outer application
  free(e);
  // A second atom: its names come after the first one's.
  SmtPropOwner atom2(SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, ReadTerm("h(y)").release(), ReadTerm("x").release()));
  SmtPropOwner curried2(theory_currfy_atom(atom2.get(), d_));
  // h(y) needs only two names, h and one application, so the table goes from 7 to 9.
  EXPECT_EQ(d_->name_table_size, 9);
  EXPECT_EQ(d_->var_cnt, 4);
  EXPECT_EQ(Row(prop_trans_coef_gmp(ReadProp("x < y").get(), d_)), "1 1 -1 0 0");
}

TEST_F(TranslateTest, ListTranslation) {
  // Atoms 1..3: x < y (true), x = y (false), x <= a (unassigned).
  const char *texts[] = {"x < y", "x = y", "x <= a"};
  SmtPropList *list = smt_prop_list_new();
  int32_t ids[3];
  // Pushing puts an atom at the front, so going backwards leaves the list in the order of texts.
  // The atoms are registered in reverse as well, which is why the model is filled through ids.
  for (int i = 2; i >= 0; i--) {
    SmtPropOwner p = ReadProp(texts[i]);
    ids[i] = atom_register(p.get(), d_);
    list = smt_prop_list_push(list, p.release());
  }
  std::vector<int32_t> model(d_->prop_cnt + 1, -1);
  model[ids[0]] = 1;
  model[ids[1]] = 0;
  InequListGmp *eqs = InequListGmp_new(), *ineqs = InequListGmp_new();
  // An unassigned atom is translated here as if it were true, whereas initCombineData leaves it
  // out. A caller that wants only assigned atoms has to filter the list first.
  EXPECT_EQ(proplist_trans_coef_gmp(list, d_, model.data(), &eqs, &ineqs), 0);
  EXPECT_EQ(eqs->next, nullptr);  // the false equality is dropped
  std::vector<std::string> rows;
  for (InequListGmp *r = ineqs; r->next != nullptr; r = r->next) {
    std::string s;
    for (int32_t i = 0; i <= d_->var_cnt; i++) s += (i ? " " : "") + std::to_string(mpz_get_si(r->vec[i]));
    rows.push_back(s);
  }
  // Newest first: the unassigned x <= a unchanged, then x < y.
  EXPECT_EQ(rows, (std::vector<std::string>{"0 1 0 -1 0", "1 1 -1 0 0"}));
  free_InequList_gmp(eqs, d_->var_cnt);
  free_InequList_gmp(ineqs, d_->var_cnt);
  SmtPropListFree(list);
}

}  // namespace
