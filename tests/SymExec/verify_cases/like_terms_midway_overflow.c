// expect: unproved
// As like_terms_midway, but x + x + x + x passes the largest int on the way although the whole sum is x.
int back(int x, int y)
  /*@ Require 0 <= x && x < 600000000 && y == -3 * x
      Ensure __return == x */
{
  return x + x + x + x + y;
}
