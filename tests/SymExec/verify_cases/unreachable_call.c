// expect: proved
/* A call made from an unreachable state needs no precondition. */
int positive(int a)
  /*@ Require a > 0
      Ensure __return == a */
{
  return a;
}

int call_nothing(int n)
  /*@ Require n == 0 && 0 < n
      Ensure __return == 7 */
{
  return positive(n);
}
