/*
 * Checks the record the solver keeps for one formula: the key texts of its atoms, the numbering of
 * atoms and variables, the extra atoms made for integer equalities, and the release of its lists.
 * Formulas are written as printed text, read into propositions and, where a test needs a filled
 * record, run through preprocessing into it. Atom ids start at 1 and index the record's parallel
 * arrays, which the tests then read directly. Calls that print or end the check run in a child
 * process, whose output is compared as text.
 */
#include "smt/smt_solver_data.h"

#include <gtest/gtest.h>

#include "smt/smt_preprocess.h"
#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

// Gives each test a fresh record, made after the base set-up and freed before the base tear-down.
class SmtSolverDataTest : public SmtTest {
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

// An integer equality with an application side is keyed as the purification
// leaves it: an application atom.
std::string AtomText(const char *printed) {
  SmtPropOwner p = ReadProp(printed);
  // The reader makes every equality an SMTAT_PROP_EQ, so the kind is changed by hand here.
  // "f(a,g(b)) = true" becomes an application atom; "real2float32(a) = b" does not, because its
  // left side has an fp class.
  if (p->kind == SMTAT_PROP_EQ && p->op == SMT_EQ && term_fp_class(p->term1) == 0 &&
      term_fp_class(p->term2) == 0 &&
      (p->term1->kind == SMT_UFTerm || p->term2->kind == SMT_UFTerm)) {
    p->kind = SMTAT_PROP_UF_EQ;
  }
  return Owned(AtomicProp_str(p.get()));
}

TEST_F(SmtSolverDataTest, FreshRecord) {
  EXPECT_NE(d->var_table, nullptr);
  EXPECT_NE(d->atom_table, nullptr);
  // An empty list is one sentinel node with a null prop, not a null pointer.
  EXPECT_EQ(d->uf_purify_list->next, nullptr);
  EXPECT_EQ(d->uf_purify_list->prop, nullptr);
  EXPECT_EQ(d->tseitin_list->next, nullptr);
  EXPECT_EQ(d->int8_max_id, -1);
  EXPECT_EQ(d->int64_max_id, -1);
  EXPECT_EQ(d->prop_cnt, 0);
  EXPECT_EQ(d->atoms, nullptr);
  smt_solver_data_set_mode(d, 1);
  EXPECT_EQ(d->mode, 1);
  // Both functions must accept a null record.
  smt_solver_data_set_mode(nullptr, 1);
  smt_solver_data_free(nullptr);
}

TEST_F(SmtSolverDataTest, KeyTexts) {
  struct Case {
    const char *atom;
    const char *key;
  };
  // Key texts drop the spaces around binary operators. A product or quotient standing alone on a
  // side also loses its parentheses, so "(2 * x) <= 3" gives "2*x<=3", while sums, differences and
  // unary terms keep theirs.
  const Case cases[] = {
      {"x <= (y + 1)", "x<=(y+1)"},
      {"(2 * x) <= 3", "2*x<=3"},
      {"(-a) = b", "(-a)=b"},
      {"(x - 1) >= (y / 2)", "(x-1)>=y/2"},
      {"x <[fp32] y", "x<[fp32]y"},
      {"(abs[fp32] x) <=[fp32] y", "(abs[fp32] x)<=[fp32]y"},
      {"(-[fp64] x) >[fp64] (sqrt[fp64] y)", "(-[fp64]x)>[fp64](sqrt[fp64] y)"},
      {"(a +[fp32] b) = c", "(a+[fp32]b)=c"},
      {"a =[fp64] b", "a=[fp64]b"},
      {"real2float32(a) = b", "real2float32(a)=b"},
      {"f(a,g(b)) = true", "f(a,g(b))=true"},
      // An integer comparison with an fp side is written as floating point.
      {"FLOAT32_MAX > x", "FLOAT32_MAX>x"},
      // Nested products and quotients keep their grouping.
      {"((a / b) / c) = d", "(a/b)/c=d"},
      {"(a / (b / c)) = d", "a/(b/c)=d"},
      {"((a * b) / c) = d", "(a*b)/c=d"},
      {"(a * (b / c)) = d", "a*(b/c)=d"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.atom);
    EXPECT_EQ(AtomText(c.atom), c.key);
  }
}

TEST_F(SmtSolverDataTest, KeyTextsOfApplications) {
  SmtUFApp *nullary = SmtUFAppNew("f", 0);
  // The key of an application without arguments ends at the opening parenthesis, which still sets
  // it apart from a variable f.
  EXPECT_EQ(Owned(UFterm_str(nullary)), "f(");
  SmtUFAppFree(nullary);
  SmtTermOwner app = ReadTerm("P((a +[fp32] b),x,g(y))");
  EXPECT_EQ(Owned(UFterm_str(app->uf)), "P((a+[fp32]b),x,g(y))");
  EXPECT_EQ(Owned(FpTerm_str(app.get())), "P((a+[fp32]b),x,g(y))");
  EXPECT_EQ(Owned(FpTerm_str(nullptr)), "null");
  // Names holding the texts' own punctuation are escaped.
  SmtTermOwner odd(SmtTermVar("a+b"));
  EXPECT_EQ(Owned(LiaTerm_str(odd.get())), "a\\+b");
  // Built by constructor, because the reader would end the name at its first parenthesis. The
  // name's parentheses and comma are escaped and its quotes are not; the bare '(' at the end opens
  // the argument list.
  SmtTermOwner lit(SmtTermApp(SmtUFAppNew("str(\"x,y\")", 1, SmtTermVar("p"))));
  EXPECT_EQ(Owned(UFterm_str(lit->uf)), "str\\(\"x\\,y\"\\)(p)");
}

// Atoms with equal key texts share one id, so two different atoms with the same key would be
// solved as one.
TEST_F(SmtSolverDataTest, DifferentTermsGetDifferentKeys) {
  struct Pair {
    const char *a, *b;
  };
  const Pair pairs[] = {
      {"P((a +[fp32] b)) = true", "P((c -[fp32] d)) = true"},
      {"(a / (b / c)) = d", "((a / b) / c) = d"},
      {"(a * (b / c)) = d", "((a * b) / c) = d"},
      {"((a * b) * c) = d", "(a * (b * c)) = d"},
      {"f() = x", "f(x) = x"},
      {"f(a,b) = x", "f(a) = b"},
  };
  for (const Pair &p : pairs) {
    SCOPED_TRACE(std::string(p.a) + " vs " + p.b);
    EXPECT_NE(AtomText(p.a), AtomText(p.b));
  }
  // A variable named like a composite text.
  SmtPropOwner plain = ReadProp("(a + b) = c");
  // Without escaping, both sides would print as "(a+b)=c".
  SmtPropOwner named(SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, SmtTermVar("(a+b)"), SmtTermVar("c")));
  EXPECT_NE(Owned(AtomicProp_str(plain.get())), Owned(AtomicProp_str(named.get())));
  SmtPropOwner nullary(SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, SmtTermApp(SmtUFAppNew("f", 0)),
                                   SmtTermVar("x")));
  // The application above prints its left side as "f(", exactly this variable's name, so only the
  // escape keeps the two apart.
  SmtPropOwner paren(SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, SmtTermVar("f("), SmtTermVar("x")));
  EXPECT_NE(Owned(AtomicProp_str(nullary.get())), Owned(AtomicProp_str(paren.get())));
  SmtPropOwner num = ReadProp("x = 12");
  // The reader turns digits into a constant, so a variable named 12 has to be built by hand.
  SmtPropOwner numvar(SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, SmtTermVar("x"), SmtTermVar("12")));
  EXPECT_NE(Owned(AtomicProp_str(num.get())), Owned(AtomicProp_str(numvar.get())));
}

