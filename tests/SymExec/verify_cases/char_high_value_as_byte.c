// expect: failed
/* False twin of char_high_value: '\xff' read as its byte, 255. */
long value(int x)
  /*@ Require x == 0
      Ensure __return == 255 */
{
  return '\xff';
}
