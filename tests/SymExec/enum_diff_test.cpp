// Enum types against the C compiler. A generated table of small functions
// converts, compares and computes with a value of an enum type: enum U has
// no negative enumerator (unsigned int under the x86-64 ABI), enum S has one
// (int). The other operand is int, unsigned, long, short or char, signed or
// unsigned. A harness built with the C compiler (undefined behaviour traps)
// runs every function on every input in a child process of its own.
//
// For each input an annotated function states the compiled result in its
// Ensure, the inputs either constant locals or parameters pinned by Require
// (the two alternate over the inputs): tool_verify must prove it. Where C
// leaves the input undefined the Ensure says nothing and the function must
// not be proved. A run that stops on a function (a folding error, a return
// it takes for refuted) records that function as failed and goes on with the
// ones after it. For every shape a twin whose Ensure is off by one (a
// rotating input and variant) runs in a process of its own and must never
// be proved. ORVO_ENUM_DIFF_KEEP=DIR keeps the generated files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/SymExec/compiled_table.h"
#include "tests/checker/run_helper.h"

namespace {

const char kEnums[] =
    "enum U { U0, U1, U7 = 7 };\n"
    "enum S { SN = -2, S0, S5 = 5 };\n";

struct Typed {
  std::string type;
  std::vector<std::string> values;  // decimal, each in the type's range
};

const Typed kEnumU{"enum U", {"0", "7", "2147483648", "4294967295"}};
const Typed kEnumS{"enum S", {"-2", "5", "-2147483648", "2147483647"}};

// The other operands of conversions.
const std::vector<Typed> &Others() {
  static const std::vector<Typed> others = {
      {"int", {"-1", "3", "-2147483648", "2147483647"}},
      {"unsigned", {"1", "2147483648", "4294967295"}},
      {"long", {"-1", "4294967298", "-4294967295"}},
      {"unsigned long", {"7", "18446744073709551615"}},
      {"short", {"-1", "32767"}},
      {"unsigned short", {"65535", "3"}},
      {"signed char", {"-128", "5"}},
      {"unsigned char", {"255", "1"}},
  };
  return others;
}

// The operands of comparisons and arithmetic.
const Typed kInt{"int", {"-1", "3", "-7", "2147483647"}};
const Typed kUnsigned{"unsigned", {"1", "3", "4294967295"}};

struct Param {
  std::string type;
  std::string name;
  const std::vector<std::string> *values;
};

struct Shape {
  std::string name;
  std::string returns;
  std::vector<Param> params;
  std::string body;
  std::vector<std::vector<std::string>> inputs;
};

bool IsUnsigned(const std::string &type) {
  return type.compare(0, 8, "unsigned") == 0 || type == "enum U";
}

// A decimal as C source: beyond long it needs a suffix.
std::string CLiteral(const std::string &v) {
  return v.size() >= 20 && v[0] != '-' ? v + "u" : v;
}

// Inputs of one or two parameters: every value of the longest list, the
// other list rotating beside it.
std::vector<std::vector<std::string>> Inputs(const std::vector<Param> &params) {
  std::vector<std::vector<std::string>> inputs;
  size_t count = 0;
  for (const Param &p : params) count = std::max(count, p.values->size());
  for (size_t i = 0; i < count; i++) {
    std::vector<std::string> tuple;
    for (size_t k = 0; k < params.size(); k++) {
      tuple.push_back((*params[k].values)[(i + k) % params[k].values->size()]);
    }
    inputs.push_back(tuple);
  }
  return inputs;
}

std::string Word(const std::string &type) {
  std::string w;
  for (char c : type) w += c == ' ' ? '_' : c;
  return w;
}

void Add(std::vector<Shape> *out, const std::string &name, const std::string &returns,
         std::vector<Param> params, const std::string &body) {
  Shape s{name, returns, params, body, Inputs(params)};
  out->push_back(s);
}

const char *OpWord(const std::string &op) {
  static const std::map<std::string, const char *> words = {
      {"<", "lt"},  {"<=", "le"},  {">", "gt"},  {">=", "ge"},  {"==", "eq"},  {"!=", "ne"},
      {"+", "add"}, {"-", "sub"}, {"*", "mul"}, {"/", "div"}, {"%", "mod"}};
  return words.at(op);
}

// The shapes of one family: "convert", "compare" or "arith".
std::vector<Shape> Shapes(const std::string &family) {
  std::vector<Shape> out;
  for (const Typed *en : {&kEnumU, &kEnumS}) {
    const std::string e = en->type;
    const std::string tag = Word(e);
    const Param ep{e, "e", &en->values};
    if (family == "convert") {
      for (const Typed &t : Others()) {
        Add(&out, tag + "_to_" + Word(t.type), t.type, {ep},
            "  " + t.type + " r = e;\n  return r;\n");
        Add(&out, Word(t.type) + "_to_" + tag, "long long", {{t.type, "x", &t.values}},
            "  " + e + " e = x;\n  long long r = e;\n  return r;\n");
      }
      const Typed &other = en == &kEnumU ? kEnumS : kEnumU;
      Add(&out, Word(other.type) + "_to_" + tag, e, {{other.type, "x", &other.values}},
          "  " + e + " e = x;\n  return e;\n");
    } else if (family == "compare") {
      for (const Typed *t : {&kInt, &kUnsigned}) {
        const Param xp{t->type, "x", &t->values};
        for (std::string op : {"<", "<=", ">", ">=", "==", "!="}) {
          Add(&out, tag + "_" + OpWord(op) + "_" + Word(t->type), "int", {ep, xp},
              "  int r = e " + op + " x;\n  return r;\n");
        }
        Add(&out, Word(t->type) + "_lt_" + tag, "int", {xp, ep}, "  int r = x < e;\n  return r;\n");
      }
      Add(&out, tag + "_lt_zero", "int", {ep}, "  int r = e < 0;\n  return r;\n");
      Add(&out, tag + "_switch", "int", {ep},
          "  switch (e) {\n    case SN: return 1;\n    case U7: return 2;\n"
          "    default: return 3;\n  }\n");
    } else {
      for (const Typed *t : {&kInt, &kUnsigned}) {
        const Param xp{t->type, "x", &t->values};
        for (std::string op : {"+", "-", "*", "/", "%"}) {
          Add(&out, tag + "_" + OpWord(op) + "_" + Word(t->type), "long long", {ep, xp},
              "  long long r = e " + op + " x;\n  return r;\n");
          Add(&out, Word(t->type) + "_" + OpWord(op) + "_" + tag, "long long", {xp, ep},
              "  long long r = x " + op + " e;\n  return r;\n");
        }
      }
      const Param ip{"int", "x", &kInt.values};
      Add(&out, tag + "_neg", "long long", {ep}, "  long long r = -e;\n  return r;\n");
      Add(&out, tag + "_bnot", "long long", {ep}, "  long long r = ~e;\n  return r;\n");
      Add(&out, tag + "_inc", "long long", {ep}, "  e++;\n  long long r = e;\n  return r;\n");
      Add(&out, tag + "_add_assign", "long long", {ep, ip}, "  e += x;\n  long long r = e;\n  return r;\n");
      Add(&out, tag + "_div_assign_short", "short", {ep, ip},
          "  e /= x;\n  short r = -16 / e;\n  return r;\n");
    }
  }
  return out;
}

// One run of the compiled function: its result, or none where C leaves it undefined.
struct Observed {
  bool defined;
  std::string result;
};

std::string Signature(const Shape &k, const std::string &name) {
  std::string f = k.returns + " " + name + "(";
  for (size_t i = 0; i < k.params.size(); i++) {
    f += (i > 0 ? ", " : "") + k.params[i].type + " " + k.params[i].name;
  }
  return f + ")";
}

// Builds the harness of all shapes and runs it; answers per shape, in input order.
std::map<std::string, std::vector<Observed>> RunCompiled(const std::vector<Shape> &shapes,
                                                         const testrun::ScratchDir &scratch) {
  std::string c = "#include <stdio.h>\n#include <stdlib.h>\n#include <sys/wait.h>\n#include <unistd.h>\n\n";
  c += kEnums;
  for (const Shape &k : shapes) c += "\nstatic " + Signature(k, "case_" + k.name) + " {\n" + k.body + "}\n";
  c += "\nint main(void) {\n  int status;\n";
  for (const Shape &k : shapes) {
    for (const std::vector<std::string> &in : k.inputs) {
      std::string args;
      c += "  fflush(stdout);\n  if (fork() == 0) {\n";
      for (size_t i = 0; i < k.params.size(); i++) {
        c += "    " + k.params[i].type + " v" + std::to_string(i) + " = (" + k.params[i].type + ")(" +
             CLiteral(in[i]) + ");\n";
        args += (i > 0 ? ", v" : "v") + std::to_string(i);
      }
      c += "    " + k.returns + " r = case_" + k.name + "(" + args + ");\n";
      c += IsUnsigned(k.returns) ? "    printf(\"" + k.name + " %llu\\n\", (unsigned long long)r);\n"
                                 : "    printf(\"" + k.name + " %lld\\n\", (long long)r);\n";
      c += "    exit(0);\n  }\n";
      c += "  wait(&status);\n  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) printf(\"" + k.name +
           " ub\\n\");\n";
    }
  }
  c += "  return 0;\n}\n";
  std::map<std::string, std::vector<Observed>> seen;
  // Each input runs in a child of its own, so the harness itself never traps.
  std::istringstream out(compiled_table::HarnessOutput(scratch, c));
  for (std::string name, value; out >> name >> value;) {
    seen[name].push_back(value == "ub" ? Observed{false, ""} : Observed{true, value});
  }
  return seen;
}

enum Variant { kConstants, kPinned };

// The function of one input; ensure empty leaves the result unstated.
std::string Annotated(const Shape &k, const std::vector<std::string> &in, Variant variant,
                     const std::string &name, const std::string &ensure) {
  std::string require;
  std::string f;
  if (variant == kPinned) {
    f = Signature(k, name);
    for (size_t i = 0; i < k.params.size(); i++) {
      require += (i > 0 ? " && " : "") + k.params[i].name + " == " + in[i];
    }
  } else {
    f = k.returns + " " + name + "(void)";
  }
  f += "\n  /*@ Require " + (require.empty() ? std::string("emp") : require) + "\n      Ensure " +
       (ensure.empty() ? std::string("emp") : "__return == " + ensure) + " */\n{\n";
  if (variant == kConstants) {
    for (size_t i = 0; i < k.params.size(); i++) {
      f += "  " + k.params[i].type + " " + k.params[i].name + " = " + CLiteral(in[i]) + ";\n";
    }
  }
  return f + k.body + "}\n\n";
}

// A decimal one step towards zero (one up from zero): still in the type's range.
std::string OffByOne(const std::string &v) {
  if (v[0] == '-') return std::to_string(std::stoll(v) + 1);
  unsigned long long u = std::stoull(v);
  return std::to_string(u == 0 ? 1 : u - 1);
}

const char kKeep[] = "ORVO_ENUM_DIFF_KEEP";

// Shapes whose compiled result the verifier cannot always prove yet: a path
// that equates an unsigned value with a negative one converted,
// e == unsigned_last_nbits(x, 32) beside e == 7 and x == -7, is not seen to
// be impossible, nor shown reachable, so its return obligation is left
// unproved. Never a wrong proof, and never "failed" for the true contract.
const std::set<std::string> kKnownIncomplete = {"enum_U_eq_int", "enum_U_ne_int", "enum_S_eq_unsigned",
                                                "enum_S_ne_unsigned", "enum_U_switch"};

struct Function {
  std::string shape;
  std::string name;
  std::string code;
  bool defined;  // C defines the result
};

class EnumDiffTest : public testing::TestWithParam<const char *> {};

TEST_P(EnumDiffTest, CompiledResultsAreProvedAndTheirTwinsAreNot) {
  const std::string family = GetParam();
  const std::vector<Shape> shapes = Shapes(family);
  testrun::ScratchDir scratch;
  std::map<std::string, std::vector<Observed>> seen = RunCompiled(shapes, scratch);
  std::vector<Function> functions;
  std::vector<std::pair<std::string, std::string>> twins;  // function, code
  size_t at = 0;
  for (const Shape &k : shapes) {
    const std::vector<Observed> &obs = seen[k.name];
    ASSERT_EQ(obs.size(), k.inputs.size()) << k.name;
    std::vector<size_t> defined;
    for (size_t i = 0; i < obs.size(); i++) {
      const Variant variant = (i + at) % 2 == 0 ? kConstants : kPinned;
      const std::string name = k.name + "_" + std::to_string(i);
      functions.push_back({k.name, name, Annotated(k, k.inputs[i], variant, name, obs[i].result), obs[i].defined});
      if (obs[i].defined) defined.push_back(i);
    }
    if (!defined.empty()) {
      const size_t i = defined[(at / 2) % defined.size()];
      const Variant variant = at % 2 == 0 ? kConstants : kPinned;
      const std::string name = k.name + "_" + std::to_string(i) + "_off";
      twins.push_back({name, kEnums + Annotated(k, k.inputs[i], variant, name, OffByOne(obs[i].result))});
    }
    at++;
  }
  std::string log;
  std::map<std::string, std::string> verdicts =
      compiled_table::VerifyAll(scratch, family, kEnums, functions, kKeep, &log);
  for (const Function &f : functions) {
    SCOPED_TRACE(f.name);
    const std::string &verdict = verdicts[f.name];
    if (!f.defined) {
      EXPECT_TRUE(verdict == "unproved" || verdict == "failed") << "undefined in C, yet " << verdict << "\n"
                                                                  << f.code << log;
    } else if (kKnownIncomplete.count(f.shape) != 0) {
      EXPECT_TRUE(verdict == "proved" || verdict == "unproved") << verdict << "\n" << f.code << log;
    } else {
      EXPECT_EQ(verdict, "proved") << "the compiled result is not proved\n" << f.code << log;
    }
  }
  // Soundness: a twin may fail or stay open, never be proved.
  for (const auto &[name, twin] : twins) {
    SCOPED_TRACE(name);
    compiled_table::Run t = compiled_table::Verify(scratch, name + ".c", twin, kKeep);
    EXPECT_NE(t.verdicts[name], "proved") << "proved against the compiled program\n" << twin << t.text;
    EXPECT_NE(t.result, "proved") << t.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, EnumDiffTest, testing::Values("convert", "compare", "arith"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

}  // namespace
