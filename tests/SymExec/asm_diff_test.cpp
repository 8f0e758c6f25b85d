// The inline-asm model against the processor. Every NAME.txt of asm_diff/
// holds cases: a template with its constraints and Operands inside a small
// function body, the parameters, the return type and an input table:
//
//   case NAME
//   params int a, int b
//   returns int|unsigned
//   input A B            (C expressions without blanks, one per parameter)
//   sweep V1 V2 ...      (optional: every tuple of these in the sweep)
//   body
//   ...C statements...   (@K@ stands for the value of input K, for
//   end                   annotations that must name it)
//
// A harness built with the C compiler CMake found runs every body on the
// processor. For each input two annotated functions state the processor's
// result in their Ensure: one with the inputs as constant locals, one with
// them as parameters pinned by Require; tool_verify must prove every return
// entailment of both (the run stays unproved: the asm proofs are pending).
// A twin whose Ensure is off by one must never be proved. The test runs one
// twin per case; ORVO_ASM_DIFF_SWEEP=1 (`make asm-diff-sweep`) runs a twin for
// every input and variant and adds the sweep tuples to the tables;
// ORVO_ASM_DIFF_KEEP=DIR keeps the generated files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/asm_diff";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

using testrun::ReadFile;

struct Param {
  std::string type;
  std::string name;
};

struct DiffCase {
  std::string name;
  std::vector<Param> params;
  std::string returns;
  std::vector<std::vector<std::string>> inputs;  // C expressions
  std::vector<std::string> sweep;
  std::string body;
};

bool Sweep() { return getenv("ORVO_ASM_DIFF_SWEEP") != nullptr; }

