// The varnel command line and whole runs, through the built programs: varnel
// itself for the options, and the checker with the stand-in worker for runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_helper.h"

namespace {

using testrun::Check;
using testrun::Cmd;
using testrun::Result;
using testrun::RunProgram;
using testrun::ScratchDir;

// Options compares this with all of standard output, so a changed usage text has to be changed
// here too, letter for letter.
const std::string kUsage =
    "Usage: varnel <folder> [-I <include-dir>] [--json <report.json>]\n"
    "       [--scope project|translation-unit] [--project-root <dir>]...\n"
    "       [--given-contracts <manifest.tsv>]\n"
    "Default scope: one project. Explicit project roots isolate other units.\n"
    "Recursively inspect .c/.h files and their included headers.\n"
    "VERIFIED means declaration coverage: selected by an implementation or\n"
    "reachable through declared spec derivations. No Rocq/Lean proof is run.\n"
    "Explicit Given contracts remain ASSUMED, distinct from VERIFIED.\n"
    "Exit codes: 0 all covered or explicitly assumed, consistent; 1 check failed; 2 "
    "input/parse/I/O error.\n";

// The nouns keep their plural for 1 as well: Summary("PASS", 1, 1, 1, 1, 0) starts with "PASS: 1/1
// specs verified by declaration coverage; 1 files, 1 translation units, 0 issues."
std::string Summary(const char *word, int verified, int specs, int files, int units, int issues) {
  return std::string(word) + ": " + std::to_string(verified) + "/" + std::to_string(specs) +
         " specs verified by declaration coverage; " + std::to_string(files) + " files, " +
         std::to_string(units) + " translation units, " + std::to_string(issues) +
         " issues.\nProof scripts were not checked.\n";
}

struct OptionCase {
  const char *name;
  std::vector<std::string> args;  // "@" is replaced by the scratch folder
  int status;
  std::string out;  // "U" stands for the usage text
  std::string err;
};

// A rejected argument gives the usage on standard output and its name on standard error; a known
// option with an unusable value gives the message alone. An option that comes last without its
// value is itself the invalid argument. @/srcx begins with the same letters as @/src but lies
// beside it, so comparing roots as plain string prefixes would fail here.
const OptionCase kOptionCases[] = {
    {"NoArguments", {}, 2, "U", ""},
    {"ShortHelp", {"-h"}, 0, "U", ""},
    {"LongHelpAfterAFolder", {"@/src", "--help"}, 0, "U", ""},
    {"TwoFolders", {"@/a", "@/b"}, 2, "U", "Invalid argument: @/b\n"},
    {"JsonLast", {"@/src", "--json"}, 2, "U", "Invalid argument: --json\n"},
    {"IncludeLast", {"@/src", "-I"}, 2, "U", "Invalid argument: -I\n"},
    {"UnknownOption", {"--jsonx", "@/src"}, 2, "U", "Invalid argument: --jsonx\n"},
    {"SecondManifest",
     {"@/src", "--given-contracts", "m1", "--given-contracts", "m2"},
     2,
     "U",
     "Invalid argument: --given-contracts\n"},
    {"BadScope", {"@/src", "--scope", "x"}, 2, "", "Invalid scope: x\n"},
    {"MissingProjectRoot",
     {"@/src", "--project-root", "@/nope"},
     2,
     "",
     "Invalid project root: @/nope\n"},
    {"ProjectRootThatIsAFile",
     {"@/src", "--project-root", "@/src/a.c"},
     2,
     "",
     "Invalid project root: @/src/a.c\n"},
    {"ProjectRootOutsideTheFolder",
     {"@/src", "--project-root", "@/srcx"},
     2,
     "",
     "Project root is outside scan folder: @/srcx\n"},
    {"RootWithTranslationUnitScope",
     {"@/src", "--project-root", "@/src", "--scope", "translation-unit"},
     2,
     "",
     "--project-root cannot be combined with --scope translation-unit\n"},
    {"NoFolder", {"-I", "inc"}, 2, "U", ""},
    {"FolderThatIsAFile", {"@/src/a.c"}, 2, "", "Not a directory: @/src/a.c\n"},
};

// Each search starts again at the beginning of the string, so dir must not contain "@" itself, or
// the loop would keep finding the text it has just put in.
std::string Fill(std::string s, const std::string &dir) {
  for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir);
  return s;
}

TEST(VarnelCommandTest, Options) {
  ScratchDir dir;
  dir.Put("src/a.c", "int x;\n");
  // Exists so that its case can fail only for lying outside src, not for being missing as @/nope
  // is.
  dir.Mkdir("srcx");
  for (const OptionCase &c : kOptionCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {testrun::Varnel()};
    for (const std::string &a : c.args) args.push_back(Fill(a, dir.path));
    Result r = RunProgram(args, dir.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out == "U" ? kUsage : c.out);
    EXPECT_EQ(r.err, Fill(c.err, dir.path));
  }
}

