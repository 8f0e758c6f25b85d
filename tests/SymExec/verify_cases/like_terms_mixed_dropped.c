// expect: unproved
// As like_terms_mixed, with one y fewer in the sum than the postcondition counts.
int mixed(int x, int y)
  /*@ Require 0 <= x && x < 1000 && 0 <= y && y < 1000
      Ensure __return == 7 * x + 3 * y + 3 */
{
  return x + x + x + y + y + (2 * x + x + x) + ((x + 1) + (x + 1) + (x + 1)) - 3 * x;
}
