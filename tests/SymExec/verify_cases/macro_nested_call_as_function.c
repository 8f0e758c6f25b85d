// expect: failed
// args: --arch 64 --endian little
/* False twin of macro_nested_call: the inner F(x) read as a call of the
   function F (x + 1). */
int F(int x)
  /*@ Require 0 <= x && x <= 10
      Ensure __return == x */
{
  return x;
}

#define F(x) ((x) + 1)

int f(int x)
  /*@ Require x == 1
      Ensure __return == 2 */
{
  return F(F(x));
}
