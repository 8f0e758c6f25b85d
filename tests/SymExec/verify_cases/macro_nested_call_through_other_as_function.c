// expect: failed
// args: --arch 64 --endian little
/* False twin of macro_nested_call_through_other: the F that G's body makes
   read as a call of the function F. */
int F(int x)
  /*@ Require 0 <= x && x <= 10
      Ensure __return == x */
{
  return x;
}

#define F(x) ((x) + 1)
#define G(x) F(x)

int f(int x)
  /*@ Require x == 1
      Ensure __return == 2 */
{
  return F(G(x));
}
