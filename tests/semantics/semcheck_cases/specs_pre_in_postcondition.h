/* Postconditions that read values a parameter and a cell had on entry. */
int inc(int x)
  /*@ Require 0 <= x
      Ensure __return == x@pre + 1 */
  ;

void bump(int *p)
  /*@ With v
      Require 0 <= v && v < 100 && *p == v
      Ensure *p == (*p)@pre + 1 */
  ;

int sum(int x, int y)
  /*@ Require 0 <= x && x < 10 && 0 <= y && y < 10
      Ensure __return == (x + y)@pre */
  ;
