// tool_verify over asm_vc_cases/: every NAME.c is verified once with
// --coq-output-dir and once with --lean-output-dir. The inline-asm sections
// of the goal, manual and check files (layout example, pending notes,
// next-pc parameters, the blocks' definitions, their axioms, fields and
// lemmas, the check module), with unit and call numbers replaced by U and C,
// must equal NAME.coq.golden and NAME.lean.golden (ORVO_UPDATE_GOLDEN=1
// rewrites them). A structural lint runs over every goal and manual file, and
// where coqc is installed each Coq set is compiled against the stub: the
// goal and proof files must compile, and the check module must fail on
// exactly the open asm blocks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/asm_vc_cases";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";
const std::string kCoqCheck = std::string(ORVO_TEST_DATA) + "/SymExec/coq_check.sh";

using testrun::ReadFile;

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool StartsWith(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool IsAsmDefinition(const std::string &line, bool lean) {
  static const std::regex coq("^Definition \\w+_asm_u[0-9]+_call[0-9]+_block\\w* : Prop :=.*");
  static const std::regex lean_def("^noncomputable def \\w+_asm_u[0-9]+_call[0-9]+_block\\w* : Prop :=.*");
  return std::regex_match(line, lean ? lean_def : coq);
}

// The inline-asm lines of a goal file.
std::string GoalSections(const std::string &goal, bool lean) {
  std::vector<std::string> lines = Lines(goal);
  std::string out;
  static const std::regex kept(
      "^(\\(\\* .*asm unit .*|\\(\\* .*program VCs pending.*|-- .*asm unit .*|"
      "-- .*program VCs pending.*|Parameter asm_next_pc_.*|axiom asm_next_pc_.*|"
      "Axiom proof_of_\\w+_asm_u.*|  proof_of_\\w+_asm_u.*)$");
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string &line = lines[i];
    if (StartsWith(line, "(* Check the layout") || StartsWith(line, "-- Machine and C/asm")) {
      for (size_t k = 0; k < 3 && i + k < lines.size(); k++) out += lines[i + k] + "\n";
      i += 2;
      continue;
    }
    if (IsAsmDefinition(line, lean)) {
      out += "\n";
      size_t k = i;
      for (; k < lines.size(); k++) {
        const std::string &l = lines[k];
        if (k > i && (l.empty() || IsAsmDefinition(l, lean) || StartsWith(l, "Definition ") ||
                      StartsWith(l, "noncomputable def ") || StartsWith(l, "structure "))) {
          break;
        }
        out += l + "\n";
        if (!lean && !l.empty() && l.back() == '.') {
          k++;
          break;
        }
      }
      i = k - 1;
      continue;
    }
    if (std::regex_match(line, kept)) out += line + "\n";
  }
  return out;
}

// The lemmas of the asm blocks in a manual file, with the line after each.
std::string ManualSections(const std::string &manual) {
  std::vector<std::string> lines = Lines(manual);
  static const std::regex lemma("^(Lemma|theorem) proof_of_\\w+_asm_u.*");
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) {
    if (!std::regex_match(lines[i], lemma)) continue;
    out += lines[i] + "\n";
    if (i + 1 < lines.size()) out += lines[i + 1] + "\n";
  }
  return out;
}

std::string Normalise(const std::string &text) {
  std::string out = std::regex_replace(text, std::regex("_u[0-9]+_call[0-9]+"), "_uU_callC");
  out = std::regex_replace(out, std::regex("asm unit [0-9]+"), "asm unit U");
  return std::regex_replace(out, std::regex("reg_location_[0-9]+_op"), "reg_location_C_op");
}

// ---- Structural lint ---------------------------------------------------------------

// The text without comments and string literals (each replaced by a space).
std::string Code(const std::string &text, bool lean) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      size_t end = text.find('"', i + 1);
      i = end == std::string::npos ? text.size() : end + 1;
      out += ' ';
      continue;
    }
    const char *open = lean ? "/-" : "(*";
    const char *close = lean ? "-/" : "*)";
    if (text.compare(i, 2, open) == 0) {
      int depth = 0;
      while (i < text.size()) {
        if (text.compare(i, 2, open) == 0) {
          depth++;
          i += 2;
        } else if (text.compare(i, 2, close) == 0) {
          i += 2;
          if (--depth == 0) break;
        } else {
          i++;
        }
      }
      out += ' ';
      continue;
    }
    // "--" opens a Lean comment unless it ends a token such as "|--".
    if (lean && text.compare(i, 2, "--") == 0 && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n')) {
      while (i < text.size() && text[i] != '\n') i++;
      continue;
    }
    out += text[i++];
  }
  return out;
}

