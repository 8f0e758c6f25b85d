// expect: proved
// A sum of sixty copies of x: every partial sum's bound follows from the bounds of x (60 * 35791394 is the last that fits).
int times(int x)
  /*@ Require 0 <= x && x < 35791395
      Ensure __return == 60 * x */
{
  return x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x + x;
}
