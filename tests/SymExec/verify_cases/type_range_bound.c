// expect: failed
/* False twin of type_range: 255 is an unsigned char, so the path that
   returns 0 is possible. */
int never_below(unsigned char x)
  /*@ Require emp
      Ensure __return == 1 */
{
  if (x != 255) return 1;
  return 0;
}
