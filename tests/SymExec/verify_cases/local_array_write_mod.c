// expect: proved
// args: --arch 64 --endian little
/* A write into a fully initialised local array at x % 4, in the array for
   every allowed x. */
int f(int x)
  /*@ Require 0 <= x && x < 1000
      Ensure __return == 0 */
{
  int a[4] = {1, 2, 3, 4};
  a[x % 4] = 9;
  return 0;
}
