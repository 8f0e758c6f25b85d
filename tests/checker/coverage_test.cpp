/*
 * Drives the coverage check in process instead of through the built programs. Tables of records
 * are loaded into a CheckerRun, the check returns the specs as JSON and leaves its issues in the
 * run, and both are flattened into short text rows for comparison with the expected ones. The
 * records, and the manifest if there is one, have to be in the run before the check. Other tests
 * stop earlier and call the manifest reader, the issue list or the scope key function alone. The
 * run and any JSON taken from it are freed separately, so results are compared or copied before
 * that.
 */
#include "checker/coverage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/json.h"
#include "run_helper.h"
#include "tests/common/printed.h"

namespace {

// A record as the tables below write it.
struct Rec {
  const char *kind;
  const char *unit;
  const char *function;
  const char *spec;
  // Name of the spec this one is derived from, looked up for the same function in the same unit;
  // empty for none, "default" for the unnamed spec.
  const char *derived;
  // The spec's contents in comparable form: two different values under one name are a mismatch.
  // Empty makes the record a name-only reference to an earlier declaration.
  const char *canonical;
  const char *signature;
  int impl;
  // With 2 the function belongs to its unit alone, so the same name in another unit is a separate
  // group.
  int storage;
};

Rec Fn(const char *unit, const char *f, const char *sig, int impl, int storage = 0) {
  return {"function", unit, f, "", "", "", sig, impl, storage};
}
// The parameters follow how often the tables need them, not the field order: impl comes before
// derived, which is easy to swap when adding a row.
Rec Spec(const char *unit, const char *f, const char *spec, const char *canon, int impl,
         const char *derived = "", const char *sig = "sig", int storage = 0) {
  return {"spec", unit, f, spec, derived, canon, sig, impl, storage};
}

// Gives the first member with the key, or nullptr. The callers use the result without a check, so
// they may ask only for keys the checker writes.
const JsonValue *Member(const JsonValue *object, const char *key) {
  for (const JsonMember *m = object->members; m != nullptr; m = m->next) {
    if (strcmp(m->key, key) == 0) return m->value;
  }
  return nullptr;
}

// A value of another kind shows up as "?" in the row, so the comparison fails with a readable
// text.
std::string Str(const JsonValue *v) { return v->kind == JSON_STRING ? v->string : "?"; }

// Every spec as "function/spec STATUS kind [chain]".
std::vector<std::string> Specs(const JsonValue *specs) {
  std::vector<std::string> rows;
  for (const JsonMember *m = specs->members; m != nullptr; m = m->next) {
    const JsonValue *s = m->value;
    std::string row = Str(Member(s, "function")) + "/" + Str(Member(s, "spec")) + " " +
                      Str(Member(s, "status")) + " " + Str(Member(s, "verificationKind")) + " [";
    // Arrays use the same member list as objects, without looking at keys. An unnamed spec adds an
    // empty name: a chain from it to B prints as [,B], and a chain of the unnamed spec alone
    // prints as [], just like no chain. The status tells those two apart.
    for (const JsonMember *c = Member(s, "chain")->members; c != nullptr; c = c->next)
      row += Str(c->value) + (c->next ? "," : "");
    rows.push_back(row + "]");
  }
  return rows;
}

// Every issue as "CODE: message".
std::vector<std::string> Issues(const JsonValue *issues) {
  std::vector<std::string> rows;
  for (const JsonMember *m = issues->members; m != nullptr; m = m->next)
    rows.push_back(Str(Member(m->value, "code")) + ": " + Str(Member(m->value, "message")));
  return rows;
}

// Copies of everything the tests look at, so that nothing here points into the run or the JSON
// that Check frees before it returns.
struct Outcome {
  std::vector<std::string> specs;
  std::vector<std::string> issues;
  int verified;
  int count;
  int assumed;
  std::string specs_json;
};

struct RunSetup {
  ScopeMode mode = SCOPE_PROJECT;
  std::vector<const char *> roots;
  const char *manifest = nullptr;  // path of a manifest to read first
};

// Runs the check on a table as if its records had come from workers, in a run whose folder is /p;
// the unit paths in the tables are chosen to match that.
Outcome Check(const std::vector<Rec> &recs, const RunSetup &setup = RunSetup()) {
  CheckerRun run;
  CheckerRunInit(&run);
  run.folder = strdup("/p");
  run.scope_mode = setup.mode;
  for (const char *root : setup.roots) string_vec_push(&run.project_roots, strdup(root));
  string_vec_sort(&run.project_roots);
  StringVec units = {};
  for (size_t i = 0; i < recs.size(); i++) {
    const Rec &r = recs[i];
    // The line number is the record's place in the table, counted from 1, so the third record
    // reads "line": 3 in the output. The unit's path also serves as the record's file.
    WorkerRecord *w = WorkerRecordNew(r.kind, r.unit, r.function, r.spec, r.derived, r.canonical,
                                      r.signature, static_cast<int32_t>(i + 1), r.impl, r.storage);
    string_vec_push(&units, strdup(r.unit));
    // The record borrows this string instead of owning a copy. A growing vector moves its array of
    // pointers but not the strings, so the pointer stays good until string_vec_free, which for
    // that reason comes after the run is freed.
    w->unit = units.items[units.count - 1];
    WorkerRecordTableAppend(&run.records, w);
  }
  if (setup.manifest != nullptr) {
    // Points into the caller's string, unlike the folder and the roots, which are heap copies; the
    // string has to stay alive until the run is freed.
    run.manifest_path = setup.manifest;
    read_given_manifest(&run, setup.manifest);
  }
  Outcome o;
  JsonValue *specs = check_coverage(&run, &o.verified, &o.count);
  o.specs = Specs(specs);
  o.specs_json = PrintedText([&](FILE *out) { JsonPrint(out, specs); });
  // Holds the issues of the manifest reader as well as those of the check, in the order they were
  // added.
  o.issues = Issues(run.issues);
  o.assumed = run.assumed_count;
  JsonFree(specs);
  CheckerRunFree(&run);
  string_vec_free(&units);
  return o;
}

using Rows = std::vector<std::string>;

struct CoverageCase {
  const char *name;
  std::vector<Rec> records;
  RunSetup setup;
  Rows specs;
  Rows issues;
};

const char *kA = "/p/a.c";
const char *kB = "/p/b.c";
const char *kH = "/p/a.h";

// Rows come out in the order in which each group first appears, so the chain case lists C before B
// and A although its chains start at the root A. A mismatch replaces UNVERIFIED and is not
// reported on top of it. A name-only record needs both an earlier declaration in its own unit and
// a definition to stand on: with impl 0 it is unknown even after a full declaration. Three
// different prototype signatures give two SIGNATURE_MISMATCH issues, and every spec of the
// function loses its coverage, implemented or not.
const CoverageCase kCoverageCases[] = {
    {"DefinitionAndHeaderDeclarationShareOneGroup",
     {Fn(kH, "f", "sig", 0), Spec(kH, "f", "A", "c1", 0), Fn(kA, "f", "sig", 1),
      Spec(kA, "f", "A", "c1", 1)},
     {},
     {"f/A VERIFIED implementation [A]"},
     {}},
    {"DifferentContentsAreAMismatchNotUnverified",
     {Spec(kA, "f", "A", "c1", 0), Spec(kH, "f", "A", "c2", 0)},
     {},
     {"f/A SPEC_MISMATCH none []"},
     {"SPEC_MISMATCH: f / A: same function and spec name have different contents"}},
    {"DerivationFromImplementedSpecIsVerified",
     {Spec(kA, "f", "A", "c1", 1), Spec(kA, "f", "B", "c2", 0, "A")},
     {},
     {"f/A VERIFIED implementation [A]", "f/B VERIFIED derivation [A,B]"},
     {}},
    {"DerivationFromDeclaredOnlySpecLeavesBothUnverified",
     {Spec(kA, "f", "A", "c1", 0), Spec(kA, "f", "B", "c2", 0, "A")},
     {},
     {"f/A UNVERIFIED none []", "f/B UNVERIFIED none []"},
     {"UNVERIFIED: f / A: no implementation annotation or derivation chain rooted in an "
      "implementation annotation",
      "UNVERIFIED: f / B: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"}},
    {"ChainOfDerivationsListsRootFirst",
     {Spec(kA, "f", "C", "c3", 0, "B"), Spec(kA, "f", "B", "c2", 0, "A"),
      Spec(kA, "f", "A", "c1", 1)},
     {},
     {"f/C VERIFIED derivation [A,B,C]", "f/B VERIFIED derivation [A,B]",
      "f/A VERIFIED implementation [A]"},
     {}},
    {"NameOnlyReferenceOnADeclarationIsUnknown",
     {Spec(kA, "f", "A", "c1", 1), Spec(kA, "f", "A", "", 0)},
     {},
     {"f/A VERIFIED implementation [A]"},
     {"UNKNOWN_SPEC: f / A: name-only spec must refer to a preceding declaration in this "
      "translation unit"}},
    {"NameOnlyReferenceOnADefinitionSelectsTheEarlierSpec",
     {Spec(kH, "f", "A", "c1", 0), Spec(kA, "f", "A", "c1", 0), Spec(kA, "f", "A", "", 1)},
     {},
     {"f/A VERIFIED implementation [A]"},
     {}},
    {"NameOnlyReferenceBeforeItsDeclarationIsUnknown",
     {Spec(kA, "f", "A", "", 1), Spec(kA, "f", "A", "c1", 0)},
     {},
     {"f/A UNVERIFIED none []"},
     {"UNKNOWN_SPEC: f / A: name-only spec must refer to a preceding declaration in this "
      "translation unit",
      "UNVERIFIED: f / A: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"}},
    {"NameOnlyDefaultMeansTheUnnamedSpec",
     {Spec(kA, "f", "", "c1", 0), Spec(kA, "f", "default", "", 1)},
     {},
     {"f/ VERIFIED implementation []"},
     {}},
    {"DerivedFromDefaultMeansTheUnnamedSpec",
     {Spec(kA, "f", "", "c1", 1), Spec(kA, "f", "B", "c2", 0, "default")},
     {},
     {"f/ VERIFIED implementation []", "f/B VERIFIED derivation [,B]"},
     {}},
    {"UndeclaredDerivationSource",
     {Spec(kA, "f", "B", "c2", 1, "Z")},
     {},
     {"f/B VERIFIED implementation [B]"},
     {"UNKNOWN_DERIVATION_SOURCE: f / B: derivation source is not declared for this function in "
      "this translation unit"}},
    {"DerivationSourceOfAnotherUnitIsUnknown",
     {Spec(kB, "f", "A", "c1", 1), Spec(kA, "f", "B", "c2", 0, "A")},
     {},
     {"f/A VERIFIED implementation [A]", "f/B UNVERIFIED none []"},
     {"UNKNOWN_DERIVATION_SOURCE: f / B: derivation source is not declared for this function in "
      "this translation unit",
      "UNVERIFIED: f / B: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"}},
    {"UnnamedSpecIsShownAsAnonymous",
     {Spec(kA, "f", "", "c1", 0)},
     {},
     {"f/ UNVERIFIED none []"},
     {"UNVERIFIED: f / <anonymous>: no implementation annotation or derivation chain rooted in "
      "an implementation annotation"}},
    {"StaticFunctionsOfTwoUnitsAreTwoGroups",
     {Spec(kA, "f", "A", "c1", 1, "", "sig", 2), Spec(kB, "f", "A", "c2", 0, "", "sig", 2)},
     {},
     {"f/A VERIFIED implementation [A]", "f/A UNVERIFIED none []"},
     {"UNVERIFIED: f / A: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"}},
    {"ExternFunctionIsOneGroupAcrossUnitsInProjectMode",
     {Spec(kA, "f", "A", "c1", 1), Spec(kB, "f", "A", "c1", 0)},
     {},
     {"f/A VERIFIED implementation [A]"},
     {}},
    {"ExternFunctionIsTwoGroupsInTranslationUnitMode",
     {Spec(kA, "f", "A", "c1", 1), Spec(kB, "f", "A", "c1", 0)},
     {SCOPE_TRANSLATION_UNIT, {}, nullptr},
     {"f/A VERIFIED implementation [A]", "f/A UNVERIFIED none []"},
     {"UNVERIFIED: f / A: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"}},
    {"UnitsUnderOneRootShareAScope",
     {Spec("/p/lib/a.c", "f", "A", "c1", 1), Spec("/p/lib/x/b.c", "f", "A", "c1", 0),
      Spec("/p/app/c.c", "f", "A", "c1", 0)},
     {SCOPE_PROJECT, {"/p/lib", "/p/app"}, nullptr},
     {"f/A VERIFIED implementation [A]", "f/A UNVERIFIED none []"},
     {"UNVERIFIED: f / A: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"}},
    {"LongestRootWins",
     {Spec("/p/lib/x/a.c", "f", "A", "c1", 1), Spec("/p/lib/b.c", "f", "A", "c1", 0)},
     {SCOPE_PROJECT, {"/p/lib", "/p/lib/x"}, nullptr},
     {"f/A VERIFIED implementation [A]", "f/A UNVERIFIED none []"},
     {"UNVERIFIED: f / A: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"}},
    {"PrototypesWithDifferentSignaturesMismatchEveryGroup",
     {Fn(kA, "f", "int(int)", 0), Spec(kA, "f", "A", "c1", 1), Spec(kA, "f", "B", "c2", 1),
      Fn(kH, "f", "int(long)", 0), Fn(kH, "f", "int(char)", 0)},
     {},
     {"f/A SPEC_MISMATCH none []", "f/B SPEC_MISMATCH none []"},
     {"SIGNATURE_MISMATCH: f", "SIGNATURE_MISMATCH: f"}},
};

TEST(CoverageTest, Cases) {
  for (const CoverageCase &c : kCoverageCases) {
    SCOPED_TRACE(c.name);
    Outcome o = Check(c.records, c.setup);
    EXPECT_EQ(o.specs, c.specs);
    EXPECT_EQ(o.issues, c.issues);
    // The count includes specs that are unverified or mismatched, not just the covered ones.
    EXPECT_EQ(o.count, static_cast<int>(c.specs.size()));
  }
}

TEST(CoverageTest, OccurrencesListEveryRecordOfTheGroupInTableOrder) {
  Outcome o = Check(
      {Spec(kH, "f", "A", "c1", 0), Spec(kA, "f", "B", "c2", 1, "A"), Spec(kA, "f", "A", "c1", 1)});
  EXPECT_EQ(o.verified, 2);
  const char *want =
      "    \"occurrences\": [\n"
      "      {\n"
      "        \"file\": \"/p/a.h\",\n"
      "        \"line\": 1,\n"
      "        \"translationUnit\": \"/p/a.h\",\n"
      "        \"implementation\": false,\n"
      "        \"derivedFrom\": \"\"\n"
      "      },\n"
      "      {\n"
      "        \"file\": \"/p/a.c\",\n"
      "        \"line\": 3,\n"
      "        \"translationUnit\": \"/p/a.c\",\n"
      "        \"implementation\": true,\n"
      "        \"derivedFrom\": \"\"\n"
      "      }\n"
      "    ]\n";
  EXPECT_NE(o.specs_json.find(want), std::string::npos) << o.specs_json;
}

// Manifest lines of the tests: the spec f/A of unit /p/a.c, signature "sig",
// canonical "c1", in the one project scope ".".
std::string Entry(const char *spec = "A", const char *canonical = "c1", const char *scope = ".") {
  return std::string(scope) + "\tf\t" + spec + "\tsig\t" + canonical + "\tvendor library\n";
}

struct GivenCase {
  const char *name;
  std::vector<Rec> records;
  std::string manifest;
  Rows specs;
  Rows issues;  // "%s" stands for the manifest path
  // Counts specs assumed through a derivation too, so one manifest entry can give 2.
  int assumed;
};

const GivenCase kGivenCases[] = {
    {"EntryMakesTheSpecAssumed",
     {Spec(kH, "f", "A", "c1", 0)},
     "varnel-given-v2\n" + Entry(),
     {"f/A ASSUMED external-contract [A]"},
     {},
     1},
    {"AssumedSpreadsAlongDerivations",
     {Spec(kH, "f", "A", "c1", 0), Spec(kH, "f", "B", "c2", 0, "A")},
     "varnel-given-v2\n" + Entry(),
     {"f/A ASSUMED external-contract [A]", "f/B ASSUMED assumed-derivation [A,B]"},
     {},
     2},
    {"StaleEntryForAnImplementedSpec",
     {Spec(kA, "f", "A", "c1", 1)},
     "varnel-given-v2\n" + Entry(),
     {"f/A VERIFIED implementation [A]"},
     {"GIVEN_CONTRACT_ERROR: %s:2: Given contract is stale: spec already has implementation "
      "coverage (f / A)"},
     0},
    {"DuplicateEntryKeepsTheFirst",
     {Spec(kH, "f", "A", "c1", 0)},
     "varnel-given-v2\n" + Entry() + "# again\n" + Entry(),
     {"f/A ASSUMED external-contract [A]"},
     {"GIVEN_CONTRACT_ERROR: %s:4: Duplicate Given contract (f / A)"},
     1},
    {"ChangedContentIsAConflict",
     {Spec(kH, "f", "A", "c1", 0)},
     "varnel-given-v2\n" + Entry("A", "c9"),
     {"f/A UNVERIFIED none []"},
     {"GIVEN_CONTRACT_ERROR: %s:2: Given contract signature/content changed or conflicts with a "
      "declaration (f / A)",
      "UNVERIFIED: f / A: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"},
     0},
    {"EntryOfAnotherScopeMatchesNothing",
     {Spec(kH, "f", "A", "c1", 0)},
     "varnel-given-v2\n" + Entry("A", "c1", "lib"),
     {"f/A UNVERIFIED none []"},
     {"GIVEN_CONTRACT_ERROR: %s:2: Given contract must match exactly one declared spec in its "
      "scope (f / A)",
      "UNVERIFIED: f / A: no implementation annotation or derivation chain rooted in an "
      "implementation annotation"},
     0},
    {"ThirdLineWithFiveFieldsIsInvalidButTheSecondApplies",
     {Spec(kH, "f", "A", "c1", 0)},
     "varnel-given-v2\n" + Entry() + ".\tf\tB\tsig\tc2\n",
     {"f/A ASSUMED external-contract [A]"},
     {"CHECK_ERROR: %s: Invalid Given Functions manifest (expected UTF-8, version header and six "
      "tab-separated fields)"},
     1},
};

// Fills in the first "%s" only; a pattern without one, such as an UNVERIFIED message, comes back
// unchanged.
std::string Fill(const std::string &pattern, const std::string &path) {
  std::string s = pattern;
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, path);
  return s;
}

