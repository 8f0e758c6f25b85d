// expect: unproved
// False twin of quick_return_bounds: without the Require's upper bound x
// is any int on the last path.
int pick(int x)
  /*@ Require 0 <= x
      Ensure 0 <= __return && __return < 100 */
{
  int y = 0;
  if (x == 1) y = 10;
  else if (x == 2) y = 20;
  else if (x == 3) y = 30;
  else y = x;
  return y;
}
