// expect: unproved
/* False twin of early_return: zero is a possible result. */
int magnitude(int x)
  /*@ Require -100 < x && x < 100
      Ensure 0 < __return && __return < 100 */
{
  if (x < 0) {
    return -x;
  }
  return x;
}
