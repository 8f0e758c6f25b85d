// expect: proved
/* A user rule file named as the shipped text common: its rule (g is never
   negative) decides the verdict, and the report names it by its path beside
   the shipped texts. Its soundness files are its own (common_strategy_*.v). */
int g;
/*@ include strategies "common.strategies" */

#include "pass.h"
