// Proof files as a user lives with them: runs of tool_verify into a folder
// that already holds the files of an earlier run, of an edited program or of
// a file name Coq cannot take.
//
// - In JSON mode standard output is the report alone, also when the rerun
//   keeps the manual file; the warning is one of the report's diagnostics.
// - The Auto-VC-Checking report names the same obligations whether Coq
//   files, Lean files or none are written.
// - A Lean manual proof file edited by hand survives the next run (with the
//   Coq side's warning); the backup switch writes it anew and keeps the
//   edited one as a numbered backup.
// - A kept heap-model file that no longer matches the program's records is
//   named in a warning; the backup switch regenerates it with a backup.
// - A file name that is not a Coq identifier stops the run before anything
//   is written, naming --input-file-name; the names refused are those coqc
//   refuses.
// - Under strategy soundness generation a rule file whose stem is not an
//   identifier, or whose rules would be named as an earlier file's, stops the
//   run before anything is written, naming the files; rule files with names
//   of their own get a trio each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/verify_cases";
const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

using testrun::ReadFile;
using testrun::Result;
using testrun::ScratchDir;

Result Verify(const ScratchDir &scratch, std::vector<std::string> args) {
  args.insert(args.begin(), kTool);
  return testrun::RunProgram(args, scratch.path);
}

std::vector<std::string> Listing(const std::string &dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- A strict reader of JSON text (RFC 8259), enough to say whether
// standard output is one JSON value and nothing else. ----------------------

class JsonSyntax {
 public:
  explicit JsonSyntax(const std::string &text) : s_(text) {}
  // The whole text is one value, with white space around it at most.
  bool Whole() {
    Space();
    if (!Value(0)) return false;
    Space();
    return at_ == s_.size();
  }

 private:
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) at_++;
  }
  bool Eat(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) {
      at_++;
      return true;
    }
    return false;
  }
  bool Word(const char *word) {
    size_t n = strlen(word);
    if (s_.compare(at_, n, word) != 0) return false;
    at_ += n;
    return true;
  }
  bool String() {
    if (!Eat('"')) return false;
    while (at_ < s_.size() && s_[at_] != '"') {
      unsigned char c = static_cast<unsigned char>(s_[at_++]);
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (at_ >= s_.size()) return false;
      char e = s_[at_++];
      if (e == 'u') {
        for (int k = 0; k < 4; k++, at_++) {
          if (at_ >= s_.size() || !isxdigit(static_cast<unsigned char>(s_[at_]))) return false;
        }
      } else if (strchr("\"\\/bfnrt", e) == nullptr) {
        return false;
      }
    }
    return at_++ < s_.size();
  }
  bool Digits() {
    size_t start = at_;
    while (at_ < s_.size() && isdigit(static_cast<unsigned char>(s_[at_]))) at_++;
    return at_ > start;
  }
  bool Number() {
    if (at_ < s_.size() && s_[at_] == '-') at_++;
    if (at_ < s_.size() && s_[at_] == '0') {
      at_++;
    } else if (!Digits()) {
      return false;
    }
    if (at_ < s_.size() && s_[at_] == '.' && (++at_, !Digits())) return false;
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      at_++;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) at_++;
      if (!Digits()) return false;
    }
    return true;
  }
  bool Value(int depth) {
    if (depth > 200) return false;
    Space();
    if (at_ >= s_.size()) return false;
    char c = s_[at_];
    if (c == '"') return String();
    if (c == '{' || c == '[') {
      at_++;
      char close = c == '{' ? '}' : ']';
      if (Eat(close)) return true;
      do {
        if (c == '{' && !(String() && Eat(':'))) return false;
        if (!Value(depth + 1)) return false;
      } while (Eat(','));
      return Eat(close);
    }
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    return Number();
  }
  const std::string &s_;
  size_t at_ = 0;
};

TEST(JsonSyntaxTest, TellsOneValueFromAnythingElse) {
  struct Row {
    const char *text;
    bool json;
  };
  const Row rows[] = {
      {"{\"a\": [1, -2.5e3, true, null, \"x\\n\\u00e9\"]}\n", true},
      {"[]", true},
      {"Warning: manual proof file not updated.\n{}", false},
      {"{} {}", false},
      {"{\"a\": }", false},
      {"{\"a\" 1}", false},
      {"[1,]", false},
      {"\"tab\there\"", false},
      {"01", false},
      {"", false},
  };
  for (const Row &row : rows) EXPECT_EQ(JsonSyntax(row.text).Whole(), row.json) << row.text;
}

