/* Comparisons split the states and keep only the possible ones. */
int at_three(int x)
  /*@ Require x == 3
      Ensure emp */
{
  return x < 3;
}

int at_two(int x)
  /*@ Require x == 2
      Ensure emp */
{
  return x < 3;
}

int open_compare(int x)
  /*@ Require emp
      Ensure emp */
{
  return x < 3;
}

int negative(float a)
  /*@ Require emp
      Ensure emp */
{
  return a < 0.0f;
}

int absolute(int x)
  /*@ Require -100 <= x && x <= 100
      Ensure emp */
{
  return x > 0 ? x : -x;
}
