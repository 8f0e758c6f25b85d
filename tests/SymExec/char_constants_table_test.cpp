// Character constants against the C compiler. Plain char is signed under gcc
// and clang on x86-64 and i386, so a constant holding a byte from 0x80 is a
// negative int ('\xff' is -1). For every byte 0x00-0xFF each family writes
// one function that uses the constant several ways:
//
// - value: initialises an int and an unsigned char, decides an #if and
//   sizes an array type;
// - annotation: stands in an Ensure, against the compiled constant;
// - compare: is compared with char, signed char and unsigned char
//   parameters and with locals it initialised;
// - label: is a case label of switches on char, unsigned char and int;
// - enumerator: is an enumerator's value, which also decides whether the
//   enum's type is int or unsigned int.
//
// The family is compiled with the C compiler CMake found (undefined
// behaviour traps) and a harness prints each function's result. Annotated
// with that result, one tool_verify run must prove every function. Annotated
// with a twin whose Ensure is the result plus one, one run must prove none:
// the twin's Ensure ends in "|| t == 0" with t a With variable the state
// knows nothing of (no parameter has its name), since a plain false claim
// would be refuted at once and a refuted return ends the run; the twin stays
// false (t = 1) and is proved only from a contradictory state or a value off
// by one.
// ORVO_CHAR_TABLE_KEEP=DIR keeps the generated files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/SymExec/compiled_table.h"

