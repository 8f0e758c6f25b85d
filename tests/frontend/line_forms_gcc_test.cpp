// Line splices and line ends, checked against the compiler: each text is put
// through the scanner and preprocessor and through `gcc -E -P`, and the two
// token streams must be the same. Each text ends with the identifier `mark`
// on a line of its own, whose line as the scanner reports it must be its
// physical line in the file (counting LF, CR LF and a lone CR alike).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "frontend/token.h"
#include "tests/frontend/gcc_reference.h"
#include "tests/frontend/preproc_support.h"

namespace {

// The spelling of the token kinds the texts below use.
const std::map<std::string, std::string> kSpellings = {
    {"PT_INT", "int"},       {"PT_RETURN", "return"}, {"PT_SEMI", ";"},
    {"PT_EQ", "="},          {"PT_PLUS", "+"},        {"PT_PLUSEQ", "+="},
    {"PT_MINUS", "-"},       {"PT_MINUSGREATER", "->"}, {"PT_LPAREN", "("},
    {"PT_RPAREN", ")"},      {"PT_LBRACE", "{"},      {"PT_RBRACE", "}"},
    {"PT_STAR", "*"},        {"PT_SLASH", "/"},       {"PT_EQEQ", "=="},
    {"PT_LESSLESS", "<<"},   {"PT_COMMA", ","},       {"PT_ANDAND", "&&"},
};

struct Token {
  std::string text;
  int line;  // 0 where unknown
};

std::string Quoted(const std::string &s) { return "\"" + s + "\""; }

// The tokens the parser would get from text, as spellings, adjacent string
// literals joined.
std::vector<Token> OurTokens(const std::string &text) {
  std::vector<Token> tokens;
  preproc_test::Source source(text);
  for (;;) {
    TokenValue value{};
    TokenLocation loc{};
    int32_t number = source.Next(&value, &loc);
    if (number == 0) break;
    std::string kind = TokenKindName(number);
    std::string spelled;
    if (number == PT_NATLIT) {
      spelled = std::to_string(value.number);
    } else if (number == PT_STRINGLIT) {
      spelled = Quoted(value.text != nullptr ? value.text : "");
    } else if (number == PT_IDENT || number == PT_TIDENT) {
      spelled = value.text != nullptr ? value.text : "";
    } else {
      auto found = kSpellings.find(kind);
      spelled = found != kSpellings.end() ? found->second : "<" + kind + ">";
    }
    TokenValueRelease(number, &value);
    // Adjacent literals are one after preprocessing, as the parser joins them.
    if (number == PT_STRINGLIT && !tokens.empty() && tokens.back().text[0] == '"') {
      tokens.back().text.pop_back();
      tokens.back().text += spelled.substr(1);
      continue;
    }
    tokens.push_back({spelled, loc.first_line});
  }
  return tokens;
}

// The tokens of gcc's output. Character constants of one plain byte become
// their value and adjacent string literals one literal, as tool_preproc
// gives them.
std::vector<Token> GccTokens(const std::string &out) {
  static const char *const kPunctuators[] = {"->", "++", "--", "+=", "-=", "==", "!=", "<=",
                                             ">=", "&&", "||", "<<", ">>"};
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < out.size()) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (isspace(c)) {
      i++;
      continue;
    }
    size_t start = i;
    if (isalpha(c) || c == '_') {
      while (i < out.size() && (isalnum(static_cast<unsigned char>(out[i])) || out[i] == '_')) i++;
    } else if (isdigit(c)) {
      while (i < out.size() && (isalnum(static_cast<unsigned char>(out[i])) || out[i] == '.')) i++;
    } else if (c == '"' || c == '\'') {
      i++;
      while (i < out.size() && out[i] != static_cast<char>(c)) i += out[i] == '\\' ? 2 : 1;
      i++;
    } else {
      i++;
      for (const char *p : kPunctuators) {
        if (out.compare(start, 2, p) == 0) i = start + 2;
      }
    }
    std::string text = out.substr(start, i - start);
    if (text.size() == 3 && text[0] == '\'' && text[2] == '\'') {
      text = std::to_string(static_cast<unsigned char>(text[1]));
    }
    if (text[0] == '"' && !tokens.empty() && tokens.back().text[0] == '"') {
      tokens.back().text.pop_back();
      tokens.back().text += text.substr(1);
      continue;
    }
    tokens.push_back({text, 0});
  }
  return tokens;
}

std::string Spelled(const std::vector<Token> &tokens) {
  std::string s;
  for (const Token &t : tokens) s += (s.empty() ? "" : " ") + t.text;
  return s;
}

// The physical line of the first `mark` in text.
int MarkLine(const std::string &text) {
  int line = 1;
  size_t at = text.find("mark");
  for (size_t i = 0; i < at; i++) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      line++;
    }
  }
  return line;
}

struct Case {
  std::string name;
  std::string text;
};

// Runs gcc and then the preprocessor over each text: the streams must agree,
// and `mark` stand on its line.
void ExpectSameAsGcc(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testrun::Result gcc = gcc_reference::GccText({"-E", "-P", "-x", "c"}, c.text);
    ASSERT_EQ(gcc.status, 0) << "gcc -E failed:\n" << gcc.err;
    std::vector<Token> ours = OurTokens(c.text);
    EXPECT_EQ(Spelled(ours), Spelled(GccTokens(gcc.out)));
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours.back().text, "mark");
    EXPECT_EQ(ours.back().line, MarkLine(c.text));
  }
}

std::string Replace(std::string text, const std::string &hole, const std::string &with) {
  for (size_t at; (at = text.find(hole)) != std::string::npos;) text.replace(at, hole.size(), with);
  return text;
}

struct Form {
  const char *name;
  const char *text;
};

