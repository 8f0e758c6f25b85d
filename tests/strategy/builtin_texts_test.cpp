// The shipped rule texts: every fixed and generated text parses, compiles,
// types and validates in the built-in environment, and the library then holds
// exactly the expected ids per scope and level, in text order. Also the
// placeholder filling, the text names and the unknown-stem error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "strategy/builtin_texts.h"
#include "strategy/lang_tree.h"
#include "strategy/rule_compile.h"
#include "strategy/strategy_lexer.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_parser.h"

namespace {

// "ID SCOPE LEVEL" per rule, in text order.
const char *const kCommonExpected =
    "0 core 0, 1 core 0, 3 core 1, 6 core 0, 7 core 3, 8 core 3, 9 core 3, 10 core 3, 11 core 4, "
    "12 Tagcancel 1, 13 Tagcancel 1, 14 core 199, 15 core 1, 16 core 1, 17 core 1, 18 Tagcancel 1, "
    "19 local 0, 20 local 0, 21 local 0, 22 local 0, 36 local 0, 37 local 0, 38 local 0, 39 local 0, "
    "46 local 0, 47 local 0, 23 core 4";
// Ids are unique only within one text: 1 and 3 occur here and in kCommonExpected. LibraryIds
// therefore picks records by file name as well as by bucket.
const char *const kStringExpected =
    "1 core 1, 2 core 2, 3 core 1, 4 core 3, 6 core 1, 7 core 1, 8 core 1, 9 core 1, "
    "10 core 1, 11 core 3, 12 core 2, 13 core 2, 14 core 2, 15 core 4, 16 core 4, 17 core 1";
// One row per text kind, and every stem must match the same row. The order inside a bucket counts:
// the second row lists 16 and 17 first, so its core level 1 bucket must read 16, 17, 3, 4 and so
// on.
const char *const kArrayExpected[kArrayStrategyTextCount] = {
    "1 core 1, 2 post 1, 31 post 2, 3 post 3, 4 core 1, 5 core 1, 6 core 1, 17 core 1, 7 core 1, "
    "8 core 1, 9 core 1, 10 core 1, 11 post 1, 12 post 4, 13 core 1, 14 post 4, 15 post 4, 16 post 4, "
    "101 array_length 0, 102 array_length 0, 103 array_length 0, 104 core 1",
    "16 core 1, 17 core 1, 1 core 3, 2 post 1, 3 core 1, 4 core 1, 5 post 1, 6 core 1, 7 core 1, "
    "8 core 1, 9 core 1, 10 core 1, 11 core 1, 12 core 1, 15 core 1, 13 post 0, 14 post 0",
    "1 core 1, 2 post 1, 3 post 3, 4 core 1, 5 core 1, 6 core 1, 7 core 1, 8 core 1, 9 core 1, "
    "10 core 1, 11 post 1, 12 post 4, 13 core 1, 14 post 3, 15 post 4, 16 post 5, "
    "101 array_length 0, 102 array_length 0, 103 array_length 0, 104 core 1",
    "1 core 1, 2 post 1, 3 core 1, 4 post 1, 5 post 1, 6 core 1, 7 core 1, 8 core 1, 9 core 1, "
    "10 core 1",
};

using Bucket = std::pair<std::string, int>;
using Ids = std::map<Bucket, std::vector<int>>;

// Rows are split at commas; the blank after a comma is skipped by the >> reads. "0 core 0, 1 core
// 0, 3 core 1" gives {core, 0} -> 0, 1 and {core, 1} -> 3, with *count 3.
Ids ExpectedIds(const char *spec, int *count) {
  Ids ids;
  std::string row;
  std::stringstream rows(spec);
  *count = 0;
  while (std::getline(rows, row, ',')) {
    std::stringstream fields(row);
    int id = 0;
    int level = 0;
    std::string scope;
    fields >> id >> scope >> level;
    ids[{scope, level}].push_back(id);
    ++*count;
  }
  return ids;
}

// The library's ids of records loaded from `name`, per scope and level.
Ids LibraryIds(const char *name, int *count) {
  Ids ids;
  *count = 0;
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *n = scope->buckets[level].head; n != nullptr; n = n->next) {
        // The library is freed only after the last text, so it also holds the rules of the texts
        // loaded before this one. Those earlier records must still have a readable file name here,
        // although the test has freed its own copy.
        if (std::string(n->rule->file) != name) continue;
        // The level is stored twice, as the bucket index and in the rule, and both must agree.
        EXPECT_EQ(n->rule->level, level);
        // Ids are taken in chain order, so comparing with ExpectedIds also checks that a bucket
        // keeps its rules in text order.
        ids[{scope->name, level}].push_back(n->rule->id);
        ++*count;
      }
    }
  }
  return ids;
}

