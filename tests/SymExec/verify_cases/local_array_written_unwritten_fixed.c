// expect: unproved
// args: --arch 64 --endian little
// An element never written has no known value: not the value written beside
// it, nor any other.
long unwritten(int x)
  /*@ Require x == 0
      Ensure __return == 1 */
{
  long a[2];
  a[0] = 1;
  return a[1];
}

// A symbolic index that may miss the written element.
int maybe_unwritten(int x)
  /*@ Require 0 <= x && x < 2
      Ensure __return == 9 */
{
  int a[2];
  a[1] = 9;
  return a[x];
}
