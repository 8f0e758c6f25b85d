// expect: failed
/* A parameter list cut right after its "(" at the end of the file. */
int f(int x) /*@ Require x == 1 Ensure __return == 1 */ { return x; }
#define ADD(
