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
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

}  // namespace
