// expect: proved
/* A hexadecimal bound in an annotation, read as C reads it. */
int f(int x)
  /*@ Require 0 <= x && x < 0x10
      Ensure __return < 16 */
{
  return x;
}
