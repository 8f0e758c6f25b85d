// expect: proved
/* In an annotation '\xff' means what it means in the code: -1. */
int same(void)
  /*@ Require emp
      Ensure __return == '\xff' */
{
  return '\xff';
}

int pinned(char c)
  /*@ Require c == '\x80'
      Ensure __return == -128 */
{
  return c;
}
