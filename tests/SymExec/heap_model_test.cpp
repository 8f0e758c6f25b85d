// The Coq heap-model writer: the corpus of heap_model_cases/ (every NAME.c
// run through tool_heap_model with the options of NAME.args; output and exit
// status must equal NAME.golden), the text helpers, and the fatal paths of the
// field type codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SymExec/CoqPrint/CoqHeapModel.h"
#include "common/settings.h"
#include "semantics/ctype.h"
#include "tests/checker/run_helper.h"

namespace {

// RunCase makes this the working directory, so the .args files and the C file name are read
// relative to it.
const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/heap_model_cases";

using testrun::ReadFile;

// The corpus test asks this before it compares, so an absent golden shows up as such and not as a
// text difference.
bool Exists(const std::string &path) { return std::ifstream(path).good(); }

// Runs the tool through the shell with both streams sent to a scratch directory. The result is
// standard output, then a line such as "--- status 1", then standard error, which is the layout a
// golden must have.
std::string RunCase(const std::string &name) {
  std::string args = ReadFile(kCases + "/" + name + ".args");
  // The options are spliced into one shell line; a newline left in them would end the command
  // before the file name and the redirections.
  args.erase(std::remove(args.begin(), args.end(), '\n'), args.end());
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a string literal.
  char dir[] = "/tmp/orvo-heapmodel-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "mkdtemp failed";
  std::string out = std::string(dir) + "/out.txt", err = std::string(dir) + "/err.txt";
  // The tool is given a bare file name, so the path it receives is the same wherever the sources
  // are checked out.
  std::string cmd = "cd " + kCases + " && " + ORVO_TOOL_DIR + "/tool_heap_model " + args + " " +
                    name + ".c >" + out + " 2>" + err;
  int rc = std::system(cmd.c_str());
  // std::system gives a wait status, not an exit code; -1 marks a shell that did not end by a
  // normal exit.
  int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::string text = ReadFile(out) + "--- status " + std::to_string(status) + "\n" + ReadFile(err);
  std::system((std::string("rm -rf ") + dir).c_str());
  return text;
}

TEST(CoqHeapModelCorpusTest, EveryCaseMatchesItsGolden) {
  std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  ASSERT_FALSE(names.empty());
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Exists(kCases + "/" + name + ".golden"));
    EXPECT_EQ(RunCase(name), ReadFile(kCases + "/" + name + ".golden"));
  }
}

// A new type with the one reference CTypeRelease drops.
CType *Held(CType *type) {
  type->references++;
  return type;
}

// Takes over a malloc'ed text and frees it after copying. Null becomes a visible marker, because
// building a std::string from null is undefined.
std::string Take(char *text) {
  std::string s = text != nullptr ? text : "(null)";
  free(text);
  return s;
}

// Letters go to lower case and other characters outside letters, digits and underscore become one
// underscore each. A first character that cannot start an identifier also gets an underscore in
// front, so a leading angle bracket gives two.
TEST(CoqHeapModelTest, LowerIdent) {
  struct Row {
    const char *in;
    const char *out;
  } rows[] = {
      {nullptr, "_"}, {"", "_"},         {"Node", "node"},   {"_Tag", "_tag"},
      {"9lives", "_9lives"}, {"a-b.C", "a_b_c"}, {"<anonymous struct>", "__anonymous_struct_"},
      {"x_1Y", "x_1y"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.in != nullptr ? row.in : "null");
    EXPECT_EQ(Take(CoqLowerIdent(row.in)), row.out);
  }
}

