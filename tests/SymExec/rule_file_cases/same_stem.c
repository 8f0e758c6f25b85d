// expect: failed
/* Two rule files with one stem, the second holding the rule that decides the
   verdict: with --strategy-soundness-dir the run stops before anything is
   written, naming both files. */
int g;
/*@ include strategies "a/r.strategies" */
/*@ include strategies "b/r.strategies" */

#include "pass.h"
