// expect: failed
/* The file ends inside the parameter list of a #define: the compiler
   refuses it, and so does the run, after proving f. */
int f(int x) /*@ Require x == 1 Ensure __return == 1 */ { return x; }
#define G(a