// Adjacent string literals, literal prefixes and vertical tabs, checked
// against the compiler: each row's expression is compiled and run by gcc,
// which prints its size, and the verifier must prove a function returning
// that size equal to gcc's value and not prove it equal to one more; or, for
// the forms the front end does not read (wide and UTF literals), stop with
// its message whatever gcc makes of the row.
#include <gtest/gtest.h>

#include <string>

#include "tests/checker/run_helper.h"
#include "tests/frontend/gcc_reference.h"

namespace {

struct JoinCase {
  const char *name;
  const char *defines;  // lines before the function, the same for both
  const char *expr;     // sizeof(expr) is compared
  bool gcc_accepts;
  const char *stop;     // null: proved with gcc's value; else our message
};

const JoinCase kJoinCases[] = {
    {"MacroThenLiteral", "#define S \"abc\"\n", "S \"d\"", true, nullptr},
    {"AcrossComment", "", "\"x\" /* c */ \"ab\"", true, nullptr},
    {"FileThenLiteral", "", "__FILE__ \":\"", true, nullptr},
    {"MacroCalls", "#define ID(x) x\n", "ID(\"s\") ID(\"ab\")", true, nullptr},
    {"LineComment", "", "\"a\" // c\n \"bc\"", true, nullptr},
    {"EmptyPieces", "#define E \"\"\n", "E E \"z\" E", true, nullptr},
    // Each piece's escapes end with the piece: "\x4" "1" is two bytes.
    {"EscapeEndsWithItsPiece", "", "\"\\x4\" /**/ \"1\"", true, nullptr},
    {"BodyOfTwoLiterals", "#define T \"a\" \"bc\"\n", "T /**/ T", true, nullptr},
    {"PastedByCall", "#define CAT(a, b) a b\n", "CAT(\"ab\", CAT(\"c\", \"\"))", true, nullptr},
    // A blank after L makes it a name: the macro L and a plain literal.
    {"NameLBeforeLiteral", "#define L \"x\"\n", "L \"y\"", true, nullptr},
    {"VerticalTabsAndFormFeeds", "\v#define\vA\v\"q\"\n", "A\v\"r\"\f\"s\"", true, nullptr},
    {"U8NameBeforeCharacter", "#define u8 1 +\n", "u8'a'", true, nullptr},
    // gcc joins a prefixed literal with plain ones and refuses two prefixes
    // that differ; the front end reads no prefixed literal.
    {"WideThenPlain", "", "L\"ab\" \"c\"", true,
     "Unsupported wide or UTF string literal with the prefix `L`"},
    {"PlainThenWide", "", "\"ab\" /**/ L\"c\"", true,
     "Unsupported wide or UTF string literal with the prefix `L`"},
    {"Utf8ThenPlain", "", "u8\"a\" \"b\"", true,
     "Unsupported wide or UTF string literal with the prefix `u8`"},
    {"MismatchedPrefixes", "", "u\"a\" U\"b\"", false,
     "Unsupported wide or UTF string literal with the prefix `u`"},
    {"WideFromMacro", "#define W L\"ab\"\n", "\"c\" W", true,
     "Unsupported wide or UTF string literal with the prefix `L`"},
    {"WideDespiteMacroL", "#define L \"x\"\n", "L\"y\"", true,
     "Unsupported wide or UTF string literal with the prefix `L`"},
    {"WideCharacter", "", "L'x'", true,
     "Unsupported wide or UTF character constant with the prefix `L`"},
};

struct VerifyRun {
  int status;
  std::string out;
  std::string err;
};

std::string OurFile(const JoinCase &c, const std::string &want) {
  return std::string(c.defines) +
         "int f()\n"
         "  /*@ Require emp\n"
         "      Ensure __return == " + want + " */\n"
         "{\n"
         "  return sizeof(" + c.expr + ");\n"
         "}\n";
}

VerifyRun Verify(const std::string &text) {
  testrun::ScratchDir dir;
  dir.Put("t.c", text);
  testrun::Result r = testrun::RunProgram(
      {std::string(ORVO_TOOL_DIR) + "/tool_verify", "t.c"}, dir.path, dir.path);
  return VerifyRun{r.status, r.out, r.err};
}

// gcc's size of the expression, from a program it compiled and ran; "" when
// gcc refuses the text.
std::string GccSize(const JoinCase &c) {
  testrun::ScratchDir dir;
  dir.Put("t.c", std::string(c.defines) + "int printf(const char *, ...);\n" +
                     "int main(void) { printf(\"%d\", (int)sizeof(" + c.expr + ")); return 0; }\n");
  testrun::Result built = gcc_reference::Gcc({"-o", "t", "t.c"}, dir.path);
  if (built.status != 0) return "";
  testrun::Result ran = testrun::RunProgram({dir / "t"}, dir.path, dir.path);
  return ran.status == 0 ? ran.out : "";
}

TEST(StringJoinGccTest, SizesAreGccsOrTheFormStops) {
  for (const JoinCase &c : kJoinCases) {
    SCOPED_TRACE(c.name);
    const std::string size = GccSize(c);
    ASSERT_EQ(!size.empty(), c.gcc_accepts) << "gcc's reading of the row changed";
    if (c.stop != nullptr) {
      VerifyRun ours = Verify(OurFile(c, "0"));
      EXPECT_NE(ours.status, 0);
      EXPECT_NE(ours.err.find(std::string("fatal error: ") + c.stop), std::string::npos)
          << ours.err;
      EXPECT_EQ(ours.out.find("proved"), std::string::npos) << ours.out;
      continue;
    }
    VerifyRun right = Verify(OurFile(c, size));
    EXPECT_NE(right.out.find("RESULT: proved"), std::string::npos) << right.out << right.err;
    VerifyRun off = Verify(OurFile(c, std::to_string(std::stoi(size) + 1)));
    EXPECT_EQ(off.out.find("RESULT: proved"), std::string::npos) << off.out << off.err;
  }
}

}  // namespace
