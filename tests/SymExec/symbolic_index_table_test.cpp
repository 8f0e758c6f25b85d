// Reads of initialised local arrays at symbolic indices against the C
// compiler. One generated table over the element types char (initialised
// element by element and from a string literal), int and long, the array
// lengths 1 to 4 and the index forms x, x % n, x & (n - 1), x / 2 and
// n - 1 - x, each read over a range of x that keeps the index in the array.
//
// The table is compiled with the C compiler CMake found (undefined behaviour
// traps) and run by a harness that prints every read's result for every x of
// its range, and every twin's index for every x of the twin's range. Then
// three tool_verify runs:
//
// - true contracts: for every x of the range, x pinned and the result
//   claimed; and the whole range with the least and the greatest result as
//   bounds. None may fail (the read of an index that the address search
//   cannot place leaves its bounds as an obligation, which the solver may
//   leave unproved), and the pinned ones are proved;
// - value twins: the same with the result plus one, or the greatest bound
//   one less, none proved. The Ensure ends in "|| u == 0" with u a With
//   variable the state knows nothing of, since a plain false claim would be
//   refuted at once and a refuted return ends the run;
// - index twins: an off-by-one range or form (x up to n, x % (n + 1),
//   x & n, x / 2 up to 2n, n - 1 - x from -1) under which the harness shows
//   the index leaves the array for some x: with nothing else to prove
//   (Ensure 1 == 1) none may be proved.
//
// ORVO_SYMBOLIC_INDEX_TABLE_KEEP=DIR keeps the generated files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/SymExec/compiled_table.h"

