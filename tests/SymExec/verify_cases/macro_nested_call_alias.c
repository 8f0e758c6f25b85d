// expect: proved
// args: --arch 64 --endian little
/* An object-like alias of a function-like macro called inside its own
   argument: G(G(x)) is x + 2. */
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
      Ensure __return == 3 */
{
  return G(G(x));
}
