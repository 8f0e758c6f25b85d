// expect: failed
// args: --arch 64 --endian little
/* False twin of pp_macro_name_without_call: the name is not the macro's
   body. */
int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  int V = 5;
#define V(...) 1
  return V;
}