// An empty text when the file passes, else what is wrong.
std::string Lint(const std::string &text, bool lean) {
  std::string code = Code(text, lean);
  int depth = 0;
  for (char c : code) {
    if (c == '(') depth++;
    if (c == ')' && --depth < 0) return "a ')' without its '('";
  }
  if (depth != 0) return "unbalanced parentheses";
  const std::string open = "“", close = "”";
  depth = 0;
  for (size_t i = 0; i < code.size(); i++) {
    if (code.compare(i, open.size(), open) == 0) depth++;
    if (code.compare(i, close.size(), close) == 0 && --depth < 0) return "a ” without its “";
  }
  if (depth != 0) return "unbalanced “ ”";
  if (lean) return "";
  // Coq: the sentences end in ". " or ".\n"; a command keyword at the start
  // of a line inside a sentence means the sentence before it lost its end.
  static const std::regex command("^(Definition|Lemma|Axiom|Parameter|Example|Module|End|Proof|"
                                  "Require|From|Import|Include|Local) ");
  std::string sentence;
  for (size_t i = 0; i < code.size(); i++) {
    sentence += code[i];
    bool end = code[i] == '.' && (i + 1 == code.size() || code[i + 1] == ' ' || code[i + 1] == '\n');
    if (!end) continue;
    std::vector<std::string> lines = Lines(sentence);
    bool first = true;
    for (const std::string &line : lines) {
      if (line.find_first_not_of(" \n") == std::string::npos) continue;
      if (!first && std::regex_search(line, command)) return "a sentence without its '.': " + line;
      first = false;
    }
    sentence.clear();
  }
  if (sentence.find_first_not_of(" \n") != std::string::npos) return "text after the last '.'";
  return "";
}

int CountMatches(const std::string &text, const std::string &pattern) {
  std::regex re(pattern);
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re),
                                        std::sregex_iterator()));
}

// Every asm block name defined once in the goal file and named by one lemma
// of the manual file (none of the automatic one); every segment defined once.
void CheckBlockNames(const std::string &goal, const std::string &manual, const std::string &autos,
                     bool lean) {
  const std::string def = lean ? "noncomputable def " : "Definition ";
  const std::string lemma = lean ? "theorem proof_of_" : "Lemma proof_of_";
  std::regex names("(?:^|\n)" + def + "(\\w+_asm_u[0-9]+_call[0-9]+_block\\w*) : Prop");
  std::map<std::string, int> defined;
  for (auto it = std::sregex_iterator(goal.begin(), goal.end(), names); it != std::sregex_iterator();
       ++it) {
    defined[(*it)[1]]++;
  }
  for (const auto &[name, n] : defined) {
    SCOPED_TRACE(name);
    EXPECT_EQ(n, 1);
    bool block = name.size() > 6 && name.compare(name.size() - 6, 6, "_block") == 0;
    EXPECT_EQ(CountMatches(manual, lemma + name + " : "), block ? 1 : 0);
    EXPECT_EQ(CountMatches(autos, lemma + name + " : "), 0);
  }
}

struct VerifyRun {
  testrun::Result result;
  std::string dir;
};

VerifyRun Verify(const std::string &name, const std::string &backend, const testrun::ScratchDir &scratch) {
  std::string dir = scratch / (name + "_" + backend);
  testrun::Result r = testrun::RunProgram(
      {kTool, "--arch", "64", "--endian", "little", "--" + backend + "-output-dir", dir,
       kCases + "/" + name + ".c"},
      scratch.path);
  return {r, dir};
}

void Compare(const std::string &golden, const std::string &text) {
  if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << text;
  EXPECT_EQ(text, ReadFile(golden));
}

TEST(AsmVcToolTest, CoqFilesMatchTheirGoldens) {
  testrun::ScratchDir scratch;
  std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    VerifyRun run = Verify(name, "coq", scratch);
    // Every case holds asm: verified, never proved; a leak would change the
    // status and print its report.
    EXPECT_EQ(run.result.status, 2) << run.result.err;
    EXPECT_EQ(run.result.err.find("Sanitizer"), std::string::npos) << run.result.err;
    std::string goal = ReadFile(run.dir + "/" + name + "_goal.v");
    std::string manual = ReadFile(run.dir + "/" + name + "_proof_manual.v");
    std::string autos = ReadFile(run.dir + "/" + name + "_proof_auto.v");
    std::string check = ReadFile(run.dir + "/" + name + "_goal_check.v");
    Compare(kCases + "/" + name + ".coq.golden",
            Normalise("==> goal <==\n" + GoalSections(goal, false) + "==> manual <==\n" +
                      ManualSections(manual) + "==> check <==\n" + check));
    for (const std::string *file : {&goal, &manual, &autos}) EXPECT_EQ(Lint(*file, false), "");
    CheckBlockNames(goal, manual, autos, false);
  }
}

