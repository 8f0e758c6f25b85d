// The generated preprocessor programs of tests/frontend/pp_difftest.h from
// fixed seeds: every program reads as gcc -E reads it (tokens, and the line
// and file of every marker) or the front end stops with a message. The long
// run is `make pp-difftest N=... SEED=...`; PP_DIFFTEST_SHOW=1 prints each
// mismatch with its program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/frontend/pp_difftest.h"

namespace {

// The comparison itself: agreement is seen as such, line by line and file by
// file, also across includes, and a stop is a stop with its cause.
TEST(PreprocGccDifferentialTest, ComparisonSeesAgreementAndStops) {
  const std::string tool = ORVO_TOOL_DIR;
  using pp_difftest::Outcome;
  using pp_difftest::Program;
  const Program same{"plain",
                     "#define O 1 + 2\nm0 O ;\n\n#line 40 \"q.c\"\nm1 __LINE__ __FILE__ ;\n# 7 \"r.c\"\nm2 x ;\n",
                     {}, {}, {}};
  EXPECT_EQ(pp_difftest::Compare(same, tool).kind, Outcome::kMatch);
  const Outcome stop = pp_difftest::Compare(Program{"error", "#error stop here\n", {}, {}, {}}, tool);
  EXPECT_EQ(stop.kind, Outcome::kStop);
  EXPECT_EQ(stop.detail, "fatal error: #error stop here");
  // A warning printed before the stop leaves it a stop.
  const Outcome warned = pp_difftest::Compare(
      Program{"pragma", "#pragma GCC warning \"w\"\n#pragma pack(1)\n", {}, {}, {}}, tool);
  EXPECT_EQ(warned.kind, Outcome::kStop);
  EXPECT_EQ(warned.detail, "fatal error: unsupported pragma `X`: it changes the layout of structures");
  const Program tree{pp_difftest::kIncludeTree, "int m0;\n#include \"h.h\"\n#include \"h.h\"\nint m2;\n",
                     {{"h.h", "int m1;\n"}}, {}, {}};
  EXPECT_EQ(pp_difftest::Compare(tree, tool).kind, Outcome::kMatch);
  Program once = tree;
  once.headers[0].second = "#pragma once\nint m1;\n";
  EXPECT_EQ(pp_difftest::Compare(once, tool).kind, Outcome::kMatch);
  EXPECT_EQ(pp_difftest::StopCause("fatal error: macro `F` arg mismatch at 12 in main.c:3:4\nhint\n"),
            "fatal error: macro `X` arg mismatch at N");
}

TEST(PreprocGccDifferentialTest, GeneratedProgramsReadAsGccOrStop) {
  const std::string tool = ORVO_TOOL_DIR;
  const bool show = getenv("PP_DIFFTEST_SHOW") != nullptr;
  pp_difftest::Summary summary;
  for (uint64_t seed : {1u, 2u}) {
    for (int i = 0; i < 33; i++) {
      pp_difftest::Program p = pp_difftest::Generate(seed, i);
      pp_difftest::Outcome o = pp_difftest::Compare(p, tool);
      summary.Add(p, o);
      if (o.kind == pp_difftest::Outcome::kMismatch) {
        ADD_FAILURE() << "seed " << seed << " program " << i << " (" << p.form << "): " << o.detail
                      << (show ? "\n" + p.text : "");
      }
    }
  }
  std::printf("%s", summary.Text().c_str());
}

// The forms of a file's own conditional groups across includes and of
// literals joined after preprocessing, more programs of each than the turns
// above give: the programs of those forms among the first ones of fixed
// seeds.
TEST(PreprocGccDifferentialTest, HeaderGroupsAndJoinedLiteralsReadAsGcc) {
  const std::string tool = ORVO_TOOL_DIR;
  pp_difftest::Summary summary;
  for (const char *form : {"include-conditionals", "adjacent-literals"}) {
    for (uint64_t seed : {3u, 4u}) {
      int run = 0;
      for (int i = 0; run < 12; i++) {
        pp_difftest::Program p = pp_difftest::Generate(seed, i);
        if (p.form != form) continue;
        run++;
        pp_difftest::Outcome o = pp_difftest::Compare(p, tool);
        summary.Add(p, o);
        if (o.kind == pp_difftest::Outcome::kMismatch) {
          ADD_FAILURE() << "seed " << seed << " program " << i << " (" << form << "): " << o.detail
                        << "\n" << pp_difftest::Shown(p, o);
        }
      }
    }
  }
  // Most trees read as gcc: a stop is a header's broken group, seldom made.
  EXPECT_GT(summary.matches, summary.programs * 3 / 4) << summary.Text();
  std::printf("%s", summary.Text().c_str());
}

// Groups around and inside the includes: the header's #else is its own, a
// stray #else or an open #if of a header stops as for gcc, and literals that
// a macro or a comment made adjacent compare as one.
TEST(PreprocGccDifferentialTest, ComparisonOfHeaderGroupsAndJoinedLiterals) {
  const std::string tool = ORVO_TOOL_DIR;
  using pp_difftest::Outcome;
  using pp_difftest::Program;
  const Program nested{"include-conditionals",
                       "int m0;\n#if 1\n#include \"h.h\"\n#else\nint m9;\n#endif\nint m3;\n",
                       {{"h.h", "#if 1\nint m1;\n#else\nint m2;\n#endif\n"}}, {}, {}};
  const Outcome nested_out = pp_difftest::Compare(nested, tool);
  EXPECT_EQ(nested_out.kind, Outcome::kMatch) << nested_out.detail;
  Program stray = nested;
  stray.headers[0].second = "#else\nint m1;\n";
  const Outcome stray_out = pp_difftest::Compare(stray, tool);
  EXPECT_EQ(stray_out.kind, Outcome::kStop);
  EXPECT_EQ(stray_out.detail,
            "fatal error: Unexpected #else without a matching #if/#ifdef/#ifndef");
  Program open = nested;
  open.headers[0].second = "#if 1\nint m1;\n";
  const Outcome open_out = pp_difftest::Compare(open, tool);
  EXPECT_EQ(open_out.kind, Outcome::kStop);
  EXPECT_EQ(open_out.detail,
            "fatal error: Unterminated #if block opened at line N; missing #endif");
  const Program joined{"adjacent-literals",
                       "#define S \"abc\"\nm0 S \"d\" /* c */ \"e\" __FILE__ ;\n", {}, {}, {}};
  const Outcome joined_out = pp_difftest::Compare(joined, tool);
  EXPECT_EQ(joined_out.kind, Outcome::kMatch) << joined_out.detail;
}

}  // namespace
