// Rule validation on hand-built compiled rules: binding across groups and
// alternatives, pending index variables, kinds, actions and positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assertions/mapping.h"
#include "semantics/nimbratype.h"
#include "strategy/pattern.h"
#include "strategy/rule_validate.h"
#include "strategy/strategy_lib.h"
#include "tests/common/child_run.h"
#include "tests/strategy/rule_builder.h"

namespace {

// Feeds hand-built rules to the validator and pins both the verdict and the exact wording of each
// refusal. A row pairs a builder with the message it must provoke, and a single loop builds,
// validates and frees each rule in a child process, because a refusal ends the process that meets
// it. One valid rule is then validated again in the test process itself. A separate test checks
// the collector that maps the variable names of an expression to their kinds, which needs no rule
// at all.
struct Case {
  const char *name;
  // Called inside the child, so a rule is built, validated and freed in the same process.
  std::function<StrategyLibRule *()> build;
  // Holds only the middle of the message: the loop adds the "fatal error: " prefix and the file
  // position.
  const char *error;  // null: valid
};

// The built-in rule 7: ?ty binds ty, ty written bare later is a use.
StrategyLibRule *BuiltinSeven() {
  // The second argument of StoreVar tells a binder (0) from a bare use (1). The left group
  // therefore binds ty, and the right group as well as the declared type of x rely on that
  // binding.
  return RuleBuilder()
      .Type("p", PatternPolyTypeConst(S("Z")))
      .Type("x", ValueOf("ty"))
      .Group(1, 0, {DataAt(PV("p"), StoreVar("ty", 0), PV("x"))})
      .Group(0, 1, {DataAt(PV("p"), StoreVar("ty", 1), PV("x"))})
      .Action(Erase(1, 0))
      .Action(Erase(0, 1))
      .Build(7);
}

// Googletest runs suites whose names end in DeathTest ahead of the others, which suits a test that
// starts child processes.
TEST(RuleValidateDeathTest, Table) {
  const std::vector<Case> cases = {
      {"BuiltinSeven", BuiltinSeven, nullptr},
      {"BareStorageVariableIsAUse",
       [] { return RuleBuilder().Group(1, 0, {DataAt(PV("p"), StoreVar("ty", 1), PV("y"))}).Build(2); },
       "Strategy rule 2: unbound StoreCType variable 'ty' (not bound on every matching path)"},
      {"BothAlternativesBind",
       [] {
         // Each of the two equations in group 1 mentions q, so q has a value whichever one matches
         // and the instantiate may name it.
         return RuleBuilder()
             .Group(1, 0, {Pred("P", PV("p"))})
             .Group(0, 1, {Eq(PV("p"), PV("q")), Eq(PV("q"), PV("p"))})
             .Action(Instantiate("q", PV("p")))
             .Build(3);
       },
       nullptr},
      {"OneAlternativeLeavesUnbound",
       [] {
         // Differs from the row above in the second equation only: when p == 0 is the one that
         // matches, nothing has given q a value, so binding in some alternatives is not enough.
         return RuleBuilder()
             .Group(1, 0, {Pred("P", PV("p"))})
             .Group(0, 1, {Eq(PV("p"), PV("q")), Eq(PV("p"), PatternExprConst(0))})
             .Action(Instantiate("q", PV("p")))
             .Build(3);
       },
       "Strategy rule 3: unbound expression variable 'q' (not bound on every matching path)"},
      {"UnboundInActionExpression",
       [] {
         // The instantiated name p is bound by the group, so the complaint can only come from z in
         // the value expression.
         return RuleBuilder()
             .Group(1, 0, {Pred("P", PV("p"))})
             .Action(Instantiate("p", PV("z")))
             .Build(4);
       },
       "Strategy rule 4: unbound expression variable 'z' (not bound on every matching path)"},
      {"IndexOnlyInDeclaredType",
       [] {
         // The group binds x, but the type declared for x still depends on t, and no pattern binds
         // t. Mentioning a variable in a declared type does not count as binding it.
         return RuleBuilder()
             .Type("x", ValueOf("t"))
             .Group(1, 0, {Eq(PV("x"), PatternExprConst(1))})
             .Build(5);
       },
       "Strategy rule 5: unbound StoreCType variable 't' (not bound on every matching path)"},
      {"ExpressionAndStorageType",
       [] { return RuleBuilder().Group(1, 0, {DataAt(PV("p"), StoreVar("p", 0), PV("v"))}).Build(6); },
       "Strategy rule 6: variable 'p' is used as both expression and StoreCType"},
      {"ExistAddBindsForLaterActions",
       [] {
         // Actions are read in order: the exist-add makes x known, so the add after it may use x.
         // The declared type of x relies on ty, which the group has bound.
         return RuleBuilder()
             .Group(1, 0, {DataAt(PV("p"), StoreVar("ty", 0), PV("v"))})
             .Action(newStrategyLibExistAddAction(STRATEGY_ACTION_RIGHT_EXIST_ADD,
                                                  PatternVarDeclNew(S("x"), ValueOf("ty"))))
             .Action(newStrategyLibAddAction(STRATEGY_ACTION_RIGHT_ADD,
                                             DataAt(PV("p"), StoreVar("ty", 1), PV("x"))))
             .Build(8);
       },
       nullptr},
      {"AddBeforeExistAdd",
       [] {
         // The same two actions swapped: the add now meets x before anything has introduced it.
         return RuleBuilder()
             .Group(1, 0, {DataAt(PV("p"), StoreVar("ty", 0), PV("v"))})
             .Action(newStrategyLibAddAction(STRATEGY_ACTION_RIGHT_ADD,
                                             DataAt(PV("p"), StoreVar("ty", 1), PV("x"))))
             .Action(newStrategyLibExistAddAction(STRATEGY_ACTION_RIGHT_EXIST_ADD,
                                                  PatternVarDeclNew(S("x"), ValueOf("ty"))))
             .Build(8);
       },
       "Strategy rule 8: unbound expression variable 'x' (not bound on every matching path)"},
      {"UnresolvedUnificationVariable",
       [] {
         return RuleBuilder()
             .Type("x", PatternPolyTypeUVar(S("x_type")))
             .Group(1, 0, {Pred("P", PV("x"))})
             .Build(9);
       },
       "Strategy rule 9: unresolved type variable 'x_type'"},
      {"TypeVariableInstantiated",
       [] {
         // A occurs as a type argument of P, while instantiate takes its name as an expression
         // variable, so the clash is between a pattern and an action.
         return RuleBuilder()
             .Group(1, 0, {SepPat(PatternSepPred(S("P"), PatternPolyTypeListCons(PatternPolyTypeVar(S("A")), nullptr),
                                              PatternExprListCons(PV("x"), nullptr)))})
             .Action(Instantiate("A", PatternExprConst(1)))
             .Build(10);
       },
       "Strategy rule 10: variable 'A' is used as both type and expression"},
      {"CheckUsesUnbound",
       [] {
         // A check reads variables without binding them, so w must already come from a group.
         return RuleBuilder()
             .Group(1, 0, {Pred("P", PV("p"))})
             .Check(PatternPropCompare(4, PV("p"), PV("w")))
             .Build(11);
       },
       "Strategy rule 11: unbound expression variable 'w' (not bound on every matching path)"},
      {"LeftAndRightShareAPosition",
       [] {
         // Positions are counted per side: left 0 and right 0 are different groups, and each may
         // be erased once.
         return RuleBuilder()
             .Group(1, 0, {Pred("P", PV("p"))})
             .Group(0, 0, {Pred("Q", PV("p"))})
             .Action(Erase(1, 0))
             .Action(Erase(0, 0))
             .Build(12);
       },
       nullptr},
      {"TwoLeftGroupsAtOnePosition",
       [] {
         return RuleBuilder().Group(1, 0, {Pred("P", PV("p"))}).Group(1, 0, {Pred("Q", PV("p"))}).Build(13);
       },
       "Strategy rule 13: two left groups at position 0"},
      {"EraseOfNoGroup",
       [] {
         // Position 0 does exist, but on the left. The side passed to Erase has to match too.
         return RuleBuilder().Group(1, 0, {Pred("P", PV("p"))}).Group(0, 1, {Pred("Q", PV("p"))})
             .Action(Erase(0, 0))
             .Build(14);
       },
       "Strategy rule 14: right_erase(0) names no right group"},
      {"ErasedTwice",
       [] {
         // The lone group sits at position 2, so an erase goes by the position given to the group,
         // not by its index in the rule.
         return RuleBuilder().Group(1, 2, {Pred("P", PV("p"))}).Action(Erase(1, 2)).Action(Erase(1, 2)).Build(15);
       },
       "Strategy rule 15: position 2 of the left side is erased twice"},
      // An exist-add introduces a fresh name: one the patterns or an earlier
      // exist-add bound would leave the statement speaking of a free name.
      {"ExistAddOfAPatternVariable",
       [] { return RuleBuilder().Group(1, 0, {Pred("P", PV("p"))}).Action(ExistAdd(1, "p")).Build(16); },
       "Strategy rule 16: left_exist_add(p) names a variable that is already bound; an exist-add "
       "introduces a fresh one"},
      {"RightExistAddTwice",
       [] {
         // The first exist-add is accepted and makes w bound; it is the second that fails.
         return RuleBuilder()
             .Group(0, 0, {Pred("P", PV("p"))})
             .Action(ExistAdd(0, "w"))
             .Action(ExistAdd(0, "w"))
             .Build(17);
       },
       "Strategy rule 17: right_exist_add(w) names a variable that is already bound; an "
       "exist-add introduces a fresh one"},
      {"ExistAddOfAFreshName",
       [] { return RuleBuilder().Group(1, 0, {Pred("P", PV("p"))}).Action(ExistAdd(1, "w")).Build(17); },
       nullptr},
      // The exist mapping keeps one value per existential.
      {"InstantiateTwice",
       [] {
         // Both values are well bound on their own; the refusal is about the repeated target q.
         return RuleBuilder()
             .Group(1, 0, {Pred("P", PV("p"))})
             .Group(0, 1, {Eq(PV("q"), PV("p"))})
             .Action(Instantiate("q", PV("p")))
             .Action(Instantiate("q", PatternExprConst(2)))
             .Build(18);
       },
       "Strategy rule 18: instantiate(q -> ...) gives 'q' a second value"},
      // A substitution's equality is checked on the matched goal: it may use
      // matched names only.
      {"SubstituteOfMatchedNames",
       [] {
         return RuleBuilder().Group(1, 0, {Eq(PV("a"), PV("b"))}).Action(Substitute("a", PV("b"))).Build(19);
       },
       nullptr},
      {"SubstituteByAnExistAddedName",
       [] {
         // The exist-add does bind w, so an ordinary binding check would let this through.
         // Substitute is stricter and refuses it in the replacing expression.
         return RuleBuilder()
             .Group(1, 0, {Pred("P", PV("a"))})
             .Action(ExistAdd(1, "w"))
             .Action(Substitute("a", PatternExprBinop(0, PV("w"), PatternExprConst(1))))
             .Build(20);
       },
       "Strategy rule 20: substitute(a -> ...) uses 'w', which an exist-add introduces; the "
       "equality it rests on must hold of the matched atoms"},
      {"SubstituteOfAnExistAddedName",
       [] {
         // The same restriction on the other operand: here the name being replaced is the one an
         // exist-add introduced.
         return RuleBuilder()
             .Group(1, 0, {Pred("P", PV("a"))})
             .Action(ExistAdd(1, "w"))
             .Action(Substitute("w", PV("a")))
             .Build(21);
       },
       "Strategy rule 21: substitute(w -> ...) uses 'w', which an exist-add introduces; the "
       "equality it rests on must hold of the matched atoms"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      StrategyLibRule *rule = c.build();
      // The position 3, 1 has no bearing on the rule; it returns as ":3:1" at the end of the
      // expected message.
      validateStrategyRule(rule, "r.strategies", 3, 1);
      // Reached for valid rules only, since a refusal has already ended the child with exit code
      // 1.
      finiStrategyLibRule(rule);
    });
    EXPECT_EQ(r.exitCode, c.error == nullptr ? 0 : 1);
    // Comparing with an empty string for valid rules means that a stray warning fails the row as
    // well.
    EXPECT_EQ(r.err, c.error == nullptr ? "" : std::string("fatal error: ") + c.error + " in r.strategies:3:1\n");
  }
  // Valid rules come back untouched, in process (ASan watches the walk).
  StrategyLibRule *rule = BuiltinSeven();
  validateStrategyRule(rule, "r.strategies", 1, 1);
  // Both groups, the left one and the right one, must still be there after validation.
  EXPECT_EQ(rule->groupCount, 2);
  // Validation leaves ownership with the caller, so the rule is freed here.
  finiStrategyLibRule(rule);
}