// Every way of ending a line.
const Form kLineEnds[] = {
    {"LineFeed", "\n"},
    {"CarriageReturnLineFeed", "\r\n"},
    {"LoneCarriageReturn", "\r"},
};

// Every way of joining two lines, each ending in one of the line ends.
const Form kSplices[] = {
    {"Backslash", "\\"},
    {"BackslashBlanks", "\\ \t"},
    {"BackslashFormFeedVerticalTab", "\\\f\v"},
    {"TwoJoins", "\\@\\"},  // @ is the line end again: a join of three lines
};

// Where a join can stand; @S is the join with its line end, @E a line end.
const Form kSplicePlaces[] = {
    {"LineCommentGoesOn", "a // note@S b@E c@E"},
    {"BlockCommentStart", "a /@S* note */ b@E"},
    {"BlockCommentEnd", "a /* note *@S/ b@E"},
    {"BlockCommentEndNotJoined", "a /* note *@E/ b */ c@E"},
    {"DirectiveName", "#def@Sine M 7@E M@E"},
    {"DirectiveHash", "#@S define M 8@E M@E"},
    {"DirectiveLineGoesOn", "#define M 1 +@S 2@E M@E"},
    {"MacroName", "#define LO@SNG 3@E LONG@E"},
    {"Identifier", "ab@Scd@E"},
    {"Keyword", "ret@Surn@E"},
    {"Number", "12@S34@E"},
    {"CompoundAssignment", "a +@S= b@E"},
    {"Arrow", "a -@S> b@E"},
    {"StringLiteral", "\"ab@Scd\"@E"},
    {"CharacterConstant", "'@Sa'@E"},
    {"IfCondition", "#if 1 +@S 1 == 2@E x@E #else@E y@E #endif@E"},
    {"SkippedGroupComment", "#if 0@E // note@S#else@E x@E #endif@E y@E"},
    {"SkippedGroupElseName", "#if 0@E x@E #el@Sse@E y@E #endif@E"},
    {"SkippedGroupBlockComment", "#if 0@E /* *@S/ #else@E x@E #endif@E y@E"},
};

// Where a line end can stand; @E is the line end.
const Form kLineEndPlaces[] = {
    {"BetweenTokens", "a@Eb@E"},
    {"LineCommentEnd", "a // note@Eb@E"},
    {"BlockComment", "a /* note@Enote */ b@E"},
    {"DirectiveEnd", "#define M 1@EM@E"},
    {"DirectiveAfterComment", "// note@E#define M 2@EM@E"},
    {"SkippedGroup", "#if 0@Ex@E#else@Ey@E#endif@E"},
    {"ConditionalAfterCode", "x@E#ifdef M@Ey@E#endif@Ez@E"},
    {"DirectiveLineJoined", "#define M 1 + \\@E2@EM@E"},
    {"LineCommentJoined", "a // note \\@Eb@Ec@E"},
};

TEST(LineFormsGccTest, SplicesInEveryPlace) {
  std::vector<Case> cases;
  for (const Form &end : kLineEnds) {
    for (const Form &splice : kSplices) {
      std::string join = Replace(std::string(splice.text) + "@", "@", end.text);
      for (const Form &place : kSplicePlaces) {
        std::string text = Replace(Replace(place.text, "@S", join), "@E", end.text);
        cases.push_back({std::string(place.name) + " " + splice.name + " " + end.name,
                         text + "mark" + end.text});
      }
    }
  }
  ExpectSameAsGcc(cases);
}

TEST(LineFormsGccTest, LineEndsInEveryPlace) {
  std::vector<Case> cases;
  for (const Form &end : kLineEnds) {
    for (const Form &place : kLineEndPlaces) {
      std::string text = Replace(place.text, "@E", end.text);
      cases.push_back({std::string(place.name) + " " + end.name, text + "mark" + end.text});
    }
  }
  ExpectSameAsGcc(cases);
}

// The blanks gcc reads besides the space and the tab.
const Form kOtherBlanks[] = {
    {"VerticalTab", "\v"},
    {"FormFeed", "\f"},
};

// Where such a blank can stand (@B), in code and in directives alike.
const Form kBlankPlaces[] = {
    {"BetweenCodeTokens", "int@Bx@B=@B1;\n"},
    {"LineStartBeforeDirective", "@B#define M 4\nM\n"},
    {"BetweenHashAndName", "#@Bdefine M 5\nM\n"},
    {"AfterDirectiveName", "#define@BM@B6\nM\n"},
    {"FunctionLikeBody", "#define F(a)@Ba@B+@B1\nF(@B2@B)\n"},
    {"IfExpression", "#if@B1@B+@B1@B==@B2\nx\n#else\ny\n#endif\n"},
    {"SkippedGroup", "#if 0\n@B#@Belse\nx\n#endif\n"},
    {"BeforeLiteral", "\"a\"@B\"b\"\n"},
};

TEST(LineFormsGccTest, VerticalTabAndFormFeedAreBlanks) {
  std::vector<Case> cases;
  for (const Form &blank : kOtherBlanks) {
    for (const Form &place : kBlankPlaces) {
      cases.push_back({std::string(place.name) + " " + blank.name,
                       Replace(place.text, "@B", blank.text) + "mark\n"});
    }
  }
  ExpectSameAsGcc(cases);
}

// Joins that are not joins: a backslash that no line end follows is left as
// it is (here a stray token of a macro body that is never used).
TEST(LineFormsGccTest, BackslashWithoutLineEndIsText) {
  std::vector<Case> cases;
  for (const Form &end : kLineEnds) {
    std::string text = Replace("#define M 1 \\ x@E#define N 2@EN@E", "@E", end.text);
    cases.push_back({end.name, text + "mark" + end.text});
  }
  ExpectSameAsGcc(cases);
}

}  // namespace
