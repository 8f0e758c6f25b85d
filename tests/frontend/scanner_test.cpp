#include "frontend/scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/diag.h"
#include "frontend/literal.h"
#include "frontend/token.h"
#include "tests/frontend/scan_helpers.h"

namespace {

using Lines = std::vector<std::string>;

TEST(TokenTest, NumbersFollowTheParserOrder) {
  EXPECT_EQ(PT_ASM, 258);
  EXPECT_EQ(PT_STRUCT, 268);
  EXPECT_EQ(PT_IF, 283);
  EXPECT_EQ(PT_DECLARE, 299);
  EXPECT_EQ(PT_FIELD, 317);
  EXPECT_EQ(PT_CHECK_OPEN, 341);
  EXPECT_EQ(PT_INCLUDE, 351);
  EXPECT_EQ(PT_LPAREN, 364);
  EXPECT_EQ(UNANNOTATED_CALL, 409);
  EXPECT_EQ(PT_EQGREATER, 419);
  EXPECT_EQ(PT_NEWLINE, 426);
  EXPECT_EQ(PT_NATLIT, 430);
  EXPECT_EQ(PT_RAW, 432);
  EXPECT_EQ(PT_TIDENT, 433);
  EXPECT_EQ(PT_IDENT, 434);
  EXPECT_EQ(PT_STRINGLIT, 435);
  EXPECT_STREQ(TokenKindName(PT_STARSLASH), "PT_STARSLASH");
  EXPECT_STREQ(TokenKindName(0), "PT_END_OF_INPUT");
  EXPECT_EQ(TokenKindName(257), nullptr);
  EXPECT_EQ(TokenKindName(436), nullptr);
}

// Classification through the environment: the first binding of kind 0, 1 or
// 2 on the search path decides; enumerators are passed over.
struct ClassifyCase {
  const char *name;
  std::vector<std::map<std::string, int32_t>> scopes;  // innermost first
  int32_t want;
};

const ClassifyCase kClassifyCases[] = {
    {"Unbound", {{}}, PT_IDENT},
    {"GlobalTypedef", {{}, {{"T", SCANNER_BINDING_TYPE_ALIAS}}}, PT_TIDENT},
    {"InnerEnumeratorDoesNotHideOuterTypedef",
     {{{"T", SCANNER_BINDING_ENUMERATOR}}, {{"T", SCANNER_BINDING_TYPE_ALIAS}}},
     PT_TIDENT},
    {"LocalVariableHidesTypedef",
     {{{"T", SCANNER_BINDING_PROGRAM}}, {{"T", SCANNER_BINDING_TYPE_ALIAS}}},
     PT_IDENT},
    {"LogicVariableHidesTypedef",
     {{{"T", SCANNER_BINDING_LOGIC}}, {{"T", SCANNER_BINDING_TYPE_ALIAS}}},
     PT_IDENT},
    {"InnerTypedefHidesVariable",
     {{{"T", SCANNER_BINDING_TYPE_ALIAS}}, {{"T", SCANNER_BINDING_PROGRAM}}},
     PT_TIDENT},
    {"OnlyEnumerators", {{{"T", SCANNER_BINDING_ENUMERATOR}}, {{"T", SCANNER_BINDING_ENUMERATOR}}},
     PT_IDENT},
    {"OtherNameBound", {{{"U", SCANNER_BINDING_TYPE_ALIAS}}}, PT_IDENT},
};

// A comment is one blank of a directive line, as are the form feed and the
// vertical tab; an open comment and a line end are not.
TEST(ScannerTest, DirectiveBlanksAndComments) {
  const struct {
    const char *text;
    size_t rest;  // offset of the first byte not skipped
  } cases[] = {
      {" \t\f\v\r x", 6}, {"/* a */ // b\n y", 12}, {"/* a\n b */x", 10}, {"/* open", 0},
      {"// open", 7},         {"/x", 0},                 {"\n x", 0},            {"", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const char *end = c.text + strlen(c.text);
    EXPECT_EQ(static_cast<size_t>(SkipDirectiveBlanks(c.text, end) - c.text), c.rest);
  }
}

// The keyword table the preprocessor reads names back with holds what the
// scanner's rules give in C code, and no other name.
TEST(ScannerTest, KeywordTableMatchesTheRules) {
  const char *const keywords[] = {
      "extern", "register", "static", "const", "restrict", "volatile", "__volatile",
      "__volatile__", "inline", "asm", "__asm", "__asm__", "struct", "union", "enum", "int",
      "void", "_Bool", "char", "short", "signed", "unsigned", "long", "double", "float",
      "_BitInt", "__int128", "do", "sizeof", "if", "else", "while", "for", "break", "goto",
      "continue", "return", "switch", "case", "default", "typedef",
  };
  for (const char *k : keywords) {
    SCOPED_TRACE(k);
    std::vector<std::string> tokens = ScanText(std::string(k) + "\n", nullptr);
    ASSERT_EQ(tokens.size(), 1u);
    int32_t number = CScannerKeywordNumber(k, static_cast<int32_t>(strlen(k)));
    EXPECT_NE(number, 0);
    EXPECT_NE(tokens[0].find(std::string(" ") + std::to_string(number) + " "), std::string::npos)
        << tokens[0];
    EXPECT_NE(CScannerKeywordSpelling(number), nullptr);
  }
  for (const char *name : {"auto", "bool", "__inline", "in", "int2", "i", "_", "", "INT"}) {
    EXPECT_EQ(CScannerKeywordNumber(name, static_cast<int32_t>(strlen(name))), 0) << name;
  }
}

TEST(ScannerClassifyTest, BindingsDecideBetweenTypeNamesAndIdentifiers) {
  for (const ClassifyCase &c : kClassifyCases) {
    SCOPED_TRACE(c.name);
    FakeEnv fake;
    fake.scopes = c.scopes;
    ScannerEnv env = fake.Table();
    TokenValue value;
    EXPECT_EQ(CScannerClassifyIdent("T", 1, &value, &env, 1), c.want);
    EXPECT_STREQ(value.text, "T");
    free(value.text);
  }
}

TEST(ScannerClassifyTest, WithoutEnvironmentEveryNameIsAnIdentifier) {
  TokenValue value;
  EXPECT_EQ(CScannerClassifyIdent("a::b", 4, &value, nullptr, 1), PT_IDENT);
  EXPECT_STREQ(value.text, "a.b");
  free(value.text);
}

TEST(ScannerClassifyTest, MacroLiteralReplacesTheNameOnlyWithTheMacroFlag) {
  FakeEnv fake;
  fake.scopes = {{{"N", SCANNER_BINDING_TYPE_ALIAS}}};
  fake.macros["N"] = 10;
  ScannerEnv env = fake.Table();
  TokenValue value;
  ASSERT_EQ(CScannerClassifyIdent("N", 1, &value, &env, 1), PT_NATLIT);
  EXPECT_EQ(value.number, 10u);
  ASSERT_EQ(CScannerClassifyIdent("N", 1, &value, &env, 0), PT_TIDENT);
  free(value.text);
}

TEST(ScannerClassifyTest, ScannedTypedefNameWhereverIdentifiersAreClassified) {
  FakeEnv fake;
  fake.scopes = {{{"T", SCANNER_BINDING_TYPE_ALIAS}}};
  fake.macros["N"] = 10;
  ScannerEnv env = fake.Table();
  EXPECT_EQ(ScanText("T x; N;\n#define N T\n", &env),
            (Lines{"1:0-1:1 433 PT_TIDENT \"T\"", "1:2-1:3 434 PT_IDENT \"x\"",
                   "1:3-1:4 406 PT_SEMI", "1:5-1:6 430 PT_NATLIT 10 nondec=0 unsigned=0 long=0",
                   "1:6-1:7 406 PT_SEMI", "2:0-2:7 359 PT_DEFINE", "2:8-2:9 434 PT_IDENT \"N\"",
                   "2:10-2:11 433 PT_TIDENT \"T\"", "2:11-3:0 426 PT_NEWLINE"}));
  // Member names are never classified; annotation and import names are.
  EXPECT_EQ(ScanText("/*@ p->T == T */ //@ Import Coq T'\n", &env),
            (Lines{"1:0-1:3 410 PT_SLASHSTARAT", "1:4-1:5 434 PT_IDENT \"p\"",
                   "1:5-1:7 391 PT_MINUSGREATER", "1:7-1:8 434 PT_IDENT \"T\"",
                   "1:9-1:11 379 PT_EQEQ", "1:12-1:13 433 PT_TIDENT \"T\"",
                   "1:14-1:16 408 PT_STARSLASH", "1:17-1:20 412 PT_SLASHSLASHAT",
                   "1:21-1:31 330 PT_IMPORTCOQ", "1:32-1:34 434 PT_IDENT \"T'\"",
                   "1:34-2:0 426 PT_NEWLINE"}));
}

TEST(ScannerClassifyTest, BindingMadeBetweenTokensCountsForTheNextToken) {
  // The parse driver binds a typedef name while the scanner waits between two
  // tokens; the next identifier must see it.
  FakeEnv fake;
  fake.scopes = {{}};
  ScannerEnv env = fake.Table();
  std::string text = "T T";
  FILE *in = fmemopen(text.data(), text.size(), "rb");
  CScanner scanner = CScannerNew();
  CScannerSetInput(scanner, in);
  TokenValue value;
  TokenLocation location;
  EXPECT_EQ(CScannerLex(&value, &location, scanner, &env), PT_IDENT);
  free(value.text);
  fake.scopes[0]["T"] = SCANNER_BINDING_TYPE_ALIAS;
  EXPECT_EQ(CScannerLex(&value, &location, scanner, &env), PT_TIDENT);
  free(value.text);
  EXPECT_EQ(CScannerLex(&value, &location, scanner, &env), 0);
  CScannerFree(scanner);
  fclose(in);
}

TEST(ScannerTest, StringOf65535BytesIsAccepted) {
  std::string text(65537, 'a');
  text.front() = '"';
  text.back() = '"';
  Lines lines = ScanText(text, nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 28), "1:65536-1:65537 435 PT_STRIN");
  EXPECT_EQ(lines[0].size(), strlen("1:65536-1:65537 435 PT_STRINGLIT \"\"") + 65535);
}

TEST(ScannerDeathTest, StringOf65536BytesExceedsTheLimit) {
  std::string text = "x \"" + std::string(65536, 'a') + "\"";
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        SetCurrentFileName("long.c");
        ScanText(text, nullptr);
      },
      testing::ExitedWithCode(1),
      ExactFirstLine("fatal error: compiler limit: String exceeds 65535 bytes in length in "
                       "long.c:1:2"));
}