TEST_F(SmtSolverDataTest, FpClass) {
  struct Case {
    const char *term;
    int cls;
  };
  // Class 2 is fp32, 3 is fp64 and 0 is neither. A conversion is classed by its result, so
  // fp32_to_fp64 is 3, and the FLOAT limits are bare variables known by name alone.
  const Case cases[] = {
      {"(a +[fp32] b)", 2}, {"(abs[fp64] a)", 3},   {"real2float32(r)", 2}, {"Z_to_fp32(z)", 2},
      {"real2float64(r)", 3}, {"Z_to_fp64(z)", 3}, {"fp32_to_fp64(x)", 3}, {"FLOAT32_MIN", 2},
      {"FLOAT32_MAX", 2},   {"FLOAT64_MIN", 3},    {"FLOAT64_MAX", 3},    {"(x + 1)", 0},
      {"f(x)", 0},          {"x", 0},              {"3", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(term_fp_class(ReadTerm(c.term).get()), c.cls);
  }
  EXPECT_EQ(term_fp_class(nullptr), 0);
}

// Each atom breaks a rule of the text functions: an operator or a side that does not fit the
// atom's kind, or a proposition that is no atom. The function prints its message and ends the
// check.
TEST_F(SmtSolverDataTest, TextFailuresEndTheCheck) {
  struct Case {
    const char *name;
    std::function<SmtProp *()> build;
    const char *out;
  };
  const Case cases[] = {
      {"EqInLia", [] { return SmtPropAtom(SMTAT_PROP_LIA, SMT_EQ, SmtTermVar("x"), SmtTermVar("y")); },
       "error in AtomicProp_str, SMT_EQ should't occur in case SMTAT_PROP_LIA\n"},
      {"LiaOperator", [] { return SmtPropAtom(SMTAT_PROP_LIA, SMT_ADD, SmtTermVar("x"), SmtTermVar("y")); },
       "error in AtomicProp_str, invalid SMTAT_PROP_LIA operator 1\n"},
      {"UfSide", [] { return SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, SmtTermConst(1), SmtTermVar("y")); },
       "error in AtomicProp_str, invalid SMTAT_PROP_UF_EQ prop\n"},
      {"Kind", [] { return SmtPropVar(3); }, "error in AtomicProp_str, invalid input type\n"},
      {"LiaKind", [] { return ReadProp("f(x) <= y").release(); }, "invalid type in LiaTerm_str\n"},
      {"LiaBinaryOp",
       [] {
         // An fp32 operator inside an integer term; the 5 in the message is the value of
         // SMT_FP32_ADD.
         return SmtPropAtom(SMTAT_PROP_LIA, SMT_LE,
                            SmtTermBin(SMT_LiaBTerm, SMT_FP32_ADD, SmtTermVar("x"), SmtTermVar("y")),
                            SmtTermVar("z"));
       },
       "invalide binary op : 5\n"},
      {"FpKind", [] { return ReadProp("(x + 1) <[fp32] y").release(); },
       "invalid type in FpTerm_str\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      SmtPropOwner p(c.build());
      // The guard turns the ended check into status -1, printed after the message; the free is
      // reached only if a text comes back.
      printf("%d\n", GuardedStatus([&] { free(AtomicProp_str(p.get())); }));
    });
    EXPECT_EQ(r.out, std::string(c.out) + "-1\n");
  }
}