TEST(CoverageTest, GivenContracts) {
  testrun::ScratchDir dir;
  for (const GivenCase &c : kGivenCases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "given.tsv";
    testrun::WriteFile(path, c.manifest);
    RunSetup setup;
    setup.manifest = path.c_str();
    Outcome o = Check(c.records, setup);
    EXPECT_EQ(o.specs, c.specs);
    Rows want;
    for (const std::string &issue : c.issues) want.push_back(Fill(issue, path));
    EXPECT_EQ(o.issues, want);
    EXPECT_EQ(o.assumed, c.assumed);
  }
}

TEST(CoverageTest, AssumptionNamesTheManifestEntry) {
  testrun::ScratchDir dir;
  std::string path = dir / "given.tsv";
  testrun::WriteFile(path, "varnel-given-v2\r\n\r\n" + Entry());
  RunSetup setup;
  setup.manifest = path.c_str();
  Outcome o = Check({Spec(kH, "f", "A", "c1", 0)}, setup);
  std::string want =
      "    \"assumption\": {\n"
      "      \"manifest\": \"" +
      path +
      "\",\n"
      "      \"line\": 3,\n"
      "      \"function\": \"f\",\n"
      "      \"spec\": \"A\",\n"
      "      \"reason\": \"vendor library\"\n"
      "    },\n";
  EXPECT_NE(o.specs_json.find(want), std::string::npos) << o.specs_json;
}