// ---- JSON output ----------------------------------------------------------

// The second run finds the manual file and keeps it; its warning goes into
// the report, and standard output stays one JSON value.
TEST(ProofFileRerunTest, JsonRerunIntoTheSameFolderPrintsTheReportAlone) {
  for (const char *mode : {"--coq-output-dir", "--lean-output-dir"}) {
    SCOPED_TRACE(mode);
    ScratchDir scratch;
    const std::string input = kCases + "/array_loop.c";
    std::string manual = scratch / (std::string("set/array_loop_proof_manual.") +
                                    (std::string(mode) == "--coq-output-dir" ? "v" : "lean"));
    Result first = Verify(scratch, {"--json", mode, scratch / "set", input});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_TRUE(JsonSyntax(first.out).Whole()) << first.out;
    Result again = Verify(scratch, {"--json", mode, scratch / "set", input});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(JsonSyntax(again.out).Whole()) << again.out;
    EXPECT_EQ(again.out.find("Warning:"), std::string::npos);
    EXPECT_EQ(again.err, "");
    EXPECT_NE(again.out.find("      \"severity\": \"warning\",\n      \"kind\": \"coq\",\n"
                             "      \"message\": \"manual proof file not updated. file open failed "
                             "or file already exists.\",\n      \"location\": {\n        \"file\": \"" +
                             manual + "\""),
              std::string::npos)
        << again.out;
    EXPECT_EQ(first.out.find("\"severity\": \"warning\""), std::string::npos);
    // In text output the same rerun says so on its own line.
    Result text = Verify(scratch, {mode, scratch / "set", input});
    EXPECT_NE(text.out.find("\nWarning: manual proof file not updated. file open failed or file "
                            "already exists.\nRESULT: proved\n"),
              std::string::npos)
        << text.out;
  }
}

// ---- The Auto-VC-Checking report --------------------------------------------

TEST(ProofFileRerunTest, AutoVcReportIsTheSameWithAnyProofFiles) {
  // A loop's checks, and calls (blocks with the callee's instantiation).
  for (const char *name : {"array_loop", "call_spec"}) {
    SCOPED_TRACE(name);
    ScratchDir scratch;
    const std::string input = kCases + "/" + name + ".c";
    std::string reports[3];
    const std::vector<std::vector<std::string>> modes = {
        {}, {"--coq-output-dir", scratch / "coq"}, {"--lean-output-dir", scratch / "lean"}};
    for (size_t k = 0; k < modes.size(); k++) {
      std::vector<std::string> args = modes[k];
      args.insert(args.end(), {"--auto-vc-report", scratch / "report", input});
      Result run = Verify(scratch, args);
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      reports[k] = ReadFile(scratch / "report");
    }
    const std::regex vc("\nVC: ");
    std::ptrdiff_t blocks = std::distance(
        std::sregex_iterator(reports[0].begin(), reports[0].end(), vc), std::sregex_iterator());
    EXPECT_EQ(blocks, std::string(name) == "array_loop" ? 7 : 5);
    EXPECT_EQ(reports[1], reports[0]) << "with Coq files";
    EXPECT_EQ(reports[2], reports[0]) << "with Lean files";
  }
}

// ---- The Lean manual proof file --------------------------------------------------

