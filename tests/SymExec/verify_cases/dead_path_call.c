// expect: unproved
// args: --arch 64 --endian little
/* t is x as an int, negative for every allowed x, so the path that calls g
   with an argument out of its precondition cannot be taken; the solver can
   neither refute it nor find values for it. */
int g(int c)
  /*@ Require -1000 <= c && c <= 1000
      Ensure __return == c */;

int f(unsigned int x)
  /*@ Require 2147483648 <= x && x <= 2147483654
      Ensure __return == 1 */
{
  int t = x;
  if (t == 0) {
    g(t - 65536);
  }
  return 1;
}
