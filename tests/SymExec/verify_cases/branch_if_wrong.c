// expect: failed
/* False twin of branch_if: the result is not strictly above a when a wins. */
int max(int a, int b)
  /*@ Require emp
      Ensure a < __return && b <= __return */
{
  if (a >= b) {
    return a;
  } else {
    return b;
  }
}
