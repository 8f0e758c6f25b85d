// expect: failed
/* False twin of goto_forward: the jump carries zero, not a positive value. */
int clamp(int x)
  /*@ Require -1000 < x && x < 1000
      Ensure 0 < __return && __return < 1000 */
{
  int r = x;
  if (x < 0) {
    r = 0;
    goto done;
  }
  r = x;
done:
  return r;
}
