// expect: failed
// args: --arch 64 --endian little
/* Token pasting is left out: the use stops and names it. */
#define CAT(a, b) a ## b

int f(void)
  /*@ Require emp
      Ensure __return == 12 */
{
  return CAT(1, 2);
}
