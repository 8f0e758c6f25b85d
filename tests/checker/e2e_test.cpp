// varnel end to end: the checker starts itself as the worker for every unit
// of a fixture folder (tests/checker/e2e_fixtures) and reports coverage.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/common/child_run.h"
#include "tests/common/raise_limits.h"

namespace {

using testrun::Result;
using testrun::ScratchDir;

std::string Fixture(const std::string &name) {
  return std::string(ORVO_TEST_DATA) + "/checker/e2e_fixtures/" + name;
}

void Replace(std::string *text, const std::string &from, const std::string &to) {
  for (size_t at = 0; (at = text->find(from, at)) != std::string::npos; at += to.size()) {
    text->replace(at, from.size(), to);
  }
}

// Runs varnel on folder with extra arguments; folder's path becomes "<f>".
Result Varnel(const std::string &folder, const std::vector<std::string> &extra = {}) {
  ScratchDir scratch;
  std::vector<std::string> args = {testrun::Varnel(), folder};
  args.insert(args.end(), extra.begin(), extra.end());
  Result r = testrun::RunProgram(args, scratch.path);
  Replace(&r.out, folder, "<f>");
  Replace(&r.err, folder, "<f>");
  return r;
}

const char kNoProof[] = "Proof scripts were not checked.\n";

TEST(EndToEndTest, DefinitionAndHeaderPrototypeWithTheSameSpec) {
  Result r = Varnel(Fixture("pass"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            std::string("PASS: 1/1 specs verified by declaration coverage; 2 files, 1 translation "
                        "units, 0 issues.\n") +
                kNoProof);
}

// varnel under a CPU-time limit of its own below the one it gives its
// workers (600 s, hard 605): each worker gets what varnel holds, and the
// units pass. With a limit above it varnel could not give, every unit
// failed.
TEST(EndToEndTest, PassesUnderALowerCpuLimitOfItsOwn) {
  const std::string folder = Fixture("pass");
  struct Row {
    rlim_t soft, hard;
  };
  const Row rows[] = {{60, 60}, {604, 604}, {30, 60}, {60, RLIM_INFINITY}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "soft " << row.soft << " hard " << row.hard);
    ChildResult r = RunProgramInChild(testrun::Varnel(), {folder}, [&] {
      DropRaisingLimits();
      struct rlimit limit = {row.soft, row.hard};
      if (setrlimit(RLIMIT_CPU, &limit) != 0) _exit(125);
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              std::string("PASS: 1/1 specs verified by declaration coverage; 2 files, 1 translation "
                          "units, 0 issues.\n") +
                  kNoProof);
  }
}

TEST(EndToEndTest, DerivedSpecWithItsSourceImplemented) {
  Result r = Varnel(Fixture("derived"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            std::string("PASS: 2/2 specs verified by declaration coverage; 2 files, 1 translation "
                        "units, 0 issues.\n") +
                kNoProof);
}

TEST(EndToEndTest, DerivedSpecWithoutItsSourceImplemented) {
  Result r = Varnel(Fixture("derived_unimplemented"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "UNVERIFIED: clamp / exact: no implementation annotation or derivation chain rooted in "
            "an implementation annotation\n"
            "  <f>/clamp.h:5 [<f>/user.c]\n"
            "UNVERIFIED: clamp / lower: no implementation annotation or derivation chain rooted in "
            "an implementation annotation\n"
            "  <f>/clamp.h:8 [<f>/user.c]\n");
  EXPECT_EQ(r.out,
            std::string("FAIL: 0/2 specs verified by declaration coverage; 2 files, 1 translation "
                        "units, 2 issues.\n") +
                kNoProof);
}

// One project that the verifier proves as well (tests/SymExec's
// verify_tool_test runs it): the definition restates the declared contract,
// which is one specification, covered by its implementation. The twin
// restates it with another bound: a mismatch naming both places.
TEST(EndToEndTest, ContractRestatedOnTheDefinition) {
  Result same = Varnel(Fixture("restated"));
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.err, "");
  EXPECT_EQ(same.out,
            std::string("PASS: 1/1 specs verified by declaration coverage; 2 files, 1 translation "
                        "units, 0 issues.\n") +
                kNoProof);

  Result differs = Varnel(Fixture("restated_differs"));
  EXPECT_EQ(differs.status, 1);
  EXPECT_EQ(differs.err,
            "SPEC_MISMATCH: inc / <anonymous>: same function and spec name have different "
            "contents\n"
            "  <f>/inc.c:4 [<f>/inc.c]\n"
            "  <f>/inc.h:2 [<f>/inc.c]\n");
  EXPECT_EQ(differs.out,
            std::string("FAIL: 0/1 specs verified by declaration coverage; 2 files, 1 translation "
                        "units, 1 issues.\n") +
                kNoProof);
}

TEST(EndToEndTest, SyntaxErrorInOneUnit) {
  Result r = Varnel(Fixture("syntax_error"));
  EXPECT_EQ(r.status, 2);
  // The worker's fatal text without its colour escapes; good.c still counts.
  EXPECT_EQ(r.err,
            "CHECK_ERROR: <f>/bad.c: fatal error: Syntax error: unexpected token ';' in "
            "<f>/bad.c:3:12\n"
            "A semicolon appeared where the parser was still expecting an expression. Check the "
            "tokens immediately before `;`; an initializer, return value, argument, or operand "
            "may be missing.\n"
            "\n");
  EXPECT_EQ(r.out,
            std::string("FAIL: 1/1 specs verified by declaration coverage; 1 files, 2 translation "
                        "units, 1 issues.\n") +
                kNoProof);
}

// A file cut inside a #define's parameter list is an error of its unit, as
// the compiler refuses it, not a file whose function counts as checked.
TEST(EndToEndTest, UnclosedDefineParameterList) {
  Result r = Varnel(Fixture("unclosed_define"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "CHECK_ERROR: <f>/cut.c: fatal error: Unterminated parameter list in #define `G`; "
            "missing ')' in <f>/cut.c:7:9\n"
            "A function-like macro lists its parameters between parentheses on the #define "
            "line; close the list with `)` before the end of the line.\n"
            "\n");
  EXPECT_EQ(r.out,
            std::string("FAIL: 1/1 specs verified by declaration coverage; 1 files, 2 translation "
                        "units, 1 issues.\n") +
                kNoProof);
}

TEST(EndToEndTest, GivenManifestAssumesADeclaredOnlySpec) {
  const std::string folder = Fixture("given");
  Result without = Varnel(folder);
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err.rfind("UNVERIFIED: lib_abs / <anonymous>: ", 0), 0u) << without.err;

  Result given = Varnel(folder, {"--given-contracts", folder + "/given.tsv"});
  EXPECT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err, "");
  EXPECT_EQ(given.out,
            std::string("PASS: 1/2 specs verified by declaration coverage; 2 files, 1 translation "
                        "units, 0 issues.\n") +
                kNoProof +
                "1 specs accepted through explicit external assumptions (not VERIFIED).\n");

  Result stale = Varnel(folder, {"--given-contracts", folder + "/stale.tsv"});
  EXPECT_EQ(stale.status, 1);
  EXPECT_EQ(stale.err,
            "GIVEN_CONTRACT_ERROR: <f>/stale.tsv:3: Given contract is stale: spec already has "
            "implementation coverage (half / )\n"
            "  <f>/lib.h:11 [<f>/half.c]\n");
  EXPECT_EQ(stale.out,
            std::string("FAIL: 1/2 specs verified by declaration coverage; 2 files, 1 translation "
                        "units, 1 issues.\n") +
                kNoProof +
                "1 specs accepted through explicit external assumptions (not VERIFIED).\n");
}

TEST(EndToEndTest, CrlfSources) {
  ScratchDir d;
  for (const char *rel : {"queue.c", "include/queue.h"}) {
    std::string text = testrun::ReadFile(Fixture("pass") + "/" + rel);
    ASSERT_FALSE(text.empty());
    Replace(&text, "\n", "\r\n");
    d.Put(std::string("src/") + rel, text);
  }
  Result r = Varnel(d / "src");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            std::string("PASS: 1/1 specs verified by declaration coverage; 2 files, 1 translation "
                        "units, 0 issues.\n") +
                kNoProof);
}

// An include that names something other than a regular file ends its unit
// with "Not a regular file" at once instead of blocking in open() for good (a
// FIFO) or reading a folder or a device; a FIFO in the scanned folder is also
// reported by the scan. The checker runs the real worker with a CPU limit of
// 60 seconds and a wall-clock limit of 600, so that a worker that blocked
// would meet its wall-clock limit and the test could not hang, while a busy
// machine stays far from either limit on a unit of one line.
TEST(EndToEndTest, IncludeOfSomethingOtherThanARegularFile) {
  enum Fault { kFifo, kFolder, kNone };
  struct Case {
    const char *name;
    const char *include;  // as written in the #include line
    const char *fault;    // made under the scratch folder, or ""
    Fault kind;
    bool include_folder;  // "-I <scratch>/inc"
    const char *err;      // the scratch folder shown as <d>
  };
  const Case kCases[] = {
      {"FifoBesideTheUnit", "pipe.h", "src/pipe.h", kFifo, false,
       "CHECK_ERROR: <d>/src/pipe.h: Not a regular file\n"
       "CHECK_ERROR: <d>/src/a.c: fatal error: <d>/src/pipe.h: Not a regular file in "
       "<d>/src/a.c:1:2\n\n"},
      {"FifoInAnIncludeFolder", "pipe.h", "inc/pipe.h", kFifo, true,
       "CHECK_ERROR: <d>/src/a.c: fatal error: <d>/inc/pipe.h: Not a regular file in "
       "<d>/src/a.c:1:2\n\n"},
      {"Folder", "d.h", "src/d.h", kFolder, false,
       "CHECK_ERROR: <d>/src/a.c: fatal error: <d>/src/d.h: Not a regular file in "
       "<d>/src/a.c:1:5\n\n"},
      {"Device", "/dev/null", "", kNone, false,
       "CHECK_ERROR: <d>/src/a.c: fatal error: /dev/null: Not a regular file in "
       "<d>/src/a.c:1:9\n\n"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir d;
    d.Put("src/a.c", std::string("#include \"") + c.include + "\"\nint g(void) { return 0; }\n");
    d.Put("inc/keep.h", "");
    const std::string fault = d / c.fault;
    if (c.kind == kFifo) { ASSERT_EQ(mkfifo(fault.c_str(), 0600), 0); }
    if (c.kind == kFolder) { ASSERT_EQ(mkdir(fault.c_str(), 0700), 0); }
    std::vector<std::string> args = {testrun::FakeChecker(), "--cpu-limit", "60", "--wall-limit",
                                     "600", testrun::Varnel(), d / "src"};
    if (c.include_folder) args.insert(args.end(), {"-I", d / "inc"});
    ScratchDir scratch;
    Result r = testrun::RunProgram(args, scratch.path);
    Replace(&r.err, d.path, "<d>");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(EndToEndTest, MissingHeader) {
  Result r = Varnel(Fixture("missing_header"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "CHECK_ERROR: <f>/unit.c: fatal error: No such file absent.h in search path in "
            "<f>/unit.c:1:0\n"
            "Include lookup checked the current file directory and configured include "
            "directories. Verify the header path or add the correct -I entry.\n"
            "\n");
  EXPECT_EQ(r.out,
            std::string("FAIL: 0/0 specs verified by declaration coverage; 0 files, 1 translation "
                        "units, 1 issues.\n") +
                kNoProof);
}

TEST(EndToEndTest, ExamplesPass) {
  const std::string examples = std::string(ORVO_TEST_DATA) + "/../examples";
  Result r = Varnel(examples);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("PASS: ", 0), 0u) << r.out;
}

// The decoded records of a record file, one line per record, fields joined
// by " | ", the folder's path written as "<f>".
std::string DecodeRecords(const std::string &bytes, const std::string &folder) {
  std::string out;
  size_t at = 0;
  auto u32 = [&](size_t p) {
    return uint32_t(uint8_t(bytes[p])) | uint32_t(uint8_t(bytes[p + 1])) << 8 |
           uint32_t(uint8_t(bytes[p + 2])) << 16 | uint32_t(uint8_t(bytes[p + 3])) << 24;
  };
  while (at + 4 <= bytes.size()) {
    std::string line;
    for (int i = 0; i < 7; i++) {
      uint32_t n = u32(at);
      at += 4;
      line += (i ? " | " : "") + bytes.substr(at, n);
      at += n;
    }
    for (int i = 0; i < 3; i++, at += 4) line += " | " + std::to_string(int32_t(u32(at)));
    Replace(&line, folder, "<f>");
    out += line + "\n";
  }
  return out;
}

// The worker's record files, byte for byte (decoded), of every fixture unit
// and example, against the records the worker wrote before its speed-ups.
TEST(EndToEndTest, RecordFilesStayTheSame) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> folders;  // golden name, folder
  for (const auto &entry : fs::directory_iterator(std::string(ORVO_TEST_DATA) + "/checker/e2e_fixtures"))
    folders.emplace_back("fixtures_" + entry.path().filename().string(), entry.path().string());
  folders.emplace_back("examples", std::string(ORVO_TEST_DATA) + "/../examples");
  for (const auto &[name, given_folder] : folders) {
    SCOPED_TRACE(name);
    const std::string folder = fs::canonical(given_folder).string();
    std::vector<std::pair<std::string, std::string>> units;  // folder, name
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
      std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".c" || ext == ".h"))
        units.emplace_back(entry.path().parent_path().string(), entry.path().filename().string());
    }
    std::sort(units.begin(), units.end());
    ScratchDir scratch;
    std::string got;
    for (const auto &[dir, file] : units) {
      const std::string unit = dir + "/" + file, record = scratch / "records";
      Result r = testrun::RunProgram({testrun::Varnel(), "--scan-unit", unit, record, folder},
                                     scratch.path);
      got += "unit <f>" + unit.substr(folder.size()) + " status " + std::to_string(r.status) + "\n";
      if (r.status == 0) got += DecodeRecords(testrun::ReadFile(record), folder);
    }
    EXPECT_EQ(got, testrun::ReadFile(std::string(ORVO_TEST_DATA) + "/checker/e2e_records/" +
                                     name + ".txt"));
  }
}

