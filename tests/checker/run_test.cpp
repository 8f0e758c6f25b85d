// Whole checker runs with the stand-in worker: folder scan, the two passes,
// failed workers, record files, the report and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_helper.h"

namespace {

using testrun::Check;
using testrun::Cmd;
using testrun::Result;
using testrun::ScratchDir;

// The whole expected standard output, compared for equality. Summary("FAIL", 1, 1, 1, 2, 1) starts
// with "FAIL: 1/1 specs verified" and goes on with 1 files, 2 translation units and 1 issues; the
// words never change to the singular. A failed unit counts among the units but not among the
// files.
std::string Summary(const char *word, int verified, int specs, int files, int units, int issues) {
  return std::string(word) + ": " + std::to_string(verified) + "/" + std::to_string(specs) +
         " specs verified by declaration coverage; " + std::to_string(files) + " files, " +
         std::to_string(units) + " translation units, " + std::to_string(issues) +
         " issues.\nProof scripts were not checked.\n";
}

// A spec record of the unit with content: function f, given spec, signature "s".
std::string SpecCmd(const char *spec, int implementation, const char *canonical = "c") {
  // The fields after "rec" follow the order of a worker record: kind, file, function, spec,
  // derived from, canonical, signature, line, implementation, storage. An empty file stands for
  // the unit itself. With implementation 1 the spec counts as verified; with 0 and no derivation
  // it becomes an issue.
  return Cmd(
      {"rec", "spec", "", "f", spec, "", canonical, "s", "3", std::to_string(implementation), "0"});
}

// One missing folder gives two issues, the failed listing and then the empty result, and status 2
// although no unit ran.
TEST(CheckerRunTest, MissingFolder) {
  ScratchDir dir;
  std::string folder = dir / "nope";
  Result r = Check({folder}, dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "CHECK_ERROR: " + folder + ": Cannot enumerate directory\n" +
                       "CHECK_ERROR: " + folder + ": No .c or .h files found\n");
  EXPECT_EQ(r.out, Summary("FAIL", 0, 0, 0, 0, 2));
}

// The paths in files are relative to the scanned folder. units is the number of translation units
// expected in the summary, and reached the number of files.
struct PassCase {
  const char *name;
  std::vector<std::pair<std::string, std::string>> files;
  int units;
  int reached;
  int status;
};

// A file holding only an exit of 1 is a trap: if it ran as a unit, the run would end with 2, so
// status 0 proves that it did not. In the first case a.h reports b.h, which gives 1 unit and 2
// files. In the second a.h fails, so its report of b.h is dropped and b.h runs as a unit of its
// own: 2 units, but only 1 file, b.h.
const PassCase kPassCases[] = {
    {"IncludedHeaderIsNoUnitOfItsOwn",
     {{"a.h", Cmd({"file", "b.h"})}, {"b.h", Cmd({"exit", "1"})}},
     1,
     2,
     0},
    {"HeaderOfAFailedUnitRunsToo",
     {{"a.h", Cmd({"file", "b.h"}) + Cmd({"say", "a broke\\n"}) + Cmd({"exit", "1"})}, {"b.h", ""}},
     2,
     1,
     2},
    {"SourcesRunBeforeHeaders",
     {{"z.c", Cmd({"file", "a.h"})}, {"a.h", Cmd({"exit", "1"})}},
     1,
     2,
     0},
    {"OnlyExactLowerCaseExtensionsAreUnits",
     {{"x.C", Cmd({"exit", "1"})},
      {"x.cc", Cmd({"exit", "1"})},
      {"x.hh", Cmd({"exit", "1"})},
      {"x.c.txt", Cmd({"exit", "1"})},
      {"ok.c", ""}},
     1,
     1,
     0},
    {"DirectoryNamedLikeASourceIsScanned", {{"d.c/inner.c", ""}, {"d.c/deeper/x.h", ""}}, 2, 2, 0},
    {"HeaderReachedTwiceIsKeptOnce",
     {{"a.c", Cmd({"file", "b.h"}) + Cmd({"file", "b.h"})}, {"b.h", Cmd({"exit", "1"})}},
     1,
     2,
     0},
};

TEST(CheckerRunTest, Passes) {
  for (const PassCase &c : kPassCases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that files left by one case cannot become units of the next.
    ScratchDir dir;
    for (const auto &[path, text] : c.files) dir.Put("src/" + path, text);
    Result r = Check({dir / "src"}, dir.path);
    EXPECT_EQ(r.status, c.status) << r.err;
    // The failing case has a single broken unit, so its issue count is 1.
    int issues = c.status == 0 ? 0 : 1;
    EXPECT_EQ(r.out, Summary(c.status == 0 ? "PASS" : "FAIL", 0, 0, c.reached, c.units, issues));
  }
}

// The report adds a line feed after the message. A message that ends in one itself is therefore
// followed by an empty line.
struct WorkerFailureCase {
  const char *name;
  std::string unit_text;
  std::string message;  // the issue text after "<unit>: "
};

// Colour sequences ending in "m" are removed and CR LF becomes LF, while a lone CR and the
// unfinished "\e[x" stay and are shown escaped. The colours must go first: in "x\r\e[0m\n" the CR
// and LF become neighbours only once the reset between them is gone, which gives "x\n". What a
// worker said replaces the general failure text, even if a signal killed it. Only a silent failure
// gets the general text.
const WorkerFailureCase kWorkerFailureCases[] = {
    {"ColourAndCrlfAreCleaned",
     Cmd({"say",
          "\\e[1;31mfatal error: \\e[0mbad token\\r\\n  in a.c:3:4\\r\\nlone\\rcr\\e[m\\e[x\\n"}) +
         Cmd({"exit", "1"}),
     // Standard error shows the control bytes left after the cleaning
     // escaped; line feeds stay.
     "fatal error: bad token\n  in a.c:3:4\nlone\\rcr\\x1b[x\n"},
    {"ColourResetBetweenCrAndLf", Cmd({"say", "x\\r\\e[0m\\n"}) + Cmd({"exit", "1"}), "x\n"},
    {"SilentExitWithoutDone", Cmd({"nodone"}), "Parser worker failed or output was incomplete"},
    {"RecordsWithoutDoneAreDropped", SpecCmd("A", 1) + Cmd({"nodone"}),
     "Parser worker failed or output was incomplete"},
    {"OverlongStringLength", Cmd({"toolong"}), "Parser worker failed or output was incomplete"},
    {"KilledBySignal", Cmd({"signal"}), "Parser worker failed or output was incomplete"},
    {"KilledAfterSpeaking", Cmd({"say", "dying\\n"}) + Cmd({"signal"}), "dying\n"},
    {"ExitTwoAfterDoneRecords", SpecCmd("A", 1) + Cmd({"say", "odd\\n"}) + Cmd({"exit", "2"}),
     "odd\n"},
};

// Unit b.c always succeeds with one spec. The expected 1/1 thus also proves that the spec A which
// some failing workers report before they end is dropped, since keeping it would give 2/2.
TEST(CheckerRunTest, FailedWorkers) {
  for (const WorkerFailureCase &c : kWorkerFailureCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Put("src/a.c", c.unit_text);
    dir.Put("src/b.c", SpecCmd("B", 1));
    Result r = Check({dir / "src"}, dir.path);
    EXPECT_EQ(r.status, 2);
    // The other unit still runs and counts.
    EXPECT_EQ(r.out, Summary("FAIL", 1, 1, 1, 2, 1));
    EXPECT_EQ(r.err, "CHECK_ERROR: " + dir / "src/a.c" + ": " + c.message + "\n");
  }
}

TEST(CheckerRunTest, WorkerThatCannotStart) {
  ScratchDir dir;
  dir.Put("src/a.c", "");
  Result r =
      testrun::RunProgram({testrun::FakeChecker(), dir / "no-such-worker", dir / "src"}, dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "CHECK_ERROR: " + dir / "src/a.c" +
                       ": Parser worker failed or output was incomplete\n");
  EXPECT_EQ(r.out, Summary("FAIL", 0, 0, 0, 1, 1));
}

// The trailing command comes after the spec in the unit, and the run must still pass with that
// spec counted.
TEST(CheckerRunTest, BytesAfterDoneAreIgnored) {
  ScratchDir dir;
  dir.Put("src/a.c", SpecCmd("A", 1) + Cmd({"trailing"}));
  Result r = Check({dir / "src"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Summary("PASS", 1, 1, 1, 1, 0));
}

// Both folders are made before TMPDIR changes, so tmp starts empty and receives only what the
// checker puts there. RunProgram hands on this process's environment, which is how the setting
// reaches the checker. One good and one failing unit cover the removal on both paths.
TEST(CheckerRunTest, TemporaryFilesAreRemoved) {
  ScratchDir dir;
  ScratchDir tmp;
  dir.Put("src/a.c", SpecCmd("A", 1));
  dir.Put("src/b.c", Cmd({"exit", "1"}));
  setenv("TMPDIR", tmp.path.c_str(), 1);
  Result r = Check({dir / "src"}, dir.path);
  unsetenv("TMPDIR");
  EXPECT_EQ(r.status, 2);
  // The -A option lists names that start with a dot too, so empty output means that no hidden file
  // stayed behind.
  EXPECT_EQ(testrun::RunProgram({"/bin/ls", "-A", tmp.path}, dir.path).out, "");
}

// A link to a folder is reported and not followed, while a link to a regular file runs as a unit
// under the link's own name. Here l.c therefore fails with the exit of outside/o.c. The four
// issues are the folder link, the bad name, the dangling link and the failed l.c; the units are
// a.c and l.c.
TEST(CheckerRunTest, SymbolicLinksAndOddNames) {
  ScratchDir dir;
  dir.Put("src/a.c", SpecCmd("A", 1));
  dir.Put("outside/o.c", Cmd({"exit", "1"}));
  ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "src/linked").c_str()), 0);
  ASSERT_EQ(symlink((dir / "outside/o.c").c_str(), (dir / "src/l.c").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone.c").c_str(), (dir / "src/dangling.c").c_str()), 0);
  // The byte 0xFF occurs nowhere in valid UTF-8, so this name cannot be turned into text for the
  // report.
  dir.Put("src/bad\xff.c", "");
  Result r = Check({dir / "src"}, dir.path);
  EXPECT_EQ(r.status, 2);
  std::string folder = dir / "src";
  // Entries come in the system's order; compare the issues as a set.
  for (const std::string &line :
       {"CHECK_ERROR: " + folder +
            ": Directory junction/symlink encountered; scan its target explicitly\n",
        "CHECK_ERROR: " + folder + ": Filename is not valid Unicode\n",
        "CHECK_ERROR: " + folder + "/dangling.c: Cannot access path\n",
        "CHECK_ERROR: " + folder + "/l.c: Parser worker failed or output was incomplete\n"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "in\n" << r.err;
  }
  // a.c and the linked file l.c ran.
  EXPECT_EQ(r.out, Summary("FAIL", 1, 1, 1, 2, 4));
}

// One run that yields each status in the report. Spec A of f matches the manifest and is ASSUMED,
// B derives from A and is ASSUMED through it, the unnamed spec has an implementation and is
// VERIFIED, and G has neither and is UNVERIFIED. That makes 1 of 4 verified and 1 issue. The exit
// status is 1 because an unverified spec is the only problem.
TEST(CheckerRunTest, GoldenReport) {
  ScratchDir dir;
  std::string src = dir / "src";
  std::string h = src + "/a.h";
  // a.c includes a.h; its worker reports the header's declarations too.
  dir.Put("src/a.h", Cmd({"exit", "1"}));
  // The worker ends well, so the text it says appears nowhere in the expected output. The storage
  // of 2 on the last record gives G the scope of its own file, "a.c" in the report, while the
  // records with storage 0 have the scope key ".".
  dir.Put("src/a.c", Cmd({"file", "a.h"}) + Cmd({"say", "unused\\n"}) +
                         Cmd({"rec", "function", h, "f", "", "", "", "int(int)", "2", "0", "0"}) +
                         Cmd({"rec", "spec", h, "f", "A", "", "ca", "int(int)", "3", "0", "0"}) +
                         Cmd({"rec", "spec", h, "f", "B", "A", "cb", "int(int)", "4", "0", "0"}) +
                         Cmd({"rec", "function", "", "f", "", "", "", "int(int)", "5", "1", "0"}) +
                         Cmd({"rec", "spec", "", "f", "", "", "cz", "int(int)", "6", "1", "0"}) +
                         Cmd({"rec", "spec", "", "g", "G", "", "cg", "void(void)", "9", "0", "2"}));
  // The contract stands on the second line of the manifest, after the format line, hence the
  // "line" of 2 in each assumption. Its fields are scope key, function, spec, signature, canonical
  // and reason, parted by tabs.
  std::string manifest = dir / "given.tsv";
  testrun::WriteFile(manifest, "varnel-given-v2\n.\tf\tA\tint(int)\tca\tthird party\n");
  std::string json = dir / "report.json";
  Result r = Check({src, "--given-contracts", manifest, "--json", json}, dir.path);
  EXPECT_EQ(r.status, 1);
  std::string unit = src + "/a.c", header = src + "/a.h";
  EXPECT_EQ(r.err,
            "UNVERIFIED: g / G: no implementation annotation or derivation chain rooted "
            "in an implementation annotation\n  " +
                unit + ":9 [" + unit + "]\n");
  EXPECT_EQ(r.out, Summary("FAIL", 1, 4, 2, 1, 1) +
                       "2 specs accepted through explicit external assumptions (not VERIFIED).\n");
  // The report is compared byte for byte, so key order, indentation and the final line feed all
  // count. Two marks are filled in below: "@" for the scanned folder and "M", quotes included, for
  // the manifest path.
  std::string want = R"JSON({
  "schemaVersion": 1,
  "folder": "@",
  "verificationMode": "declaration-coverage",
  "proofsChecked": false,
  "exitCode": 1,
  "translationUnits": 1,
  "files": [
    "@/a.c",
    "@/a.h"
  ],
  "specCount": 4,
  "verifiedCount": 1,
  "specs": [
    {
      "function": "f",
      "spec": "A",
      "scope": "",
      "scopeKey": ".",
      "signature": "int(int)",
      "canonical": "ca",
      "status": "ASSUMED",
      "verificationKind": "external-contract",
      "assumption": {
        "manifest": "M",
        "line": 2,
        "function": "f",
        "spec": "A",
        "reason": "third party"
      },
      "chain": [
        "A"
      ],
      "occurrences": [
        {
          "file": "@/a.h",
          "line": 3,
          "translationUnit": "@/a.c",
          "implementation": false,
          "derivedFrom": ""
        }
      ]
    },
    {
      "function": "f",
      "spec": "B",
      "scope": "",
      "scopeKey": ".",
      "signature": "int(int)",
      "canonical": "cb",
      "status": "ASSUMED",
      "verificationKind": "assumed-derivation",
      "assumption": {
        "manifest": "M",
        "line": 2,
        "function": "f",
        "spec": "A",
        "reason": "third party"
      },
      "chain": [
        "A",
        "B"
      ],
      "occurrences": [
        {
          "file": "@/a.h",
          "line": 4,
          "translationUnit": "@/a.c",
          "implementation": false,
          "derivedFrom": "A"
        }
      ]
    },
    {
      "function": "f",
      "spec": "",
      "scope": "",
      "scopeKey": ".",
      "signature": "int(int)",
      "canonical": "cz",
      "status": "VERIFIED",
      "verificationKind": "implementation",
      "assumption": null,
      "chain": [
        ""
      ],
      "occurrences": [
        {
          "file": "@/a.c",
          "line": 6,
          "translationUnit": "@/a.c",
          "implementation": true,
          "derivedFrom": ""
        }
      ]
    },
    {
      "function": "g",
      "spec": "G",
      "scope": "@/a.c",
      "scopeKey": "a.c",
      "signature": "void(void)",
      "canonical": "cg",
      "status": "UNVERIFIED",
      "verificationKind": "none",
      "assumption": null,
      "chain": [],
      "occurrences": [
        {
          "file": "@/a.c",
          "line": 9,
          "translationUnit": "@/a.c",
          "implementation": false,
          "derivedFrom": ""
        }
      ]
    }
  ],
  "issues": [
    {
      "code": "UNVERIFIED",
      "message": "g / G: no implementation annotation or derivation chain rooted in an implementation annotation",
      "location": {
        "file": "@/a.c",
        "line": 9,
        "translationUnit": "@/a.c"
      },
      "otherLocation": null
    }
  ],
  "scopeMode": "project",
  "projectRoots": [],
  "assumedCount": 2,
  "givenContracts": "M"
}
)JSON";
  // Each search starts again at the beginning and the loop ends when no mark is left, so the path
  // put in must not contain the mark itself.
  for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, src);
  for (size_t at; (at = want.find("\"M\"")) != std::string::npos;)
    want.replace(at, 3, "\"" + manifest + "\"");
  EXPECT_EQ(testrun::ReadFile(json), want);
}

