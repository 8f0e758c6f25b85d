// Printing what the parser builds: golden dumps of parsed item streams, and
// annotation texts that print, parse back and print again unchanged.
#include <gtest/gtest.h>

#include <string>

#include "frontend/annot_print.h"
#include "frontend/parse_print.h"
#include "parser_support.h"
#include "print_helpers.h"

using parser_test::ParseOk;
using parser_test::Recorder;
using print_helpers::Capture;

namespace {

// Joins the dumps in the order the parser delivered the items. The level is never changed between
// them, so statements inside a body come out flush left. The recorder keeps its items.
std::string DumpAll(const Recorder &rec) {
  std::string out;
  for (const parser_test::Received &r : rec.items) {
    out += Capture([&](FILE *f) { PartialProgramPrint(f, r.item); });
  }
  return out;
}

TEST(PrintParseTest, GoldenDumpOfAParsedFile) {
  Recorder rec;
  ParseOk(R"(struct node { int v; struct node *next; };
int sum(struct node *p, int n)
/*@ With (l : list Z)
    Require n >= 0 && listrep(p, l)
    Ensure __return == n + 1 */
{
  int s = 0;
  while (p != 0) {
    /*@ Inv s >= 0 */
    s += p->v;
    p = p->next;
  }
  return s % 7;
}
)",
          &rec);
  EXPECT_EQ(DumpAll(rec),
            "(pp type 33 start at line 1, column 0, end at line 1, column 42) struct node\n"
            "{\n"
            "  int v;\n"
            "  struct node (*next);\n"
            "};\n"
            "(pp type 40 start at line 2, column 0, end at line 6, column 1) "
            "int sum(struct node (*p), int n)\n"
            "/*@ With (l : (list Z))\n"
            "    Require n >= 0 && listrep(p, l)\n"
            "    Ensure __return == n + 1 */\n"
            "{\n"
            "(pp type 2 start at line 7, column 2, end at line 7, column 12) int s = 0;\n"
            "(pp type 9 start at line 8, column 2, end at line 8, column 16) while ((p != 0))\n"
            "(pp type 17 start at line 8, column 17, end at line 8, column 18) {\n"
            "(pp type 20 start at line 9, column 4, end at line 9, column 21) /*@ Inv s >= 0; */\n"
            "(pp type 3 start at line 10, column 4, end at line 10, column 14) s += (p->v);\n"
            "(pp type 3 start at line 11, column 4, end at line 11, column 16) p = (p->next);\n"
            "(pp type 18 start at line 12, column 2, end at line 12, column 3) }\n"
            "(pp type 8 start at line 13, column 2, end at line 13, column 15) return (s % 7);\n"
            "(pp type 18 start at line 14, column 0, end at line 14, column 1) }\n");
}

// Plain char is signed: a character constant from 0x80 is its negative char
// as an int, written as the negation of its magnitude in code, annotations and
// enumerator values alike; one below 0x80 stays the literal of its byte.
TEST(PrintParseTest, HighCharacterConstantsAreNegative) {
  Recorder rec;
  // The raw string keeps the backslashes, so the tested parser decodes the escapes, not the C++
  // compiler. '\xff' is 255 - 256 = -1, so C becomes 1, and '\xe9' is 233 - 256 = -23.
  ParseOk(R"(enum E { A = '\x7f', B = '\x80', C = -'\xff', D = 'a' };
int f(char c)
/*@ Require c == '\xff' && '\x80' < 'a' Ensure __return == 0 - '\xe9' */
{
  return c + '\xe9' * 'b';
}
)",
          &rec);
  // A negative constant is parenthesized inside a C expression, `((-23) * 98)`, but not in an
  // annotation, `0 - -23`.
  EXPECT_EQ(DumpAll(rec),
            "(pp type 35 start at line 1, column 0, end at line 1, column 56) enum E\n"
            "{\n  A = 127,\n  B = -128,\n  C = 1,\n  D = 97\n};\n"
            "(pp type 40 start at line 2, column 0, end at line 4, column 1) int f(char c)\n"
            "/*@\n"
            "    Require c == -1 && -128 < 97\n"
            "    Ensure __return == 0 - -23 */\n"
            "{\n"
            "(pp type 8 start at line 5, column 2, end at line 5, column 26) return (c + ((-23) * 98));\n"
            "(pp type 18 start at line 6, column 0, end at line 6, column 1) }\n");
}