TEST(ProofFileRerunTest, LeanManualFileEditedByHandIsKept) {
  ScratchDir scratch;
  const std::string input = kCases + "/ptr_swap_wrong_ensure.c";
  const std::string manual = scratch / "set/ptr_swap_wrong_ensure_proof_manual.lean";
  Result first = Verify(scratch, {"--lean-output-dir", scratch / "set", input});
  ASSERT_EQ(first.status, 2) << first.out << first.err;
  EXPECT_EQ(first.out.find("Warning:"), std::string::npos);
  std::string written = ReadFile(manual);
  ASSERT_NE(written.find("  sorry\n"), std::string::npos);
  std::string edited = std::regex_replace(written, std::regex("  sorry\n"), "  simp_all\n");
  testrun::WriteFile(manual, edited);
  Result again = Verify(scratch, {"--lean-output-dir", scratch / "set", input});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.out.find("Warning: manual proof file not updated. file open failed or file already "
                           "exists.\n"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(ReadFile(manual), edited);
  // The backup switch writes it anew and keeps the user's text.
  Result backup = Verify(scratch, {"--gen-and-backup", "--lean-output-dir", scratch / "set", input});
  EXPECT_EQ(backup.status, 2);
  EXPECT_EQ(backup.out.find("Warning:"), std::string::npos) << backup.out;
  EXPECT_EQ(ReadFile(manual), written);
  EXPECT_EQ(ReadFile(scratch / "set/ptr_swap_wrong_ensure_proof_manual_backup1.lean"), edited);
}

// ---- The heap-model file ----------------------------------------------------------

// A record used by value; the second version turns the field read unsigned,
// which changes its cells from Int to UInt.
std::string RecordProgram(const char *field_type) {
  return std::string("struct pair {\n  ") + field_type +
         " a;\n  int b;\n};\n\n"
         "int first(struct pair p)\n"
         "  /*@ Require 0 <= p.a && p.a < 100\n"
         "      Ensure __return == p.a */\n"
         "{\n  return p.a;\n}\n";
}

TEST(ProofFileRerunTest, ChangedRecordIsNamedAndRegeneratedUnderBackup) {
  ScratchDir scratch;
  const std::string def = scratch / "set/rec_def.v";
  const std::string warning = "Warning: field definition file " + def +
                              " not updated: it differs from the one this run would write. Delete "
                              "it, or rerun with --gen-and-backup to write it anew and keep the old "
                              "one as a backup.\n";
  scratch.Put("rec.c", RecordProgram("int"));
  Result first = Verify(scratch, {"--coq-output-dir", scratch / "set", scratch / "rec.c"});
  ASSERT_NE(first.status, 1) << first.out << first.err;
  std::string signed_model = ReadFile(def);
  ASSERT_NE(signed_model.find("# Int  |->"), std::string::npos) << signed_model;
  // The same program again: the kept file is what this run would write.
  Result same = Verify(scratch, {"--coq-output-dir", scratch / "set", scratch / "rec.c"});
  EXPECT_EQ(same.out.find("field definition file"), std::string::npos) << same.out;
  // The edited program: kept, and said so.
  scratch.Put("rec.c", RecordProgram("unsigned int"));
  Result changed = Verify(scratch, {"--coq-output-dir", scratch / "set", scratch / "rec.c"});
  EXPECT_NE(changed.out.find(warning), std::string::npos) << changed.out;
  EXPECT_EQ(ReadFile(def), signed_model);
  EXPECT_NE(ReadFile(scratch / "set/rec_goal.v").find("UInt"), std::string::npos);
  // JSON output: the same warning is a diagnostic naming the file.
  Result json = Verify(scratch, {"--json", "--coq-output-dir", scratch / "set", scratch / "rec.c"});
  EXPECT_TRUE(JsonSyntax(json.out).Whole()) << json.out;
  EXPECT_NE(json.out.find("\"message\": \"field definition file " + def + " not updated"),
            std::string::npos)
      << json.out;
  // The backup switch writes it anew and keeps the old one.
  Result backup =
      Verify(scratch, {"--gen-and-backup", "--coq-output-dir", scratch / "set", scratch / "rec.c"});
  EXPECT_EQ(backup.out.find("field definition file"), std::string::npos) << backup.out;
  EXPECT_NE(ReadFile(def).find("# UInt  |->"), std::string::npos) << ReadFile(def);
  EXPECT_EQ(ReadFile(scratch / "set/rec_def_backup1.v"), signed_model);
  // A program without records leaves an existing heap-model file alone,
  // also under the backup switch.
  scratch.Put("rec.c", "int id(int x)\n  /*@ Require emp\n      Ensure __return == x */\n{\n  return x;\n}\n");
  std::string unsigned_model = ReadFile(def);
  Result none =
      Verify(scratch, {"--gen-and-backup", "--coq-output-dir", scratch / "set", scratch / "rec.c"});
  EXPECT_EQ(none.status, 0) << none.out << none.err;
  EXPECT_EQ(ReadFile(def), unsigned_model);
  EXPECT_FALSE(std::filesystem::exists(scratch / "set/rec_def_backup2.v"));
}

// ---- File names that are not Coq identifiers ------------------------------------------

TEST(ProofFileRerunTest, FileNameThatIsNotAnIdentifierStopsBeforeWriting) {
  for (const char *name : {"my-prog", "2prog"}) {
    SCOPED_TRACE(name);
    ScratchDir scratch;
    const std::string input = scratch / (std::string(name) + ".c");
    scratch.Put(std::string(name) + ".c", ReadFile(kCases + "/arith_add.c"));
    Result run = Verify(scratch, {"--coq-output-dir", scratch / "set", input});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "RESULT: failed\n");
    EXPECT_EQ(run.err, "fatal error: cannot write " + scratch / "set" + "/" + name + "_goal.v: \"" +
                           name +
                           "_goal\" is not a Coq identifier, so coqc would reject the file; name the "
                           "proof files with --input-file-name NAME (letters, digits, '_' and \"'\", "
                           "not beginning with a digit)\n");
    EXPECT_EQ(Listing(scratch / "set"), std::vector<std::string>());
    // The name the message asks for.
    Result named = Verify(scratch, {"--input-file-name", "my_prog", "--coq-output-dir",
                                    scratch / "set", input});
    EXPECT_EQ(named.status, 0) << named.out << named.err;
    EXPECT_EQ(Listing(scratch / "set"),
              (std::vector<std::string>{"my_prog_goal.v", "my_prog_goal_check.v",
                                        "my_prog_proof_auto.v", "my_prog_proof_manual.v"}));
    // Lean quotes such names: its files are written.
    Result lean = Verify(scratch, {"--lean-output-dir", scratch / "lean", input});
    EXPECT_EQ(lean.status, 0) << lean.out << lean.err;
    EXPECT_EQ(Listing(scratch / "lean").size(), 4u);
  }
}