TEST(ScannerTest, TokensLongerThanTheFirstBufferGrowIt) {
  std::string name(40000, 'n');
  Lines lines = ScanText("/* " + std::string(50000, '*') + " */ " + name + "\n", nullptr);
  ASSERT_EQ(lines.size(), 1u);
  std::string want = "1:50007-1:90007 434 PT_IDENT \"" + name + "\"";
  EXPECT_TRUE(lines[0] == want) << lines[0].substr(0, 60);
}

TEST(ScannerTest, CarriageReturnAtABlockBoundaryIsJoinedWithTheLineFeed) {
  // A read fills the room of the buffer (16384 bytes at first); put a CR LF
  // pair across the seams it may have.
  for (size_t pad : {8190u, 8191u, 8192u, 16381u, 16382u, 16383u, 16384u}) {
    SCOPED_TRACE(pad);
    std::string text = std::string(pad, ' ') + "\r\nx\r\r\n";
    EXPECT_EQ(ScanText(text, nullptr), (Lines{"2:0-2:1 434 PT_IDENT \"x\""}));
  }
}

// Tokens of megabytes grow the buffer many times over; what follows them is
// still found where it stands.
TEST(ScannerTest, MegabyteTokensAndLinesAcrossManyRefills) {
  std::string comment_lines;
  for (int i = 0; i < 40000; i++) comment_lines += "int commented_out = 1;\r\n";
  std::string name(1 << 20, 'n');
  Lines lines = ScanText("/*" + comment_lines + "*/ x\n// " + std::string(1 << 20, 'c') + "\n" +
                             name + " y\n",
                         nullptr);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "40001:3-40001:4 434 PT_IDENT \"x\"");
  EXPECT_TRUE(lines[1] == "40003:0-40003:1048576 434 PT_IDENT \"" + name + "\"")
      << lines[1].substr(0, 60);
  EXPECT_EQ(lines[2], "40003:1048577-40003:1048578 434 PT_IDENT \"y\"");
}

