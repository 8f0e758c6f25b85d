// The rule compiler against the environment of load/records.c: records per
// priority entry, the forms patterns compile to, record resolution, the
// environment-name rulings and the compile errors with their stage messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "assertions/record_names.h"
#include "compiler/logic_type.h"
#include "common/diag.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/pipeline.h"
#include "strategy/lang_tree.h"
#include "strategy/pattern.h"
#include "strategy/rule_compile.h"
#include "strategy/strategy_lexer.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_parser.h"
#include "common/trace.h"
#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

// The tests send rule text through the scanner, the parser and addParsedStrategyRule, then look at
// the compiled rule or at the fatal message. RecordsEnv supplies the symbol environment, Load
// compiles a text against it, and First and PatternAt walk to the rule and pattern under test. The
// strategy library is global state: Load returns nothing, and its rules are found again by scope
// and level. Texts that end in a fatal error run in a child process, since the error exits with
// code 1.
const std::string kRecordsC = std::string(ORVO_TEST_DATA) + "/strategy/load/records.c";

// The environment of records.c, with the current location cleared so that
// strategy errors print without it.
struct RecordsEnv {
  SymbolEnv env;
  RecordsEnv() {
    ParasSyntaxOnly = 1;
    SemanticCheckFile(kRecordsC.c_str(), &env);
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
  }
  ~RecordsEnv() { EnvFree(&env); }
};

// Compiles each rule of the text in order into the global library. The parse tree is freed before
// returning, while the tests go on reading the compiled rules, so a compiled rule must not point
// into the tree.
void Load(const char *text, SymbolEnv *env, int32_t builtin) {
  // The file name has to be set before scanning; it turns up in messages as in t.strategies:1:1.
  StrategyScannerSetFile("t.strategies");
  StrategyScannerScanText(text);
  strategyParse();
  lang_rule_file *file = StrategyParseResultTake();
  for (const lang_rule_list *r = file->rules; r != nullptr; r = r->next) {
    addParsedStrategyRule(r->rule, "t.strategies", env, builtin, "t.strategies", nullptr);
  }
  lang_rule_file_free(file);
  // A test may call Load more than once, so the scanner is reset for the next text.
  StrategyScannerReset();
}

// Gives null when the scope is unknown or the level is empty. The level indexes the bucket array
// unchecked, so it must be one the library holds. Only the head of the bucket is seen; further
// rules on the same level are not.
const StrategyLibRule *First(const char *scope, int32_t level) {
  StrategyLibRuleList *buckets = getStrategyLibScope(scope, 1);
  return buckets != nullptr && buckets[level].head != nullptr ? buckets[level].head->rule : nullptr;
}

// Counts groups from 0 through left and right together, so with four left groups the first right
// group is number 4. It returns the first alternative of the group and does not check for the end
// of the list, so the group must exist.
const StrategyLibPattern *PatternAt(const StrategyLibRule *rule, int32_t group) {
  const StrategyLibPatternGroup *g = rule->groups;
  for (int32_t i = 0; i < group; ++i) g = g->next;
  return g->patterns->pattern;
}

TEST(RuleCompileTest, OneRecordPerPriorityEntry) {
  RecordsEnv e;
  // One rule with two priority entries: core(3) and Tagcancel(1) must each get a record of their
  // own, filed under its own scope and level.
  Load("id : 5 priority : core(3), Tagcancel(1) left : ?x == 0 at 0 action : left_erase(0);", &e.env, 0);
  const StrategyLibRule *core = First("core", 3);
  const StrategyLibRule *tag = First("Tagcancel", 1);
  ASSERT_NE(core, nullptr);
  ASSERT_NE(tag, nullptr);
  // Two separate objects, although both carry id 5 from the one rule text.
  EXPECT_NE(core, tag);
  EXPECT_EQ(core->id, 5);
  EXPECT_EQ(tag->id, 5);
  EXPECT_EQ(tag->level, 1);
  EXPECT_STREQ(core->file, "t.strategies");
  // Built-in texts may use any level the library holds.
  Load("id : 6 priority : core(20) left : ?x == 0 at 0 action : left_erase(0);", &e.env, 1);
  // Level 20 is accepted here because Load was called with builtin 1; the PriorityTooLarge case
  // below loads the same level with builtin 0 and gets a fatal error.
  ASSERT_NE(First("core", 20), nullptr);
}