// The Require part of `int f(...) /*@ Require TEXT Ensure emp */;`.
std::string PrintedRequire(const std::string &text) {
  // The recorder is local, so the formula is turned into a string before the items go out of
  // reach. The source has a single declaration, which makes it item 0.
  Recorder rec;
  ParseOk("int f(int a, int b, int c, int *p) /*@ Require " + text + " Ensure emp */;", &rec);
  const PartialProgram *item = rec.At(0);
  EXPECT_EQ(item->kind, PP_FUNC_DECL);
  return Capture([&](FILE *f) { ParsedAssertionPrint(f, item->func.specs->spec->require); });
}

TEST(PrintParseTest, AnnotationsPrintWithOnlyNeededParenthesesAndParseBack) {
  struct Row {
    const char *source;
    const char *printed;
  };
  // Parentheses stay only where dropping them would change the tree. Subtraction groups to the
  // left, so `a - (b - c)` keeps them and `(a - b) - c` loses them; `=>` groups to the right, so
  // the opposite holds. Directly nested foralls merge into one binder list, while the exists keeps
  // its own.
  const Row kRows[] = {
      {"a - (b - c) == 0", "a - (b - c) == 0"},
      {"(a - b) - c == 0", "a - b - c == 0"},
      {"((a * b)) + c > 0 && (b < c)", "a * b + c > 0 && b < c"},
      {"(a == 0 || b == 0) && c == 0", "(a == 0 || b == 0) && c == 0"},
      {"(a == 0 => b == 0) => c == 0", "(a == 0 => b == 0) => c == 0"},
      {"a == 0 => (b == 0 => c == 0)", "a == 0 => b == 0 => c == 0"},
      {"!(a == 0 && b == 0)", "!(a == 0 && b == 0)"},
      {"*(p + 1) == a % (b * c)", "*(p + 1) == a % (b * c)"},
      {"(a & b) == (c | 1)", "(a & b) == (c | 1)"},
      {"forall (x : Z), forall (y : Z), exists (z : Z), x + y == z",
       "forall (x : Z) (y : Z), exists (z : Z), x + y == z"},
      {"emp * (a == 0 || b == 0)", "emp * (a == 0 || b == 0)"},
      {"store(p, int, a) * emp", "store(p, int, a) * emp"},
  };
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.source);
    std::string printed = PrintedRequire(r.source);
    EXPECT_EQ(printed, r.printed);
    // Feeds the printed text back in as source. An equal result shows that it parses and that
    // printing has settled after one pass.
    EXPECT_EQ(PrintedRequire(printed), printed);
  }
}

TEST(PrintParseTest, AsmItemIsWrittenByTheAsmPrinter) {
  Recorder rec;
  ParseOk("void f(void) { asm volatile (\"nop\" : : : \"memory\"); }", &rec);
  const PartialProgram *asm_item = nullptr;
  // Searches by kind because the function head and other items come before the asm statement.
  for (const parser_test::Received &r : rec.items) {
    if (r.item->kind == PP_ASM) asm_item = r.item;
  }
  // Stops the test on a missing item, since the lines below dereference the pointer.
  ASSERT_NE(asm_item, nullptr);
  std::string body = Capture([&](FILE *f) { ParsedAsmStmtPrint(f, asm_item->asm_stmt); });
  // Also proves the body isn't empty; with an empty one the suffix comparison below would hold for
  // any dump.
  EXPECT_NE(body.find("nop"), std::string::npos);
  std::string dump = Capture([&](FILE *f) { PartialProgramPrint(f, asm_item); });
  EXPECT_EQ(dump.substr(dump.size() - body.size()), body);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // `asm` stands at column 15 of the source; the end of the range is left open.
  EXPECT_EQ(dump.rfind("(pp type 47 start at line 1, column 15, ", 0), 0u) << dump;
}

}  // namespace
