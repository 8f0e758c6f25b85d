// expect: proved
/* The case label '\xff' is -1: a char holding -1 takes it. */
int label(char c)
  /*@ Require c == -1
      Ensure __return == 1 */
{
  switch (c) {
    case '\xff':
      return 1;
    default:
      return 2;
  }
}
