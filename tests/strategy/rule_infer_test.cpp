// Rule type inference on hand-built compiled rules: the type environment it
// leaves, the messages of ill-typed rules, and the pure-to-spatial decision.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "common/diag.h"
#include "assertions/mapping.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "strategy/pattern.h"
#include "strategy/rule_infer.h"
#include "strategy/strategy_lib.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"
#include "tests/strategy/rule_builder.h"

namespace {

// The type environment as "name : type" lines, newest first.
std::string TypeEnv(const StrategyLibRule *rule) {
  // Walks from the newest entry to the oldest, so variables that inference adds come out above
  // those declared with Type.
  std::string s;
  for (const charMappingEntry *e = rule->varTypes->newest; e != nullptr; e = e->older) {
    // The debug text is a heap string and is freed on each turn, once it has been copied into the
    // result.
    char *text = PatternPolyTypeDebugText(static_cast<PatternPolyType *>(e->value->payload));
    s += std::string(e->key) + " : " + text + "\n";
    free(text);
  }
  return s;
}

// Builds the application of a predicate variable as a pure pattern, even where P will turn out to
// yield an Assertion; moving it to the spatial side is left to inference.
StrategyLibPattern *VarPred(const char *name, PatternExpr *arg) {
  return PropPat(PatternPropVarPred(S(name), PatternExprListCons(arg, nullptr)));
}
PatternExpr *Index(PatternExpr *list, PatternExpr *index) { return PatternExprIndex(list, index); }
// Makes a new node on each call, so no two places in a rule share one type object.
PatternPolyType *Z() { return PatternPolyTypeConst(S("Z")); }
PatternPolyType *ListOf(PatternPolyType *t) {
  return PatternPolyTypeApp(S("list"), PatternPolyTypeListCons(t, nullptr));
}

// One row of the table. With types set, inference must succeed and leave that environment; with
// err set, it must fail with that output. With both null, it must fail and only the start of a
// fixed message is compared.
struct Case {
  const char *name;
  // A function and not a finished rule, so that the rule is built in the child process, after the
  // environment is set up.
  std::function<StrategyLibRule *()> build;
  const char *types;  // the type environment after inference, or null
  const char *err;    // the fatal output, or null
};

// Runs each hand-built rule through inferStrategyRuleTypes in a child. Variables without a
// declared type get one from their uses, and any type variable still open at the end is a fatal
// error.
TEST(RuleInferDeathTest, Table) {
  const std::vector<Case> cases = {
      {"BuiltinSeven",
       [] {
         // The two groups differ only in the bare flag of ty. The value of a store at ty has just
         // the type declared for x, so the environment ends as it was declared.
         return RuleBuilder()
             .Type("p", Z())
             .Type("x", ValueOf("ty"))
             .Group(1, 0, {DataAt(PV("p"), StoreVar("ty", 0), PV("x"))})
             .Group(0, 1, {DataAt(PV("p"), StoreVar("ty", 1), PV("x"))})
             .Build(7);
       },
       "x : (front_end_type_value ty)\np : <Z>\n", nullptr},
      {"RigidTypeVariable",
       [] {
         // A declared type variable counts as a type in its own right: it stays __builtin_A and is
         // not reported as unresolved.
         return RuleBuilder()
             .Type("x", PatternPolyTypeVar(S("__builtin_A")))
             .Group(0, 0, {Eq(PV("x"), PV("x"))})
             .Build(3);
       },
       "x : __builtin_A\n", nullptr},
      {"ListAccessResolved",
       [] { return RuleBuilder().Group(1, 0, {Eq(Index(PV("l"), PV("i")), PatternExprConst(0))}).Build(4); },
       "i : <Z>\nl : (list <Z>)\n", nullptr},
      {"ListAccessUnresolved",
       [] { return RuleBuilder().Group(1, 0, {Eq(Index(PV("l"), PV("i")), PV("y"))}).Build(4); },
       nullptr,
       "fatal error: Type inference error: unresolved unification variable in type environment y -> y_type\n"},
      {"PredicateVariableUnresolved",
       [] { return RuleBuilder().Group(1, 0, {VarPred("P", PV("x"))}).Build(5); },
       nullptr,
       "fatal error: Type inference error: unresolved unification variable in type environment P -> (x_type -> P_ret)\n"},
      {"DeclaredAssertionPredicate",
       [] {
         // The declared domain of P gives x the type Z. In the row before, P has no declaration,
         // so both its argument and its result stay open and the rule is refused.
         return RuleBuilder()
             .Type("P", PatternPolyTypeArrow(Z(), PatternPolyTypeConst(S("Assertion"))))
             .Group(1, 0, {VarPred("P", PV("x"))})
             .Build(6);
       },
       "x : <Z>\nP : (<Z> -> <Assertion>)\n", nullptr},
      {"ListAgainstZ",
       [] {
         // x is declared as a list of Z but stands in an operation next to the constant 1, which
         // asks for Z.
         return RuleBuilder()
             .Type("x", ListOf(Z()))
             .Group(1, 0, {Eq(PatternExprBinop(0, PV("x"), PatternExprConst(1)), PatternExprConst(2))})
             .Build(8);
       },
       nullptr,
       "fatal error: Type inference error: cannot unify (@list Z) with Z\n\n"
       "Current type environment:\nx -> (@list Z)\n\n Current unification variable environment:\n\n"},
      {"CircularAssignment",
       [] { return RuleBuilder().Group(1, 0, {Eq(Index(PV("l"), PV("i")), PV("l"))}).Build(9); },
       nullptr, "fatal error: Type inference error: circular assignment\n\nAssign ?unk1 to (@list (@list unk1))"},
      {"IndexClashesWithVariable",
       [] {
         // ty serves as a C type index inside the type of x and, in the second group, as an
         // ordinary expression variable; one name may not be both.
         return RuleBuilder()
             .Type("x", ValueOf("ty"))
             .Group(1, 0, {Eq(PV("x"), PV("x"))})
             .Group(1, 1, {Eq(PV("ty"), PatternExprConst(0))})
             .Build(10);
       },
       nullptr, "fatal error: C type index ty conflicts with an expression variable\n"},
      {"ExistAddTakesTheInferredType",
       [] {
         // The added name carries no type of its own and takes Z, which the comparison of x with 0
         // has given it.
         return RuleBuilder()
             .Group(1, 0, {Eq(PV("x"), PatternExprConst(0))})
             .Action(newStrategyLibExistAddAction(STRATEGY_ACTION_RIGHT_EXIST_ADD, PatternVarDeclNew(S("x"), nullptr)))
             .Build(11);
       },
       "x : <Z>\n", nullptr},
      {"ExistAddOfAnotherType",
       [] {
         // Here the added name does carry a type, Prop, and that must agree with the Z inferred
         // from the pattern.
         return RuleBuilder()
             .Group(1, 0, {Eq(PV("x"), PatternExprConst(0))})
             .Action(newStrategyLibExistAddAction(STRATEGY_ACTION_RIGHT_EXIST_ADD,
                                                  PatternVarDeclNew(S("x"), PatternPolyTypeConst(S("Prop")))))
             .Build(12);
       },
       nullptr,
       "fatal error: Type inference error: type of pattern variable x is not consistent with the type in type environment\n\n"
       "The original type is : Prop\nThe type in type environment is : Z\n"},
      {"ExistAddOfUntypedName",
       [] {
         // w occurs in no pattern and is declared without a type, so there is nothing to take its
         // type from.
         return RuleBuilder()
             .Group(1, 0, {Eq(PV("x"), PatternExprConst(0))})
             .Action(newStrategyLibExistAddAction(STRATEGY_ACTION_LEFT_EXIST_ADD, PatternVarDeclNew(S("w"), nullptr)))
             .Build(13);
       },
       nullptr, "fatal error: Type inference error: type of pattern variable w is not inferred in type environment\n\n"},
      {"InstantiateUnifiesWithDeclared",
       [] {
         // The value 1 has type Z while x is declared as a list of Z, so the action cannot be
         // typed. This is the row with both expectations null.
         return RuleBuilder()
             .Type("x", ListOf(Z()))
             .Group(1, 0, {Eq(PV("x"), PV("x"))})
             .Action(Instantiate("x", PatternExprConst(1)))
             .Build(14);
       },
       nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      // Messages print types as the Coq statements do, which needs the environment.
      SymbolEnv env;
      EnvInitBuiltin(&env);
      StrategyLibRule *rule = c.build();
      inferStrategyRuleTypes(rule, &env);
      // Reached only if inference returns; the parent then finds the environment in the child's
      // standard output.
      printf("%s", TypeEnv(rule).c_str());
      finiStrategyLibRule(rule);
      EnvFree(&env);
    });
    if (c.err == nullptr && c.types == nullptr) {
      EXPECT_EQ(r.exitCode, 1);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // that leaves the rest of the message open.
      EXPECT_EQ(r.err.rfind("fatal error: Type inference error: cannot unify (@list Z) with Z\n", 0), 0u) << r.err;
      continue;
    }
    EXPECT_EQ(r.exitCode, c.err == nullptr ? 0 : 1);
    EXPECT_EQ(r.err, c.err == nullptr ? "" : c.err);
    if (c.types != nullptr) {
      EXPECT_EQ(r.out, c.types);
    }
  }
}