struct ManifestCase {
  const char *name;
  std::string text;
  bool valid;
  int entries;  // entries kept, valid or not
};

// Reading stops at the first broken line, and entries before it stay: NulByte and OverlongEncoding
// keep 1, while BrokenLineStopsReading keeps 0 because its good entry comes after the bad line.
// The zero byte is added as a std::string of length 1, since a literal would be cut off there. An
// empty spec field is allowed, as it means the unnamed spec; scope and reason must not be empty.
// F4 90 80 80 would be U+110000, one past the last code point.
const ManifestCase kManifestCases[] = {
    {"HeaderAndOneEntry", "varnel-given-v2\n.\tf\tA\ts\tc\tr\n", true, 1},
    {"CrlfLinesAndNoFinalLineFeed", "varnel-given-v2\r\n.\tf\tA\ts\tc\tr", true, 1},
    {"EmptySpecField", "varnel-given-v2\n.\tf\t\ts\tc\tr\n", true, 1},
    {"CommentsAndEmptyLinesAreSkipped", "varnel-given-v2\n# c\n\n.\tf\tA\ts\tc\tr\n", true, 1},
    {"HeaderOnly", "varnel-given-v2\n", true, 0},
    {"EmptyFile", "", false, 0},
    {"WrongHeader", "varnel-given-v1\n.\tf\tA\ts\tc\tr\n", false, 0},
    {"HeaderWithTrailingBlank", "varnel-given-v2 \n", false, 0},
    {"FiveFields", "varnel-given-v2\n.\tf\tA\ts\tc\n", false, 0},
    {"SevenFields", "varnel-given-v2\n.\tf\tA\ts\tc\tr\tx\n", false, 0},
    {"EmptyReason", "varnel-given-v2\n.\tf\tA\ts\tc\t\n", false, 0},
    {"EmptyScope", "varnel-given-v2\n\tf\tA\ts\tc\tr\n", false, 0},
    {"NulByte", "varnel-given-v2\n.\tf\tA\ts\tc\tr\n.\tg\tA\ts\tc\tr" + std::string(1, '\0') + "\n",
     false, 1},
    {"OverlongEncoding", "varnel-given-v2\n.\tf\tA\ts\tc\tr\n.\tg\tA\ts\tc\t\xC0\xAF\n", false, 1},
    {"Surrogate", "varnel-given-v2\n.\tf\tA\ts\tc\t\xED\xA0\x80\n", false, 0},
    {"CutOffSequence", "varnel-given-v2\n.\tf\tA\ts\tc\t\xE2\x82\n", false, 0},
    {"AboveU10FFFF", "varnel-given-v2\n.\tf\tA\ts\tc\t\xF4\x90\x80\x80\n", false, 0},
    {"FourByteLetterIsFine", "varnel-given-v2\n.\tf\tA\ts\tc\t\xF0\x9F\x98\x80\n", true, 1},
    {"BrokenLineStopsReading", "varnel-given-v2\nbad\n.\tf\tA\ts\tc\tr\n", false, 0},
};