namespace {

using compiled_table::Replace;

const char kKeep[] = "ORVO_CHAR_TABLE_KEEP";

// One generated function: the constant's uses and the harness's call.
struct TableCase {
  std::string name;
  std::string returns;
  std::string params;  // without parentheses; empty for none
  std::string require;
  std::string body;
  std::string call;
};

struct Byte {
  int value;            // 0-255
  std::string hex;      // two digits, in names
  std::string constant; // the character constant
  std::string as_char;  // the byte as a char: value or value - 256
};

Byte ByteOf(int value) {
  char hex[3];
  snprintf(hex, sizeof hex, "%02x", value);
  return Byte{value, hex, std::string("'\\x") + hex + "'", std::to_string(value >= 128 ? value - 256 : value)};
}

// The enumerators of the enumerator family, one enum per byte.
std::string EnumPrelude() {
  std::string p;
  for (int v = 0; v < 256; v++) {
    const Byte b = ByteOf(v);
    p += "enum E_" + b.hex + " { EA_" + b.hex + " = " + b.constant + ", EB_" + b.hex + " };\n";
  }
  return p + "\n";
}

TableCase FamilyCase(const std::string &family, const Byte &b) {
  const std::string &k = b.constant;
  const std::string name = family + "_" + b.hex;
  const std::string pinned = "c == " + b.as_char + " && u == " + std::to_string(b.value);
  const std::string args = "(char)" + b.as_char + ", (unsigned char)" + std::to_string(b.value);
  if (family == "value") {
    return {name, "long long", "", "emp",
            "  int i = " + k + ";\n  unsigned char u = " + k + ";\n  long long r = i * 1000 + u;\n#if " + k +
                " < 0\n  r = r * 10 + 1;\n#else\n  r = r * 10 + 2;\n#endif\n"
                "  return r * 1000 + (long long)sizeof(char[" + k + " + 129]);\n",
            name + "()"};
  }
  if (family == "annotation") {
    // The harness prints the constant itself; the Ensure names it.
    return {name, "int", "int x", "x == @R@", "  return x;\n", k};
  }
  if (family == "compare") {
    return {name, "int", "char c, signed char s, unsigned char u", pinned + " && s == " + b.as_char,
            "  int r = 0;\n  char d = " + k + ";\n  unsigned char e = " + k + ";\n"
                "  if (c == " + k + ") r += 1;\n  if (s == " + k + ") r += 2;\n  if (u == " + k + ") r += 4;\n"
                "  if (c < " + k + ") r += 8;\n  if (u > " + k + ") r += 16;\n  if (" + k + " < 0) r += 32;\n"
                "  if (d == " + k + ") r += 64;\n  if (e == " + k + ") r += 128;\n  return r;\n",
            name + "((char)" + b.as_char + ", (signed char)" + b.as_char + ", (unsigned char)" +
                std::to_string(b.value) + ")"};
  }
  if (family == "label") {
    return {name, "int", "char c, unsigned char u", pinned,
            "  int r = 0;\n"
            "  switch (c) { case " + k + ": r += 1; break; default: r += 2; break; }\n"
            "  switch (u) { case " + k + ": r += 10; break; default: r += 20; break; }\n"
            "  switch (u - 256) { case " + k + ": r += 100; break; default: r += 200; break; }\n"
            "  return r;\n",
            name + "(" + args + ")"};
  }
  // enumerator: the next enumerator counts on from the constant, and -1
  // converted to the enum is negative only when its type is int.
  return {name, "int", "", "emp",
          "  enum E_" + b.hex + " m = -1;\n  return EB_" + b.hex + " * 10 + (m < 0);\n", name + "()"};
}

std::string Signature(const TableCase &k) {
  return k.returns + " " + k.name + "(" + (k.params.empty() ? "void" : k.params) + ")";
}

// The functions as C, then a main that prints "NAME VALUE" per case.
std::string Harness(const std::string &prelude, const std::vector<TableCase> &cases) {
  std::string c = "#include <stdio.h>\n\n" + prelude;
  for (const TableCase &k : cases) c += Signature(k) + " {\n" + k.body + "}\n";
  c += "\nint main(void) {\n";
  for (const TableCase &k : cases) c += "  printf(\"" + k.name + " %lld\\n\", (long long)(" + k.call + "));\n";
  return c + "  return 0;\n}\n";
}

// The annotated family: the compiler's results, or the twins.
std::string Annotated(const std::string &prelude, const std::vector<TableCase> &cases,
                      const std::map<std::string, std::string> &results, bool twins,
                      const std::string &family) {
  std::string c = prelude;
  for (const TableCase &k : cases) {
    const std::string &result = results.at(k.name);
    // The annotation family states the constant and pins the returned
    // parameter to the compiled value; the others state the value.
    const std::string claim = family == "annotation" ? k.call : result;
    const std::string ensure =
        twins ? "(__return == " + claim + " + 1 || t == 0)" : "__return == " + claim;
    c += Signature(k) + "\n  /*@ " + (twins ? "With t\n      " : "") + "Require " +
         Replace(k.require, "@R@", result) + "\n      Ensure " + ensure + " */\n{\n" + k.body + "}\n\n";
  }
  return c;
}

class CharConstantsTableTest : public testing::TestWithParam<const char *> {};

TEST_P(CharConstantsTableTest, CompiledResultsAreProvedAndTheirTwinsAreNot) {
  const std::string family = GetParam();
  const std::string prelude = family == "enumerator" ? EnumPrelude() : "";
  std::vector<TableCase> cases;
  for (int v = 0; v < 256; v++) cases.push_back(FamilyCase(family, ByteOf(v)));
  testrun::ScratchDir scratch;
  std::map<std::string, std::string> results = compiled_table::RunHarness(scratch, Harness(prelude, cases));
  for (const TableCase &k : cases) ASSERT_EQ(results.count(k.name), 1u) << k.name << " has no compiled result";
  // The constants the compiler gives: the signed char of the byte.
  if (family == "annotation") {
    EXPECT_EQ(results["annotation_7f"], "127");
    EXPECT_EQ(results["annotation_80"], "-128");
    EXPECT_EQ(results["annotation_ff"], "-1");
  }
  compiled_table::Run table =
      compiled_table::Verify(scratch, family + ".c", Annotated(prelude, cases, results, false, family), kKeep);
  EXPECT_EQ(table.result, "proved") << table.text;
  compiled_table::Run twins =
      compiled_table::Verify(scratch, family + "_twins.c", Annotated(prelude, cases, results, true, family), kKeep);
  EXPECT_EQ(twins.result, "unproved") << twins.text;
  for (const TableCase &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(table.verdicts[k.name], "proved") << "the compiled result is not proved\n" << table.text;
    // Soundness: a twin is false of the compiled program.
    EXPECT_EQ(twins.verdicts[k.name], "unproved") << twins.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, CharConstantsTableTest,
                         testing::Values("value", "annotation", "compare", "label", "enumerator"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

}  // namespace
