// expect: failed
/* A parameter list the line never closes is an error in the middle of the
   file too: the function after it is never read as if the list were not
   there. */
#define ADD(a, b
int f(int x) /*@ Require x == 1 Ensure __return == ADD(x, 0) */ { return x; }