// The names refused are exactly those coqc refuses as file (module) names.
TEST(ProofFileRerunTest, ModuleNamesRefusedAreThoseCoqcRefuses) {
  if (std::system("command -v coqc >/dev/null 2>&1") != 0) GTEST_SKIP() << "coqc not found";
  ScratchDir scratch;
  const std::vector<std::string> names = {"prog_goal", "my-prog_goal", "2prog_goal", "_x",
                                          "x'y",       "\xC3\xA9t\xC3\xA9", "a.b", "with space"};
  for (const std::string &name : names) scratch.Put("names/" + name + ".v", "Inductive t := c.\n");
  // One coqc per file, side by side; each leaves its exit status beside it.
  std::string cmd = "cd '" + scratch / "names" +
                    "' && for f in *.v; do (coqc -noinit \"$f\" >/dev/null 2>&1; echo $? >\"$f.status\") & "
                    "done; wait";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(scratch / ("names/" + name + ".v.status")) == "0\n", IsPlainIdent(name.c_str()));
  }
}

// ---- Rule files whose names cannot name their soundness files ----------------------

const std::string kRuleCases = std::string(ORVO_TEST_DATA) + "/SymExec/rule_file_cases";

// tool_verify run inside rule_file_cases/ (so that messages name the rule
// files as the programs include them), its output kept in scratch.
Result VerifyRuleCase(const ScratchDir &scratch, const std::vector<std::string> &args) {
  std::string cmd = "cd '" + kRuleCases + "' && '" + kTool + "'";
  for (const std::string &a : args) cmd += " '" + a + "'";
  cmd += " >'" + scratch / ".stdout" + "' 2>'" + scratch / ".stderr" + "'";
  int rc = std::system(cmd.c_str());
  Result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(scratch / ".stdout"), ReadFile(scratch / ".stderr")};
  std::filesystem::remove(scratch / ".stdout");
  std::filesystem::remove(scratch / ".stderr");
  return r;
}

