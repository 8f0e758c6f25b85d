// The strategy library: scope lookup and creation, levels, bucket order, the
// record destructors and the fatal strategy error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "SymExec/Paras.h"
#include "common/diag.h"
#include "assertions/mapping.h"
#include "common/trace.h"
#include "strategy/strategy_fatal.h"
#include "strategy/strategy_lib.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

// Gives the records heap text instead of literals, so that names can be released together with the
// record that holds them.
char *S(const char *text) { return strdup(text); }

// A small but complete rule: one left group erased by its action, one check.
StrategyLibRule *Rule(int32_t id, int32_t level) {
  StrategyLibPatternGroup *group = newStrategyLibPatternGroup(
      StrategyLibPatternListCons(newStrategyLibSepPattern(PatternSepPred(S("P"), nullptr, nullptr)),
                                 nullptr),
      nullptr, 0, 1);
  // Nested cons calls read front to back, so the rule gets four actions in this order: left erase,
  // instantiate x, add the existential y, add a true proposition on the right. The inner calls are
  // evaluated first, and nullptr closes the list.
  StrategyLibActionList *actions = StrategyLibActionListCons(
      newStrategyLibEraseAction(STRATEGY_ACTION_LEFT_ERASE, 0),
      StrategyLibActionListCons(
          newStrategyLibPairAction(STRATEGY_ACTION_INSTANTIATE, S("x"), PatternExprConst(1)),
          StrategyLibActionListCons(
              newStrategyLibExistAddAction(STRATEGY_ACTION_RIGHT_EXIST_ADD,
                                           PatternVarDeclNew(S("y"), nullptr)),
              StrategyLibActionListCons(
                  newStrategyLibAddAction(STRATEGY_ACTION_RIGHT_ADD,
                                          newStrategyLibPropPattern(PatternPropTrue())),
                  nullptr))));
  StrategyLibCheckList *checks =
      StrategyLibCheckListCons(newStrategyLibCheck(STRATEGY_CHECK_INFER, PatternPropFalse()), nullptr);
  charMapping *types = charMappingNew(1);
  charMappingInsert("x", mappingValueOfPatternPolyType(PatternPolyTypeConst(S("Z")), 1), types);
  return newStrategyLibRule(id, level, S("rules.strategies"), group, actions, checks, types);
}

TEST(StrategyLibTest, ScopeLookupAndCreation) {
  // A second argument of 1 asks for a lookup only, while 0 creates the scope when it is absent.
  // Tagcancel is a name for which a failed lookup returns null; the same call for mine ends the
  // process, as FatalPaths shows.
  EXPECT_EQ(getStrategyLibScope("Tagcancel", 1), nullptr);
  // The lookup above must not have created an entry; this also needs an empty registry at the
  // start of the test.
  EXPECT_EQ(StrategyLibScopes, nullptr);
  StrategyLibRuleList *core = getStrategyLibScope("core", 0);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(getStrategyLibScope("core", 1), core);
  EXPECT_EQ(getStrategyLibScope("core", 0), core);
  StrategyLibRuleList *mine = getStrategyLibScope("mine", 0);
  EXPECT_EQ(getStrategyLibScope("mine", 1), mine);
  EXPECT_STREQ(StrategyLibScopes->name, "core");
  EXPECT_STREQ(StrategyLibScopes->next->name, "mine");
  freeStrategyLib();
  EXPECT_EQ(StrategyLibScopes, nullptr);
}

TEST(StrategyLibTest, LevelsKeepInsertionOrder) {
  StrategyLibRuleList *core = getStrategyLibScope("core", 0);
  // The ids 5, 3, 9 are neither ascending nor descending, so the string 539 can only come from
  // appending at the tail.
  for (int32_t id : {5, 3, 9}) addStrategyLibRule(core, Rule(id, 7));
  // Levels index the bucket array directly; 199 and 0 are the two ends of the accepted range, and
  // 200 and -1 are the rejected neighbours in FatalPaths.
  addStrategyLibRule(core, Rule(1, 199));
  addStrategyLibRule(core, Rule(2, 0));
  std::string order;
  for (StrategyLibRuleNode *n = core[7].head; n != nullptr; n = n->next) {
    order += std::to_string(n->rule->id);
  }
  EXPECT_EQ(order, "539");
  EXPECT_EQ(core[7].tail->rule->id, 9);
  EXPECT_EQ(core[199].head->rule->id, 1);
  EXPECT_EQ(core[0].head->rule->groupCount, 1);
  // A private rule set outside the registry.
  StrategyLibRuleList *own = newStrategyLibBuckets();
  addStrategyLibRule(own, Rule(4, 12));
  EXPECT_EQ(own[12].head, own[12].tail);
  finiStrategyLibBuckets(own);
}

