/* The declared contracts of the clamp helpers. */
int clamp(int v, int hi)
  /*@ low
      Require v < 0
      Ensure __return == 0 */
  /*@ mid <= low
      Require 0 <= v && v <= hi
      Ensure __return == v */
  ;

int twice(int x)
  /*@ Require 0 <= x && x < 1000
      Ensure __return == x + x */
  ;

int zero(void);
