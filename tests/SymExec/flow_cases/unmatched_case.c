/* The loop's only invariant case is named; the branch that reaches the loop
   is not directed to it, so it matches no case and the run stops. */
void named(int n)
  /*@ Require 0 <= n && n < 100
      Ensure emp */
{
  int i = 0;
  /*@ Inv a: Assert 0 <= i && i <= n */
  while (i < n) {
    i = i + 1;
  }
}