TEST(RuleValidateTest, CollectsVariableKinds) {
  // Puts variables in the less obvious places: a type argument, an array length inside a sizeof,
  // and an existential.
  PatternExpr *e = PatternExprApp(
      S("f"), PatternPolyTypeListCons(PatternPolyTypeVar(S("A")), nullptr),
      PatternExprListCons(
          PV("x"),
          PatternExprListCons(PatternExprSizeof(PatternStoreCTypeArrayVarLen(StoreVar("t", 0), S("n"))),
                              PatternExprListCons(PatternExprExistsVar(S("e")), nullptr))));
  charMapping *kinds = collectPatternExprVarKinds(e);
  struct Want {
    const char *name;
    // The kind is stored in the payload pointer itself as an integer, hence the cast below instead
    // of a dereference.
    intptr_t kind;
  };
  // n is found inside a storage type yet counts as an expression, because it is a length; the
  // existential e shares that kind with x.
  for (const Want &w : {Want{"A", RULE_VAR_TYPE}, Want{"x", RULE_VAR_EXPRESSION},
                        Want{"t", RULE_VAR_STORE_CTYPE}, Want{"n", RULE_VAR_EXPRESSION},
                        Want{"e", RULE_VAR_EXPRESSION}}) {
    SCOPED_TRACE(w.name);
    MappingValue *v = charMappingFind(w.name, kinds);
    // Has to be an ASSERT, as the next line reads through v.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(v->payload), w.kind);
  }
  // The applied head f is a constant symbol rather than a variable, so it gets no entry.
  EXPECT_EQ(charMappingFind("f", kinds), nullptr);
  // The caller owns the map and frees it separately from the expression.
  charMappingFree(kinds);
  finiPatternExpr(e);
}

}  // namespace