TEST(ManifestTest, Validation) {
  testrun::ScratchDir dir;
  std::string path = dir / "m.tsv";
  for (const ManifestCase &c : kManifestCases) {
    SCOPED_TRACE(c.name);
    testrun::WriteFile(path, c.text);
    CheckerRun run;
    CheckerRunInit(&run);
    read_given_manifest(&run, path.c_str());
    Rows want;
    if (!c.valid) {
      want.push_back("CHECK_ERROR: " + path +
                     ": Invalid Given Functions manifest (expected UTF-8, version header and six "
                     "tab-separated fields)");
    }
    // A broken manifest gives exactly one issue, whatever is wrong with it, and that issue also
    // counts as a check error.
    EXPECT_EQ(Issues(run.issues), want);
    EXPECT_EQ(run.check_error_count, c.valid ? 0 : 1);
    EXPECT_EQ(run.given_count, c.entries);
    CheckerRunFree(&run);
  }
}

// A line may hold 16,777,217 bytes, its carriage return included: bytes are
// taken while the line holds at most 16,777,216.
struct LineLimitCase {
  const char *name;
  size_t line_bytes;  // the entry line before its line feed
  bool crlf;          // whether the last of those bytes is a carriage return
  bool valid;
};

TEST(ManifestTest, LineLengthLimit) {
  const size_t kMost = 16777217;
  const LineLimitCase cases[] = {
      {"FullEntryWithCrLf", kMost, true, true},
      {"FullEntryWithLf", kMost, false, true},
      {"OneBelowWithCrLf", kMost - 1, true, true},
      {"OneOverWithCrLf", kMost + 1, true, false},
      {"OneOverWithLf", kMost + 1, false, false},
  };
  testrun::ScratchDir dir;
  std::string path = dir / "m.tsv";
  const std::string head = "varnel-given-v2\n";
  const std::string fields = ".\tf\tA\ts\tc\t";
  for (const LineLimitCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Pads the reason so that the whole line has the wanted length. The fields before it take 10
    // bytes, so a full line of 16,777,217 bytes has a reason of 16,777,206 bytes with a carriage
    // return and 16,777,207 without. The line feed written after it is not counted.
    size_t reason = c.line_bytes - fields.size() - (c.crlf ? 1 : 0);
    std::string line = fields + std::string(reason, 'r') + (c.crlf ? "\r" : "");
    ASSERT_EQ(line.size(), c.line_bytes);
    testrun::WriteFile(path, head + line + "\n");
    CheckerRun run;
    CheckerRunInit(&run);
    read_given_manifest(&run, path.c_str());
    EXPECT_EQ(run.given_count, c.valid ? 1 : 0);
    EXPECT_EQ(run.check_error_count, c.valid ? 0 : 1);
    if (c.valid && run.given_count == 1) {
      // The reason must arrive whole and without the carriage return.
      EXPECT_EQ(strlen(run.given[0].reason), reason);
    }
    CheckerRunFree(&run);
  }
}

