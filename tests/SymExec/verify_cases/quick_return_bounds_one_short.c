// expect: unproved
// False twin of quick_return_bounds: x may be 99 on the last path, which
// the bounds do not exclude, so that return stays unproved.
int pick(int x)
  /*@ Require 0 <= x && x < 100
      Ensure 0 <= __return && __return < 99 */
{
  int y = 0;
  if (x == 1) y = 10;
  else if (x == 2) y = 20;
  else if (x == 3) y = 30;
  else y = x;
  return y;
}
