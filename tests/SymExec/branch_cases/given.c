/* Given fixes the existential k of every branch as the variable w. */
void given(int *p)
  /*@ Require exists k, *p == k && k > 0 || exists k, *p == k && k < 0
      Ensure emp */
{
  /*@ Given w from k */
  return;
}
