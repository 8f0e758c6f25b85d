// Integer types narrower than int against the C compiler. Two generated
// tables of functions, each written once and used three ways:
//
// - compiled with the C compiler CMake found (undefined behaviour traps) and
//   run by a harness: an exact case prints its result for its pinned inputs;
//   a range case runs over a domain of inputs and checks that its claim holds
//   for every input and that its twin's claim fails for one;
// - annotated with that result or claim in the Ensure: one tool_verify run
//   over the whole table must prove every function;
// - annotated with the twin: an exact case claims the result plus one, a
//   range case the bound one nearer, a branch case runs a body off by one.
//   One tool_verify run over all twins must prove none of them. A twin's
//   Ensure ends in "|| u == 0" with u a With variable the state knows nothing
//   of where a plain false claim would be refuted at once: a refuted return
//   ends the run, and this keeps every twin in the one run, while the twin
//   stays false (u = 1) and is proved only from a contradictory state or a
//   value off by one.
//
// The first table covers what the types guarantee (parameters, callee
// results, cells, array elements) and the conversion of every store into a
// narrow type; the second every compound assignment operator on char and
// short and their unsigned forms with a right operand of unsigned int, long
// and unsigned long, on a variable, *p, an element of an initialised local
// array and s->f. ORVO_NARROW_TABLE_KEEP=DIR keeps the generated files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/SymExec/compiled_table.h"

