/* Gives the soundness tool a two-int struct, passed through `--c` alongside record.strategies. */
struct pair {
  int val;
  int other;
};
