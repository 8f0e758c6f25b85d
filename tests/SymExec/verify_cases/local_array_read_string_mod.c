// expect: proved
// args: --arch 64 --endian little
/* An array initialised from a string literal, read at x % 2: the value is
   the literal's byte there, and x % 2 lies in [0, 2) for x >= 0. */
long f(int x)
  /*@ Require 0 <= x && x <= 2
      Ensure 1 == 1 */
{
  char a[3] = "ab";
  return a[x % 2];
}