// With --strategy-soundness-dir a rule file's stem names its soundness files
// and its rules' statements: a stem that is not an identifier, and a second
// file whose statements would be named as an earlier one's (the second one
// holding the rule that decides the verdict), stop the run before anything is
// written, in Coq and Lean mode and in JSON output, naming the files. Without
// the option the same programs run on trusted rules.
TEST(ProofFileRerunTest, RuleFileNamesThatCannotNameSoundnessFilesStopBeforeWriting) {
  const std::string not_ident =
      "\", which is not a Coq identifier (letters, digits, '_' and \"'\", not beginning with a "
      "digit), so they would not compile; rename the file";
  struct Row {
    const char *program;
    std::string message;  // without "fatal error: " and the place
    const char *place;
  };
  const std::vector<Row> rows = {
      {"hyphen.c",
       "strategy file my-rules.strategies: its soundness files would be named after \"my-rules" + not_ident,
       " in hyphen.c:5:0"},
      {"digit.c", "strategy file 2rules.strategies: its soundness files would be named after \"2rules" + not_ident,
       " in digit.c:5:0"},
      {"same_stem.c",
       "strategy files a/r.strategies and b/r.strategies would both name their soundness statements after "
       "\"r\", so the second file's rules would have none of their own; rename one of them",
       " in same_stem.c:7:0"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    for (const char *output : {"--coq-output-dir", "--lean-output-dir"}) {
      SCOPED_TRACE(output);
      ScratchDir scratch;
      Result run = VerifyRuleCase(
          scratch, {"--strategy-soundness-dir", scratch / "sound", output, scratch / "set", row.program});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "RESULT: failed\n");
      EXPECT_EQ(run.err, "fatal error: " + row.message + row.place + "\n");
      EXPECT_EQ(Listing(scratch / "sound"), std::vector<std::string>());
      EXPECT_EQ(Listing(scratch / "set"), std::vector<std::string>());
    }
    ScratchDir scratch;
    Result json = VerifyRuleCase(
        scratch, {"--json", "--strategy-soundness-dir", scratch / "sound", "--coq-output-dir", scratch / "set", row.program});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"status\": \"failed\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"kind\": \"cli\""), std::string::npos) << json.out;
    EXPECT_EQ(Listing(scratch / "sound"), std::vector<std::string>());
    EXPECT_EQ(Listing(scratch / "set"), std::vector<std::string>());
    Result trusted = VerifyRuleCase(scratch, {row.program});
    EXPECT_EQ(trusted.status, 0) << trusted.out << trusted.err;
    EXPECT_NE(trusted.out.find("user strategy files: "), std::string::npos) << trusted.out;
  }
  // Two identifiers whose rules would have the same names: "r'" and "r_"
  // both give r__strategy1.
  ScratchDir scratch;
  const std::string rule = ReadFile(kRuleCases + "/b/r.strategies");
  scratch.Put("r'.strategies", rule);
  scratch.Put("r_.strategies", rule);
  scratch.Put("quote.c", "int g;\n/*@ include strategies \"r'.strategies\" */\n"
                         "/*@ include strategies \"r_.strategies\" */\n"
                         "int id(int x)\n  /*@ Require emp\n      Ensure __return == x */\n{\n  return x;\n}\n");
  Result run = Verify(scratch, {"--strategy-soundness-dir", scratch / "sound", "--coq-output-dir",
                                scratch / "set", scratch / "quote.c"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "fatal error: strategy files " + scratch / "r'.strategies" + " and " +
                         scratch / "r_.strategies" +
                         " would both name their soundness statements after \"r_\", so the second "
                         "file's rules would have none of their own; rename one of them in " +
                         scratch / "quote.c" + ":3:0\n");
  EXPECT_EQ(Listing(scratch / "sound"), std::vector<std::string>());
  EXPECT_EQ(Listing(scratch / "set"), std::vector<std::string>());
}

