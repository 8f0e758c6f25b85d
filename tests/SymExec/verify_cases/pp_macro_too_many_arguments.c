// expect: failed
// args: --arch 64 --endian little
/* gcc refuses a call with more arguments than parameters; so does the
   front end, where the call is. */
#define G(a) (a)

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return G(1, 2);
}