TEST(RuleCompileTest, TraceLinesFollowTheTraceCondition) {
  RecordsEnv e;
  // Nothing in the rule gives ?l a type, so the access ?l[0] makes inference create the type
  // variable unk1, which is what the second trace line reports.
  const char *text = "id : 5 priority : core(1) left : ?l[0] == 1 at 0 action : left_erase(0);";
  struct Case {
    int32_t verbose, quiet;
    bool printed;
  };
  // Trace output needs ExecInfoOutput set and QuietOutput clear; of the three rounds only the
  // first meets both.
  for (const Case &c : {Case{1, 0, true}, Case{1, 1, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.verbose << c.quiet);
    // Drops the rule that the round before added, so each round loads rule 5 into an empty
    // library.
    freeStrategyLib();
    ExecInfoOutput = c.verbose;
    QuietOutput = c.quiet;
    std::string out = PrintedStdout([&] { Load(text, &e.env, 0); });
    // Both flags are globals, so they go back to 0 before the checks and do not leak into later
    // tests.
    ExecInfoOutput = 0;
    QuietOutput = 0;
    // The parse line must be the very start of the output, whereas the type variable line may
    // stand anywhere. Without trace, find gives npos, which is neither 0 nor a hit.
    EXPECT_EQ(out.find("Start to parse rule 5 in file t.strategies\n") == 0, c.printed) << out;
    EXPECT_EQ(out.find("Create unknown type variable: unk1\n") != std::string::npos, c.printed) << out;
  }
}

// Three spellings of an element address, with sizeof on either side of the product and with a
// minus, must all compile to a pointer offset. The two add actions check that left_prop_add ends
// up as the same kind of action as left_add.
TEST(RuleCompileTest, PatternForms) {
  RecordsEnv e;
  Load("id : 1 priority : core(0)\n"
       "left : data_at(?p + ?i * sizeof(I32), I32, ?v) at 0\n"
       "       data_at(p + sizeof(I32) * ?j, I32, ?w) at 1\n"
       "       data_at(p - ?k * sizeof(I32), I32, ?u) at 2\n"
       "action : left_add(v == w);\n"
       "         left_prop_add(v == w);\n",
       &e.env, 0);
  const StrategyLibRule *rule = First("core", 0);
  ASSERT_NE(rule, nullptr);
  for (int32_t g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    const PatternExpr *addr = PatternAt(rule, g)->sep->data_at.addr;
    ASSERT_EQ(addr->kind, PEXPR_POINTER_OFFSET);
    EXPECT_EQ(addr->pointer_offset.pointer->kind, PEXPR_PATTERN_VAR);
    // Group 2 is the one written with a minus: the offset node has no subtraction of its own, so
    // the sign moves into the index, as a unary operation around ?k.
    EXPECT_EQ(addr->pointer_offset.index->kind, g == 2 ? PEXPR_UNOP : PEXPR_PATTERN_VAR);
    EXPECT_EQ(addr->pointer_offset.type->concrete->kind, SCT_I32);
  }
  const StrategyLibAction *add = rule->actions->action;
  const StrategyLibAction *propAdd = rule->actions->next->action;
  EXPECT_EQ(add->kind, STRATEGY_ACTION_LEFT_ADD);
  EXPECT_EQ(propAdd->kind, STRATEGY_ACTION_LEFT_ADD);
  // Compares the two propositions by structure, since each action holds its own pattern.
  EXPECT_TRUE(PatternPropEqual(add->pattern->prop, propAdd->pattern->prop));
}

// An application is pure when its head's result type is Prop, polymorphic
// heads included (should_be_equal : forall A. A -> A -> Prop); an Assertion
// result makes it spatial.
TEST(RuleCompileTest, ApplicationSideFollowsTheResultType) {
  // The same applications are used as patterns, in a check and as added facts, so the pure or
  // spatial choice is tested on both the matching and the action side.
  RecordsEnv e;
  Load("id : 1 priority : core(0)\n"
       "left : should_be_equal{Z}(?x, ?y) at 0\n"
       "       dup_data_at_error(?p) at 1\n"
       "check : absense(should_be_equal{Z}(y, x));\n"
       "action : left_add(should_be_equal{Z}(y, x));\n"
       "         left_add(dup_data_at_error(p));\n"
       "         left_add(dup_data_at_error_prop());\n",
       &e.env, 1);
  const StrategyLibRule *rule = First("core", 0);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(PatternAt(rule, 0)->side, STRATEGY_LIB_PURE);
  EXPECT_EQ(PatternAt(rule, 0)->prop->kind, PPROP_PRED);
  EXPECT_EQ(PatternAt(rule, 1)->side, STRATEGY_LIB_SPATIAL);
  const StrategyLibActionList *a = rule->actions;
  EXPECT_EQ(a->action->pattern->side, STRATEGY_LIB_PURE);
  EXPECT_EQ(a->next->action->pattern->side, STRATEGY_LIB_SPATIAL);
  // An application with no arguments is judged by its result type as well:
  // dup_data_at_error_prop() is pure, while dup_data_at_error(p) is spatial.
  EXPECT_EQ(a->next->next->action->pattern->side, STRATEGY_LIB_PURE);
}

// Follows names of the C environment into the compiled rule: a struct or array storage type turns
// data_at into a predicate, a field address carries the record's display name, and the global g
// stays a plain name.
TEST(RuleCompileTest, RecordsArraysAndEnvironmentNames) {
  RecordsEnv e;
  Load("id : 1 priority : core(0)\n"
       "left : data_at(?p, struct node, ?v) at 0\n"
       "       data_at(?a, I32[?n], ?l) at 1\n"
       "       data_at(field_addr(p, node, next), PTR, ?q) at 2\n"
       "       data_at(g, I32, ?x) at 3\n"
       "right : data_at(g, I32, x) at 4\n"
       "action : left_erase(0);\n",
       &e.env, 0);
  const StrategyLibRule *rule = First("core", 0);
  ASSERT_NE(rule, nullptr);
  RecordInfo *node = EnvLookupRecordTag("node", &e.env);
  ASSERT_NE(node, nullptr);
  const PatternSep *record = PatternAt(rule, 0)->sep;
  // A struct has no single cell to store into, so data_at over struct node compiles to the
  // record's predicate instead of PSEP_DATA_AT.
  ASSERT_EQ(record->kind, PSEP_PRED);
  // The returned string belongs to the caller, hence the free after the comparison;
  // RecordDisplayName below works the same way.
  char *pred = RecordPredName(node, &e.env);
  EXPECT_STREQ(record->pred.name, pred);
  free(pred);
  // Compiling the rule also changes the environment: the record is marked as having its values
  // used, and its predicate can be looked up as a logic variable.
  EXPECT_TRUE(RecordValuesUsed(node));
  EXPECT_NE(EnvLookupLogicVar(record->pred.name, &e.env), nullptr);  // generated
  EXPECT_EQ(record->pred.id, EnvLookupLogicVar(record->pred.name, &e.env)->id);
  const PatternSep *array = PatternAt(rule, 1)->sep;
  ASSERT_EQ(array->kind, PSEP_PRED);
  // I32[?n] picks the predicate by its element type and takes the whole array, whatever length ?n
  // is bound to.
  EXPECT_STREQ(array->pred.name, "IntArray.full");
  // The id only has to fall in the range 81 to 90, so the test does not depend on the predicate's
  // exact place there.
  EXPECT_GE(array->pred.id, 81);
  EXPECT_LE(array->pred.id, 90);
  const PatternExpr *field = PatternAt(rule, 2)->sep->data_at.addr;
  ASSERT_EQ(field->kind, PEXPR_FIELD_ADDR);
  char *display = RecordDisplayName(node, &e.env);
  // The rule text says node, but the compiled field address holds the display name, so the
  // expected value is taken from the environment rather than written out.
  EXPECT_STREQ(field->field_addr.record, display);
  free(display);
  // g stays the program variable's address in the later group.
  EXPECT_EQ(PatternAt(rule, 3)->sep->data_at.addr->kind, PEXPR_NAME);
  EXPECT_EQ(PatternAt(rule, 4)->sep->data_at.addr->kind, PEXPR_NAME);
}

// `enum N` as a storage type is the cell of the enum's compatible type, as
// the program's own objects of that enum are: unsigned int without a negative
// enumerator, int with one.
TEST(RuleCompileTest, EnumStorageTypesAreTheCompatibleTypes) {
  // The enums come from a source written for this test, so the set-up and the final EnvFree are
  // done by hand in place of RecordsEnv.
  testrun::ScratchDir scratch;
  scratch.Put("enums.c", "enum color { RED, GREEN };\nenum step { BACK = -1, AHEAD };\n");
  ParasSyntaxOnly = 1;
  SymbolEnv env;
  SemanticCheckFile((scratch / "enums.c").c_str(), &env);
  SetCurrentFileName(nullptr);
  CurrentLine = 0;
  Load("id : 1 priority : core(0)\n"
       "left : data_at(?p, enum color, ?v) at 0\n"
       "       undef_data_at(?q, enum step) at 1\n"
       "action : left_erase(0);\n",
       &env, 0);
  const StrategyLibRule *rule = First("core", 0);
  ASSERT_NE(rule, nullptr);
  const PatternSep *color = PatternAt(rule, 0)->sep;
  ASSERT_EQ(color->kind, PSEP_DATA_AT);
  ASSERT_EQ(color->data_at.type->kind, PSCT_CONCRETE);
  EXPECT_EQ(color->data_at.type->concrete->kind, SCT_U32);
  const PatternSep *step = PatternAt(rule, 1)->sep;
  ASSERT_EQ(step->kind, PSEP_UNDEF_DATA_AT);
  ASSERT_EQ(step->undef_data_at.type->kind, PSCT_CONCRETE);
  EXPECT_EQ(step->undef_data_at.type->concrete->kind, SCT_I32);
  EnvFree(&env);
}

// "anonymous" finds the one record with the field; anonymous(path) reaches it
// through its owner's field; both name it by its display name.
TEST(RuleCompileTest, AnonymousRecords) {
  RecordsEnv e;
  // Group 0 leaves the compiler to search for a record with a field inner, and group 1 spells out
  // the way through holder.part. Both must arrive at the same record.
  Load("id : 1 priority : core(0)\n"
       "left : data_at(field_addr(?p, anonymous, inner), I32, ?x) at 0\n"
       "       data_at(field_addr(?q, anonymous(holder.part), inner), I32, ?y) at 1\n"
       "action : left_erase(0);\n",
       &e.env, 0);
  const StrategyLibRule *rule = First("core", 0);
  ASSERT_NE(rule, nullptr);
  RecordInfo *holder = EnvLookupRecordTag("holder", &e.env);
  ASSERT_NE(holder, nullptr);
  int32_t isField = 0;
  StrategyScannerSetFile("t.strategies");
  // This text is only parsed, never compiled: wrapping holder.part as the argument of f is a way
  // to get the parsed path expression that the resolver takes.
  StrategyScannerScanText("id : 1 priority : core(0) left : f(holder.part) at 0 action : g(0);");
  strategyParse();
  lang_rule_file *file = StrategyParseResultTake();
  // The path points into the parse tree, so the tree may be freed only after the path has been
  // resolved and printed.
  const lang_expr *path = file->rules->rule->patterns->pattern->expr->func.args->expr;
  RecordInfo *part = resolveAnonymousRecordPath(path, &e.env, &isField);
  // The flag reports that the path ended at a field of an owner and not at a bare record; the
  // AnonymousPathRecordOnly case below shows anonymous(node) being refused for that.
  EXPECT_EQ(isField, 1);
  char *pathText = anonymousRecordPathText(path);
  EXPECT_STREQ(pathText, "holder.part");
  free(pathText);
  lang_rule_file_free(file);
  StrategyScannerReset();
  char *display = RecordDisplayName(part, &e.env);
  EXPECT_STREQ(PatternAt(rule, 0)->sep->data_at.addr->field_addr.record, display);
  EXPECT_STREQ(PatternAt(rule, 1)->sep->data_at.addr->field_addr.record, display);
  free(display);
}

// Two projections of one name over different records: inference takes the
// first candidate whose domain fits the first argument.
void AddFstProjections(SymbolEnv *env) {
  // The order counts: node is added last, so it is the newest fst and shadows the one for pair.
  // Swapping the names would let the first candidate fit and leave the fallback untested.
  for (const char *record : {"pair", "node"}) {
    RecordInfo *r = EnvLookupRecordTag(record, env);
    // The domain is the record's own type, which is what sets the two candidates apart; both have
    // the same result type.
    EnvAddProjection("fst", nullptr,
                     AtypeNewArrow(RecordTypeConstructor(r, env), AtypeNewConst(EnvFindAtypeById(1, env))),
                     env);
  }
}

TEST(RuleCompileTest, ProjectionCandidatesInOrder) {
  RecordsEnv e;
  AddFstProjections(&e.env);
  // The data_at over struct pair gives w its type, and w.fst then needs a projection that takes a
  // pair.
  Load("id : 1 priority : core(0)\n"
       "left : data_at(?q, struct pair, ?w) at 0\n"
       "right : w.fst == 1 at 1\n"
       "action : left_erase(0);\n",
       &e.env, 0);
  const StrategyLibRule *rule = First("core", 0);
  ASSERT_NE(rule, nullptr);
  const PatternExpr *app = PatternAt(rule, 1)->prop->compare.left;
  ASSERT_EQ(app->kind, PEXPR_APP);
  // Lookup returns the newest candidate, for node, and shadowed leads to the older one, for pair.
  ProjectionInfo *newest = EnvLookupProjection("fst", &e.env);
  ASSERT_NE(newest->shadowed, nullptr);
  // The newest candidate takes a node; the pair one is the one taken.
  EXPECT_EQ(app->app.id, newest->shadowed->var->id);
}

// Each row is a rule that parses but cannot be typed: a polymorphic predicate without its type
// argument, a projection with no candidate for struct wrapper, and a projection whose argument has
// no known type.
TEST(RuleCompileDeathTest, InferenceAgainstTheEnvironment) {
  struct Case {
    const char *name;
    const char *rule;
    const char *err;
  };
  const Case cases[] = {
      {"PolymorphicPredicateWithoutTypeArguments", "left : should_be_equal(?a, ?b) at 0",
       "fatal error: Type inference error: cannot instantiate signature of should_be_equal\n"},
      {"ProjectionWithoutFittingCandidate",
       "left : data_at(?q, struct wrapper, ?w) at 0 right : w.fst == 1 at 1",
       "fatal error: Type inference error: cannot find a corresponding type for field function fst\n"},
      {"ProjectionOfUntypedArgument", "left : ?w.fst == 1 at 0",
       "fatal error: Type inference error: the type of 1st argument of field function fst should be "
       "explicitly annotated\n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The row's text goes between the priority and action lines, so it may hold a left section
    // alone or left and right together.
    std::string text = std::string("id : 1\npriority : core(0)\n") + c.rule + "\naction : left_erase(0);\n";
    // The whole set-up happens inside the child, so neither the exit nor the changes to the global
    // library and flags reach the other rows.
    ChildResult r = RunPlainInChild([&] {
      RecordsEnv e;
      AddFstProjections(&e.env);
      Load(text.c_str(), &e.env, 0);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

// Covers the stages in which a rule can fail: priority, pattern list, checks, actions, record
// resolution and the validation that runs after compiling. Each row holds one fault, so the
// expected message can be compared in full.
TEST(RuleCompileDeathTest, CompileErrors) {
  struct Case {
    const char *name;
    const char *rule;  // between the priority line and the action section
    const char *action;
    const char *err;
  };
  // Errors in patterns, checks and actions print a first line naming the stage and then the
  // detail, while storage type and record resolution errors print one line alone. The
  // ValidationAfterCompile row gets through compilation, and fails because nothing in the rule
  // binds ty.
  const Case cases[] = {
      {"PriorityTooLarge", nullptr, nullptr,
       "fatal error: Priority value too large:20 in scope core for rule 1.\n"},
      {"SingleBinOp", "left : ?x + 1 at 0", "left_erase(0);",
       "fatal error: Error occur in patten list (left and right), file:t.strategies, rule:1.\n"
       "Invalid LibPattern Type: single BinOp expression."},
      {"InvalidAction", "left : ?x == 1 at 0", "frobnicate(0);",
       "fatal error: Error occur in action list.\nInvalid action type: frobnicate"},
      {"InvalidCheck", "left : ?x == 1 at 0 check : maybe(x == 1);", "left_erase(0);",
       "fatal error: Error occur in check.\nInvalid check type: maybe"},
      {"UnionWithValue", "left : data_at(?p, union u, ?v) at 0", "left_erase(0);",
       "fatal error: typed store for union is deferred until union active-branch semantics are "
       "finalized\n"},
      {"Void", "left : data_at(?p, void, ?v) at 0", "left_erase(0);",
       "fatal error: void cannot be used as a storage object\n"},
      {"PatternVariableNamedLikeUsedCVariable",
       "left : data_at(g, I32, ?v) at 0 right : data_at(?g, I32, v) at 1", "left_erase(0);",
       "fatal error: Error occur in patten list (left and right), file:t.strategies, rule:1.\n"
       "Pattern variable g has the name of a C variable used earlier in the rule."},
      {"ExistAddNamedLikeUsedCVariable", "left : data_at(g, I32, ?v) at 0",
       "left_exist_add(g);",
       "fatal error: Error occur in action list.\n"
       "Pattern variable g has the name of a C variable used earlier in the rule."},
      {"PlainLogicConstant", "left : ?x == INT_MAX at 0", "left_erase(0);",
       "fatal error: Error occur in patten list (left and right), file:t.strategies, rule:1.\n"
       "Logic constant INT_MAX must be written as an application: INT_MAX()"},
      {"UnknownName", "left : ?x == zz at 0", "left_erase(0);",
       "fatal error: Error occur in patten list (left and right), file:t.strategies, rule:1.\n"
       "Cannot find variable zz in the pattern variable and in environment."},
      {"AnonymousFieldNowhere", "left : data_at(field_addr(?p, anonymous, nosuch), I32, ?v) at 0",
       "left_erase(0);",
       "fatal error: Cannot infer `anonymous` record for field `nosuch` in strategy parser; use a "
       "typedef or generated record name\n"},
      {"AnonymousFieldAmbiguous", "left : data_at(field_addr(?p, anonymous, val), I32, ?v) at 0",
       "left_erase(0);",
       "fatal error: Anonymous record field `val` is ambiguous in strategy parser; use a typedef or "
       "generated record name\n"},
      {"AnonymousPathNotAField",
       "left : data_at(field_addr(?p, anonymous(holder.arr), inner), I32, ?v) at 0", "left_erase(0);",
       "fatal error: Field `arr` in anonymous record path `holder.arr` is not a struct/union field\n"},
      {"AnonymousPathMissingField",
       "left : data_at(field_addr(?p, anonymous(holder.nosuch), inner), I32, ?v) at 0",
       "left_erase(0);",
       "fatal error: Field `nosuch` not found in record `holder` while resolving anonymous record path "
       "`holder.nosuch`\n"},
      {"AnonymousPathRecordOnly",
       "left : data_at(field_addr(?p, anonymous(node), val), I32, ?v) at 0", "left_erase(0);",
       "fatal error: anonymous(node) must end at an owner field\n"},
      {"AnonymousPathToNamedRecord",
       "left : data_at(field_addr(?p, anonymous(wrapper.n), val), I32, ?v) at 0", "left_erase(0);",
       "fatal error: anonymous(wrapper.n) resolves to a named record; use the record name directly\n"},
      {"AnonymousPathUnknownRecord",
       "left : data_at(field_addr(?p, anonymous(nosuchrec.f), val), I32, ?v) at 0", "left_erase(0);",
       "fatal error: Cannot resolve record `nosuchrec` in anonymous record path\n"},
      {"RecordArgumentOtherApplication",
       "left : data_at(field_addr(?p, other(node.val), val), I32, ?v) at 0", "left_erase(0);",
       "fatal error: field_addr record argument must be a record name or "
       "anonymous(<record.field.path>)\n"},
      {"ValidationAfterCompile", "left : data_at(?p, ty, ?y) at 0", "left_erase(0);",
       "fatal error: Strategy rule 1: unbound StoreCType variable 'ty' (not bound on every matching "
       "path) in t.strategies:1:1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A null rule stands for the fixed text at level 20. The other rows are put together at
    // core(0); InvalidAction, for example, becomes the id and priority lines, then "left : ?x == 1
    // at 0", then "action : frobnicate(0);".
    std::string text =
        c.rule == nullptr
            ? std::string("id : 1\npriority : core(20)\nleft : ?x == 0 at 0\naction : left_erase(0);\n")
            : std::string("id : 1\npriority : core(0)\n") + c.rule + "\naction : " + c.action + "\n";
    ChildResult r = RunPlainInChild([&] {
      RecordsEnv e;
      // Loaded with builtin 0, on which the PriorityTooLarge row depends.
      Load(text.c_str(), &e.env, 0);
    });
    EXPECT_EQ(r.exitCode, 1);
    // The full error output is compared, so a final newline counts: the messages with a stage line
    // end without one, the others with one.
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