// The same folder is checked three times while units are added. All specs verified gives 0, an
// unverified spec gives 1, and a failed worker gives 2 even though the unverified spec is still
// there. The last unit raises the units to 3 and the issues to 2 but leaves the files at 2.
TEST(CheckerRunTest, ExitStatusAndSummaryWord) {
  ScratchDir dir;
  dir.Put("src/a.c", SpecCmd("A", 1));
  Result pass = Check({dir / "src"}, dir.path);
  EXPECT_EQ(pass.status, 0);
  EXPECT_EQ(pass.out, Summary("PASS", 1, 1, 1, 1, 0));
  EXPECT_EQ(pass.err, "");

  dir.Put("src/b.c", SpecCmd("B", 0));
  Result fail = Check({dir / "src"}, dir.path);
  EXPECT_EQ(fail.status, 1);
  EXPECT_EQ(fail.out, Summary("FAIL", 1, 2, 2, 2, 1));

  dir.Put("src/c.c", Cmd({"exit", "1"}));
  Result error = Check({dir / "src"}, dir.path);
  EXPECT_EQ(error.status, 2);
  EXPECT_EQ(error.out, Summary("FAIL", 1, 2, 2, 3, 2));
}

// The check itself succeeds with 1/1 specs, yet the word becomes FAIL and the status 2. A report
// that cannot be written is not counted as an issue, so that number stays 0.
TEST(CheckerRunTest, ReportThatCannotBeWritten) {
  ScratchDir dir;
  dir.Put("src/a.c", SpecCmd("A", 1));
  std::string json = dir / "src";  // a folder
  Result r = Check({dir / "src", "--json", json}, dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Cannot write report: " + json + "\n");
  EXPECT_EQ(r.out, Summary("FAIL", 1, 1, 1, 1, 0));
}

// Unlike a folder, /dev/full can be opened and refuses the data only when it is written. The
// message then also carries the system's reason.
TEST(CheckerRunTest, ReportWithAFailedWriteEndsWith2) {
  ScratchDir dir;
  dir.Put("src/a.c", SpecCmd("A", 1));
  Result r = Check({dir / "src", "--json", "/dev/full"}, dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Cannot write report: /dev/full: No space left on device\n");
  EXPECT_EQ(r.out, Summary("FAIL", 1, 1, 1, 1, 0));
}

}  // namespace

namespace {

// Opening a FIFO to read waits until someone opens it for writing, so a worker started on one
// could hang. The expected counts show that neither pipe becomes a unit: 1 unit, and 2 issues for
// the two names that end in .c and .h.
TEST(CheckerRunTest, SpecialFilesNamedLikeUnitsAreNotRun) {
  ScratchDir dir;
  dir.Put("src/ok.c", SpecCmd("A", 1));
  ASSERT_EQ(mkfifo((dir / "src/pipe.c").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "src/pipe.h").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "src/other").c_str(), 0600), 0);  // not named like a unit: ignored
  Result r = Check({dir / "src"}, dir.path);
  EXPECT_EQ(r.status, 2);
  // The scan order of the entries is the system's; both are reported.
  const std::string c_line = "CHECK_ERROR: " + dir / "src/pipe.c" + ": Not a regular file\n";
  const std::string h_line = "CHECK_ERROR: " + dir / "src/pipe.h" + ": Not a regular file\n";
  EXPECT_TRUE(r.err == c_line + h_line || r.err == h_line + c_line) << r.err;
  EXPECT_EQ(r.out, Summary("FAIL", 1, 1, 1, 1, 2));
}

