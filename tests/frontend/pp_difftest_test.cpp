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

}  // namespace
