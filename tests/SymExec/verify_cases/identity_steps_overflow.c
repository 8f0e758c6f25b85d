// expect: unproved
// As identity_steps, without an upper bound on x: the step by 1 after the steps by 0 and by 1
// may overflow, and its bound is still checked.
int near_max(int x)
  /*@ Require 0 <= x
      Ensure __return == x */
{
  return x * 1 + 0 + 1 - 1;
}
