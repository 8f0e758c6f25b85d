// expect: proved
/* The files of same_stem.c with the second renamed: each file has its trio,
   the deciding rule's statement among them. */
int g;
/*@ include strategies "a/r.strategies" */
/*@ include strategies "b/r2.strategies" */

#include "pass.h"
