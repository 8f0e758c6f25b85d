// expect: proved
// args: --arch 64 --endian little
// q - p of two pointers into one array counts elements, not bytes.
long elements(int i)
  /*@ Require i == 1
      Ensure __return == 2 */
{
  int a[4];
  int *p = a + i;
  int *q = a + 3;
  return q - p;
}

// One past the end, and a pointer moved back.
long one_past(int i)
  /*@ Require i == 1
      Ensure __return == 4 */
{
  long a[4];
  long *p = a + i;
  return (a + 4) - (p - 1);
}

// Negative, into an array the precondition owns.
long owned(short *a, int i)
  /*@ With l
      Require 0 <= i && i <= 3 && ShortArray::full(a, 3, l)
      Ensure __return == -i && ShortArray::full(a, 3, l) */
{
  return a - (a + i);
}
