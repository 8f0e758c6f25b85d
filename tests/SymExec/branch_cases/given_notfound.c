void notfound(int *p)
  /*@ Require exists k, *p == k
      Ensure emp */
{
  /*@ Given w from q */
  return;
}
