// expect: failed
/* The value of a reading that takes "case'a'" for a label. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 0 */
{
  switch (x + 96) { case 'b': return 2; case'a': return 1; }
  return 0;
}
