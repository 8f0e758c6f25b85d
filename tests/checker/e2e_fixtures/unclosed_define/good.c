int id(int x)
  /*@ Require 0 <= x
      Ensure __return == x */
{
  return x;
}
