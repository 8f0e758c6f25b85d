// expect: proved
/* if/else: the maximum of two values. */
int max(int a, int b)
  /*@ Require emp
      Ensure a <= __return && b <= __return */
{
  if (a >= b) {
    return a;
  } else {
    return b;
  }
}
