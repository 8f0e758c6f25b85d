/* A specification named like a reserved proof word gets the orvo_ prefix
   in Specs and in its FnPtrSpec reference. */
int pick(int x)
  /*@ Theorem
      Require 0 <= x
      Ensure __return == x */
  ;
