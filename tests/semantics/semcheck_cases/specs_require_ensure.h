/* A conjunctive precondition and a postcondition on the result. */
int max(int a, int b)
  /*@ Require 0 <= a && a <= b
      Ensure __return == b && a <= __return */
  ;
