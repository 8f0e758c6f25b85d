// expect: proved
/* A char holding -1 equals '\xff'; an unsigned char holding 255 does not. */
int compare(char c)
  /*@ Require c == -1
      Ensure __return == 1 */
{
  return c == '\xff';
}

int compare_unsigned(unsigned char u)
  /*@ Require u == 255
      Ensure __return == 0 */
{
  return u == '\xff';
}
