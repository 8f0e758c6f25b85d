/* The same Given again on a branch (here from an inner block). */
void dup(int *p)
  /*@ Require exists k j, *p == k && j == k
      Ensure emp */
{
  /*@ Given w from k */
  {
    /*@ Given w from j */
  }
  return;
}
