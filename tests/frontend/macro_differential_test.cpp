// Generated macro programs preprocessed by gcc -E -P and by the front end's
// preprocessor: the token streams must be equal, or the front end must stop
// with one of the messages of a form it does not read. The programs (from a
// fixed seed) nest calls in their own arguments, call macros that call the
// first one back with its own result, pass macro names as arguments, test
// `defined` that expansions make, with its operand coming from a body or
// from the line, and use every form of call (empty and variable arguments,
// names without "(", __LINE__ and calls over several lines, calls in #if).
// gcc must accept every program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "common/diag.h"
#include "frontend/preproc.h"
#include "tests/frontend/gcc_reference.h"
#include "tests/frontend/preproc_support.h"

namespace {

using testrun::ReadFile;

// A small generator of its own, so that the programs are the same wherever
// the test runs.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint32_t Below(uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ % n);
  }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

// Object-like O0..O2, one-parameter F0..F3 (their names also travel bare),
// two-parameter G0 and G1 (only ever called).
constexpr int kObjects = 3;
constexpr int kUnary = 4;
constexpr int kBinary = 2;

std::string Name(const char *prefix, int i) { return prefix + std::to_string(i); }

// A replacement or use text; params are the names a body may use.
std::string Expr(Rng *rng, int depth, const std::vector<std::string> &params) {
  int choice = static_cast<int>(rng->Below(depth <= 0 ? 5 : 11));
  switch (choice) {
    case 0:
      return std::to_string(rng->Below(10));
    case 1:
      return std::string(1, static_cast<char>('a' + rng->Below(3)));
    case 2:
      if (!params.empty()) return params[rng->Below(static_cast<uint32_t>(params.size()))];
      return Name("O", static_cast<int>(rng->Below(kObjects)));
    case 3:
      return Name("O", static_cast<int>(rng->Below(kObjects)));
    case 4:
      return Name("F", static_cast<int>(rng->Below(kUnary)));
    case 5:
    case 6:
      return Name("F", static_cast<int>(rng->Below(kUnary))) + "(" +
             Expr(rng, depth - 1, params) + ")";
    case 7:
      return Name("G", static_cast<int>(rng->Below(kBinary))) + "(" +
             Expr(rng, depth - 1, params) + ", " + Expr(rng, depth - 1, params) + ")";
    case 8:
      // A parameter called: the argument may be the name of a macro.
      if (!params.empty())
        return params[rng->Below(static_cast<uint32_t>(params.size()))] + "(" +
               Expr(rng, depth - 1, params) + ")";
      return "(" + Expr(rng, depth - 1, params) + ")";
    case 9:
      return "(" + Expr(rng, depth - 1, params) + ")";
    default:
      return Expr(rng, depth - 1, params) + " + " + Expr(rng, depth - 1, params);
  }
}

// Macros calling one another (each may name itself), then uses nesting calls
// in their own arguments.
std::string CallProgram(Rng *rng) {
  std::vector<std::string> defines;
  for (int i = 0; i < kObjects; i++)
    if (rng->Chance(80)) defines.push_back("#define " + Name("O", i) + " " + Expr(rng, 2, {}));
  for (int i = 0; i < kUnary; i++)
    defines.push_back("#define " + Name("F", i) + "(x) " + Expr(rng, 3, {"x"}));
  for (int i = 0; i < kBinary; i++)
    defines.push_back("#define " + Name("G", i) + "(x, y) " + Expr(rng, 3, {"x", "y"}));
  for (size_t i = defines.size(); i > 1; i--)
    std::swap(defines[i - 1], defines[rng->Below(static_cast<uint32_t>(i))]);
  std::string src;
  for (const std::string &d : defines) src += d + "\n";
  int uses = 3 + static_cast<int>(rng->Below(3));
  for (int i = 0; i < uses; i++) src += "u" + std::to_string(i) + " " + Expr(rng, 4, {}) + " ;\n";
  return src;
}

// One operand of an #if test.
std::string CondAtom(Rng *rng) {
  std::string n = Name("N", static_cast<int>(rng->Below(4)));
  switch (rng->Below(8)) {
    case 0: return "DW " + n;         // `defined` from a macro, operand from the line
    case 1: return "DP " + n + ")";   // `defined (` from a macro
    case 2: return Name("D", static_cast<int>(rng->Below(3)));
    case 3: return "C0";
    case 4: return "defined " + n;
    case 5: return "!" + Name("D", static_cast<int>(rng->Below(3)));
    default: return n;
  }
}

std::string Cond(Rng *rng, int depth) {
  if (depth <= 0 || rng->Chance(40)) return CondAtom(rng);
  switch (rng->Below(3)) {
    case 0: return Cond(rng, depth - 1) + " && " + Cond(rng, depth - 1);
    case 1: return Cond(rng, depth - 1) + " || " + Cond(rng, depth - 1);
    default: return "(" + Cond(rng, depth - 1) + ")";
  }
}

