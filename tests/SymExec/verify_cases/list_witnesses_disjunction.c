// expect: proved
// args: --list-witnesses
/* A disjunctive postcondition: the return meets its second branch. */
int neg(int x)
  /*@ Require -100 <= x && x <= 100
      Ensure __return == x || __return == -x */
{
  return -x;
}
