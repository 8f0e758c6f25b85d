// expect: failed
// args: --arch 64 --endian little
/* The model holds char arrays as signed bytes and a string literal as bytes
   0-255: a literal with a byte above 127 is refused, saying so. */
int f(int x)
  /*@ Require emp
      Ensure emp */
{
  char a[200] = "\xff";
  return 0;
}
