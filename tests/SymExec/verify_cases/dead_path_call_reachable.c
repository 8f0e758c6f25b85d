// expect: failed
// args: --arch 64 --endian little
/* Twin of dead_path_call: x == 0 takes the path, and g's precondition does
   not hold for -65536. */
int g(int c)
  /*@ Require -1000 <= c && c <= 1000
      Ensure __return == c */;

int f(unsigned int x)
  /*@ Require x <= 6
      Ensure __return == 1 */
{
  int t = x;
  if (t == 0) {
    g(t - 65536);
  }
  return 1;
}