TEST(ScannerTest, CondDepthIsClampedAndShared) {
  CScannerCondDepthSet(-4);
  EXPECT_EQ(CScannerCondDepthGet(), 0);
  CScannerCondDepthSet(999);  // no group was ever pushed
  EXPECT_EQ(CScannerCondDepthGet(), 0);
  // A file that ends inside a directive line ends without the #endif check;
  // its two blocks stay open process-wide until the driver restores the depth.
  ScanText("#if 1\n#ifdef A", nullptr);
  EXPECT_EQ(CScannerCondDepthGet(), 2);
  CScannerCondDepthSet(0);
  CScannerCondDepthSet(999);
  EXPECT_EQ(CScannerCondDepthGet(), 2);
  CScannerCondBaseSet(5);
  EXPECT_EQ(CScannerCondBaseGet(), 2);
  CScannerCondDepthSet(1);  // the base follows the depth down
  EXPECT_EQ(CScannerCondBaseGet(), 1);
  CScannerCondBaseSet(-1);
  EXPECT_EQ(CScannerCondBaseGet(), 0);
  CScannerCondDepthSet(0);
}

// The driver starts an included file's groups above the includer's: the
// header's own #if, #else and #endif leave the includer's group as it was,
// and the includer's #else after the include is its first.
TEST(ScannerTest, IncludedFileKeepsItsGroupsApart) {
  ScanText("#if 1", nullptr);  // the includer's line ends at the include
  const int32_t depth = CScannerCondDepthGet();
  const int32_t base = CScannerCondBaseGet();
  CScannerCondBaseSet(depth);
  ScanText("#if 1\nint a;\n#else\nint b;\n#endif\n", nullptr);
  EXPECT_EQ(CScannerCondDepthGet(), depth);
  CScannerCondDepthSet(depth);
  CScannerCondBaseSet(base);
  ScanText("#else\nint c;\n#endif\n", nullptr);
  EXPECT_EQ(CScannerCondDepthGet(), 0);
}

