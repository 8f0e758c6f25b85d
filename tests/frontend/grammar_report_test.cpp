// The figures of the grammar's tables, read from bison's own report: they fix
// the expected-token lists of the syntax errors and the delivery of items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/token.h"

namespace {

struct Report {
  std::string text;
  int terminals = 0;
  int nonterminals = 0;
  int rules = 0;
  int states = 0;
  int shift_reduce = 0;
  int reduce_reduce = 0;
  std::map<std::string, int> terminal_numbers;
  std::map<int, std::string> conflict_states;  // state number -> its item lines
  std::map<std::string, int> defines;          // YYNTOKENS and the like of the generated parser
};

// Runs bison on the grammar into a temporary folder and reads the report.
Report RunBisonReport() {
  char dir[] = "/tmp/orvo-grammar-XXXXXX";
  if (mkdtemp(dir) == nullptr) abort();
  std::string out = std::string(dir) + "/g.output";
  std::string cmd = std::string("bison --report=state --report-file=") + out + " -o " + dir +
                    "/g.cpp " ORVO_TEST_DATA "/../frontend/grammar.y 2>" + dir + "/err";
  int status = system(cmd.c_str());
  EXPECT_EQ(status, 0) << cmd;
  std::ifstream in(out);
  std::stringstream buffer;
  buffer << in.rdbuf();
  Report r;
  r.text = buffer.str();
  std::ifstream parser(std::string(dir) + "/g.cpp");
  const std::regex define_line(R"(^#define (YYN\w+) +(\d+)$)");
  for (std::string line; std::getline(parser, line);) {
    std::smatch m;
    if (std::regex_match(line, m, define_line)) r.defines[m[1]] = std::stoi(m[2]);
  }
  std::string rm = std::string("rm -rf ") + dir;
  if (system(rm.c_str()) != 0) ADD_FAILURE() << rm;

  enum { kOther, kTerminals, kNonterminals, kGrammar } section = kOther;
  const std::regex symbol_line(R"(^    (\S+)( <\w+>)? \((\d+)\).*)");
  const std::regex rule_line(R"(^\s*(\d+) .*)");
  const std::regex state_line(R"(^State (\d+)$)");
  const std::regex conflict_line(R"(^State (\d+) conflicts: (.*)$)");
  std::istringstream lines(r.text);
  std::string line;
  int current_state = -1;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, m, conflict_line)) {
      std::string what = m[2];
      if (what.find("shift/reduce") != std::string::npos) r.shift_reduce += atoi(what.c_str());
      if (what.find("reduce/reduce") != std::string::npos) ++r.reduce_reduce;
      r.conflict_states[std::stoi(m[1])] = "";
      continue;
    }
    if (line == "Grammar") {
      section = kGrammar;
      continue;
    }
    if (line.rfind("Terminals, with rules", 0) == 0) {
      section = kTerminals;
      continue;
    }
    if (line.rfind("Nonterminals, with rules", 0) == 0) {
      section = kNonterminals;
      continue;
    }
    if (std::regex_match(line, m, state_line)) {
      section = kOther;
      current_state = std::stoi(m[1]);
      ++r.states;
      continue;
    }
    switch (section) {
      case kGrammar:
        if (std::regex_match(line, m, rule_line)) r.rules = std::stoi(m[1]) + 1;
        break;
      case kTerminals:
        if (std::regex_match(line, m, symbol_line)) {
          ++r.terminals;
          r.terminal_numbers[m[1]] = std::stoi(m[3]);
        }
        break;
      case kNonterminals:
        if (std::regex_match(line, m, symbol_line)) ++r.nonterminals;
        break;
      case kOther:
        if (r.conflict_states.count(current_state) != 0)
          r.conflict_states[current_state] += line + "\n";
        break;
    }
  }
  return r;
}

const Report &TheReport() {
  static Report report = RunBisonReport();
  return report;
}

TEST(GrammarReport, TableFigures) {
  const Report &r = TheReport();
  ASSERT_FALSE(r.text.empty());
  // The report does not list the "invalid token" symbol.
  EXPECT_EQ(r.terminals + 1, 181);
  EXPECT_EQ(r.nonterminals, 148);
  EXPECT_EQ(r.rules, 699);
  EXPECT_EQ(r.states, 1471);
  EXPECT_EQ(r.shift_reduce, 2);
  EXPECT_EQ(r.reduce_reduce, 0);
  EXPECT_EQ(r.defines.at("YYNTOKENS"), 181);
  EXPECT_EQ(r.defines.at("YYNNTS"), 148);
  EXPECT_EQ(r.defines.at("YYNRULES"), 699);
  EXPECT_EQ(r.defines.at("YYNSTATES"), 1471);
}

