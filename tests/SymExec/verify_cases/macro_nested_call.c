// expect: proved
// args: --arch 64 --endian little
/* A function-like macro called inside its own argument: the argument is
   expanded first, so F(F(x)) is x + 2 and no call of the function F is left. */
int F(int x)
  /*@ Require 0 <= x && x <= 10
      Ensure __return == x */
{
  return x;
}

#define F(x) ((x) + 1)

int f(int x)
  /*@ Require x == 1
      Ensure __return == 3 */
{
  return F(F(x));
}