TEST(CheckerRunTest, TakenIssuesOutliveTheRun) {
  CheckerRun run;
  CheckerRunInit(&run);
  add_issue(&run, "CHECK_ERROR", "first", nullptr, nullptr);
  // Hands the list over to the caller and clears the run's pointer, so that CheckerRunFree leaves
  // it alone. From here on the test has to free it with JsonFree, after the last look at it.
  JsonValue *issues = CheckerRunTakeIssues(&run);
  EXPECT_EQ(run.issues, nullptr);
  CheckerRunFree(&run);
  EXPECT_EQ(Issues(issues), Rows{"CHECK_ERROR: first"});
  JsonFree(issues);
}

TEST(ManifestTest, MissingFileCannotBeRead) {
  CheckerRun run;
  CheckerRunInit(&run);
  read_given_manifest(&run, "/nonexistent/given.tsv");
  EXPECT_EQ(Issues(run.issues),
            Rows{"CHECK_ERROR: /nonexistent/given.tsv: Cannot read Given Functions manifest"});
  CheckerRunFree(&run);
}

struct RelativeCase {
  const char *key;
  const char *want;
};

TEST(ScopeKeyTest, RelativeForm) {
  // An empty key and the folder itself both become ".", the scope that the manifest entries above
  // use. Inside the folder the prefix and its slash are dropped. /px/a.c starts with the letters
  // /p but is not inside /p, so it stays as it is, like any path elsewhere.
  const RelativeCase cases[] = {
      {"", "."},
      {"/p", "."},
      {"/p/lib", "lib"},
      {"/p/lib/a.c", "lib/a.c"},
      {"/px/a.c", "/px/a.c"},
      {"/q/a.c", "/q/a.c"},
  };
  CheckerRun run;
  CheckerRunInit(&run);
  run.folder = strdup("/p");
  for (const RelativeCase &c : cases) {
    SCOPED_TRACE(c.key);
    // The result is a heap string that the caller frees, also when the key comes back unchanged.
    char *got = relative_scope_key(&run, c.key);
    EXPECT_STREQ(got, c.want);
    free(got);
  }
  CheckerRunFree(&run);
}

}  // namespace
