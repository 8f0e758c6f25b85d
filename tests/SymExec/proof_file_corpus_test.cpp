// The Coq and Lean file sets tool_verify writes for the corpus: every case of
// verify_cases/ and proof_file_cases/ is run with --coq-output-dir and with
// --lean-output-dir (plus the case's options, case_options.h) into a fresh
// folder.
//
// - Goldens: the cases listed in proof_file_cases/golden.list ("DIR NAME"
//   lines, names unique across both folders) must print proof_file_cases/NAME.coq.golden and NAME.lean.golden:
//   standard output, "--- status N", standard error, then every file of the
//   folder under "==> FILE <==" (ORVO_UPDATE_GOLDEN=1 rewrites them).
// - Every set, golden or not, passes the cross-file check: Coq axioms
//   defined once and proved by one admitted lemma of one proof file, no
//   lemma without axiom, split goals never axioms (coq_set_check.h); the
//   Lean structural check (tests/leanprint/lean_structure.h); and the files
//   agree with the verdicts printed: per function and kind, the automatic
//   file holds exactly the obligations reported proved and the manual file
//   exactly those reported manual, so an obligation that was not proved
//   never stands in the automatic file and none goes missing; every asm
//   invocation has its block in the manual file or its pending note.
// - A failed run leaves no file, and only a case expected to fail (or one
//   whose golden shows the failure) may fail; any other run leaves the four
//   files (Coq: and the heap-model file when a record is used by value) and
//   nothing else.
// - No separating conjunction of any file of a set holds two cells at one
//   program address (separate_cells.h): distinct objects, such as a
//   parameter and the block local that hides it, have distinct addresses.
//
// The CTest coq_corpus_check.sh compiles the same Coq sets with coqc.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/SymExec/case_options.h"
#include "tests/SymExec/coq_set_check.h"
#include "tests/SymExec/separate_cells.h"
#include "tests/checker/run_helper.h"
#include "tests/leanprint/lean_structure.h"

namespace {

const std::string kData = std::string(ORVO_TEST_DATA) + "/SymExec";
const std::string kCases = kData + "/proof_file_cases";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

using testrun::ReadFile;

struct Case {
  std::string dir, name;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.dir << "/" << c.name; }

struct SetRun {
  int status;
  std::string out, err;
  std::map<std::string, std::string> files;  // by file name
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const char *dir : {"verify_cases", "proof_file_cases"}) {
    for (const std::string &n : testrun::CaseNames(kData + "/" + dir, ".c")) cases.push_back({dir, n});
  }
  return cases;
}

std::vector<Case> GoldenCases() {
  std::vector<Case> cases;
  std::stringstream in(ReadFile(kCases + "/golden.list"));
  for (std::string dir, name; in >> dir >> name;) cases.push_back({dir, name});
  return cases;
}

std::string Args(const Case &c) {
  return case_options::Joined(case_options::Read(kData + "/" + c.dir, c.name).args);
}

