void notin(int *p)
  /*@ Require exists k, *p == k && k > 0 || exists j, *p == j && j < 0
      Ensure emp */
{
  /*@ Given w from k */
  return;
}