struct ParallelCase {
  const char *name;
  std::string folder;
  std::vector<std::string> extra;
};

// The checker with the real worker, at most jobs workers at once.
Result VarnelJobs(const char *jobs, const ParallelCase &c, const std::string &json) {
  ScratchDir scratch;
  std::vector<std::string> args = {testrun::FakeChecker(), "--jobs", jobs, testrun::Varnel(),
                                   c.folder, "--json", json};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  return testrun::RunProgram(args, scratch.path);
}

// Issues and their order, the summary, the exit status and the JSON report
// come out byte for byte the same with one worker and with several.
TEST(EndToEndTest, SeveralWorkersGiveTheOutputOfOne) {
  // All fixtures side by side in one folder as well, so that many units run.
  ScratchDir all;
  std::filesystem::copy(std::string(ORVO_TEST_DATA) + "/checker/e2e_fixtures", all / "src",
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy(std::string(ORVO_TEST_DATA) + "/../examples", all / "src/examples",
                        std::filesystem::copy_options::recursive);
  const std::string given = Fixture("given");
  const ParallelCase kCases[] = {
      {"Pass", Fixture("pass"), {}},
      {"Derived", Fixture("derived"), {}},
      {"DerivedUnimplemented", Fixture("derived_unimplemented"), {}},
      {"SyntaxError", Fixture("syntax_error"), {}},
      {"MissingHeader", Fixture("missing_header"), {}},
      {"Given", given, {"--given-contracts", given + "/given.tsv"}},
      {"Stale", given, {"--given-contracts", given + "/stale.tsv"}},
      {"AllTogether", all / "src", {}},
      {"AllTogetherPerUnit", all / "src", {"--scope", "translation-unit"}},
  };
  ScratchDir out;
  for (const ParallelCase &c : kCases) {
    SCOPED_TRACE(c.name);
    Result one = VarnelJobs("1", c, out / "one.json");
    for (const char *jobs : {"4"}) {
      SCOPED_TRACE(jobs);
      Result many = VarnelJobs(jobs, c, out / "many.json");
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
      EXPECT_EQ(testrun::ReadFile(out / "many.json"), testrun::ReadFile(out / "one.json"));
    }
  }
}

}  // namespace
