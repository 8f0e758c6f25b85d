/* A disjunctive precondition: two branches, both named after the
   specification. */
int sign(int x)
  /*@ nonzero
      Require x < 0 || 0 < x
      Ensure __return == 1 || __return == -1 */
  ;
