// expect: failed
// args: --arch 64 --endian little
/* gcc refuses a parameter named twice. */
#define G(a, a) (a)

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
