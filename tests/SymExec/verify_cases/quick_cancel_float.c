// expect: unproved
// As quick_cancel over floats: a + b - b rounds, so it may be below a (a = 1,
// b = 1e8), and the false contract must not be proved. Values for floating
// facts are not searched, so the path is not shown reachable and the return
// obligation that contradicts it is left unproved.
int cancel(float a, float b)
  /*@ Require a + b - b < a
      Ensure __return == 1 */
{
  return 0;
}
