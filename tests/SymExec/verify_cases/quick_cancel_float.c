// expect: failed
// As quick_cancel over floats: a + b - b rounds, so it may be below a (a = 1,
// b = 1e8), and the false contract must not be proved.
int cancel(float a, float b)
  /*@ Require a + b - b < a
      Ensure __return == 1 */
{
  return 0;
}