// The top rule is left-recursive: a delivered item is reduced into `next` at
// once instead of waiting on the stack for the end of the file.
TEST(GrammarReport, TopRuleIsLeftRecursive) {
  const Report &r = TheReport();
  EXPECT_NE(r.text.find("    1 next: partial_program\n"
                        "    2     | preprocess_cmd\n"
                        "    3     | next partial_program\n"
                        "    4     | next preprocess_cmd\n"),
            std::string::npos);
}

// Nonterminals run from $accept (181) to fun_specs (328).
TEST(GrammarReport, NonterminalRange) {
  const Report &r = TheReport();
  EXPECT_NE(r.text.find("\n    $accept (181)\n"), std::string::npos);
  EXPECT_NE(r.text.find("\n    fun_specs <func_specs> (328)\n"), std::string::npos);
}

// Both conflicts are the call rules of expr1, and both shift the '/*@' that
// opens the call's where-annotation.
TEST(GrammarReport, ConflictsAreTheCallAnnotations) {
  const Report &r = TheReport();
  ASSERT_EQ(r.conflict_states.size(), 2u);
  std::string joined;
  for (const auto &[state, items] : r.conflict_states) {
    EXPECT_NE(items.find("PT_SLASHSTARAT  shift"), std::string::npos) << items;
    EXPECT_NE(items.find("PT_SLASHSTARAT  [reduce"), std::string::npos) << items;
    joined += items;
  }
  EXPECT_NE(joined.find("expr1: expr1 PT_LPAREN PT_RPAREN \xE2\x80\xA2"), std::string::npos);
  EXPECT_NE(joined.find("expr1: expr1 PT_LPAREN exprs PT_RPAREN \xE2\x80\xA2"), std::string::npos);
}

// Every item is reduced in a state whose only action is that reduction, so
// the callback receives it inside the push of its last token.
TEST(GrammarReport, ItemsAreReducedWithoutLookahead) {
  const Report &r = TheReport();
  const std::regex state_line(R"(^State (\d+)$)");
  const std::regex item_line(R"(^ +\d+ (\S+): .*)");
  const std::regex alt_line(R"(^ +\d+ +\| .*)");
  const std::regex action_line(R"(^    (\S+) +(.*)$)");
  std::istringstream lines(r.text);
  std::string line;
  std::string lhs;
  int state = -1;
  bool completes_item = false;
  std::vector<std::string> actions;
  int checked = 0;
  auto finish = [&]() {
    if (state >= 0 && completes_item) {
      ++checked;
      ASSERT_EQ(actions.size(), 1u) << "state " << state;
      EXPECT_EQ(actions[0].rfind("$default reduce using rule", 0), 0u) << actions[0];
    }
  };
  bool in_states = false;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, m, state_line)) {
      finish();
      in_states = true;
      state = std::stoi(m[1]);
      completes_item = false;
      actions.clear();
      continue;
    }
    if (!in_states) continue;
    bool is_item = false;
    if (std::regex_match(line, m, item_line)) {
      lhs = m[1];
      is_item = true;
    } else if (std::regex_match(line, alt_line)) {
      is_item = true;
    }
    if (is_item) {
      bool complete = line.size() >= 3 && line.compare(line.size() - 3, 3, "\xE2\x80\xA2") == 0;
      if (complete && (lhs == "partial_program" || lhs == "preprocess_cmd")) completes_item = true;
      continue;
    }
    if (std::regex_match(line, m, action_line)) {
      std::string what = m[2];
      what.erase(0, what.find_first_not_of(' '));
      if (what.rfind("go to state", 0) != 0) actions.push_back(m[1].str() + " " + what);
    }
  }
  finish();
  // One state per rule: 109 partial_program and 24 preprocess_cmd alternatives.
  EXPECT_EQ(checked, 133);
}

// Token numbers are visible in messages and shared with the scanner.
TEST(GrammarReport, TokenNumbersMatchTheScanner) {
  const Report &r = TheReport();
  for (int32_t n = kTokenKindFirst; n <= kTokenKindLast; ++n) {
    const char *name = TokenKindName(n);
    ASSERT_NE(name, nullptr);
    auto it = r.terminal_numbers.find(name);
    ASSERT_NE(it, r.terminal_numbers.end()) << name;
    EXPECT_EQ(it->second, n) << name;
  }
}

}  // namespace
