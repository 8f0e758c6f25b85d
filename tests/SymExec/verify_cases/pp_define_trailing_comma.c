// expect: failed
// args: --arch 64 --endian little
/* gcc refuses a parameter list that ends with a comma; read as one
   parameter, f would be proved. */
#define G(a,) (a + 1)
int f(void)
  /*@ Require emp
      Ensure __return == 2 */
{
  return G(1);
}
