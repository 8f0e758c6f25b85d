// expect: failed
/* False twin of char_high_compare: '\xff' read as 255 differs from c. */
int compare(char c)
  /*@ Require c == -1
      Ensure __return == 0 */
{
  return c == '\xff';
}