SetRun RunSet(const Case &c, const std::string &mode) {
  testrun::ScratchDir scratch;
  std::string cmd = "cd '" + kData + "/" + c.dir + "' && '" + kTool + "' " + Args(c) + " " + mode +
                    " '" + scratch / "set" + "' '" + c.name + ".c' >'" + scratch / "out" + "' 2>'" +
                    scratch / "err" + "'";
  int rc = std::system(cmd.c_str());
  SetRun run{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(scratch / "out"),
             std::regex_replace(ReadFile(scratch / "err"), std::regex("\x1b\\[[0-9;]*m"), ""), {}};
  if (std::filesystem::exists(scratch / "set")) {
    for (const auto &entry : std::filesystem::directory_iterator(scratch / "set")) {
      run.files[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
  }
  return run;
}

std::string Shown(const SetRun &run) {
  std::string text = run.out + "--- status " + std::to_string(run.status) + "\n" + run.err;
  for (const auto &[name, content] : run.files) text += "==> " + name + " <==\n" + content;
  return text;
}

// ---- The verdicts printed and the obligations of the files ----------------

// Kinds as the report words them and as the names spell them.
const std::vector<std::pair<std::string, std::string>> kKinds = {
    {"safety", "safety"},
    {"entailment", "entail"},
    {"return_entailment", "return"},
    {"partial_solve", "partial_solve"},
    {"which_implies", "which_implies"}};

struct Verdicts {
  std::vector<std::string> functions;
  std::map<std::string, int> proved, manual;  // "f kind"
  std::map<std::string, int> derivations;     // by function
  std::map<std::string, int> asm_obligations;  // by function: two per invocation
};

Verdicts ReadVerdicts(const std::string &out) {
  Verdicts v;
  static const std::regex kFunction("^function (\\w+): \\w+$");
  static const std::regex kItem("^(proved|manual) (\\w+) .*$");
  static const std::regex kDerivation("^derivation (\\w+): .*$");
  static const std::regex kCounts("^safety .* asm ([0-9]+)$");
  std::string current;
  for (const std::string &line : lean_structure::Lines(out)) {
    std::smatch m;
    if (std::regex_match(line, m, kFunction)) {
      current = m[1];
      v.functions.push_back(current);
    } else if (std::regex_match(line, m, kItem)) {
      (m[1] == "proved" ? v.proved : v.manual)[current + " " + m[2].str()]++;
    } else if (std::regex_match(line, m, kDerivation)) {
      v.derivations[m[1]]++;
    } else if (std::regex_match(line, m, kCounts)) {
      v.asm_obligations[current] = std::stoi(m[1]);
    }
  }
  return v;
}

// Where the obligation names of one function and kind stand.
struct Placed {
  std::map<std::string, int> autos, manuals;  // "f kind" -> count
  std::map<std::string, int> auto_derivations, manual_derivations;
  std::map<std::string, int> auto_asm, manual_asm, pending_asm;  // by function
  std::vector<std::string> unknown;
};

// The function of an asm invocation's name ("f_asm_u3_call4", with or
// without "_block"); "" when it is none.
std::string AsmFunctionOf(const Verdicts &v, const std::string &name) {
  static const std::regex kInvocation("(\\w+)_asm_u[0-9]+_call[0-9]+(_block)?");
  std::smatch m;
  if (!std::regex_match(name, m, kInvocation)) return "";
  for (const std::string &f : v.functions) {
    if (f == m[1]) return f;
  }
  return "";
}

// The function and kind of a condition name; "" when it is none of them.
std::string KeyOf(const Verdicts &v, const std::string &name) {
  std::string best;
  for (const std::string &f : v.functions) {
    for (const auto &[word, spelled] : kKinds) {
      std::string prefix = f + "_" + spelled + "_wit_";
      if (name.compare(0, prefix.size(), prefix) == 0 && prefix.size() > best.size()) {
        best = f + " " + word;
      }
    }
  }
  return best;
}

std::string DerivationOf(const Verdicts &v, const std::string &name) {
  for (const std::string &f : v.functions) {
    if (name.compare(0, f.size() + 1, f + "_") == 0 && name.find("_entail_", f.size()) != std::string::npos &&
        name.find("_wit_") == std::string::npos) {
      return f;
    }
  }
  return "";
}

void Place(const Verdicts &v, const std::vector<std::string> &names, bool automatic, Placed *p) {
  for (const std::string &n : names) {
    if (std::string f = AsmFunctionOf(v, n); !f.empty()) {
      (automatic ? p->auto_asm : p->manual_asm)[f]++;
      continue;
    }
    std::string key = KeyOf(v, n);
    bool partial = key.size() > 13 && key.compare(key.size() - 13, 13, "partial_solve") == 0;
    bool pure = n.size() > 5 && n.compare(n.size() - 5, 5, "_pure") == 0;
    if (!key.empty()) {
      // A partial solve's implication stands in the automatic file; its pure
      // part carries the verdict (in the automatic file only when proved).
      if (partial && automatic && pure) continue;
      (automatic ? p->autos : p->manuals)[key]++;
    } else if (std::string f = DerivationOf(v, n); !f.empty()) {
      (automatic ? p->auto_derivations : p->manual_derivations)[f]++;
    } else {
      p->unknown.push_back(n);
    }
  }
}

// What disagrees between the files and the verdicts printed; empty when
// they agree. pending names the asm invocations the goal file notes as
// pending instead of writing their block.
std::vector<std::string> CheckAgainstVerdicts(const std::string &out,
                                              const std::vector<std::string> &auto_names,
                                              const std::vector<std::string> &manual_names,
                                              const std::vector<std::string> &pending = {}) {
  Verdicts v = ReadVerdicts(out);
  Placed p;
  Place(v, auto_names, true, &p);
  Place(v, manual_names, false, &p);
  for (const std::string &n : pending) {
    std::string f = AsmFunctionOf(v, n);
    if (f.empty()) p.unknown.push_back(n);
    p.pending_asm[f]++;
  }
  std::vector<std::string> problems;
  for (const std::string &n : p.unknown) problems.push_back("no function or kind: " + n);
  auto expect = [&](const std::string &what, int found, int wanted) {
    if (found != wanted) {
      problems.push_back(what + ": " + std::to_string(found) + " in the file, " +
                         std::to_string(wanted) + " reported");
    }
  };
  for (const std::string &f : v.functions) {
    for (const auto &[word, spelled] : kKinds) {
      std::string key = f + " " + word;
      // Every partial solve is an implication in the automatic file; its
      // pure part carries the verdict.
      expect("automatic " + key, p.autos[key],
             word == "partial_solve" ? v.proved[key] + v.manual[key] : v.proved[key]);
      expect("manual " + key, p.manuals[key], v.manual[key]);
    }
    expect("automatic derivations of " + f, p.auto_derivations[f], 0);
    expect("manual derivations of " + f, p.manual_derivations[f], v.derivations[f]);
    // Each invocation's program conditions are the user's, or pending.
    expect("automatic asm blocks of " + f, p.auto_asm[f], 0);
    expect("asm invocations of " + f, p.manual_asm[f] + p.pending_asm[f], v.asm_obligations[f] / 2);
  }
  return problems;
}

// ---- Coq ----------------------------------------------------------------

// The lemmas that stand for an obligation: admitted ones and asm blocks.
std::vector<std::string> CoqObligationLemmas(const std::string &text) {
  std::vector<std::string> names;
  for (const std::string &n : CoqSetMatches(text, "Lemma proof_of_(\\w+) : \\w+\\.\nProof\\. \\w+\\.")) {
    if (CoqLemmaKindOf(n) != CoqLemmaKind::kSplitGoal) names.push_back(n);
  }
  return names;
}

// A failed run leaves nothing; it is a fault unless the case expects it or
// the case's golden pins it. True when the set is there to check.
bool WroteSet(const Case &c, const SetRun &run, bool golden) {
  if (run.status != 1) return true;
  EXPECT_TRUE(run.files.empty()) << "a failed run left files";
  if (!golden) {
    EXPECT_FALSE(case_options::ExpectsFiles(case_options::Read(kData + "/" + c.dir, c.name)))
        << "the run failed where the case expects files:\n" << run.out << run.err;
  }
  return false;
}

void CheckSeparateCells(const SetRun &run, separate_cells::Language lang) {
  for (const auto &[name, text] : run.files) {
    EXPECT_EQ(separate_cells::Check(text, lang), std::vector<std::string>()) << name;
  }
}

void CheckCoqSet(const Case &c, const SetRun &run, bool golden) {
  if (!WroteSet(c, run, golden)) return;
  CheckSeparateCells(run, separate_cells::Language::kCoq);
  const std::string stem = c.name;
  std::set<std::string> expected = {stem + "_goal.v", stem + "_proof_auto.v", stem + "_proof_manual.v",
                                    stem + "_goal_check.v"};
  if (run.files.count(stem + "_def.v") != 0) {
    expected.insert(stem + "_def.v");
    EXPECT_NE(run.files.at(stem + "_goal.v").find("Require Import " + stem + "_def.\n"),
              std::string::npos)
        << "the heap-model file is imported";
  }
  std::set<std::string> written;
  for (const auto &[name, text] : run.files) written.insert(name);
  ASSERT_EQ(written, expected);
  const std::string &goal = run.files.at(stem + "_goal.v");
  const std::string &autos = run.files.at(stem + "_proof_auto.v");
  const std::string &manual = run.files.at(stem + "_proof_manual.v");
  CoqSetCheckAcrossFiles(goal, autos, manual);
  // The check module includes both proof files: no name may be defined in
  // both (an Extern Coq definition included twice).
  for (const std::string &name : CoqSetMatches(autos, "\\n *Definition (\\w+)")) {
    EXPECT_EQ(manual.find("Definition " + name + " "), std::string::npos) << name;
  }
  EXPECT_EQ(CheckAgainstVerdicts(run.out, CoqObligationLemmas(autos), CoqObligationLemmas(manual),
                                 CoqSetMatches(goal, "\\(\\* (\\w+): program VCs pending")),
            std::vector<std::string>());
}

// ---- Lean ---------------------------------------------------------------

std::vector<std::string> LeanTheorems(const std::string &text) {
  return CoqSetMatches(text, "\\ntheorem proof_of_([^ ]+) : ");
}

void CheckLeanSet(const Case &c, const SetRun &run, bool golden) {
  if (!WroteSet(c, run, golden)) return;
  CheckSeparateCells(run, separate_cells::Language::kLean);
  const std::string stem = c.name;
  std::set<std::string> written;
  for (const auto &[name, text] : run.files) written.insert(name);
  ASSERT_EQ(written, (std::set<std::string>{stem + "_goal.lean", stem + "_goal_check.lean",
                                            stem + "_proof_auto.lean", stem + "_proof_manual.lean"}));
  std::string args = Args(c);
  std::smatch m;
  std::string prefix;
  if (std::regex_search(args, m, std::regex("--lean-logic-path (\\S+)"))) prefix = m[1].str() + ".";
  LeanFileSet set{run.files.at(stem + "_goal.lean"),       run.files.at(stem + "_goal_check.lean"),
                  run.files.at(stem + "_proof_auto.lean"), run.files.at(stem + "_proof_manual.lean"),
                  prefix + stem + "_goal",                 prefix + stem + "_proof_auto",
                  prefix + stem + "_proof_manual"};
  EXPECT_EQ(lean_structure::Check(set), std::vector<std::string>());
  EXPECT_EQ(CheckAgainstVerdicts(run.out, LeanTheorems(set.autos), LeanTheorems(set.manual),
                                 CoqSetMatches(set.goal, "\\n-- (\\w+): program VCs pending")),
            std::vector<std::string>());
}

// ---- The tests ------------------------------------------------------------

// One test per language and case, so that the corpus spreads over the
// program's shards however many cases it holds.
class ProofFileCorpusTest : public testing::TestWithParam<std::tuple<const char *, Case>> {
 protected:
  std::string language() const { return std::get<0>(GetParam()); }
  bool coq() const { return language() == "coq"; }
  std::string mode() const { return coq() ? "--coq-output-dir" : "--lean-output-dir"; }
};

bool Listed(const Case &c) {
  for (const Case &g : GoldenCases()) {
    if (g.dir == c.dir && g.name == c.name) return true;
  }
  return false;
}

// One run per case and language: the golden of a listed case, then the
// checks every set must pass.
TEST_P(ProofFileCorpusTest, SetHangsTogetherAndMatchesTheVerdicts) {
  const Case &c = std::get<1>(GetParam());
  SetRun run = RunSet(c, mode());
  const bool golden = Listed(c);
  if (golden) {
    std::string golden = kCases + "/" + c.name + "." + language() + ".golden";
    if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << Shown(run);
    EXPECT_EQ(Shown(run), ReadFile(golden));
  }
  if (coq()) {
    CheckCoqSet(c, run, golden);
  } else {
    CheckLeanSet(c, run, golden);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProofFileCorpusTest,
    testing::Combine(testing::Values("coq", "lean"), testing::ValuesIn(AllCases())),
    [](const testing::TestParamInfo<std::tuple<const char *, Case>> &info) {
      // Case names are unique across both folders (as golden.list needs).
      return (std::string(std::get<0>(info.param)) == "coq" ? "Coq_" : "Lean_") +
             std::get<1>(info.param).name;
    });

// Every listed golden names a case of the corpus, and most cases are
// expected to write a set (a corpus of failing runs would check no file).
TEST(ProofFileCorpusListTest, EveryListedCaseIsInTheCorpusAndMostWriteASet) {
  std::set<std::string> all;
  int written = 0;
  for (const Case &c : AllCases()) {
    all.insert(c.dir + "/" + c.name);
    if (case_options::ExpectsFiles(case_options::Read(kData + "/" + c.dir, c.name))) written++;
  }
  const std::vector<Case> goldens = GoldenCases();
  ASSERT_FALSE(goldens.empty());
  for (const Case &g : goldens) EXPECT_EQ(all.count(g.dir + "/" + g.name), 1u) << g.dir << "/" << g.name;
  EXPECT_GT(written, 20);
}

// The checks themselves: a set whose files disagree with its verdicts is
// caught, whichever way the obligation moved.
TEST(ProofFileVerdictCheckTest, CatchesAMisplacedObligation) {
  const std::string out =
      "function f: unproved\n"
      "safety 0/0 entailment 0/0 return_entailment 0/1 partial_solve 1/2 which_implies 0/0 asm 0\n"
      "manual return_entailment a.c:3: Cannot automatically prove that a return path satisfies the "
      "postcondition.\n"
      "proved partial_solve a.c:2\n"
      "manual partial_solve a.c:2: Cannot automatically complete a partial assertion.\n"
      "derivation f: lo <= hi: manual spec_entailment line 1: x\n";
  const std::vector<std::string> autos = {"f_partial_solve_wit_1", "f_partial_solve_wit_2",
                                          "f_partial_solve_wit_2_pure"};
  const std::vector<std::string> manual = {"f_return_wit_1", "f_partial_solve_wit_1_pure",
                                           "f_hi_entail_lo"};
  EXPECT_EQ(CheckAgainstVerdicts(out, autos, manual), std::vector<std::string>());
  struct Row {
    const char *what;
    std::vector<std::string> autos, manual;
  };
  const Row rows[] = {
      {"unproved return in the automatic file", {"f_return_wit_1", "f_partial_solve_wit_1",
        "f_partial_solve_wit_2", "f_partial_solve_wit_2_pure"},
       {"f_partial_solve_wit_1_pure", "f_hi_entail_lo"}},
      {"return obligation missing", {"f_partial_solve_wit_1", "f_partial_solve_wit_2"},
       {"f_partial_solve_wit_1_pure", "f_hi_entail_lo"}},
      {"unproved pure part in the automatic file",
       {"f_partial_solve_wit_1", "f_partial_solve_wit_2", "f_partial_solve_wit_1_pure"},
       {"f_return_wit_1", "f_hi_entail_lo"}},
      {"derivation in the automatic file",
       {"f_partial_solve_wit_1", "f_partial_solve_wit_2", "f_hi_entail_lo"},
       {"f_return_wit_1", "f_partial_solve_wit_1_pure"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(CheckAgainstVerdicts(out, row.autos, row.manual).empty());
  }
  // Two asm invocations: one block for the user, one pending note.
  const std::string with_asm =
      "function g: unproved\n"
      "safety 0/0 entailment 0/0 return_entailment 0/0 partial_solve 0/0 which_implies 0/0 asm 4\n";
  const std::vector<std::string> block = {"g_asm_u1_call2_block"}, pending = {"g_asm_u1_call3"};
  EXPECT_EQ(CheckAgainstVerdicts(with_asm, {}, block, pending), std::vector<std::string>());
  EXPECT_FALSE(CheckAgainstVerdicts(with_asm, block, {}, pending).empty()) << "block in the automatic file";
  EXPECT_FALSE(CheckAgainstVerdicts(with_asm, {}, {}, pending).empty()) << "block missing";
  EXPECT_FALSE(CheckAgainstVerdicts(with_asm, {}, {"g_asm_u1_call2_block", "g_asm_u1_call3_block"},
                                    pending)
                   .empty())
      << "invocation both written and pending";
}

// ---- One obligation at a time --------------------------------------------

// Each output's verdicts of one function, per kind, in the report's order,
// which the proof files' numbering follows ('+' proved, '-' manual).
using KindVerdicts = std::map<std::string, std::string>;

KindVerdicts TextVerdicts(const std::string &out, std::map<std::string, std::vector<int>> *manual_lines) {
  KindVerdicts v;
  static const std::regex kItem("^(proved|manual) (\\w+) [^:]+:([0-9]+)(: .*)?$");
  for (const std::string &line : lean_structure::Lines(out)) {
    std::smatch m;
    if (!std::regex_match(line, m, kItem)) continue;
    v[m[2]] += m[1] == "proved" ? '+' : '-';
    if (m[1] == "manual") (*manual_lines)[m[2]].push_back(std::stoi(m[3]));
  }
  return v;
}

// The text of the JSON array that opens at text[open], brackets inside
// strings skipped.
std::string JsonArrayAt(const std::string &text, size_t open) {
  int depth = 0;
  bool quoted = false;
  for (size_t i = open; i < text.size(); i++) {
    char c = text[i];
    if (quoted) {
      if (c == '\\') i++;
      else if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      depth++;
    } else if (c == ']' && --depth == 0) {
      return text.substr(open, i + 1 - open);
    }
  }
  return "";
}

// Each kind's counts and the lines of its manual obligations, in order.
struct JsonKind {
  int total = 0, auto_solved = 0;
  std::vector<int> manual_lines;
};

std::map<std::string, JsonKind> JsonKinds(const std::string &json) {
  std::map<std::string, JsonKind> kinds;
  static const std::regex kGroup(
      "\"(\\w+)\": \\{\\s*\"total\": ([0-9]+),\\s*\"auto_solved\": ([0-9]+),\\s*"
      "\"manual_obligations\": ");
  static const std::regex kLine("\"location\": \\{\\s*\"file\": \"[^\"]*\",\\s*\"line\": ([0-9]+)");
  for (std::sregex_iterator it(json.begin(), json.end(), kGroup), end; it != end; ++it) {
    JsonKind &k = kinds[(*it)[1]];
    k.total = std::stoi((*it)[2]);
    k.auto_solved = std::stoi((*it)[3]);
    std::string list = JsonArrayAt(json, static_cast<size_t>(it->position() + it->length()));
    for (std::sregex_iterator l(list.begin(), list.end(), kLine); l != end; ++l) {
      k.manual_lines.push_back(std::stoi((*l)[1]));
    }
  }
  return kinds;
}

// The verdicts the proof files give, per kind in the order of their numbers
// (witness, then source). A partial solve's pure part carries its verdict.
KindVerdicts FileVerdicts(const std::string &function, const std::vector<std::string> &autos,
                          const std::vector<std::string> &manual) {
  static const std::map<std::string, std::string> kWords = {
      {"safety", "safety"}, {"entail", "entailment"}, {"return", "return_entailment"},
      {"partial_solve", "partial_solve"}, {"which_implies", "which_implies"}};
  const std::regex name(function + "_(safety|entail|return|partial_solve|which_implies)_wit_([0-9]+)"
                                    "(?:_([0-9]+))?(?:_[A-Za-z]\\w*?)??(_pure)?");
  std::map<std::string, std::map<std::pair<int, int>, char>> numbered;
  std::map<std::pair<int, int>, bool> has_pure;
  for (bool automatic : {true, false}) {
    for (const std::string &n : automatic ? autos : manual) {
      std::smatch m;
      if (!std::regex_match(n, m, name)) {
        ADD_FAILURE() << "not an obligation of " << function << ": " << n;
        continue;
      }
      const std::string kind = kWords.at(m[1]);
      const std::pair<int, int> at = {std::stoi(m[2]), m[3].matched ? std::stoi(m[3]) : 0};
      if (kind == "partial_solve" && !m[4].matched) {
        numbered[kind].emplace(at, '+');  // the implication; its pure part decides
        continue;
      }
      numbered[kind][at] = automatic ? '+' : '-';
    }
  }
  KindVerdicts v;
  for (const auto &[kind, items] : numbered) {
    for (const auto &[at, verdict] : items) v[kind] += verdict;
  }
  return v;
}

// A loop whose body branches gives the invariant one step per branch. Each
// step is its own obligation: when the else step breaks the invariant, the
// then step is still proved, and the text, the JSON report, the Coq files
// and the Lean files all name the same steps proved and the same manual.
TEST(ProofFileAgreementTest, EveryOutputNamesTheSameObligationsProved) {
  struct Row {
    const char *name;
    const char *entailments;  // the then step, the else step, the entry
    int status;
  };
  const Row rows[] = {
      {"loop_branch_steps", "+++", 0},
      {"loop_branch_steps_else_too_big", "+-+", 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Case c{"verify_cases", row.name};
    testrun::ScratchDir scratch;
    const std::string file = kData + "/verify_cases/" + row.name + ".c";
    testrun::Result text = testrun::RunProgram({kTool, file}, scratch.path);
    testrun::Result json = testrun::RunProgram({kTool, "--json", file}, scratch.path);
    ASSERT_EQ(text.status, row.status) << text.out << text.err;
    ASSERT_EQ(json.status, row.status) << json.out << json.err;
    std::map<std::string, std::vector<int>> manual_lines;
    const KindVerdicts said = TextVerdicts(text.out, &manual_lines);
    EXPECT_EQ(said.at("entailment"), row.entailments) << text.out;
    for (const auto &[kind, k] : JsonKinds(json.out)) {
      SCOPED_TRACE("JSON " + kind);
      const std::string verdicts = said.count(kind) != 0 ? said.at(kind) : "";
      EXPECT_EQ(k.total, static_cast<int>(verdicts.size()));
      EXPECT_EQ(k.auto_solved, static_cast<int>(std::count(verdicts.begin(), verdicts.end(), '+')));
      EXPECT_EQ(k.manual_lines, manual_lines[kind]);
    }
    const SetRun coq = RunSet(c, "--coq-output-dir");
    const SetRun lean = RunSet(c, "--lean-output-dir");
    ASSERT_EQ(coq.status, row.status) << coq.err;
    ASSERT_EQ(lean.status, row.status) << lean.err;
    const std::string stem = row.name;
    EXPECT_EQ(FileVerdicts("f", CoqObligationLemmas(coq.files.at(stem + "_proof_auto.v")),
                           CoqObligationLemmas(coq.files.at(stem + "_proof_manual.v"))),
              said)
        << "Coq";
    EXPECT_EQ(FileVerdicts("f", LeanTheorems(lean.files.at(stem + "_proof_auto.lean")),
                           LeanTheorems(lean.files.at(stem + "_proof_manual.lean"))),
              said)
        << "Lean";
  }
}

// The address check itself, on the shapes the writers print: cells, and a
// function's item (its code at its address).
TEST(SeparateCellsCheckTest, FindsTwoCellsAtOneProgramAddress) {
  using separate_cells::Language;
  struct Row {
    const char *what;
    Language lang;
    const char *text;
    bool flagged;
  };
  const Row rows[] = {
      {"hidden parameter written at its name", Language::kCoq,
       "Definition f_wit :=\nforall (x: Z) ,\n  ((( &( \"x\" ) )) # Int  |-> 5)\n"
       "  **  ((( &( \"x\" ) )) # Int  |-> x)\n|--\n  “ (5 >= z) ”\n.\n",
       true},
      {"hidden parameter at its own address", Language::kCoq,
       "Definition f_wit :=\nforall (x: Z) ,\n  ((( &( \"x#2\" ) )) # Int  |-> 5)\n"
       "  **  ((( &( \"x\" ) )) # Int  |-> x)\n|--\n  “ (5 >= z) ”\n.\n",
       false},
      {"undefined cell and cell", Language::kCoq,
       "Definition f_wit :=\n  ((( &( \"x\" ) )) # Int  |->_)\n  **  ((( &( \"x\" ) )) # Int  |-> x)\n"
       "|--\n  TT && emp\n.\n",
       true},
      {"second disjunct's left side", Language::kCoq,
       "Definition f_wit :=\n(\nforall (x: Z) ,\n  ((( &( \"x\" ) )) # Int  |-> x)\n|--\n"
       "  ((( &( \"x\" ) )) # Int  |-> x)\n) \\/\n(\nforall (x: Z) (PreH1 : (x <= INT_MAX)),\n"
       "  ((( &( \"y\" ) )) # Int  |-> 1)\n  **  ((( &( \"x\" ) )) # Int  |-> 1)\n"
       "  **  ((( &( \"y\" ) )) # Int  |-> x)\n|--\n  TT && emp\n).\n",
       true},
      {"one address on both sides and in both disjuncts", Language::kCoq,
       "Definition f_wit :=\n(\nforall (x: Z) ,\n  ((( &( \"x\" ) )) # Int  |-> x)\n|--\n"
       "  ((( &( \"x\" ) )) # Int  |-> x)\n) \\/\n(\nforall (x: Z) ,\n"
       "  ((( &( \"x\" ) )) # Int  |-> x)\n|--\n  ((( &( \"x\" ) )) # Int  |-> x)\n).\n",
       false},
      {"one field twice", Language::kCoq,
       "Definition f_wit :=\n  ((&(( &( \"s\" ) )->ₛ \"a\")) # Int  |-> 1)\n"
       "  **  ((&(( &( \"s\" ) )->ₛ \"a\")) # Int  |-> 2)\n|--\n  TT && emp\n.\n",
       true},
      {"two fields", Language::kCoq,
       "Definition f_wit :=\n  ((&(( &( \"s\" ) )->ₛ \"a\")) # Int  |-> 1)\n"
       "  **  ((&(( &( \"s\" ) )->ₛ \"b\")) # Int  |-> 2)\n|--\n  TT && emp\n.\n",
       false},
      {"inside an EX and a nested run", Language::kCoq,
       "Definition f_wit :=\n  TT && emp\n|--\n  (EX (v: Z) ,\n  (“ (v = 1) ” && (((( &( \"x\" ) )) # Int  |-> v)"
       " ** ((( &( \"y\" ) )) # Int  |-> v)))\n  **  ((( &( \"x\" ) )) # Int  |-> 1))\n.\n",
       true},
      {"a cell and the wand that gives it back", Language::kCoq,
       "Definition f_wit :=\n  TT && emp\n|-- ((* i1 movl (a) *) ((( &( \"r\" ) )) # Int |->_) ** "
       "(((( &( \"r\" ) )) # Int |-> (1)) -* (  (“ (a >= b) ” && ((( &( \"r\" ) )) # Int |-> 1)))))\n.\n",
       false},
      {"the two branches of a disjunction", Language::kCoq,
       "Definition f_wit :=\n  TT && emp\n|--\n  (((( &( \"x\" ) )) # Int  |-> 1)) ||   "
       "(((( &( \"x\" ) )) # Int  |-> 2))\n.\n",
       false},
      {"a cell both branches of a disjunction own, and the cell again", Language::kCoq,
       "Definition f_wit :=\n  TT && emp\n|--\n  ((((( &( \"x\" ) )) # Int  |-> 1)) || "
       "(((( &( \"x\" ) )) # Int  |-> 2) ** ((( &( \"y\" ) )) # Int  |-> 2)))\n"
       "  **  ((( &( \"x\" ) )) # Int  |-> 3)\n.\n",
       true},
      {"a cell one branch of a disjunction owns, and the cell again", Language::kCoq,
       "Definition f_wit :=\n  TT && emp\n|--\n  ((((( &( \"x\" ) )) # Int  |-> 1)) || "
       "(((( &( \"y\" ) )) # Int  |-> 2)))\n  **  ((( &( \"x\" ) )) # Int  |-> 3)\n.\n",
       false},
      {"a symbolic address twice", Language::kCoq,
       "Definition f_wit :=\n  ((p) # Int  |-> 1)\n  **  ((p) # Int  |-> 2)\n|--\n  TT && emp\n.\n",
       false},
      {"two statements", Language::kCoq,
       "Definition f_wit_1 :=\n  ((( &( \"x\" ) )) # Int  |-> 1)\n|--\n  TT && emp\n.\n\n"
       "Definition f_wit_2 :=\n  ((( &( \"x\" ) )) # Int  |-> 1)\n|--\n  TT && emp\n.\n",
       false},
      {"Lean: hidden parameter written at its name", Language::kLean,
       "noncomputable def f_wit : Prop :=\n  forall (x : Int) ,\n  ((( &( \"x\" ) )) # Int |-> (5))\n"
       "  -- a comment (\n  ** ((( &( \"x\" ) )) # Int |-> (x))\n|--\n  “ (5 >= z) ”\n",
       true},
      {"Lean: EX binders and a comment", Language::kLean,
       "noncomputable def f_wit : Prop :=\n  TT && emp\n|--\n  EX p : Int, EX q : Int,\n"
       "  /- i1 ( -/ ((( &( \"x\" ) )) # Int |-> (p))\n  ** ((( &( \"x\" ) )) # Int |-> (q))\n",
       true},
      {"a parameter's cell at its function's address", Language::kCoq,
       "Definition k_wit :=\n  (func_ptr_spec ( &( \"k\" ) ) Specs.k.default)\n"
       "  **  ((( &( \"k\" ) )) # Int  |-> k)\n|--\n  TT && emp\n.\n",
       true},
      {"a parameter's cell beside its function's contract", Language::kCoq,
       "Definition k_wit :=\n  ((( &( \"k\" ) )) # Int  |-> k)\n  **  (func_ptr_spec ( &( \"k\" ) ) "
       "(fun F =>\n  (EX (v: Z) , ((( &( \"v\" ) )) # Int  |-> v)) ** (F 0)))\n|--\n  TT && emp\n.\n",
       true},
      {"a parameter at its own address beside its function", Language::kCoq,
       "Definition k_wit :=\n  (func_ptr_spec ( &( \"k\" ) ) Specs.k.default)\n"
       "  **  ((( &( \"k#2\" ) )) # Int  |-> k)\n|--\n  TT && emp\n.\n",
       false},
      {"one function's contract twice", Language::kCoq,
       "Definition k_wit :=\n  (func_ptr_spec ( &( \"k\" ) ) Specs.k.default)\n"
       "  **  (func_ptr_spec ( &( \"k\" ) ) Specs.k.default)\n|--\n  TT && emp\n.\n",
       false},
      {"a function at a symbolic address", Language::kCoq,
       "Definition k_wit :=\n  (func_ptr_spec (p) Specs.k.default)\n  **  ((p) # Int  |-> 1)\n"
       "|--\n  TT && emp\n.\n",
       false},
      {"a word that only ends like the function item", Language::kCoq,
       "Definition k_wit :=\n  (my_func_ptr_spec ( &( \"k\" ) ) Specs.k.default)\n"
       "  **  ((( &( \"k\" ) )) # Int  |-> k)\n|--\n  TT && emp\n.\n",
       false},
      {"Lean: a local's cell at its function's address", Language::kLean,
       "noncomputable def m_wit : Prop :=\n  ((( &( \"m\" ) )) # Int |-> (x))\n"
       "  ** (Lib.func_ptr_spec ( &( \"m\" ) ) Specs.m.default)\n|--\n  TT && emp\n",
       true},
      {"Lean: a local at its own address beside its function", Language::kLean,
       "noncomputable def m_wit : Prop :=\n  ((( &( \"m#2\" ) )) # Int |-> (x))\n"
       "  ** (Lib.func_ptr_spec ( &( \"m\" ) ) Specs.m.default)\n|--\n  TT && emp\n",
       false},
      {"Lean: hidden parameter at its own address", Language::kLean,
       "noncomputable def f_wit : Prop :=\n  forall (x : Int) ,\n  ((( &( \"x#2\" ) )) # Int |-> (5))\n"
       "  ** ((( &( \"x\" ) )) # Int |-> (x))\n|--\n  “ (5 >= z) ”\n",
       false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(!separate_cells::Check(row.text, row.lang).empty(), row.flagged);
  }
}

}  // namespace

namespace {

// Strategy soundness generation through tool_verify: a user strategy file's
// trio is written before the program's files, which import it (from the
// logical path -slp gives its folder), include its module type in
// VC_Correct and its proofs in the check module; built-in texts get their
// trios in the built-in folder and never reach the program's files.
TEST(ProofFileStrategyTest, UserStrategyFileTrioIsImportedAndIncluded) {
  const std::string cases = kData + "/branch_cases";
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "-slp" : "no folder map");
    testrun::ScratchDir scratch;
    std::string cmd = "cd '" + cases + "' && '" + kTool + "' --strategy-soundness-dir '" +
                      scratch / "sound" + "' --builtin-soundness-dir '" + scratch / "builtin" +
                      "' --coq-output-dir '" + scratch / "coq" + "'" +
                      (mapped ? " -slp '" + cases + "' Orvo.Rules" : std::string()) +
                      " do.c >'" + scratch / "out" + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(scratch / "out");
    for (const char *f : {"do_strategy_goal.v", "do_strategy_proof.v", "do_strategy_goal_check.v"}) {
      EXPECT_TRUE(std::filesystem::exists(scratch / "sound/" + f)) << f;
    }
    for (const char *t : {"common", "string_literal"}) {
      EXPECT_TRUE(std::filesystem::exists(scratch / "builtin/" + std::string(t) + "_strategy_goal.v")) << t;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "builtin/do_strategy_goal.v"));
    std::string goal = ReadFile(scratch / "coq/do_goal.v");
    std::string check = ReadFile(scratch / "coq/do_goal_check.v");
    const std::string from = mapped ? "From Orvo.Rules " : "";
    EXPECT_NE(goal.find("Local Open Scope kyt.\n" + from + "Require Import do_strategy_goal.\n" + from +
                        "Require Import do_strategy_proof.\n\n"),
              std::string::npos)
        << goal;
    EXPECT_NE(goal.find("Module Type VC_Correct.\n\nInclude do_Strategy_Correct.\n\n"), std::string::npos)
        << goal;
    EXPECT_NE(check.find("Module VC_Correctness : VC_Correct.\n  Include do_strategy_proof.\n"
                         "  Include do_proof_auto.\n"),
              std::string::npos)
        << check;
    for (const std::string &text : {goal, check, ReadFile(scratch / "coq/do_proof_auto.v"),
                                    ReadFile(scratch / "coq/do_proof_manual.v")}) {
      EXPECT_EQ(text.find("common_"), std::string::npos);
      EXPECT_EQ(text.find("string_literal"), std::string::npos);
    }
  }
  // Lean mode writes the Lean trio; without the option nothing is written
  // and the program's files import nothing.
  testrun::ScratchDir scratch;
  std::string cmd = "cd '" + cases + "' && '" + kTool + "' --strategy-soundness-dir '" +
                    scratch / "sound" + "' --lean-output-dir '" + scratch / "lean" + "' do.c >'" +
                    scratch / "out" + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(scratch / "out");
  EXPECT_FALSE(std::filesystem::exists(scratch / "sound/do_strategy_goal.v"));
  bool lean_trio = false;
  for (const auto &entry : std::filesystem::directory_iterator(scratch / "sound")) {
    if (entry.path().extension() == ".lean") lean_trio = true;
  }
  EXPECT_TRUE(lean_trio);
  cmd = "cd '" + cases + "' && '" + kTool + "' --coq-output-dir '" + scratch / "plain" + "' do.c >'" +
        scratch / "out" + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(scratch / "out");
  EXPECT_EQ(ReadFile(scratch / "plain/do_goal.v").find("strategy"), std::string::npos);
}

}  // namespace
