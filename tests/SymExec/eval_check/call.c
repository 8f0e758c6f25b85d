/* A callee precondition that follows from the caller state, and one whose
   residue no solver decides. */
int next(int x)
  /*@ With v
      Require x == v && v < 100
      Ensure __return == v + 1 */
  ;

int big(int x)
  /*@ Require x > 5
      Ensure __return == x */
  ;

int follows(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  return next(x);
}

int undecided(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  return big(x);
}
