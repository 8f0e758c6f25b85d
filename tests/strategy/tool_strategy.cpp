// Test-only driver of the strategy layer: `tool_strategy COMMAND ARGS...`.
//
//   unify   rule-free solving of specification entailments (tool_strategy_unify.h)
//
// An unknown or missing command exits with 2.
#include <cstdio>
#include <cstring>

#include "tests/strategy/tool_strategy_unify.h"

int main(int argc, char **argv) {
  if (argc >= 2 && strcmp(argv[1], "unify") == 0) return StrategyToolUnify(argc - 2, argv + 2);
  fprintf(stderr, "usage: tool_strategy unify ...\n");
  return 2;
}