// Builds the record for a formula the way the driver does.
SmtProp *Preprocess(const char *text, SmtSolverData *d) {
  // The order matters: equalities with an fp side must be marked before smt_preprocess numbers the
  // atoms, or they would count as integer equalities and be split. The simplified copy is handed
  // over to smt_preprocess, while the proposition read from the text is freed here.
  SmtPropOwner p = ReadProp(text);
  SmtPropOwner s(prop_simplify(p.get()));
  prop_fp_op_mark(s.get());
  return smt_preprocess(s.release(), d);
}

// Gives the printed form, with spaces, not the key text.
std::string AtomOf(SmtSolverData *d, int32_t id) { return Text(d->atoms[id]); }

TEST_F(SmtSolverDataTest, AtomIdsFollowFirstOccurrence) {
  SmtPropOwner f(Preprocess("((x <= y /\\ y <= z) \\/ (NOT x <= y))", d));
  // The second x <= y has the key of the first and so takes id 1 again; only y <= z gets a new
  // one.
  EXPECT_EQ(Text(f.get()), "((P1 /\\ P2) \\/ (NOT P1))");
  EXPECT_EQ(d->atom_cnt, 2);
  EXPECT_EQ(AtomOf(d, 1), "x <= y");
  EXPECT_EQ(AtomOf(d, 2), "y <= z");
}

