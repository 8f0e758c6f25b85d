// expect: failed
/* False twin of unreachable_call: n may be 0 and the callee's precondition
   cannot be derived. */
int positive(int a)
  /*@ Require a > 0
      Ensure __return == a */
{
  return a;
}

int call_nothing(int n)
  /*@ Require n == 0 && 0 <= n
      Ensure __return == 7 */
{
  return positive(n);
}
