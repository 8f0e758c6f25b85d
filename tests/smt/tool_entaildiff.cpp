// tool_entaildiff [--n N] [--seed SEED] [--timeout-ms MS] [--operators]: the
// long differential run of the entailment service: N generated entailments
// from SEED (with --operators, x % d, x / d and x & m among the terms)
// through PropEntail, every decided answer put to z3 and cvc5 on the
// untranslated implication. Prints each failure and one line of figures;
// exits 1 on any failure, 2 on bad usage or a missing oracle.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/expr_val.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "tests/smt/entail_gen.h"

int main(int argc, char **argv) {
  int n = 1000;
  uint64_t seed = 1;
  int timeout_ms = 4000;
  bool operators = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--operators") {
      operators = true;
    } else if ((a == "--n" || a == "--seed" || a == "--timeout-ms") && i + 1 < argc) {
      const char *v = argv[++i];
      if (a == "--n")
        n = atoi(v);
      else if (a == "--seed")
        seed = strtoull(v, nullptr, 10);
      else
        timeout_ms = atoi(v);
    } else {
      fprintf(stderr, "usage: tool_entaildiff [--n N] [--seed SEED] [--timeout-ms MS] [--operators]\n");
      return 2;
    }
  }
  for (const char *o : {"z3", "cvc5"}) {
    if (!OracleInstalled(o)) {
      fprintf(stderr, "tool_entaildiff: %s is not installed (make deps installs it)\n", o);
      return 2;
    }
  }
  SymbolEnv env;
  EnvInitBuiltin(&env);
  InstallLocalListCallbacks();
  entail_notation::Builder b(&env);
  entail_gen::Declare(&b);
  UnsatConfirmer oracles(timeout_ms);
  entail_gen::Generator gen(seed, operators);
  entail_gen::Stats stats;
  for (int i = 0; i < n; i++) {
    std::string log;
    entail_gen::Case c = gen.Next();
    entail_gen::CheckCase(c, &env, &b, &oracles,
                          "case " + std::to_string(i) + " (seed " + std::to_string(seed) + ")",
                          &stats, &log);
    fputs(log.c_str(), stdout);
    fflush(stdout);
  }
  entail_gen::PrintStats(stdout, stats);
  EnvFree(&env);
  ExprValRealsUsedReset();
  return stats.failures == 0 ? 0 : 1;
}
