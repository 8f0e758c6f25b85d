// sizeof of string literals and arrays, decayed or not, against the C
// compiler under both data models. A string literal or array operand of `+`,
// `-`, `[]`+`&` or `?:` decays to a pointer (4 bytes under --arch 32, 8 under
// --arch 64); as the whole operand of sizeof, parenthesised or not, it keeps
// its array type. The compiler's values come from its assembly (gcc -S -m32
// and -m64: a constant unsigned int per row), so the 32-bit model needs no
// 32-bit C library. Each row is a function whose Ensure states the compiled
// value: one tool_verify run per data model must prove every row, and one
// over the twins (the value plus one, "|| t == 0" with t a With variable the
// state knows nothing of, so a refuted return does not end the run) must
// prove none.
// ORVO_SIZEOF_TABLE_KEEP=DIR keeps the generated files.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/SymExec/compiled_table.h"

namespace {

const char kKeep[] = "ORVO_SIZEOF_TABLE_KEEP";

struct Row {
  const char *name;
  const char *expr;  // sizeof's operand, as written inside sizeof(...)
};

// `arr` is a local char[2] in every row's function.
const Row kRows[] = {
    {"lit_plus_one", "\"1\" + 1"},
    {"lit_plus_97", "\"1\" + 97"},
    {"one_plus_lit", "1 + \"abc\""},
    {"zero_plus_lit", "0 + \"ab\""},
    {"lit_minus_zero", "\"ab\" - 0"},
    {"lit_plus_minus", "\"abc\" + 1 - 1"},
    {"arr_plus_one", "arr + 1"},
    {"arr_minus_zero", "arr - 0"},
    {"address_of_index", "&\"ab\"[0]"},
    {"address_of_deref", "&*\"ab\""},
    {"cast_to_pointer", "(char *)\"ab\""},
    {"conditional_lits", "1 ? \"a\" : \"bc\""},
    {"conditional_arrs", "0 ? arr : \"bcd\""},
    {"deref_lit", "*\"ab\""},
    {"index_lit", "\"ab\"[1]"},
    {"deref_lit_plus", "*(\"ab\" + 1)"},
    {"lit", "\"ab\""},
    {"lit_parenthesised", "(\"ab\")"},
    {"lit_twice_parenthesised", "((\"abcd\"))"},
    {"lit_joined", "\"a\" \"bc\""},
    {"lit_escapes", "\"\\n\\x41\\101\""},
    {"arr", "arr"},
    {"arr_parenthesised", "(arr)"},
    {"lit_compare", "\"ab\" == 0"},
    {"lit_not", "!\"ab\""},
};

// The compiler's sizeof of every row under -mBITS, read from its assembly:
// "v_NAME:" followed by ".long VALUE".
std::map<std::string, std::string> CompiledSizes(const testrun::ScratchDir &scratch, const std::string &bits) {
  std::string c = "char arr[2];\n";
  for (const Row &r : kRows) c += "const unsigned int v_" + std::string(r.name) + " = sizeof(" + r.expr + ");\n";
  const std::string source = "sizes" + bits + ".c", assembly = "sizes" + bits + ".s";
  scratch.Put(source, c);
  std::string build = std::string("'") + ORVO_C_COMPILER + "' -m" + bits + " -std=gnu17 -O0 -w -S -o '" +
                      scratch / assembly + "' '" + scratch / source + "' 2>'" + scratch / "cc.err" + "'";
  std::map<std::string, std::string> out;
  if (std::system(build.c_str()) != 0) {
    ADD_FAILURE() << "the table does not compile with -m" << bits << ":\n" << testrun::ReadFile(scratch / "cc.err");
    return out;
  }
  std::istringstream lines(testrun::ReadFile(scratch / assembly));
  std::string label;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("v_", 0) == 0 && line.back() == ':') {
      label = line.substr(2, line.size() - 3);
    } else if (!label.empty()) {
      std::istringstream words(line);
      std::string directive, value;
      if (words >> directive >> value && directive == ".long") out[label] = value;
      label.clear();
    }
  }
  return out;
}

std::string Annotated(const std::map<std::string, std::string> &sizes, bool twins) {
  std::string c;
  for (const Row &r : kRows) {
    const std::string &size = sizes.at(r.name);
    const std::string ensure = twins ? "(__return == " + size + " + 1 || t == 0)" : "__return == " + size;
    c += "unsigned int " + std::string(r.name) + "(void)\n  /*@ " + (twins ? "With t\n      " : "") +
         "Require emp\n      Ensure " + ensure + " */\n{\n  char arr[2];\n  return sizeof(" + r.expr + ");\n}\n\n";
  }
  return c;
}

class SizeofPointerTableTest : public testing::TestWithParam<const char *> {};

TEST_P(SizeofPointerTableTest, CompiledSizesAreProvedAndTheirTwinsAreNot) {
  const std::string bits = GetParam();
  testrun::ScratchDir scratch;
  std::map<std::string, std::string> sizes = CompiledSizes(scratch, bits);
  for (const Row &r : kRows) ASSERT_EQ(sizes.count(r.name), 1u) << r.name << " has no compiled size";
  // The decayed literal is a pointer, the whole literal its array.
  const std::string pointer = bits == "64" ? "8" : "4";
  EXPECT_EQ(sizes["lit_plus_one"], pointer);
  EXPECT_EQ(sizes["conditional_lits"], pointer);
  EXPECT_EQ(sizes["lit_parenthesised"], "3");
  EXPECT_EQ(sizes["deref_lit"], "1");
  compiled_table::Run table =
      compiled_table::Verify(scratch, "sizes" + bits + "_verify.c", Annotated(sizes, false), kKeep, bits);
  EXPECT_EQ(table.result, "proved") << table.text;
  compiled_table::Run twins =
      compiled_table::Verify(scratch, "sizes" + bits + "_twins.c", Annotated(sizes, true), kKeep, bits);
  EXPECT_EQ(twins.result, "unproved") << twins.text;
  for (const Row &r : kRows) {
    SCOPED_TRACE(std::string(r.name) + ": sizeof(" + r.expr + ")");
    EXPECT_EQ(table.verdicts[r.name], "proved") << "the compiled size is not proved\n" << table.text;
    // Soundness: a twin is false of the compiled program.
    EXPECT_EQ(twins.verdicts[r.name], "unproved") << twins.text;
  }
}

INSTANTIATE_TEST_SUITE_P(DataModels, SizeofPointerTableTest, testing::Values("32", "64"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string("arch") + info.param;
                         });

}  // namespace
