// expect: proved
/* An argument the body does not name is never expanded: gcc reads O(K(0))
   as o. */
#define K() 7
#define O(a, ...) o

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  int o = 1;
  return O(K(0));
}
