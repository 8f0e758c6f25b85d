// The rule-language scanner and parser on in-memory texts: tokens with their
// locations and values, literal limits, the scanner's and the parser's
// messages, and the trees the grammar builds.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdlib>
#include <string>

#include "common/diag.h"
#include "common/list.h"
#include "semantics/nimbratype.h"
#include "strategy/lang_tree.h"
#include "strategy/strategy_lexer.h"
#include "strategy/strategy_parser.h"
#include "strategy_grammar_parse.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

// One line per token as tool_strategy prints them, without the final "end".
std::string Tokens(const char *text) {
  // The file name is set before the text because scanner messages quote it, as in
  // t.strategies:1:4.
  StrategyScannerSetFile("t.strategies");
  StrategyScannerScanText(text);
  std::string out;
  for (int token = strategyLexerScan(); token != 0; token = strategyLexerScan()) {
    const StrategyTokenLocation &loc = strategyTokenLocation;
    char line[128];
    // Only the fixed-size part goes through the buffer. Identifier and path text is appended to
    // the string directly, so its length is not cut at 127 characters.
    snprintf(line, sizeof line, "%s %d:%d-%d:%d", strategyTokenName(token), loc.first_line,
             loc.first_column, loc.last_line, loc.last_column);
    out += line;
    if (token == STRAT_NAT || token == STRAT_CHAR_LIT) {
      snprintf(line, sizeof line, " %" PRIu64, strategyTokenValue.number);
      out += line;
    } else if (token == STRAT_IDENT || token == STRAT_STRING_LIT || token == STRAT_PATH) {
      out += std::string(" ") + strategyTokenValue.text;
      // The scanner hands over heap text for these three kinds and leaves its release to the
      // caller. It has to be appended before it is freed.
      free(strategyTokenValue.text);
    }
    out += "\n";
  }
  StrategyScannerReset();
  return out;
}

