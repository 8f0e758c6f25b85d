// expect: unproved
// args: --arch 64 --endian little
// Two pointers into different objects: nothing makes their difference
// defined.
long objects(int i)
  /*@ Require i == 1
      Ensure __return == 2 */
{
  int a[4];
  int b[4];
  int *p = a + i;
  int *q = b + 3;
  return q - p;
}

// Past the end of the array: the condition is false.
long past_the_end(int i)
  /*@ Require i == 1
      Ensure __return == 6 */
{
  int a[4];
  int *p = a + i;
  int *q = a + 7;
  return q - p;
}

// Two members of one struct seen as bytes: the executor does not show one
// object, so the condition stays open instead of being proved.
struct two { char f0; int f1; };

long members(int i)
  /*@ Require i == 0
      Ensure __return == 4 */
{
  struct two s;
  return (char *)&s.f1 - (char *)&s;
}
