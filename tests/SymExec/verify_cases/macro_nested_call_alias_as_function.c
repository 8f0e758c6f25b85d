// expect: failed
// args: --arch 64 --endian little
/* False twin of macro_nested_call_alias: the inner G(x) read as a call of
   the function F. */
int F(int x)
  /*@ Require 0 <= x && x <= 10
      Ensure __return == x */
{
  return x;
}

#define F(x) ((x) + 1)
#define G F

int f(int x)
  /*@ Require x == 1
      Ensure __return == 2 */
{
  return G(G(x));
}
