// expect: unproved
/* False twin of annot_number_hex: 0x10 is 16, so x may be 15. */
int f(int x)
  /*@ Require 0 <= x && x < 0x10
      Ensure __return < 15 */
{
  return x;
}
