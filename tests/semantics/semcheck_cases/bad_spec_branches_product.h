/* Ten disjuncts times eleven disjuncts: one product over the limit. */
int f(int x)
  /*@ Require (x == 0 || x == 1 || x == 2 || x == 3 || x == 4 || x == 5 || x == 6 || x == 7 || x == 8 || x == 9) && (x == 0 || x == 1 || x == 2 || x == 3 || x == 4 || x == 5 || x == 6 || x == 7 || x == 8 || x == 9 || x == 10)
      Ensure emp */
  ;
