// expect: failed
/* False twin of char_high_branch: without the cell the read of *z is
   reached ('\x80' < 0 holds), not a path refuted. */
int dropped(int *z)
  /*@ Require emp
      Ensure __return == 0 */
{
  if ('\x80' < 0) return *z;
  return 0;
}
