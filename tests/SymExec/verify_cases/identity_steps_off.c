// expect: failed
// As identity_steps, but the postcondition is one off.
int same(int x)
  /*@ Require 0 <= x && x < 100
      Ensure __return == x + 1 */
{
  return (x + 0 - 0) * 1 + 0 + 0 + 0;
}
