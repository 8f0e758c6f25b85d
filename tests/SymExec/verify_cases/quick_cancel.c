// expect: proved
// Over the integers a + b - b is a, so the precondition never holds and any
// result meets the contract.
int cancel(int a, int b)
  /*@ Require a + b - b < a
      Ensure __return == 1 */
{
  return 0;
}