std::vector<std::string> Words(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool StartsWith(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<Param> ParseParams(const std::string &text) {
  std::vector<Param> params;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    std::vector<std::string> w = Words(item);
    if (w.size() < 2) ADD_FAILURE() << "bad parameter " << item;
    if (w.size() < 2) continue;
    std::string type;
    for (size_t k = 0; k + 1 < w.size(); k++) type += (k > 0 ? " " : "") + w[k];
    params.push_back({type, w.back()});
  }
  return params;
}

void AddSweep(DiffCase *c) {
  if (!Sweep() || c->sweep.empty()) return;
  size_t arity = c->params.size();
  std::vector<size_t> at(arity, 0);
  while (true) {
    std::vector<std::string> tuple;
    for (size_t k = 0; k < arity; k++) tuple.push_back(c->sweep[at[k]]);
    c->inputs.push_back(tuple);
    size_t k = 0;
    while (k < arity && ++at[k] == c->sweep.size()) at[k++] = 0;
    if (k == arity) break;
  }
}

std::vector<DiffCase> ParseCases(const std::string &path) {
  std::vector<DiffCase> cases;
  std::istringstream in(ReadFile(path));
  DiffCase *c = nullptr;
  bool body = false;
  for (std::string line; std::getline(in, line);) {
    if (body) {
      if (line == "end") {
        body = false;
        AddSweep(c);
        continue;
      }
      c->body += line + "\n";
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (StartsWith(line, "case ")) {
      cases.push_back(DiffCase{});
      c = &cases.back();
      c->name = line.substr(5);
      continue;
    }
    if (c == nullptr) {
      ADD_FAILURE() << path << ": line before the first case: " << line;
      continue;
    }
    if (StartsWith(line, "params ")) {
      c->params = ParseParams(line.substr(7));
    } else if (StartsWith(line, "returns ")) {
      c->returns = line.substr(8);
    } else if (StartsWith(line, "input ")) {
      c->inputs.push_back(Words(line.substr(6)));
    } else if (StartsWith(line, "sweep ")) {
      c->sweep = Words(line.substr(6));
    } else if (line == "body") {
      body = true;
    } else {
      ADD_FAILURE() << path << ": unknown line " << line;
    }
  }
  return cases;
}

bool IsUnsigned(const std::string &type) { return type == "unsigned" || type == "unsigned int"; }

// A value of type as C source.
std::string CLiteral(const std::string &type, long long v) {
  if (IsUnsigned(type)) return std::to_string(v) + "u";
  if (v == -2147483648LL) return "(-2147483647 - 1)";
  return std::to_string(v);
}

// One processor run: the inputs converted to the parameter types, and the result.
struct Observed {
  std::vector<long long> inputs;
  long long result;
};

// Builds and runs the harness of all cases; answers the observations in
// case and input order.
std::map<std::string, std::vector<Observed>> RunOnProcessor(const std::vector<DiffCase> &cases,
                                                           testrun::ScratchDir &scratch) {
  std::string c = "#include <stdio.h>\n\n";
  for (const DiffCase &k : cases) {
    c += "static " + k.returns + " case_" + k.name + "(";
    for (size_t i = 0; i < k.params.size(); i++) {
      c += (i > 0 ? ", " : "") + k.params[i].type + " " + k.params[i].name;
    }
    c += ") {\n" + k.body + "}\n\n";
  }
  c += "int main(void) {\n";
  for (const DiffCase &k : cases) {
    for (const std::vector<std::string> &in : k.inputs) {
      c += "  {\n";
      std::string args;
      std::string shown;
      for (size_t i = 0; i < k.params.size(); i++) {
        std::string v = "v" + std::to_string(i);
        c += "    " + k.params[i].type + " " + v + " = (" + k.params[i].type + ")(" +
             (i < in.size() ? in[i] : "0") + ");\n";
        args += (i > 0 ? ", " : "") + v;
        shown += " (long long)" + v + ",";
      }
      c += "    " + k.returns + " r = case_" + k.name + "(" + args + ");\n";
      c += "    printf(\"" + k.name;
      for (size_t i = 0; i < k.params.size(); i++) c += " %lld";
      c += " %lld\\n\"," + shown + " (long long)r);\n  }\n";
    }
  }
  c += "  return 0;\n}\n";
  scratch.Put("harness.c", c);
  std::string build = std::string("'") + ORVO_C_COMPILER + "' -O2 -w -o '" + scratch / "harness" +
                      "' '" + scratch / "harness.c" + "' 2>'" + scratch / "cc.err" + "'";
  std::map<std::string, std::vector<Observed>> seen;
  if (std::system(build.c_str()) != 0) {
    ADD_FAILURE() << "the harness does not build:\n" << ReadFile(scratch / "cc.err");
    return seen;
  }
  std::string run = "'" + scratch / "harness" + "' >'" + scratch / "harness.out" + "'";
  if (std::system(run.c_str()) != 0) {
    ADD_FAILURE() << "the harness failed";
    return seen;
  }
  std::istringstream out(ReadFile(scratch / "harness.out"));
  for (std::string line; std::getline(out, line);) {
    std::vector<std::string> w = Words(line);
    if (w.size() < 2) continue;
    Observed o;
    for (size_t i = 1; i + 1 < w.size(); i++) o.inputs.push_back(std::stoll(w[i]));
    o.result = std::stoll(w.back());
    seen[w[0]].push_back(o);
  }
  return seen;
}

enum Variant { kConstants, kPinned };

// One annotated function stating result for the observation.
std::string Function(const DiffCase &k, const Observed &o, Variant variant, size_t index,
                     long long result, const std::string &suffix) {
  std::string name = k.name + (variant == kConstants ? "_c" : "_p") + std::to_string(index) + suffix;
  std::string f = k.returns + " " + name + "(";
  std::string require;
  if (variant == kPinned) {
    for (size_t i = 0; i < k.params.size(); i++) {
      f += (i > 0 ? ", " : "") + k.params[i].type + " " + k.params[i].name;
      require += (i > 0 ? " && " : "") + k.params[i].name + " == " + std::to_string(o.inputs[i]);
    }
  } else {
    f += "void";
  }
  if (require.empty()) require = "emp";
  f += ")\n  /*@ Require " + require + "\n      Ensure __return == " + std::to_string(result) + " */\n{\n";
  if (variant == kConstants) {
    for (size_t i = 0; i < k.params.size(); i++) {
      f += "  " + k.params[i].type + " " + k.params[i].name + " = " +
           CLiteral(k.params[i].type, o.inputs[i]) + ";\n";
    }
  }
  std::string body = k.body;
  for (size_t i = 0; i < o.inputs.size(); i++) {
    const std::string mark = "@" + std::to_string(i) + "@";
    for (size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at)) {
      body.replace(at, mark.size(), std::to_string(o.inputs[i]));
    }
  }
  return f + body + "}\n\n";
}

long long OffByOne(const std::string &type, long long v) {
  long long max = IsUnsigned(type) ? 4294967295LL : 2147483647LL;
  return v < max ? v + 1 : v - 1;
}

struct Verdicts {
  std::map<std::string, int> proved;  // function -> proved return entailments
  std::map<std::string, int> open;    // function -> unproved ones
  std::string result;
  std::string text;
};

Verdicts Verify(testrun::ScratchDir &scratch, const std::string &file, const std::string &code) {
  scratch.Put(file, code);
  // ORVO_ASM_DIFF_KEEP=DIR keeps a copy of every generated file there.
  if (const char *keep = getenv("ORVO_ASM_DIFF_KEEP")) testrun::WriteFile(std::string(keep) + "/" + file, code);
  std::string cmd = "cd '" + scratch.path + "' && '" + kTool + "' --arch 64 --endian little '" + file +
                    "' >'" + scratch / (file + ".out") + "' 2>'" + scratch / (file + ".err") + "'";
  std::system(cmd.c_str());
  Verdicts v;
  v.text = ReadFile(scratch / (file + ".out"));
  std::istringstream out(v.text);
  std::string function;
  for (std::string line; std::getline(out, line);) {
    if (StartsWith(line, "function ")) {
      function = line.substr(9, line.find(':') - 9);
      v.proved[function] += 0;
    } else if (StartsWith(line, "proved return_entailment")) {
      v.proved[function]++;
    } else if (StartsWith(line, "manual return_entailment")) {
      v.open[function]++;
    } else if (StartsWith(line, "RESULT: ")) {
      v.result = line.substr(8);
    }
  }
  v.text += ReadFile(scratch / (file + ".err"));
  return v;
}

class AsmDiffTest : public testing::TestWithParam<const char *> {};

TEST_P(AsmDiffTest, ProcessorResultsAreProvedAndTheirTwinsAreNot) {
  const std::string group = GetParam();
  std::vector<DiffCase> cases = ParseCases(kCases + "/" + group + ".txt");
  ASSERT_FALSE(cases.empty());
  testrun::ScratchDir scratch;
  std::map<std::string, std::vector<Observed>> seen = RunOnProcessor(cases, scratch);
  std::string code;
  size_t twin_at = 0;
  std::vector<std::pair<std::string, std::string>> twins;  // function, code
  for (const DiffCase &k : cases) {
    const std::vector<Observed> &obs = seen[k.name];
    ASSERT_EQ(obs.size(), k.inputs.size()) << k.name;
    for (size_t i = 0; i < obs.size(); i++) {
      for (Variant variant : {kConstants, kPinned}) {
        code += Function(k, obs[i], variant, i, obs[i].result, "");
        const bool twin = Sweep() || (i == twin_at % obs.size() && variant == (twin_at % 2 == 0 ? kConstants : kPinned));
        if (!twin) continue;
        std::string name = k.name + (variant == kConstants ? "_c" : "_p") + std::to_string(i) + "_off";
        twins.push_back({name, Function(k, obs[i], variant, i, OffByOne(k.returns, obs[i].result), "_off")});
      }
    }
    twin_at++;
  }
  Verdicts v = Verify(scratch, group + ".c", code);
  EXPECT_EQ(v.result, "unproved") << v.text;
  for (const DiffCase &k : cases) {
    for (size_t i = 0; i < k.inputs.size(); i++) {
      for (const char *variant : {"_c", "_p"}) {
        std::string name = k.name + variant + std::to_string(i);
        SCOPED_TRACE(name);
        EXPECT_GT(v.proved[name], 0) << "not verified or no return entailment proved\n" << v.text;
        EXPECT_EQ(v.open[name], 0) << v.text;
      }
    }
  }
  // Soundness: a twin may fail or stay open, never be proved.
  for (const auto &[name, twin] : twins) {
    SCOPED_TRACE(name);
    Verdicts t = Verify(scratch, name + ".c", twin);
    EXPECT_EQ(t.proved[name], 0) << "proved against the processor\n" << twin << t.text;
    EXPECT_NE(t.result, "proved") << t.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, AsmDiffTest, testing::Values("alu", "jumps", "shapes"));

}  // namespace