namespace {

using compiled_table::Replace;

const char kKeep[] = "ORVO_NARROW_TABLE_KEEP";

struct Narrow {
  std::string c;    // the C type
  std::string tag;  // in function names
  long long min, max;
  std::string array;  // the array predicate family
};

const std::vector<Narrow> kNarrow = {
    {"char", "c", -128, 127, "CharArray"},
    {"signed char", "sc", -128, 127, "CharArray"},
    {"unsigned char", "uc", 0, 255, "UCharArray"},
    {"short", "s", -32768, 32767, "ShortArray"},
    {"unsigned short", "us", 0, 65535, "UShortArray"},
    {"_Bool", "b", 0, 1, "BoolArray"},
};

std::string Num(long long v) { return std::to_string(v); }

// One generated function. An exact case pins its inputs and states the
// compiler's result (@R@ in post stands for it); a range case states claim
// for every input of its domain.
struct TableCase {
  std::string name;
  std::string helper;  // a function the case calls, written before it (@R@ too)
  std::string returns = "int";
  std::string params;  // without parentheses
  std::string with;    // With variables, blank separated
  std::string require = "emp";
  std::string post;    // more of the Ensure: " && data_at(p, char, @R@)"
  std::string body;
  std::string call;    // the harness's call; $ is the input of a range case
  bool exact = true;
  // Range cases:
  std::string claim;        // over __return, also C over the result
  std::string twin_claim;   // the twin's Ensure
  std::string twin_fails;   // C over rt: the twin's claim fails for that result
  std::string twin_body;    // a twin that runs another body; empty: the same
  std::string domain;       // C for-header binding `in`
};

TableCase Shaped(const std::string &params, const std::string &body, const std::string &with = "",
                 const std::string &require = "emp", const std::string &post = "") {
  TableCase k;
  k.params = params;
  k.body = body;
  k.with = with;
  k.require = require;
  k.post = post;
  return k;
}

std::string Signature(const TableCase &k, const std::string &name) {
  return k.returns + " " + name + "(" + (k.params.empty() ? "void" : k.params) + ")";
}

std::string CClaim(const std::string &claim, const std::string &result) {
  return Replace(claim, "__return", result);
}

// The functions as C, then a main that prints "NAME VALUE" per exact case
// and "NAME ok" per range case whose claim holds and whose twin fails.
std::string Harness(const std::string &prelude, const std::vector<TableCase> &cases) {
  std::string c = "#include <stdio.h>\n\n" + prelude;
  for (const TableCase &k : cases) {
    c += k.helper + Signature(k, k.name) + " {\n" + k.body + "}\n";
    if (!k.twin_body.empty()) c += Signature(k, k.name + "_twin") + " {\n" + k.twin_body + "}\n";
  }
  c += "\nint main(void) {\n";
  for (const TableCase &k : cases) {
    if (k.exact) {
      c += "  printf(\"" + k.name + " %lld\\n\", (long long)(" + k.call + "));\n";
      continue;
    }
    std::string twin_call = k.twin_body.empty() ? k.call : Replace(k.call, k.name + "(", k.name + "_twin(");
    c += "  {\n    int holds = 1, twin_fails = 0;\n    " + k.domain + " {\n";
    c += "      long long r = (long long)(" + Replace(k.call, "$", "in") + ");\n";
    c += "      long long rt = (long long)(" + Replace(twin_call, "$", "in") + ");\n";
    c += "      if (!(" + CClaim(k.claim, "r") + ")) holds = 0;\n";
    c += "      if (" + k.twin_fails + ") twin_fails = 1;\n    }\n";
    c += "    printf(\"" + k.name + " %s\\n\", holds && twin_fails ? \"ok\" : \"bad\");\n  }\n";
  }
  return c + "  return 0;\n}\n";
}

// The annotated table: the compiler's results, or the twins.
std::string Annotated(const std::string &prelude, const std::vector<TableCase> &cases,
                      const std::map<std::string, std::string> &results, bool twins) {
  std::string c = prelude;
  for (const TableCase &k : cases) {
    std::string with = k.with;
    std::string ensure;
    std::string result = k.exact ? results.at(k.name) : "";
    if (k.exact && !twins) {
      ensure = "__return == " + result;
    } else if (k.exact) {
      ensure = "(__return == " + Num(std::stoll(result) + 1) + " || u == 0)";
    } else {
      ensure = twins ? k.twin_claim : k.claim;
    }
    if (twins && ensure.find("u == 0") != std::string::npos) with += with.empty() ? "u" : " u";
    c += Replace(k.helper, "@R@", result) + Signature(k, k.name) + "\n  /*@ ";
    if (!with.empty()) c += "With " + with + "\n      ";
    c += "Require " + k.require + "\n      Ensure " + ensure + Replace(k.post, "@R@", result) + " */\n{\n";
    c += (twins && !k.twin_body.empty() ? k.twin_body : k.body) + "}\n\n";
  }
  return c;
}

// The harness, then the table and its twins through tool_verify.
void CheckTable(const std::string &table_name, const std::string &prelude, const std::vector<TableCase> &cases) {
  testrun::ScratchDir scratch;
  std::map<std::string, std::string> results = compiled_table::RunHarness(scratch, Harness(prelude, cases));
  for (const TableCase &k : cases) {
    ASSERT_EQ(results.count(k.name), 1u) << k.name << " has no compiled result";
    if (!k.exact) {
      EXPECT_EQ(results[k.name], "ok") << k.name << ": the claim or its twin is wrong in C";
    }
  }
  compiled_table::Run table =
      compiled_table::Verify(scratch, table_name + ".c", Annotated(prelude, cases, results, false), kKeep);
  EXPECT_EQ(table.result, "proved") << table.text;
  compiled_table::Run twins =
      compiled_table::Verify(scratch, table_name + "_twins.c", Annotated(prelude, cases, results, true), kKeep);
  EXPECT_EQ(twins.result, "unproved") << twins.text;
  for (const TableCase &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(table.verdicts[k.name], "proved") << table.text;
    // Soundness: a twin is false of the compiled program.
    EXPECT_EQ(twins.verdicts[k.name], "unproved") << twins.text;
  }
}

// ---- What the types guarantee, and the stores that keep it true --------------------------

// Values stored into the type: out of its range on both sides, or (for
// _Bool) non-zero with zero low bits, and zero.
std::vector<long long> StoredValues(const Narrow &t) {
  if (t.max == 1) return {256, 0};
  if (t.max <= 255) return {300, -129};
  return {70000, -32769};
}

std::string TypePrelude() {
  std::string p;
  for (const Narrow &t : kNarrow) {
    const std::string &T = t.c;
    p += "struct n_" + t.tag + " { int pad; " + T + " f; };\n\n";
    p += T + " make_" + t.tag + "(int v)\n  /*@ Require emp\n      Ensure emp */\n{\n  return v;\n}\n\n";
  }
  return p;
}

std::vector<TableCase> TypeCases() {
  std::vector<TableCase> cases;
  for (const Narrow &t : kNarrow) {
    const std::string &T = t.c;
    const std::string range = Num(t.min) + " <= __return && __return <= " + Num(t.max);
    const std::string near = Num(t.min) + " <= __return && __return <= " + Num(t.max - 1);
    const std::string all = "for (long long in = " + Num(t.min) + "; in <= " + Num(t.max) + "; in++)";
    const std::string ints =
        "static const long long ins[] = {-70000, -32769, -129, -1, 0, 1, 2, 127, 128, 255, 256, 300, 32767, "
        "32768, 65535, 65536, 70000}; for (unsigned k = 0; k < sizeof ins / sizeof *ins; k++) "
        "for (long long in = ins[k]; in == ins[k]; in++)";
    auto range_case = [&](const std::string &form, TableCase k, const std::string &call) {
      k.name = form + "_" + t.tag;
      k.call = Replace(call, "NAME", k.name);
      k.exact = false;
      if (k.claim.empty()) {
        k.claim = range;
        k.twin_claim = near;
        k.twin_fails = "rt > " + Num(t.max - 1);
      }
      if (k.domain.empty()) k.domain = all;
      cases.push_back(k);
    };
    // A parameter, a cell the precondition owns, an array element, a
    // callee's result: each lies in the type's range.
    range_case("param", Shaped(T + " x", "  return x;\n"), "NAME((" + T + ")$)");
    range_case("cell",
               Shaped(T + " *p", "  return *p;\n", "a", "data_at(p, " + T + ", a)", " && data_at(p, " + T + ", a)"),
               "({ " + T + " c = (" + T + ")$; NAME(&c); })");
    const std::string full = t.array + "::full(a, 4, l)";
    range_case("element", Shaped(T + " *a", "  return a[2];\n", "l", full, " && " + full),
               "({ " + T + " c[4] = {0, 0, (" + T + ")$, 0}; NAME(c); })");
    TableCase k = Shaped("int v", "  return make_" + t.tag + "(v);\n");
    k.domain = ints;
    range_case("result", k, "NAME($)");
    // Two values of the type added: twice its range.
    k = Shaped(T + " x, " + T + " y", "  return x + y;\n");
    k.claim = Num(2 * t.min) + " <= __return && __return <= " + Num(2 * t.max);
    k.twin_claim = Num(2 * t.min) + " <= __return && __return <= " + Num(2 * t.max - 1);
    k.twin_fails = "rt > " + Num(2 * t.max - 1);
    range_case("sum", k, "NAME((" + T + ")$, (" + T + ")$)");
    // Comparisons with a value just outside the range: the branch that needs
    // it is impossible. The twin compares with the bound itself.
    for (bool above : {true, false}) {
      long long outside = above ? t.max + 1 : t.min - 1;
      long long bound = above ? t.max : t.min;
      k = Shaped(T + " x", "  if (x == " + Num(outside) + ") return 0;\n  return 1;\n");
      k.twin_body = "  if (x == " + Num(bound) + ") return 0;\n  return 1;\n";
      k.claim = "__return == 1";
      k.twin_claim = "__return == 1 || u == 0";
      k.twin_fails = "rt != 1";
      range_case(above ? "above" : "below", k, "NAME((" + T + ")$)");
    }
    // Every store into the type converts first: the compiler's value.
    std::vector<long long> values = StoredValues(t);
    for (size_t i = 0; i < values.size(); i++) {
      const std::string v = Num(values[i]);
      auto exact_case = [&](const std::string &form, TableCase e, const std::string &call) {
        e.name = form + "_" + t.tag + "_" + Num(static_cast<long long>(i));
        e.call = Replace(call, "NAME", e.name);
        e.helper = Replace(e.helper, "NAME", e.name);
        e.body = Replace(e.body, "NAME", e.name);
        e.require = "v == " + v + (e.require == "emp" ? "" : " && " + e.require);
        cases.push_back(e);
      };
      TableCase e = Shaped("int v", "  return v;\n");
      e.returns = T;
      exact_case("return", e, "NAME(" + v + ")");
      exact_case("local", Shaped("int v", "  " + T + " y = v;\n  return y;\n"), "NAME(" + v + ")");
      exact_case("store",
                 Shaped(T + " *p, int v", "  *p = v;\n  return *p;\n", "a", "data_at(p, " + T + ", a)",
                        " && data_at(p, " + T + ", @R@)"),
                 "({ " + T + " c = 0; NAME(&c, " + v + "); })");
      exact_case("field",
                 Shaped("struct n_" + t.tag + " *s, int v", "  s->f = v;\n  return s->f;\n", "a b",
                        "s->pad == b && s->f == a", " && s->pad == b && s->f == @R@"),
                 "({ struct n_" + t.tag + " c = {0, 0}; NAME(&c, " + v + "); })");
      // The _Bool conversion splits on v and keeps the path the
      // precondition refutes; a call or an array read is refused there.
      if (t.max == 1) continue;
      // The callee's precondition states the converted argument.
      e = Shaped("int v", "  return take_NAME(v);\n");
      e.helper = "int take_NAME(" + T + " x)\n  /*@ Require x == @R@\n      Ensure __return == @R@ */\n{\n  return x;\n}\n\n";
      exact_case("argument", e, "NAME(" + v + ")");
      exact_case("initialised", Shaped("int v", "  " + T + " a[3] = {1, v, 2};\n  return a[1];\n"),
                 "NAME(" + v + ")");
      exact_case("element_store", Shaped("int v", "  " + T + " a[3] = {1, 2, 3};\n  a[2] = v;\n  return a[2];\n"),
                 "NAME(" + v + ")");
    }
  }
  return cases;
}

TEST(NarrowTypesTableTest, TypeRangesAndConvertingStoresAgreeWithTheCompiler) {
  CheckTable("types", TypePrelude(), TypeCases());
}

// ---- Compound assignments --------------------------------------------------------------

struct Op {
  std::string text;  // "+=" ...
  std::string tag;
  long long right;   // the right operand (a small count for the shifts)
};

const std::vector<Op> kOps = {
    {"+=", "add", -300}, {"-=", "sub", 300}, {"*=", "mul", 3},   {"/=", "div", 7},  {"%=", "mod", 7},
    {"&=", "and", 496},  {"|=", "or", 271},  {"^=", "xor", 511}, {"<<=", "shl", 3}, {">>=", "shr", 2},
};

struct Right {
  std::string c;
  std::string tag;
  bool is_unsigned;
};

const std::vector<Right> kRights = {{"unsigned int", "u", true}, {"long", "l", false}, {"unsigned long", "ul", true}};

std::string CompoundPrelude() {
  std::string p;
  for (const Narrow &t : kNarrow) p += "struct n_" + t.tag + " { int pad; " + t.c + " f; };\n";
  return p + "\n";
}

std::vector<TableCase> CompoundCases() {
  std::vector<TableCase> cases;
  size_t turn = 0;
  for (const Op &op : kOps) {
    for (const Narrow &t : kNarrow) {
      // char, short and their unsigned forms.
      if (t.tag != "c" && t.tag != "uc" && t.tag != "s" && t.tag != "us") continue;
      for (const Right &r : kRights) {
        const std::string &T = t.c;
        bool shift = op.tag == "shl" || op.tag == "shr";
        // A negative left operand where C allows it; shifts need one >= 0.
        long long x = t.min < 0 && !shift ? -(t.max * 3 / 4) : t.max * 3 / 4;
        long long y = op.right < 0 && r.is_unsigned ? -op.right : op.right;
        const std::string X = Num(x);
        const std::string Y = Num(y);
        const std::string pinned = "y == " + Y;
        const std::string right = "(" + r.c + ")" + Y;
        TableCase k;
        std::string call;
        switch (turn++ % 4) {
          case 0:
            k = Shaped(T + " x, " + r.c + " y", "  x " + op.text + " y;\n  return x;\n", "",
                       "x == " + X + " && " + pinned);
            k.name = "var";
            call = "NAME((" + T + ")" + X + ", " + right + ")";
            break;
          case 1:
            k = Shaped(T + " *p, " + r.c + " y", "  *p " + op.text + " y;\n  return *p;\n", "a",
                       "a == " + X + " && " + pinned + " && data_at(p, " + T + ", a)",
                       " && data_at(p, " + T + ", @R@)");
            k.name = "deref";
            call = "({ " + T + " c = (" + T + ")" + X + "; NAME(&c, " + right + "); })";
            break;
          case 2:
            // An initialised local array: the element is read before any write.
            k = Shaped(r.c + " y",
                       "  " + T + " a[3] = {0, " + X + ", 0};\n  int i = 1;\n  a[i] " + op.text +
                           " y;\n  return a[i];\n",
                       "", pinned);
            k.name = "index";
            call = "NAME(" + right + ")";
            break;
          default:
            k = Shaped("struct n_" + t.tag + " *s, " + r.c + " y", "  s->f " + op.text + " y;\n  return s->f;\n",
                       "a b", "a == " + X + " && " + pinned + " && s->pad == b && s->f == a",
                       " && s->pad == b && s->f == @R@");
            k.name = "field";
            call = "({ struct n_" + t.tag + " c = {0, (" + T + ")" + X + "}; NAME(&c, " + right + "); })";
            break;
        }
        k.name = op.tag + "_" + t.tag + "_" + r.tag + "_" + k.name;
        k.call = Replace(call, "NAME", k.name);
        cases.push_back(k);
      }
    }
  }
  return cases;
}

TEST(NarrowTypesTableTest, CompoundAssignmentsAgreeWithTheCompiler) {
  CheckTable("compound", CompoundPrelude(), CompoundCases());
}

}  // namespace
