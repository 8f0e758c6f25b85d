// Test-only driver: the generated preprocessor programs against gcc -E (see
// tests/frontend/pp_difftest.h), N of them from SEED, and a summary of how
// many ran, how many read as gcc reads them, the stops by cause and the
// mismatches by form.
//
//   tool_ppdiff [--n N] [--seed SEED] [--form NAME] [--show]
//
// --form runs the programs of one form only; --show prints each mismatch
// with its program. Exit status 1 when a program
// differs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/frontend/pp_difftest.h"

int main(int argc, char **argv) {
  int n = 1000;
  uint64_t seed = 1;
  bool show = false;
  const char *form = nullptr;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
      n = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = strtoull(argv[++i], nullptr, 10);
    } else if (strcmp(argv[i], "--form") == 0 && i + 1 < argc) {
      form = argv[++i];
    } else if (strcmp(argv[i], "--show") == 0) {
      show = true;
    } else {
      fprintf(stderr, "usage: tool_ppdiff [--n N] [--seed SEED] [--form NAME] [--show]\n");
      return 2;
    }
  }
  const std::string tool = ORVO_TOOL_DIR;
  pp_difftest::Summary summary;
  const int turns = static_cast<int>(pp_difftest::Forms().size()) + 1;
  int turn = -1;
  for (int t = 0; form != nullptr && t < turns; t++)
    if (pp_difftest::Generate(seed, t).form == form) turn = t;
  if (form != nullptr && turn < 0) {
    fprintf(stderr, "tool_ppdiff: no form %s\n", form);
    return 2;
  }
  for (int i = 0; i < n; i++) {
    pp_difftest::Program p = pp_difftest::Generate(seed, turn < 0 ? i : i * turns + turn);
    pp_difftest::Outcome o = pp_difftest::Compare(p, tool);
    summary.Add(p, o);
    if (show && o.kind == pp_difftest::Outcome::kMismatch) printf("%s", pp_difftest::Shown(p, o).c_str());
  }
  printf("%s", summary.Text().c_str());
  return summary.mismatches.empty() ? 0 : 1;
}