// `defined` made by expansions: N0..N3 (some undefined, some naming others),
// D0..D2 testing them in their bodies, C0 naming a D.
std::string DefinedProgram(Rng *rng) {
  std::string src = "#define DW defined\n#define DP defined (\n";
  for (int i = 0; i < 4; i++) {
    if (rng->Chance(35)) continue;
    std::string body;
    switch (rng->Below(4)) {
      case 0: body = std::to_string(rng->Below(3)); break;
      case 1: body = Name("N", static_cast<int>(rng->Below(4))); break;
      case 2: body = Name("N", static_cast<int>(rng->Below(4))) + " + 1"; break;
      default: body = "X"; break;
    }
    src += "#define " + Name("N", i) + " " + body + "\n";
  }
  for (int i = 0; i < 3; i++) {
    std::string n = Name("N", static_cast<int>(rng->Below(4)));
    std::string body;
    switch (rng->Below(5)) {
      case 0: body = "defined(" + n + ")"; break;
      case 1: body = "defined " + n; break;
      case 2: body = "!defined " + n; break;
      case 3: body = "defined " + n + " && " + n; break;
      default: body = "DW " + n; break;
    }
    src += "#define " + Name("D", i) + " " + body + "\n";
  }
  src += "#define C0 " + Name("D", static_cast<int>(rng->Below(3))) + "\n";
  int tests = 3 + static_cast<int>(rng->Below(3));
  for (int i = 0; i < tests; i++) {
    src += "#if " + Cond(rng, 2) + "\nyes" + std::to_string(i) + "\n#else\nno" +
           std::to_string(i) + "\n#endif\n";
  }
  return src;
}

// Macros of every call form: empty, blank and expanded-to-nothing
// arguments, variadic macros (`...`, a named first parameter, the GNU form,
// __VA_OPT__) with the variable arguments left out or given, names without
// "(", and __LINE__ in bodies, in arguments and in calls over several lines.
const char kFormDefines[] =
    "#define E\n#define F0(x) [x]\n#define Z() 7\n#define V(...) <__VA_ARGS__>\n"
    "#define W(a, ...) a __VA_OPT__(: __VA_ARGS__)\n#define GN(a, rest...) rest a\n"
    "#define LN() __LINE__\n#define LO __LINE__\n#define ID(a) a\n#define TWO(a, b) a b\n"
    "#define SQ(x) ((x) * (x))\n";

// A use of the form macros; the blanks between a call's tokens may be line
// ends.
std::string FormUse(Rng *rng, int depth) {
  auto gap = [rng]() { return rng->Chance(25) ? std::string("\n") : std::string(" "); };
  auto arg = [&]() { return depth <= 0 ? std::to_string(rng->Below(10)) : FormUse(rng, depth - 1); };
  switch (rng->Below(depth <= 0 ? 6 : 16)) {
    case 0: return std::to_string(rng->Below(10));
    case 1: return "LO";
    case 2: return "__LINE__";
    case 3: return "LN" + gap() + "()";
    case 4: return rng->Chance(50) ? "F0" : "V";  // a name without "("
    case 5: return "Z(" + gap() + ")";
    case 6: return "F0(" + gap() + ")";
    case 7: return "F0(E)";
    case 8: return "F0(" + gap() + arg() + gap() + ")";
    case 9: return "V(" + gap() + ")";
    case 10: return "V(" + arg() + "," + gap() + arg() + ")";
    case 11: return "W(" + arg() + ")";
    case 12: return "W(" + arg() + "," + gap() + (rng->Chance(50) ? "E" : arg()) + ")";
    case 13: return "GN(" + arg() + (rng->Chance(50) ? "" : ", " + arg() + ", " + arg()) + ")";
    case 14: return "ID(" + gap() + arg() + gap() + ")";
    default: return "TWO(" + arg() + "," + gap() + (rng->Chance(30) ? "" : arg()) + ")";
  }
}

std::string FormProgram(Rng *rng) {
  std::string src = kFormDefines;
  int uses = 3 + static_cast<int>(rng->Below(4));
  for (int i = 0; i < uses; i++) {
    src += "u" + std::to_string(i) + " " + FormUse(rng, 3) + " ;\n";
    if (rng->Chance(30)) {
      int n = static_cast<int>(rng->Below(4));
      src += "#if SQ(ID(" + std::to_string(n) + ")) == " + std::to_string(rng->Below(10)) +
             " || Z() == " + std::to_string(rng->Below(10)) + "\nyes" + std::to_string(i) +
             "\n#else\nno" + std::to_string(i) + "\n#endif\n";
    }
  }
  return src;
}

