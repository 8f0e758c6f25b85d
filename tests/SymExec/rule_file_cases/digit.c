// expect: failed
/* A rule file whose stem begins with a digit: with
   --strategy-soundness-dir the run stops before anything is written. */
int g;
/*@ include strategies "2rules.strategies" */

#include "pass.h"
