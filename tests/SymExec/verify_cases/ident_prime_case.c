// expect: proved
/* "case'a'" is the keyword case and a character constant. */
int f(int x)
  /*@ Require x == 1
      Ensure __return == 1 */
{
  switch (x + 96) { case 'b': return 2; case'a': return 1; }
  return 0;
}
