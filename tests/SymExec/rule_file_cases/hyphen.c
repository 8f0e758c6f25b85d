// expect: failed
/* A rule file whose stem is not a Coq identifier: with
   --strategy-soundness-dir the run stops before anything is written. */
int g;
/*@ include strategies "my-rules.strategies" */

#include "pass.h"
