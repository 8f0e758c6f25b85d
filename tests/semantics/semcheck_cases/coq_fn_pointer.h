/* A function-pointer specification embedded in a precondition. */
int apply(int (*f)(int), int x)
  /*@ Require 0 <= x && (f |= int (int u) Require 0 <= u Ensure 0 <= __return)
      Ensure 0 <= __return */
  ;
