/* Call outcomes and contradictions. */
int next(int x)
  /*@ With v
      Require x == v && v < 100
      Ensure __return == v + 1 */
  ;

int negative_only(int x)
  /*@ Require emp
      Ensure __return == 0 && x < 0 */
  ;

int apply(int (*f)(int), int x)
  /*@ Require emp
      Ensure emp */
  ;

/* The only outcome contradicts the state: no state is left, and the
   outcome is recorded with a false target. */
int refuted(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  negative_only(x);
  return 1;
}

/* A function passed as an argument adds its specification predicate once. */
int passes(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  apply(next, x);
  apply(next, x);
  return x;
}

/* The Require has no integer solution, but the solver cannot tell: an
   undecided contradiction keeps both cases. */
int undecided(int x, int y)
  /*@ Require x * x == y * y + 2
      Ensure emp */
{
  return x < 3;
}
