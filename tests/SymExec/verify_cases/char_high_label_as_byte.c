// expect: failed
/* False twin of char_high_label: the label read as 255 is never taken. */
int label(char c)
  /*@ Require c == -1
      Ensure __return == 2 */
{
  switch (c) {
    case '\xff':
      return 1;
    default:
      return 2;
  }
}