// The units column is a size in bytes written as a product: "4 * 2" is the 8 bytes of a 64-bit
// long. Void takes the same texts as int.
TEST(CoqHeapModelTest, ScalarTexts) {
  struct Row {
    CTypeBasicKind kind;
    int arch;
    const char *store, *module, *size, *units, *logic, *zero;
  } rows[] = {
      {CTYPE_BOOL, 64, "Bool", "BoolArray", "sizeof(BOOL)", "1", "Z", "0"},
      {CTYPE_INT, 64, "Int", "IntArray", "sizeof(INT)", "4 * 1", "Z", "0"},
      {CTYPE_VOID, 64, "Int", "IntArray", "sizeof(INT)", "4 * 1", "Z", "0"},
      {CTYPE_LONG, 64, "Int64", "Int64Array", "sizeof(INT64)", "4 * 2", "Z", "0"},
      {CTYPE_LONG, 32, "Int", "IntArray", "sizeof(INT)", "4 * 1", "Z", "0"},
      {CTYPE_ULONG, 32, "UInt", "UIntArray", "sizeof(UINT)", "4 * 1", "Z", "0"},
      {CTYPE_INT128, 64, "Int128", "Int128Array", "sizeof(INT128)", "4 * 4", "Z", "0"},
      {CTYPE_UINT128, 64, "UInt128", "UInt128Array", "sizeof(UINT128)", "4 * 4", "Z", "0"},
      {CTYPE_FLOAT, 64, "Float", "FloatArray", "sizeof(FLOAT)", "4 * 1", "fp32", "(Z_to_fp32 0)"},
      {CTYPE_DOUBLE, 64, "Double", "DoubleArray", "sizeof(DOUBLE)", "4 * 2", "fp64",
       "(Z_to_fp64 0)"},
      {CTYPE_LONGDOUBLE, 64, "LongDouble", "LongDoubleArray", "sizeof(LONGDOUBLE)", "16", "fp128",
       "(Z_to_fp128 0)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.kind) + " arch " + std::to_string(row.arch));
    // The width is a process-wide setting and must be set before the texts are asked for: long is
    // Int64 at 64 and Int at 32.
    ParasArch = row.arch;
    CType *type = Held(CTypeBasic(row.kind));
    EXPECT_EQ(Take(CoqStoreWord(type)), row.store);
    EXPECT_EQ(Take(CoqArrayModuleName(type, nullptr)), row.module);
    EXPECT_EQ(Take(CoqSizeofExpr(type)), row.size);
    EXPECT_EQ(Take(CoqStoreSizeExpr(type)), row.units);
    EXPECT_EQ(Take(CoqFieldLogicType(type, nullptr)), row.logic);
    EXPECT_EQ(Take(CoqZeroValue(type, nullptr)), row.zero);
    CTypeRelease(type);
  }
}

TEST(CoqHeapModelTest, PointerAndArrayTexts) {
  CType *ptr = Held(CTypePointer(CTypeBasic(CTYPE_CHAR)));
  EXPECT_EQ(Take(CoqStoreWord(ptr)), "Ptr");
  EXPECT_EQ(Take(CoqStoreSizeExpr(ptr)), "sizeof(PTR)");
  CTypeRelease(ptr);
  // This is short[3][2]: the inner call makes a row of 2, the outer one takes 3 rows. Size and
  // zero value nest the same way, 3 * (2 * 2) = 12 bytes.
  CType *array = Held(CTypeArray(CTypeArray(CTypeBasic(CTYPE_SHORT), 2), 3));
  EXPECT_EQ(Take(CoqSizeofExpr(array)), "(3 * (2 * sizeof(SHORT)))");
  EXPECT_EQ(Take(CoqStoreSizeExpr(array)), "(3 * (2 * sizeof(SHORT)))");
  EXPECT_EQ(Take(CoqFieldLogicType(array, nullptr)), "list list Z");
  EXPECT_EQ(Take(CoqZeroValue(array, nullptr)), "(repeat_Z (repeat_Z 0 2) 3)");
  EXPECT_EQ(Take(CoqArrayModuleName(array, nullptr)), "PtrArray");
  CTypeRelease(array);
  // A missing type falls back to the texts of int.
  EXPECT_EQ(Take(CoqStoreWord(nullptr)), "Int");
  EXPECT_EQ(Take(CoqStoreSizeExpr(nullptr)), "4 * 1");
}

TEST(CoqHeapModelTest, NoEnvironmentNeedsNoFile) { EXPECT_EQ(CoqHeapModelNeeded(nullptr), 0); }

// The text is thrown away, since the callers look only at how the process ends. On a fatal type
// the child exits inside the print call and the lines after it do not run.
void PrintFieldType(CType *type) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  CoqPrintFieldType(type, out);
  fclose(out);
  free(text);
}

// The numbers in the messages are the values of the kind enumerators, so renumbering that enum
// changes the expected texts.
TEST(CoqHeapModelDeathTest, FieldTypeFailures) {
  ParasArch = 64;
  EXPECT_EXIT(PrintFieldType(CTypeBasic(CTYPE_VOID)), testing::ExitedWithCode(1),
              "Void type not supported at SymExec/CoqPrint/CoqHeapModel.cpp [0-9]+");
  EXPECT_EXIT(PrintFieldType(CTypeBasic(CTYPE_FLOAT)), testing::ExitedWithCode(1),
              "Unknown basic type 14 at SymExec/CoqPrint/CoqHeapModel.cpp [0-9]+");
  EXPECT_EXIT(PrintFieldType(CTypeBasic(CTYPE_INT128)), testing::ExitedWithCode(1),
              "Unknown basic type 12 at SymExec/CoqPrint/CoqHeapModel.cpp [0-9]+");
  // A zeroed type with a tag forced outside the handled ones reaches the last error, which reports
  // the tag and not a basic kind.
  EXPECT_EXIT(
      {
        CType bogus{};
        bogus.tag = static_cast<CTypeTag>(9);
        PrintFieldType(&bogus);
      },
      testing::ExitedWithCode(1), "Unknown type 9 at SymExec/CoqPrint/CoqHeapModel.cpp [0-9]+");
}

TEST(CoqHeapModelTest, FieldTypeCodes) {
  // At 32 bits long prints as FET_int, while unsigned long long keeps its 64-bit code.
  ParasArch = 32;
  struct Row {
    CTypeBasicKind kind;
    const char *code;
  } rows[] = {{CTYPE_BOOL, "FET_bool"},   {CTYPE_CHAR, "FET_char"},     {CTYPE_UCHAR, "FET_uchar"},
              {CTYPE_SHORT, "FET_short"}, {CTYPE_USHORT, "FET_ushort"}, {CTYPE_INT, "FET_int"},
              {CTYPE_UINT, "FET_uint"},   {CTYPE_LONG, "FET_int"},      {CTYPE_ULONGLONG, "FET_uint64"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.code);
    CType *type = Held(CTypeBasic(row.kind));
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    CoqPrintFieldType(type, out);
    // open_memstream sets the pointer and size only on a flush or close, so the stream must be
    // closed before text is read.
    fclose(out);
    EXPECT_STREQ(text, row.code);
    free(text);
    CTypeRelease(type);
  }
}

}  // namespace