// A user rule file whose soundness names are a shipped or generated text's:
// when --builtin-soundness-dir and --strategy-soundness-dir name one folder
// (however spelt: the same string, a path through a folder the run would
// create, a symbolic link), its trio would replace the shipped one and leave
// the shipped rules without statements. The run stops, naming both, whether
// the user file loads after the text (common_shadow.c: the shipped common) or
// before it (late.c: the int array texts load when the function is checked),
// with none of the user file's or the program's files written; the shipped
// trios written before the stop are the shipped texts' own.
const char kLateShadow[] =
    "int g;\n/*@ include strategies \"int_array.strategies\" */\n"
    "void set_first(int *a, int n)\n"
    "  /*@ With (l : list Z)\n"
    "      Require 0 < n && n < 1000 && IntArray::full(a, n, l)\n"
    "      Ensure exists l2, IntArray::full(a, n, l2) */\n"
    "{\n  a[0] = 7;\n}\n";

std::string BuiltinShadowMessage(const std::string &file, const std::string &stem, const std::string &folder) {
  return "strategy file " + file + " and the built-in text builtin/" + stem +
         ".strategies would both name their soundness statements after \"" + stem + "\" in " + folder +
         ", the folder of both --builtin-soundness-dir and --strategy-soundness-dir, so the built-in "
         "text's rules would have none of their own; rename the file or give the two options different "
         "folders";
}

TEST(ProofFileRerunTest, RuleFileNamedAsAShippedTextStopsWhenBothSoundnessFoldersAreOne) {
  const std::vector<std::string> shipped = {
      "common_strategy_goal.v",         "common_strategy_goal_check.v",         "common_strategy_proof.v",
      "string_literal_strategy_goal.v", "string_literal_strategy_goal_check.v", "string_literal_strategy_proof.v"};
  struct Row {
    const char *program;
    const char *rule_file;  // as the message names it
    const char *stem;       // of the shadowed text
    const char *place;
  };
  const std::vector<Row> rows = {
      {"common_shadow.c", "common.strategies", "common", "common_shadow.c:6:0"},
      {"late.c", "int_array.strategies", "int_array", "late.c:6:39"},
  };
  // The same folder spelt for --strategy-soundness-dir as given, through a
  // folder that does not exist, and through a link made before the run.
  const std::vector<std::string> spellings = {"sound", "x/../sound/", "link"};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    const bool late = std::string(row.program) == "late.c";
    std::string shipped_goal;  // the shipped common trio's goal, from the first run
    for (const std::string &spelling : spellings) {
      SCOPED_TRACE(spelling);
      for (bool json : {false, true}) {
        ScratchDir scratch;
        scratch.Put("late.c", kLateShadow);
        scratch.Put("int_array.strategies", ReadFile(kRuleCases + "/common.strategies"));
        if (spelling == "link") {
          std::filesystem::create_directory(scratch / "sound");
          std::filesystem::create_directory_symlink(scratch / "sound", scratch / "link");
        }
        // late.c is named by its full path, and so are its rule file and place.
        const std::string prefix = late ? scratch.path + "/" : "";
        std::vector<std::string> args = {"--builtin-soundness-dir", scratch / "sound", "--strategy-soundness-dir",
                                         scratch / spelling, "--coq-output-dir", scratch / "set",
                                         prefix + row.program};
        if (json) args.insert(args.begin(), "--json");
        Result run = late ? Verify(scratch, args) : VerifyRuleCase(scratch, args);
        EXPECT_EQ(run.status, 1);
        if (json) {
          EXPECT_NE(run.out.find("\"status\": \"failed\""), std::string::npos) << run.out;
          EXPECT_NE(run.out.find("\"kind\": \"cli\""), std::string::npos) << run.out;
        } else {
          EXPECT_EQ(run.out, "RESULT: failed\n");
          EXPECT_EQ(run.err, "fatal error: " +
                                 BuiltinShadowMessage(prefix + row.rule_file, row.stem, scratch / spelling) +
                                 " in " + prefix + row.place + "\n");
        }
        EXPECT_EQ(Listing(scratch / "sound"), shipped);
        EXPECT_EQ(Listing(scratch / "set"), std::vector<std::string>());
        if (shipped_goal.empty()) shipped_goal = ReadFile(scratch / "sound/common_strategy_goal.v");
        EXPECT_EQ(ReadFile(scratch / "sound/common_strategy_goal.v"), shipped_goal);
      }
    }
    EXPECT_EQ(shipped_goal.find("(v >= 0)"), std::string::npos) << shipped_goal;
  }
}