struct HeaderCondCase {
  const char *name;
  const char *header;
  const char *want;  // the first line of the message
};

// What a header does with groups it did not open, as the compiler stops on
// it ("#else without #if", "#endif without #if", "#elif without #if",
// "unterminated #if"): an includer's group stays out of its reach.
const HeaderCondCase kHeaderCondCases[] = {
    {"ElseOfNoGroup", "#else\n",
     "fatal error: Unexpected #else without a matching #if/#ifdef/#ifndef in h.h:1:1"},
    {"ElifOfNoGroup", "#elif 1\n",
     "fatal error: Unexpected #elif without a matching #if/#ifdef/#ifndef in h.h:1:1"},
    {"UnterminatedGroup", "#ifdef X\nint a;\n",
     "fatal error: Unterminated #if block opened at line 1; missing #endif in h.h:1:0"},
};

TEST(ScannerDeathTest, HeaderCannotReachTheIncludersGroups) {
  for (const HeaderCondCase &c : kHeaderCondCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          SetCurrentFileName("outer.c");
          ScanText("#if 1", nullptr);
          CScannerCondBaseSet(CScannerCondDepthGet());
          SetCurrentFileName("h.h");
          ScanText(c.header, nullptr);
          exit(0);
        },
        testing::ExitedWithCode(1), ExactFirstLine(c.want));
  }
}