TEST(AsmVcToolTest, LeanFilesMatchTheirGoldens) {
  testrun::ScratchDir scratch;
  for (const std::string &name : testrun::CaseNames(kCases, ".c")) {
    SCOPED_TRACE(name);
    VerifyRun run = Verify(name, "lean", scratch);
    EXPECT_EQ(run.result.status, 2) << run.result.err;
    EXPECT_EQ(run.result.err.find("Sanitizer"), std::string::npos) << run.result.err;
    std::string goal = ReadFile(run.dir + "/" + name + "_goal.lean");
    std::string manual = ReadFile(run.dir + "/" + name + "_proof_manual.lean");
    std::string autos = ReadFile(run.dir + "/" + name + "_proof_auto.lean");
    std::string check = ReadFile(run.dir + "/" + name + "_goal_check.lean");
    // The check file's lines of the check module and of the asm blocks.
    std::string check_lines;
    for (const std::string &line : Lines(check)) {
      if (line.find("EmittedProgramVCs") != std::string::npos ||
          line.find("VC_Correctness") != std::string::npos ||
          line.find("_asm_u") != std::string::npos) {
        check_lines += line + "\n";
      }
    }
    Compare(kCases + "/" + name + ".lean.golden",
            Normalise("==> goal <==\n" + GoalSections(goal, true) + "==> manual <==\n" +
                      ManualSections(manual) + "==> check <==\n" + check_lines));
    for (const std::string *file : {&goal, &manual, &autos}) EXPECT_EQ(Lint(*file, true), "");
    CheckBlockNames(goal, manual, autos, true);
  }
}

// The lint itself: each fault it exists for is found.
TEST(AsmVcToolTest, LintFindsBrokenFiles) {
  struct Row {
    const char *text;
    bool lean;
    bool ok;
  };
  const Row rows[] = {
      {"Definition a : Prop := (x (* ) *)).\n", false, true},
      {"Definition a : Prop := ((x).\n", false, false},
      {"Definition a : Prop := “ x ” && “ y.\n", false, false},
      {"Definition a : Prop := x\nDefinition b : Prop := y.\n", false, false},
      {"Definition a : Prop := x.\nLemma b : a.\nProof. Abort.\n", false, true},
      {"Definition a : Prop := x.\nLemma b : a\n", false, false},
      {"noncomputable def a : Prop := (x /- ) -/) -- )\n", true, true},
      {"noncomputable def a : Prop := (“ x ”))\n", true, false},
      {"noncomputable def a : Prop :=\n  (x) |-- ((y))\n", true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Lint(row.text, row.lean).empty(), row.ok) << Lint(row.text, row.lean);
  }
}

// With coqc: the goal and proof files compile against the stub; a set with
// asm blocks has a check module that fails on exactly the open blocks, one
// without (no invocation, or pending temporaries) a check module that
// compiles.
// One test per case, so that the cases spread over the shards; the stub is
// compiled once for the cases a process runs.
class AsmVcCoqSetTest : public testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    stub_dir = new testrun::ScratchDir;
    std::string stub = *stub_dir / "stub";
    int rc = std::system((kCoqCheck + " --build-stub " + stub + " >" + (*stub_dir / "stub.log") +
                          " 2>&1").c_str());
    stub_status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (stub_status == 0) setenv("ORVO_COQ_STUB", stub.c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("ORVO_COQ_STUB");
    delete stub_dir;
    stub_dir = nullptr;
  }
  static testrun::ScratchDir *stub_dir;
  static int stub_status;
};

testrun::ScratchDir *AsmVcCoqSetTest::stub_dir = nullptr;
int AsmVcCoqSetTest::stub_status = -1;

TEST_P(AsmVcCoqSetTest, Compiles) {
  if (stub_status == 77) GTEST_SKIP() << "coqc not found";
  ASSERT_EQ(stub_status, 0) << ReadFile(*stub_dir / "stub.log");
  const std::string &name = GetParam();
  testrun::ScratchDir scratch;
  VerifyRun run = Verify(name, "coq", scratch);
  bool blocks = ReadFile(run.dir + "/" + name + "_goal.v").find("_block : Prop") != std::string::npos;
  std::string log = scratch / (name + ".log");
  std::string cmd = kCoqCheck + (blocks ? " --open-asm " : " ") + run.dir + " " + name + " >" +
                    log + " 2>&1";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 0) << ReadFile(log);
}

INSTANTIATE_TEST_SUITE_P(Cases, AsmVcCoqSetTest, testing::ValuesIn(testrun::CaseNames(kCases, ".c")),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

}  // namespace
