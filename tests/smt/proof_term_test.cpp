/*
 * Builds small proof terms, nodes and tables and compares their printed forms with exact strings.
 * The helpers at the top take over the term they are given: they print it, free it and return the
 * text, so a test builds a fresh term for each spelling. Node and table tests go on from there:
 * terms become conclusions and arguments of nodes, nodes are put into a table, and freeing the
 * table ends the chain. Error cases run under GuardedOutput, which pairs a status, -1 for an
 * internal error, with the printed message.
 */
#include "smt/proof_term.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "smt/smt_infra.h"
#include "tests/common/printed.h"
#include "tests/smt/smt_support.h"

namespace {

// Consumes the term. ProofTerm2str returns a heap buffer that the caller must release, so the text
// is copied into a string before both buffer and term are freed.
std::string Key(ProofTerm *term) {
  char *text = ProofTerm2str(term);
  std::string s = text;
  free(text);
  ProofTermFree(term);
  return s;
}

std::string Prefix(ProofTerm *term) {
  std::string s = PrintedText([&](FILE *out) { printProofTerm_prefix(term, out); });
  ProofTermFree(term);
  return s;
}

// Consumes the term. ProofTermPrint writes to stdout and not to a chosen stream, hence the
// capture; it must start before the print and be closed once, or the next capture fails.
std::string Readable(ProofTerm *term) {
  testing::internal::CaptureStdout();
  ProofTermPrint(term);
  ProofTermFree(term);
  return testing::internal::GetCapturedStdout();
}

ProofTerm *Num(int32_t n) { return newProofTerm(PROOF_NUM, n, nullptr, nullptr); }

// EQ0 or LE0 over a constant and coefficients.
ProofTerm *Linear(TermType kind, std::initializer_list<int32_t> numbers) {
  // Room for eight numbers and no bounds check, so longer lists need a larger array. The first
  // number is the constant and number i after it is the coefficient of variable i.
  ProofTerm *args[8];
  int32_t count = 0;
  for (int32_t n : numbers) args[count++] = Num(n);
  return ProofTermNode(kind, args, count);
}

ProofTerm *App(const char *name, std::initializer_list<ProofTerm *> arguments) {
  ProofTerm *args[8];
  int32_t count = 0;
  for (ProofTerm *a : arguments) args[count++] = a;
  return ProofTermFuncN(name, args, count);
}

// Each row stores a factory instead of a term, because every printing helper frees what it
// receives and the row needs several equal terms.
TEST(ProofTermTest, ThreeSpellingsOfEveryKind) {
  struct Row {
    const char *name;
    std::function<ProofTerm *()> make;
    const char *key;
    const char *readable;
    const char *prefix;
  };
  // The key and prefix forms keep the stored order, while the readable form moves the constant to
  // the end: {-3, 2, 5} is "func10(-3,2,5)" but reads "2*v1 + 5*v2 + -3 = 0 ", trailing blank
  // included. In the clause row the numbers are three signed literals and then their count, so -2
  // becomes NOT over proposition 2. A step reference has an empty readable form.
  const Row rows[] = {
      {"and", [] { return ProofTermAnd(ProofTermPvar(1), ProofTermPvar(2), nullptr, nullptr, 2); },
       "func0(PROP_1,PROP_2)", "(P1 /\\ P2)", "SMT_AND:2:(SMT_PVAR:1)(SMT_PVAR:2)"},
      {"or3", [] { return ProofTermClause(1, -2, 3, 3); }, "func1(PROP_1,func4(PROP_2),PROP_3)",
       "(P1 \\/ NOT (P2) \\/ P3)", "SMT_OR:3:(SMT_PVAR:1)(SMT_NOT:(SMT_PVAR:2))(SMT_PVAR:3)"},
      {"imply", [] { return ProofTermConn(ProofTermPvar(1), ProofTermPvar(2), PROOF_IMPLY); },
       "func2(PROP_1,PROP_2)", "(P1 -> P2)", "SMT_IMPLY:(SMT_PVAR:1)(SMT_PVAR:2)"},
      {"iff", [] { return ProofTermConn(ProofTermPvar(1), ProofTermPvar(2), PROOF_IFF); },
       "func3(PROP_1,PROP_2)", "(P1 <-> P2)", "SMT_IFF:(SMT_PVAR:1)(SMT_PVAR:2)"},
      {"not", [] { return ProofTermLiteral(-3); }, "func4(PROP_3)", "NOT (P3)", "SMT_NOT:(SMT_PVAR:3)"},
      {"eq", [] { return ProofTermVarEq(1, 2); }, "func5(VAR_1,VAR_2)", "(v1 = v2)",
       "SMT_EQ:(SMT_VAR:1)(SMT_VAR:2)"},
      {"le", [] { return ProofTermConn(ProofTermVar(1), Num(2), PROOF_LE); }, "func6(VAR_1,2)", "(v1 <= 2)",
       "SMT_LE:(SMT_VAR:1)(SMT_NUM:2)"},
      {"gt", [] { return ProofTermConn(ProofTermVar(1), Num(-2), PROOF_GT); }, "func9(VAR_1,-2)", "(v1 > -2)",
       "SMT_GT:(SMT_VAR:1)(SMT_NUM:-2)"},
      {"eq0", [] { return Linear(PROOF_EQ0, {-3, 2, 5}); }, "func10(-3,2,5)", "2*v1 + 5*v2 + -3 = 0 ",
       "SMT_EQ0:3:(-3)(2)(5)"},
      {"le0", [] { return Linear(PROOF_LE0, {4, -1}); }, "func11(4,-1)", "-1*v1 + 4 <= 0 ", "SMT_LE0:2:(4)(-1)"},
      {"mult", [] { return ProofTermConn(ProofTermVar(1), Num(3), PROOF_MULT); }, "func15(VAR_1,3)", "(v1 * 3)",
       "SMT_MULT:(SMT_VAR:1)(SMT_NUM:3)"},
      {"neg",
       [] {
         // ProofTermNode takes an array of operands, so a single operand is passed by its address
         // with count 1.
         ProofTerm *operand = ProofTermVar(4);
         return ProofTermNode(PROOF_NEG, &operand, 1);
       }, "func17(VAR_4)", "( - v4)",
       "SMT_NEG:SMT_VAR:4"},
      {"app", [] { return App("f", {ProofTermVar(1), Num(2)}); }, "f(VAR_1,2)", "f(v1,2)",
       "SMT_FUNCN:f:2(SMT_VAR:1)(SMT_NUM:2)"},
      {"step", [] { return newProofTerm(PROOF_STEP, 7, nullptr, nullptr); }, "@p7", "", "@p7"},
      {"false", [] { return ProofTermFalse(); }, "False", "FALSE", "FF"},
      {"true", [] { return ProofTermNode(PROOF_TRUE, nullptr, 0); }, "True", "TRUE", "TT"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Key(row.make()), row.key);
    EXPECT_EQ(Readable(row.make()), row.readable);
    EXPECT_EQ(Prefix(row.make()), row.prefix);
    // A deep copy spells the same and is released on its own.
    ProofTerm *original = row.make();
    ProofTerm *copy = ProofTermCopy(original);
    // The original goes first, so a copy that still shared any part with it would be read after
    // release in the next line.
    ProofTermFree(original);
    EXPECT_EQ(Key(copy), row.key);
  }
  // Zero carries no sign and names no proposition, so the result is null. Copying and freeing must
  // accept null, since callers may pass such a result on.
  EXPECT_EQ(ProofTermLiteral(0), nullptr);
  EXPECT_EQ(ProofTermCopy(nullptr), nullptr);
  ProofTermFree(nullptr);
}


TEST(ProofTermTest, InvalidKindsAndRulesAreInternalErrorsThatReleaseTheirInputs) {
  // PROOF_AND is not a kind that newProofTerm builds; the table above makes it through
  // ProofTermAnd.
  EXPECT_EQ(GuardedOutput([] { newProofTerm(PROOF_AND, 0, ProofTermPvar(1), ProofTermPvar(2)); }),
            std::make_pair(-1, std::string("invalid type in newProofTerm")));
  for (int32_t rule : {3, 14, 31, -1}) {
    SCOPED_TRACE(rule);
    // Nothing here frees the premises, the conclusion or the argument: newProofNode takes them
    // over, on the failing path too.
    auto outcome = GuardedOutput([rule] {
      int32_t *premises = static_cast<int32_t *>(malloc(sizeof(int32_t)));
      premises[0] = 1;
      newProofNode(premises, 2, rule, ProofTermFalse(), ProofArgInt(1), 1);
    });
    EXPECT_EQ(outcome, std::make_pair(-1, "invalid arg in newProofNode: " + std::to_string(rule) + "\n"));
  }
  ProofTerm *bad = ProofTermPvar(1);
  // Forces a kind that no constructor would give, to reach the default branches of the printers.
  // The term itself stays allocated across the checks.
  bad->kind = static_cast<TermType>(40);
  EXPECT_EQ(GuardedOutput([bad] { free(ProofTerm2str(bad)); }),
            std::make_pair(-1, std::string("error in ProofTerm2str, invalide TermType 40\n")));
  testing::internal::CaptureStdout();
  // Unlike ProofTerm2str, the prefix printer does not end in an internal error here: it leaves the
  // output stream empty and puts its message on stdout, hence two separate captures.
  EXPECT_EQ(PrintedText([&](FILE *out) { printProofTerm_prefix(bad, out); }), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "unexpected type in printProofTerm_prefix");
  // The real kind is restored so that ProofTermFree releases the term as the proposition it was
  // built as.
  bad->kind = PROOF_PVAR;
  ProofTermFree(bad);
}

TEST(ProofNodeTest, RulesFixPremiseAndArgumentCounts) {
  struct Row {
    int32_t rule;
    int32_t premisesGiven;
    int32_t premises;
    int32_t args;
  };
  // The rule decides the stored count, not the caller, for several rows: ASSUME is given 3
  // premises and keeps 0, while ARITH_EQ_ELIM is given 0 and still gets 2.
  const Row rows[] = {
      {RULE_ASSUME, 3, 0, 1},        {RULE_SCOPE, 1, 1, 1},         {RULE_RESOLUTION, 2, 2, 1},
      {RULE_NOT_ELIM, 1, 1, 0},      {RULE_ARITH_FME, 5, 2, 1},     {RULE_ARITH_EQ_ELIM, 0, 2, 1},
      {RULE_ARITH_FALSE, 3, 1, 0},   {RULE_CONG, 2, 2, 1},          {RULE_UF_CONTRA_FALSE, 2, 2, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.rule);
    // Five zeroed entries cover the largest count in the rows, so no stored premise count reaches
    // past the array.
    int32_t *premises = static_cast<int32_t *>(calloc(5, sizeof(int32_t)));
    ProofNode *node = newProofNode(premises, 4, row.rule, ProofTermFalse(), ProofArgInt(9), row.premisesGiven);
    EXPECT_EQ(node->id, 4);
    EXPECT_EQ(node->premise_count, row.premises);
    EXPECT_EQ(node->arg_count, row.args);
    ProofNodeFree(node);
  }
  ProofNodeFree(nullptr);
}

TEST(ProofNodeTest, FileFormOfStepsDeclarationsAndResults) {
  // The number tells the two declarations apart: 4 makes a variable and prints as two arguments,
  // number and name, while 0 makes a function that prints its name alone.
  ProofNode *decl_var = ProofDeclNew(4, "x");
  ProofNode *decl_fun = ProofDeclNew(0, "f");
  EXPECT_EQ(PrintedText([&](FILE *out) { ProofNodePrint(decl_var, out); }),
            "step@p0:\nrule:DECLARE\npremise:0:()\nargs:2:(4)(x)\nconcl:()\n");
  EXPECT_EQ(PrintedText([&](FILE *out) { ProofNodePrint(decl_fun, out); }),
            "step@p0:\nrule:DECLARE\npremise:0:()\nargs:1:(f)\nconcl:()\n");

  ProofTable *table = ProofTableNew();
  // The caller raises decl_count before each ProofTableAddDecl; the growth test below keeps the
  // same order.
  table->decl_count = 1;
  ProofTableAddDecl(decl_var, table);
  table->decl_count = 2;
  ProofTableAddDecl(decl_fun, table);
  ProofNode *assume = newProofNode(nullptr, 1, RULE_ASSUME, ProofTermLiteral(-1),
                                   ProofArgTerm(ProofTermLiteral(-1)), 0);
  int32_t *premises = static_cast<int32_t *>(malloc(2 * sizeof(int32_t)));
  premises[0] = 1;
  premises[1] = 2;
  ProofNode *resolve = newProofNode(premises, 2, RULE_RESOLUTION, ProofTermFalse(), ProofArgInt(1), 2);
  proof_table_put_step(table, assume);
  proof_table_put_step(table, resolve);
  table->step_count = 2;
  // The file form gives the rule as a number and premises as step references. ProofNodeExplain,
  // further down, prints the rule name and the premises' conclusions instead.
  EXPECT_EQ(PrintedText([&](FILE *out) { ProofNodePrint(resolve, out); }),
            "step@p2:\nrule:13\npremise:2:(@p1)(@p2)\narg:1:(1)\nconcl:(FF)\n");

  // The result only borrows the table's arrays, so it is not freed itself and must not be used
  // after ProofTableFree. Declarations are printed before steps.
  SmtProofResult result{0, nullptr, table->decls, table->steps, table->decl_count, table->step_count};
  EXPECT_EQ(PrintedText([&](FILE *out) { SmtProofResultPrint(&result, out); }),
            "Proof Start:\n"
            "step@p0:\nrule:DECLARE\npremise:0:()\nargs:2:(4)(x)\nconcl:()\n"
            "step@p0:\nrule:DECLARE\npremise:0:()\nargs:1:(f)\nconcl:()\n"
            "step@p1:\nrule:1\npremise:0:\narg:1:(SMT_NOT:(SMT_PVAR:1))\nconcl:(SMT_NOT:(SMT_PVAR:1))\n"
            "step@p2:\nrule:13\npremise:2:(@p1)(@p2)\narg:1:(1)\nconcl:(FF)\n"
            "Proof End\n");
  // With both counts at zero the null arrays are not read and only the frame is printed.
  SmtProofResult empty{-1, nullptr, nullptr, nullptr, 0, 0};
  EXPECT_EQ(PrintedText([&](FILE *out) { SmtProofResultPrint(&empty, out); }), "Proof Start:\nProof End\n");

  testing::internal::CaptureStdout();
  ProofNodeExplain(table, decl_var);
  ProofNodeExplain(table, decl_fun);
  // Premises are looked up in the table by id. The second premise is 2, the step's own id, which
  // is why FALSE shows up among the premises as well as in the conclusion.
  ProofNodeExplain(table, resolve);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "declare-var: v4 = x\ndeclare-fun: f\n"
            "step@p2 :rule RESOLUTION\npremise(NOT (P1) , FALSE)\narg( 1 )\nconcl: (FALSE)\n");
  ProofTableFree(table);
}

