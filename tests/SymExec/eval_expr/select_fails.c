/* Here the clause binding v = 5 applies to every branch and comes first:
   the callee's precondition x == 5 fails. */
int next(int x)
  /*@ With v
      Require x == v && v < 100
      Ensure __return == v + 1 */
  ;

int selects_first(int x)
  /*@ Require x == 4
      Ensure emp */
{
  return next(x) /*@ where v = 5 $ all where v = 4 $ elsewhere */;
}
