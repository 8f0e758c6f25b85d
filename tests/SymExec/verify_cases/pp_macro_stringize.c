// expect: failed
// args: --arch 64 --endian little
/* Stringizing is left out: the use stops and names it. */
#define S(a) #a

int f(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  return sizeof(S(x));
}