TEST(ProofTableTest, GrowsBeyondItsFirstCapacityAndFindsStepsByConclusion) {
  ProofTable *table = ProofTableNew();
  for (int32_t id = 1; id <= 45; id++) {
    proof_table_put_step(table, newProofNode(nullptr, id, RULE_ASSUME, ProofTermPvar(id),
                                             ProofArgTerm(ProofTermPvar(id)), 0));
    table->step_count = id;
  }
  // Step ids start at 1 and index the array directly, so 45 steps need 46 slots. Steps and
  // declarations have capacities of their own, checked separately here and after the next loop.
  EXPECT_EQ(table->step_capacity, 80);
  EXPECT_EQ(table->steps[45]->id, 45);
  for (int32_t n = 1; n <= 25; n++) {
    table->decl_count = n;
    ProofTableAddDecl(ProofDeclNew(n, "v"), table);
  }
  EXPECT_EQ(table->decl_capacity, 40);

  // The id lives on the heap because the table takes the value over. The key buffer, by contrast,
  // is freed right after the insert, and the lookup below must still succeed.
  int32_t *id = static_cast<int32_t *>(malloc(sizeof(int32_t)));
  *id = 12;
  char *key = ProofTerm2str(table->steps[12]->conclusion);
  ASSERT_EQ(hs_table_insert(table->model_table, key, static_cast<uint32_t>(strlen(key)), id), 0);
  free(key);
  ProofTerm *p12 = ProofTermPvar(12), *p13 = ProofTermPvar(13);
  EXPECT_EQ(ProofTermFindStep(p12, table->concl_table, table->model_table), 12);
  // Step 13 has this very conclusion, yet is not found: proof_table_put_step stores a node without
  // entering its text in a lookup table. Step 12 is found only through the entry made by hand
  // above.
  EXPECT_EQ(ProofTermFindStep(p13, table->concl_table, table->model_table), -1);
  EXPECT_EQ(ProofTermFindStep(p12, nullptr, nullptr), -1);
  ProofTermFree(p12);
  ProofTermFree(p13);
  ProofTableFree(table);
}

}  // namespace