TEST(VarnelCommandTest, ArgumentThatIsNotUtf8EndsSilentlyWith2) {
  ScratchDir dir;
  // 0xC3 opens a two-byte UTF-8 sequence whose second byte must lie in 0x80 to 0xBF; "(" is 0x28,
  // so the argument is malformed.
  Result r = RunProgram({testrun::Varnel(), "fold\xC3(er"}, dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// Calls the worker directly with the unit to scan, the record file to write and then the include
// folders, which may be left out as in the second call.
TEST(VarnelCommandTest, WorkerMode) {
  ScratchDir dir;
  dir.Put("a.c", "int f(void);\n");
  // A record file that cannot be opened ends the worker with 2, silently.
  Result closed = RunProgram(
      {testrun::Varnel(), "--scan-unit", dir / "a.c", dir / "no/such/record", "inc"}, dir.path);
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err, "");
  Result r =
      RunProgram({testrun::Varnel(), "--scan-unit", dir / "a.c", dir / "record"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  std::string record = testrun::ReadFile(dir / "record");
  ASSERT_GE(record.size(), 44u);
  // The explicit length 8 keeps the zero bytes, where a constructor without it would stop at the
  // first one. With the 36 zero bytes that follow, this makes the 44 bytes compared.
  EXPECT_EQ(record.substr(record.size() - 44), std::string("\x04\0\0\0done", 8) +
                                                   std::string(36, '\0'));
  // Three arguments are no worker call but an unknown option.
  Result short_call = RunProgram({testrun::Varnel(), "--scan-unit", dir / "a.c"}, dir.path);
  EXPECT_EQ(short_call.status, 2);
  EXPECT_EQ(short_call.err, "Invalid argument: --scan-unit\n");
}

TEST(VarnelCommandTest, WorkerModeScansEachUnit) {
  ScratchDir dir;
  dir.Put("src/a.c", "int f(void);\n");
  Result r = RunProgram({testrun::Varnel(), dir / "src"}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Summary("PASS", 0, 0, 1, 1, 0));
}

TEST(VarnelCommandTest, ProjectRootsInsideOrEqualToTheFolderAreAccepted) {
  ScratchDir dir;
  // The fake worker takes its script from the source file it is given; this one reports a single
  // implemented spec f / A, hence the 1/1 below.
  dir.Put("src/lib/a.c", Cmd({"rec", "spec", "", "f", "A", "", "c", "s", "1", "1", "0"}));
  std::string json = dir / "r.json";
  Result r = Check({dir / "src", "--project-root", dir / "src/lib", "--project-root", dir / "src",
                    "--json", json},
                   dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary("PASS", 1, 1, 1, 1, 0));
  std::string report = testrun::ReadFile(json);
  // The unit lies under both roots and gets the deeper one as its scope. The key is that root
  // relative to the scanned folder: src/lib becomes lib.
  EXPECT_NE(report.find("\"scope\": \"" + dir / "src/lib" + "\",\n      \"scopeKey\": \"lib\""),
            std::string::npos)
      << report;
  // The roots come out sorted, although the command line names src/lib before src.
  EXPECT_NE(report.find("\"projectRoots\": [\n    \"" + dir / "src" + "\",\n    \"" +
                        dir / "src/lib" + "\"\n  ]"),
            std::string::npos)
      << report;
}

TEST(VarnelCommandTest, IncludeFoldersReachTheWorkerInOrderWithTheFolderLast) {
  ScratchDir dir;
  dir.Put("src/a.c", Cmd({"args"}) + Cmd({"exit", "1"}));
  // Blanks, quotes and two trailing backslashes would be split or swallowed if the worker's
  // command line were put together as plain text; the folder must arrive as one unchanged
  // argument.
  std::string odd = "with space \"quoted\" trailing\\\\";
  Result r = Check({"-Iinc", dir / "src", "-I", "inc2", "-I", odd}, dir.path);
  std::string unit = dir / "src/a.c";
  EXPECT_EQ(r.status, 2);
  // The record file's name is random: check the lines around it.
  std::string head =
      "CHECK_ERROR: " + unit + ": " + testrun::FakeWorker() + "\n--scan-unit\n" + unit + "\n";
  ASSERT_EQ(r.err.substr(0, head.size()), head);
  std::string rest = r.err.substr(head.size());
  // The first line feed ends the record file's line. The scan folder comes after all the -I
  // folders, although it stands between them on the command line.
  std::string tail = "\ninc\ninc2\n" + odd + "\n" + dir / "src" + "\n\n";
  ASSERT_GE(rest.size(), tail.size());
  EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail);
  std::string temp = rest.substr(0, rest.size() - tail.size());
  EXPECT_NE(temp.find("/orvo-varnel-"), std::string::npos) << temp;
}

// Output that could not be written is an I/O error: status 2, and a message
// wherever one can still be written.
TEST(VarnelCommandTest, OutputThatCannotBeWrittenEndsWith2) {
  ScratchDir dir;
  dir.Put("src/a.c", "int f(void);\n");
  dir.Put("bad/a.c", "int f(int x) /*@ Require x > 0 Ensure __return > 0 */;\n");
  const std::string kFull = "No space left on device";
  struct Case {
    const char *name;
    std::vector<std::string> args;  // "@" is replaced by the scratch folder
    // The first string is where standard output goes and the second where standard error goes; an
    // empty one leaves that stream captured for the comparison.
    testrun::Spawn how;
    int status;
    std::string out;
    std::string err;
  };
  const std::string unverified =
      "UNVERIFIED: f / <anonymous>: no implementation annotation or derivation chain rooted in an "
      "implementation annotation\n  @/bad/a.c:1 [@/bad/a.c]\n";
  // Issues and IssuesWritten differ only in where standard error goes: losing the issue text turns
  // status 1 into 2. A full standard error does no harm when nothing is written to it. A report
  // that cannot be written turns the summary of a passing folder into FAIL while its issue count
  // stays 0; the system's reason follows a failed write but not a failed open.
  const Case kCases[] = {
      {"Summary", {"@/src"}, {"/dev/full", "", 0}, 2, "",
       "Cannot write standard output: " + kFull + "\n"},
      {"Usage", {"-h"}, {"/dev/full", "", 0}, 2, "",
       "Cannot write standard output: " + kFull + "\n"},
      {"Report", {"@/src", "--json", "/dev/full"}, {}, 2, Summary("FAIL", 0, 0, 1, 1, 0),
       "Cannot write report: /dev/full: " + kFull + "\n"},
      {"ReportThatCannotBeOpened", {"@/src", "--json", "@/no/r.json"}, {}, 2,
       Summary("FAIL", 0, 0, 1, 1, 0), "Cannot write report: @/no/r.json\n"},
      {"Issues", {"@/bad"}, {"", "/dev/full", 0}, 2, Summary("FAIL", 0, 1, 1, 1, 1), ""},
      {"IssuesWritten", {"@/bad"}, {}, 1, Summary("FAIL", 0, 1, 1, 1, 1), unverified},
      {"NothingWrittenToAFullStandardError", {"@/src"}, {"", "/dev/full", 0}, 0,
       Summary("PASS", 0, 0, 1, 1, 0), ""},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {testrun::Varnel()};
    for (const std::string &a : c.args) args.push_back(Fill(a, dir.path));
    Result r = testrun::RunProgramWith(args, dir.path, c.how);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, Fill(c.err, dir.path));
  }
}

// File names come from the file system: on standard error their control
// bytes are escaped, so a name cannot forge a line or drive the terminal;
// the JSON report holds them as they are (escaped as JSON strings are).
TEST(VarnelCommandTest, NamesWithControlBytesArePrintedEscaped) {
  ScratchDir dir;
  // Printed raw, the line feeds would put "PASS: fake" on a line of its own, and the ESC byte
  // would start a sequence that clears the terminal.
  const std::string name = "e\nPASS: fake\n\x1b[2Jx.c";
  const std::string shown = "e\\nPASS: fake\\n\\x1b[2Jx.c";
  dir.Put("src/" + name, "int f(int x) /*@ Require x > 0 Ensure __return > 0 */;\n");
  // Fourteen characters stand before the "@", which agrees with the column 14 in the message
  // expected below.
  dir.Put("bad/" + name, "int g(void) { @ }\n");
  std::string json = dir / "r.json";
  Result r = RunProgram({testrun::Varnel(), dir / "src", "--json", json}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, Summary("FAIL", 0, 1, 1, 1, 1));
  const std::string unit = dir / "src/" + shown;
  EXPECT_EQ(r.err,
            "UNVERIFIED: f / <anonymous>: no implementation annotation or derivation chain rooted "
            "in an implementation annotation\n  " + unit + ":1 [" + unit + "]\n");
  EXPECT_NE(testrun::ReadFile(json).find("\"file\": \"" + dir / "src/e\\nPASS: fake\\n\\u001b[2Jx.c\""),
            std::string::npos);

  // The worker's own message names the file escaped, and the checker keeps
  // the message's lines.
  Result bad = RunProgram({testrun::Varnel(), dir / "bad"}, dir.path);
  EXPECT_EQ(bad.status, 2);
  const std::string path = dir / "bad/" + shown;
  EXPECT_EQ(bad.err.rfind("CHECK_ERROR: " + path + ": fatal error: Unrecognized character: '@' "
                          "(value 64) in " + path + ":1:14\nContext: C code.\n", 0),
            0u)
      << bad.err;
  // Looks at the text after the prefix as well: a raw line feed from the name would leave a line
  // starting with PASS.
  EXPECT_EQ(bad.err.find("\nPASS"), std::string::npos) << bad.err;
}

}  // namespace
