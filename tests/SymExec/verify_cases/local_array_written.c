// expect: proved
// args: --arch 64 --endian little
// Local arrays without an initialiser, written element by element: a write
// at either end, the only element, a read through a derived pointer and at a
// symbolic index, each released at the end of the function like an array an
// initialiser wrote.
int only(int x)
  /*@ Require x == 0
      Ensure __return == 1 */
{
  int a[1];
  a[0] = 1;
  return 1;
}

int last_of_two(int x)
  /*@ Require x == 0
      Ensure __return == 1 */
{
  int a[2];
  a[1] = 1;
  return 1;
}

int last_of_four(int x)
  /*@ Require x == 0
      Ensure __return == 1 */
{
  int a[4];
  a[3] = 1;
  return 1;
}

int first_char(int x)
  /*@ Require x == 0
      Ensure __return == 1 */
{
  char a[4];
  a[0] = 1;
  return 1;
}

int derived_pointer(int x)
  /*@ Require x == 0
      Ensure __return == 1 */
{
  int a[4];
  a[0] = 1;
  int *r = a + 2;
  return r[-2];
}

long symbolic_index(int x)
  /*@ Require x == 1
      Ensure __return == -2 */
{
  long a[3];
  a[1] = -2;
  long r = a[x];
  return r;
}

// A later write at the same index is the one read.
short rewritten(int x)
  /*@ Require 0 <= x && x < 2
      Ensure __return == 7 - x */
{
  short a[2];
  a[0] = 5;
  a[1] = 6;
  a[0] = 7;
  return a[x];
}
