// expect: unproved
// args: --list-witnesses
/* False twin of list_witnesses: without an upper bound x + 1 can overflow;
   the open obligation is listed with its state as well. */
int inc(int x)
  /*@ Require 0 <= x
      Ensure __return == x + 1 */
{
  return x + 1;
}