// Runs one text through scanner, parser and compiler into the global library. The file name is set
// before scanning, and the parse result is taken before the parser is reset. The function returns
// void because ASSERT_NE needs that.
void LoadText(const char *name, const char *text, SymbolEnv *env) {
  StrategyScannerSetFile(name);
  StrategyScannerScanText(text);
  strategyParse();
  lang_rule_file *file = StrategyParseResultTake();
  ASSERT_NE(file, nullptr);
  for (const lang_rule_list *r = file->rules; r != nullptr; r = r->next) {
    addParsedStrategyRule(r->rule, name, env, 1, name, nullptr);
  }
  // The tree goes before LibraryIds looks at the library, so the stored rules must not depend on
  // it.
  lang_rule_file_free(file);
  StrategyParserReset();
  StrategyScannerEndText();
  StrategyScannerReset();
}

// The total is compared besides the maps: it tells at once whether rules are missing or extra,
// while the maps show which bucket differs.
void CheckText(const char *name, const char *text, const char *expected, SymbolEnv *env) {
  SCOPED_TRACE(name);
  LoadText(name, text, env);
  int want = 0;
  int got = 0;
  Ids wantIds = ExpectedIds(expected, &want);
  Ids gotIds = LibraryIds(name, &got);
  EXPECT_EQ(got, want);
  EXPECT_EQ(gotIds, wantIds);
}

TEST(BuiltinTextsTest, EveryTextLoadsWithTheExpectedRules) {
  // One environment serves all the texts, so each must also load beside the rules of those before
  // it.
  SymbolEnv env;
  EnvInitBuiltin(&env);
  CheckText("builtin/common.strategies", builtinCommonStrategiesText(), kCommonExpected, &env);
  CheckText("builtin/string_literal.strategies", builtinStringLiteralStrategiesText(), kStringExpected, &env);
  for (int32_t i = 0; i < kArrayStrategyStemCount; ++i) {
    for (int32_t kind = 0; kind < kArrayStrategyTextCount; ++kind) {
      char *name = arrayStrategyTextName(arrayStrategyStem(i), kind);
      char *text = buildArrayStrategyText(arrayStrategyStem(i), kind);
      CheckText(name, text, kArrayExpected[kind], &env);
      free(text);
      free(name);
    }
  }
  // The library is global state; without this its rules would still be there for later tests in
  // the process.
  freeStrategyLib();
  EnvFree(&env);
}

TEST(BuiltinTextsTest, NamesFollowTheStem) {
  // Indexed by text kind. The kind decides what goes around the stem: a prefix as in
  // undef_int_array, or a suffix as in int_array_shape.
  const char *const want[kArrayStrategyTextCount] = {
      "builtin/int_array.strategies", "builtin/undef_int_array.strategies",
      "builtin/mixed_int_array.strategies", "builtin/int_array_shape.strategies"};
  for (int32_t kind = 0; kind < kArrayStrategyTextCount; ++kind) {
    char *name = arrayStrategyTextName("int", kind);
    EXPECT_STREQ(name, want[kind]);
    free(name);
  }
  // Valid stem indices are 0 to 9; 10 is one past the end and gives null instead of a name.
  EXPECT_STREQ(arrayStrategyStem(9), "ptr");
  EXPECT_EQ(arrayStrategyStem(10), nullptr);
}

