// expect: unproved
// args: --list-witnesses
/* Neither branch of the postcondition follows for the value returned (both
   hold only at 0): the listing shows both, unproved. */
int neg(int x)
  /*@ Require -100 <= x && x <= 100
      Ensure __return == x || __return == -x */
{
  return x + x;
}
