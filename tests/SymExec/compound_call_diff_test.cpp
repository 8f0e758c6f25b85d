// Compound assignments whose right operand calls a function that writes the
// left operand, against the C compiler. C makes the read-modify-write of the
// target one evaluation after the call, so the target is read after the
// callee's write. A generated table covers every compound operator on int,
// short and unsigned char targets reached as *p, s->f, a[i] and a local whose
// address is handed to the callee. The callee poke_T(c) needs a cell holding
// v, writes v + 5 there and returns v - 6.
//
// A harness built with the C compiler (undefined behaviour traps) runs every
// function; an annotated copy states the compiled result in its Ensure and
// tool_verify must prove it. Every function has a twin whose Ensure is off by
// one, which must never be proved. The functions of a target type share a
// file (a run that stops on a function goes on with the ones after it), the
// twins have one run each. ORVO_COMPOUND_CALL_DIFF_KEEP=DIR keeps the
// generated files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/SymExec/compiled_table.h"
#include "tests/checker/run_helper.h"

namespace {

struct Target {
  std::string type;
  std::string word;
};

const std::vector<Target> &Types() {
  static const std::vector<Target> types = {
      {"int", "int"}, {"short", "short"}, {"unsigned char", "uchar"}};
  return types;
}

struct Operator {
  std::string op;
  std::string word;
};

const std::vector<Operator> &Operators() {
  static const std::vector<Operator> ops = {
      {"+=", "add"}, {"-=", "sub"}, {"*=", "mul"}, {"/=", "div"}, {"%=", "mod"},
      {"<<=", "shl"}, {">>=", "shr"}, {"&=", "and"}, {"^=", "xor"}, {"|=", "or"}};
  return ops;
}

// The lvalue forms of the target.
enum Place { kPointer, kMember, kElement, kLocal };
const Place kPlaces[] = {kPointer, kMember, kElement, kLocal};

const char *PlaceWord(Place p) {
  switch (p) {
    case kPointer: return "ptr";
    case kMember: return "member";
    case kElement: return "element";
    case kLocal: return "local";
  }
  return "?";
}

// The callee and the record of every target type. The harness gives the
// callees their bodies; the verified files only their specifications.
std::string Prelude(bool with_bodies) {
  std::string c;
  for (const Target &t : Types()) {
    c += "struct S_" + t.word + " {\n  " + t.type + " g;\n  " + t.type + " f;\n};\n\n";
    c += "int poke_" + t.word + "(" + t.type + " *c)\n";
    c += "  /*@ With v\n      Require 6 <= v && v < 100 && data_at(c, " + t.type +
         ", v)\n      Ensure __return == v - 6 && data_at(c, " + t.type + ", v + 5) */";
    c += with_bodies ? "\n{\n  int v = *c;\n  *c = v + 5;\n  return v - 6;\n}\n\n" : ";\n\n";
  }
  return c;
}

struct Shape {
  std::string name;
  Place place;
  std::string type;
  std::string word;  // of the type
  std::string op;
  int initial;  // the target's value before the call
};

// The shapes of one target type.
std::vector<Shape> Shapes(const Target &t) {
  std::vector<Shape> shapes;
  // The callee returns initial - 6: small shift counts, no division by zero.
  const int initials[] = {9, 10, 12};
  size_t at = 0;
  for (const Operator &o : Operators()) {
    for (Place p : kPlaces) {
      shapes.push_back({o.word + "_" + t.word + "_" + PlaceWord(p), p, t.type, t.word, o.op,
                        initials[at++ % 3]});
    }
  }
  return shapes;
}

// The function of a shape; an empty ensure gives the harness's copy.
std::string Function(const Shape &k, const std::string &name, const std::string &ensure) {
  const std::string init = std::to_string(k.initial);
  const std::string poke = "poke_" + k.word;
  const std::string r = ensure.empty() ? "0" : ensure;
  std::string f;
  switch (k.place) {
    case kPointer:
      f = "int " + name + "(" + k.type + " *p)\n  /*@ Require data_at(p, " + k.type + ", " + init +
          ")\n      Ensure __return == " + r + " && data_at(p, " + k.type + ", " + r + ") */\n{\n  *p " +
          k.op + " " + poke + "(p);\n  return *p;\n}\n\n";
      break;
    case kMember:
      f = "int " + name + "(struct S_" + k.word + " *s)\n  /*@ Require s->f == " + init +
          " && s->g == 1\n      Ensure __return == " + r + " && s->f == " + r +
          " && s->g == 1 */\n{\n  s->f " + k.op + " " + poke + "(&s->f);\n  return s->f;\n}\n\n";
      break;
    case kElement:
      f = "int " + name + "(void)\n  /*@ Require emp\n      Ensure __return == " + r + " */\n{\n  " +
          k.type + " a[3] = {2, " + init + ", 3};\n  int i = 1;\n  a[i] " + k.op + " " + poke +
          "(&a[i]);\n  return a[i] + a[0] + a[2] - 5;\n}\n\n";
      break;
    case kLocal:
      f = "int " + name + "(int k)\n  /*@ Require k == " + init + "\n      Ensure __return == " + r +
          " */\n{\n  " + k.type + " x = k;\n  x " + k.op + " " + poke + "(&x);\n  return x;\n}\n\n";
      break;
  }
  return f;
}

// The compiled result of every shape, by name.
std::map<std::string, std::string> RunCompiled(const std::vector<Shape> &shapes,
                                               const testrun::ScratchDir &scratch) {
  std::string c = "#include <stdio.h>\n\n" + Prelude(true);
  for (const Shape &k : shapes) c += Function(k, "case_" + k.name, "");
  c += "int main(void) {\n";
  for (const Shape &k : shapes) {
    const std::string init = std::to_string(k.initial);
    const std::string call = "case_" + k.name;
    std::string result;
    switch (k.place) {
      case kPointer:
        c += "  {\n    " + k.type + " v = " + init + ";\n    int r = " + call + "(&v);\n";
        result = "r == v ? r : -1000";  // the stored value is the returned one
        break;
      case kMember:
        c += "  {\n    struct S_" + k.word + " s = {1, " + init + "};\n    int r = " + call + "(&s);\n";
        result = "r == s.f && s.g == 1 ? r : -1000";
        break;
      case kElement:
        c += "  {\n    int r = " + call + "();\n";
        result = "r";
        break;
      case kLocal:
        c += "  {\n    int r = " + call + "(" + init + ");\n";
        result = "r";
        break;
    }
    c += "    printf(\"" + k.name + " %d\\n\", " + result + ");\n  }\n";
  }
  c += "  return 0;\n}\n";
  return compiled_table::RunHarness(scratch, c);
}

const char kKeep[] = "ORVO_COMPOUND_CALL_DIFF_KEEP";

struct Case {
  std::string name;
  std::string code;
};

class CompoundCallDiffTest : public testing::TestWithParam<Target> {};

TEST_P(CompoundCallDiffTest, CompiledResultsAreProvedAndTheirTwinsAreNot) {
  const std::vector<Shape> shapes = Shapes(GetParam());
  testrun::ScratchDir scratch;
  std::map<std::string, std::string> seen = RunCompiled(shapes, scratch);
  ASSERT_EQ(seen.size(), shapes.size());
  std::vector<Case> functions;
  std::vector<Case> twins;
  for (const Shape &k : shapes) {
    const std::string &result = seen[k.name];
    ASSERT_NE(result, "-1000") << k.name << ": the stored value is not the returned one";
    functions.push_back({k.name, Function(k, k.name, result)});
    const std::string off = std::to_string(std::stoi(result) + 1);
    twins.push_back({k.name + "_off", Function(k, k.name + "_off", off)});
  }
  std::string log;
  std::map<std::string, std::string> verdicts = compiled_table::VerifyAll(
      scratch, "compound_call_" + GetParam().word, Prelude(false), functions, kKeep, &log);
  for (const Case &f : functions) {
    EXPECT_EQ(verdicts[f.name], "proved") << "the compiled result is not proved\n" << f.code << log;
  }
  // Soundness: a twin may fail or stay open, never be proved.
  for (const Case &t : twins) {
    compiled_table::Run v = compiled_table::Verify(scratch, t.name + ".c", Prelude(false) + t.code, kKeep);
    EXPECT_NE(v.verdicts[t.name], "proved") << "proved against the compiled program\n" << t.code << v.text;
    EXPECT_NE(v.result, "proved") << t.code << v.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Types, CompoundCallDiffTest, testing::ValuesIn(Types()),
                         [](const testing::TestParamInfo<Target> &info) { return info.param.word; });

}  // namespace