TEST(BuiltinTextsTest, PlaceholdersTakeModuleOrTag) {
  struct Row {
    const char *stem;
    int32_t kind;
    const char *line;
  };
  // Each line must occur word for word in the generated text. The stem "int" shows up as the
  // module IntArray in predicates and as the tag I32 in cell types, so a swapped pair of arguments
  // would fail here.
  const Row rows[] = {
      {"int", ARRAY_TEXT_DEFINED, "left : IntArray::full(?p, ?n, ?l) at 0\n"},
      {"int", ARRAY_TEXT_DEFINED, "right : data_at(pointer_offset(p, ?i, I32), I32, ?v) at 1\n"},
      {"int", ARRAY_TEXT_DEFINED,
       "left : IntArray::full(pointer_offset(?p, ?i, I32), ?n, ?l) at 0\n"},
      {"ptr", ARRAY_TEXT_UNDEF, "right : undef_data_at(pointer_offset(p, ?i, PTR), PTR) at 1\n"},
      {"ptr", ARRAY_TEXT_SHAPE,
       "         left_add(data_at(pointer_offset(p, i, PTR), PTR, x));\n"},
      {"uchar", ARRAY_TEXT_MIXED, "left : UCharArray::mixed_full(?p, ?n, ?l) at 0\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    char *text = buildArrayStrategyText(row.stem, row.kind);
    EXPECT_NE(std::string(text).find(row.line), std::string::npos) << text;
    // A leftover "%s" would mean that a placeholder was not filled.
    EXPECT_EQ(std::string(text).find("%s"), std::string::npos);
    free(text);
  }
}

TEST(BuiltinTextsTest, LayoutHasOneBlankLineBetweenRules) {
  const std::string text = builtinCommonStrategiesText();
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(text.rfind("id : 0\npriority : core(0)\nleft : (?x : ?__builtin_A == x) at 0\n"
                       "action : left_erase(0);\n\nid : 1\n",
                       0),
            0u);
  EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
  // A second action is indented by nine blanks, the width of "action : ", so that the actions line
  // up.
  EXPECT_NE(text.find("action : right_add(x == y);\n"
                      "         left_add(should_be_equal{front_end_type_value(ty)}(x, y));\n"),
            std::string::npos);
}

// Every text, fixed or generated, keeps the one layout: rules separated by
// exactly one blank line, no trailing blanks or tabs, a final newline.
TEST(BuiltinTextsTest, EveryTextHasTheOneLayout) {
  std::vector<std::pair<std::string, std::string>> texts = {
      {"common", builtinCommonStrategiesText()}, {"string_literal", builtinStringLiteralStrategiesText()}};
  for (int32_t i = 0; i < kArrayStrategyStemCount; ++i) {
    for (int32_t kind = 0; kind < kArrayStrategyTextCount; ++kind) {
      char *name = arrayStrategyTextName(arrayStrategyStem(i), kind);
      char *text = buildArrayStrategyText(arrayStrategyStem(i), kind);
      // The pair holds its own string copies, which is why both buffers can be freed right after.
      texts.emplace_back(name, text);
      free(text);
      free(name);
    }
  }
  // Two fixed texts plus 10 stems times 4 kinds make 42.
  ASSERT_EQ(texts.size(), 42u);
  for (const auto &[name, text] : texts) {
    SCOPED_TRACE(name);
    EXPECT_EQ(text.rfind("id : ", 0), 0u);
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
    EXPECT_EQ(text.find(" \n"), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    // Guards the substr below, whose start would wrap around on a shorter text.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), ";\n");
    // One blank line before every rule but the first.
    size_t rules = 0;
    // The first hit is the rule at position 0; later ones must follow a newline, so "id : " inside
    // a line is not counted.
    for (size_t at = text.find("id : "); at != std::string::npos; at = text.find("\nid : ", at + 1)) ++rules;
    size_t separated = 0;
    for (size_t at = text.find(";\n\nid : "); at != std::string::npos; at = text.find(";\n\nid : ", at + 1)) ++separated;
    // Three rules have two separators. A rule that follows without the blank line raises only the
    // first count and breaks the equality.
    EXPECT_EQ(separated + 1, rules);
  }
}

TEST(BuiltinTextsDeathTest, UnknownStemIsFatal) {
  // The call ends the process, so it runs in a child; free only takes the result in case it does
  // return.
  EXPECT_EXIT(free(buildArrayStrategyText("long", ARRAY_TEXT_DEFINED)), testing::ExitedWithCode(1),
              "Missing builtin array strategy metadata\\.");
  // A null stem, which is what arrayStrategyStem gives past its end, must fail in the same way as
  // an unknown name.
  EXPECT_EXIT(free(arrayStrategyTextName(nullptr, ARRAY_TEXT_DEFINED)), testing::ExitedWithCode(1),
              "Missing builtin array strategy metadata\\.");
}

}  // namespace
