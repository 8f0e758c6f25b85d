// expect: failed
// args: --arch 64 --endian little
/* An unsigned char array initialised from a string literal is refused,
   saying so. */
int f(int x)
  /*@ Require emp
      Ensure emp */
{
  unsigned char u[4] = "abc";
  return 0;
}
