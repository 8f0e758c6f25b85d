/* A specification derived from one the function does not have stops the
   derivation entailments. */
int f(int x)
  /*@ a <= nothere
      Require 0 <= x
      Ensure __return == x */
  ;
