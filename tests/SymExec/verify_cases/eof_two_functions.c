// expect: proved
/* Two functions, the file complete. Its twins end inside the second body. */
int f(int x) /*@ Require x > 0 Ensure __return == x */ { return x; }
int g(int x) /*@ Require x > 0 && x < 100 Ensure __return == x + 1 */ { return x + 1; }
