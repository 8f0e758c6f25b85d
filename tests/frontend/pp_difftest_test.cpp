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
