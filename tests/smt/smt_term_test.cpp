/*
 * Checks the solver's terms and propositions as data: building them, printing them, copying,
 * comparing and freeing them, joining them in lists, and reading them back from printed text. Two
 * tables pair a builder with the text it must print, and each built tree is printed, copied,
 * compared with its copy and freed before the copy is printed again. The equality and free tests
 * write their fixtures as text through ReadTerm and ReadProp, so they also depend on the reader,
 * whose own tests come last. Inputs that end the check run under a guard, which turns the ending
 * into a status the test can compare.
 */
#include "smt/smt_term.h"

#include <gtest/gtest.h>

#include "tests/common/child_run.h"
#include "tests/common/printed.h"
#include "tests/smt/smt_support.h"

namespace {

class SmtTermTest : public SmtTest {};

SmtTerm *V(const char *n) { return SmtTermVar(n); }
// The value is unsigned 64-bit: the largest one, 18446744073709551615, has to print in full and
// not as -1.
SmtTerm *C(uint64_t v) { return SmtTermConst(v); }
// The new node takes over l and r, so builders nest freely and the caller frees the root alone.
SmtTerm *B(int32_t kind, int32_t op, SmtTerm *l, SmtTerm *r) { return SmtTermBin(kind, op, l, r); }
// The operand goes in the slot before the last; the last one, for a right operand, stays null.
SmtTerm *U(int32_t kind, int32_t op, SmtTerm *o) {
  return SmtTermNew(kind, op, 0, nullptr, nullptr, o, nullptr);
}

// Holding a function instead of a finished term means the tree is built inside the running test,
// after the state reset, and each call yields a fresh tree for the test to own.
struct TermCase {
  const char *name;
  std::function<SmtTerm *()> build;
  const char *want;
};

// The fallbacks for an operator foreign to the kind differ and are fixed here: a LIA term prints
// it as a product, a NIA term prints nothing between its operands, and the fp32 and fp64 terms
// print an invalid-op marker. None of them ends the check.
const TermCase kTermCases[] = {
    {"NestedProduct",
     [] {
       // SMT_INT32_MAX is a variable name here, so the printer must give the name back and not a
       // number.
       return B(SMT_LiaBTerm, SMT_ADD, B(SMT_LiaBTerm, SMT_MULT, V("SMT_INT32_MAX"), C(2)), C(1));
     },
     "((SMT_INT32_MAX * 2) + 1)"},
    {"Minus", [] { return B(SMT_LiaBTerm, SMT_MINUS, V("a"), V("b")); }, "(a - b)"},
    {"Div", [] { return B(SMT_LiaBTerm, SMT_DIV, V("a"), V("b")); }, "(a / b)"},
    {"LiaOtherOpIsProduct", [] { return B(SMT_LiaBTerm, SMT_FP32_ADD, V("a"), V("b")); }, "(a * b)"},
    {"Negation", [] { return U(SMT_LiaUTerm, SMT_NEG, V("x")); }, "(-x)"},
    {"NiaProduct", [] { return B(SMT_NiaBTerm, SMT_MULT, V("x"), V("y")); }, "(x * y)"},
    {"NiaQuotient", [] { return B(SMT_NiaBTerm, SMT_DIV, V("x"), V("y")); }, "(x / y)"},
    {"NiaOtherOpPrintsNothing", [] { return B(SMT_NiaBTerm, SMT_ADD, V("x"), V("y")); }, "(xy)"},
    {"Fp32Add", [] { return B(SMT_Fp32Term, SMT_FP32_ADD, V("a"), V("b")); }, "(a +[fp32] b)"},
    {"Fp32Sub", [] { return B(SMT_Fp32Term, SMT_FP32_SUB, V("a"), V("b")); }, "(a -[fp32] b)"},
    {"Fp32Mul", [] { return B(SMT_Fp32Term, SMT_FP32_MUL, V("a"), V("b")); }, "(a *[fp32] b)"},
    {"Fp32Div", [] { return B(SMT_Fp32Term, SMT_FP32_DIV, V("a"), V("b")); }, "(a /[fp32] b)"},
    {"Fp32InvalidOp", [] { return B(SMT_Fp32Term, SMT_FP64_ADD, V("a"), V("b")); },
     "(a invalid-fp32-op b)"},
    {"Fp32Neg", [] { return U(SMT_Fp32Term, SMT_FP32_NEG, V("x")); }, "(-[fp32] x)"},
    {"Fp32Abs", [] { return U(SMT_Fp32Term, SMT_FP32_ABS, V("x")); }, "(abs[fp32] x)"},
    {"Fp32Tan", [] { return U(SMT_Fp32Term, SMT_FP32_TAN, V("x")); }, "(tan[fp32] x)"},
    {"Fp64Add", [] { return B(SMT_Fp64Term, SMT_FP64_ADD, V("a"), V("b")); }, "(a +[fp64] b)"},
    {"Fp64Div", [] { return B(SMT_Fp64Term, SMT_FP64_DIV, V("a"), C(3)); }, "(a /[fp64] 3)"},
    {"Fp64InvalidOp", [] { return B(SMT_Fp64Term, SMT_FP32_ADD, V("a"), V("b")); },
     "(a invalid-fp64-op b)"},
    {"Fp64Neg", [] { return U(SMT_Fp64Term, SMT_FP64_NEG, V("x")); }, "(-[fp64] x)"},
    {"Fp64Abs", [] { return U(SMT_Fp64Term, SMT_FP64_ABS, V("x")); }, "(abs[fp64] x)"},
    {"Fp64Tan", [] { return U(SMT_Fp64Term, SMT_FP64_TAN, V("x")); }, "(tan[fp64] x)"},
    {"Fp64Sqrt", [] { return U(SMT_Fp64Term, SMT_FP64_SQRT, V("x")); }, "(sqrt[fp64] x)"},
    {"Application", [] { return SmtTermApp(SmtUFAppNew("f", 2, V("a"), V("b"))); }, "f(a,b)"},
    {"NestedApplication",
     [] {
       // The count says how many argument terms follow. Arguments are joined by a comma without a
       // space, and an inner application gets no parentheses of its own, while the sum keeps the
       // ones it always prints.
       return SmtTermApp(SmtUFAppNew("f", 2, SmtTermApp(SmtUFAppNew("g", 1, C(1))),
                                     B(SMT_LiaBTerm, SMT_ADD, V("x"), C(1))));
     },
     "f(g(1),(x + 1))"},
    {"NullaryTrue", [] { return SmtTermApp(SmtUFAppTrue()); }, "True"},
    {"NullaryFalse", [] { return SmtTermApp(SmtUFAppFalse()); }, "False"},
    {"Constant", [] { return C(18446744073709551615ull); }, "18446744073709551615"},
    {"VarId",
     [] {
       // The number is written into the node after construction, so the printed 12 comes from the
       // field and not from the constructor's argument.
       SmtTerm *t = SmtTermNew(SMT_VarId, 0, 0, nullptr, nullptr, nullptr, nullptr);
       t->num = 12;
       return t;
     },
     "VAR_12"},
    {"VarName", [] { return V("x_1"); }, "x_1"},
};

TEST_F(SmtTermTest, PrintCopyFreeEveryTermKind) {
  for (const TermCase &c : kTermCases) {
    SCOPED_TRACE(c.name);
    SmtTermOwner t(c.build());
    EXPECT_EQ(Text(t.get()), c.want);
    // Printing to a stream and printing to a string must give the same text.
    EXPECT_EQ(PrintedText([&](FILE *f) { SmtTermPrint(t.get(), f); }), c.want);
    // The copy is deep: it outlives the original (ASan watches).
    SmtTermOwner copy(SmtTermCopy(t.get()));
    // Compares while both trees are alive, so it has to come before the reset. If the copy shared
    // a child with the original, the print after the reset would read freed memory.
    EXPECT_EQ(SmtTerm_eqb(t.get(), copy.get()), 1);
    t.reset();
    EXPECT_EQ(Text(copy.get()), c.want);
  }
}

TEST_F(SmtTermTest, UnaryFloatingPointNodesOwnOneOperand) {
  // The constructor ignores a right operand for unary operators, so the
  // caller keeps it; copy and free touch only the operand.
  SmtTermOwner right(V("ignored"));
  // Passes right.get() and not release(): the owner still frees the ignored node, so a constructor
  // that kept it would lead to a double free.
  SmtTermOwner neg(SmtTermNew(SMT_Fp32Term, SMT_FP32_NEG, 0, nullptr, nullptr, V("x"), right.get()));
  EXPECT_EQ(neg->right, nullptr);
  SmtTermOwner copy(SmtTermCopy(neg.get()));
  EXPECT_EQ(copy->right, nullptr);
  SmtTermOwner add(B(SMT_Fp32Term, SMT_FP32_ADD, V("a"), V("b")));
  SmtTermOwner add_copy(SmtTermCopy(add.get()));
  // Needed before the next comparison: a null right operand in the copy would also differ from
  // add->right and let a lost child pass.
  ASSERT_NE(add_copy->right, nullptr);
  EXPECT_NE(add_copy->right, add->right);
}

// Building and copying accept an unknown kind. Printing one ends the check, as a later test shows,
// so this test reads the fields instead of the text.
TEST_F(SmtTermTest, UnknownKindsKeepOnlyTheKind) {
  SmtTermOwner t(SmtTermNew(99, SMT_ADD, 5, "x", nullptr, nullptr, nullptr));
  EXPECT_EQ(t->kind, 99);
  EXPECT_EQ(t->left, nullptr);
  SmtTermOwner c(SmtTermCopy(t.get()));
  EXPECT_EQ(c->kind, 99);
  SmtPropOwner p(SmtPropNew(77, SMT_AND, nullptr, nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(p->kind, 77);
  EXPECT_EQ(p->op, 0);
  SmtPropOwner pc(SmtPropCopy(p.get()));
  EXPECT_EQ(pc->kind, 77);
}

struct PropCase {
  const char *name;
  std::function<SmtProp *()> build;
  const char *want;
};

// Takes fresh operands at each call, since the atom owns them. Kind and operator are not matched
// against each other at construction; a wrong operator such as SMT_ADD shows up only when the atom
// is printed.
SmtProp *Atom(int32_t kind, int32_t op) { return SmtPropAtom(kind, op, V("x"), V("y")); }

// Connectives and negations print their own parentheses and atoms do not. Floating-point
// comparisons have no atom kind of their own: orderings use the LIA kind and equalities the EQ
// kind, with the operator carrying the width. The UF, LIA and NIA definition kinds print as a
// plain equality, so the text alone does not tell them apart.
const PropCase kPropCases[] = {
    {"And", [] { return SmtPropBin(SMT_AND, SmtPropVar(1), SmtPropVar(2)); }, "(P1 /\\ P2)"},
    {"Or", [] { return SmtPropBin(SMT_OR, SmtPropVar(1), SmtPropConst(true)); }, "(P1 \\/ TT)"},
    {"Imply", [] { return SmtPropBin(SMT_IMPLY, SmtPropConst(false), SmtPropVar(2)); },
     "(FF -> P2)"},
    {"Iff", [] { return SmtPropBin(SMT_IFF, SmtPropVar(1), SmtPropVar(2)); }, "(P1 <-> P2)"},
    {"NotOfEquality", [] { return SmtPropNot(Atom(SMTAT_PROP_EQ, SMT_EQ)); }, "(NOT x = y)"},
    {"AtomInConnective",
     [] {
       return SmtPropBin(SMT_AND,
                         SmtPropAtom(SMTAT_PROP_LIA, SMT_LE, V("x"),
                                     B(SMT_LiaBTerm, SMT_ADD, V("y"), C(1))),
                         SmtPropVar(3));
     },
     "(x <= (y + 1) /\\ P3)"},
    {"Le", [] { return Atom(SMTAT_PROP_LIA, SMT_LE); }, "x <= y"},
    {"Lt", [] { return Atom(SMTAT_PROP_LIA, SMT_LT); }, "x < y"},
    {"Ge", [] { return Atom(SMTAT_PROP_LIA, SMT_GE); }, "x >= y"},
    {"Gt", [] { return Atom(SMTAT_PROP_LIA, SMT_GT); }, "x > y"},
    {"Fp32Le", [] { return Atom(SMTAT_PROP_LIA, SMT_FP32_LE); }, "x <=[fp32] y"},
    {"Fp32Lt", [] { return Atom(SMTAT_PROP_LIA, SMT_FP32_LT); }, "x <[fp32] y"},
    {"Fp32Ge", [] { return Atom(SMTAT_PROP_LIA, SMT_FP32_GE); }, "x >=[fp32] y"},
    {"Fp32Gt", [] { return Atom(SMTAT_PROP_LIA, SMT_FP32_GT); }, "x >[fp32] y"},
    {"Fp32Eq", [] { return Atom(SMTAT_PROP_EQ, SMT_FP32_EQ); }, "x =[fp32] y"},
    {"Fp64Le", [] { return Atom(SMTAT_PROP_LIA, SMT_FP64_LE); }, "x <=[fp64] y"},
    {"Fp64Lt", [] { return Atom(SMTAT_PROP_LIA, SMT_FP64_LT); }, "x <[fp64] y"},
    {"Fp64Ge", [] { return Atom(SMTAT_PROP_LIA, SMT_FP64_GE); }, "x >=[fp64] y"},
    {"Fp64Gt", [] { return Atom(SMTAT_PROP_LIA, SMT_FP64_GT); }, "x >[fp64] y"},
    {"Fp64Eq", [] { return Atom(SMTAT_PROP_EQ, SMT_FP64_EQ); }, "x =[fp64] y"},
    {"UfDefinition",
     [] { return SmtPropAtom(SMTAT_PROP_UF_EQ, SMT_EQ, SmtTermApp(SmtUFAppNew("f", 1, V("a"))), V("v_a1")); },
     "f(a) = v_a1"},
    {"LiaDefinition", [] { return Atom(SMTAT_PROP_LIA_EQ, SMT_EQ); }, "x = y"},
    {"NiaDefinition",
     [] { return SmtPropAtom(SMTAT_PROP_NIA_EQ, SMT_EQ, B(SMT_NiaBTerm, SMT_MULT, V("x"), V("y")), V("v")); },
     "(x * y) = v"},
    {"PropVar", [] { return SmtPropVar(42); }, "P42"},
    {"True", [] { return SmtPropConst(true); }, "TT"},
    {"False", [] { return SmtPropConst(false); }, "FF"},
};

TEST_F(SmtTermTest, PrintCopyFreeEveryPropKind) {
  for (const PropCase &c : kPropCases) {
    SCOPED_TRACE(c.name);
    SmtPropOwner p(c.build());
    EXPECT_EQ(Text(p.get()), c.want);
    EXPECT_EQ(PrintedText([&](FILE *f) { SmtPropPrint(p.get(), f); }), c.want);
    SmtPropOwner copy(SmtPropCopy(p.get()));
    EXPECT_EQ(SmtProp_eqb(p.get(), copy.get()), 1);
    p.reset();
    EXPECT_EQ(Text(copy.get()), c.want);
  }
}

TEST_F(SmtTermTest, PrintFailuresWriteTheirTextAndEndTheCheck) {
  struct Case {
    const char *name;
    std::function<SmtProp *()> build;
    const char *want;
  };
  // What was printed before the fault stays in the stream: "x <= " and "(P1 \/ " precede their
  // messages. A bad connective, negation or atom operator is noticed before any operand or
  // parenthesis is written, so those texts hold the message alone.
  const Case cases[] = {
      {"TermKind",
       [] { return SmtPropAtom(SMTAT_PROP_LIA, SMT_LE, V("x"), SmtTermNew(99, 0, 0, nullptr, nullptr, nullptr, nullptr)); },
       "x <= error type id : 99\ninvalid type of SmtTerm\n"},
      {"Connective", [] { return SmtPropBin(SMT_NOT, SmtPropVar(1), SmtPropVar(2)); },
       "invalid type of SmtPropBop\n"},
      {"Negation",
       [] { return SmtPropNew(SMTU_PROP, SMT_AND, SmtPropVar(1), nullptr, nullptr, nullptr, 0); },
       "invalid type of SmtPropUop\n"},
      {"AtomOperator", [] { return Atom(SMTAT_PROP_LIA, SMT_ADD); },
       "invalid type of SmtBinPred\nerror id : 1"},
      {"PropKind",
       [] { return SmtPropBin(SMT_OR, SmtPropVar(1), SmtPropNew(70, 0, nullptr, nullptr, nullptr, nullptr, 0)); },
       "(P1 \\/ invalid type of SmtProp\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SmtPropOwner p(c.build());
    // Zero is neither the expected -1 nor the INT_MIN of a normal return, so a body that never ran
    // would be noticed.
    int32_t status = 0;
    std::string text = PrintedText([&](FILE *f) {
      // The guard sits inside the printing callback, so the failure stops here, the callback
      // returns normally and PrintedText can still hand back the partial text.
      status = GuardedStatus([&] { SmtPropPrint(p.get(), f); });
    });
    EXPECT_EQ(status, -1);
    EXPECT_EQ(text, c.want);
  }
}

TEST_F(SmtTermTest, TermEquality) {
  struct Case {
    const char *a, *b;
    int want;
  };
  // Several pairs differ in one respect only: f(a) and f(a,b) agree up to the shorter argument
  // list, VAR_3 and 3 share the number but not the kind, and x is a prefix of xx.
  const Case cases[] = {
      {"((x + 1) * y)", "((x + 1) * y)", 1},
      {"(x + 1)", "(x - 1)", 0},
      {"(x + 1)", "(x + 2)", 0},
      {"(-x)", "(-x)", 1},
      {"(-x)", "(-y)", 0},
      {"(abs[fp32] x)", "(abs[fp32] x)", 1},
      {"(abs[fp32] x)", "(-[fp32] x)", 0},
      {"(a +[fp64] b)", "(a +[fp64] b)", 1},
      {"(a +[fp64] b)", "(a -[fp64] b)", 0},
      {"f()", "f()", 1},
      {"f(a)", "f(a,b)", 0},
      {"f(a,b)", "g(a,b)", 0},
      {"f(a,b)", "f(a,c)", 0},
      {"12", "12", 1},
      {"12", "13", 0},
      {"VAR_3", "VAR_3", 1},
      {"VAR_3", "3", 0},
      {"x", "x", 1},
      {"x", "xx", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    SmtTermOwner a = ReadTerm(c.a);
    SmtTermOwner b = ReadTerm(c.b);
    EXPECT_EQ(SmtTerm_eqb(a.get(), b.get()), c.want);
    // The swapped order catches one-sided comparisons: going by the count of f(a) alone, f(a,b)
    // would look equal to it.
    EXPECT_EQ(SmtTerm_eqb(b.get(), a.get()), c.want);
  }
}

TEST_F(SmtTermTest, PropEquality) {
  struct Case {
    const char *a, *b;
    int want;
  };
  // Both equalities in the first pair have the kind SMTAT_PROP_EQ, so they match in spite of their
  // operators. For orderings the operator does count, as x <= y against x < y shows.
  const Case cases[] = {
      // The operator of an equality is not compared.
      {"x =[fp32] y", "x = y", 1},
      {"x <= y", "x < y", 0},
      {"x <= y", "x <= y", 1},
      {"(P1 /\\ P2)", "(P1 /\\ P2)", 1},
      {"(P1 /\\ P2)", "(P1 \\/ P2)", 0},
      {"(NOT x = y)", "(NOT x = y)", 1},
      {"P1", "P2", 0},
      {"TT", "TT", 1},
      {"TT", "FF", 0},
      {"x = y", "x <= y", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    SmtPropOwner a = ReadProp(c.a);
    SmtPropOwner b = ReadProp(c.b);
    EXPECT_EQ(SmtProp_eqb(a.get(), b.get()), c.want);
  }
  // Two propositions of the same unknown kind compare as unequal and the call returns normally,
  // whereas SmtTerm_eqb ends the check on an unknown kind.
  SmtPropOwner u1(SmtPropNew(99, 0, nullptr, nullptr, nullptr, nullptr, 0));
  SmtPropOwner u2(SmtPropNew(99, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(SmtProp_eqb(u1.get(), u2.get()), 0);
}

TEST_F(SmtTermTest, EqualityFailures) {
  // The messages go to standard output, so a child process collects them together with the printed
  // statuses, in order.
  ChildResult r = RunInChild([] {
    SmtTermOwner x(V("x"));
    SmtTermOwner odd(SmtTermNew(99, 0, 0, nullptr, nullptr, nullptr, nullptr));
    // The left operand equals the one in full, so the comparison cannot stop at a difference
    // before it meets the null right operand.
    SmtTermOwner half(B(SMT_LiaBTerm, SMT_ADD, V("x"), nullptr));
    SmtTermOwner full(B(SMT_LiaBTerm, SMT_ADD, V("x"), V("y")));
    SmtPropOwner p(SmtPropVar(1));
    SmtPropOwner neg(SmtPropNot(nullptr));
    SmtPropOwner neg2(SmtPropNot(SmtPropVar(1)));
    printf("%d\n", GuardedStatus([&] { SmtTerm_eqb(nullptr, x.get()); }));
    // The same node on both sides still fails: there is no shortcut for identical pointers ahead
    // of the kind check.
    printf("%d\n", GuardedStatus([&] { SmtTerm_eqb(odd.get(), odd.get()); }));
    printf("%d\n", GuardedStatus([&] { SmtTerm_eqb(half.get(), full.get()); }));
    printf("%d\n", GuardedStatus([&] { SmtProp_eqb(p.get(), nullptr); }));
    printf("%d\n", GuardedStatus([&] { SmtProp_eqb(neg.get(), neg2.get()); }));
  });
  EXPECT_EQ(r.out,
            "error in SmtTerm_eqb, null pointer\n-1\n"
            "error in SmtTerm_eqb, invalid type\n-1\n"
            "error in SmtTerm_eqb, null pointer\n-1\n"
            "error in SmtProp_eqb, null pointer\n-1\n"
            "error in SmtProp_eqb, null pointer\n-1\n");
}

TEST_F(SmtTermTest, ListsAndConjunction) {
  // A null list is the empty one, and the returned head must be kept. Append order becomes
  // argument order.
  SmtTermList *args = SmtListAppend(nullptr, V("a"));
  args = SmtListAppend(args, C(2));
  args = SmtListAppend(args, SmtTermApp(SmtUFAppNew("g", 0)));
  SmtTermOwner app(SmtTermApp(SmtUFAppFromList("f", args)));
  EXPECT_EQ(app->uf->count, 3);
  EXPECT_EQ(Text(app.get()), "f(a,2,g)");
  // A null list gives an application without arguments, which prints as the bare name, just like a
  // variable.
  SmtTermOwner empty(SmtTermApp(SmtUFAppFromList("h", nullptr)));
  EXPECT_EQ(empty->uf->count, 0);
  EXPECT_EQ(Text(empty.get()), "h");

  // The empty conjunction is TT, and longer ones nest to the right and end in that same TT.
  SmtPropOwner none(SmtPropListConj(nullptr));
  EXPECT_EQ(Text(none.get()), "TT");
  // A bridge list ends in NULL; a solver list in a sentinel without a
  // proposition: both end the conjunction.
  SmtPropList second{SmtPropVar(2), nullptr};
  // The nodes live on the stack, so the propositions are freed one by one below and
  // SmtPropListFree must not be used on them. The conjunctions have their own owners, which works
  // only because SmtPropListConj copies the propositions.
  SmtPropList first{SmtPropVar(1), &second};
  SmtPropOwner two(SmtPropListConj(&first));
  EXPECT_EQ(Text(two.get()), "(P1 /\\ (P2 /\\ TT))");
  SmtPropList sentinel{nullptr, nullptr};
  SmtPropList one{SmtPropVar(7), &sentinel};
  SmtPropOwner single(SmtPropListConj(&one));
  EXPECT_EQ(Text(single.get()), "(P7 /\\ TT)");
  // The list printer stops before the last node.
  EXPECT_EQ(PrintedText([&](FILE *f) { SmtPropListPrint(&first, f); }), "P1\n");
  // Here the last node is the sentinel, so nothing is lost; in the NULL-ended list above, the last
  // node is P2 and goes unprinted.
  EXPECT_EQ(PrintedText([&](FILE *f) { SmtPropListPrint(&one, f); }), "P7\n");
  SmtPropFree(first.prop);
  SmtPropFree(second.prop);
  SmtPropFree(one.prop);

  // SmtPropListFree releases the nodes as well as their propositions, so this list is built on the
  // heap.
  SmtPropList *owned = static_cast<SmtPropList *>(xmalloc(sizeof(SmtPropList)));
  owned->prop = SmtPropVar(1);
  owned->next = static_cast<SmtPropList *>(xmalloc(sizeof(SmtPropList)));
  // release() gives the proposition up to the list; with get() it would be freed twice.
  owned->next->prop = ReadProp("x = y").release();
  owned->next->next = nullptr;
  SmtPropListFree(owned);
}

TEST_F(SmtTermTest, FreeReleasesEveryChild) {
  // LeakSanitizer reports any child left behind.
  const char *texts[] = {"((x * y) / (a - (-b)))", "f(g(h(1)),(a +[fp32] (abs[fp32] c)))",
                         "(sqrt[fp64] ((a *[fp64] b) /[fp64] c))"};
  for (const char *t : texts) {
    SCOPED_TRACE(t);
    SmtTermOwner original = ReadTerm(t);
    SmtTermOwner copy(SmtTermCopy(original.get()));
    // Taken before the first measurement, so the string's own buffer does not enter the
    // difference.
    const std::string text = Text(original.get());
    // Freeing the original gives back every byte it held and leaves the
    // deep copy whole.
    const long long before = HeldBytes();
    SmtTermFree(original.release());
    const long long freed = before - HeldBytes();
    EXPECT_EQ(Text(copy.get()), text);
    if (before >= 0) {
      // Measured anew, so the text check in between does not count. The copy has the same shape as
      // the original and must give back the same number of bytes. Without the sanitizer runtime
      // before is -1 and this comparison is skipped.
      const long long held = HeldBytes();
      copy.reset();
      EXPECT_EQ(held - HeldBytes(), freed);
    }
  }
  SmtTermOwner nia(B(SMT_NiaBTerm, SMT_MULT, V("x"), B(SMT_LiaBTerm, SMT_ADD, V("y"), C(1))));
  EXPECT_EQ(Text(nia.get()), "(x * (y + 1))");
  // Freeing null must do nothing; the rejection test below relies on it when the reader returns no
  // proposition.
  SmtTermFree(nullptr);
  SmtPropFree(nullptr);
}

// --- The reader of printed text ------------------------------------------------

TEST_F(SmtTermTest, ReaderRoundTrips) {
  // Each text has exactly the spacing and parentheses of the printer, or it could not come back
  // unchanged. An opening parenthesis may start a connective or a term: in the second text the
  // first one opens the disjunction and the next one a sum.
  const char *texts[] = {
      "(x <= (y + 1) /\\ P3)",
      "((x +[fp32] y) =[fp32] z \\/ (NOT (2 * x) <= 3))",
      "(((SMT_INT32_MAX * 2) + 1) >= (-x) -> f(a,g(b),(c / 2)) = true)",
      "((sqrt[fp64] x) <[fp64] (tan[fp64] y) <-> (abs[fp32] a) >=[fp32] (-[fp32] b))",
      "(TT /\\ (FF \\/ (NOT P12)))",
      "(x - y) > VAR_4",
      "18446744073709551615 < x",
      "((-[fp64] a) /[fp64] 2) >[fp64] (a -[fp64] b)",
  };
  for (const char *t : texts) {
    SCOPED_TRACE(t);
    SmtPropOwner p = ReadProp(t);
    EXPECT_EQ(Text(p.get()), t);
  }
}

TEST_F(SmtTermTest, ReaderShapes) {
  SmtTermOwner bare = ReadTerm("f");
  EXPECT_EQ(bare->kind, SMT_VarName);
  // The empty parentheses make this an application instead of a variable. Both print as "f", so
  // this difference does not survive a round trip.
  SmtTermOwner nullary = ReadTerm("f()");
  // Stops the test on a wrong kind, since the next line reads through uf.
  ASSERT_EQ(nullary->kind, SMT_UFTerm);
  EXPECT_EQ(nullary->uf->count, 0);
  EXPECT_EQ(Text(nullary.get()), "f");
  SmtTermOwner num = ReadTerm("42");
  EXPECT_EQ(num->kind, SMT_ConstNum);
  SmtTermOwner fp = ReadTerm("(a *[fp32] b)");
  EXPECT_EQ(fp->kind, SMT_Fp32Term);
  EXPECT_EQ(fp->op, SMT_FP32_MUL);
  SmtPropOwner eq = ReadProp("a =[fp64] b");
  EXPECT_EQ(eq->kind, SMTAT_PROP_EQ);
  EXPECT_EQ(eq->op, SMT_FP64_EQ);
  // Spaces around the operator are optional when reading; the printer puts them back.
  SmtPropOwner le = ReadProp("a<=b");
  EXPECT_EQ(le->kind, SMTAT_PROP_LIA);
  EXPECT_EQ(Text(le.get()), "a <= b");
  SmtPropOwner pv = ReadProp("P3");
  EXPECT_EQ(pv->kind, SMT_PROPVAR);
}

TEST_F(SmtTermTest, ReaderRejectsMalformedText) {
  // Besides unfinished texts, this covers a lone term, which is not a proposition, and "x = y z",
  // where a complete atom is followed by something more: the reader must use up the whole text.
  const char *bad[] = {"", "x", "x <=", "(x <= y", "(P1 /\\ P2", "f(a,", "(x + y <= 3", "x = y z",
                       "(NOT x = y"};
  for (const char *t : bad) {
    SCOPED_TRACE(t);
    std::string error;
    SmtProp *p = SmtReadProp(t, &error);
    EXPECT_EQ(p, nullptr);
    // Normally null; if a malformed text were accepted, this keeps the failure from also being
    // reported as a leak.
    SmtPropFree(p);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