TEST_F(SmtSolverDataTest, FirstOccurrenceIsTheCopyKept) {
  // Two kinds with the same text share one id; the copy kept is the first met.
  SmtPropOwner f(SmtPropBin(
      SMT_AND, SmtPropAtom(SMTAT_PROP_LIA_EQ, SMT_EQ, SmtTermVar("x"), SmtTermVar("y")),
      SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, SmtTermVar("x"), SmtTermVar("y"))));
  // Called directly rather than through Preprocess, so the two kinds reach it as built.
  prop_abstract(f.get(), d);
  EXPECT_EQ(Text(f.get()), "(P1 /\\ P1)");
  EXPECT_EQ(d->atoms[1]->kind, SMTAT_PROP_LIA_EQ);
}

TEST_F(SmtSolverDataTest, SplitAtomsOfIntegerEqualities) {
  SmtPropOwner f(Preprocess("(x = y /\\ x > y)", d));
  EXPECT_EQ(d->atom_cnt, 3);
  // Equality 1 is linked to the atoms for its two strict orders. The formula already has x > y as
  // atom 2; x < y is missing, so it is added as atom 3 and marked hidden.
  EXPECT_EQ(d->greater[1], 2);
  EXPECT_EQ(d->less[1], 3);
  EXPECT_EQ(d->hidden[2], 0) << "an existing x > y is reused without hiding it";
  EXPECT_EQ(d->hidden[3], 1);
  EXPECT_EQ(AtomOf(d, 3), "x < y");
}

TEST_F(SmtSolverDataTest, NoSplitAtoms) {
  const char *formulas[] = {
      "x =[fp32] y",                 // fp operator
      "real2float64(a) = b",         // fp side (marked to =[fp64])
      "P(x) = true",                 // the encoding of predicates
      "f(x) = y",                    // application side
  };
  for (const char *text : formulas) {
    SCOPED_TRACE(text);
    // A record for each formula, so that ids start at 1 again and no atom carries over.
    SmtSolverData *own = smt_solver_data_new();
    SmtPropOwner f(Preprocess(text, own));
    for (int32_t i = 1; i <= own->atom_cnt; i++) {
      EXPECT_EQ(own->greater[i], 0);
      EXPECT_EQ(own->hidden[i], 0);
    }
    smt_solver_data_free(own);
  }
  // An fp-class side without an fp operator is skipped as well.
  SmtPropOwner raw(SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, SmtTermVar("FLOAT32_MAX"), SmtTermVar("x")));
  int32_t n = atom_register(raw.get(), d);
  // The operator is the plain SMT_EQ, but FLOAT32_MAX has class 2, so no atoms are added and
  // prop_cnt stays 1.
  diseq_split_atoms_add(raw.get(), d, n);
  EXPECT_EQ(d->prop_cnt, 1);
  EXPECT_EQ(d->fp_flag[1], 1);
}

TEST_F(SmtSolverDataTest, AtomRegisterGrowsEveryArray) {
  SmtPropOwner a = ReadProp("x <= y");
  SmtPropOwner b = ReadProp("x <[fp32] y");
  EXPECT_EQ(atom_register(a.get(), d), 1);
  EXPECT_EQ(atom_register(b.get(), d), 2);
  // Registering the same atom again returns its old id and adds nothing, which is why prop_cnt is
  // 2 after three calls.
  EXPECT_EQ(atom_register(a.get(), d), 1);
  EXPECT_EQ(d->prop_cnt, 2);
  EXPECT_EQ(d->fp_flag[1], 0);
  EXPECT_EQ(d->fp_flag[2], 1);
  EXPECT_EQ(d->hidden[2], 0);
  EXPECT_EQ(d->greater[2], 0);
  EXPECT_EQ(d->split_done[2], 0);
  EXPECT_EQ(AtomOf(d, 2), "x <[fp32] y");
  // Set by hand, because these atoms were registered directly and not by preprocessing.
  d->atom_cnt = 2;
  diseq_split_atoms_all(d);  // no equalities: nothing changes
  EXPECT_EQ(d->prop_cnt, 2);
}

