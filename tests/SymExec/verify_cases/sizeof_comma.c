// expect: failed
// args: --arch 64 --endian little
/* The comma operator after sizeof is refused by name. */
int f(int a, int b)
  /*@ Require emp
      Ensure emp */
{
  return sizeof(a, b);
}
