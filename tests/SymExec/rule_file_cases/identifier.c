// expect: proved
/* The rule file of hyphen.c renamed to an identifier: its soundness files and
   the program's files that import them compile. */
int g;
/*@ include strategies "my_rules.strategies" */

#include "pass.h"
