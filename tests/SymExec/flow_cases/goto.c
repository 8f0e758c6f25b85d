/* A forward goto out of an if to a label further down. */
int clamp(int x)
  /*@ Require 0 <= x && x < 1000
      Ensure 0 <= __return && __return <= 10 */
{
  int r = x;
  if (x > 10) {
    r = 10;
    goto done;
  }
  r = x;
done:
  return r;
}

int clamp_wrong(int x)
  /*@ Require 0 <= x && x < 1000
      Ensure 0 <= __return && __return < 10 */
{
  int r = x;
  if (x > 10) {
    r = 10;
    goto done;
  }
  r = x;
done:
  return r;
}
