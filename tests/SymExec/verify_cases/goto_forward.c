// expect: proved
/* A forward goto to the function's last statement. */
int clamp(int x)
  /*@ Require -1000 < x && x < 1000
      Ensure 0 <= __return && __return < 1000 */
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