TEST(StrategyLibTest, VerboseScopeLines) {
  struct Case {
    int32_t verbose, json, quiet;
    bool printed;
  };
  const Case cases[] = {{1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 0, false}, {1, 0, 1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.verbose << c.json << c.quiet);
    // Creating a scope prints lines while finding an existing one prints none, so the registry is
    // emptied per case; a core scope left by an earlier test or case would suppress the output.
    freeStrategyLib();
    ExecInfoOutput = c.verbose;
    JsonOutput = c.json;
    QuietOutput = c.quiet;
    std::string first = PrintedStdout([] { getStrategyLibScope("core", 0); });
    std::string second = PrintedStdout([] { getStrategyLibScope("local", 0); });
    std::string again = PrintedStdout([] { getStrategyLibScope("local", 0); });
    // Switched back before the checks, because the continue below would skip a reset placed at the
    // end of the loop.
    ExecInfoOutput = JsonOutput = QuietOutput = 0;
    if (!c.printed) {
      EXPECT_EQ(first + second + again, "");
      continue;
    }
    // The first scope of an empty registry prints a single line; a later one also prints its
    // address, which varies and is therefore matched by pattern.
    EXPECT_EQ(first, "Add new strategy scope: core\n");
    EXPECT_TRUE(std::regex_match(second, std::regex("New scope:local\\(0x[0-9a-f]+\\)\nAdd new strategy scope: local\n")))
        << second;
    EXPECT_EQ(again, "");
  }
}

TEST(StrategyLibDeathTest, FatalPaths) {
  struct Case {
    const char *name;
    void (*body)();
    const char *err;
  };
  const Case cases[] = {
      {"MissingScope", [] { getStrategyLibScope("mine", 1); },
       "fatal error: Fail to find lib for scope:mine\n"},
      {"LevelAbove", [] { addStrategyLibRule(getStrategyLibScope("core", 0), Rule(8, 200)); },
       "fatal error: Priority out of range in addStrategyLibRule()\n"
       "Error: priority: 200, filename:rules.strategies, id: 8\n"},
      {"NegativeLevel", [] { addStrategyLibRule(getStrategyLibScope("core", 0), Rule(8, -1)); },
       "fatal error: Priority out of range in addStrategyLibRule()\n"
       "Error: priority: -1, filename:rules.strategies, id: 8\n"},
      {"PatternSide",
       [] {
         StrategyLibPattern *p = newStrategyLibPropPattern(PatternPropTrue());
         // The record is built as valid and then given side 2, so that the destructor meets a
         // value for which it has no branch. The action kind 8 and the check kind 2 below serve
         // the same end.
         p->side = 2;
         finiStrategyLibPattern(p);
       },
       "fatal error: Not implemented in finiStrategyLibPattern()\n"},
      {"ActionKind",
       [] { finiStrategyLibAction(newStrategyLibEraseAction(8, 0)); },
       "fatal error: Not implemented in finiStrategyLibAction()\n"},
      {"CheckKind",
       [] { finiStrategyLibCheck(newStrategyLibCheck(2, PatternPropTrue())); },
       "fatal error: Not implemented in finiStrategyLibCheck()\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(StrategyLibDeathTest, FatalStrategyErrorForms) {
  // Plain, with and without a current location.
  ChildResult plain = RunPlainInChild([] { FatalStrategyError("Type inference error: %s", "x"); });
  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_EQ(plain.err, "fatal error: Type inference error: x\n");
  ChildResult located = RunPlainInChild([] {
    SetCurrentFileName("prog.c");
    CurrentLine = 4;
    CurrentColumn = 2;
    // Hints are collected before the error is raised and come out after the location line.
    AddErrorHint("first hint\n");
    FatalStrategyError("Bad rule %d", 3);
  });
  EXPECT_EQ(located.err, "fatal error: Bad rule 3 in prog.c:4:2\nfirst hint\n");
  // ANSI colours when neither plain nor JSON output is on.
  ChildResult ansi = RunInChild([] {
    // Plain mode is switched off and the location cleared in the child itself, so the expected
    // line holds the colour codes and no place.
    PlainOutput = 0;
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
    FatalStrategyError("Bad rule");
  });
  EXPECT_EQ(ansi.err, "\033[1;31mfatal error: \033[0mBad rule\n");
  // JSON: the report, failed, with the error of kind symexec and its hint.
  ChildResult json = RunPlainInChild([] {
    JsonOutput = 1;
    SetCurrentFileName("prog.c");
    CurrentLine = 4;
    CurrentColumn = 2;
    AddErrorHint("the hint");
    FatalStrategyError("Bad rule");
  });
  EXPECT_EQ(json.exitCode, 1);
  // The report goes to standard output in this mode, so the error stream has to stay empty.
  EXPECT_EQ(json.err, "");
  EXPECT_NE(json.out.find("\"status\": \"failed\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"kind\": \"symexec\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("fatal error: Bad rule"), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("prog.c:4:2"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("the hint"), std::string::npos) << json.out;
}

}  // namespace