// The twins: with two folders the shipped trio and the user file's of the
// same stem are each written in full; in Lean mode one folder serves both,
// the user file's files being .lean ones. The trusted run's verdict is kept.
TEST(ProofFileRerunTest, RuleFileNamedAsAShippedTextKeepsItsTrioBesideTheShippedOne) {
  struct Row {
    const char *program;
    const char *stem;
  };
  for (const Row &row : {Row{"common_shadow.c", "common"}, Row{"late.c", "int_array"}}) {
    SCOPED_TRACE(row.program);
    const bool late = std::string(row.program) == "late.c";
    for (const std::string ext : {".v", ".lean"}) {
      SCOPED_TRACE(ext);
      ScratchDir scratch;
      scratch.Put("late.c", kLateShadow);
      scratch.Put("int_array.strategies", ReadFile(kRuleCases + "/common.strategies"));
      const std::string user = ext == ".v" ? scratch / "user" : scratch / "builtin";
      std::vector<std::string> args = {"--builtin-soundness-dir", scratch / "builtin", "--strategy-soundness-dir",
                                       user, ext == ".v" ? "--coq-output-dir" : "--lean-output-dir",
                                       scratch / "set", late ? scratch / row.program : row.program};
      Result run = late ? Verify(scratch, args) : VerifyRuleCase(scratch, args);
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_NE(run.out.find("RESULT: proved"), std::string::npos) << run.out;
      const std::string stem = row.stem;
      std::string shipped = ReadFile(scratch / ("builtin/" + stem + "_strategy_goal.v"));
      std::string own = ReadFile(user + "/" + stem + "_strategy_goal" + ext);
      EXPECT_NE(shipped.find("Module Type " + stem + "_Strategy_Correct"), std::string::npos) << shipped;
      EXPECT_EQ(shipped.find("(v >= 0)"), std::string::npos) << shipped;
      EXPECT_NE(own.find(stem + "_strategy1"), std::string::npos) << own;
      EXPECT_NE(own.find(ext == ".v" ? "(v >= 0)" : "(v >= (0 : Int))"), std::string::npos) << own;
    }
  }
}

// The twins: the file of hyphen.c renamed to an identifier, and the files of
// same_stem.c with the second renamed, write one trio per rule file beside
// the program's files, the deciding rule's statement in its own file (in
// Coq and in Lean); coq_strategy_check.sh compiles the Coq sets.
TEST(ProofFileRerunTest, RuleFilesWithTheirOwnNamesGetTheirOwnSoundnessFiles) {
  struct Row {
    const char *program;
    std::vector<std::string> stems;  // of the trios, in name order
    const char *deciding;            // the trio holding the rule g >= 0
  };
  const std::vector<Row> rows = {
      {"identifier", {"my_rules"}, "my_rules"},
      {"distinct_stems", {"r", "r2"}, "r2"},
      {"common_shadow", {"common"}, "common"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.program);
    for (const std::string ext : {".v", ".lean"}) {
      ScratchDir scratch;
      const char *output = ext == ".v" ? "--coq-output-dir" : "--lean-output-dir";
      Result run = VerifyRuleCase(scratch, {"--strategy-soundness-dir", scratch / "set", output, scratch / "set",
                                   std::string(row.program) + ".c"});
      EXPECT_EQ(run.status, 0) << run.out << run.err;
      const std::string p = row.program;
      std::vector<std::string> want = {p + "_goal" + ext, p + "_goal_check" + ext, p + "_proof_auto" + ext,
                                       p + "_proof_manual" + ext};
      for (const std::string &stem : row.stems) {
        for (const char *suffix : {"_strategy_goal", "_strategy_goal_check", "_strategy_proof"}) {
          want.push_back(stem + suffix + ext);
        }
      }
      std::sort(want.begin(), want.end());
      EXPECT_EQ(Listing(scratch / "set"), want);
      std::string goal = ReadFile(scratch / "set/" + row.deciding + "_strategy_goal" + ext);
      EXPECT_NE(goal.find(std::string(row.deciding) + "_strategy1"), std::string::npos) << goal;
      EXPECT_NE(goal.find(ext == ".v" ? "(v >= 0)" : "(v >= (0 : Int))"), std::string::npos) << goal;
    }
  }
}

}  // namespace
