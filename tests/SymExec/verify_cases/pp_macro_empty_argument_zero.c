// expect: failed
// args: --arch 64 --endian little
/* False twin of pp_macro_empty_argument: no call is replaced by 0. */
#define G(a) 4 a
#define H(b) G(b)

int f(void)
  /*@ Require emp
      Ensure __return == 0 */
{
  return G() + G( ) + G(/* */) + H();
}