TEST(ScannerDeathTest, UnclosedConditionalOfTheOuterFileIsNotChargedToAnInclude) {
  // The driver starts an included file's groups above the outer file's: the
  // include ends cleanly while the outer file's block stays open.
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        SetCurrentFileName("outer.c");
        CScannerCondDepthSet(0);
        ScanText("#if 1", nullptr);
        int32_t saved = CScannerCondDepthGet();
        CScannerCondBaseSet(saved);
        ScanText("int x;\n", nullptr);
        CScannerCondDepthSet(saved);
        CScannerCondBaseSet(0);
        ScanText("\n", nullptr);
      },
      testing::ExitedWithCode(1),
      ExactFirstLine("fatal error: Unterminated #if block opened at line 1; missing #endif "
                       "in outer.c:1:0"));
}

TEST(ScannerTest, RawTextBuffer) {
  CScannerRawTextClear();
  EXPECT_EQ(CScannerRawTextGet(), nullptr);
  CScannerRawTextAppend(nullptr, 4);
  CScannerRawTextAppend("abc", 0);
  EXPECT_EQ(CScannerRawTextGet(), nullptr);
  CScannerRawTextAppend("abc", 2);
  CScannerRawTextAppend("xyz", 3);
  EXPECT_STREQ(CScannerRawTextGet(), "abxyz");
  CScannerRawTextClear();
  EXPECT_EQ(CScannerRawTextGet(), nullptr);
}

TEST(ScannerTest, RawDefinitionTextStaysUntilTheNextDefinition) {
  Lines lines = ScanText("/*@ Definition Coq a */ /*@ Definition Coq b */", nullptr);
  EXPECT_STREQ(CScannerRawTextGet(), " b ");
  CScannerRawTextClear();
}

TEST(ScannerTest, InteractiveWithoutStreamReadsStandardInput) {
  FILE *saved = stdin;
  std::string text = "a b\nc";
  stdin = fmemopen(text.data(), text.size(), "rb");
  CScanner scanner = CScannerNew();
  CScannerSetInteractive(scanner);
  TokenValue value;
  TokenLocation location;
  int count = 0;
  while (CScannerLex(&value, &location, scanner, nullptr) == PT_IDENT) {
    free(value.text);
    count++;
  }
  EXPECT_EQ(count, 3);
  CScannerFree(scanner);
  fclose(stdin);
  stdin = saved;
}

TEST(ScannerTest, HooksSeeAsmTemplatePiecesOnly) {
  static std::vector<std::string> events;
  events.clear();
  ScannerHooks hooks = {};
  hooks.asm_string_begin = [](const char *, int32_t line, int32_t column) {
    events.push_back("begin " + std::to_string(line) + ":" + std::to_string(column));
  };
  hooks.asm_string_mark_boundary = [](uint32_t offset, const char *, int32_t line,
                                      int32_t column) {
    events.push_back("seam " + std::to_string(offset) + " " + std::to_string(line) + ":" +
                     std::to_string(column));
  };
  hooks.asm_string_finish = [](const char *text, int32_t, int32_t) {
    events.push_back(std::string("finish ") + text);
  };
  CScannerSetHooks(&hooks);
  ScanText("\"x\"; asm(\"a\" \"bc\" /*@ \"s\" */ \"d\"); \"y\";", nullptr);
  CScannerSetHooks(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"begin 1:9", "seam 1 1:13", "finish abc",
                                              "begin 1:29", "finish d"}));
}

TEST(ScannerDeathTest, ReadErrorIsFlexsOwnFailure) {
  EXPECT_EXIT(
      {
        FILE *dir = fopen("/", "r");
        CScanner scanner = CScannerNew();
        CScannerSetInput(scanner, dir);
        TokenValue value;
        TokenLocation location;
        CScannerLex(&value, &location, scanner, nullptr);
      },
      testing::ExitedWithCode(2), "^input in flex scanner failed\n");
}

}  // namespace