TEST_F(SmtSolverDataTest, VariableNameTable) {
  SmtPropOwner f(Preprocess("f((x + 1)) = y", d));
  // Stops the test here on a wrong size, before the names are read by index. The middle name,
  // v_a1, is the variable that purification puts in place of x + 1.
  ASSERT_EQ(d->name_table_size, 3);
  EXPECT_STREQ(d->var_names[1], "x");
  EXPECT_STREQ(d->var_names[2], "v_a1");
  EXPECT_STREQ(d->var_names[3], "y");
  ChildResult r = RunInChild([&] {
    print_var_table(d);
    print_var_name_table(d);
    // The list ends in a node with a null prop, for which nothing is printed.
    SmtPropList sentinel{nullptr, nullptr};
    SmtPropOwner a = ReadProp("x <= y");
    SmtPropList one{a.get(), &sentinel};
    print_prop_list(&one);
  });
  std::string table = "VarName : x\nVarId : 1\nVarName : v_a1\nVarId : 2\nVarName : y\nVarId : 3\n";
  // Both table functions print the same lines for this record, hence the table twice.
  EXPECT_EQ(r.out, table + table + "prop : x<=y\n");
}

TEST_F(SmtSolverDataTest, MissingVariableEndsTheCheck) {
  ChildResult r = RunInChild([&] {
    SmtPropOwner p = ReadProp("q <= 1");
    // The record is fresh, so its var_table has no entry for q.
    printf("%d\n", GuardedStatus([&] { var_name_table_build(p.get(), d); }));
  });
  EXPECT_EQ(r.out, "variable: q isn't in var_table\n-1\n");
}

TEST_F(SmtSolverDataTest, UnknownAtomEndsTheCheck) {
  ChildResult r = RunInChild([&] {
    SmtPropOwner p = ReadProp("q <= 1");
    // Makes room for id 1 without registering an atom, so the lookup fails on the missing atom and
    // not on missing arrays.
    smt_atom_arrays_ensure(d, 1);
    printf("%d\n", GuardedStatus([&] { init_propvar(p.get(), d); }));
  });
  EXPECT_EQ(r.out,
            "error in init_propvar, every atomic prop should have be stored in this stage\n-1\n");
}

TEST_F(SmtSolverDataTest, ClauseListFree) {
  // The new nodes go in front of the record's own first node, which stays last in the list.
  SmtClauseNode *list = d->tseitin_list;
  for (int i = 0; i < 3; i++) {
    SmtClauseNode *n = static_cast<SmtClauseNode *>(xmalloc(sizeof(SmtClauseNode)));
    n->count = 2;
    n->lits = static_cast<int32_t *>(xmalloc(3 * sizeof(int32_t)));
    n->next = list;
    list = n;
  }
  d->tseitin_list = list;  // freed with the record (LeakSanitizer watches)
  // A list freed alone gives back its nodes and their literal rows.
  const long long before = HeldBytes();
  SmtClauseNode *own = nullptr;
  for (int i = 0; i < 2; i++) {
    SmtClauseNode *n = static_cast<SmtClauseNode *>(xmalloc(sizeof(SmtClauseNode)));
    n->count = 1;
    // The first node made has no literal row, so the release must cope with null as well.
    n->lits = i == 0 ? nullptr : static_cast<int32_t *>(xmalloc(2 * sizeof(int32_t)));
    n->next = own;
    own = n;
  }
  const long long held = HeldBytes();
  clause_list_free(own);
  // A negative count means that held bytes cannot be measured in this build; the list is still
  // freed, but the amounts are not compared.
  if (before >= 0) {
    EXPECT_GT(held, before);
    EXPECT_EQ(HeldBytes(), before);
  }
}

}  // namespace