// The wall-clock limit is set far above the CPU limit here: on a loaded
// machine a spinning worker may take many seconds to use one of CPU time.
TEST(CheckerRunTest, WorkerOverItsCpuTimeLimitIsStopped) {
  ScratchDir dir;
  // The worker speaks before it spins, but the expected message holds only the limit text. Being
  // stopped by a limit thus takes precedence over what the worker said, unlike a death by another
  // signal.
  dir.Put("src/a.c", Cmd({"say", "working\\n"}) + Cmd({"spin"}));
  dir.Put("src/b.c", SpecCmd("B", 1));
  // Run with one job and with two, since the limit and the result of the other unit must hold both
  // when workers run in turn and when they overlap.
  for (const char *jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    Result r = testrun::CheckWith({"--jobs", jobs, "--cpu-limit", "1", "--wall-limit", "900"},
                                  {dir / "src"}, dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "CHECK_ERROR: " + dir / "src/a.c" +
                         ": Worker stopped: it used more than its CPU time limit of 1 seconds\n");
    // The other unit still runs and counts.
    EXPECT_EQ(r.out, Summary("FAIL", 1, 1, 1, 2, 1));
  }
}

// A worker that waits (as one blocked opening a FIFO would) uses no CPU time:
// its wall-clock limit stops it, a few seconds of grace after the same
// number of seconds. It would sleep for an hour, so that only its limit can
// end it however slow the machine.
TEST(CheckerRunTest, WorkerOverItsWallClockLimitIsStopped) {
  ScratchDir dir;
  // The sleep is in milliseconds, 3600000 for the hour. As with the CPU limit, the text said
  // before it must not appear in the message.
  dir.Put("src/a.c", Cmd({"say", "waiting\\n"}) + Cmd({"sleep", "3600000"}));
  dir.Put("src/b.c", SpecCmd("B", 1));
  // The same number of seconds as the CPU limit, or a wall-clock limit of its
  // own, which the message names.
  const std::vector<std::vector<std::string>> kLimits = {
      {"--cpu-limit", "1"},
      {"--cpu-limit", "30", "--wall-limit", "1"},
  };
  for (const std::vector<std::string> &limits : kLimits) {
    // The two sets of limits have 2 and 4 entries, so the size is enough to tell in a failure
    // message which one was running.
    SCOPED_TRACE(limits.size());
    std::vector<std::string> options = {"--jobs", "2"};
    options.insert(options.end(), limits.begin(), limits.end());
    Result r = testrun::CheckWith(options, {dir / "src"}, dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "CHECK_ERROR: " + dir / "src/a.c" +
                         ": Worker stopped: it used more than its wall-clock time limit of 1 "
                         "seconds\n");
    EXPECT_EQ(r.out, Summary("FAIL", 1, 1, 1, 2, 1));
  }
}

