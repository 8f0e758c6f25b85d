// expect: failed
/* The file ends inside the body of g, whose contract is false: the run
   stops at the end of the file instead of proving f alone. */
int f(int x) /*@ Require x > 0 Ensure __return == x */ { return x; }
int g(int x) /*@ Require x > 0 Ensure __return == x + 1 */ { return x;
