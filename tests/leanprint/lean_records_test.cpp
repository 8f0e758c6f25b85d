// Lean record definitions. The corpus: every NAME.c of record_cases/ is run
// through tool_leanrecords with the options of NAME.args from inside the
// corpus folder, and its output, exit status and fatal message must equal
// NAME.golden:
//
//   <standard output>
//   --- status <exit status>
//   <standard error, colour codes removed>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "leanprint/LeanRecords.h"
#include "semantics/ctype.h"
#include "tests/checker/run_helper.h"
#include "tests/leanprint/lean_fixture.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/leanprint/record_cases";

using testrun::ReadFile;

std::string RunCase(const std::string &name) {
  std::string args = ReadFile(kCases + "/" + name + ".args");
  args.erase(std::remove(args.begin(), args.end(), '\n'), args.end());
  char dir[] = "/tmp/orvo-leanrecords-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "mkdtemp failed";
  std::string out = std::string(dir) + "/out.txt", err = std::string(dir) + "/err.txt";
  std::string cmd = "cd " + kCases + " && " + ORVO_TOOL_DIR + "/tool_leanrecords " + args + " " +
                    name + ".c >" + out + " 2>" + err;
  int rc = std::system(cmd.c_str());
  int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::string text = ReadFile(out) + "--- status " + std::to_string(status) + "\n" +
                     std::regex_replace(ReadFile(err), std::regex("\x1b\\[[0-9;]*m"), "");
  std::system((std::string("rm -rf ") + dir).c_str());
  return text;
}

TEST(LeanRecordsCorpusTest, EveryCaseMatchesItsGolden) {
  std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::ifstream(kCases + "/" + name + ".golden").good());
    EXPECT_EQ(RunCase(name), ReadFile(kCases + "/" + name + ".golden"));
  }
}

// Sizes, zero values and stores of types no struct field of a parsed C file
// can carry, and the fatal void size.
class LeanRecordPiecesTest : public LeanTest {};

TEST_F(LeanRecordPiecesTest, ScalarPiecesOfBareTypes) {
  struct Row {
    CType *type;
    const char *size;
    const char *zero;
    const char *store;
  };
  const Row rows[] = {
      {CTypeBasic(CTYPE_INT), "sizeof(INT)", "(0 : Int)", "((p) # Int |-> (v))"},
      {CTypePointer(CTypeBasic(CTYPE_INT)), "sizeof(PTR)", "(0 : Int)", "((p) # Ptr |-> (v))"},
      {CTypeArray(CTypeBasic(CTYPE_DOUBLE), 2), "(2 * sizeof(DOUBLE))",
       "(List.replicate 2 (Z_to_fp64 0))",
       "(store_array KytContext.rules (fun base0 index0 element0 => ((base0 + index0 * "
       "sizeof(DOUBLE)) # Double |-> (element0))) (p) 2 (v))"},
  };
  for (const Row &row : rows) {
    row.type->references++;
    char *size = LeanCTypeSizeof(row.type, &env);
    EXPECT_EQ(std::string(size), row.size);
    free(size);
    EXPECT_EQ(Text([&](FILE *f) { LeanPrintFieldZero(row.type, &env, f); }), row.zero);
    EXPECT_EQ(Text([&](FILE *f) { LeanPrintFieldStore(row.type, "p", "v", 0, &env, f); }),
              row.store);
    CTypeRelease(row.type);
  }
}

TEST_F(LeanRecordPiecesTest, VoidHasNoObjectSize) {
  ExpectSymexecFatal(
      [&] {
        CType *v = CTypeBasic(CTYPE_VOID);
        v->references++;
        free(LeanCTypeSizeof(CTypeArray(v, 2), &env));
      },
      "Lean record field has no object size");
}

}  // namespace
