// Condition names and the array abbreviations of the goal file header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "leanprint/LeanFiles.h"
#include "tests/common/printed.h"

namespace {

// The item counter belongs to the caller and is advanced only by rows whose count is above 1. The
// first two rows leave it at 0; the next three raise it to 1, 2 and 3 before printing it, so the
// row order matters. A branch name goes last, as in f_return_wit_2_2_b.
TEST(LeanWitnessNameTest, SingleItemsBranchesAndSubIndices) {
  struct Row {
    const char *kind;
    int32_t index, count;
    const char *branch;
    const char *want;
  };
  // One witness with three items: the counter runs 1, 2, 3 across them.
  const Row rows[] = {
      {"entail", 1, 1, nullptr, "f_entail_wit_1"},
      {"entail", 1, 1, "b", "f_entail_wit_1_b"},
      {"return", 2, 3, nullptr, "f_return_wit_2_1"},
      {"return", 2, 3, "b", "f_return_wit_2_2_b"},
      {"which_implies", 2, 3, nullptr, "f_which_implies_wit_2_3"},
  };
  int32_t counter = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want);
    char *name = LeanWitnessName("f", row.kind, row.index, row.count, &counter, row.branch);
    EXPECT_EQ(std::string(name), row.want);
    // The name comes back as heap text that the caller frees.
    free(name);
  }
  EXPECT_EQ(counter, 3);
}

// LeanArrayModules below renames the same number of modules, 54, so a module added to one table
// changes both counts.
TEST(LeanArrayAbbrevsTest, FiftySixLinesForTheRulesModule) {
  std::string text = PrintedText([](FILE *f) { LeanPrintArrayAbbrevs(f, "naive_C_Rules"); });
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 54u + 4u);  // two string stores, each followed by a blank line
  // Comparing up to the first newline pins the whole first abbreviation, including its private
  // noncomputable prefix.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "private noncomputable abbrev charArray := ({ naive_C_Rules with Arch := "
            "KytContext.arch, Endian := KytContext.endian } : AggregateRules).CharArray\n");
  EXPECT_NE(text.find("abbrev ptrPtrArray2 := ({ naive_C_Rules with Arch := KytContext.arch, "
                      "Endian := KytContext.endian } : AggregateRules).PtrPtrArray2\n"),
            std::string::npos);
  EXPECT_NE(text.find("abbrev store_stringLit := ({ naive_C_Rules with Arch := KytContext.arch, "
                      "Endian := KytContext.endian } : AggregateRules).store_stringLit\n\n"),
            std::string::npos);
  LeanPrintArrayAbbrevs(nullptr, "naive_C_Rules");  // no stream: nothing, no crash
}

}  // namespace
