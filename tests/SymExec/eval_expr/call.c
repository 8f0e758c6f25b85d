/* Calls apply the callee's specification and keep the caller's frame. */
int next(int x)
  /*@ With v
      Require x == v && v < 100
      Ensure __return == v + 1 */
  ;

int split(int x)
  /*@ Require x < 0 || x > 5
      Ensure __return == 0 */
  ;

int square_small(int x)
  /*@ Require x * x < 100
      Ensure __return == x */
  ;

/* The expression statement's post state replaces the current one; the
   cell of p stays in the frame. */
int caller(int x, int *p)
  /*@ With w
      Require 0 <= x && x < 10 && *p == w
      Ensure emp */
{
  next(x);
  return next(x);
}

/* The where-binding feeds the With variable through prefill. */
int bound(int x)
  /*@ Require x == 4
      Ensure emp */
{
  return next(x) /*@ where v = 4 */;
}

int second_branch(int x)
  /*@ Require 6 <= x && x <= 9
      Ensure emp */
{
  return split(x);
}

int undecided(int x)
  /*@ Require 0 <= x && x < 10
      Ensure emp */
{
  return square_small(x);
}

/* The first clause whose branch selector matches the state applies: "all"
   matches every branch, another name only its own. */
int selects(int x)
  /*@ Require x == 4
      Ensure emp */
{
  return next(x) /*@ where v = 5 $ elsewhere where v = 4 $ all */;
}