TEST(StrategyLexerTest, TokenTable) {
  struct Case {
    const char *name;
    const char *text;
    const char *want;
  };
  // Columns count from 1 and the end is inclusive: leftist fills 1 to 7. In left::x the token
  // covers seven columns, 14 to 20, but its text is left.x, because the double colon is stored as
  // a dot; a::b stays four tokens. Decimal literals take no leading zeros, so 007 yields three NAT
  // tokens. Some token names run against their spelling: null is UPPER_NULL, | is LOR, || is OR
  // and ~ is LNOT.
  const Case cases[] = {
      {"LeftVariants", "leftist left left::x a::b",
       "IDENT 1:1-1:7 leftist\nLEFT 1:9-1:12\nIDENT 1:14-1:20 left.x\nIDENT 1:22-1:22 a\n"
       "COLON 1:23-1:23\nCOLON 1:24-1:24\nIDENT 1:25-1:25 b\n"},
      {"KeywordsAgainstIdentifiers", "at atom atoms store stores data_at _Bool Bool ids",
       "AT 1:1-1:2\nATOM 1:4-1:7\nIDENT 1:9-1:13 atoms\nDATA_AT 1:15-1:19\n"
       "IDENT 1:21-1:26 stores\nDATA_AT 1:28-1:34\nBOOL 1:36-1:40\nIDENT 1:42-1:45 Bool\n"
       "IDENT 1:47-1:49 ids\n"},
      {"Nulls", "null NULL Null", "UPPER_NULL 1:1-1:4\nLOWER_NULL 1:6-1:9\nIDENT 1:11-1:14 Null\n"},
      {"SignedIntLimit", "2147483648", "NAT 1:1-1:10 2147483648\n"},
      {"UnsignedLimit", "4294967295u", "NAT 1:1-1:11 4294967295\n"},
      {"UnsignedLongLongLimit", "18446744073709551615ull", "NAT 1:1-1:23 18446744073709551615\n"},
      {"LongLongLimit", "9223372036854775808ll", "NAT 1:1-1:21 9223372036854775808\n"},
      {"HexLimits", "0xFFFFFFFF 0x000000001 0Xab 0x",
       "NAT 1:1-1:10 4294967295\nNAT 1:12-1:22 1\nNAT 1:24-1:27 171\nNAT 1:29-1:30 0\n"},
      {"SuffixesAndLeadingZeros", "0u 1LL 007",
       "NAT 1:1-1:1 0\nIDENT 1:2-1:2 u\nNAT 1:4-1:4 1\nIDENT 1:5-1:6 LL\nNAT 1:8-1:8 0\n"
       "NAT 1:9-1:9 0\nNAT 1:10-1:10 7\n"},
      {"CharacterLiterals", "'a' '\\n' '\\t' '\\\"' '\\'' '\\\\' '\\0' '\"' '\xe9'",
       "CHAR_LIT 1:1-1:3 97\nCHAR_LIT 1:5-1:8 10\nCHAR_LIT 1:10-1:13 9\nCHAR_LIT 1:15-1:18 34\n"
       "CHAR_LIT 1:20-1:23 39\nCHAR_LIT 1:25-1:28 92\nCHAR_LIT 1:30-1:33 0\n"
       "CHAR_LIT 1:35-1:37 34\nCHAR_LIT 1:39-1:41 233\n"},
      {"NewlineCharacterLiteral", "'\n' x", "CHAR_LIT 1:1-2:1 10\nIDENT 2:3-2:3 x\n"},
      {"UnterminatedBlockComment", "x /* never closed\n y", "IDENT 1:1-1:1 x\n"},
      {"CommentsMovePositions", "a // note\n/* b\n c */ d", "IDENT 1:1-1:1 a\nIDENT 3:7-3:7 d\n"},
      {"IncludeLine", "#include \"builtin/common.strategies\"",
       "HASH 1:1-1:1\nINCLUDE 1:2-1:8\nSTRING_LIT 1:10-1:36 builtin/common.strategies\n"},
      {"QuoteThenLineBreak", "#include \"\n  dir/a.b.strategies x/y \"z",
       "HASH 1:1-1:1\nINCLUDE 1:2-1:8\nDQUATATION 1:10-1:10\nPATH 2:3-2:20 dir/a.b.strategies\n"
       "DQUATATION 2:26-2:26\nIDENT 2:27-2:27 z\n"},
      {"StringsKeepColons", "\"a:b\" \"C:/x.strategies\" ab::cd::e",
       "STRING_LIT 1:1-1:5 a:b\nSTRING_LIT 1:7-1:23 C:/x.strategies\nIDENT 1:25-1:33 ab.cd.e\n"},
      {"Operators", "-> == != <= >= < > || | & ^ << >> ! ~",
       "MINUSGREATER 1:1-1:2\nEQ 1:4-1:5\nNEQ 1:7-1:8\nLE 1:10-1:11\nGE 1:13-1:14\nLT 1:16-1:16\n"
       "GT 1:18-1:18\nOR 1:20-1:21\nLOR 1:23-1:23\nLAND 1:25-1:25\nXOR 1:27-1:27\nSHL 1:29-1:30\n"
       "SHR 1:32-1:33\nNOT 1:35-1:35\nLNOT 1:37-1:37\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    std::string printed = PrintedStdout([&] { out = Tokens(c.text); });
    EXPECT_EQ(out, c.want);
    EXPECT_EQ(printed, "");  // nothing of a path or a comment reaches standard output
  }
}

TEST(StrategyLexerDeathTest, LiteralLimitsAndUnknownCharacters) {
  struct Case {
    const char *name;
    const char *text;
    const char *err;
  };
  // The limits are probed one past the values TokenTable accepts: 2147483648 passes there and
  // 2147483649 fails here. HighByte reports the signed char value, 233 - 256 = -23, whereas the
  // same byte in a character literal counts as 233. No source location is set for these cases, so
  // the range errors end without a place.
  const Case cases[] = {
      {"SignedInt", "2147483649", "fatal error: Integer literal is too large for signed int\n"},
      {"UnsignedInt", "4294967296u", "fatal error: Integer literal is too large for unsigned int\n"},
      {"LongLong", "9223372036854775809ll",
       "fatal error: Integer literal is too large for signed long long\n"},
      {"BeyondSixtyFourBits", "18446744073709551616ull", "fatal error: Integer literal is too large\n"},
      {"FarBeyond", "99999999999999999999", "fatal error: Integer literal is too large\n"},
      {"Hex", "0x100000000", "fatal error: Integer literal is too large.\n"},
      {"Dollar", "id $",
       "fatal error: strategy lexer: unrecognized character '$' (value 36) in t.strategies:1:4\n"},
      {"SingleEquals", "x\n  = y",
       "fatal error: strategy lexer: unrecognized character '=' (value 61) in t.strategies:2:3\n"},
      {"HighByte", "\n\n x \xe9",
       "fatal error: strategy lexer: unrecognized character '\xe9' (value -23) in t.strategies:3:4\n"},
      {"LoneQuote", "' x", "fatal error: strategy lexer: unrecognized character ''' (value 39) in t.strategies:1:1\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] { Tokens(c.text); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // Literal range errors name the current source location, not the rule text's.
  ChildResult r = RunPlainInChild([] {
    SetCurrentFileName("prog.c");
    CurrentLine = 12;
    CurrentColumn = 3;
    Tokens("\n\n 2147483649");
  });
  EXPECT_EQ(r.err, "fatal error: Integer literal is too large for signed int in prog.c:12:3\n");
}

// Parses text and returns the included paths and the printed rule list.
std::string Parsed(const char *text) {
  StrategyScannerSetFile("t.strategies");
  StrategyScannerScanText(text);
  std::string out;
  out += PrintedStdout([] {
    EXPECT_EQ(strategyParse(), 0);
    // Taking the result moves ownership of the tree to this function, which is why it is freed
    // below after the last read.
    lang_rule_file *file = StrategyParseResultTake();
    for (const StringListNode *n = file->include_paths->head; n != nullptr; n = n->next) {
      printf("include %s\n", n->str);
    }
    print_lang_rule_list(file->rules);
    lang_rule_file_free(file);
  });
  StrategyScannerReset();
  return out;
}

// Parses one rule and hands its first pattern to check, which may inspect it.
template <typename F>
void WithPattern(const char *patterns, F check) {
  // The caller supplies whole sections such as "left : x at 0"; the frame adds the id, priority
  // and action that the grammar asks for around them.
  std::string text = std::string("id : 1 priority : core(0) ") + patterns + " action : f(0);";
  StrategyScannerSetFile("t.strategies");
  StrategyScannerScanText(text.c_str());
  // ASSERT_EQ returns from the function on failure, which needs a void return type and keeps check
  // from running on a missing tree.
  ASSERT_EQ(strategyParse(), 0);
  lang_rule_file *file = StrategyParseResultTake();
  // The list is only lent to check: it belongs to file and is gone after the next line, so nothing
  // may keep a pointer into it.
  check(file->rules->rule->patterns);
  lang_rule_file_free(file);
  StrategyScannerReset();
}

std::string Expr(const lang_expr *e) {
  char *text = lang_expr_debug_text(e);
  std::string s = text;
  free(text);
  return s;
}

TEST(StrategyParserTest, TermShapes) {
  struct Case {
    const char *name;
    const char *pattern;
    const char *want;
  };
  // The parentheses in the expected text show the nesting, and the prefix shows the kind: x prints
  // as NormalVAR and ?x as PatternVAR, with its type after the colon when one was written. In
  // KeywordNames the words at and store still serve as names, while the leading store(...) prints
  // as DATA_AT, since the scanner gives store and data_at the same token. IndexedValueType shows
  // front_end_type_value already resolved: I32 becomes Z and double becomes fp64.
  const Case cases[] = {
      {"AlternativesNestLeft", "a || b || c",
       "((NormalVAR(a : ) || NormalVAR(b : )) || NormalVAR(c : ))"},
      {"NegatedRightOperandInParentheses", "a * (-b)", "(NormalVAR(a : ) * (-NormalVAR(b : )))"},
      {"NegatedLeftOperand", "-a * b", "((-NormalVAR(a : )) * NormalVAR(b : ))"},
      {"ArithmeticBindsTighterThanShifts", "a + b << c - d",
       "((NormalVAR(a : ) + NormalVAR(b : )) << (NormalVAR(c : ) - NormalVAR(d : )))"},
      {"TypedPatternVariable", "?x : list{Z} == y",
       "(PatternVAR(x : (list <Z>)) == NormalVAR(y : ))"},
      {"ArrowTypesNestRight", "?f : Z -> A -> asrt", "PatternVAR(f : (<Z> -> (A -> <Assertion>)))"},
      {"StorageTypes", "data_at(?p, struct node, ?v) || undef_data_at(?p, ?ty) || data_at(?p, I32[?n], ?l)",
       "((DATA_AT(PatternVAR(p : ),struct node,PatternVAR(v : )) || UNDEF_DATA_AT(PatternVAR(p : ),?ty))"
       " || DATA_AT(PatternVAR(p : ),I32[n],PatternVAR(l : )))"},
      {"KeywordNames", "store(field_addr(?p, node, at), struct store, ?v.PTR)",
       "DATA_AT(NormalVAR(field_addr : )(PatternPolyTypeList()expr_list{\nPatternVAR(p : )\n"
       "NormalVAR(node : )\nNormalVAR(at : )\n },number of types:0,number of paras:3)),"
       "struct store,(PatternVAR(v : ) . NormalVAR(PTR : )))"},
      {"IndexedValueType", "?x : front_end_type_value(I32) == ?y : front_end_type_value(double)",
       "(PatternVAR(x : <Z>) == PatternVAR(y : <fp64>))"},
      {"MappingArrow", "x -> y[1].(f)",
       "(NormalVAR(x : ) -> (NormalVAR(y : )[CONST(1)] . NormalVAR(f : )))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WithPattern((std::string("left : ") + c.pattern + " at 0").c_str(),
                [&](lang_pattern_list *p) { EXPECT_EQ(Expr(p->pattern->expr), c.want); });
  }
}

// How a bare name prints depends on the prefixes in force when it is read: exists gives ExistsVAR,
// atom gives AtomVAR, and a name under no prefix is NormalVAR. When two prefixes bind the same
// name, the inner one decides.
TEST(StrategyParserTest, BinderNamingRule) {
  WithPattern("left : exists x, atom x, x == 1 at 0 right : x == y at 1",
              [](lang_pattern_list *p) {
                // The atom prefix is the inner one, so x is an atom variable...
                EXPECT_EQ(Expr(p->pattern->expr), "(AtomVAR(x : ) == CONST(1))");
                // ...and plain again once the pattern is complete.
                EXPECT_EQ(Expr(p->next->pattern->expr), "(NormalVAR(x : ) == NormalVAR(y : ))");
              });
  WithPattern("right : exists x, x == ?y at 0 exists z, x == z at 1 x == z at 2",
              [](lang_pattern_list *p) {
                EXPECT_EQ(Expr(p->pattern->expr), "(ExistsVAR(x : ) == PatternVAR(y : ))");
                // The x bound in the pattern before is plain here, while the new z is bound for
                // this pattern alone; the third pattern shows z released as well.
                EXPECT_EQ(Expr(p->next->pattern->expr), "(NormalVAR(x : ) == ExistsVAR(z : ))");
                EXPECT_EQ(Expr(p->next->next->pattern->expr),
                          "(NormalVAR(x : ) == NormalVAR(z : ))");
              });
  // Nested prefixes keep every name bound until the outermost one closes.
  WithPattern("left : exists a, (exists b, b == a) || b == a at 0", [](lang_pattern_list *p) {
    EXPECT_EQ(Expr(p->pattern->expr),
              "((ExistsVAR(b : ) == ExistsVAR(a : )) || (ExistsVAR(b : ) == ExistsVAR(a : )))");
  });
}

TEST(StrategyParserTest, StorageTypeTrees) {
  WithPattern("left : data_at(?p, struct node, ?v) at 0 undef_data_at(?p, ?ty) at 1 "
              "data_at(?p, I32[?n], ?l) at 2",
              [](lang_pattern_list *p) {
                const PatternStoreCType *node = p->pattern->expr->data_at.type;
                // The kind selects which of concrete, var and array holds the data, so it is
                // asserted before the member is read; a mere EXPECT would go on into the wrong
                // member.
                ASSERT_EQ(node->kind, PSCT_CONCRETE);
                EXPECT_EQ(node->concrete->kind, SCT_STRUCT);
                EXPECT_EQ(node->concrete->record.id, -1);
                EXPECT_STREQ(node->concrete->record.name, "node");
                const PatternStoreCType *ty = p->next->pattern->expr->undef_data_at.type;
                ASSERT_EQ(ty->kind, PSCT_VAR);
                EXPECT_EQ(ty->var.bare, 0);
                EXPECT_STREQ(ty->var.name, "ty");
                const PatternStoreCType *arr = p->next->next->pattern->expr->data_at.type;
                ASSERT_EQ(arr->kind, PSCT_ARRAY);
                EXPECT_STREQ(arr->array.length_var, "n");
                // The element is a pattern type in its own right, so the I32 sits one level down
                // in its concrete member.
                EXPECT_EQ(arr->array.element->concrete->kind, SCT_I32);
              });
  WithPattern("left : ?x : list{Z} == 0 at 0", [](lang_pattern_list *p) {
    // The annotation ends before ==, so it hangs on the left operand of the comparison and not on
    // the whole expression.
    const PatternPolyType *type = p->pattern->expr->binop.left->var.type;
    ASSERT_EQ(type->kind, PPT_APP);
    EXPECT_STREQ(type->app->name, "list");
    ASSERT_EQ(PatternPolyTypeListLength(type->app->args), 1);
    EXPECT_EQ(type->app->args->head->kind, PPT_CONST);
    EXPECT_STREQ(type->app->args->head->name, "Z");
  });
}

TEST(StrategyParserTest, RuleFileShape) {
  // Numbers are down to 32 bits by the time they are printed: 4294967298 is 2^32 + 2 and shows as
  // ID 2, 4294967297 as priority 1, and 8589934593, which is 2 * 2^32 + 1, as position 1. The
  // second, empty action_list is the list of checks, printed under the same heading.
  EXPECT_EQ(Parsed("id : 4294967298ll priority : a(1), b(4294967297ll) left : x at 8589934593ll "
                   "action : f(x);"),
            "rule_lists:\n-----------------------------------------\ncmd(ID:2\npriority_list(\n"
            "priority(a,1)\npriority(b,1)\n )pattern_list(\nLEFT(NormalVAR(x : )at 1)\n )"
            "action_list(\n(f(NormalVAR(x : )))\n )\naction_list(\n)\n"
            "-----------------------------------------\n\n");
  // The second include opens its quote at the end of one line and closes it on the next; the path
  // between must come out without the line break.
  std::string two = Parsed("#include \"a.strategies\"\n#include \"\nb/c.strategies\"\n"
                           "id : 1 priority : core(0) right : x at 0 check : infer(x == 1); "
                           "action : g(x);\n id : 2 priority : core(1) left : y at 0 action : h(y);");
  EXPECT_EQ(two.substr(0, two.find("rule_lists:")), "include a.strategies\ninclude b/c.strategies\n");
  EXPECT_NE(two.find("cmd(ID:2"), std::string::npos);
  EXPECT_NE(two.find("action_list(\n(infer((NormalVAR(x : ) == CONST(1))))\n )\n"), std::string::npos);
}

TEST(StrategyParserTest, RuleSpansAndTakenResult) {
  StrategyScannerSetFile("t.strategies");
  StrategyScannerScanText("\n  id : 1\n  priority : core(0)\n  left : x at 0\n  action : f(x);\n");
  ASSERT_EQ(strategyParse(), 0);
  lang_rule_file *file = StrategyParseResultTake();
  // A second take finds nothing, so a tree has one owner and cannot be freed twice through this
  // call.
  EXPECT_EQ(StrategyParseResultTake(), nullptr);
  const lang_cmd *cmd = file->rules->rule;
  // The text opens with a line break and two spaces, so the rule starts at 2:3. Its last line is
  // two spaces plus the 14 characters of "action : f(x);", which puts the semicolon at column 16.
  EXPECT_EQ(cmd->first_line, 2);
  EXPECT_EQ(cmd->first_column, 3);
  EXPECT_EQ(cmd->last_line, 5);
  EXPECT_EQ(cmd->last_column, 16);
  EXPECT_EQ(file->rules->first_line, 2);
  EXPECT_EQ(file->rules->last_column, 16);
  lang_rule_file_free(file);
  StrategyScannerReset();
}

TEST(StrategyParserDeathTest, SyntaxErrors) {
  struct Case {
    const char *name;
    const char *text;
    const char *err;
  };
  // When a word or sign is rejected, the position is its own. In ChainedComparison x is at column
  // 34 and the second == at column 41: a comparison takes no further comparison after it. In
  // NegatedRightOperand the minus at 38 needs parentheses, the form TermShapes accepts as a *
  // (-b). A check section has to precede the action section.
  const Case cases[] = {
      {"EmptyText", "",
       "strategy parser: syntax error, unexpected end of file, expecting ID or HASH near token \"\" "
       "in t.strategies:1:1"},
      {"IncludeLinesOnly", "#include \"a.strategies\"\n",
       "strategy parser: syntax error, unexpected end of file, expecting ID near token \"\" in "
       "t.strategies:1:24"},
      {"NoActionSection", "id : 1 priority : core(0) left : x at 0",
       "strategy parser: syntax error, unexpected end of file, expecting ACTION or CHECK near token "
       "\"\" in t.strategies:1:39"},
      {"CheckAfterAction", "id : 1 priority : core(0) left : x at 0 action : f(x); check : g(x);",
       "strategy parser: syntax error, unexpected CHECK, expecting end of file near token \"check\" "
       "in t.strategies:1:56"},
      {"ChainedComparison", "id : 1 priority : core(0) left : x == y == z at 0 action : f(x);",
       "strategy parser: syntax error, unexpected EQ, expecting AT near token \"==\" in "
       "t.strategies:1:41"},
      {"NegatedRightOperand", "id : 1 priority : core(0) left : a * -b at 0 action : f(x);",
       "strategy parser: syntax error, unexpected MINUS near token \"-\" in t.strategies:1:38"},
      {"NoUnsignedLong", "id : 1 priority : core(0) left : sizeof(unsigned long) at 0 action : f(x);",
       "strategy parser: syntax error, unexpected RPAREN, expecting PT_LONG near token \")\" in "
       "t.strategies:1:54"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] { Parsed(c.text); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.err + "\n");
  }
}

// Hostile nesting ends in the parser's stack limit, not in a crash.
TEST(StrategyParserDeathTest, DeepNestingExhaustsTheStack) {
  // Open parentheses pile up on the parser's stack because none can be reduced before it is
  // closed, so 20000 of them hit the limit before the missing closing ones matter.
  std::string deep = "id : 1 priority : core(0) left : " + std::string(20000, '(');
  ChildResult r = RunPlainInChild([&] { Parsed(deep.c_str()); });
  EXPECT_EQ(r.exitCode, 1);
  // The column is left out of the comparison, so the test does not fix how many parentheses fit.
  EXPECT_EQ(r.err.rfind("fatal error: strategy parser: memory exhausted near token \"(\" in t.strategies:1:", 0), 0u)
      << r.err;
  // Nesting within the limit parses, and its tree is released without trouble.
  std::string nested = "id : 1 priority : core(0) left : " + std::string(2000, '(') + "x" +
                       std::string(2000, ')') + " at 0 action : f(x);";
  // Parentheses add no nodes: after 2000 levels the tree is the bare x, and printing shows just
  // that.
  std::string out = Parsed(nested.c_str());
  EXPECT_NE(out.find("LEFT(NormalVAR(x : )at 0)"), std::string::npos);
}

// Left-associative operators and array dimensions nest without using the
// parser's stack; the trees they build are limited instead.
TEST(StrategyParserDeathTest, LongOperatorChainsAreLimited) {
  // Builds n ones joined by op, so chain(3, "+") compares ?x with 1+1+1. Left association makes
  // each further operator the parent of the chain so far, which adds one level of depth per
  // operator.
  auto chain = [](int n, const char *op) {
    std::string terms = "1";
    for (int i = 1; i < n; ++i) terms += std::string(op) + "1";
    return "id : 1 priority : core(0) left : ?x == " + terms + " at 0 action : f(x);";
  };
  for (const char *op : {"+", "||", "&"}) {
    SCOPED_TRACE(op);
    std::string text = chain(kLangExprMaxDepth + 1, op);
    ChildResult r = RunPlainInChild([&] { Parsed(text.c_str()); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("fatal error: strategy parser: expression nested too deeply near token \"", 0), 0u)
        << r.err.substr(0, 200);
  }
  std::string dims = "id : 1 priority : core(0) left : data_at(?p, I32";
  for (int i = 0; i <= kLangExprMaxDepth; ++i) dims += "[1]";
  dims += ", ?v) at 0 action : f(x);";
  ChildResult r = RunPlainInChild([&] { Parsed(dims.c_str()); });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("fatal error: strategy parser: expression nested too deeply near token \"]\"", 0), 0u)
      << r.err.substr(0, 200);
  // The deepest tree allowed parses, prints, copies and is released.
  std::string deepest = chain(kLangExprMaxDepth - 1, "+");
  StrategyScannerSetFile("t.strategies");
  StrategyScannerScanText(deepest.c_str());
  ASSERT_EQ(strategyParse(), 0);
  lang_rule_file *file = StrategyParseResultTake();
  // The copy is a tree of its own: it is freed separately from file, and its depth must be carried
  // over.
  lang_expr *copy = lang_expr_copy(file->rules->rule->patterns->pattern->expr);
  EXPECT_EQ(copy->depth, kLangExprMaxDepth);
  char *text = lang_expr_debug_text(copy);
  free(text);
  lang_expr_free(copy);
  lang_rule_file_free(file);
  StrategyScannerReset();
}

}  // namespace
