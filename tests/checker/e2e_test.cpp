// varnel end to end: the checker starts itself as the worker for every unit
// of a fixture folder (tests/checker/e2e_fixtures) and reports coverage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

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

}  // namespace
