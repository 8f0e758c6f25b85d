// expect: failed
/* The file holds only a function cut short: the run stops, it does not
   end with nothing verified. */
int g(int x) /*@ Require x > 0 && x < 100 Ensure __return == x + 1 */ { return x + 1;
