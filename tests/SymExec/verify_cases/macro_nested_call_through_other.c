// expect: proved
// args: --arch 64 --endian little
/* The argument of F calls a second macro whose body calls F: F(G(x)) is x +
   2. */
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
      Ensure __return == 3 */
{
  return F(G(x));
}