// Several workers at once give the same output as one at a time, byte for
// byte: issues and their order, the summary, the JSON report. Early units
// sleep so that later ones finish first, and pass-2 headers reach each other.
TEST(CheckerRunTest, ParallelWorkersChangeNothing) {
  // Pass 1 runs the five .c files, of which a.c and d.c sleep so that the order of finishing
  // differs from the order of the units. It reaches h1.h and h2.h, which leaves p.h, q.h, r.h, s.h
  // and t.h for pass 2.
  ScratchDir dir;
  dir.Put("src/a.c", Cmd({"sleep", "150"}) + SpecCmd("A", 1) + Cmd({"file", "h1.h"}));
  dir.Put("src/b.c", Cmd({"say", "b broke\\n"}) + Cmd({"exit", "1"}));
  // Reports spec A of f with the canonical text "other" where a.c gives "c". Two units thus
  // describe the same name differently, and the outcome must not depend on which worker ends
  // first.
  dir.Put("src/c.c", SpecCmd("A", 0, "other") + Cmd({"file", "h2.h"}));
  dir.Put("src/d.c", Cmd({"sleep", "50"}) + SpecCmd("D", 0));
  // The unit reports a file that does not exist, so the runs must also agree on how such a path is
  // handled.
  dir.Put("src/e.c", Cmd({"file", "/no/such/file.h"}));
  dir.Put("src/h1.h", Cmd({"exit", "1"}));  // reached in pass 1: never a unit
  dir.Put("src/h2.h", Cmd({"exit", "1"}));
  // Pass 2: p.h sleeps and then reaches q.h and s.h; q.h must not run then,
  // although a worker may already have started for it.
  dir.Put("src/p.h", Cmd({"sleep", "200"}) + Cmd({"file", "q.h"}) + Cmd({"file", "s.h"}) +
                         SpecCmd("P", 1));
  // If the result of q.h or s.h were used, its words would show up in standard error. That makes a
  // header run too early visible.
  dir.Put("src/q.h", Cmd({"say", "q ran\\n"}) + Cmd({"exit", "1"}));
  dir.Put("src/r.h", Cmd({"say", "r broke\\n"}) + Cmd({"exit", "1"}));
  dir.Put("src/s.h", Cmd({"say", "s ran\\n"}) + Cmd({"exit", "1"}));
  dir.Put("src/t.h", SpecCmd("T", 0));
  // The run with one job is the reference. It is checked on its own first, because the comparisons
  // below would also hold if every run made the same mistake: the headers reached by p.h must be
  // silent and r.h, which nothing reaches, must fail.
  Result want = testrun::CheckWith({"--jobs", "1"}, {dir / "src", "--json", dir / "one.json"},
                                   dir.path);
  EXPECT_EQ(want.status, 2);
  EXPECT_EQ(want.err.find("q ran"), std::string::npos);
  EXPECT_EQ(want.err.find("s ran"), std::string::npos);
  EXPECT_NE(want.err.find("r broke"), std::string::npos);
  // 16 jobs are more than either pass has units, so all units of a pass can be started at once.
  for (const char *jobs : {"2", "4", "16"}) {
    SCOPED_TRACE(jobs);
    Result got = testrun::CheckWith({"--jobs", jobs}, {dir / "src", "--json", dir / "many.json"},
                                    dir.path);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.err, want.err);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(testrun::ReadFile(dir / "many.json"), testrun::ReadFile(dir / "one.json"));
  }
}

}  // namespace
