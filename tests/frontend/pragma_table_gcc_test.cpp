// The pragma table held against gcc: a pragma the front end does not act on
// must be one gcc ignores (it warns "ignoring '#pragma ...'" under
// -Wunknown-pragmas), and every pragma of the table one gcc does not ignore.
// gcc is asked about every row, about names near the rows (another
// namespace, another case, a letter more) and about made-up names, so that
// no pragma gcc acts on is dropped silently.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/preproc.h"
#include "tests/frontend/gcc_reference.h"
#include "tests/frontend/pp_difftest.h"

namespace {

// Whether gcc ignores `#pragma text` (the text after the directive's name).
bool GccIgnores(const std::string &text) {
  testrun::Result r = gcc_reference::GccText({"-fsyntax-only", "-Wunknown-pragmas"},
                                             "#pragma " + text + "\nint x;\n");
  return r.err.find("[-Wunknown-pragmas]") != std::string::npos;
}

std::vector<std::string> TableTexts() {
  std::vector<std::string> texts;
  const char *space = nullptr;
  for (int32_t i = 0; const char *name = PreprocPragmaName(i, &space); i++)
    texts.push_back(space != nullptr ? std::string(space) + " " + name : std::string(name));
  return texts;
}

void ExpectAsGcc(const std::string &text) {
  SCOPED_TRACE("#pragma " + text);
  const bool ignored = GccIgnores(text);
  EXPECT_EQ(PreprocPragmaActs(text.c_str()), !ignored)
      << (ignored ? "gcc ignores it, the front end acts on it"
                  : "gcc acts on it, the front end would drop it");
}

TEST(PragmaTableGccTest, EveryRowIsAPragmaGccActsOn) {
  ASSERT_EQ(gcc_reference::Gcc({"--version"}, ".").status, 0) << "gcc is needed";
  const std::vector<std::string> rows = TableTexts();
  ASSERT_FALSE(rows.empty());
  for (const std::string &row : rows) ExpectAsGcc(row);
}

// Names one edit away from a row, pragmas of other compilers and of OpenMP
// (which gcc ignores without -fopenmp), and the rows written with comments
// and blanks between their words.
TEST(PragmaTableGccTest, NearNamesAndOtherCompilersPragmasAreAsGcc) {
  std::vector<std::string> texts = {
      "",
      "GCC",
      "STDC",
      "gcc poison",
      "GCC POISON",
      "Once",
      "once_only",
      "push_macros",
      "GCC push_macro",
      "STDC once",
      "poison",
      "warning",
      "error",
      "dependency",
      "target",
      "optimize",
      "unroll",
      "ivdep",
      "GCC pack",
      "GCC weak",
      "GCC message",
      "omp parallel",
      "acc kernels",
      "clang loop unroll(enable)",
      "STDC FP_CONTRACT ON",
      "STDC FENV_ACCESS ON",
      "STDC CX_LIMITED_RANGE OFF",
      "GCC novector",
      "GCC nounroll",
      "ms_struct on",
      "align(4)",
      "region",
      "endregion",
      "comment(lib, \"m\")",
      "ident \"v\"",
      "intrinsic(memcpy)",
      "GCC java_exceptions",
      "GCC interrupt",
      "extern_prefix \"p\"",
      "GCC visibility_",
      "_Pragma",
      // gcc's own pragmas with operands, written apart from the table: one
      // the table lost would show here.
      "once",
      "push_macro(\"X\")",
      "pop_macro(\"X\")",
      "GCC poison p",
      "GCC warning \"w\"",
      "GCC error \"e\"",
      "GCC dependency \"t.c\"",
      "GCC diagnostic push",
      "GCC system_header",
      "GCC visibility push(default)",
      "GCC push_options",
      "GCC pop_options",
      "GCC reset_options",
      "message(\"m\")",
      "pack(1)",
      "scalar_storage_order default",
      "weak w",
      "redefine_extname a b",
      "GCC target(\"avx\")",
      "GCC optimize(\"O2\")",
      "GCC ivdep",
      "GCC unroll 4",
      "GCC pch_preprocess \"p\"",
      "STDC FLOAT_CONST_DECIMAL64 ON",
  };
  for (const std::string &row : TableTexts()) {
    texts.push_back("  " + row);
    size_t blank = row.find(' ');
    if (blank != std::string::npos)
      texts.push_back(row.substr(0, blank) + " /* c */\t" + row.substr(blank + 1));
    texts.push_back(row + "x");
  }
  for (const std::string &text : texts) ExpectAsGcc(text);
}

// Made-up names from fixed seeds: alone and under each namespace.
TEST(PragmaTableGccTest, MadeUpNamesAreIgnoredAsGccIgnoresThem) {
  pp_difftest::Rng rng(20261218);
  const char *const kSpaces[] = {"", "GCC ", "STDC "};
  for (int i = 0; i < 12; i++) {
    std::string name = pp_difftest::MadeUpPragmaName(&rng);
    ExpectAsGcc(kSpaces[i % 3] + name);
  }
}

}  // namespace