// P is built as a pure predicate but declared as Z -> Assertion, so inference must turn both the
// pattern and the added fact into spatial ones and report each in the trace.
TEST(RuleInferTest, AssertionTypedPredicateBecomesSpatialWithTrace) {
  StrategyLibRule *rule = RuleBuilder()
                              .Type("P", PatternPolyTypeArrow(Z(), PatternPolyTypeConst(S("Assertion"))))
                              .Group(1, 0, {VarPred("P", PV("x"))})
                              .Action(newStrategyLibAddAction(STRATEGY_ACTION_RIGHT_ADD, VarPred("P", PatternExprConst(1))))
                              .Build(6);
  ExecInfoOutput = 1;
  std::string out = PrintedStdout([&] { inferStrategyRuleTypes(rule, nullptr); });
  ExecInfoOutput = 0;
  // x starts with the open type x_type, which the domain of P settles as Z. The trace shows both
  // the settled entry x -> Z and the step ?x_type -> Z.
  EXPECT_EQ(out,
            "#### Strategy file `r.strategies`\n\n"
            "##### Type inference result for strategy (r.strategies, 6)\n\n"
            "```text\nCurrent type environment:\nx -> Z\nP -> (Z -> Assertion)\n"
            "Current unification variable environment:\n?x_type -> Z\n```\n\n"
            "Pattern 0 is Assertion\nAction 0 is Assertion\n");
  const StrategyLibPattern *p = rule->groups->patterns->pattern;
  EXPECT_EQ(p->side, STRATEGY_LIB_SPATIAL);
  // The pattern object stays in its place in the rule, but now holds a separation part of the
  // matching kind, with the predicate's name kept.
  EXPECT_EQ(p->sep->kind, PSEP_VAR_PRED);
  EXPECT_STREQ(p->sep->var_pred.name, "P");
  EXPECT_EQ(rule->actions->action->pattern->side, STRATEGY_LIB_SPATIAL);
  // The same file is not named twice in a row.
  StrategyLibRule *again = RuleBuilder().Group(1, 0, {Eq(PV("y"), PV("y"))}).Type("y", Z()).Build(2);
  ExecInfoOutput = 1;
  out = PrintedStdout([&] { inferStrategyRuleTypes(again, nullptr); });
  ExecInfoOutput = 0;
  // Build gives its rules the file name r.strategies, so this second run meets the same file and
  // must leave the heading out.
  EXPECT_EQ(out.find("Strategy file"), std::string::npos) << out;
  finiStrategyLibRule(rule);
  finiStrategyLibRule(again);
}

// Types a single expression against an empty map. Unlike inference over a whole rule, this may
// leave a type variable open.
TEST(RuleInferTest, ExpressionTypesUnderAMap) {
  charMapping *types = charMappingNew(1);
  PatternExpr *e = PatternExprIndex(PV("l"), PatternExprConst(0));
  // l[0] says only that l is a list, so the element type becomes the new variable unk1.
  PatternPolyType *t = inferPatternExprType(e, types, nullptr);
  char *text = PatternPolyTypeDebugText(t);
  EXPECT_STREQ(text, "?unk1");
  free(text);
  // Inference also wrote to the caller's map: l was not in it before and is now a list of that
  // same unk1.
  text = PatternPolyTypeDebugText(static_cast<PatternPolyType *>(charMappingFind("l", types)->payload));
  EXPECT_STREQ(text, "(list ?unk1)");
  free(text);
  // The returned type is freed here apart from the map, which still holds its own entry for l.
  finiPatternPolyType(t);
  finiPatternExpr(e);
  charMappingFree(types);
}

}  // namespace