// The tokens of gcc's output separated by blanks, as the test helper
// Preprocess gives the tool's (the programs use names, small numbers and
// punctuators only).
std::string GccTokens(const std::string &text) {
  static const std::regex kToken("[A-Za-z_][A-Za-z0-9_]*|[0-9]+|&&|\\|\\||[^\\s]");
  std::string out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kToken);
       it != std::sregex_iterator(); ++it)
    out += (out.empty() ? "" : " ") + it->str();
  return out;
}

// Messages of the forms the front end stops at by design.
bool IsKnownStop(const std::string &err) {
  return err.rfind("fatal error: Unsupported token", 0) == 0 ||
         err.rfind("fatal error: Macro arguments nest more than", 0) == 0;
}

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Preprocesses the programs one after another in a child process, so that a
// stop ends only the child; the next child goes on after the program that
// stopped. Process starts are few: under the sanitizers one costs far more
// than preprocessing a program.
std::vector<ToolRun> RunTool(const std::vector<std::string> &programs, const std::string &dir) {
  std::vector<ToolRun> runs;
  while (runs.size() < programs.size()) {
    const size_t first = runs.size();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      PlainOutput = 1;
      for (size_t i = first; i < programs.size(); i++) {
        const std::string p = dir + "/t" + std::to_string(i);
        if (freopen((p + ".err").c_str(), "w", stderr) == nullptr) _exit(3);
        PreprocDefinePredefined();  // __LINE__ among them
        std::string out = preproc_test::Preprocess(programs[i]);
        fflush(stderr);
        FILE *f = fopen((p + ".out").c_str(), "w");
        if (f == nullptr) _exit(3);
        fputs(out.c_str(), f);
        fclose(f);
      }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    for (size_t i = first; i < programs.size(); i++) {
      const std::string p = dir + "/t" + std::to_string(i);
      FILE *done = fopen((p + ".out").c_str(), "r");
      if (done != nullptr) {
        fclose(done);
        runs.push_back(ToolRun{0, ReadFile(p + ".out"), ReadFile(p + ".err")});
        continue;
      }
      runs.push_back(ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadFile(p + ".err")});
      break;
    }
  }
  return runs;
}

// Every name the generated programs define.
const char kUndefs[] =
    "#undef O0\n#undef O1\n#undef O2\n#undef F0\n#undef F1\n#undef F2\n#undef F3\n"
    "#undef G0\n#undef G1\n#undef DW\n#undef DP\n#undef N0\n#undef N1\n#undef N2\n"
    "#undef N3\n#undef D0\n#undef D1\n#undef D2\n#undef C0\n#undef E\n#undef Z\n#undef V\n"
    "#undef W\n#undef GN\n#undef LN\n#undef LO\n#undef ID\n#undef TWO\n#undef SQ\n";

void CompareWithGcc(const std::vector<std::string> &programs) {
  testrun::ScratchDir dir;
  // gcc reads them all in one run, each program from its own line 1 (as the
  // tool reads it) and followed by the #undef of every name and a separator.
  std::string all;
  for (const std::string &program : programs)
    all += "#line 1\n" + program + kUndefs + "program_end\n";
  dir.Put("all.c", all);
  testrun::Result gcc = gcc_reference::Gcc({"-E", "-P", "all.c"}, dir.path);
  ASSERT_EQ(gcc.status, 0) << gcc.err;
  // The token stream of each program: what stands before its separator.
  std::vector<std::string> want;
  const std::string tokens = GccTokens(gcc.out) + " ";
  const std::string separator = "program_end ";
  for (size_t at = 0, end; (end = tokens.find(separator, at)) != std::string::npos;
       at = end + separator.size()) {
    std::string piece = tokens.substr(at, end - at);
    if (!piece.empty()) piece.pop_back();  // the blank before the separator
    want.push_back(piece);
  }
  ASSERT_EQ(want.size(), programs.size());
  std::vector<ToolRun> runs = RunTool(programs, dir.path);
  for (size_t i = 0; i < programs.size(); i++) {
    SCOPED_TRACE("program " + std::to_string(i) + ":\n" + programs[i]);
    const ToolRun &run = runs[i];
    if (run.status == 1 && IsKnownStop(run.err)) continue;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, want[i]);
  }
}

TEST(MacroDifferentialTest, NestedAndMutualCalls) {
  Rng rng(0x5eed0110);
  std::vector<std::string> programs;
  for (int i = 0; i < 300; i++) programs.push_back(CallProgram(&rng));
  CompareWithGcc(programs);
}

TEST(MacroDifferentialTest, CallForms) {
  Rng rng(0xca11f0);
  std::vector<std::string> programs;
  for (int i = 0; i < 300; i++) programs.push_back(FormProgram(&rng));
  CompareWithGcc(programs);
}

TEST(MacroDifferentialTest, DefinedMadeByExpansion) {
  Rng rng(0xdef1bed);
  std::vector<std::string> programs;
  for (int i = 0; i < 200; i++) programs.push_back(DefinedProgram(&rng));
  CompareWithGcc(programs);
}

}  // namespace
