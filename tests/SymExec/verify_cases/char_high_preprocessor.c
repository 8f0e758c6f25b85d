// expect: proved
/* #if reads '\xff' as -1 too, and an array sized '\xff' + 2 has one
   element. */
#if '\xff' < 0
#define HIGH_SIGN -1
#else
#define HIGH_SIGN 1
#endif

int sign(void)
  /*@ Require emp
      Ensure __return == -1 */
{
  return HIGH_SIGN;
}

int size(void)
  /*@ Require emp
      Ensure __return == 4 */
{
  int a['\xff' + 2];
  return sizeof a;
}