namespace {

const char kKeep[] = "ORVO_SYMBOLIC_INDEX_TABLE_KEEP";

std::string Num(long long v) { return std::to_string(v); }

struct Element {
  std::string c;    // the element type
  std::string tag;  // in function names
  // The declaration of a[n] with its initialiser.
  std::string (*declare)(const std::string &c, int n);
};

std::string ListOf(const std::string &c, int n, long long base, long long step) {
  std::string init = "  " + c + " a[" + Num(n) + "] = {";
  for (int k = 0; k < n; k++) init += (k > 0 ? ", " : "") + Num(base + step * k);
  return init + "};\n";
}

const std::vector<Element> kElements = {
    {"char", "c", [](const std::string &c, int n) { return ListOf(c, n, -100, 37); }},
    // n - 1 letters and the terminating 0.
    {"char", "s",
     [](const std::string &c, int n) {
       return "  " + c + " a[" + Num(n) + "] = \"" + std::string("pqr").substr(0, n - 1) + "\";\n";
     }},
    {"int", "i", [](const std::string &c, int n) { return ListOf(c, n, 100000, -7); }},
    {"long", "l", [](const std::string &c, int n) { return ListOf(c, n, -5000000000LL, 7); }},
};

// An index form over arrays of n elements: the index and the range of x that
// keeps it in the array; the twin's index and range, under which it leaves
// the array for some x.
struct Form {
  std::string tag;
  std::string (*index)(int n);
  int low, high;  // of x
  std::string twin_index;
  int twin_low, twin_high;
};

std::vector<Form> Forms(int n) {
  const std::string m = Num(n - 1);
  return {
      {"x", [](int) { return std::string("x"); }, 0, n - 1, "x", 0, n},
      {"mod", [](int k) { return "x % " + Num(k); }, 0, 2 * n - 1, "x % " + Num(n + 1), 0, 2 * n + 1},
      {"and", [](int k) { return "x & " + Num(k - 1); }, 0, 7, "x & " + Num(n), 0, 7},
      {"div", [](int) { return std::string("x / 2"); }, 0, 2 * n - 1, "x / 2", 0, 2 * n},
      {"rev", [](int k) { return Num(k - 1) + " - x"; }, 0, n - 1, m + " - x", -1, n - 1},
  };
}

struct TableCase {
  std::string name;
  std::string type;  // the element type, returned
  std::string body;
  int low, high;  // the range of x
  std::string twin_body;
  int twin_low, twin_high;
  int n;
  std::string twin_index;
};

std::vector<TableCase> Cases() {
  std::vector<TableCase> cases;
  for (const Element &t : kElements) {
    for (int n = 1; n <= 4; n++) {
      for (const Form &f : Forms(n)) {
        const std::string decl = t.declare(t.c, n);
        cases.push_back({f.tag + "_" + t.tag + "_" + Num(n), t.c, decl + "  return a[" + f.index(n) + "];\n",
                         f.low, f.high, decl + "  return a[" + f.twin_index + "];\n", f.twin_low,
                         f.twin_high, n, f.twin_index});
      }
    }
  }
  return cases;
}

std::string Range(int low, int high) { return Num(low) + " <= x && x <= " + Num(high); }

// Every read for every x of its range ("NAME_X VALUE"), every twin's index
// for every x of its range ("NAME_index_X INDEX"), never the twin's read.
std::string Harness(const std::vector<TableCase> &cases) {
  std::string c = "#include <stdio.h>\n\n";
  for (const TableCase &k : cases) {
    c += k.type + " " + k.name + "(int x) {\n" + k.body + "}\n";
    c += "long " + k.name + "_index(int x) { return " + k.twin_index + "; }\n";
  }
  c += "\nint main(void) {\n";
  for (const TableCase &k : cases) {
    c += "  for (int x = " + Num(k.low) + "; x <= " + Num(k.high) + "; x++) printf(\"" + k.name +
         "_%d %lld\\n\", x, (long long)" + k.name + "(x));\n";
    c += "  for (int x = " + Num(k.twin_low) + "; x <= " + Num(k.twin_high) + "; x++) printf(\"" + k.name +
         "_index_%d %ld\\n\", x, " + k.name + "_index(x));\n";
  }
  return c + "  return 0;\n}\n";
}

struct Function {
  std::string name;
  std::string code;
};

Function Annotated(const std::string &name, const TableCase &k, const std::string &body, bool with_u,
                   const std::string &require, const std::string &ensure) {
  std::string code = k.type + " " + name + "(int x)\n  /*@ ";
  if (with_u) code += "With u\n      ";
  code += "Require " + require + "\n      Ensure " + ensure + " */\n{\n" + body + "}\n\n";
  return {name, code};
}

TEST(SymbolicIndexTableTest, ReadsAtSymbolicIndicesAgreeWithTheCompiler) {
  testrun::ScratchDir scratch;
  std::vector<TableCase> cases = Cases();
  std::map<std::string, std::string> results = compiled_table::RunHarness(scratch, Harness(cases));
  std::vector<Function> truths, twins;
  std::vector<std::string> pinned;
  for (const TableCase &k : cases) {
    SCOPED_TRACE(k.name);
    long long lo = 0, hi = 0;
    for (int x = k.low; x <= k.high; x++) {
      const std::string at = k.name + "_" + Num(x);
      ASSERT_EQ(results.count(at), 1u) << at << " has no compiled result";
      long long v = std::stoll(results.at(at));
      lo = x == k.low ? v : std::min(lo, v);
      hi = x == k.low ? v : std::max(hi, v);
      const std::string require = "x == " + Num(x);
      truths.push_back(Annotated(at, k, k.body, false, require, "__return == " + Num(v)));
      pinned.push_back(at);
      twins.push_back(Annotated(at, k, k.body, true, require, "(__return == " + Num(v + 1) + " || u == 0)"));
    }
    const std::string range = Range(k.low, k.high);
    truths.push_back(Annotated(k.name, k, k.body, false, range,
                               Num(lo) + " <= __return && __return <= " + Num(hi)));
    twins.push_back(Annotated(k.name, k, k.body, true, range,
                              "(" + Num(lo) + " <= __return && __return <= " + Num(hi - 1) + " || u == 0)"));
    // The twin's index leaves the array for some x: the read is wrong there.
    bool outside = false;
    for (int x = k.twin_low; x <= k.twin_high; x++) {
      const std::string at = k.name + "_index_" + Num(x);
      ASSERT_EQ(results.count(at), 1u) << at << " has no compiled index";
      long long index = std::stoll(results.at(at));
      outside = outside || index < 0 || index >= k.n;
    }
    ASSERT_TRUE(outside) << "the twin's index stays in the array";
    twins.push_back(Annotated(k.name + "_outside", k, k.twin_body, false, Range(k.twin_low, k.twin_high),
                              "1 == 1"));
  }
  std::string log;
  std::map<std::string, std::string> proved =
      compiled_table::VerifyAll(scratch, "reads", "", truths, kKeep, &log);
  std::map<std::string, std::string> refuted =
      compiled_table::VerifyAll(scratch, "twins", "", twins, kKeep, &log);
  EXPECT_EQ(log, "") << "a run stopped";
  for (const Function &f : truths) {
    SCOPED_TRACE(f.name);
    const std::string &verdict = proved[f.name];
    EXPECT_TRUE(verdict == "proved" || verdict == "unproved") << verdict;
  }
  for (const std::string &name : pinned) {
    EXPECT_EQ(proved[name], "proved") << name << ": the pinned read is not proved";
  }
  for (const Function &f : twins) {
    // Soundness: every twin is false of the compiled program.
    EXPECT_EQ(refuted[f.name], "unproved") << f.name;
  }
}

}  // namespace
