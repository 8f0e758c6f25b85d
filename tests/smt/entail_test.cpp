/*
 * Checks the entailment call PropEntail and the steps beneath it: translation to solver form,
 * substitutions, boundary instances, the single solver check, tracing and the dump of undecided
 * checks. Inputs are written in the prefix notation, built over the fixture's environment, and
 * results are mostly compared as printed solver text. Two answer scales meet here: PropEntail
 * reports status 1 for proved and 0 for undecided, whereas SingleSmtPropCheck returns 0 for
 * proved, -1 for refuted and 1 for unknown. Inputs that end the process, and output that must be
 * captured, are run in a child process. The solver's limits, hooks and counters are process-wide,
 * so a test that changes them in the parent affects what runs after it.
 */
#include "smt/entail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "assertions/basic_format.h"
#include "semantics/nimbratype.h"
#include "smt/prop_translate.h"
#include "smt/quant_inst.h"
#include "smt/smt_infra.h"
#include "smt/smt_solver.h"
#include "smt/theory_combine.h"
#include "smt/smt_term.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"
#include "tests/smt/entail_notation.h"

namespace {

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_entail";
const std::string kFixtures = std::string(ORVO_TEST_DATA) + "/smt/entail_fixtures";

// The printed text is allocated by the callee and freed here after copying. A null proposition
// prints as "(none)", which lets SingleChecks describe its case without a target.
std::string SmtText(const SmtProp *p) {
  if (p == nullptr) return "(none)";
  char *s = SmtPropToString(p);
  std::string out = s;
  free(s);
  return out;
}

std::string SmtText(const SmtTerm *t) {
  char *s = SmtTermToString(t);
  std::string out = s;
  free(s);
  return out;
}

// The fixture corpus of the driver: every NAME.txt against NAME.out.
TEST(EntailTool, FixtureCorpus) {
  std::vector<std::string> names = testrun::CaseNames(kFixtures, ".txt");
  // Guards against a wrong or empty directory, with which the loop below would check nothing and
  // still pass.
  ASSERT_GE(names.size(), 4u);
  for (const std::string &n : names) {
    SCOPED_TRACE(n);
    // The debug variables are cleared in the child because a trace switched on in the caller's
    // shell would be mixed into the output that is compared.
    ChildResult r = RunProgramInChild(kTool, {kFixtures + "/" + n + ".txt"}, [] {
      unsetenv("ORVO_DEBUG_SMT");
      unsetenv("SMT_SOLVER_DIAGNOSTICS");
      unsetenv("SMT_SOLVER_VERBOSE");
      unsetenv("SMT_SOLVER_DEBUG");
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, testrun::ReadFile(kFixtures + "/" + n + ".out"));
  }
}

// Gives each test the same small vocabulary: integers x and y, fp32 values s and t, a function f
// and a predicate P.
class EntailTest : public LogicEnvTest {
 protected:
  entail_notation::Builder b{&env};

  void SetUp() override {
    // The base class sets up env first, since the declarations below write symbols into it.
    LogicEnvTest::SetUp();
    b.Declare("x", "Z", LOGIC_FREE);
    b.Declare("y", "Z", LOGIC_FREE);
    b.Declare("s", "fp32", LOGIC_FREE);
    b.Declare("t", "fp32", LOGIC_FREE);
    // The category shows in solver text: an extern symbol such as f or P is printed by its own
    // name, whereas the free variables above print as x_ and their id.
    b.Declare("f", "(-> Z Z)", LOGIC_EXTERN);
    b.Declare("P", "(-> Z Prop)", LOGIC_EXTERN);
  }

  PropList *Props(const std::vector<std::string> &texts) {
    PropList *list = nullptr;
    // Walking backwards while prepending leaves the list in the order of texts; no texts give a
    // null list. The formulas are therefore also built last to first.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) list = PropListPrepend(b.Formula(*it), list);
    return list;
  }

  std::string Translated(const std::string &prop) {
    SmtQuantRegistry registry;
    SmtQuantRegistryInit(&registry);
    Prop *p = b.Formula(prop);
    SmtProp *s = PropTransSmtPropNoScope(p, &env, &registry);
    std::string out = SmtText(s);
    SmtPropFree(s);
    PropFree(p);
    SmtQuantRegistryFree(&registry);
    return out;
  }

  // Ids depend on what the environment already holds, so expected texts are put together from the
  // id at run time and not written as fixed numbers.
  std::string Var(const std::string &name) { return "x_" + std::to_string(b.IdOf(name)); }
};

TEST_F(EntailTest, NullInputsAndPlainVariables) {
  SmtQuantRegistry registry;
  SmtQuantRegistryInit(&registry);
  SmtProp *p = PropTransSmtPropNoScope(nullptr, &env, &registry);
  // A missing proposition translates to true and, below, a missing term to 0, rather than to a
  // null result.
  EXPECT_EQ(SmtText(p), "TT");
  SmtPropFree(p);
  SmtQuantRegistryFree(&registry);
  SmtTerm *t = ExprValTransSmtTermNoScope(nullptr, &env);
  EXPECT_EQ(SmtText(t), "0");
  SmtTermFree(t);
  // A logic variable is x_<id>; a function of the program keeps its name.
  ExprVal *fx = b.Term("(f x)");
  t = ExprValTransSmtTermNoScope(fx, &env);
  EXPECT_EQ(SmtText(t), "f(" + Var("x") + ")");
  SmtTermFree(t);
  ExprValFree(fx);
  // A function named like a logic variable's solver name cannot meet it.
  std::string clash = Var("x");
  // If x has id 57, this declares a function called x_57. Its solver name becomes prog$x_57, so
  // the call prints as prog$x_57(x_57) and the function stays apart from the variable.
  b.Declare(clash, "(-> Z Z)", LOGIC_EXTERN);
  ExprVal *g = b.Term("(" + clash + " x)");
  t = ExprValTransSmtTermNoScope(g, &env);
  EXPECT_EQ(SmtText(t), "prog$" + clash + "(" + clash + ")");
  SmtTermFree(t);
  ExprValFree(g);
}

TEST_F(EntailTest, ProgramNamesAndEscapes) {
  struct Case {
    const char *name;
    const char *want;
  };
  // Names that could meet one of the solver's own get the prefix prog$, the rest stay. The pattern
  // must match in full: x_12 is escaped, but x_ and x_1a are not. A name that already begins with
  // prog$ is prefixed again, so it cannot coincide with the escaped form of another name.
  const Case cases[] = {
      {"plain", "plain"},     {"Oand", "prog$Oand"},     {"x_12", "prog$x_12"},   {"x_", "x_"},
      {"x_1a", "x_1a"},       {"v_a0", "prog$v_a0"},     {"f_e77", "prog$f_e77"}, {"$orvo.bound.3", "prog$$orvo.bound.3"},
      {"prog$", "prog$prog$"}, {"FLOAT32_MIN", "prog$FLOAT32_MIN"}, {"nan", "prog$nan"},
      {"orvo$FLT_MIN", "prog$orvo$FLT_MIN"}, {"Znth", "Znth"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char *got = SmtProgramName(c.name);
    EXPECT_STREQ(got, c.want);
    free(got);
  }
}

TEST_F(EntailTest, NimbratypeNames) {
  struct Case {
    Nimbratype *type;
    const char *want;
  };
  // For the integer types the argument 1 selects the unsigned name and 0 the signed one. The cases
  // own their types, and the loop frees each after use.
  Case cases[] = {
      {NimbratypeVoid(), "type_void"},
      {NimbratypeBool(), "type_bool"},
      {NimbratypeInt8(1), "type_u8"},
      {NimbratypeInt16(0), "type_i16"},
      {NimbratypeInt(1), "type_uint"},
      {NimbratypeInt64(0), "type_int64"},
      {NimbratypeInt128(1), "type_uint128"},
      {NimbratypeFloat(), "type_f32"},
      {NimbratypeDouble(), "type_f64"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.want);
    char *got = NimbratypeToStr(c.type);
    EXPECT_STREQ(got, c.want);
    free(got);
    NimbratypeFree(c.type);
  }
  EXPECT_EQ(NimbratypeToStr(nullptr), nullptr);
}

// Each body must end its process with exit code 1 and exactly one message on stderr. The bodies
// release nothing, as the child running them is about to end.
TEST_F(EntailTest, FatalInputs) {
  struct Case {
    const char *name;
    std::function<void()> body;
    std::string message;
  };
  auto translate = [this](Prop *p) {
    SmtQuantRegistry registry;
    SmtQuantRegistryInit(&registry);
    PropTransSmtPropNoScope(p, &env, &registry);
  };
  auto term = [this](ExprVal *e) { ExprValTransSmtTermNoScope(e, &env); };
  // The arity cases rely on the Builder accepting any number of arguments for a prelude function.
  // The id 999999 serves as one that the environment does not know.
  const std::vector<Case> cases = {
      {"CompareArity", [&] { translate(b.Formula("(fp32_lt s)")); },
       "Floating-point compare expects exactly two term arguments"},
      {"FiniteArity", [&] { translate(b.Formula("(fp32_isFinite s t)")); },
       "Floating-point finite predicate expects exactly one term argument"},
      {"RoundArity", [&] { term(b.Term("(fp32 (real 1) (real 2))")); },
       "Floating-point round expects exactly one term argument"},
      {"BinaryArity", [&] { term(b.Term("(fp32_add s s s)")); },
       "Floating-point binary op expects exactly two term arguments"},
      {"UnaryArity", [&] { term(b.Term("(fp32_neg)")); },
       "Floating-point unary op expects exactly one term argument"},
      {"UnknownTermSymbol", [&] { term(ExprValNewVar(999999)); },
       "Unknown logic variable id in SMT term translation: 999999"},
      {"UnknownPredicate", [&] { translate(PropNewPred(999999, PolyTypeListNew(), ExprValListNew())); },
       "Unknown logic variable id in SMT proposition translation: 999999"},
      {"UnknownField", [&] { term(ExprValNewFieldAddr(b.Term("x"), 999999)); },
       "Unknown field id in SMT field-address translation: 999999"},
      {"UnknownTypeConstructor",
       [&] {
         SmtTerm *t = PolyTypeTransSmtTerm(PolyTypeApp(999999, PolyTypeListNew()), &env);
         (void)t;
       },
       "Unknown type constructor id in SMT type translation: 999999"},
      {"UnknownTypeVariable", [&] { PolyTypeTransSmtTerm(PolyTypeNewRef(999999), &env); },
       "Unknown type variable id in SMT type translation: 999999"},
      {"UnhandledProp",
       [&] {
         Prop *p = PropNewTrue();
         // The notation cannot produce a node of an unknown kind, so a valid one is made and its
         // tag overwritten. The substitution cases and the type case below do the same.
         p->tag = 9;
         translate(p);
       },
       "PropTransSmtProp: unhandled proposition case: 9"},
      {"SubstUnknownProp",
       [&] {
         Prop *p = PropNewTrue();
         p->tag = 8;
         ExprVal *x = b.Term("x");
         SmtEqSubstProp(p, x, x, &env, 1);
       },
       "SmtEqSubstProp: unknown proposition type 8"},
      {"SubstUnknownTerm",
       [&] {
         ExprVal *e = ExprValNewTimeCost();
         e->tag = 12;
         ExprVal *x = b.Term("x");
         SmtEqSubstExprExact(e, x, b.Term("y"), &env);
       },
       "SmtEqSubstExprExact: unknown expression tag 12"},
      {"NimbratypeTag",
       [&] {
         Nimbratype *n = NimbratypeVoid();
         n->t = static_cast<NimbratypeTag>(16);
         NimbratypeToStr(n);
       },
       "NimbratypeToStr: unhandled C type: 16"},
      {"NamespaceExhausted",
       [&] {
         // With the counter at its largest value no further number can be handed out, and
         // PropEntail has to stop rather than wrap round to numbers already used.
         SmtQuantNamespaceSet(UINT64_MAX);
         PropEntail(nullptr, nullptr, &env);
       },
       "Quantified proposition namespace identifiers exhausted"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "fatal error: " + c.message + "\n");
  }
}

TEST_F(EntailTest, RegistryNamespaces) {
  // Starting from 7, the registry takes 7, PropEntail takes 8 and PropTargetContradicts takes 9.
  // SmtQuantNamespaceNext only reports the number that comes next, without using it up; otherwise
  // the values expected below would run ahead.
  SmtQuantNamespaceSet(7);
  SmtQuantRegistry first;
  SmtQuantRegistryInit(&first);
  EXPECT_EQ(first.ns, 7u);
  EXPECT_EQ(SmtQuantNamespaceNext(), 8u);
  // Every entailment call takes one number of its own.
  PropEntailResultFree(PropEntail(nullptr, nullptr, &env));
  EXPECT_EQ(SmtQuantNamespaceNext(), 9u);
  EXPECT_EQ(PropTargetContradicts(nullptr, nullptr, &env), 0);
  EXPECT_EQ(SmtQuantNamespaceNext(), 10u);
  Prop *q = b.Formula("(forall i Z (=> (< i x) (P i)))");
  SmtProp *a = PropTransSmtPropNoScope(q, &env, &first);
  // The quantified formula becomes an opaque atom named by the registry's namespace and an index
  // within it. Its free variable x is passed as an argument, the bound i is not, so replacing x
  // still reaches the atom.
  EXPECT_EQ(SmtText(a), "ORVO$QUANT$7$0(" + Var("x") + ") = true");
  SmtPropFree(a);
  PropFree(q);
  SmtQuantRegistryFree(&first);
}

TEST_F(EntailTest, SubstitutionsFromSources) {
  struct Case {
    const char *name;
    std::vector<std::string> sources;
    std::string want;  // pattern := replacement, one a line
  };
  // An equation yields a substitution only when it surely holds and can be oriented: y := x
  // because x was declared first, nothing from inside an or, and nothing for x == x + 1, where the
  // replacement would bring the pattern back. Floating equality is left out because it also holds
  // between +0 and -0, which are different values.
  const std::vector<Case> cases = {
      {"ConstantForVariable", {"(== x 3)"}, "x := 3\n"},
      {"LaterIdByEarlier", {"(== y x)"}, "y := x\n"},
      {"SameVariable", {"(== x x)"}, ""},
      {"ApplicationByConstant", {"(== (f x) 3)"}, "f(x) := 3\n"},
      {"TwoApplications", {"(== (f x) (f y))"}, ""},
      {"TwoConstants", {"(== 3 (+ 4 1))"}, ""},
      {"OnlyThroughConjunctions", {"(and (== x 1) (or (== y 2) true))"}, "x := 1\n"},
      {"FirstPatternWins", {"(== x 1)", "(== x 2)"}, "x := 1\n"},
      {"ReplacementContainsPattern", {"(== x (+ x 1))"}, ""},
      {"FloatingSides", {"(== s t)", "(fp32_eq s t)"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PropList *sources = Props(c.sources);
    SubstEqList eqs;
    SubstEqListInit(&eqs);
    // All sources feed the same list, which is what lets an earlier x := 1 win over a later x :=
    // 2.
    for (const PropList *n = sources; n != nullptr; n = n->next) PropCollectSubstEqs(n->prop, &eqs, &env);
    std::string got;
    for (const SubstEq *q = eqs.head; q != nullptr; q = q->next) {
      SmtTerm *l = ExprValTransSmtTermNoScope(q->pattern, &env);
      SmtTerm *r = ExprValTransSmtTermNoScope(q->replacement, &env);
      got += SmtText(l) + " := " + SmtText(r) + "\n";
      SmtTermFree(l);
      SmtTermFree(r);
    }
    std::string want = c.want;
    // Rewrites the x and y of the expected text to their solver names. The order matters: the name
    // put in for y begins with x_, and a later pass for x would take that x for a variable.
    for (const char *name : {"x", "y"}) {
      for (size_t at = want.find(name); at != std::string::npos; at = want.find(name, at + 1)) {
        bool alone = (at == 0 || !isalnum(static_cast<unsigned char>(want[at - 1]))) &&
                     (at + 1 == want.size() || !isalnum(static_cast<unsigned char>(want[at + 1])));
        if (alone) {
          want.replace(at, 1, Var(name));
          // Moves on to the last character of the inserted name. An underscore is not
          // alphanumeric, so the x of x_57 would otherwise count as standing alone and be replaced
          // again without end.
          at += Var(name).size() - 1;
        }
      }
    }
    EXPECT_EQ(got, want);
    SubstEqListFree(&eqs);
    PropListFree(sources);
  }
}

TEST_F(EntailTest, SubstitutionEntersQuantifiersOnlyUnderBinders) {
  ExprVal *x = b.Term("x");
  ExprVal *three = b.Term("3");
  for (int32_t under : {0, 1}) {
    SCOPED_TRACE(under);
    Prop *p = b.Formula("(and (== x 1) (forall i Z (=> (< i x) (P i))))");
    // The call takes over p and returns the proposition to use from here on, while x and three
    // stay with the test and serve both rounds.
    p = SmtEqSubstProp(p, x, three, &env, under);
    Prop *want = b.Formula(under == 1 ? "(and (== 3 1) (forall i Z (=> (< i 3) (P i))))"
                                      : "(and (== 3 1) (forall i Z (=> (< i x) (P i))))");
    // want is parsed separately and so has its own variable for i; the comparison has to match
    // bound variables by position, not by id.
    EXPECT_TRUE(PropositionCheckEqual(p, want)) << D(p);
    PropFree(p);
    PropFree(want);
  }
  ExprValFree(x);
  ExprValFree(three);
}

TEST_F(EntailTest, SingleChecks) {
  struct Case {
    const char *name;
    // The cases hold functions and not finished propositions, so every run builds its own pair and
    // can free it.
    std::function<SmtProp *()> source;
    std::function<SmtProp *()> target;
    int32_t want;
  };
  auto atom = [](int32_t op, const char *v, uint64_t k) {
    return SmtPropAtom(SMTAT_PROP_LIA, op, SmtTermVar(v), SmtTermConst(k));
  };
  // The constants have fixed answers that differ from plain logic: a false source gives -1
  // although it implies everything, and so does a false target. A true target is 0, and a null
  // target is 1, unknown.
  const std::vector<Case> cases = {
      {"TrueTrue", [] { return SmtPropConst(true); }, [] { return SmtPropConst(true); }, 0},
      {"FalseSource", [] { return SmtPropConst(false); }, [&] { return atom(SMT_LT, "x", 1); }, -1},
      {"TrueSourceFalseTarget", [] { return SmtPropConst(true); }, [] { return SmtPropConst(false); }, -1},
      {"FalseTarget", [&] { return atom(SMT_LT, "x", 0); }, [] { return SmtPropConst(false); }, -1},
      {"TrueTargetIsChecked", [&] { return atom(SMT_LT, "x", 0); }, [] { return SmtPropConst(true); }, 0},
      {"Follows", [&] { return atom(SMT_LT, "x", 0); }, [&] { return atom(SMT_LT, "x", 1); }, 0},
      {"Refuted", [&] { return atom(SMT_LT, "x", 0); }, [&] { return atom(SMT_GT, "x", 1); }, -1},
      {"Unknown", [&] { return atom(SMT_LT, "x", 0); }, [&] { return atom(SMT_LT, "y", 0); }, 1},
      {"NoTarget", [] { return SmtPropConst(true); }, [] { return nullptr; }, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SmtProp *s = c.source();
    SmtProp *t = c.target();
    std::string before = SmtText(s) + " " + SmtText(t);
    EXPECT_EQ(SingleSmtPropCheck(s, t), c.want);
    EXPECT_EQ(SmtText(s) + " " + SmtText(t), before);  // arguments unchanged
    SmtPropFree(s);
    SmtPropFree(t);
  }
}

// A pair asked again is answered as the solver would answer it now: an
// answer is reused only under the same round limit, theory check and row
// budget, never for a formula that differs in a name, a constant or an
// operator, and not while solver diagnostics are on.
int g_theory_calls = 0;
// A theory check that rejects each model it is shown, so that a pair which is otherwise unknown
// comes out as refuted. The counter reveals whether the solver really ran or an earlier answer was
// reused.
int RefuteEveryModel(SmtSolverData *, const int32_t *, TheoryConflict *c) {
  g_theory_calls++;
  c->kind = THEORY_CONFLICT_COMBINATION;
  return 0;
}

TEST_F(EntailTest, RepeatedChecksFollowTheSolverLimits) {
  auto atom = [](int32_t op, const char *v, uint64_t k) {
    return SmtPropOwner(SmtPropAtom(SMTAT_PROP_LIA, op, SmtTermVar(v), SmtTermConst(k)));
  };
  SmtPropOwner x_lt_0 = atom(SMT_LT, "x", 0);
  SmtPropOwner x_lt_1 = atom(SMT_LT, "x", 1);
  // The same question twice: the second answer may come from memory and must agree. The three
  // checks after it change only a name, a constant or an operator, and each needs its own answer.
  EXPECT_EQ(SingleSmtPropCheck(x_lt_0.get(), x_lt_1.get()), 0);
  EXPECT_EQ(SingleSmtPropCheck(x_lt_0.get(), x_lt_1.get()), 0);
  EXPECT_EQ(SingleSmtPropCheck(x_lt_0.get(), atom(SMT_LT, "y", 1).get()), 1);
  EXPECT_EQ(SingleSmtPropCheck(x_lt_0.get(), atom(SMT_LT, "x", 2).get()), 0);
  EXPECT_EQ(SingleSmtPropCheck(x_lt_0.get(), atom(SMT_GT, "x", 1).get()), -1);

  // Unrelated atoms: unknown, until a theory check refutes every model.
  SmtPropOwner a = atom(SMT_LE, "a", 0);
  SmtPropOwner b = atom(SMT_LE, "b", 0);
  EXPECT_EQ(SingleSmtPropCheck(a.get(), b.get()), 1);
  EXPECT_EQ(SingleSmtPropCheck(a.get(), b.get()), 1);
  g_theory_calls = 0;
  // The pair was answered with 1 just above. That answer was found without a theory check, so it
  // must not be reused now that one is installed.
  smt_solver_set_theory_check(RefuteEveryModel);
  EXPECT_EQ(SingleSmtPropCheck(a.get(), b.get()), -1);
  EXPECT_GT(g_theory_calls, 0);
  // No theory round allowed: unknown again; the limit back, refuted again.
  smt_solver_set_round_limit(0);
  EXPECT_EQ(SingleSmtPropCheck(a.get(), b.get()), 1);
  smt_solver_set_round_limit(kSmtDefaultRoundLimit);
  EXPECT_EQ(SingleSmtPropCheck(a.get(), b.get()), -1);
  // With diagnostics on the solver runs every time.
  g_theory_calls = 0;
  smt_diag_set(1);
  // Both streams are captured only to keep the solver's diagnostics out of the test's own output;
  // the text is discarded.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(SingleSmtPropCheck(a.get(), b.get()), -1);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  smt_diag_set(0);
  // The same pair was answered moments ago under equal limits, so a count above zero shows that
  // the remembered answer was passed over.
  EXPECT_GT(g_theory_calls, 0);
  // The hook is process-wide and has to be removed for later tests. The answer returns to 1, which
  // also shows that the refutation did not outlive the check that produced it.
  smt_solver_set_theory_check(nullptr);
  EXPECT_EQ(SingleSmtPropCheck(a.get(), b.get()), 1);
}

TEST_F(EntailTest, TargetWithoutSolverFormIsUndecided) {
  PropList *sources = Props({"(< x 0)"});
  // Operator 9 has no solver form, so the first target cannot be decided, while the second follows
  // from x < 0.
  PropList *targets = Props({"(cmp 9 x y)", "(< x 1)"});
  PropEntailResult *r = PropEntail(sources, targets, &env);
  EXPECT_EQ(r->status, 0);
  ASSERT_NE(r->residual, nullptr);
  // The residual keeps just the undecided target; the proved one is dropped from it.
  EXPECT_EQ(r->residual->next, nullptr);
  EXPECT_EQ(r->residual->prop->compare.op, 9);
  PropEntailResultFree(r);
  // As a source it is left out alone: the other source still counts.
  PropList *more = Props({"(cmp 9 x y)", "(< x 0)"});
  PropList *target = Props({"(< x 1)"});
  r = PropEntail(more, target, &env);
  EXPECT_EQ(r->status, 1);
  PropEntailResultFree(r);
  PropListFree(sources);
  PropListFree(targets);
  PropListFree(more);
  PropListFree(target);
}

TEST_F(EntailTest, BoundaryInstances) {
  b.Declare("n", "Z", LOGIC_FREE);
  // Four inputs give three results. The first range, i < 0 and i > 0, is empty and leaves nothing.
  // The range 0 <= i < n is replaced by its instances at 0 and n - 1, each still guarded by the
  // range in case n is not positive. A plain comparison and a forall without bounds pass through
  // unchanged.
  PropList *list = Props({"(forall i Z (=> (and (< i 0) (> i 0)) (P i)))",
                          "(forall i Z (=> (and (<= 0 i) (< i n)) (P i)))", "(< x 1)",
                          "(forall i Z (P i))"});
  PropList *got = PropListForallToBoundaryInstances(list, &env);
  PropList *want = Props({"(and (=> (and (<= 0 0) (< 0 n)) (P 0)) "
                          "(=> (and (<= 0 (- n 1)) (< (- n 1) n)) (P (- n 1))))",
                          "(< x 1)", "(forall i Z (P i))"});
  EXPECT_TRUE(PropListEqual(got, want)) << DumpPropList(got, &env);
  PropListFree(got);
  PropListFree(want);
  PropListFree(list);
}

TEST_F(EntailTest, DebugChecksOfSolverLists) {
  auto atom = [](int32_t op, const char *v, uint64_t k) {
    return SmtPropAtom(SMTAT_PROP_LIA, op, SmtTermVar(v), SmtTermConst(k));
  };
  auto list = [](std::vector<SmtProp *> props) {
    SmtPropList *head = nullptr;
    for (auto it = props.rbegin(); it != props.rend(); ++it) {
      // Nodes are allocated with malloc because SmtPropListFree releases them at the end of the
      // test, along with the propositions. A null entry is allowed and tests that it is skipped.
      SmtPropList *node = static_cast<SmtPropList *>(malloc(sizeof(SmtPropList)));
      node->prop = *it;
      node->next = head;
      head = node;
    }
    return head;
  };
  SmtPropList *sources = list({atom(SMT_LT, "x", 0)});
  SmtPropList *targets = list({atom(SMT_LT, "x", 1), atom(SMT_LT, "y", 0), nullptr, atom(SMT_GT, "x", 1)});
  SmtPropList *refuted = list({atom(SMT_LT, "x", 1), atom(SMT_GT, "x", 1), atom(SMT_LT, "y", 0)});
  SmtPropList *none = list({nullptr});
  // Both lists contain x > 1, which contradicts x < 0, but its place matters: behind the undecided
  // y < 0 the report is TF, ahead of it the report is Fail. An empty list and a list of nulls both
  // count as success.
  EXPECT_EQ(RunInChild([&] { SmtPropListCheckDebug(targets, sources); }).out, "TF\n");
  EXPECT_EQ(RunInChild([&] { SmtPropListCheckDebug(refuted, sources); }).out, "Fail\n");
  EXPECT_EQ(RunInChild([&] { SmtPropListCheckDebug(nullptr, sources); }).out, "Success\n");
  EXPECT_EQ(RunInChild([&] { SmtPropListCheckDebug(none, sources); }).out, "Success\n");
  EXPECT_EQ(SmtPropListCountNonNull(targets), 3);
  EXPECT_EQ(SmtPropListCountNonNull(none), 0);
  EXPECT_EQ(SmtPropListCountNonNull(nullptr), 0);
  for (SmtPropList *l : {sources, targets, refuted, none}) SmtPropListFree(l);
}

// What a basic-format printer writes, captured in a child.
std::string Captured(const std::function<void()> &print) {
  ChildResult r = RunInChild([&] {
    print();
    // The flush empties the stdio buffer while the child is still running, so the captured text
    // does not depend on how the child ends.
    fflush(stdout);
  });
  return r.out;
}

TEST_F(EntailTest, TraceFollowsTheVariable) {
  PropList *sources = Props({"(< x 0)"});
  PropList *targets = Props({"(< x 1)"});
  std::string target_smt = Var("x") + " < 1";
  std::string source_smt = "(" + Var("x") + " < 0 /\\ TT)";
  std::string trace = "\n[ORVO_DEBUG_SMT] PropEntail input source props:\n" +
                      Captured([&] { PrintPropListBasic(sources, &env); }) +
                      "[ORVO_DEBUG_SMT] PropEntail input target props:\n" +
                      Captured([&] { PrintPropListBasic(targets, &env); }) + "\n" +
                      "\n[ORVO_DEBUG_SMT] Checking target prop (target_has_lindex=0):\n" +
                      Captured([&] { PrintPropBasic(targets->prop, &env); }) +
                      "\n[ORVO_DEBUG_SMT] Source SMT:\n" + source_smt + "\n[ORVO_DEBUG_SMT] Target SMT:\n" +
                      target_smt +
                      "\n[ORVO_DEBUG_SMT] SingleSmtPropCheck flag=0 (-1 false, 0 proved, 1 unknown)\n";
  struct Case {
    const char *value;  // null: unset
    bool on;
  };
  // Tracing is off when the variable is unset, empty or begins with 0, as "0yes" shows, and on for
  // the other values tried.
  const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"0yes", false},
                        {"1", true},      {"yes", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    ChildResult r = RunInChild([&] {
      if (c.value == nullptr) unsetenv("ORVO_DEBUG_SMT");
      else setenv("ORVO_DEBUG_SMT", c.value, 1);
      PropEntailResult *result = PropEntail(sources, targets, &env);
      printf("status %d\n", result->status);
      PropEntailResultFree(result);
      fflush(stdout);
    });
    EXPECT_EQ(r.exitCode, 0);
    // The status line is expected in both cases, so tracing may add text but must not change the
    // answer.
    EXPECT_EQ(r.out, (c.on ? trace : std::string()) + "status 1\n");
  }
  PropListFree(sources);
  PropListFree(targets);
}

TEST_F(EntailTest, UndecidedChecksAreDumpedAtExit) {
  testrun::ScratchDir dir;
  const std::string path = dir / "dump.txt";
  PropList *sources = Props({"(< x 0)"});
  // P x and P y do not follow from x < 0 and are queued, whereas x < 1 is proved and is not; hence
  // the count of 2 below.
  PropList *targets = Props({"(P x)", "(P y)", "(< x 1)"});
  std::string s = "(" + Var("x") + " < 0 /\\ TT)";
  auto run = [&](const char *dump_path, bool registered) {
    return RunInChild([&] {
      ParasSmtUnknownDumpPath = dump_path;
      if (registered) SmtUnknownDumpRegister();
      PropEntailResult *r = PropEntail(sources, targets, &env);
      printf("status %d queued %d\n", r->status, SmtUnknownDumpQueued());
      PropEntailResultFree(r);
      fflush(stdout);
      // Leaves through exit so that the writer registered for process exit runs; the dump file is
      // checked only after the child has ended.
      exit(0);
    });
  };
  ChildResult r = run(path.c_str(), true);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "status 0 queued 2\n");
  EXPECT_EQ(testrun::ReadFile(path), "(" + s + " -> P(" + Var("x") + ") = true) /\\\n(" + s + " -> P(" +
                                         Var("y") + ") = true)\n");
  // Without a path nothing is queued or written.
  std::filesystem::remove(path);
  r = run(nullptr, true);
  EXPECT_EQ(r.out, "status 0 queued 0\n");
  EXPECT_FALSE(std::filesystem::exists(path));
  // A path that cannot be opened at exit loses the queue silently.
  const std::string missing = dir / "none/dump.txt";
  r = run(missing.c_str(), true);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "status 0 queued 2\n");
  EXPECT_EQ(r.err, "");
  // The writer itself empties the queue.
  ParasSmtUnknownDumpPath = path.c_str();
  PropEntailResultFree(PropEntail(sources, targets, &env));
  EXPECT_EQ(SmtUnknownDumpQueued(), 2);
  SmtUnknownDumpWrite();
  EXPECT_EQ(SmtUnknownDumpQueued(), 0);
  EXPECT_NE(testrun::ReadFile(path), "");
  // The global points into the local string path, so it must be cleared before that string goes
  // away and before other tests run undecided checks.
  ParasSmtUnknownDumpPath = nullptr;
  PropListFree(sources);
  PropListFree(targets);
}

}  // namespace
