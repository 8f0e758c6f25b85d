// expect: unproved
/* Left undecided by design: unsigned_last_nbits of a difference that the
   facts place one period below 0 is not rewritten, and the solver treats
   the function as uninterpreted. */
unsigned int diff(unsigned int a, unsigned int b)
  /*@ Require 0 <= a && a < b && b <= 4294967295
      Ensure __return == a - b + 4294967296 */
{
  return a - b;
}
