// expect: proved
/* Plain char is signed, so a character constant from '\x80' is a negative
   int: '\xff' is -1 and '\x80' is -128, as the compiled program has them.
   Stored into an unsigned char it wraps back to the byte. */
long value(int x)
  /*@ Require x == 0
      Ensure __return == -1 */
{
  return '\xff';
}

int lowest(void)
  /*@ Require emp
      Ensure __return == -128 */
{
  return '\x80';
}

int stored(void)
  /*@ Require emp
      Ensure __return == 254 */
{
  unsigned char u = '\xff';
  int i = '\xff';
  return u + i;
}
