/* A named assertion whose evaluation needs a range condition the entry
   state does not give. */
int sum(int x, int y)
  /*@ Require 0 <= x
      Ensure __return == (x + y)@pre */
  ;
