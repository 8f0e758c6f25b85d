// expect: unproved
// args: --arch 64 --endian little
// An element never written has no known value: it is not 0.
int unwritten(int x)
  /*@ Require x == 0
      Ensure __return == 0 */
{
  int a[4];
  a[1] = 1;
  return a[2];
}

// Nor at a symbolic index.
int unwritten_at(int x)
  /*@ Require x == 3
      Ensure __return == 0 */
{
  char a[4];
  a[0] = 1;
  return a[x];
}
