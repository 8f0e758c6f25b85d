/* One path returns a value, the other falls off the end. */
int half(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return >= 0 */
{
  if (x > 10) {
    return x;
  }
}
