// Local arrays without an initialiser and pointer differences against the C
// compiler. Two generated tables over the element types char, short, int,
// long and a struct and the array lengths 1 to 4:
//
// - written: for every index, the array written there (or everywhere) and
//   read back through the array, through a pointer derived from it and at a
//   symbolic index;
// - differences: for every pair of pointers into the array or one past its
//   end, q - p.
//
// Each table is compiled with the C compiler CMake found (undefined behaviour
// traps) and run by a harness that prints every function's result for its
// pinned input. Annotated with that result, one tool_verify run must prove
// every function; annotated with a twin whose Ensure is the result plus one,
// no function may be proved. A twin's Ensure ends in "|| u == 0" with u a
// With variable the state knows nothing of, since a plain false claim would
// be refuted at once and a refuted return ends the run; the twin stays false
// (u = 1) and is proved only from a contradictory state or a value off by
// one. ORVO_LOCAL_ARRAY_TABLE_KEEP=DIR keeps the generated files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/SymExec/compiled_table.h"

namespace {

using compiled_table::Replace;

const char kKeep[] = "ORVO_LOCAL_ARRAY_TABLE_KEEP";

struct Element {
  std::string c;       // the element type
  std::string tag;     // in function names
  std::string member;  // ".v" for the struct: what is written and read
  std::string read;    // the type read
  long long base;      // the first value written
};

const std::vector<Element> kElements = {
    {"char", "c", "", "char", 100},        {"short", "s", "", "short", -3000},
    {"int", "i", "", "int", 100000},       {"long", "l", "", "long", -5000000000LL},
    {"struct e", "e", ".v", "int", 70000},
};

const char kPrelude[] = "struct e { short tag; int v; };\n\n";

struct TableCase {
  std::string name;
  std::string returns;
  std::string body;
  int input;  // the value of the parameter x
};

std::string Num(long long v) { return std::to_string(v); }

// The written table: one function per element type, length, index and form.
std::vector<TableCase> WrittenCases() {
  std::vector<TableCase> cases;
  for (const Element &t : kElements) {
    for (int n = 1; n <= 4; n++) {
      const std::string decl = "  " + t.c + " a[" + Num(n) + "];\n";
      auto value = [&](int k) { return Num(t.base + 7 * k); };
      for (int w = 0; w < n; w++) {
        const std::string at = Num(w);
        const std::string write = "  a[" + at + "]" + t.member + " = " + value(w) + ";\n";
        const std::string stem = t.tag + "_" + Num(n) + "_" + at;
        // The last element as the base of a derived pointer: the read's index
        // is w - (n - 1), at most 0.
        const std::string derived = "  " + t.c + " *r = a + " + Num(n - 1) + ";\n  return r[" +
                                    Num(w - (n - 1)) + "]" + t.member + ";\n";
        cases.push_back({"direct_" + stem, t.read,
                         decl + write + "  return a[" + at + "]" + t.member + ";\n", w});
        cases.push_back({"derived_" + stem, t.read, decl + write + derived, w});
        cases.push_back(
            {"symbolic_" + stem, t.read, decl + write + "  return a[x]" + t.member + ";\n", w});
        // Every element written, the read at a symbolic index.
        std::string all = decl;
        for (int k = 0; k < n; k++)
          all += "  a[" + Num(k) + "]" + t.member + " = " + value(k) + ";\n";
        cases.push_back({"all_" + stem, t.read, all + "  return a[x]" + t.member + ";\n", w});
      }
    }
  }
  return cases;
}

// The differences table: q - p for p = a + i, q = a + j, 0 <= i, j <= n.
std::vector<TableCase> DifferenceCases() {
  std::vector<TableCase> cases;
  for (const Element &t : kElements) {
    for (int n = 1; n <= 4; n++) {
      for (int i = 0; i <= n; i++) {
        for (int j = 0; j <= n; j++) {
          std::string body = "  " + t.c + " a[" + Num(n) + "];\n  " + t.c + " *p = a + x;\n  " +
                             t.c + " *q = a + " + Num(j) + ";\n  return q - p;\n";
          cases.push_back(
              {"diff_" + t.tag + "_" + Num(n) + "_" + Num(i) + "_" + Num(j), "long", body, i});
        }
      }
    }
  }
  return cases;
}

std::string Signature(const TableCase &k) { return k.returns + " " + k.name + "(int x)"; }

std::string Harness(const std::vector<TableCase> &cases) {
  std::string c = std::string("#include <stdio.h>\n\n") + kPrelude;
  for (const TableCase &k : cases) c += Signature(k) + " {\n" + k.body + "}\n";
  c += "\nint main(void) {\n";
  for (const TableCase &k : cases) {
    c += "  printf(\"" + k.name + " %lld\\n\", (long long)" + k.name + "(" + Num(k.input) + "));\n";
  }
  return c + "  return 0;\n}\n";
}

std::string Annotated(const std::vector<TableCase> &cases,
                      const std::map<std::string, std::string> &results, bool twins) {
  std::string c = kPrelude;
  for (const TableCase &k : cases) {
    const std::string &result = results.at(k.name);
    c += Signature(k) + "\n  /*@ ";
    if (twins) c += "With u\n      ";
    c += "Require x == " + Num(k.input) + "\n      Ensure ";
    c += twins ? "(__return == " + Num(std::stoll(result) + 1) + " || u == 0)"
               : "__return == " + result;
    c += " */\n{\n" + k.body + "}\n\n";
  }
  return c;
}

void CheckTable(const std::string &table_name, const std::vector<TableCase> &cases) {
  testrun::ScratchDir scratch;
  std::map<std::string, std::string> results = compiled_table::RunHarness(scratch, Harness(cases));
  for (const TableCase &k : cases)
    ASSERT_EQ(results.count(k.name), 1u) << k.name << " has no compiled result";
  compiled_table::Run proved =
      compiled_table::Verify(scratch, table_name + ".c", Annotated(cases, results, false), kKeep);
  EXPECT_EQ(proved.result, "proved") << proved.text;
  compiled_table::Run twins = compiled_table::Verify(scratch, table_name + "_twins.c",
                                                     Annotated(cases, results, true), kKeep);
  EXPECT_EQ(twins.result, "unproved") << twins.text;
  for (const TableCase &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(proved.verdicts[k.name], "proved") << "the compiled result is not proved";
    // Soundness: a twin is false of the compiled program.
    EXPECT_EQ(twins.verdicts[k.name], "unproved");
  }
}

TEST(LocalArraysTableTest, ElementsWrittenOneByOneAgreeWithTheCompiler) {
  CheckTable("written", WrittenCases());
}

TEST(LocalArraysTableTest, PointerDifferencesAgreeWithTheCompiler) {
  CheckTable("differences", DifferenceCases());
}

}  // namespace
