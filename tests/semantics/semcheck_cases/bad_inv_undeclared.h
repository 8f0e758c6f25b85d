/* A loop invariant naming an undeclared variable, reported when its loop
   arrives. */
int f(int n)
  /*@ Require n >= 0
      Ensure __return == n */
{
  int i = 0;
  /*@ Inv 0 <= j */
  while (i < n) {
    i++;
  }
  return i;
}
